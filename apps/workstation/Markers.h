// The plot's measurement markers without widgets: snapping a marker to the
// extremum near it, the channel nearest to the pointer and the rows of the
// markers window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "apps/workstation/ViewMath.h"

namespace vandrel {

// Samples in the snap window by the snap track bar's position 0..7 (0: off;
// positions outside the bar read as off).
int SnapWindowWidth(int trackBarPosition);

// The sample of channel `channel` (of `stride` interleaved ones) within
// `width` samples around `position` that holds the largest (smallest) value
// and is not exceeded by one of its `neighbourhood` samples on either side;
// the earliest one on ties. `position` unchanged when there is no data, the
// position is negative or beyond `count`, the width is not positive or the
// channel is not one of the `stride`.
int SnapToMax16(const std::int16_t* data, int count, int neighbourhood, int width, int position, int channel,
                int stride);
int SnapToMin16(const std::int16_t* data, int count, int neighbourhood, int width, int position, int channel,
                int stride);
int SnapToMaxFloat(const float* data, int count, int neighbourhood, int width, int position, int channel, int stride);
int SnapToMinFloat(const float* data, int count, int neighbourhood, int width, int position, int channel, int stride);

// The drawn channel whose trace at sample `index` is nearest to the view Y
// (the first on ties), or -1 when `index` is not a drawn sample (0 <= index <
// drawnPoints) or there is no data. The time view compares each channel's
// displayed Y as SampleToViewY places it (its offset and the shift k applied;
// `offsets` null: none); the spectrum view compares values.
int NearestChannelTime(const std::int16_t* data, int drawnPoints, int channels, int index, float y,
                       const PlotRanges& ranges, const float* offsets, int shift);
int NearestChannelSpectrum(const float* data, int drawnPoints, int channels, int index, float y,
                           const PlotRanges& ranges);

// The level and prehistory the pointer sets in the level mode. Software
// synchronisation: the prehistory is the pointer's sample and the level its
// height in 16-bit units; a board with on-board memory counts the prehistory
// in sixteenths of the buffer and the level in 8-bit units; other boards take
// only the prehistory. Nothing changes for an empty buffer.
struct PointerTrigger {
  std::uint32_t prehistory = 0;
  int threshold = 0;
  bool thresholdSet = false;
};
std::optional<PointerTrigger> TriggerFromPointer(int pointerIndex, float pointerY, bool softSync, bool hasInitMemory,
                                                 std::uint32_t bufferSize, const PlotRanges& ranges, float syncOffset,
                                                 int shift);

// Y of a marker's raw sample in the Y scale (0 LSB: raw x 2^bits / 65536;
// 1 volts, 2 millivolts: raw x full scale / 32768 / gain, a gain of 0 as 1).
double MarkerSampleY(int raw, int yScaleItem, int dataBits, double fullScale, std::uint32_t gain);

// The nine rows of the markers window: X1, Y1, X2, Y2, X2-X1, 1/(X2-X1),
// Y2-Y1, (Y2-Y1)/(X2-X1), (X2-X1)/(Y2-Y1); a missing marker's rows and the
// differences without both markers read "N/A".
struct MarkerPoint {
  double x = 0.0;
  double y = 0.0;
};
std::array<std::string, 9> MarkerRows(const std::optional<MarkerPoint>& m1, const std::optional<MarkerPoint>& m2);
// A number as the rows show it: four decimals, at least one integer digit.
std::string MarkerNumber(double value);

}  // namespace vandrel
