/*
 * Compiles the capability table from its entry list and derives its size.
 */
#include "sdk/QorCaps.h"

#include <iterator>

const QorCapsDescription QorCapsTable[] = {
#include "sdk/QorCapsTable.inc"
};
const std::size_t QorCapsTableSize = std::size(QorCapsTable);
