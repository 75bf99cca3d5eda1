/*
 * Checks the figures settled before a recording starts: the list of recorded channels, the board
 * mode bits, the frequencies and the cut factor. The functions are called directly with literal
 * inputs, so no board or window is needed and the tests share no state.
 */
#include "apps/recorder/logic/StartSettings.h"

#include <gtest/gtest.h>

#include <array>

namespace strommel {
namespace {

TEST(StartSettings, RecordedChannelsAndBoardMode) {
  const std::array<std::int32_t, 32> active{1, 0, 1, 1, 2, 1};
  const std::array<std::int32_t, 32> gains{1, 2, 4, 8, 16, 32};
  // The limit of 4 drops channels 4 and 5. Gains are packed in step with the channels, so the
  // second entry is channel 2 with gain 4.
  const RecordedChannelList list = ListRecordedChannels(4, active, gains);
  EXPECT_EQ(list.channels, (std::vector<std::int32_t>{0, 2, 3}));
  EXPECT_EQ(list.gains, (std::vector<std::int32_t>{1, 4, 8}));
  // A limit beyond the span is cut to its length: 64 channels over two entries read just those
  // two.
  EXPECT_TRUE(ListRecordedChannels(64, std::span<const std::int32_t>(active).first(2), gains).channels ==
              std::vector<std::int32_t>{0});

  EXPECT_EQ(BoardModeValue(false, false, false, false), 0);
  // The flags weigh 1, 2, 4 and 8 in argument order: first and third give 5, second and fourth
  // give 10.
  EXPECT_EQ(BoardModeValue(true, false, true, false), 5);
  EXPECT_EQ(BoardModeValue(false, true, false, true), 10);
}

TEST(StartSettings, ChecksBeforeTheBoardIsTouched) {
  struct Case {
    const char* name;
    int count;
    bool packet;
    const char* packetFrequency;
    const char* frequency;
    int refusal;
    double f, packetF;
  } cases[] = {
      {"packet mode with one channel", 1, true, "abc", "abc", 385, 0, 0},
      {"packet frequency not a number", 2, true, "abc", "1000", 126, 0, 0},
      {"no channel", 0, false, "", "1000", 67, 0, 0},
      {"packet mode without channels", 0, true, "10", "1000", 67, 0, 10},
      {"frequency not a number", 2, false, "", "1k", 68, 0, 0},
      {"an empty frequency box is 0", 2, false, "", "", 0, 0, 0},
      {"packet mode", 2, true, "2,5", "1000", 0, 1000, 2.5},
      {"one channel", 1, false, "x", "250.5", 0, 250.5, 0},
  };
  // The row order shows which refusal wins. The packet box is read before the channel count is
  // checked, so the fourth row keeps 10 although it is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartFigures figures = CheckStartFigures(c.count, c.packet, c.packetFrequency, c.frequency);
    EXPECT_EQ(figures.refusal, c.refusal);
    EXPECT_EQ(figures.frequency, c.f);
    EXPECT_EQ(figures.packetFrequency, c.packetF);
  }
}

TEST(StartSettings, CutFactorForTheWriter) {
  struct Case {
    bool ticked;
    const char* text;
    bool on;
    int factor;
  } cases[] = {{true, "4", true, 4}, {true, "1", false, 1}, {true, "x", true, 2}, {false, "4", false, 4},
               {false, "", false, 2},
               {true, "0", false, 1}, {true, "-3", false, 1}, {true, "5000", true, 1000}};
  // Unreadable text gives 2, and numbers are clamped to 1..1000. Cutting is on only when ticked
  // with a factor above 1.
  for (const Case& c : cases) {
    const CutSetting cut = CutSettingForStart(c.ticked, c.text);
    EXPECT_EQ(cut.on, c.on) << c.text;
    EXPECT_EQ(cut.factor, c.factor) << c.text;
  }
}

}  // namespace
}  // namespace strommel
