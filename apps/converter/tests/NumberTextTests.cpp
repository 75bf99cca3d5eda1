#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "apps/converter/logic/NumberText.h"

namespace converter {
namespace {

// The number rule written out on the text of printf's 18-digit expansion,
// independent of the formatter's arithmetic.
struct Digits {
  std::string d;  // significant digits
  int e = 0;      // value = 0.d * 10^e
};

Digits Expand(double magnitude) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17e", magnitude);
  Digits x;
  x.d = std::string(1, text[0]) + std::string(text + 2, 17);
  x.e = std::atoi(std::strchr(text, 'e') + 1) + 1;
  return x;
}

void KeepHalfUp(Digits& x, int keep) {
  const bool up = x.d[static_cast<std::size_t>(keep)] >= '5';
  x.d.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.d[static_cast<std::size_t>(i)] == '9') x.d[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      x.d = "1";
      x.e += 1;
    } else {
      ++x.d[static_cast<std::size_t>(i)];
    }
  }
  while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
}

std::string OracleGeneral(double v, char sep) {
  if (v == 0) return "0";
  Digits x = Expand(std::fabs(v));
  KeepHalfUp(x, 15);
  std::string s = v < 0 ? "-" : "";
  if (x.e > 15 || x.e < -3) {
    s += x.d[0];
    if (x.d.size() > 1) s += sep + x.d.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%s%04d", x.e - 1 < 0 ? "-" : "", std::abs(x.e - 1));
    return s + exp;
  }
  if (x.e <= 0) return s + "0" + sep + std::string(static_cast<std::size_t>(-x.e), '0') + x.d;
  for (int i = 0; i < x.e; ++i) s += i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0';
  if (static_cast<int>(x.d.size()) > x.e) s += sep + x.d.substr(static_cast<std::size_t>(x.e));
  return s;
}

std::string OracleFixed(double v, int p, char sep) {
  const std::string zero = p > 0 ? "0" + std::string(1, sep) + std::string(static_cast<std::size_t>(p), '0') : "0";
  if (v == 0) return zero;
  Digits x = Expand(std::fabs(v));
  if (x.e > 15) return OracleGeneral(v, sep);
  const int keep = std::min(x.e + p, 15);
  if (keep < 0) return zero;
  KeepHalfUp(x, keep);
  if (x.d.empty()) return zero;
  std::string s = v < 0 ? "-" : "";
  if (x.e <= 0) {
    s += "0";
  } else {
    for (int i = 0; i < x.e; ++i) s += i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0';
  }
  if (p > 0) {
    std::string frac = std::string(static_cast<std::size_t>(std::max(-x.e, 0)), '0');
    if (x.e < static_cast<int>(x.d.size())) frac += x.d.substr(static_cast<std::size_t>(std::max(x.e, 0)));
    frac.resize(static_cast<std::size_t>(p), '0');
    s += sep + frac;
  }
  return s;
}

struct FixedCase {
  double value;
  int precision;
  char separator;
  const char* text;
};

TEST(NumberText, FixedFormExamples) {
  const FixedCase cases[] = {
      {5.00015259, 3, ',', "5,000"},
      {-0.0004, 3, ',', "0,000"},
      {-0.0005, 3, ',', "-0,001"},
      {2.5, 0, ',', "3"},
      {32768.0 * 10 / 32767, 8, ',', "10,00030519"},
      {-10.0, 3, '.', "-10.000"},
      {0.0, 2, ',', "0,00"},
      {-0.0, 0, ',', "0"},
      {-0.4, 0, ',', "0"},
      {0.0625, 3, '.', "0.063"},
      // just below a half: the 18-digit expansion ends in ...5 and rounds up
      {3181243.6335, 3, ',', "3181243,634"},
      {23376.362731235, 8, '.', "23376.36273124"},
      {1234.5, 0, ',', "1235"},
      {1e-30, 8, ',', "0,00000000"},
      {123456789012345.6, 2, ',', "123456789012346,00"},  // only 15 digits kept
      {1e16, 3, ',', "1E0016"},                           // beyond 15 digits: general form
      {-2.5e20, 1, '.', "-2.5E0020"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.precision, c.separator), c.text) << c.value << " P=" << c.precision;
    char out[kMaxNumberText];
    EXPECT_EQ(std::string(out, FormatFixedReference(c.value, c.precision, c.separator, out)), c.text);
  }
}

TEST(NumberText, GeneralFormExamples) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0000015, "1,5E-0006"}, {0.00025, "0,00025"}, {12.5, "12,5"},          {100, "100"},
      {0, "0"},                 {-0.001, "-0,001"},   {0.1 + 0.2, "0,3"},      {1e14, "100000000000000"}, {1e15, "1E0015"},
      {1e16, "1E0016"},         {-123.25, "-123,25"}, {2.0 / 3, "0,666666666666667"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralText(c.value, ','), c.text) << c.value;
}

// The fast fixed form agrees with the rule on random values and on values
// placed just around the rounding points of every precision.
TEST(NumberText, FixedFormMatchesTheRule) {
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-12, 16);
  char out[kMaxNumberText];
  for (int i = 0; i < 200000; ++i) {
    const int p = i % 9;
    double v;
    if (i % 2 == 0) {
      v = unit(random) * std::pow(10.0, scale(random));
    } else {
      // (k + 1/2) / 10^p and its neighbours a few units in the last place away.
      const double k = std::floor(std::ldexp(unit(random), 1 + i % 40));
      v = (k + 0.5) / std::pow(10.0, p);
      for (int n = (i / 2) % 7 - 3; n < 0; ++n) v = std::nextafter(v, -INFINITY);
      for (int n = (i / 2) % 7 - 3; n > 0; --n) v = std::nextafter(v, INFINITY);
    }
    ASSERT_EQ(std::string(out, FormatFixed(v, p, ',', out)), OracleFixed(v, p, ',')) << std::hexfloat << v << " P=" << p;
  }
}

TEST(NumberText, GeneralFormMatchesTheRule) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-8, 20);
  char out[kMaxNumberText];
  for (int i = 0; i < 50000; ++i) {
    const double v = unit(random) * std::pow(10.0, scale(random));
    ASSERT_EQ(std::string(out, FormatGeneral(v, '.', out)), OracleGeneral(v, '.')) << std::hexfloat << v;
  }
}

// The fast general form agrees with the rule where it decides by itself:
// every binary exponent it covers and its edges, the powers of ten where the
// digits before the point change, and the ties of the 15th and the 18th digit
// with their neighbours a few units in the last place away.
TEST(NumberText, GeneralFormMatchesTheRuleAtItsEdges) {
  std::mt19937_64 random(54);
  std::vector<double> values;
  for (int binary = -16; binary <= 52; ++binary) {
    values.push_back(std::ldexp(1.0, binary));
    values.push_back(std::nextafter(std::ldexp(1.0, binary), 0.0));
    for (int i = 0; i < 200; ++i) values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, binary));
  }
  for (int e = -6; e <= 17; ++e) {
    const double power = std::pow(10.0, e);
    for (const double v : {power, power * (1 - 1e-15), power * (1 - 5e-16), power * (1 - 1e-16), power * (1 + 1e-16)}) {
      values.push_back(v);
    }
  }
  for (int i = 0; i < 60000; ++i) {
    // (k + 1/2) units of the 15th or of the 18th significant digit.
    const int e = static_cast<int>(random() % 20) - 4;
    const int digits = i % 2 == 0 ? 15 : 18;
    const double k = static_cast<double>(random() % 900000000000000ull + 100000000000000ull);
    double v = (digits == 15 ? (k + 0.5) : (k * 1000 + 0.5)) * std::pow(10.0, e - digits);
    for (int n = i % 9 - 4; n < 0; ++n) v = std::nextafter(v, 0.0);
    for (int n = i % 9 - 4; n > 0; --n) v = std::nextafter(v, INFINITY);
    values.push_back(v);
  }
  char out[kMaxNumberText];
  char reference[kMaxNumberText];
  for (const double magnitude : values) {
    for (const double v : {magnitude, -magnitude}) {
      const std::string text(out, FormatGeneral(v, ',', out));
      ASSERT_EQ(text, std::string(reference, FormatGeneralReference(v, ',', reference))) << std::hexfloat << v;
      ASSERT_EQ(text, OracleGeneral(v, ',')) << std::hexfloat << v;
    }
  }
}

// The row numbers counted up one by one are the decimal numbers, where a
// digit is added and where the eight digits of the low word carry.
TEST(NumberText, RowNumbersCountedUpAreTheirDecimalText) {
  const std::uint64_t starts[] = {0, 99999990, 199999990, 9999999999999990ull, 18446744073609551610ull};
  for (const std::uint64_t start : starts) {
    RowNumberText number(start);
    const std::uint64_t count = start == 0 ? 200000 : 20;
    for (std::uint64_t row = start; row < start + count; ++row, number.Increment()) {
      char out[32];
      ASSERT_EQ(std::string(out, number.Write(out)), std::to_string(row));
    }
  }
}

TEST(NumberText, NonFiniteValuesHaveATextAndTheLongestFits) {
  EXPECT_EQ(FixedText(NAN, 3, ','), "NAN");
  EXPECT_EQ(FixedText(-INFINITY, 3, ','), "-INF");
  EXPECT_EQ(GeneralText(INFINITY, ','), "INF");
  EXPECT_EQ(FixedText(-999999999999999.9, 8, ','), "-1000000000000000,00000000");
  EXPECT_LE(FixedText(-999999999999999.9, 8, ',').size(), kMaxNumberText);
}

}  // namespace
}  // namespace converter
