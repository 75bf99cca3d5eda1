#include "platform/win32/WinFloat.h"

namespace win32 {

FloatExceptionGuard::FloatExceptionGuard() {
  std::fegetenv(&saved_);
  std::feholdexcept(&saved_);  // saves again and masks the standard five
#if defined(__x86_64__) || defined(__i386__)
  // The denormal exception is not covered by <cfenv>: mask it in both units.
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw |= 0x3F;
  __asm__ volatile("fldcw %0" : : "m"(cw));
#if defined(__SSE__) || defined(__x86_64__)
  unsigned int mxcsr;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr |= 0x1F80;
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
#endif
}

FloatExceptionGuard::~FloatExceptionGuard() { std::fesetenv(&saved_); }

}  // namespace win32

unsigned int _clearfp() {
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  return static_cast<unsigned int>(raised);
}
