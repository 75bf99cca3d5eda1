// What the converter window shows besides its option fields, without widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/converter/logic/WindowTexts.h"
#include "platform/win32/WinLocale.h"
#include "sdk/QorInfoFile.h"

using namespace converter;

// Checks the text helpers by tables and single calls; a failing table row prints its input, so the
// row can be found.
TEST(WindowTexts, SizesCountsAndFiles) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0 Б"},          {500, "500 Б"},          {1023, "1023 Б"},
               {1024, "1.0 КБ"},    {1536, "1.5 КБ"},        {1048575, "1024.0 КБ"},
               {1048576, "1.0 МБ"}, {10485760, "10.0 МБ"},  {1099511627776ull, "1.0 ТБ"}};
  // The unit is chosen from the byte count before rounding: 1048575 is still below 1048576, so it
  // stays in the smaller unit and 1023.999 rounds to 1024.0. Plain bytes are shown without a
  // decimal.
  for (const auto& s : sizes) EXPECT_EQ(SizeText(s.bytes), s.text) << s.bytes;

  EXPECT_EQ(CountText(0), "0");
  EXPECT_EQ(CountText(999), "999");
  // Thousands are grouped by a space, from the right; 999 stays ungrouped.
  EXPECT_EQ(CountText(1234567), "1 234 567");

  const struct {
    std::uint64_t rows, perFile, files;
  } counts[] = {{25000, 10000, 3}, {20000, 10000, 2}, {0, 10000, 0}, {1, 1, 1}, {5, 0, 5}};
  // The division rounds up, so 25000 rows at 10000 a file need a third file for the last 5000,
  // while 20000 fill two exactly. A limit of 0 rows does not divide by zero: 5 rows then give 5
  // files, as if the limit were 1.
  for (const auto& c : counts) EXPECT_EQ(FileCount(c.rows, c.perFile), c.files) << c.rows << "/" << c.perFile;
  // With no rows the text is empty, even though splitting is on and a file count is passed.
  EXPECT_EQ(FileCountText(0, true, 3), "");
  EXPECT_EQ(FileCountText(100, true, 3), "Будет создано файлов: 3");
  EXPECT_EQ(FileCountText(100, true, 12000), "Будет создано файлов: 12 000");
  // With splitting off the count passed in is ignored.
  EXPECT_EQ(FileCountText(100, false, 3), "Результат преобразования будет записан в один файл");

  // 3000000 bytes in 16-bit words are 1500000 words, and three channels share them, giving 500000
  // rows. The size is 3000000 / 1048576 = 2.86, shown as 2.9.
  const FileInformation info = DescribeFile(3000000, 16, "3");
  EXPECT_EQ(info.words, 1500000u);
  EXPECT_EQ(info.rows, 500000u);
  EXPECT_EQ(info.text, "Размер: 2.9 МБ\nКоличество отсчетов: 1 500 000\nСтрок после конвертации: 500 000");
  // A channel field that is no number, or 0, counts as one channel; 32-bit words.
  EXPECT_EQ(DescribeFile(4000, 32, "x").rows, 1000u);
  EXPECT_EQ(DescribeFile(4000, 8, "0").rows, 4000u);

  // Both suffixes go after the whole name, extension included, so the output and the description
  // of one recording never share a name.
  EXPECT_EQ(OutputNameFor("/rec/data.dat"), "/rec/data.dat_converted.txt");
  EXPECT_EQ(DescriptionNameFor("/rec/data.dat"), "/rec/data.dat.txt");
  EXPECT_EQ(ConfigurationPath("/home/u/.config"), "/home/u/.config/JSC Kelmar-Osten/converter.cfg");
}

TEST(WindowTexts, DescriptionLines) {
  QorInfoFile info;
  std::strcpy(info.application, "Strommel2");
  std::strcpy(info.fullDeviceName, "QSB-1614U");
  info.year = 2026;
  info.month = 3;
  info.day = 7;
  info.hour = 9;
  info.minute = 5;
  info.second = 1;
  info.channelNumberDevice = 4;
  info.channelNumberInFile = 2;
  info.maxInputRange = 10.0;
  info.used[0] = 1;
  info.gain[0] = 1;
  // Channels 1 and 3 are unused and get no gain here; the expected list leaves them out but keeps
  // the device's own numbers, 0 and 2, instead of renumbering. Its last entry still ends with a
  // separator.
  info.used[1] = 0;
  info.used[2] = 1;
  info.gain[2] = 8;
  info.used[3] = 0;
  const std::vector<std::string> expected = {
      "Программа сбора данных: Strommel2",
      "Дата и время сбора: 07.03.2026, 09:05:01",
      "Устройство: QSB-1614U",
      "Количество каналов устройства: 4",
      "Количество каналов в файле: 2",
      "Входной диапазон (при к.у.=1): 10В",
      "Список каналов: 0 (к.у.=1); 2 (к.у.=8); ",
  };
  EXPECT_EQ(DescriptionLines(info), expected);
}

TEST(WindowTexts, RemainingTime) {
  // The override fixes the separators, so the expected texts do not depend on the machine's
  // locale.
  win32::SetLocaleOverride(',', ':', std::nullopt);
  EXPECT_EQ(RemainingTimeText(0), "00:00");
  EXPECT_EQ(RemainingTimeText(75.4), "01:15");
  EXPECT_EQ(RemainingTimeText(3599.4), "59:59");
  // From one hour on, the text has three parts joined by dots, although the time separator is set
  // to a colon: 7261 seconds are 2 hours, 1 minute and 1 second.
  EXPECT_EQ(RemainingTimeText(3600), "01.00.00");
  EXPECT_EQ(RemainingTimeText(2 * 3600 + 61), "02.01.01");
  win32::SetLocaleOverride('.', '-', std::nullopt);
  EXPECT_EQ(RemainingTimeText(75), "01-15");
  // Takes the override off again, so the separators set here do not reach tests that run later in
  // the same process.
  win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
}

TEST(WindowTexts, TheFirstFieldThatDoesNotReadIsNamed) {
  const std::string channels = "В поле \"Количество каналов\" должно быть введено целое число";
  const std::string frequency =
      "В поле \"Частота дискретизации\" должно быть введено число с плавающей точкой,\n"
      "целая и дробная части должны быть отделены запятой";
  const std::string bits = "В поле \"Биты\" должно быть введено целое число";
  const std::string first = "В поле \"Первый значащий бит\" должно быть введено целое число";
  const std::string range =
      "В поле \"Входной диапазон\" должно быть введено число с плавающей точкой,\n"
      "целая и дробная части должны быть отделены запятой";
  // Fields are checked in the order channels, frequency, bits, first bit, ranges. The failing rows
  // mostly spoil later fields too, which proves that the first bad one is named. A comma and a
  // point both read as the decimal mark, "1e3" is a valid frequency, an empty field fails, and
  // "1.5" is no whole number.
  const struct {
    StartFields fields;
    std::string error;
  } cases[] = {
      {{"2", "1000", "16", "0", {"10", "2,5"}}, ""},
      {{"2", "1000.5", "16", "0", {"10", "2.5"}}, ""},
      {{"x", "abc", "z", "z", {"q"}}, channels},
      {{"2", "", "z", "z", {"q"}}, frequency},
      {{"2", "1e3", "", "z", {"q"}}, bits},
      {{"2", "1e3", "12", "1.5", {"q"}}, first},
      {{"2", "1e3", "12", "4", {"10", "ten"}}, range},
  };
  for (const auto& c : cases) EXPECT_EQ(StartFieldError(c.fields), c.error) << c.fields.channels << c.fields.frequency;
}
