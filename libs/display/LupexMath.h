// Number arithmetic of the display libraries: rounding, the rounded grid
// step, scale number texts and the range rules. Free of any drawing.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace lupex {

// Nearest integer; halves go to the even neighbour. Values beyond the int
// range give its ends, NaN gives 0. Inline: traces round two values a column.
inline int RoundToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  // The floor without a library call: truncate, then step down for negative fractions.
  // Written without branches: the fractions of drawn values fall either way.
  long long whole = static_cast<long long>(v);
  whole -= static_cast<double>(whole) > v;
  const double fraction = v - static_cast<double>(whole);
  whole += (fraction > 0.5) | ((fraction == 0.5) & static_cast<bool>(whole & 1));
  return static_cast<int>(std::clamp<long long>(whole, INT_MIN, INT_MAX));
}

struct NiceStep {
  double start = 0;
  double step = 0;  // negative when hi < lo
  int count = 0;
};

// A start, step and count of "round" grid values between lo and hi for about
// n lines.
NiceStep NiceGridStep(double lo, double hi, int n);

// Largest number of characters a scale number may have.
constexpr int kMaxDigits = 29;

// Number width of a pane: the object's digits or the width the Y range needs
// (one more for a sign), clamped to 2..29.
int NumberDigits(float y0, float y1, int objectDigits);

// Text of a scale value: with decimals "%.2f" above 100, "%.3f" above 10,
// else "%.4f", without trailing zeros; without decimals "%.f". Cut to
// `digits` characters. Never depends on the process locale.
std::string FormatScaleNumber(double v, bool decimals, int digits);

// "%.<precision>f" without regard to the locale, whatever the magnitude.
std::string FormatFixed(double v, int precision);

// The pointer cursor's readout "X=%.2f, Y=%.2f".
std::string FormatCursorText(double x, double y);

// Replaces all three pairs of the six ranges by -1, 1 when any pair has equal
// ends or any value is not finite. Returns true when it replaced them.
bool SanitizeRanges(float ranges[6]);

}  // namespace lupex
