#include "libs/display/LupexE1Traces.h"

#include <algorithm>
#include <vector>

#include "libs/display/LupexMath.h"
#include "libs/display/LupexTrace.h"

namespace lupex {

namespace {

// A trace with few samples: antialiased lines between the points (a sample
// that is not finite breaks the line), single pixels or plus marks.
template <typename T>
void DrawPoints(PixelSurface& s, const PaneLayout& l, const TraceScale& scale, const T* samples, int stride, int n,
                int mode, std::uint32_t colour) {
  // Column of sample k: k * (plotWidth - 2) / (n - 1) rounded as one quotient,
  // so that a column exactly halfway goes to the even neighbour.
  const long long span = l.plotWidth - 2;
  bool havePrevious = false;
  POINT previous{};
  for (int k = 0; k < n; ++k) {
    int h = 0;
    if (!SampleHeight(scale, SampleValue(samples[static_cast<std::size_t>(k) * stride]), &h)) {
      if (havePrevious && mode == LUPEX_TRACE_LINES) PutPixel(s, previous.x, previous.y, colour);
      havePrevious = false;
      continue;
    }
    const POINT p{RoundToInt(static_cast<double>(k * span) / (n - 1)), scale.bottom - h};
    if (mode == LUPEX_TRACE_LINES) {
      if (havePrevious) AntialiasedLine(s, previous.x, previous.y, p.x, p.y, colour);
    } else {
      PutPixel(s, p.x, p.y, colour);
      if (mode != LUPEX_TRACE_DOTS) {
        PutPixel(s, p.x - 1, p.y, colour);
        PutPixel(s, p.x + 1, p.y, colour);
        PutPixel(s, p.x, p.y - 1, colour);
        PutPixel(s, p.x, p.y + 1, colour);
      }
    }
    previous = p;
    havePrevious = true;
  }
  // The lines leave their last end: the last point is set on its own.
  if (havePrevious && mode == LUPEX_TRACE_LINES) PutPixel(s, previous.x, previous.y, colour);
}

}  // namespace

template <typename T>
int DrawChannels(LupexE1Pane& pane, const PaneSamples<T>& p) {
  if (!pane.Valid() || !p.ranges) return 0;
  const PaneLayout& l = pane.Layout();
  PixelSurface& surface = pane.Surface();
  const int channels = std::max(p.channels, 1);
  const int n = std::max(p.n, 0);
  const T* paneData = p.data ? p.data + static_cast<std::size_t>(p.first) * channels : nullptr;

  // Rows of the surface: a sample at height h lies at row (plotHeight - 2) - h.
  const int columns = TraceColumns(l);
  const bool decimated = n >= 2 * columns;
  ColumnExtremes<T> extremes;
  bool scanned = false;
  std::vector<ColumnSpan> spans;
  for (int c = 0; c < channels && paneData && n >= 2; ++c) {
    const COLORREF colour = ChannelColour(p.colours, c);
    if (ColourHidden(colour)) continue;
    TraceScale scale = MakeTraceScale(l, p.ranges, p.offsets ? p.offsets[c] : 0.0f);
    scale.bottom = l.plotHeight - 2;
    const std::uint32_t pixel = ToPixel(colour);
    if (!decimated) {
      pane.NoteAnything();
      DrawPoints(surface, l, scale, paneData + c, channels, n, p.traceMode, pixel);
      continue;
    }
    if (!scanned) ScanColumns(paneData, channels, n, columns, &extremes);
    scanned = true;
    spans.assign(columns, ColumnSpan{});
    SpansFromExtremes(extremes, c, scale, spans.data());
    // Rows top[i] up to, not including, end[i] of column i.
    const int drawn = std::max(columns - 1, 0);
    std::vector<int> top(drawn), end(drawn);
    for (int i = 0; i < drawn; ++i) {
      const ColumnSpan& span = spans[i];
      if (!span.valid) {
        top[i] = end[i] = 0;
        continue;
      }
      const int from = scale.bottom - span.low, to = scale.bottom - span.high;
      top[i] = std::min(from, to);
      end[i] = std::max(from, to) + 1;
    }
    if (pane.DeferColumns(pixel, std::move(top), std::move(end))) continue;
    pane.DrawDeferred();  // earlier traces first
    for (int i = 0; i < drawn; ++i) {
      if (top[i] >= end[i]) continue;
      VerticalLine(surface, i, top[i], end[i] - 1, pixel);
      pane.NoteColumn(i, top[i], end[i] - 1);
    }
  }

  int result = 0;
  const int selected = std::clamp(p.selected, -1, channels - 1);
  if (selected >= 0 && !ColourHidden(ChannelColour(p.colours, selected))) {
    Readout readout;
    if (PlanReadout(l, p.ranges, paneData ? paneData + selected : nullptr, channels, n, p.pointerX, &readout)) {
      pane.ForgetFrame();
      DrawReadout(pane.MemoryDC(), readout, ChannelColour(p.colours, selected));
      result = readout.index;
    }
  }

  // Markers are drawn over the shown surface when the pane is finished.
  if (p.markers) {
    for (const PlacedMarker& m :
         PlaceMarkers(p.markers, l, p.ranges, p.data, n, p.first, channels, p.colours, p.offsets))
      if (m.shape > 0) pane.QueueMarker(m.shape, m.x, m.y, m.colour, m.fill);
  }
  return result;
}

template int DrawChannels<std::int16_t>(LupexE1Pane&, const PaneSamples<std::int16_t>&);
template int DrawChannels<std::int32_t>(LupexE1Pane&, const PaneSamples<std::int32_t>&);
template int DrawChannels<float>(LupexE1Pane&, const PaneSamples<float>&);

}  // namespace lupex
