// Playback of a recorded raw file: reading its 16-bit words, the block of
// them that is played, and their conversion into the codes the board gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/QorBuffers.h"

namespace generator {

struct GeneratorSettings;
struct GeneratorDeviceInfo;

// At most this many bytes of a file are read (524288 words).
inline constexpr std::size_t kMaxSignalFileBytes = 1048576;
// The two words an empty file plays.
inline constexpr std::int16_t kEmptyFileWord = 0x3FFF;

struct SignalFile {
  // The file's little-endian 16-bit words.
  std::vector<std::int16_t> samples;
  // The index of the last word (the file has lastIndex + 1 words); 0 when no
  // file is loaded.
  std::int32_t lastIndex = 0;
  // Different for every load, so that what was made of one file is not
  // taken for another.
  std::uint64_t generation = 0;
};

enum class LoadResult {
  kLoaded,
  kCannotOpen,  // missing, not a plain file, or locked by another program: nothing to say
  kNoMemory,    // the words cannot be held (text 207)
};

// Reads the file at `path` (not shared while it is read): its first
// kMaxSignalFileBytes bytes, an odd last byte dropped; a file shorter than 4
// bytes gives two words with the missing bytes 0, an empty file the pair
// 0x3FFF, 0x3FFF. Bytes are read until all are in or the file ends; words the
// file did not fill are 0. The stored block is brought towards the new file:
// a start past the last word moves 2 before it (not below 0) with size 2,
// and a block passing the last word is shortened. On a failure `file` is
// left empty with lastIndex 0 and the block is not touched.
LoadResult LoadSignalFile(const std::string& path, SignalFile& file, int& blockStart, int& blockSize);

// What the conversion of file words reads.
struct FileConversion {
  bool nonSigned = false;      // the words are unsigned: 0x8000 is added
  bool nullBits = false;       // the two low bits are cleared
  double offset = 0;           // volts added, as a share of the amplitude at the load
  double amplitudeAtLoad = 0;  // volts; 0 or less adds no offset
  bool operator==(const FileConversion&) const = default;
};
// The conversion the settings ask for, with the additional window's offset.
FileConversion FileConversionOf(const GeneratorSettings& settings, double offset, const GeneratorDeviceInfo& info);
// Converts `count` words of `source` into `destination`: sign, low bits,
// offset (saturating at the 16-bit range and keeping each word's own two low
// bits), and with `shift` an arithmetic shift right by 2. Nothing without
// source or destination.
void ConvertFileBlock(const std::int16_t* source, std::int16_t* destination, std::size_t count, bool shift,
                      const FileConversion& conversion);

// The words of the block that lie in the file: from blockStart (held within
// the file) at most blockSize of them, never past the last word.
struct BlockSpan {
  std::size_t start = 0;
  std::size_t count = 0;
};
BlockSpan PlaybackSpan(const SignalFile& file, int blockStart, int blockSize);
// The block's words converted for the board (no shift) into `output`,
// allocated to the block's length, which becomes its length. The buffer's
// error code when that fails (an empty block gives 0x0A0A0000), else 0.
std::uint32_t ConvertPlaybackBlock(const SignalFile& file, int blockStart, int blockSize,
                                   const FileConversion& conversion, QorBufferTypeS16& output);

// The whole file converted as the preview draws it (shifted right by 2),
// kept until the file or what the conversion reads changes.
class ConvertedFile {
 public:
  const std::vector<std::int16_t>& Words(const SignalFile& file, const FileConversion& conversion);
  // How many times the file was converted (for tests).
  std::uint64_t Conversions() const { return conversions_; }

 private:
  std::vector<std::int16_t> words_;
  std::uint64_t generation_ = 0;
  std::size_t count_ = 0;
  FileConversion conversion_;
  bool valid_ = false;
  std::uint64_t conversions_ = 0;
};

// The block picked with the mouse on the preview of a file whose last word is
// lastIndex.
struct PreviewPick {
  int cursorIndex = 0;  // the word under the pointer
  int pickedStart = 0;
  int pickedSize = 0;
};
// The left button puts the block's start under the pointer, the size kept
// where it fits (even, at least 2, at most the board's memory); at the last
// word the block is the last two words.
void PickBlockStart(PreviewPick& pick, int lastIndex, int memorySize);
// The right button puts the block's end under the pointer, the start kept
// where it fits; the size is even and at least 2.
void PickBlockEnd(PreviewPick& pick, int lastIndex);

// The setters of the block. Each does nothing and answers false when the
// whole-number part of x equals the stored value (x = -1 applies the stored
// value again); otherwise it keeps the block valid and answers true, so that
// the caller refreshes the labels, the preview markers and the restart.
// The start: a block passing the file's end is shortened to the end (even, at
// least 2); when even that does not fit, the start goes to 0, as it does
// when a block shorter than 2 words, raised to 2, would pass the end. A
// negative start is 0.
bool SetBlockStart(double x, int& blockStart, int& blockSize, int fileLastIndex);
// The size: the start moves back so that the block ends at the file's end
// (not below 0); the size is even, at least 2 and at most the board's memory;
// while a file is loaded it is also at most the file, and the start moves
// back again when a size made even or raised to 2 would pass the end.
bool SetBlockSize(double x, int& blockStart, int& blockSize, int fileLastIndex, int memorySize, bool fileLoaded);

}  // namespace generator
