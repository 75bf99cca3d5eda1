// The vector variant over 128-bit SSE2 registers (two complex values).
#include "libs/spectrum/SigmorkKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cmath>

#include "libs/spectrum/SigmorkDetail.h"

namespace sigmork {
namespace sse2 {
namespace {

// The operations on one SSE2 register, which holds two complex values as re, im, re, im from the
// lowest lane up.
struct V {
  using F = __m128;
  using I = __m128i;
  static constexpr int kFloats = 4;

  // The unaligned load and store accept any float address, so buffers need no 16-byte alignment
  // here.
  static F Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, F v) { _mm_storeu_ps(p, v); }
  static F Set1(float v) { return _mm_set1_ps(v); }
  static F Add(F a, F b) { return _mm_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F Div(F a, F b) { return _mm_div_ps(a, b); }
  static F Max(F a, F b) { return _mm_max_ps(a, b); }
  static F Sqrt(F a) { return _mm_sqrt_ps(a); }
  // An estimate good to about 12 bits that gives infinity for 0, so full precision needs a
  // refining step and zero needs its own handling.
  static F Rsqrt(F a) { return _mm_rsqrt_ps(a); }
  // XOR with -0.0 flips only the sign bit. Odd lanes are the imaginary parts, even lanes the real
  // ones.
  static F SignOdd() { return _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f); }
  static F SignEven() { return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f); }

  // Adds b * wr to the swapped b * wi with its real lanes negated, as SSE2 has no add-subtract
  // instruction. (1, 2) times (3, 4) is (3, 6) + (-8, 4) = (-5, 10).
  static F CMul(F b, F w) {
    const F wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const F wi = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
    const F swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(b, wr), _mm_xor_ps(_mm_mul_ps(swapped, wi), SignEven()));
  }
  static F Conj(F z) { return _mm_xor_ps(z, SignOdd()); }
  static F MulI(F z) { return _mm_xor_ps(_mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 3, 0, 1)), SignEven()); }
  static F ReverseComplex(F z) { return _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 0, 3, 2)); }
  static F FirstStageTwiddle(float, float) { return _mm_setzero_ps(); }
  // Turns (z0, z1) into (z0 + z1, z0 - z1). Two values need just this one stage, whose twiddle is
  // 1, so the second argument is ignored.
  static F FirstStages(F z, F) {
    const F a = _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 0, 1, 0));
    const F b = _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 2, 3, 2));
    return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f)));
  }
  // The 2 x 2 complex values of r[0..1] transposed.
  static void Transpose(F* r) {
    const F a = r[0], b = r[1];
    r[0] = _mm_movelh_ps(a, b);
    r[1] = _mm_movehl_ps(b, a);
  }
  // Gives x0 + x1, x2 + x3, y0 + y1, y2 + y3; with squared parts as input these are four squared
  // magnitudes in bin order.
  static F PairSums(F x, F y) {
    return _mm_add_ps(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)),
                      _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static F LessThan(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F GreaterThan(F a, F b) { return _mm_cmpgt_ps(a, b); }
  // The mask must be all ones or all zeros in each lane, as the comparisons above produce; a is
  // taken where it is set.
  static F Select(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
  static I Bits(F v) { return _mm_castps_si128(v); }
  static F FromBits(I v) { return _mm_castsi128_ps(v); }
  static I SetI(int v) { return _mm_set1_epi32(v); }
  static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  // A logical shift: the sign bit moves down with the rest and has to be masked off if unwanted.
  static I ShiftRight(I a, int n) { return _mm_srli_epi32(a, n); }
  static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
  static F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
};

#include "libs/spectrum/SigmorkVector.inc"

constexpr Kernels kKernels = {"sse2", StageTableSize, PrepareStages, Transform,
                               Amplitude,   LogAmplitude,  TransformStagewise};

}  // namespace
}  // namespace sse2

// A non-null result says only that the variant was built; callers still test the processor.
const Kernels* Sse2Kernels() { return &sse2::kKernels; }

}  // namespace sigmork

#else

namespace sigmork {
const Kernels* Sse2Kernels() { return nullptr; }
}  // namespace sigmork

#endif
