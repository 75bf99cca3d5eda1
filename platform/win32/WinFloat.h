// Floating-point environment: a scope that masks every exception, and the
// clearing of pending exception flags.
#pragma once

#include <cfenv>

#include "platform/win32/WinTypes.h"

namespace win32 {

// Masks all six x86 floating-point exceptions (invalid, denormal, division by
// zero, overflow, underflow, inexact) for its scope and then restores the
// caller's whole environment: control words, masks and status flags.
class QOR_PLATFORM_API FloatExceptionGuard {
 public:
  FloatExceptionGuard();
  ~FloatExceptionGuard();
  FloatExceptionGuard(const FloatExceptionGuard&) = delete;
  FloatExceptionGuard& operator=(const FloatExceptionGuard&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace win32

// Clears the pending exception flags and returns the ones that were set (as _clearfp).
QOR_PLATFORM_API unsigned int _clearfp();
