/*
 * Computes pane geometry and the mapping between pixels and values without drawing or keeping
 * state. ComputeLayout produces the PaneLayout that most other functions read; DivisionCounts
 * feeds PlanGrid, and PlaceCursor feeds ReportPointer. For a zoom, ClampZoomFrame comes first,
 * ZoomRanges narrows the ranges to that frame, and ZoomStep and ZoomWindowSamples turn the X range
 * into samples. Values are scaled over plotWidth - 2 and plotHeight - 2 pixels, starting one pixel
 * inside the frame, with Y growing upwards.
 */
#include "libs/display/LupexLayout.h"

#include <algorithm>
#include <cmath>

#include "libs/display/LupexMath.h"

namespace lupex {

// The minimum of 2 keeps the label size above zero even after a failed measure; DivisionCounts
// divides by it.
Size LabelSize(Size zeros) { return Size{std::max(2, zeros.cx + 1), std::max(2, zeros.cy + 1)}; }

int HeaderRows(DWORD gridFlags) {
  if (gridFlags & kGridHeader2) return 2;
  if (gridFlags & kGridHeader1) return 1;
  return 0;
}

// For a 400 x 300 pane with 41 x 13 labels, one header row and a second scale: leftMargin 43,
// headerHeight 17, plotWidth 400 - 43 - 1 - 44 = 312, plotHeight 300 - 13 - 17 = 270. Nothing is
// clamped, so a small pane can give a plot size of zero or less; PlotUsable tells.
PaneLayout ComputeLayout(int width, int height, int digits, Size label, int headerRows, bool secondScale) {
  PaneLayout l;
  l.width = width;
  l.height = height;
  l.digits = digits;
  l.labelWidth = label.cx;
  l.labelHeight = label.cy;
  l.leftMargin = label.cx + 2;
  l.twoHeaderRows = headerRows >= 2;
  l.headerHeight = headerRows <= 0 ? 0 : headerRows == 1 ? label.cy + 4 : 2 * label.cy + 4;
  l.secondScale = secondScale;
  l.plotWidth = width - l.leftMargin - 1;
  if (secondScale) l.plotWidth -= l.leftMargin + 1;
  l.plotHeight = height - label.cy - l.headerHeight;
  return l;
}

Divisions DivisionCounts(const PaneLayout& l, int xDivisions, int yDivisions, DWORD gridOptions) {
  Divisions d{xDivisions, yDivisions, false};
  if (!(gridOptions & LUPEX_GRID_FIXED_DIVISIONS)) {
    // Gives each division at least 5/3 of a label. With plotWidth 312 and labels 41 wide this is
    // 936 / 205 = 4, so 8 requested divisions become 4. A limit of 0 still leaves one division.
    const long long kx = static_cast<long long>(l.plotWidth) * 3 / (static_cast<long long>(l.labelWidth) * 5);
    const long long ky = static_cast<long long>(l.plotHeight) * 3 / (static_cast<long long>(l.labelHeight) * 5);
    d.nx = kx == 0 ? 1 : static_cast<int>(std::min<long long>(d.nx, kx));
    d.ny = ky == 0 ? 1 : static_cast<int>(std::min<long long>(d.ny, ky));
  }
  // More lines than pixels show nothing more and would only cost time.
  d.nx = std::min(d.nx, std::max(1, l.plotWidth - 2));
  d.ny = std::min(d.ny, std::max(1, l.plotHeight - 2));
  d.ok = d.nx >= 1 && d.ny >= 1;
  return d;
}

namespace {

// Maps v linearly so that y0 lands on second[0] and y1 on second[1]: with Y 0 to 10 and a second
// scale of 100 to 200, 5 becomes 150.
std::optional<double> SecondValue(double v, double y0, double factor, const float* second) {
  if (!second) return std::nullopt;
  return (v - y0) * factor + second[0];
}

}  // namespace

// Builds either a grid on rounded values, whose spacing follows NiceGridStep, or one that splits
// the ranges evenly. The range ends must differ, as their differences are divisors. Marks aren't
// filtered against the plot here; XMarkShown, XLineShown and their Y counterparts do that test.
GridPlan PlanGrid(const PaneLayout& l, const float ranges[6], Divisions divisions, DWORD gridOptions,
                  DWORD gridFlags, const float* second) {
  GridPlan plan;
  const double x0 = ranges[0], x1 = ranges[1], y0 = ranges[2], y1 = ranges[3];
  const double factor = second ? (static_cast<double>(second[1]) - second[0]) / (y1 - y0) : 0.0;
  const bool skipTop = (gridFlags & kGridSkipMark) != 0;
  const int innerWidth = l.plotWidth - 2;
  const int innerHeight = l.plotHeight - 2;
  int nx = divisions.nx;
  int ny = divisions.ny;

  if (gridFlags & kGridRounded) {
    if (ny > 2) --ny;
    const NiceStep sx = NiceGridStep(x0, x1, nx);
    const NiceStep sy = NiceGridStep(y0, y1, ny);
    plan.xDecimals = plan.yDecimals = true;
    for (int i = 0; i <= sx.count; ++i) {
      const double v = sx.start + i * sx.step;
      plan.x.push_back({RoundToInt((v - x0) * innerWidth / (x1 - x0)), v, std::nullopt});
    }
    for (int i = skipTop ? 1 : 0; i <= sy.count; ++i) {
      const double v = sy.start + i * sy.step;
      plan.y.push_back({RoundToInt((y1 - v) * innerHeight / (y1 - y0)), v, SecondValue(v, y0, factor, second)});
    }
    // The rounded grid has no minor ticks.
    return plan;
  }

  // The low byte is the number of parts a division is split into: 5 gives four minor ticks, 0 and
  // 1 give none.
  const int ticks = static_cast<int>(gridOptions & 0xFF);

  const float px = static_cast<float>(innerWidth) / static_cast<float>(nx);
  const double dx = (x1 - x0) / nx;
  plan.xDecimals = std::fabs(dx) < 5;
  float offset = 0;
  // The position is summed in fractions and rounded per mark, so rounding errors don't add up: 310
  // pixels in 3 divisions give offsets 0, 103, 207 and 310.
  for (int i = 0; i <= nx; ++i, offset += px) {
    const int e = RoundToInt(offset);
    plan.x.push_back({e, x0 + i * dx, std::nullopt});
    // The last mark sits at innerWidth; ticks after it would fall outside the plot. Unlike mark
    // offsets, ticks are stored as pane columns.
    if (ticks > 0 && e < innerWidth) {
      for (int j = 1; j < ticks; ++j) plan.xTicks.push_back(l.leftMargin + 1 + RoundToInt(offset + j * px / ticks));
    }
  }

  const float py = static_cast<float>(innerHeight) / static_cast<float>(ny);
  const double dy = (y1 - y0) / ny;
  plan.yDecimals = std::fabs(dy) < 5 || (second && std::fabs(factor) < 5);
  offset = 0;
  for (int i = 0; i <= ny; ++i, offset += py) {
    const int y = RoundToInt(offset);
    const double v = y1 - i * dy;
    // Row 0 carries y1, the top value. Skipping its mark still leaves the minor ticks below it.
    if (!(i == 0 && skipTop)) plan.y.push_back({y, v, SecondValue(v, y0, factor, second)});
    if (ticks > 0 && y < innerHeight) {
      for (int j = 1; j < ticks; ++j) plan.yTicks.push_back(l.headerHeight + 2 + RoundToInt(offset + j * py / ticks));
    }
  }
  return plan;
}

// Centres the label on the mark, then keeps it within the plot: at e = 310 with plotWidth 312 and
// a text 30 wide, 295 is pulled back to 280.
POINT XLabelOrigin(const PaneLayout& l, int e, Size text) {
  int x = e - text.cx / 2;
  if (x < 0)
    x = 0;
  else
    x = std::min(x, l.plotWidth - text.cx - 2);
  return POINT{x + l.leftMargin, l.headerHeight + l.plotHeight};
}

POINT YLabelOrigin(const PaneLayout& l, int y, Size text) {
  int top = y - text.cy / 2;
  top = std::min(top, l.plotHeight - text.cy - 2);
  // Applied last, so a text too tall for the plot starts at its top.
  top = std::max(top, 0);
  const int left = text.cx < l.labelWidth ? l.labelWidth - text.cx : 1;
  return POINT{left, top + l.headerHeight + 1};
}

POINT CornerText1Origin(const PaneLayout& l, Size text) {
  return POINT{l.leftMargin - 2 - text.cx, l.headerHeight + l.plotHeight};
}

POINT CornerText2Origin(const PaneLayout& l, Size text) {
  // The text stands on the lower edge of the header; with a header of at most one row of pixels it
  // starts there instead.
  return POINT{l.leftMargin - 2 - text.cx, l.headerHeight <= 1 ? l.headerHeight : l.headerHeight - text.cy};
}

POINT CornerText3Origin(const PaneLayout& l, Size text) {
  return POINT{l.leftMargin + l.plotWidth + 2, l.headerHeight <= 1 ? l.headerHeight : l.headerHeight - text.cy};
}

// A missing cursor, a negative kind or a position outside the interior yields kind 0. These bounds
// also ensure that the divisors below are positive.
CursorState PlaceCursor(const PaneLayout& l, const LupexPointerCursor* cursor, const float r[6]) {
  CursorState c;
  if (!cursor || cursor->kind < 0) return c;
  const int x = cursor->x, y = cursor->y;
  if (!(l.leftMargin < x && x < l.leftMargin + l.plotWidth - 2)) return c;
  if (!(l.headerHeight < y && y < l.headerHeight + l.plotHeight - 2)) return c;
  c.kind = cursor->kind;
  c.colour = cursor->colour;
  c.x = x;
  c.y = y;
  // Kind 0 keeps position and colour, but its values stay 0.
  if (c.kind == 0) return c;
  // With leftMargin 43 and plotWidth 312, column 199 is (199 - 44) / 310 = 0.5, the middle of the
  // X range.
  const double fx = static_cast<double>(x - l.leftMargin - 1) / (l.plotWidth - 2);
  const double fy = static_cast<double>(y - l.headerHeight - 1) / (l.plotHeight - 2);
  c.xValue = static_cast<float>(r[0] + (static_cast<double>(r[1]) - r[0]) * fx);
  c.yValue = static_cast<float>(r[3] - (static_cast<double>(r[3]) - r[2]) * fy);
  c.sampleValue = static_cast<float>(r[5] - (static_cast<double>(r[5]) - r[4]) * fy);
  return c;
}

// Prefers the upper right of the pointer, moving left of it at the right plot edge and below it
// when the text would reach above the plot.
POINT CursorTextOrigin(const PaneLayout& l, int x, int y, Size text) {
  POINT p{x + 2, y - text.cy - 2};
  if (x + text.cx + 4 >= l.leftMargin + l.plotWidth) p.x = x - text.cx - 2;
  if (p.y < l.headerHeight) p.y = y + 2;
  return p;
}

int PointerIndex(const PaneLayout& l, int x, int n) {
  if (n < 1) return 0;
  // The first sample lies on the first interior column and the last one plotWidth - 2 further on:
  // 155 columns in, 101 samples give index 50.
  const double index = static_cast<double>(x - l.leftMargin - 1) * (n - 1) / (l.plotWidth - 2);
  return std::clamp(RoundToInt(index), 0, n - 1);
}

}  // namespace lupex

namespace lupex {

ZoomFrame ClampZoomFrame(const PaneLayout& l, int x0, int y0, int x1, int y1, bool fullHeight) {
  if (fullHeight) {
    y0 = l.headerHeight + 1;
    y1 = l.headerHeight + l.plotHeight - 2;
  }
  ZoomFrame f{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  // A selection without extent becomes 2 pixels; a larger one is capped at the interior size. The
  // shifts below move the frame but keep this size: columns 30 to 59 with leftMargin 43 become 44
  // to 73.
  const int r = f.right > f.left ? std::min(f.right - f.left + 1, l.plotWidth - 3) : 2;
  const int h = f.bottom > f.top ? std::min(f.bottom - f.top + 1, l.plotHeight - 3) : 2;
  f.right = f.left + r - 1;
  f.bottom = f.top + h - 1;
  if (f.left < l.leftMargin + 1) {
    f.left = l.leftMargin + 1;
    f.right = l.leftMargin + r;
  }
  if (f.top < l.headerHeight + 1) {
    f.top = l.headerHeight + 1;
    f.bottom = l.headerHeight + h;
  }
  if (f.right > l.leftMargin + l.plotWidth - 2) {
    f.right = l.leftMargin + l.plotWidth - 2;
    f.left = f.right - r + 1;
  }
  if (f.bottom > l.headerHeight + l.plotHeight - 2) {
    f.bottom = l.headerHeight + l.plotHeight - 2;
    f.top = f.bottom - h + 1;
  }
  return f;
}

// Expects a frame from ClampZoomFrame on the same layout. An empty plot leaves the ranges
// untouched, but when the narrowed X or Y range is too small they have already been overwritten,
// so callers that need the old values must keep a copy.
bool ZoomRanges(const PaneLayout& l, const ZoomFrame& frame, float r[6], float* second) {
  const int left = frame.left - l.leftMargin - 1, right = frame.right - l.leftMargin - 1;
  const int top = frame.top - l.headerHeight - 1, bottom = frame.bottom - l.headerHeight - 1;
  const double b = l.plotHeight - 2;
  const double w = l.plotWidth - 2;
  if (b <= 0 || w <= 0) return false;
  const double x0 = r[0], x1 = r[1];
  auto narrow = [&](float* pair) {
    const double lo = pair[0], hi = pair[1];
    // Rows count downwards, hence b - bottom for the low end: with b = 268, rows 67 to 201 cut 0
    // to 100 down to 25 to 75.
    pair[0] = static_cast<float>(lo + (b - bottom) * (hi - lo) / b);
    pair[1] = static_cast<float>(lo + (b - top) * (hi - lo) / b);
  };
  r[0] = static_cast<float>(x0 + left * (x1 - x0) / w);
  r[1] = static_cast<float>(x0 + right * (x1 - x0) / w);
  narrow(r + 2);
  narrow(r + 4);
  if (second) narrow(second);
  return std::fabs(static_cast<double>(r[1]) - r[0]) >= 1e-5 && std::fabs(static_cast<double>(r[3]) - r[2]) >= 1e-5;
}

bool ZoomStep(float x0, float x1, int samples, float* step) {
  *step = (x1 - x0) / static_cast<float>(samples);
  // Also rejects the infinity or NaN that zero samples produce; the step is stored either way.
  return std::fabs(*step) >= 1e-6f && std::isfinite(*step);
}

// The step must not be 0, which ZoomStep checks. With x0 = 0 and step 0.5, a zoom from 10 to 20
// gives samples 20 to 40 and the range 10 to 20.5, as the last sample takes up a whole step.
// Indices aren't limited to the sample count here.
ZoomSamples ZoomWindowSamples(float x0, float step, float zoomX0, float zoomX1) {
  ZoomSamples z;
  z.first = RoundToInt((static_cast<double>(zoomX0) - x0) / step);
  z.last = RoundToInt((static_cast<double>(zoomX1) - x0) / step);
  // Guarantees two samples: 20 and 20 become 19 and 20, while 0 and 0 become 0 and 1.
  if (z.first >= z.last) {
    z.last = z.first;
    if (z.first < 1)
      z.last = z.first + 1;
    else
      z.first = z.first - 1;
  }
  z.x0 = static_cast<float>(x0 + static_cast<double>(z.first) * step);
  z.x1 = static_cast<float>(x0 + (static_cast<double>(z.last) + 1) * step);
  return z;
}

// For an area from 0 to 400 and digitWidth 41, columns 44 to 398 hit. Header rows and the second
// scale's column count as hits too.
bool HitTestPlot(const RECT& area, int digitWidth, int x, int y) {
  if (!(area.left <= x && x < area.right && area.top <= y && y < area.bottom)) return false;
  const long long offset = static_cast<long long>(x) - area.left - digitWidth - 3;
  return offset >= 0 && offset <= static_cast<long long>(area.right) - area.left - digitWidth - 5;
}

void ReportPointer(const PaneLayout& l, const CursorState& cursor, int n, LupexDrawInfo* info) {
  if (!info || cursor.kind == 0 || n <= 0) return;
  // Adds its bit so that flags set earlier survive; without a cursor or samples the record stays
  // unchanged.
  info->valid |= LUPEX_INFO_POINTER;
  info->pointerIndex = PointerIndex(l, cursor.x, n);
  info->pointerX = cursor.xValue;
  info->pointerY = cursor.yValue;
  info->pointerRaw = cursor.sampleValue;
}

}  // namespace lupex
