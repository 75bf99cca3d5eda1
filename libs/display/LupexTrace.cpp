/*
 * Turns interleaved samples into pixel geometry for a plot: polyline points, one vertical span per
 * column, marker positions and the cells of the header readout. TraceScale carries the mapping
 * from value to height, and the traces and point markers share it so that they line up. Spans come
 * either straight from DecimateMinMax or in two steps, where ScanColumns gathers the extremes of
 * all channels and SpansFromExtremes scales one channel of them. Values that are not finite leave
 * gaps instead of coordinates.
 */
#include "libs/display/LupexTrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libs/display/LupexMath.h"
#include "libs/display/LupexTraceVector.h"
#include "platform/win32/WinCpu.h"

namespace lupex {

namespace {

// Pixel offsets far outside any plot are kept within this bound, so that the
// coordinates computed from them never overflow; nothing visible changes.
constexpr int kFarAway = 1 << 24;

int Bounded(int v) { return std::clamp(v, -kFarAway, kFarAway); }

// Integer samples are finite by nature, so their test compiles away and only floating-point types
// pay for it.
template <typename T>
bool IsFinite(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(v);
  } else {
    return true;
  }
}

// Marker words hold either an integer or the bit pattern of a float; copying the bytes reads the
// latter without breaking the aliasing rules.
float FloatOf(DWORD bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Extremes of `count` interleaved values (a whole number of sample frames) of
// `channels` channels, folded into mins/maxs/finite.
template <typename T>
void FoldBlock(const T* block, long long count, int channels, T* mins, T* maxs, std::uint8_t* finite) {
  for (long long i = 0; i < count; i += channels) {
    const T* frame = block + i;
    for (int c = 0; c < channels; ++c) {
      const T v = frame[c];
      if (!IsFinite(v)) continue;
      // The first finite value seeds both extremes. Folding into the zeros the arrays start with
      // would give samples of 5 to 9 a false minimum of 0.
      if (!finite[c]) {
        mins[c] = maxs[c] = v;
        finite[c] = 1;
        continue;
      }
      if (v < mins[c]) mins[c] = v;
      if (v > maxs[c]) maxs[c] = v;
    }
  }
}

#if defined(__SSE2__)
// The widest vectors the processor has for the 16-bit scan beyond SSE2: AVX2
// where the build has a form for it, otherwise none.
FoldLanes16 WideFoldLanes16() {
  // The processor is asked once, on the first call, and the answer is kept; without AVX2 the wide
  // form must not be run.
  static const FoldLanes16 fold = win32::CpuHasAVX2() ? Avx2FoldLanes16() : nullptr;
  return fold;
}

// 16-bit samples of 1, 2, 4 or 8 channels: eight lanes at a time, lane l
// belonging to channel l % channels; `wide` (may be null) takes the leading
// values first.
void FoldBlock16(FoldLanes16 wide, const std::int16_t* block, long long count, int channels, std::int16_t* mins,
                 std::int16_t* maxs, std::uint8_t* finite) {
  // The starting values are the opposite ends of the range, so any sample replaces them.
  __m128i lo0 = _mm_set1_epi16(INT16_MAX), hi0 = _mm_set1_epi16(INT16_MIN);
  __m128i lo1 = lo0, hi1 = hi0;
  alignas(16) std::int16_t lanesLo[8], lanesHi[8];
  long long i = 0;
  // The result is the number of leading values already folded, and the loops below go on from
  // there. At 0 the lane arrays are not read.
  if (wide && (i = wide(block, count, lanesLo, lanesHi)) > 0) {
    lo0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanesLo));
    hi0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanesHi));
  }
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    lo0 = _mm_min_epi16(lo0, a);
    hi0 = _mm_max_epi16(hi0, a);
    lo1 = _mm_min_epi16(lo1, b);
    hi1 = _mm_max_epi16(hi1, b);
  }
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    lo0 = _mm_min_epi16(lo0, a);
    hi0 = _mm_max_epi16(hi0, a);
  }
  // With fewer than eight values no vector was folded and the lanes still hold their starting
  // values, which must not reach mins and maxs.
  if (i >= 8) {
    lo0 = _mm_min_epi16(lo0, lo1);
    hi0 = _mm_max_epi16(hi0, hi1);
    // Lane l + channels belongs to the channel of lane l: the lanes fold
    // onto the first `channels` of them.
    if (channels <= 4) {
      // Eight bytes are four lanes. For two channels this folds lanes 4..7 onto 0..3 and the next
      // step folds 2..3 onto 0..1, leaving one lane per channel.
      lo0 = _mm_min_epi16(lo0, _mm_srli_si128(lo0, 8));
      hi0 = _mm_max_epi16(hi0, _mm_srli_si128(hi0, 8));
    }
    if (channels <= 2) {
      lo0 = _mm_min_epi16(lo0, _mm_srli_si128(lo0, 4));
      hi0 = _mm_max_epi16(hi0, _mm_srli_si128(hi0, 4));
    }
    if (channels == 1) {
      lo0 = _mm_min_epi16(lo0, _mm_srli_si128(lo0, 2));
      hi0 = _mm_max_epi16(hi0, _mm_srli_si128(hi0, 2));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(lanesLo), lo0);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanesHi), hi0);
    for (int c = 0; c < channels; ++c) {
      if (!finite[c]) {
        mins[c] = lanesLo[c];
        maxs[c] = lanesHi[c];
        finite[c] = 1;
      } else {
        mins[c] = std::min(mins[c], lanesLo[c]);
        maxs[c] = std::max(maxs[c], lanesHi[c]);
      }
    }
  }
  // Takes the last values, fewer than eight. The channel count divides eight, so they begin at a
  // frame boundary and channel 0 comes first.
  FoldBlock(block + i, count - i, channels, mins, maxs, finite);
}
#endif

}  // namespace

// A supplied table is indexed directly and needs an entry for every channel asked for; only the
// built-in colours repeat, channel 8 getting that of channel 0.
COLORREF ChannelColour(const COLORREF* colours, int channel) {
  static constexpr COLORREF kDefaults[8] = {0x00FF00, 0x0000FF, 0xFF0000, 0x00FFFF,
                                            0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x000000};
  if (colours) return colours[channel];
  return kDefaults[channel % 8];
}

// The height above the bottom is r * (t + value). With a plot height of 202, a range of -1..1 and
// no offset, r is 100 and t is 1, so a value of 0.5 lies 150 pixels up. An empty range makes r
// infinite or not a number, which HeightOf then rejects.
TraceScale MakeTraceScale(const PaneLayout& l, const float ranges[6], float offset) {
  TraceScale s;
  s.r = static_cast<double>(l.plotHeight - 2) / (static_cast<double>(ranges[5]) - ranges[4]);
  s.t = static_cast<double>(offset) - ranges[4];
  s.bottom = l.headerHeight + l.plotHeight;
  return s;
}

namespace {

// SampleHeight, inlined into the loops over every column.
inline bool HeightOf(const TraceScale& s, double v, int* height) {
  const double h = s.r * (s.t + v);
  if (!std::isfinite(h)) return false;
  *height = Bounded(RoundToInt(h));
  return true;
}

}  // namespace

bool SampleHeight(const TraceScale& s, double v, int* height) { return HeightOf(s, v, height); }

// Points of all runs lie in one list and runs holds their lengths: for four samples whose third is
// not finite there are three points and the runs 2 and 1. The offset advances over a gap too, so
// later points keep their columns.
template <typename T>
void PlanTracePoints(const PaneLayout& l, const TraceScale& s, const T* samples, int stride, int n,
                     TracePoints* out) {
  out->points.clear();
  out->runs.clear();
  if (!samples || n < 2) return;
  if (stride < 1) stride = 1;
  const float u = static_cast<float>(TraceColumns(l)) / static_cast<float>(n - 1);
  float offset = 0;
  int run = 0;
  for (int k = 0; k < n; ++k, offset += u) {
    int h;
    if (!SampleHeight(s, SampleValue(samples[static_cast<std::size_t>(k) * stride]), &h)) {
      if (run) out->runs.push_back(run);
      run = 0;
      continue;
    }
    out->points.push_back(POINT{l.leftMargin + 1 + RoundToInt(offset), s.bottom - h});
    ++run;
  }
  if (run) out->runs.push_back(run);
}

// Finds the lowest and highest finite sample of each column in one pass. With fewer samples than
// columns it returns without touching out, so the caller must not read the spans then.
template <typename T>
void DecimateMinMax(const T* samples, int stride, int n, int columns, const TraceScale& s, ColumnSpan* out) {
  if (!samples || columns < 1 || n < columns) return;
  if (stride < 1) stride = 1;
  long long start = 0;
  for (int j = 0; j < columns; ++j) {
    const long long last = LastSampleOfColumn(j, n, columns);
    T lo{}, hi{};
    bool any = false;
    for (long long k = start; k <= last; ++k) {
      const T v = samples[k * stride];
      if (!IsFinite(v)) continue;
      if (!any) {
        lo = hi = v;
        any = true;
      } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    ColumnSpan& span = out[j];
    span.valid = any && HeightOf(s, SampleValue(lo), &span.low) && HeightOf(s, SampleValue(hi), &span.high);
    // The next column starts on the sample this one ended with, so that neighbouring spans share a
    // value and the trace has no vertical breaks.
    start = last;
  }
}

// The extremes stay in sample units, so one scan serves every channel and any later scale or
// offset. The cells are reset before the arguments are checked; after an early return all finite
// flags are 0 and the spans made from them are invalid.
template <typename T>
void ScanColumns(const T* data, int channels, int n, int columns, ColumnExtremes<T>* out) {
  out->columns = columns;
  out->channels = channels;
  const std::size_t cells = static_cast<std::size_t>(std::max(columns, 0)) * std::max(channels, 0);
  out->minima.assign(cells, T{});
  out->maxima.assign(cells, T{});
  out->finite.assign(cells, 0);
  if (!data || columns < 1 || channels < 1 || n < columns) return;
#if defined(__SSE2__)
  [[maybe_unused]] const FoldLanes16 wide = std::is_same_v<T, std::int16_t> ? WideFoldLanes16() : nullptr;
#endif
  long long start = 0;
  for (int j = 0; j < columns; ++j) {
    const long long last = LastSampleOfColumn(j, n, columns);
    const T* block = data + start * channels;
    // Both end samples count. Samples 10..20 of two channels are 22 values, which without a wide
    // form means one step of 16 and six values for the scalar loop.
    const long long count = (last - start + 1) * channels;
    T* mins = &out->minima[static_cast<std::size_t>(j) * channels];
    T* maxs = &out->maxima[static_cast<std::size_t>(j) * channels];
    std::uint8_t* finite = &out->finite[static_cast<std::size_t>(j) * channels];
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, std::int16_t>) {
      // Only 1, 2, 4 and 8 channels keep each lane on the same channel from vector to vector; with
      // three channels the assignment would shift at every step.
      if (8 % channels == 0) {
        FoldBlock16(wide, block, count, channels, mins, maxs, finite);
        start = last;
        continue;
      }
    }
#endif
    FoldBlock(block, count, channels, mins, maxs, finite);
    start = last;
  }
}

template <typename T>
void SpansFromExtremes(const ColumnExtremes<T>& e, int channel, const TraceScale& s, ColumnSpan* out) {
  for (int j = 0; j < e.columns; ++j) {
    const std::size_t at = static_cast<std::size_t>(j) * e.channels + channel;
    ColumnSpan& span = out[j];
    span.valid = e.finite[at] && HeightOf(s, SampleValue(e.minima[at]), &span.low) &&
                 HeightOf(s, SampleValue(e.maxima[at]), &span.high);
  }
}

// Needs n of at least 2, which the callers check. With a left margin of 40, a plot width of 500
// and 101 samples, sample 50 falls on column 290. The product is formed in 64 bits, so long
// recordings do not overflow it.
int MarkerColumn(const PaneLayout& l, long long d, int n) {
  return static_cast<int>(std::clamp<long long>(l.leftMargin + d * l.plotWidth / (n - 1), -kFarAway, kFarAway));
}

// Works in the labelled units of ranges[2] to ranges[3], not in sample units. For a header of 20,
// a plot height of 202 and a range of 0..10, y = 5 is 100 pixels up and gives row 121.
int MarkerRowOfY(const PaneLayout& l, const float ranges[6], double y) {
  const double h = (y - ranges[2]) * (l.plotHeight - 2) / (static_cast<double>(ranges[3]) - ranges[2]);
  return l.headerHeight + l.plotHeight - Bounded(RoundToInt(h)) - 1;
}

// Walks the list up to the entry whose flags are 0, so the list must end with one. Free markers
// and those at a sample carry their own y and need no data; the remaining kind takes its height
// from the sample itself. Markers that cannot be placed are skipped, and the result may therefore
// be shorter than the list.
template <typename T>
std::vector<PlacedMarker> PlaceMarkers(const LupexMarker* markers, const PaneLayout& l, const float ranges[6],
                                       const T* data, int n, int first, int channels, const COLORREF* colours,
                                       const float* offsets) {
  std::vector<PlacedMarker> placed;
  if (!markers) return placed;
  for (const LupexMarker* m = markers; m->flags != 0; ++m) {
    PlacedMarker p;
    p.shape = static_cast<int>(m->flags & 0xFFFF);
    p.colour = m->colour;
    p.fill = m->fill;
    if (m->flags & LUPEX_MARKER_FREE) {
      const double x = FloatOf(m->position), y = FloatOf(m->channel);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      const double column = (x - ranges[0]) * l.plotWidth / (static_cast<double>(ranges[1]) - ranges[0]);
      p.place = MarkerPlace::Free;
      p.x = l.leftMargin + Bounded(RoundToInt(column));
      p.y = MarkerRowOfY(l, ranges, y);
      placed.push_back(p);
      continue;
    }
    // The position is a signed sample number in the whole recording; subtracting first makes it
    // relative to the window of n samples.
    const long long d = static_cast<long long>(static_cast<std::int32_t>(m->position)) - first;
    if (d < 0 || d >= n) continue;
    if (m->flags & LUPEX_MARKER_AT_SAMPLE) {
      const double y = FloatOf(m->channel);
      if (n < 2 || !std::isfinite(y)) continue;
      p.place = MarkerPlace::AtSample;
      p.x = MarkerColumn(l, d, n);
      p.y = MarkerRowOfY(l, ranges, y);
      placed.push_back(p);
      continue;
    }
    const std::int32_t channel = static_cast<std::int32_t>(m->channel);
    if (channel < 0 || channel >= channels) break;  // the rest of the list is not drawn
    if (colours && ColourHidden(colours[channel])) continue;
    if (!data || n < 2) continue;
    // Here data starts at sample 0 of the recording, not at the window, so first is added back.
    const T v = data[static_cast<std::size_t>(first + d) * channels + channel];
    // The channel's own offset is applied as for its trace, so the marker sits on the curve.
    const TraceScale s = MakeTraceScale(l, ranges, offsets ? offsets[channel] : 0.0f);
    int h;
    if (!SampleHeight(s, SampleValue(v), &h)) continue;
    p.place = MarkerPlace::Point;
    p.x = MarkerColumn(l, d, n);
    p.y = s.bottom - h;
    placed.push_back(p);
  }
  return placed;
}

// Plans an odd number of cells, g on each side of the middle. A plot width of 303, labels 60 wide
// and 1000 samples give fit = 5, g = 2 and five cells. When it returns false, out is unchanged.
template <typename T>
bool PlanReadout(const PaneLayout& l, const float ranges[6], const T* samples, int stride, int n, int pointerX,
                 Readout* out) {
  if (l.headerHeight <= 2 || !samples || n <= 1 || ranges[5] == ranges[4]) return false;
  if (stride < 1) stride = 1;
  Readout& r = *out;
  r.cells.clear();
  r.index = PointerIndex(l, pointerX, n);
  const int w = std::max(l.labelWidth, 1);
  const int fit = std::min((l.plotWidth - 3) / w, n - 1);
  const int g = fit > 2 ? (fit - 1) / 2 : 0;
  int i0 = std::max(r.index - g, 0);
  // Near the end the row of cells stops moving and the selection moves within it: for index 998 of
  // 1000 with g = 2 it starts at 995 and ends at 999.
  if (r.index + g >= n) i0 = n - 2 * g - 1;
  const double dx = (static_cast<double>(ranges[1]) - ranges[0]) / (n - 1);
  // Converts sample units to labelled units: from -1..1 to 0..10 the factor is 5, and a sample of
  // 0.5 reads 7.5.
  const double k = (static_cast<double>(ranges[3]) - ranges[2]) / (static_cast<double>(ranges[5]) - ranges[4]);
  r.valueRow = 2;
  r.showX = l.twoHeaderRows;
  r.xRow = l.labelHeight + 2;
  r.digits = l.digits - 1;
  const int centre0 = l.leftMargin + (l.plotWidth - 3) / 2 - g * w + 1;
  for (int j = 0; j <= 2 * g; ++j) {
    ReadoutCell cell;
    cell.index = i0 + j;
    cell.centreX = centre0 + j * w;
    cell.selected = cell.index == r.index;
    cell.value = (SampleValue(samples[static_cast<std::size_t>(cell.index) * stride]) - ranges[4]) * k + ranges[2];
    // A cell without a finite value is still listed, so its index and x remain available.
    cell.hasValue = std::isfinite(cell.value);
    cell.x = ranges[0] + cell.index * dx;
    r.cells.push_back(cell);
  }
  return true;
}

// The template bodies are visible only here, so other sources can link only against the types
// instantiated below; a new sample type needs its own line.
#define LUPEX_TRACE_INSTANTIATE(T)                                                                              \
  template void PlanTracePoints<T>(const PaneLayout&, const TraceScale&, const T*, int, int, TracePoints*);     \
  template void DecimateMinMax<T>(const T*, int, int, int, const TraceScale&, ColumnSpan*);                     \
  template void ScanColumns<T>(const T*, int, int, int, ColumnExtremes<T>*);                                   \
  template void SpansFromExtremes<T>(const ColumnExtremes<T>&, int, const TraceScale&, ColumnSpan*);            \
  template std::vector<PlacedMarker> PlaceMarkers<T>(const LupexMarker*, const PaneLayout&, const float[6],    \
                                                     const T*, int, int, int, const COLORREF*, const float*);   \
  template bool PlanReadout<T>(const PaneLayout&, const float[6], const T*, int, int, int, Readout*);

LUPEX_TRACE_INSTANTIATE(std::int16_t)
LUPEX_TRACE_INSTANTIATE(std::int32_t)
LUPEX_TRACE_INSTANTIATE(float)

}  // namespace lupex
