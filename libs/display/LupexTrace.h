// What a pane shows of the samples: trace points, per-column extremes, the
// marker list and the readout row. Plain arithmetic shared by every renderer;
// the renderers only turn the results into pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/display/LupexLayout.h"

namespace lupex {

// ---- Channels ----

// Colour of channel c: colours[c], or without colours the default palette
// (green, red, blue, yellow, cyan, magenta, white, black) by c modulo 8.
COLORREF ChannelColour(const COLORREF* colours, int channel);
inline bool ColourHidden(COLORREF colour) { return colour >= LUPEX_NO_COLOUR; }

// Sample value of any sample type as a double.
inline double SampleValue(std::int16_t v) { return v; }
inline double SampleValue(std::int32_t v) { return v; }
inline double SampleValue(float v) { return v; }

// Vertical scale of one channel in a pane: a value v lies RoundToInt(r*(t+v))
// pixels above row `bottom`.
struct TraceScale {
  double r = 0;  // (plotHeight - 2) / (s1 - s0)
  double t = 0;  // channel offset - s0
  int bottom = 0;  // headerHeight + plotHeight
};
TraceScale MakeTraceScale(const PaneLayout& l, const float ranges[6], float offset);

// Height of a sample above the bottom row; false when the sample (with the
// offset) is not finite.
bool SampleHeight(const TraceScale& s, double v, int* height);

// ---- Traces ----

// Columns the trace spreads over: plotWidth - 2. A trace with at least that
// many samples is drawn as one vertical span per column.
inline int TraceColumns(const PaneLayout& l) { return l.plotWidth - 2; }
inline bool TraceIsDecimated(const PaneLayout& l, int n) { return n >= TraceColumns(l); }

// The points of a trace with fewer samples than columns, split into runs of
// finite samples (a sample that is not finite breaks the line).
struct TracePoints {
  std::vector<POINT> points;
  std::vector<int> runs;  // lengths of consecutive runs of points
};
template <typename T>
void PlanTracePoints(const PaneLayout& l, const TraceScale& s, const T* samples, int stride, int n,
                     TracePoints* out);

// Extremes of one column in pixel heights above the bottom row; not valid when
// the column has no finite sample.
struct ColumnSpan {
  int low = 0;
  int high = 0;
  bool valid = false;
};

// Last sample of column j when n samples spread over `columns` columns with an
// integer accumulator: column j covers LastSampleOfColumn(j - 1) (0 for the
// first column) through LastSampleOfColumn(j), so neighbouring columns join.
inline long long LastSampleOfColumn(long long j, long long n, long long columns) {
  return ((j + 1) * n + columns - 1) / columns - 1;
}

// Per-column lowest and highest height of one channel (n >= columns >= 1;
// samples at stride apart); writes `columns` spans.
template <typename T>
void DecimateMinMax(const T* samples, int stride, int n, int columns, const TraceScale& s, ColumnSpan* out);

// Raw per-column extremes of every channel of interleaved data in one pass:
// minima and maxima hold columns x channels values (column-major: column j,
// channel c at j * channels + c). `finite` (same layout) tells whether a
// column saw a finite sample; it is always true for integer samples.
template <typename T>
struct ColumnExtremes {
  int columns = 0;
  int channels = 0;
  std::vector<T> minima;
  std::vector<T> maxima;
  std::vector<std::uint8_t> finite;
};
template <typename T>
void ScanColumns(const T* data, int channels, int n, int columns, ColumnExtremes<T>* out);

// Turns one channel of the raw extremes into pixel spans.
template <typename T>
void SpansFromExtremes(const ColumnExtremes<T>& e, int channel, const TraceScale& s, ColumnSpan* out);

// ---- Markers ----

enum class MarkerPlace { Free, AtSample, Point };

// One marker to be drawn in a pane: its shape word (shape and pen style),
// colours and centre in pane pixels.
struct PlacedMarker {
  MarkerPlace place = MarkerPlace::Point;
  int shape = 0;  // flags & 0xFFFF
  COLORREF colour = 0;
  COLORREF fill = LUPEX_NO_COLOUR;
  int x = 0;
  int y = 0;
};

// The markers of a list that a pane shows, in list order. n samples of the
// pane start at absolute sample `first`; data holds all channels interleaved
// from sample 0 (null: point markers are not drawn); colours and offsets may
// be null. The list ends at flags 0, or at a point marker whose channel is
// not one of the channels; markers outside the pane's samples, on hidden
// channels or at values that are not finite are skipped.
template <typename T>
std::vector<PlacedMarker> PlaceMarkers(const LupexMarker* markers, const PaneLayout& l, const float ranges[6],
                                       const T* data, int n, int first, int channels, const COLORREF* colours,
                                       const float* offsets);

// ---- Readout ----

// The readout row of the selected channel in the header.
struct ReadoutCell {
  int index = 0;       // sample of the pane
  int centreX = 0;     // pane column the texts are centred on
  bool selected = false;  // the sample under the pointer: drawn on an opaque ground
  bool hasValue = false;  // false when the sample is not finite
  double value = 0;
  double x = 0;
};
struct Readout {
  int index = 0;  // the sample under the pointer, relative to the pane's first sample
  int valueRow = 2;
  int xRow = 0;   // row of the X values; only with two header rows
  bool showX = false;
  int digits = 0;  // characters of a readout number
  std::vector<ReadoutCell> cells;
};

// False (no readout, result 0) without a header row, without data or with
// fewer than 2 samples. samples: the channel's first sample of the pane, the
// next at `stride`.
template <typename T>
bool PlanReadout(const PaneLayout& l, const float ranges[6], const T* samples, int stride, int n, int pointerX,
                 Readout* out);

// ---- Free-standing marker positions ----

// Column of sample d of n in a pane (point and at-sample markers).
int MarkerColumn(const PaneLayout& l, long long d, int n);
// Row of a Y value (at-sample and free markers).
int MarkerRowOfY(const PaneLayout& l, const float ranges[6], double y);

}  // namespace lupex
