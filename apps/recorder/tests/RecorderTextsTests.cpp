/*
 * Checks the recorder's text table in Russian and English: which text stands under which number,
 * which numbers are empty and which texts take arguments. The fixture gives one LanguageStrings
 * object the table, and each lookup through the helper loads the wanted language first. A test
 * that then asks the object directly therefore sees the language loaded last. Texts are compared
 * exactly, including their spelling, line breaks and trailing blanks, so an edit to a checked text
 * needs the same edit here.
 */
#include "apps/recorder/logic/RecorderTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace strommel {
namespace {

using languages::kLanguageEnglish;
using languages::kLanguageRussian;
using languages::LanguageStrings;

class RecorderTexts : public ::testing::Test {
 protected:
  // Loading on each call lets a test switch languages freely, but it replaces the language loaded
  // before.
  std::string Text(WORD language, int id) {
    strings_.Load(language);
    return strings_.Get(id);
  }
  // The table is set before any test loads a language from it.
  void SetUp() override { strings_.SetTable(RecorderTextTable()); }
  LanguageStrings strings_;
};

// The numbers the code names lead to the texts it means, in both languages.
TEST_F(RecorderTexts, NamedNumbersLeadToTheirTexts) {
  const struct Named {
    TextId id;
    const char* russian;
    const char* english;
  } named[] = {
      {kTextProgramName, "StrommelNX", "StrommelNX"},
      {kTextError, "Ошибка", "Error"},
      {kTextReady, "Готово", "Ready"},
      {kTextNoDisplayLibrary, "Не могу загрузить lupexe.dll\nОтображение сигнала невозможно.",
       "Can't load lupexe.dll\nShow not posible."},
      {kTextStateWaiting, "Ожидание", "Waiting"},
      {kTextStateError, "Ошибка", "Error"},
      {kTextStateReady, "Готово", "Ready"},
      {kTextStateInit, "Инициализация", "Init"},
      {kTextStateGet, "Сбор", "Get"},
      {kTextUnknown, "Не определено", "Unknown"},
      {kTextStateStopping, "Остановка", "Stopping"},
      {kTextSerialNumber, "Заводской №: ", "Serial number: "},
      {kTextUnplug, "Отключено", "Unplug"},
      {kTextAboutCaption, "О программе...", "About..."},
      {kTextMaker, "ЗАО \"Кельмар-Остен\"", "JSC \"Kelmar-Osten\""},
      {kTextVersion, "Версия: ", "Version:"},
      {kTextSite, "Сайт:", "Site:"},
      {kTextLastSoft, "Последний софт:", "Last soft:"},
      {kTextProgramSupport, "Программная поддержка:", "Program support:"},
      {kTextCommonQuestion, "По общим вопросам:", "On common question:"},
      {kTextDriver, "Драйвер", "Driver"},
      {kTextLibrary, "Библиотека: ", "Library: "},
      {kTextCoreLibrary, "Базовая dll: ", "Core dll: "},
      {kTextFilePath, "Путь к файлу: ", "File Path: "},
      {kTextFileWriteError, "Ошибка записи файла: %s", "File write error: %s"},
  };
  // Both languages are checked in turn for each number, so the object is reloaded twice per row.
  for (const Named& n : named) {
    EXPECT_EQ(Text(kLanguageRussian, n.id), n.russian) << n.id;
    EXPECT_EQ(Text(kLanguageEnglish, n.id), n.english) << n.id;
  }
}

// The conversions (%d, %s, ...) of a text, in order.
std::string Conversions(const std::string& text) {
  // The result is one string of all conversions joined in order: "File write error: %s" gives
  // "%s", and a text with "%d" before "%s" gives "%d%s". Two texts with the same conversions in
  // another order therefore differ.
  std::string out;
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    // Flags, width and precision are skipped up to the first other character, which ends the
    // conversion. A blank counts as a flag, so "10% done" would yield "% d".
    std::size_t end = text.find_first_not_of("-+ #0123456789.", at + 1);
    // With nothing but flags or digits after the percent sign, the rest of the text is taken. For
    // "50%" that is the sign itself.
    if (end == std::string::npos) end = text.size() - 1;
    out += text.substr(at, end - at + 1);
    // The search goes on behind the conversion, so the second sign of "%%" does not start another
    // one.
    at = end;
  }
  return out;
}

// A text that the code formats takes the same arguments in both languages:
// a conversion in one language only would read an argument that is not there.
TEST_F(RecorderTexts, FormattedTextsTakeTheSameArgumentsInBothLanguages) {
  std::map<int, std::string> formatted;
  // The numbers 0 to 511 are the full range of the 32 blocks of 16 texts. A number without a text
  // gives an empty string and so no conversions.
  for (int id = 0; id < 512; ++id) {
    const std::string russian = Conversions(Text(kLanguageRussian, id));
    EXPECT_EQ(russian, Conversions(Text(kLanguageEnglish, id))) << id;
    // Storing the Russian result is enough, since the line above has compared it with the English
    // one.
    if (!russian.empty()) formatted[id] = russian;
  }
  // The key patterns of the settings files and the channel and line names take a number, the write error and
  // the description's part of it their reason; no other text holds a conversion.
  const std::map<int, std::string> expected = {{258, "%d"}, {305, "%d"}, {307, "%d"}, {396, "%d"},
                                                {398, "%d"}, {468, "%d"}, {469, "%d"}, {498, "%s"},
                                                {501, "%s"}};
  // Comparing whole maps catches a conversion that appears under a new number as well as one that
  // is lost.
  EXPECT_EQ(formatted, expected);
}

// The texts given with line breaks, quotes and trailing blanks keep them.
TEST_F(RecorderTexts, LineBreaksAndTrailingBlanksStand) {
  // Each row names one language, because the other one may break or end its text differently.
  const struct Kept {
    int id;
    WORD language;
    const char* text;
  } kept[] = {
      {264, kLanguageEnglish,
       "Usage program: \n1:    Strommel2 /? - This screen.\n2:    Strommel2 /c [path to configuration file] - "
       "Automatic work."},
      {274, kLanguageEnglish, "The analysis of data on the conditions specified on the right "},
      {367, kLanguageRussian,
       "В данный момент используется режим для которого необходимо наличие цифрового порта.\nПродолжение приведет к "
       "отключению этого режима."},
      {380, kLanguageEnglish, "Stop after operation "},
  };
  for (const Kept& k : kept) EXPECT_EQ(Text(k.language, k.id), k.text) << k.id;
}

TEST_F(RecorderTexts, EveryNumberHasBothLanguagesExceptTheEmptyOnes) {
  // These numbers have no text in either language. The loop below requires emptiness for them and
  // a text for the others, so filling one of them fails as surely as losing a text.
  const std::set<int> empty = {0, 107, 384, 412, 413, 414, 466, 467};
  for (WORD language : {kLanguageRussian, kLanguageEnglish}) {
    strings_.Load(language);
    // Without this stop, a failed load would report nearly every number below as a separate
    // failure.
    ASSERT_TRUE(strings_.Loaded());
    EXPECT_EQ(strings_.BlockCount(), 32u);
    // Numbers 498 to 511 are left out here; of these, 498 and 501 are covered by the conversion
    // test above.
    for (int id = 0; id <= 497; ++id) {
      EXPECT_EQ(strings_.Get(id).empty(), empty.count(id) == 1) << language << " " << id;
    }
    // 512 is the first number past the last block (32 * 16), and asking for it or a later one
    // gives an empty text.
    for (int id = 512; id < 530; ++id) EXPECT_EQ(strings_.Get(id), "") << id;
  }
  EXPECT_EQ(Text(kLanguageEnglish, 497), "File Path: ");
}

// Every text the recorder's windows and logs are written with, as the
// program's documentation quotes it: each stands in one of the two
// languages under its number.
TEST_F(RecorderTexts, TheDocumentedTextsStandUnderTheirNumbers) {
  // A row does not say which language it quotes. Numbers quoted in both have two rows, such as 16
  // with "Ready" and "Готово".
  const struct Quoted {
    int id;
    const char* text;
  } quoted[] = {
      {16, "Ready"},
      {16, "Готово"},
      {64, "Gain"},
      {64, "Коэффициент усиления"},
      {67, "Start faild because channel count = 0."},
      {68, "Start faild because freq value incorrect."},
      {73, "Ручной"},
      {75, "Время"},
      {77, "Размер"},
      {82, "s"},
      {82, "с"},
      {83, "m"},
      {83, "м"},
      {84, "h"},
      {84, "ч"},
      {88, "byte"},
      {88, "байт"},
      {89, "Kbyte"},
      {89, "Кбайт"},
      {90, "Mbyte"},
      {90, "Мбайт"},
      {94, "Error in GetModuleFileName"},
      {95, "Is not local drive"},
      {96, "Unknown drive"},
      {97, "Unknown FAT"},
      {98, "Waiting"},
      {98, "Ожидание"},
      {99, "Error"},
      {100, "Ready"},
      {101, "Init"},
      {102, "Get"},
      {105, "Unknown"},
      {105, "Не определено"},
      {106, "Can't get OS version"},
      {106, "Не удалось получить версию ОС."},
      {108, "Stopping"},
      {120, "Attention, you have Windows95. Free size on disk may not reflect correctly!"},
      {123, "Init error"},
      {124, "Not enought memory. Please, close unnecessary window and try again."},
      {124, "Не хватает памяти. Пожалуйста, закройте ненужные окна и попробуйте снова"},
      {126, "Undefined format"},
      {126, "Недопустимый формат."},
      {187, "Error in file name"},
      {187, "Ошибка в имени файла"},
      {196, "Signal"},
      {196, "Сигнал"},
      {237, "Unplug"},
      {238, "About..."},
      {238, "О программе..."},
      {240, "Version:"},
      {240, "Версия: "},
      {241, "Site:"},
      {241, "Сайт:"},
      {242, "Last soft:"},
      {242, "Последний софт:"},
      {243, "Program support:"},
      {243, "Программная поддержка:"},
      {244, "On common question:"},
      {244, "По общим вопросам:"},
      {245, "Driver"},
      {267, "Data did not act for a settlement time interval"},
      {286, "Mistake at input of value"},
      {286, "Ошибка при вводе значения"},
      {302, "Mistake in the task of parameters of synchronization"},
      {303, "Mistake in calculation of statistical parameters"},
      {363, "Attention!!! Synchronization is probably used."},
      {367, "At present the mode for which presence of digital port is used is necessary.\nContinuation will lead to switching-off of this mode. "},
      {367, "В данный момент используется режим для которого необходимо наличие цифрового порта.\nПродолжение приведет к отключению этого режима."},
      {385, "Enabled packet mode, but channels count = 1."},
      {389, "Help file not founded."},
      {389, "Файл помощи не найден."},
      {391, "Error in analyze data"},
      {392, "Error in metod GET"},
      {405, "Color"},
      {405, "Цвет"},
      {410, "Start error"},
      {411, "Unknown error"},
      {419, "Speed of record on a disk small. Mistakes are possible."},
      {419, "Скорость записи на диск мала. Возможны ошибки."},
      {484, "Current font: "},
      {484, "Текущий шрифт: "},
  };
  for (const Quoted& q : quoted) {
    const std::string russian = Text(kLanguageRussian, q.id);
    const std::string english = Text(kLanguageEnglish, q.id);
    // Either language may match. The message prints both texts, so a failure shows what stands
    // under the number now.
    EXPECT_TRUE(russian == q.text || english == q.text) << q.id << ": \"" << q.text << "\" is neither \"" << russian
                                                       << "\" nor \"" << english << "\"";
  }
}

TEST_F(RecorderTexts, ALanguageWithoutTextsShowsNothing) {
  // The table holds nothing for 1031. The lookup has to come before the check of Loaded, because
  // it is what performs the load.
  EXPECT_EQ(Text(1031, 1), "");
  EXPECT_FALSE(strings_.Loaded());
  // A failed load leaves the object usable: the next language loads normally.
  EXPECT_EQ(Text(kLanguageRussian, 1), "StrommelNX");
}

}  // namespace
}  // namespace strommel
