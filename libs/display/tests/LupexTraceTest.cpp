/*
 * Checks the trace arithmetic of the display as plain numbers, with no picture drawn. Simple
 * walks, one sample at a time, produce the expected extremes, and the library must match them
 * exactly by two routes: ScanColumns collects the raw extremes of all channels and
 * SpansFromExtremes turns one channel of them into heights, while DecimateMinMax does one channel
 * in a single call. The later tests compare line points, markers and the header readout with
 * positions worked out from a 400 x 300 layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "libs/display/LupexMath.h"
#include "libs/display/LupexTrace.h"

namespace {

using namespace lupex;

// A pane 400 x 300 with labels 40 x 12 and one header row.
PaneLayout Layout(int headerRows = 1) { return ComputeLayout(400, 300, 7, Size{40, 12}, headerRows, false); }

// Low and high ends in pairs: X 0 to 10, Y -1 to 1 and raw data -1000 to 1000. A raw 500 thus
// reads (500 + 1000) * 2 / 2000 - 1 = 0.5 on the Y scale.
const float kRanges[6] = {0, 10, -1, 1, -1000, 1000};

// The column spreading as written with the integer accumulator: the sample
// that closes a column opens the next one.
template <typename T>
std::vector<ColumnSpan> ReferenceDecimation(const std::vector<T>& v, int stride, int n, int columns,
                                            const TraceScale& s) {
  std::vector<ColumnSpan> out;
  double lo = v[0], hi = v[0];
  // Each sample adds columns and each closed column takes off n, so the last column closes exactly
  // on sample n - 1. With n = 5 and columns = 2 the sums 2, 4, 6 close column 0 at sample 2 and
  // leave 1; then 3, 5 close column 1 at sample 4. This needs columns <= n, since one sample can
  // close only one column.
  long long acc = 0;
  for (int k = 0; k < n; ++k) {
    const double x = v[static_cast<std::size_t>(k) * stride];
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    acc += columns;
    if (acc >= n) {
      ColumnSpan span;
      span.valid = SampleHeight(s, lo, &span.low) && SampleHeight(s, hi, &span.high);
      out.push_back(span);
      if (static_cast<int>(out.size()) == columns) break;
      lo = hi = x;
      acc -= n;
    }
  }
  return out;
}

// Interleaved sines, one frequency per channel, with a scatter of -48 to 48. Values stay within
// -948 to 948, so even the offset of 25 used below keeps them inside the raw range. The LL
// matters: k * 7919 reaches about 7.9 billion in the longest case, too much for an int.
std::vector<std::int16_t> Wave(int n, int channels) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n) * channels);
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < channels; ++c)
      v[static_cast<std::size_t>(k) * channels + c] =
          static_cast<std::int16_t>(900 * std::sin(k * 0.013 * (c + 1)) + ((k * 7919LL + c * 31) % 97) - 48);
  return v;
}

TEST(LupexTrace, DecimationMatchesTheAccumulatorAndJoinsColumns) {
  const PaneLayout l = Layout();
  const TraceScale s = MakeTraceScale(l, kRanges, 25.0f);
  // With n equal to columns, sample 0 closes column 0 alone and every later column j holds samples
  // j - 1 and j. One sample more, 397 for 396, moves the first closing to sample 1, and column j
  // holds j and j + 1. The other sizes give columns of uneven length.
  struct Case {
    int n, columns, channels;
  } cases[] = {{396, 396, 1}, {397, 396, 1}, {1000, 396, 2}, {12345, 396, 3}, {100000, 396, 4},
               {4001, 7, 8}, {5000, 396, 5}, {8, 8, 1}, {1000003, 1917, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " columns=" << c.columns << " channels=" << c.channels);
    const std::vector<std::int16_t> v = Wave(c.n, c.channels);
    ColumnExtremes<std::int16_t> all;
    ScanColumns(v.data(), c.channels, c.n, c.columns, &all);
    for (int ch = 0; ch < c.channels; ++ch) {
      const std::vector<std::int16_t> one(v.begin() + ch, v.end());
      const std::vector<ColumnSpan> expected = ReferenceDecimation(one, c.channels, c.n, c.columns, s);
      ASSERT_EQ(static_cast<int>(expected.size()), c.columns);
      std::vector<ColumnSpan> single(c.columns), scanned(c.columns);
      DecimateMinMax(v.data() + ch, c.channels, c.n, c.columns, s, single.data());
      SpansFromExtremes(all, ch, s, scanned.data());
      for (int j = 0; j < c.columns; ++j) {
        ASSERT_TRUE(single[j].valid && scanned[j].valid) << "column " << j;
        ASSERT_EQ(single[j].low, expected[j].low) << "column " << j;
        ASSERT_EQ(single[j].high, expected[j].high) << "column " << j;
        ASSERT_EQ(scanned[j].low, expected[j].low) << "column " << j;
        ASSERT_EQ(scanned[j].high, expected[j].high) << "column " << j;
      }
    }
  }
  // A rising ramp: every column starts where the one before it ended.
  std::vector<std::int16_t> ramp(3000);
  for (int k = 0; k < 3000; ++k) ramp[k] = static_cast<std::int16_t>(k / 2 - 750);
  std::vector<ColumnSpan> spans(396);
  DecimateMinMax(ramp.data(), 1, 3000, 396, MakeTraceScale(l, kRanges, 0), spans.data());
  // The shared sample is the highest of column j - 1 and the lowest of column j, so the heights
  // meet and the drawn trace has no gap.
  for (int j = 1; j < 396; ++j) EXPECT_LE(spans[j].low, spans[j - 1].high) << "column " << j;
}

// The raw extremes of every channel and column as the accumulator spreads
// the samples (the sample that closes a column opens the next one).
void ReferenceExtremes(const std::vector<std::int16_t>& v, int channels, int n, int columns,
                       std::vector<std::int16_t>* minima, std::vector<std::int16_t>* maxima) {
  // Stored as column * channels + channel, the order the scan uses, so the test can compare
  // element by element. Size minima first: maxima takes its length from it.
  minima->assign(static_cast<std::size_t>(columns) * channels, 0);
  maxima->assign(minima->size(), 0);
  for (int c = 0; c < channels; ++c) {
    std::int16_t lo = v[c], hi = v[c];
    long long acc = 0;
    int column = 0;
    for (int k = 0; k < n && column < columns; ++k) {
      const std::int16_t x = v[static_cast<std::size_t>(k) * channels + c];
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      acc += columns;
      if (acc >= n) {
        (*minima)[static_cast<std::size_t>(column) * channels + c] = lo;
        (*maxima)[static_cast<std::size_t>(column) * channels + c] = hi;
        ++column;
        lo = hi = x;
        acc -= n;
      }
    }
  }
}

// The vector scan of 16-bit samples (all channels of a frame at once, the
// widest vectors the processor has) finds the extremes a plain walk finds:
// random values, runs at both ends of the range, a single extreme value
// hidden in a column, odd sizes and columns of one or two frames.
TEST(LupexTrace, VectorScanOfSixteenBitSamplesFindsThePlainExtremes) {
  enum class Fill { Random, Saturated, Spike, Ramp };
  struct Case {
    const char* what;
    Fill fill;
    int n, columns, channels;
  } cases[] = {
      {"random, four channels", Fill::Random, 100003, 1917, 4},
      {"random, one channel", Fill::Random, 77777, 395, 1},
      {"random, two channels", Fill::Random, 4099, 1000, 2},
      {"random, eight channels", Fill::Random, 50021, 333, 8},
      {"random, three channels (no vector lanes)", Fill::Random, 9001, 700, 3},
      {"random, five channels (no vector lanes)", Fill::Random, 5003, 17, 5},
      {"one frame a column", Fill::Random, 1917, 1917, 4},
      {"one or two frames a column", Fill::Random, 1918, 1917, 4},
      {"one column", Fill::Random, 1001, 1, 8},
      {"saturated ends", Fill::Saturated, 200003, 1917, 4},
      {"saturated ends, one channel", Fill::Saturated, 65537, 7, 1},
      {"a single extreme in each column", Fill::Spike, 300007, 1021, 4},
      {"a single extreme, two channels", Fill::Spike, 123457, 389, 2},
      {"ramps across the range", Fill::Ramp, 262147, 1917, 8},
  };
  // The fixed seed makes a failure repeatable. The cases draw from this one generator in turn, so
  // adding or moving one changes the data of those after it.
  std::mt19937 random(56);
  std::uniform_int_distribution<int> any(INT16_MIN, INT16_MAX);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": n=" << c.n << " columns=" << c.columns
                                    << " channels=" << c.channels);
    std::vector<std::int16_t> v(static_cast<std::size_t>(c.n) * c.channels);
    for (std::size_t i = 0; i < v.size(); ++i) {
      switch (c.fill) {
        case Fill::Random: v[i] = static_cast<std::int16_t>(any(random)); break;
        case Fill::Saturated: v[i] = any(random) % 3 == 0 ? INT16_MIN : (any(random) % 2 ? INT16_MAX : 0); break;
        // The remainder keeps the sign, so the background lies within -999 to 999 and the end
        // values planted below stand out.
        case Fill::Spike: v[i] = static_cast<std::int16_t>(any(random) % 1000); break;
        case Fill::Ramp: v[i] = static_cast<std::int16_t>(static_cast<long long>(i) * 37 % 65536 - 32768); break;
      }
    }
    // The steps are 997 to 2020 values long, since the mask turns even a negative number into 0 to
    // 1023. Even positions get the minimum and odd ones the maximum; with two or four channels,
    // that puts low spikes in even channels and high spikes in odd ones.
    if (c.fill == Fill::Spike) {
      // One sample of one channel at an end of the range, anywhere in the block.
      for (std::size_t at = 0; at < v.size(); at += 997 + static_cast<std::size_t>(any(random) & 0x3FF))
        v[at] = at % 2 ? INT16_MAX : INT16_MIN;
    }
    std::vector<std::int16_t> minima, maxima;
    ReferenceExtremes(v, c.channels, c.n, c.columns, &minima, &maxima);
    ColumnExtremes<std::int16_t> scanned;
    ScanColumns(v.data(), c.channels, c.n, c.columns, &scanned);
    ASSERT_EQ(scanned.minima.size(), minima.size());
    for (std::size_t at = 0; at < minima.size(); ++at) {
      ASSERT_TRUE(scanned.finite[at]) << "column " << at / c.channels << " channel " << at % c.channels;
      ASSERT_EQ(scanned.minima[at], minima[at]) << "column " << at / c.channels << " channel " << at % c.channels;
      ASSERT_EQ(scanned.maxima[at], maxima[at]) << "column " << at / c.channels << " channel " << at % c.channels;
    }
  }
}

TEST(LupexTrace, SamplesThatAreNotFiniteAreSkipped) {
  const PaneLayout l = Layout();
  const TraceScale s = MakeTraceScale(l, kRanges, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Two columns of three samples each (joined at sample 2).
  const std::vector<float> v = {nan, 100, nan, inf, -inf, nan};
  ColumnExtremes<float> e;
  // Only the first five values are scanned. Column 0 sees nan, 100, nan, so 100 is both its lowest
  // and highest value; column 1 sees nan, inf, -inf and has nothing finite.
  ScanColumns(v.data(), 1, 5, 2, &e);
  std::vector<ColumnSpan> spans(2);
  SpansFromExtremes(e, 0, s, spans.data());
  EXPECT_TRUE(spans[0].valid);
  EXPECT_EQ(spans[0].low, spans[0].high);
  EXPECT_FALSE(spans[1].valid);
  DecimateMinMax(v.data(), 1, 5, 2, s, spans.data());
  EXPECT_TRUE(spans[0].valid);
  EXPECT_FALSE(spans[1].valid);

  // Plain points: a sample that is not finite breaks the line into runs.
  const std::vector<float> few = {0, 10, nan, 20, 30, inf, 40};
  TracePoints points;
  PlanTracePoints(l, s, few.data(), 1, 7, &points);
  EXPECT_EQ(points.points.size(), 5u);
  EXPECT_EQ(points.runs, (std::vector<int>{2, 2, 1}));
  // A non-finite offset hides the whole channel.
  PlanTracePoints(l, MakeTraceScale(l, kRanges, nan), few.data(), 1, 7, &points);
  // The vector still held five points from the call before, so planning has to clear it even when
  // nothing is to be drawn.
  EXPECT_TRUE(points.points.empty());
}

TEST(LupexTrace, PlainPointsSpreadOverTheColumns) {
  const PaneLayout l = Layout();
  const TraceScale s = MakeTraceScale(l, kRanges, 0);
  // The two ends of the raw range scale to heights 0 and plotHeight - 2. Taken off headerHeight +
  // plotHeight, they give the two rows expected below.
  const std::int16_t two[] = {-1000, 1000};
  TracePoints points;
  PlanTracePoints(l, s, two, 1, 2, &points);
  ASSERT_EQ(points.points.size(), 2u);
  // From the first interior column to two columns right of the last.
  EXPECT_EQ(points.points[0].x, l.leftMargin + 1);
  EXPECT_EQ(points.points[1].x, l.leftMargin + 1 + TraceColumns(l));
  // s0 on the row two below the frame's bottom edge; s1 one below the interior's top.
  EXPECT_EQ(points.points[0].y, l.headerHeight + l.plotHeight);
  EXPECT_EQ(points.points[1].y, l.headerHeight + 2);
  // A stride steps over the other channels.
  const std::int16_t interleaved[] = {0, 7, 500, 7, -500, 7};
  PlanTracePoints(l, s, interleaved, 2, 3, &points);
  ASSERT_EQ(points.points.size(), 3u);
  EXPECT_LT(points.points[1].y, points.points[0].y);
  EXPECT_GT(points.points[2].y, points.points[0].y);
  EXPECT_EQ(points.points[1].x, l.leftMargin + 1 + RoundToInt(TraceColumns(l) / 2.0f));
}

// Marker fields that hold a sample or channel number hold a float's bits in other kinds of marker.
// Copying the bytes keeps the pattern, where a cast would turn 0.5 into 0.
DWORD Bits(float v) {
  DWORD d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

TEST(LupexTrace, MarkerListRules) {
  const PaneLayout l = Layout();
  const std::int16_t data[] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};  // 6 samples x 2
  const COLORREF hidden[] = {0x0000FF, LUPEX_NO_COLOUR};
  const float offsets[] = {0, 500};
  // The pane test comes before the channel test: with first = 2 and n = 3, a marker at sample 9
  // names channel 2, which would end the list, yet the one behind it is drawn. For free and
  // at-sample markers the last field is a Y value, and the bits of 0.5 read as a number would be
  // far past the channel count.
  struct Case {
    const char* what;
    std::vector<LupexMarker> list;
    int first, n;
    const COLORREF* colours;
    std::vector<int> drawn;  // shapes placed, in order
  } cases[] = {
      {"point markers on each channel", {{5, 1, 0, 1, 0}, {6, 1, 0, 2, 1}, {}}, 0, 6, nullptr, {5, 6}},
      {"a channel equal to the count ends the list",
       {{5, 1, 0, 1, 0}, {6, 1, 0, 2, 2}, {7, 1, 0, 3, 0}, {}}, 0, 6, nullptr, {5}},
      {"a negative channel ends the list", {{6, 1, 0, 2, DWORD(-1)}, {7, 1, 0, 3, 0}, {}}, 0, 6, nullptr, {}},
      {"outside the pane: skipped before the channel is looked at",
       {{6, 1, 0, 9, 2}, {7, 1, 0, 3, 0}, {}}, 2, 3, nullptr, {7}},
      {"a hidden channel's point markers are skipped", {{5, 1, 0, 1, 1}, {6, 1, 0, 1, 0}, {}}, 0, 6, hidden, {6}},
      {"free and at-sample markers ignore the channel rules",
       {{LUPEX_MARKER_FREE | 4, 1, 0, Bits(5), Bits(0)}, {LUPEX_MARKER_AT_SAMPLE | 3, 1, 0, 4, Bits(0.5f)}, {}},
       0, 6, hidden, {4, 3}},
      {"at-sample outside the pane is skipped", {{LUPEX_MARKER_AT_SAMPLE | 3, 1, 0, 1, Bits(0)}, {}}, 2, 3,
       nullptr, {}},
      {"values that are not finite are skipped",
       {{LUPEX_MARKER_FREE | 4, 1, 0, Bits(NAN), Bits(0)}, {LUPEX_MARKER_AT_SAMPLE | 3, 1, 0, 1, Bits(INFINITY)},
        {5, 1, 0, 1, 0}, {}},
       0, 6, nullptr, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sample count goes in before the first index, the reverse of the fields in Case.
    const std::vector<PlacedMarker> placed =
        PlaceMarkers(c.list.data(), l, kRanges, data, c.n, c.first, 2, c.colours, offsets);
    std::vector<int> shapes;
    for (const PlacedMarker& m : placed) shapes.push_back(m.shape & 0xFF);
    EXPECT_EQ(shapes, c.drawn);
  }
  EXPECT_TRUE(PlaceMarkers<std::int16_t>(nullptr, l, kRanges, data, 6, 0, 2, nullptr, nullptr).empty());

  // Positions: a point marker sits on its channel's sample with the offset,
  // a free marker at its X and Y values.
  const LupexMarker list[] = {{0x0205, 1, 2, 3, 1}, {LUPEX_MARKER_FREE | 7, 1, 2, Bits(5), Bits(1)}, {}};
  const std::vector<PlacedMarker> placed = PlaceMarkers(list, l, kRanges, data, 6, 0, 2, nullptr, offsets);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].shape, 0x0205);
  EXPECT_EQ(placed[0].x, l.leftMargin + 3 * l.plotWidth / 5);
  // Sample 3 of channel 1 is 700 and its offset 500, which together pass the limit of 1000: 2200 /
  // 2000 places the marker a tenth of the range above the top, without clipping.
  EXPECT_EQ(placed[0].y, l.headerHeight + l.plotHeight -
                             RoundToInt((l.plotHeight - 2) / 2000.0 * (500 + 700 + 1000)));
  EXPECT_EQ(placed[1].x, l.leftMargin + RoundToInt(5.0 * l.plotWidth / 10));
  // One row above a sample of the highest value: headerHeight + 1, where raw 1000 lies at
  // headerHeight + 2.
  EXPECT_EQ(placed[1].y, l.headerHeight + l.plotHeight - (l.plotHeight - 2) - 1);
}

TEST(LupexTrace, ReadoutIndexCellsAndEdges) {
  const PaneLayout l = Layout(2);
  std::vector<std::int16_t> v(1000);
  for (int k = 0; k < 1000; ++k) v[k] = static_cast<std::int16_t>(k);
  const int right = l.leftMargin + l.plotWidth + 5;
  const int fit = (l.plotWidth - 3) / l.labelWidth;
  // Cells on each side of the middle one. The total 2 * g + 1 is odd: room for 8 gives g = 3 and 7
  // cells.
  const int g = (fit - 1) / 2;
  // Near an end the cells stop at the data instead of centring on the index, so for 999 the first
  // cell is 999 - 2 * g and the selected one is the last.
  struct Case {
    int pointerX, index, firstCell;
  } cases[] = {
      {-1, 0, 0},                      // no pointer yet
      {l.leftMargin - 3, 0, 0},        // left of the plot
      {right, 999, 999 - 2 * g},       // right of it
      {l.leftMargin + 1 + (l.plotWidth - 2) / 2, RoundToInt((l.plotWidth - 2) / 2 * 999.0 / (l.plotWidth - 2)),
       RoundToInt((l.plotWidth - 2) / 2 * 999.0 / (l.plotWidth - 2)) - g},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointerX);
    Readout r;
    ASSERT_TRUE(PlanReadout(l, kRanges, v.data(), 1, 1000, c.pointerX, &r));
    EXPECT_EQ(r.index, c.index);
    ASSERT_EQ(static_cast<int>(r.cells.size()), 2 * g + 1);
    EXPECT_EQ(r.cells.front().index, c.firstCell);
    int selected = 0;
    for (const ReadoutCell& cell : r.cells) selected += cell.selected;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(r.cells[c.index - c.firstCell].selected, true);
    EXPECT_TRUE(r.showX);
    EXPECT_EQ(r.digits, l.digits - 1);
    EXPECT_EQ(r.cells.front().centreX, l.leftMargin + (l.plotWidth - 3) / 2 - g * l.labelWidth + 1);
    // Values on the Y scale, without the channel offset; X from the X range.
    const ReadoutCell& cell = r.cells.back();
    EXPECT_DOUBLE_EQ(cell.value, (cell.index + 1000.0) * (2.0 / 2000.0) - 1);
    EXPECT_NEAR(cell.x, cell.index * 10.0 / 999, 1e-9);
  }
  // Few samples: the cells are limited to n - 1.
  Readout r;
  // The count is odd and at most n - 1: three samples allow 2 and so give one cell, four give 3
  // and six give 5.
  ASSERT_TRUE(PlanReadout(l, kRanges, v.data(), 1, 3, -1, &r));
  EXPECT_EQ(r.cells.size(), 1u);
  ASSERT_TRUE(PlanReadout(l, kRanges, v.data(), 1, 4, -1, &r));
  EXPECT_EQ(r.cells.size(), 3u);
  ASSERT_TRUE(PlanReadout(l, kRanges, v.data(), 1, 6, -1, &r));
  EXPECT_EQ(r.cells.size(), 5u);
  // No readout without a header, without data or with one sample.
  EXPECT_FALSE(PlanReadout(Layout(0), kRanges, v.data(), 1, 1000, 50, &r));
  EXPECT_FALSE(PlanReadout<std::int16_t>(l, kRanges, nullptr, 1, 1000, 50, &r));
  EXPECT_FALSE(PlanReadout(l, kRanges, v.data(), 1, 1, 50, &r));
}

TEST(LupexTrace, DefaultChannelColours) {
  const COLORREF expected[] = {0x00FF00, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x000000};
  // The eight defaults repeat, so channel 9 takes entry 1. A COLORREF keeps red in its low byte,
  // which makes that entry, 0x0000FF, red.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ChannelColour(nullptr, c), expected[c % 8]);
  const COLORREF given[] = {0x123456};
  EXPECT_EQ(ChannelColour(given, 0), 0x123456u);
}

}  // namespace
