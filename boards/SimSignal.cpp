/*
 * Turns channel settings into repeatable samples. DefaultSignals makes the settings, SignalModel
 * computes the voltage at a sample index from them, and Quantise turns a voltage into a converter
 * code. No generator state is carried between calls: the noise is hashed from the seed, channel
 * and index, so samples may be computed in any order.
 */
#include "boards/SimSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace simboard {

std::vector<ChannelSignal> DefaultSignals(unsigned channelCount, double inputRange) {
  std::vector<ChannelSignal> out(channelCount);
  for (unsigned c = 0; c < channelCount; ++c) {
    ChannelSignal& s = out[c];
    // At a range of 10 V channel 0 gets 5 V, channel 15 gets 2 V and channel 16 starts again at 5
    // V.
    s.amplitude = inputRange * (0.5 - 0.02 * (c % 16));
    s.frequency = 100.0 * (c + 1);
    s.phase = 0.25 * c;
    s.harmonic2 = 0.01;
    s.harmonic3 = 0.005;
    s.noise = inputRange * 0.0005;
    s.dc = inputRange * 0.002 * c;
  }
  return out;
}

static std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t MixKey(std::uint64_t a, std::uint64_t b) { return SplitMix(SplitMix(a) ^ b); }

double GaussianFromKey(std::uint64_t key) {
  // Box-Muller from two uniforms in (0, 1].
  const double u1 = (static_cast<double>(SplitMix(key) >> 11) + 1.0) * 0x1.0p-53;
  const double u2 = static_cast<double>(SplitMix(key ^ 0xD1B54A32D192ED03ull) >> 11) * 0x1.0p-53;
  // u1 is at least 2^-53, which keeps the logarithm finite.
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double SignalModel::Volts(unsigned channel, std::uint64_t index, double rate) const {
  // Written as a negated comparison so that a NaN rate is refused too.
  if (channel >= channels_.size() || !(rate > 0.0)) {
    return 0.0;
  }
  const ChannelSignal& s = channels_[channel];
  // Whole cycles are dropped before the multiplication by 2 pi, so long runs
  // keep their precision.
  const double cycles = s.frequency * (static_cast<double>(index) / rate);
  const double turn = cycles - std::floor(cycles);
  const double x = 2.0 * std::numbers::pi * turn + s.phase;
  double v = s.dc + s.amplitude * (std::sin(x) + s.harmonic2 * std::sin(2.0 * x) + s.harmonic3 * std::sin(3.0 * x));
  if (s.noise != 0.0) {
    v += s.noise * GaussianFromKey(MixKey(MixKey(seed_, channel), index));
  }
  return v;
}

std::int16_t Quantise(double volts, double inputRange, std::uint32_t gain, unsigned bits) {
  bits = std::clamp(bits, 1u, 16u);
  const double full = static_cast<double>(1u << (bits - 1));
  double scaled = inputRange > 0.0 ? volts * static_cast<double>(gain == 0 ? 1 : gain) / inputRange * full : 0.0;
  if (std::isnan(scaled)) {
    scaled = 0.0;
  }
  // With 14 bits and a 10 V range at gain 1, 5 V gives 4096, stored as 16384; 10 V gives 8192,
  // clipped to 8191, since positive full scale has no code.
  const double code = std::clamp(std::nearbyint(scaled), -full, full - 1.0);
  return static_cast<std::int16_t>(static_cast<std::int32_t>(code) * (1 << (16 - bits)));
}

}  // namespace simboard
