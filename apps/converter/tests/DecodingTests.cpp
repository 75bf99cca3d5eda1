#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/converter/logic/ConverterJob.h"
#include "apps/converter/logic/NumberText.h"
#include "apps/converter/logic/SampleDecoding.h"
#include "apps/converter/logic/TimeFormaters.h"
#include "sdk/QorInfoFile.h"

namespace converter {
namespace {

struct DecodeCase {
  int bits, firstBit, alignShift;
  bool isSigned;
  std::uint32_t word;
  std::int64_t code;
};

TEST(Decoding, CodesOfWords) {
  const DecodeCase cases[] = {
      // unsigned 16 of 16 bits
      {16, 0, 0, false, 0x0000, -32767},
      {16, 0, 0, false, 0x7FFF, 0},
      {16, 0, 0, false, 0xFFFF, 32768},
      // signed, 12 data bits at bits 4 to 15: the low bits are cleared
      {16, 4, 4, true, 0x0010, 16},
      {16, 4, 4, true, 0x001F, 16},
      {16, 4, 4, true, 0xFFF0, -16},
      {16, 4, 4, true, 0x8000, -32768},
      // 12 data bits at bits 0 to 11 are moved to the top of the word
      {16, 0, 4, true, 0x07FF, 0x7FF0},
      {16, 0, 4, true, 0x0800, -32768},
      // 8-bit extremes
      {8, 0, 0, true, 0x80, -128},
      {8, 0, 0, true, 0x7F, 127},
      {8, 0, 0, false, 0x00, -127},
      {8, 0, 0, false, 0xFF, 128},
      // 32-bit extremes
      {32, 0, 0, true, 0x80000000u, -2147483648ll},
      {32, 0, 0, true, 0x7FFFFFFFu, 2147483647ll},
      {32, 0, 0, false, 0x00000000u, -2147483647ll},
      {32, 0, 0, false, 0xFFFFFFFFu, 2147483648ll},
      {32, 8, 8, true, 0xFFFFFF80u, -256},
      // shifts past the word: right leaves sign copies, left leaves 0
      {16, 20, 0, true, 0x8000, -1},
      {16, 20, 0, true, 0x7FFF, 0},
      {16, 0, 16, true, 0x1234, 0},
      {8, 0, 9, false, 0xFF, -127},
      // counts are taken modulo 32: -1 is 31, 33 is 1
      {16, -1, 0, true, 0x8000, -1},
      {16, 33, 0, true, 0x0004, 2},
      {32, -1, 0, true, 0x80000000u, -1},
  };
  for (const auto& c : cases) {
    const WordFormat format{c.bits, c.firstBit, c.alignShift, c.isSigned};
    EXPECT_EQ(DecodeWord(c.word, format), c.code)
        << c.bits << " bits, first " << c.firstBit << ", align " << c.alignShift << ", word " << c.word;
  }
}

TEST(Decoding, VoltagesOfTheExtremes) {
  const WordFormat unsigned16{16, 0, 0, false};
  EXPECT_EQ(CodeToVoltage(DecodeWord(0, unsigned16), 10, 16), -10.0);
  EXPECT_EQ(CodeToVoltage(DecodeWord(32767, unsigned16), 10, 16), 0.0);
  EXPECT_EQ(FixedText(CodeToVoltage(DecodeWord(65535, unsigned16), 10, 16), 8, ','), "10,00030519");
  EXPECT_EQ(CodeToVoltage(DecodeWord(0x0010, {16, 4, 4, true}), 10, 16), 16.0 * 10 / 32767);
  EXPECT_EQ(CodeToVoltage(DecodeWord(0x80, {8, 0, 0, true}), 5, 8), -128.0 * 5 / 127);
  EXPECT_EQ(CodeToVoltage(DecodeWord(0xFFFFFFFFu, {32, 0, 0, false}), 1, 32), 2147483648.0 / 2147483647.0);
}

TEST(TimeFormaters, TextsOfEachKind) {
  const struct {
    std::uint32_t kind;
    double period;
    std::uint64_t row;
    const char* text;
  } cases[] = {
      {kFirstColumnCounts, 0.001, 18446744073709551615ull, "18446744073709551615"},
      {kFirstColumnSeconds, 0.001, 1500, "1,5"},
      {kFirstColumnSeconds, 0.0000005, 3, "1,5E-0006"},
      {kFirstColumnMilliSeconds, 0.001, 1500, "1500"},
      {kFirstColumnMicroSeconds, 0.00025, 1, "250"},
      {kFirstColumnTimeOfDay, 0.001, 3723004, "01.02.03.004"},
      {kFirstColumnTimeOfDay, 0.001, 86401000, "00.00.01.000"},  // the hours wrap after a day
      {kFirstColumnTimeOfDay, 0.0001, 6, "00.00.00.001"},        // nearest millisecond
      {7, 0.001, 42, "42"},                                      // unknown kinds count frames
  };
  for (const auto& c : cases) {
    auto formater = MakeTimeFormater(c.kind, c.period, ',');
    char out[kMaxFirstColumnText];
    EXPECT_EQ(std::string(out, formater->Format(c.row, out)), c.text) << c.kind << " " << c.row;
  }
}

// The time columns of long recordings at many sampling rates give, row after
// row, the general form of row * period (* 1000, * 1000000) as the rule
// writes it digit by digit: the first rows, the rows around powers of ten,
// and rows of recordings of days at the highest rates.
TEST(TimeFormaters, TimeColumnsMatchTheGeneralFormRowByRow) {
  const double rates[] = {1,     3,       7,        50,        1000,    1024,       3000,   44100, 48000,
                          1e5,   312500,  1e6,      2.5e6,     1e7,     3.3333e7,   5e7,    1.5e8, 0.3,
                          12345.678,      1.0 / 60, 400000000.0 / 3};
  const struct {
    std::uint32_t kind;
    double scale;
  } kinds[] = {{kFirstColumnSeconds, 1}, {kFirstColumnMilliSeconds, 1000}, {kFirstColumnMicroSeconds, 1000000}};
  std::vector<std::uint64_t> rows;
  for (std::uint64_t r = 0; r < 3000; ++r) rows.push_back(r);
  for (std::uint64_t power = 10; power <= 10000000000000ull; power *= 10) {
    for (std::uint64_t r = power - 300; r < power + 300; ++r) rows.push_back(r);
  }
  for (std::uint64_t start : {123456789ull, 86400ull * 150000000ull}) {
    for (std::uint64_t r = start; r < start + 2000; ++r) rows.push_back(r);
  }
  char out[kMaxFirstColumnText];
  char expected[kMaxNumberText];
  for (const double rate : rates) {
    const double period = 1.0 / rate;
    for (const auto& kind : kinds) {
      auto formater = MakeTimeFormater(kind.kind, period, '.');
      for (const std::uint64_t row : rows) {
        double value = static_cast<double>(row) * period;
        if (kind.scale != 1) value *= kind.scale;
        const std::string text(out, formater->Format(row, out));
        ASSERT_EQ(text, std::string(expected, FormatGeneralReference(value, '.', expected)))
            << "rate " << rate << ", kind " << kind.kind << ", row " << row;
      }
    }
  }
}

TEST(JobBlock, OptionsAndDescriptionFillIt) {
  ConverterOptions options;
  RecordingDescription description;
  description.sampleSizeBytes = 4;
  description.analogDataBits = 24;
  description.analogDataLsb = 8;
  description.isSigned = false;
  description.samplingRatePerChannel = 2000;
  description.maxInputRange = 10;
  description.channelNumberDevice = 4;
  description.channelNumberInFile = 2;
  description.used = {true, false, true, false};
  description.gain = {2, 1, 0, 1};  // a gain of 0 counts as 1
  ApplyDescription(description, options);
  options.precisionIndex = 5;
  options.separatorIndex = 1;
  ConversionSettings job;
  CopyOptionsToJob(options, job);
  EXPECT_EQ(job.wordBits, 32);
  EXPECT_EQ(job.wordBytes, 4);
  EXPECT_EQ(job.alignShift, 8);
  EXPECT_EQ(job.firstBit, 8);
  EXPECT_FALSE(job.isSigned);
  EXPECT_EQ(job.channelCount, 2u);
  EXPECT_EQ(job.samplePeriod, 1.0 / 2000);
  EXPECT_EQ(job.channelRange[0], 5.0);
  EXPECT_EQ(job.channelRange[1], 10.0);
  EXPECT_EQ(job.channelRange[2], 10.0);  // beyond the channels: kept
  EXPECT_EQ(job.precision, 5);
  EXPECT_TRUE(job.pointSeparator);

  // A sample size of 0 chooses no word size: the word size stays as it was.
  description.sampleSizeBytes = 0;
  options.wordSizeIndex = 0;
  ApplyDescription(description, options);
  CopyOptionsToJob(options, job);
  EXPECT_EQ(job.wordBits, 8);
  // The same from a description record as it is loaded.
  QorInfoFile info;
  info.sampleSizeBytes = 1;
  info.isSigned = 0;
  info.analogDataBits = 8;
  info.analogDataLSB = 0;
  info.samplingRatePerChannel = 500;
  info.maxInputRange = 5;
  info.channelNumberInFile = 1;
  info.channelNumberDevice = 2;
  info.used[0] = 0;
  info.used[1] = 1;
  info.gain[1] = 0;
  ApplyDescription(DescriptionOf(info), options);
  CopyOptionsToJob(options, job);
  EXPECT_EQ(job.wordBits, 8);
  EXPECT_EQ(job.alignShift, 0);
  EXPECT_FALSE(job.isSigned);
  EXPECT_EQ(job.channelCount, 1u);
  EXPECT_EQ(job.samplePeriod, 1.0 / 500);
  EXPECT_EQ(job.channelRange[0], 5.0);

  // No word size chosen at all gives a word size the engine refuses.
  options.wordSizeIndex = -1;
  CopyOptionsToJob(options, job);
  EXPECT_EQ(job.wordBits, 0);
}

}  // namespace
}  // namespace converter
