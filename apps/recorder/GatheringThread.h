// One recording's gathering object: the settings copy that the main window
// fills, the analyser's run flag, and (with the thread) the hand-over events
// and exit fields.
#pragma once

#include <atomic>
#include <cstdint>

#include "apps/recorder/AdditionalModeSettings.h"

class IQorDevice;

namespace strommel {

class T_Data {
 public:
  static constexpr int kMaxChannels = 160;

  IQorDevice* device = nullptr;

  // Settings block, filled by the main window before the thread is released.
  std::int32_t recordedChannels[kMaxChannels] = {};  // board channel numbers, ascending
  std::int32_t recordedGains[kMaxChannels] = {};
  std::int32_t recordedCount = 0;
  float frequency = 0.0f;
  bool differential = false;
  bool externalStart = false;
  bool packetMode = false;
  float packetFrequency = 0.0f;
  bool externalFrequency = false;

  S_AdditionalModeSettings analysis;
  // The analyser's run flag: the start condition has been met.
  bool started = false;
  bool recordDigitalLines = false;

  // The rank of board channel `channel` among the recorded channels, or -1
  // when it is not recorded.
  int RankOf(std::int32_t channel) const;
};

}  // namespace strommel
