// Value texts, limits, attenuators and playable frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"

namespace generator {
namespace {

// Tables of inputs and expected results are run through the value formatter, the limit tables, the
// attenuator choice, the voltage and code conversions and the frequency search. Russian strings
// are loaded anew before each test, so a test may switch the language without touching the next
// one. Tests that need hardware fill a plain device record instead of a board: amplitude at the
// load, and eight attenuations that halve from 1 down to 1/128.
class ParameterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    languages::SetLanguageTable(GeneratorTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
  }
  static void Board(GeneratorDeviceInfo& info, double amplitude) {
    info.connected = true;
    info.amplitudeAtLoad = static_cast<float>(amplitude);
    info.attenuationList.Allocate(8);
    for (int i = 0; i < 8; ++i) info.attenuationList[i] = 1.0 / std::ldexp(1.0, i);
    info.attenuationList.SetLength(8);
  }
};

TEST_F(ParameterTest, FormatValue) {
  struct Case {
    double x;
    const char* unit;
    const char* text;
  };
  // The number takes seven characters, sign and point included, so a minus costs one decimal:
  // 1.50000 but -2.5000. The prefix brings the number to 1 or more and below 1000; zero gets none.
  const Case cases[] = {
      {1.5, "В", "1.50000 В"},      {0.5, "В", "500.000 мВ"},       {12345.6, "Гц", "12.3456 кГц"},
      {-2.5, "В", "-2.5000 В"},     {0.0, "В", "0.00000 В"},        {1e-3, "В", "1.00000 мВ"},
      {1e-12, "с", "1.00000 пс"},   {2.5e-7, "с", "250.000 нс"},    {3e-6, "с", "3.00000 мкс"},
      {1e9, "Гц", "1.00000 ГГц"},   {5000000.0125, "Гц", "5.00000 МГц"}, {999.5, "В", "999.500 В"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.x, c.unit), c.text) << c.x;
  // The prefix follows the loaded language, while the unit is printed as the caller passed it.
  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  EXPECT_EQ(FormatValue(2e-12, "s"), "2.00000 ps");
  EXPECT_EQ(FormatValue(2e-6, "s"), "2.00000 µs");
}

TEST_F(ParameterTest, LimitTablesFollowTheSignalAndTheBoard) {
  LimitTables limits;
  // These are set before ApplyAmplitude to show that it changes the amplitude bounds and leaves
  // the frequency and duration limits of a table alone.
  limits.tables[2].DurMax = 1.0;
  limits.tables[1].FreqMax = 7.0;
  limits.ApplyAmplitude(10.0);
  EXPECT_EQ(limits.current.AmpMax, 10.0);
  EXPECT_EQ(limits.tables[5].AmpMin, -10.0);
  limits.SelectSignalLimits(kSignalConstant);
  EXPECT_EQ(limits.current.FreqMax, 1e7);
  limits.SelectSignalLimits(kSignalSine);
  EXPECT_EQ(limits.current.FreqMax, 7.0);
  EXPECT_EQ(limits.current.DurMax, 40.0);  // the sine's table carries no duration
  // The sine's 7.0 must not stick: a table without a frequency limit brings back the general 1e7.
  limits.SelectSignalLimits(kSignalPulse);
  EXPECT_EQ(limits.current.DurMax, 1.0);
  EXPECT_EQ(limits.current.FreqMax, 1e7);
  // The pulse's 1.0 stays in force; a return to the general limits would give 40.
  limits.SelectSignalLimits(kSignalFile);  // no table
  EXPECT_EQ(limits.current.DurMax, 1.0);
}

TEST_F(ParameterTest, AttenuatorChoice) {
  GeneratorDeviceInfo board;
  Board(board, 10.0);
  struct Case {
    double peak;
    int index;
  };
  // The strongest attenuation that still reaches the peak wins, equality included. With 10 V at
  // the load, index 3 reaches 1.25 V and index 4 only 0.625 V, so peaks of 1 and 1.25 both give 3.
  // A peak of 12 is beyond every step and gives 0.
  for (const Case& c : {Case{1, 3}, Case{1.25, 3}, Case{0.05, 7}, Case{12, 0}, Case{10, 0}, Case{5, 1}}) {
    EXPECT_EQ(ChooseAttenuator(c.peak, board), c.index) << c.peak;
    EXPECT_EQ(ChooseFileAttenuator(c.peak, 10.0, board), c.index) << c.peak;
  }
  GeneratorDeviceInfo off;
  Board(off, 10.0);
  off.connected = false;
  EXPECT_EQ(ChooseAttenuator(0.05, off), 0);
  // File playback does not ask whether the board is connected.
  EXPECT_EQ(ChooseFileAttenuator(0.05, 10.0, off), 7);
}

TEST_F(ParameterTest, CodesAndRealAmplitude) {
  GeneratorDeviceInfo board;
  Board(board, 10.0);
  // Full scale is 10 V * 0.125 = 1.25 V for 8192 codes, so 1 V is 6553.6, cut toward zero for both
  // signs.
  EXPECT_EQ(VoltsToCode(1.0, 0.125, board), 6553);
  EXPECT_EQ(VoltsToCode(-1.0, 0.125, board), -6553);
  // An attenuation of 0 counts as none: 1 V of 10 V is 819.2 codes.
  EXPECT_EQ(VoltsToCode(1.0, 0.0, board), 819);
  EXPECT_NEAR(CodeToVolts(6553, 0.125, board), 0.99990844, 1e-7);
  // No amplitude at the load (no board, or a load the table cannot drive):
  // code 0 whatever the voltage, never a division by zero.
  for (const float amplitude : {0.0f, -5.0f}) {
    board.amplitudeAtLoad = amplitude;
    for (const double volts : {0.0, 1.0, -2.5}) EXPECT_EQ(VoltsToCode(volts, 0.5, board), 0) << amplitude << " " << volts;
  }
  board.amplitudeAtLoad = 10.0f;

  LimitTables limits;
  limits.ApplyAmplitude(10.0);
  // The offset 1 plus and minus the amplitude 2 gives -1 to 3. Polarity 2 uses both sides, 0 the
  // upper one from the offset, 1 the lower one.
  RealAmplitude r = GeneratedRealAmplitude(kSignalSine, 2.0, 1.0, 2, limits.current, -10, 10);
  EXPECT_EQ(r.text, "-1.0000 В / 3.00000 В");
  EXPECT_TRUE(r.inRange);
  EXPECT_FALSE(GeneratedRealAmplitude(kSignalSine, 2.0, 1.0, 2, limits.current, -0.5, 10).inRange);
  EXPECT_EQ(GeneratedRealAmplitude(kSignalSine, 2.0, 1.0, 0, limits.current, -10, 10).text, "1.00000 В / 3.00000 В");
  EXPECT_EQ(GeneratedRealAmplitude(kSignalSine, 2.0, 1.0, 1, limits.current, -10, 10).text, "-1.0000 В / 1.00000 В");
  // The constant signal is one level; levels are held within the limits.
  EXPECT_EQ(GeneratedRealAmplitude(kSignalConstant, 2.0, 1.0, 1, limits.current, -10, 10).text, "-1.0000 В");
  // 4 + 9 = 13 is held at the limit of 10, which still lies above the allowed 5.
  r = GeneratedRealAmplitude(kSignalConstant, 9.0, 4.0, 2, limits.current, -10, 5);
  EXPECT_EQ(r.text, "10.0000 В");
  EXPECT_FALSE(r.inRange);
  // 10 V * 0.5 spans -5 to 5; shifted by 1 it is -4 to 6, and the top is held at 5.
  EXPECT_EQ(FileRealAmplitude(1.0, 10.0, 0.5, -10, 10).text, "-4.0000 В / 5.00000 В");
}

TEST_F(ParameterTest, SynthesizerAndPlayableFrequencies) {
  EXPECT_EQ(NearestSynthesizerFrequency(1e6, 8), 1e6);
  EXPECT_EQ(NearestSynthesizerFrequency(1e6, 1), 0.0);
  EXPECT_EQ(NearestSynthesizerFrequency(1e6, 0), 0.0);
  const std::vector<double> table = {1e8, 5e7, 2.5e7, 1.25e7};
  // Halfway between two entries: the upper one.
  EXPECT_EQ(NearestPlayableFrequency(3.75e7, table, false), 5e7);
  // 2.5e7 is 1.2e7 away and 5e7 is 1.3e7 away.
  EXPECT_EQ(NearestPlayableFrequency(3.7e7, table, false), 2.5e7);
  // The last entry is never a candidate.
  EXPECT_EQ(NearestPlayableFrequency(1e7, table, false), 2.5e7);
  EXPECT_EQ(NearestPlayableFrequency(2e8, table, false), 1e8);
  // The synthesizer wins when it is strictly nearer.
  const std::vector<double> eight = {1e8, 5e7, 2.5e7, 1.25e7, 6.25e6, 3.125e6, 1.5625e6, 781250};
  EXPECT_EQ(NearestPlayableFrequency(1e6, eight, true), 1e6);
  EXPECT_EQ(NearestPlayableFrequency(1e6, eight, false), 1.5625e6);  // never the last entry
  // A lone entry is returned although it is also the last. The 0 that the synthesizer gives for a
  // count of 1 is no candidate, near as it is to 123.
  EXPECT_EQ(NearestPlayableFrequency(123.0, {5e7}, true), 5e7);
  EXPECT_FALSE(NearestPlayableFrequency(123.0, {}, true).has_value());
}

}  // namespace
}  // namespace generator
