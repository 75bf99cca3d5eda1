// Deterministic test signal of the simulated boards: per channel a sine with
// its 2nd and 3rd harmonics, seeded noise and a DC level, scaled by the gain
// and quantised to the converter's bits, left-aligned in a 16-bit word.
#pragma once

#include <cstdint>
#include <vector>

namespace simboard {

struct ChannelSignal {
  double amplitude = 1.0;  // volts, peak of the fundamental
  double frequency = 100.0;  // Hz
  double phase = 0.0;      // radians at sample 0
  double harmonic2 = 0.0;  // amplitude of the 2nd harmonic, relative to `amplitude`
  double harmonic3 = 0.0;  // amplitude of the 3rd harmonic, relative to `amplitude`
  double noise = 0.0;      // RMS volts of the seeded Gaussian noise
  double dc = 0.0;         // volts
};

// The signal every board starts with: channel c has a fundamental of
// 100 Hz x (c + 1), so channels tell themselves apart in a block.
std::vector<ChannelSignal> DefaultSignals(unsigned channelCount, double inputRange);

class SignalModel {
 public:
  SignalModel() = default;
  SignalModel(std::uint64_t seed, std::vector<ChannelSignal> channels)
      : seed_(seed), channels_(std::move(channels)) {}

  // Volts at the input of `channel` for sample `index` taken at `rate` Hz.
  // The value depends only on (seed, channel, index, rate): blocks cut the
  // stream anywhere without changing it.
  double Volts(unsigned channel, std::uint64_t index, double rate) const;

  const std::vector<ChannelSignal>& Channels() const { return channels_; }
  std::uint64_t Seed() const { return seed_; }

 private:
  std::uint64_t seed_ = 0;
  std::vector<ChannelSignal> channels_;
};

// Converter code of `volts` seen through `gain` on an input of +-`inputRange`
// volts at gain 1, with `bits` of resolution (1..16): rounded, clipped to the
// converter's span and shifted to the top of the 16-bit word.
std::int16_t Quantise(double volts, double inputRange, std::uint32_t gain, unsigned bits);

// Standard normal value determined by the key (counter-based, no state).
double GaussianFromKey(std::uint64_t key);
std::uint64_t MixKey(std::uint64_t a, std::uint64_t b);

}  // namespace simboard
