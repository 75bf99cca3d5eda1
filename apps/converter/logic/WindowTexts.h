// What the converter window shows besides its option fields, without widgets:
// the size and row counts of the chosen file, the number of files a split
// conversion writes, the description's lines, the progress texts, the checks
// of the fields at the start of a conversion, and the window's file names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QorInfoFile;

namespace converter {

// The output name offered for an input, and the description read beside it.
std::string OutputNameFor(const std::string& input);
std::string DescriptionNameFor(const std::string& input);
// converter.cfg in the maker's folder of the application-data folder.
std::string ConfigurationFolder(const std::string& appData);
std::string ConfigurationPath(const std::string& appData);

// "#,##0" with a space between the thousands.
std::string CountText(std::uint64_t count);
// "500 Б" below 1024 bytes, else "1.5 КБ", "10.0 МБ" ... (always ".").
std::string SizeText(std::uint64_t bytes);

// The "О файле" lines of a file of `inputSize` bytes read as words of
// `wordBits` bits in `channels` channels (the channel field as typed).
struct FileInformation {
  std::uint64_t words = 0;
  std::uint64_t rows = 0;
  std::string text;
};
FileInformation DescribeFile(std::uint64_t inputSize, int wordBits, const std::string& channels);

// The files a split conversion writes: one more for a remainder.
std::uint64_t FileCount(std::uint64_t totalRows, std::uint64_t rowsPerFile);
// The file-count line: empty without a measured file.
std::string FileCountText(std::uint64_t inputSize, bool splitFiles, std::uint64_t fileCount);

// The "Дополнительная информация" lines of a description.
std::vector<std::string> DescriptionLines(const QorInfoFile& info);

// The remaining time as the status bar shows it: "hh.nn.ss" from an hour
// on, else "nn:ss" with the user's time separator.
std::string RemainingTimeText(double seconds);

// The fields a conversion checks before it starts, as typed.
struct StartFields {
  std::string channels;
  std::string frequency;
  std::string dataBits;
  std::string firstBit;
  std::vector<std::string> ranges;  // the range table's cells, channel 0 first
};
// The text of the first field that does not read as its number, in the order
// channels, frequency, data bits, first bit, the ranges of the channels;
// empty when every field reads.
std::string StartFieldError(const StartFields& fields);

}  // namespace converter
