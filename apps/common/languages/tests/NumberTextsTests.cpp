/*
 * Checks that reading and writing numbers give the same results whatever the C locale is, and pins
 * down both with tables of accepted, refused and formatted values. The locale and the detected
 * separator are process-wide state: the fixture puts the locale back after each test, and the
 * separator test ends with "." detected.
 */
#include "apps/common/languages/NumberTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

using languages::GeneralNumberText;
using languages::TextToFloat;
using languages::TryTextToFloat;

// Restores the C locale after a test that switched it.
class NumberTexts : public ::testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(NumberTexts, ReadsEitherSeparatorUnderAnyLocale) {
  for (const char* locale : {"C", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;  // not installed here
    SCOPED_TRACE(locale);
    // Under the Russian and German locales the C library's own conversions expect a comma, so both
    // spellings are tried under each locale.
    EXPECT_EQ(TextToFloat("3,25"), 3.25);
    EXPECT_EQ(TextToFloat("3.25"), 3.25);
    EXPECT_EQ(GeneralNumberText(3.25, 9), "3.25");
  }
}

TEST_F(NumberTexts, TextToFloatTable) {
  const struct {
    const char* text;
    double value;
  } numbers[] = {
      {"1e5", 100000.0}, {" 12 ", 12.0},   {"-0,5", -0.5},  {"+7", 7.0},     {"1,5E3", 1500.0},
      {"2.5e-3", 0.0025}, {".5", 0.5},     {"5.", 5.0},     {"\t100000\r\n", 100000.0},
  };
  for (const auto& n : numbers) {
    const std::optional<double> value = TryTextToFloat(n.text);
    ASSERT_TRUE(value.has_value()) << n.text;
    EXPECT_DOUBLE_EQ(*value, n.value) << n.text;
  }
  // Both readers must refuse the same texts, one by an empty result and the other by throwing.
  // "1e999" is well formed but beyond the double range.
  for (const char* text : {"", "   ", "12abc", "1,2,3", "1.2,3", "abc", "1 2", "inf", "nan", "0x10", "+-1", "+",
                           "e5", "1e", "1e999", "--1", ","}) {
    EXPECT_FALSE(TryTextToFloat(text).has_value()) << text;
    EXPECT_THROW(TextToFloat(text), languages::ConvertError) << text;
  }
}

TEST_F(NumberTexts, DetectsTheSeparatorFromTheLocaleText) {
  EXPECT_EQ(languages::DetectDecimalSeparator("1,1"), ',');
  EXPECT_EQ(languages::DecimalSeparator(), ',');
  // The comma detected just before must not survive a text that has no separator.
  EXPECT_EQ(languages::DetectDecimalSeparator("11"), '.');
  EXPECT_EQ(languages::DetectDecimalSeparator("1.1"), '.');
  EXPECT_EQ(languages::DecimalSeparator(), '.');
}

TEST_F(NumberTexts, GeneralNumberTextTable) {
  // At precision 4, 1023 stays plain, while 12346 has five integer digits and becomes 1.235E4.
  // Rounding comes before the trailing zeros are dropped: 9.9996 turns into 10.00 and then "10".
  // The quotient is 1.0009765625, hence "1.001". 0.0001 is the smallest power of ten still written
  // plainly, and a negative zero loses its sign.
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1023, 4, "1023"},
      {1.5, 4, "1.5"},
      {1074790400.0 / 1073741824.0, 4, "1.001"},
      {1024, 4, "1024"},
      {12346, 4, "1.235E4"},
      {9.9996, 4, "10"},
      {100, 4, "100"},
      {33.333333333, 4, "33.33"},
      {0.0001, 4, "0.0001"},
      {0.00001, 4, "1E-5"},
      {0.000123456, 5, "0.00012346"},
      {-2.5, 5, "-2.5"},
      {0, 9, "0"},
      {-0.0, 9, "0"},
      {51000, 9, "51000"},
      {1000.001, 9, "1000.001"},
      {123456789012.0, 9, "1.23456789E11"},
      {1.0 / 3.0, 9, "0.333333333"},
      {0.1, 15, "0.1"},
      {1e20, 15, "1E20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GeneralNumberText(c.value, c.precision), c.text) << c.value << " / " << c.precision;
  }
  // The exponent 20 is padded with zeros to four digits and gets no plus sign.
  EXPECT_EQ(GeneralNumberText(1e20, 15, 4), "1E0020");
  EXPECT_EQ(GeneralNumberText(std::nan(""), 4), "NAN");
  EXPECT_EQ(GeneralNumberText(-INFINITY, 4), "-INF");
}

}  // namespace
