// The slider's scales and pixel mapping, and what each parameter choice sets.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/logic/ParameterChoice.h"
#include "apps/generator/logic/SliderScale.h"

namespace generator {
namespace {

// Covers logarithmic and linear scales in both directions, position to value and value to
// position. A round trip loses the fraction, because positions are whole and the conversion
// truncates instead of rounding.
TEST(SliderScale, LogarithmicAndLinearScales) {
  const SliderScale amplitude = LogSliderScale(5.0, 0);
  EXPECT_EQ(amplitude.min, 0);
  EXPECT_EQ(amplitude.max, 200);
  // The middle of the bar gives about a twentieth of the maximum of 5.0, so small amplitudes get
  // most of the travel.
  EXPECT_NEAR(SliderValueAt(amplitude, 100), 0.2473, 5e-5);
  EXPECT_NEAR(SliderValueAt(amplitude, 200), 5.0, 1e-12);
  // Compared exactly: the lowest position has to mean a true zero, not a tiny remainder of the
  // logarithm.
  EXPECT_EQ(SliderValueAt(amplitude, 0), 0.0);
  EXPECT_EQ(SliderPositionOf(amplitude, 1.0), 145);  // 145.9 truncated
  EXPECT_EQ(SliderPositionOf(amplitude, 5.0), 200);
  EXPECT_EQ(SliderPositionOf(amplitude, 7.5), 200);  // above the bar's maximum
  // A scale starting at its minimum's position.
  const SliderScale period = LogSliderScale(40, 1e-7);
  // With a minimum above zero the bar does not begin at 0 but at the position that the minimum
  // itself has under the scale's step.
  EXPECT_EQ(period.min, LogPosition(1e-7, period.step));
  // A value of 0 lies below the minimum of 1e-7 and is held at the first position, as 7.5 above is
  // held at the last.
  EXPECT_EQ(SliderPositionOf(period, 0), period.min);
  // Large values are capped at 1e8 before the origin is added; values near a
  // whole digit snap to it.
  SliderScale linear{0.5L, -3.0, false, 0, 1000};
  // Value is position times step plus origin: 8 * 0.5 - 3 = 1, and for position 2 below, 1 - 3 =
  // -2.
  EXPECT_EQ(SliderValueAt(linear, 8), 1.0);
  EXPECT_EQ(SliderValueAt(linear, 2), -2.0);
  EXPECT_EQ(SliderPositionOf(linear, -3.0), 0);
  // (0.9 + 3) / 0.5 = 7.8, cut to 7.
  EXPECT_EQ(SliderPositionOf(linear, 0.9), 7);
  SliderScale huge{1e6L, 5.0, false, 0, 2147483646};
  // 200 steps of 1e6 make 2e8, which is cut to 1e8; the origin of 5 comes on top, so the result
  // may exceed the cap.
  EXPECT_EQ(SliderValueAt(huge, 200), 1e8 + 5);
  // No step: every value sits at position 0.
  EXPECT_EQ(SliderPositionOf(SliderScale{0, 0, true, 0, 200}, 3.0), 0);
  // The same rule one level down: a zero step yields position 0 instead of a division by zero.
  EXPECT_EQ(LogPosition(3.0, 0), 0);
}

// The outer 12 pixels on each side belong to the end positions, and the pixels between them are
// spread evenly. In a bar 340 wide, pixel 170 is 158 of the 316 inner pixels, which is position
// 100 of 200.
TEST(SliderScale, PixelsToPositions) {
  struct Case {
    int x, width, min, max, position;
  };
  // With a width of 36 there are 12 inner pixels for two positions: pixel 18 is exactly half way
  // and stays at 0, pixel 19 goes to 1. The row with 2147483646 needs arithmetic wider than 32
  // bits, since 158 times that maximum does not fit an int. At width 20 the right margin begins at
  // pixel 8, so pixel 12 already counts as the right end.
  const Case cases[] = {
      {5, 340, 0, 200, 0},        {12, 340, 0, 200, 0},     {0, 340, 17, 200, 17},
      {328, 340, 0, 200, 200},    {329, 340, 0, 200, 200},  {170, 340, 0, 200, 100},
      {18, 36, 0, 1, 0},          {19, 36, 0, 1, 1},        // a tie takes the lower one
      {170, 340, 0, 2147483646, 1073741823},
      {12, 20, 0, 200, 200},  // a bar narrower than its margins
      {12, 24, 3, 200, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderPositionAtPixel(c.x, c.width, c.min, c.max), c.position) << c.x << " of " << c.width;
  }
}

// The language strings are shared by the whole process and two tests here switch them to English,
// so SetUp brings Russian back before each test.
class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    languages::SetLanguageTable(GeneratorTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    // Both frequencies are exact as float, so they can be compared as double after widening
    // without a looser tolerance.
    info_.minFrequency = 6103.515625f;
    info_.maxFrequency = 1e8f;
    // Replaces the built-in limit, so the expected 10 V of parameter 0 does not depend on the
    // defaults.
    limits_.AmpMax = 10;
  }
  ParameterLimits limits_ = ParameterLimits::BuiltIn();
  GeneratorDeviceInfo info_;
};

// Checks each main parameter against a table row, then the block steps and the English texts,
// which need separate calls.
TEST_F(ChoiceTest, MainChoices) {
  struct Case {
    int parameter;
    bool file;
    // An index of 999 means 1000 samples: the start may go up to 998, which leaves the smallest
    // block of 2, and the size up to 1000. With 0 each range shrinks to one value, 0 for the start
    // and 2 for the size.
    int lastIndex;
    double min, max;
    // The bar texts cut surplus digits and do not round: 6103.515625 Hz reads 6.10351 kHz, where
    // rounding would give 6.10352.
    const char *minBar, *maxBar, *unit;
    // Powers of ten for the three unit keys, in the order of the captions: downwards for volts and
    // seconds, upwards for hertz.
    std::array<int, 3> exponents;
    std::array<const char*, 3> captions;
    bool log;
    SliderVisibility visibility;
    bool whole, applyFirst;
  };
  const Case cases[] = {
      {0, false, 0, 0, 10, "0.00000 В", "10.0000 В", "В", {0, -3, -6}, {"В", "мВ", "мкВ"}, true,
       SliderVisibility::kHide, false, false},
      {1, false, 0, 0.025, 1e7, "25.0000 мГц", "10.0000 МГц", "Гц", {0, 3, 6}, {"Гц", "кГц", "МГц"}, true,
       SliderVisibility::kHide, false, false},
      {1, true, 0, 6103.515625, 1e8, "6.10351 кГц", "100.000 МГц", "Гц", {0, 3, 6}, {"Гц", "кГц", "МГц"}, true,
       SliderVisibility::kHide, false, false},
      {2, false, 0, 1e-7, 40, "100.000 нс", "40.0000 с", "с", {0, -3, -6}, {"с", "мс", "мкс"}, true,
       SliderVisibility::kHide, false, true},
      {3, false, 0, 0, 40, "0.00000 с", "40.0000 с", "с", {0, -3, -6}, {"с", "мс", "мкс"}, true,
       SliderVisibility::kKeep, false, true},
      {4, false, 999, 0, 998, "0", "998", "", {0, 0, 0}, {"", "", ""}, false, SliderVisibility::kHide, true, false},
      {5, true, 999, 2, 1000, "2", "1000", "", {0, 0, 0}, {"", "", ""}, false, SliderVisibility::kHide, true, false},
      // Without a file.
      {4, false, 0, 0, 0, "0", "0", "", {0, 0, 0}, {"", "", ""}, false, SliderVisibility::kHide, true, false},
      {5, false, 0, 2, 2, "2", "2", "", {0, 0, 0}, {"", "", ""}, false, SliderVisibility::kHide, true, false},
  };
  for (const Case& c : cases) {
    const ParameterChoice p = MainParameterChoice(c.parameter, limits_, c.file, info_, c.lastIndex);
    // Parameters 1, 4 and 5 appear twice, so the file flag and last index are needed to tell which
    // row failed.
    SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << " file " << c.file << " last " << c.lastIndex);
    EXPECT_EQ(p.parameter, c.parameter);
    EXPECT_DOUBLE_EQ(p.min, c.min);
    EXPECT_DOUBLE_EQ(p.max, c.max);
    EXPECT_EQ(p.minBar, c.minBar);
    EXPECT_EQ(p.maxBar, c.maxBar);
    EXPECT_EQ(p.unitName, c.unit);
    EXPECT_EQ(p.keypadExponents, c.exponents);
    // Compared one by one because the table holds C strings and the choice holds std::string.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.keypadCaptions[i], c.captions[i]);
    EXPECT_EQ(p.slider.logScale, c.log);
    EXPECT_EQ(p.sliderVisibility, c.visibility);
    EXPECT_EQ(p.wholeNumbers, c.whole);
    EXPECT_EQ(p.applyRowFirst, c.applyFirst);
    EXPECT_FALSE(p.negativeAllowed);
    if (c.log) {
      // The last position gives the maximum; the first one sits at the minimum.
      EXPECT_EQ(p.slider.max, 200);
      // The tolerance is relative, since the maxima run from 10 to 1e8.
      EXPECT_NEAR(SliderValueAt(p.slider, 200), c.max, c.max * 1e-12);
      // The condition covers the whole "or" expression. Frequency without a file starts at
      // position 0 although its minimum is 0.025 Hz; with a file it starts at the position of
      // 6103.515625 Hz.
      EXPECT_EQ(p.slider.min, (c.parameter == 1 && !c.file) || c.parameter == 0 ? 0 : LogPosition(c.min, p.slider.step));
    } else {
      EXPECT_EQ(p.slider.max, 2147483646);
      EXPECT_EQ(p.slider.origin, 0);
    }
  }
  // Block positions: whole samples over the linear range; without a file a
  // step of 1.
  const ParameterChoice size = MainParameterChoice(5, limits_, true, info_, 999);
  EXPECT_NEAR(static_cast<double>(size.slider.step), 1000.0 / 2147483646, 1e-18);
  // 2 / (1000 / 2147483646) is 4294967.29, so the bar starts at 4294967, the cut position of the
  // smallest block.
  EXPECT_EQ(size.slider.min, static_cast<int>(std::trunc(2 / size.slider.step)));
  // The file flag is true here, so the last index of 0 alone is enough to bring the step of 1.
  EXPECT_EQ(MainParameterChoice(5, limits_, true, info_, 0).slider.step, 1);
  EXPECT_EQ(MainParameterChoice(4, limits_, true, info_, 0).slider.step, 1);
  // English unit and keypad texts.
  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  // The choice is built after the language change because it takes its texts when it is made.
  const ParameterChoice f = MainParameterChoice(1, limits_, false, info_, 0);
  EXPECT_EQ(f.unitName, "Hz");
  EXPECT_EQ(f.keypadCaptions, (std::array<std::string, 3>{"Hz", "kHz", "MHz"}));
  EXPECT_EQ(*MainUnitCaptions(0), (std::array<std::string, 3>{"V", "mV", "µV"}));
  // Block parameters have no unit, and 6 goes through the additional parameters instead, so
  // neither has captions here.
  EXPECT_FALSE(MainUnitCaptions(4));
  EXPECT_FALSE(MainUnitCaptions(6));
}

// The offset is made in two steps: AdditionalParameterOf derives the limits from the index and the
// amplitude, and AdditionalParameterChoice turns them into slider, bar texts and keypad.
TEST_F(ChoiceTest, TheOffset) {
  const AdditionalParameter offset = AdditionalParameterOf(6, 5.0);
  EXPECT_TRUE(offset.hasLimits);
  EXPECT_EQ(offset.max, 10);
  EXPECT_EQ(offset.min, -10);
  EXPECT_EQ(offset.unitCode, 18);
  // Another index has no limits, and every output is set.
  const AdditionalParameter other = AdditionalParameterOf(5, 5.0);
  EXPECT_FALSE(other.hasLimits);
  EXPECT_EQ(other.max, 0);
  EXPECT_EQ(other.min, 0);
  EXPECT_EQ(other.unitCode, 0);
  EXPECT_FALSE(other.captions);

  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  const ParameterChoice c = AdditionalParameterChoice(6, offset);
  EXPECT_EQ(c.parameter, 6);
  EXPECT_TRUE(c.negativeAllowed);
  EXPECT_EQ(c.unitName, "V");
  // The number keeps seven characters, so the minus sign costs one decimal: -10.000 against
  // 10.0000.
  EXPECT_EQ(c.minBar, "-10.000 V");
  EXPECT_EQ(c.maxBar, "10.0000 V");
  // The keypad's units stay Russian in English.
  EXPECT_EQ(c.keypadCaptions, (std::array<std::string, 3>{"В", "мВ", "мкВ"}));
  EXPECT_EQ(c.keypadExponents, (std::array<int, 3>{0, -3, -6}));
  EXPECT_EQ(c.sliderVisibility, SliderVisibility::kShow);
  // A linear scale from the minimum.
  EXPECT_FALSE(c.slider.logScale);
  EXPECT_EQ(c.slider.origin, -10);
  EXPECT_EQ(c.slider.min, 0);
  EXPECT_NEAR(static_cast<double>(c.slider.step), 20.0 / 2147483646, 1e-18);
  // The last position is allowed to be one off, because dividing the range by a rounded step can
  // land just beside the whole number.
  EXPECT_NEAR(c.slider.max, 2147483646, 1);
  EXPECT_EQ(SliderValueAt(c.slider, 0), -10);
  EXPECT_NEAR(SliderValueAt(c.slider, c.slider.max), 10, 1e-6);
  // Without an amplitude the range is empty.
  const ParameterChoice none = AdditionalParameterChoice(6, AdditionalParameterOf(6, 0));
  // A step of 0 is the case the scale functions answer with position 0, so an empty range needs no
  // special handling by their callers.
  EXPECT_EQ(none.slider.step, 0);
  EXPECT_EQ(none.slider.max, none.slider.min);
}

// The walk begins after the selected choice, wraps from 4 to 0 and comes to the selected one last.
// From 2 with sine, 3 is off and 4 is taken; -1 means that the walk met nothing enabled.
TEST(NextChoice, WalksTheEnabledChoices) {
  const std::array<bool, 5> all{true, true, true, true, true};
  const std::array<bool, 5> constant{true, false, false, false, true};
  const std::array<bool, 5> sine{true, true, true, false, true};
  const std::array<bool, 5> none{false, false, false, false, false};
  struct Case {
    int selected;
    std::array<bool, 5> enabled;
    int next;
  };
  const Case cases[] = {
      {0, all, 1},      {3, all, 4},     {2, sine, 4},      {0, constant, 4},
      {6, constant, 0},  // from the additional parameter back to the amplitude
      {6, all, 0},      {4, sine, 0},    {5, all, 0},
      {6, {false, false, false, false, true}, -1},  // the walk from there stops at duration
      {1, {false, true, false, false, false}, 1},   // only itself
      {0, none, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(NextChoice(c.selected, c.enabled), c.next) << c.selected;
}

}  // namespace
}  // namespace generator
