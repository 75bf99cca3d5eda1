/*
 * Turns a block of interleaved 16-bit samples into what the painting draws. Process settles the
 * trace colours and the channel shown alone, then hands over to SpectrumRoad or TimeView.
 * Statistics are gathered as integer sums in Sums and turned into a record by Store, which may
 * blend them with the record's old values, so the records carry state from block to block.
 * SoftwareSynchronise is not called by Process: it shifts the samples in place, so it has to run
 * first if the drawn block is to be aligned.
 */
#include "apps/workstation/logic/BlockProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "apps/workstation/logic/DynamicMetrics.h"

namespace vandrel {

// Red is the low byte: entry 1, 0x0000FF, is red and entry 2, 0xFF0000, is blue.
const std::array<COLORREF, kMaxChannels> TraceColours = {
    0x00FF00, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x008000, 0x000080, 0x800000, 0x808000, 0x800080,
    0x008080, 0x80FF80, 0x8080FF, 0xFF8080, 0xFFFF80, 0xFF80FF, 0x80FFFF, 0xFFFFFF, 0x000000, 0x4040FF, 0xFF4040,
    0xFFFF5C, 0xFF5CFF, 0x5CFFFF, 0x408040, 0x404080, 0x804040, 0x808040, 0x804080, 0x408080, 0x805C80};

namespace {

// Running sums of one column.
struct Sums {
  // The limits start reversed, so the first sample replaces both, and merging a Sums that saw no
  // sample changes nothing.
  std::int16_t minimum = std::numeric_limits<std::int16_t>::max();
  std::int16_t maximum = std::numeric_limits<std::int16_t>::min();
  std::int64_t sum = 0;
  std::uint64_t squares = 0;

  void Add(std::int16_t x) {
    if (x < minimum) minimum = x;
    if (x > maximum) maximum = x;
    sum += x;
    // The largest square, of -32768, is 2^30 and fits 32 bits, so the product is exact before it
    // is widened.
    squares += static_cast<std::uint32_t>(std::int32_t{x} * x);
  }
  void Merge(const Sums& o) {
    minimum = std::min(minimum, o.minimum);
    maximum = std::max(maximum, o.maximum);
    sum += o.sum;
    squares += o.squares;
  }
};

// The record from the sums of `count` samples.
void Store(const Sums& s, std::uint64_t count, ChannelStats* record, int averaging, bool averaged) {
  if (count == 0 || record == nullptr) return;
  const double n = static_cast<double>(count);
  const double msq = static_cast<double>(s.squares) / n;
  const double rms = std::sqrt(msq);
  const double mean = static_cast<double>(s.sum) / n;
  // The variance is the mean square less the squared mean. Samples 3 and 5 give msq 17 and mean 4,
  // so v is 1 and the AC RMS is 1. For a constant signal rounding can leave v slightly below zero,
  // which the next line turns into 0 instead of a NaN.
  const double v = msq - mean * mean;
  const double acRms = v > 0 ? std::sqrt(v) : 0.0;
  if (!averaged) {
    record->minimum = s.minimum;
    record->maximum = s.maximum;
    record->mean = static_cast<float>(mean);
    record->acRms = static_cast<float>(acRms);
    record->rms = static_cast<float>(rms);
    return;
  }
  // Running average: with averaging 4 the new block weighs 0.25, so an old maximum of 100 and a
  // new one of 200 give 125. The two limits are cut towards zero to remain sample codes. An
  // averaging of 0 or less counts as 1, which takes the new values alone.
  const float w = static_cast<float>(1.0 / std::max(averaging, 1));
  const float w1 = 1.0f - w;
  record->minimum = static_cast<std::int16_t>(std::trunc(record->minimum * w1 + s.minimum * w));
  record->maximum = static_cast<std::int16_t>(std::trunc(record->maximum * w1 + s.maximum * w));
  record->mean = w * static_cast<float>(mean) + w1 * record->mean;
  record->acRms = w * static_cast<float>(acRms) + w1 * record->acRms;
  record->rms = w * static_cast<float>(rms) + w1 * record->rms;
}

// The block as L lanes (L a multiple of the frame width): every lane sees
// one column, so the inner loop has no dependence between lanes. Column
// sums in 32 bits are flushed before they could overflow.
template <std::uint32_t L>
void LaneSums(const std::int16_t* block, std::uint64_t n, std::uint32_t columns, Sums* out) {
  // L must be a multiple of `columns`. Lane j then holds samples of column j % columns in every
  // row, and the lanes can be folded into columns at the end.
  alignas(64) std::int16_t lo[L];
  alignas(64) std::int16_t hi[L];
  alignas(64) std::int32_t sum[L];
  alignas(64) std::uint64_t squares[L];
  alignas(64) std::int64_t total[L];
  for (std::uint32_t j = 0; j < L; ++j) {
    lo[j] = std::numeric_limits<std::int16_t>::max();
    hi[j] = std::numeric_limits<std::int16_t>::min();
    squares[j] = 0;
    total[j] = 0;
  }
  // 65536 samples of -32768 add up to exactly -2^31, the lowest 32-bit value; one more row could
  // overflow. The squares are kept in 64 bits and need no flush.
  constexpr std::uint64_t kFlush = 65536;  // rows of L whose 16-bit sum fits 32 bits
  const std::uint64_t rows = n / L;
  std::uint64_t row = 0;
  while (row < rows) {
    const std::uint64_t end = std::min(rows, row + kFlush);
    for (std::uint32_t j = 0; j < L; ++j) sum[j] = 0;
    for (; row < end; ++row) {
      const std::int16_t* x = block + row * L;
      for (std::uint32_t j = 0; j < L; ++j) {
        const std::int16_t v = x[j];
        lo[j] = v < lo[j] ? v : lo[j];
        hi[j] = v > hi[j] ? v : hi[j];
        sum[j] += v;
        squares[j] += static_cast<std::uint32_t>(std::int32_t{v} * v);
      }
    }
    for (std::uint32_t j = 0; j < L; ++j) total[j] += sum[j];
  }
  for (std::uint32_t j = 0; j < L; ++j) {
    Sums s;
    s.minimum = lo[j];
    s.maximum = hi[j];
    s.sum = total[j];
    s.squares = squares[j];
    // With 4 columns, lanes 1, 5, 9 and so on all merge into column 1.
    out[j % columns].Merge(s);
  }
  // The samples after the last full row. They start at a multiple of L, hence of `columns`, so i %
  // columns still names the right column: 10 frames of 4 are one row of 32 and 8 samples here.
  for (std::uint64_t i = rows * L; i < n; ++i) out[i % columns].Add(block[i]);
}

}  // namespace

// The index is widened before the multiplication, so a long block with many columns does not
// overflow int. `source` already points at the channel's first sample, and a count of 0 or less
// copies nothing.
void ExtractChannel(const std::int16_t* source, int count, int step, std::int16_t* destination) {
  for (int i = 0; i < count; ++i) destination[i] = source[static_cast<std::ptrdiff_t>(i) * step];
}

void ComputeChannelStats(const std::int16_t* source, int count, int step, ChannelStats* record, int averaging,
                         bool averaged) {
  if (count <= 0) return;
  Sums s;
  for (int i = 0; i < count; ++i) s.Add(source[static_cast<std::ptrdiff_t>(i) * step]);
  Store(s, static_cast<std::uint64_t>(count), record, averaging, averaged);
}

// Copies and sums in one pass, so the block is read once. With a count of 0 or less neither the
// destination nor the record is touched.
void ExtractChannelStats(const std::int16_t* source, int count, int step, std::int16_t* destination,
                         ChannelStats* record, int averaging, bool averaged) {
  if (count <= 0) return;
  Sums s;
  for (int i = 0; i < count; ++i) {
    const std::int16_t x = source[static_cast<std::ptrdiff_t>(i) * step];
    destination[i] = x;
    s.Add(x);
  }
  Store(s, static_cast<std::uint64_t>(count), record, averaging, averaged);
}

// All columns are summed, wanted or not, because the lanes cover whole frames; `wanted` decides
// which results are stored. `columns` must not exceed kMaxChannels, the size of `sums`, which
// holds for the count of selected channels that TimeView passes.
void ComputeBlockStats(const std::int16_t* block, std::uint32_t frames, std::uint32_t columns, const bool* wanted,
                       ChannelStats* const* records, int averaging, bool averaged) {
  if (block == nullptr || frames == 0 || columns == 0) return;
  bool any = false;
  for (std::uint32_t k = 0; k < columns; ++k) any = any || wanted[k];
  if (!any) return;
  std::array<Sums, kMaxChannels> sums{};
  const std::uint64_t n = std::uint64_t{frames} * columns;
  if (columns <= 32 && 32 % columns == 0) {
    LaneSums<32>(block, n, columns, sums.data());
  } else {
    // Widths that do not divide 32 (3, 5, 6, 7, ...): lanes of 3 x 32 cover
    // 3, 6, 12, 24 and 32; the rest go frame by frame.
    if (96 % columns == 0) {
      LaneSums<96>(block, n, columns, sums.data());
    } else {
      for (std::uint64_t i = 0; i < n; ++i) sums[i % columns].Add(block[i]);
    }
  }
  for (std::uint32_t k = 0; k < columns && k < kMaxChannels; ++k) {
    if (wanted[k]) Store(sums[k], frames, records[k], averaging, averaged);
  }
}

// Steps through one column from frame `prehistory` on, comparing each sample with the one a frame
// earlier. The early returns also protect the unsigned subtractions below: a bufferSize of 32 or
// less, or an acquiredSize above the delivered frames, would wrap to a huge search range.
long SoftwareSynchronise(std::int16_t* samples, std::uint32_t returned, const SyncSearch& q) {
  const std::uint64_t d = q.columns;
  if (samples == nullptr || d == 0 || q.column >= d || q.bufferSize <= 32) return -1;
  const std::uint64_t available = returned / d;  // whole frames delivered
  if (q.acquiredSize == 0 || q.acquiredSize > available) return -1;
  // A move by j frames keeps the block within what was delivered.
  const std::uint64_t lastJ = std::min<std::uint64_t>(q.bufferSize - 32 - 1, available - q.acquiredSize);
  const std::uint64_t a = q.prehistory;
  std::uint64_t p = q.column + a * d;
  if (p >= returned) return -1;
  const int b = q.level;
  // The sample one frame before the start, so a crossing exactly at `prehistory` is found with j =
  // 0. Without prehistory there is no earlier frame; the first sample is then compared with itself
  // and cannot count as a crossing.
  int e = a > 0 ? samples[p - d] : samples[p];
  const std::uint64_t n = q.confirmCount;
  for (std::uint64_t j = 0; j <= lastJ && p < returned; ++j, p += d) {
    const int x = samples[p];
    const bool crossing = q.rising ? (e < b && x >= b) : (e > b && x <= b);
    if (crossing) {
      // Later crossings lie further on and would lack confirmation samples too, so the search ends
      // here.
      if (p + n * d >= returned) break;  // the confirmation would read past the block
      bool confirmed = true;
      if (n > 0) {
        float sum = 0.0f;
        for (std::uint64_t k = 1; k <= n; ++k) sum += samples[p + k * d];
        const float mean = sum / static_cast<float>(n);
        // For a rising edge at level 100 with two confirming samples, 99 and 100 have the mean
        // 99.5, which rounds to 100 and confirms it.
        const long rounded = static_cast<long>(std::trunc(mean + 0.5f));
        confirmed = q.rising ? rounded >= b : rounded <= b;
      }
      if (confirmed) {
        // Source and destination can overlap, hence memmove. A crossing found at frame prehistory
        // + j ends up at frame prehistory.
        if (j > 0) std::memmove(samples, samples + j * d, std::size_t{q.acquiredSize} * d * sizeof(std::int16_t));
        return static_cast<long>(j);
      }
    }
    // After an unconfirmed crossing the signal has to return to the other side of the level before
    // it can cross again.
    e = x;
  }
  return -1;
}

std::vector<COLORREF> TraceColourList(const std::array<bool, kMaxChannels>& selected, std::uint32_t channelCount,
                                      int frequencyMode, bool freeChannelSelect,
                                      const std::array<COLORREF, kMaxChannels>& table) {
  std::vector<COLORREF> colours;
  const std::uint32_t count = std::min(channelCount, kMaxChannels);
  // The selection is ignored here. Eight channels in mode 2 give the colours of channels 0 and 4.
  if (frequencyMode != 0 && !freeChannelSelect) {
    const std::uint32_t step = frequencyMode == 1 ? 2 : 4;
    for (std::uint32_t i = 0; i < count; i += step) colours.push_back(table[i]);
    return colours;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected[i]) colours.push_back(table[i]);
  }
  return colours;
}

// With channels 0, 2 and 3 selected, channel 3 is column 2. The channel itself need not be
// selected, and a negative one gives 0.
std::uint32_t ColumnOf(const std::array<bool, kMaxChannels>& selected, int channel) {
  std::uint32_t column = 0;
  for (int i = 0; i < channel && i < static_cast<int>(kMaxChannels); ++i) column += selected[static_cast<std::size_t>(i)] ? 1 : 0;
  return column;
}

std::uint32_t CountSelected(const std::array<bool, kMaxChannels>& selected, std::uint32_t channelCount) {
  return ColumnOf(selected, static_cast<int>(std::min(channelCount, kMaxChannels)));
}

bool BlockProcessor::Averaged(const BlockInput& in) { return !(in.singleShot || in.averaging < 2 || !in.running); }

// With fewer than two channels selected the result is -1, since the view of all then shows the
// same trace without a copy.
int BlockProcessor::ShownAlone(const BlockInput& in) {
  const std::uint32_t d = CountSelected(in.selected, in.channelCount);
  const int c = in.viewChannel;
  if (d < 2 || c < 0 || c >= static_cast<int>(std::min(in.channelCount, kMaxChannels))) return -1;
  // A channel that is not acquired has no column: the view shows all.
  return in.selected[static_cast<std::size_t>(c)] ? c : -1;
}

bool BlockProcessor::Process(const BlockInput& in) {
  if (in.acquiredSize == 0 || in.samples == nullptr) return false;
  view.colours = TraceColourList(in.selected, in.channelCount, in.frequencyMode, in.freeChannelSelect, channelColours);
  const int alone = ShownAlone(in);
  view.singleChannel = alone;
  view.singleColumn = alone >= 0 ? ColumnOf(in.selected, alone) : 0;
  // The colour list can be shorter than the number of selected channels when the frequency mode
  // fixes it, so the index is kept within the list for the painting.
  if (view.singleColumn >= view.colours.size()) view.singleColumn = 0;
  if (in.spectrum && in.spectrumObject != nullptr) {
    SpectrumRoad(in, alone, *this);
  } else {
    TimeView(in, alone);
  }
  return true;
}

void BlockProcessor::TimeView(const BlockInput& in, int alone) {
  const std::uint32_t d = CountSelected(in.selected, in.channelCount);
  const std::uint32_t frames = in.acquiredSize;
  view.drawKind = 0;
  view.ranges = PlotRanges{0.0f, static_cast<float>(frames), -1.0f, 1.0f, -32768.0f, 32767.0f};
  view.drawPoints = static_cast<int>(frames);
  view.largestLine = 0.0f;
  const bool averaged = Averaged(in);
  if (alone < 0) {
    view.drawChannels = static_cast<int>(d);
    if (in.statistics && d > 0) {
      bool wanted[kMaxChannels] = {};
      ChannelStats* records[kMaxChannels] = {};
      // i is the device channel and k its column in the block, which advances for selected
      // channels alone. With channels 1 and 3 selected, column 0 goes to stats[1] and column 1 to
      // stats[3].
      for (std::uint32_t i = 0, k = 0; i < std::min(in.channelCount, kMaxChannels); ++i) {
        if (!in.selected[i]) continue;
        wanted[k] = in.infoChannels[i];
        records[k] = &stats[i];
        ++k;
      }
      ComputeBlockStats(in.samples, frames, d, wanted, records, in.averaging, averaged);
    }
    // The samples are not copied: the caller's block has to stay valid and unchanged for as long
    // as the view is painted.
    view.drawData = in.samples;
    view.totalSamples = frames * d;
    return;
  }
  const std::uint32_t column = ColumnOf(in.selected, alone);
  // Resizing can move the buffer, which ends the validity of a drawData pointer from an earlier
  // block; it is set again below.
  channelBuffer.resize(frames);
  const int count = static_cast<int>(frames);
  if (in.statistics && in.infoChannels[static_cast<std::size_t>(alone)]) {
    ExtractChannelStats(in.samples + column, count, static_cast<int>(d), channelBuffer.data(),
                        &stats[static_cast<std::size_t>(alone)], in.averaging, averaged);
  } else {
    ExtractChannel(in.samples + column, count, static_cast<int>(d), channelBuffer.data());
  }
  view.drawChannels = 1;
  view.totalSamples = frames;
  view.drawData = channelBuffer.data();
}

}  // namespace vandrel
