/*
 * Checks the calculations and texts behind the plot without opening a window: each test fills a
 * small input struct or vector, calls the plot painting functions and compares plain results. Most
 * of these functions depend on their arguments alone. The exceptions are the frame rate counter,
 * which carries drawing time from one call to the next, and the colour functions, which change the
 * caller's vector in place, so the order of calls matters in those two tests. Many expected values
 * sit right at a limit, so a changed comparison or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <array>

#include "apps/workstation/logic/PlotPainting.h"

using namespace vandrel;

namespace {

// The unit follows the block's duration, points / rate: 9 s still reads 9000 ms, while 10 s reads
// 10 sec. Frequency modes 1 and 2 divide the duration by 2 and 4, so 1000 points at 1 MHz end at
// 500 and 250 us.
TEST(PlotPainting, TimeAxis) {
  const struct {
    int points;
    double rate;
    int mode;
    float x1;
    const char* en;
    const char* ru;
  } cases[] = {
      {1000, 1.0e6, 0, 1000.0f, "us", "мкс"},  {100, 10.0, 0, 10.0f, "sec", "сек"},
      {100, 100.0, 0, 1000.0f, "ms", "мс"},     {1, 1.0e9, 0, 1.0f, "ns", "нс"},
      {1000, 1.0e6, 1, 500.0f, "us", "мкс"},    {1000, 1.0e6, 2, 250.0f, "us", "мкс"},
      {9, 1.0, 0, 9000.0f, "ms", "мс"},
  };
  for (const auto& c : cases) {
    TimeAxesInput in;
    in.points = c.points;
    in.rate = c.rate;
    in.frequencyMode = c.mode;
    in.xScale = kXTime;
    TimeAxes a = TimeViewAxes(in);
    EXPECT_FLOAT_EQ(a.ranges.x1, c.x1) << c.points << " at " << c.rate;
    EXPECT_EQ(a.xUnit, c.en);
    in.language = 1;
    EXPECT_EQ(TimeViewAxes(in).xUnit, c.ru);
  }
  // With the input's default scale the axis counts samples: its end is the point count itself, and
  // no rate is needed.
  TimeAxesInput samples;
  samples.points = 777;
  EXPECT_EQ(TimeViewAxes(samples).ranges.x1, 777.0f);
  EXPECT_EQ(TimeViewAxes(samples).xUnit, "bin");
}

// Codes reach 2^(bits - 1), so 12 bits give 2048. Volts divide the input range by the channel's
// gain: 10 / 4 = 2.5 for channel 3. Channels 32 and -1 lie outside the 32 gains and take
// yFullScale as it stands, even in millivolts.
TEST(PlotPainting, YAxis) {
  std::array<std::uint32_t, 32> gains{};
  gains.fill(1);
  gains[3] = 4;
  gains[5] = 0;
  const struct {
    int scale, channel, bits;
    float top;
    const char* unit;
  } cases[] = {
      {kYCodes, 3, 12, 2048.0f, "LSB"},       {kYCodes, 3, 16, 32768.0f, "LSB"},
      {kYVolts, 3, 12, 2.5f, "V"},            {kYMillivolts, 3, 12, 2500.0f, "mV"},
      {kYVolts, 32, 12, 7.0f, "V"},           {kYMillivolts, -1, 12, 7.0f, "mV"},
      {kYVolts, 5, 12, 10.0f, "V"},  // a gain of 0 divides as 1
  };
  for (const auto& c : cases) {
    TimeAxesInput in;
    in.yScale = c.scale;
    in.displayChannel = c.channel;
    in.dataBits = c.bits;
    in.inputRange = 10.0f;
    in.yFullScale = 7.0f;
    in.gains = gains.data();
    in.verticalShift = 100;
    const TimeAxes a = TimeViewAxes(in);
    EXPECT_FLOAT_EQ(a.ranges.y1, c.top) << c.scale << "/" << c.channel;
    EXPECT_FLOAT_EQ(a.ranges.y0, -c.top);
    EXPECT_EQ(a.yUnit, c.unit);
    // The shift of 100 is subtracted from both ends: 32768 - 100 and -32767 - 100. These ends stay
    // the same for 12 and 16 bits.
    EXPECT_EQ(a.ranges.s1, 32668.0f);
    EXPECT_EQ(a.ranges.s0, -32867.0f);
  }
}

TEST(PlotPainting, FrameRate) {
  // Averaging 1: the plain figures of the last ten blocks.
  FrameRate plain;
  plain.fpsTick = 1000;
  plain.frameCount = 9;
  // The ninth frame gives no figures yet, but its 4 ms of drawing are kept and join the 6 ms of
  // the next call.
  EXPECT_FALSE(plain.Painted(1100, 1104));
  plain.frameCount = 10;
  ASSERT_TRUE(plain.Painted(1500, 1506));  // 10 ms of drawing over 10 blocks in 506 ms
  EXPECT_DOUBLE_EQ(plain.drawTime, 1.0);
  EXPECT_DOUBLE_EQ(plain.framesPerSecond, 10000.0 / 506);
  EXPECT_EQ(plain.frameCount, 0);
  EXPECT_EQ(plain.fpsTick, 1506u);
  EXPECT_EQ(FpsText(plain, ','), "19,76 fps; 01,00 ms/f");

  // Averaging 5: a fifth of the difference.
  FrameRate avg;
  avg.averaging = 5;
  avg.framesPerSecond = 10.0;
  avg.drawTime = 2.0;
  avg.frameCount = 10;
  // The old figures move a fifth of the way: 10 + (20 - 10) / 5 = 12 fps and 2 + (50 - 2) / 5 =
  // 11.6 ms.
  ASSERT_TRUE(avg.Painted(0, 500));  // 500 ms of drawing, ten blocks in 500 ms: 20 fps
  EXPECT_DOUBLE_EQ(avg.framesPerSecond, 0.8 * 10 + 0.2 * 20);
  EXPECT_DOUBLE_EQ(avg.drawTime, 0.8 * 2 + 0.2 * 50);
  EXPECT_EQ(FpsText(avg, '.'), "12.00 fps; 11.60 ms/f; exp.avg. = 5 times");
}

TEST(PlotPainting, SoftSyncPassesHideTheOtherColours) {
  std::vector<COLORREF> colours = {0x00FF00, 0x0000FF, 0xFF0000};
  // Hiding sets a colour's top bit and keeps its other bits, which is how ShowAll can bring the
  // colours back. The next ShowOnly must also clear the bit of the colour it now shows.
  ShowOnly(colours, 1);
  EXPECT_EQ(colours, (std::vector<COLORREF>{0x8000FF00u, 0x0000FFu, 0x80FF0000u}));
  ShowOnly(colours, 2);
  EXPECT_EQ(colours, (std::vector<COLORREF>{0x8000FF00u, 0x800000FFu, 0xFF0000u}));
  ShowAll(colours);
  EXPECT_EQ(colours, (std::vector<COLORREF>{0x00FF00u, 0x0000FFu, 0xFF0000u}));
  EXPECT_TRUE(FitsDrawBuffer(4, 1000, 4000));
  EXPECT_FALSE(FitsDrawBuffer(4, 1001, 4000));
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would seem to fit; the product has to
  // be judged at a greater width.
  EXPECT_FALSE(FitsDrawBuffer(65536, 65536, 0xFFFFFFFFu));
}

TEST(PlotPainting, TriggerSample) {
  // When the flag is set the given sample is returned unchanged. Otherwise the last argument
  // counts steps, of 64 samples for 1000 and of 512 for 5000.
  EXPECT_EQ(TriggerSampleFrom(true, 777, 4096, 3), 777u);
  EXPECT_EQ(TriggerSampleFrom(false, 777, 1000, 3), 3u * 64);
  EXPECT_EQ(TriggerSampleFrom(false, 0, 5000, 2), 2u * 512);
}

TEST(PlotPainting, InfoBlocksWrapAndStop) {
  const std::vector<int> channels = {0, 1, 2, 3, 4, 5, 6};
  // Plot 470 wide: (470 - 70) / 100 = 4 blocks a row; 230 high: 2 rows of 100.
  const RECT area{0, 0, 470, 230};
  const auto places = PlaceInfoBlocks(area, channels, 100, 100, 0, false);
  ASSERT_EQ(places.size(), 7u);
  EXPECT_EQ(places[0].x, 70);
  EXPECT_EQ(places[0].y, 30);
  EXPECT_EQ(places[3].x, 370);
  EXPECT_EQ(places[4].x, 70);
  EXPECT_EQ(places[4].y, 130);
  const RECT shorter{0, 0, 470, 229};
  // One pixel less leaves 199 below the top margin of 30, so only one row of four fits.
  EXPECT_EQ(PlaceInfoBlocks(shorter, channels, 100, 100, 0, false).size(), 4u);
  const RECT tiny{0, 0, 169, 500};
  EXPECT_TRUE(PlaceInfoBlocks(tiny, channels, 100, 100, 0, false).empty());
  // The parameter window: three columns.
  const auto window = PlaceInfoBlocks(RECT{0, 0, 10, 10}, channels, 100, 50, 3, true);
  ASSERT_EQ(window.size(), 7u);
  EXPECT_EQ(window[2].x, 200);
  EXPECT_EQ(window[3].x, 0);
  EXPECT_EQ(window[3].y, 50);
  EXPECT_EQ(window[6].y, 100);
  const RECT size = MeasureInfoArea(7, 3, 100, 10, 5);
  EXPECT_EQ(size.right, 300);
  // Seven blocks in three columns make three rows; the height leaves out the last line of the last
  // row. Zero columns measure as one.
  EXPECT_EQ(size.bottom, 3 * 10 * 5 - 10);
  EXPECT_EQ(MeasureInfoArea(2, 0, 100, 10, 5).right, 100);
}

TEST(PlotPainting, ChannelInfoLines) {
  ChannelStats s;
  s.minimum = -2048;
  s.maximum = 2047;
  s.mean = 1.5f;
  s.acRms = 100.0f;
  s.rms = 100.25f;
  s.sinad = 70.25f;
  s.enob = 11.4f;
  s.sfdr = 80.0f;
  s.snr = 71.0f;
  s.thd = -75.5f;
  InfoContent c;
  c.parameters = {true, false, true, false, true};
  c.dataBits = 12;
  // The block's height counts one line more than the text has: 5 for four lines here, 11 for ten
  // below.
  EXPECT_EQ(InfoBlockLines(c), 5);
  EXPECT_DOUBLE_EQ(InfoScale(c), 2.0 / 65536 * 2048);
  const auto lines = ChannelInfoLines(c, 7, s, 1.0, 1);
  const std::vector<std::string> english = {"Chan # 7", "Min   = -2048.000", "Avg   =  1.500", "Ueff  =  100.250"};
  EXPECT_EQ(lines, english);

  c.metricsShown = true;
  c.language = 1;
  c.decimalSeparator = ',';
  c.yScale = kYVolts;
  EXPECT_EQ(InfoBlockLines(c), 11);
  const auto ru = ChannelInfoLines(c, 0, s, 2.0, 4);  // volts: the scale over the gain
  ASSERT_EQ(ru.size(), 10u);
  EXPECT_EQ(ru[0], "Канал # 0");
  // -2048 * 2 / 4 = -1024. The signal metrics further down are printed without this scale.
  EXPECT_EQ(ru[1], "Мин   = -1024,000");
  EXPECT_EQ(ru[4], "Част  = ???");
  EXPECT_EQ(ru[5], "С/Ш+И =  70,250");
  EXPECT_EQ(ru[9], "Кги   = -75,500");
  s.frequency = 250000.0f;
  c.language = 0;
  c.decimalSeparator = '.';
  // The workstation's pattern "###0.##": two decimals at most, so that the line keeps to its block.
  EXPECT_EQ(ChannelInfoLines(c, 0, s, 1.0, 0)[4], "Freq  = 250 kHz");
  s.frequency = 488281.25f;
  EXPECT_EQ(ChannelInfoLines(c, 0, s, 1.0, 0)[4], "Freq  = 488.28 kHz");
}

}  // namespace
