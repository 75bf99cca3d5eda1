// Fuzz target of playback files: any bytes after a 24-byte head as a file,
// loaded, its block set from the head's numbers (typed and picked with the
// mouse) and converted. The words must follow the file's bytes, the block
// must stay inside the file and the board's memory, and every converted word
// must keep its own low bits.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/generator/logic/FilePlayback.h"

namespace {

using namespace generator;

std::string ScratchName() {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/qor-generator-fuzz-" + std::to_string(::getpid()) + ".dat";
}

template <typename T>
T Take(const std::uint8_t* data, std::size_t at) {
  T v;
  std::memcpy(&v, data + at, sizeof v);
  return v;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The block lies inside the file, is even and within the memory.
void CheckBlock(int start, int size, long long words, int memory) {
  Check(start >= 0);
  Check(size >= 2 && size % 2 == 0 && size <= memory);
  Check(start + static_cast<long long>(size) <= words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 24;
  if (size < kHead) return 0;
  static const std::string path = ScratchName();
  static const bool cleanup = [] {
    std::atexit([] { std::remove(path.c_str()); });
    return true;
  }();
  (void)cleanup;
  const std::size_t bytes = size - kHead;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + kHead, 1, bytes, f);
    std::fclose(f);
  } else {
    return 0;
  }

  const std::uint8_t flags = data[0];
  const FileConversion conversion{(flags & 1) != 0, (flags & 2) != 0, Take<double>(data, 1), Take<float>(data, 9)};
  int blockStart = Take<std::int32_t>(data, 13);
  int blockSize = Take<std::int32_t>(data, 17);
  const int memory = 2 * (1 + static_cast<int>((data[21] | data[22] << 8 | data[23] << 16) % 300000));

  SignalFile file;
  if (LoadSignalFile(path, file, blockStart, blockSize) != LoadResult::kLoaded) std::abort();
  const std::size_t read = std::min(bytes, kMaxSignalFileBytes) & ~std::size_t{1};
  const long long words = file.lastIndex + 1LL;
  Check(words == static_cast<long long>(std::max<std::size_t>(read, 4) / 2));
  Check(file.samples.size() == static_cast<std::size_t>(words));
  for (std::size_t w = 0; w < file.samples.size(); ++w) {
    const unsigned lo = 2 * w < bytes ? data[kHead + 2 * w] : 0;
    const unsigned hi = 2 * w + 1 < bytes ? data[kHead + 2 * w + 1] : 0;
    Check(static_cast<std::uint16_t>(file.samples[w]) == (bytes == 0 ? 0x3FFFu : (lo | hi << 8)));
  }

  // Typed: the start, then the size.
  SetBlockStart(Take<std::int32_t>(data, 13) / 3.0, blockStart, blockSize, file.lastIndex);
  Check(blockStart >= 0);
  SetBlockSize(Take<std::int32_t>(data, 17) * 0.75, blockStart, blockSize, file.lastIndex, memory, true);
  SetBlockSize(-1, blockStart, blockSize, file.lastIndex, memory, true);
  CheckBlock(blockStart, blockSize, words, memory);

  // Picked with the mouse, then through the same setters.
  PreviewPick pick{static_cast<int>(Take<std::uint32_t>(data, 13) % words), blockStart, blockSize};
  (flags & 4) ? PickBlockStart(pick, file.lastIndex, memory) : PickBlockEnd(pick, file.lastIndex);
  SetBlockStart(pick.pickedStart, blockStart, blockSize, file.lastIndex);
  SetBlockSize(pick.pickedSize, blockStart, blockSize, file.lastIndex, memory, true);
  CheckBlock(blockStart, blockSize, words, memory);

  QorBufferTypeS16 output(32);
  Check(ConvertPlaybackBlock(file, blockStart, blockSize, conversion, output) == 0);
  Check(output.Length() == static_cast<std::uint32_t>(blockSize));
  const std::uint16_t mask = conversion.nullBits ? 0xFFFC : 0xFFFF;
  const bool offset = std::fabs(conversion.offset) >= 2.220446049250313e-16 && conversion.amplitudeAtLoad > 0;
  for (int i = 0; i < blockSize; ++i) {
    std::uint16_t w = static_cast<std::uint16_t>(file.samples[blockStart + i]);
    if (conversion.nonSigned) w = static_cast<std::uint16_t>(w + 0x8000);
    w &= mask;
    const auto out = static_cast<std::uint16_t>(output[i]);
    Check((out & 3) == (w & 3));
    if (!offset) Check(out == w);
  }
  // The preview's copy is the whole file, shifted.
  ConvertedFile preview;
  const auto& shown = preview.Words(file, conversion);
  Check(shown.size() == file.samples.size());
  for (int i = 0; i < blockSize; ++i) Check(shown[blockStart + i] == static_cast<std::int16_t>(output[i] >> 2));
  return 0;
}
