// The additional-mode settings: what the analyser writes of the acquired
// stream (everything, the frames between start, write and stop conditions, or
// triggered records with prehistory). The main window fills them; each
// recording's gathering object holds a copy that the analyser reads.
#pragma once

#include <cstdint>

namespace strommel {

// Additional modes.
inline constexpr std::uint32_t kModeOff = 0;
inline constexpr std::uint32_t kModeAnalyse = 1;
inline constexpr std::uint32_t kModeSynchro = 2;

// Condition modes. Start, write and stop: 0 above / "if 1", 1 below / "if 0";
// synchronisation: 0 rising, 1 falling. 2 is "not used" in both.
inline constexpr std::uint32_t kConditionAbove = 0;
inline constexpr std::uint32_t kConditionBelow = 1;
inline constexpr std::uint32_t kConditionRising = 0;
inline constexpr std::uint32_t kConditionFalling = 1;
inline constexpr std::uint32_t kConditionNotUsed = 2;

// One analog condition.
struct S_AnalogCondition {
  bool used = false;       // takes part; set when mode is not 2
  std::uint32_t mode = kConditionNotUsed;
  std::int32_t channel = 0;  // board channel number
  double value = 0.0;        // level in `unit`
  std::int32_t unit = 0;     // 0 volts, 1 millivolts, 2 microvolts
  std::int32_t code = 0;     // the level as a converter code (computed)
};

// One digital-line condition.
struct S_PortCondition {
  bool used = false;
  std::uint32_t mode = kConditionNotUsed;
  std::uint32_t line = 0;  // 0 to 31
};

struct S_AdditionalModeSettings {
  std::uint32_t mode = kModeOff;
  S_AnalogCondition start;
  S_AnalogCondition write;
  S_AnalogCondition stop;
  bool analogSelected = false;
  S_PortCondition portStart;
  S_PortCondition portWrite;
  S_PortCondition portStop;
  bool portSelected = false;
  S_AnalogCondition synchroAnalog;
  S_PortCondition synchroPort;
  bool stopAfterTrigged = false;
};

}  // namespace strommel
