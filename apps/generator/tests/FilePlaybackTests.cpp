// Playback files: loading, the conversion of their words, the block that is
// played and its setters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/generator/logic/FilePlayback.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinSync.h"
#include "tests/support/ScratchFolder.h"

namespace generator {
namespace {

class FilePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qortest::MakeScratchFolder("generator-playback");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { qortest::RemoveScratch(root_); }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string root_;
};

TEST_F(FilePlaybackTest, Loading) {
  struct Case {
    std::size_t bytes;
    std::int32_t lastIndex;
    int startBefore, sizeBefore, startAfter, sizeAfter;
  };
  const Case cases[] = {
      {0, 1, 5, 600, 0, 1},  // the empty file's pair; the setters make the size 2
      {1, 1, 0, 2, 0, 1},
      {3, 1, 0, 2, 0, 1},
      {4, 1, 0, 2, 0, 1},
      {1001, 499, 450, 100, 450, 49},  // an odd last byte is dropped
      {2000, 999, 1000, 600, 997, 2},  // a start past the last word
      {2000, 999, 100, 600, 100, 600},
      {1048577, 524287, 0, 2, 0, 2},  // cut to 1 MiB
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(c.bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::string path = Write("f" + std::to_string(c.bytes) + ".dat", bytes);
    SignalFile file;
    int start = c.startBefore, size = c.sizeBefore;
    ASSERT_EQ(LoadSignalFile(path, file, start, size), LoadResult::kLoaded) << c.bytes;
    EXPECT_EQ(file.lastIndex, c.lastIndex) << c.bytes;
    ASSERT_EQ(file.samples.size(), static_cast<std::size_t>(c.lastIndex) + 1) << c.bytes;
    EXPECT_EQ(start, c.startAfter) << c.bytes;
    EXPECT_EQ(size, c.sizeAfter) << c.bytes;
    // Little-endian words; bytes the file does not have are 0.
    for (std::size_t w = 0; w < file.samples.size(); ++w) {
      const unsigned lo = 2 * w < c.bytes ? bytes[2 * w] : 0;
      const unsigned hi = 2 * w + 1 < c.bytes ? bytes[2 * w + 1] : 0;
      const auto expected = static_cast<std::int16_t>(c.bytes == 0 ? 0x3FFF : lo | hi << 8);
      if (file.samples[w] != expected) {
        ADD_FAILURE() << c.bytes << " bytes: word " << w;
        break;
      }
    }
  }
}

TEST_F(FilePlaybackTest, FilesThatCannotBeRead) {
  SignalFile file;
  file.samples = {1, 2, 3, 4};
  file.lastIndex = 3;
  int start = 7, size = 9;
  EXPECT_EQ(LoadSignalFile(root_ + "/missing.dat", file, start, size), LoadResult::kCannotOpen);
  EXPECT_TRUE(file.samples.empty());
  EXPECT_EQ(file.lastIndex, 0);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(LoadSignalFile(root_, file, start, size), LoadResult::kCannotOpen);
  EXPECT_EQ(LoadSignalFile("", file, start, size), LoadResult::kCannotOpen);
  // A pipe is refused at once instead of waiting for a writer.
  const std::string fifo = root_ + "/pipe.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadSignalFile(fifo, file, start, size), LoadResult::kCannotOpen);
  // A file another program holds without sharing.
  const std::string locked = Write("locked.dat", {1, 2, 3, 4});
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LoadSignalFile(locked, file, start, size), LoadResult::kCannotOpen);
  CloseHandle(holder);
  EXPECT_EQ(LoadSignalFile(locked, file, start, size), LoadResult::kLoaded);
}

TEST(ConvertFileBlock, ConversionTable) {
  struct Case {
    std::uint16_t word;
    bool nonSigned, nullBits;
    double offset, amplitudeAtLoad;
    bool shift;
    std::uint16_t out;
  };
  const Case cases[] = {
      {0x0003, false, false, 0, 10, false, 0x0003},
      {0x0003, true, true, 0, 10, false, 0x8000},
      {0x0003, true, false, 0, 10, false, 0x8003},
      {0x1237, false, true, 0, 10, false, 0x1234},
      {0xFFFF, true, false, 0, 10, false, 0x7FFF},
      // An offset of 1 V at 10 V is 3276 codes; the word keeps its own two
      // low bits.
      {0x1001, false, false, 1.0, 10, false, 0x1CCD},
      {0x1001, false, false, -1.0, 10, false, 0x0335},
      // Saturating at the top and the bottom.
      {0x7FF1, false, false, 5.0, 10, false, 0x7FFD},
      {0x7FF0, false, true, 5.0, 10, false, 0x7FFC},
      {0x8002, false, false, -5.0, 10, false, 0x8002},
      {0x8005, false, false, -20.0, 10, false, 0x8001},
      // No offset without an amplitude at the load, nor for one below epsilon.
      {0x1001, false, false, 1.0, 0, false, 0x1001},
      {0x1001, false, false, 1.0, -10, false, 0x1001},
      {0x1001, false, false, 1e-17, 10, false, 0x1001},
      {0x1001, false, false, HUGE_VAL, HUGE_VAL, false, 0x1001},  // no measure at all
      {0x1001, false, false, HUGE_VAL, 10, false, 0x7FFD},
      // The preview's shift by 2 keeps the sign.
      {0x7FFF, false, false, 0, 10, true, 0x1FFF},
      {0x8000, false, false, 0, 10, true, 0xE000},
      {0x0003, true, true, 0, 10, true, 0xE000},
  };
  for (const Case& c : cases) {
    const auto in = static_cast<std::int16_t>(c.word);
    std::int16_t out = 0;
    ConvertFileBlock(&in, &out, 1, c.shift, {c.nonSigned, c.nullBits, c.offset, c.amplitudeAtLoad});
    EXPECT_EQ(static_cast<std::uint16_t>(out), c.out) << std::hex << c.word << " offset " << c.offset;
  }
  // Nothing without source or destination.
  std::int16_t w = 5;
  ConvertFileBlock(nullptr, &w, 1, true, {});
  ConvertFileBlock(&w, nullptr, 1, true, {});
  EXPECT_EQ(w, 5);
}

TEST(PlaybackBlock, NeverPassesTheEndOfTheFile) {
  SignalFile file;
  for (int i = 0; i < 1000; ++i) file.samples.push_back(static_cast<std::int16_t>(i * 4 + 1));
  file.lastIndex = 999;
  struct Case {
    int start, size;
    std::size_t spanStart, count;
  };
  const Case cases[] = {
      {0, 1000, 0, 1000}, {100, 600, 100, 600}, {600, 600, 600, 400}, {999, 2, 999, 1},
      {1200, 10, 1000, 0}, {-5, 10, 0, 10},     {0, -4, 0, 0},
  };
  for (const Case& c : cases) {
    const BlockSpan s = PlaybackSpan(file, c.start, c.size);
    EXPECT_EQ(s.start, c.spanStart) << c.start << " " << c.size;
    EXPECT_EQ(s.count, c.count) << c.start << " " << c.size;
  }
  QorBufferTypeS16 output(32);
  ASSERT_EQ(ConvertPlaybackBlock(file, 600, 600, {false, true, 0, 10}, output), 0u);
  ASSERT_EQ(output.Length(), 400u);
  EXPECT_EQ(output[0], 600 * 4);
  EXPECT_EQ(output[399], 999 * 4);
  EXPECT_EQ(ConvertPlaybackBlock(file, 1000, 2, {}, output), 0x0A0A0000u);
}

TEST(BlockSetters, KeepTheBlockInTheFile) {
  struct Case {
    bool size;  // SetBlockSize, else SetBlockStart
    double x;
    int start, blockSize, lastIndex, memory;
    bool loaded;
    bool applied;
    int startAfter, sizeAfter;
  };
  const Case cases[] = {
      // 1000 samples.
      {false, 700, 0, 600, 999, 262144, true, true, 700, 300},
      {false, 999, 0, 600, 999, 262144, true, true, 0, 2},
      {false, 700.9, 0, 600, 999, 262144, true, true, 700, 300},
      {false, 0.5, 0, 600, 999, 262144, true, false, 0, 600},   // the same whole number: nothing
      {false, -1, 300, 800, 999, 262144, true, true, 300, 700},  // -1 checks the stored block again
      {false, -7, 300, 100, 999, 262144, true, true, 0, 100},    // a negative start is 0
      // The short block a load can leave: 2 words that would pass the end.
      {false, -1, 999, 0, 999, 262144, true, true, 0, 2},
      {false, -1, 998, 1, 999, 262144, true, true, 998, 2},
      {true, 7, 0, 600, 999, 262144, true, true, 0, 6},
      {true, 1, 0, 600, 999, 262144, true, true, 0, 2},
      {true, 500, 700, 100, 999, 262144, true, true, 500, 500},
      {true, 600, 0, 100, 999, 262144, true, true, 0, 600},
      // Above the board's memory on a larger file.
      {true, 300000, 0, 100, 524287, 262144, true, true, 0, 262144},
      // A size kept from a larger file: at most the file, ending at its end.
      {true, 5000, 0, 100, 999, 262144, true, true, 0, 1000},
      {true, 5000, 0, 100, 1000, 262144, true, true, 0, 1000},  // 1001 samples: even
      {true, 1, 999, 100, 999, 262144, true, true, 998, 2},
      // No file loaded: the size is only even and within the memory.
      {true, 5000, 0, 100, 0, 262144, false, true, 0, 5000},
      {true, 100, 0, 100, 999, 262144, true, false, 0, 100},
  };
  for (const Case& c : cases) {
    int start = c.start, size = c.blockSize;
    const bool applied = c.size ? SetBlockSize(c.x, start, size, c.lastIndex, c.memory, c.loaded)
                                : SetBlockStart(c.x, start, size, c.lastIndex);
    SCOPED_TRACE(testing::Message() << (c.size ? "size " : "start ") << c.x);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(start, c.startAfter);
    EXPECT_EQ(size, c.sizeAfter);
  }
}

TEST_F(FilePlaybackTest, ThePreviewConvertsAgainOnlyWhenSomethingChanged) {
  std::vector<unsigned char> bytes(4000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 5);
  const std::string path = Write("preview.dat", bytes);
  SignalFile file;
  int start = 0, size = 2;
  ASSERT_EQ(LoadSignalFile(path, file, start, size), LoadResult::kLoaded);

  GeneratorSettings settings;
  GeneratorDeviceInfo info;
  info.amplitudeAtLoad = 10.0f;
  ConvertedFile preview;
  // Each picture equals a conversion made for it alone.
  const auto expect = [&](const FileConversion& c) {
    std::vector<std::int16_t> direct(file.samples.size());
    ConvertFileBlock(file.samples.data(), direct.data(), direct.size(), true, c);
    EXPECT_EQ(preview.Words(file, c), direct);
  };
  const FileConversion plain = FileConversionOf(settings, 0, info);
  expect(plain);
  expect(plain);
  EXPECT_EQ(preview.Conversions(), 1u);
  struct Step {
    bool nonSigned, nullBits;
    double offset, amplitude;
  };
  const Step steps[] = {{true, false, 0, 10}, {true, true, 0, 10}, {true, true, 1.5, 10}, {true, true, 1.5, 5}};
  std::uint64_t n = 1;
  for (const Step& st : steps) {
    settings.NonSigned = st.nonSigned;
    settings.NullBits = st.nullBits;
    info.amplitudeAtLoad = static_cast<float>(st.amplitude);
    const FileConversion c = FileConversionOf(settings, st.offset, info);
    expect(c);
    expect(c);
    EXPECT_EQ(preview.Conversions(), ++n);
  }
  // Loading the file again is another file.
  const FileConversion last = FileConversionOf(settings, 1.5, info);
  ASSERT_EQ(LoadSignalFile(path, file, start, size), LoadResult::kLoaded);
  expect(last);
  EXPECT_EQ(preview.Conversions(), n + 1);
  // A failed load leaves nothing to draw.
  EXPECT_EQ(LoadSignalFile(root_ + "/gone.dat", file, start, size), LoadResult::kCannotOpen);
  EXPECT_TRUE(preview.Words(file, last).empty());
}

TEST(PreviewPick, MouseButtonsPickTheBlock) {
  struct Case {
    bool left;
    int cursor, start, size, memory;
    int startAfter, sizeAfter, cursorAfter;
  };
  // A file of 1000 samples (last index 999).
  const Case cases[] = {
      {true, 950, 0, 100, 262144, 950, 50, 950},
      {true, 999, 0, 100, 262144, 998, 2, 998},
      {true, 998, 0, 100, 262144, 998, 2, 998},
      {true, 100, 0, 100, 262144, 100, 100, 100},
      {true, 100, 0, 900, 262144, 100, 900, 100},
      {true, 100, 0, 901, 262144, 100, 900, 100},
      {true, 10, 0, 600, 512, 10, 512, 10},  // the board's memory
      {false, 10, 0, 100, 0, 0, 10, 10},      // 11 rounded down to even
      {false, 5, 20, 100, 0, 20, 2, 5},       // left of the start
      {false, 20, 20, 100, 0, 20, 2, 20},
      {false, 999, 990, 100, 0, 990, 10, 999},
      {false, 999, 0, 100, 0, 0, 1000, 999},
  };
  for (const Case& c : cases) {
    PreviewPick pick{c.cursor, c.start, c.size};
    c.left ? PickBlockStart(pick, 999, c.memory) : PickBlockEnd(pick, 999);
    SCOPED_TRACE(testing::Message() << (c.left ? "left " : "right ") << c.cursor);
    EXPECT_EQ(pick.pickedStart, c.startAfter);
    EXPECT_EQ(pick.pickedSize, c.sizeAfter);
    EXPECT_EQ(pick.cursorIndex, c.cursorAfter);
  }
}

}  // namespace
}  // namespace generator
