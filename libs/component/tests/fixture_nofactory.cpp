// A component module that forgot its StaticFactory: its entry point must
// refuse the load.
#include "libs/component/ComponentModule.h"

QOR_COMPONENT_ENTRY_POINTS
