// The settings a recording starts with, as the Start button gathers them
// from the main window's panels before the board is touched: the recorded
// channels, the board mode, the frequencies and the cut factor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace strommel {

inline constexpr int kTextNoChannels = 67;
inline constexpr int kTextFrequencyIncorrect = 68;
inline constexpr int kTextPacketModeOneChannel = 385;

struct RecordedChannelList {
  std::vector<std::int32_t> channels;  // board channel numbers, ascending
  std::vector<std::int32_t> gains;     // their gain entries
};

// The channels below `channelCount` whose use entry is 1, with their gains.
RecordedChannelList ListRecordedChannels(int channelCount, std::span<const std::int32_t> channelActive,
                                         std::span<const std::int32_t> channelGains);

// The board mode of the logs: differential + 2 × external start + 4 × packet
// mode + 8 × external frequency.
int BoardModeValue(bool differential, bool externalStart, bool packetMode, bool externalFrequency);

struct StartFigures {
  int refusal = 0;  // the text that refuses the start; 0: the start goes on
  double frequency = 0.0;
  double packetFrequency = 0.0;
};

// The checks before the board is initialised, in order: packet mode with one
// channel (385), a packet frequency that is not a number (126), no channel
// (67), a frequency that is not a number (68; an empty box is 0).
StartFigures CheckStartFigures(int recordedCount, bool packetMode, std::string_view packetFrequency,
                               std::string_view frequency);

struct CutSetting {
  bool on = false;
  int factor = 1;
};
// Cut mode as the writer takes it: the factor typed, kept within 1 to 1000
// (2 when it is not a number); a factor of 1 switches cut mode off.
CutSetting CutSettingForStart(bool cutModeTicked, std::string_view cutFactor);

}  // namespace strommel
