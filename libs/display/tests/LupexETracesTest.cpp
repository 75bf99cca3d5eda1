// Traces, markers, readout, zoom pane and mouse of the GDI display object,
// checked on the pixels it draws.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "libs/display/LupexTrace.h"
#include "libs/display/tests/LupexViewFixture.h"

namespace {

using namespace lupex;
using namespace lupex_test;

constexpr COLORREF kPlot = 0x202020;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
const float kRanges[6] = {0, 1, -1, 1, -1000, 1000};

// A plain plot (the grid in the plot's colour) 400 x 300.
LupexAppearance Plain(DWORD flags = 0) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = flags;
  a.plotColour = kPlot;
  a.gridColour = kPlot;
  return a;
}

DWORD Bits(float v) {
  DWORD d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

class LupexETraces : public LupexEViewTest {
 protected:
  static constexpr int kWidth = 400, kHeight = 300;
  const RECT area_{0, 0, kWidth - 1, kHeight - 1};

  static PaneLayout Upper(int headerRows = 0) { return ExpectedLayout(kWidth, kHeight, kRanges, headerRows, false); }
  // Row of a sample value with an offset.
  static int Row(const PaneLayout& l, double v, double offset = 0) {
    return l.headerHeight + l.plotHeight - RoundToInt((l.plotHeight - 2) / 2000.0 * (offset + 1000 + v));
  }
  static int FirstColumn(const PaneLayout& l) { return l.leftMargin + 1; }
  static int LastColumn(const PaneLayout& l) { return l.leftMargin + l.plotWidth - 3; }

  // Draws int16 samples once; returns DrawData's result.
  int Draw(View& view, Canvas& canvas, const std::vector<std::int16_t>& data, int channels, int selected = -1,
           const COLORREF* colours = nullptr, const float* offsets = nullptr, const LupexMarker* markers = nullptr,
           int beginSamples = -1) {
    const int n = static_cast<int>(data.size()) / channels;
    EXPECT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, beginSamples < 0 ? n : beginSamples, nullptr, 0));
    const int result = view->DrawData16(data.data(), n, channels, selected, colours, offsets, markers, 0);
    view->EndDraw();
    return result;
  }
};

TEST_F(LupexETraces, FewSamplesLineDotsAndPlusWithOffsets) {
  const PaneLayout l = Upper();
  struct Case {
    const char* what;
    DWORD flags;
    int n;
    float offset;
    int pixels;  // of the trace colour inside the plot
  } cases[] = {
      {"2 samples: a line over every interior column", 0, 2, 0, l.plotWidth - 3},
      {"with an offset the line moves up", 0, 2, 400, l.plotWidth - 3},
      {"10 samples as dots (the last lies beyond the interior)", LUPEX_FLAG_MAIN_DOTS, 10, 0, 9},
      // The first point's left neighbour lies on the frame: clipped.
      {"10 samples as plus signs", LUPEX_FLAG_MAIN_PLUS, 10, -300, 44},
      {"plus wins over dots", LUPEX_FLAG_MAIN_DOTS | LUPEX_FLAG_MAIN_PLUS, 10, 0, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LupexAppearance a = Plain(c.flags);
    View view(&a);
    Canvas canvas(kWidth, kHeight);
    const std::vector<std::int16_t> data(c.n, 100);
    const COLORREF colours[] = {kRed};
    const float offsets[] = {c.offset};
    Draw(view, canvas, data, 1, -1, colours, offsets);
    const int row = Row(l, 100, c.offset);
    EXPECT_EQ(canvas.Count(0, 0, kWidth, kHeight, kRed), c.pixels);
    EXPECT_EQ(canvas.At(FirstColumn(l), row), kRed);
    EXPECT_EQ(canvas.At(LastColumn(l) + 1, row), 0xFFFFFFu);  // the frame is not drawn over
  }
  // A rising 2-sample line starts at the bottom-left and ends two columns
  // right of the interior at the top.
  const LupexAppearance a = Plain();
  View view(&a);
  Canvas canvas(kWidth, kHeight);
  const COLORREF colours[] = {kRed};
  Draw(view, canvas, {-1000, 1000}, 1, -1, colours);
  const int middle = FirstColumn(l) + (l.plotWidth - 2) / 2;
  EXPECT_EQ(canvas.Count(middle, 0, middle + 1, kHeight, kRed), 1);
  EXPECT_EQ(canvas.Count(middle, (Row(l, -1000) + Row(l, 1000)) / 2 - 1, middle + 1,
                         (Row(l, -1000) + Row(l, 1000)) / 2 + 2, kRed), 1);
}

TEST_F(LupexETraces, ConstantSignalIsOnePixelPerColumn) {
  const PaneLayout l = Upper();
  const LupexAppearance a = Plain();
  for (int n : {l.plotWidth - 2, 5000, 123457}) {
    SCOPED_TRACE(n);
    View view(&a);
    Canvas canvas(kWidth, kHeight);
    const COLORREF colours[] = {kRed};
    Draw(view, canvas, std::vector<std::int16_t>(n, -250), 1, -1, colours);
    const int row = Row(l, -250);
    EXPECT_EQ(canvas.Count(0, 0, kWidth, kHeight, kRed), l.plotWidth - 3);
    EXPECT_EQ(canvas.Count(FirstColumn(l), row, LastColumn(l) + 1, row + 1, kRed), l.plotWidth - 3);
  }
}

TEST_F(LupexETraces, DecimatedColumnsJoin) {
  const PaneLayout l = Upper();
  const LupexAppearance a = Plain();
  View view(&a);
  Canvas canvas(kWidth, kHeight);
  std::vector<std::int16_t> data(40000);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::int16_t>(900 * std::sin(k * 0.0011));
  const COLORREF colours[] = {kRed};
  Draw(view, canvas, data, 1, -1, colours);
  int previousTop = -1, previousBottom = -1;
  for (int x = FirstColumn(l); x <= LastColumn(l); ++x) {
    int top = -1, bottom = -1, count = 0;
    for (int y = 0; y < kHeight; ++y)
      if (canvas.At(x, y) == kRed) {
        if (top < 0) top = y;
        bottom = y;
        ++count;
      }
    ASSERT_GT(count, 0) << "column " << x;
    EXPECT_EQ(count, bottom - top + 1) << "column " << x << " is one unbroken span";
    if (previousTop >= 0) {
      // Neighbouring spans meet: they overlap or touch.
      EXPECT_LE(top, previousBottom + 1) << "column " << x;
      EXPECT_GE(bottom, previousTop - 1) << "column " << x;
    }
    previousTop = top;
    previousBottom = bottom;
  }
}

TEST_F(LupexETraces, FillBelowTheTrace) {
  const PaneLayout l = Upper();
  constexpr COLORREF kFill = 0x00C000;
  LupexAppearance a = Plain();
  a.fillColour = 0x01000000 | kFill;
  for (int n : {2, 10, 5000}) {
    SCOPED_TRACE(n);
    View view(&a);
    Canvas canvas(kWidth, kHeight);
    const COLORREF colours[] = {kRed};
    Draw(view, canvas, std::vector<std::int16_t>(n, 0), 1, -1, colours);
    const int row = Row(l, 0);
    const int middle = (FirstColumn(l) + LastColumn(l)) / 2;
    EXPECT_EQ(canvas.At(middle, row), kRed);
    EXPECT_EQ(canvas.At(middle, row - 2), kPlot);
    EXPECT_EQ(canvas.At(middle, row + 2), kFill);
    EXPECT_EQ(canvas.At(middle, l.headerHeight + l.plotHeight - 3), kFill);  // down to the bottom
    EXPECT_EQ(canvas.At(FirstColumn(l), row + 5), kFill);
    EXPECT_EQ(canvas.At(LastColumn(l), row + 5), kFill);
    EXPECT_EQ(canvas.At(middle, l.headerHeight + l.plotHeight - 2), 0xFFFFFFu);  // the frame stays
  }
}

TEST_F(LupexETraces, HiddenChannelNeitherDrawnNorMarkedNorReadOut) {
  const PaneLayout l = Upper(1);
  const LupexAppearance a = Plain(LUPEX_FLAG_MAIN_HEADER1);
  View view(&a);
  ASSERT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(300, 150)));
  const std::vector<std::int16_t> data = {-500, 500, -500, 500, -500, 500, -500, 500};  // 4 samples x 2
  const COLORREF colours[] = {kRed, LUPEX_NO_COLOUR | kBlue};
  const LupexMarker markers[] = {{LUPEX_SHAPE_SQUARE, kBlue, kBlue, 2, 1}, {}};
  Canvas canvas(kWidth, kHeight);
  EXPECT_EQ(Draw(view, canvas, data, 2, 1, colours, nullptr, markers), 0);
  EXPECT_GT(canvas.Count(0, 0, kWidth, kHeight, kRed), 0);
  EXPECT_EQ(canvas.Count(0, 0, kWidth, kHeight, kBlue), 0);
  EXPECT_EQ(canvas.Count(0, Row(l, 500) - 1, kWidth, Row(l, 500) + 2, kRed), 0);
  // The visible channel reads out and carries its marker.
  const LupexMarker visible[] = {{LUPEX_SHAPE_SQUARE, kBlue, kBlue, 2, 0}, {}};
  Canvas second(kWidth, kHeight);
  EXPECT_EQ(Draw(view, second, data, 2, 0, colours, nullptr, visible), PointerIndex(l, 300, 4));
  EXPECT_GT(PointerIndex(l, 300, 4), 0);
  EXPECT_EQ(second.Count(0, 0, kWidth, kHeight, kBlue), 81);  // 9 x 9
}

// Pixels a one-pixel pen of a style sets on n pixels of a line.
int StyledPixels(int style, int n) {
  std::vector<int> runs;
  switch (style) {
    case 1: runs = {18, 6}; break;
    case 2: runs = {3, 3}; break;
    case 3: runs = {9, 6, 3, 6}; break;
    case 4: runs = {9, 3, 3, 3, 3, 3}; break;
    default: return n;
  }
  std::vector<bool> on;
  for (std::size_t r = 0; r < runs.size(); ++r) on.insert(on.end(), runs[r], r % 2 == 0);
  int count = 0;
  for (int i = 0; i < n; ++i) count += on[i % on.size()];
  return count;
}

TEST_F(LupexETraces, MarkerShapesAndPenStyles) {
  const PaneLayout l = ComputeLayout(200, 160, 7, Size{40, 12}, 0, false);
  const int x = 100, y = 70, width = l.plotWidth - 3, height = l.plotHeight - 3;
  constexpr COLORREF kInk = 0x0000FF, kFill = 0x00FF00;
  struct Case {
    const char* what;
    int flags;
    COLORREF fill;
    int ink;     // pixels of the pen colour
    int filled;  // pixels of the fill colour
  } cases[] = {
      {"horizontal line", 1, kFill, width, 0},
      {"vertical line", 2, kFill, height, 0},
      {"crosshair", 3, kFill, width + height - 1, 0},
      {"plus", 4, kFill, 17, 0},
      {"square, filled", 5, kFill, 32, 49},
      {"square, hollow", 5, LUPEX_NO_COLOUR, 32, 0},
      {"shape 8 draws nothing", 8, kFill, 0, 0},
      {"shape 0 with a pen style draws nothing", 0x200, kFill, 0, 0},
      {"flags 0", 0, kFill, 0, 0},
      {"dashed horizontal line", 0x101, kFill, StyledPixels(1, width), 0},
      {"dotted horizontal line", 0x201, kFill, StyledPixels(2, width), 0},
      {"dash-dot horizontal line", 0x301, kFill, StyledPixels(3, width), 0},
      {"dash-dot-dot vertical line", 0x402, kFill, StyledPixels(4, height), 0},
      {"unknown style: solid", 0x902, kFill, height, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(200, 160);
    DrawMarkerShape(canvas.dc, c.flags, l, x, y, kInk, c.fill);
    EXPECT_EQ(canvas.Count(0, 0, 200, 160, kInk), c.ink);
    EXPECT_EQ(canvas.Count(0, 0, 200, 160, kFill), c.filled);
  }
  // Round square and circle: outlined within their boxes, filled inside.
  for (int shape : {LUPEX_SHAPE_ROUND_SQUARE, LUPEX_SHAPE_CIRCLE}) {
    SCOPED_TRACE(shape);
    Canvas canvas(200, 160);
    DrawMarkerShape(canvas.dc, shape, l, x, y, kInk, kFill);
    const int half = shape == LUPEX_SHAPE_CIRCLE ? 4 : 5;
    const int all = canvas.Count(x - half, y - half, x + half + 1, y + half + 1, kInk);
    EXPECT_GT(all, 16);
    EXPECT_EQ(canvas.Count(0, 0, 200, 160, kInk), all);
    EXPECT_EQ(canvas.At(x, y), kFill);
    EXPECT_EQ(canvas.At(x, y - half), kInk);
    EXPECT_EQ(canvas.At(x - half, y), kInk);
  }
}

TEST_F(LupexETraces, MarkerListThroughTheObject) {
  const PaneLayout l = Upper();
  const LupexAppearance a = Plain();
  View view(&a);
  const std::vector<std::int16_t> data(100 * 2, 0);
  const LupexMarker markers[] = {
      {LUPEX_SHAPE_VLINE, kRed, LUPEX_NO_COLOUR, 50, 1},                                  // point, channel 1
      {LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_HLINE, kBlue, LUPEX_NO_COLOUR, 10, Bits(0.5f)},
      {LUPEX_SHAPE_PLUS, 0x00FF00, LUPEX_NO_COLOUR, 20, 2},                               // ends the list
      {LUPEX_MARKER_FREE | LUPEX_SHAPE_VLINE, 0x00FFFF, LUPEX_NO_COLOUR, Bits(0.25f), 0},  // not drawn
      {}};
  const COLORREF colours[] = {kPlot, kPlot};
  Canvas canvas(kWidth, kHeight);
  Draw(view, canvas, data, 2, -1, colours, nullptr, markers);
  const int column = l.leftMargin + 50 * l.plotWidth / 99;
  EXPECT_EQ(canvas.Count(column, 0, column + 1, kHeight, kRed), l.plotHeight - 4);  // crossed by the next one
  const int row = l.headerHeight + l.plotHeight - RoundToInt(0.75 * (l.plotHeight - 2)) - 1;
  EXPECT_EQ(canvas.Count(0, row, kWidth, row + 1, kBlue), l.plotWidth - 3);
  EXPECT_EQ(canvas.Count(0, 0, kWidth, kHeight, 0x00FF00), 0);
  EXPECT_EQ(canvas.Count(0, 0, kWidth, kHeight, 0x00FFFF), 0);
}

TEST_F(LupexETraces, ReadoutIndexAtTheEdgesAndTheSelectedCell) {
  const PaneLayout l = Upper(1);
  const LupexAppearance a = Plain(LUPEX_FLAG_MAIN_HEADER1);
  std::vector<std::int16_t> data(100);
  for (int k = 0; k < 100; ++k) data[k] = static_cast<std::int16_t>(k * 10);
  const int digitWidth = l.labelWidth - 1;
  const int w = l.labelWidth;
  const int g = (std::min((l.plotWidth - 3) / w, 99) - 1) / 2;
  const int centre0 = l.leftMargin + (l.plotWidth - 3) / 2 - g * w + 1;
  struct Case {
    const char* what;
    int x;  // pointer column; 0: never moved
    int index;
    int cell;  // position of the selected cell in the row
  } cases[] = {
      {"no pointer yet", 0, 0, 0},
      {"left of the plot", digitWidth + 3, 0, 0},
      {"right of the plot", kWidth - 3, 99, 2 * g},
      {"in the middle", FirstColumn(l) + 150, PointerIndex(l, FirstColumn(l) + 150, 100), g},
  };
  ASSERT_GT(cases[3].index, g);
  ASSERT_LT(cases[3].index + g, 99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View view(&a);
    if (c.x) {
      ASSERT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(c.x, 150)));
    }
    Canvas canvas(kWidth, kHeight);
    const COLORREF colours[] = {kRed};
    EXPECT_EQ(Draw(view, canvas, data, 1, 0, colours), c.index);
    // The cell under the pointer has the channel's colour behind its text; no other cell has.
    const int centre = centre0 + c.cell * w;
    EXPECT_GT(canvas.Count(centre - w / 2, 0, centre + w / 2, l.headerHeight, kRed), 0);
    EXPECT_EQ(canvas.Count(0, 0, kWidth, l.headerHeight, kRed),
              canvas.Count(centre - w / 2 - 1, 0, centre + w / 2 + 1, l.headerHeight, kRed));
    // Text of the other cells.
    const int other = centre0 + (c.cell == 0 ? 1 : 0) * w;
    EXPECT_GT(canvas.Ink(other - w / 2, 2, other + w / 2, l.headerHeight - 2, a.backgroundColour), 0);
  }
  // No header row: no readout and result 0.
  const LupexAppearance bare = Plain();
  View view(&bare);
  ASSERT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(300, 150)));
  Canvas canvas(kWidth, kHeight);
  const COLORREF colours[] = {kRed};
  EXPECT_EQ(Draw(view, canvas, data, 1, 0, colours), 0);
  // Selected beyond the channels is the last channel.
  const LupexAppearance header = Plain(LUPEX_FLAG_MAIN_HEADER1);
  View clamped(&header);
  ASSERT_TRUE(clamped->OnMouseMove(&area_, 0, MAKELONG(300, 150)));
  Canvas third(kWidth, kHeight);
  EXPECT_EQ(Draw(clamped, third, data, 1, 5), PointerIndex(l, 300, 100));
}

// The zoom window a BeginDraw computes, read back with code 9.
LupexZoomInfo ZoomInfo(View& view) {
  LupexZoomInfo info{};
  view->SetParameter(LUPEX_PARAM_GET_ZOOM_INFO, &info);
  return info;
}

TEST_F(LupexETraces, ZoomInfoHoldsTheResultOfTheLastDrawData) {
  const LupexAppearance a = Plain(LUPEX_FLAG_MAIN_HEADER1);
  View view(&a);
  ASSERT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(300, 150)));
  Canvas canvas(kWidth, kHeight);
  std::vector<std::int16_t> data(100);
  for (int k = 0; k < 100; ++k) data[k] = static_cast<std::int16_t>(k * 10);
  const int index = Draw(view, canvas, data, 1, 0);
  ASSERT_GT(index, 0);
  EXPECT_EQ(ZoomInfo(view).lastResult, index);
  // No drawing open: 0, and so is the result code 9 reports.
  EXPECT_EQ(view->DrawData16(data.data(), 100, 1, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ZoomInfo(view).lastResult, 0);
}

// With the pointer last in the lower pane, BeginDraw hands over the zoom
// window also when the lower pane has no room this time.
TEST_F(LupexETraces, ZoomWindowReachesTheHostWhenTheLowerPaneHasNoRoom) {
  const LupexAppearance a = Plain();
  View view(&a);
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
  view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
  Canvas canvas(kWidth, kHeight);
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 1000, nullptr, 0));
  view->EndDraw();
  EXPECT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(200, 200)));  // in the lower pane

  const RECT low{0, 0, kWidth - 1, 40};  // too low for two panes
  Canvas small(kWidth, 41);
  LupexDrawInfo info{};
  info.pointerIndex = 5;
  ASSERT_TRUE(view->BeginDraw(small.dc, &low, kRanges, 1000, &info, 0));
  view->EndDraw();
  const LupexZoomInfo zoom = ZoomInfo(view);
  ASSERT_LT(zoom.zoomFirst, zoom.zoomLast);
  EXPECT_EQ(info.valid, LUPEX_INFO_ZOOM | LUPEX_INFO_MEMORY_DC) << "no pointer values: no pane holds the pointer";
  EXPECT_EQ(info.zoomFirst, zoom.zoomFirst);
  EXPECT_EQ(info.zoomLast, zoom.zoomLast);
  EXPECT_EQ(info.pointerIndex, 5 + zoom.zoomFirst);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(info.zoomRanges[i], zoom.zoomRanges[i]) << i;
  // The whole picture is the upper pane.
  EXPECT_EQ(small.Count(0, 0, kWidth, 41, kSentinel), 0);
}

TEST_F(LupexETraces, ZoomWindowOfOneSampleAndOneByOneSelectionAndSwitchingOff) {
  const LupexAppearance a = Plain();
  Canvas canvas(kWidth, kHeight);
  {
    SCOPED_TRACE("1 sample: the window spans 0..1");
    View view(&a);
    EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 1, nullptr, 0));
    view->EndDraw();
    const LupexZoomInfo z = ZoomInfo(view);
    EXPECT_EQ(z.zoomFirst, 0);
    EXPECT_EQ(z.zoomLast, 1);
    EXPECT_FLOAT_EQ(z.zoomRanges[0], 0);
    EXPECT_FLOAT_EQ(z.zoomRanges[1], 2);
  }
  {
    SCOPED_TRACE("a right press leaves a 1 x 1 selection, still a window");
    View view(&a);
    EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 1000, nullptr, 0));
    view->EndDraw();
    EXPECT_TRUE(view->OnMouseButton(&area_, 2, MAKELONG(200, 40), 0));
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 1000, nullptr, 0));
    view->EndDraw();
    const LupexZoomInfo z = ZoomInfo(view);
    const PaneLayout upper = ExpectedLayout(kWidth, 89 + 1, kRanges, 0, false);
    const ZoomFrame frame = ClampZoomFrame(upper, 200, 40, 202, 42, false);
    EXPECT_EQ(frame.right - frame.left, 2);
    EXPECT_GE(z.zoomLast - z.zoomFirst, 1);
    const float left = (frame.left - upper.leftMargin - 1) * 1.0f / (upper.plotWidth - 2);
    EXPECT_NEAR(z.zoomFirst, RoundToInt(left * 1000), 1);
  }
  {
    SCOPED_TRACE("an X range of 0.000001 over 10 samples switches the pane off");
    View view(&a);
    EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
    const float tiny[6] = {0, 0.000001f, -1, 1, -1000, 1000};
    LupexDrawInfo info{};
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, tiny, 10, &info, 0));
    view->EndDraw();
    EXPECT_EQ(info.valid & LUPEX_INFO_ZOOM, 0u);
    // Off now: an ordinary drawing computes no window and fills the whole area.
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 10, nullptr, 0));
    view->EndDraw();
    EXPECT_EQ(ZoomInfo(view).zoomLast, 0);
    // Row 85 lies in the plot, not under the labels of a 90-pixel upper pane.
    const PaneLayout whole = Upper();
    EXPECT_EQ(canvas.Count(FirstColumn(whole), 84, LastColumn(whole) + 1, 86, kPlot),
              2 * (LastColumn(whole) - FirstColumn(whole) + 1));
    // Switched on again it computes one.
    EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 3));
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 10, nullptr, 0));
    view->EndDraw();
    EXPECT_GT(ZoomInfo(view).zoomLast, 0);
  }
}

TEST_F(LupexETraces, MouseCommands) {
  const LupexAppearance a = Plain();
  Canvas canvas(kWidth, kHeight);
  View view(&a);
  const PaneLayout upper = ExpectedLayout(kWidth, 90, kRanges, 0, false);
  const int split = (kHeight - 1) * 30 / 100;
  // Before any drawing only the switching commands work.
  EXPECT_FALSE(view->OnMouseButton(&area_, 2, MAKELONG(200, 40), 0));
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 3));  // on
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 3));  // off again
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 1));  // stays off
  auto draw = [&](LupexDrawInfo* info = nullptr) {
    EXPECT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, 1000, info, 0));
    view->EndDraw();
    return ZoomInfo(view);
  };
  draw();
  // The zoom window a selection should give.
  auto expectWindow = [&](int x, int y, int w, int h) {
    const ZoomFrame frame = ClampZoomFrame(upper, x, y, x + w + 1, y + h + 1, false);
    float ranges[6];
    std::copy(kRanges, kRanges + 6, ranges);
    EXPECT_TRUE(ZoomRanges(upper, frame, ranges, nullptr));
    return ZoomWindowSamples(0, 1.0f / 1000, ranges[0], ranges[1]);
  };

  // With the pane off a press changes nothing, unless bit 8 asks for it.
  EXPECT_TRUE(view->OnMouseButton(&area_, 2, MAKELONG(200, 40), 0));
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
  LupexZoomInfo z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(0, 0, 32, 32).first);
  EXPECT_EQ(z.zoomLast, expectWindow(0, 0, 32, 32).last);
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 1));
  EXPECT_TRUE(view->OnMouseButton(&area_, 2, MAKELONG(200, 40), 0x100));
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
  z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(200, 40, 1, 1).first);

  // A right drag stretches the selection from its first corner, up and left too.
  EXPECT_TRUE(view->OnMouseButton(&area_, 2, MAKELONG(150, 30), 0));
  EXPECT_TRUE(view->OnMouseMove(&area_, 2, MAKELONG(250, 70)));
  z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(150, 30, 100, 40).first);
  EXPECT_EQ(z.zoomLast, expectWindow(150, 30, 100, 40).last);
  EXPECT_TRUE(view->OnMouseMove(&area_, 2, MAKELONG(100, 20)));
  z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(150, 30, -50, -10).first);
  EXPECT_EQ(z.zoomLast, expectWindow(150, 30, -50, -10).last);

  // A left move carries the selection, centred on the pointer; so does a left press.
  EXPECT_TRUE(view->OnMouseMove(&area_, 1, MAKELONG(300, 50)));
  z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(300 + 25, 50 + 5, -50, -10).first);
  EXPECT_TRUE(view->OnMouseButton(&area_, 1, MAKELONG(120, 45), 0));
  z = draw();
  EXPECT_EQ(z.zoomFirst, expectWindow(120 + 25, 45 + 5, -50, -10).first);

  // Over the label column: no hit, nothing changes. The header rows are a hit.
  EXPECT_FALSE(view->OnMouseMove(&area_, 1, MAKELONG(upper.leftMargin - 4, 50)));
  EXPECT_FALSE(view->OnMouseButton(&area_, 2, MAKELONG(upper.leftMargin - 4, 50), 0));
  EXPECT_EQ(draw().zoomFirst, z.zoomFirst);
  EXPECT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(200, 0)));

  // Plain moves place the pointer in the pane under it; the lower pane's index is absolute.
  LupexDrawInfo info{};
  EXPECT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(200, 50)));
  draw(&info);
  EXPECT_EQ(info.valid, LUPEX_INFO_MEMORY_DC);  // no cursor kind: no pointer values
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
  view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  draw(&info);
  EXPECT_EQ(info.valid, LUPEX_INFO_POINTER | LUPEX_INFO_MEMORY_DC);
  EXPECT_EQ(info.pointerIndex, PointerIndex(upper, 200, 1000));
  EXPECT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(200, split + 100)));
  z = draw(&info);
  EXPECT_EQ(info.valid, LUPEX_INFO_POINTER | LUPEX_INFO_ZOOM | LUPEX_INFO_MEMORY_DC);
  const PaneLayout lower = ExpectedLayout(kWidth, kHeight - split, z.zoomRanges, 0, false);
  EXPECT_EQ(info.pointerIndex, z.zoomFirst + PointerIndex(lower, 200, z.zoomLast - z.zoomFirst));
  // Left button in the lower pane only moves the pointer.
  EXPECT_TRUE(view->OnMouseMove(&area_, 1, MAKELONG(260, split + 100)));
  EXPECT_EQ(draw().zoomFirst, z.zoomFirst);
}

// The lower pane and the point markers stay within the samples DrawData is
// given, whatever BeginDraw was told (the sanitizer build checks the reads).
TEST_F(LupexETraces, FewerSamplesThanBeginDrawReadsNothingBeyond) {
  LupexAppearance a = Plain(LUPEX_FLAG_MAIN_HEADER1 | LUPEX_FLAG_ZOOM_HEADER1);
  a.fillColour = 0x01000000 | 0x00C000;
  constexpr int kBegin = 10000, kGiven = 3000, kChannels = 3;
  const std::vector<LupexMarker> markers = {
      {LUPEX_SHAPE_SQUARE, kBlue, kBlue, kGiven - 1, 2}, {LUPEX_SHAPE_SQUARE, kBlue, kBlue, kGiven, 2},
      {LUPEX_SHAPE_SQUARE, kBlue, kBlue, kBegin - 1, 1}, {LUPEX_MARKER_AT_SAMPLE | 4, kBlue, 0, 9000, Bits(0)},
      {}};
  struct Case {
    const char* what;
    int selectionX;  // the window starts left of, across or right of the end of the data
  } cases[] = {{"inside", 60}, {"across the end", 140}, {"beyond", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View view(&a);
    EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, kBegin, nullptr, 0));
    view->EndDraw();
    EXPECT_TRUE(view->OnMouseButton(&area_, 2, MAKELONG(c.selectionX, 30), 0));
    EXPECT_TRUE(view->OnMouseMove(&area_, 2, MAKELONG(c.selectionX + 40, 60)));
    EXPECT_TRUE(view->OnMouseMove(&area_, 0, MAKELONG(390, 250)));  // readout at the far right of the lower pane
    // Exactly sized buffers, so that any read past them is caught.
    auto i16 = std::make_unique<std::int16_t[]>(kGiven * kChannels);
    auto i32 = std::make_unique<std::int32_t[]>(kGiven * kChannels);
    auto f = std::make_unique<float[]>(kGiven * kChannels);
    for (int i = 0; i < kGiven * kChannels; ++i) {
      i16[i] = static_cast<std::int16_t>(i % 700);
      i32[i] = i % 700;
      f[i] = static_cast<float>(i % 700);
    }
    for (int type = 0; type < 3; ++type) {
      ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, kBegin, nullptr, 0));
      const LupexZoomInfo z = ZoomInfo(view);
      if (c.selectionX == 300) {
        EXPECT_GE(z.zoomFirst, kGiven);
      }
      if (c.selectionX == 140) {
        EXPECT_TRUE(z.zoomFirst < kGiven && z.zoomLast > kGiven);
      }
      if (type == 0) view->DrawData16(i16.get(), kGiven, kChannels, 1, nullptr, nullptr, markers.data(), 0);
      if (type == 1) view->DrawData32(i32.get(), kGiven, kChannels, 1, nullptr, nullptr, markers.data(), 0);
      if (type == 2) view->DrawDataFloat(f.get(), kGiven, kChannels, 1, nullptr, nullptr, markers.data(), 0);
      view->EndDraw();
    }
    // A negative count draws no trace at all.
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, kBegin, nullptr, 0));
    EXPECT_EQ(view->DrawData16(i16.get(), -5, kChannels, 0, nullptr, nullptr, markers.data(), 0), 0);
    view->EndDraw();
  }
}

TEST_F(LupexETraces, SamplesThatAreNotFiniteAreSkipped) {
  const PaneLayout l = Upper();
  const LupexAppearance a = Plain();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const COLORREF colours[] = {kRed};
  for (int n : {9, 5000}) {
    SCOPED_TRACE(n);
    View view(&a);
    Canvas canvas(kWidth, kHeight);
    std::vector<float> data(n, 200);
    for (int k = n / 3; k < 2 * n / 3; ++k) data[k] = (k % 2) ? nan : inf;
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area_, kRanges, n, nullptr, 0));
    view->DrawDataFloat(data.data(), n, 1, -1, colours, nullptr, nullptr, 0);
    view->EndDraw();
    const int row = Row(l, 200);
    const int drawn = canvas.Count(0, 0, kWidth, kHeight, kRed);
    EXPECT_EQ(canvas.Count(0, row, kWidth, row + 1, kRed), drawn);  // nothing off the line
    EXPECT_GT(drawn, (l.plotWidth - 3) / 4);
    EXPECT_LT(drawn, (l.plotWidth - 3) * 3 / 4);  // the middle third is a gap
    EXPECT_EQ(canvas.At((FirstColumn(l) + LastColumn(l)) / 2, row), kPlot);
  }
}

// Counts the pixels that differ noticeably between two pictures of one size.
int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++n;
    }
  return n;
}

// The workstation's usual picture: four channels, markers, both header rows,
// the zoom pane and the pointer in it. Compared with the kept picture with
// room for differences of font rendering.
TEST_F(LupexETraces, FourChannelPictureMatchesTheKeptOne) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_ZOOM_DOTS;
  a.gridStyle = 2;
  a.gridOptions = 4;
  a.plotColour = 0x303030;
  a.gridColour = 0x707070;
  a.fontSize = 8;
  CheckerBitmap checker;
  HBITMAP dots = checker.bitmap;
  ASSERT_NE(dots, nullptr);
  View view(&a, dots);
  char t1[] = "ms", t2[] = "V";
  view->SetParameter(LUPEX_PARAM_TEXT1, t1);
  view->SetParameter(LUPEX_PARAM_TEXT2, t2);
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
  view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  int percent = 60;
  view->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &percent);
  EXPECT_TRUE(view->OnMouseButton(nullptr, 0, 0, 2));

  constexpr int kN = 20000, kC = 4;
  std::vector<std::int16_t> data(static_cast<std::size_t>(kN) * kC);
  for (int k = 0; k < kN; ++k) {
    const double t = k / static_cast<double>(kN);
    data[k * kC + 0] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 5 * t) + ((k * 37) % 23) * 40);
    data[k * kC + 1] = static_cast<std::int16_t>(((k / 1000) % 2) ? 6000 : -6000);
    data[k * kC + 2] = static_cast<std::int16_t>(-20000 + 40000 * t);
    data[k * kC + 3] = static_cast<std::int16_t>(4000 * std::sin(2 * M_PI * 40 * t) * std::exp(-3 * t));
  }
  const float offsets[] = {0, 12000, 0, -15000};
  const LupexMarker markers[] = {
      {LUPEX_SHAPE_CIRCLE, 0xFFFFFF, 0x0000FF, 2500, 0},
      {LUPEX_SHAPE_SQUARE | 0x200, 0x00FFFF, LUPEX_NO_COLOUR, 5200, 1},
      {LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_HLINE | 0x100, 0xFF8080, 0, 0, Bits(-5)},
      {LUPEX_MARKER_FREE | LUPEX_SHAPE_VLINE | 0x300, 0x80FFFF, 0, Bits(0.75f), 0},
      {LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_ROUND_SQUARE, 0xFFFFFF, 0xFF00FF, 4600, Bits(3)},
      {LUPEX_SHAPE_PLUS, 0xFFFFFF, 0, 4300, 3},
      {}};
  const float ranges[6] = {0, 1, -10, 10, -32768, 32767};
  Canvas canvas(800, 600);
  const RECT area{0, 0, 799, 599};
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, kN, nullptr, 0));
  view->EndDraw();
  EXPECT_TRUE(view->OnMouseButton(&area, 2, MAKELONG(120, 40), 0));
  EXPECT_TRUE(view->OnMouseMove(&area, 2, MAKELONG(260, 300)));
  EXPECT_TRUE(view->OnMouseMove(&area, 0, MAKELONG(420, 470)));
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, kN, nullptr, 0));
  view->DrawData16(data.data(), kN, kC, 2, nullptr, offsets, markers, 0);
  view->EndDraw();

  const char* build = std::getenv("QOR_BUILD_DIR");
  const std::string saved = std::string(build ? build : ".") + "/lupexe_four_channels.png";
  EXPECT_TRUE(canvas.image.save(QString::fromStdString(saved)));
  const char* source = std::getenv("QOR_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const QImage kept(QString::fromStdString(std::string(source) + "/libs/display/tests/data/lupexe_four_channels.png"));
  ASSERT_FALSE(kept.isNull()) << "the kept picture is missing; this run's picture is " << saved;
  ASSERT_EQ(kept.size(), canvas.image.size());
  // Texts may come out a little differently with other fonts; traces,
  // markers, grid and frames may not.
  EXPECT_LT(DifferentPixels(kept.convertToFormat(QImage::Format_RGB32), canvas.image), 800 * 600 / 50)
      << "compare " << saved << " with the kept picture";
}

}  // namespace

namespace {

// One drawing of a sequence: what is set before it and what it draws.
struct Step {
  const char* what;
  LupexAppearance appearance;
  const char* text1;
  const float* ranges;
  int samples;  // per channel
  int phase;    // of the data
  bool markers;
  bool hostDraws;  // the host draws into the memory DC it is given
  bool zoom;
};

// The two appearances of the drawing sequences: plain, and filled below the traces.
struct SequenceLooks {
  SequenceLooks() {
    plain.flags = LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1;
    plain.plotColour = 0x302010;
    plain.gridColour = 0x707070;
    filled = plain;
    filled.fillColour = 0x01405040;
  }
  LupexAppearance plain = kLupexDefaultAppearance;
  LupexAppearance filled = kLupexDefaultAppearance;
};

// Draws a step into a canvas with a view that may have drawn before.
// With `mouse` the selection is dragged first, as a user does after a first picture.
void DrawStep(View& view, HDC host, const Step& s, const RECT& area, bool mouse, const Step* previous = nullptr) {
  // A new appearance makes new fonts: set only when it changes, as hosts do.
  if (!previous || std::memcmp(&previous->appearance, &s.appearance, sizeof s.appearance) != 0)
    view->SetAppearance(&s.appearance);
  char text[16] = {};
  std::strncpy(text, s.text1, sizeof text - 1);
  view->SetParameter(LUPEX_PARAM_TEXT1, text);
  int percent = s.zoom ? 50 : 0;
  view->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &percent);
  if (mouse) {
    EXPECT_TRUE(view->BeginDraw(host, &area, s.ranges, s.samples, nullptr, 0));
    view->EndDraw();
    view->OnMouseButton(&area, 0, 0, 2);
    view->OnMouseButton(&area, 2, MAKELONG(100, 40), 0);
    view->OnMouseMove(&area, 2, MAKELONG(220, 200));
    view->OnMouseMove(&area, 0, MAKELONG(300, 90));
  }
  constexpr int kC = 3;
  std::vector<std::int16_t> data(static_cast<std::size_t>(s.samples) * kC);
  for (int k = 0; k < s.samples; ++k)
    for (int c = 0; c < kC; ++c)
      data[static_cast<std::size_t>(k) * kC + c] = static_cast<std::int16_t>(
          300 * std::sin((k + 37 * s.phase) * (0.002 + 0.003 * c)) + ((k * (7 + c) + s.phase) % 11) + 200 * c - 200);
  const LupexMarker markers[] = {{LUPEX_SHAPE_CIRCLE, 0xFFFFFF, 0x0000FF, static_cast<DWORD>(s.samples / 3), 0},
                                 {LUPEX_SHAPE_CROSSHAIR, 0x00FFFF, LUPEX_NO_COLOUR, static_cast<DWORD>(s.samples / 2), 1},
                                 {}};
  LupexDrawInfo info{};
  ASSERT_TRUE(view->BeginDraw(host, &area, s.ranges, s.samples, s.hostDraws ? &info : nullptr, 0));
  view->DrawData16(data.data(), s.samples, kC, s.phase % 2 ? 1 : -1, nullptr, nullptr, s.markers ? markers : nullptr,
                   0);
  if (s.hostDraws) {
    ASSERT_NE(info.memoryDC, nullptr);
    const RECT box{30 + s.phase, 20, 90 + s.phase, 140};
    HBRUSH brush = CreateSolidBrush(0x3060F0);
    FillRect(info.memoryDC, &box, brush);
    DeleteObject(brush);
  }
  view->EndDraw();
}

}  // namespace

// An object that draws again and again starts from the picture it kept and
// puts back only what the last drawing changed: every picture of a sequence
// is, pixel for pixel, the one a new object draws.
TEST_F(LupexETraces, RepeatedDrawingsAreThePicturesOfANewObject) {
  const RECT area{0, 0, 599, 399};
  const SequenceLooks looks;
  const LupexAppearance& plain = looks.plain;
  const LupexAppearance& filled = looks.filled;
  const float ranges[6] = {0, 1, -1, 1, -1000, 1000};
  const float other[6] = {0, 2, -2, 1, -1000, 1000};
  const Step steps[] = {
      {"first", plain, "ms", ranges, 5000, 0, false, false, false},
      {"same settings", plain, "ms", ranges, 5000, 1, false, false, false},
      {"kept picture", plain, "ms", ranges, 5000, 2, false, false, false},
      {"kept again", plain, "ms", ranges, 4000, 3, false, false, false},
      {"fill", filled, "ms", ranges, 5000, 4, false, false, false},
      {"fill kept", filled, "ms", ranges, 5000, 5, false, false, false},
      {"fill restored", filled, "ms", ranges, 5000, 6, false, false, false},
      {"markers", plain, "ms", ranges, 5000, 7, true, false, false},
      {"markers kept", plain, "ms", ranges, 5000, 8, true, false, false},
      {"after markers", plain, "ms", ranges, 5000, 9, false, false, false},
      {"few samples", plain, "ms", ranges, 300, 10, false, false, false},
      {"decimated again", plain, "ms", ranges, 5000, 11, false, false, false},
      {"host draws", plain, "ms", ranges, 5000, 12, false, true, false},
      {"after the host", plain, "ms", ranges, 5000, 13, false, false, false},
      {"other text", plain, "s", ranges, 5000, 14, false, false, false},
      {"other text kept", plain, "s", ranges, 5000, 15, false, false, false},
      {"other ranges", plain, "s", other, 5000, 16, false, false, false},
      {"other ranges kept", plain, "s", other, 5000, 17, false, false, false},
      {"zoom", plain, "s", ranges, 5000, 18, false, false, true},
      {"zoom kept", plain, "s", ranges, 5000, 19, false, false, true},
      {"zoom restored", plain, "s", ranges, 5000, 20, false, false, true},
  };
  CheckerBitmap checker;
  View kept(nullptr, checker.bitmap);
  Canvas canvas(600, 400);
  bool zoomed = false;
  const Step* previous = nullptr;
  for (const Step& s : steps) {
    DrawStep(kept, canvas.dc, s, area, s.zoom && !zoomed, previous);
    previous = &s;
    zoomed = zoomed || s.zoom;
    View fresh(nullptr, checker.bitmap);
    Canvas reference(600, 400);
    DrawStep(fresh, reference.dc, s, area, zoomed);
    int differ = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) differ += canvas.image.pixel(x, y) != reference.image.pixel(x, y);
    EXPECT_EQ(differ, 0) << s.what;
    if (differ != 0) {
      canvas.Save("lupexe_repeated.png");
      reference.Save("lupexe_repeated_reference.png");
    }
  }
}

// A pane that keeps its picture without traces leaves the traces out of its
// bitmap and draws them onto the host over the copy; a host that is itself a
// memory context gets them through the bitmap. Every picture of a sequence
// (readout, markers and the host's drawing over the traces, fill, zoom) is
// the same either way, pixel for pixel.
TEST_F(LupexETraces, TracesOverTheCopyAreThoseOfThePaneBitmap) {
  const RECT area{0, 0, 599, 399};
  const SequenceLooks looks;
  const LupexAppearance& plain = looks.plain;
  const LupexAppearance& filled = looks.filled;
  const float ranges[6] = {0, 1, -1, 1, -1000, 1000};
  // Odd phases read out channel 1 in the header.
  const Step steps[] = {
      {"first", plain, "ms", ranges, 5000, 0, false, false, false},
      {"again", plain, "ms", ranges, 5000, 2, false, false, false},
      {"readout", plain, "ms", ranges, 5000, 3, false, false, false},
      {"after the readout", plain, "ms", ranges, 5000, 4, false, false, false},
      {"fill", filled, "ms", ranges, 5000, 6, false, false, false},
      {"fill again", filled, "ms", ranges, 5000, 8, false, false, false},
      {"markers", plain, "ms", ranges, 5000, 10, true, false, false},
      {"few samples", plain, "ms", ranges, 300, 12, false, false, false},
      {"host draws", plain, "ms", ranges, 5000, 14, false, true, false},
      {"after the host", plain, "ms", ranges, 5000, 16, false, false, false},
      {"zoom", plain, "s", ranges, 5000, 18, false, false, true},
      {"zoom again", plain, "s", ranges, 5000, 20, false, false, true},
  };
  CheckerBitmap checker;
  View onImage(nullptr, checker.bitmap), onMemory(nullptr, checker.bitmap);
  Canvas canvas(600, 400);
  HDC memory = CreateCompatibleDC(canvas.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 600, 400);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  ASSERT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
  bool zoomed = false;
  const Step* previous = nullptr;
  for (const Step& s : steps) {
    DrawStep(onImage, canvas.dc, s, area, s.zoom && !zoomed, previous);
    DrawStep(onMemory, memory, s, area, s.zoom && !zoomed, previous);
    previous = &s;
    zoomed = zoomed || s.zoom;
    const QImage throughBitmap = QorDCImage(memory);
    int differ = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) differ += (canvas.image.pixel(x, y) & 0xFFFFFF) != (throughBitmap.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << s.what;
    if (differ != 0) canvas.Save("lupexe_traces_over_the_copy.png");
  }
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
