/*
 * Converts between slider positions and values. On a logarithmic scale position p stands for step
 * * (SliderBase^p - 1), on a linear one for origin + step * p, and the inverse functions solve
 * these for p. Truncated then keeps the result within its range.
 */
#include "apps/generator/logic/SliderScale.h"

#include <cmath>

#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/GeneratorConstants.h"

namespace generator {

namespace {
int Truncated(long double p, int min, int max) {
  // The range is checked before the cast, because converting NaN or a value too large for int is
  // undefined.
  if (std::isnan(p)) return min;
  if (p >= max) return max;
  if (p <= min) return min;
  return static_cast<int>(std::trunc(p));
}
}  // namespace

SliderScale LogSliderScale(double max, double min) {
  SliderScale s;
  s.logScale = true;
  s.origin = 0;
  s.step = max / (std::pow(static_cast<long double>(SliderBase), kLogSliderPositions) - 1);
  s.min = LogPosition(min, s.step);
  s.max = kLogSliderPositions;
  return s;
}

int LogPosition(double v, long double step) {
  if (step == 0 || !(v > 0)) return 0;
  const long double p = std::log(v / step + 1) / std::log(static_cast<long double>(SliderBase));
  return Truncated(p, 0, kLinearSliderPositions);
}

double SliderValueAt(const SliderScale& scale, int position) {
  const long double u =
      scale.logScale ? std::pow(static_cast<long double>(SliderBase), position) - 1 : static_cast<long double>(position);
  double v = static_cast<double>(scale.step * u);
  if (v > 99999999.9) v = 1e8;
  v += scale.origin;
  return v >= 0 ? CNum::SnapToDigit(v) : -CNum::SnapToDigit(-v);
}

int SliderPositionOf(const SliderScale& scale, double v) {
  if (scale.step == 0) return 0;
  const long double p = scale.logScale
                            ? std::log(v / scale.step + 1) / std::log(static_cast<long double>(SliderBase))
                            : (v - scale.origin) / scale.step;
  return Truncated(p, scale.min, scale.max);
}

int SliderPositionAtPixel(int x, int width, int min, int max) {
  if (x < 12) return min;
  if (x > width - 12) return max;
  // Past the two margin checks only width 24 with x = 12 gets here, and it would divide by zero.
  if (width - 24 <= 0) return min;
  // With width 224 and range 0..200, x = 112 gives 100 * 200 / 200 = 100.
  const long double p = static_cast<long double>(x - 12) * (static_cast<long double>(max) - min) / (width - 24) + min;
  return static_cast<int>(std::ceil(p - 0.5L));
}

}  // namespace generator
