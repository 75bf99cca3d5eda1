/*
 * Carries the description of a recording between a record in memory and a settings object that
 * writes or reads the file. Save and Load mirror each other: the same sections and keys pass
 * through both, so a key renamed in one must be renamed in the other. Both clear the caller's
 * settings object first, so whatever it held is lost. Texts leave the fixed arrays through Field
 * and return through CopyText, and the per-channel sections take their names from ChannelSection
 * in both directions.
 */
#include "sdk/QorInfoFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/WinString.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorErrors.h"

namespace {

constexpr const char* kInfo = "Info";
constexpr const char* kSignal = "Signal";
constexpr const char* kUndefined = "Undefined";

// Copies a loaded text into its array, cut at the last whole character that
// fits before the terminator.
template <std::size_t N>
void CopyText(char (&target)[N], const char* text) {
  // Null counts as an empty text. The cut leaves one byte for the terminator, so a 64-byte array
  // takes at most 63 bytes of text; bytes after the terminator keep their old contents.
  if (text == nullptr) text = "";
  const std::size_t length = win32::Utf8Cut(text, N - 1);
  std::memcpy(target, text, length);
  target[length] = '\0';
}

// A text field up to its terminator, or the whole array when a writer of the
// record left none.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// Taking the array by reference keeps sizeof at 32; a plain pointer parameter would give the
// pointer's size. Index 0 gives "Channel_0", index 31 "Channel_31".
void ChannelSection(char (&name)[32], int index) { std::snprintf(name, sizeof name, "Channel_%d", index); }

}  // namespace

// A new record describes one used channel of signed 2-byte samples whose 12 data bits start at bit
// 4, so they end at the top of the 16 (4 + 12). These values differ from the defaults Load uses
// for missing keys.
QorInfoFile::QorInfoFile()
    : application{},
      binaryFileOriginalPath{},
      year(0),
      month(0),
      day(0),
      hour(0),
      minute(0),
      second(0),
      fullDeviceName{},
      sampleSizeBytes(2),
      isSigned(1),
      analogDataBits(12),
      analogDataLSB(4),
      digitalDataBits(0),
      digitalDataLSB(0),
      samplingRatePerChannel(1.0),
      maxInputRange(1.0),
      channelNumberInFile(1),
      channelNumberDevice(1),
      used{},
      gain{} {
  used[0] = 1;
  std::fill(std::begin(gain), std::end(gain), std::uint16_t{1});
}

std::uint32_t QorInfoFile::Save(IQorSimpleConfig* settings, const char* fileName) const {
  if (settings == nullptr || fileName == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  settings->Clear();

  char dateTime[64];
  // Load ignores this combined text and takes the separate numbers written below. Day 5, month 3,
  // year 2024 at 9:07:02 gives "05.03.2024 - 09:07:02".
  std::snprintf(dateTime, sizeof dateTime, "%02d.%02d.%02d - %02d:%02d:%02d", day, month, year, hour, minute, second);
  settings->SetString(kInfo, "Application", Field(application).c_str());
  settings->SetString(kInfo, "BinaryFileOriginalPath", Field(binaryFileOriginalPath).c_str());
  settings->SetString(kInfo, "DateTime", dateTime);
  settings->SetString(kInfo, "FullDeviceName", Field(fullDeviceName).c_str());
  settings->SetInt(kInfo, "Year", year);
  settings->SetInt(kInfo, "Month", month);
  settings->SetInt(kInfo, "Day", day);
  settings->SetInt(kInfo, "Hour", hour);
  settings->SetInt(kInfo, "Minute", minute);
  settings->SetInt(kInfo, "Second", second);

  settings->SetInt(kSignal, "SampleSizeBytes", sampleSizeBytes);
  settings->SetBool(kSignal, "IsSigned", isSigned != 0);
  settings->SetInt(kSignal, "AnalogDataBits", analogDataBits);
  settings->SetInt(kSignal, "AnalogDataLSB", analogDataLSB);
  settings->SetInt(kSignal, "DigitalDataBits", digitalDataBits);
  settings->SetInt(kSignal, "DigitalDataLSB", digitalDataLSB);
  settings->SetDouble(kSignal, "SamplingRatePerChannel", samplingRatePerChannel);
  settings->SetDouble(kSignal, "MaxInputRange", maxInputRange);
  settings->SetInt(kSignal, "ChannelNumberInFile", channelNumberInFile);
  settings->SetInt(kSignal, "ChannelNumberDevice", channelNumberDevice);

  // The count is a byte and can exceed the 32 array entries, so the loop is capped while the
  // stored count is not: 40 is saved as 40, with sections 0 to 31.
  const int channels = std::min<int>(channelNumberDevice, kMaxChannels);
  for (int i = 0; i < channels; ++i) {
    char section[32];
    ChannelSection(section, i);
    settings->SetBool(section, "Used", used[i] != 0);
    settings->SetInt(section, "Gain", gain[i]);
  }
  return settings->Save(fileName);
}

std::uint32_t QorInfoFile::Load(IQorSimpleConfig* settings, const char* fileName) {
  if (settings == nullptr || fileName == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  // Keys left from earlier use could otherwise stand in for those the file lacks and hide the
  // defaults below.
  settings->Clear();
  settings->Load(fileName);  // an unreadable description leaves it empty: every key takes its default

  CopyText(application, settings->GetString(kInfo, "Application", kUndefined));
  CopyText(binaryFileOriginalPath, settings->GetString(kInfo, "BinaryFileOriginalPath", kUndefined));
  year = static_cast<std::uint16_t>(settings->GetInt(kInfo, "Year", 2014));
  // The casts keep only the low bits of the number: in an 8-bit field 258 becomes 2.
  month = static_cast<std::uint8_t>(settings->GetInt(kInfo, "Month", 1));
  day = static_cast<std::uint8_t>(settings->GetInt(kInfo, "Day", 1));
  hour = static_cast<std::uint8_t>(settings->GetInt(kInfo, "Hour", 0));
  minute = static_cast<std::uint8_t>(settings->GetInt(kInfo, "Minute", 0));
  second = static_cast<std::uint8_t>(settings->GetInt(kInfo, "Second", 0));
  CopyText(fullDeviceName, settings->GetString(kInfo, "FullDeviceName", kUndefined));

  sampleSizeBytes = static_cast<std::uint8_t>(settings->GetInt(kSignal, "SampleSizeBytes", 2));
  isSigned = settings->GetBool(kSignal, "IsSigned", true) ? 1 : 0;
  // Without these keys all 16 bits of a 2-byte sample count as analog data, starting at bit 0.
  analogDataBits = static_cast<std::uint8_t>(settings->GetInt(kSignal, "AnalogDataBits", 16));
  analogDataLSB = static_cast<std::uint8_t>(settings->GetInt(kSignal, "AnalogDataLSB", 0));
  digitalDataBits = static_cast<std::uint8_t>(settings->GetInt(kSignal, "DigitalDataBits", 0));
  digitalDataLSB = static_cast<std::uint8_t>(settings->GetInt(kSignal, "DigitalDataLSB", 0));
  samplingRatePerChannel = settings->GetDouble(kSignal, "SamplingRatePerChannel", 1000.0);
  maxInputRange = settings->GetDouble(kSignal, "MaxInputRange", 1.0);
  channelNumberInFile = static_cast<std::uint8_t>(settings->GetInt(kSignal, "ChannelNumberInFile", 1));
  channelNumberDevice = static_cast<std::uint8_t>(settings->GetInt(kSignal, "ChannelNumberDevice", 1));

  // Entries from this count upwards keep their previous values: with 2 channels, used[2] and
  // gain[2] onwards stay as they were.
  const int channels = std::min<int>(channelNumberDevice, kMaxChannels);
  for (int i = 0; i < channels; ++i) {
    char section[32];
    ChannelSection(section, i);
    // A channel without a section counts as used with gain 1, whereas the constructor marks only
    // channel 0.
    used[i] = settings->GetBool(section, "Used", true) ? 1 : 0;
    gain[i] = static_cast<std::uint16_t>(settings->GetInt(section, "Gain", 1));
  }
  return 0;
}
