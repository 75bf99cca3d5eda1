/*
 * Plain arithmetic on the arguments; the cut search alone reaches outside, calling its probe a
 * thousand times in rising k.
 */
#include "apps/recorder/logic/ParameterCheck.h"

#include <cmath>

namespace strommel {

CutChoice AutomaticCut(double f, double maxFrequency, const std::function<double(double)>& probe) {
  CutChoice choice{1, f};
  double best = maxFrequency;
  for (int k = 1; k <= 1000; ++k) {
    const double set = probe(k * f);
    // With f = 1000, an answer of 990 at k = 1 is off by 10 and 1998 at k = 2 by only 1, so factor
    // 2 replaces 1.
    const double distance = std::fabs(f - set / k);
    if (distance < best) {
      best = distance;
      choice = {k, set};
    }
  }
  return choice;
}

int CutFactor(std::optional<int> typed) {
  if (!typed) return 2;
  if (*typed < 2) return 1;
  if (*typed > 1000) return 1000;
  return *typed;
}

double DataRate(double r, int channels, bool synchroChannels, int sampleSize) {
  double q = r;
  if (synchroChannels) q *= channels;
  return q * sampleSize;
}

double DataRateMiB(double r, int channels, bool synchroChannels, int sampleSize) {
  return DataRate(r, channels, synchroChannels, sampleSize) * (1.0 / 1048576.0);
}

}  // namespace strommel
