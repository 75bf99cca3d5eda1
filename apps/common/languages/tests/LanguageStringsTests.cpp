/*
 * Checks block loading, the all-or-nothing rule for a language and the cutting of long texts. Most
 * tests build their own LanguageStrings, so they share only the constant table; the last one goes
 * through the free functions and the process-wide object, and empties its table again at the end.
 */
#include "apps/common/languages/LanguageStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using languages::kLanguageEnglish;
using languages::kLanguageRussian;
using languages::LanguageStrings;
using languages::LanguageText;

// Blocks 0 and 1 in both languages; block 2 only in Russian.
const LanguageText kTable[] = {
    {1, "Один", "One"},
    {2, "", ""},
    {15, "Пятнадцать", "Fifteen"},
    {17, "Семнадцать", "Seventeen"},
    {33, "Тридцать три", nullptr},
};

TEST(LanguageStrings, HandsOutTextsOfTheLoadedLanguage) {
  LanguageStrings strings;
  strings.SetTable(kTable);
  strings.Load(kLanguageRussian);
  ASSERT_TRUE(strings.Loaded());
  EXPECT_EQ(strings.Get(1), "Один");
  EXPECT_EQ(strings.Get(17), "Семнадцать");
  EXPECT_EQ(strings.Get(33), "Тридцать три");
  // The highest number, 33, lies in block 2, which makes 3 blocks.
  EXPECT_EQ(strings.BlockCount(), 3u);
  // Numbers without a text, ids beyond the blocks and negative ids are empty.
  for (int id : {0, 2, 3, 16, 34, 47, 48, 1000, -1}) EXPECT_EQ(strings.Get(id), "") << id;
}

TEST(LanguageStrings, LanguageWithABlockMissingLoadsNothing) {
  LanguageStrings strings;
  strings.SetTable(kTable);
  strings.Load(kLanguageRussian);
  strings.Load(kLanguageEnglish);  // block 2 is missing in English
  EXPECT_FALSE(strings.Loaded());
  // The language asked for is recorded even though its load failed.
  EXPECT_EQ(strings.CurrentLanguage(), kLanguageEnglish);
  // The Russian texts loaded before are gone too; they do not stand in for the missing language.
  EXPECT_EQ(strings.Get(1), "");
  EXPECT_EQ(strings.Get(15), "");

  // Without block 2 English is complete.
  LanguageStrings complete;
  // The first four rows end at number 17, so only blocks 0 and 1 are left, and both have English
  // texts.
  complete.SetTable(std::span(kTable, 4));
  complete.Load(kLanguageEnglish);
  EXPECT_EQ(complete.Get(15), "Fifteen");

  // A language the table has no texts of: nothing.
  complete.Load(1031);
  EXPECT_FALSE(complete.Loaded());
  EXPECT_EQ(complete.Get(1), "");
  // Switching back loads again.
  complete.Load(kLanguageRussian);
  EXPECT_EQ(complete.Get(1), "Один");
}

TEST(LanguageStrings, EmptyTableLoadsNothing) {
  LanguageStrings strings;
  // Without SetTable the table is an empty span, so there are no blocks to load.
  strings.Load(kLanguageRussian);
  EXPECT_FALSE(strings.Loaded());
  EXPECT_EQ(strings.Get(1), "");
}

TEST(LanguageStrings, TextsAreCutAt1023Utf16UnitsOnACharacterBoundary) {
  const std::string longLatin(1100, 'a');
  std::string longCyrillic;
  // Each letter takes 2 bytes in UTF-8 but 1 unit in UTF-16, so a cut that counted bytes would
  // show up below.
  for (int i = 0; i < 1100; ++i) longCyrillic += "Ж";
  std::string astral = std::string(1022, 'b') + "\xF0\x9F\x98\x80";  // the last letter takes 2 units
  const LanguageText table[] = {{1, longCyrillic.c_str(), longLatin.c_str()}, {2, astral.c_str(), astral.c_str()}};
  LanguageStrings strings;
  strings.SetTable(table);
  strings.Load(kLanguageEnglish);
  EXPECT_EQ(strings.Get(1), std::string(1023, 'a'));
  // 1022 + 2 units would exceed 1023, so the last character is dropped whole and the text ends one
  // unit short of the limit.
  EXPECT_EQ(strings.Get(2), std::string(1022, 'b'));
  strings.Load(kLanguageRussian);
  EXPECT_EQ(strings.Get(1).size(), 1023u * 2);
}

TEST(LanguageStrings, ProgramTextsThroughTheFreeFunctions) {
  languages::SetLanguageTable(kTable);
  languages::LoadLanguageStrings(kLanguageRussian);
  EXPECT_EQ(languages::GetLanguageString(15), "Пятнадцать");
  EXPECT_EQ(languages::CurrentLanguage(), kLanguageRussian);
  // The shared object gets an empty table, so that it no longer refers to kTable. The load after
  // it is needed to drop the texts already held.
  languages::SetLanguageTable({});
  languages::LoadLanguageStrings(kLanguageRussian);
  EXPECT_EQ(languages::GetLanguageString(15), "");
}

}  // namespace
