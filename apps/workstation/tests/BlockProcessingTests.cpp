/*
 * Checks the calculations made on one block of samples, using small arrays built in memory,
 * without a board, window or thread. The blocks are interleaved: the sample of a column in a frame
 * lies at frame * columns + column. The first tests call the edge search, the statistics and the
 * colour lists directly. The later ones pass a BlockInput to BlockProcessor, which leaves its
 * results in view and stats. Sample values mostly depend on their column, so a wrong offset or
 * stride shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "apps/workstation/logic/BlockProcessing.h"

using namespace vandrel;

namespace {

// An interleaved block of `columns` channels; channel `column` rises from
// -1000 to +1000 at frame `at` (a step), the others hold their column number.
std::vector<std::int16_t> StepBlock(std::uint32_t frames, std::uint32_t columns, std::uint32_t column,
                                    std::uint32_t at) {
  // One factor is widened first, so the product is not computed in 32 bits.
  std::vector<std::int16_t> s(std::size_t{frames} * columns);
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t k = 0; k < columns; ++k) {
      s[f * columns + k] = static_cast<std::int16_t>(k == column ? (f >= at ? 1000 : -1000) : k);
    }
  }
  return s;
}

// The expected move is the crossing's frame less the prehistory, for example 350 - 100 = 250. A
// result of 0 means the crossing was found already in place, and -1 means that nothing was moved.
TEST(BlockProcessing, SoftwareSynchronisation) {
  struct Case {
    const char* name;
    std::uint32_t frames;      // delivered
    std::uint32_t bufferSize;  // asked for one block
    std::uint32_t acquired;
    std::uint32_t prehistory;
    bool rising;
    std::uint32_t crossing;    // frame of the step
    std::uint32_t spike;       // a lone sample across the level (0: none)
    long moved;
  };
  // With bufferSize 1000 the search ends at 1000 - 32 = 968, so a step at 980 is not found; with
  // 32 no frames are left to search. A move also needs spare frames: 1000 delivered for a block of
  // 1000 leaves none, so only a move of 0 succeeds.
  const Case cases[] = {
      {"prehistory 100, crossing at 350", 2000, 1000, 1000, 100, true, 350, 0, 250},
      {"no prehistory", 2000, 1000, 1000, 0, true, 350, 0, 350},
      {"a spike the mean does not confirm", 2000, 1000, 1000, 100, true, 350, 200, 250},
      {"falling edge finds nothing on a rise", 2000, 1000, 1000, 100, false, 350, 0, -1},
      {"crossing beyond bufferSize - 32", 2000, 1000, 1000, 0, true, 980, 0, -1},
      {"bufferSize 32 searches nothing", 64, 32, 32, 0, true, 5, 0, -1},
      {"one block delivered: nothing can move", 1000, 1000, 1000, 0, true, 350, 0, -1},
      {"one block delivered: a crossing at the prehistory stays", 1000, 1000, 1000, 350, true, 350, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t d = 3;
    std::vector<std::int16_t> s = StepBlock(c.frames, d, 1, c.crossing);
    // The signal rises above the level for this one sample and falls back in the next frame. Were
    // it accepted, the move would be 200 - 100 = 100 instead of 250.
    if (c.spike) s[c.spike * d + 1] = 1000;
    const std::vector<std::int16_t> before = s;
    SyncSearch q;
    q.column = 1;
    q.columns = d;
    q.prehistory = c.prehistory;
    q.level = 0;
    q.rising = c.rising;
    q.confirmCount = 2;
    q.bufferSize = c.bufferSize;
    q.acquiredSize = c.acquired;
    // The second argument counts samples, not frames: 2000 frames of 3 channels give 6000.
    const long moved = SoftwareSynchronise(s.data(), static_cast<std::uint32_t>(s.size()), q);
    EXPECT_EQ(moved, c.moved);
    if (moved < 0) {
      // A search that fails must leave the whole block as it was.
      EXPECT_EQ(s, before);
    } else {
      const std::uint32_t at = c.prehistory;  // the crossing's new frame
      // In the first case frame 350 lands on frame 100, so index 301 holds 1000 and index 298, one
      // frame earlier, still holds -1000.
      EXPECT_EQ(s[at * d + 1], 1000);
      if (at > 0) {
        EXPECT_EQ(s[(at - 1) * d + 1], -1000);
      }
      EXPECT_EQ(s[at * d + 2], 2);  // the other channels moved with it
    }
  }
}

TEST(BlockProcessing, SynchronisationOnAChannelOutsideTheFrame) {
  std::vector<std::int16_t> s = StepBlock(100, 2, 1, 50);
  SyncSearch q;
  // Columns count from 0, so 2 is one past the last of two. It must be refused, since reading it
  // would take samples of the next frame's first channel.
  q.column = 2;
  q.columns = 2;
  q.bufferSize = 50;
  q.acquiredSize = 50;
  EXPECT_EQ(SoftwareSynchronise(s.data(), 200, q), -1);
  EXPECT_EQ(SoftwareSynchronise(nullptr, 200, SyncSearch{}), -1);
}

TEST(BlockProcessing, StatisticsOfAColumn) {
  ChannelStats constant;
  const std::int16_t flat[] = {-7, 5, -7, 9, -7, 11};
  // Three frames at a stride of 2 read indexes 0, 2 and 4, all -7. The variable part must be
  // exactly 0, and rms is 7, without the sign of the mean.
  ComputeChannelStats(flat, 3, 2, &constant, 1, false);
  EXPECT_EQ(constant.minimum, -7);
  EXPECT_EQ(constant.maximum, -7);
  EXPECT_FLOAT_EQ(constant.mean, -7.0f);
  EXPECT_EQ(constant.acRms, 0.0f);
  EXPECT_FLOAT_EQ(constant.rms, 7.0f);

  ChannelStats r;
  std::int16_t copy[3] = {};
  // Starting one sample later selects the second column: 5, 9, 11. Their squares sum to 227, so
  // acRms is the root of 227 / 3 - (25 / 3)², about 2.49.
  ExtractChannelStats(flat + 1, 3, 2, copy, &r, 1, false);
  EXPECT_EQ(copy[0], 5);
  EXPECT_EQ(copy[2], 11);
  EXPECT_EQ(r.minimum, 5);
  EXPECT_EQ(r.maximum, 11);
  EXPECT_FLOAT_EQ(r.mean, 25.0f / 3);
  EXPECT_FLOAT_EQ(r.rms, std::sqrt((25.0f + 81 + 121) / 3));
  EXPECT_FLOAT_EQ(r.acRms, std::sqrt((25.0 + 81 + 121) / 3 - (25.0 / 3) * (25.0 / 3)));

  // Averaging with count 4: a quarter of the new block.
  ChannelStats avg;
  // These stand for the averages kept from earlier blocks; the call below updates them in place.
  avg.minimum = -100;
  avg.maximum = 100;
  avg.mean = 8.0f;
  avg.rms = 40.0f;
  const std::int16_t block[] = {-20, 20};
  ComputeChannelStats(block, 2, 1, &avg, 4, true);
  EXPECT_EQ(avg.minimum, -80);  // trunc(-100 * 0.75 + -20 * 0.25)
  EXPECT_EQ(avg.maximum, 80);
  // The block's mean is 0 and its rms 20. That gives 8 * 0.75 = 6 for the mean and 40 * 0.75 + 20
  // * 0.25 = 35 for rms; acRms started from 0, so it becomes 20 * 0.25 = 5.
  EXPECT_FLOAT_EQ(avg.mean, 6.0f);
  EXPECT_FLOAT_EQ(avg.rms, 35.0f);
  EXPECT_FLOAT_EQ(avg.acRms, 5.0f);
}

// The one pass over all columns gives what the column by column statistics
// give, for every frame width and odd lengths.
TEST(BlockProcessing, OnePassEqualsColumnByColumn) {
  // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (std::uint32_t d : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 12u, 16u, 32u}) {
    // The lengths cover a single frame, a short odd block and a long one. At full scale the
    // squares of 70001 samples can sum to about 7.5e13, far more than 32 bits hold.
    for (std::uint32_t frames : {1u, 17u, 70001u}) {
      std::vector<std::int16_t> s(std::size_t{frames} * d);
      for (auto& x : s) x = static_cast<std::int16_t>(value(random));
      // The lowest value is placed by hand because it has no positive counterpart in 16 bits and
      // random samples might not contain it.
      if (frames > 1) s[0] = -32768;
      std::vector<ChannelStats> onePass(d), expected(d);
      std::vector<ChannelStats*> records(d);
      // A plain array is needed because std::vector<bool> packs its bits and cannot give a pointer
      // to bool.
      std::unique_ptr<bool[]> wanted(new bool[d]);
      for (std::uint32_t k = 0; k < d; ++k) {
        records[k] = &onePass[k];
        // Column 1 is left out to check skipping; with a single column nothing is skipped.
        wanted[k] = k != 1;
        ComputeChannelStats(s.data() + k, static_cast<int>(frames), static_cast<int>(d), &expected[k], 1, false);
      }
      ComputeBlockStats(s.data(), frames, d, wanted.get(), records.data(), 1, false);
      for (std::uint32_t k = 0; k < d; ++k) {
        SCOPED_TRACE(testing::Message() << d << " columns, " << frames << " frames, column " << k);
        if (!wanted[k]) {
          // The record of a skipped column must keep its initial zero.
          EXPECT_EQ(onePass[k].rms, 0.0f);
          continue;
        }
        EXPECT_EQ(onePass[k].minimum, expected[k].minimum);
        EXPECT_EQ(onePass[k].maximum, expected[k].maximum);
        // The floating-point results are compared exactly, so both ways must round alike; a
        // changed order of summation could fail here.
        EXPECT_EQ(onePass[k].mean, expected[k].mean);
        EXPECT_EQ(onePass[k].rms, expected[k].rms);
        EXPECT_EQ(onePass[k].acRms, expected[k].acRms);
      }
    }
  }
}

TEST(BlockProcessing, ColourLists) {
  std::array<bool, kMaxChannels> sel{};
  sel[0] = sel[3] = sel[5] = true;
  // The ticked channels decide the list in mode 0, or when free is set. Otherwise mode 1 takes
  // every second of the 8 channels and mode 2 every fourth, whether ticked or not.
  const struct {
    int mode;
    bool free;
    std::vector<COLORREF> colours;
  } cases[] = {
      {0, false, {TraceColours[0], TraceColours[3], TraceColours[5]}},
      {1, true, {TraceColours[0], TraceColours[3], TraceColours[5]}},
      {1, false, {TraceColours[0], TraceColours[2], TraceColours[4], TraceColours[6]}},
      {2, false, {TraceColours[0], TraceColours[4]}},
  };
  for (const auto& c : cases) EXPECT_EQ(TraceColourList(sel, 8, c.mode, c.free), c.colours) << c.mode << c.free;
  // COLORREF keeps red in its lowest byte, so this value is pure red.
  EXPECT_EQ(TraceColours[1], 0x0000FFu);
  EXPECT_EQ(TraceColours[31], 0x805C80u);
}

// Column k holds 100 * k plus the last digit of the frame number, so column 2 runs from 200 to
// 209. A column is a place in the channel list, not a channel number. The lists are given in
// ascending order because the selected flags keep no order of their own.
struct Fixture {
  std::vector<std::int16_t> samples;
  BlockInput in;
  Fixture(std::uint32_t frames, std::initializer_list<int> channels) {
    in.channelCount = 8;
    for (int c : channels) in.selected[static_cast<std::size_t>(c)] = true;
    const std::uint32_t d = static_cast<std::uint32_t>(channels.size());
    samples.resize(std::size_t{frames} * d);
    for (std::uint32_t f = 0; f < frames; ++f) {
      for (std::uint32_t k = 0; k < d; ++k) samples[f * d + k] = static_cast<std::int16_t>(100 * k + f % 10);
    }
    // The input only points into this object's vector, so the fixture must outlive its use, and a
    // copied fixture would still point at the samples of the first.
    in.samples = samples.data();
    in.acquiredSize = frames;
  }
};

TEST(BlockProcessing, TimeViewOfAllChannels) {
  Fixture f(1000, {1, 4, 6});
  f.in.statistics = true;
  // Channel 4 is the second of 1, 4 and 6, so its statistics come from column 1 but are stored
  // under index 4.
  f.in.infoChannels[4] = true;  // only the second selected channel
  BlockProcessor p;
  ASSERT_TRUE(p.Process(f.in));
  EXPECT_EQ(p.view.drawKind, 0);
  EXPECT_EQ(p.view.drawChannels, 3);
  EXPECT_EQ(p.view.drawPoints, 1000);
  EXPECT_EQ(p.view.totalSamples, 3000u);
  EXPECT_EQ(p.view.singleChannel, -1);
  // With all channels shown the view points at the caller's samples without copying them, so they
  // must stay alive while the view is used.
  EXPECT_EQ(p.view.drawData, f.samples.data());
  EXPECT_EQ(p.view.ranges.x1, 1000.0f);
  // The vertical range is the full 16-bit scale, although the samples here reach only 209.
  EXPECT_EQ(p.view.ranges.s0, -32768.0f);
  EXPECT_EQ(p.view.ranges.s1, 32767.0f);
  EXPECT_EQ(p.stats[4].minimum, 100);  // column 1 holds 100 + 0..9
  EXPECT_EQ(p.stats[4].maximum, 109);
  EXPECT_FLOAT_EQ(p.stats[4].mean, 104.5f);
  EXPECT_EQ(p.stats[1].maximum, 0);  // not ticked: untouched
  EXPECT_EQ(p.stats[6].maximum, 0);

  // The copy shares the samples and differs only in having no frames, which alone must make
  // Process refuse it.
  BlockInput none = f.in;
  none.acquiredSize = 0;
  EXPECT_FALSE(p.Process(none));
}

TEST(BlockProcessing, ChannelShownAlone) {
  const struct {
    std::initializer_list<int> channels;
    int view;
    // The answer is -1 if the channel is the only one selected, is not selected (5), lies past the
    // eight channels (40) or is negative.
    int alone;
  } cases[] = {{{1, 4, 6}, 4, 4}, {{1, 4, 6}, 6, 6}, {{4}, 4, -1}, {{1, 4, 6}, 5, -1}, {{1, 4, 6}, 40, -1},
               {{1, 4, 6}, -1, -1}};
  for (const auto& c : cases) {
    Fixture f(10, c.channels);
    f.in.viewChannel = c.view;
    EXPECT_EQ(BlockProcessor::ShownAlone(f.in), c.alone) << c.view;
  }

  Fixture f(10, {1, 4, 6});
  f.in.viewChannel = 6;
  f.in.statistics = true;
  f.in.infoChannels[6] = true;
  BlockProcessor p;
  ASSERT_TRUE(p.Process(f.in));
  EXPECT_EQ(p.view.drawChannels, 1);
  EXPECT_EQ(p.view.totalSamples, 10u);
  EXPECT_EQ(p.view.singleChannel, 6);
  EXPECT_EQ(p.view.colours[p.view.singleColumn], TraceColours[6]);
  const auto* drawn = static_cast<const std::int16_t*>(p.view.drawData);
  // Channel 6 is column 2, so its samples start at 200. Index 9 must be frame 9 of that channel,
  // 209; in the interleaved block the same index would be frame 3 of column 0, which holds 3.
  EXPECT_EQ(drawn[0], 200);
  EXPECT_EQ(drawn[9], 209);
  EXPECT_EQ(p.stats[6].maximum, 209);
}

TEST(BlockProcessing, AveragingOnlyWhileRunningContinuously) {
  const struct {
    bool running, single;
    int averaging;
    bool averaged;
  } cases[] = {{true, false, 4, true}, {false, false, 4, false}, {true, true, 4, false}, {true, false, 1, false}};
  for (const auto& c : cases) {
    BlockInput in;
    in.running = c.running;
    in.singleShot = c.single;
    in.averaging = c.averaging;
    EXPECT_EQ(BlockProcessor::Averaged(in), c.averaged);
  }
}

}  // namespace
