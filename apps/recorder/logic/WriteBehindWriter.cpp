/*
 * Collects recorded frames in a memory buffer and passes them to the file in large writes, while
 * the live view reads ranges back from file and buffer together. `flushed` counts the bytes in the
 * file, `fill` those waiting in the buffer, and `written` the two together. CreateFiles needs the
 * frame size from Setup to round the limit; blocks then pass through Cut and Write until
 * CloseFiles ends the recording. Flush raises `sequence_` before and after it moves buffered
 * bytes, so that ReadBack can detect a copy that overlapped a flush and repeat it.
 */
#include "apps/recorder/logic/WriteBehindWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include <sys/resource.h>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/RecordingPaths.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorInfoFile.h"

namespace strommel {

namespace {

// Stands for the limit while no recording is open, and bounds the overflow test in ReadBack.
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// Copies a UTF-8 text into a fixed field, cut at a character boundary.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  // One byte is reserved for the terminator. If the cut falls on a UTF-8 continuation byte it
  // moves back to the character's start: "abé" (4 bytes) in a field of 4 starts at length 3 and
  // ends as "ab".
  std::size_t length = std::min(text.size(), N - 1);
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Deletes a recording file; only a plain file goes, as a name may stand for a
// device such as /dev/null.
void RemoveIfPlainFile(const std::string& name) {
  // With an error code, a missing or unreadable name gives false instead of an exception, and
  // nothing is deleted.
  std::error_code ec;
  if (std::filesystem::is_regular_file(name, ec)) DeleteFileW(win32::Utf8ToUtf16(name).c_str());
}

}  // namespace

// The buffer lives as long as the object, so Write, Flush and ReadBack use it without a null test.
T_MySwapClass::T_MySwapClass() : buffer(new std::byte[kBufferBytes]) {}

// The outcome is lost here; a caller that wants the errors calls CloseFiles first, after which
// this second call finds nothing left to save.
T_MySwapClass::~T_MySwapClass() { CloseFiles(); }

// `info` and `settings` are kept as plain pointers and used again by SaveDescription, so they must
// outlive CloseFiles.
bool T_MySwapClass::Setup(float samplingFrequency, std::uint32_t cutFactorRequested, std::uint32_t channels,
                          std::uint32_t bytesPerSample, bool cutMode, T_Data* data, IQorDevice* device,
                          QorInfoFile* info, IQorSimpleConfig* settings) {
  config = settings;
  infoFile = info;
  lastWriteError_ = 0;
  hitLargestFile_ = false;
  const bool lines = data != nullptr && data->board != nullptr && data->board->digitalInAnalog;
  analyser.Setup(data, device, lines, info);
  samplingRate = samplingFrequency;
  channelCount = channels;
  sampleSize = bytesPerSample;
  cutEnabled = cutMode;
  cutFactor = cutFactorRequested;
  // Both ways of having no cut mode end with factor 1 and `cutEnabled` false, so a factor of 0
  // never reaches the division in Cut.
  if (!cutEnabled) cutFactor = 1;
  if (cutFactor < 2) {
    cutFactor = 1;
    cutEnabled = false;
  }
  cutOutput.reset();
  cutOutputCapacity = 0;
  cutFill = 0;
  // Multiplied in 64 bits because Cut handles the group size in 32: 64-byte frames with a factor
  // of 100,000,000 need 6,400,000,000 bytes and are refused.
  const std::uint64_t groupBytes = std::uint64_t{FrameBytes()} * cutFactor;
  cutGroup.reset(groupBytes <= 0xFFFFFFFFu ? new (std::nothrow) std::byte[groupBytes] : nullptr);
  return cutGroup != nullptr;
}

// Input gathers in `cutGroup` until a group is complete, and then its first frame goes to the
// output. With 4-byte frames and factor 3, a group is 12 bytes: 20 bytes in give 4 out, and the
// other 8 wait in `cutGroup` for the next call.
bool T_MySwapClass::Cut(const void* data, std::uint32_t bytes, const void** out, std::uint32_t* outBytes) {
  if (!cutEnabled) {
    *out = data;
    *outBytes = bytes;
    return true;
  }
  *out = nullptr;
  *outBytes = 0;
  const std::uint32_t frame = FrameBytes();
  const std::uint32_t group = frame * cutFactor;
  // The extra frame covers a group begun in an earlier call. With 4-byte frames, factor 3 and 8
  // bytes waiting, 16 more bytes complete two groups and keep 8 bytes; 16 / 3 alone would allow 5,
  // with the frame it is 9.
  const std::uint64_t need = std::uint64_t{bytes} / cutFactor + frame;
  if (need > cutOutputCapacity) {
    // Sized once for the recording's buffers: only a larger buffer grows it.
    cutOutput.reset(new (std::nothrow) std::byte[need]);
    // A failed allocation leaves capacity 0, so the next call tries again.
    cutOutputCapacity = cutOutput != nullptr ? static_cast<std::uint32_t>(need) : 0;
    if (cutOutput == nullptr || cutGroup == nullptr) return false;
  }
  const std::byte* from = static_cast<const std::byte*>(data);
  std::uint32_t kept = 0;
  while (bytes > 0) {
    const std::uint32_t m = std::min(bytes, group - cutFill);
    std::memcpy(cutGroup.get() + cutFill, from, m);
    cutFill += m;
    from += m;
    bytes -= m;
    if (cutFill == group) {
      std::memcpy(cutOutput.get() + kept, cutGroup.get(), frame);
      kept += frame;
      cutFill = 0;
    }
  }
  *out = cutOutput.get();
  *outBytes = kept;
  return true;
}

// Nothing is released, as the next Cut reuses `cutOutput`; Setup or the destructor frees it.
void T_MySwapClass::FreeCut() {}

// With 8-byte frames, a file of 1003 bytes and 103 of them just written, 3 bytes are stray: the
// file is cut to 1000 and 3 returned. The cut never exceeds `done`, so bytes of earlier writes
// stay. If cutting fails, 0 is returned and the caller counts the bytes still in the file.
DWORD T_MySwapClass::PartialFrameBytes(std::uint64_t fileBytes, DWORD done) {
  const std::uint64_t frame = FrameBytes();
  if (frame == 0 || done == 0) return 0;
  const DWORD stray = static_cast<DWORD>(std::min<std::uint64_t>(fileBytes % frame, done));
  if (stray == 0 || writeHandles.empty()) return 0;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(fileBytes - stray);
  // SetEndOfFile cuts at the handle's current position, so the move comes first; the next write
  // then continues at the new end.
  if (!SetFilePointerEx(writeHandles[currentFile], at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(writeHandles[currentFile])) {
    return 0;
  }
  return stray;
}

// Writes out the whole buffer. If 603 of 1000 pending bytes arrive before an error, with 8-byte
// frames, 600 are counted and the remaining 400 move to the front of the buffer, where a later
// flush can take them up.
bool T_MySwapClass::Flush() {
  const std::uint32_t pending = fill.load(std::memory_order_relaxed);
  DWORD done = 0;
  const BOOL ok = WriteFile(writeHandles.empty() ? INVALID_HANDLE_VALUE : writeHandles[currentFile], buffer.get(),
                            pending, &done, nullptr);
  // Read at once, because the file calls in PartialFrameBytes may replace the thread's last error.
  const DWORD error = ok ? 0 : GetLastError();
  done = std::min<DWORD>(done, pending);
  // A write that stopped part way (a full disk, the largest file) leaves the
  // file at its last whole frame; the rest stays in the buffer.
  if (!ok) done -= PartialFrameBytes(flushed.load(std::memory_order_relaxed) + done, done);
  if (done > 0) fileWritten[currentFile] = true;
  // Bytes that left the buffer: the view's copies of it are no longer valid.
  sequence_.fetch_add(1, std::memory_order_acq_rel);
  // Source and destination can overlap, hence memmove.
  if (done < pending) std::memmove(buffer.get(), buffer.get() + done, pending - done);
  // Both counters change while the sequence is odd, so a reader that pairs a new `flushed` with an
  // old `fill` sees the change and retries.
  flushed.store(flushed.load(std::memory_order_relaxed) + done, std::memory_order_release);
  fill.store(pending - done, std::memory_order_release);
  sequence_.fetch_add(1, std::memory_order_release);
  if (!ok) {
    NoteWriteError(error, flushed.load(std::memory_order_relaxed), pending);
    return false;
  }
  return true;
}

// Separates a size limit from a disk that is really full, as both arrive as ERROR_DISK_FULL. With
// `maxFileSize` 4,294,967,295, a write of 1,000 bytes at 4,294,967,000 would end beyond it and
// counts as the largest file.
void T_MySwapClass::NoteWriteError(DWORD error, std::uint64_t fileBytes, std::uint64_t bytes) {
  bool largest = false;
  if (error == ERROR_DISK_FULL) {
    rlimit limit{};
    const std::uint64_t end = fileBytes + bytes;
    largest = (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && end > limit.rlim_cur) ||
              (maxFileSize != 0 && end > maxFileSize);
  }
  hitLargestFile_ = largest;
  // A failure without an error code still gets a nonzero one, since 0 in CloseOutcome means
  // success.
  lastWriteError_ = error != 0 ? error : ERROR_WRITE_FAULT;
}

int T_MySwapClass::Write(const void* data, std::uint32_t bytes) {
  const std::uint64_t before = written.load(std::memory_order_relaxed);
  bool clipped = false;
  std::uint64_t n = bytes;
  // With a limit of 1000 and 900 bytes written, a block of 200 is shortened to 100 and the call
  // returns 1.
  if (before + n > limit_) {
    n = limit_ > before ? limit_ - before : 0;
    clipped = true;
  }
  const std::uint32_t pending = fill.load(std::memory_order_relaxed);
  // Small blocks are only copied. With 3,000,000 bytes pending, a block of 200,000 would pass the
  // capacity of 3,145,728, so the buffer is flushed and the block goes straight to the file.
  if (pending + n < capacity) {
    std::memcpy(buffer.get() + pending, data, n);
    // Stored after the copy with release order, so a reader that sees the new count also sees the
    // bytes.
    fill.store(pending + static_cast<std::uint32_t>(n), std::memory_order_release);
    written.store(before + n, std::memory_order_release);
    if (n > 0) fileWritten[currentFile] = true;
    return clipped || before + n >= limit_ ? 1 : 0;
  }
  // Older bytes must reach the file first to keep the order; if that fails, nothing of this block
  // is counted.
  if (pending != 0 && !Flush()) return -1;
  if (n != 0) {
    DWORD done = 0;
    const BOOL ok = WriteFile(writeHandles.empty() ? INVALID_HANDLE_VALUE : writeHandles[currentFile], data,
                              static_cast<DWORD>(n), &done, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    done = std::min<DWORD>(done, static_cast<DWORD>(n));
    if (!ok) done -= PartialFrameBytes(before + done, done);
    if (done > 0) fileWritten[currentFile] = true;
    // The block bypassed the buffer, which is now empty, so both counters take the same value and
    // `sequence_` need not move.
    written.store(before + done, std::memory_order_release);
    flushed.store(before + done, std::memory_order_release);
    if (!ok) {
      NoteWriteError(error, before + done, n - done);
      return -1;
    }
  }
  return clipped ? 1 : 0;
}

// An allocation failure is not returned here; it shows as -2 from ReadBack.
void T_MySwapClass::SetViewFrames(std::uint32_t& frames) {
  frames = std::min(frames, kMaxViewFrames);
  viewFrames = frames;
  AllocViewBuffer();
}

// Uses the frame size of the moment, so it has to run again when Setup changes the format;
// `viewBufferBytes` keeps ReadBack within the old size until then.
bool T_MySwapClass::AllocViewBuffer() {
  const std::size_t bytes = std::size_t{viewFrames} * FrameBytes();
  viewBuffer.reset(new (std::nothrow) std::byte[bytes]);
  viewBufferBytes = viewBuffer != nullptr ? bytes : 0;
  return viewBuffer != nullptr;
}

// Takes the buffered part first, then the file part, then zeros. With 4-byte frames, 100 view
// frames, `firstFrame` 200, 1000 bytes flushed and 100 pending, the range starts at byte 800: 100
// bytes come from the buffer to view offset 200, 200 from the file to offset 0, and the last 100
// are zeroed.
int T_MySwapClass::ReadBack(const void** out, std::uint64_t firstFrame) {
  *out = nullptr;
  if (viewBuffer == nullptr) return -2;
  if (viewFrames == 0) return 0;
  const std::uint64_t frame = FrameBytes();
  const std::uint64_t want = std::min<std::uint64_t>(std::uint64_t{viewFrames} * frame, viewBufferBytes);
  std::byte* view = viewBuffer.get();
  *out = view;
  // A larger frame number would wrap in the multiplication and show data from an unrelated place.
  if (frame == 0 || firstFrame > kNoLimit / frame) {
    std::memset(view, 0, want);
    return 0;
  }
  const std::uint64_t P = firstFrame * frame;

  // The part in the buffer, copied between two readings of the sequence
  // count; a flush in between makes the copy invalid, and after a few
  // attempts that part is shown as zeros until the next repaint.
  std::uint64_t have = 0;  // bytes of the range that exist
  std::uint64_t fileEnd = 0;
  bool consistent = false;
  for (int attempt = 0; attempt < 4 && !consistent; ++attempt) {
    const std::uint32_t s1 = sequence_.load(std::memory_order_acquire);
    if ((s1 & 1) != 0) {
      std::this_thread::yield();
      continue;
    }
    const std::uint64_t f = flushed.load(std::memory_order_acquire);
    const std::uint64_t pending = fill.load(std::memory_order_acquire);
    const std::uint64_t end = f + pending;
    if (P >= end) {
      have = 0;
      consistent = true;
      break;
    }
    have = std::min(want, end - P);
    fileEnd = f;
    if (P + have > f) {
      const std::uint64_t from = std::max(P, f);
      std::memcpy(view + (from - P), buffer.get() + (from - f), P + have - from);
    }
    // Keeps the reads of the copy before the second look at the sequence; reordered, a torn copy
    // could pass as consistent.
    std::atomic_thread_fence(std::memory_order_acquire);
    consistent = sequence_.load(std::memory_order_relaxed) == s1;
  }
  if (!consistent && have > 0 && P + have > fileEnd) {
    const std::uint64_t from = std::max(P, fileEnd);
    std::memset(view + (from - P), 0, P + have - from);
  }
  if (have > 0 && P < fileEnd && !readHandles.empty() && Valid(readHandles[currentFile])) {
    // The part already in the file; a failed read shows what the view held.
    OVERLAPPED at{};
    // The offset is given in two 32-bit halves: byte 0x120000000 becomes Offset 0x20000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(P);
    at.OffsetHigh = static_cast<DWORD>(P >> 32);
    DWORD got = 0;
    ReadFile(readHandles[currentFile], view, static_cast<DWORD>(std::min(P + have, fileEnd) - P), &got, &at);
  }
  if (have < want) std::memset(view + have, 0, want - have);
  return 0;
}

// Neither flushes nor resets the byte counters, so a recording must end through CloseFiles before
// CreateFiles starts another.
void T_MySwapClass::CloseHandles() {
  for (std::vector<HANDLE>* list : {&readHandles, &writeHandles}) {
    for (HANDLE h : *list)
      if (Valid(h)) CloseHandle(h);
    list->clear();
  }
  fileCount = 0;
}

int T_MySwapClass::CreateFiles(const char* path, std::uint64_t largestFile, std::uint64_t limit) {
  sizeLimit = limit;
  maxFileSize = largestFile;
  if (path == nullptr || *path == '\0') return -2;
  if (largestFile == 0) return -1;
  CloseHandles();
  unlimited = limit == 0;
  const std::uint64_t frame = FrameBytes();
  // Rounded down to whole frames: 4,294,967,295 with 12-byte frames gives 4,294,967,292.
  const std::uint64_t cap = frame != 0 ? largestFile / frame * frame : largestFile;
  limit_ = unlimited ? cap : std::min(limit, cap);
  try {
    // The slots start out invalid, so CloseHandles can clean up whichever of the two opens failed.
    readHandles.assign(1, INVALID_HANDLE_VALUE);
    writeHandles.assign(1, INVALID_HANDLE_VALUE);
    fileCount = 1;
    currentFile = 0;
    const std::string full = CompletePath(path);
    if (CreateMissingLevels(full, PathRoot(full)) != 0) return -5;
    const std::u16string wide = win32::Utf8ToUtf16(full);
    // Each handle shares reading and writing, because both stay open on the same file.
    writeHandles[0] = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!Valid(writeHandles[0])) return -5;
    readHandles[0] = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!Valid(readHandles[0])) {
      // No half-made recording: the new empty file goes again.
      const DWORD error = GetLastError();
      CloseHandles();
      RemoveIfPlainFile(full);
      SetLastError(error);
      return -5;
    }
    fileNames.assign(1, full);
  } catch (const std::bad_alloc&) {
    // This also zeroes `channelCount`, so Setup has to run again before another attempt.
    CloseFiles();
    return -1;
  }
  return 0;
}

// The order matters: the flush precedes reading `flushed`, the description needs the names and
// channel count before they are cleared, and the handles close before an empty file is deleted.
// Bytes that the final flush could not write are dropped with the reset of `fill`.
CloseOutcome T_MySwapClass::CloseFiles() {
  CloseOutcome outcome;
  if (fill.load() != 0 && !writeHandles.empty() && Valid(writeHandles[currentFile])) {
    if (!Flush()) outcome.dataError = lastWriteError_.load();
  }
  outcome.fileBytes = flushed.load();
  outcome.descriptionError = SaveDescription();
  CloseHandles();
  for (std::size_t i = 0; i < fileNames.size() && i < std::size(fileWritten); ++i) {
    if (!fileWritten[i] && !fileNames[i].empty()) RemoveIfPlainFile(fileNames[i]);
    fileWritten[i] = false;
  }
  fileNames.clear();
  fill = 0;
  flushed = 0;
  written = 0;
  sizeLimit = 0;
  maxFileSize = 0;
  limit_ = kNoLimit;
  channelCount = 0;
  fileCount = 0;
  return outcome;
}

// Also returns 0 when there is nothing to describe, such as after CloseFiles has cleared the
// channel count.
std::uint32_t T_MySwapClass::SaveDescription() {
  if (channelCount.load() == 0 || infoFile == nullptr || currentFile >= fileNames.size() ||
      fileNames[currentFile].empty()) {
    return 0;
  }
  analyser.DescribeSampleFormat(*infoFile, sampleSize);
  CopyField(infoFile->binaryFileOriginalPath, fileNames[currentFile]);
  // The suffix is added to the full name, so run.bin gets run.bin.txt.
  return infoFile->Save(config, (fileNames[currentFile] + ".txt").c_str());
}

std::uint64_t T_MySwapClass::BytesWritten() const { return FrameBytes() != 0 ? written.load() : 0; }

void DescribeRecording(QorInfoFile& info, const std::string& deviceName, const SYSTEMTIME& start, double acceptedRate,
                       std::uint32_t cutFactor, double maxInputRange, int deviceChannels,
                       const std::int32_t (&channelActive)[32], std::int32_t (&channelGains)[32]) {
  CopyField(info.fullDeviceName, deviceName);
  info.year = start.wYear;
  info.month = static_cast<std::uint8_t>(start.wMonth);
  info.day = static_cast<std::uint8_t>(start.wDay);
  info.hour = static_cast<std::uint8_t>(start.wHour);
  info.minute = static_cast<std::uint8_t>(start.wMinute);
  info.second = static_cast<std::uint8_t>(start.wSecond);
  // An accepted rate of 1,000,000 with factor 4 is described as 250,000, the rate of the frames
  // kept in the file.
  info.samplingRatePerChannel = acceptedRate / (cutFactor > 1 ? cutFactor : 1);
  info.maxInputRange = maxInputRange;
  int recorded = 0;
  for (int i = 0; i < QorInfoFile::kMaxChannels; ++i) {
    // With 4 device channels and active entries 1, 0, 1, 0, channels 0 and 2 are used and the
    // count in the file is 2.
    const bool used = i < deviceChannels && channelActive[i] == 1;
    info.used[i] = used ? 1 : 0;
    if (!used) continue;
    ++recorded;
    if (channelGains[i] == 0) channelGains[i] = 1;
    info.gain[i] = static_cast<std::uint16_t>(channelGains[i] & 0xFFFF);
  }
  info.channelNumberInFile = static_cast<std::uint8_t>(recorded);
  // Clamped to the 8-bit field: 300 becomes 255 instead of wrapping to 44.
  info.channelNumberDevice = static_cast<std::uint8_t>(std::clamp(deviceChannels, 0, 255));
}

// Returned by value, so the name stays usable after CloseFiles clears the list.
std::string T_MySwapClass::CurrentFileName() const {
  return currentFile < fileNames.size() ? fileNames[currentFile] : std::string();
}

}  // namespace strommel
