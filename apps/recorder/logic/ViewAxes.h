// The live view's axes as the program-settings panel sets them: the frames
// the X width stands for in its unit, the width shown back in that unit, and
// the Y range in the chosen unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace strommel {

// X units: the tags of the X-axis menu.
enum AxisXUnit : int { kAxisSamples = 0, kAxisMicroseconds, kAxisMilliseconds, kAxisSeconds, kAxisMinutes, kAxisHours };
// Y units: the tags of the Y-axis menu.
enum AxisYUnit : int { kAxisVolts = 0, kAxisMillivolts, kAxisMicrovolts, kAxisCodes };

// The frames an X width of `x` in `unit` covers at `frequency` frames a
// second, truncated; at least 1 (also for a width that is not finite or too
// large to count, which gives the largest count).
std::uint32_t AxisFrames(double x, int unit, double frequency);
// `frames` in `unit`: whole frames for samples, otherwise the time in the
// general format with 5 significant digits.
std::string AxisXText(std::uint32_t frames, int unit, double frequency);

struct AxisYRange {
  double top = 0.0;
  double bottom = 0.0;
  // What the board's code span is multiplied by for the traces to match
  // the labels: a typed top over the automatic one, otherwise 1.
  double codeScale = 1.0;
};
// The Y range: automatic ranges follow the input range divided by the
// smallest gain in use; typed ones take `typed` (the input range in the unit
// when it is not a number), and the codes drawn over them are scaled to the
// same share of the automatic range. ADC codes: maxCode - 1 (automatic) or
// maxCode at the top, minCode at the bottom.
AxisYRange AxisYRangeOf(int unit, bool automatic, std::optional<double> typed, double inputRange, int smallestGain,
                        int maxCode, int minCode);

}  // namespace strommel
