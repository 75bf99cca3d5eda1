// The digit row without widgets: steps with carry and borrow, typed digits
// and their undo slots, the sign and the exponent, the keypad's commands,
// keys inside the fields, the wheel and the pictures' auto-repeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/DigitRow.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/logic/ParameterChoice.h"

namespace generator {
namespace {

class DigitRowTest : public ::testing::Test {
 protected:
  DigitRowTest()
      : model_(5, 0, false, 2),
        row_(model_, DigitRowHooks{[this](int p, double v) { applied_.push_back({p, v}); },
                                   [this] { ++startStops_; }, [this](int k) { focus_ = k; }}) {
    languages::SetLanguageTable(GeneratorTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    model_.SetExponentLimits(MinExponent, MaxExponent);
    info_.minFrequency = 6103.515625f;
    info_.maxFrequency = 1e8f;
  }

  // Makes parameter p the one under edit, showing `value`.
  void Choose(int p, double value) {
    if (p >= kParamAdditional) {
      row_.Choose(AdditionalParameterChoice(p, AdditionalParameterOf(p, 5.0)), value);
    } else {
      row_.Choose(MainParameterChoice(p, limits_, false, info_, 999), value);
    }
    applied_.clear();
  }
  // The five digits, the point after field 5 - decimals and the exponent, as
  // the window shows them: "-001.05e0".
  std::string Row() const {
    std::string s = row_.MinusVisible() ? "-" : "";
    for (int k = 1; k <= 5; ++k) {
      s += row_.Field(k);
      if (row_.Decimals() != 0 && k == 5 - row_.Decimals()) s += ".";
    }
    return s + "e" + row_.Field(6);
  }
  // Makes parameter p the one under edit with the row given as the window
  // shows it ("-001.05e0", two decimals), without evaluating it.
  void Set(int p, const std::string& row) {
    Choose(p, 1);
    const bool negative = row[0] == '-';
    row_.ShowParameter(p, negative ? -0.01 : 0.01);
    int k = 1;
    for (std::size_t i = negative ? 1 : 0; row[i] != 'e'; ++i) {
      if (row[i] != '.') row_.FieldEdited(k++, std::string(1, row[i]));
    }
    row_.FieldEdited(6, row.substr(row.find('e') + 1));
    ASSERT_EQ(Row(), row);
  }
  // Types digits from field `from` on.
  void Type(int from, const std::string& digits) {
    row_.FieldClicked(from);
    for (char c : digits) row_.KeypadDigit(c - '0');
  }
  double LastApplied() const { return applied_.empty() ? -12345 : applied_.back().second; }

  CNum model_;
  DigitRow row_;
  ParameterLimits limits_ = ParameterLimits::BuiltIn();
  GeneratorDeviceInfo info_;
  std::vector<std::pair<int, double>> applied_;
  int startStops_ = 0;
  int focus_ = 0;
};

TEST_F(DigitRowTest, TypedDigitsFillTheRowAndTheExponent) {
  Choose(kParamFrequency, 1);
  EXPECT_EQ(Row(), "001.00e0");
  Type(1, "12345");
  EXPECT_EQ(Row(), "123.45e0");
  EXPECT_EQ(row_.FocusedDigit(), 6);
  EXPECT_EQ(focus_, 6);
  row_.KeypadDigit(3);
  EXPECT_EQ(Row(), "123.45e3");
  EXPECT_EQ(row_.FocusedDigit(), 1);
  EXPECT_DOUBLE_EQ(LastApplied(), 123450);
  EXPECT_EQ(applied_.back().first, kParamFrequency);
}

TEST_F(DigitRowTest, BackspaceRestoresTheSlotOfTheFocusedField) {
  Choose(kParamFrequency, 1);
  Type(1, "23");
  EXPECT_EQ(Row(), "231.00e0");
  // Field 3 was never typed into: its slot leaves it as it is.
  row_.KeypadBackspace();
  EXPECT_EQ(Row(), "231.00e0");
  EXPECT_EQ(row_.FocusedDigit(), 2);
  row_.KeypadBackspace();
  EXPECT_EQ(Row(), "201.00e0");
  EXPECT_EQ(row_.FocusedDigit(), 1);
  row_.KeypadBackspace();
  EXPECT_EQ(Row(), "001.00e0");
  EXPECT_EQ(row_.FocusedDigit(), 1);
  EXPECT_DOUBLE_EQ(LastApplied(), 1);
}

TEST_F(DigitRowTest, StepsCarryAndBorrow) {
  struct Case {
    int parameter;
    const char* before;
    int field;
    bool up;
    const char* after;
    double applied;
  };
  const Case cases[] = {
      {kParamFrequency, "199.99e1", 4, true, "200.09e1", 2000.9},   // a carry ripples to field 1
      {kParamFrequency, "200.00e1", 5, false, "199.99e1", 1999.9},  // a borrow ripples to field 1
      // Borrowing out of the first digit takes the minimum (0.025 Hz, 0 V).
      {kParamFrequency, "000.00e0", 5, false, "025.00e-3", 0.025},
      {kParamFrequency, "000.00e0", 1, false, "025.00e-3", 0.025},
      {kParamAmplitude, "000.00e0", 3, false, "000.00e0", 0},
      // The offset passes below zero where the stepped digits are all 0.
      {kParamAdditional, "005.00e-2", 3, false, "004.00e-2", 0.04},
      {kParamAdditional, "000.05e0", 3, false, "-001.05e0", -1.05},
      {kParamAdditional, "-001.05e0", 3, true, "000.05e0", 0.05},
      {kParamAdditional, "-001.05e0", 5, true, "-001.04e0", -1.04},
      {kParamAdditional, "-001.05e0", 5, false, "-001.06e0", -1.06},
      // A step out of the first digit moves the value by one unit of the
      // stepped digit; the evaluation holds it within the limits.
      {kParamFrequency, "951.50e0", 1, true, "105.15e1", 1051.5},
      {kParamAmplitude, "951.50e-2", 1, true, "005.00e0", 5},
      {kParamAdditional, "-000.05e0", 3, true, "095.00e-2", 0.95},
      {kParamAdditional, "-951.50e-2", 1, false, "-001.00e1", -10},
  };
  for (const Case& c : cases) {
    Set(c.parameter, c.before);
    applied_.clear();
    c.up ? row_.DigitUp(c.field) : row_.DigitDown(c.field);
    EXPECT_EQ(Row(), c.after) << c.before << " field " << c.field;
    EXPECT_NEAR(LastApplied(), c.applied, 1e-12) << c.before << " field " << c.field;
  }
}

TEST_F(DigitRowTest, TheOffsetTypedAsHundredthsStepsDownThroughZero) {
  Choose(kParamAdditional, 0);
  Type(4, "05");
  EXPECT_EQ(Row(), "000.05e0");
  row_.DigitDown(3);
  EXPECT_EQ(Row(), "-001.05e0");
  EXPECT_DOUBLE_EQ(LastApplied(), -1.05);
  // A parameter that accepts no negative values stays at its minimum.
  Choose(kParamAmplitude, 0);
  Type(4, "05");
  row_.DigitDown(3);
  EXPECT_EQ(Row(), "000.00e0");
  EXPECT_DOUBLE_EQ(LastApplied(), 0);
}

TEST_F(DigitRowTest, SignAndExponentEntry) {
  Choose(kParamFrequency, 5);
  // The sign of a value is refused where negative values are not accepted.
  row_.FieldClicked(2);
  row_.KeypadSign();
  EXPECT_EQ(Row(), "005.00e0");
  EXPECT_EQ(focus_, 2);
  // On the exponent the sign shows the negated exponent at once, and the
  // next typed digit is negative.
  row_.FieldClicked(6);
  row_.KeypadDigit(3);
  row_.FieldClicked(6);
  row_.KeypadSign();
  EXPECT_EQ(row_.Field(6), "-3");
  EXPECT_TRUE(row_.NegateExponentPending());
  row_.KeypadDigit(2);
  EXPECT_EQ(Row(), "005.00e-2");
  EXPECT_FALSE(row_.NegateExponentPending());
  // A write of the exponent by the program drops the pending negation.
  row_.FieldClicked(6);
  row_.KeypadSign();
  EXPECT_EQ(row_.Field(6), "2");
  row_.WheelOverExponent(120);
  EXPECT_FALSE(row_.NegateExponentPending());
  row_.FieldClicked(6);
  row_.KeypadDigit(1);
  EXPECT_EQ(row_.Field(6), "1");
  // The offset takes a sign.
  Choose(kParamAdditional, 2.5);
  row_.FieldClicked(1);
  row_.KeypadSign();
  EXPECT_EQ(Row(), "-025.00e-1");
  EXPECT_DOUBLE_EQ(LastApplied(), -2.5);
}

TEST_F(DigitRowTest, ExponentPicturesStopAtTheLimits) {
  Choose(kParamAmplitude, 0);
  row_.parameterMin = -1e30;
  row_.parameterMax = 1e30;
  Type(5, "1");
  int steps = 0;
  while (row_.ExponentPicture(true)) ++steps;
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(row_.Field(6), "8");
  EXPECT_FALSE(row_.ExponentPicture(true));
  EXPECT_EQ(row_.Field(6), "8");
  // Holding the down picture steps on every tick until -9.
  EXPECT_TRUE(row_.ExponentPicture(false));
  for (int i = 0; i < 30; ++i) row_.RepeatTick();
  EXPECT_EQ(row_.Field(6), "-9");
  EXPECT_NEAR(LastApplied(), 1e-11, 1e-24);
  // A digit picture repeats its own step.
  row_.DigitPicture(4, true);
  row_.RepeatTick();
  EXPECT_EQ(Row(), "000.21e-9");
}

TEST_F(DigitRowTest, KeypadCommands) {
  struct Case {
    int code;
    const char* row;
    int focused;
    int startStops;
  };
  // From 123.45e0 with field 3 focused.
  const Case cases[] = {
      {1, "121.45e0", 4, 0},  {9, "129.45e0", 4, 0},  {10, "120.45e0", 4, 0}, {11, "025.00e-3", 1, 0},
      {12, "123.45e0", 2, 0}, {13, "123.45e0", 3, 1}, {14, "123.45e0", 3, 0}, {15, "123.45e0", 3, 0},
      {16, "12.345e0", 3, 0}, {19, "123.45e3", 3, 0}, {20, "123.45e0", 3, 0},
      {18, "001.00e7", 3, 0},  // 123.45 MHz is held at the maximum
      {0, "123.45e0", 3, 0},  {21, "123.45e0", 3, 0},
  };
  for (const Case& c : cases) {
    Choose(kParamFrequency, 123.45);
    row_.RestoreDecimals();
    row_.FieldClicked(3);
    startStops_ = 0;
    row_.KeypadCommand(c.code);
    EXPECT_EQ(Row(), c.row) << c.code;
    EXPECT_EQ(row_.FocusedDigit(), c.focused) << c.code;
    EXPECT_EQ(startStops_, c.startStops) << c.code;
    if (c.code == 16) {
      // The point re-reads the digits.
      EXPECT_DOUBLE_EQ(LastApplied(), 12.345);
      Choose(kParamFrequency, 123.45);  // back to two decimals for the next case
      row_.FieldClicked(4);
      row_.KeypadPoint();
    }
  }
  EXPECT_EQ(row_.Decimals(), 2);
}

TEST_F(DigitRowTest, TheKeyboardHookTakesTheRowKeys) {
  struct Case {
    int key;
    HookKeyAction action;
    int digit;
  };
  const Case cases[] = {
      {'0', HookKeyAction::kDigit, 0},       {'7', HookKeyAction::kDigit, 7},
      {96, HookKeyAction::kDigit, 0},        {105, HookKeyAction::kDigit, 9},
      {8, HookKeyAction::kBackspace, 0},     {13, HookKeyAction::kEnter, 0},
      {27, HookKeyAction::kClear, 0},        {106, HookKeyAction::kOpenAdditional, 0},
      {107, HookKeyAction::kSign, 0},        {109, HookKeyAction::kSign, 0},
      {187, HookKeyAction::kSign, 0},        {189, HookKeyAction::kSign, 0},
      {110, HookKeyAction::kPoint, 0},       {188, HookKeyAction::kPoint, 0},
      {190, HookKeyAction::kPoint, 0},       {191, HookKeyAction::kPoint, 0},
      {111, HookKeyAction::kNextParameter, 0}, {'A', HookKeyAction::kNone, 0},
      {37, HookKeyAction::kNone, 0},         {108, HookKeyAction::kNone, 0},
  };
  for (const Case& c : cases) {
    const HookKey k = HookKeyOf(c.key);
    EXPECT_EQ(k.action, c.action) << c.key;
    EXPECT_EQ(k.digit, c.digit) << c.key;
  }
  Choose(kParamFrequency, 1);
  EXPECT_EQ(row_.HookKeyDown(101), HookKeyAction::kDigit);
  EXPECT_EQ(Row(), "501.00e0");
  EXPECT_EQ(row_.HookKeyDown(111), HookKeyAction::kNextParameter);
  EXPECT_EQ(row_.FocusedDigit(), 1);
}

TEST_F(DigitRowTest, KeysInsideTheFields) {
  Choose(kParamFrequency, 1234.5);
  // Another key leaves the field as it was, whatever the control made of it.
  row_.DigitKeyDown('A', 3);
  EXPECT_TRUE(row_.KeyPending());
  EXPECT_EQ(row_.FieldEdited(3, "A"), "3");
  EXPECT_FALSE(row_.KeyPending());
  EXPECT_EQ(row_.Field(3), "3");
  // Without a pending key a field keeps what is a number for it.
  EXPECT_EQ(row_.FieldEdited(3, "7"), "7");
  EXPECT_EQ(row_.FieldEdited(3, "x"), "7");
  EXPECT_EQ(row_.FieldEdited(3, ""), "7");
  EXPECT_EQ(row_.FieldEdited(6, "-4"), "-4");
  EXPECT_EQ(row_.FieldEdited(6, "--"), "-4");
  Choose(kParamFrequency, 1234.5);

  struct Case {
    int key;
    int field;
    const char* row;
    int focused;
  };
  const Case cases[] = {
      {kKeyUp, 3, "124.45e1", 1},   {kKeyDown, 5, "123.44e1", 1}, {kKeyLeft, 1, "123.45e1", 6},
      {kKeyLeft, 3, "123.45e1", 2}, {kKeyRight, 5, "123.45e1", 6}, {kKeyEnter, 2, "123.45e1", 1},
  };
  for (const Case& c : cases) {
    Choose(kParamFrequency, 1234.5);
    row_.DigitKeyDown(c.key, c.field);
    EXPECT_EQ(Row(), c.row) << c.key << " in " << c.field;
    EXPECT_EQ(row_.FocusedDigit(), c.focused) << c.key << " in " << c.field;
    EXPECT_FALSE(row_.KeyPending());
  }
  row_.ExponentKeyDown(kKeyUp);
  EXPECT_EQ(Row(), "123.45e2");
  row_.ExponentKeyDown(kKeyDown);
  row_.ExponentKeyDown(kKeyDown);
  EXPECT_EQ(Row(), "123.45e0");
  row_.ExponentKeyDown(kKeyLeft);
  EXPECT_EQ(row_.FocusedDigit(), 5);
  EXPECT_TRUE(row_.KeyPending());
  row_.ExponentKeyDown(kKeyRight);
  EXPECT_EQ(row_.FocusedDigit(), 1);
  // Up past the maximum is held by the evaluation.
  for (int i = 0; i < 10; ++i) row_.ExponentKeyDown(kKeyUp);
  EXPECT_DOUBLE_EQ(LastApplied(), 1e7);
}

TEST_F(DigitRowTest, WheelOverDigitsExponentAndSlider) {
  Choose(kParamFrequency, 1234.5);
  row_.WheelOverDigit(2, 120);
  EXPECT_EQ(Row(), "133.45e1");
  row_.WheelOverDigit(2, -120);
  EXPECT_EQ(Row(), "123.45e1");
  row_.WheelOverExponent(-120);
  EXPECT_EQ(Row(), "123.45e0");
  row_.WheelOverSlider(120);
  EXPECT_EQ(Row(), "123.46e0");
  row_.SliderKeyDown(kKeyLeft);
  row_.SliderKeyDown(kKeyLeft);
  EXPECT_EQ(Row(), "123.44e0");
  EXPECT_DOUBLE_EQ(LastApplied(), 123.44);
  // A wheel clears a pending key.
  row_.DigitKeyDown('A', 3);
  row_.WheelOverDigit(5, 0);
  EXPECT_FALSE(row_.KeyPending());
}

TEST_F(DigitRowTest, TheSliderWritesAndAppliesItsValue) {
  limits_.AmpMax = 5;
  Choose(kParamAmplitude, 1);
  EXPECT_EQ(row_.SliderPosition(), 145);
  row_.SliderMoved(100);
  EXPECT_NEAR(LastApplied(), 0.2473, 5e-5);
  EXPECT_EQ(Row(), "247.29e-3");  // digits are cut, not rounded
  // The limit labels: the ends of the bar through the same path.
  row_.SliderMoved(row_.slider.max);
  EXPECT_DOUBLE_EQ(LastApplied(), 5);
  EXPECT_EQ(Row(), "005.00e0");
  row_.SliderMoved(row_.slider.min);
  EXPECT_DOUBLE_EQ(LastApplied(), 0);
  // A click in the left margin is the minimum.
  row_.SliderMoved(SliderPositionAtPixel(5, 340, row_.slider.min, row_.slider.max));
  EXPECT_DOUBLE_EQ(LastApplied(), 0);
  row_.SliderMoved(SliderPositionAtPixel(12, 340, row_.slider.min, row_.slider.max));
  EXPECT_DOUBLE_EQ(LastApplied(), 0);

  // The block size takes whole samples, the lower one on a tie.
  Choose(kParamBlockSize, 100);
  EXPECT_EQ(Row(), "00001e2");
  row_.slider.step = 0.5L;
  row_.slider.min = 0;
  row_.SliderMoved(21);
  EXPECT_DOUBLE_EQ(LastApplied(), 10);
  EXPECT_EQ(Row(), "00001e1");
  row_.SliderMoved(23);
  EXPECT_DOUBLE_EQ(LastApplied(), 11);
  row_.SliderMoved(24);
  EXPECT_DOUBLE_EQ(LastApplied(), 12);

  // The offset's scale runs from its minimum.
  Choose(kParamAdditional, 0);
  row_.SliderMoved(0);
  EXPECT_DOUBLE_EQ(LastApplied(), -10);
  EXPECT_EQ(Row(), "-001.00e1");
  row_.SliderMoved(row_.slider.max);
  EXPECT_NEAR(LastApplied(), 10, 1e-6);
  EXPECT_FALSE(row_.MinusVisible());
}

TEST_F(DigitRowTest, ChoicesKeepTheDecimalsAndApplyTheRowFirst) {
  Choose(kParamFrequency, 1);
  row_.FieldClicked(3);
  row_.KeypadPoint();
  EXPECT_EQ(row_.Decimals(), 3);
  // The block parameters show whole numbers.
  Choose(kParamBlockStart, 250);
  EXPECT_EQ(row_.Decimals(), 0);
  EXPECT_EQ(Row(), "00025e1");
  Choose(kParamBlockSize, 12);
  EXPECT_EQ(Row(), "00012e0");
  // Back on the frequency the point is where it was.
  Choose(kParamFrequency, 1);
  EXPECT_EQ(row_.Decimals(), 3);
  EXPECT_EQ(Row(), "01.000e0");

  // The period and the duration hand the row to the parameter being left
  // first; the amplitude and the frequency do not.
  struct Case {
    int parameter;
    bool applyFirst;
  };
  for (const Case c : {Case{kParamPeriod, true}, Case{kParamDuration, true}, Case{kParamAmplitude, false},
                       Case{kParamFrequency, false}}) {
    Choose(kParamFrequency, 1);
    Type(1, "2");
    applied_.clear();
    row_.Choose(MainParameterChoice(c.parameter, limits_, false, info_, 0), 0.5);
    ASSERT_FALSE(applied_.empty());
    EXPECT_EQ(applied_.front().first, c.applyFirst ? kParamFrequency : c.parameter) << c.parameter;
    EXPECT_EQ(applied_.back().first, c.parameter);
  }
  EXPECT_EQ(row_.FocusedDigit(), 1);
}

}  // namespace
}  // namespace generator
