// The arithmetic of the parameter check: the automatic cut search, the cut
// factor a user typed, and the data rate that is compared with the disk.
#pragma once

#include <functional>
#include <optional>

namespace strommel {

struct CutChoice {
  int factor;        // K
  double frequency;  // the rate the driver set for K × f
};

// Asks `probe` (the rate asked -> the rate the driver leaves) for k × f with
// k = 1..1000 and keeps the k whose rate divided by k lies nearest to f;
// equal distances keep the smaller k. When none comes nearer than
// `maxFrequency`, K = 1 and the rate is f.
CutChoice AutomaticCut(double f, double maxFrequency, const std::function<double(double)>& probe);

// The cut factor shown for a typed one: below 2 gives 1, above 1000 gives
// 1000, a text that is not a number counts as 2.
int CutFactor(std::optional<int> typed);

// The data rate in bytes per second of r frames per second (each channel
// sampled at r) on a board with synchronous channels, else of r samples per
// second over all channels.
double DataRate(double r, int channels, bool synchroChannels, int sampleSize);
// The data rate in units of 2^20 bytes per second of r frames (or samples,
// for a board without synchronous channels) per second.
double DataRateMiB(double r, int channels, bool synchroChannels, int sampleSize);

}  // namespace strommel
