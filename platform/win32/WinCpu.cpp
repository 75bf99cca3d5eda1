/*
 * Answers processor feature questions from CPUID on x86 builds and with a plain false elsewhere.
 * The CpuHas tests read their bits through Leaf, which first makes sure the processor reports the
 * leaf asked for.
 */
#include "platform/win32/WinCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace win32 {

#if defined(__x86_64__) || defined(__i386__)
namespace {
bool Leaf(unsigned leaf, unsigned subleaf, unsigned& a, unsigned& b, unsigned& c, unsigned& d) {
  // The top bit selects the basic or extended range, so 0x80000001 is compared with the highest
  // extended leaf.
  if (__get_cpuid_max(leaf & 0x80000000u, nullptr) < leaf) return false;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  return true;
}
}  // namespace

bool CpuidAvailable() { return __get_cpuid_max(0, nullptr) > 0; }

bool CpuHasMMX() {
  unsigned a, b, c, d;
  return Leaf(1, 0, a, b, c, d) && (d & (1u << 23)) != 0;
}

bool CpuHas3DNow() {
  unsigned a, b, c, d;
  return Leaf(0x80000001u, 0, a, b, c, d) && (d & (1u << 31)) != 0;
}

bool CpuHasSSE2() {
  unsigned a, b, c, d;
  return Leaf(1, 0, a, b, c, d) && (d & (1u << 26)) != 0;
}

bool CpuHasAVX2() {
  unsigned a, b, c, d;
  if (!Leaf(1, 0, a, b, c, d)) return false;
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osxsave || !avx) return false;
  unsigned xcr0lo, xcr0hi;
  // xgetbv is an invalid instruction unless OSXSAVE is set, hence the return above.
  __asm__ volatile("xgetbv" : "=a"(xcr0lo), "=d"(xcr0hi) : "c"(0));
  // Bits 1 and 2 cover the XMM and YMM state; AVX2 needs the system to save both.
  if ((xcr0lo & 0x6) != 0x6) return false;
  return Leaf(7, 0, a, b, c, d) && (b & (1u << 5)) != 0;
}
#else
bool CpuidAvailable() { return false; }
bool CpuHasMMX() { return false; }
bool CpuHas3DNow() { return false; }
bool CpuHasSSE2() { return false; }
bool CpuHasAVX2() { return false; }
#endif

}  // namespace win32
