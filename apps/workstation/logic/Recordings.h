// Recordings of the workstation: a raw sample file (".dat", frames of one
// signed 16-bit little-endian sample per recorded channel) and beside it its
// description (the data file's name followed by ".txt"). Saving a block on
// request or automatically, the names of automatic files, reading a
// recording back with the layout its description proposes, and the texts of
// the boxes. No widgets: the main window and the settings window call these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/workstation/logic/DeviceInformation.h"
#include "platform/win32/WinTypes.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorInfoFile.h"

class IQorSimpleConfig;

namespace vandrel {

// The texts of the recording boxes and status lines, by interface language
// (1 Russian, 2 German where there is one, else English).
enum class RecordingText {
  CannotOpen,      // "Can not open the file or its fomat is incorrect"
  CannotRead,      // "Couldn't read the data"
  ReadSuccessfully,  // "Data has been read succesfully" (empty for German)
  NoValidData,     // "Sorry. Can not proceed because of lack of the correct data."
  CannotSave,      // "Couldn't save the data"
  TooLarge,        // "The file is too large: at most 256 MB of data can be shown"
};
std::string RecordingMessage(RecordingText text, int language);

// The data file of a name the user chose: ".dat" is added unless the last
// four characters are exactly ".dat" (so "rec.DAT" gives "rec.DAT.dat").
std::string DataFileName(std::string_view chosen);
// The description beside a data file: its name followed by ".txt".
std::string DescriptionFileName(std::string_view dataFile);

// What a saved block's description is made of.
struct BlockDescription {
  std::string versionText;   // the program's version; application "Vandrel NX [version]"
  std::string dataFile;      // full name of the data file
  std::uint16_t year = 0;    // local time of the block's start
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::u16string deviceName;
  std::uint32_t dataBits = 16;
  double shownRate = 0.0;    // Hz, x2 or x4 in the double and quadro modes
  double inputRange = 1.0;   // volts
  std::uint32_t channelCount = 1;
  std::array<bool, kMaxChannels> selected{};
  std::array<std::uint32_t, kMaxChannels> gains{};
};
// Sets every field of the description of a saved block; texts are cut at a
// character boundary to their fields.
void FillDescription(QorInfoFile& info, const BlockDescription& block);

// The outcome of a save: the file that failed and the system's text.
struct SaveOutcome {
  bool ok = true;
  std::string file;         // the file that could not be written
  DWORD error = 0;          // the Windows error number, 0 when unknown
  std::u16string reason;    // the system's text (or the SDK's)
};
// The box or status text of a failed save: "Couldn't save the data" with the
// file name and the reason on lines of their own.
std::u16string SaveFailureText(const SaveOutcome& outcome, int language);

// A block saved under a name the user chose: the samples go to a temporary
// file in the same folder, which replaces the old file only when all was
// written; then the description (through `config`).
SaveOutcome SaveBlockAs(const std::string& dataFile, const std::int16_t* samples, std::size_t count,
                        const QorInfoFile& info, IQorSimpleConfig* config);
// A block saved automatically into the open data file (at its position: one
// file per block, or appended in "To one file" mode), then the description,
// which is written whole each time. Samples that cannot all be written are
// cut off again: the file keeps the blocks written before.
SaveOutcome SaveBlockToFile(HANDLE file, const std::string& dataFile, const std::int16_t* samples, std::size_t count,
                            const QorInfoFile& info, IQorSimpleConfig* config);

// The names of the next automatically saved block, from the name in the
// settings window's box. A name without its folder, name or extension gives
// the default "<data folder>/<year>_<mm>_<dd>/data_000000.dat" (shown in the
// box). One file per block: "data_%06d" with the counter in the box's
// folder, and the counter moves on; "To one file": the box's own name.
struct AutoSaveName {
  std::string editText;   // what the box shows afterwards
  std::string folder;     // created when missing (its last level only)
  std::string baseName;   // the data file without its extension
  std::string fileName;   // the data file
  std::uint32_t counter = 0;  // the counter afterwards
};
AutoSaveName NextAutoSaveName(std::string_view editText, std::string_view dataFolder, int year, int month, int day,
                              bool toOneFile, std::uint32_t counter);

// Reader of a data file in 16-bit words.
class CReadData {
 public:
  CReadData() = default;
  CReadData(const CReadData&) = delete;
  CReadData& operator=(const CReadData&) = delete;
  ~CReadData();

  // False when a file is open already; else opens an existing file for
  // reading (shared for reading) and tells whether it is open.
  bool Open(const std::string& fileName);
  // False when no file is open; else closes it and clears both flags.
  bool Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  bool SetMode(int mode);
  bool IsReady() const { return ready_; }
  // Reads up to `count` words into `buffer` and returns the words read; 0
  // when not open, not ready, without a buffer or with count 0. Reads on
  // until the count or the end of the file.
  std::uint64_t Read(std::int16_t* buffer, std::uint64_t count);
  // The file's size in bytes, 0 when not open.
  std::uint64_t GetSize() const;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool ready_ = false;
  bool second_ = false;
  int mode_ = 0;
};

// Reads a whole recording into the buffer: Ok with the words read, or the
// reason it cannot be shown.
// The largest data file the view takes (bytes): a larger one is refused before anything is
// read, so that the window never stalls on it.
inline constexpr std::uint64_t kMaxRecordingBytes = std::uint64_t{256} << 20;
enum class ReadStatus { Ok, CannotOpen, CannotRead, TooLarge };
// Only a regular file is read (a pipe or a device file cannot be opened as a recording).
ReadStatus ReadRecording(const std::string& fileName, QorBufferTypeS16& buffer, std::uint32_t* wordsRead);

// The largest description read (bytes); a real one holds a few kilobytes.
inline constexpr std::uint64_t kMaxDescriptionBytes = std::uint64_t{1} << 20;
// Whether the description `path` is read: a regular file of at most kMaxDescriptionBytes. Any
// other counts as missing (the description's defaults).
bool DescriptionReadable(const std::string& path);

// What the "Open Data" window proposes for a recording, from its description.
struct OpenDataProposal {
  int channels = 1;
  double rate = 1000.0;
  int bits = 16;
  int shift = 0;
  double range = 0.0;  // volts: the largest range / gain of the described channels
  bool isSigned = true;
};
// False for a description that cannot be read back (its sample size is not 2
// bytes, its bit count is 0, or its bits and LSB pass 16 bits); the proposal
// is then left alone.
bool ProposalFromDescription(const QorInfoFile& info, OpenDataProposal& proposal);

// The frames shown of `words` samples of `channels` channels (the words of
// an incomplete last frame stay unshown).
std::uint32_t RecordingFrames(std::uint32_t words, std::uint32_t channels);
// The codes as the program shows them: shifted left by 16 - bits - LSB
// (16-bit arithmetic) when bits + LSB is not 16, and offset codes made
// signed by adding 0x8000.
void ConvertRecordingSamples(std::int16_t* samples, std::size_t count, int bits, int lsb, bool isSigned);

}  // namespace vandrel
