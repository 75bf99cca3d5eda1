/*
 * Turns analog levels into board codes, judges a set of conditions before a recording and brings
 * synchronisation sizes into range, each checked through a table of cases. The conversion may
 * repair the gain table it is given, and the judgement rewrites the settings it receives, so the
 * cases work on fresh copies. Refusing a recording and switching the additional mode off are
 * separate outcomes.
 */
#include "apps/recorder/logic/AdditionalModeCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace strommel {
namespace {

// A 16-bit board with a range of ±10 V.
constexpr LevelScale kSixteenBit{10.0, 32767, -32767};

TEST(AdditionalModeCheck, CodeFromLevel) {
  struct Case {
    const char* name;
    double value;
    // 0 stands for volts, 1 for millivolts and 2 for microvolts, as the cases of 0.5, 500 and
    // 500000 with one and the same code show.
    std::int32_t unit;
    std::int32_t gain;
    LevelScale scale;
    std::optional<std::int32_t> code;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1 V of 10 V is 3276.7 codes, cut to 3276. The gain multiplies the code after that cut: with
  // gain 4 the result is 3276 * 4 = 13104, not the 13106 that 4 V would give. The product is
  // clamped to the scale as well, and for the 32-bit board 214748364 * 64 no longer fits 32 bits,
  // so it has to be formed in a wider type before the clamp.
  const Case cases[] = {
      {"-R gives min", -10, 0, 1, kSixteenBit, -32767},
      {"+R gives max", 10, 0, 1, kSixteenBit, 32767},
      {"above +R clamped", 12, 0, 1, kSixteenBit, 32767},
      {"far below -R clamped", -1e300, 0, 1, kSixteenBit, -32767},
      {"1 V", 1, 0, 1, kSixteenBit, 3276},
      {"0.5 V", 0.5, 0, 1, kSixteenBit, 1638},
      {"500 mV", 500, 1, 1, kSixteenBit, 1638},
      {"500000 µV", 500000, 2, 1, kSixteenBit, 1638},
      {"an unknown unit takes the value as it is", 0.5, 7, 1, kSixteenBit, 1638},
      {"gain 4", 1, 0, 4, kSixteenBit, 13104},
      {"a large gain clamps", 9, 0, 1000, kSixteenBit, 32767},
      {"a 32-bit board's large gain clamps", 1, 0, 64, {10.0, 2147483647, -2147483647}, 2147483647},
      {"range 0 refused", 1, 0, 1, {0.0, 32767, -32767}, std::nullopt},
      {"negative range refused", 1, 0, 1, {-10.0, 32767, -32767}, std::nullopt},
      {"range not finite refused", 1, 0, 1, {nan, 32767, -32767}, std::nullopt},
      {"infinite range refused", 1, 0, 1, {inf, 32767, -32767}, std::nullopt},
      {"level not finite refused", nan, 0, 1, kSixteenBit, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::int32_t, 32> gains{};
    gains[3] = c.gain;
    EXPECT_EQ(CodeFromLevel(c.value, c.unit, 3, c.scale, gains), c.code);
  }

  // A gain coefficient of 0 becomes 1 and stays; a channel without a gain
  // entry has no code.
  std::array<std::int32_t, 32> gains{};
  EXPECT_EQ(CodeFromLevel(1, 0, 5, kSixteenBit, gains), 3276);
  EXPECT_EQ(gains[5], 1);
  // Only the entry of the channel converted is repaired.
  EXPECT_EQ(gains[4], 0);
  EXPECT_EQ(CodeFromLevel(1, 0, 32, kSixteenBit, gains), std::nullopt);
  EXPECT_EQ(CodeFromLevel(1, 0, -1, kSixteenBit, gains), std::nullopt);
}

S_AnalogCondition Condition(std::uint32_t mode, std::int32_t channel, double volts) {
  return {.used = mode != kConditionNotUsed, .mode = mode, .channel = channel, .value = volts};
}

TEST(AdditionalModeCheck, ConditionsBeforeARecording) {
  // Channels 0 and 1 recorded, channel 2 switched off.
  const std::array<std::int32_t, 32> active{1, 1, 0};
  struct Case {
    const char* name;
    S_AdditionalModeSettings settings;
    bool useDigitalLines;
    LevelScale scale;
    bool accepted;
    bool switchedOff;
  };
  S_AdditionalModeSettings analyse;
  analyse.mode = kModeAnalyse;
  analyse.analogSelected = true;
  analyse.start = Condition(kConditionAbove, 0, 1);
  analyse.write = Condition(kConditionBelow, 1, 0.5);
  // Channel 2 is switched off, but an unused condition may name it without a refusal.
  analyse.stop = Condition(kConditionNotUsed, 2, 0);

  S_AdditionalModeSettings writeOff = analyse;
  writeOff.write = Condition(kConditionAbove, 2, 1);
  S_AdditionalModeSettings writeOffNotUsed = writeOff;
  writeOffNotUsed.write = Condition(kConditionNotUsed, 2, 1);
  S_AdditionalModeSettings ports = writeOff;  // analog conditions not selected
  ports.analogSelected = false;
  ports.portSelected = true;
  S_AdditionalModeSettings synchro;
  synchro.mode = kModeSynchro;
  synchro.synchroAnalog = Condition(kConditionRising, 2, 1);
  S_AdditionalModeSettings synchroPort;
  synchroPort.mode = kModeSynchro;
  synchroPort.synchroPort.used = true;
  synchroPort.synchroPort.mode = kConditionFalling;
  // Keeps the write condition on channel 2 that is refused in analyse mode, so its acceptance
  // shows that mode off skips the conditions.
  S_AdditionalModeSettings off = writeOff;
  off.mode = kModeOff;

  const LevelScale noRange{0.0, 32767, -32767};
  const Case cases[] = {
      {"analyse on recorded channels", analyse, false, kSixteenBit, true, false},
      {"write condition on a switched-off channel", writeOff, false, kSixteenBit, false, false},
      {"the same condition not used", writeOffNotUsed, false, kSixteenBit, true, false},
      {"analog conditions not selected", ports, true, kSixteenBit, true, false},
      {"digital lines not in use: switched off", ports, false, kSixteenBit, true, true},
      {"synchronisation on a switched-off channel", synchro, true, kSixteenBit, false, false},
      {"synchronisation on a digital line not in use", synchroPort, false, kSixteenBit, true, true},
      {"a board without a range", analyse, false, noRange, false, false},
      {"an unused condition needs no range", ports, true, noRange, true,
       false},
      {"mode off checks nothing", off, false, noRange, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the check can switch the mode off in the settings it receives.
    S_AdditionalModeSettings s = c.settings;
    std::array<std::int32_t, 32> gains{};
    const AdditionalModeCheckResult r = CheckAdditionalMode(s, c.scale, gains, active, c.useDigitalLines);
    // With digital lines not in use the recording is still accepted; only the additional mode is
    // dropped from the settings.
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.switchedOff, c.switchedOff);
    if (c.switchedOff) {
      EXPECT_EQ(s.mode, kModeOff);
      EXPECT_FALSE(s.analogSelected);
      EXPECT_FALSE(s.portSelected);
    } else {
      EXPECT_EQ(s.mode, c.settings.mode);
    }
  }

  // The codes are recomputed from the levels.
  S_AdditionalModeSettings s = analyse;
  std::array<std::int32_t, 32> gains{};
  gains[1] = 2;
  ASSERT_TRUE(CheckAdditionalMode(s, kSixteenBit, gains, active, false).accepted);
  // 1 V at gain 1 gives 3276, and 0.5 V at gain 2 gives 1638 * 2 = 3276. The unused stop condition
  // keeps code 0.
  EXPECT_EQ(s.start.code, 3276);
  EXPECT_EQ(s.write.code, 3276);
  EXPECT_EQ(s.stop.code, 0);
}

// The whole size is raised to at least 20 first; a prehistory larger than the result then becomes
// half of it. So 10 and 500 give 20 and 10, 21 and 40 give 21 and 10 by integer division, while
// 100 and 100 stay as they are.
TEST(AdditionalModeCheck, SynchronisationSizesFromTheFile) {
  struct Case {
    std::int32_t all, prehistory, expectedAll, expectedPrehistory;
  } cases[] = {{10, 500, 20, 10}, {-5, 3, 20, 3}, {100, 100, 100, 100}, {100, 101, 100, 50}, {21, 40, 21, 10}};
  for (const Case& c : cases) {
    S_AdditionalModeConfig config;
    config.synchroAllSize = c.all;
    config.synchroPrehistorySize = c.prehistory;
    LimitSynchroSizes(config);
    EXPECT_EQ(config.synchroAllSize, c.expectedAll) << c.all << " " << c.prehistory;
    EXPECT_EQ(config.synchroPrehistorySize, c.expectedPrehistory) << c.all << " " << c.prehistory;
  }
}

}  // namespace
}  // namespace strommel
