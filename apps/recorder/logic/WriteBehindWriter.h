// The write-behind writer between the gathering thread and the recording
// file: it collects the kept data in one large buffer and writes it in large
// pieces, counts every byte in 64 bits, clips the recording at its size limit
// (and at the largest file of the file system), drops frames in cut mode, and
// reads the recent data back for the live view without disturbing the
// writing. It also creates the recording file and, when it is closed, writes
// its description beside it.
//
// Threads: Cut, FreeCut and Write run on the gathering thread; ReadBack, the
// accessors, SetViewFrames, Setup, CreateFiles and CloseFiles on the main
// thread (the last three while the gathering thread is not running). The
// counters are atomic; ReadBack takes a consistent range out of the buffer
// through a sequence count that the writer moves whenever buffered bytes
// leave the buffer, and holds no lock while it copies.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/recorder/logic/Analyser.h"
#include "platform/win32/WinTypes.h"

class IQorDevice;
class IQorSimpleConfig;
struct QorInfoFile;
struct SYSTEMTIME;

namespace strommel {

class T_Data;

// What closing a recording met; both zero when everything was written.
struct CloseOutcome {
  DWORD dataError = 0;                 // Windows error of the final write of the buffer
  std::uint32_t descriptionError = 0;  // settings library's error of the description's save
  std::uint64_t fileBytes = 0;         // bytes the data file holds after the final write
  bool Ok() const { return dataError == 0 && descriptionError == 0; }
};

class T_MySwapClass {
 public:
  static constexpr std::uint32_t kBufferBytes = 0x300000;
  static constexpr std::uint32_t kMaxViewFrames = 100000;

  T_MySwapClass();
  ~T_MySwapClass();
  T_MySwapClass(const T_MySwapClass&) = delete;
  T_MySwapClass& operator=(const T_MySwapClass&) = delete;

  // Prepares a recording: the analyser, the sample format and cut mode (a
  // factor below 2 switches it off). The digital-lines flag of the analyser
  // comes from the gathering object's board record. False when the cut group
  // cannot be allocated.
  bool Setup(float samplingFrequency, std::uint32_t cutFactorRequested, std::uint32_t channels,
             std::uint32_t bytesPerSample, bool cutMode, T_Data* data, IQorDevice* device, QorInfoFile* info,
             IQorSimpleConfig* settings);

  // Keeps the first frame of every cutFactor frames of the whole recording
  // (groups continue across calls); without cut mode the input is the output.
  // False (and no output) when the output cannot be allocated.
  bool Cut(const void* data, std::uint32_t bytes, const void** out, std::uint32_t* outBytes);
  // Ends the use of the last cut output (it is kept for the next call).
  void FreeCut();

  // 0 accepted, 1 accepted and the limit reached, -1 a file write failed
  // (LastWriteError tells why; the bytes that reached the file are counted).
  int Write(const void* data, std::uint32_t bytes);

  // Clamps the count to kMaxViewFrames (the caller's variable gets it) and
  // reallocates the view buffer.
  void SetViewFrames(std::uint32_t& frames);
  bool AllocViewBuffer();
  // The viewFrames frames from `firstFrame` on, zero-filled past the data:
  // 0, or -2 without a view buffer.
  int ReadBack(const void** out, std::uint64_t firstFrame);

  // Creates the missing folder levels and the file (replacing one of the same
  // name), with a second handle that reads back. 0; -1 the file system's
  // largest file is 0 or memory is missing; -2 no path; -5 a folder level or
  // the file cannot be made.
  int CreateFiles(const char* path, std::uint64_t largestFile, std::uint64_t limit);
  // Writes what is left in the buffer, saves the description, closes the
  // file (deleting it when nothing reached it) and resets the counts.
  CloseOutcome CloseFiles();

  // Bytes written so far; 0 when no recording is set up.
  std::uint64_t BytesWritten() const;
  // The current recording file's full name; empty when none.
  std::string CurrentFileName() const;
  DWORD LastWriteError() const { return lastWriteError_.load(); }
  // The last failed write would have taken the file beyond the largest size
  // the file system or the process allows (its error then reads as a full
  // disk).
  bool LastWriteHitLargestFile() const { return hitLargestFile_.load(); }
  // Saves the description of the current recording file beside it; the
  // settings library's error, 0 when saved. CloseFiles saves it again.
  std::uint32_t SaveDescription();
  // The bytes at which the recording ends: the size limit, or the largest
  // file of the file system in whole frames when that is smaller.
  std::uint64_t EffectiveLimit() const { return limit_; }

  std::uint32_t SampleSize() const { return sampleSize; }
  std::uint32_t ChannelCount() const { return channelCount.load(); }
  std::uint32_t CutFactor() const { return cutFactor; }
  bool CutEnabled() const { return cutEnabled; }
  float SamplingRate() const { return samplingRate; }
  std::uint32_t ViewFrames() const { return viewFrames; }
  bool Unlimited() const { return unlimited; }

  // The recording carries digital lines in its words (set by the gathering
  // thread before each write, read by the live view).
  std::atomic<bool> recordDigitalLines{false};
  T_Convert analyser;

 private:
  bool Flush();
  // After a write that stopped part way with the file at `fileBytes` bytes,
  // `done` of them written by it: cuts the file back to its last whole frame;
  // the bytes cut (0 when it ends with a whole frame or cannot be cut).
  DWORD PartialFrameBytes(std::uint64_t fileBytes, DWORD done);
  void CloseHandles();
  std::uint32_t FrameBytes() const { return channelCount.load() * sampleSize; }

  bool cutEnabled = false;
  std::unique_ptr<std::byte[]> cutGroup;
  std::unique_ptr<std::byte[]> cutOutput;
  std::uint32_t cutOutputCapacity = 0;
  std::uint32_t cutFill = 0;
  std::vector<HANDLE> readHandles;
  std::vector<HANDLE> writeHandles;
  std::vector<std::string> fileNames;
  bool fileWritten[100] = {};
  bool unlimited = false;
  std::uint32_t fileCount = 0;
  std::uint64_t sizeLimit = 0;
  std::atomic<std::uint64_t> written{0};
  std::uint32_t sampleSize = 0;
  std::atomic<std::uint32_t> channelCount{0};
  float samplingRate = 0.0f;
  std::uint32_t viewFrames = 0;
  std::unique_ptr<std::byte[]> viewBuffer;
  std::size_t viewBufferBytes = 0;
  std::uint64_t maxFileSize = 0;
  std::uint32_t currentFile = 0;
  std::unique_ptr<std::byte[]> buffer;
  std::uint32_t capacity = kBufferBytes;
  std::atomic<std::uint32_t> fill{0};
  std::atomic<std::uint64_t> flushed{0};
  IQorSimpleConfig* config = nullptr;
  QorInfoFile* infoFile = nullptr;
  std::uint32_t cutFactor = 1;

  std::uint64_t limit_ = ~std::uint64_t{0};
  // Odd while buffered bytes leave the buffer; ReadBack compares it before
  // and after its copy.
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<DWORD> lastWriteError_{0};
  std::atomic<bool> hitLargestFile_{false};

  // Notes a failed write of `bytes` bytes at `fileBytes` with `error`.
  void NoteWriteError(DWORD error, std::uint64_t fileBytes, std::uint64_t bytes);
};

// The recording's own part of its description, as the start of a recording
// fills it: the board's name, the start time, the rate the driver accepted
// (divided by the cut factor, 1 without cut mode), the input range, and the
// channels. Channel i below `deviceChannels` whose `channelActive` entry is 1
// is recorded: used, with its gain's low 16 bits (a gain of 0 becomes 1, in
// `channelGains` too); every other channel is marked unused and keeps its gain.
void DescribeRecording(QorInfoFile& info, const std::string& deviceName, const SYSTEMTIME& start, double acceptedRate,
                       std::uint32_t cutFactor, double maxInputRange, int deviceChannels,
                       const std::int32_t (&channelActive)[32], std::int32_t (&channelGains)[32]);

}  // namespace strommel
