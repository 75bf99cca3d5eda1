// The description of a recording: what is needed to read a raw sample file
// back, kept beside it as an INI file named after the data file with ".txt"
// appended, written and read through a settings object.
#pragma once

#include <cstdint>

class IQorSimpleConfig;

struct QorInfoFile {
  static constexpr int kMaxChannels = 32;

  char application[64];
  char binaryFileOriginalPath[512];
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  char fullDeviceName[512];
  std::uint8_t sampleSizeBytes;
  std::uint8_t isSigned;
  std::uint8_t analogDataBits;
  std::uint8_t analogDataLSB;
  std::uint8_t digitalDataBits;
  std::uint8_t digitalDataLSB;
  double samplingRatePerChannel;  // Hz
  double maxInputRange;           // volts
  std::uint8_t channelNumberInFile;
  std::uint8_t channelNumberDevice;
  std::uint8_t used[kMaxChannels];
  std::uint16_t gain[kMaxChannels];

  QorInfoFile();

  // Writes the description through `settings` (which is cleared first) to
  // `fileName`. 0, QOR_API_PARAMETER_ZEROADDRESS for a null argument, or the
  // settings object's error when the file could not be written.
  std::uint32_t Save(IQorSimpleConfig* settings, const char* fileName) const;
  // Reads the description; every key that is missing (or the whole file)
  // takes its loading default. 0, or QOR_API_PARAMETER_ZEROADDRESS for a null
  // argument (the record is then unchanged).
  std::uint32_t Load(IQorSimpleConfig* settings, const char* fileName);
};
