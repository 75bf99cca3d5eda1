// Compiled with -m32 only: the records that cross module boundaries keep the
// sizes and offsets of the 32-bit build. Every header with such records is
// included here and asserts its own layout.
#include "platform/win32/WinTypes.h"

static_assert(sizeof(void*) == 4, "this check is compiled with -m32");
static_assert(sizeof(DWORD) == 4 && sizeof(WCHAR) == 2 && sizeof(RECT) == 16 && sizeof(POINT) == 8);
#include "libs/display/LupexTypes.h"

// The board SDK's records assert their 32-bit layouts in their own headers.
#include "sdk/QorBuffers.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorKPXData.h"
#include "sdk/QorStructures.h"
#include "sdk/QorTypes.h"
