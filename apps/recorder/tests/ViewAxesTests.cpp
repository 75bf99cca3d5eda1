/*
 * Tables of cases check the two calculations behind the view's axes. An X width goes from its unit
 * to a frame count and back to text, and a Y range comes with the factor by which a typed top
 * differs from the automatic one.
 */
#include "apps/recorder/logic/ViewAxes.h"

#include <gtest/gtest.h>

#include <limits>

namespace strommel {
namespace {

TEST(ViewAxes, TheXWidthInFramesAndBackInItsUnit) {
  struct Case {
    double x;
    int unit;
    double frequency;
    std::uint32_t frames;
    const char* shown;
  };
  // The count is x in seconds times the frequency, cut to a whole number: 10 ms at 25000 gives
  // 250. Zero, negative and NaN widths become 1, huge ones stop at the 32-bit maximum, and unit 9
  // counts as samples.
  const Case cases[] = {
      {10, kAxisMilliseconds, 25000, 250, "10"},
      {1.5, kAxisSeconds, 1000, 1500, "1.5"},
      {2, kAxisMinutes, 10, 1200, "2"},
      {100, kAxisMicroseconds, 1000000, 100, "100"},
      {0.5, kAxisHours, 1, 1800, "0.5"},
      {0, kAxisSamples, 1000, 1, "1"},
      {-5, kAxisSamples, 1000, 1, "1"},
      {123.9, kAxisSamples, 1000, 123, "123"},
      {1e300, kAxisSeconds, 1000, 4294967295u, "4.295E6"},
      {std::numeric_limits<double>::quiet_NaN(), kAxisSamples, 1000, 1, "1"},
      {7, 9, 1000, 7, "7"},
  };
  for (const Case& c : cases) {
    const std::uint32_t frames = AxisFrames(c.x, c.unit, c.frequency);
    EXPECT_EQ(frames, c.frames) << c.x << " " << c.unit;
    EXPECT_EQ(AxisXText(frames, c.unit, c.frequency), c.shown) << c.x << " " << c.unit;
  }
}

TEST(ViewAxes, TheYRangeByUnit) {
  struct Case {
    int unit;
    bool automatic;
    std::optional<double> typed;
    int gain;
    double top, bottom;
    double codeScale;  // the typed top over the automatic one
  };
  // An automatic top is 10 V over the gain, with gain 0 taken as 1. A typed 3 V at gain 4 has
  // codeScale 3 / 2.5 = 1.2. A missing typed value falls back to the automatic range; zero or
  // negative ones keep scale 1.
  const Case cases[] = {
      {kAxisVolts, true, 3.0, 1, 10, -10, 1},           {kAxisMillivolts, true, {}, 1, 10000, -10000, 1},
      {kAxisMillivolts, true, {}, 4, 2500, -2500, 1},    {kAxisMicrovolts, true, {}, 0, 10000000, -10000000, 1},
      {kAxisVolts, false, 3.0, 4, 3, -3, 1.2},          {kAxisMillivolts, false, {}, 1, 10000, -10000, 1},
      {kAxisMillivolts, false, 20000.0, 1, 20000, -20000, 2},
      {kAxisVolts, false, 0.0, 1, 0, 0, 1},             {kAxisVolts, false, -2.0, 1, -2, 2, 1},
      {kAxisCodes, true, {}, 1, 32766, -32767, 1},      {kAxisCodes, false, {}, 1, 32767, -32767, 1},
  };
  for (const Case& c : cases) {
    const AxisYRange r = AxisYRangeOf(c.unit, c.automatic, c.typed, 10.0, c.gain, 32767, -32767);
    EXPECT_DOUBLE_EQ(r.top, c.top) << c.unit << " " << c.automatic;
    EXPECT_DOUBLE_EQ(r.bottom, c.bottom) << c.unit << " " << c.automatic;
    EXPECT_DOUBLE_EQ(r.codeScale, c.codeScale) << c.unit << " " << c.automatic << " " << c.typed.value_or(-1);
  }
}

}  // namespace
}  // namespace strommel
