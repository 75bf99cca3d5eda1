/*
 * Checks how blocks of 16-bit samples are named, saved, described and opened again. A
 * BlockDescription goes through FillDescription into a QorInfoFile, and SaveBlockAs or
 * SaveBlockToFile writes the raw words with that description beside them as text. On the way back
 * ReadRecording fetches the words, ProposalFromDescription judges the description and
 * ConvertRecordingSamples aligns the samples; the last test runs this whole circle. The tests that
 * touch the disk share a fixture with a scratch folder and a config object, while the naming and
 * conversion tests need neither.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "apps/workstation/logic/BlockProcessing.h"
#include "apps/workstation/logic/Recordings.h"
#include "libs/settings/QorSimpleConfig.h"
#include "platform/win32/WinFile.h"
#include "tests/support/ScratchFolder.h"

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

class RecordingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qortest::MakeScratchFolder("vandrel-rec");
    // Without a folder, Path() would give bare names relative to the working directory. A fatal
    // failure here keeps the test body from running and writing there.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { qortest::RemoveScratch(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Reads the file whole. A file that cannot be opened gives an empty vector instead of an error,
  // so callers have to check the size.
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string Text(const std::string& path) {
    const std::vector<char> b = Bytes(path);
    return {b.begin(), b.end()};
  }

  // Three of eight channels of a 12-bit board.
  static BlockDescription Description(const std::string& dataFile) {
    BlockDescription b;
    b.versionText = "2.1.7";
    b.dataFile = dataFile;
    b.year = 2026;
    b.month = 12;
    b.day = 17;
    b.hour = 5;
    b.minute = 4;
    b.second = 3;
    b.deviceName = u"QSB-0412M";
    // A 12-bit value in a 16-bit word leaves 16 - 12 = 4 low bits, which is the analogDataLSB
    // expected after a save.
    b.dataBits = 12;
    b.shownRate = 500000.0;
    b.inputRange = 5.0;
    b.channelCount = 8;
    // Three chosen of eight, with gaps between them, so that the count in the file (3), the count
    // of the device (8) and the flag of each channel can be told apart.
    b.selected[0] = b.selected[2] = b.selected[5] = true;
    b.gains.fill(1);
    b.gains[2] = 0x10008;  // the low 16 bits are kept
    return b;
  }

  fs::path dir_;
  QorSimpleConfig config_;
};

// The ending is compared with its case and its dot: "rec.DAT" and "dat" both get another ".dat",
// while a bare ".dat" passes as it is. The description's name is the whole data name plus ".txt",
// so rec.dat is described by rec.dat.txt.
TEST(RecordingNames, DatIsAddedUnlessExactlyThere) {
  const std::pair<const char*, const char*> cases[] = {
      {"rec", "rec.dat"}, {"rec.DAT", "rec.DAT.dat"}, {"rec.dat", "rec.dat"}, {"dat", "dat.dat"},
      {"/a/b.dat.txt", "/a/b.dat.txt.dat"}, {".dat", ".dat"}};
  for (auto [chosen, file] : cases) {
    EXPECT_EQ(DataFileName(chosen), file);
    EXPECT_EQ(DescriptionFileName(DataFileName(chosen)), std::string(file) + ".txt");
  }
}

// The edit's folder is used when the text ends in ".dat" and names a folder below the root;
// "my.dat", "/rec/noext" and "/my.dat" fall back to a dated folder under the documents. Separate
// files take the counter as their number and hand back the next one (7 gives data_000007 and 8).
// In one-file mode a usable name stays as it is, an unusable one becomes data_000000, and the
// counter does not move.
TEST(RecordingNames, AutomaticNames) {
  const struct {
    const char* edit;
    bool toOneFile;
    std::uint32_t counter;
    const char* file;
    const char* base;
    std::uint32_t next;
  } cases[] = {
      {"/rec/my.dat", false, 7, "/rec/data_000007.dat", "/rec/data_000007", 8},
      {"/rec/my.dat", true, 7, "/rec/my.dat", "/rec/my", 7},
      {"", false, 0, "/home/u/Documents/2026_03_05/data_000000.dat", "/home/u/Documents/2026_03_05/data_000000", 1},
      {"my.dat", true, 2, "/home/u/Documents/2026_03_05/data_000000.dat", "/home/u/Documents/2026_03_05/data_000000", 2},
      {"/rec/noext", false, 3, "/home/u/Documents/2026_03_05/data_000003.dat", "/home/u/Documents/2026_03_05/data_000003", 4},
      {"/my.dat", false, 0, "/home/u/Documents/2026_03_05/data_000000.dat", "/home/u/Documents/2026_03_05/data_000000", 1},
  };
  for (const auto& c : cases) {
    const AutoSaveName n = NextAutoSaveName(c.edit, "/home/u/Documents", 2026, 3, 5, c.toOneFile, c.counter);
    EXPECT_EQ(n.fileName, c.file) << c.edit;
    EXPECT_EQ(n.baseName, c.base) << c.edit;
    EXPECT_EQ(n.editText, c.file) << c.edit;
    EXPECT_EQ(n.folder, fs::path(c.file).parent_path().string()) << c.edit;
    EXPECT_EQ(n.counter, c.next) << c.edit;
  }
}

TEST_F(RecordingsTest, SavedUnderAChosenName) {
  // Both ends of the 16-bit range are included, so clipping or a lost sign would show.
  const std::vector<std::int16_t> block = {1, -2, 3, 0x7FFF, -32768, 6};
  const std::string data = Path(DataFileName("rec"));
  QorInfoFile info;
  FillDescription(info, Description(data));
  ASSERT_TRUE(SaveBlockAs(data, block.data(), block.size(), info, &config_).ok);
  const std::vector<char> bytes = Bytes(Path("rec.dat"));
  // Fatal on purpose: the memcmp below reads 12 bytes (6 samples of 2) and would run past the end
  // of a shorter vector.
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(std::memcmp(bytes.data(), block.data(), 12), 0);  // little-endian words as they are

  QorInfoFile back;
  ASSERT_EQ(back.Load(&config_, Path("rec.dat.txt").c_str()), 0u);
  EXPECT_STREQ(back.application, "Vandrel NX [2.1.7]");
  EXPECT_EQ(back.binaryFileOriginalPath, data);
  EXPECT_STREQ(back.fullDeviceName, "QSB-0412M");
  EXPECT_EQ(back.year, 2026);
  EXPECT_EQ(back.second, 3);
  EXPECT_EQ(back.analogDataBits, 12);
  EXPECT_EQ(back.analogDataLSB, 4);
  EXPECT_EQ(back.isSigned, 1);
  EXPECT_EQ(back.samplingRatePerChannel, 500000.0);
  EXPECT_EQ(back.maxInputRange, 5.0);
  EXPECT_EQ(back.channelNumberInFile, 3);
  EXPECT_EQ(back.channelNumberDevice, 8);
  // The flags are indexed by the device's channel, not by the place in the file: channel 2 was
  // chosen and channel 3 was not.
  EXPECT_EQ(back.used[2], 1);
  EXPECT_EQ(back.used[3], 0);
  EXPECT_EQ(back.gain[2], 8);
  // A channel that was not chosen still has its gain recorded.
  EXPECT_EQ(back.gain[3], 1);

  // Saving again replaces the file whole.
  ASSERT_TRUE(SaveBlockAs(data, block.data(), 2, info, &config_).ok);
  EXPECT_EQ(Bytes(data).size(), 4u);
  // Two saves leave exactly these names behind, so a leftover working file of any name fails the
  // test.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_TRUE(entry.path().filename() == "rec.dat" || entry.path().filename() == "rec.dat.txt") << entry.path();
  }
}

TEST_F(RecordingsTest, ToOneFileGrowsAndDescribesTheLastBlock) {
  const std::string data = Path("all.dat");
  // One handle stays open over all the saves, and each block lands after the one before it.
  // CREATE_ALWAYS starts the file empty, which the sizes below count on.
  HANDLE file = CreateFileA(data.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::vector<std::int16_t> block(300, 9);
  BlockDescription d = Description(data);
  for (int n = 1; n <= 3; ++n) {
    d.second = static_cast<std::uint8_t>(10 + n);
    QorInfoFile info;
    FillDescription(info, d);
    ASSERT_TRUE(SaveBlockToFile(file, data, block.data(), block.size(), info, &config_).ok);
    // 300 samples are 600 bytes, so the file holds 600, 1200 and then 1800. The size is taken
    // while the handle is open: a block has to be in the file when the save returns.
    EXPECT_EQ(fs::file_size(data), 600u * n);
    QorInfoFile back;
    back.Load(&config_, DescriptionFileName(data).c_str());
    // The description is replaced with each block, not appended to: the seconds read back are 11,
    // 12 and 13.
    EXPECT_EQ(back.second, 10 + n);
  }
  CloseHandle(file);
}

TEST_F(RecordingsTest, SaveFailuresAreReported) {
  const std::vector<std::int16_t> block(1000, 1);
  QorInfoFile info;
  FillDescription(info, Description("x"));

  // No folder to create the file in.
  SaveOutcome o = SaveBlockAs(Path("missing/rec.dat"), block.data(), block.size(), info, &config_);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.file, Path("missing/rec.dat"));
  EXPECT_EQ(o.error, 2u);  // ENOENT
  EXPECT_FALSE(o.reason.empty());
  const std::u16string text = SaveFailureText(o, 1);
  // rfind with position 0 can match at the start alone, so this tests that the text begins with
  // the Russian headline.
  EXPECT_EQ(text.rfind(u"Не удалось сохранить данные\n", 0), 0u);
  EXPECT_NE(text.find(u"missing/rec.dat\n"), std::u16string::npos);

  // The data is written, its description cannot be.
  fs::create_directory(Path("desc.dat.txt"));
  // A folder already holds the description's name. The outcome must name the file that failed,
  // here the description and not the data.
  o = SaveBlockAs(Path("desc.dat"), block.data(), block.size(), info, &config_);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.file, Path("desc.dat.txt"));
  EXPECT_FALSE(o.reason.empty());

  // An automatic file without a handle.
  EXPECT_FALSE(SaveBlockToFile(INVALID_HANDLE_VALUE, Path("auto.dat"), block.data(), block.size(), info, &config_).ok);

  // A read-only folder (the superuser writes anyway).
  if (::geteuid() != 0) {
    fs::create_directory(Path("ro"));
    fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    o = SaveBlockAs(Path("ro/rec.dat"), block.data(), block.size(), info, &config_);
    EXPECT_FALSE(o.ok);
    // Errors are reported as Win32 codes: 5 is access denied, where errno would give 13.
    EXPECT_EQ(o.error, 5u);
  }
}

// Lowers the process's file size limit to make writes fail partway, as a full disk would, and
// checks what both ways of saving leave behind.
TEST_F(RecordingsTest, AFileSizeLimitFailsTheWrite) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const std::vector<std::int16_t> block(8192, 1);
  QorInfoFile info;
  FillDescription(info, Description("x"));
  const std::string data = Path("big.dat");
  HANDLE file = CreateFileA(data.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::vector<std::int16_t> first(1000, 2);
  ASSERT_TRUE(SaveBlockToFile(file, data, first.data(), first.size(), info, &config_).ok);
  rlimit small = old;
  // The first block's 2000 bytes fit. The next needs 16384 more, of which 8000 would still go in
  // before the limit, so a partial write has to be undone. Lowering the soft limit alone lets the
  // process raise it again afterwards.
  small.rlim_cur = 10000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both outcomes are stored and judged after the limit is restored, since it holds for the whole
  // process and a failed check must not leave it in place.
  const SaveOutcome automatic = SaveBlockToFile(file, data, block.data(), block.size(), info, &config_);
  const SaveOutcome chosen = SaveBlockAs(Path("chosen.dat"), block.data(), block.size(), info, &config_);
  ::setrlimit(RLIMIT_FSIZE, &old);
  CloseHandle(file);
  EXPECT_FALSE(automatic.ok);
  // 112 is the Win32 code for a full disk; the limit itself would be EFBIG in errno.
  EXPECT_EQ(automatic.error, 112u);
  EXPECT_EQ(fs::file_size(data), 2000u) << "the block written before stays, nothing of the failed one";
  EXPECT_FALSE(chosen.ok);
  EXPECT_EQ(chosen.error, 112u);
  EXPECT_FALSE(fs::exists(Path("chosen.dat")));
  for (const auto& entry : fs::directory_iterator(dir_)) {  // no temporary file left behind
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(RecordingsTest, OpenedRecordings) {
  // 10 000 bytes as 3 channels: 5000 words, 1666 frames.
  {
    std::ofstream out(Path("r.dat"), std::ios::binary);
    // Each word holds its own index, so the last one read back shows that nothing was shifted or
    // lost.
    for (int i = 0; i < 5000; ++i) {
      const std::int16_t w = static_cast<std::int16_t>(i);
      out.write(reinterpret_cast<const char*>(&w), 2);
    }
  }
  QorBufferTypeS16 buffer(0);
  std::uint32_t words = 0;
  ASSERT_EQ(ReadRecording(Path("r.dat"), buffer, &words), ReadStatus::Ok);
  EXPECT_EQ(words, 5000u);
  EXPECT_EQ(buffer[4999], 4999);
  // 5000 / 3 is 1666 with 2 words over; the incomplete last frame is not counted.
  EXPECT_EQ(RecordingFrames(words, 3), 1666u);

  EXPECT_EQ(ReadRecording(Path("none.dat"), buffer, &words), ReadStatus::CannotOpen);
  std::ofstream(Path("empty.dat")).close();
  // An empty file opens but has nothing to read, so it counts as a failure, with the word count at
  // 0.
  EXPECT_EQ(ReadRecording(Path("empty.dat"), buffer, &words), ReadStatus::CannotRead);
  EXPECT_EQ(words, 0u);
  fs::create_directory(Path("folder.dat"));
  // Whether a folder fails at opening or at reading is left open; it must not pass as a recording.
  EXPECT_NE(ReadRecording(Path("folder.dat"), buffer, &words), ReadStatus::Ok);

  // The reader needs its calls in order: Open, then SetMode, then Read. A Read too early gives 0
  // samples, a second Open is refused while the file is open, and Close also ends readiness.
  CReadData reader;
  EXPECT_EQ(reader.Read(buffer.data, 1), 0u);  // not open
  ASSERT_TRUE(reader.Open(Path("r.dat")));
  EXPECT_FALSE(reader.Open(Path("r.dat")));
  // The size is in bytes, while Read below counts samples: 7000 asked for, 5000 delivered.
  EXPECT_EQ(reader.GetSize(), 10000u);
  EXPECT_EQ(reader.Read(buffer.data, 1), 0u);  // not ready
  reader.SetMode(1);
  EXPECT_EQ(reader.Read(buffer.data, 7000), 5000u);
  EXPECT_TRUE(reader.Close());
  EXPECT_FALSE(reader.IsReady());
  EXPECT_FALSE(reader.Close());
}

// Samples move left by 16 - bits - lsb, so their top bit reaches bit 15; unsigned ones then have
// that bit flipped to centre them on zero. For 8 bits at 2 the shift is 6: 0x0011 becomes 0x0440.
// For 14 unsigned bits, 0x2000 moves by 2 to 0x8000 and flips to 0, the middle of the range.
TEST(RecordingSamples, ShiftAndSign) {
  const struct {
    int bits, lsb;
    bool isSigned;
    std::int16_t in, out;
  } cases[] = {
      {12, 0, true, 0x0123, 0x1230},            {12, 0, true, 0x0FFF, static_cast<std::int16_t>(0xFFF0)},
      {12, 4, true, 0x1230, 0x1230},            {16, 0, false, 0, static_cast<std::int16_t>(0x8000)},
      {16, 0, false, -1, 0x7FFF},               {14, 0, false, 0x2000, 0},
      {8, 2, true, 0x0011, 0x0440},
  };
  for (const auto& c : cases) {
    std::int16_t s = c.in;
    ConvertRecordingSamples(&s, 1, c.bits, c.lsb, c.isSigned);
    EXPECT_EQ(s, c.out) << c.bits << "/" << c.lsb << " " << c.in;
  }
}

// A description is usable when its samples have 2 bytes, its bit count is not 0 and bits + LSB
// stay within 16: 12 + 4 passes, 12 + 5 does not.
TEST(RecordingSamples, ProposalFromTheDescription) {
  const struct {
    const char* name;
    int sampleSize, bits, lsb;
    bool usable;
  } formats[] = {{"16 bits", 2, 16, 0, true}, {"12 at 4", 2, 12, 4, true}, {"bits + LSB 17", 2, 12, 5, false},
                 {"no bits", 2, 0, 0, false}, {"sample size 4", 4, 16, 0, false}};
  for (const auto& f : formats) {
    QorInfoFile info;
    info.sampleSizeBytes = static_cast<std::uint8_t>(f.sampleSize);
    info.analogDataBits = static_cast<std::uint8_t>(f.bits);
    info.analogDataLSB = static_cast<std::uint8_t>(f.lsb);
    OpenDataProposal p;
    EXPECT_EQ(ProposalFromDescription(info, p), f.usable) << f.name;
  }

  // 40 device channels and a gain of 0: channels 0..31 count, the gain of 0 not.
  QorInfoFile info;
  info.channelNumberDevice = 40;
  info.channelNumberInFile = 3;
  info.maxInputRange = 10.0;
  info.samplingRatePerChannel = 25000.0;
  info.isSigned = 0;
  for (auto& g : info.gain) g = 4;
  info.gain[0] = 0;
  info.gain[31] = 2;
  OpenDataProposal p;
  ASSERT_TRUE(ProposalFromDescription(info, p));
  // 10.0 divided by channel 31's gain of 2. Had the search stopped before that channel, the gain
  // of 4 would give 2.5.
  EXPECT_EQ(p.range, 5.0);
  EXPECT_EQ(p.channels, 3);
  EXPECT_EQ(p.rate, 25000.0);
  EXPECT_FALSE(p.isSigned);
  // Neither bits nor LSB was set on this description, so 12 and 4 are defaults.
  EXPECT_EQ(p.bits, 12);
  EXPECT_EQ(p.shift, 4);
}

TEST_F(RecordingsTest, ApplicationTextAfterAnOpening) {
  // A description written by another program, loaded when it was opened.
  QorInfoFile info;
  std::strcpy(info.application, "Strommel2 [1.0]");
  info.Save(&config_, Path("other.dat.txt").c_str());
  QorInfoFile loaded;
  loaded.Load(&config_, Path("other.dat.txt").c_str());
  EXPECT_STREQ(loaded.application, "Strommel2 [1.0]");
  // The next save names this program again, and cuts a long Cyrillic device
  // name at a character boundary.
  BlockDescription d = Description(Path("mine.dat"));
  d.deviceName = std::u16string(600, u'Ж');
  FillDescription(loaded, d);
  EXPECT_STREQ(loaded.application, "Vandrel NX [2.1.7]");
  // Each letter takes 2 bytes in UTF-8, so 510 bytes are 255 whole letters; a 511th byte would be
  // half of one.
  EXPECT_EQ(std::strlen(loaded.fullDeviceName), 510u);
}

TEST_F(RecordingsTest, ASavedBlockReopenedGivesTheSameStatistics) {
  std::vector<std::int16_t> block(3 * 4000);
  for (std::size_t i = 0; i < block.size(); ++i) {
    // i % 3 is the channel of an interleaved sample. Offsets of 0, 16 and 32 give the channels
    // different statistics, so swapped ones would be noticed, and the peak of 2032 still fits 12
    // signed bits.
    block[i] = static_cast<std::int16_t>(std::lround(2000 * std::sin(0.01 * static_cast<double>(i)) + 16 * (i % 3)));
  }
  QorInfoFile info;
  FillDescription(info, Description(Path("s.dat")));
  ASSERT_TRUE(SaveBlockAs(Path("s.dat"), block.data(), block.size(), info, &config_).ok);
  QorBufferTypeS16 buffer(0);
  std::uint32_t words = 0;
  ASSERT_EQ(ReadRecording(Path("s.dat"), buffer, &words), ReadStatus::Ok);
  QorInfoFile back;
  back.Load(&config_, Path("s.dat.txt").c_str());
  OpenDataProposal p;
  ASSERT_TRUE(ProposalFromDescription(back, p));
  // The description says 12 bits at LSB 4 and signed, so the shift is 16 - 12 - 4 = 0 and the
  // samples must come through unchanged.
  ConvertRecordingSamples(buffer.data, words, back.analogDataBits, back.analogDataLSB, p.isSigned);

  // A new processor for each call, so that nothing from the first block can reach the second's
  // figures.
  auto stats = [](const std::int16_t* samples, std::uint32_t frames) {
    BlockInput in;
    in.samples = samples;
    in.acquiredSize = frames;
    in.channelCount = 3;
    in.statistics = true;
    // The file holds its three channels side by side, so they are numbered 0 to 2 here, not 0, 2
    // and 5 as on the device.
    in.selected = {true, true, true};
    in.infoChannels = {true, true, true};
    BlockProcessor processor;
    processor.Process(in);
    return processor.stats;
  };
  const ChannelStatsTable a = stats(block.data(), 4000);
  const ChannelStatsTable b = stats(buffer.data, RecordingFrames(words, static_cast<std::uint32_t>(p.channels)));
  for (int c = 0; c < 3; ++c) {
    // Exact comparison, even of the mean and rms: equal samples through the same calculation must
    // give equal results.
    EXPECT_EQ(a[c].minimum, b[c].minimum);
    EXPECT_EQ(a[c].maximum, b[c].maximum);
    EXPECT_EQ(a[c].mean, b[c].mean);
    EXPECT_EQ(a[c].rms, b[c].rms);
  }
}

}  // namespace
