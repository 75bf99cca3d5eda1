/*
 * Checks the figures drawn from a spectrum (SINAD, ENOB, SFDR, THD, SNR) on three levels.
 * Hand-made power arrays go straight to the metric functions, where each expected value can be
 * worked out on paper. Generated sines then pass through BlockProcessor and the real spectrum
 * library, which must be registered and loaded first, to check units, ranges, peak frequencies and
 * averaging. Last, a simulated 12-bit board is set up, started, waited for, stopped and read, and
 * its samples take the same road to an expected number of bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "apps/workstation/logic/DisplayLibraries.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/logic/DynamicMetrics.h"
#include "libs/spectrum/ISigmork.h"
#include "apps/workstation/tests/BoardFixture.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;

namespace {

// With half width 1 the line is bins 99 to 101, so S = 10 + 1000 + 30 = 1040. The noise is 5 + 2 +
// 992 x 0.01 = 16.92, which puts SINAD near 17.9 dB and ENOB near 2.7.
TEST(SpectrumMetrics, SineInBin100WithoutWindow) {
  std::vector<float> p(1000, 0.01f);
  p[1] = 50.0f;  // below 2h: neither noise nor spur
  p[99] = 10.0f;
  p[100] = 1000.0f;
  p[101] = 30.0f;
  p[98] = 5.0f;   // next to the line: not a spur
  p[300] = 2.0f;  // the spur, with its neighbours 0.01
  double r[5];
  int peak = -1;
  double pos = 0;
  int harmonics[3];
  ASSERT_EQ(ComputeDynamicMetrics(p.data(), 1000, 3, harmonics, r, 1, &peak, &pos), 1);
  EXPECT_EQ(peak, 100);
  // The neighbours pull the position towards the stronger side: (30 - 10) / (30 + 10) = 0.5, so
  // the line sits halfway between bins 100 and 101.
  EXPECT_DOUBLE_EQ(pos, 100 + (30.0 - 10.0) / 40.0);
  double total = 0;
  // Starts at 2h + 1 = 3, so the 50 in bin 1 does not count as noise.
  for (int i = 3; i < 1000; ++i) total += p[i];
  const double S = 1040.0;
  const double noise = total - S;
  EXPECT_NEAR(r[kSinad], 10 * std::log10(S / noise), 1e-9);
  EXPECT_NEAR(r[kEnob], (r[kSinad] - 1.76) / 6.02, 1e-9);
  // The spur is summed over its own bin and one neighbour on each side, just like the line.
  EXPECT_NEAR(r[kSfdr], 10 * std::log10(S / (2.0 + 0.02)), 1e-6);
  // Harmonics of position 100.5 (line 101.5): bins 202, 304, 405.
  EXPECT_EQ(harmonics[0], 202);
  // Bin b stands for line b + 1, so harmonic k lies at k x 101.5 - 1. For k = 3 that is 303.5,
  // rounded up to 304.
  EXPECT_EQ(harmonics[1], 304);
  EXPECT_EQ(harmonics[2], 405);
  // Three harmonics of three bins each. The constant stays a float widened to double, because that
  // is the value the array really holds. THD divides harmonics by signal and so is negative here,
  // while SNR takes the same H out of the noise.
  const double H = 9 * double{0.01f};
  EXPECT_NEAR(r[kThd], 10 * std::log10(H / S), 1e-5);
  EXPECT_NEAR(r[kSnr], 10 * std::log10(S / (noise - H)), 1e-5);
}

// The line needs h bins on both sides: 3 - 4 and 97 + 4 both leave the spectrum. The results start
// at 9 to prove that a refusal overwrites them with zeros and does not just leave them alone.
TEST(SpectrumMetrics, NoUsableLine) {
  const struct {
    const char* name;
    int n, peakAt, h;
  } cases[] = {{"peak in bin 3 with h 4", 1000, 3, 4}, {"peak too close to the end", 100, 97, 4},
               {"one bin", 1, 0, 1}};
  for (const auto& c : cases) {
    std::vector<float> p(static_cast<std::size_t>(c.n), 0.5f);
    p[static_cast<std::size_t>(c.peakAt)] = 100.0f;
    double r[5] = {9, 9, 9, 9, 9};
    int peak = -1;
    EXPECT_EQ(ComputeDynamicMetrics(p.data(), c.n, 3, nullptr, r, c.h, &peak, nullptr), 0) << c.name;
    EXPECT_EQ(peak, 0) << c.name;
    for (double v : r) EXPECT_EQ(v, 0.0) << c.name;
  }
  // A line without energy around it: computed as nothing.
  std::vector<float> lone(100, 0.0f);
  // The line holds the whole sum, so the noise is 0 and S / noise has no value.
  lone[50] = 1.0f;
  double r[5];
  EXPECT_EQ(ComputeDynamicMetrics(lone.data(), 100, 3, nullptr, r, 1, nullptr, nullptr), 0);
}

TEST(SpectrumMetrics, HarmonicsFoldIntoTheSpectrum) {
  // Line at 382 + 4/6 (neighbours 1 and 5): the third harmonic at 1150 folds
  // once to 150 and is mirrored to 849.
  std::vector<float> p(1000, 0.001f);
  p[381] = 1.0f;
  p[382] = 100.0f;
  p[383] = 5.0f;
  double r[5];
  int bins[2];
  ASSERT_EQ(ComputeDynamicMetrics(p.data(), 1000, 2, bins, r, 1, nullptr, nullptr), 1);
  // Second harmonic: 2 x 383.667 - 1 = 766.33, still inside the spectrum.
  EXPECT_EQ(bins[0], 766);
  // Third harmonic: 3 x 383.667 - 1 = 1150, then 1150 - 1000 = 150, then 999 - 150 = 849.
  EXPECT_EQ(bins[1], 849);

  // An isolated line: L + R = 0 places it on its bin, every harmonic stays
  // within the spectrum even after many folds, and the figures are finite.
  std::vector<float> q(40, 0.25f);
  // Empty neighbours would make the position formula divide zero by zero.
  q[12] = 0.0f;
  q[14] = 0.0f;
  q[13] = 50.0f;
  double pos = -1;
  int many[8];
  ASSERT_EQ(ComputeDynamicMetrics(q.data(), 40, 8, many, r, 1, nullptr, &pos), 1);
  EXPECT_EQ(pos, 13.0);
  for (int b : many) {
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 40);
  }
  for (double v : r) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(SumAroundBin(q.data(), 40, 13, 1, &pos), 50.0);
  EXPECT_EQ(pos, 13.0);
}

// Indices 2, 5 and -1 share code 7 and half width 6, so an index outside the list still gets a
// usable window. The floor moves in steps of 10 dB and stays put at -40 going up and at -400 going
// down.
TEST(SpectrumMetrics, WindowsFloorAndCopyLimit) {
  const struct {
    int index, code, h;
  } windows[] = {{0, 0, 1}, {1, 6, 4}, {2, 7, 6}, {5, 7, 6}, {-1, 7, 6}};
  for (const auto& w : windows) {
    EXPECT_EQ(SpectrumWindowCode(w.index), w.code) << w.index;
    EXPECT_EQ(LineHalfWidth(w.index), w.h) << w.index;
  }
  EXPECT_EQ(StepFloorDb(-120, true), -110);
  EXPECT_EQ(FloorDbLabel(StepFloorDb(-120, true)), "-110db");
  EXPECT_EQ(StepFloorDb(-120, false), -130);
  EXPECT_EQ(StepFloorDb(-40, true), -40);
  EXPECT_EQ(StepFloorDb(-400, false), -400);

  std::vector<float> p(256, 0.01f);
  p[50] = 10.0f;
  float values[7] = {-1, -1, -1, -1, -1, -1, -1};
  int peak = -1;
  SpectrumMetrics(0, p.data(), 256, 3, values, 6, &peak);  // asks for 6: gets the 5 there are
  EXPECT_EQ(peak, 50);
  EXPECT_GT(values[kSinad], 0.0f);
  // The sixth slot keeps its -1: the count asked for is cut to the five figures that exist. An
  // empty spectrum, as below, writes nothing at all.
  EXPECT_EQ(values[5], -1.0f);
  float untouched[2] = {-1, -1};
  SpectrumMetrics(0, p.data(), 0, 3, untouched, 2, nullptr);
  EXPECT_EQ(untouched[0], -1.0f);
}

// The road through the real spectrum library.
class SpectrumRoadTest : public qortest::ScratchRegistryTest {
 protected:
  SpectrumRoadTest() : ScratchRegistryTest("vandrel-spectrum") {}
  void SetUp() override {
    qortest::ScratchRegistryTest::SetUp();
    qortest::RegisterModule(QOR_MODULE_SIGMORK);
    // LoadSpectrum finds the library through the registry, so the module has to be registered
    // before this.
    ASSERT_TRUE(libs_.LoadSpectrum());
  }
  void TearDown() override {
    libs_.Release();
    qortest::ScratchRegistryTest::TearDown();
  }

  // Channels 0 and 2 of 1024 frames: sines in bins 100 and 40 (lines 101 and 41).
  BlockInput Input() {
    // Two values per frame: column 0 is channel 0 and column 1 is channel 2. The channelCount of 4
    // below is the board's, not the number of columns.
    samples_.resize(2048);
    for (int f = 0; f < 1024; ++f) {
      samples_[2 * f] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * 101 * f / 1024)));
      samples_[2 * f + 1] = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 41 * f / 1024)));
    }
    BlockInput in;
    // Points into the fixture's own vector, so the returned input is good only while samples_ is
    // neither resized nor destroyed.
    in.samples = samples_.data();
    in.acquiredSize = 1024;
    in.channelCount = 4;
    in.selected[0] = in.selected[2] = true;
    in.infoChannels[0] = in.infoChannels[2] = true;
    in.statistics = true;
    in.metrics = true;
    in.spectrum = true;
    in.spectrumObject = libs_.Spectrum;
    in.windowIndex = 2;
    in.frequency = 1024.0;
    return in;
  }

  DisplayLibraries libs_;
  std::vector<std::int16_t> samples_;
};

TEST_F(SpectrumRoadTest, SpectraMetricsRangesAndTexts) {
  BlockInput in = Input();
  in.frequencyMode = 1;  // shown rate 2048 Hz
  in.floorDb = -100;
  BlockProcessor p;
  ASSERT_TRUE(p.Process(in));
  const BlockView& v = p.view;
  EXPECT_EQ(v.drawKind, 1);
  EXPECT_EQ(v.drawPoints, 512);
  EXPECT_EQ(v.drawChannels, 2);
  EXPECT_EQ(v.xUnit, "kHz");
  EXPECT_EQ(v.yUnit, "dB");
  // The axis ends at half the shown rate, in kHz: 2048 x 0.0005 = 1.024.
  EXPECT_FLOAT_EQ(v.ranges.x1, 2048 * 0.0005f);
  EXPECT_EQ(v.ranges.y0, -100.0f);
  EXPECT_EQ(v.ranges.s1, v.largestLine);
  EXPECT_FLOAT_EQ(v.ranges.s0, -5.0f + v.largestLine);
  // The frequency of the peak bin: r / 2 x (peak + 1) / bins.
  EXPECT_FLOAT_EQ(p.stats[0].frequency, 2048 * 0.5f * 101 / 512);
  EXPECT_FLOAT_EQ(p.stats[2].frequency, 2048 * 0.5f * 41 / 512);
  EXPECT_GT(p.stats[0].sinad, 60.0f);
  EXPECT_GT(p.stats[0].enob, 10.0f);
  EXPECT_GE(p.stats[0].maximum, 19990);
  // Interleaved columns: channel 2's line sits in column 1 at bin 40.
  const auto* out = static_cast<const float*>(v.drawData);
  // Index = bin x 2 + column.
  EXPECT_GT(out[40 * 2 + 1], out[40 * 2]);
  EXPECT_GT(out[100 * 2], out[100 * 2 + 1]);

  in.language = 1;
  ASSERT_TRUE(p.Process(in));
  EXPECT_EQ(p.view.xUnit, "кГц");
  EXPECT_EQ(p.view.yUnit, "дБ");
}

TEST_F(SpectrumRoadTest, AveragingWhileRunning) {
  BlockInput in = Input();
  in.averaging = 4;
  in.running = true;
  in.viewChannel = 0;  // one trace
  BlockProcessor p;
  ASSERT_TRUE(p.Process(in));
  // Copied because the next Process call writes outputBuffer again.
  const std::vector<float> first(p.outputBuffer.begin(), p.outputBuffer.begin() + 512);
  // The average starts from zero and takes 1/4 of each new spectrum, so the first one shows at a
  // quarter of its height. After the second it is 0.75 x 0.25 + 0.25 = 0.4375.
  for (int b : {0, 100, 300}) EXPECT_FLOAT_EQ(p.averagedBuffer[b], 0.25f * first[b]) << b;
  // Comparing addresses shows which buffer is drawn: the averaged one while running, the plain one
  // otherwise.
  EXPECT_EQ(p.view.drawData, p.averagedBuffer.data());
  ASSERT_TRUE(p.Process(in));
  for (int b : {0, 100, 300}) {
    EXPECT_FLOAT_EQ(p.averagedBuffer[b], 0.75f * (0.25f * first[b]) + 0.25f * first[b]) << b;
  }
  // Stopped: the last spectrum as it is; the average stays for the next run.
  const float kept = p.averagedBuffer[100];
  in.running = false;
  ASSERT_TRUE(p.Process(in));
  EXPECT_EQ(p.view.drawData, p.outputBuffer.data());
  EXPECT_EQ(p.averagedBuffer[100], kept);
  // A recording is never averaged.
  in.running = true;
  in.recordingShown = true;
  ASSERT_TRUE(p.Process(in));
  EXPECT_EQ(p.view.drawData, p.outputBuffer.data());
}


// A 12-bit board's ideal converter: a sine of 0.9 of full scale, nothing else
// on the input, measured through the 7-term window gives 12 + log2 0.9 bits.
class BoardEnobTest : public boardtest::BoardFixture {
 protected:
  BoardEnobTest() : BoardFixture("vandrel-enob") {}
  void SetUp() override {
    BoardFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIGMORK));
    ASSERT_TRUE(libs_.LoadSpectrum());
  }
  void TearDown() override {
    libs_.Release();
    BoardFixture::TearDown();
  }
  DisplayLibraries libs_;
};

TEST_F(BoardEnobTest, SineOfNineTenthsOfFullScale) {
  // An amplitude of 4.5 on the 5.0 input range is the 0.9 of full scale. Harmonics, noise and
  // offset are set to 0, so rounding to 12 bits is the one error left to measure.
  Control("channel.0.amplitude = 4.5\nchannel.0.frequency = 1234.5\nchannel.0.harmonic2 = 0\n"
          "channel.0.harmonic3 = 0\nchannel.0.noise = 0\nchannel.0.dc = 0\ntimescale = 0.01\n");
  DeviceInformation info;
  IQorDevice* device = Connect("QSB-0412M", info);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(info.dataBits, 12u);

  AcquisitionControls controls;
  controls.frequency = 100000.0f;
  controls.bufferSize = 8192;
  controls.selected[0] = true;
  QorInitMemory init;
  FillInitMemory(controls, info, init);
  ASSERT_EQ(device->Init(&init, 0), 0u);
  ASSERT_EQ(device->Init(&init, 1), 0u);
  QorBufferTypeS16 samples(0);
  // The size is taken from init, as is the rate further down, so the buffer and the processing
  // match what the board was given and not what the controls asked for.
  ASSERT_EQ(AllocateSampleBuffer(samples, init.bufferSize, 1, false), 0u);
  device->Start();
  QorU32 forever(0xFFFFFFFFu);
  // Start only sets the acquisition going. The samples may be fetched once this wait has returned
  // and the board has been stopped.
  ASSERT_EQ(device->Get(QOR_GET_WAIT_BUFFER_READY, &forever), 0u);
  device->Stop();
  ASSERT_EQ(device->GetData(&samples, 0), 0u);

  BlockInput in;
  in.samples = samples.data;
  in.acquiredSize = init.bufferSize;
  in.channelCount = info.channelCount;
  in.selected[0] = in.infoChannels[0] = true;
  in.statistics = in.metrics = in.spectrum = true;
  in.spectrumObject = libs_.Spectrum;
  in.windowIndex = 2;
  in.frequency = init.frequency;
  BlockProcessor p;
  ASSERT_TRUE(p.Process(in));
  // 12 + log2 0.9 is about 11.85 bits.
  EXPECT_NEAR(p.stats[0].enob, 12 + std::log2(0.9), 0.2);
  // The tolerance is one bin: 4096 bins over half the rate are rate / 8192 apart, and the
  // frequency is known no finer than that.
  EXPECT_NEAR(p.stats[0].frequency, 1234.5, init.frequency / 8192);
  // Codes sit in the upper 12 of the 16 bits: 0.9 x 2048 rounds to 1843, and 1843 x 16 = 29488.
  EXPECT_EQ(p.stats[0].maximum, static_cast<std::int16_t>(std::lround(0.9 * 2048) * 16));
}

}  // namespace
