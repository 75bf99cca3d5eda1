// The arithmetic of the measuring panel's frequency controls: the bar of a
// board without a rate list and the user's own list of rates.
#pragma once

#include <vector>

namespace strommel {

// One step of the frequency bar: a hundred-thousandth of the board's range.
double FrequencyStep(double minFrequency, double maxFrequency);

// The frequency a bar position stands for. Positions above 0 go from the
// minimum up in steps; 0 is the minimum; below 0 (automatic cut, where the
// bar starts at barMinimum, -50000) the minimum is divided down so that the
// bar's first position stands for a thousandth of it.
double BarFrequency(int position, double minFrequency, double maxFrequency, int barMinimum);

// The bar position of a frequency typed into the box (truncated toward 0).
int BarPosition(double frequency, double minFrequency, double maxFrequency);

// Adds a rate to the user's list (newest first, at most 7 rates, none twice);
// false when it was there already.
bool AddUserFrequency(std::vector<double>& frequencies, double frequency);

}  // namespace strommel
