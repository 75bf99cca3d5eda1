// Pieces shared by the kernel variants of the spectrum library.
#pragma once

#include <cstdint>

// Internal linkage on purpose: the vector variants include this with other
// code-generation flags, and no copy may stand in for another.
namespace sigmork::detail {
namespace {

// Swaps the complex elements i and j of the interleaved buffer.
inline void SwapComplex(float* d, std::int32_t i, std::int32_t j) {
  const float re = d[2 * i], im = d[2 * i + 1];
  d[2 * i] = d[2 * j];
  d[2 * i + 1] = d[2 * j + 1];
  d[2 * j] = re;
  d[2 * j + 1] = im;
}

// Puts the m complex values into bit-reversed order: by the pair table when
// there is one, otherwise with the reverse-carry counter.
inline void ReverseOrder(float* d, int m, const std::int32_t* pairs) {
  if (pairs != nullptr) {
    const std::int32_t count = pairs[0];
    for (std::int32_t p = 1; p < count; p += 2) SwapComplex(d, pairs[p], pairs[p + 1]);
    return;
  }
  int j = 0;
  for (int i = 0; i < m - 1; ++i) {
    if (i < j) SwapComplex(d, i, j);
    int b = m / 2;
    while (b <= j) {
      j -= b;
      b /= 2;
    }
    j += b;
  }
}

}  // namespace
}  // namespace sigmork::detail
