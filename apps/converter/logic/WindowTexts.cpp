/*
 * Builds the converter window's texts from plain values: file names, sizes and counts, description
 * lines, the remaining time and the message for a start field that does not read. The functions
 * keep no state between calls; DescribeFile combines SizeText and CountText with the typed channel
 * count. Grouped counts and times are formatted by the win32 helpers, while sizes are formatted
 * here.
 */
#include "apps/converter/logic/WindowTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/converter/logic/OptionRules.h"
#include "platform/win32/WinLocale.h"
#include "sdk/QorInfoFile.h"

namespace converter {

std::string OutputNameFor(const std::string& input) { return input + "_converted.txt"; }

std::string DescriptionNameFor(const std::string& input) { return input + ".txt"; }

std::string ConfigurationFolder(const std::string& appData) { return appData + "/JSC Kelmar-Osten"; }

std::string ConfigurationPath(const std::string& appData) { return ConfigurationFolder(appData) + "/converter.cfg"; }

// The count passes through a double, which holds whole numbers exactly up to 2^53.
std::string CountText(std::uint64_t count) { return win32::FormatGroupedInteger(static_cast<double>(count)); }

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " Б";
  static const char* const kPrefixes[] = {"К", "М", "Г", "Т", "П", "Е"};
  const double size = static_cast<double>(bytes);
  // k is the power of 1024 that sets the unit: 1536 bytes give a ratio of 1.06, so k is 1 and the
  // text is "1.5 КБ".
  int k = static_cast<int>(std::floor(std::log(size) / std::log(1024.0)));
  // The logarithm may fall just short of a whole power.
  if (k < 6 && size >= std::pow(1024.0, k + 1)) ++k;
  // k must stay within 1 to 6, because k - 1 indexes the six prefixes.
  if (k < 1) k = 1;
  if (k > 6) k = 6;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", size / std::pow(1024.0, k));
  for (char* c = text; *c != 0; ++c) {
    if (*c == ',') *c = '.';  // whatever the process locale says
  }
  return std::string(text) + " " + kPrefixes[k - 1] + "Б";
}

FileInformation DescribeFile(std::uint64_t inputSize, int wordBits, const std::string& channels) {
  FileInformation info;
  const std::uint64_t wordBytes = wordBits == 16 ? 2 : wordBits == 32 ? 4 : 1;
  int channelCount = FieldInteger(channels, 1);
  // Text that is no number has already become 1; raising zero and negative counts to 1 as well
  // keeps the division below defined.
  if (channelCount <= 0) channelCount = 1;
  info.words = inputSize / wordBytes;
  // Both divisions drop the remainder: 1003 bytes of 16-bit words in 2 channels give 501 words and
  // 250 rows.
  info.rows = info.words / static_cast<std::uint64_t>(channelCount);
  info.text = "Размер: " + SizeText(inputSize) + "\nКоличество отсчетов: " + CountText(info.words) +
              "\nСтрок после конвертации: " + CountText(info.rows);
  return info;
}

std::uint64_t FileCount(std::uint64_t totalRows, std::uint64_t rowsPerFile) {
  // Zero rows per file count as one, which avoids a division by zero. For example, 450 rows at 200
  // per file make 2 full files and one for the last 50, so 3.
  if (rowsPerFile == 0) rowsPerFile = 1;
  return totalRows / rowsPerFile + (totalRows % rowsPerFile != 0 ? 1 : 0);
}

std::string FileCountText(std::uint64_t inputSize, bool splitFiles, std::uint64_t fileCount) {
  if (inputSize == 0) return {};
  if (!splitFiles) return "Результат преобразования будет записан в один файл";
  return "Будет создано файлов: " + CountText(fileCount);
}

std::vector<std::string> DescriptionLines(const QorInfoFile& info) {
  std::vector<std::string> lines;
  char text[256];
  lines.push_back(std::string("Программа сбора данных: ") + info.application);
  std::snprintf(text, sizeof text, "%02d.%02d.%04d, %02d:%02d:%02d", info.day, info.month, info.year, info.hour,
                info.minute, info.second);
  lines.push_back(std::string("Дата и время сбора: ") + text);
  lines.push_back(std::string("Устройство: ") + info.fullDeviceName);
  std::snprintf(text, sizeof text, "Количество каналов устройства: %d", info.channelNumberDevice);
  lines.push_back(text);
  std::snprintf(text, sizeof text, "Количество каналов в файле: %d", info.channelNumberInFile);
  lines.push_back(text);
  std::snprintf(text, sizeof text, "Входной диапазон (при к.у.=1): %1.0fВ", info.maxInputRange);
  lines.push_back(text);
  std::string list = "Список каналов: ";
  // Caps the count taken from the description, so that c stays below kMaxChannels; a negative
  // count lists no channel.
  const int deviceChannels = std::min<int>(info.channelNumberDevice, QorInfoFile::kMaxChannels);
  for (int c = 0; c < deviceChannels; ++c) {
    // Skipped channels still advance c, so the list shows the device's own channel numbers,
    // starting at 0.
    if (info.used[c] == 0) continue;
    std::snprintf(text, sizeof text, "%d (к.у.=%d); ", c, info.gain[c]);
    list += text;
  }
  lines.push_back(list);
  return lines;
}

std::string RemainingTimeText(double seconds) {
  const double days = win32::SecondsToDays(seconds);
  // The hour part of the time as the pattern shows it (milliseconds rounded).
  const double dayPart = days - std::floor(days);
  // The hour is tested after rounding: a day part of 3599999.6 ms becomes 3600000 and takes the
  // hour pattern. The modulo turns a part that rounds up to a full day into 0.
  const long long ms = std::llround(dayPart * 86400000.0) % 86400000LL;
  return ms / 3600000 != 0 ? win32::FormatTime("hh.nn.ss", days) : win32::FormatTime("nn:ss", days);
}

// Only whether each text reads as a number matters; the parsed values are dropped and no range is
// checked here.
std::string StartFieldError(const StartFields& fields) {
  int integer = 0;
  double number = 0;
  if (!win32::TryStrToInt(fields.channels, integer)) {
    return "В поле \"Количество каналов\" должно быть введено целое число";
  }
  if (!win32::TryStrToFloat(fields.frequency, number)) {
    return "В поле \"Частота дискретизации\" должно быть введено число с плавающей точкой,\n"
           "целая и дробная части должны быть отделены запятой";
  }
  if (!win32::TryStrToInt(fields.dataBits, integer)) return "В поле \"Биты\" должно быть введено целое число";
  if (!win32::TryStrToInt(fields.firstBit, integer)) {
    return "В поле \"Первый значащий бит\" должно быть введено целое число";
  }
  for (const std::string& range : fields.ranges) {
    if (!win32::TryStrToFloat(range, number)) {
      return "В поле \"Входной диапазон\" должно быть введено число с плавающей точкой,\n"
             "целая и дробная части должны быть отделены запятой";
    }
  }
  return {};
}

}  // namespace converter
