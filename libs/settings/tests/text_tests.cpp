// Value texts under any locale, INI text corner cases and the version record reader.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "libs/settings/QorSimpleConfig.h"
#include "libs/settings/SettingsText.h"
#include "libs/settings/tests/SettingsTestUtil.h"
#include "sdk/QorErrors.h"

using namespace qor::settings;
using settings_test::ReadBytes;
using settings_test::ScratchFolder;
using settings_test::WriteBytes;

namespace {

// Checks how settings become text and return: numbers against printf, a whole save and read under
// a locale with decimal commas, and INI trees through ParseIni and RenderIni. The locale belongs
// to the whole process, so the test that changes it must restore "C" before it asserts anything.
// The values here sit around the points where %.16g changes its form: 1e15 is written out in full,
// 1e16 becomes "1e+16", 1e-4 becomes "0.0001" and 1e-5 becomes "1e-05".
const double kDoubles[] = {0.1,
                           1.0,
                           -2.5,
                           0.0,
                           -0.0,
                           1e15,
                           1e16,
                           1.5e17,
                           123456789012345678.0,
                           1e-4,
                           1e-5,
                           2.5e-7,
                           0.30000000000000004,
                           1.0 / 3.0,
                           1e300,
                           1e-300,
                           5e-324,
                           std::numeric_limits<double>::max(),
                           9999999999999998.0,
                           1000000.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};

TEST(SettingsText, DoublesAreWrittenAsPrintfWritesThemInTheCLocale) {
  for (double value : kDoubles) {
    char expected[64];
    // Sixteen significant digits drop the last one of 0.30000000000000004, which is written as
    // "0.3".
    std::snprintf(expected, sizeof expected, "%.16g", value);
    EXPECT_EQ(FormatDouble(value), expected) << expected;
  }
  EXPECT_EQ(FormatInt(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// A German or Russian locale, generated into a scratch folder when the system
// has none installed but has the sources; empty when neither can be had.
std::string CommaLocale(const ScratchFolder& folder) {
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8"}) {
    // Success leaves the locale switched on for the caller, who has to set it back.
    if (std::setlocale(LC_ALL, name) != nullptr) return name;
  }
  const std::string place = folder.File("locales");
  const std::string command = "localedef -i de_DE -f UTF-8 '" + place + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(("mkdir -p '" + place + "' && " + command).c_str()) != 0) return {};
  ::setenv("LOCPATH", place.c_str(), 1);
  // The C library looks in LOCPATH for locales, so it has to be set before this call; it is
  // removed again if the locale still cannot be used.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return "de_DE.UTF-8";
  ::unsetenv("LOCPATH");
  return {};
}

TEST(SettingsText, NumbersAreTheSameUnderALocaleWithDecimalCommas) {
  ScratchFolder folder;
  const std::string locale = CommaLocale(folder);
  if (locale.empty()) GTEST_SKIP() << "no German or Russian locale can be had here";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  // Shows that the locale really took effect; without commas the test would prove nothing. It is
  // only checked after the reset.
  const bool commas = std::string(probe) == "0,5";

  QorSimpleConfig config;
  config.SetDouble("S", "D", 1234.5678);
  config.SetInt("S", "I", -1234567);
  config.SetString("S", "T", "2.5");
  const std::string file = folder.File("numbers.ini");
  const auto saved = config.Save(file.c_str());
  // Read while the commas are in force: a parser that follows the locale would stop at the point
  // and give 2.
  const double read = config.GetDouble("S", "T", 0);
  // Comes before the assertions, since a failing ASSERT leaves the test at once and later tests
  // would run under the wrong locale.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");

  EXPECT_TRUE(commas) << locale << " should write decimal commas";
  ASSERT_EQ(saved, 0u);
  EXPECT_EQ(ReadBytes(file), "[S]\r\nD=1234.5678\r\nI=-1234567\r\nT=2.5\r\n");
  EXPECT_EQ(read, 2.5);
}

TEST(SettingsText, RootKeysComeFirstAndTextWithNulIsNotWritten) {
  Tree tree;
  ASSERT_TRUE(ParseIni(std::string_view("a=1\r\n[S]\r\nk=v\r\n"), tree));
  std::string out;
  ASSERT_TRUE(RenderIni(tree, out));
  // A key without a section must be written before the first header, or it would read back as part
  // of that section.
  EXPECT_EQ(out, "a=1\r\n[S]\r\nk=v\r\n");

  // The length is given because a plain C string would end at the NUL; the ten bytes include it.
  const std::string withNul("[S]\nk=a\0b\n", 10);
  ASSERT_TRUE(ParseIni(withNul, tree));
  EXPECT_EQ(tree.get<std::string>("S.k"), std::string("a\0b", 3));
  EXPECT_FALSE(RenderIni(tree, out));

  tree.clear();
  tree.put("S", "section with a value");
  tree.put("S.k", "v");
  EXPECT_FALSE(RenderIni(tree, out)) << "a section's own value would be lost";
}

TEST(SettingsText, EmptySectionNameReadsBack) {
  QorSimpleConfig config;
  config.SetInt("", "K", 4);
  ScratchFolder folder;
  const std::string file = folder.File("x.ini");
  ASSERT_EQ(config.Save(file.c_str()), 0u);
  // The empty name still gets a header, which keeps K apart from keys that have no section.
  EXPECT_EQ(ReadBytes(file), "[]\r\nK=4\r\n");
  QorSimpleConfig other;
  ASSERT_EQ(other.Load(file.c_str()), 0u);
  EXPECT_EQ(other.GetInt("", "K", 0), 4);
}

}  // namespace
