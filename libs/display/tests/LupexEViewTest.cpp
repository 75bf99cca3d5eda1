/*
 * Draws panes through the view into in-memory canvases and checks the result by reading pixels
 * back. A typical test fills in an appearance, creates a View from it, brackets the work with
 * BeginDraw and EndDraw, and then recomputes the geometry with ExpectedLayout, sometimes also
 * PlanGrid, to know which pixels to probe. Expected positions thus come from the library's own
 * layout rules rather than from stored pictures. Pixels reach the host's DC only once a pane is
 * finished, so canvases are inspected after EndDraw. Mouse tests draw once, move the pointer, and
 * draw again to see its effect in LupexDrawInfo.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>

#include "libs/display/LupexEView.h"
#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/gdi/GdiQt.h"
#include "libs/display/tests/LupexViewFixture.h"

namespace {

using namespace lupex;
using namespace lupex_test;

// Three pairs of range ends: X from 0 to 1, Y from -1 to 1, and the raw sample values, here the
// full 16-bit range. ExpectedLayout needs the same array as BeginDraw, because the label texts,
// and with them the margins, depend on the ranges.
const float kUnitRanges[6] = {0, 1, -1, 1, -32768, 32767};

// Separates two kinds of refusal: a pane that is too small or has no X divisions leaves the canvas
// alone, while a missing sample count still paints the empty pane although BeginDraw answers
// false. EndDraw is called after either outcome and must answer 0.
TEST_F(LupexEViewTest, BeginDrawFailures) {
  struct Case {
    const char* what;
    // Right and bottom are inclusive, as in all areas here: {0, 0, 8, 199} is 9 pixels wide and
    // 200 high.
    RECT area;
    int xDivisions;
    int samples;
    bool result;
    // Whether the canvas has changed after EndDraw. It is kept apart from result because the two
    // differ for 0 samples.
    bool painted;
  } cases[] = {
      {"9 pixels wide", {0, 0, 8, 199}, 8, 100, false, false},
      {"10 wide, plot of 3 pixels or less", {0, 0, 9, 199}, 8, 100, false, false},
      {"10 high", {0, 0, 299, 9}, 8, 100, false, false},
      {"no X divisions", {0, 0, 299, 199}, 0, 100, false, false},
      {"0 samples still shows the pane", {0, 0, 299, 199}, 8, 0, false, true},
      {"a plain pane", {0, 0, 299, 199}, 8, 100, true, true},
  };
  for (const Case& c : cases) {
    LupexAppearance a = kLupexDefaultAppearance;
    a.xDivisions = c.xDivisions;
    View view(&a);
    Canvas canvas(300, 200);
    EXPECT_EQ(view->BeginDraw(canvas.dc, &c.area, kUnitRanges, c.samples, nullptr, 0), c.result) << c.what;
    EXPECT_EQ(view->EndDraw(), 0);
    EXPECT_EQ(!canvas.Untouched(), c.painted) << c.what;
  }
}

TEST_F(LupexEViewTest, NoFontNoDrawing) {
  // The failing maker is installed only while the view is constructed, so the refusal below shows
  // that the view's fonts date from its construction. The null resets the hook, which is shared
  // state, before MakeAppearanceFont is called and before other tests run.
  SetAppearanceFontMaker([](int, const char*) -> HFONT { return nullptr; });
  View view;
  SetAppearanceFontMaker(nullptr);
  Canvas canvas(300, 200);
  const RECT area{0, 0, 299, 199};
  EXPECT_FALSE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
  EXPECT_EQ(view->EndDraw(), 0);
  EXPECT_TRUE(canvas.Untouched());
  // A host's fonts for both the scale and the corner texts are enough.
  HFONT font = MakeAppearanceFont(-8, nullptr);
  // Font parameters take the address of the HFONT, not the handle itself. Both must be set here,
  // since the view has no font of its own to fall back on for either kind of text.
  view->SetParameter(LUPEX_PARAM_LABEL_FONT, &font);
  view->SetParameter(LUPEX_PARAM_TEXT_FONT, &font);
  EXPECT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
  view->EndDraw();
  EXPECT_FALSE(canvas.Untouched());
  DeleteObject(font);
}

TEST_F(LupexEViewTest, NullArgumentsAreRefused) {
  View view;
  Canvas canvas(100, 100);
  const RECT area{0, 0, 99, 99};
  // Each call leaves out one required argument: the DC, the area, then the ranges. The null info
  // pointer that all three share is allowed, as other tests draw successfully with it.
  EXPECT_FALSE(view->BeginDraw(nullptr, &area, kUnitRanges, 10, nullptr, 0));
  EXPECT_FALSE(view->BeginDraw(canvas.dc, nullptr, kUnitRanges, 10, nullptr, 0));
  EXPECT_FALSE(view->BeginDraw(canvas.dc, &area, nullptr, 10, nullptr, 0));
  EXPECT_TRUE(canvas.Untouched());
  // Without an open drawing DrawData draws nothing and answers 0.
  const std::int16_t samples[4] = {1, 2, 3, 4};
  EXPECT_EQ(view->DrawData16(samples, 2, 2, 0, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(LupexEViewTest, BlankPaneBackgroundFrameGridAndLabels) {
  LupexAppearance a = kLupexDefaultAppearance;
  // Colours are COLORREFs with red in the low byte, so this grid is green and the text red.
  // Differing from each other and from the gray, black and white of the bevels, they let a pixel
  // count tell grid from text and frame.
  a.gridColour = 0x00FF00;
  a.textColour = 0x0000FF;
  a.gridOptions = LUPEX_GRID_FIXED_DIVISIONS;  // 8 x 8 whatever the labels need
  View view(&a);
  Canvas canvas(420, 320);
  const RECT area{0, 0, 419, 319};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 1000, nullptr, 0));
  const float data[2] = {0, 0};
  EXPECT_EQ(view->DrawDataFloat(data, 1, 2, 0, nullptr, nullptr, nullptr, 0), 0);
  view->EndDraw();

  // The last two arguments are the number of header lines and whether there is a second scale;
  // they must match the flags of the appearance, or every probed position shifts.
  const PaneLayout l = ExpectedLayout(420, 320, kUnitRanges, 0, false);
  ASSERT_TRUE(l.PlotUsable());
  EXPECT_EQ(canvas.At(1, 1), a.backgroundColour);
  EXPECT_EQ(canvas.At(419, 319), a.backgroundColour);
  // Frame: black top and left, white bottom and right.
  EXPECT_EQ(canvas.At(l.FrameLeft(), l.FrameTop() + 5), 0x000000u);
  EXPECT_EQ(canvas.At(l.FrameLeft() + 5, l.FrameTop()), 0x000000u);
  EXPECT_EQ(canvas.At(l.FrameRight(), l.FrameTop() + 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(l.FrameLeft() + 5, l.FrameBottom()), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(l.FrameRight() + 1, l.FrameTop() + 5), a.backgroundColour);

  const GridPlan plan = PlanGrid(l, kUnitRanges, {8, 8, true}, a.gridOptions, 0, nullptr);
  // 8 divisions give 9 marks, as both ends of the range count. The asserts also guard the indexing
  // of marks 0 to 2 below.
  ASSERT_EQ(plan.x.size(), 9u);
  ASSERT_EQ(plan.y.size(), 9u);
  // A row and a column between the grid lines.
  const int freeRow = l.headerHeight + 2 + (plan.y[1].offset + plan.y[2].offset) / 2;
  const int freeColumn = l.leftMargin + 1 + (plan.x[1].offset + plan.x[2].offset) / 2;
  EXPECT_EQ(canvas.At(freeColumn, freeRow), a.plotColour);
  for (const GridMark& m : plan.x) {
    // The plan also holds marks at the plot's edges, which get a label but no line. XLineShown and
    // YLineShown filter those out, so that only drawn lines are probed.
    if (XLineShown(l, m.offset)) {
      EXPECT_EQ(canvas.At(l.leftMargin + 1 + m.offset, freeRow), a.gridColour) << m.offset;
    }
  }
  for (const GridMark& m : plan.y) {
    if (YLineShown(l, m.offset)) {
      EXPECT_EQ(canvas.At(freeColumn, l.headerHeight + 2 + m.offset), a.gridColour) << m.offset;
    }
  }
  // Exactly the 7 inner lines cross the free row.
  EXPECT_EQ(canvas.Count(l.leftMargin + 1, freeRow, l.FrameRight(), freeRow + 1, a.gridColour), 7);

  // Each label "1, 0.75, ..., -1" and "0, 0.125, ..., 1" has ink in its box.
  for (const GridMark& m : plan.y) {
    // The text must be formatted exactly as the view does it, with the plan's decimals, because
    // its measured size determines both the label's origin and the box searched for ink.
    const std::string text = FormatScaleNumber(m.value, plan.yDecimals, l.digits);
    const Size size = TextSize(text);
    const POINT at = YLabelOrigin(l, m.offset, size);
    EXPECT_GT(canvas.Ink(at.x, at.y, at.x + size.cx, at.y + size.cy, a.backgroundColour), 0) << text;
  }
  for (const GridMark& m : plan.x) {
    const std::string text = FormatScaleNumber(m.value, plan.xDecimals, l.digits);
    const Size size = TextSize(text);
    const POINT at = XLabelOrigin(l, m.offset, size);
    EXPECT_GT(canvas.Ink(at.x, at.y, at.x + size.cx, at.y + size.cy, a.backgroundColour), 0) << text;
  }
  // No ink in the label column between the rows of two labels.
  const int gapTop = l.headerHeight + 1 + plan.y[0].offset + TextSize("1").cy;
  const int gapBottom = YLabelOrigin(l, plan.y[1].offset, TextSize("0.75")).y;
  EXPECT_EQ(canvas.Ink(0, gapTop, l.leftMargin - 1, gapBottom, a.backgroundColour), 0);
}

// Draws the same narrow pane with and without the fixed option. Without it the division count
// shrinks until the labels fit; with it the configured count stands, even though the labels have
// too little room.
TEST_F(LupexEViewTest, LabelsLimitDivisionsUnlessFixed) {
  for (bool fixed : {false, true}) {
    LupexAppearance a = kLupexDefaultAppearance;
    a.gridColour = 0x00FF00;
    a.gridOptions = fixed ? LUPEX_GRID_FIXED_DIVISIONS : 0;
    View view(&a);
    // The probe only supplies the left margin and the label width, from which the real pane width
    // is built. The layout is then computed again for that width before any pixel is read.
    const PaneLayout probe = ExpectedLayout(100, 300, kUnitRanges, 0, false);
    // A plot a little under twice the label width: 3w/5w... gives one division.
    const int width = probe.leftMargin + 1 + 2 * probe.labelWidth;
    Canvas canvas(width, 300);
    const RECT area{0, 0, width - 1, 299};
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
    view->EndDraw();
    const PaneLayout l = ExpectedLayout(width, 300, kUnitRanges, 0, false);
    const int row = l.headerHeight + 4;  // between the top line and the next
    // One division has only its two edges and so no inner line, giving 0; the 8 fixed divisions
    // give 7.
    EXPECT_EQ(canvas.Count(l.leftMargin + 1, row, l.FrameRight(), row + 1, a.gridColour), fixed ? 7 : 0);
  }
}

TEST_F(LupexEViewTest, MinorTicksAndRoundedGrid) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.gridColour = 0x00FF00;
  // The 4 added to the fixed-divisions flag splits each division into 4 parts. That makes 3 ticks
  // inside each of the 2 divisions, hence the 6 ticks per axis asserted below.
  a.gridOptions = LUPEX_GRID_FIXED_DIVISIONS | 4;
  a.xDivisions = 2;
  a.yDivisions = 2;
  View view(&a);
  Canvas canvas(400, 300);
  const RECT area{0, 0, 399, 299};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
  view->EndDraw();
  const PaneLayout l = ExpectedLayout(400, 300, kUnitRanges, 0, false);
  const GridPlan plan = PlanGrid(l, kUnitRanges, {2, 2, true}, a.gridOptions, 0, nullptr);
  ASSERT_EQ(plan.xTicks.size(), 6u);
  ASSERT_EQ(plan.yTicks.size(), 6u);
  // Lowest row of the X ticks. They grow upwards from it, covering tickBottom - 4 to tickBottom.
  const int tickBottom = l.headerHeight + l.plotHeight - 3;
  // Unlike the offsets of grid marks, tick positions are already canvas coordinates, so no margin
  // is added. Probing the pixel just past the end catches ticks that are too long.
  for (int x : plan.xTicks) {
    EXPECT_EQ(canvas.At(x, tickBottom), a.gridColour) << x;
    EXPECT_EQ(canvas.At(x, tickBottom - 4), a.gridColour) << x;
    EXPECT_EQ(canvas.At(x, tickBottom - 5), a.plotColour) << x;  // 5 pixels long
  }
  for (int y : plan.yTicks) {
    EXPECT_EQ(canvas.At(l.leftMargin + 1, y), a.gridColour) << y;
    EXPECT_EQ(canvas.At(l.leftMargin + 5, y), a.gridColour) << y;
    EXPECT_EQ(canvas.At(l.leftMargin + 6, y), a.plotColour) << y;
  }

  // Rounded grid over 0..3 x -1..1: lines at the NiceGridStep values.
  a.flags = LUPEX_FLAG_MAIN_ROUND_GRID;
  a.xDivisions = 8;
  a.yDivisions = 8;
  a.gridOptions = LUPEX_GRID_FIXED_DIVISIONS;
  // The view was created with the earlier settings, so the changed appearance has to be handed
  // over again. A fresh canvas keeps the old lines and ticks out of the checks.
  view->SetAppearance(&a);
  Canvas rounded(400, 300);
  const float ranges[6] = {0, 3, -1, 1, -1, 1};
  ASSERT_TRUE(view->BeginDraw(rounded.dc, &area, ranges, 10, nullptr, 0));
  view->EndDraw();
  const PaneLayout r = ExpectedLayout(400, 300, ranges, 0, false);
  // Y grows upwards: 0.5 lies a quarter of the way down from 1 to -1, hence the factor 0.25.
  const int row = r.headerHeight + 2 + RoundToInt(0.25 * (r.plotHeight - 2));  // value 0.5 (step 0.5 for 7 lines)
  // This is the probe that proves the rounding. Evenly divided, 0..3 in 8 parts would put lines at
  // 0.375 and 0.75 and none at 0.5.
  const int column = r.leftMargin + 1 + RoundToInt(0.5 / 3 * (r.plotWidth - 2));  // value 0.5 (step 0.5)
  EXPECT_EQ(rounded.At(r.leftMargin + 10, row), a.gridColour);
  EXPECT_EQ(rounded.At(column, r.headerHeight + 10), a.gridColour);
  EXPECT_EQ(rounded.At(r.leftMargin + 10, row + 3), a.plotColour);
}

// Checks the decorations around the plot, first with a header and a second scale, then in a pane
// without a header, where corner text 2 and the top Y label compete for the same place.
TEST_F(LupexEViewTest, HeaderBevelCornerTextsAndSkipMark) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.textColour = 0x0000FF;
  a.flags = LUPEX_FLAG_MAIN_HEADER1 | LUPEX_FLAG_SECOND_SCALE;
  View view(&a);
  char t1[] = "sec", t2[] = "V", t3[] = "dB";
  float scale[2] = {0, 100};
  view->SetParameter(LUPEX_PARAM_TEXT1, t1);
  view->SetParameter(LUPEX_PARAM_TEXT2, t2);
  view->SetParameter(LUPEX_PARAM_TEXT3, t3);
  view->SetParameter(LUPEX_PARAM_SECOND_SCALE, scale);
  Canvas canvas(400, 300);
  const RECT area{0, 0, 399, 299};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
  view->EndDraw();
  const PaneLayout l = ExpectedLayout(400, 300, kUnitRanges, 1, true);
  // Header bevel: gray top and left, white bottom and right.
  EXPECT_EQ(canvas.At(l.leftMargin, 3), 0x808080u);
  EXPECT_EQ(canvas.At(l.leftMargin + 5, 1), 0x808080u);
  EXPECT_EQ(canvas.At(l.leftMargin + 5, l.headerHeight - 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(l.FrameRight(), 3), 0xFFFFFFu);
  for (const auto& [text, origin] : {std::pair{"sec", CornerText1Origin(l, TextSize("sec"))},
                                     std::pair{"V", CornerText2Origin(l, TextSize("V"))},
                                     std::pair{"dB", CornerText3Origin(l, TextSize("dB"))}}) {
    const Size size = TextSize(text);
    EXPECT_GT(canvas.Ink(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy, a.backgroundColour), 0)
        << text;
  }
  // Second-scale labels right of the plot: 100 at the top row.
  const Size top = TextSize("100");
  // Offset 0 is the top of the plot, where the upper end of the second scale, 100, belongs. Only
  // the row is taken from this origin; the column comes from SecondLabelLeft.
  const POINT at = YLabelOrigin(l, 0, top);
  EXPECT_GT(canvas.Ink(SecondLabelLeft(l), at.y, SecondLabelLeft(l) + top.cx, at.y + top.cy, a.backgroundColour), 0);

  // Without a header, a (blank) text 2 suppresses the top Y label.
  for (bool text2 : {false, true}) {
    LupexAppearance plain = kLupexDefaultAppearance;
    plain.textColour = 0x0000FF;
    View bare(&plain);
    // A space leaves no ink of its own, so ink in the label's box can only come from the label
    // "1". The text still counts as set, which is what suppresses that label.
    char blank[] = " ";
    if (text2) bare->SetParameter(LUPEX_PARAM_TEXT2, blank);
    Canvas c(400, 300);
    ASSERT_TRUE(bare->BeginDraw(c.dc, &area, kUnitRanges, 10, nullptr, 0));
    bare->EndDraw();
    const PaneLayout p = ExpectedLayout(400, 300, kUnitRanges, 0, false);
    const Size one = TextSize("1");
    const POINT label = YLabelOrigin(p, 0, one);
    EXPECT_EQ(c.Ink(label.x, label.y, label.x + one.cx, label.y + one.cy, plain.backgroundColour) > 0, !text2);
  }
}

TEST_F(LupexEViewTest, EqualRangeEndsDrawAsMinusOneToOne) {
  struct Case {
    float ranges[6];
  } cases[] = {
      {{5, 5, 0, 10, 0, 10}},
      {{0, 10, 3, 3, 0, 10}},
      {{0, 10, 0, 10, 7, 7}},
      {{0, std::numeric_limits<float>::quiet_NaN(), 0, 10, 0, 10}},
      {{0, 10, 0, std::numeric_limits<float>::infinity(), 0, 10}},
  };
  for (const Case& c : cases) {
    View view;
    LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
    view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
    Canvas canvas(400, 300);
    const RECT area{0, 0, 399, 299};
    const float unit[6] = {-1, 1, -1, 1, -1, 1};
    // The layout is computed for -1..1, not for the ranges of the case, because the fallback also
    // determines the labels and so the margins. If it did not take place, the pointer would miss
    // the middle.
    const PaneLayout l = ExpectedLayout(400, 300, unit, 0, false);
    // Put the pointer on the middle of the plot, then draw.
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, unit, 101, nullptr, 0));
    view->EndDraw();
    const int x = l.leftMargin + 1 + (l.plotWidth - 2) / 2, y = l.headerHeight + 1 + (l.plotHeight - 2) / 2;
    ASSERT_TRUE(view->OnMouseMove(&area, 0, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
    LupexDrawInfo info{};
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, c.ranges, 101, &info, 0));
    view->EndDraw();
    ASSERT_EQ(info.valid & LUPEX_INFO_POINTER, LUPEX_INFO_POINTER);
    // Tolerance of one pixel: the range spans 2 units over plotHeight - 2 pixel steps, and the
    // integer midpoint may be off by a fraction of a step.
    const float pixel = 2.0f / (l.plotHeight - 2);
    EXPECT_NEAR(info.pointerX, 0, 2.0f / (l.plotWidth - 2));
    EXPECT_NEAR(info.pointerY, 0, pixel);
    EXPECT_NEAR(info.pointerRaw, 0, pixel);
    // The 101 samples are numbered 0 to 100, so the middle is 50.
    EXPECT_EQ(info.pointerIndex, 50);
    // The cursor crosses the plot in its colour.
    EXPECT_EQ(canvas.At(x, l.headerHeight + 3), 0x80C080u);
  }
}

// Draws with ranges whose plain float arithmetic would overflow or degenerate: FLT_MAX -
// (-FLT_MAX) is already beyond float. With the traps on, an invalid operation, a division by zero
// or an overflow ends the test with a signal instead of passing on an infinity or NaN unnoticed.
TEST_F(LupexEViewTest, ExtremeRangesUnderFloatingPointTraps) {
  const float big = FLT_MAX;
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float ranges[][6] = {
      {-big, big, -big, big, -big, big},
      {0, tiny, -tiny, tiny, 0, tiny},
      {big, -big, 1e-30f, 2e-30f, -1, 1},
  };
  View view;
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_SECOND_SCALE | LUPEX_FLAG_ZOOM_ROUND_GRID;
  view->SetAppearance(&a);
  float scale[2] = {-big, big};
  view->SetParameter(LUPEX_PARAM_SECOND_SCALE, scale);
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
  view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  view->OnMouseButton(nullptr, 0, 0, 2);  // zoom pane on
  Canvas canvas(500, 400);
  const RECT area{0, 0, 499, 399};

  // Old flags must go before the traps are enabled: they could set off a trap on some hardware,
  // and they would spoil the check of raised at the end.
  std::feclearexcept(FE_ALL_EXCEPT);
  const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  feenableexcept(traps);
  // Results are collected here instead of asserted on the spot. A failing ASSERT would leave the
  // function with the traps still enabled, and later tests would run with them.
  bool drawn = true;
  // The first round draws without a pointer. The move at its end puts the pointer in the upper
  // pane, so the second round also converts a pointer position into values for each extreme range.
  for (int round = 0; round < 2; ++round) {
    for (const auto& r : ranges) {
      LupexDrawInfo info{};
      drawn = drawn && view->BeginDraw(canvas.dc, &area, r, 1000, &info, 0);
      const std::int16_t samples[4] = {0, 1, 2, 3};
      view->DrawData16(samples, 2, 2, 0, nullptr, nullptr, nullptr, 0);
      view->EndDraw();
    }
    view->OnMouseMove(&area, 0, MAKELONG(250, 60));  // the pointer in the upper pane
  }
  // Both states are read before the traps are disabled and before any gtest macro runs. The
  // expectations then demand that the view leaves the caller's floating-point environment as it
  // was: the same traps enabled and no flag raised, not even the one for inexact results.
  const int enabled = fegetexcept();
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  fedisableexcept(traps);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(enabled, traps);
  EXPECT_EQ(raised, 0);
}

TEST_F(LupexEViewTest, OpenDrawingsAreShownByTheNextBeginDrawAndDroppedByRelease) {
  // Declared outside the inner scope so that both canvases outlive the view, which still holds a
  // drawing open on the second one when it is released.
  Canvas first(300, 200), second(300, 200);
  const RECT area{0, 0, 299, 199};
  {
    View view;
    ASSERT_TRUE(view->BeginDraw(first.dc, &area, kUnitRanges, 10, nullptr, 0));
    EXPECT_TRUE(first.Untouched());  // nothing reaches the host before the pane is finished
    // No EndDraw comes in between: this call itself finishes the open pane on the first canvas
    // before it starts the new one.
    ASSERT_TRUE(view->BeginDraw(second.dc, &area, kUnitRanges, 10, nullptr, 0));
    EXPECT_FALSE(first.Untouched());
    EXPECT_TRUE(second.Untouched());
  }  // the last Release frees the open pane without drawing it
  EXPECT_TRUE(second.Untouched());
}

TEST_F(LupexEViewTest, ParametersThroughTheObject) {
  View view;
  int fade = 7;
  // The view answers 0 for these two parameters and 1 for the ones it carries out. That fade is
  // still 7 afterwards shows that the refused query does not write to the caller's variable.
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &fade), 0u);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_GET_CURSOR_VALUE, &fade), 0u);
  EXPECT_EQ(fade, 7);
  int percent = 150;
  // An excessive percentage is not refused but limited: 150 is accepted with 1 and reads back as
  // 100.
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &percent), 1u);
  view->SetParameter(LUPEX_PARAM_GET_ZOOM_PERCENT, &percent);
  EXPECT_EQ(percent, 100);
  // A host font for the labels is used and measured; null goes back to the object's font.
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY,
                           FIXED_PITCH | FF_MODERN, nullptr);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_LABEL_FONT, &font), 1u);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_TEXT_FONT, &font), 1u);
  Canvas canvas(400, 300);
  const RECT area{0, 0, 399, 299};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 10, nullptr, 0));
  view->EndDraw();
  // The view lets go of the host's font before DeleteObject, so it is not left with a handle to a
  // deleted font.
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_LABEL_FONT, nullptr), 1u);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_TEXT_FONT, nullptr), 1u);
  DeleteObject(font);
}

TEST_F(LupexEViewTest, WithoutTheCheckerboardTheZoomFrameIsGray) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.plotColour = 0x000000;
  View view(&a);  // no "DOTBITMAP"
  // The last argument 2 switches the zoom pane on. No area or position is needed for that, and it
  // works before the first drawing.
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
  Canvas canvas(400, 300);
  const RECT area{0, 0, 399, 299};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, kUnitRanges, 100, nullptr, 0));
  view->EndDraw();
  // 30 % of 300 rows is 90, so the upper pane is laid out like a separate pane of that height.
  const PaneLayout l = ExpectedLayout(400, 90, kUnitRanges, 0, false);  // the upper pane: 30 % of the height
  // The default 32 x 32 selection lies in the plot's top-left corner: 34 pixels a side.
  EXPECT_EQ(canvas.At(l.leftMargin + 1, l.headerHeight + 10), 0x808080u);
  EXPECT_EQ(canvas.At(l.leftMargin + 34, l.headerHeight + 10), 0x808080u);
  EXPECT_EQ(canvas.At(l.leftMargin + 10, l.headerHeight + 34), 0x808080u);
  EXPECT_EQ(canvas.At(l.leftMargin + 10, l.headerHeight + 10), a.plotColour);
}

// A typical picture of the workstation: headers, a zoom pane, a second scale,
// corner texts and the pointer cursor. Saved for a look.
TEST_F(LupexEViewTest, TwoPanePicture) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_SECOND_SCALE;
  a.gridStyle = 2;
  a.gridOptions = 5;
  a.fontSize = 8;
  // Locals are destroyed in reverse order, so declaring the bitmap before the view keeps it valid
  // for as long as the view may use it.
  CheckerBitmap checker;  // outlives the view
  HBITMAP dots = checker.bitmap;
  ASSERT_NE(dots, nullptr);
  View view(&a, dots);
  char t1[] = "ms", t2[] = "V", t3[] = "%";
  view->SetParameter(LUPEX_PARAM_TEXT1, t1);
  view->SetParameter(LUPEX_PARAM_TEXT2, t2);
  view->SetParameter(LUPEX_PARAM_TEXT3, t3);
  float scale[2] = {-100, 100};
  view->SetParameter(LUPEX_PARAM_SECOND_SCALE, scale);
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
  view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  // 55 % of 600 rows makes the upper pane about 330 high. The mouse rows 120, 200 and 230 below
  // thus fall in the upper pane and row 480 in the lower.
  int percent = 55;
  view->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &percent);
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));

  Canvas canvas(800, 600);
  const RECT area{0, 0, 799, 599};
  const float ranges[6] = {0, 20, -10, 10, -32768, 32767};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 2000, nullptr, 0));
  view->EndDraw();
  // Select a part of the upper pane with the right button, move the pointer there.
  EXPECT_TRUE(view->OnMouseButton(&area, 2, MAKELONG(300, 120), 0));
  EXPECT_TRUE(view->OnMouseMove(&area, 2, MAKELONG(420, 230)));
  EXPECT_TRUE(view->OnMouseMove(&area, 0, MAKELONG(380, 200)));
  LupexDrawInfo info{};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 2000, &info, 0));
  view->EndDraw();
  EXPECT_EQ(info.valid & LUPEX_INFO_POINTER, LUPEX_INFO_POINTER);
  // Kept as the reference for the drawing below, which must report the same zoom window through
  // LupexDrawInfo.
  LupexZoomInfo zoom{};
  ASSERT_EQ(view->SetParameter(LUPEX_PARAM_GET_ZOOM_INFO, &zoom), 1u);
  EXPECT_LT(zoom.zoomFirst, zoom.zoomLast);
  EXPECT_GT(zoom.zoomRanges[1], zoom.zoomRanges[0]);

  // With the pointer in the lower pane the info carries the zoom window and
  // an absolute sample index.
  EXPECT_TRUE(view->OnMouseMove(&area, 0, MAKELONG(400, 480)));
  LupexDrawInfo lower{};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 2000, &lower, 0));
  // Compared for equality rather than masked, so an unexpected extra flag fails too. These checks
  // come before EndDraw because the memory DC is reported for the drawing that is still open.
  EXPECT_EQ(lower.valid, LUPEX_INFO_POINTER | LUPEX_INFO_ZOOM | LUPEX_INFO_MEMORY_DC);
  EXPECT_NE(lower.memoryDC, nullptr);
  EXPECT_EQ(lower.zoomFirst, zoom.zoomFirst);
  EXPECT_EQ(lower.zoomLast, zoom.zoomLast);
  // The index counts from the start of all 2000 samples, not from the left edge of the zoom
  // window, so it must lie between zoomFirst and zoomLast.
  EXPECT_GE(lower.pointerIndex, lower.zoomFirst);
  EXPECT_LE(lower.pointerIndex, lower.zoomLast);
  EXPECT_FLOAT_EQ(lower.zoomRanges[0], zoom.zoomRanges[0]);
  EXPECT_GT(lower.pointerX, lower.zoomRanges[0]);
  EXPECT_LT(lower.pointerX, lower.zoomRanges[1]);
  view->EndDraw();
  // Back in the upper pane for the picture.
  EXPECT_TRUE(view->OnMouseMove(&area, 0, MAKELONG(380, 200)));
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 2000, nullptr, 0));
  view->EndDraw();

  // Without the variable the picture goes to the current directory. The directory must exist and
  // be writable, since a failed save fails the test.
  const char* dir = std::getenv("QOR_BUILD_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/lupexe_two_panes.png";
  EXPECT_TRUE(canvas.image.save(QString::fromStdString(path)));
}

}  // namespace

