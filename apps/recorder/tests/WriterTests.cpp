// The write-behind writer: limits, the buffer's edges, cut mode, the view's
// read-back, the recording file and its description, and failing writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/RecordingPaths.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "libs/settings/QorSimpleConfig.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorInfoFile.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;
using test::Counting;
using test::ReadAll;

// Gives each test a fresh writer and a scratch folder. A test calls Prepare, then Open, then
// writes, and closes before it reads the file if bytes may still be in the buffer.
class WriterTest : public ::testing::Test {
 protected:
  // One recording of `channels` channels of `sampleSize` bytes.
  void Prepare(std::uint32_t channels = 1, std::uint32_t sampleSize = 2, std::uint32_t cut = 1) {
    // Cut mode is switched on only for a factor above 1. The writer gets the addresses of data,
    // info and settings, so a test can still change those objects after this call.
    ASSERT_TRUE(writer.Setup(1000.0f, cut, channels, sampleSize, cut > 1, &data, nullptr, &info, &settings));
  }
  // A limit of 0 means no size limit. The default largest file of 2^40 bytes is far above what the
  // tests write, so that by default only the limit can end a recording.
  int Open(std::uint64_t limit, std::uint64_t largest = 1ull << 40) {
    return writer.CreateFiles(path.c_str(), largest, limit);
  }
  template <class T>
  int WriteWords(const std::vector<T>& words) {
    // Write counts bytes, not words or frames.
    return writer.Write(words.data(), static_cast<std::uint32_t>(words.size() * sizeof(T)));
  }

  test::ScratchFolder folder;
  // Built from folder, so it has to be declared after it.
  std::string path = folder.File("rec.dat");
  T_Data data;
  QorInfoFile info;
  QorSimpleConfig settings;
  // Declared last, so it is destroyed before the objects whose addresses Setup gave it.
  T_MySwapClass writer;
};

TEST_F(WriterTest, SizeLimitClipsTheBlockThatReachesIt) {
  Prepare();
  ASSERT_EQ(Open(1000), 0);
  const auto words = Counting<std::uint16_t>(0, 600);  // 1200 bytes in two 600-byte blocks
  EXPECT_EQ(writer.Write(words.data(), 600), 0);
  // Only 400 of these 600 bytes fit under the limit of 1000. They are kept, and the result 1 says
  // that the recording has reached its end.
  EXPECT_EQ(writer.Write(words.data() + 300, 600), 1);
  EXPECT_EQ(writer.BytesWritten(), 1000u);
  EXPECT_TRUE(writer.CloseFiles().Ok());
  const std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), 1000u);
  EXPECT_EQ(std::memcmp(file.data(), words.data(), 1000), 0);
  EXPECT_EQ(writer.BytesWritten(), 0u) << "reads 0 once closed";
}

TEST_F(WriterTest, ClippedBlockThatDoesNotFitGoesBehindTheBuffer) {
  Prepare();
  // The limit lies 1000 bytes past one full buffer, so reaching it takes more than the buffer can
  // hold at once.
  const std::uint64_t limit = T_MySwapClass::kBufferBytes + 1000;
  ASSERT_EQ(Open(limit), 0);
  const auto words = Counting<std::uint16_t>(0, T_MySwapClass::kBufferBytes);
  EXPECT_EQ(writer.Write(words.data(), 2000), 0);
  // After 2000 bytes the limit leaves kBufferBytes - 1000, but the buffer has room for only
  // kBufferBytes - 2000. The clipped block therefore cannot be buffered, and the 2000 waiting
  // bytes must go out first to keep the order.
  EXPECT_EQ(writer.Write(words.data() + 1000, T_MySwapClass::kBufferBytes), 1);
  EXPECT_EQ(fs::file_size(path), limit) << "the buffer first, then the clipped part directly";
  writer.CloseFiles();
  const std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), limit);
  EXPECT_EQ(std::memcmp(file.data(), words.data(), limit), 0);
}

TEST_F(WriterTest, BlockOfExactlyTheRoomLeftGoesBehindTheBuffer) {
  Prepare();
  ASSERT_EQ(Open(0), 0);
  const auto words = Counting<std::uint16_t>(0, T_MySwapClass::kBufferBytes / 2);
  EXPECT_EQ(writer.Write(words.data(), 100), 0);
  EXPECT_EQ(fs::file_size(path), 0u);
  // A block stays in the buffer only if it is smaller than the room left. This one equals it, so
  // the 100 waiting bytes and the block both go to the file at once.
  EXPECT_EQ(writer.Write(words.data() + 50, T_MySwapClass::kBufferBytes - 100), 0);
  EXPECT_EQ(fs::file_size(path), T_MySwapClass::kBufferBytes) << "nothing is left in the buffer";
  EXPECT_TRUE(writer.Unlimited());
  writer.CloseFiles();
  EXPECT_EQ(ReadAll(path), std::string(reinterpret_cast<const char*>(words.data()), T_MySwapClass::kBufferBytes));
}

// Largest file of the file system in whole frames: 1000 bytes of 6-byte
// frames end at 996, as a size limit does.
TEST_F(WriterTest, FileSystemsLargestFileEndsTheRecordingLikeTheLimit) {
  Prepare(3, 2);
  ASSERT_EQ(writer.CreateFiles(path.c_str(), 1000, 0), 0);
  EXPECT_EQ(writer.EffectiveLimit(), 996u);
  const auto words = Counting<std::uint16_t>(0, 300);
  EXPECT_EQ(WriteWords(words), 0);
  // Each call brings 600 bytes, or 100 frames. The second is clipped to 396 bytes, so the file
  // ends on a whole frame at 166 x 6 = 996.
  EXPECT_EQ(WriteWords(words), 1);
  writer.CloseFiles();
  EXPECT_EQ(fs::file_size(path), 996u);
  Prepare(3, 2);
  ASSERT_EQ(writer.CreateFiles(path.c_str(), 1000, 600), 0);
  EXPECT_EQ(writer.EffectiveLimit(), 600u) << "the smaller of the two";
  // A largest file size of 0 is refused with -1 and an empty path with -2.
  EXPECT_EQ(writer.CreateFiles(path.c_str(), 0, 600), -1);
  EXPECT_EQ(writer.CreateFiles("", 1000, 0), -2);
}

// Cut factor 3, 2 channels of 2 bytes, buffers of 5 frames: frames 0, 3, 6,
// 9, ... of the whole recording, 1, 2, 2, 1, ... from the successive buffers.
TEST_F(WriterTest, CutModeKeepsTheFirstFrameOfEveryGroupAcrossBuffers) {
  Prepare(2, 2, 3);
  EXPECT_TRUE(writer.CutEnabled());
  std::vector<std::int64_t> kept;
  std::vector<std::size_t> perBuffer;
  for (std::uint32_t b = 0; b < 6; ++b) {
    std::vector<std::int16_t> frames(10);
    // Both channels carry the frame's number in the whole recording, so a kept frame shows where
    // it came from and whether its channels stayed together.
    for (int f = 0; f < 5; ++f) frames[f * 2] = frames[f * 2 + 1] = static_cast<std::int16_t>(b * 5 + f);
    const void* out = nullptr;
    std::uint32_t bytes = 0;
    // The result is read before FreeCut, which ends each round.
    ASSERT_TRUE(writer.Cut(frames.data(), 20, &out, &bytes));
    perBuffer.push_back(bytes / 4);
    const auto* words = static_cast<const std::int16_t*>(out);
    for (std::uint32_t i = 0; i < bytes / 2; i += 2) {
      EXPECT_EQ(words[i], words[i + 1]);
      kept.push_back(words[i]);
    }
    writer.FreeCut();
  }
  EXPECT_EQ(kept, (std::vector<std::int64_t>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
  // A group's first frame comes out only when the group is complete. Buffer 0 holds frames 0 to 4:
  // group 0-2 gives frame 0, and 3 and 4 wait. With buffer 1 that makes seven frames, giving 3 and
  // 6, and 9 waits. Buffer 2 completes the groups of 9 and 12 with nothing left over, and the
  // pattern repeats.
  EXPECT_EQ(perBuffer, (std::vector<std::size_t>{1, 2, 2, 1, 2, 2}));

  Prepare(2, 2, 1);
  EXPECT_FALSE(writer.CutEnabled());
  EXPECT_EQ(writer.CutFactor(), 1u);
  const std::int16_t frames[4] = {1, 2, 3, 4};
  const void* out = nullptr;
  std::uint32_t bytes = 0;
  ASSERT_TRUE(writer.Cut(frames, 8, &out, &bytes));
  // With factor 1 nothing is copied: the output is the caller's own buffer, so it lasts only as
  // long as that does.
  EXPECT_EQ(out, frames);
  EXPECT_EQ(bytes, 8u);
}

TEST_F(WriterTest, ViewFramesAreCapped) {
  Prepare(2, 2);
  std::uint32_t frames = 250000;
  // The count is passed by reference and comes back capped, so the caller must size its view by
  // the returned value and not by the one it asked for.
  writer.SetViewFrames(frames);
  EXPECT_EQ(frames, 100000u);
  EXPECT_EQ(writer.ViewFrames(), 100000u);
}

TEST_F(WriterTest, ReadBackZeroFillsPastTheDataAndJoinsFileAndBuffer) {
  Prepare(1, 4);
  std::uint32_t frames = 8;
  writer.SetViewFrames(frames);
  ASSERT_EQ(Open(0), 0);
  const void* out = nullptr;
  // Reading before anything is written succeeds and gives a full view of zeros.
  ASSERT_EQ(writer.ReadBack(&out, 0), 0);
  EXPECT_EQ(std::vector<std::uint32_t>(static_cast<const std::uint32_t*>(out),
                                       static_cast<const std::uint32_t*>(out) + 8),
            std::vector<std::uint32_t>(8, 0));

  // Frames 0 .. N-1 fill the buffer; N .. N+9 go to the file behind it, and
  // then N+10 .. N+19 stay in the buffer.
  const std::uint32_t n = T_MySwapClass::kBufferBytes / 4 - 1;
  ASSERT_EQ(WriteWords(Counting<std::uint32_t>(0, n)), 0);
  ASSERT_EQ(WriteWords(Counting<std::uint32_t>(n, 10)), 0);
  ASSERT_EQ(WriteWords(Counting<std::uint32_t>(n + 10, 10)), 0);
  // The first two blocks are in the file and the third is only in the buffer. The reads below
  // depend on this split.
  ASSERT_EQ(fs::file_size(path), std::uint64_t{n + 10} * 4);
  // Frames n+6 to n+9 come from the file and n+10 to n+13 from the buffer.
  ASSERT_EQ(writer.ReadBack(&out, n + 6), 0);
  const auto* view = static_cast<const std::uint32_t*>(out);
  EXPECT_EQ(std::vector<std::uint32_t>(view, view + 8), Counting<std::uint32_t>(n + 6, 8)) << "straddles the flush";
  // Only four frames exist from here on, so the other half of the view is filled with zeros.
  ASSERT_EQ(writer.ReadBack(&out, n + 16), 0);
  view = static_cast<const std::uint32_t*>(out);
  EXPECT_EQ(std::vector<std::uint32_t>(view, view + 8),
            (std::vector<std::uint32_t>{n + 16, n + 17, n + 18, n + 19, 0, 0, 0, 0}));
  ASSERT_EQ(writer.ReadBack(&out, 1000), 0);
  EXPECT_EQ(static_cast<const std::uint32_t*>(out)[0], 1000u) << "from the file alone";
  // The first frame past the end of the data: the read still succeeds, with zeros.
  ASSERT_EQ(writer.ReadBack(&out, n + 20), 0);
  EXPECT_EQ(static_cast<const std::uint32_t*>(out)[0], 0u);
}

// The gathering thread writes frames numbered from 0 (4 bytes, 2 channels)
// while the main thread reads back: every frame seen is its own number or a
// zero-filled frame, never a mix of two places.
TEST_F(WriterTest, ReaderOnAnotherThreadNeverSeesATornRange) {
  Prepare(2, 4);
  std::uint32_t frames = 4096;
  writer.SetViewFrames(frames);
  ASSERT_EQ(Open(0), 0);
  constexpr std::uint32_t kBlockFrames = 3000, kBlocks = 400;
  std::atomic<std::uint64_t> done{0};
  std::thread gatherer([&] {
    std::vector<std::uint32_t> block(kBlockFrames * 2);
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      // Both channels get the same number, so a frame put together from two different places shows
      // up as two unequal words.
      for (std::uint32_t f = 0; f < kBlockFrames; ++f) block[f * 2] = block[f * 2 + 1] = b * kBlockFrames + f;
      ASSERT_EQ(writer.Write(block.data(), kBlockFrames * 8), 0);
      // Set only after Write has returned, so the frames below done have been handed over in full.
      done = std::uint64_t{b + 1} * kBlockFrames;
    }
  });
  std::uint64_t checks = 0;
  while (done.load() < std::uint64_t{kBlocks} * kBlockFrames) {
    // The view starts 2000 frames behind the last finished block and is 4096 long, so it reaches
    // into the block that may be being written at that moment.
    const std::uint64_t first = done.load() > 2000 ? done.load() - 2000 : 0;
    const void* out = nullptr;
    ASSERT_EQ(writer.ReadBack(&out, first), 0);
    const auto* view = static_cast<const std::uint32_t*>(out);
    for (std::uint32_t f = 0; f < frames; ++f) {
      const std::uint32_t a = view[f * 2], b = view[f * 2 + 1];
      ASSERT_EQ(a, b) << "frame " << first + f;
      // Zero stands for a frame that had not arrived yet. Frame 0 itself also holds 0 and passes
      // unchecked here.
      if (a != 0) {
        ASSERT_EQ(a, first + f);
      }
    }
    ++checks;
  }
  gatherer.join();
  // Without this the test could pass with no read made while the gatherer was running.
  EXPECT_GT(checks, 0u);
}

TEST_F(WriterTest, MissingLevelsAreCreatedAndARelativePathCompleted) {
  Prepare();
  path = folder.File("new/deeper/rec.dat");
  ASSERT_EQ(Open(0), 0);
  EXPECT_TRUE(fs::is_directory(folder.File("new/deeper")));
  EXPECT_EQ(writer.CurrentFileName(), path);
  writer.CloseFiles();

  const fs::path before = fs::current_path();
  fs::current_path(folder.Path());
  Prepare();
  // The relative name is completed from the current directory, here the scratch folder, and
  // CurrentFileName gives the full path.
  const int result = writer.CreateFiles("dir/f.dat", 1ull << 40, 0);
  const std::string name = writer.CurrentFileName();
  writer.CloseFiles();
  // The current directory belongs to the whole process, so it is put back before the results are
  // checked.
  fs::current_path(before);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(name, folder.File("dir/f.dat"));
  EXPECT_TRUE(fs::is_directory(folder.File("dir")));

  // A level that is a file cannot be made.
  std::ofstream(folder.File("plain")) << "x";
  path = folder.File("plain/rec.dat");
  // The parent "plain" is a regular file, so no directory can be made there. The writer reports -5
  // and keeps no file name.
  EXPECT_EQ(Open(0), -5);
  EXPECT_TRUE(writer.CurrentFileName().empty());
}

TEST_F(WriterTest, RecordingWithoutDataLeavesOnlyItsDescription) {
  Prepare();
  ASSERT_EQ(Open(0), 0);
  EXPECT_TRUE(fs::exists(path));
  // Closing removes a data file that received no bytes, but the description is still written and
  // no error is reported.
  EXPECT_TRUE(writer.CloseFiles().Ok());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".txt"));
}

// Every key of the description from its source: the recording start's part
// (DescribeRecording), the writer's sample format and the file's name.
TEST_F(WriterTest, DescriptionKeysComeFromTheirSources) {
  test::AnsweringDevice board;
  // 14 analog bits in a 16-bit sample leave two bits for digital lines. The expected description
  // has the lines in bits 0 and 1 and the analog code from bit 2 up.
  board.u32[QOR_GET_DEVICE_DATA_BITS] = 14;
  board.u32[QOR_GET_DEVICE_DATA_SIGNED] = 0;
  T_Board record;
  record.digitalInAnalog = true;
  data.board = &record;
  std::snprintf(info.application, sizeof info.application, "Strommel NX [1.0]");
  ASSERT_TRUE(writer.Setup(1000.0f, 4, 2, 2, true, &data, &board, &info, &settings));
  ASSERT_EQ(Open(0), 0);
  std::int32_t active[32] = {};
  std::int32_t gains[32] = {};
  active[1] = active[5] = 1;
  gains[1] = 0x10008;  // low 16 bits only
  gains[5] = 0;        // becomes 1
  gains[7] = 4;        // not recorded: kept
  info.gain[7] = 9;
  // SYSTEMTIME has the weekday between month and day: 4 is the weekday and 17 the day.
  const SYSTEMTIME start{2026, 12, 4, 17, 9, 5, 7, 0};
  DescribeRecording(info, "QSB-TEST board", start, 50000.0, 4, 5.0, 8, active, gains);
  // The correction of gain 0 to 1 is also written back into the caller's array.
  EXPECT_EQ(gains[5], 1);
  writer.recordDigitalLines = true;
  writer.analyser.useDigitalLines = true;
  const auto words = Counting<std::uint16_t>(0, 8);
  ASSERT_EQ(WriteWords(words), 0);
  ASSERT_TRUE(writer.CloseFiles().Ok());

  QorSimpleConfig reader;
  ASSERT_EQ(reader.Load((path + ".txt").c_str()), 0u);
  auto text = [&](const char* section, const char* key) { return std::string(reader.GetString(section, key, "?")); };
  EXPECT_EQ(text("Info", "Application"), "Strommel NX [1.0]");
  EXPECT_EQ(text("Info", "BinaryFileOriginalPath"), path);
  EXPECT_EQ(text("Info", "DateTime"), "17.12.2026 - 09:05:07");
  EXPECT_EQ(text("Info", "FullDeviceName"), "QSB-TEST board");
  EXPECT_EQ(reader.GetInt("Info", "Year", 0), 2026);
  EXPECT_EQ(reader.GetInt("Signal", "SampleSizeBytes", 0), 2);
  // The fallback is the opposite of the expected value, so a missing key fails the check. The
  // fallback 9 for DigitalDataLSB does the same.
  EXPECT_FALSE(reader.GetBool("Signal", "IsSigned", true));
  EXPECT_EQ(reader.GetInt("Signal", "AnalogDataBits", 0), 14);
  EXPECT_EQ(reader.GetInt("Signal", "AnalogDataLSB", 0), 2);
  EXPECT_EQ(reader.GetInt("Signal", "DigitalDataBits", 0), 2);
  EXPECT_EQ(reader.GetInt("Signal", "DigitalDataLSB", 9), 0);
  // The rate per channel is the one after cutting: 50000 / 4.
  EXPECT_EQ(reader.GetDouble("Signal", "SamplingRatePerChannel", 0), 12500.0);
  EXPECT_EQ(reader.GetDouble("Signal", "MaxInputRange", 0), 5.0);
  EXPECT_EQ(reader.GetInt("Signal", "ChannelNumberInFile", 0), 2);
  EXPECT_EQ(reader.GetInt("Signal", "ChannelNumberDevice", 0), 8);
  for (int i = 0; i < 8; ++i) {
    const std::string section = "Channel_" + std::to_string(i);
    EXPECT_EQ(reader.GetBool(section.c_str(), "Used", false), i == 1 || i == 5) << section;
  }
  // Only the low 16 bits of 0x10008 count, which leaves 8.
  EXPECT_EQ(reader.GetInt("Channel_1", "Gain", 0), 8);
  EXPECT_EQ(reader.GetInt("Channel_5", "Gain", 0), 1);
  // Channel 7 is not recorded, so the 9 already in info stays and the 4 in gains is ignored.
  EXPECT_EQ(reader.GetInt("Channel_7", "Gain", 0), 9);
}

TEST_F(WriterTest, SecondRecordingWithFewerChannelsMarksTheOthersUnused) {
  std::int32_t active[32] = {1, 1, 1, 1};
  std::int32_t gains[32] = {1, 2, 4, 8};
  const SYSTEMTIME start{};
  DescribeRecording(info, "board", start, 1000.0, 1, 10.0, 4, active, gains);
  EXPECT_EQ(info.channelNumberInFile, 4);
  active[2] = active[3] = 0;
  // The same info is filled a second time, so flags left over from the first recording have to be
  // cleared and the channel count worked out afresh.
  DescribeRecording(info, "board", start, 1000.0, 1, 10.0, 4, active, gains);
  EXPECT_EQ(info.channelNumberInFile, 2);
  EXPECT_EQ(std::vector<int>(info.used, info.used + 4), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(info.gain[3], 8) << "an unused channel keeps its gain";
}

// Write failures: a file-size limit cuts a flush short; the bytes that did
// not reach the file stay buffered at their place and reach it when closing
// after the limit is lifted, so nothing is lost or repeated.
class FailingWriteTest : public WriterTest {
 protected:
  void SetUp() override { ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0); }
  // The limit applies to the whole process. Left in place, it would also cut short the files of
  // later tests.
  void TearDown() override { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  void LimitFileSize(rlim_t bytes) {
    rlimit l = saved_;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again.
    l.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
  }
  void Unlimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  rlimit saved_{};
};

TEST_F(FailingWriteTest, ShortFlushLosesAndRepeatsNothing) {
  Prepare(1, 4);
  ASSERT_EQ(Open(0), 0);
  const auto words = Counting<std::uint32_t>(0, T_MySwapClass::kBufferBytes / 2);
  // Everything stays in the buffer with 4 bytes of room left, so no file write happens before the
  // limit is set.
  ASSERT_EQ(writer.Write(words.data(), T_MySwapClass::kBufferBytes - 4), 0);
  LimitFileSize(100000);
  // These 8 bytes do not fit and force a flush, which stops at 100000 bytes. The block itself is
  // refused with -1, and a caller that wants it recorded has to write it again.
  EXPECT_EQ(writer.Write(words.data() + T_MySwapClass::kBufferBytes / 4 - 1, 8), -1);
  EXPECT_EQ(writer.LastWriteError(), ERROR_DISK_FULL);
  EXPECT_EQ(fs::file_size(path), 100000u);
  EXPECT_EQ(writer.BytesWritten(), T_MySwapClass::kBufferBytes - 4u) << "the failed block is not counted";
  Unlimit();
  // Closing writes the rest of the buffer from byte 100000 on. The file then holds exactly what
  // was accepted, without the refused 8 bytes.
  EXPECT_TRUE(writer.CloseFiles().Ok());
  const std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), T_MySwapClass::kBufferBytes - 4u);
  EXPECT_EQ(std::memcmp(file.data(), words.data(), file.size()), 0);
}

TEST_F(FailingWriteTest, FileSizeLimitEndsWithAClosedFileItsDescriptionAndTheReason) {
  Prepare(1, 2);
  ASSERT_EQ(Open(0), 0);
  LimitFileSize(4096);
  const auto words = Counting<std::uint16_t>(0, T_MySwapClass::kBufferBytes);
  // A block as large as the empty buffer goes straight to the file, so the limit is met within
  // this call and 4096 bytes remain there.
  EXPECT_EQ(writer.Write(words.data(), T_MySwapClass::kBufferBytes), -1);
  EXPECT_EQ(writer.LastWriteError(), ERROR_DISK_FULL);
  // An earlier failure does not block the writer: a small block is accepted because it touches
  // only the buffer. Its failure appears at closing.
  ASSERT_EQ(writer.Write(words.data(), 100), 0) << "buffered";
  const CloseOutcome outcome = writer.CloseFiles();
  EXPECT_EQ(outcome.dataError, ERROR_DISK_FULL) << "the final write's failure is reported";
  // The limit counts for each file separately, so the short description can still be written
  // although the data file is full.
  EXPECT_EQ(outcome.descriptionError, 0u);
  Unlimit();
  EXPECT_EQ(fs::file_size(path), 4096u);
  EXPECT_TRUE(fs::exists(path + ".txt"));
  EXPECT_TRUE(writer.CurrentFileName().empty()) << "closed";
}

TEST_F(FailingWriteTest, FullDiskGivesAWriteError) {
  // Without a description record: nothing is to be written into /dev.
  ASSERT_TRUE(writer.Setup(1000.0f, 1, 1, 2, false, &data, nullptr, nullptr, &settings));
  // On Linux /dev/full opens normally and fails each write for lack of space, so creating succeeds
  // and the error comes only with the data.
  ASSERT_EQ(writer.CreateFiles("/dev/full", 1ull << 40, 0), 0);
  const auto words = Counting<std::uint16_t>(0, T_MySwapClass::kBufferBytes);
  EXPECT_EQ(writer.Write(words.data(), T_MySwapClass::kBufferBytes), -1);
  EXPECT_EQ(writer.LastWriteError(), ERROR_DISK_FULL);
  writer.CloseFiles();
  EXPECT_TRUE(fs::exists("/dev/full")) << "a device is never deleted";
}

}  // namespace
}  // namespace strommel
