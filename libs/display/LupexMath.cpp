/*
 * Turns value ranges into grid steps, label widths and number texts, and repairs ranges that
 * cannot be drawn. A rounded grid starts from NiceGridStep, whose values a caller then prints.
 * FormatFixed does the printing for both the scale and the cursor texts. The functions keep no
 * state between calls, and the int conversions go through RoundToInt, which saturates.
 */
#include "libs/display/LupexMath.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace lupex {

// Starts from a power of ten near the length and scales it by how m compares with n. For 0 to 7
// and n = 4, unit is 1 and m is 7, so step 1 gives count 7; that exceeds 4, so step becomes 2 and
// count 3: 0, 2, 4, 6.
NiceStep NiceGridStep(double lo, double hi, int n) {
  if (n < 1) n = 1;
  NiceStep result;
  const double d = hi - lo;
  const double length = std::fabs(d);
  const bool negative = d < 0;
  if (!(length > 0) || !std::isfinite(length)) return result;

  const double p = std::trunc(std::log10(length));
  const double unit = std::pow(10.0, p);
  // The exponent is truncated towards zero, so lengths below 1 can round to 0: 0.03 has unit 0.1
  // and ratio 0.3. At least 1 keeps n / m from dividing by zero.
  const int m = std::max(1, RoundToInt(length / unit));

  double step = unit;
  if (m >= n) {
    switch (m / n) {
      case 0: case 1: step = unit; break;
      case 2: step = 2 * unit; break;
      case 3: case 4: step = 4 * unit; break;
      case 5: step = 5 * unit; break;
      default: step = 10 * unit; break;
    }
  } else if (m <= n - n / 4) {
    switch (n / m) {
      case 0: case 1: step = unit; break;
      case 2: step = unit / 2; break;
      case 3: case 4: step = unit / 4; break;
      case 5: step = unit / 5; break;
      default: step = unit / 10; break;
    }
  }

  int count = RoundToInt(length / step);
  if (negative && count < INT_MAX) ++count;
  if (count > n) {
    step *= 2;
    count /= 2;
  }
  // Finite ranges give a dozen values at most; keep any rounding surprise bounded.
  result.count = std::clamp(count, 0, 2 * n + 16);
  result.start = std::ceil(lo / step) * step;
  result.step = negative ? -step : step;
  return result;
}

int NumberDigits(float y0, float y1, int objectDigits) {
  const int sign = (y0 < 0 || y1 < 0) ? 2 : 1;
  const double span = std::fabs(static_cast<double>(y1) - static_cast<double>(y0));
  // Added in 64 bits because RoundToInt may return INT_MAX. For -1000 to 1000, log10(2000) rounds
  // to 3 and the sign adds 2, giving 5.
  const long long wanted = static_cast<long long>(RoundToInt(std::log10(span))) + sign;
  const long long digits = std::max<long long>(objectDigits, wanted);
  return static_cast<int>(std::clamp<long long>(digits, 2, kMaxDigits));
}

std::string FormatFixed(double v, int precision) {
  // The longest fixed text of a double: sign, 309 digits, point and the decimals.
  char buffer[320 + 32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}

std::string FormatScaleNumber(double v, bool decimals, int digits) {
  std::string text;
  if (decimals) {
    const double magnitude = std::fabs(v);
    text = FormatFixed(v, magnitude > 100 ? 2 : magnitude > 10 ? 3 : 4);
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      if (!text.empty() && text.back() == '.') text.pop_back();
    }
  } else {
    text = FormatFixed(v, 0);
  }
  if (digits < 0) digits = 0;
  // Cut after stripping, unlike FormatCutNumber.
  if (text.size() > static_cast<std::size_t>(digits)) text.resize(static_cast<std::size_t>(digits));
  return text;
}

std::string FormatCursorText(double x, double y) {
  return "X=" + FormatFixed(x, 2) + ", Y=" + FormatFixed(y, 2);
}

bool SanitizeRanges(float ranges[6]) {
  bool replace = false;
  for (int i = 0; i < 6; ++i) replace = replace || !std::isfinite(ranges[i]);
  for (int i = 0; i < 6; i += 2) replace = replace || ranges[i] == ranges[i + 1];
  if (!replace) return false;
  for (int i = 0; i < 6; i += 2) {
    ranges[i] = -1.0f;
    ranges[i + 1] = 1.0f;
  }
  return true;
}

}  // namespace lupex
