/*
 * Builds one pane off screen and copies it to the host in a single blit. The constructor paints
 * background, texts, grid and labels, then leaves a clip region around the plot interior for the
 * traces. DrawChannels picks the sample type, draws each visible channel and ends with the readout
 * of the selected one, which lifts the clipping. DrawZoomFrame may follow, and Finish copies the
 * result and releases the drawing objects. The layout and the memory device context are the state
 * these steps share; without a surface or a usable plot, the drawing calls do nothing.
 */
#include "libs/display/LupexPane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "libs/display/LupexTrace.h"
#include "platform/gdi/GdiOwning.h"

namespace lupex {

namespace {

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Rows far outside the pane are kept within what the drawing layer handles;
// they are clipped anyway.
constexpr long long kRowLimit = 1 << 20;

// Subtracts in 64 bits because a height may sit at either end of the int range, where an int
// subtraction could overflow.
int RowOf(int bottom, int height) {
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(bottom) - height, -kRowLimit, kRowLimit));
}

// A sample plus its channel's offset, added in the sample type (integers wrap
// as the sample type does).
template <typename T>
T AddOffset(T v, T offset) {
  if constexpr (std::is_same_v<T, float>) {
    return v + offset;
  } else {
    using U = std::make_unsigned_t<T>;
    // The sum is formed in the unsigned type, where wrapping is defined, and then converted back:
    // for 16-bit samples 32767 + 1 gives -32768.
    return static_cast<T>(static_cast<U>(static_cast<U>(v) + static_cast<U>(offset)));
  }
}

}  // namespace

// Cuts first and strips second, so a point left at the end by the cut goes too: 100.25 in 4
// characters becomes "100." and then "100". Zeros are stripped only while a point remains, so
// 1000.5 in 4 characters stays "1000" instead of shrinking to "1".
std::string FormatCutNumber(double v, bool decimals, int digits) {
  if (digits < 0) digits = 0;
  if (!decimals) return FormatScaleNumber(v, false, digits);
  const double magnitude = std::fabs(v);
  std::string text = FormatFixed(v, magnitude > 100 ? 2 : magnitude > 10 ? 3 : 4);
  if (text.size() > static_cast<std::size_t>(digits)) text.resize(static_cast<std::size_t>(digits));
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// The added half makes most fractions round up: 2.3 becomes 2.8 and gives 3. A whole input lands
// exactly on a half and goes to the even neighbour, so 2 gives 2 but 3 gives 4.
int OldSampleHeight(double scaled) { return RoundToInt(scaled + 0.5); }

LupexPane::LupexPane(const OldPaneRequest& request) { Create(request); }

// After Finish this finds nothing left to free; without Finish it discards the pane uncopied.
LupexPane::~LupexPane() { Release(); }

// Lays out and paints everything that lies beneath the traces. An early return before the device
// context exists leaves HasSurface false; one after the layout leaves a surface whose plot is not
// usable, which Finish still copies.
void LupexPane::Create(const OldPaneRequest& r) {
  const LupexStyle& s = *r.style;
  const int width = r.pane.right - r.pane.left + 1;
  const int height = r.pane.bottom - r.pane.top + 1;
  if (s.xDivisions <= 0 || s.yDivisions <= 0 || width <= 9 || height <= 9) return;
  hostDC_ = r.hostDC;
  left_ = r.pane.left;
  top_ = r.pane.top;
  fill_ = s.fillColour;
  cursorColour_ = s.cursorColour;

  memoryDC_ = CreateCompatibleDC(r.hostDC);
  if (!memoryDC_) return;
  SetMapMode(memoryDC_, MM_TEXT);
  SetROP2(memoryDC_, R2_COPYPEN);
  SetBkColor(memoryDC_, 0xFFFFFF);
  SetBkMode(memoryDC_, TRANSPARENT);
  SetTextColor(memoryDC_, s.textColour);
  // Made compatible with the host, not with the memory context: a new memory context holds a
  // monochrome bitmap, and a bitmap modelled on it would be monochrome as well.
  bitmap_ = CreateCompatibleBitmap(r.hostDC, width, height);
  previousBitmap_ = bitmap_ ? SelectObject(memoryDC_, bitmap_) : nullptr;
  // A null result means that the bitmap could not be made or selected, so the pane gives up its
  // surface altogether.
  if (!previousBitmap_) {
    Release();
    return;
  }
  // Only this first selection is remembered. Later switches between label and text font need no
  // saving, since Release puts back the context's original font.
  previousFont_ = SelectObject(memoryDC_, r.labelFont);

  const int digits = std::clamp(r.digits, 2, kMaxDigits);
  const Size label = LabelSize(MeasureDigits(memoryDC_, r.labelFont, digits));
  FillArea(memoryDC_, 0, 0, width, height, s.backgroundColour);

  layout_ = ComputeLayout(width, height, digits, label, r.headerRows, r.secondScale != nullptr);
  // Without header rows a single row stays above the plot, and the plot takes the rest down to the
  // X labels: a height of 200 with labels 15 high leaves 184.
  if (r.headerRows <= 0) {
    layout_.headerHeight = 1;
    layout_.plotHeight = height - 1 - label.cy;
  }
  const PaneLayout& l = layout_;
  cursorX_ = r.cursorX;

  // A pane too small for its label column keeps its background and, when it
  // has room for one, its frame.
  plotUsable_ = l.PlotUsable();
  if (!plotUsable_) {
    if (l.plotWidth >= 2 && l.plotHeight >= 2)
      DrawBevel(memoryDC_, l.FrameLeft(), l.FrameTop(), l.FrameRight(), l.FrameBottom(), 0x000000, 0xFFFFFF);
    return;
  }

  if (r.textFont) SelectObject(memoryDC_, r.textFont);
  FillArea(memoryDC_, l.leftMargin + 1, l.headerHeight + 1, l.leftMargin + l.plotWidth - 1,
           l.headerHeight + l.plotHeight - 1, s.plotColour);
  DrawPaneBevels(memoryDC_, l);
  if (HasText(r.texts[0])) {
    const std::string text = r.texts[0];
    DrawText(memoryDC_, CornerText1Origin(l, TextExtent(memoryDC_, text)), text);
  }
  if (HasText(r.texts[1])) {
    const std::string text = r.texts[1];
    const Size size = TextExtent(memoryDC_, text);
    int y = l.headerHeight - size.cy;
    // The text normally stands just above the plot's top edge. In a header too short for it, it
    // drops below that edge instead of leaving the pane.
    if (y < 2) y = l.headerHeight;
    DrawText(memoryDC_, POINT{l.leftMargin - 2 - size.cx, y}, text);
  }
  if (HasText(r.texts[2]) && r.secondScale) {
    const std::string text = r.texts[2];
    DrawText(memoryDC_, CornerText3Origin(l, TextExtent(memoryDC_, text)), text);
  }
  SelectObject(memoryDC_, r.labelFont);

  // The high byte of the fill colour switches filling on. Unfilled traces are drawn over the
  // cursor line; with filling the line waits for Finish, as the fill would cover it.
  if (cursorX_ >= 0 && (fill_ >> 24) == 0) DrawCursorLine();

  Divisions d;
  // Limits the divisions to what the labels have room for, granting each one 5/3 of its own size.
  // A plot 400 wide with labels 50 wide gives 1200 / 250 = 4, whatever larger number the style
  // asks for. A result of zero still leaves one division.
  const long long kx = static_cast<long long>(l.plotWidth) * 3 / (static_cast<long long>(l.labelWidth) * 5);
  const long long ky = static_cast<long long>(l.plotHeight) * 3 / (static_cast<long long>(l.labelHeight) * 5);
  d.nx = kx == 0 ? 1 : static_cast<int>(std::min<long long>(s.xDivisions, kx));
  d.ny = ky == 0 ? 1 : static_cast<int>(std::min<long long>(s.yDivisions, ky));
  d.ok = true;
  DrawGrid(r, d);

  // Clipping starts only now because the labels and texts above lie outside the interior. GDI
  // keeps its own copy of a selected clip region, so clip_ remains ours to delete.
  const RECT inner = l.Interior();
  clip_ = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
  if (clip_) SelectClipRgn(memoryDC_, clip_);
}

// Places grid lines and labels either on round values from NiceGridStep or at equal pixel
// distances. Both ways go through the two lambdas, which take a pixel offset into the plot and the
// value to print there.
void LupexPane::DrawGrid(const OldPaneRequest& r, Divisions d) {
  const PaneLayout& l = layout_;
  const gdi::OwnedPen pen(CreatePen(PS_SOLID, 1, r.style->gridColour));
  if (!pen) return;
  // Declared after the pen and therefore destroyed before it, so the selection ends while the pen
  // still exists.
  const gdi::SelectGuard selectPen(memoryDC_, pen.get());
  const float* g = r.ranges;
  const double x0 = g[0], x1 = g[1], y0 = g[2], y1 = g[3];
  const float* second = r.secondScale;
  // Units of the second scale per unit of the Y range: with Y from 0 to 10 and a second scale from
  // 0 to 100 it is 10, so the line at 2.5 is also labelled 25. The ends of Y must differ.
  const double factor = second ? (static_cast<double>(second[1]) - second[0]) / (y1 - y0) : 0.0;
  const int top = l.headerHeight + 1, bottom = l.headerHeight + l.plotHeight - 2;
  const int left = l.leftMargin + 1, right = l.leftMargin + l.plotWidth - 2;

  auto xLine = [&](int e, double v, bool decimals) {
    // NiceGridStep may yield values beyond the range, above all for descending ranges, and they
    // are dropped here. Offsets on the plot's border get a label but no line, because the frame is
    // there already.
    if (e < 0 || e >= l.plotWidth) return;
    if (e > 0 && e < l.plotWidth - 2) Line(memoryDC_, l.leftMargin + 2 + e, top, l.leftMargin + 2 + e, bottom);
    const std::string text = FormatCutNumber(v, decimals, l.digits);
    DrawText(memoryDC_, XLabelOrigin(l, e, TextExtent(memoryDC_, text)), text);
  };
  // Here y counts downwards from the top of the plot. The second scale's label shares the row of
  // the first.
  auto yLine = [&](int y, double v, bool decimals) {
    if (y < 0 || y >= l.plotHeight) return;
    const int row = l.headerHeight + 2 + y;
    if (y > 0 && y < l.plotHeight - 2) Line(memoryDC_, left, row, right, row);
    const std::string text = FormatCutNumber(v, decimals, l.digits);
    const POINT at = YLabelOrigin(l, y, TextExtent(memoryDC_, text));
    DrawText(memoryDC_, at, text);
    if (second)
      DrawText(memoryDC_, POINT{SecondLabelLeft(l), at.y}, FormatCutNumber((v - y0) * factor + second[0], decimals,
                                                                           l.digits));
  };

  const int innerWidth = l.plotWidth - 2, innerHeight = l.plotHeight - 2;
  if (r.rounded) {
    int ny = d.ny;
    if (ny > 2) --ny;
    const NiceStep sx = NiceGridStep(x0, x1, d.nx);
    const NiceStep sy = NiceGridStep(y0, y1, ny);
    // The scale carries the sign of the range, so descending ranges still give positive offsets:
    // from 10 to 0 over 200 pixels it is -20, and the value 8 lands at -2 * -20 = 40.
    const float scaleX = static_cast<float>(innerWidth) / static_cast<float>(x1 - x0);
    const float scaleY = static_cast<float>(innerHeight) / static_cast<float>(y1 - y0);
    for (int i = 0; i <= sx.count; ++i) {
      const double v = sx.start + i * sx.step;
      xLine(RoundToInt((v - x0) * scaleX), v, true);
    }
    for (int i = 0; i <= sy.count; ++i) {
      const double v = sy.start + i * sy.step;
      // Measured from y1, since the upper end of the range lies at offset 0.
      yLine(RoundToInt((y1 - v) * scaleY), v, true);
    }
  } else {
    const float px = static_cast<float>(innerWidth) / static_cast<float>(d.nx);
    const double dx = (x1 - x0) / d.nx;
    float offset = 0;
    double value = x0;
    for (int i = 0; i <= d.nx; ++i, offset += px, value += dx) xLine(RoundToInt(offset), value, std::fabs(dx) < 5);
    const float py = static_cast<float>(innerHeight) / static_cast<float>(d.ny);
    const double dy = (y1 - y0) / d.ny;
    // One flag serves both label columns, so a small factor of the second scale turns decimals on
    // for the first as well.
    const bool decimals = std::fabs(dy) < 5 || (second && std::fabs(factor) < 5);
    offset = 0;
    for (int i = 0; i <= d.ny; ++i, offset += py) yLine(RoundToInt(offset), y1 - i * dy, decimals);
  }
}

// Clamps the cursor into the interior and draws nothing when it ends up in the last column. With a
// left margin of 50 and a plot width of 100 the clamp gives 51 to 148, and 148 stays empty.
void LupexPane::DrawCursorLine() {
  const PaneLayout& l = layout_;
  const int x = std::clamp(cursorX_, l.leftMargin + 1, l.leftMargin + l.plotWidth - 2);
  if (x == l.leftMargin + l.plotWidth - 2) return;
  FillArea(memoryDC_, x, l.headerHeight + 1, x + 1, l.headerHeight + 1 + l.plotHeight - 3, cursorColour_);
}

// Maps raw samples to rows, with g[4] at the bottom of the plot and g[5] at the top. Fewer samples
// than columns are drawn as separate points or a polyline; otherwise each column shows the span
// between its lowest and highest sample.
template <typename T>
void LupexPane::DrawTrace(const T* data, const OldChannelData& d, int channel, T offset, COLORREF colour,
                          const float g[6], int traceMode) {
  const PaneLayout& l = layout_;
  const int n = d.count;
  if (!data || n < 2 || g[5] == g[4]) return;
  const int stride = std::max(1, d.channels);
  // Samples are interleaved, so one channel is read a stride apart: first 10, stride 4 and channel
  // 2 start at element 42.
  const T* base = data + static_cast<std::ptrdiff_t>(d.first) * stride + channel;
  const float r = static_cast<float>(l.plotHeight - 2) / (g[5] - g[4]);
  const double s0 = g[4];
  const int bottom = l.headerHeight + l.plotHeight;
  auto height = [&](T v) { return OldSampleHeight(static_cast<double>(r) * (static_cast<double>(AddOffset(v, offset)) - s0)); };

  // Owned, so that nothing is left behind when an allocation below throws.
  const gdi::OwnedPen pen(CreatePen(PS_SOLID, 1, colour));
  if (!pen) return;
  const bool fill = (fill_ >> 24) != 0;
  const gdi::OwnedPen fillPen(fill ? CreatePen(PS_SOLID, 1, fill_ & 0xFFFFFF) : nullptr);
  const gdi::OwnedBrush fillBrush(fill ? CreateSolidBrush(fill_ & 0xFFFFFF) : nullptr);
  const gdi::SelectGuard selectPen(memoryDC_, pen.get());
  const int columns = l.plotWidth - 2;

  if (n < columns) {
    // The two extra points close the fill polygon along the bottom row; the polyline and the pixel
    // marks use only the first n.
    std::vector<POINT> points(static_cast<std::size_t>(n) + 2);
    const float u = static_cast<float>(columns) / static_cast<float>(n - 1);
    float acc = 0;
    for (int k = 0; k < n; ++k, acc += u)
      points[k] = POINT{l.leftMargin + 1 + RoundToInt(acc), RowOf(bottom, height(base[static_cast<std::ptrdiff_t>(k) * stride]))};
    if (traceMode == LUPEX_TRACE_LINES) {
      if (fill && fillBrush) {
        points[n] = POINT{points[n - 1].x, bottom};
        points[n + 1] = POINT{points[0].x, bottom};
        // Without a pen the polygon gets no outline, which would otherwise run down both sides in
        // the trace colour. The trace itself follows on top of the fill.
        const gdi::SelectGuard noPen(memoryDC_, GetStockObject(NULL_PEN));
        const gdi::SelectGuard brush(memoryDC_, fillBrush.get());
        const int oldMode = SetPolyFillMode(memoryDC_, WINDING);
        Polygon(memoryDC_, points.data(), n + 2);
        SetPolyFillMode(memoryDC_, oldMode);
      }
      Polyline(memoryDC_, points.data(), n);
    } else {
      for (int k = 0; k < n; ++k) {
        const POINT p = points[k];
        SetPixel(memoryDC_, p.x, p.y, colour);
        // The four neighbours turn the single pixel into a small plus sign.
        if (traceMode >= LUPEX_TRACE_PLUS) {
          SetPixel(memoryDC_, p.x - 1, p.y, colour);
          SetPixel(memoryDC_, p.x + 1, p.y, colour);
          SetPixel(memoryDC_, p.x, p.y - 1, colour);
          SetPixel(memoryDC_, p.x, p.y + 1, colour);
        }
      }
    }
  } else {
    // Lowest and highest sample per column, spread with an integer
    // accumulator; the sample that closes a column also opens the next.
    T lo = AddOffset(base[0], offset), hi = lo;
    // Counts in units of 1/n column, which avoids rounding drift. With 100 columns and 250 samples
    // it runs 100, 200, 300, closes a column and keeps 50, then 150, 250 closes the next: columns
    // take three and two samples in turn. As n is at least the column count, one subtraction is
    // enough.
    long long acc = 0;
    int column = 0;
    for (int k = 0; k < n && column < columns; ++k) {
      const T v = AddOffset(base[static_cast<std::ptrdiff_t>(k) * stride], offset);
      if (v < lo) lo = v;
      if (v > hi) hi = v;
      acc += columns;
      if (acc < n) continue;
      acc -= n;
      // The last interior column stays empty, the same one DrawCursorLine leaves out.
      if (column <= columns - 2) {
        const int x = l.leftMargin + 1 + column;
        const int low = RowOf(bottom, OldSampleHeight(static_cast<double>(r) * (static_cast<double>(lo) - s0)));
        const int high = RowOf(bottom, OldSampleHeight(static_cast<double>(r) * (static_cast<double>(hi) - s0)));
        if (fill && fillPen) {
          // The fill runs from the lowest sample to the bottom. The trace pen must be selected
          // again before the span above is drawn.
          SelectObject(memoryDC_, fillPen.get());
          Line(memoryDC_, x, low, x, bottom);
          SelectObject(memoryDC_, pen.get());
        }
        // LineTo leaves out its end pixel, so a line of no length would draw nothing.
        if (low == high)
          SetPixel(memoryDC_, x, low, colour);
        else
          Line(memoryDC_, x, low, x, high);
      }
      ++column;
      lo = hi = v;
    }
  }
}

// Writes the values around the pointer into the header, with the X values in a second row when the
// layout has one. Returns the sample index under the pointer, or 0 when nothing can be shown.
template <typename T>
int LupexPane::DrawReadout(const T* data, const OldChannelData& d, int channel, COLORREF colour, const float g[6]) {
  const PaneLayout& l = layout_;
  const int n = d.count;
  if (l.headerHeight <= 2 || !data || n <= 1 || g[5] == g[4]) return 0;
  // The header lies outside the plot interior, so clipping has to go. It is not restored, hence
  // the readout must come after the traces.
  SelectClipRgn(memoryDC_, nullptr);
  const int index = PointerIndex(l, cursorX_, n);
  const int w = l.labelWidth;
  // Counts the labels that fit, then keeps an odd number so that one can stand in the middle: a
  // plot 303 wide with labels 50 wide gives f = 6, half = 2 and five values. The cap of n - 1
  // ensures that the window fits within the samples.
  const int f = std::min((l.plotWidth - 3) / w, n - 1);
  const int half = f > 2 ? (f - 1) / 2 : 0;
  int i0 = std::max(0, index - half);
  // Near either end the window stops moving and the pointer's sample leaves the middle: with n =
  // 100, half = 2 and index 99 it shows 95 to 99.
  if (index + half >= n) i0 = n - 2 * half - 1;
  const double dx = (static_cast<double>(g[1]) - g[0]) / n;
  // Converts raw units to displayed ones: raw 0 to 1000 shown as 0 to 10 gives 0.01, so a sample
  // of 250 reads 2.5.
  const double k = (static_cast<double>(g[3]) - g[2]) / (static_cast<double>(g[5]) - g[4]);
  const int stride = std::max(1, d.channels);
  const COLORREF previousBk = SetBkColor(memoryDC_, colour);
  int centre = l.leftMargin + (l.plotWidth - 3) / 2 - half * w + 1;
  for (int i = i0; i <= i0 + 2 * half; ++i, centre += w) {
    // Only the pointer's own sample gets the channel colour behind its text.
    SetBkMode(memoryDC_, i == index ? OPAQUE : TRANSPARENT);
    const T sample = data[(static_cast<std::ptrdiff_t>(d.first) + i) * stride + channel];
    // Uses the stored sample without the channel offset that DrawTrace adds.
    const std::string value = FormatCutNumber((static_cast<double>(sample) - g[4]) * k + g[2], true, l.digits - 1);
    const Size size = TextExtent(memoryDC_, value);
    DrawText(memoryDC_, POINT{centre - size.cx / 2, 2}, value);
    if (l.twoHeaderRows) {
      const std::string x = FormatCutNumber(g[0] + i * dx, true, l.digits - 1);
      const Size xs = TextExtent(memoryDC_, x);
      DrawText(memoryDC_, POINT{centre - xs.cx / 2, l.labelHeight + 2}, x);
    }
  }
  SetBkMode(memoryDC_, TRANSPARENT);
  SetBkColor(memoryDC_, previousBk);
  return index;
}

// T must match the type of both the samples and the offsets, as both arrive as untyped pointers.
// Colours from LUPEX_NO_COLOUR upwards hide a channel, and a hidden selected channel has no
// readout either.
template <typename T>
int LupexPane::DrawTyped(const OldChannelData& d, const float g[6], int traceMode) {
  const T* data = static_cast<const T*>(d.data);
  const T* offsets = static_cast<const T*>(d.offsets);
  for (int c = 0; c < d.channels; ++c) {
    const COLORREF colour = ChannelColour(d.colours, c);
    if (colour >= LUPEX_NO_COLOUR) continue;
    DrawTrace(data, d, c, offsets ? offsets[c] : T{}, colour, g, traceMode);
  }
  if (d.selected < 0) return 0;
  const COLORREF colour = ChannelColour(d.colours, d.selected);
  if (colour >= LUPEX_NO_COLOUR) return 0;
  return DrawReadout(data, d, d.selected, colour, g);
}

// A result of 0 can mean the first sample as well as no readout.
int LupexPane::DrawChannels(const OldChannelData& d, const float g[6], int traceMode) {
  if (!memoryDC_ || !plotUsable_ || d.count < 2) return 0;
  switch (d.type) {
    case SampleType::Int16: return DrawTyped<std::int16_t>(d, g, traceMode);
    case SampleType::Int32: return DrawTyped<std::int32_t>(d, g, traceMode);
    case SampleType::Float: return DrawTyped<float>(d, g, traceMode);
  }
  return 0;
}

// The ranges are narrowed even when no brush is given and no frame is drawn. Without a usable plot
// they stay as they are.
void LupexPane::DrawZoomFrame(HBRUSH brush, int x0, int y0, int x1, int y1, float ranges[6], float* second) {
  if (!memoryDC_ || !plotUsable_) return;
  const ZoomFrame f = ClampZoomFrame(layout_, x0, y0, x1, y1, false);
  if (brush) {
    // A monochrome pattern brush takes its two colours from the context's text and background
    // colours.
    SetBkColor(memoryDC_, 0xFFFFFF);
    SetTextColor(memoryDC_, 0x000000);
    // FrameRect excludes the right and bottom edges, while the zoom frame includes them.
    const RECT rect{f.left, f.top, f.right + 1, f.bottom + 1};
    FrameRect(memoryDC_, &rect, brush);
  }
  ZoomRanges(layout_, f, ranges, second);
}

// Ends the pane's use: the surface is gone afterwards, and further drawing calls return at once. A
// pane with an unusable plot is copied too, so its background still reaches the host.
void LupexPane::Finish() {
  if (memoryDC_) {
    SelectClipRgn(memoryDC_, nullptr);
    if (clip_) DeleteObject(clip_);
    clip_ = nullptr;
    if (plotUsable_ && cursorX_ >= 0 && (fill_ >> 24) != 0) DrawCursorLine();
    BitBlt(hostDC_, left_, top_, layout_.width, layout_.height, memoryDC_, 0, 0, SRCCOPY);
  }
  Release();
}

// GDI cannot delete a bitmap that is selected into a context, so the original objects go back in
// before the bitmap and then the context are deleted. Each handle is cleared, so a second call has
// nothing to do.
void LupexPane::Release() {
  if (memoryDC_) SelectClipRgn(memoryDC_, nullptr);
  if (clip_) DeleteObject(clip_);
  clip_ = nullptr;
  if (memoryDC_) {
    if (previousFont_) SelectObject(memoryDC_, previousFont_);
    if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
  }
  previousFont_ = previousBitmap_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  if (memoryDC_) DeleteDC(memoryDC_);
  memoryDC_ = nullptr;
}

}  // namespace lupex
