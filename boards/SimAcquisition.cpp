#include "boards/SimAcquisition.h"

#include <algorithm>

namespace simboard {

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
      out[f * n + k] = Quantise(InputVolts(model, c, first + f, setup.rate), setup.inputRange, c.gain, setup.bits);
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
    ChannelSetup source{setup.triggerChannel, 1, 0.0, false};
    double before = InputVolts(model, source, n - 1, setup.rate);
    bool found = false;
    for (; n < end; ++n) {
      const double now = InputVolts(model, source, n, setup.rate);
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
    from = n - setup.pretrigger + packetFrames;
  }
  return starts;
}

}  // namespace simboard
