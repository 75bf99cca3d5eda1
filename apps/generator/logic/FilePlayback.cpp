/*
 * Turns a recorded file into codes for the board or values for the preview. LoadSignalFile fills a
 * SignalFile and pulls the caller's block towards the new length; PlaybackSpan bounds that block,
 * ConvertPlaybackBlock converts just that part, and ConvertedFile keeps the whole file converted
 * for drawing. Both go through ConvertFileBlock, with the shift only for drawing. The picking
 * functions and setters are plain index arithmetic on the block and need only the last index, not
 * the words.
 */
#include "apps/generator/logic/FilePlayback.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinSync.h"

namespace generator {

namespace {

// Numbers the successful loads from 1, which leaves generation 0 to a SignalFile without a load.
// Atomic, so loads on two threads cannot get the same number.
std::atomic<std::uint64_t> loads{0};

// The bytes of `file` from its start into `bytes`, read until all are in or
// the file ends; the count read.
std::size_t ReadAll(HANDLE file, unsigned char* bytes, std::size_t wanted) {
  std::size_t done = 0;
  while (done < wanted) {
    DWORD got = 0;
    const BOOL ok = ReadFile(file, bytes + done, static_cast<DWORD>(wanted - done), &got, nullptr);
    done += got;
    if (!ok || got == 0) break;
  }
  return done;
}

}  // namespace

LoadResult LoadSignalFile(const std::string& path, SignalFile& file, int& blockStart, int& blockSize) {
  std::error_code ec;
  // Only plain files: opening a pipe or a device could wait for ever.
  const bool plain = !path.empty() && std::filesystem::is_regular_file(path, ec);
  HANDLE handle = plain ? CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                        : INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    file = SignalFile{};
    return LoadResult::kCannotOpen;
  }
  file = SignalFile{};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) size.QuadPart = 0;
  const std::size_t fileBytes = static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0));
  // n keeps an odd size and `bytes` drops the odd byte: a file of 7 bytes gives 6 bytes, 3 words
  // and lastIndex 7 / 2 - 1 = 2. The lower bound of 4 guarantees the two words that the empty-file
  // case writes.
  const std::size_t n = std::clamp<std::size_t>(fileBytes, 4, kMaxSignalFileBytes);
  const std::size_t bytes = n & ~static_cast<std::size_t>(1);
  std::vector<unsigned char> raw;
  try {
    raw.assign(bytes, 0);
    file.samples.assign(bytes / 2, 0);
  } catch (const std::bad_alloc&) {
    // The handle has no owning object, so this early return has to close it.
    CloseHandle(handle);
    file = SignalFile{};
    return LoadResult::kNoMemory;
  }
  if (fileBytes == 0) {
    file.samples[0] = kEmptyFileWord;
    file.samples[1] = kEmptyFileWord;
  } else {
    ReadAll(handle, raw.data(), std::min(bytes, fileBytes));
    for (std::size_t i = 0; i < file.samples.size(); ++i) {
      // Low byte first: 0x34 0x12 gives 0x1234, and 0x00 0x80 gives -32768.
      file.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8));
    }
  }
  CloseHandle(handle);
  file.lastIndex = static_cast<std::int32_t>(n / 2 - 1);
  file.generation = ++loads;
  if (blockStart > file.lastIndex) {
    blockStart = std::max(file.lastIndex - 2, 0);
    blockSize = 2;
  }
  if (static_cast<long long>(blockStart) + blockSize > file.lastIndex) blockSize = file.lastIndex - blockStart;
  return LoadResult::kLoaded;
}

FileConversion FileConversionOf(const GeneratorSettings& settings, double offset, const GeneratorDeviceInfo& info) {
  return {settings.NonSigned, settings.NullBits, offset, info.amplitudeAtLoad};
}

void ConvertFileBlock(const std::int16_t* source, std::int16_t* destination, std::size_t count, bool shift,
                      const FileConversion& c) {
  if (source == nullptr || destination == nullptr) return;
  const std::uint16_t mask = c.nullBits ? 0xFFFC : 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t w = static_cast<std::uint16_t>(source[i]);
    // The sum wraps at 16 bits, which maps unsigned codes to signed ones: 0x0000 becomes -32768
    // and 0xFFFF becomes 32767.
    if (c.nonSigned) w = static_cast<std::uint16_t>(w + 0x8000);
    destination[i] = static_cast<std::int16_t>(w & mask);
  }
  // No offset without an amplitude to measure it against.
  const bool offset = std::fabs(c.offset) >= std::numeric_limits<double>::epsilon() && c.amplitudeAtLoad > 0;
  // The offset in codes, one amplitude being 32768: 2.5 V at 5 V gives 16384. Infinity over
  // infinity gives NaN, which the next test drops.
  const double scaled = offset ? std::trunc(32768.0 * c.offset / c.amplitudeAtLoad) : 0.0;
  if (offset && !std::isnan(scaled)) {
    // Clamped while still a double, because converting a value outside the range of long is
    // undefined. The bound of 65536 already exceeds the whole 16-bit span, so larger offsets would
    // saturate to the same result.
    const long e = static_cast<long>(std::clamp(scaled, -65536.0, 65536.0));
    for (std::size_t i = 0; i < count; ++i) {
      const long w = destination[i];
      const long moved = std::clamp(w + e, -32768L, 32767L);
      // 20001 + 16384 saturates to 32767, is rounded down to 32764 and gets back the low bits 01
      // of 20001, giving 32765.
      destination[i] = static_cast<std::int16_t>((moved & ~3L) | (w & 3L));
    }
  }
  if (shift) {
    for (std::size_t i = 0; i < count; ++i) destination[i] = static_cast<std::int16_t>(destination[i] >> 2);
  }
}

BlockSpan PlaybackSpan(const SignalFile& file, int blockStart, int blockSize) {
  // The smaller length counts, because an unloaded file has lastIndex 0, which alone would mean
  // one word, but no samples. In ten words, start 8 with size 6 gives a count of 2.
  const long long words =
      std::min<long long>(static_cast<long long>(file.lastIndex) + 1, static_cast<long long>(file.samples.size()));
  const long long start = std::clamp<long long>(blockStart, 0, std::max(words, 0LL));
  const long long count = std::clamp<long long>(blockSize, 0, words - start);
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(count)};
}

std::uint32_t ConvertPlaybackBlock(const SignalFile& file, int blockStart, int blockSize, const FileConversion& c,
                                   QorBufferTypeS16& output) {
  const BlockSpan span = PlaybackSpan(file, blockStart, blockSize);
  const std::uint32_t r = output.Allocate(static_cast<std::uint32_t>(span.count));
  if (r != 0) return r;
  ConvertFileBlock(file.samples.data() + span.start, output.data, span.count, false, c);
  output.SetLength(static_cast<std::uint32_t>(span.count));
  return 0;
}

const std::vector<std::int16_t>& ConvertedFile::Words(const SignalFile& file, const FileConversion& conversion) {
  const std::size_t count = PlaybackSpan(file, 0, file.lastIndex + 1).count;
  // valid_ keeps the initial zero values from passing for a finished conversion of an unloaded
  // file. Callers get a reference to the member, so a later call can change the words they see.
  if (valid_ && generation_ == file.generation && count_ == count && conversion_ == conversion) return words_;
  words_.assign(count, 0);
  ConvertFileBlock(file.samples.data(), words_.data(), count, true, conversion);
  generation_ = file.generation;
  count_ = count;
  conversion_ = conversion;
  valid_ = true;
  ++conversions_;
  return words_;
}

namespace {
// n rounded down to even, 2 when that gives 0.
long long EvenOrTwo(long long n) {
  n &= ~1LL;
  return n == 0 ? 2 : n;
}
}  // namespace

void PickBlockStart(PreviewPick& pick, int lastIndex, int memorySize) {
  const long long n = lastIndex;
  if (pick.cursorIndex > n - 1) {
    pick.cursorIndex = static_cast<int>(n - 1);
    pick.pickedSize = 2;
    pick.pickedStart = static_cast<int>(n - 1);
  } else {
    if (static_cast<long long>(pick.pickedSize) + pick.cursorIndex > n + 1) {
      // With n = 9, cursor 5 and size 8 would pass the ten words; 5 remain, rounded down to 4. The
      // branch above took the cursors past n - 1, so at least 2 words remain here.
      pick.pickedSize = static_cast<int>(EvenOrTwo(n + 1 - pick.cursorIndex));
    }
    pick.pickedStart = pick.cursorIndex;
  }
  pick.pickedSize = std::min(pick.pickedSize, memorySize);
}

void PickBlockEnd(PreviewPick& pick, int lastIndex) {
  const long long n = lastIndex;
  // From start 2, a cursor at 7 gives 6 words; one at 6 gives 5, rounded down to 4. A cursor at or
  // before the start gives 2.
  const long long t =
      EvenOrTwo(pick.cursorIndex > pick.pickedStart ? static_cast<long long>(pick.cursorIndex) - pick.pickedStart + 1 : 2);
  if (pick.pickedStart + t > n + 1) pick.pickedStart = static_cast<int>(n + 1 - t);
  pick.pickedSize = static_cast<int>(t);
}

namespace {

// The frame of both setters: the whole-number part of x, or the stored value
// for -1; nothing when that equals the stored value.
bool NewBlockValue(double x, int stored, long long& value) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  if (t == stored) return false;
  // Clamped before the cast, since a huge typed number would make the conversion undefined; the
  // callers' sums then fit in long long.
  value = t == -1 ? stored : static_cast<long long>(std::clamp(t, -2147483648.0, 2147483647.0));
  return true;
}

}  // namespace

bool SetBlockStart(double x, int& blockStart, int& blockSize, int fileLastIndex) {
  long long start = 0;
  if (!NewBlockValue(x, blockStart, start)) return false;
  start = std::max(start, 0LL);
  long long size = blockSize;
  const long long words = static_cast<long long>(fileLastIndex) + 1;
  if (start + size > words) {
    // In ten words, start 7 with size 6 is cut to size 2. Start 9 leaves one word, the size is
    // held at 2, and the start falls back to 0.
    size = std::max(words - start, 2LL) & ~1LL;
    if (start + size > words) start = 0;
  }
  if (size < 2) {
    size = 2;
    // A block of fewer than 2 words left by a load: raised to 2 it may pass
    // the end like any other.
    if (start + size > words) start = 0;
  }
  blockStart = static_cast<int>(start);
  blockSize = static_cast<int>(std::min<long long>(size, std::numeric_limits<int>::max() - 1));
  return true;
}

bool SetBlockSize(double x, int& blockStart, int& blockSize, int fileLastIndex, int memorySize, bool fileLoaded) {
  long long size = 0;
  if (!NewBlockValue(x, blockSize, size)) return false;
  long long start = blockStart;
  const long long words = static_cast<long long>(fileLastIndex) + 1;
  // In ten words, start 4 with size 8 moves the start to 2.
  if (start + size > words) start = std::max(words - size, 0LL);
  if (fileLoaded) size = std::min(size, words);
  size &= ~1LL;
  size = std::max(size, 2LL);
  size = std::min<long long>(size, memorySize);
  // In ten words, start 9 with size 1 passes the first test, but raised to 2 it would end too far,
  // so the start becomes 8.
  if (fileLoaded && start + size > words) start = std::max(words - size, 0LL);
  blockStart = static_cast<int>(start);
  blockSize = static_cast<int>(size);
  return true;
}

}  // namespace generator
