// The conversion job block shared by the converter window and its worker, and
// how the window's options and a recording's description fill it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct QorInfoFile;

namespace converter {

constexpr std::uint32_t kMaxChannels = 32;

// What a conversion is told to do. The worker takes a copy when it starts.
struct ConversionSettings {
  std::string inputFileName;
  std::string outputFileName;  // or the pattern of the split files
  std::uint16_t wordBits = 16;
  std::uint16_t wordBytes = 2;
  std::uint32_t channelCount = 1;
  std::int32_t alignShift = 0;
  std::int32_t firstBit = 0;
  double samplePeriod = 0.001;
  bool isSigned = true;
  std::array<double, kMaxChannels> channelRange;
  bool writeHeader = true;
  bool writeFirstColumn = true;
  std::string firstColumnTitle;
  std::uint32_t firstColumnKind = 0;
  std::string columnDivider = ";";
  bool pointSeparator = false;
  bool splitFiles = false;
  std::uint64_t linesInFile = 10000;
  std::int32_t precision = 3;

  ConversionSettings() { channelRange.fill(10.0); }
};

// The program-wide job block: the settings the window fills and the progress
// the worker publishes. The window reads the published fields from its timer.
struct ConvertationParameters : ConversionSettings {
  std::atomic<bool> running{false};
  std::atomic<std::int32_t> progressPercent{0};
  std::atomic<double> remainingSeconds{0};
  std::atomic<std::uint64_t> fileIndex{0};
  std::atomic<std::uint64_t> rowsDone{0};

  ConversionSettings Settings() const { return *this; }
};

// The converter window's option values as the conversion takes them, already
// read from their fields.
struct ConverterOptions {
  std::string inputFile;
  std::string outputFile;
  int wordSizeIndex = 1;  // 0 "8 бит", 1 "16 бит", 2 "32 бита"; -1 none chosen
  int dataBits = 16;
  int firstBit = 0;
  bool isSigned = true;
  int channels = 1;
  double frequency = 1000.0;
  std::array<double, kMaxChannels> ranges;  // the range table, channel 0 first
  bool tableHeader = true;
  bool firstColumn = true;
  int firstColumnIndex = 0;
  std::string firstColumnTitle = "Отсчеты";
  std::string divider = ";";
  int precisionIndex = 3;
  int separatorIndex = 0;  // 0 comma, 1 point
  bool splitFiles = false;
  std::uint64_t linesValue = 10000;

  ConverterOptions() { ranges.fill(10.0); }
};

// Copies the options into the job block at the start of a conversion. A word
// size that is not chosen gives the word size 0, which the engine refuses.
void CopyOptionsToJob(const ConverterOptions& options, ConversionSettings& job);

// What a recording's description says about its samples.
struct RecordingDescription {
  unsigned sampleSizeBytes = 2;
  bool isSigned = true;
  unsigned analogDataBits = 16;
  unsigned analogDataLsb = 0;
  double samplingRatePerChannel = 1000.0;
  double maxInputRange = 1.0;
  unsigned channelNumberInFile = 1;
  unsigned channelNumberDevice = 1;
  std::array<bool, kMaxChannels> used{};
  std::array<unsigned, kMaxChannels> gain{};
};

// Takes the format, rate, channel count and ranges of a description into the
// options. A sample size of 0 leaves the word size as it was; a gain of 0
// counts as 1.
void ApplyDescription(const RecordingDescription& description, ConverterOptions& options);

// What a loaded description file says, as the options take it.
RecordingDescription DescriptionOf(const QorInfoFile& info);

}  // namespace converter
