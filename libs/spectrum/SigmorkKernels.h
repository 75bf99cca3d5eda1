// Numerical kernels of the spectrum library: twiddle, bit-reversal and window
// tables, the in-place real FFT and the spectrum kernels, in a standard variant
// (double-precision intermediates, every value stored as float) and vector
// variants in single precision chosen by the processor test.
#pragma once

#include <cstdint>

namespace sigmork {

constexpr int kMinSize = 16;
constexpr int kMaxSize = 262144;
// Transforms up to this size keep a bit-reversal pair table; larger ones
// reverse the order on the fly.
constexpr int kPairTableMaxSize = 2048;

enum Window : int {
  SIGMORK_WINDOW_RECTANGULAR = 0,
  SIGMORK_WINDOW_HANN = 1,
  SIGMORK_WINDOW_HAMMING = 2,
  SIGMORK_WINDOW_FLAT_TOP = 3,
  SIGMORK_WINDOW_BLACKMAN = 4,
  SIGMORK_WINDOW_EXACT_BLACKMAN = 5,
  SIGMORK_WINDOW_BLACKMAN_HARRIS_4 = 6,
  SIGMORK_WINDOW_BLACKMAN_HARRIS_7 = 7,
};
constexpr int kWindowCount = 8;

// Tables. n is the transform size (a power of two, kMinSize..kMaxSize).

// n/2 complex values (n floats): (cos a, -sin a) forward, (cos a, sin a)
// inverse, a = 2*pi*k/n reached by accumulating the step.
void FillTwiddles(float* table, int n, bool inverse);
// n/2 + 1 int32: element 0 the count C of values that follow, then C/2 pairs
// (i, j), i < j, j the bit reversal of i over log2(n/2) bits, i increasing.
void FillBitReversalPairs(std::int32_t* pairs, int n);
// n + 1 floats w[0..n] with w[n - i] = w[i]; window numbers as in Window.
void FillWindow(float* table, int n, int window);

// One set of kernels. The data buffer holds n floats; after a forward
// transform it is the packed real spectrum: X[0], X[n/2], then Re, Im of
// X[1..n/2-1].
struct Kernels {
  const char* name;
  // Floats of the variant's own per-size table for one direction (0: none),
  // and its computation from the twiddle table of that direction.
  int (*stageTableSize)(int n);
  void (*prepareStages)(const float* twiddles, int n, float* stages);
  // In-place real FFT. pairs may be null (order reversed on the fly); stages
  // is the variant's table for the same direction as twiddles.
  void (*transform)(float* data, int n, const float* twiddles, const float* stages,
                    const std::int32_t* pairs, bool inverse);
  // n/2 values: |X[1]| .. |X[n/2-1]|, then |X[n/2]|; returns the largest.
  float (*amplitude)(const float* data, int n, float* out);
  // As amplitude with log10 of each magnitude.
  float (*logAmplitude)(const float* data, int n, float* out);
  // The transform step by step: the bit reversal by the pair table or the
  // reverse-carry counter, then the stages one after the other over the
  // whole buffer. transform keeps its operations whatever its schedule and
  // so gives the same result to the bit (tests compare the two).
  void (*transformStagewise)(float* data, int n, const float* twiddles, const float* stages,
                             const std::int32_t* pairs, bool inverse);
};

// The standard variant, correct on every processor: a magnitude of 0 gives a
// logarithm of 0.
const Kernels& StandardKernels();
// Vector variants (null where the build has none): a magnitude of 0 gives a
// logarithm of about -38.23.
const Kernels* Sse2Kernels();
const Kernels* Avx2Kernels();
// The processor test: the fastest variant the processor runs.
const Kernels& SelectKernels();

// Kernels that every variant shares (standard precision).
// n/2 values |X[k]|^2 laid out as amplitude; returns the largest.
float Power(const float* data, int n, float* out);
// n/2 - 1 pairs {|X[k]|, atan2(Re, Im)} for k = 1 .. n/2 - 1.
void MagnitudePhase(const float* data, int n, float* out);

// Single-precision logarithm of the vector variants (the scalar form of what
// they compute per element).
float FastLog10(float magnitude);

}  // namespace sigmork
