// The column scan over 256-bit AVX2 registers. Built with AVX2 code
// generation and run only when the processor test allows; it uses nothing
// but intrinsics, so that no shared inline code is made here for AVX2.
#include "libs/display/LupexTraceVector.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace lupex {

namespace {

long long FoldLanes(const std::int16_t* block, long long count, std::int16_t lanesLo[8], std::int16_t lanesHi[8]) {
  if (count < 32) return 0;
  __m256i lo0 = _mm256_set1_epi16(INT16_MAX), hi0 = _mm256_set1_epi16(INT16_MIN);
  __m256i lo1 = lo0, hi1 = hi0;
  long long i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i + 16));
    lo0 = _mm256_min_epi16(lo0, a);
    hi0 = _mm256_max_epi16(hi0, a);
    lo1 = _mm256_min_epi16(lo1, b);
    hi1 = _mm256_max_epi16(hi1, b);
  }
  lo0 = _mm256_min_epi16(lo0, lo1);
  hi0 = _mm256_max_epi16(hi0, hi1);
  // Lane l + 8 belongs to the channel of lane l.
  const __m128i lo = _mm_min_epi16(_mm256_castsi256_si128(lo0), _mm256_extracti128_si256(lo0, 1));
  const __m128i hi = _mm_max_epi16(_mm256_castsi256_si128(hi0), _mm256_extracti128_si256(hi0, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanesLo), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanesHi), hi);
  return i;
}

}  // namespace

FoldLanes16 Avx2FoldLanes16() { return FoldLanes; }

}  // namespace lupex

#else

namespace lupex {
FoldLanes16 Avx2FoldLanes16() { return nullptr; }
}  // namespace lupex

#endif
