// The plot's measurement markers without widgets: snapping a marker to the
// extremum near it, the channel nearest to the pointer and the rows of the
// markers window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/workstation/logic/ViewMath.h"
#include "libs/display/LupexTypes.h"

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
// A number in the general form (up to 15 significant digits, no fixed pattern).
std::string GeneralNumber(double value);

// ----- the marker lists handed to the display object -----

// The four records of the two markers (marker 1 A and B, marker 2 A and B),
// each marker drawn as the overlay of its two records, and the trigger
// marker, as the main window starts with them.
std::array<LupexMarker, 4> InitialMarkerRecords();
LupexMarker InitialTriggerMarker();
// The trigger marker's flags while an edge button or the level mode is on.
inline constexpr DWORD kTriggerMarkerFlags = LUPEX_MARKER_FREE | LUPEX_SHAPE_CROSSHAIR;
// The level marks of software synchronisation: free, dotted pen, cross hair.
inline constexpr DWORD kLevelMarkFlags = LUPEX_MARKER_FREE | 0x200 | LUPEX_SHAPE_CROSSHAIR;
// The zero line of a shifted channel.
inline constexpr DWORD kZeroLineFlags = LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_HLINE;

// A marker put anywhere on the plot, in axis units.
struct FreeMarkerPoint {
  float x = 0.0f;
  float y = 0.0f;
  std::uint8_t placed = 0;
};

// How a marker snaps: the window width in samples (0: off) and the extreme.
struct MarkerSnapping {
  int width = 0;
  bool toMaximum = true;
};

// What the time view's marker list is made of.
struct TimeMarkerView {
  const std::int16_t* data = nullptr;  // the draw buffer, interleaved by drawn channel
  int drawPoints = 0;                  // samples per channel in the buffer
  int drawChannels = 1;                // the buffer's stride
  int drawnPoints = 0;                 // points of the last drawing
  int firstSample = 0;
  PlotRanges ranges;
  int verticalShift = 0;
  int selectedChannels = 0;
  const double* channelOffsets = nullptr;  // 32, by drawn channel
  const COLORREF* drawnColours = nullptr;  // one per selected channel, in drawn order
  const COLORREF* channelColours = nullptr;  // 32, by device channel
  bool softSync = false;
  bool hardwareSync = false;
  int softSyncMode = 0;
  int deviceChannels = 0;
  int syncChannel = 0;
  int prehistory = 0;
  int threshold = 0;
  int triggerSample = 0;
  bool hasInitMemory = false;     // a board with on-board memory (its trigger in 8-bit units)
  const double* channelLevels = nullptr;  // 32, by device channel
  std::array<MarkerSnapping, 2> snap{};
  int marker1Type = 0;
  int marker2Type = 0;
  int marker1Sample = -1;
  int marker2Sample = -1;
  bool snapToChannel = true;  // "Snap to channel": markers sit on traces, else free markers
};

// The time view's marker list: the two markers (snapped; their records take
// the snapped positions), the zero lines of shifted channels, the level marks
// of software synchronisation, the trigger marker (whose position it
// updates) and the terminator, always last. Free markers replace the markers'
// places when they are not snapped to a channel.
std::vector<LupexMarker> TimeMarkerList(const TimeMarkerView& view, std::array<LupexMarker, 4>& records,
                                        LupexMarker& trigger, FreeMarkerPoint& free1, FreeMarkerPoint& free2);

// The spectrum view's list: the copies of the four records, snapped on the
// spectrum, and the terminator.
std::vector<LupexMarker> SpectrumMarkerList(const float* spectrum, int bins, int channels,
                                            const std::array<LupexMarker, 4>& records,
                                            const std::array<int, 2>& markerSamples,
                                            const std::array<MarkerSnapping, 2>& snap, int marker1Type,
                                            int marker2Type);

// ----- the readouts of the markers window -----

// A marker of the time view read from the data drawn for its channel: at
// record `list[index]`'s sample on its channel among `channels`; none when
// there is no data, the sample lies outside 0..drawnPoints-1 or the channel is
// not drawn.
struct MarkerScale {
  int yScale = 0;  // 0 LSB, 1 volts, 2 millivolts
  int dataBits = 16;
  double fullScale = 1.0;
  const std::int32_t* gains = nullptr;  // 32; a gain of 0 divides as 1
};
std::optional<MarkerPoint> TimeMarkerPoint(const std::int16_t* data, const LupexMarker& record, int channels,
                                           int drawnPoints, int firstSample, const PlotRanges& ranges,
                                           const MarkerScale& scale);
// A spectrum marker: bin 0 and bins beyond the spectrum do not count.
std::optional<MarkerPoint> SpectrumMarkerPoint(const float* spectrum, const LupexMarker& record, int bins,
                                               int channels, const PlotRanges& ranges);

// The running averages of the time view's readout: Y1, Y2, Y2-Y1,
// (Y2-Y1)/(X2-X1), (X2-X1)/(Y2-Y1).
using MarkerAverageValues = std::array<float, 5>;
// The rows with averaging over `averaging` blocks (below 2: none, the plain
// rows); the averages move by 1/averaging toward each new value.
std::array<std::string, 9> AveragedMarkerRows(const std::optional<MarkerPoint>& m1,
                                              const std::optional<MarkerPoint>& m2, int averaging,
                                              MarkerAverageValues& averages);
// The rows of free markers: the X and Y floats of list records 0 and 2 for
// the placed ones; 1/(X2-X1) keeps its sign.
std::array<std::string, 9> FreeMarkerRows(const std::vector<LupexMarker>& list, bool placed1, bool placed2);

// Float bits in a marker word and back.
DWORD FloatWord(float value);
float WordFloat(DWORD word);

}  // namespace vandrel
