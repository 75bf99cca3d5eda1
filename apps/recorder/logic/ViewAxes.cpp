/*
 * Translates the live view's axis settings between the user's units and the frames or codes that
 * are drawn. The X width goes to a frame count and back through one table of unit lengths. The Y
 * range yields both the labels and the factor that keeps the traces in step with them.
 */
#include "apps/recorder/logic/ViewAxes.h"

#include <cmath>

#include "apps/common/languages/NumberTexts.h"

namespace strommel {

namespace {

// Seconds of one unit of the X value (samples: none).
constexpr double kUnitSeconds[] = {0.0, 0.000001, 0.001, 1.0, 60.0, 3600.0};
constexpr double kUnitScale[] = {1.0, 1000.0, 1000000.0};

int XUnit(int unit) { return unit >= kAxisSamples && unit <= kAxisHours ? unit : kAxisSamples; }

}  // namespace

std::uint32_t AxisFrames(double x, int unit, double frequency) {
  const int u = XUnit(unit);
  // 250 milliseconds at 10000 frames a second give 250 × 10000 × 0.001 = 2500 frames.
  const double frames = std::trunc(u == kAxisSamples ? x : x * frequency * kUnitSeconds[u]);
  if (std::isnan(frames) || frames < 1.0) return 1;
  // Catches infinity too, before a cast that would be undefined for it.
  if (frames >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(frames);
}

std::string AxisXText(std::uint32_t frames, int unit, double frequency) {
  const int u = XUnit(unit);
  if (u == kAxisSamples) return std::to_string(frames);
  return languages::GeneralNumberText(frames / (frequency * kUnitSeconds[u]), 5);
}

AxisYRange AxisYRangeOf(int unit, bool automatic, std::optional<double> typed, double inputRange, int smallestGain,
                        int maxCode, int minCode) {
  if (unit == kAxisCodes) return {automatic ? maxCode - 1.0 : static_cast<double>(maxCode), static_cast<double>(minCode)};
  const double scale = unit >= kAxisVolts && unit <= kAxisMicrovolts ? kUnitScale[unit] : 1.0;
  const double full = inputRange * scale;
  const double automaticTop = full / (smallestGain > 0 ? smallestGain : 1);
  const double top = automatic ? automaticTop : typed.value_or(full);
  // A top of 0 or less, or one that is no number, draws the codes as they are.
  const double share = top / automaticTop;
  // With a 5 V range and gain 2 the automatic top is 2.5, so a typed 1 V gives 0.4. An input range
  // of 0 makes the share infinite or NaN, and 1 is used.
  return {top, -top, top > 0.0 && std::isfinite(share) ? share : 1.0};
}

}  // namespace strommel
