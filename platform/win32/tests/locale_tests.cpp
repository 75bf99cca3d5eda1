// Number and time texts and the user's locale, whatever the process locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinLocale.h"

namespace {

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
 protected:
  // Each variable is saved and then cleared, so a test starts with no locale setting from the
  // process that ran it. nullopt records a variable that was not set, which is not the same as one
  // set to an empty text.
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied into a string before unsetenv, because the pointer from getenv need
      // not stay valid once the environment changes.
      saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
      unsetenv(name);
    }
  }
  // Entry i of saved_ belongs to entry i of kNames, so both loops must run in the same order. The
  // override is no environment variable and has to be cleared by itself, or it would reach into
  // the next test.
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
  }
  // A variable that a test of this fixture sets must be listed here, or its value stays behind
  // after the test.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LANG",
                                           "QOR_DECIMAL_SEPARATOR", "QOR_TIME_SEPARATOR"};
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace

// The default -7 is the value of no valid text in the table, so getting it means the text was
// refused. Hexadecimal digits fill the 32 bits as a pattern: 0xFFFFFFFF gives -1, while the
// decimal 2147483648 is out of range. Blanks around the number are skipped, but not between sign
// and digits.
TEST(LocaleText, IntegersWithDefault) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"0x1F", 31}, {"0X1f", 31}, {"$FF", 255}, {"Z5", -7},      {"5Z", -7},          {"", -7},
      {"  42 ", 42}, {"-17", -17}, {"+8", 8},   {"0x", -7},      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},  {"2147483648", -7},           {"0xFFFFFFFF", -1},  {"0x100000000", -7},
      {"1.5", -7},  {"- 3", -7},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::StrToIntDef(c.text, -7), c.expected) << '"' << c.text << '"';
}

TEST(LocaleText, UnsignedSixtyFourBitIntegers) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {" 4294967296 ", 4294967296ull}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt},
      {"+7", 7u},  {"-0", 0u},  {"-1", std::nullopt}, {"1.5", std::nullopt}, {"$10", 16u},
      {"", std::nullopt},      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    // 99 is no expected value, so a call that reports success without storing a number fails the
    // comparison.
    std::uint64_t value = 99;
    const bool read = win32::TryStrToUInt64(c.text, value);
    EXPECT_EQ(read ? std::optional<std::uint64_t>(value) : std::nullopt, c.expected) << '"' << c.text << '"';
  }
}

// Comma and point both work, but a text may hold just one of them. 1e999 overflows a double and is
// refused instead of giving infinity, and so are inf, nan and 0x10, which strtod would accept.
TEST(LocaleText, FloatsWithEitherSeparator) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"3,25", 3.25}, {"3.25", 3.25}, {" -0,5 ", -0.5}, {"+2", 2.0}, {"1e3", 1000.0}, {"1,5E-2", 0.015},
      {"1,2,3", std::nullopt}, {"1.2,3", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
      {"3,25x", std::nullopt}, {"+-1", std::nullopt}, {"1e999", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    double value = 12345;
    const bool ok = win32::TryStrToFloat(c.text, value);
    EXPECT_EQ(ok, c.expected.has_value()) << '"' << c.text << '"';
    if (ok && c.expected) {
      EXPECT_DOUBLE_EQ(value, *c.expected) << c.text;
    }
  }
}

// The precision counts significant digits, not decimals: 104.8576 with 4 gives 104,9. A number
// whose whole part needs more digits than that takes an exponent: 99999 with 4 rounds up to
// 100000, six digits, and becomes 1E5. Small numbers change form between 0,0001 and 2E-5.
TEST(LocaleText, GeneralFloatText) {
  struct Case {
    double value;
    int precision;
    const char* expected;
  } cases[] = {
      {3.25, 15, "3,25"},         {0.1, 15, "0,1"},         {1.0 / 3, 15, "0,333333333333333"},
      {100, 15, "100"},           {-2.5, 15, "-2,5"},       {0, 15, "0"},
      {1e15, 15, "1E15"},         {123456789012345.0, 15, "123456789012345"},
      {1.5e20, 15, "1,5E20"},     {0.0001, 15, "0,0001"},   {0.00002, 15, "2E-5"},    {1e-7, 15, "1E-7"},
      {104.8576, 4, "104,9"},     {99999, 4, "1E5"},        {1250000, 9, "1250000"},
      {2.0 / 3, 9, "0,666666667"}, {1e20, 15, "1E20"},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::FloatToStrGeneral(c.value, c.precision, ','), c.expected) << c.value;
  EXPECT_EQ(win32::FloatToStrGeneral(0.0 / 0.0, 15, '.'), "NAN");
  // The last argument is the least number of exponent digits, so 20 is written as 0020.
  EXPECT_EQ(win32::FloatToStrGeneral(-1.5e20, 15, '.', 4), "-1.5E0020");
}

TEST(LocaleText, GroupedIntegers) {
  EXPECT_EQ(win32::FormatGroupedInteger(1234567), "1 234 567");
  EXPECT_EQ(win32::FormatGroupedInteger(999), "999");
  EXPECT_EQ(win32::FormatGroupedInteger(1000), "1 000");
  EXPECT_EQ(win32::FormatGroupedInteger(0), "0");
  // The fraction is rounded before grouping: -1234.6 becomes -1235, then "-1 235".
  EXPECT_EQ(win32::FormatGroupedInteger(-1234.6), "-1 235");
  EXPECT_EQ(win32::FormatGroupedInteger(12345678901234.0), "12 345 678 901 234");
}

TEST_F(LocaleEnvironment, TimeTexts) {
  setenv("QOR_TIME_SEPARATOR", ":", 1);
  EXPECT_EQ(win32::FormatTime("hh.nn.ss", win32::SecondsToDays(3725)), "01.02.05");
  EXPECT_EQ(win32::FormatTime("nn:ss", win32::SecondsToDays(125)), "02:05");
  // Whole days are dropped and the rest is rounded to milliseconds before it is split: 59.9996 s
  // becomes 60.000 s, which carries into the minutes instead of showing 60 seconds.
  EXPECT_EQ(win32::FormatTime("hh.nn.ss.zzz", win32::SecondsToDays(86400 + 59.9996)), "00.01.00.000");
  EXPECT_EQ(win32::FormatTime("h:n:s 'h'", win32::SecondsToDays(3605)), "1:0:5 h");
  // The colon in a format stands for the time separator, so the override turns it into a dash
  // although QOR_TIME_SEPARATOR still says ":". The dots above are copied as they are.
  win32::SetLocaleOverride(std::nullopt, '-', std::nullopt);
  EXPECT_EQ(win32::FormatTime("nn:ss", win32::SecondsToDays(61)), "01-01");
}

TEST_F(LocaleEnvironment, SeparatorsAndLanguageFollowTheEnvironment) {
  struct Case {
    const char* variable;
    const char* value;
    char decimal;
    LANGID language;
  } cases[] = {
      {nullptr, nullptr, '.', 1033},
      {"LANG", "ru_RU.UTF-8", ',', 1049},
      {"LANG", "en_GB.UTF-8", '.', 1033},
      {"LANG", "C.UTF-8", '.', 1033},
      {"LC_ALL", "de_DE.UTF-8", ',', 0x0407},
      {"LANG", "xx_YY", '.', 0x0400},
  };
  for (const auto& c : cases) {
    // The first case sets nothing and checks the defaults. The others clear their variable at the
    // end of the pass, so no case sees the one before.
    if (c.variable != nullptr) setenv(c.variable, c.value, 1);
    EXPECT_EQ(win32::DecimalSeparator(), c.decimal) << (c.value ? c.value : "(none)");
    EXPECT_EQ(GetUserDefaultLangID(), c.language) << (c.value ? c.value : "(none)");
    EXPECT_EQ(GetThreadLocale() & 0xFFFF, c.language);
    EXPECT_EQ(win32::TimeSeparator(), ':');
    if (c.variable != nullptr) unsetenv(c.variable);
  }
  // LC_NUMERIC decides the separator, LC_MESSAGES the language.
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_NUMERIC", "ru_RU.UTF-8", 1);
  EXPECT_EQ(win32::DecimalSeparator(), ',');
  EXPECT_EQ(GetUserDefaultLangID(), 1033);
  setenv("QOR_DECIMAL_SEPARATOR", ".", 1);
  EXPECT_EQ(win32::DecimalSeparator(), '.');
  EXPECT_EQ(win32::FloatToStr(1.1), "1.1");
  // The order of precedence shows step by step: QOR_DECIMAL_SEPARATOR beat LC_NUMERIC above, and
  // the override now beats both.
  win32::SetLocaleOverride(',', std::nullopt, 1049);
  EXPECT_EQ(win32::FloatToStr(1.1), "1,1");
  EXPECT_EQ(GetUserDefaultLangID(), 1049);
}

TEST_F(LocaleEnvironment, LocaleInfoCalls) {
  win32::SetLocaleOverride(',', ':', 1049);
  char narrow[8];
  // The returned count includes the closing null, hence 2 for one character.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, narrow, 8), 2);
  EXPECT_STREQ(narrow, ",");
  char16_t wide[8];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, wide, 8), 2);
  EXPECT_EQ(std::u16string(wide), u":");
  // A null buffer of size 0 asks for the length needed: four hexadecimal digits and the null. 1049
  // is 0x0419, the text read next.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, nullptr, 0), 5);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, narrow, 8), 5);
  EXPECT_STREQ(narrow, "0419");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, narrow, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, narrow, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}
