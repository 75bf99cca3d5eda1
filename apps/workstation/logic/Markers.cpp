/*
 * Moves plot markers to nearby extremes, builds the marker list that is drawn and turns the marked
 * points into text rows. A marker is a pair of records sharing one position, at indexes 0 and 1
 * for the first marker and 2 and 3 for the second. TimeMarkerList writes snapped positions back
 * into the caller's records, so it runs before TimeMarkerPoint reads them, whereas
 * SpectrumMarkerList leaves the records alone and snaps copies. The resulting points go to
 * MarkerRows or AveragedMarkerRows, while FreeMarkerRows reads the list itself. Running averages,
 * records and free points belong to the caller and carry state from one block to the next.
 */
#include "apps/workstation/logic/Markers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "apps/workstation/logic/ViewArrangement.h"
#include "platform/win32/WinLocale.h"

namespace vandrel {

int SnapWindowWidth(int trackBarPosition) {
  // Past the off position the scale runs backwards: 1 gives the widest window and 7 the narrowest.
  static constexpr int kWidths[] = {0, 1024, 512, 256, 128, 64, 32, 16};
  return trackBarPosition >= 0 && trackBarPosition < 8 ? kWidths[trackBarPosition] : 0;
}

namespace {

// `better(a, b)`: a is more extreme than b.
template <class T, class Better>
int Snap(const T* data, int count, int neighbourhood, int width, int position, int channel, int stride, T start,
         Better better) {
  // A position equal to count passes, since the window below is cut to the data. A width of 1 also
  // passes but halves to 0, which leaves the loop empty and the position unchanged.
  if (data == nullptr || position < 0 || count < position || channel < 0 || channel >= stride || width <= 0)
    return position;
  // Channels are interleaved, so with a stride of 4, sample 10 of channel 2 is element 2 + 4 * 10
  // = 42.
  const auto at = [&](int i) { return data[channel + static_cast<std::ptrdiff_t>(stride) * i]; };
  // The window is half open: width 16 at position 100 covers samples 92 to 107.
  const int end = std::min(count, position + width / 2);
  T best = start;
  int result = position;
  for (int i = std::max(0, position - width / 2); i < end; ++i) {
    const T v = at(i);
    // The strict comparison keeps the earliest of equal extremes. It also means that a trace lying
    // flat at the start value never moves the marker.
    if (!better(v, best)) continue;
    bool accepted = true;
    // These neighbours may lie before the window. That stops a falling slope cut by the window's
    // left edge from passing as a peak: if the first sample is 50 and the one before it 60, the 50
    // is rejected.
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

// Just below the largest finite float, so it serves as the worst starting value for the float
// searches and the nearest-channel distances. A NaN fails the comparisons and is never chosen.
constexpr float kFloatLimit = 3.4e38f;

}  // namespace

int SnapToMax16(const std::int16_t* data, int count, int neighbourhood, int width, int position, int channel,
                int stride) {
  // Start value and comparison belong together: the lowest value goes with greater, the highest
  // with less. Swapping one alone would leave the search with nothing to accept.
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

int NearestChannelTime(const std::int16_t* data, int drawnPoints, int channels, int index, float y,
                       const PlotRanges& ranges, const float* offsets, int shift) {
  if (data == nullptr || index < 0 || index >= drawnPoints || channels <= 0) return -1;
  int nearest = -1;
  float distance = kFloatLimit;
  for (int j = 0; j < channels; ++j) {
    const int v = data[static_cast<std::ptrdiff_t>(index) * channels + j];
    // Offsets differ by channel, so each sample is converted to its height on the plot before it
    // is compared with the pointer. The shift is handed on unchanged here, while TimeMarkerList
    // negates its verticalShift first.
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
  // Without channel offsets it is enough to convert the pointer once into a spectrum value. With
  // y0 = 0, y1 = 10, s0 = -100 and s1 = 0, a pointer at 5 becomes 5 * 100 / 10 - 100 = -50. If y0
  // equals y1 the value is not finite, no distance passes the test and the result is -1.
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
  // Applies to all modes, although the size is a divisor in the on-board memory branch alone.
  if (bufferSize == 0) return std::nullopt;
  PointerTrigger trigger;
  // pointerIndex has to be non-negative, because it becomes unsigned here.
  trigger.prehistory = static_cast<std::uint32_t>(pointerIndex);
  if (softSync) {
    trigger.threshold = std::clamp(ViewYToSample(65536, ranges, syncOffset, shift, pointerY), -32768, 32767);
    trigger.thresholdSet = true;
  } else if (hasInitMemory) {
    // Multiplying first keeps the fraction until the final truncation: in a block of 1024, sample
    // 512 gives 8 and sample 511 gives 7. The 32-bit product holds for indexes below 2^28.
    trigger.prehistory = trigger.prehistory * 16u / bufferSize;
    // The pointer can be above or below the range of the samples, so the level is limited to what
    // a signed 8-bit value can hold.
    trigger.threshold = std::clamp(ViewYToSample(256, ranges, syncOffset, shift, pointerY), -128, 127);
    trigger.thresholdSet = true;
  }
  return trigger;
}

double MarkerSampleY(int raw, int yScaleItem, int dataBits, double fullScale, std::uint32_t gain) {
  // Scales a 16-bit sample down to the board's resolution: with 12 data bits, raw 16384 reads
  // 16384 * 4096 / 65536 = 1024.
  if (yScaleItem == 0) return raw * std::ldexp(1.0, dataBits) / 65536.0;
  // Volts and millivolts share this line, so the unit comes from fullScale. Raw 16384 with a full
  // scale of 5 and a gain of 2 gives 1.25.
  return raw * fullScale / 32768.0 / (gain == 0 ? 1.0 : static_cast<double>(gain));
}

std::string MarkerNumber(double value) {
  if (value == 0.0) value = 0.0;  // no "-0.0000"
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '.', win32::DecimalSeparator());  // the user's separator
  return shown;
}

std::array<std::string, 9> MarkerRows(const std::optional<MarkerPoint>& m1, const std::optional<MarkerPoint>& m2) {
  std::array<std::string, 9> rows;
  // Rows that are not filled below keep this text, which is also how a division that is skipped
  // shows up.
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
    // This row drops the sign and needs just a non-zero difference, while the two ratios below
    // require more than 1e-9. Points (1, 2) and (3, 8) give 2, 0.5, 6, 3 and 0.3333 in rows 4 to
    // 8.
    if (std::fabs(dx) > 0.0) rows[5] = MarkerNumber(std::fabs(1.0 / dx));
    rows[6] = MarkerNumber(dy);
    if (std::fabs(dx) > 1e-9) rows[7] = MarkerNumber(dy / dx);
    if (std::fabs(dy) > 1e-9) rows[8] = MarkerNumber(dx / dy);
  }
  return rows;
}

}  // namespace vandrel

namespace vandrel {

namespace {

// Length of the per-channel arrays a TimeMarkerView points to, and so the limit for indexes into
// them.
constexpr int kChannelSlots = 32;

// Puts the shapes of the chosen marker types on copies, so the flags in the caller's records stay
// as they were.
std::vector<LupexMarker> MarkerCopies(const std::array<LupexMarker, 4>& records, int marker1Type, int marker2Type) {
  const std::array<int, 4> shapes = GetMarkerShapes(marker1Type, marker2Type);
  std::vector<LupexMarker> list(records.begin(), records.end());
  for (std::size_t i = 0; i < 4; ++i) list[i].flags = static_cast<DWORD>(shapes[i]);
  return list;
}

// A missing array or an index outside the slots, such as a sync channel of -1, counts as 0.
double Slot(const double* values, int index) {
  return values != nullptr && index >= 0 && index < kChannelSlots ? values[index] : 0.0;
}

// With nothing drawn there is no scale to convert an index with, so the left edge stands in.
float ViewXAt(int index, const TimeMarkerView& v) {
  return v.drawnPoints != 0 ? IndexToViewX(index, v.drawnPoints, v.firstSample, v.ranges) : v.ranges.x0;
}

// Turns the pair starting at `first` into a free marker, whose position and channel words carry
// float bits instead of a sample and a channel number. Both records move, or the overlay would
// come apart. A sample of -1 withdraws the marker: it goes to `outside` in this list and `placed`
// is cleared, so later calls return at once.
void PlaceFree(std::vector<LupexMarker>& list, std::size_t first, FreeMarkerPoint& point, int sample, float outside) {
  if (point.placed == 0) return;
  for (std::size_t i = first; i < first + 2; ++i) {
    list[i].flags |= LUPEX_MARKER_FREE;
    list[i].position = FloatWord(point.x);
    list[i].channel = FloatWord(point.y);
  }
  if (sample == -1) {
    list[first].position = list[first + 1].position = FloatWord(outside);
    point.placed = 0;
  }
}

}  // namespace

// Copies the bits without converting the number: 1.0f becomes 0x3F800000.
DWORD FloatWord(float value) { return std::bit_cast<DWORD>(value); }
float WordFloat(DWORD word) { return std::bit_cast<float>(word); }

std::string GeneralNumber(double value) {
  char text[64];
  // to_chars ignores the locale and writes a point, which the replacement below relies on. Fifteen
  // digits with sign, point and exponent fit well inside 64 characters, so the result needs no
  // error check.
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  std::string shown(text, r.ptr);
  std::replace(shown.begin(), shown.end(), '.', win32::DecimalSeparator());
  return shown;
}

std::array<LupexMarker, 4> InitialMarkerRecords() {
  constexpr DWORD hollow = 0x80000000u;
  constexpr DWORD none = 0xFFFFFFFFu;  // position -1: not put yet
  // The colours have red in the low byte, which makes the first marker green and the second red.
  return {{{LUPEX_SHAPE_PLUS, 0x00FF00, hollow, none, 0},
           {LUPEX_SHAPE_CIRCLE, 0x00FF00, hollow, none, 0},
           {LUPEX_SHAPE_PLUS, 0x0000FF, hollow, none, 0},
           {LUPEX_SHAPE_CIRCLE, 0x0000FF, hollow, none, 0}}};
}

// Starts without flags. TimeMarkerList updates its position and channel alone, so the flags are
// the caller's to set.
LupexMarker InitialTriggerMarker() { return {0, 0x00C0FF, 0, 0, 0}; }

std::vector<LupexMarker> TimeMarkerList(const TimeMarkerView& v, std::array<LupexMarker, 4>& records,
                                        LupexMarker& trigger, FreeMarkerPoint& free1, FreeMarkerPoint& free2) {
  const std::array<int, 2> samples = {v.marker1Sample, v.marker2Sample};
  for (std::size_t m = 0; m < 2; ++m) {
    const MarkerSnapping& snap = v.snap[m];
    const auto snapTo = snap.toMaximum ? SnapToMax16 : SnapToMin16;
    // The search starts from the view's marker sample, not from the position stored last time, so
    // repeated calls do not make the marker creep along the trace. An unset sample of -1 comes
    // back as -1.
    const int position = snapTo(v.data, v.drawPoints, 1, snap.width, samples[m],
                                static_cast<int>(records[2 * m].channel), v.drawChannels);
    records[2 * m].position = records[2 * m + 1].position = static_cast<DWORD>(position);
  }
  // The copies are taken after snapping, so they carry the new positions.
  std::vector<LupexMarker> list = MarkerCopies(records, v.marker1Type, v.marker2Type);
  const int selected = std::clamp(v.selectedChannels, 0, kChannelSlots);
  for (int i = 0; i < selected; ++i) {
    const double offset = Slot(v.channelOffsets, i);
    // A channel with neither an offset nor a shift gets no zero line.
    if (offset == 0.0 && v.verticalShift == 0) continue;
    const float y = SampleToViewY(0, 65536, static_cast<float>(offset), -v.verticalShift, v.ranges);
    list.push_back({kZeroLineFlags, v.drawnColours != nullptr ? v.drawnColours[i] : 0, 0, 0, FloatWord(y)});
  }
  if (v.softSync && v.hardwareSync && v.softSyncMode > 0) {
    const int channels = std::clamp(v.deviceChannels, 0, kChannelSlots);
    for (int i = 0; i < channels; ++i) {
      // The other channels show the common threshold at their own offsets. The synchronisation
      // channel is left out because the trigger marker added below takes its offset.
      if (i == v.syncChannel) continue;
      const float y =
          SampleToViewY(v.threshold, 65536, static_cast<float>(Slot(v.channelLevels, i)), -v.verticalShift, v.ranges);
      list.push_back({kLevelMarkFlags, v.channelColours != nullptr ? v.channelColours[i] : 0, 0,
                      FloatWord(ViewXAt(v.prehistory, v)), FloatWord(y)});
    }
  }
  if (v.hardwareSync) {
    const float offset = static_cast<float>(Slot(v.channelLevels, v.syncChannel));
    std::optional<std::pair<int, float>> at;
    // The threshold is in 16-bit units under software synchronisation and in 8-bit units for
    // on-board memory, hence 65536 here and 256 below. Software synchronisation wins when both
    // apply.
    if (v.softSync)
      at.emplace(v.prehistory, SampleToViewY(v.threshold, 65536, offset, -v.verticalShift, v.ranges));
    else if (v.hasInitMemory)
      at.emplace(v.triggerSample, SampleToViewY(v.threshold, 256, offset, -v.verticalShift, v.ranges));
    // When neither case applies, or nothing has been drawn, the trigger marker is still listed but
    // keeps its previous place.
    if (at && v.drawnPoints != 0) {
      trigger.position = FloatWord(ViewXAt(at->first, v));
      trigger.channel = FloatWord(at->second);
    }
    list.push_back(trigger);
  }
  list.push_back(LupexMarker{0, 0, 0, 0, 0});
  // Runs on the finished list and touches just its first four entries, so the caller's records
  // keep their sample positions.
  if (!v.snapToChannel) {
    PlaceFree(list, 0, free1, v.marker1Sample, 2.0f * v.ranges.x1);
    PlaceFree(list, 2, free2, v.marker2Sample, 2.0f * v.ranges.x1);
  }
  return list;
}

std::vector<LupexMarker> SpectrumMarkerList(const float* spectrum, int bins, int channels,
                                            const std::array<LupexMarker, 4>& records,
                                            const std::array<int, 2>& markerSamples,
                                            const std::array<MarkerSnapping, 2>& snap, int marker1Type,
                                            int marker2Type) {
  // The records are not written, so the snapped bin has to be read from the returned list.
  std::vector<LupexMarker> list = MarkerCopies(records, marker1Type, marker2Type);
  for (std::size_t m = 0; m < 2; ++m) {
    const auto snapTo = snap[m].toMaximum ? SnapToMaxFloat : SnapToMinFloat;
    const int position = snapTo(spectrum, bins, 1, snap[m].width, markerSamples[m],
                                static_cast<int>(list[2 * m].channel), channels);
    list[2 * m].position = list[2 * m + 1].position = static_cast<DWORD>(position);
  }
  list.push_back(LupexMarker{0, 0, 0, 0, 0});
  return list;
}

std::optional<MarkerPoint> TimeMarkerPoint(const std::int16_t* data, const LupexMarker& record, int channels,
                                           int drawnPoints, int firstSample, const PlotRanges& ranges,
                                           const MarkerScale& scale) {
  const int p = static_cast<int>(record.position);
  const int c = static_cast<int>(record.channel);
  // A record that was never placed holds 0xFFFFFFFF, which reads as -1 and yields no point. Free
  // markers do not belong here, since their words are float bits.
  if (data == nullptr || p < 0 || p >= drawnPoints || c < 0 || c >= channels) return std::nullopt;
  const int raw = data[static_cast<std::ptrdiff_t>(p) * channels + c];
  const std::uint32_t gain = scale.gains != nullptr && c < kChannelSlots ? static_cast<std::uint32_t>(scale.gains[c]) : 1;
  return MarkerPoint{IndexToViewX(p, drawnPoints, firstSample, ranges),
                     MarkerSampleY(raw, scale.yScale, scale.dataBits, scale.fullScale, gain)};
}

std::optional<MarkerPoint> SpectrumMarkerPoint(const float* spectrum, const LupexMarker& record, int bins,
                                               int channels, const PlotRanges& r) {
  const int p = static_cast<int>(record.position);
  const int c = static_cast<int>(record.channel);
  if (spectrum == nullptr || p <= 0 || p >= bins || c < 0 || c >= channels) return std::nullopt;
  const double value = spectrum[c + static_cast<std::ptrdiff_t>(channels) * p];
  // X counts from p + 1, so the last bin falls on x1: with 512 bins over 0 to 100, bin 255 reads
  // 50. Y reverses the conversion in NearestChannelSpectrum.
  return MarkerPoint{(p + 1.0) * (r.x1 - r.x0) / bins + r.x0, (value - r.s0) * (r.y1 - r.y0) / (r.s1 - r.s0) + r.y0};
}

std::array<std::string, 9> AveragedMarkerRows(const std::optional<MarkerPoint>& m1,
                                              const std::optional<MarkerPoint>& m2, int averaging,
                                              MarkerAverageValues& q) {
  // Returns before touching the averages, so they keep their old values while averaging is off.
  if (averaging < 2) return MarkerRows(m1, m2);
  const float a = 1.0f / static_cast<float>(averaging);
  // With averaging over 4 blocks, an average of 2 and a new value of 6 give 0.75 * 2 + 0.25 * 6 =
  // 3. An average moves only when its row is computed, so a missing marker leaves it standing.
  const auto average = [a](float& value, double fresh) { value = (1.0f - a) * value + a * static_cast<float>(fresh); };
  std::array<std::string, 9> rows;
  rows.fill("N/A");
  if (m1) {
    average(q[0], m1->y);
    rows[0] = MarkerNumber(m1->x);
    rows[1] = MarkerNumber(q[0]);
  }
  if (m2) {
    average(q[1], m2->y);
    rows[2] = MarkerNumber(m2->x);
    rows[3] = MarkerNumber(q[1]);
  }
  if (m1 && m2) {
    const double dx = m2->x - m1->x;
    const double dy = m2->y - m1->y;
    rows[4] = MarkerNumber(dx);
    if (std::fabs(dx) > 0.0) rows[5] = MarkerNumber(std::fabs(1.0 / dx));
    average(q[2], dy);
    rows[6] = GeneralNumber(q[2]);
    if (std::fabs(dx) > 1e-9) {
      // This averages the ratio itself, so the row can differ from the quotient of the averaged
      // differences.
      average(q[3], dy / dx);
      rows[7] = MarkerNumber(q[3]);
    }
    if (std::fabs(dy) > 1e-9) {
      average(q[4], dx / dy);
      rows[8] = MarkerNumber(q[4]);
    }
  }
  return rows;
}

std::array<std::string, 9> FreeMarkerRows(const std::vector<LupexMarker>& list, bool placed1, bool placed2) {
  std::array<std::string, 9> rows;
  rows.fill("N/A");
  // Record 2 is read below, so a shorter list has nothing to show.
  if (list.size() < 3) return rows;
  // The words hold axis units only for markers that PlaceFree has set, which is why the flags
  // decide what is shown. TimeMarkerList can clear `placed`, so the flags should be taken after
  // that call.
  const double x1 = WordFloat(list[0].position), y1 = WordFloat(list[0].channel);
  const double x2 = WordFloat(list[2].position), y2 = WordFloat(list[2].channel);
  if (placed1) {
    rows[0] = MarkerNumber(x1);
    rows[1] = MarkerNumber(y1);
  }
  if (placed2) {
    rows[2] = MarkerNumber(x2);
    rows[3] = MarkerNumber(y2);
  }
  if (placed1 && placed2) {
    rows[4] = MarkerNumber(x2 - x1);
    rows[6] = MarkerNumber(y2 - y1);
    // Here an exact comparison guards the divisions, so very small differences still give a ratio.
    // With X values 5 and 3, row 5 reads -0.5 where MarkerRows would show 0.5.
    if (x1 != x2) {
      rows[5] = MarkerNumber(1.0 / (x2 - x1));
      rows[7] = MarkerNumber((y2 - y1) / (x2 - x1));
    }
    if (y1 != y2) rows[8] = MarkerNumber((x2 - x1) / (y2 - y1));
  }
  return rows;
}

}  // namespace vandrel
