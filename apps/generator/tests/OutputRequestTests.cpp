// The synthesis request and the board's initialisation of an output start.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/OutputRequest.h"
#include "sdk/QorKPXData.h"
#include "sdk/QorStructures.h"

namespace generator {
namespace {

// Checks how settings and board data become a synthesis request and an initialisation block,
// without a window or a simulated board. Board fills the description the tests share: a 14-bit
// converter, eight attenuation steps halving from 1 to 1/128, and a clock list halving from
// firstClock. Each list is allocated before its entries are written and gets its length last. The
// tests pass such a description with settings to the conversion functions and compare the
// resulting fields with values worked out by hand.
void Board(GeneratorDeviceInfo& info, double amplitude, std::uint32_t clocks, double firstClock) {
  info.connected = true;
  info.dacBits = 14;
  info.amplitudeAtLoad = static_cast<float>(amplitude);
  info.attenuationList.Allocate(8);
  for (int i = 0; i < 8; ++i) info.attenuationList[i] = 1.0 / std::ldexp(1.0, i);
  info.attenuationList.SetLength(8);
  info.frequencyList.Allocate(clocks);
  for (std::uint32_t i = 0; i < clocks; ++i) info.frequencyList[i] = firstClock / std::ldexp(1.0, static_cast<int>(i));
  info.frequencyList.SetLength(clocks);
}

TEST(OutputRequest, SignalKindsPeaksAndCodes) {
  // Signal numbers map to the module's own kinds, not one to one: 5 and 6 are the two saws and
  // share kind 2, while 7, 8 and the out-of-range -1 all end in kind 6.
  const std::pair<int, std::uint32_t> kinds[] = {{0, 4}, {1, 0}, {2, 5}, {3, 3}, {4, 1},
                                                 {5, 2}, {6, 2}, {7, 6}, {8, 6}, {-1, 6}};
  for (const auto& [signal, kind] : kinds) EXPECT_EQ(SynthesisTypeOf(signal), kind) << signal;

  // The peak is the sum of the magnitudes, so signs never cancel: 0.5 and -2 give 2.5.
  EXPECT_EQ(PeakOutput(1, 2), 3);
  EXPECT_EQ(PeakOutput(-1, 2), 3);
  EXPECT_EQ(PeakOutput(0.5, -2), 2.5);
  EXPECT_EQ(PeakOutput(0, 0), 0);

  GeneratorDeviceInfo board;
  Board(board, 10, 8, 1e8);
  // A sine of amplitude 0 still gets code 1, the smallest step, while a constant signal may have
  // 0.
  EXPECT_EQ(AmplitudeCodeOf(kSignalSine, 0, 0.125, board), 1);
  EXPECT_EQ(AmplitudeCodeOf(kSignalConstant, 0, 0.125, board), 0);
  // Full scale at this attenuation is 10 * 0.125 = 1.25 V, so 1 V is 0.8 * 8192 = 6553.6, cut down
  // to 6553.
  EXPECT_EQ(AmplitudeCodeOf(kSignalSine, 1, 0.125, board), 6553);
  // With no amplitude at the load there is nothing to divide by; the code is then 0, even for a
  // sine.
  board.amplitudeAtLoad = 0;
  EXPECT_EQ(AmplitudeCodeOf(kSignalSine, 1, 0.125, board), 0);

  // A board with a synthesizer turns the requested mode 1 into 3; without one the request stands.
  EXPECT_EQ(EffectiveGenerationMode(1, board), 1u);
  board.hasSynthesizer = true;
  EXPECT_EQ(EffectiveGenerationMode(1, board), 3u);
}

TEST(OutputRequest, BoardInitialisation) {
  // The control value is a sum of bits: 4 when PlayLoop is off, 1 for mode 3, and 10 for start
  // mode 8 together with the filter. The second case has all of them, 10 + 4 + 1 = 15; mode 100
  // adds nothing.
  struct Case {
    int useExt, startMode;
    bool playLoop, filter;
    std::uint32_t mode;
    std::uint32_t control;
  };
  const Case cases[] = {
      {1, 0, false, false, 0, 4}, {4, 8, false, true, 3, 15}, {1, 0, true, false, 1, 0}, {1, 8, true, true, 100, 10},
      {0, 0, false, false, 0, 4},  // the built-in value: the program start
  };
  for (const Case& c : cases) {
    GeneratorSettings s;
    s.DACUseExt = c.useExt;
    s.DACStartMode = c.startMode;
    s.PlayLoop = c.playLoop;
    s.FilterActive = c.filter;
    QorInitKVON init;
    FillKvonInit(init, s, c.mode, 50000.0, 3);
    // Only 4 passes through as the start type; 1 and the built-in 0 both become 1.
    EXPECT_EQ(init.startType, c.useExt == 4 ? 4u : 1u);
    EXPECT_EQ(init.control, c.control) << c.useExt << c.startMode << c.playLoop << c.filter << c.mode;
    EXPECT_EQ(init.frequency, 50000.0);
    EXPECT_EQ(init.attenuator, 3u);
  }
}

TEST(OutputRequest, SynthesisRequest) {
  GeneratorDeviceInfo first, second;
  Board(first, 10, 8, 1e8);
  Board(second, 10, 4, 5e7);
  first.minFrequency = 6103.515625f;
  first.maxFrequency = 1e8f;
  GeneratorSettings s;
  s.SignalType = kSignalSine;
  s.Frequency = 1000;
  s.Amplitude = 0;
  s.Duration = 0;
  s.Polarity = 1;
  s.PlayLoop = true;
  s.ImpulseOptimize = 1;

  QorKPXDataWavesmithBase r;
  // Attenuator index 3 selects 1/8 from the list, which is the 0.125 in the expected values below.
  SynthesisCodes codes = FillSynthesisRequest(r, s, 0.001, 1.0, 3, 3, first);
  EXPECT_EQ(r.signalKind, 0u);
  // The shift by 2 fills the 14-bit code up to the 16-bit samples of the request.
  EXPECT_EQ(r.amplitudeCode, 4);  // code 1 shifted left by 2
  EXPECT_EQ(codes.amplitudeCode, 1);
  EXPECT_NEAR(codes.realAmplitude, 10.0 / 8192 * 0.125, 1e-15);
  EXPECT_EQ(r.offsetCode, VoltsToCode(1.0, 0.125, first));
  EXPECT_EQ(codes.realOffset, CodeToVolts(r.offsetCode, 0.125, first));
  EXPECT_EQ(r.frequency, 1000);
  EXPECT_EQ(r.duration, 0.0005);  // half the period when no duration is set
  // PlayLoop is on in the settings, and the request calls the same thing single.
  EXPECT_EQ(r.single, 1);
  EXPECT_EQ(r.polarity, 1u);
  EXPECT_EQ(r.generationMode, 3u);
  EXPECT_EQ(r.impulseOptimize, 1u);
  EXPECT_EQ(r.sampleBits, 16u);
  EXPECT_EQ(r.minFrequency, 6103.515625);
  EXPECT_EQ(r.maxFrequency, 1e8);
  EXPECT_EQ(r.frequencyList[0], 1e8);
  EXPECT_EQ(r.frequencyList[7], 1e8 / 128);

  // The constant signal keeps code 0; the saws say which way they run.
  s.SignalType = kSignalConstant;
  s.Duration = 0.25;
  // The same request object is filled again and again, so every field checked must be overwritten
  // and not left from the call before.
  FillSynthesisRequest(r, s, 0.001, 0, 0, 0, first);
  EXPECT_EQ(r.amplitudeCode, 0);
  EXPECT_EQ(r.signalKind, 4u);
  EXPECT_EQ(r.duration, 0.25);
  s.SignalType = kSignalSawFalling;
  FillSynthesisRequest(r, s, 0.001, 0, 0, 0, first);
  EXPECT_EQ(r.sawFalling, 1u);
  s.SignalType = kSignalSawRising;
  FillSynthesisRequest(r, s, 0.001, 0, 0, 0, first);
  EXPECT_EQ(r.sawFalling, 0u);
  EXPECT_EQ(r.signalKind, 2u);

  // Another board chosen since: its clocks go with the next request.
  FillSynthesisRequest(r, s, 0.001, 0, 0, 0, second);
  EXPECT_EQ(r.frequencyList[0], 5e7);
  EXPECT_EQ(r.frequencyList[3], 5e7 / 8);
}

TEST(OutputRequest, ModuleAnswers) {
  QorBufferTypeS16 output(32);
  // Nothing is allocated yet, so there is nothing to send. After allocation at least two samples
  // are needed, and a completely full buffer of 8 is still accepted.
  EXPECT_FALSE(ModuleAnswerSendable(output));
  output.Allocate(8);
  for (const std::uint32_t n : {0u, 1u}) {
    output.SetLength(n);
    EXPECT_FALSE(ModuleAnswerSendable(output)) << n;
  }
  for (const std::uint32_t n : {2u, 8u}) {
    output.SetLength(n);
    EXPECT_TRUE(ModuleAnswerSendable(output)) << n;
  }
  // The field is written directly, as a module would do it, to get a length beyond the 8 allocated
  // samples.
  output.length = 9;  // a module that claims more than the buffer holds
  EXPECT_FALSE(ModuleAnswerSendable(output));
}

}  // namespace
}  // namespace generator
