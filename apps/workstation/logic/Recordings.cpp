/*
 * Saves sample blocks with their descriptions and reads recordings back. When saving,
 * FillDescription prepares the description, SaveBlockAs or SaveBlockToFile writes the samples, and
 * only then is the description written; a failure comes back as a SaveOutcome, which
 * SaveFailureText turns into a message. When reading, ReadRecording drives a CReadData to fill the
 * buffer, ProposalFromDescription supplies the layout, and RecordingFrames and
 * ConvertRecordingSamples turn the raw words into frames and signed codes. The save functions
 * depend on errno or the last error being picked up before another call changes it.
 */
#include "apps/workstation/logic/Recordings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "apps/workstation/logic/BlockProcessing.h"
#include "apps/workstation/logic/InitStructures.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorErrors.h"

namespace vandrel {

namespace {

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  // One byte is kept back for the terminator; Utf8Cut picks the length so that no character is
  // split.
  const std::size_t n = win32::Utf8Cut(text, N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

std::u16string SystemText(DWORD error) {
  char16_t text[1024];
  // An unknown error or one without a system text gives an empty string, which callers take as "no
  // reason available".
  if (error == 0 || GetSystemErrorDescriptionUTF16(static_cast<std::uint16_t>(error), text, 1024) != 0) return {};
  std::u16string s = text;
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r')) s.pop_back();
  return s;
}

SaveOutcome Failed(const std::string& file, DWORD error) {
  SaveOutcome o;
  o.ok = false;
  o.file = file;
  o.error = error;
  o.reason = SystemText(error);
  return o;
}

// The description, after the samples were written.
SaveOutcome SaveDescription(const std::string& dataFile, const QorInfoFile& info, IQorSimpleConfig* config) {
  const std::string name = DescriptionFileName(dataFile);
  // Cleared first, so that a value left by an earlier call is not reported as the cause.
  errno = 0;
  const std::uint32_t r = info.Save(config, name.c_str());
  if (r == 0) return {};
  // If Save fails without setting errno, the error number stays 0, the system text is empty, and
  // the SDK's own text for r is used instead.
  SaveOutcome o = Failed(name, errno != 0 ? WinErrorFromErrno(errno) : 0);
  if (o.reason.empty()) o.reason = ErrorText(r, 0);
  return o;
}

}  // namespace

std::string RecordingMessage(RecordingText text, int language) {
  const bool ru = language == 1;
  const bool de = language == 2;
  switch (text) {
    case RecordingText::CannotOpen:
      return ru ? "Не удаётся открыть файл, или он неправильного формата"
             : de ? "Ich kann nicht die Datei"
                  : "Can not open the file or its fomat is incorrect";
    case RecordingText::CannotRead:
      return ru ? "Не удалось считать данные" : de ? "Es gelang nicht, die Daten" : "Couldn't read the data";
    case RecordingText::ReadSuccessfully:
      return ru ? "Данные успешно считаны" : de ? "" : "Data has been read succesfully";
    case RecordingText::NoValidData:
      return ru ? "Извините, но в данный момент корректные данные отсутствуют"
             : de ? "Entschuldigen Sie, jetzt gibt es keine korrekte Daten"
                  : "Sorry. Can not proceed because of lack of the correct data.";
    case RecordingText::CannotSave:
      return ru ? "Не удалось сохранить данные" : "Couldn't save the data";
    case RecordingText::TooLarge:
      return ru ? "Файл слишком велик: показать можно не более 256 МБ данных"
                : "The file is too large: at most 256 MB of data can be shown";
  }
  return {};
}

std::string DataFileName(std::string_view chosen) {
  std::string name(chosen);
  // The length is tested first because size() - 4 would wrap around for a shorter name.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) name += ".dat";
  return name;
}

std::string DescriptionFileName(std::string_view dataFile) { return std::string(dataFile) + ".txt"; }

void FillDescription(QorInfoFile& info, const BlockDescription& b) {
  CopyText(info.application, "Vandrel NX [" + b.versionText + "]");
  CopyText(info.binaryFileOriginalPath, b.dataFile);
  info.year = b.year;
  info.month = b.month;
  info.day = b.day;
  info.hour = b.hour;
  info.minute = b.minute;
  info.second = b.second;
  CopyText(info.fullDeviceName, win32::Utf16ToUtf8(b.deviceName));
  info.sampleSizeBytes = 2;
  info.isSigned = 1;
  // Samples are described as left-aligned in 16 bits: 12 data bits give an LSB position of 4, 16
  // give 0. The cap at 16 keeps the subtraction from wrapping.
  const std::uint32_t bits = std::min<std::uint32_t>(b.dataBits, 16);
  info.analogDataBits = static_cast<std::uint8_t>(bits);
  info.analogDataLSB = static_cast<std::uint8_t>(16 - bits);
  info.digitalDataBits = 0;
  info.digitalDataLSB = 0;
  info.samplingRatePerChannel = b.shownRate;
  info.maxInputRange = b.inputRange;
  // Bounds the loop below to the size of the per-channel arrays.
  const std::uint32_t count = std::min(b.channelCount, kMaxChannels);
  info.channelNumberInFile = static_cast<std::uint8_t>(CountSelected(b.selected, count));
  info.channelNumberDevice = static_cast<std::uint8_t>(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    info.used[i] = b.selected[i] ? 1 : 0;
    // A channel that was not recorded gets gain 1; for the others only the low 16 bits of the gain
    // are stored.
    info.gain[i] = b.selected[i] ? static_cast<std::uint16_t>(b.gains[i] & 0xFFFFu) : 1;
  }
}

std::u16string SaveFailureText(const SaveOutcome& o, int language) {
  std::u16string text = win32::Utf8ToUtf16(RecordingMessage(RecordingText::CannotSave, language));
  if (!o.file.empty()) text += u"\n" + win32::Utf8ToUtf16(o.file);
  if (!o.reason.empty()) text += u"\n" + o.reason;
  return text;
}

SaveOutcome SaveBlockAs(const std::string& dataFile, const std::int16_t* samples, std::size_t count,
                        const QorInfoFile& info, IQorSimpleConfig* config) {
  const std::string_view bytes(reinterpret_cast<const char*>(samples), count * sizeof(std::int16_t));
  errno = 0;
  if (!win32::WriteFileReplacing(dataFile, bytes)) {
    // EIO stands in when the writer failed without setting errno, so that the failure still
    // carries a cause.
    return Failed(dataFile, WinErrorFromErrno(errno != 0 ? errno : EIO));
  }
  // A failure here does not undo the data file: the new samples stay, and the outcome names the
  // description as the file that failed.
  return SaveDescription(dataFile, info, config);
}

SaveOutcome SaveBlockToFile(HANDLE file, const std::string& dataFile, const std::int16_t* samples, std::size_t count,
                            const QorInfoFile& info, IQorSimpleConfig* config) {
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return Failed(dataFile, ERROR_INVALID_HANDLE);
  // Where the block begins: a block that is not written whole is cut off again, so the file
  // holds whole blocks only.
  LARGE_INTEGER start{};
  // If the position cannot be read, the block is still written, but a failed write is then not cut
  // off.
  const bool known = SetFilePointerEx(file, LARGE_INTEGER{}, &start, FILE_CURRENT) != FALSE;
  const auto* bytes = reinterpret_cast<const char*>(samples);
  std::size_t left = count * sizeof(std::int16_t);
  while (left > 0) {
    // WriteFile takes a 32-bit length, so a large block goes out in pieces of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 0x40000000u));
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr)) {
      // The error is taken before the cleanup, because the seek and the truncation can overwrite
      // the last error.
      const SaveOutcome failed = Failed(dataFile, GetLastError());
      if (known && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) SetEndOfFile(file);
      return failed;
    }
    bytes += chunk;
    left -= chunk;
  }
  return SaveDescription(dataFile, info, config);
}

AutoSaveName NextAutoSaveName(std::string_view editText, std::string_view dataFolder, int year, int month, int day,
                              bool toOneFile, std::uint32_t counter) {
  namespace fs = std::filesystem;
  AutoSaveName out;
  out.counter = counter;
  // Both "x.dat" and "/x.dat" are replaced by the default below: the first has no root, the second
  // no folder under the root.
  fs::path path{std::string(editText)};
  // A name needs its root, folder, name and extension.
  if (!path.has_root_directory() || !path.has_parent_path() || path.parent_path() == path.root_path() ||
      !path.has_stem() || !path.has_extension() || path.stem().string().empty()) {
    char day_folder[32];
    std::snprintf(day_folder, sizeof day_folder, "%d_%02d_%02d", year, month, day);
    path = fs::path(std::string(dataFolder)) / day_folder / "data_000000.dat";
  }
  const fs::path folder = path.parent_path();
  out.folder = folder.string();
  // Only the folder of the box's name is used here: "/rec/a/x.dat" with counter 7 gives
  // "/rec/a/data_000007.dat", and the counter becomes 8. Counters above six digits simply make
  // longer names.
  if (!toOneFile) {
    char name[32];
    std::snprintf(name, sizeof name, "data_%06u", static_cast<unsigned>(counter));
    out.baseName = (folder / name).string();
    out.fileName = out.baseName + ".dat";
    out.editText = out.fileName;
    out.counter = counter + 1;
  } else {
    // The name stays the same from block to block, so the counter is returned unchanged.
    out.baseName = (folder / path.stem()).string();
    out.fileName = path.string();
    out.editText = path.string();
  }
  return out;
}

CReadData::~CReadData() {
  if (IsOpen()) CloseHandle(file_);
}

bool CReadData::Open(const std::string& fileName) {
  // Opening over a held handle would lose it, so the caller must Close first.
  if (IsOpen()) return false;
  file_ = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  return IsOpen();
}

bool CReadData::Close() {
  if (!IsOpen()) return false;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  // After a Close, SetMode has to be called again before Read returns anything.
  ready_ = false;
  second_ = false;
  return true;
}

// Read refuses to work until this has been called. It may come before Open, as in ReadRecording,
// because Open leaves the flag alone.
bool CReadData::SetMode(int mode) {
  mode_ = mode;
  ready_ = true;
  return true;
}

std::uint64_t CReadData::Read(std::int16_t* buffer, std::uint64_t count) {
  if (!IsOpen() || !ready_ || buffer == nullptr || count == 0) return 0;
  auto* bytes = reinterpret_cast<char*>(buffer);
  std::uint64_t want = count * sizeof(std::int16_t);
  std::uint64_t got = 0;
  while (got < want) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(want - got, 0x40000000u));
    DWORD read = 0;
    // An error ends the loop just as the end of the file does, so the caller gets the words read
    // so far and cannot tell the two apart.
    if (!ReadFile(file_, bytes + got, chunk, &read, nullptr) || read == 0) break;
    got += read;
  }
  // An odd last byte is not counted: 7 bytes give 3 words.
  return got / sizeof(std::int16_t);
}

std::uint64_t CReadData::GetSize() const {
  if (!IsOpen()) return 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_, &size) || size.QuadPart < 0) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

ReadStatus ReadRecording(const std::string& fileName, QorBufferTypeS16& buffer, std::uint32_t* wordsRead) {
  // Set first, so that each failing return below reports 0 words.
  if (wordsRead != nullptr) *wordsRead = 0;
  // Opening a pipe would wait for a writer, and a device file never ends.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return ReadStatus::CannotOpen;
  CReadData reader;
  reader.SetMode(1);
  if (!reader.Open(fileName)) return ReadStatus::CannotOpen;
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (reader.GetSize() > kMaxRecordingBytes) {
    reader.Close();
    return ReadStatus::TooLarge;
  }
  const std::uint64_t words = reader.GetSize() / 2;
  // An empty file, or one of a single byte, has no words and counts as unreadable. The early
  // return needs no Close, as the reader's destructor closes the file.
  if (words == 0 || words > std::numeric_limits<std::uint32_t>::max() ||
      buffer.Allocate(static_cast<std::uint32_t>(words)) != 0) {
    return ReadStatus::CannotRead;
  }
  const std::uint64_t w = reader.Read(buffer.data, buffer.Capacity());
  if (!reader.Close() || w == 0) return ReadStatus::CannotRead;
  // The length follows what was really read, which may be less than the size asked for earlier if
  // the file shrank meanwhile.
  buffer.SetLength(static_cast<std::uint32_t>(w));
  if (wordsRead != nullptr) *wordsRead = static_cast<std::uint32_t>(w);
  return ReadStatus::Ok;
}

bool DescriptionReadable(const std::string& path) {
  // With an error_code the filesystem calls report a missing or unreadable path here instead of
  // throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return !ec && size <= kMaxDescriptionBytes;
}

bool ProposalFromDescription(const QorInfoFile& info, OpenDataProposal& p) {
  // Tested before the proposal is touched, so a refusal leaves it whole. 12 bits at LSB 4 pass, 12
  // bits at LSB 5 make 17 and fail.
  if (info.sampleSizeBytes != 2 || info.analogDataBits == 0 || info.analogDataBits + info.analogDataLSB > 16) {
    return false;
  }
  p.channels = info.channelNumberInFile;
  p.rate = info.samplingRatePerChannel;
  p.bits = info.analogDataBits;
  p.shift = info.analogDataLSB;
  p.isSigned = info.isSigned != 0;
  double range = 0.0;
  const int described = std::min<int>(info.channelNumberDevice, QorInfoFile::kMaxChannels);
  for (int i = 0; i < described; ++i) {
    // A gain of 0 would divide by zero, so that channel is left out. For a 10 V range with gains 2
    // and 10 the result is max(5, 1) = 5 V.
    if (info.gain[i] == 0) continue;
    range = std::max(range, info.maxInputRange / info.gain[i]);
  }
  p.range = range;
  return true;
}

// Integer division drops the incomplete frame: 10 words of 3 channels give 3 frames.
std::uint32_t RecordingFrames(std::uint32_t words, std::uint32_t channels) { return channels == 0 ? 0 : words / channels; }

void ConvertRecordingSamples(std::int16_t* samples, std::size_t count, int bits, int lsb, bool isSigned) {
  // 12 bits at LSB 0 give a shift of 4, so 0x0123 becomes 0x1230. Layouts that pass 16 bits give a
  // negative shift and are left as they are.
  const int shift = 16 - bits - lsb;
  if (bits + lsb != 16 && shift > 0 && shift < 16) {
    for (std::size_t i = 0; i < count; ++i) {
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i]) << shift);
    }
  }
  if (!isSigned) {
    for (std::size_t i = 0; i < count; ++i) {
      // This has to follow the shift: the 12-bit midpoint 0x0800 is first moved to 0x8000, and
      // adding 0x8000 wraps it to 0, while code 0 becomes -32768.
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i]) + 0x8000u);
    }
  }
}

}  // namespace vandrel
