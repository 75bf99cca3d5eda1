/*
 * Runs conversions on files in a scratch folder, through Convert directly or through a
 * ConversionWorker, and compares the text on disk with literals or with Expected. Expected
 * rebuilds the table one word at a time from the decoding and formatting functions, so it checks
 * the engine's block reading and text layout. Further tests cover progress figures, split file
 * names and read buffers on their own. The failure tests look at the reported outcome and also at
 * what is left on disk.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/converter/logic/ConversionEngine.h"
#include "apps/converter/logic/ConversionWorker.h"
#include "apps/converter/logic/InputFile.h"
#include "apps/converter/logic/NumberText.h"
#include "apps/converter/logic/SampleDecoding.h"
#include "apps/converter/logic/TimeFormaters.h"
#include "platform/win32/WinError.h"
#include "sdk/QorErrors.h"
#include "tests/support/ScratchFolder.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class ConversionTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes to paths built on an
  // empty folder name.
  void SetUp() override {
    dir_ = qortest::MakeScratchFolder("qor-converter");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { qortest::RemoveScratch(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The temporary stream closes at the end of the statement, so the file is complete before a
  // conversion opens it.
  static void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Settings for `input` to `output` with one channel of signed 16-bit words.
  ConversionSettings Settings(const std::string& input, const std::string& output) const {
    // Whatever is not set here keeps its default, and the tests rely on that: header and first
    // column on, ";" between columns, a decimal comma, three decimals and a range of 10.
    ConversionSettings s;
    s.inputFileName = Path(input);
    s.outputFileName = Path(output);
    s.firstColumnTitle = "Отсчеты";
    return s;
  }

  fs::path dir_;
};

// Stores the low byte first, the order LoadWord reads: 0x8000 becomes the bytes 0x00 0x80.
Bytes Words16(std::initializer_list<std::uint16_t> words) {
  Bytes bytes;
  for (auto w : words) {
    bytes.push_back(static_cast<unsigned char>(w & 0xFF));
    bytes.push_back(static_cast<unsigned char>(w >> 8));
  }
  return bytes;
}

// Each title is followed by the divider, the last one too, so a row and its header have the same
// number of dividers.
std::string Header(const ConversionSettings& s) {
  std::string line = s.writeFirstColumn ? s.firstColumnTitle + s.columnDivider : "";
  for (std::uint32_t c = 0; c < s.channelCount; ++c) line += "Канал " + std::to_string(c) + ", В" + s.columnDivider;
  return line + "\r\n";
}

// The table written word by word after the rules, with the plain formatter.
std::string Expected(const ConversionSettings& s, const Bytes& bytes) {
  const char sep = s.pointSeparator ? '.' : ',';
  auto formater = MakeTimeFormater(s.firstColumnKind, s.samplePeriod, sep);
  const WordFormat format{s.wordBits, s.firstBit, s.alignShift, s.isSigned};
  const std::size_t wordBytes = s.wordBits / 8u;
  std::string text = s.writeHeader ? Header(s) : "";
  std::uint64_t row = 0;
  // The division counts whole words only, so trailing bytes that do not fill a word add nothing.
  for (std::size_t w = 0; w < bytes.size() / wordBytes; ++w) {
    const std::uint32_t c = static_cast<std::uint32_t>(w % s.channelCount);
    std::uint32_t word = 0;
    // Builds the word low byte first with the upper bits zero, as DecodeWord expects it.
    for (std::size_t b = 0; b < wordBytes; ++b) word |= static_cast<std::uint32_t>(bytes[w * wordBytes + b]) << (8 * b);
    char out[64];
    if (c == 0 && s.writeFirstColumn) text += std::string(out, formater->Format(row, out)) + s.columnDivider;
    const double volts = CodeToVoltage(DecodeWord(word, format), s.channelRange[c], s.wordBits);
    text += std::string(out, FormatFixedReference(volts, s.precision, sep, out)) + s.columnDivider;
    // The line end and the next row number come only after the last channel, so an incomplete last
    // frame keeps its number and values but gets no line end.
    if (c + 1 == s.channelCount) {
      text += "\r\n";
      ++row;
    }
  }
  return text;
}

// A finished conversion carries neither a failure nor a message; if the status differs, the
// message is printed to show the cause.
void ExpectFinished(const ConversionOutcome& outcome) {
  EXPECT_EQ(outcome.status, ConversionStatus::Finished) << outcome.message;
  EXPECT_EQ(outcome.failure, ConversionFailure::None);
  EXPECT_TRUE(outcome.message.empty());
}

// The largest positive code is 32767, so with a range of 10 the word 16384 gives 5.00015 V. 0xFFFF
// is code -1, or -0.0003 V, and must print as 0,000 without a minus sign. 0x8000 is code -32768,
// or -10.0003 V.
TEST_F(ConversionTest, OneChannelTableByteForByte) {
  WriteBytes(Path("data.dat"), Words16({16384, 0xFFFF, 0x8000}));
  const auto s = Settings("data.dat", "data.txt");
  StopEvent stop;
  ExpectFinished(Convert(s, stop));
  EXPECT_EQ(ReadText(Path("data.txt")),
            "Отсчеты;Канал 0, В;\r\n"
            "0;5,000;\r\n"
            "1;0,000;\r\n"
            "2;-10,000;\r\n");
}

// Three words in two channels leave a second frame with channel 0 only: its value and divider are
// written, and the text stops there.
TEST_F(ConversionTest, IncompleteLastFrameHasNoLineEnd) {
  WriteBytes(Path("data.dat"), Words16({16384, 0, 32767}));
  auto s = Settings("data.dat", "data.txt");
  s.channelCount = 2;
  s.writeHeader = false;
  StopEvent stop;
  ExpectFinished(Convert(s, stop));
  EXPECT_EQ(ReadText(Path("data.txt")), "0;5,000;0,000;\r\n1;10,000;");
}

// Every layout against the table written out word by word: word sizes,
// signedness, channel counts that leave an incomplete last frame, dividers
// that fit beside a value or not, every first-column kind, and read blocks
// that end inside a row.
TEST_F(ConversionTest, TablesMatchTheWordByWordRules) {
  struct Layout {
    int bits;
    bool isSigned;
    int firstBit, dataBits;
    std::uint32_t channels;
    std::uint32_t firstColumnKind;
    bool firstColumn, header, point;
    std::string divider;
    int precision;
    std::size_t blockBytes;
    double range = 10.0;
  };
  // Block sizes such as 7 or 3 bytes end inside a word or a row, so the engine has to carry the
  // rest over. 1e300 * 1e300 makes an infinite range. With -6.5e303 the product in CodeToVoltage
  // overflows before the division: 32768 * 6.5e303 is about 2.1e308, above the largest double of
  // about 1.8e308. The second channel has a quarter of that range and stays finite.
  const Layout layouts[] = {
      {16, true, 0, 16, 1, 0, true, true, false, ";", 3, 10485760},
      {16, false, 0, 16, 3, 0, true, true, false, ";", 8, 10},
      {16, true, 4, 12, 4, 1, true, false, true, "\t", 5, 6},
      {8, false, 0, 8, 2, 2, true, true, false, "", 0, 7},
      {8, true, 2, 6, 5, 3, false, true, true, " | long divider | ", 2, 3},
      {32, true, 0, 32, 3, 4, true, true, false, ";", 6, 12},
      {32, false, 8, 24, 1, 0, true, true, true, ",", 8, 10485760},
      {16, false, 0, 16, 2, 0, true, true, false, "::::::::", 8, 4096},
      {16, true, 0, 16, 2, 0, true, true, false, ";", 8, 4096, 1e9},
      {16, true, 0, 16, 1, 0, true, true, false, ";", 2, 4096, 1e300 * 1e300},
      {16, false, 0, 16, 2, 1, true, true, false, ";", 3, 4096, 3.3e16},
      {16, false, 0, 16, 2, 1, true, true, false, "", 0, 4096, -6.5e303},  // extremes overflow
      {16, true, 0, 16, 4, 0, true, true, false, std::string("\0", 1), 2, 4096},  // a zero byte divides
      {16, true, 0, 16, 7, 0, true, false, true, std::string(40, '|'), 1, 4096},
  };
  // The fixed seed gives the same noise in each run, so a failing layout can be repeated.
  std::mt19937 random(14);
  for (const auto& l : layouts) {
    const std::size_t wordBytes = static_cast<std::size_t>(l.bits / 8);
    Bytes bytes;
    // Left out for 32 bits: the codes would fill 16 GiB, and shifting 1u by 32 is undefined.
    if (l.bits < 32) {
      // every code once, then some noise
      for (std::uint32_t code = 0; code < (1u << l.bits); ++code)
        for (std::size_t b = 0; b < wordBytes; ++b) bytes.push_back(static_cast<unsigned char>(code >> (8 * b)));
    }
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<unsigned char>(random()));
    // As 32-bit words these bytes are 0x80000000 and 0x7FFFFFFF, the smallest and the largest
    // signed value, which the noise is unlikely to hit. The 3000 bytes before them keep them
    // aligned to whole words.
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F});
    bytes.push_back(0x55);  // a trailing byte that is no whole word
    WriteBytes(Path("in.dat"), bytes);

    auto s = Settings("in.dat", "out.txt");
    s.wordBits = static_cast<std::uint16_t>(l.bits);
    s.wordBytes = static_cast<std::uint16_t>(wordBytes);
    s.isSigned = l.isSigned;
    s.firstBit = l.firstBit;
    // With first bit 2 and 6 data bits of 8 the shift is 2. The word 0x83 is -125; shifted right
    // it is -32, and shifted left again -128, so the two low bits are cleared and the scale stays
    // that of the full word.
    s.alignShift = l.bits - l.dataBits;
    s.channelCount = l.channels;
    // Odd channels get a quarter of the range, so a value scaled with a neighbour's range shows up
    // in the comparison.
    for (std::uint32_t c = 0; c < l.channels; ++c) s.channelRange[c] = c % 2 ? l.range / 4 : l.range;
    s.firstColumnKind = l.firstColumnKind;
    // One 3000th has no exact double, so the time columns also compare rounded digits.
    s.samplePeriod = 1.0 / 3000;
    s.writeFirstColumn = l.firstColumn;
    s.writeHeader = l.header;
    s.pointSeparator = l.point;
    s.columnDivider = l.divider;
    s.precision = l.precision;
    StopEvent stop;
    EngineTuning tuning;
    // The minimum is set along with the size, so that it cannot stand above a block of a few
    // bytes.
    tuning.readBufferBytes = tuning.minimumReadBufferBytes = l.blockBytes;
    ExpectFinished(Convert(s, stop, nullptr, tuning));
    const std::string written = ReadText(Path("out.txt"));
    const std::string expected = Expected(s, bytes);
    EXPECT_EQ(written.size(), expected.size()) << l.bits << " bits, " << l.channels << " channels";
    // Compared as a truth value, because EXPECT_EQ would print both tables, which can have tens of
    // thousands of rows.
    EXPECT_TRUE(written == expected) << l.bits << " bits, " << l.channels << " channels";
    const std::size_t frameBytes = wordBytes * l.channels;
    if ((bytes.size() - bytes.size() % wordBytes) % frameBytes != 0) {
      // the incomplete last frame: its values and dividers, no line end
      EXPECT_NE(written.substr(written.size() - 2), "\r\n");
    }
  }
}

TEST_F(ConversionTest, SplitFilesEachWithItsHeader) {
  Bytes bytes;
  // 900 two-byte words in 2 channels are 450 rows, which fill three files of 150 rows exactly.
  for (int i = 0; i < 450 * 2; ++i) bytes.insert(bytes.end(), {static_cast<unsigned char>(i), 0x10});
  WriteBytes(Path("rec.dat"), bytes);
  auto s = Settings("rec.dat", "rec_converted.txt");
  s.channelCount = 2;
  s.splitFiles = true;
  s.linesInFile = 150;
  StopEvent stop;
  ExpectFinished(Convert(s, stop));
  const std::string whole = Expected(s, bytes);
  std::string joined;
  for (int f = 0; f < 3; ++f) {
    const std::string text = ReadText(Path("rec_converted_00000" + std::to_string(f) + ".txt"));
    ASSERT_EQ(text.rfind(Header(s), 0), 0u) << f;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    // The header line and 150 rows.
    EXPECT_EQ(lines, 151u) << f;
    joined += text.substr(Header(s).size());
    // rows are numbered over the whole conversion
    EXPECT_EQ(text.substr(Header(s).size(), text.find(';', Header(s).size()) - Header(s).size()),
              std::to_string(150 * f));
  }
  // Joined without their headers, the parts must equal the unsplit table, so no row is lost or
  // repeated where one file ends and the next begins.
  EXPECT_EQ(Header(s) + joined, whole);
  // The rows end exactly with the third file, so no empty fourth one may appear, and the name
  // without an index is not used either.
  EXPECT_FALSE(fs::exists(Path("rec_converted_000003.txt")));
  EXPECT_FALSE(fs::exists(Path("rec_converted.txt")));
}

TEST(Progress, PercentAndRemainingTimeOfLargeFiles) {
  // 3e9 words in 3000 ms are 1e6 words per ms, so the remaining 1e9 take 1.0 s. No elapsed time
  // and a total of zero must both give 0 instead of dividing by zero.
  const struct {
    std::uint64_t done, total, elapsedMs;
    std::int32_t percent;
    double remaining;
  } cases[] = {
      {0, 1000, 0, 0, 0},
      {500, 1000, 0, 50, 0},           // no tick yet
      {500, 1000, 2000, 50, 2.0},      // 0.25 words per ms: 500 words in 2 s
      {50000000, 100000000, 1000, 50, 1.0},  // beyond 32 bits once multiplied by 100
      {3000000000ull, 4000000000ull, 3000, 75, 1.0},
      {1ull << 40, 1ull << 41, 1000, 50, 1.0},
      {7, 0, 10, 0, 0},  // an empty file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
    EXPECT_DOUBLE_EQ(RemainingSeconds(c.done, c.total, c.elapsedMs), c.remaining) << c.done << "/" << c.total;
  }
}

TEST(SplitNames, IndexWithSixDigitsBeforeTheExtension) {
  EXPECT_EQ(SplitFileName("/d/data_converted.txt", 0), "/d/data_converted_000000.txt");
  EXPECT_EQ(SplitFileName("/d/data_converted.txt", 1), "/d/data_converted_000001.txt");
  // Six digits are a minimum width: a larger index keeps all of its digits.
  EXPECT_EQ(SplitFileName("/d/x.txt", 1234567), "/d/x_1234567.txt");
  // The dot in the folder's name is no extension, so the index goes to the very end.
  EXPECT_EQ(SplitFileName("/d.dir/noext", 2), "/d.dir/noext_000002");
  // Percent signs in the name are plain text and must not be taken as a format.
  EXPECT_EQ(SplitFileName("/d/100%_%d.csv", 3), "/d/100%_%d_000003.csv");
}

// Read buffers of each size class: every page and the last byte keep what is
// written there, the large ones start on a 2 MiB boundary, and a buffer handed
// on is the same memory while the one it left is empty.
TEST(ReadBuffers, WholeAlignedAndHandedOn) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t sizes[] = {1, 4095, 4096, 4097, 2 * kMiB - 1, 2 * kMiB, 10 * kMiB, 10 * kMiB + 3};
  for (const std::size_t size : sizes) {
    ReadBuffer taken = AllocateReadBuffer(size, size);
    ASSERT_TRUE(taken) << size;
    ASSERT_EQ(taken.Size(), size);
    if (size >= 2 * kMiB) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken.Data()) % (2 * kMiB), 0u) << size;
    }
    // The mark depends on the offset and the size: neighbouring pages differ by 4096 * 7 mod 251 =
    // 58, so a page found at the wrong place is noticed.
    const auto mark = [size](std::size_t at) { return static_cast<char>((at * 7 + size) % 251); };
    // One byte in each 4096-byte step and the very last byte are touched, so memory shorter than
    // Size() promises would show.
    for (std::size_t at = 0; at < size; at += 4096) taken.Data()[at] = mark(at);
    taken.Data()[size - 1] = mark(size - 1);

    ReadBuffer held(std::move(taken));
    // The moved-from buffer is read on purpose: it must test as empty, or two owners would hold
    // the same memory.
    EXPECT_FALSE(taken) << size;
    // The target owns memory of its own first, so the move assignment has to replace a buffer and
    // not just fill an empty one.
    ReadBuffer buffer = AllocateReadBuffer(4096, 4096);
    buffer = std::move(held);
    EXPECT_FALSE(held) << size;
    ASSERT_EQ(buffer.Size(), size);
    for (std::size_t at = 0; at < size; at += 4096) ASSERT_EQ(buffer.Data()[at], mark(at)) << size << " at " << at;
    EXPECT_EQ(buffer.Data()[size - 1], mark(size - 1)) << size;
  }
  EXPECT_FALSE(AllocateReadBuffer(0, 0));
}

TEST_F(ConversionTest, EmptyInputGivesTheHeaderOnly) {
  WriteBytes(Path("empty.dat"), {});
  // A single byte is no whole 16-bit word, so this input counts as empty although its size is not
  // zero.
  WriteBytes(Path("odd.dat"), {0x01});
  StopEvent stop;
  auto s = Settings("empty.dat", "empty.txt");
  ExpectFinished(Convert(s, stop));
  EXPECT_EQ(ReadText(Path("empty.txt")), Header(s));
  s = Settings("odd.dat", "odd.txt");
  s.writeHeader = false;
  ExpectFinished(Convert(s, stop));
  EXPECT_EQ(ReadText(Path("odd.txt")), "");
}

TEST_F(ConversionTest, StopKeepsWhatWasWritten) {
  // 4 MiB are 2097152 rows of one channel, enough work for the stop to arrive while the conversion
  // still runs.
  Bytes bytes(4 * 1024 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  WriteBytes(Path("big.dat"), bytes);
  ConvertationParameters job;
  // Assigns only the settings part of the job block; its progress and running fields keep their
  // initial values.
  static_cast<ConversionSettings&>(job) = Settings("big.dat", "big.txt");
  ConversionWorker worker(job);
  ConversionOutcome reported;
  worker.Start([&](const ConversionOutcome& o) { reported = o; });
  EXPECT_TRUE(job.running.load());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for 2000 reported rows so that the stop meets a conversion under way; the end of the run
  // or the deadline also ends the wait.
  while (job.rowsDone.load() < 2000 && job.running.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(worker.Stop(3000));
  EXPECT_FALSE(job.running.load());
  EXPECT_FALSE(worker.IsRecorded());
  ASSERT_EQ(worker.Outcome().status, ConversionStatus::Stopped);
  EXPECT_EQ(reported.status, ConversionStatus::Stopped);
  EXPECT_TRUE(worker.Outcome().message.empty());
  EXPECT_EQ(job.rowsDone.load(), 0u);

  // What is on disk is the start of the full table, written in pieces of 200
  // whole rows.
  const std::string written = ReadText(Path("big.txt"));
  const std::string full = Expected(job.Settings(), bytes);
  // Strictly shorter than the full table: otherwise the conversion would have finished before the
  // stop and the test would show nothing.
  ASSERT_LT(written.size(), full.size());
  EXPECT_EQ(full.compare(0, written.size(), written), 0);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  // The header line and at least one piece of 200 rows.
  EXPECT_GE(lines, 1u + 200);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_EQ((lines - 1) % 200, 0u);
}

TEST_F(ConversionTest, WorkerFinishesAndPublishes) {
  Bytes bytes(300000);
  WriteBytes(Path("w.dat"), bytes);
  ConvertationParameters job;
  static_cast<ConversionSettings&>(job) = Settings("w.dat", "w.txt");
  // Starts from a value that is no percentage, so the check below passes only if the worker
  // published one.
  job.progressPercent = -1;
  ConversionWorker worker(job);
  worker.Start();
  ASSERT_TRUE(worker.WaitFinished(60000));
  EXPECT_FALSE(job.running.load());
  EXPECT_TRUE(worker.Reap());
  EXPECT_FALSE(worker.IsRecorded());
  ExpectFinished(worker.Outcome());
  // 300000 bytes are 150000 words, and 14000000 / 150000 is 93 in whole numbers. The percentage
  // stays at the last step reported and is not raised to 100 at the end.
  EXPECT_EQ(job.progressPercent.load(), 140000 * 100 / 150000);  // the last block's last step
  EXPECT_EQ(job.remainingSeconds.load(), 0.0);
  EXPECT_EQ(job.fileIndex.load(), 0u);
  EXPECT_EQ(job.rowsDone.load(), 0u);
  EXPECT_EQ(ReadText(Path("w.txt")), Expected(job.Settings(), bytes));
}

// A write that fails ends the conversion as failed, never as finished.
TEST_F(ConversionTest, FailedWritesEndAsFailed) {
  Bytes bytes(200000);
  WriteBytes(Path("in.dat"), bytes);

  StopEvent stop;
  auto full = Settings("in.dat", "unused");
  // This device opens normally but fails each write with ENOSPC, so the failure comes from writing
  // and not from opening.
  full.outputFileName = "/dev/full";
  ConversionOutcome outcome = Convert(full, stop);
  EXPECT_EQ(outcome.status, ConversionStatus::Failed);
  EXPECT_EQ(outcome.failure, ConversionFailure::Write);
  EXPECT_EQ(outcome.errorCode, QOR_API_FILE_CANTWRITE | ERROR_DISK_FULL);
  EXPECT_FALSE(outcome.message.empty());

  // A file-size limit: the write past it fails (the worker does not die of it).
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The 100000 rows need far more text than this, so the limit is met part way. Only the soft
  // limit is lowered, which lets the process raise it again afterwards.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ConvertationParameters job;
  static_cast<ConversionSettings&>(job) = Settings("in.dat", "limited.txt");
  ConversionWorker worker(job);
  worker.Start();
  const bool finished = worker.WaitFinished(60000);
  // The limit holds for the whole process, so it is restored before an assertion can leave the
  // test and pass it on to later ones.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(finished);
  EXPECT_EQ(worker.Outcome().status, ConversionStatus::Failed);
  EXPECT_EQ(worker.Outcome().failure, ConversionFailure::Write);
  // A write past the limit fails with EFBIG, yet it must be reported with the same code as a full
  // disk.
  EXPECT_EQ(worker.Outcome().errorCode, QOR_API_FILE_CANTWRITE | ERROR_DISK_FULL);
  EXPECT_FALSE(job.running.load());
  // The write that crosses the limit is taken up to it and only the rest fails, so the file ends
  // at exactly the limit.
  EXPECT_EQ(fs::file_size(Path("limited.txt")), 100000u);
}

// An output name that is the input file, under any name, is refused and the
// recording stays as it was.
TEST_F(ConversionTest, TheInputIsNeverTheOutput) {
  const Bytes bytes = Words16({1, 2, 3, 4, 5, 6});
  fs::create_directory(Path("sub"));
  const struct {
    const char* input;
    const char* output;
    bool split;
  } cases[] = {
      {"rec.dat", "rec.dat", false},
      {"rec.dat", "sub/../rec.dat", false},
      {"rec.dat", "./link.dat", false},
      {"rec.dat", "hard.dat", false},
      {"rec_000002.txt", "rec.txt", true},  // the third split file
  };
  for (const auto& c : cases) {
    // Both links must point to the current case's input, and creating them fails while the old
    // ones exist.
    fs::remove(Path("link.dat"));
    fs::remove(Path("hard.dat"));
    WriteBytes(Path(c.input), bytes);
    fs::create_symlink(Path(c.input), Path("link.dat"));
    fs::create_hard_link(Path(c.input), Path("hard.dat"));
    auto s = Settings(c.input, c.output);
    s.splitFiles = c.split;
    // Six one-channel rows at 2 per file make three files, so in the split case the input's name
    // comes up only for the last one, after two files have been opened.
    s.linesInFile = 2;
    StopEvent stop;
    const ConversionOutcome outcome = Convert(s, stop);
    EXPECT_EQ(outcome.status, ConversionStatus::Failed) << c.output;
    EXPECT_EQ(outcome.failure, ConversionFailure::SameFile) << c.output;
    EXPECT_EQ(outcome.errorCode, QOR_API_PARAMETER_INVALID);
    EXPECT_FALSE(outcome.message.empty());
    std::ifstream in(Path(c.input), std::ios::binary);
    // The refusal alone is not enough: an output opened with truncation would already have emptied
    // the recording.
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), bytes) << c.output;
  }
}

TEST_F(ConversionTest, OpenFailuresAndInvalidSettings) {
  WriteBytes(Path("in.dat"), Words16({1, 2}));
  StopEvent stop;
  const ConversionOutcome missing = Convert(Settings("missing.dat", "a.txt"), stop);
  EXPECT_EQ(missing.failure, ConversionFailure::InputOpen);
  EXPECT_EQ(missing.errorCode, QOR_API_FILE_CANTREAD | ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.message,
            "Не удалось открыть входной файл.\n Возможно он занят другой программой,\n или ошибка в имени.");
  // A missing input must be noticed before the output is created, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(Path("a.txt")));
  EXPECT_EQ(Convert(Settings("in.dat", "no/such/dir/a.txt"), stop).failure, ConversionFailure::OutputOpen);
  EXPECT_EQ(Convert(Settings("in.dat", ""), stop).failure, ConversionFailure::OutputOpen);

  // Each row breaks one rule: word sizes 0 and 12, channel counts 0 and 33, precisions -1 and 9,
  // and a split with no lines per file.
  const struct {
    std::uint16_t wordBits;
    std::uint32_t channels;
    std::int32_t precision;
    bool split;
    std::uint64_t lines;
  } invalid[] = {
      {0, 1, 3, false, 1}, {12, 1, 3, false, 1}, {16, 0, 3, false, 1},  {16, 33, 3, false, 1},
      {16, 1, -1, false, 1}, {16, 1, 9, false, 1}, {16, 1, 3, true, 0},
  };
  for (const auto& c : invalid) {
    auto s = Settings("in.dat", "b.txt");
    s.wordBits = c.wordBits;
    s.channelCount = c.channels;
    s.precision = c.precision;
    s.splitFiles = c.split;
    s.linesInFile = c.lines;
    const ConversionOutcome outcome = Convert(s, stop);
    EXPECT_EQ(outcome.failure, ConversionFailure::InvalidSettings) << c.wordBits << " " << c.channels;
    EXPECT_FALSE(outcome.message.empty());
  }
  // The settings are checked before the output is opened, so none of the refused runs creates the
  // file.
  EXPECT_FALSE(fs::exists(Path("b.txt")));
}

// A worker that hangs in a call that nothing ends (its output a pipe that
// nobody reads): no stop, start or destruction waits for it, and it keeps
// what it uses until it ends by itself.
TEST_F(ConversionTest, AWorkerThatHangsIsNeverWaitedForWithoutABound) {
  WriteBytes(Path("in.dat"), Bytes(2000));
  const std::string fifo = Path("pipe.txt");
  // Opening a pipe for writing blocks until someone opens it for reading, which holds the worker
  // inside OutputFile::Open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The job block is shared, so the thread can keep it alive after the worker object is gone.
  auto job = std::make_shared<ConvertationParameters>();
  static_cast<ConversionSettings&>(*job) = Settings("in.dat", "pipe.txt");
  auto worker = std::make_unique<ConversionWorker>(job);
  ASSERT_TRUE(worker->Start());
  // Gives up after 100 ms and returns false, while the thread stays blocked and the worker stays
  // busy.
  EXPECT_FALSE(worker->Stop(100));
  EXPECT_TRUE(worker->Busy());
  // The job no longer counts as running once the stop has given up, although the thread has not
  // ended.
  EXPECT_FALSE(job->running.load());
  EXPECT_FALSE(worker->Start()) << "refused while the earlier worker hangs";
  EXPECT_TRUE(worker->Busy());
  // Destroying the worker has to return while its thread still hangs; a plain join here would
  // never end.
  worker.reset();
  EXPECT_GT(job.use_count(), 1) << "the thread still holds the job block";

  // Once the pipe has a reader the worker goes on, sees its stop and ends.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // With the worker object gone, the use count is the only sign of the thread's end: it falls to 1
  // when the thread releases the job block.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (job.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(reader);
  EXPECT_EQ(job.use_count(), 1);
}

}  // namespace
}  // namespace converter
