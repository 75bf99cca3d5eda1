// Pane layout, division counts, grid plan and pointer cursor geometry of a
// display pane. Pure arithmetic shared by the GDI renderer and the bitmap
// renderer; text sizes come in from whoever measures them.
#pragma once

#include <optional>
#include <vector>

#include "libs/display/LupexTypes.h"

namespace lupex {

// Grid flags of a pane (BeginDraw hands them to the pane context).
constexpr DWORD kGridHeader1 = 0x1;
constexpr DWORD kGridHeader2 = 0x2;
constexpr DWORD kGridSkipMark = 0x4;
constexpr DWORD kGridRounded = 0x8;

// Panes narrower or lower than this are not drawn.
constexpr int kMinPaneSize = 10;

struct Size {
  int cx = 0;
  int cy = 0;
};

// Pixel geometry of one pane, relative to its top-left corner.
struct PaneLayout {
  int width = 0;
  int height = 0;
  int digits = 0;
  int labelWidth = 0;
  int labelHeight = 0;
  int leftMargin = 0;
  int headerHeight = 0;
  bool twoHeaderRows = false;
  bool secondScale = false;
  int plotWidth = 0;
  int plotHeight = 0;

  // The frame around the plot (both ends inclusive).
  int FrameLeft() const { return leftMargin; }
  int FrameTop() const { return headerHeight; }
  int FrameRight() const { return leftMargin + plotWidth - 2; }
  int FrameBottom() const { return headerHeight + plotHeight - 2; }
  // The plot interior with right and bottom excluded: the clip rectangle and
  // the inner rectangle reported to the object.
  RECT Interior() const {
    return RECT{leftMargin + 1, headerHeight + 1, leftMargin + plotWidth - 2, headerHeight + plotHeight - 2};
  }
  // True when the plot is big enough for a grid.
  bool PlotUsable() const { return plotWidth > 3 && plotHeight > 3; }
};

// Label size from the measured extent of `digits` zero characters.
Size LabelSize(Size zeros);

// Lays a pane out. headerRows is 0, 1 or 2.
PaneLayout ComputeLayout(int width, int height, int digits, Size label, int headerRows, bool secondScale);

// Header rows selected by grid flags: 2 wins over 1.
int HeaderRows(DWORD gridFlags);

struct Divisions {
  int nx = 0;
  int ny = 0;
  bool ok = false;  // false: a count below 1
};

// Division counts: the appearance's counts, limited to what the labels leave
// room for unless bit 31 of gridOptions is set, and never more than the plot
// has pixels.
Divisions DivisionCounts(const PaneLayout& layout, int xDivisions, int yDivisions, DWORD gridOptions);

// One grid position: offset e (columns right of the first interior column)
// or y (rows below the second interior row), its value and the second-scale value.
struct GridMark {
  int offset = 0;
  double value = 0;
  std::optional<double> second;
};

// Everything the grid of a pane consists of.
struct GridPlan {
  bool xDecimals = false;
  bool yDecimals = false;
  std::vector<GridMark> x;
  std::vector<GridMark> y;
  std::vector<int> xTicks;  // pane columns of the X minor ticks
  std::vector<int> yTicks;  // pane rows of the Y minor ticks
};

// Ranges in the order x0, x1, y0, y1, s0, s1 (ends never equal).
// secondScale: the two values of the second scale, or null.
GridPlan PlanGrid(const PaneLayout& layout, const float ranges[6], Divisions divisions, DWORD gridOptions,
                  DWORD gridFlags, const float* secondScale);

// An X mark at offset e has a label when 0 <= e < plotWidth and a line when
// 0 < e < plotWidth - 2; the same for Y with plotHeight.
inline bool XMarkShown(const PaneLayout& l, int e) { return e >= 0 && e < l.plotWidth; }
inline bool XLineShown(const PaneLayout& l, int e) { return e > 0 && e < l.plotWidth - 2; }
inline bool YMarkShown(const PaneLayout& l, int y) { return y >= 0 && y < l.plotHeight; }
inline bool YLineShown(const PaneLayout& l, int y) { return y > 0 && y < l.plotHeight - 2; }

// Pane position of the label of an X mark at e, text of size w x h.
POINT XLabelOrigin(const PaneLayout& l, int e, Size text);
// Pane position of the label of a Y mark at row y; the second-scale label
// goes to SecondLabelLeft on the same row.
POINT YLabelOrigin(const PaneLayout& l, int y, Size text);
inline int SecondLabelLeft(const PaneLayout& l) { return l.leftMargin + l.plotWidth + 1; }

// Corner texts: 1 under the Y labels, 2 above them, 3 above the second scale.
POINT CornerText1Origin(const PaneLayout& l, Size text);
POINT CornerText2Origin(const PaneLayout& l, Size text);
POINT CornerText3Origin(const PaneLayout& l, Size text);

// The pointer cursor of a pane and its values.
struct CursorState {
  int kind = 0;  // 0: none
  int x = 0;
  int y = 0;
  COLORREF colour = 0;
  float xValue = 0;
  float yValue = 0;
  float sampleValue = 0;
};

CursorState PlaceCursor(const PaneLayout& l, const LupexPointerCursor* cursor, const float ranges[6]);

// Top-left corner of the cursor's readout of size w x h next to (x, y).
POINT CursorTextOrigin(const PaneLayout& l, int x, int y, Size text);

// Index of the sample under pane column x among n samples, clamped to 0..n-1.
int PointerIndex(const PaneLayout& l, int x, int n);

// Reports a placed pointer cursor over n samples (n > 0) in the draw info.
void ReportPointer(const PaneLayout& l, const CursorState& cursor, int n, LupexDrawInfo* info);

}  // namespace lupex

namespace lupex {

// The zoom selection framed in the upper pane: the rectangle clamped into the
// plot interior (pane pixels, both ends inclusive) and, when ranges are given,
// the ranges of the part it covers.
struct ZoomFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Orders, sizes and shifts the selection (x0, y0)-(x1, y1) into the plot
// interior; fullHeight spans the whole plot height.
ZoomFrame ClampZoomFrame(const PaneLayout& l, int x0, int y0, int x1, int y1, bool fullHeight);

// Narrows ranges (six floats) and the optional second scale to the frame.
// False when the plot is empty or the frame gives no usable ranges.
bool ZoomRanges(const PaneLayout& l, const ZoomFrame& frame, float ranges[6], float* secondScale);

// The sample window of a zoom: first and last sample and the lower pane's X
// range, from the full ranges and the narrowed X range. False when the X step
// per sample is below 1e-6.
struct ZoomSamples {
  int first = 0;
  int last = 0;
  float x0 = 0;
  float x1 = 0;
};
bool ZoomStep(float x0, float x1, int samples, float* step);
ZoomSamples ZoomWindowSamples(float x0, float step, float zoomX0, float zoomX1);

// A mouse position over the display area is a hit when it lies in the area
// and right of the label column.
bool HitTestPlot(const RECT& area, int digitWidth, int x, int y);

}  // namespace lupex
