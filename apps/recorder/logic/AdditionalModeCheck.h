// The additional mode as the configuration file keeps it, the conversion of a
// condition's level into a converter code, and the check made before every
// recording. The main window holds the settings, the channel gains and the
// channel use flags and hands them in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "apps/recorder/logic/AdditionalModeSettings.h"
#include "apps/recorder/logic/RecorderConfig.h"

namespace strommel {

// The text shown when the additional mode's conditions cannot be used.
inline constexpr int kTextSynchronisationMistake = 302;

// The smallest synchronisation record in frames.
inline constexpr std::int32_t kMinSynchroRecord = 20;

// Brings the record sizes read from the file into range: a record below 20
// frames becomes 20, a prehistory longer than the record becomes half of it.
void LimitSynchroSizes(S_AdditionalModeConfig& config);

// What the board says about its converter: the input range in volts and the
// largest and smallest codes.
struct LevelScale {
  double inputRange = 0.0;
  std::int32_t maxCode = 32767;
  std::int32_t minCode = -32767;
};

// The level `value` in `unit` (0 V, 1 mV, 2 µV, any other: taken as it is) as
// a converter code of `channel`, times the channel's gain coefficient (a
// coefficient of 0 is set to 1 in `gains` first), clamped to the board's
// codes. Nothing when the board gave no usable range (0, negative or not
// finite), when the level is not finite or when the channel has no gain
// entry.
std::optional<std::int32_t> CodeFromLevel(double value, std::int32_t unit, std::int32_t channel, const LevelScale& scale,
                                          std::span<std::int32_t> gains);

struct AdditionalModeCheckResult {
  bool accepted = true;
  // The mode needed digital lines that are not in use: it was switched off
  // (mode, analogSelected and portSelected cleared); the window clears its
  // use-digital-lines setting and sets the additional-mode window to Off.
  bool switchedOff = false;
};

// Recomputes the codes of the current mode's analog conditions and checks the
// conditions before a recording. Refused (text 302) when a condition that
// takes part names a channel that is not recorded (`channelActive` 0, or no
// entry), or when its level cannot be converted (see CodeFromLevel). A mode
// that needs digital lines while `useDigitalLines` is off is switched off and
// accepted.
AdditionalModeCheckResult CheckAdditionalMode(S_AdditionalModeSettings& settings, const LevelScale& scale,
                                              std::span<std::int32_t> gains,
                                              std::span<const std::int32_t> channelActive, bool useDigitalLines);

}  // namespace strommel
