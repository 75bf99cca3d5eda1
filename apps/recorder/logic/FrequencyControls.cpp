/*
 * Converts between bar positions and frequencies and keeps a short list of rates, holding no state
 * of its own. Since positions are cut to whole steps, a frequency between two steps above the
 * minimum comes back from BarFrequency lower than it was typed.
 */
#include "apps/recorder/logic/FrequencyControls.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace strommel {

namespace {

constexpr std::size_t kUserFrequencies = 7;

}  // namespace

double FrequencyStep(double minFrequency, double maxFrequency) { return (maxFrequency - minFrequency) * 0.00001; }

double BarFrequency(int position, double minFrequency, double maxFrequency, int barMinimum) {
  if (position > 0) return minFrequency + (maxFrequency - minFrequency) * 0.00001 * position;
  if (position == 0 || barMinimum == 0) return minFrequency;
  // With a minimum of 1000 and barMinimum -50000, position -50000 gives 1000 - 999 = 1 and -25000
  // gives 500.5.
  return minFrequency - position * (minFrequency - 0.001 * minFrequency) / barMinimum;
}

int BarPosition(double frequency, double minFrequency, double maxFrequency) {
  const double step = FrequencyStep(minFrequency, maxFrequency);
  // Equal limits make the step 0, and dividing by it would give no usable position.
  if (step == 0.0) return 0;
  const double position = std::trunc((frequency - minFrequency) / step);
  // The bar clamps it to its range; keep it within an int.
  return static_cast<int>(std::clamp(position, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

bool AddUserFrequency(std::vector<double>& frequencies, double frequency) {
  if (std::find(frequencies.begin(), frequencies.end(), frequency) != frequencies.end()) return false;
  frequencies.insert(frequencies.begin(), frequency);
  if (frequencies.size() > kUserFrequencies) frequencies.resize(kUserFrequencies);
  return true;
}

}  // namespace strommel
