/*
 * Converts between the panel's stop value, the limits a recording obeys and the texts shown for
 * them. A time or size normally becomes a byte limit rounded up to whole frames, and the duration
 * label is computed back from that rounded limit. Without a known data rate, a time is left to the
 * stop timer instead. The preview and the slider do similar arithmetic for display and input only,
 * and set no limits. Durations pass through one shared cap before they are shown.
 */
#include "apps/recorder/logic/StopLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/ParameterCheck.h"
#include "platform/win32/WinLocale.h"

namespace strommel {

namespace {

constexpr double kTimeFactors[] = {1.0, 60.0, 3600.0};
constexpr std::uint64_t kSizeFactors[] = {1, 1024, 1048576};
// 2^63: the first value a 64-bit signed integer cannot hold.
constexpr double kInt64End = 9223372036854775808.0;

// Unknown units fall back to 0, which keeps the index inside both factor tables.
int UnitIndex(int unit) { return unit == 1 || unit == 2 ? unit : 0; }

// `value` raised to the next multiple of `frame`; nothing when that overflows.
std::optional<std::uint64_t> RoundUpToFrame(std::uint64_t value, std::uint64_t frame) {
  if (frame == 0 || value % frame == 0) return value;
  const std::uint64_t add = frame - value % frame;
  // Tested before adding, because an unsigned sum would wrap to a tiny limit.
  if (value > UINT64_MAX - add) return std::nullopt;
  return value + add;
}

// The bytes per second of the recording, divided by the cut factor in cut
// mode: the factor the recording cuts by (1 to 1000; 2 for a text that is
// not a number), so that the limit, its preview and the recording agree.
double RecordingRate(const RateSettings& rate, int channels, double frequency) {
  double bytes = DataRate(frequency, channels, rate.synchroChannels, rate.sampleSize);
  if (rate.cutMode) {
    int typed = 0;
    bytes /= CutFactor(win32::TryStrToInt(rate.cutFactor, typed) ? std::optional<int>(typed) : std::nullopt);
  }
  return bytes;
}

StopLimitsResult Refused() {
  StopLimitsResult result;
  result.timeLabel = kDashText;
  return result;
}

StopLimitsResult Accepted(StopLimits limits, std::string label) {
  return {true, limits, std::move(label)};
}

}  // namespace

double LimitDuration(double seconds) {
  // NaN fails both comparisons, so it too ends at the cap, and the integer casts in DurationText
  // stay in range.
  return seconds >= 0.0 && seconds <= kDurationLimit ? seconds : kDurationLimit;
}

std::string DurationText(double seconds) {
  const double s = LimitDuration(seconds);
  const double hours = std::trunc(s / 3600.0);
  const double rest = s - 3600.0 * hours;
  const double minutes = std::trunc(rest / 60.0);
  // Fields are truncated and not padded: 3725.9 gives 1 hour, a rest of 125.9, 2 minutes and 125 %
  // 60 = 5, shown as "1:2:5".
  const long long secs = static_cast<long long>(std::trunc(rest)) % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%lld:%lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                secs);
  return text;
}

std::string RecordedSizeText(std::int64_t bytes) {
  const double b = static_cast<double>(bytes);
  double value = b;
  const char* unit = " b";
  std::int64_t q = bytes;
  // Units change only above 1024, judged on whole quotients: 1024 stays "1024 b", and 1048576
  // bytes give a quotient of exactly 1024, so they are still shown in Kb. The shown value is
  // divided from the full byte count, not from the truncated quotient.
  if (bytes > 1024) {
    unit = " Kb";
    value = b / 1024.0;
    q = bytes / 1024;
    if (q > 1024) {
      unit = " Mb";
      value = b / 1048576.0;
      q /= 1024;
      if (q > 1024) {
        unit = " Gb";
        value = b / 1073741824.0;
      }
    }
  }
  return languages::GeneralNumberText(value, 4) + unit;
}

StopLimitsResult ComputeStopLimits(const StopCondition& stop, const RateSettings& rate, int channels, double frequency) {
  StopLimits limits;
  const int unit = UnitIndex(stop.unit);
  const std::uint64_t frame =
      channels > 0 && rate.sampleSize > 0 ? static_cast<std::uint64_t>(channels) * rate.sampleSize : 0;
  switch (stop.mode) {
    case StopMode::Manual:
      return Accepted(limits, std::string(kDashText));

    case StopMode::Time: {
      const std::optional<double> typed = languages::TryTextToFloat(stop.value);
      if (!typed) return Refused();
      if (rate.externalClock || rate.packetMode) {
        // No data rate: the stop timer ends the recording.
        double v = *typed * kTimeFactors[unit];
        // Zero means no limit, so this test must come before short times are raised to one second.
        if (v == 0.0) return Accepted(limits, std::string(kDashText));
        if (v < 1.0) v = 1.0;
        v = LimitDuration(v);
        limits.stopByTimer = true;
        // The timer gets whole seconds: 1.5 minutes become 90, and 2.7 seconds become 2.
        limits.timeLimit = std::trunc(v);
        return Accepted(limits, DurationText(v));
      }
      const double bytesPerSecond = RecordingRate(rate, channels, frequency);
      // Truncated for the typed number before the unit factor is applied: 1.5 minutes at 1000
      // bytes per second give 1500, then 1500 × 60 = 90000 bytes.
      const double bytes = std::trunc(bytesPerSecond * *typed);
      // Written as a negated range so that NaN is refused as well. Converting a double outside the
      // integer's range would be undefined.
      if (!(bytes >= 0.0 && bytes < kInt64End)) return Refused();
      std::uint64_t size = static_cast<std::uint64_t>(bytes);
      const std::uint64_t factor = static_cast<std::uint64_t>(kTimeFactors[unit]);
      // Dividing the maximum tests the product without computing it, since the multiplication
      // itself could wrap.
      if (size > UINT64_MAX / factor) return Refused();
      const std::optional<std::uint64_t> rounded = RoundUpToFrame(size * factor, frame);
      if (!rounded) return Refused();
      limits.sizeLimit = *rounded;
      // Must precede the division below: a limit of 0 may come from a rate of 0, while a limit
      // above 0 proves that the rate is not 0.
      if (limits.sizeLimit == 0) return Accepted(limits, std::string(kDashText));
      return Accepted(limits, DurationText(static_cast<double>(limits.sizeLimit) / bytesPerSecond));
    }

    case StopMode::Size: {
      std::uint64_t typed = 0;
      if (!win32::TryStrToUInt64(stop.value, typed)) return Refused();
      const std::uint64_t factor = kSizeFactors[unit];
      if (typed > UINT64_MAX / factor) return Refused();
      const std::optional<std::uint64_t> rounded = RoundUpToFrame(typed * factor, frame);
      if (!rounded) return Refused();
      limits.sizeLimit = *rounded;
      // The byte limit still holds with an external clock. Only the duration is unknown, so the
      // label shows dashes.
      if (rate.externalClock) return Accepted(limits, std::string(kDashText));
      const double bytesPerSecond = RecordingRate(rate, channels, frequency);
      // A rate of 0 makes the quotient infinite or NaN, which the label shows as 9999 hours.
      return Accepted(limits, DurationText(static_cast<double>(limits.sizeLimit) / bytesPerSecond));
    }
  }
  return Refused();
}

std::optional<std::string> PreviewStopTime(const StopCondition& stop, const RateSettings& rate,
                                           std::string_view realFrequency, std::string_view realCutFrequency,
                                           int usedChannels) {
  const std::string dash(kDashText);
  // The frequency box may hold something other than a number, so its first character must be a
  // digit before the text is used.
  if (realFrequency.empty() || realFrequency.front() < '0' || realFrequency.front() > '9') return dash;
  // In cut mode the frequency text already includes the cut, so the factor is not applied again
  // here.
  const std::optional<double> f = languages::TryTextToFloat(rate.cutMode ? realCutFrequency : realFrequency);
  if (!f || stop.mode == StopMode::Manual || stop.value.empty()) return dash;
  const std::optional<double> typed = languages::TryTextToFloat(stop.value);
  // Differs from the dashes above: no value tells the caller to leave the old label standing.
  if (!typed) return std::nullopt;
  const int unit = UnitIndex(stop.unit);
  if (stop.mode == StopMode::Time) return DurationText(*typed * kTimeFactors[unit]);

  if (usedChannels <= 0) return dash;
  double v = *typed * static_cast<double>(kSizeFactors[unit]);
  const double frame = static_cast<double>(usedChannels) * rate.sampleSize;
  // Rounds up as the real limit does: 1 Kbyte with three channels of 2 bytes is 1024, which
  // becomes 171 frames of 6, or 1026 bytes.
  if (frame > 0.0 && std::fmod(v, frame) != 0.0) v = (std::floor(v / frame) + 1.0) * frame;
  // The shown rate is the one the driver set for each channel, on every
  // board: a frame of all channels comes at that rate.
  return DurationText(v / DataRate(*f, usedChannels, true, rate.sampleSize));
}

std::optional<std::string> StopValueFromBar(const StopCondition& stop, int position, std::uint64_t freeBytes,
                                            double frequency, int usedChannels, int sampleSize) {
  if (stop.mode == StopMode::Manual || usedChannels <= 0 || sampleSize <= 0) return std::nullopt;
  const int unit = UnitIndex(stop.unit);
  if (stop.mode == StopMode::Size) {
    // Whole numbers in every unit, so that the start reads the value back.
    const unsigned __int128 share =
        static_cast<unsigned __int128>(freeBytes) * static_cast<unsigned>(std::max(position, 0)) / kStopBarMaximum;
    return std::to_string(static_cast<std::uint64_t>(share) / kSizeFactors[unit]);
  }
  const double bytesPerSecond = static_cast<double>(sampleSize) * frequency * usedChannels;
  // Also catches a NaN rate, which would otherwise reach the division and the text.
  if (!(bytesPerSecond > 0.0) || !std::isfinite(bytesPerSecond)) return std::nullopt;
  const double freeSeconds = static_cast<double>(freeBytes) / bytesPerSecond;
  double v = position * freeSeconds / kStopBarMaximum;
  // Seconds are kept whole, while minutes and hours may have a fraction: half of 5400 free seconds
  // is 2700, or 0.75 hours.
  if (unit == 0) v = std::trunc(v);
  return languages::GeneralNumberText(v / kTimeFactors[unit], 15);
}

}  // namespace strommel
