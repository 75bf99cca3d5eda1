// Processor feature tests (all false off x86).
#pragma once

#include "platform/win32/WinTypes.h"

namespace win32 {
QOR_PLATFORM_API bool CpuidAvailable();
QOR_PLATFORM_API bool CpuHasMMX();
QOR_PLATFORM_API bool CpuHas3DNow();
QOR_PLATFORM_API bool CpuHasSSE2();
// AVX2 usable: the processor has it and the system saves the AVX state.
QOR_PLATFORM_API bool CpuHasAVX2();
}  // namespace win32
