/*
 * Checks the tables against known values, then runs each variant the processor supports through
 * the same parameterized tests, and last tests the scalar logarithm and the choice of variant.
 * Accuracy is judged against a direct DFT in double precision and against the standard variant,
 * within a tolerance that grows with the size. The schedule test instead demands identical bits.
 * Buffers filled by hand use the packed layout, with X[0] and X[N/2] in the first two floats.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "libs/spectrum/SigmorkKernels.h"
#include "libs/spectrum/tests/SigmorkTestSupport.h"

using namespace sigmork;
using sigmork::testing::RandomSamples;
using sigmork::testing::RunnableVariants;
using sigmork::testing::Tables;

namespace {

// X[k] = sum x[n] e^(-2 pi i nk/N) in double precision.
std::vector<std::complex<double>> Dft(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> c(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    c[i] = std::cos(2.0 * M_PI * i / n);
    s[i] = std::sin(2.0 * M_PI * i / n);
  }
  std::vector<std::complex<double>> out(static_cast<std::size_t>(n / 2 + 1));
  for (int k = 0; k <= n / 2; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      // The angle repeats every n steps, so the product is reduced to an index into the tables: i
      // = 5, k = 7, n = 16 gives 35 % 16 = 3. The product is formed in 64 bits because it would
      // exceed an int at the largest sizes.
      const int a = static_cast<int>((static_cast<long long>(i) * k) % n);
      re += x[i] * c[a];
      im -= x[i] * s[a];
    }
    out[k] = {re, im};
  }
  return out;
}

// Float accuracy of an N-point transform of values of order 1: a few units
// of rounding per stage, relative to the typical bin magnitude.
double Tolerance(int n) { return 4.0 * FLT_EPSILON * std::log2(n) * std::sqrt(n); }

}  // namespace

TEST(Tables, BitReversalPairs) {
  const struct {
    int n;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {16, {4, 1, 4, 3, 6}},
      {32, {12, 1, 8, 2, 4, 3, 12, 5, 10, 7, 14, 11, 13}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(c.n / 2 + 1), -1);
    FillBitReversalPairs(pairs.data(), c.n);
    // The function writes only the count and its pairs, so the tail still holding -1 is cut off.
    // For n = 16 the order is over 3 bits: 1 (001) swaps with 4 (100) and 3 (011) with 6 (110).
    pairs.resize(c.expected.size());
    EXPECT_EQ(pairs, c.expected) << "N = " << c.n;
  }
}

// At the ends each cosine is 1, so the value is the plain sum of the coefficients; in the middle
// the odd terms change sign. Hamming gives 0.54 - 0.46 = 0.08 and 0.54 + 0.46 = 1, and the flat
// top reaches 1.000001.
TEST(Tables, WindowEndAndMiddleValues) {
  const struct {
    int window;
    float first, middle, tolerance;
  } cases[] = {
      {SIGMORK_WINDOW_RECTANGULAR, 1.0f, 1.0f, 0.0f},
      {SIGMORK_WINDOW_HANN, 0.0f, 1.0f, 1e-7f},
      {SIGMORK_WINDOW_HAMMING, 0.08f, 1.0f, 1e-7f},
      {SIGMORK_WINDOW_FLAT_TOP, -0.0417934f, 1.000001f, 1e-7f},
      {SIGMORK_WINDOW_BLACKMAN, 0.0f, 1.0f, 1e-7f},
      {SIGMORK_WINDOW_EXACT_BLACKMAN, 0.00687875f, 1.0f, 1e-7f},
      {SIGMORK_WINDOW_BLACKMAN_HARRIS_4, 0.00006f, 1.0f, 1e-7f},
      {SIGMORK_WINDOW_BLACKMAN_HARRIS_7, 6e-8f, 1.0f, 1e-8f},
  };
  for (int n : {16, 32}) {
    for (const auto& c : cases) {
      // One element more than the window needs, with 99 as a marker that shows a write past w[n].
      std::vector<float> w(static_cast<std::size_t>(n + 2), 99.0f);
      FillWindow(w.data(), n, c.window);
      EXPECT_NEAR(w[0], c.first, c.tolerance) << "window " << c.window << " N " << n;
      EXPECT_NEAR(w[n / 2], c.middle, 1e-6f) << "window " << c.window << " N " << n;
      for (int i = 0; i <= n; ++i) EXPECT_EQ(w[i], w[n - i]) << "symmetry at " << i;
      EXPECT_EQ(w[n + 1], 99.0f) << "only N + 1 values are written";
    }
  }
}

TEST(Tables, TwiddlesAreUnitRootsInBothDirections) {
  const int n = 64;
  std::vector<float> f(n), inv(n);
  FillTwiddles(f.data(), n, false);
  FillTwiddles(inv.data(), n, true);
  for (int k = 0; k < n / 2; ++k) {
    EXPECT_NEAR(f[2 * k], std::cos(2 * M_PI * k / n), 1e-7);
    EXPECT_NEAR(f[2 * k + 1], -std::sin(2 * M_PI * k / n), 1e-7);
    // Exact equality holds because the two accumulated angles differ only in sign and the cosine
    // is even.
    EXPECT_EQ(inv[2 * k], f[2 * k]);
    EXPECT_NEAR(inv[2 * k + 1], std::sin(2 * M_PI * k / n), 1e-7);
  }
}

class EveryVariant : public ::testing::TestWithParam<const Kernels*> {};

// Variants the processor cannot run are not instantiated at all. The kernel name becomes the
// test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, EveryVariant, ::testing::ValuesIn(RunnableVariants()),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_P(EveryVariant, ForwardEqualsDoublePrecisionDft) {
  const Kernels& k = *GetParam();
  // The sizes pass kPairTableMaxSize at 4096, so both ways of reversing the order are compared
  // with the reference. The direct DFT costs about n * n / 2 steps, which makes much larger sizes
  // slow.
  for (int n = 16; n <= 4096; n *= 2) {
    const auto x = RandomSamples(n, static_cast<unsigned>(n));
    const auto ref = Dft(x);
    std::vector<float> d = x;
    Tables(k, n).Run(k, d.data(), n, false);
    const double tol = Tolerance(n);
    EXPECT_NEAR(d[0], ref[0].real(), tol) << "X[0], N " << n;
    EXPECT_NEAR(d[1], ref[n / 2].real(), tol) << "X[N/2], N " << n;
    double worst = 0;
    for (int b = 1; b < n / 2; ++b) {
      // Keeps the largest complex error over the bins, so that one check per size covers them.
      worst = std::max(worst, std::abs(std::complex<double>(d[2 * b], d[2 * b + 1]) - ref[b]));
    }
    EXPECT_LE(worst, tol) << "N " << n;
  }
}

TEST_P(EveryVariant, ForwardThenInverseGivesSamplesTimesHalfN) {
  const Kernels& k = *GetParam();
  for (int n : {16, 64, 2048, 4096, 65536}) {
    const auto x = RandomSamples(n, 7u + static_cast<unsigned>(n));
    std::vector<float> d = x;
    const Tables t(k, n);
    t.Run(k, d.data(), n, false);
    t.Run(k, d.data(), n, true);
    // The result is n / 2 times the input, so the bound is 4 epsilon log2(n) scaled by n / 2
    // rather than by sqrt(n). For n = 16 that is about 1.5e-5.
    const double tol = Tolerance(n) * n / 2 / std::sqrt(n);
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(d[i] - x[i] * n / 2.0));
    EXPECT_LE(worst, tol) << "N " << n;
  }
}

TEST_P(EveryVariant, ZerosStayZeros) {
  const Kernels& k = *GetParam();
  for (int n : {16, 4096}) {
    const Tables t(k, n);
    for (bool inverse : {false, true}) {
      std::vector<float> d(static_cast<std::size_t>(n), 0.0f);
      t.Run(k, d.data(), n, inverse);
      // The comparison accepts -0.0 too, which the sign change of the middle bin in RealSplit can
      // produce.
      for (float v : d) ASSERT_EQ(v, 0.0f);
    }
  }
}

TEST_P(EveryVariant, AgreesWithStandardVariant) {
  const Kernels& k = *GetParam();
  const Kernels& std_k = StandardKernels();
  for (int n : {16, 32, 1024, 8192}) {
    const auto x = RandomSamples(n, 99u);
    std::vector<float> a = x, b = x;
    Tables(k, n).Run(k, a.data(), n, false);
    Tables(std_k, n).Run(std_k, b.data(), n, false);
    const double tol = Tolerance(n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(a[i], b[i], tol) << "element " << i << " N " << n;

    std::vector<float> amp(n / 2), ampRef(n / 2), lg(n / 2), lgRef(n / 2);
    // Each variant reads the spectrum it computed itself, so the differences checked here include
    // those of the transform.
    const float largest = k.amplitude(a.data(), n, amp.data());
    const float largestRef = std_k.amplitude(b.data(), n, ampRef.data());
    EXPECT_NEAR(largest, largestRef, tol);
    for (int i = 0; i < n / 2; ++i) ASSERT_NEAR(amp[i], ampRef[i], tol) << "bin " << i + 1;
    const float lgLargest = k.logAmplitude(a.data(), n, lg.data());
    EXPECT_NEAR(lgLargest, std_k.logAmplitude(b.data(), n, lgRef.data()), 1e-4);
    // Magnitudes near 0 make the logarithm sensitive: compare only where the
    // amplitude stands clear of the rounding.
    for (int i = 0; i < n / 2; ++i) {
      if (ampRef[i] > 100 * tol) {
        ASSERT_NEAR(lg[i], lgRef[i], 1e-4) << "bin " << i + 1;
      }
    }
  }
}

// The transform's schedule (blocked, depth first at the large sizes) keeps
// the operations of the stage-by-stage order: the same bits at every size,
// both directions.
TEST_P(EveryVariant, ScheduleGivesTheStagewiseResultToTheBit) {
  const Kernels& k = *GetParam();
  for (int n = kMinSize; n <= kMaxSize; n *= 2) {
    const Tables t(k, n);
    const auto x = RandomSamples(n, 1234u + static_cast<unsigned>(n));
    // The inverse runs on the same random values, taken as a packed spectrum. They need not come
    // from a forward transform, since only the two results are compared.
    for (bool inverse : {false, true}) {
      std::vector<float> a = x, b = x;
      t.Run(k, a.data(), n, inverse);
      k.transformStagewise(b.data(), n, inverse ? t.inverse.data() : t.forward.data(),
                           inverse ? t.inverseStages.data() : t.forwardStages.data(),
                           t.usePairs ? t.pairs.data() : nullptr, inverse);
      // memcmp is stricter than comparing floats: it also tells -0.0 from 0.0. For the standard
      // variant both pointers name the same function.
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
          << "N " << n << (inverse ? " inverse" : " forward");
    }
  }
}

TEST_P(EveryVariant, SpectraOfKnownBins) {
  // Bins 1..7 with exact magnitudes, one of them 0, and the Nyquist value.
  const Kernels& k = *GetParam();
  const int n = 16;
  std::vector<float> d(n, 0.0f);
  d[0] = 5.0f;   // X[0]: never output
  d[1] = -8.0f;  // X[N/2]
  // Bin b takes element b - 1 of both arrays: (3, 4) has magnitude 5, (0.5, 0.5) has sqrt(0.5) and
  // (6, -8) has 10. The expected Nyquist amplitude is 8, the absolute value of d[1].
  const float re[7] = {3, 0, 0, 1, 100, 0.5f, 6};
  const float im[7] = {4, 0, -2, 0, 0, 0.5f, -8};
  for (int b = 1; b < 8; ++b) {
    d[2 * b] = re[b - 1];
    d[2 * b + 1] = im[b - 1];
  }
  const float amp[8] = {5, 0, 2, 1, 100, std::sqrt(0.5f), 10, 8};
  std::vector<float> out(8), lg(8);
  EXPECT_NEAR(k.amplitude(d.data(), n, out.data()), 100.0f, 1e-4f);
  // The tolerance is relative, so it is 0 for the zero bin and demands an exact 0 there.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], amp[i], 1e-5f * amp[i]) << "bin " << i + 1;
  EXPECT_EQ(out[1], 0.0f) << "a magnitude of 0 stays 0";
  EXPECT_NEAR(k.logAmplitude(d.data(), n, lg.data()), 2.0f, 1e-4f);
  for (int i = 0; i < 8; ++i) {
    // The logarithm of 0 is not finite, and the variants replace it differently, so this bin is
    // checked separately below.
    if (i == 1) continue;
    EXPECT_NEAR(lg[i], std::log10(amp[i]), 1e-4f) << "bin " << i + 1;
  }
  if (&k == &StandardKernels()) {
    EXPECT_EQ(lg[1], 0.0f);
  } else {
    EXPECT_NEAR(lg[1], -38.23f, 0.01f);
  }

  std::vector<float> pw(8);
  // The largest magnitude is 100, so the largest power is 10000 and the largest logarithm above is
  // 2.
  EXPECT_FLOAT_EQ(Power(d.data(), n, pw.data()), 10000.0f);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(pw[i], amp[i] * amp[i], 1e-4f * amp[i] * amp[i]);
}

TEST(FastLog10, CloseToLog10AndFixedAtZero) {
  EXPECT_NEAR(FastLog10(0.0f), -38.23f, 0.01f);
  // 0.70710677 and 0.7071068 are neighbouring floats on either side of the mantissa threshold, so
  // both branches are tried right at the edge. The tolerance is absolute up to a logarithm of size
  // 1 and relative beyond it: 1e-30 is allowed 6e-4.
  for (float x : {1e-30f, 1e-5f, 0.3f, 0.70710677f, 0.7071068f, 1.0f, 1.5f, 32.0f, 12345.678f, 3e20f}) {
    EXPECT_NEAR(FastLog10(x), std::log10(x), 2e-5 * std::max(1.0, std::fabs(std::log10(static_cast<double>(x)))))
        << "x = " << x;
  }
}

TEST(Selection, ProcessorTestPicksTheWidestRunnableVariant) {
  const auto variants = RunnableVariants();
  // Compares addresses, which works because each variant has a single kernel table.
  EXPECT_EQ(&SelectKernels(), variants.back());
}
