/*
 * Builds the tables a real FFT reads, runs the standard in-place transform and turns its packed
 * spectrum into amplitudes, powers, logarithms and phases. A transform of n real values runs as a
 * complex one of m = n / 2 values, even samples as real parts and odd ones as imaginary parts, and
 * RealSplit separates the two. The direction lives in the twiddle table as well as in the inverse
 * flag, so the two must match. SelectKernels picks the variant.
 */
#include "libs/spectrum/SigmorkKernels.h"

#include <bit>
#include <cmath>

#include "libs/spectrum/SigmorkDetail.h"
#include "platform/win32/WinCpu.h"

namespace sigmork {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Window coefficients a0 + a1 cos(t) + a2 cos(2t) + ... by window number.
constexpr int kMaxTerms = 7;
// Rows follow the numbers of Window. The signs belong to the coefficients, so FillWindow only
// adds.
constexpr double kWindowTerms[kWindowCount][kMaxTerms] = {
    {1.0},
    {0.5, -0.5},
    {0.54, -0.46},
    {0.2810639, -0.5208972, 0.1980399},
    {0.42, -0.5, 0.08},
    {0.4265907, -0.49656062, 0.07684867},
    {0.35875, -0.48829, 0.14128, -0.01168},
    {0.27105140069342415, -0.43329793923448606, 0.21812299954311062, -0.0659254463880309,
     0.010811742098372268, -0.0007765848252250934, 1.3887217350903198e-05},
};
constexpr int kWindowTermCount[kWindowCount] = {1, 2, 2, 3, 3, 3, 4, 7};

// Decimation-in-time radix-2 pass over m complex values in bit-reversed
// order; intermediates in double, every value stored as float.
void ComplexPass(float* d, int m, const float* tw) {
  for (int i = 0; i < m; i += 2) {
    const double ar = d[2 * i], ai = d[2 * i + 1];
    const double br = d[2 * i + 2], bi = d[2 * i + 3];
    d[2 * i] = static_cast<float>(ar + br);
    d[2 * i + 1] = static_cast<float>(ai + bi);
    d[2 * i + 2] = static_cast<float>(ar - br);
    d[2 * i + 3] = static_cast<float>(ai - bi);
  }
  for (int h = 2; h < m; h *= 2) {
    // The twiddle table is made for n = 2m, so butterflies of half-length h step through it by m /
    // h entries. With m = 8 and h = 2, j = 1 reads entry 4 of a 16-point circle, (0, -1) forward.
    const int step = m / h;
    for (int g = 0; g < m; g += 2 * h) {
      for (int j = 0; j < h; ++j) {
        const double wr = tw[2 * j * step], wi = tw[2 * j * step + 1];
        float* a = d + 2 * (g + j);
        float* b = a + 2 * h;
        const double br = b[0], bi = b[1];
        const double tr = wr * br - wi * bi, ti = wr * bi + wi * br;
        const double ar = a[0], ai = a[1];
        b[0] = static_cast<float>(ar - tr);
        b[1] = static_cast<float>(ai - ti);
        a[0] = static_cast<float>(ar + tr);
        a[1] = static_cast<float>(ai + ti);
      }
    }
  }
}

// The split between the half-size complex transform and the real spectrum;
// s = -0.5 after a forward pass, +0.5 before an inverse one.
void RealSplit(float* d, int m, const float* tw, double s) {
  // Bins k and m - k feed each other, so all four values are read before either bin is written.
  for (int k = 1, k2 = m - 1; k < k2; ++k, --k2) {
    const double a = d[2 * k], b = d[2 * k + 1], c = d[2 * k2], e = d[2 * k2 + 1];
    const double wr = tw[2 * k], wi = tw[2 * k + 1];
    const double h1r = (a + c) / 2, h1i = (b - e) / 2;
    const double h2r = -s * (b + e), h2i = s * (a - c);
    d[2 * k] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    d[2 * k + 1] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    d[2 * k2] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    d[2 * k2 + 1] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
  }
  // At k = m / 2 the split reduces to a conjugate, so only the imaginary part changes.
  d[2 * (m / 2) + 1] = -d[2 * (m / 2) + 1];
}

void StandardTransform(float* d, int n, const float* tw, const float*, const std::int32_t* pairs,
                       bool inverse) {
  const int m = n / 2;
  if (!inverse) {
    detail::ReverseOrder(d, m, pairs);
    ComplexPass(d, m, tw);
    RealSplit(d, m, tw, -0.5);
    // X[0] and X[n/2] are both real and share the first complex slot as p + q and p - q. The
    // inverse halves their sum and difference to get p and q back. Nothing divides by the length,
    // so a round trip returns n / 2 times the input.
    const double p = d[0], q = d[1];
    d[0] = static_cast<float>(p + q);
    d[1] = static_cast<float>(p - q);
  } else {
    RealSplit(d, m, tw, 0.5);
    const double p = d[0], q = d[1];
    d[0] = static_cast<float>((p + q) * 0.5);
    d[1] = static_cast<float>((p - q) * 0.5);
    detail::ReverseOrder(d, m, pairs);
    ComplexPass(d, m, tw);
  }
}

double Magnitude(const float* d, int k) {
  const double re = d[2 * k], im = d[2 * k + 1];
  return std::sqrt(re * re + im * im);
}

float Log10OrZero(double magnitude) {
  return magnitude == 0.0 ? 0.0f : static_cast<float>(std::log10(magnitude));
}

float StandardAmplitude(const float* d, int n, float* out) {
  const int m = n / 2;
  const float nyquist = std::fabs(d[1]);
  float largest = nyquist;
  for (int k = 1; k < m; ++k) {
    const float v = static_cast<float>(Magnitude(d, k));
    out[k - 1] = v;
    if (v > largest) largest = v;
  }
  out[m - 1] = nyquist;
  return largest;
}

float StandardLogAmplitude(const float* d, int n, float* out) {
  const int m = n / 2;
  const float nyquist = Log10OrZero(std::fabs(static_cast<double>(d[1])));
  float largest = nyquist;
  for (int k = 1; k < m; ++k) {
    const float v = Log10OrZero(Magnitude(d, k));
    out[k - 1] = v;
    if (v > largest) largest = v;
  }
  out[m - 1] = nyquist;
  return largest;
}

int NoStageTable(int) { return 0; }
void NoStages(const float*, int, float*) {}

constexpr Kernels kStandard = {
    "standard", NoStageTable, NoStages, StandardTransform, StandardAmplitude, StandardLogAmplitude, StandardTransform,
};

}  // namespace

void FillTwiddles(float* table, int n, bool inverse) {
  const int m = n / 2;
  // The loop stores -sin(angle), so a negative step makes the inverse table's sines positive and
  // leaves the cosines equal.
  const double step = (inverse ? -kTwoPi : kTwoPi) / n;
  double angle = 0.0;
  for (int k = 0; k < m; ++k) {
    table[2 * k] = static_cast<float>(std::cos(angle));
    table[2 * k + 1] = static_cast<float>(-std::sin(angle));
    angle += step;
  }
}

void FillBitReversalPairs(std::int32_t* pairs, int n) {
  const int m = n / 2;
  std::int32_t count = 0;
  int j = 0;
  // j counts in bit-reversed order: one is added at the top bit and the carry runs downwards. The
  // carry stops in time, because j is all ones only after the last step. For n = 16, i = 1 gives 4
  // and i = 3 gives 6, while 2 maps to itself; i < j keeps each swap once.
  for (int i = 1; i < m; ++i) {
    int b = m / 2;
    while (j >= b) {
      j -= b;
      b /= 2;
    }
    j += b;
    if (i < j) {
      pairs[1 + count] = i;
      pairs[2 + count] = j;
      count += 2;
    }
  }
  pairs[0] = count;
}

void FillWindow(float* table, int n, int window) {
  if (window <= 0 || window >= kWindowCount) {
    for (int i = 0; i <= n; ++i) table[i] = 1.0f;
    return;
  }
  const double* a = kWindowTerms[window];
  const int terms = kWindowTermCount[window];
  for (int i = 0; i <= n / 2; ++i) {
    // phi runs from -2 pi to -pi over the first half, and each value is mirrored. Hann with n = 16
    // gives 0 at i = 0, 0.5 at i = 4 and 1 at i = 8.
    const double phi = kTwoPi * static_cast<double>(i - n) / n;
    double value = a[0];
    double angle = 0.0;
    for (int k = 1; k < terms; ++k) {
      angle += phi;
      value += a[k] * std::cos(angle);
    }
    table[i] = static_cast<float>(value);
    table[n - i] = static_cast<float>(value);
  }
}

float Power(const float* d, int n, float* out) {
  const int m = n / 2;
  const float nyquist = static_cast<float>(static_cast<double>(d[1]) * d[1]);
  float largest = nyquist;
  for (int k = 1; k < m; ++k) {
    const double re = d[2 * k], im = d[2 * k + 1];
    const float v = static_cast<float>(re * re + im * im);
    out[k - 1] = v;
    if (v > largest) largest = v;
  }
  out[m - 1] = nyquist;
  return largest;
}

// Writes n - 2 floats, leaving out X[0] and X[n/2]. A bin of (3, 0) gives 3 and pi / 2, a bin of
// (0, 3) gives 3 and 0.
void MagnitudePhase(const float* d, int n, float* out) {
  const int m = n / 2;
  for (int k = 1; k < m; ++k) {
    const double re = d[2 * k], im = d[2 * k + 1];
    out[2 * (k - 1)] = static_cast<float>(std::sqrt(re * re + im * im));
    // The phase is measured from the imaginary axis.
    out[2 * (k - 1) + 1] = static_cast<float>(std::atan2(re, im));
  }
}

// Splits the bits into an exponent e and a mantissa in [0.5, 1). u / v is 2(x - 1)/(x + 1), with x
// = 2 mant or mant, and feeds a rational approximation of ln x. ln 2 is added in two parts, the
// larger one short enough to multiply by e exactly. For 0, e = -126 and mant = 0.5 give -127 ln 2,
// which scales to -38.23.
float FastLog10(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  float e = static_cast<float>(static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 126);
  const float mant = std::bit_cast<float>((bits & 0x807FFFFFu) | 0x3F000000u);
  float u, v;
  if (mant > 0.70710677f) {
    u = mant - 0.5f;
    v = 0.5f * u + 0.5f;
    e = e - 1.0f;
  } else {
    u = mant - 1.0f;
    v = 0.5f * mant + 0.5f;
  }
  const float w = u / v;
  const float w2 = w * w;
  const float r = (0.013601f * w2 - 0.4649060f) / (w2 - 5.5788698f);
  const float ln = w + w * w2 * r - e * 0.00021219444f + e * 0.693359375f;
  return ln * 0.43429357f;
}

const Kernels& StandardKernels() { return kStandard; }

const Kernels& SelectKernels() {
  // The null test comes before the processor test, and the wider variant before the narrower one.
  if (const Kernels* k = Avx2Kernels(); k != nullptr && win32::CpuHasAVX2()) return *k;
  if (const Kernels* k = Sse2Kernels(); k != nullptr && win32::CpuHasSSE2()) return *k;
  return kStandard;
}

}  // namespace sigmork
