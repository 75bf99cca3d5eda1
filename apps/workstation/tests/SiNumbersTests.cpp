/*
 * Checks the path from typed text to a value and back. Text holding a number and a unit is parsed
 * to a frequency or a period, with characters mapped through tables on the way; values are scaled
 * by decimal exponent and printed with an SI prefix through a number picture. English and Russian
 * units are both covered. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/workstation/logic/SiNumbers.h"

using namespace vandrel;

namespace {

// `recognised` is the expected flag: 1 when the unit was understood, 0 when the number stands
// alone or the rest was not.
struct ParseCase {
  const char* text;
  double value;
  int recognised;
};

TEST(SiNumbers, ParsesFrequenciesWithUnits) {
  // A time is inverted, so "4 us" gives 1 / 0.000004 = 250000, yet "0 ms" gives 0 instead of
  // dividing by zero. The sign is dropped and letter case is ignored: "1 MS" counts as a
  // millisecond, hence 1000.
  const ParseCase cases[] = {
      {"10 kHz", 10000.0, 1},     {"10kHz", 10000.0, 1},      {"  2,5 MHz", 2500000.0, 1},
      {"4 us", 250000.0, 1},      {"250", 250.0, 0},          {"-5 kHz", 5000.0, 1},
      {"1.5k", 1.5, 0},           {"10 kHz,", 10.0, 0},       {"0 ms", 0.0, 1},
      {"1 MS", 1000.0, 1},        {"1 mhz", 1000000.0, 1},    {"10 кГц", 10000.0, 1},
      {"3 МГЦ", 3000000.0, 1},    {"2 мкс", 500000.0, 1},     {"1e3 Hz", 1000.0, 1},
      {"abc", 0.0, 0},            {"", 0.0, 0},               {"\t7 GHz", 7e9, 1},
      {"5 с", 0.2, 1},            {"5 ёГц", 5.0, 0},          {"5 Hz x", 5.0, 0},
  };
  for (const ParseCase& c : cases) {
    // Neither valid answer is -1, so a parse that leaves the flag unwritten fails.
    int recognised = -1;
    EXPECT_DOUBLE_EQ(ParseValueWithUnit(c.text, ValueKindFrequency, &recognised), c.value) << c.text;
    EXPECT_EQ(recognised, c.recognised) << c.text;
  }
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(nullptr, ValueKindFrequency), 0.0);
  // A period wanted: a frequency is turned into its period.
  EXPECT_DOUBLE_EQ(ParseValueWithUnit("2 kHz", ValueKindTime), 0.0005);
  EXPECT_DOUBLE_EQ(ParseValueWithUnit("3 ms", ValueKindTime), 0.003);
}

TEST(SiNumbers, LongPartsAreCutAtACharacterBoundary) {
  // 300 digits: the number is read from the first 127.
  const std::string digits(300, '1');
  int recognised = -1;
  // 127 ones make about 1.1e126; all 300 would give about 1.1e299.
  const double v = ParseValueWithUnit(digits.c_str(), ValueKindFrequency, &recognised);
  EXPECT_GT(v, 1e126);
  EXPECT_LT(v, 2e126);
  EXPECT_EQ(recognised, 0);

  // A unit of 200 Cyrillic letters (two bytes each) is cut after 127 letters,
  // never inside one.
  std::string unit = "5 ";
  for (int i = 0; i < 200; ++i) unit += "ж";
  std::u16string copied;
  CopyMappedChars(copied, std::u16string(100, u'ж'), UnitCharMap, kStopMark, 60);
  EXPECT_EQ(copied, std::u16string(60, u'Ж'));
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(unit.c_str(), ValueKindFrequency, &recognised), 5.0);
  EXPECT_EQ(recognised, 0);
}

TEST(SiNumbers, CopyStopsAtTheStopMarkAndKeepsIt) {
  std::u16string out;
  const std::u16string_view source = u"  12,5e3 kHz";
  // The result is a position in the source: two blanks and six number characters put the stopping
  // blank at index 8.
  const std::size_t stop = CopyMappedChars(out, source, NumberCharMap, kStopMark);
  EXPECT_EQ(out, std::u16string(u"12.5E3") + kStopMark);
  EXPECT_EQ(stop, 8u);
  EXPECT_EQ(CopyMappedChars(out, u"", UnitCharMap, kStopMark), 0u);
  EXPECT_EQ(out, u"");
}

TEST(SiNumbers, DecimalExponent) {
  // An exact power above one stays in the lower decade: 1000 gives 2, 1002 gives 3.
  const std::pair<double, int> cases[] = {{5, 0}, {10, 0}, {11, 1}, {100, 1}, {0.5, -1}, {1, 0},
                                          {1000, 2}, {1002, 3}, {-250000, 5}, {0.001, -3}};
  for (auto [x, e] : cases) EXPECT_EQ(DecimalExponent(x), e) << x;
  double p = -1, q = -1;
  EXPECT_EQ(DecimalExponent(0.0, &p, &q), 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 0.0);
  DecimalExponent(11, &p, &q);
  EXPECT_DOUBLE_EQ(p, 10.0);
  EXPECT_DOUBLE_EQ(q, 0.1);
}

TEST(SiNumbers, FormatsFrequencies) {
  // 1000 therefore stays in Hz, while 1002 becomes 1.002 kHz and rounds to "1 kHz".
  const std::pair<double, const char*> english[] = {
      {999, "999 Hz"},       {1000, "1000 Hz"},   {1002, "1 kHz"},      {250000, "250 kHz"},
      {1000000, "1000 kHz"}, {1500000, "1.5 MHz"}, {50000000, "50 MHz"}, {0.5, "0.5 Hz"},
      {0, "0 Hz"},           {2e9, "2 GHz"},      {12345.678, "12.35 kHz"}};
  for (auto [x, text] : english) EXPECT_EQ(FormatWithSiPrefix(ValueKindFrequency, 0, "###0.##", x), text) << x;
  EXPECT_EQ(FormatWithSiPrefix(ValueKindFrequency, 1, "###0.##", 250000), "250 кГц");
  EXPECT_EQ(FormatWithSiPrefix(ValueKindFrequency, 1, "###0.##", 100), "100 Гц");
  EXPECT_EQ(FormatWithSiPrefix(ValueKindFrequency, 0, nullptr, 250000), "250.0 kHz");
  EXPECT_EQ(FormatWithSiPrefix(ValueKindFrequency, 0, nullptr, 1500000), "1.5 MHz");
}

TEST(SiNumbers, NumberPictures) {
  EXPECT_EQ(FormatNumberPicture(2.5, "###0.##", ','), "2,5");
  EXPECT_EQ(FormatNumberPicture(0.125, "###0.##", '.'), "0.13");
  // A value that rounds to zero loses its minus sign.
  EXPECT_EQ(FormatNumberPicture(-0.001, "###0.##", '.'), "0");
  EXPECT_EQ(FormatNumberPicture(-3.14159, "0.000", '.'), "-3.142");
  EXPECT_EQ(FormatNumberPicture(7, "00.0#", '.'), "07.0");
  EXPECT_EQ(FormatNumberPicture(0.5, "#.##", '.'), ".5");
}

}  // namespace
