// The row conversions over 256-bit AVX2 registers. Built with AVX2 code
// generation and run only when the processor test allows; nothing but
// intrinsics, so that no shared inline code is made here for AVX2.
#include "platform/gdi/GdiRowsVector.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace qor::gdi {

namespace {

void OpaqueRowAvx2(std::uint32_t* out, const unsigned char* in, int count) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    const unsigned char* p = in + static_cast<long long>(x) * 4;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(a, alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_or_si256(b, alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 16), _mm256_or_si256(c, alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 24), _mm256_or_si256(d, alpha));
  }
  for (; x + 8 <= count; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + static_cast<long long>(x) * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(a, alpha));
  }
  for (; x < count; ++x) {
    const unsigned char* p = in + static_cast<long long>(x) * 4;
    out[x] = 0xFF000000u | static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
}

}  // namespace

OpaqueRow Avx2OpaqueRow() { return OpaqueRowAvx2; }

}  // namespace qor::gdi

#else

namespace qor::gdi {
OpaqueRow Avx2OpaqueRow() { return nullptr; }
}  // namespace qor::gdi

#endif
