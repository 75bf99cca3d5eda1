/*
 * Turns trigger levels into converter codes and decides whether the selected additional mode can
 * be used. CheckAdditionalMode passes the conditions of that mode through Prepare and
 * CodeFromLevel, which write codes into the settings and may correct gains, so both are changed in
 * place. An unusable condition rejects the settings, while missing digital lines switch the mode
 * off instead.
 */
#include "apps/recorder/logic/AdditionalModeCheck.h"

#include <cmath>

namespace strommel {

// The total is raised first because the prehistory is measured against it. A prehistory equal to
// the total stays; a longer one drops to half, so 1500 against an accepted total of 1000 becomes
// 500.
void LimitSynchroSizes(S_AdditionalModeConfig& config) {
  if (config.synchroAllSize < kMinSynchroRecord) config.synchroAllSize = kMinSynchroRecord;
  if (config.synchroPrehistorySize > config.synchroAllSize) config.synchroPrehistorySize = config.synchroAllSize / 2;
}

// Maps -range to +range onto the code span, then applies the gain. With range 10 and codes 0 to
// 4000, level 5 gives 15 * 4000 / 20 = 3000; a gain of 2 makes 6000, which is limited to 4000.
std::optional<std::int32_t> CodeFromLevel(double value, std::int32_t unit, std::int32_t channel, const LevelScale& scale,
                                          std::span<std::int32_t> gains) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= gains.size()) return std::nullopt;
  double v = value;
  if (unit == 1) v *= 0.001;
  if (unit == 2) v *= 0.000001;
  std::int32_t& gain = gains[static_cast<std::size_t>(channel)];
  // Written through the reference, so the caller's gain table is corrected too.
  if (gain == 0) gain = 1;
  const double range = scale.inputRange;
  if (!std::isfinite(range) || range <= 0.0 || !std::isfinite(v)) return std::nullopt;
  const double maxCode = scale.maxCode, minCode = scale.minCode;
  // Computed as a real number and clamped before it becomes an integer, so
  // that neither a level far outside the range nor a large gain overflows.
  const double code = std::trunc((v + range) * (maxCode - minCode) / (2.0 * range) + minCode) * gain;
  if (code > maxCode) return scale.maxCode;
  if (code < minCode) return scale.minCode;
  return static_cast<std::int32_t>(code);
}

namespace {

bool ChannelRecorded(std::int32_t channel, std::span<const std::int32_t> channelActive) {
  return channel >= 0 && static_cast<std::size_t>(channel) < channelActive.size() &&
         channelActive[static_cast<std::size_t>(channel)] != 0;
}

// Computes the condition's code; false when the condition takes part and
// cannot be used. A condition that does not take part keeps code 0 when its
// level does not convert.
bool Prepare(S_AnalogCondition& condition, bool takesPart, const LevelScale& scale, std::span<std::int32_t> gains,
             std::span<const std::int32_t> channelActive) {
  const std::optional<std::int32_t> code = CodeFromLevel(condition.value, condition.unit, condition.channel, scale, gains);
  // Stored before the test below, so conditions that take no part also get a current code.
  condition.code = code.value_or(0);
  if (!takesPart || !condition.used) return true;
  return code.has_value() && ChannelRecorded(condition.channel, channelActive);
}

}  // namespace

AdditionalModeCheckResult CheckAdditionalMode(S_AdditionalModeSettings& settings, const LevelScale& scale,
                                              std::span<std::int32_t> gains,
                                              std::span<const std::int32_t> channelActive, bool useDigitalLines) {
  AdditionalModeCheckResult result;
  if (settings.mode == kModeAnalyse) {
    for (S_AnalogCondition* condition : {&settings.start, &settings.write, &settings.stop}) {
      // The first unusable condition ends the check, and those after it keep their earlier codes.
      if (!Prepare(*condition, settings.analogSelected, scale, gains, channelActive)) {
        result.accepted = false;
        return result;
      }
    }
  } else if (settings.mode == kModeSynchro) {
    if (!Prepare(settings.synchroAnalog, true, scale, gains, channelActive)) {
      result.accepted = false;
      return result;
    }
  }
  const bool needsLines = (settings.mode == kModeAnalyse && settings.portSelected) ||
                          (settings.mode == kModeSynchro && settings.synchroPort.used);
  // Reached only when the analog conditions have passed.
  if (needsLines && !useDigitalLines) {
    settings.mode = kModeOff;
    settings.analogSelected = false;
    settings.portSelected = false;
    result.switchedOff = true;
  }
  return result;
}

}  // namespace strommel
