// The main window's slider as numbers: its scale (logarithmic or linear),
// the value of a position, the position of a value and the position under a
// click.
#pragma once

namespace generator {

struct SliderScale {
  // The value of one step (linear) or the scale factor (logarithmic).
  long double step = 0;
  // The value at position 0 of a linear scale.
  double origin = 0;
  bool logScale = true;
  // The track bar's range.
  int min = 0;
  int max = 200;
};

// Positions of a logarithmic scale over [0, max].
inline constexpr int kLogSliderPositions = 200;
// Positions of a linear scale.
inline constexpr int kLinearSliderPositions = 2147483646;

// A logarithmic scale whose last position gives `max`, starting at the
// position of `min`.
SliderScale LogSliderScale(double max, double min);
// The truncated position of v on a logarithmic scale of factor `step`
// (0 when step is 0 or v is not above 0).
int LogPosition(double v, long double step);

// The value of position p: the scale's formula, capped at 1e8 before the
// origin is added, then snapped to a nearby whole digit (CNum::SnapToDigit,
// with the sign kept).
double SliderValueAt(const SliderScale& scale, int position);
// The position of v, truncated toward zero, within the track bar's range;
// 0 when the step is 0.
int SliderPositionOf(const SliderScale& scale, double v);
// The position under a click at x (client coordinates) on a bar of `width`
// pixels: 12-pixel margins at each end give the ends, in between the
// position is proportional and taken to the nearer whole number (the lower
// one on a tie).
int SliderPositionAtPixel(int x, int width, int min, int max);

}  // namespace generator
