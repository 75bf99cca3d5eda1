// The arithmetic and texts of the plot's paint: the time view's axis spans
// and unit texts, the frame-rate figures, the hardware trigger's sample and
// the info view (the measurement blocks of each channel, where they go and
// what they say). No drawing: the main window's paint takes these and hands
// them to the display object and the canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/workstation/logic/BlockProcessing.h"
#include "apps/workstation/logic/ViewMath.h"
#include "platform/win32/WinTypes.h"

namespace vandrel {

// The X and Y scale groups of the settings window.
inline constexpr int kXSamples = 0;
inline constexpr int kXTime = 1;
inline constexpr int kYCodes = 0;
inline constexpr int kYVolts = 1;
inline constexpr int kYMillivolts = 2;

// The time view's ranges and corner texts.
struct TimeAxes {
  PlotRanges ranges;
  std::string xUnit;  // corner text 1
  std::string yUnit;  // corner text 2
};
struct TimeAxesInput {
  int points = 0;           // DrawPoints
  double rate = 1000.0;     // the base mode's sampling rate, Hz
  int frequencyMode = 0;
  int xScale = kXSamples;
  int yScale = kYCodes;
  int dataBits = 16;
  float inputRange = 1.0f;  // volts
  float yFullScale = 1.0f;
  const std::uint32_t* gains = nullptr;  // 32 gain factors; 0 divides as 1
  int displayChannel = 0;   // valid 0..31
  int verticalShift = 0;
  int language = 0;
};
TimeAxes TimeViewAxes(const TimeAxesInput& in);

// The X span of a block in time: x = points / rate (halved in double mode,
// quartered in quadro mode), multiplied by 1000 while it is at most 9 and
// fewer than three times; k the number of multiplications.
float TimeSpan(int points, double rate, int frequencyMode, int* k);
std::string TimeUnit(int k, int language);

// Software synchronisation draws channel by channel (all together or all
// separately): each pass hides every drawn colour but one with bit 31, and
// draws only when the channels' points fit the draw buffer.
inline constexpr COLORREF kHiddenColour = 0x80000000u;
void ShowOnly(std::vector<COLORREF>& colours, std::size_t shown);
void ShowAll(std::vector<COLORREF>& colours);
bool FitsDrawBuffer(int channels, int points, std::uint64_t capacity);

// The frame-rate figures, updated once every ten fetched blocks.
struct FrameRate {
  int frameCount = 0;       // blocks fetched since the last update
  std::uint32_t drawTimeSum = 0;
  std::uint32_t fpsTick = 0;
  double framesPerSecond = 0.0;
  double drawTime = 0.0;    // ms per frame
  int averaging = 1;        // FrameAveraging

  // One paint from `start` to `now` (tick counts): true when the figures
  // were updated (the status text is then shown again).
  bool Painted(std::uint32_t start, std::uint32_t now);
};
// "12.50 fps; 03.20 ms/f" with "; exp.avg. = 5 times" when averaging.
std::string FpsText(const FrameRate& rate, char decimalSeparator);

// The hardware trigger's sample: the device's gathering data size when its
// query answered 0, else prehistory x (p / 16) with p the first power of two
// from 1024 up that is not below the block size.
std::uint32_t TriggerSampleFrom(bool queryOk, std::uint32_t answer, std::uint32_t bufferSize, std::uint32_t prehistory);

// The info view. Texts are UTF-8; the numbers use the user's decimal
// separator.
struct InfoContent {
  std::array<bool, 5> parameters{};  // minimum, maximum, mean, AC RMS, RMS
  bool metricsShown = false;         // spectrum view with the metrics on
  int yScale = kYCodes;
  int dataBits = 16;
  float inputRange = 1.0f;
  int language = 0;
  char decimalSeparator = '.';
  int checkedCount() const;
};
// Lines of a channel block: the metric lines (6) when shown, the checked
// parameters and two more.
int InfoBlockLines(const InfoContent& c);
// 2 / 65536 x half the Y span (2^(bits-1), 1000 x range in mV, range in V).
double InfoScale(const InfoContent& c);
// The lines of channel j's block, label and value each; `gain` divides the
// scale in volts and millivolts (0 as 1).
std::vector<std::string> ChannelInfoLines(const InfoContent& c, int channel, const ChannelStats& stats, double scale,
                                          std::uint32_t gain);
// " ####0.000" for values from 0 up, "####0.000" below 0.
std::string InfoNumber(double value, char decimalSeparator);

// Where the blocks go. On the plot they start at (left + 70, top + 30) of the
// area and wrap into rows by the area's width and stop at its bottom (none
// when one block does not fit); in the parameter window they wrap after
// `columns` blocks. `channels` lists the channels in drawing order.
struct InfoPlace {
  int channel = 0;
  int x = 0;
  int y = 0;
};
std::vector<InfoPlace> PlaceInfoBlocks(const RECT& area, const std::vector<int>& channels, int blockWidth,
                                       int blockHeight, int columns, bool inWindow);
// The parameter window's picture size for `blocks` blocks in `columns`
// columns (columns below 1 count as 1).
RECT MeasureInfoArea(int blocks, int columns, int blockWidth, int lineHeight, int lines);

}  // namespace vandrel
