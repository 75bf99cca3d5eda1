/*
 * Draws one pane in layers: the traces in channel order, then the selected channel's readout, then
 * the markers, so each layer lies over the one before. DrawChannels takes the context's memory DC
 * and layout and picks one of two trace paths: with at least as many samples as columns it scans
 * all channels once and hands spans to DrawSpans, otherwise it plans points for DrawPoints. Column
 * lines are first offered to the context for deferral and drawn here only when it declines. What
 * is drawn directly is reported to the context through NoteColumns or NoteAnything.
 */
#include "libs/display/LupexTraces.h"

#include <algorithm>
#include <string>
#include <vector>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "libs/display/LupexTrace.h"

namespace lupex {

namespace {

// The top byte of the fill word says whether there is a fill; the low 24 bits are its colour,
// which is why callers mask with 0xFFFFFF before making a pen or brush.
bool HasFill(COLORREF fillWord) { return (fillWord >> 24) != 0; }

// A pen made for one drawing step, selected while it lives.
class ScopedPen {
 public:
  ScopedPen(HDC dc, HGDIOBJ pen) : dc_(dc), pen_(pen), previous_(pen ? SelectObject(dc, pen) : nullptr) {}
  // The old pen goes back first, because GDI does not delete a pen that is still selected. A pen
  // that could not be selected is deleted all the same, since this object owns it.
  ~ScopedPen() {
    if (previous_) SelectObject(dc_, previous_);
    if (pen_) DeleteObject(pen_);
  }
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;
  bool ok() const { return previous_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ pen_;
  HGDIOBJ previous_;
};

// The trace of a decimated channel: one vertical span per column, with the
// area down to the bottom in the fill colour first. The columns go to the
// drawing layer in one call per pen; a span of one row is that row's pixel.
// Notes the rows the column lines from[i] -> to[i] (end excluded) touch.
void NoteColumnLines(LupexDrawContext& context, int x0, const std::vector<int>& from, const std::vector<int>& to,
                     std::vector<int>& top, std::vector<int>& bottom) {
  const std::size_t n = from.size();
  top.resize(n);
  bottom.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (from[i] == to[i]) {
      top[i] = 1, bottom[i] = 0;  // nothing
    } else {
      top[i] = std::min(from[i], to[i]);
      bottom[i] = std::max(from[i], to[i]);
    }
  }
  context.NoteColumns(x0, top.data(), bottom.data(), static_cast<int>(n));
}

void DrawSpans(LupexDrawContext& context, HDC dc, const PaneLayout& l, int bottom,
               const std::vector<ColumnSpan>& spans, COLORREF colour, COLORREF fillWord) {
  const int columns = static_cast<int>(spans.size());
  // The last span is left out: 500 spans give 499 lines, starting one pixel right of the left
  // margin.
  const int drawn = std::max(columns - 1, 0);
  const int x0 = l.leftMargin + 1;
  std::vector<int> from(drawn), to(drawn), top, lowest;
  if (HasFill(fillWord)) {
    for (int i = 0; i < drawn; ++i) {
      // The fill runs from the lowest sample down to the row above bottom. A column without a
      // finite sample gets 0 -> 0, a line of no length that paints nothing but keeps index and
      // column in step.
      from[i] = spans[i].valid ? bottom - spans[i].low : 0;
      to[i] = spans[i].valid ? bottom : 0;
    }
    if (!context.DeferColumnLines(fillWord & 0xFFFFFF, x0, std::move(from), std::move(to))) {
      ScopedPen fillPen(dc, CreatePen(PS_SOLID, 1, fillWord & 0xFFFFFF));
      if (fillPen.ok()) {
        QorDrawColumnLines(dc, x0, from.data(), to.data(), drawn);
        NoteColumnLines(context, x0, from, to, top, lowest);
      }
    } else {
      // The deferred call may have taken the vectors' storage, so they get their full size back
      // before the trace loops write to them by index.
      from.assign(drawn, 0);
      to.assign(drawn, 0);
    }
  }
  // Only plain copying may be deferred; under another raster operation the result depends on what
  // is already on the surface, so the lines are drawn at once. If the context declines, the same
  // coordinates are computed again below.
  if (GetROP2(dc) == R2_COPYPEN) {
    for (int i = 0; i < drawn; ++i) {
      const ColumnSpan& s = spans[i];
      from[i] = s.valid ? bottom - s.low : 0;
      // With bottom 100, low 3 and high 7 the line goes 97 -> 93 and its end is not painted. Low
      // and high both 3 would give no length, so the end moves up one row and 97 -> 96 paints just
      // row 97.
      to[i] = !s.valid ? 0 : (s.low == s.high ? from[i] - 1 : bottom - s.high);
    }
    if (context.DeferColumnLines(colour, x0, std::move(from), std::move(to))) return;
  }
  ScopedPen pen(dc, CreatePen(PS_SOLID, 1, colour));
  if (!pen.ok()) return;
  if (GetROP2(dc) != R2_COPYPEN) {
    context.NoteAnything();
    // A single pixel ignores the raster operation; a line does not.
    for (int i = 0; i < drawn; ++i) {
      const ColumnSpan& s = spans[i];
      if (!s.valid) continue;
      if (s.low == s.high) {
        SetPixel(dc, x0 + i, bottom - s.low, colour);
      } else {
        const POINT line[2] = {{x0 + i, bottom - s.low}, {x0 + i, bottom - s.high}};
        Polyline(dc, line, 2);
      }
    }
    return;
  }
  for (int i = 0; i < drawn; ++i) {
    const ColumnSpan& s = spans[i];
    from[i] = s.valid ? bottom - s.low : 0;
    to[i] = !s.valid ? 0 : (s.low == s.high ? from[i] - 1 : bottom - s.high);
  }
  QorDrawColumnLines(dc, x0, from.data(), to.data(), drawn);
  NoteColumnLines(context, x0, from, to, top, lowest);
}

// The trace of a channel with fewer samples than columns.
void DrawPoints(HDC dc, const TracePoints& t, int bottom, int mode, COLORREF colour, COLORREF fillWord) {
  if (mode == LUPEX_TRACE_LINES) {
    if (HasFill(fillWord)) {
      HBRUSH brush = CreateSolidBrush(fillWord & 0xFFFFFF);
      if (brush) {
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        // The null pen keeps the polygon from getting an outline; the trace line is drawn
        // afterwards over the fill's upper edge.
        HGDIOBJ previousPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const int previousMode = SetPolyFillMode(dc, WINDING);
        std::vector<POINT> polygon;
        std::size_t at = 0;
        for (int run : t.runs) {
          polygon.assign(t.points.begin() + at, t.points.begin() + at + run);
          // Each run is closed by dropping from its last point to the bottom row and returning
          // below its first, so gaps between runs stay unfilled.
          polygon.push_back(POINT{polygon.back().x, bottom});
          polygon.push_back(POINT{polygon.front().x, bottom});
          Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
          at += run;
        }
        if (previousMode) SetPolyFillMode(dc, previousMode);
        SelectObject(dc, previousPen);
        SelectObject(dc, previousBrush);
        DeleteObject(brush);
      }
    }
    ScopedPen pen(dc, CreatePen(PS_SOLID, 1, colour));
    if (!pen.ok()) return;
    std::size_t at = 0;
    for (int run : t.runs) {
      // A line needs two points, so a run of one sample is passed over, but its point still counts
      // in the running offset.
      if (run > 1) Polyline(dc, t.points.data() + at, run);
      at += run;
    }
    return;
  }
  for (const POINT& p : t.points) {
    SetPixel(dc, p.x, p.y, colour);
    // Any mode other than lines and dots adds the four neighbouring pixels, making a small plus.
    if (mode != LUPEX_TRACE_DOTS) {
      SetPixel(dc, p.x - 1, p.y, colour);
      SetPixel(dc, p.x + 1, p.y, colour);
      SetPixel(dc, p.x, p.y - 1, colour);
      SetPixel(dc, p.x, p.y + 1, colour);
    }
  }
}

}  // namespace

void DrawReadout(HDC dc, const Readout& r, COLORREF colour) {
  SelectClipRgn(dc, nullptr);  // the readout lives in the header
  SetBkColor(dc, colour);
  for (const ReadoutCell& cell : r.cells) {
    if (!cell.hasValue) continue;
    // An opaque background paints the text box in the channel colour, which sets the sample under
    // the pointer apart from its neighbours.
    SetBkMode(dc, cell.selected ? OPAQUE : TRANSPARENT);
    const std::string value = FormatScaleNumber(cell.value, true, r.digits);
    const Size size = TextExtent(dc, value);
    DrawText(dc, POINT{cell.centreX - size.cx / 2, r.valueRow}, value);
    if (r.showX) {
      const std::string x = FormatScaleNumber(cell.x, true, r.digits);
      const Size xSize = TextExtent(dc, x);
      DrawText(dc, POINT{cell.centreX - xSize.cx / 2, r.xRow}, x);
    }
  }
  SetBkMode(dc, TRANSPARENT);
}

template <typename T>
int DrawChannels(LupexDrawContext& context, const PaneSamples<T>& p) {
  HDC dc = context.MemoryDC();
  if (!dc || !context.Valid() || !p.ranges) return 0;
  const PaneLayout& l = context.Layout();
  const int channels = std::max(p.channels, 1);
  const int n = std::max(p.n, 0);
  // Data is interleaved, so the pane's first value sits at first * channels: sample 100 of 2
  // channels is element 200. PlaceMarkers below gets p.data itself, because marker positions are
  // absolute.
  const T* paneData = p.data ? p.data + static_cast<std::size_t>(p.first) * channels : nullptr;

  // Traces: later channels draw over earlier ones.
  SelectClipRgn(dc, context.ClipRegion());
  const int columns = TraceColumns(l);
  // A plot 502 pixels wide has 500 columns: 500 samples or more become spans, 499 become points.
  const bool decimated = TraceIsDecimated(l, n);
  ColumnExtremes<T> extremes;
  bool scanned = false;
  std::vector<ColumnSpan> spans;
  TracePoints points;
  for (int c = 0; c < channels && paneData && n >= 2; ++c) {
    const COLORREF colour = ChannelColour(p.colours, c);
    if (ColourHidden(colour)) continue;
    const TraceScale scale = MakeTraceScale(l, p.ranges, p.offsets ? p.offsets[c] : 0.0f);
    if (decimated) {
      // The scan covers all channels in one pass, so it runs for the first visible channel and is
      // reused by the later ones; with every channel hidden it never runs.
      if (!scanned) ScanColumns(paneData, channels, n, columns, &extremes);
      scanned = true;
      spans.assign(columns, ColumnSpan{});
      SpansFromExtremes(extremes, c, scale, spans.data());
      DrawSpans(context, dc, l, scale.bottom, spans, colour, context.FillWord());
    } else {
      context.NoteAnything();
      PlanTracePoints(l, scale, paneData + c, channels, n, &points);
      DrawPoints(dc, points, scale.bottom, p.traceMode, colour, context.FillWord());
    }
  }

  // The readout of the selected channel.
  int result = 0;
  // A selection past the end falls back to the last channel, and anything below -1 becomes -1,
  // meaning no readout.
  const int selected = std::clamp(p.selected, -1, channels - 1);
  if (selected >= 0 && !ColourHidden(ChannelColour(p.colours, selected))) {
    Readout readout;
    if (PlanReadout(l, p.ranges, paneData ? paneData + selected : nullptr, channels, n, p.pointerX, &readout)) {
      context.NoteAnything();
      DrawReadout(dc, readout, ChannelColour(p.colours, selected));
      result = readout.index;
    }
  }

  // Markers.
  if (p.markers) {
    context.NoteAnything();
    // DrawReadout removes the clip region to reach the header, so it must be selected again before
    // markers are drawn.
    SelectClipRgn(dc, context.ClipRegion());
    for (const PlacedMarker& m :
         PlaceMarkers(p.markers, l, p.ranges, p.data, n, p.first, channels, p.colours, p.offsets))
      DrawMarkerShape(dc, m.shape, l, m.x, m.y, m.colour, m.fill);
  }
  return result;
}

// The template body is visible only here, and the header declares these three instances extern;
// another sample type needs a line in both places.
template int DrawChannels<std::int16_t>(LupexDrawContext&, const PaneSamples<std::int16_t>&);
template int DrawChannels<std::int32_t>(LupexDrawContext&, const PaneSamples<std::int32_t>&);
template int DrawChannels<float>(LupexDrawContext&, const PaneSamples<float>&);

}  // namespace lupex
