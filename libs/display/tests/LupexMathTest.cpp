/*
 * Checks the number handling underneath the scales: rounding, choice of grid steps, digit counts,
 * label text and repair of ranges. Most tests run a table of inputs and print the failing input
 * with the result. The functions depend on one another by convention: the layout relies on
 * half-to-even rounding, and the digit count from NumberDigits is the kind of limit
 * FormatScaleNumber cuts at. The locale test changes process-wide state and has to put it back
 * before later tests run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <climits>
#include <cmath>
#include <limits>

#include "libs/display/LupexMath.h"

namespace {

using lupex::FormatScaleNumber;
using lupex::NiceGridStep;
using lupex::RoundToInt;

// Converting an out-of-range double or NaN to int is undefined in C++, so these inputs must be
// caught before the cast. They give the nearest int limit and 0.
TEST(RoundToInt, HalvesToEvenAndSaturates) {
  struct Case {
    double in;
    int out;
  } cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
      {0.49, 0},  {0.51, 1},  {-0.51, -1}, {7.0, 7},   {1e300, INT_MAX},
      {-1e300, INT_MIN},      {2147483647.5, INT_MAX},  {-2147483648.5, INT_MIN},
      {std::numeric_limits<double>::infinity(), INT_MAX},
      {-std::numeric_limits<double>::infinity(), INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

// The count is the number of steps, so a grid has count + 1 lines including the one at start. The
// last line may stop short of the high end: 0..50 with step 20 and count 2 ends at 40.
TEST(NiceGridStep, TableOfRanges) {
  struct Case {
    double lo, hi;
    int n;
    double start, step;
    int count;
  } cases[] = {
      {0, 1, 8, 0, 0.2, 5},  // 0.1 would need 10 lines
      {0, 2, 8, 0, 0.25, 8},
      {0, 3, 8, 0, 0.5, 6},
      {0, 10, 8, 0, 2, 5},  // u/10 would need 10 lines: doubled
      {0, 80, 8, 0, 10, 8},
      {0, 50, 4, 0, 20, 2},  // m/n = 1 -> u, 5 lines > 4: doubled
      {-1, 1, 7, -1, 0.5, 4},
      {-1000, 1000, 7, -1000, 500, 4},
      {0, 0.003, 8, 0, 0.001, 3},
      {0, 7, 8, 0, 1, 7},  // m between n - n/4 and n: step u
      {1, 0, 8, 1, -0.2, 5},  // falling range: negative step, one more line before halving
      {2.5, 3.5, 4, 2.5, 0.25, 4},
  };
  for (const Case& c : cases) {
    const auto s = NiceGridStep(c.lo, c.hi, c.n);
    // Steps such as 0.2 have no exact binary form, hence the tolerance; the count must match
    // exactly.
    EXPECT_NEAR(s.start, c.start, 1e-12) << c.lo << ".." << c.hi << "/" << c.n;
    EXPECT_NEAR(s.step, c.step, 1e-12) << c.lo << ".." << c.hi << "/" << c.n;
    EXPECT_EQ(s.count, c.count) << c.lo << ".." << c.hi << "/" << c.n;
  }
}

// The spans are doubles, where twice the largest float does not overflow and half the smallest one
// is not lost. The bound on count matters because a caller loops over it to draw lines.
TEST(NiceGridStep, ExtremeRangesStayBounded) {
  const double big = std::numeric_limits<float>::max();
  const double tiny = std::numeric_limits<float>::denorm_min();
  for (double span : {2 * big, tiny, 1e-30, 1e30}) {
    for (int n : {1, 2, 8, 1000}) {
      const auto s = NiceGridStep(-span / 2, span / 2, n);
      EXPECT_TRUE(std::isfinite(s.step) && s.step > 0) << span;
      EXPECT_GE(s.count, 0);
      EXPECT_LE(s.count, 2 * n + 16) << span << " " << n;
    }
  }
}

// The third argument is a minimum, so tiny ranges leave it alone. Large ones need m + k digits,
// but there is a ceiling: 3.4e38 with a negative end would ask for 38 + 2 = 40 and gets 29.
TEST(NumberDigits, GrowsWithTheRangeAndSign) {
  EXPECT_EQ(lupex::NumberDigits(-1, 1, 7), 7);
  EXPECT_EQ(lupex::NumberDigits(0, 1e9f, 7), 10);    // m = 9, k = 1
  EXPECT_EQ(lupex::NumberDigits(-1e9f, 0, 7), 11);   // negative end: k = 2
  EXPECT_EQ(lupex::NumberDigits(-3.4e38f, 3.4e38f, 7), 29);
  EXPECT_EQ(lupex::NumberDigits(0, 1e-20f, 2), 2);
}

TEST(FormatScaleNumber, DecimalsTrimAndCut) {
  struct Case {
    double v;
    bool decimals;
    int digits;
    const char* text;
  } cases[] = {
      {1, true, 7, "1"},         {0.75, true, 7, "0.75"},     {-0.25, true, 7, "-0.25"},
      {0, true, 7, "0"},         {12.5, true, 7, "12.5"},     {150.126, true, 7, "150.13"},
      {0.00004, true, 7, "0"},   {-0.00004, true, 7, "-0"},   {1000, false, 7, "1000"},
      {-750, false, 7, "-750"},  {2.5, false, 7, "2"},        {3.5, false, 7, "4"},
      {1.23456789, true, 4, "1.23"},
      {3.4028234663852886e38, false, 29, "34028234663852885981170418348"},
      {-3.4028234663852886e38, true, 29, "-3402823466385288598117041834"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatScaleNumber(c.v, c.decimals, c.digits), c.text) << c.v;
}

// Switches LC_NUMERIC to a locale with a decimal comma, built into a scratch
// folder when the system has none installed.
bool UseDecimalCommaLocale() {
  // setlocale returns null and leaves the current locale alone when a name is not installed, so
  // trying several is harmless.
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  const std::string folder = ::testing::TempDir() + "lupex_locale";
  const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder +
                              "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // glibc looks up locales in LOCPATH when setlocale is called, so it has to be set before the
  // next line. It stays set for the rest of the process.
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(FormatScaleNumber, IgnoresTheProcessLocale) {
  // Copied into a string because the returned buffer may be overwritten by the next setlocale
  // call.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma can be had";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 0.5);
  EXPECT_STREQ(probe, "0,50");  // the locale is really in effect
  EXPECT_EQ(FormatScaleNumber(0.75, true, 7), "0.75");
  EXPECT_EQ(FormatScaleNumber(-150.5, true, 7), "-150.5");
  EXPECT_EQ(lupex::FormatCursorText(1.5, -2.25), "X=1.50, Y=-2.25");
  // The checks above are EXPECTs, which do not leave the test on failure, so the old locale is
  // restored even then.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// One bad pair resets all six values, not just its own: X ends of 3 and 3 also discard a usable Y
// range of -5..5.
TEST(SanitizeRanges, EqualOrNonFiniteEndsGiveMinusOneToOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in[6];
    bool replaced;
  } cases[] = {
      {{0, 10, -5, 5, -100, 100}, false},
      {{3, 3, -5, 5, -100, 100}, true},
      {{0, 10, 2, 2, -100, 100}, true},
      {{0, 10, -5, 5, 7, 7}, true},
      {{0, nan, -5, 5, -100, 100}, true},
      {{0, 10, -inf, 5, -100, 100}, true},
      {{0, 10, -5, 5, -100, inf}, true},
  };
  for (Case& c : cases) {
    float r[6];
    // Works on a copy because SanitizeRanges changes its argument in place and the original is
    // needed for the comparison.
    std::copy(c.in, c.in + 6, r);
    EXPECT_EQ(lupex::SanitizeRanges(r), c.replaced);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], c.replaced ? (i % 2 ? 1.0f : -1.0f) : c.in[i]);
  }
}

}  // namespace
