// The file panel's stop condition: the limits a recording takes from it, the
// expected duration shown while the settings change, the value the stop
// slider stands for, and the duration and size texts of the panel's labels.
// The main window hands in the texts of its edits and the board's figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strommel {

inline constexpr int kTextUndefinedFormat = 126;
inline constexpr int kTextRecordingParametersMistake = 303;

// The longest duration shown or timed: 9999 hours.
inline constexpr double kDurationLimit = 35996400.0;
// The label text when no duration can be given.
inline constexpr std::string_view kDashText = "---------------------------";
// The stop slider's range is 0 to this.
inline constexpr int kStopBarMaximum = 30000;

enum class StopMode { Manual, Time, Size };

// The stop condition as the panel shows it.
struct StopCondition {
  StopMode mode = StopMode::Manual;
  std::string value;  // the text of StopAfterEdit
  int unit = 0;       // 0, 1 or 2: RadioButton1 to RadioButton3 (s/min/h or byte/Kbyte/Mbyte)
};

// What the data rate of a recording depends on besides channels and
// frequency.
struct RateSettings {
  int sampleSize = 2;            // bytes per sample of the board
  bool synchroChannels = false;  // the board samples every channel at the set frequency
  bool externalClock = false;    // ExternalFreqModeCheck
  bool packetMode = false;       // PacketModeCheck
  bool cutMode = false;          // CutModeCheckBox
  std::string cutFactor;         // the text of CutModeEdit
};

struct StopLimits {
  std::uint64_t sizeLimit = 0;  // bytes to record; 0: no byte limit
  double timeLimit = 0.0;       // whole seconds for the stop timer, with stopByTimer
  bool stopByTimer = false;     // an external clock or packet mode in time mode
};

struct StopLimitsResult {
  // False when the stop value cannot be read: the window shows the label,
  // focuses StopAfterEdit when the file panel is shown, scrolls text 126, shows
  // board state -1, and the start then shows text 303.
  bool ok = false;
  StopLimits limits;
  std::string timeLabel;  // what TimeLabelVar shows, also on failure
};

// The limits of a recording of `channels` recorded channels at `frequency`
// (the rate of each channel on a board with synchronous channels, else the
// total over the channels).
// The size stop value is an unsigned 64-bit integer text; a negative,
// fractional or overflowing value (after the unit factor and the rounding up
// to whole frames) is refused, as is a negative or overflowing time.
StopLimitsResult ComputeStopLimits(const StopCondition& stop, const RateSettings& rate, int channels, double frequency);

// The expected duration for TimeLabelVar while the settings change, from the
// effective frequency texts (RealFreqEdit, RealCutFreqEdit: the rate of each
// channel, on a multiplexing board too) and the number of channels in use. Nothing when the label stays as it is (a stop value that is
// not a number).
std::optional<std::string> PreviewStopTime(const StopCondition& stop, const RateSettings& rate,
                                           std::string_view realFrequency, std::string_view realCutFrequency,
                                           int usedChannels);

// The stop value the slider's `position` stands for as a share of the free
// disk space, in the mode's unit (whole numbers in size mode); nothing in
// manual mode, without channels or without a rate.
std::optional<std::string> StopValueFromBar(const StopCondition& stop, int position, std::uint64_t freeBytes,
                                            double frequency, int usedChannels, int sampleSize);

// "h:m:s" of `seconds`; a value below 0, above 9999 hours or not finite is
// shown as 9999 hours.
std::string DurationText(double seconds);
// The duration a stop value stands for: the limit applied as DurationText does.
double LimitDuration(double seconds);

// The amount recorded: "1023 b", "1.5 Kb", "1024 Mb", "1.001 Gb".
std::string RecordedSizeText(std::int64_t bytes);

}  // namespace strommel
