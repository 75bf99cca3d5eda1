/*
 * Pins the pixel arithmetic that places the plot, grid, labels, cursor and zoom frame inside a
 * pane. Most tests build a PaneLayout with ComputeLayout from a 400 x 300 pane and the shared
 * kLabel size, then pass it to the function under test and compare whole pixels. Float ranges come
 * in sixes, as low and high ends for X, Y and the sample scale, in that order. The expected
 * numbers depend on one another: a change to the margins in ComputeLayout moves the grid, label,
 * cursor and zoom expectations too.
 */
#include <gtest/gtest.h>

#include <climits>

#include "libs/display/LupexLayout.h"
#include "libs/display/LupexMath.h"

namespace {

using namespace lupex;

// Labels as the default 7-digit font measures them: 7 zeros 42 x 11.
const Size kLabel = LabelSize({42, 11});

// The left margin is the label width plus 2, 43 + 2 = 45, and the plot takes the rest of the width
// but one pixel, 400 - 45 - 1 = 354. A second scale costs another 46 columns, giving 308. Header
// rows add 12 pixels each on top of a fixed 4, so one row gives 16 and two give 28, and the plot
// height shrinks by the same amount.
TEST(Layout, MarginsPlotAndInterior) {
  struct Case {
    int width, height, rows;
    bool second;
    int leftMargin, headerHeight, plotWidth, plotHeight;
  } cases[] = {
      {400, 300, 0, false, 45, 0, 354, 288},
      {400, 300, 1, false, 45, 16, 354, 272},
      {400, 300, 2, false, 45, 28, 354, 260},
      {400, 300, 0, true, 45, 0, 308, 288},
  };
  EXPECT_EQ(kLabel.cx, 43);
  EXPECT_EQ(kLabel.cy, 12);
  for (const Case& c : cases) {
    const PaneLayout l = ComputeLayout(c.width, c.height, 7, kLabel, c.rows, c.second);
    EXPECT_EQ(l.leftMargin, c.leftMargin);
    EXPECT_EQ(l.headerHeight, c.headerHeight);
    EXPECT_EQ(l.plotWidth, c.plotWidth);
    EXPECT_EQ(l.plotHeight, c.plotHeight);
    // Interior leaves out the one-pixel frame and its right and bottom are inclusive: 46..397 is
    // 352 columns for a plot 354 wide.
    const RECT in = l.Interior();
    EXPECT_EQ(in.left, c.leftMargin + 1);
    EXPECT_EQ(in.top, c.headerHeight + 1);
    EXPECT_EQ(in.right, c.leftMargin + c.plotWidth - 2);
    EXPECT_EQ(in.bottom, c.headerHeight + c.plotHeight - 2);
  }
  // An empty measurement still gives a width of 2, not 0 + 1, so code dividing by the label width
  // has a nonzero divisor.
  EXPECT_EQ(LabelSize({0, 0}).cx, 2);
  EXPECT_EQ(HeaderRows(kGridHeader1 | kGridHeader2), 2);
}

// Without the fixed option the requested count is capped by 3 * plot size / (5 * label size) and
// never falls below 1 in these cases. The fixed option ignores the labels and caps at the interior
// pixels, so INT_MAX becomes 100 - 2 = 98 and 50 - 2 = 48. A fixed request for 0 divisions is kept
// as 0 and reported through ok.
TEST(Layout, DivisionsLimitedByLabelsAndPixels) {
  struct Case {
    int plotWidth, plotHeight, labelWidth, labelHeight, xDiv, yDiv;
    DWORD options;
    int nx, ny;
    bool ok;
  } cases[] = {
      {100, 300, 40, 12, 8, 8, 0, 1, 8, true},    // kx = 300/200 = 1
      {60, 300, 40, 12, 8, 8, 0, 1, 8, true},     // kx = 0 gives 1
      {354, 288, 43, 12, 8, 8, 0, 4, 8, true},    // kx = 1062/215 = 4, ky = 864/60 = 14
      {354, 40, 43, 12, 8, 8, 0, 4, 2, true},     // ky = 120/60 = 2
      {100, 300, 40, 12, 8, 8, LUPEX_GRID_FIXED_DIVISIONS, 8, 8, true},
      {100, 300, 40, 12, 0, 8, LUPEX_GRID_FIXED_DIVISIONS, 0, 8, false},
      {100, 50, 40, 12, INT_MAX, INT_MAX, LUPEX_GRID_FIXED_DIVISIONS, 98, 48, true},
  };
  for (const Case& c : cases) {
    // Filled by hand rather than by ComputeLayout, so that label and plot sizes can be varied
    // independently.
    PaneLayout l;
    l.plotWidth = c.plotWidth;
    l.plotHeight = c.plotHeight;
    l.labelWidth = c.labelWidth;
    l.labelHeight = c.labelHeight;
    const Divisions d = DivisionCounts(l, c.xDiv, c.yDiv, c.options);
    EXPECT_EQ(d.nx, c.nx) << c.plotWidth;
    EXPECT_EQ(d.ny, c.ny) << c.plotHeight;
    EXPECT_EQ(d.ok, c.ok);
  }
}

// One decimals flag serves the whole axis, so the labels of a scale share a format.
std::vector<std::string> Labels(const std::vector<GridMark>& marks, bool decimals, int digits) {
  std::vector<std::string> out;
  for (const GridMark& m : marks) out.push_back(FormatScaleNumber(m.value, decimals, digits));
  return out;
}

TEST(Grid, PlainGridColumnsRowsAndLabels) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);  // 354 x 288
  const float ranges[6] = {0, 10, -1, 1, -1, 1};
  // Divisions are passed in directly, which keeps this test independent of DivisionCounts.
  const GridPlan plan = PlanGrid(l, ranges, {4, 8, true}, 0, 0, nullptr);
  // Columns at i * 352 / 4, rows at i * 286 / 8 = 35.75 (accumulated).
  std::vector<int> columns, rows;
  for (const auto& m : plan.x) columns.push_back(m.offset);
  for (const auto& m : plan.y) rows.push_back(m.offset);
  EXPECT_EQ(columns, (std::vector<int>{0, 88, 176, 264, 352}));
  // Halves round to the even pixel: 2 * 35.75 = 71.5 gives 72, while 6 * 35.75 = 214.5 gives 214.
  // Rounding each row's exact position keeps the error from adding up, so the last row lands on
  // 286.
  EXPECT_EQ(rows, (std::vector<int>{0, 36, 72, 107, 143, 179, 214, 250, 286}));
  EXPECT_TRUE(plan.yDecimals);
  // Y marks run from the top of the plot downwards, so the first label is the high end of the
  // range.
  EXPECT_EQ(Labels(plan.y, plan.yDecimals, 7),
            (std::vector<std::string>{"1", "0.75", "0.5", "0.25", "0", "-0.25", "-0.5", "-0.75", "-1"}));
  EXPECT_TRUE(plan.xDecimals);  // step 2.5
  EXPECT_EQ(Labels(plan.x, plan.xDecimals, 7), (std::vector<std::string>{"0", "2.5", "5", "7.5", "10"}));
  EXPECT_TRUE(plan.xTicks.empty() && plan.yTicks.empty());
}

// The steps are 250 on Y and 25 on X, both whole numbers large enough to be shown without a
// fraction.
TEST(Grid, WideRangeHasNoDecimals) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);
  const float ranges[6] = {0, 100, -1000, 1000, -32768, 32767};
  const GridPlan plan = PlanGrid(l, ranges, {4, 8, true}, 0, 0, nullptr);
  EXPECT_FALSE(plan.yDecimals);
  EXPECT_FALSE(plan.xDecimals);
  EXPECT_EQ(Labels(plan.y, plan.yDecimals, 7),
            (std::vector<std::string>{"1000", "750", "500", "250", "0", "-250", "-500", "-750", "-1000"}));
}

TEST(Grid, SecondScaleValuesAndDecimals) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, true);
  const float ranges[6] = {0, 1, -1000, 1000, 0, 1};
  const float second[2] = {0, 2};  // factor 0.001: decimals for both scales
  // The Y step of 500 would need no decimals by itself. It is the second scale, running 0..2 over
  // the same rows, that turns them on.
  const GridPlan plan = PlanGrid(l, ranges, {2, 4, true}, 0, 0, second);
  ASSERT_EQ(plan.y.size(), 5u);
  EXPECT_TRUE(plan.yDecimals);
  // The second value is the same fraction of its own range: Y 1000 maps to 2, 0 to 1 and -1000 to
  // 0.
  EXPECT_DOUBLE_EQ(plan.y[0].second.value(), 2.0);
  EXPECT_DOUBLE_EQ(plan.y[2].second.value(), 1.0);
  EXPECT_DOUBLE_EQ(plan.y[4].second.value(), 0.0);
}

// The skip flag removes the first mark of the list, and the two grid kinds list their marks in
// opposite orders. The plain grid starts at the top, so it loses 1; the rounded grid starts at the
// lowest value, so it loses -1.
TEST(Grid, SkipMarkDropsTopLabelOrLowestRoundedValue) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  const GridPlan plain = PlanGrid(l, ranges, {4, 8, true}, 0, kGridSkipMark, nullptr);
  ASSERT_EQ(plain.y.size(), 8u);
  EXPECT_EQ(plain.y.front().offset, 36);
  EXPECT_DOUBLE_EQ(plain.y.front().value, 0.75);

  // Rounded: ny 8 -> 7, NiceGridStep(-1, 1, 7) = -1 + i * 0.5, i = 0..4.
  const GridPlan rounded = PlanGrid(l, ranges, {4, 8, true}, 0, kGridRounded, nullptr);
  const GridPlan skipped = PlanGrid(l, ranges, {4, 8, true}, 0, kGridRounded | kGridSkipMark, nullptr);
  ASSERT_EQ(rounded.y.size(), 5u);
  EXPECT_DOUBLE_EQ(rounded.y.front().value, -1);
  EXPECT_EQ(rounded.y.front().offset, 286);
  // Value 0 is the middle of -1..1, half of the 286 interior rows.
  EXPECT_EQ(rounded.y[2].offset, 143);
  ASSERT_EQ(skipped.y.size(), 4u);
  EXPECT_DOUBLE_EQ(skipped.y.front().value, -0.5);
  EXPECT_TRUE(rounded.xDecimals && rounded.yDecimals);
  EXPECT_TRUE(rounded.xTicks.empty());
  // X: NiceGridStep(0, 1, 4) = 0.25 steps, columns at v * 352.
  std::vector<int> columns;
  for (const auto& m : rounded.x) columns.push_back(m.offset);
  EXPECT_EQ(columns, (std::vector<int>{0, 88, 176, 264, 352}));
}

TEST(Grid, MinorTicks) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 1, false);  // header 16, plot 354 x 272
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  // The argument 4 is the number of intervals per division, which leaves 3 ticks between
  // neighbouring lines. Ticks are pane coordinates with the margin and header already added,
  // unlike the offsets of the marks.
  const GridPlan plan = PlanGrid(l, ranges, {2, 2, true}, 4, 0, nullptr);
  // X: px = 176, 3 ticks per division before the last line: 44, 88, 132 (+ leftMargin + 1).
  EXPECT_EQ(plan.xTicks, (std::vector<int>{46 + 44, 46 + 88, 46 + 132, 46 + 220, 46 + 264, 46 + 308}));
  // Y: py = 135, ticks at 33.75, 67.5, 101.25 below each line, from row headerHeight + 2.
  EXPECT_EQ(plan.yTicks, (std::vector<int>{18 + 34, 18 + 68, 18 + 101, 18 + 169, 18 + 202, 18 + 236}));
  // One interval per division: no ticks.
  EXPECT_TRUE(PlanGrid(l, ranges, {2, 2, true}, 1, 0, nullptr).xTicks.empty());
}

TEST(Labels, PositionsAndClamps) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);  // lm 45, plot 354 x 288
  struct XCase {
    int e, w, x;
  } xs[] = {{0, 20, 45}, {100, 20, 135}, {352, 20, 45 + 332}, {-3, 20, 45}, {176, 31, 45 + 161}};
  // Labels are centred on their column, 45 + 100 - 20 / 2 = 135, then kept between the left margin
  // and the interior width. At column 352 centring would give 387, so the label is pulled back to
  // 45 + 352 - 20 = 377.
  for (const XCase& c : xs) {
    const POINT p = XLabelOrigin(l, c.e, {c.w, 11});
    EXPECT_EQ(p.x, c.x) << c.e;
    EXPECT_EQ(p.y, 288);
  }
  struct YCase {
    int y, w, h, left, top;
  } ys[] = {{0, 6, 11, 37, 1}, {143, 6, 11, 37, 139}, {286, 6, 11, 37, 276}, {100, 43, 11, 1, 96},
            {100, 60, 11, 1, 96}};
  // Labels end 2 pixels left of the margin, 45 - 2 - 6 = 37, and never start before column 1, even
  // when 60 pixels wide. Vertically they are centred, 143 + 1 - 11 / 2 = 139, and held inside the
  // frame: row 286 gives 276 instead of 282.
  for (const YCase& c : ys) {
    const POINT p = YLabelOrigin(l, c.y, {c.w, c.h});
    EXPECT_EQ(p.x, c.left) << c.y;
    EXPECT_EQ(p.y, c.top) << c.y;
  }
  EXPECT_EQ(SecondLabelLeft(l), 45 + 354 + 1);

  const POINT t1 = CornerText1Origin(l, {18, 11});
  EXPECT_EQ(t1.x, 25);
  EXPECT_EQ(t1.y, 288);
  // Corner text 2 sits on the bottom edge of the header. With no header that would be 0 - 11, so
  // it is held at row 0.
  EXPECT_EQ(CornerText2Origin(l, {18, 11}).y, 0);
  const PaneLayout h = ComputeLayout(400, 300, 7, kLabel, 1, true);
  EXPECT_EQ(CornerText2Origin(h, {18, 11}).y, 16 - 11);
  EXPECT_EQ(CornerText3Origin(h, {18, 11}).x, 45 + h.plotWidth + 2);
}

TEST(Cursor, PlacementValuesAndTextSide) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 1, false);  // lm 45, hh 16, plot 354 x 272
  const float ranges[6] = {0, 352, -1, 1, -100, 100};
  // The position is the centre of the interior, which starts at 46, 17 and measures 352 x 270, so
  // all three values should come out at the middle of their ranges.
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 46 + 176, 17 + 135};
  const CursorState c = PlaceCursor(l, &cursor, ranges);
  EXPECT_EQ(c.kind, LUPEX_SHAPE_CROSSHAIR);
  EXPECT_FLOAT_EQ(c.xValue, 176);
  EXPECT_FLOAT_EQ(c.yValue, 0);
  EXPECT_FLOAT_EQ(c.sampleValue, 0);

  // Strictly inside the frame only.
  struct Case {
    int x, y, kind;
  } places[] = {{45, 100, 0}, {46, 100, 3}, {396, 100, 3}, {397, 100, 0}, {100, 16, 0}, {100, 17, 3},
                {100, 285, 3}, {100, 286, 0}};
  // The cursor keeps its crosshair shape in this loop, so 3 means accepted and 0 means not shown.
  // The last accepted position is 396, 285, one short of the right and bottom given by Interior.
  for (const Case& p : places) {
    cursor.x = p.x;
    cursor.y = p.y;
    EXPECT_EQ(PlaceCursor(l, &cursor, ranges).kind, p.kind) << p.x << "," << p.y;
  }
  // A shape of -1 gives kind 0 although the position is well inside the plot.
  cursor = {-1, 0, 0, 100, 100};
  EXPECT_EQ(PlaceCursor(l, &cursor, ranges).kind, 0);

  // The text goes right and above, flips left near the right edge and below near the top.
  const Size text{80, 11};
  struct TextCase {
    int x, y, tx, ty;
  } texts[] = {{100, 100, 102, 87}, {315, 100, 233, 87}, {314, 100, 316, 87}, {100, 29, 102, 16},
               {100, 28, 102, 30}};
  // The gap is 2 pixels on either side: 100 + 2 = 102 to the right, 100 - 2 - 11 = 87 above. At x
  // = 315 the text would reach 397, so it moves to 315 - 2 - 80 = 233. At y = 28 it would start at
  // 15, inside the 16-pixel header, so it goes below at 30.
  for (const TextCase& t : texts) {
    const POINT p = CursorTextOrigin(l, t.x, t.y, text);
    EXPECT_EQ(p.x, t.tx) << t.x;
    EXPECT_EQ(p.y, t.ty) << t.y;
  }
}

// Half of the 352 columns gives sample 500 of 0..1000. Positions in the label margin or past the
// plot are held at the first and last index, so the result can index the data directly.
TEST(Cursor, PointerIndexClamped) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);  // interior 352 columns
  EXPECT_EQ(PointerIndex(l, 46, 1001), 0);
  EXPECT_EQ(PointerIndex(l, 46 + 176, 1001), 500);
  EXPECT_EQ(PointerIndex(l, 10, 1001), 0);
  EXPECT_EQ(PointerIndex(l, 1000, 1001), 1000);
}

}  // namespace

namespace {

using namespace lupex;

TEST(Zoom, FrameClampedIntoThePlot) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);  // interior x 46..397, y 1..286
  struct Case {
    int x0, y0, x1, y1;
    ZoomFrame frame;
  } cases[] = {
      {100, 50, 133, 83, {100, 50, 133, 83}},
      {133, 83, 100, 50, {100, 50, 133, 83}},     // ordered
      {10, -20, 43, 13, {46, 1, 79, 34}},         // shifted in, size kept
      {380, 280, 413, 313, {364, 253, 397, 286}},
      {0, 10, 1000, 20, {46, 10, 396, 20}},       // wider than the plot: plotWidth - 3 columns
      {100, 50, 100, 50, {100, 50, 101, 51}},     // a point gives 2 x 2
  };
  // Frame edges are inclusive. A frame that sticks out is moved as a whole: 380..413 shifts left
  // by 16 to end at 397. One that is too wide is cut to 354 - 3 = 351 columns, 46..396.
  for (const Case& c : cases) {
    const ZoomFrame f = ClampZoomFrame(l, c.x0, c.y0, c.x1, c.y1, false);
    EXPECT_EQ(f.left, c.frame.left) << c.x0;
    EXPECT_EQ(f.top, c.frame.top) << c.y0;
    EXPECT_EQ(f.right, c.frame.right) << c.x1;
    EXPECT_EQ(f.bottom, c.frame.bottom) << c.y1;
  }
  // The last argument makes the frame span the height of the plot, whatever rows were dragged.
  const ZoomFrame full = ClampZoomFrame(l, 100, 50, 133, 83, true);
  EXPECT_EQ(full.top, 1);
  EXPECT_EQ(full.bottom, 285);  // at most plotHeight - 3 rows
}

TEST(Zoom, RangesAndSampleWindow) {
  const PaneLayout l = ComputeLayout(400, 300, 7, kLabel, 0, false);  // 352 x 286 interior
  // The ranges are chosen so that one pixel is one unit on X and Y and ten units on the sample
  // scale, which lets the results be read straight from the frame.
  float r[6] = {0, 352, -143, 143, -1430, 1430};
  ASSERT_TRUE(ZoomRanges(l, ZoomFrame{46 + 88, 1 + 43, 46 + 176, 1 + 143}, r, nullptr));
  EXPECT_FLOAT_EQ(r[0], 88);
  EXPECT_FLOAT_EQ(r[1], 176);
  // Rows grow downwards while values grow upwards, so the bottom edge sets the low end: 143 - 143
  // = 0, and the top edge gives 143 - 43 = 100.
  EXPECT_FLOAT_EQ(r[2], 0);
  EXPECT_FLOAT_EQ(r[3], 100);
  EXPECT_FLOAT_EQ(r[5], 1000);

  float step = 0;
  ASSERT_TRUE(ZoomStep(0, 1, 1, &step));  // one sample: step = the X range
  const ZoomSamples one = ZoomWindowSamples(0, step, 0.4f, 0.45f);
  EXPECT_EQ(one.first, 0);
  EXPECT_EQ(one.last, 1);
  // The step over so short a range is too small to use and the call reports failure. Callers need
  // to test the result before using the step.
  EXPECT_FALSE(ZoomStep(0, 0.000001f, 10, &step));
  const ZoomSamples narrow = ZoomWindowSamples(0, 1, 50.2f, 50.4f);  // one column: still two samples
  EXPECT_EQ(narrow.first, 49);
  EXPECT_EQ(narrow.last, 50);
  EXPECT_FLOAT_EQ(narrow.x0, 49);
  // The X end lies one step past the last sample, 50 + 1, so the window covers 50.2..50.4
  // completely.
  EXPECT_FLOAT_EQ(narrow.x1, 51);
}

// The left limit is area left + label width + 3, here 55, and the column at right - 1 is already a
// miss. Vertically the area is half open: 20 hits, 319 hits, 320 does not.
TEST(Zoom, HitTestSkipsTheLabelColumn) {
  const RECT area{10, 20, 410, 320};
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{10, 100, false}, {10 + 42 + 2, 100, false}, {10 + 42 + 3, 100, true}, {408, 100, true}, {409, 100, false},
               {410, 100, false}, {100, 20, true},          {100, 319, true},         {100, 320, false}};
  for (const Case& c : cases) EXPECT_EQ(HitTestPlot(area, 42, c.x, c.y), c.hit) << c.x << "," << c.y;
}

}  // namespace
