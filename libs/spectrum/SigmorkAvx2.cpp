// The vector variant over 256-bit AVX2 registers (four complex values).
// Built with AVX2 code generation; run only when the processor test allows.
#include "libs/spectrum/SigmorkKernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cmath>

#include "libs/spectrum/SigmorkDetail.h"

namespace sigmork {
namespace avx2 {
namespace {

// Wraps the AVX2 instructions behind a fixed set of names, from which the included
// SigmorkVector.inc builds the transform and amplitude kernels for this register width. A register
// holds four complex values as interleaved real and imaginary floats. The finished functions are
// gathered in kKernels, and Avx2Kernels hands out its address. A build without AVX2 gets only the
// version that returns null.
struct V {
  using F = __m256;
  using I = __m256i;
  static constexpr int kFloats = 8;

  // The unaligned forms are used here and in Store, so pointers need no 32-byte alignment.
  static F Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F Set1(float v) { return _mm256_set1_ps(v); }
  static F Add(F a, F b) { return _mm256_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F Div(F a, F b) { return _mm256_div_ps(a, b); }
  static F Max(F a, F b) { return _mm256_max_ps(a, b); }
  static F Sqrt(F a) { return _mm256_sqrt_ps(a); }
  // Only an estimate, good to about 12 bits; refine it where more is needed.
  static F Rsqrt(F a) { return _mm256_rsqrt_ps(a); }
  // -0.0f has just the sign bit set, so an xor with this flips the imaginary parts and leaves the
  // real ones.
  static F SignOdd() { return _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f); }
  static F SignEven() { return _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f); }

  // Complex product. The addsub subtracts in the real places and adds in the imaginary ones: for
  // (1+2i)(3+4i), (3, 6) and (8, 4) give -5+10i.
  static F CMul(F b, F w) {
    const F swapped = _mm256_permute_ps(b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_addsub_ps(_mm256_mul_ps(b, _mm256_moveldup_ps(w)),
                            _mm256_mul_ps(swapped, _mm256_movehdup_ps(w)));
  }
  static F Conj(F z) { return _mm256_xor_ps(z, SignOdd()); }
  // Times i: (re, im) is swapped to (im, re), then the first is negated.
  static F MulI(F z) { return _mm256_xor_ps(_mm256_permute_ps(z, _MM_SHUFFLE(2, 3, 0, 1)), SignEven()); }
  static F ReverseComplex(F z) {
    // Each complex value moves as one 64-bit unit, so its two parts stay in order.
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(z), _MM_SHUFFLE(0, 1, 2, 3)));
  }
  // The multiplier of the first two stages: 1 for every element but the
  // last, which takes the twiddle of the second stage.
  static F FirstStageTwiddle(float wr, float wi) {
    return _mm256_setr_ps(1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, wr, wi);
  }
  // Two butterfly stages inside one register. The first makes z0+z1, z0-z1, z2+z3, z2-z3; w then
  // scales the last, and the second stage adds and subtracts the two halves. The values must
  // already be in bit-reversed order.
  static F FirstStages(F z, F w) {
    const F a = _mm256_permute_ps(z, _MM_SHUFFLE(1, 0, 1, 0));
    const F b = _mm256_permute_ps(z, _MM_SHUFFLE(3, 2, 3, 2));
    const F s1 = _mm256_add_ps(
        a, _mm256_xor_ps(b, _mm256_setr_ps(0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -0.0f, -0.0f)));
    const F t = CMul(s1, w);
    const F lo = _mm256_permute2f128_ps(t, t, 0x00);
    const F hi = _mm256_permute2f128_ps(t, t, 0x11);
    return _mm256_add_ps(
        lo, _mm256_xor_ps(hi, _mm256_setr_ps(0.0f, 0.0f, 0.0f, 0.0f, -0.0f, -0.0f, -0.0f, -0.0f)));
  }
  // The 4 x 4 complex values of r[0..3] transposed: r[i] then holds the
  // i-th complex value of each.
  static void Transpose(F* r) {
    const __m256d a = _mm256_castps_pd(r[0]), b = _mm256_castps_pd(r[1]);
    const __m256d c = _mm256_castps_pd(r[2]), e = _mm256_castps_pd(r[3]);
    const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
    const __m256d t2 = _mm256_unpacklo_pd(c, e), t3 = _mm256_unpackhi_pd(c, e);
    r[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
    r[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
    r[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
    r[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
  }
  // Sums of neighbours: x0+x1 to x6+x7, then the same for y. The shuffles work within 128-bit
  // halves and leave x and y sums interleaved, so the final permute is needed to put them in
  // order.
  static F PairSums(F x, F y) {
    const F s = _mm256_add_ps(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)),
                              _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(s), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  // An ordered comparison: false for NaN, as is GreaterThan.
  static F LessThan(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static F GreaterThan(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  // Takes a where the mask is set, else b; the intrinsic wants them the other way round.
  static F Select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
  static I Bits(F v) { return _mm256_castps_si256(v); }
  static F FromBits(I v) { return _mm256_castsi256_ps(v); }
  static I SetI(int v) { return _mm256_set1_epi32(v); }
  static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  static I ShiftRight(I a, int n) { return _mm256_srli_epi32(a, n); }
  static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
  // Converts the integer's value, as signed; FromBits only reinterprets its bits.
  static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
};

#include "libs/spectrum/SigmorkVector.inc"

// The entries are positional and must follow the member order of Kernels.
constexpr Kernels kKernels = {"avx2", StageTableSize, PrepareStages, Transform,
                               Amplitude,   LogAmplitude,  TransformStagewise};

}  // namespace
}  // namespace avx2

const Kernels* Avx2Kernels() { return &avx2::kKernels; }

}  // namespace sigmork

#else

namespace sigmork {
// Null means that this build has no AVX2 kernels, so callers must test the result.
const Kernels* Avx2Kernels() { return nullptr; }
}  // namespace sigmork

#endif
