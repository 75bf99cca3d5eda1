/*
 * Pure arithmetic on clock frequencies in Hz: one function halves given clocks, one walks a fixed
 * grid, one picks the closest candidate. They share no state.
 */
#include "boards/SimClocks.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace simboard {

std::vector<double> DividedClocks(const double* clocks, std::size_t count, double minFrequency, double maxFrequency) {
  std::vector<double> out;
  // At most this many halvings: a clock of 1e8 Hz reaches 0.1 Hz.
  constexpr int kMaxDivisions = 30;
  for (std::size_t i = 0; i < count; ++i) {
    const double clock = clocks[i];
    if (!(clock > 0.0) || !std::isfinite(clock)) continue;
    double f = clock;
    for (int j = 0; j <= kMaxDivisions; ++j, f /= 2.0) {
      // f only falls, so below the minimum no later halving can fit and the loop ends; above the
      // maximum a later one still may.
      if (minFrequency > 0.0 && f < minFrequency) break;
      if (maxFrequency > 0.0 && f > maxFrequency) continue;
      out.push_back(f);
    }
  }
  std::sort(out.begin(), out.end(), std::greater<>());
  // unique drops neighbours only, hence the sort before it.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<double> SynthesizerGrid(std::size_t clockCount) {
  std::vector<double> out;
  if (clockCount == 0) return out;
  const std::size_t divisions = clockCount < 2 ? 1 : clockCount - 1;
  for (int k = 200; k <= 400; ++k) {
    for (int m = 3; m >= 0; --m) {
      for (std::size_t j = 0; j < divisions; ++j) {
        // The walk starts at k = 200, m = 3, j = 0 with 50000000 / 8 = 6250000 Hz.
        out.push_back(k * 250000.0 / std::ldexp(1.0, m + static_cast<int>(j)));
      }
    }
  }
  return out;
}

double Nearest(const std::vector<double>& candidates, double x) {
  double best = 0.0;
  double distance = INFINITY;
  for (double c : candidates) {
    const double d = std::fabs(x - c);
    if (d < distance) {
      distance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace simboard
