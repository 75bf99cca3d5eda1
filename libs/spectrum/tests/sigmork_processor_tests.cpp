/*
 * Checks the processor directly, without the module or its factory, along the path a caller takes:
 * Init sets size, window and tables, SetData fills the buffer, Transform works on it in place, and
 * the getters derive their values from the packed spectrum. That order matters, and the tests also
 * cover calls made before Init, refused sizes and null blocks. Tests on ProcessorVariant repeat
 * the numeric checks for each runnable set of kernels, while the others use the standard set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include "libs/spectrum/SigmorkProcessor.h"
#include "libs/spectrum/tests/SigmorkTestSupport.h"

using namespace sigmork;
using sigmork::testing::RandomSamples;
using sigmork::testing::RunnableVariants;

namespace {

// Holds one reference to a new object, as the factory hands it out.
struct Object {
  // A new SigmorkProcessor starts with a count of 0, so the AddRef here makes the one reference
  // that the destructor gives back. Without it the object would not be in the state in which
  // callers receive it.
  explicit Object(const Kernels& k = StandardKernels()) : p(new SigmorkProcessor(k)) { p->AddRef(); }
  ~Object() { p->Release(); }
  SigmorkProcessor* operator->() const { return p; }
  SigmorkProcessor* p;
};

}  // namespace

TEST(Processor, InitRoundsSizesAndRefusesOutOfRange) {
  // Sizes round up to a power of two: 9 gives 16 and 17 gives 32, while 8 is already too small.
  // The largest accepted size is 262144. Rounding (1 << 30) + 1 or INT_MAX upwards would need
  // 2^31, which does not fit in 32 signed bits, so these must be refused and not wrap round.
  const struct {
    std::int32_t size;
    std::int32_t n;  // 0: refused
  } cases[] = {
      {1000, 1024}, {9, 16},          {16, 16},      {17, 32},         {8, 0},
      {0, 0},       {-5, 0},          {262144, 262144}, {200000, 262144}, {262145, 0},
      {1 << 30, 0}, {(1 << 30) + 1, 0}, {INT_MAX, 0},
  };
  for (const auto& c : cases) {
    Object o;
    // A valid first size gives the refused cases something to keep: GetSize must still answer 64
    // after them.
    ASSERT_TRUE(o->Init(64, 0, false));
    EXPECT_EQ(o->Init(c.size, 0, false), c.n != 0) << "size " << c.size;
    // A refused size leaves the earlier one in force.
    EXPECT_EQ(o->GetSize(), c.n != 0 ? c.n : 64) << "size " << c.size;
  }
}

TEST(Processor, NothingHappensBeforeInit) {
  Object o;
  // The 7.0 filling is a marker: a getter that wrote even a zero before Init would change it.
  std::vector<float> out(64, 7.0f);
  const std::int16_t s16[4] = {1, 2, 3, 4};
  EXPECT_EQ(o->GetSize(), 0);
  EXPECT_EQ(o->GetBuffer(), nullptr);
  EXPECT_EQ(o->SetData16(s16, 4), 0);
  o->Transform(false);
  o->Transform(true);
  EXPECT_EQ(o->GetAmplitude(out.data()), 0.0f);
  EXPECT_EQ(o->GetPower(out.data()), 0.0f);
  EXPECT_EQ(o->GetLogAmplitude(out.data()), 0.0f);
  o->GetMagnitudePhase(out.data());
  for (float v : out) EXPECT_EQ(v, 7.0f);
  EXPECT_FALSE(o->Init(4, 0, false));
  EXPECT_EQ(o->GetSize(), 0);
}

TEST(Processor, WindowNumberIsClampedAndKeptBuffersAreReused) {
  Object o;
  // Window numbers run from 0 to 7. Those outside are moved to the nearest end, 9 to 7 and -1 to
  // 0, and Init still succeeds.
  ASSERT_TRUE(o->Init(64, 9, false));
  EXPECT_EQ(o->Window(), 7);
  ASSERT_TRUE(o->Init(64, -1, false));
  EXPECT_EQ(o->Window(), 0);

  ASSERT_TRUE(o->Init(64, 1, false));
  float* buffer = o->GetBuffer();
  // The marker shows that the second Init neither moved nor cleared the buffer. A caller may
  // therefore repeat Init with equal arguments without losing its data.
  buffer[3] = 42.0f;
  ASSERT_TRUE(o->Init(64, 1, false));
  EXPECT_EQ(o->GetBuffer(), buffer);
  EXPECT_EQ(buffer[3], 42.0f) << "the same size and window recompute nothing";

  // A new size starts over with window 0.
  ASSERT_TRUE(o->Init(128, 0, false));
  EXPECT_EQ(o->Window(), 0);
}

TEST(Processor, SetDataRemovesMeanWindowsAndPadsWithZeros) {
  Object o;
  ASSERT_TRUE(o->Init(1000, 0, false));
  ASSERT_EQ(o->GetSize(), 1024);
  std::vector<std::int16_t> s(1000);
  for (int i = 0; i < 1000; ++i) s[i] = static_cast<std::int16_t>(1000 + (i * 37) % 200);
  EXPECT_EQ(o->SetData16(s.data(), 1000), 1024);
  const float* d = o->GetBuffer();
  // The mean is taken over the 1000 samples given, not over the 1024 of the buffer, so those 1000
  // alone sum to zero. The padding is added afterwards and stays exactly 0.
  EXPECT_NEAR(std::accumulate(d, d + 1000, 0.0), 0.0, 1e-2);
  for (int i = 1000; i < 1024; ++i) ASSERT_EQ(d[i], 0.0f);

  // With a window, each sample less the mean is multiplied by its weight.
  ASSERT_TRUE(o->Init(16, SIGMORK_WINDOW_HANN, false));
  std::vector<float> w(18);
  FillWindow(w.data(), 16, SIGMORK_WINDOW_HANN);
  // The first 16 values sum to 1360, so their mean is 85. If the four surplus zeros were counted
  // as well, the mean would be 68 and each expected value below would be off.
  const std::int32_t s32[20] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 0, 0, 0, 0};
  EXPECT_EQ(o->SetData32(s32, 20), 16) << "count is clamped to N";
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(o->GetBuffer()[i], (s32[i] - 85.0f) * w[i]);
}

TEST(Processor, MissingOrEmptyBlockGivesZeros) {
  Object o;
  ASSERT_TRUE(o->Init(32, 2, false));
  const float x[3] = {1, 2, 3};
  for (std::int32_t count : {0, -4}) {
    // The 5.0 is a marker that must be overwritten: an empty block clears the whole buffer and
    // still returns N, it does not leave the earlier data standing.
    o->GetBuffer()[0] = 5.0f;
    EXPECT_EQ(o->SetDataFloat(x, count), 32);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(o->GetBuffer()[i], 0.0f);
  }
  // A null block with a positive count is taken as empty, not read.
  o->GetBuffer()[0] = 5.0f;
  EXPECT_EQ(o->SetDataFloat(nullptr, 32), 32);
  EXPECT_EQ(o->SetData32(nullptr, 10), 32);
  EXPECT_EQ(o->SetData16(nullptr, 1), 32);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(o->GetBuffer()[i], 0.0f);
}

class ProcessorVariant : public ::testing::TestWithParam<const Kernels*> {};

INSTANTIATE_TEST_SUITE_P(Variants, ProcessorVariant, ::testing::ValuesIn(RunnableVariants()),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_P(ProcessorVariant, CosineOnBin8) {
  Object o(*GetParam());
  ASSERT_TRUE(o->Init(64, 0, false));
  std::vector<float> x(64);
  // Eight whole cycles in 64 samples put all the energy in bin 8, with magnitude N / 2 = 32, power
  // 32 * 32 = 1024 and log10(32) = 1.50515. The mean is already 0, so its removal changes nothing.
  for (int i = 0; i < 64; ++i) x[i] = static_cast<float>(std::cos(2 * M_PI * 8 * i / 64));
  ASSERT_EQ(o->SetDataFloat(x.data(), 64), 64);
  o->Transform(false);

  // The first three outputs hold N / 2 = 32 values, for bins 1 to 32. Magnitude and phase come as
  // pairs for 31 bins, hence 62 floats, with bin 8 at index 2 * 7.
  std::vector<float> amp(32), pw(32), lg(32), mp(62);
  EXPECT_NEAR(o->GetAmplitude(amp.data()), 32.0f, 1e-4f);
  EXPECT_NEAR(o->GetPower(pw.data()), 1024.0f, 1e-2f);
  EXPECT_NEAR(o->GetLogAmplitude(lg.data()), 1.50515f, 1e-4f);
  o->GetMagnitudePhase(mp.data());
  for (int i = 0; i < 32; ++i) {
    EXPECT_NEAR(amp[i], i == 7 ? 32.0f : 0.0f, 1e-4f) << "bin " << i + 1;
    EXPECT_NEAR(pw[i], i == 7 ? 1024.0f : 0.0f, 1e-2f) << "bin " << i + 1;
  }
  EXPECT_NEAR(lg[7], 1.50515f, 1e-4f);
  EXPECT_NEAR(mp[2 * 7], 32.0f, 1e-4f);
  EXPECT_NEAR(mp[2 * 7 + 1], M_PI / 2, 1e-5);
  // The spectrum getters leave the packed spectrum as it was.
  EXPECT_NEAR(o->GetBuffer()[16], 32.0f, 1e-4f);
}

TEST_P(ProcessorVariant, ConstantBlockHasNoSpectrum) {
  Object o(*GetParam());
  ASSERT_TRUE(o->Init(256, 0, false));
  // The sum 256 * 3.25 = 832 is exact in a float, so removing the mean leaves true zeros and the
  // comparison below needs no tolerance.
  const std::vector<float> x(256, 3.25f);
  o->SetDataFloat(x.data(), 256);
  o->Transform(false);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(o->GetBuffer()[i], 0.0f);
  std::vector<float> lg(128, 1.0f);
  const float largest = o->GetLogAmplitude(lg.data());
  // The kernels differ here by design of the test: the standard set answers 0 for the logarithm of
  // a zero power, so callers must not expect one floor value from all variants.
  if (GetParam() == &StandardKernels()) {
    EXPECT_EQ(largest, 0.0f);
    for (float v : lg) EXPECT_EQ(v, 0.0f);
  } else {
    // The vector variants answer the logarithm of 0 with about -38.23.
    EXPECT_NEAR(largest, -38.23f, 0.01f);
    for (float v : lg) EXPECT_NEAR(v, -38.23f, 0.01f);
  }
}

TEST_P(ProcessorVariant, ForwardThenInverseGivesSamplesLessMeanTimesHalfN) {
  for (int n : {16, 4096}) {
    Object o(*GetParam());
    ASSERT_TRUE(o->Init(n, 0, true));
    auto x = RandomSamples(n, 3u);
    // The shift gives the block a clear mean, which the round trip must not bring back.
    for (float& v : x) v += 2.0f;
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / n;
    o->SetDataFloat(x.data(), n);
    o->Transform(false);
    o->Transform(true);
    // Neither direction scales the result, so a round trip multiplies by N / 2: by 8 for N = 16
    // and by 2048 for N = 4096. The tolerance grows with N for the same reason.
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(o->GetBuffer()[i], (x[i] - mean) * n / 2, 1e-4 * n) << "sample " << i << " N " << n;
  }
}

TEST(Processor, InverseNeedsTheInverseTable) {
  Object o;
  ASSERT_TRUE(o->Init(32, 0, false));
  std::vector<float> x = RandomSamples(32, 5u);
  o->SetDataFloat(x.data(), 32);
  o->Transform(false);
  const std::vector<float> spectrum(o->GetBuffer(), o->GetBuffer() + 32);
  o->Transform(true);
  EXPECT_EQ(std::vector<float>(o->GetBuffer(), o->GetBuffer() + 32), spectrum)
      << "without the inverse table an inverse Transform does nothing";

  // Asking for the inverse later makes the buffers anew; later calls without
  // it keep the table.
  ASSERT_TRUE(o->Init(32, 3, true));
  ASSERT_TRUE(o->Init(32, 3, false));
  o->SetDataFloat(x.data(), 32);
  // Taken after SetDataFloat, so mean removal and window are already in it. The inverse undoes
  // neither of them and gives back these values times N / 2 = 16.
  const std::vector<float> windowed(o->GetBuffer(), o->GetBuffer() + 32);
  o->Transform(false);
  o->Transform(true);
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(o->GetBuffer()[i], windowed[i] * 16, 1e-4);
}

TEST(Processor, GettersIgnoreNullOutput) {
  Object o;
  ASSERT_TRUE(o->Init(64, 0, false));
  const std::vector<float> x = RandomSamples(64, 1u);
  o->SetDataFloat(x.data(), 64);
  o->Transform(false);
  EXPECT_EQ(o->GetAmplitude(nullptr), 0.0f);
  EXPECT_EQ(o->GetPower(nullptr), 0.0f);
  EXPECT_EQ(o->GetLogAmplitude(nullptr), 0.0f);
  o->GetMagnitudePhase(nullptr);
}

TEST(Processor, ReferenceCounting) {
  auto* p = new SigmorkProcessor(StandardKernels());
  EXPECT_EQ(p->AddRef(), 1);
  EXPECT_EQ(p->AddRef(), 2);
  EXPECT_EQ(p->Release(), 1);
  ASSERT_TRUE(p->Init(262144, 7, true));
  // The largest size with the inverse table makes the object own all its buffers when the last
  // reference goes, which is the case a leak or memory checker needs to see.
  EXPECT_EQ(p->Release(), 0);  // frees the object and its buffers
}
