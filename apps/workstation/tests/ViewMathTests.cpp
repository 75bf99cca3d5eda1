/*
 * Pins down the plot arithmetic at the values where rounding or a limit decides the result.
 * Samples are mapped to view coordinates and back with small hand-made ranges, so the expected
 * numbers can be worked out on paper. Text contrast and the strict hit test are checked on both
 * sides of their limits.
 */
#include <gtest/gtest.h>

#include "apps/workstation/logic/ViewMath.h"

using namespace vandrel;

namespace {

TEST(ViewMath, ContrastTextColorFollowsTheLuma) {
  // COLORREF keeps red in the low byte, so 0x0000FF is red and 0x00FFFF yellow. For greys the
  // switch to black text falls between 0x7F and 0x80.
  const std::pair<COLORREF, COLORREF> cases[] = {
      {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0x00FF00, 0x000000}, {0x0000FF, 0xFFFFFF},
      {0xFF0000, 0xFFFFFF}, {0x808080, 0x000000}, {0x7F7F7F, 0xFFFFFF}, {0x00FFFF, 0x000000}};
  for (auto [background, text] : cases) EXPECT_EQ(ContrastTextColor(background), text) << std::hex << background;
}

TEST(ViewMath, PointOnAnEdgeIsOutside) {
  const RECT r{10, 20, 110, 220};
  const struct {
    int x, y;
    bool inside;
  } cases[] = {{50, 50, true}, {10, 50, false}, {110, 50, false}, {50, 20, false},
               {50, 220, false}, {11, 21, true}, {109, 219, true}, {0, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(PointStrictlyInside(r, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(ViewMath, SamplesAndViewYAreInverse) {
  const PlotRanges r{0.0f, 1000.0f, 0.0f, 1.0f, -8192.0f, 8192.0f};
  // Sample k - o lands in the middle.
  EXPECT_FLOAT_EQ(SampleToViewY(100, 65536, 0.0f, 100, r), 0.5f);
  EXPECT_FLOAT_EQ(SampleToViewY(8192, 65536, 0.0f, 0, r), 1.0f);
  EXPECT_FLOAT_EQ(SampleToViewY(-8192, 65536, 0.0f, 0, r), 0.0f);
  // The sample span of 16384 is a power of two, so these quotients are exact in float and
  // truncation on the way back loses nothing.
  for (int v : {-8192, -1000, -1, 0, 1, 77, 4096, 8191}) {
    EXPECT_EQ(ViewYToSample(65536, r, 3.0f, 10, SampleToViewY(v, 65536, 3.0f, 10, r)), v) << v;
  }
  // Scale 256: the value divided by 256.
  EXPECT_EQ(ViewYToSample(256, r, 0.0f, 0, SampleToViewY(2560, 65536, 0.0f, 0, r)), 10);
  // Truncation toward zero: half a step below 0 gives 0, not -1.
  const PlotRanges unit{0.0f, 1.0f, 0.0f, 2.0f, -1.0f, 1.0f};
  EXPECT_EQ(ViewYToSample(65536, unit, 0.0f, 0, 0.5f), 0);  // -0.5
  EXPECT_EQ(ViewYToSample(65536, unit, 0.0f, 0, 1.5f), 0);  // +0.5
}

TEST(ViewMath, TruncatingQuotientAndZeroDivisor) {
  const PlotRanges r{0.0f, 1.0f, 0.0f, 65536.0f, 0.0f, 65536.0f};
  // q = (v * 65536) / d truncates: 1 * 65536 / 3 = 21845.
  EXPECT_FLOAT_EQ(SampleToViewY(1, 3, 0.0f, 0, r), 21845.0f + 32768.0f);
  // -65536 / 3 must give -21845; rounding down would give -21846. Sample 0 lands on 32768, the
  // middle of the view, although the sample range starts at 0.
  EXPECT_FLOAT_EQ(SampleToViewY(-1, 3, 0.0f, 0, r), -21845.0f + 32768.0f);
  // A divisor of 0 gives the same result as 1: 2 * 65536 plus the middle.
  const ViewPoint p = SampleToViewPoint(5, 0, 10, 2, 0, 0.0f, 0, r);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 2.0f * 65536.0f + 32768.0f);
}

TEST(ViewMath, IndexToViewX) {
  const PlotRanges r{10.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  // (100 - 50) / 200 is a quarter of the way from 10 to 20.
  EXPECT_FLOAT_EQ(IndexToViewX(100, 200, 50, r), 12.5f);
  EXPECT_FLOAT_EQ(IndexToViewX(50, 200, 50, r), 10.0f);
  EXPECT_FLOAT_EQ(IndexToViewX(250, 200, 50, r), 20.0f);
}

}  // namespace
