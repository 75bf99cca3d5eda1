// Measures of a sampled signal for the tests of the simulated boards.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

inline double Rms(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s / v.size());
}

// Frequency from the rising zero crossings between the first and the last one.
inline double CrossingFrequency(const std::vector<double>& v, double rate) {
  long first = -1, last = -1, count = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
      ++count;
    }
  }
  if (count < 2) return 0;
  return (count - 1) * rate / (last - first);
}
