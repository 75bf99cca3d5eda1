/*
 * Does the arithmetic behind markers and pointer picks: it moves a marker to a nearby peak or
 * trough, finds the channel closest to the pointer, turns a pointer position into trigger settings
 * and formats the marker table. The functions keep no state. Sample data is interleaved, so sample
 * i of channel c lies at i * channels + c. Vertical positions pass through the plot ranges, which
 * must be those the plot was drawn with.
 */
#include "apps/workstation/Markers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace vandrel {

// Position 3 gives 256 samples. Position 0 and those out of range give 0, which makes the snap
// functions return the marker unmoved.
int SnapWindowWidth(int trackBarPosition) {
  static constexpr int kWidths[] = {0, 1024, 512, 256, 128, 64, 32, 16};
  return trackBarPosition >= 0 && trackBarPosition < 8 ? kWidths[trackBarPosition] : 0;
}

namespace {

// `better(a, b)`: a is more extreme than b.
template <class T, class Better>
int Snap(const T* data, int count, int neighbourhood, int width, int position, int channel, int stride, T start,
         Better better) {
  // Unusable input leaves the marker where it is. A position equal to count passes, since the
  // search below stops at count.
  if (data == nullptr || position < 0 || count < position || channel < 0 || channel >= stride || width <= 0)
    return position;
  const auto at = [&](int i) { return data[channel + static_cast<std::ptrdiff_t>(stride) * i]; };
  // The window is half open: position 100 and width 16 search samples 92 to 107.
  const int end = std::min(count, position + width / 2);
  T best = start;
  int result = position;
  for (int i = std::max(0, position - width / 2); i < end; ++i) {
    const T v = at(i);
    // Only a strictly better value replaces the best, so the earliest of equal peaks wins, and
    // data that never beats the start value leaves the marker unmoved.
    if (!better(v, best)) continue;
    bool accepted = true;
    // A candidate falls if a neighbour is more extreme; equal neighbours do not count against it.
    // This look back may reach before the window, while the look ahead stops at its end.
    for (int j = std::max(0, i - neighbourhood); j < i && accepted; ++j) accepted = !better(at(j), v);
    const int last = std::min(end, i + neighbourhood);
    for (int k = std::min(end, i + 1); k < last && accepted; ++k) accepted = !better(at(k), v);
    if (accepted) {
      best = v;
      result = i;
    }
  }
  return result;
}

constexpr float kFloatLimit = 3.4e38f;

}  // namespace

int SnapToMax16(const std::int16_t* data, int count, int neighbourhood, int width, int position, int channel,
                int stride) {
  // The start value is the lowest 16-bit number, so any higher sample can win; the minimum search
  // starts from the highest.
  return Snap<std::int16_t>(data, count, neighbourhood, width, position, channel, stride, -32768,
                            std::greater<std::int16_t>());
}
int SnapToMin16(const std::int16_t* data, int count, int neighbourhood, int width, int position, int channel,
                int stride) {
  return Snap<std::int16_t>(data, count, neighbourhood, width, position, channel, stride, 32767,
                            std::less<std::int16_t>());
}
int SnapToMaxFloat(const float* data, int count, int neighbourhood, int width, int position, int channel, int stride) {
  return Snap<float>(data, count, neighbourhood, width, position, channel, stride, -kFloatLimit, std::greater<float>());
}
int SnapToMinFloat(const float* data, int count, int neighbourhood, int width, int position, int channel, int stride) {
  return Snap<float>(data, count, neighbourhood, width, position, channel, stride, kFloatLimit, std::less<float>());
}

// Compares in view coordinates, because each channel can be drawn with its own offset. Gives -1
// for an index that is not drawn; on a tie the lower channel wins.
int NearestChannelTime(const std::int16_t* data, int drawnPoints, int channels, int index, float y,
                       const PlotRanges& ranges, const float* offsets, int shift) {
  if (data == nullptr || index < 0 || index >= drawnPoints || channels <= 0) return -1;
  int nearest = -1;
  float distance = kFloatLimit;
  for (int j = 0; j < channels; ++j) {
    const int v = data[static_cast<std::ptrdiff_t>(index) * channels + j];
    const float shown = SampleToViewY(v, 65536, offsets != nullptr ? offsets[j] : 0.0f, shift, ranges);
    const float d = std::fabs(shown - y);
    if (d < distance) {
      distance = d;
      nearest = j;
    }
  }
  return nearest;
}

int NearestChannelSpectrum(const float* data, int drawnPoints, int channels, int index, float y,
                           const PlotRanges& ranges) {
  if (data == nullptr || index < 0 || index >= drawnPoints || channels <= 0) return -1;
  // Without channel offsets, the pointer can be converted once to the data's scale. With y0 = 0,
  // y1 = 200, s0 = -120 and s1 = 0, a y of 50 becomes -90. If y0 equals y1 the value is not
  // finite, no distance compares as smaller and the result is -1.
  const float v = (y - ranges.y0) * (ranges.s1 - ranges.s0) / (ranges.y1 - ranges.y0) + ranges.s0;
  int nearest = -1;
  float distance = kFloatLimit;
  for (int j = 0; j < channels; ++j) {
    const float d = std::fabs(data[static_cast<std::ptrdiff_t>(index) * channels + j] - v);
    if (d < distance) {
      distance = d;
      nearest = j;
    }
  }
  return nearest;
}

std::optional<PointerTrigger> TriggerFromPointer(int pointerIndex, float pointerY, bool softSync, bool hasInitMemory,
                                                 std::uint32_t bufferSize, const PlotRanges& ranges, float syncOffset,
                                                 int shift) {
  // Also keeps the division below from dividing by zero.
  if (bufferSize == 0) return std::nullopt;
  PointerTrigger trigger;
  trigger.prehistory = static_cast<std::uint32_t>(pointerIndex);
  if (softSync) {
    // The software trigger compares at 16-bit resolution, and its prehistory stays in samples.
    trigger.threshold = std::clamp(ViewYToSample(65536, ranges, syncOffset, shift, pointerY), -32768, 32767);
    trigger.thresholdSet = true;
  } else if (hasInitMemory) {
    // Here prehistory counts sixteenths of the buffer, rounded down: index 768 of 1024 gives 12.
    // The threshold uses 256 levels, hence the signed 8-bit limits.
    trigger.prehistory = trigger.prehistory * 16u / bufferSize;
    trigger.threshold = std::clamp(ViewYToSample(256, ranges, syncOffset, shift, pointerY), -128, 127);
    trigger.thresholdSet = true;
  }
  return trigger;
}

// Item 0 shows device codes: raw 16384 at 14 bits gives 4096. Other items scale to the input
// range: raw 16384 with full scale 10 and gain 2 gives 2.5. A gain of 0 counts as 1.
double MarkerSampleY(int raw, int yScaleItem, int dataBits, double fullScale, std::uint32_t gain) {
  if (yScaleItem == 0) return raw * std::ldexp(1.0, dataBits) / 65536.0;
  return raw * fullScale / 32768.0 / (gain == 0 ? 1.0 : static_cast<double>(gain));
}

std::string MarkerNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::array<std::string, 9> MarkerRows(const std::optional<MarkerPoint>& m1, const std::optional<MarkerPoint>& m2) {
  std::array<std::string, 9> rows;
  // Rows that cannot be computed keep this text: a missing marker blanks its own two rows and all
  // the differences.
  rows.fill("N/A");
  if (m1) {
    rows[0] = MarkerNumber(m1->x);
    rows[1] = MarkerNumber(m1->y);
  }
  if (m2) {
    rows[2] = MarkerNumber(m2->x);
    rows[3] = MarkerNumber(m2->y);
  }
  if (m1 && m2) {
    const double dx = m2->x - m1->x;
    const double dy = m2->y - m1->y;
    rows[4] = MarkerNumber(dx);
    // For markers (1, 2) and (3, 6), dx is 2, its reciprocal 0.5, dy 4 and the two slopes 2 and
    // 0.5. The reciprocal needs only a non-zero dx, while each slope needs a divisor above 1e-9 in
    // size.
    if (std::fabs(dx) > 0.0) rows[5] = MarkerNumber(std::fabs(1.0 / dx));
    rows[6] = MarkerNumber(dy);
    if (std::fabs(dx) > 1e-9) rows[7] = MarkerNumber(dy / dx);
    if (std::fabs(dy) > 1e-9) rows[8] = MarkerNumber(dx / dy);
  }
  return rows;
}

}  // namespace vandrel
