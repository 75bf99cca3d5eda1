// The start/write/stop analyser and the triggered records with prehistory,
// for both sample widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "apps/recorder/logic/Analyser.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorInfoFile.h"

namespace strommel {
namespace {

// A block of `frames` frames of `n` channels, sample (frame, rank) = f(frame, rank).
template <class T>
std::vector<T> Block(std::uint32_t frames, std::uint32_t n, const std::function<std::int64_t(std::uint32_t, std::uint32_t)>& f) {
  // Samples lie frame by frame, the n channels of a frame side by side. The frame count is widened
  // first so that the product is formed as a size_t.
  std::vector<T> b(std::size_t{frames} * n);
  for (std::uint32_t k = 0; k < frames; ++k)
    for (std::uint32_t r = 0; r < n; ++r) b[std::size_t{k} * n + r] = static_cast<T>(f(k, r));
  return b;
}

// Runs T_Convert on one sample width, 16 or 32 bits. The analyser and its T_Data live through the
// whole test, so consecutive Run calls act as consecutive blocks of one recording unless the state
// is reset between them.
template <class T>
class AnalyserTest : public ::testing::Test {
 protected:
  // Board channels 0 and 3 recorded: channel 3 is rank 1.
  void SetUp() override {
    data.recordedCount = 2;
    data.recordedChannels[0] = 0;
    data.recordedChannels[1] = 3;
    // No board and no digital lines: the tests that depend on the bit layout call Setup again with
    // a device that answers.
    analyser.Setup(&data, nullptr, false, nullptr);
  }

  struct Result {
    int code;
    std::vector<T> out;
    // Kept apart from an empty output: a block in which the start is not met gives null, while a
    // stop at the very start frame gives a pointer with 0 samples.
    bool outNull;
    std::uint32_t channels;
  };

  Result Run(const std::vector<T>& block, std::uint32_t n = 2) {
    const T* out = nullptr;
    // Both counts begin at 99 so that a call that leaves them unwritten is noticed.
    std::uint32_t count = 99, channels = 99;
    int code;
    if constexpr (sizeof(T) == 2) {
      code = analyser.AnalyzeBlock16(block.data(), static_cast<std::uint32_t>(block.size()), &out, &count, n,
                                     &channels, false);
    } else {
      code = analyser.AnalyzeBlock32(block.data(), static_cast<std::uint32_t>(block.size()), &out, &count, n,
                                     &channels, false);
    }
    Result r{code, {}, out == nullptr, channels};
    if (out != nullptr) {
      r.out.assign(out, out + count);
    } else {
      EXPECT_EQ(count, 0u);
    }
    return r;
  }

  // Frame numbers (rank 0 carries the frame's number) of a result.
  static std::vector<std::int64_t> Frames(const Result& r, std::uint32_t n = 2) {
    std::vector<std::int64_t> f;
    for (std::size_t i = 0; i < r.out.size(); i += n) f.push_back(r.out[i]);
    return f;
  }

  static std::vector<std::int64_t> Range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> v;
    for (std::int64_t i = first; i <= last; ++i) v.push_back(i);
    return v;
  }

  // The channel is the board's number, which the analyser has to turn into a rank: 3 is rank 1 in
  // the fixture's setup. The code is given directly, as no level is converted in these tests.
  static S_AnalogCondition Analog(std::uint32_t mode, std::int32_t channel, std::int32_t code) {
    S_AnalogCondition c;
    c.used = mode != kConditionNotUsed;
    c.mode = mode;
    c.channel = channel;
    c.code = code;
    return c;
  }

  T_Data data;
  T_Convert analyser;
};

using SampleTypes = ::testing::Types<std::int16_t, std::int32_t>;
TYPED_TEST_SUITE(AnalyserTest, SampleTypes);

// Called without Run, which copies the samples and would hide that the pointer is that of the
// input.
TYPED_TEST(AnalyserTest, ModeOffHandsBackTheBlockItself) {
  const auto block = Block<TypeParam>(4, 2, [](auto k, auto r) { return k * 2 + r; });
  const TypeParam* out = nullptr;
  std::uint32_t count = 0, channels = 0;
  int code;
  if constexpr (sizeof(TypeParam) == 2)
    code = this->analyser.AnalyzeBlock16(block.data(), 8, &out, &count, 2, &channels, false);
  else
    code = this->analyser.AnalyzeBlock32(block.data(), 8, &out, &count, 2, &channels, false);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, block.data());
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(channels, 2u);
}

TYPED_TEST(AnalyserTest, RefusesMissingOutputsAndEmptyBlocks) {
  const auto block = Block<TypeParam>(4, 2, [](auto k, auto) { return k; });
  const TypeParam* out = block.data();
  std::uint32_t count = 7, channels = 7;
  for (std::uint32_t mode : {kModeOff, kModeAnalyse, kModeSynchro}) {
    this->data.analysis.mode = mode;
    if constexpr (sizeof(TypeParam) == 2) {
      // A missing output is refused with -1 before the count is written. A width of 0 channels
      // gives -2 and clears the three outputs, and a block of 0 samples gives -2 too.
      EXPECT_EQ(this->analyser.AnalyzeBlock16(block.data(), 8, nullptr, &count, 2, &channels, false), -1);
      EXPECT_EQ(this->analyser.AnalyzeBlock16(block.data(), 8, &out, &count, 2, nullptr, false), -1);
      EXPECT_EQ(count, 7u) << "nothing touched";
      EXPECT_EQ(this->analyser.AnalyzeBlock16(block.data(), 8, &out, &count, 0, &channels, false), -2);
      EXPECT_TRUE(out == nullptr && count == 0 && channels == 0);
      EXPECT_EQ(this->analyser.AnalyzeBlock16(block.data(), 0, &out, &count, 2, &channels, false), -2);
    } else {
      EXPECT_EQ(this->analyser.AnalyzeBlock32(block.data(), 8, nullptr, &count, 2, &channels, false), -1);
      EXPECT_EQ(this->analyser.AnalyzeBlock32(block.data(), 8, &out, &count, 2, nullptr, false), -1);
      EXPECT_EQ(count, 7u) << "nothing touched";
      EXPECT_EQ(this->analyser.AnalyzeBlock32(block.data(), 8, &out, &count, 0, &channels, false), -2);
      EXPECT_TRUE(out == nullptr && count == 0 && channels == 0);
      EXPECT_EQ(this->analyser.AnalyzeBlock32(block.data(), 0, &out, &count, 2, &channels, false), -2);
    }
    count = channels = 7;
  }
}

// Start, write and stop conditions on channel 3 (rank 1); rank 0 numbers the
// frames. Each case is one block of 12 frames (or as given) after a fresh start.
TYPED_TEST(AnalyserTest, StartWriteStopEdgeCases) {
  using Self = AnalyserTest<TypeParam>;
  struct Case {
    const char* name;
    S_AnalogCondition start, write, stop;
    std::vector<std::int64_t> signal;  // channel 3, one value per frame
    int code;
    std::vector<std::int64_t> frames;  // frames written
    bool nullOut;
  };
  const auto none = Self::Analog(kConditionNotUsed, 3, 0);
  std::vector<std::int64_t> pulse(12, 0);
  pulse[5] = 100;
  pulse[9] = -100;
  // In the second case frame 5 holds 100 and starts, and frame 9 holds -100 and stops, so 5 to 8
  // are written: the start frame is part of the record and the stop frame is not. Stop is judged
  // before writing, which is why a frame that meets every condition writes nothing. Above and
  // below are strict, so a sample equal to the level meets neither.
  const std::vector<Case> cases = {
      {"no start frame", Self::Analog(kConditionAbove, 3, 500), none, none, pulse, 0, {}, true},
      {"start at 5, stop at 9", Self::Analog(kConditionAbove, 3, 50), none, Self::Analog(kConditionBelow, 3, -50),
       pulse, 1, Self::Range(5, 8), false},
      {"stop at the start frame", Self::Analog(kConditionAbove, 3, 50), none, Self::Analog(kConditionAbove, 3, 50),
       pulse, 1, {}, false},
      {"no condition used", none, none, none, pulse, 0, Self::Range(0, 11), false},
      {"equal meets neither above", Self::Analog(kConditionAbove, 3, 100), none, none, pulse, 0, {}, true},
      {"equal meets neither below", Self::Analog(kConditionBelow, 3, -100), none, none, pulse, 0, {}, true},
      {"write condition picks frames", none, Self::Analog(kConditionBelow, 3, 1), none, pulse, 0,
       {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, false},
      {"one frame meeting start and write", Self::Analog(kConditionAbove, 3, 0), Self::Analog(kConditionAbove, 3, 0),
       Self::Analog(kConditionBelow, 3, 0), {7}, 0, {0}, false},
      {"one frame meeting every condition", Self::Analog(kConditionAbove, 3, 0), Self::Analog(kConditionAbove, 3, 0),
       Self::Analog(kConditionAbove, 3, 0), {7}, 1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->data.analysis = {};
    this->data.analysis.mode = kModeAnalyse;
    this->data.analysis.analogSelected = true;
    this->data.analysis.start = c.start;
    this->data.analysis.write = c.write;
    this->data.analysis.stop = c.stop;
    // The started state is kept in T_Data from block to block and would carry over from the case
    // before.
    this->data.started = false;
    const auto block = Block<TypeParam>(static_cast<std::uint32_t>(c.signal.size()), 2,
                                        [&](auto k, auto r) { return r == 0 ? k : c.signal[k]; });
    const auto r = this->Run(block);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(Self::Frames(r), c.frames);
    EXPECT_EQ(r.outNull, c.nullOut);
    EXPECT_EQ(r.channels, 2u);
  }
}

// Runs of kept frames of several lengths that begin and end at every
// position, long stretches without a change, and a stop frame, on channel 3
// among 2, 8 and 16 recorded channels whose other samples swing widely; with
// the conditions above and below.
TYPED_TEST(AnalyserTest, WriteRunsOfEveryLengthUpToTheStopFrame) {
  auto base = [](std::uint32_t k) -> std::int64_t {
    if (k == 93) return -100;
    if (k >= 20 && k < 41) return 10;
    if (k >= 41 && k < 56) return -10;
    // Depends on k modulo 11: the remainders 9, 10, 0, 1 and 2 are kept, 3 and 4 dropped, 5 and 6
    // kept, 7 and 8 dropped. That gives runs of five and two frames, beside the run of 21 from
    // frame 20 and the gap of 15 from frame 41.
    return k * k % 11 < 5 ? 10 : -10;
  };
  std::vector<std::int64_t> expected;
  // Frame 93 stops, so nothing from there on is expected, though later frames would meet the write
  // condition.
  for (std::uint32_t k = 0; k < 93; ++k)
    if (base(k) > 0) expected.push_back(k);
  for (std::uint32_t n : {2u, 8u, 16u}) {
    // The sign mirrors the signal together with both conditions, so the frames expected are the
    // same for above and below.
    for (int sign : {1, -1}) {
      SCOPED_TRACE(std::to_string(n) + " channels, sign " + std::to_string(sign));
      this->data.recordedCount = static_cast<std::int32_t>(n);
      // Two channels are the board's 0 and 3, with channel 3 at rank 1; otherwise the channel
      // number is the rank, and channel 3 is at rank 3.
      for (std::uint32_t r = 0; r < n; ++r) this->data.recordedChannels[r] = static_cast<std::int32_t>(n == 2 ? r * 3 : r);
      const std::uint32_t rank = n == 2 ? 1 : 3;
      this->data.analysis = {};
      this->data.analysis.mode = kModeAnalyse;
      this->data.analysis.analogSelected = true;
      this->data.analysis.write = this->Analog(sign > 0 ? kConditionAbove : kConditionBelow, 3, 0);
      this->data.analysis.stop = this->Analog(sign > 0 ? kConditionBelow : kConditionAbove, 3, -50 * sign);
      this->data.started = false;
      const auto block = Block<TypeParam>(100, n, [&](auto k, auto r) -> std::int64_t {
        if (r == 0) return k;
        if (r == rank) return sign * base(k);
        // Values from -30000 to 30000, far beyond both levels, so that judging a wrong rank
        // changes the result.
        return (std::int64_t{k} * 7919 + r * 104729) % 60001 - 30000;
      });
      const auto r = this->Run(block, n);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(this->Frames(r, n), expected);
    }
  }
}

TYPED_TEST(AnalyserTest, StartCarriesOverAndAMissedStartLooksAgainFromFrameZero) {
  this->data.analysis.mode = kModeAnalyse;
  this->data.analysis.analogSelected = true;
  this->data.analysis.start = this->Analog(kConditionAbove, 3, 50);
  const auto quiet = Block<TypeParam>(6, 2, [](auto k, auto r) { return r == 0 ? k : 0; });
  EXPECT_TRUE(this->Run(quiet).outNull);
  const auto late = Block<TypeParam>(6, 2, [](auto k, auto r) { return r == 0 ? k : (k >= 4 ? 100 : 0); });
  // The search begins again at the first frame of this block and finds the start at its frame 4.
  EXPECT_EQ(this->Frames(this->Run(late)), (std::vector<std::int64_t>{4, 5}));
  EXPECT_TRUE(this->data.started);
  // No frame here meets the start condition; what counts is data.started, left set by the block
  // before.
  EXPECT_EQ(this->Frames(this->Run(quiet)), this->Range(0, 5)) << "started: every frame from frame 0";
}

TYPED_TEST(AnalyserTest, NothingSelectedWritesNothing) {
  // Neither the analog nor the port side is selected, which is not the same as having no condition
  // used: that writes the whole block.
  this->data.analysis.mode = kModeAnalyse;
  const auto block = Block<TypeParam>(6, 2, [](auto k, auto) { return k; });
  const auto r = this->Run(block);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.outNull);
}

// An analog level compares the whole signed word: digital lines in its low
// bits take part whether or not they are used.
TYPED_TEST(AnalyserTest, AnalogConditionsCompareTheWholeSignedWord) {
  test::AnsweringDevice board;
  board.u32[QOR_GET_DEVICE_DATA_BITS] = 12;
  for (bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "digital lines in the word" : "no digital lines");
    this->analyser.Setup(&this->data, &board, lines, nullptr);
    this->data.analysis = {};
    this->data.analysis.mode = kModeAnalyse;
    this->data.analysis.analogSelected = true;
    this->data.analysis.write = this->Analog(kConditionAbove, 3, 0x10);
    // 0x10 with line bits 0x0F set is above 0x10 only through the lines;
    // -0x10 is below every positive level.
    const std::vector<std::int64_t> signal = {0x10, 0x1F, 0x11, -0x10, 0x20};
    const auto block = Block<TypeParam>(5, 2, [&](auto k, auto r) { return r == 0 ? k : signal[k]; });
    // Frame 0 is equal to the level and not above it. With the line bits masked out, 0x1F and 0x11
    // would be equal to it too and only frame 4 would remain.
    EXPECT_EQ(this->Frames(this->Run(block)), (std::vector<std::int64_t>{1, 2, 4}));
  }
}

TYPED_TEST(AnalyserTest, PortConditionsReadTheirLineInTheFirstWord) {
  test::AnsweringDevice board;
  board.u32[QOR_GET_DEVICE_DATA_BITS] = 12;  // lines in bits 0-3
  this->analyser.Setup(&this->data, &board, true, nullptr);
  this->data.analysis.mode = kModeAnalyse;
  this->data.analysis.portSelected = true;
  this->data.analysis.portWrite = {true, 0, 2};  // "if 1", line 2: bit 4
  const auto block = Block<TypeParam>(8, 2, [](auto k, auto r) { return r == 0 ? (k << 4) | (k & 4) : 0x7FF; });
  EXPECT_EQ(this->Frames(this->Run(block)).size(), 4u);
  this->data.analysis.portWrite = {true, 1, 2};  // "if 0"
  const auto r = this->Run(block);
  ASSERT_EQ(r.out.size(), 8u);
  for (std::size_t i = 0; i < r.out.size(); i += 2) EXPECT_EQ(r.out[i] & 4, 0);
  // A line whose bit lies at or past the word's width never meets.
  this->data.analysis.portWrite = {true, 1, sizeof(TypeParam) * 8};
  EXPECT_TRUE(this->Run(block).out.empty());
  // For 32-bit samples bit 31 does lie in the word, but it is clear throughout the block, so "if
  // 1" is not met there either.
  this->data.analysis.portWrite = {true, 0, 31};
  EXPECT_TRUE(this->Run(block).out.empty());
}

struct MaskCase {
  std::uint32_t bits;
  bool lines;
  std::uint32_t adcMask, digitalMask;
  std::int32_t adcShift, digitalShift;
  std::uint32_t sampleSize;
  int analogBits, digitalBits;
};

TEST(AnalyserSetup, MasksAndShiftsFromTheBitCount) {
  // With lines, 12 data bits sit above 4 line bits: mask 0xFFF0, shift 16 - 12 = 4. Without lines
  // the mask moves down to 0x0FFF, yet the shift stays 4. A 24-bit board uses a 32-bit word, so
  // its shift is 32 - 24 = 8. At 16 bits no bit is left for lines, and the digital mask is 0 even
  // when they are asked for.
  const MaskCase cases[] = {
      {12, true, 0xFFF0, 0x000F, 4, 0, 2, 12, 4},        {12, false, 0x0FFF, 0, 4, 0, 2, 12, 0},
      {14, true, 0xFFFC, 0x0003, 2, 0, 2, 14, 2},        {14, false, 0x3FFF, 0, 2, 0, 2, 14, 0},
      {16, true, 0xFFFF, 0, 0, 0, 2, 16, 0},             {16, false, 0xFFFF, 0, 0, 0, 2, 16, 0},
      {24, true, 0xFFFFFF00, 0xFF, 8, 0, 4, 24, 8},      {24, false, 0x00FFFFFF, 0, 8, 0, 4, 24, 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.lines ? " bits with lines" : " bits"));
    test::AnsweringDevice board;
    board.u32[QOR_GET_DEVICE_DATA_BITS] = c.bits;
    T_Data data;
    T_Convert analyser;
    EXPECT_EQ(analyser.Setup(&data, &board, c.lines, nullptr), c.lines);
    EXPECT_EQ(analyser.AdcMask(), c.adcMask);
    EXPECT_EQ(analyser.DigitalMask(), c.digitalMask);
    EXPECT_EQ(analyser.AdcShift(), c.adcShift);
    EXPECT_EQ(analyser.DigitalShift(), c.digitalShift);
    QorInfoFile info;
    // The field is set apart from the argument of Setup. With it on, the digital bit count still
    // comes out as 0 when Setup got no lines; with it off, the count is 0 for the boards with
    // lines too.
    analyser.useDigitalLines = true;
    analyser.DescribeSampleFormat(info, c.sampleSize);
    EXPECT_EQ(info.sampleSizeBytes, c.sampleSize);
    EXPECT_EQ(info.analogDataBits, c.analogBits);
    EXPECT_EQ(info.analogDataLSB, c.adcShift);
    EXPECT_EQ(info.digitalDataBits, c.digitalBits);
    analyser.useDigitalLines = false;
    analyser.DescribeSampleFormat(info, c.sampleSize);
    EXPECT_EQ(info.digitalDataBits + info.digitalDataLSB, 0);
  }
}

// IsSigned is the board's answer whenever it gives one, else 1.
TEST(AnalyserSetup, SignednessFollowsTheBoardsAnswer) {
  struct {
    bool answered;
    std::uint32_t answer;
    bool lines;
    int isSigned;
  } const cases[] = {{true, 0, false, 0}, {true, 0, true, 0}, {true, 1, false, 1}, {false, 0, false, 1}};
  for (const auto& c : cases) {
    test::AnsweringDevice board;
    board.u32[QOR_GET_DEVICE_DATA_BITS] = 16;
    // Without an entry the device gives no answer to this query. An entry of 0 is an answer and
    // must not be taken for a missing one.
    if (c.answered) board.u32[QOR_GET_DEVICE_DATA_SIGNED] = c.answer;
    T_Data data;
    T_Convert analyser;
    analyser.Setup(&data, &board, c.lines, nullptr);
    analyser.useDigitalLines = c.lines;
    QorInfoFile info;
    analyser.DescribeSampleFormat(info, 2);
    EXPECT_EQ(info.isSigned, c.isSigned);
  }
}

// Triggered records. Rank 0 numbers the frames; channel 3 carries pulses of
// 100 (rising edges at the pulses) for an analog trigger at level 50.
template <class T>
class SynchroTest : public AnalyserTest<T> {
 protected:
  // The sizes come before Setup because they act only from the next Setup on. post counts the
  // trigger frame itself, so a record has prehistory + post frames. The settings are replaced
  // afterwards, which also clears what an earlier part of the test had changed in them.
  void Arm(std::uint32_t prehistory, std::uint32_t post, bool stopAfter = false) {
    this->analyser.SetSynchroSizes(prehistory, post);
    this->analyser.Setup(&this->data, nullptr, false, nullptr);
    this->data.analysis = {};
    this->data.analysis.mode = kModeSynchro;
    this->data.analysis.synchroAnalog = this->Analog(kConditionRising, 3, 50);
    this->data.analysis.stopAfterTrigged = stopAfter;
  }
  // Frames from `first` on, with pulses at the given frames.
  std::vector<T> Pulses(std::uint32_t first, std::uint32_t frames, std::vector<std::uint32_t> at) {
    return Block<T>(frames, 2, [&](auto k, auto r) -> std::int64_t {
      if (r == 0) return first + k;
      for (auto a : at)
        if (first + k == a) return 100;
      return 0;
    });
  }
};
TYPED_TEST_SUITE(SynchroTest, SampleTypes);

TYPED_TEST(SynchroTest, RecordHoldsThePrehistoryAndTheFramesFromTheTrigger) {
  this->Arm(10, 20);
  // The pulse at 125 comes before the next record has 10 frames of history.
  const auto r = this->Run(this->Pulses(0, 200, {100, 125, 130}));
  EXPECT_EQ(r.code, 0);
  // Trigger at 100: history 90 to 99, then 20 frames from 100 to 119. The next record begins at
  // 120 and fills its history with 120 to 129, so the pulse at 130 is the first one it may take.
  auto expected = this->Range(90, 119);
  const auto second = this->Range(120, 149);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(this->Frames(r), expected);
}

TYPED_TEST(SynchroTest, NoTriggerWhileTheFirstHistoryFills) {
  this->Arm(10, 5);
  // With a prehistory of 10, the frames 0 to 9 only fill it, and both pulses lie there.
  const auto r = this->Run(this->Pulses(0, 40, {3, 9}));
  EXPECT_TRUE(r.outNull);
  // The history goes on over the block's end and keeps its last 10 frames: 40 to 49 before the
  // trigger at 50, then 50 to 54 from it.
  EXPECT_EQ(this->Frames(this->Run(this->Pulses(40, 40, {50}))), this->Range(40, 54));
}

TYPED_TEST(SynchroTest, EmptyPrehistoryAndEmptyRest) {
  this->Arm(0, 4);
  EXPECT_EQ(this->Frames(this->Run(this->Pulses(0, 20, {0, 7}))), this->Range(7, 10))
      << "the first frame only sets the previous value";
  this->Arm(3, 0);
  // With no frames after it, the trigger frame 7 is not part of the record it ends but begins the
  // next history; the pulse at 15 then takes 12 to 14.
  auto expected = this->Range(4, 6);
  const auto second = this->Range(12, 14);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(this->Frames(this->Run(this->Pulses(0, 20, {7, 15}))), expected)
      << "each record is the history ahead of its trigger";
  this->Arm(0, 0);
  this->data.analysis.stopAfterTrigged = true;
  const auto r = this->Run(this->Pulses(0, 20, {7, 15}));
  // The trigger completes a record of no frames, so there is nothing to hand over, and yet the
  // recording ends.
  EXPECT_TRUE(r.outNull);
  EXPECT_EQ(r.code, 1);
}

TYPED_TEST(SynchroTest, EqualAfterBelowIsRisingStayingEqualIsNot) {
  this->Arm(2, 2);
  // A rising edge needs a frame below 50 and then one at or above it, so 49 and 50 in frames 5 and
  // 6 trigger and the run of 50 before them does not. Frames 4 and 5 are the history.
  const std::vector<std::int64_t> level = {50, 50, 50, 50, 50, 49, 50, 50};
  auto block = Block<TypeParam>(8, 2, [&](auto k, auto r) { return r == 0 ? k : level[k]; });
  EXPECT_EQ(this->Frames(this->Run(block)), (std::vector<std::int64_t>{4, 5, 6, 7}));
  this->Arm(2, 2);
  this->data.analysis.synchroAnalog = this->Analog(kConditionFalling, 3, 50);
  const std::vector<std::int64_t> falling = {50, 50, 51, 51, 50, 50, 50, 50};
  block = Block<TypeParam>(8, 2, [&](auto k, auto r) { return r == 0 ? k : falling[k]; });
  EXPECT_EQ(this->Frames(this->Run(block)), (std::vector<std::int64_t>{2, 3, 4, 5}));
}

TYPED_TEST(SynchroTest, SeveralRecordsInOneBlockAndOneCompletedLater) {
  this->Arm(2, 3, true);
  // With 2 + 3 frames the pulses at 5 and 12 give 3 to 7 and 10 to 14; the one at 28 still needs
  // frame 30.
  auto r = this->Run(this->Pulses(0, 30, {5, 12, 28}));
  EXPECT_EQ(r.code, 1) << "stop after the trigger: the block's records are written and the recording ends";
  EXPECT_EQ(this->Frames(r), (std::vector<std::int64_t>{3, 4, 5, 6, 7, 10, 11, 12, 13, 14}));
  this->data.analysis.stopAfterTrigged = false;
  r = this->Run(this->Pulses(30, 10, {}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(this->Frames(r), this->Range(26, 30)) << "the record of frame 28 ends in the next block";
}

TYPED_TEST(SynchroTest, ResetDropsAPendingRecord) {
  this->Arm(2, 10);
  EXPECT_TRUE(this->Run(this->Pulses(0, 10, {8})).outNull);
  EXPECT_EQ(this->analyser.PendingRecords(), 1u);
  this->analyser.Reset();
  EXPECT_EQ(this->analyser.PendingRecords(), 0u);
  EXPECT_TRUE(this->Run(this->Pulses(10, 30, {})).outNull) << "the dropped record is never written";
}

TYPED_TEST(SynchroTest, NewSizesActFromTheNextSetup) {
  this->Arm(2, 3);
  this->analyser.SetSynchroSizes(1, 1);
  // Still 2 + 3 frames; after the next Setup the record is 1 + 1, frames 4 and 5.
  EXPECT_EQ(this->Frames(this->Run(this->Pulses(0, 12, {5}))), this->Range(3, 7));
  this->analyser.Setup(&this->data, nullptr, false, nullptr);
  EXPECT_EQ(this->analyser.PrehistoryFrames(), 1u);
  EXPECT_EQ(this->Frames(this->Run(this->Pulses(0, 12, {5}))), this->Range(4, 5));
}

TYPED_TEST(SynchroTest, PortTriggerAndRecordsTooLargeForMemory) {
  test::AnsweringDevice board;
  board.u32[QOR_GET_DEVICE_DATA_BITS] = 14;  // lines in bits 0-1
  this->analyser.SetSynchroSizes(1, 2);
  this->analyser.Setup(&this->data, &board, true, nullptr);
  this->data.analysis = {};
  this->data.analysis.mode = kModeSynchro;
  this->data.analysis.synchroPort = {true, kConditionFalling, 1};
  const auto block = Block<TypeParam>(10, 2, [](auto k, auto r) { return r == 1 ? 0 : ((k << 2) | (k < 6 ? 2 : 0)); });
  EXPECT_EQ(this->Frames(this->Run(block)), (std::vector<std::int64_t>{5 << 2 | 2, 6 << 2, 7 << 2}));

  // Together 4294967295 frames, which still fits 32 bits, but two channels of 2 bytes already need
  // about 17 GB. The failure shows as -3 with a null output and 0 channels.
  this->analyser.SetSynchroSizes(0x80000000u, 0x7FFFFFFFu);
  this->analyser.Setup(&this->data, &board, true, nullptr);
  const auto r = this->Run(block);
  EXPECT_EQ(r.code, -3);
  EXPECT_TRUE(r.outNull);
  EXPECT_EQ(r.channels, 0u);
}

// Records that begin, wait, trigger and end anywhere in or across blocks of
// any length, against the rules applied frame by frame: a history of the last
// P frames (none looked at for a trigger until P have come since the record
// began), then the trigger frame and the Q - 1 frames after it; with Q = 0
// the trigger frame begins the next record.
TYPED_TEST(SynchroTest, RecordsSplitAnyWayOverBlocksMatchTheFrameByFrameRules) {
  std::mt19937 gen(5120);
  for (int round = 0; round < 300; ++round) {
    // Mostly 0 to 5 frames on either side of the trigger; two rounds in ten get a longer part, 12
    // or 25 frames, which outlasts the short blocks of up to 8.
    const std::uint32_t P = round % 10 == 0 ? 12 : gen() % 6;
    const std::uint32_t Q = round % 10 == 1 ? 25 : gen() % 6;
    const bool rising = gen() % 2 == 0;
    const std::int32_t code = 50;
    this->Arm(P, Q);
    if (!rising) this->data.analysis.synchroAnalog = this->Analog(kConditionFalling, 3, code);

    // The model's state is declared outside the block loop, because a record may begin in one
    // block and end in another.
    bool hasPrevious = false;
    std::int32_t previous = 0;
    std::deque<std::int64_t> history;
    std::uint32_t filled = 0;
    bool triggered = false;
    std::vector<std::int64_t> post;
    // True at the level itself as well; an edge is a frame where this turns from false to true.
    auto level = [&](std::int32_t v) { return rising ? v >= code : v <= code; };

    std::int64_t first = 0;
    std::int32_t held = 0;
    std::uint32_t left = 0;
    for (int b = 0; b < 25; ++b) {
      const std::uint32_t frames = 1 + gen() % (gen() % 3 == 0 ? 60 : 8);
      std::vector<std::int32_t> values(frames);
      for (auto& v : values) {
        if (left == 0) {
          // The values lie at, beside and far from the threshold, and each is held for 1 to 5
          // frames, also over a block's end.
          const std::int32_t levels[] = {code - 1, code, code + 1, -1000, 1000};
          held = levels[gen() % 5];
          left = 1 + gen() % 5;
        }
        --left;
        v = held;
      }
      std::vector<std::int64_t> expected;
      int completed = 0;
      // The very first frame is compared with itself and so cannot be an edge.
      if (!hasPrevious) {
        previous = values[0];
        hasPrevious = true;
      }
      // The index moves only where a frame is used up, since one frame can end a record and begin
      // the next.
      for (std::uint32_t i = 0; i < frames;) {
        const std::int64_t number = first + i;
        const std::int32_t v = values[i];
        // previous follows the signal during filling too, so an edge on the first frame after it
        // is judged against the last filling frame.
        if (filled < P) {
          history.push_back(number);
          ++filled;
          previous = v;
          ++i;
          continue;
        }
        if (!triggered) {
          const bool edge = level(v) && !level(previous);
          previous = v;
          if (!edge) {
            history.push_back(number);
            if (history.size() > P) history.pop_front();
            ++i;
            continue;
          }
          // The index stays, so this same frame goes on as the first frame after the trigger.
          triggered = true;
        }
        if (post.size() < Q) {
          post.push_back(number);
          previous = v;
          ++i;
        }
        // With Q = 0 the record ends without using up the trigger frame, which is then looked at
        // again for the next record. previous already holds its value, so with P = 0 it is not a
        // second edge and the loop moves on.
        if (post.size() == Q) {
          expected.insert(expected.end(), history.begin(), history.end());
          expected.insert(expected.end(), post.begin(), post.end());
          ++completed;
          history.clear();
          post.clear();
          filled = 0;
          triggered = false;
        }
      }
      const auto block = Block<TypeParam>(frames, 2, [&](auto k, auto r) -> std::int64_t {
        return r == 0 ? first + k : values[k];
      });
      first += frames;
      const auto r = this->Run(block);
      SCOPED_TRACE(::testing::Message() << "P " << P << ", Q " << Q << ", round " << round << ", block " << b);
      ASSERT_EQ(r.code, 0);
      ASSERT_EQ(this->Frames(r), expected);
      ASSERT_EQ(r.outNull, expected.empty());
      // A finished record is followed at once by a new one, so one is pending after each block.
      ASSERT_EQ(this->analyser.PendingRecords(), 1u) << completed << " records completed";
    }
  }
}

// 16-bit frames of whole vectors are judged a vector at a time, 32-bit ones
// (and 16-bit ones of other widths) sample by sample: the same random blocks
// with thresholds at the edges of the sample range and samples at and beside
// the thresholds give the same frames and results through both paths, for
// start/write/stop conditions and for triggered records on an analog edge.
TEST(AnalyserPaths, VectorJudgementMatchesTheSampleBySampleOne) {
  std::mt19937 gen(20261217);
  auto pick = [&gen](auto const& values) { return values[gen() % values.size()]; };
  // Levels outside the 16-bit range are included: no 16-bit sample can be equal to them, and
  // cutting them to 16 bits would change the result, for example 100000 to -31072.
  const std::vector<std::int32_t> codes = {-100000, -32769, -32768, -32767, -1, 0, 1, 32766, 32767, 32768, 100000};
  const std::vector<std::uint32_t> modes = {kConditionNotUsed, kConditionAbove, kConditionBelow};
  for (std::uint32_t n : {6u, 8u, 16u, 24u, 32u}) {
    for (int round = 0; round < 80; ++round) {
      // Each path has its own data, since the started state is kept in it and the two are compared
      // after each block.
      auto d16 = std::make_unique<T_Data>();
      auto d32 = std::make_unique<T_Data>();
      S_AdditionalModeSettings analysis;
      analysis.mode = kModeAnalyse;
      analysis.analogSelected = true;
      auto condition = [&](bool allowUnused) {
        S_AnalogCondition c;
        c.mode = pick(modes);
        // A trigger must be used; its mode is replaced by an edge below, so only the used flag
        // that follows from it matters here.
        if (!allowUnused && c.mode == kConditionNotUsed) c.mode = kConditionAbove;
        c.used = c.mode != kConditionNotUsed;
        c.channel = static_cast<std::int32_t>(gen() % (n + 1));  // n: a channel not recorded
        c.code = pick(codes);
        return c;
      };
      analysis.start = condition(true);
      analysis.write = condition(true);
      analysis.stop = condition(true);
      const bool synchro = round % 2 == 1;  // triggered records on an analog edge
      if (synchro) {
        analysis.mode = kModeSynchro;
        analysis.synchroAnalog = condition(false);
        analysis.synchroAnalog.mode = gen() % 2 == 0 ? kConditionRising : kConditionFalling;
        analysis.stopAfterTrigged = gen() % 4 == 0;
      }
      for (T_Data* d : {d16.get(), d32.get()}) {
        d->recordedCount = static_cast<std::int32_t>(n);
        for (std::uint32_t r = 0; r < n; ++r) d->recordedChannels[r] = static_cast<std::int32_t>(r);
        d->analysis = analysis;
      }
      // Samples held for runs of frames: the codes beside the conditions'
      // thresholds and the ends of the range.
      std::vector<std::int16_t> levels = {-32768, -32767, -1, 0, 1, 32766, 32767};
      // Samples one below, at and one above a level decide the strict comparisons. The clamp comes
      // before the narrowing, so a level of 100000 adds 32767 and not a wrapped value.
      for (const S_AnalogCondition& c : {analysis.start, analysis.write, analysis.stop, analysis.synchroAnalog})
        for (std::int32_t delta : {-1, 0, 1})
          levels.push_back(static_cast<std::int16_t>(std::clamp(c.code + delta, -32768, 32767)));
      T_Convert a16, a32;
      const std::uint32_t prehistory = gen() % 20, post = gen() % 30;
      a16.SetSynchroSizes(prehistory, post);
      a32.SetSynchroSizes(prehistory, post);
      a16.Setup(d16.get(), nullptr, false, nullptr);
      a32.Setup(d32.get(), nullptr, false, nullptr);
      // Held values run on from block to block, so an edge or a run can lie across a block's end.
      std::vector<std::int16_t> held(n, 0);
      std::vector<std::uint32_t> left(n, 0);
      for (int b = 0; b < 3; ++b) {
        const std::uint32_t frames = 1 + gen() % 300;
        std::vector<std::int16_t> s16(std::size_t{frames} * n);
        for (std::uint32_t k = 0; k < frames; ++k) {
          for (std::uint32_t r = 0; r < n; ++r) {
            if (left[r] == 0) {
              held[r] = pick(levels);
              left[r] = 1 + gen() % (gen() % 2 == 0 ? 3 : 40);
            }
            --left[r];
            s16[std::size_t{k} * n + r] = held[r];
          }
        }
        const std::vector<std::int32_t> s32(s16.begin(), s16.end());
        const std::int16_t* o16 = nullptr;
        const std::int32_t* o32 = nullptr;
        std::uint32_t c16 = 0, c32 = 0, ch16 = 0, ch32 = 0;
        const auto count = static_cast<std::uint32_t>(s16.size());
        const int r16 = a16.AnalyzeBlock16(s16.data(), count, &o16, &c16, n, &ch16, false);
        const int r32 = a32.AnalyzeBlock32(s32.data(), count, &o32, &c32, n, &ch32, false);
        SCOPED_TRACE(::testing::Message() << n << " channels, round " << round << ", block " << b);
        ASSERT_EQ(r16, r32);
        ASSERT_EQ(c16, c32);
        ASSERT_EQ(ch16, ch32);
        ASSERT_EQ(std::vector<std::int32_t>(o16, o16 + c16), std::vector<std::int32_t>(o32, o32 + c32));
        ASSERT_EQ(d16->started, d32->started);
        if (r16 == kAnalyseEnd) break;
      }
    }
  }
}

}  // namespace
}  // namespace strommel
