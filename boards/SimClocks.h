// The DAC clocks of the simulated generator boards, shared by the boards and
// the synthesis module so that both agree on what a board can play.
#pragma once

#include <cstddef>
#include <vector>

namespace simboard {

// The non-zero clocks of a list (zeros are unused entries) and each of them
// divided by 2, 4, 8, ..., kept within [minFrequency, maxFrequency] (a bound
// of 0 or less is no bound); highest first, without repeats.
std::vector<double> DividedClocks(const double* clocks, std::size_t count, double minFrequency, double maxFrequency);

// The frequency synthesizer's grid: k x 250000 / 2^(m + j) Hz for k = 200..400,
// m = 3, 2, 1, 0 and j = 0..clockCount - 2 (j = 0 alone with one clock), in
// that walking order (k outer, j inner). Empty without clocks.
std::vector<double> SynthesizerGrid(std::size_t clockCount);

// The candidate nearest to x; the first one at the least distance. 0 for an
// empty list.
double Nearest(const std::vector<double>& candidates, double x);

}  // namespace simboard
