/*
 * Turns the signal model into converter codes and finds the sample where each packet begins. Every
 * voltage passes through InputVolts, whether it is written to a frame or compared with the trigger
 * threshold. Sample indexes count from the start of the run, so the starts that PlacePackets
 * returns can be passed to FillFrames as its first sample.
 */
#include "boards/SimAcquisition.h"

#include <algorithm>
#include <cmath>

namespace simboard {

// Coupling removes only the model's DC level, so the adjustment stays in the result. The channel
// check keeps a number beyond the model's list from indexing past its end.
static double InputVolts(const SignalModel& model, const ChannelSetup& c, std::uint64_t index, double rate) {
  double v = model.Volts(c.channel, index, rate) + c.adjustment;
  if (c.acCoupled && c.channel < model.Channels().size()) {
    v -= model.Channels()[c.channel].dc;
  }
  return v;
}

void FillFrames(const SignalModel& model, const AcquisitionSetup& setup, std::uint64_t first, std::uint32_t frames,
                std::int16_t* out) {
  const std::size_t n = setup.channels.size();
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::size_t k = 0; k < n; ++k) {
      const ChannelSetup& c = setup.channels[k];
      // Channels are interleaved: with two channels, the second channel of frame 3 goes to out[7].
      // The buffer must hold frames times channels codes.
      out[f * n + k] = Quantise(InputVolts(model, c, first + f, setup.rate), setup.inputRange, c.gain, setup.bits);
    }
  }
}

void FillFrames(const SignalModel& model, const AcquisitionSetup& setup, std::uint64_t first, std::uint32_t frames,
                std::int32_t* out) {
  // The clamp keeps the shift below within 0 to 31. At 24 bits full is 8388608 and scale 256, so 5
  // V on a 10 V range at gain 1 gives code 4194304, stored as 1073741824.
  const unsigned bits = std::clamp(setup.bits, 1u, 32u);
  const double full = std::ldexp(1.0, static_cast<int>(bits) - 1);
  const std::int64_t scale = std::int64_t{1} << (32 - bits);
  const std::size_t n = setup.channels.size();
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::size_t k = 0; k < n; ++k) {
      const ChannelSetup& c = setup.channels[k];
      const double v = InputVolts(model, c, first + f, setup.rate);
      double scaled = setup.inputRange > 0.0 ? v * (c.gain == 0 ? 1 : c.gain) / setup.inputRange * full : 0.0;
      // A NaN would pass through the clamp, and converting it to an integer is undefined.
      if (std::isnan(scaled)) scaled = 0.0;
      // The positive end stops one code short of full, as two's complement requires: 10 V on that
      // range gives 8388607.
      const double code = std::clamp(std::nearbyint(scaled), -full, full - 1.0);
      out[f * n + k] = static_cast<std::int32_t>(static_cast<std::int64_t>(code) * scale);
    }
  }
}

std::optional<std::vector<std::uint64_t>> PlacePackets(const SignalModel& model, const AcquisitionSetup& setup,
                                                       std::uint32_t packets, std::uint32_t packetFrames,
                                                       std::uint64_t searchLimit) {
  std::vector<std::uint64_t> starts;
  starts.reserve(packets);
  std::uint64_t from = 0;
  for (std::uint32_t p = 0; p < packets; ++p) {
    if (!setup.levelTrigger) {
      starts.push_back(from);
      from += packetFrames;
      continue;
    }
    // The crossing must leave room for the prehistory before it.
    std::uint64_t n = from + std::max<std::uint32_t>(setup.pretrigger, 1);
    const std::uint64_t end = n + searchLimit;
    // The trigger sees the channel at gain 1 without adjustment or coupling, whatever the selected
    // channels use.
    ChannelSetup source{setup.triggerChannel, 1, 0.0, false};
    double before = InputVolts(model, source, n - 1, setup.rate);
    bool found = false;
    for (; n < end; ++n) {
      const double now = InputVolts(model, source, n, setup.rate);
      // The earlier sample must lie strictly on the far side. With a rising threshold of 1.0, the
      // pair 0.9, 1.0 triggers but 1.0, 1.2 does not.
      const bool crossed = setup.falling ? (before > setup.threshold && now <= setup.threshold)
                                         : (before < setup.threshold && now >= setup.threshold);
      if (crossed) {
        found = true;
        break;
      }
      before = now;
    }
    if (!found) {
      return std::nullopt;
    }
    starts.push_back(n - setup.pretrigger);
    // With a prehistory of 100 and packets of 1000 frames, a crossing at 250 starts the packet at
    // 150. The next search then begins at 1250, so packets never overlap.
    from = n - setup.pretrigger + packetFrames;
  }
  return starts;
}

}  // namespace simboard
