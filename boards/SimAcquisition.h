// What one acquisition of a simulated board produces: frames of the selected
// channels in channel order, and where a triggered record begins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "boards/SimSignal.h"

namespace simboard {

struct ChannelSetup {
  unsigned channel = 0;      // board channel number
  std::uint32_t gain = 1;
  double adjustment = 0.0;   // volts added to the input
  bool acCoupled = false;    // the DC level is removed
};

struct AcquisitionSetup {
  double rate = 1000.0;                // frames per second
  std::vector<ChannelSetup> channels;  // selected channels, ascending
  unsigned bits = 16;
  double inputRange = 10.0;            // volts at gain 1
  // Triggered records (on-board memory): each packet starts `pretrigger`
  // frames before a crossing of `threshold` on `triggerChannel`.
  bool levelTrigger = false;
  unsigned triggerChannel = 0;
  double threshold = 0.0;
  bool falling = false;
  std::uint32_t pretrigger = 0;
};

// Writes `frames` frames from sample `first` on, each frame one code per
// selected channel in the setup's order.
void FillFrames(const SignalModel& model, const AcquisitionSetup& setup, std::uint64_t first, std::uint32_t frames,
                std::int16_t* out);
// The same for converters of 17 to 32 bits: codes left-aligned in 32-bit words.
void FillFrames(const SignalModel& model, const AcquisitionSetup& setup, std::uint64_t first, std::uint32_t frames,
                std::int32_t* out);

// Sample index of the first frame of each of `packets` packets of
// `packetFrames` frames; packets follow each other, each placed on the next
// crossing after the previous one. Without a level trigger the packets are
// contiguous from sample 0. Nothing when no crossing is found within
// `searchLimit` samples: that trigger never comes.
std::optional<std::vector<std::uint64_t>> PlacePackets(const SignalModel& model, const AcquisitionSetup& setup,
                                                       std::uint32_t packets, std::uint32_t packetFrames,
                                                       std::uint64_t searchLimit = 1u << 21);

}  // namespace simboard
