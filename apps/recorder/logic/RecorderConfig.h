// The settings kept between runs: one record with every key of the settings
// file "Strommel2.cfg", read once at start and written once at the end
// through the settings library's object.
//
// The main window fills the record from its controls before writing and
// applies it after reading; the edit boxes' texts become numbers here, so
// that a bad text is written as the file's fallback value.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "apps/common/settings/KeptSettings.h"

class IQorSimpleConfig;

namespace strommel {

inline constexpr int kConfigChannels = 32;
inline constexpr int kConfigLines = 32;

// The colour a channel has until the user picks one (by channel number
// modulo 13; blue in the high byte).
std::int32_t DefaultChannelColour(int channel);

// The additional mode as the file keeps it. Conditions are indexed start,
// write, stop; units 0 V, 1 mV, 2 µV; modes 0, 1 or 2 for not used.
struct S_AdditionalModeConfig {
  std::int32_t mode = 0;         // 0 off, 1 analyse, 2 synchronisation
  std::int32_t analyzeMode = 0;  // 0 analog channels, 1 digital lines
  std::array<std::int32_t, 3> analogMode{2, 2, 2};
  std::array<std::int32_t, 3> analogChannel{};
  std::array<double, 3> analogValue{};
  std::array<std::int32_t, 3> analogUnit{};
  std::array<std::int32_t, 3> portMode{2, 2, 2};
  std::array<std::int32_t, 3> portLine{};
  std::int32_t synchroMode = 0;  // 0 analog trigger, 1 digital line
  std::int32_t synchroAnalogMode = 2;
  std::int32_t synchroAnalogChannel = 0;
  double synchroAnalogValue = 0.0;
  std::int32_t synchroAnalogUnit = 0;
  std::int32_t synchroPortMode = 2;
  std::int32_t synchroPortLine = 0;
  std::int32_t synchroAllSize = 1000;
  std::int32_t synchroPrehistorySize = 500;

  bool operator==(const S_AdditionalModeConfig&) const = default;
};

// The look of one digital line in the live view.
struct DigitalLineLook {
  std::int32_t zeroLevel = 0;
  std::int32_t amplitude = 1;
  std::int32_t colour = 255;

  bool operator==(const DigitalLineLook&) const = default;
};

// One member per key, in the order the keys are written; each starts at the
// value a missing key reads as. Members marked "written only" are never read
// back (the window keeps its own values for them).
struct RecorderConfig {
  // Set when the file exists but the settings library refused it: it was set
  // aside and every member keeps its default.
  std::optional<kept::RefusedFile> refused;
  std::int32_t language = 0;  // 1 English, anything else Russian
  std::string driverName;     // empty: the first listed driver
  std::int32_t baseAddress = 1;
  double frequency = 1000.0;
  bool diffMode = false;
  bool externalStart = false;
  bool hddSpeedTest = false;
  bool packetMode = false;
  bool externalFreq = false;
  double packetFrequency = 0.0;
  std::string fileName;  // written only
  std::int32_t stopMode = 0;  // 0 manual, 1 time, 2 size
  bool cycleStart = false;
  bool autoStartOnRun = false;
  std::string axisFontName;       // written only
  std::int32_t axisFontSize = 0;  // written only
  double stopValue = 10.0;
  std::int32_t stopPower = 0;
  bool setMainTop = false;
  std::int32_t followToData = 0;
  double axisXValue = 10000.0;
  std::int32_t axisXValueUnit = 0;  // 0 to 5
  double axisYValue = 1.0;
  std::int32_t axisYValueUnit = 0;  // 0 to 3
  bool axisYAutoMode = true;
  bool cutModeActive = false;
  std::int32_t cutModeValue = 2;  // 0 to 1000
  bool autoModeCut = false;
  std::int32_t showSettingMember = 0;
  bool extendedChannel = false;
  std::int32_t mainFormLeft = 0;
  std::int32_t mainFormTop = 0;
  bool channelFormVisible = false;
  // The live view's place: written only, and only with the live view.
  std::int32_t showFormLeft = 0, showFormTop = 0, showFormWidth = 0, showFormHeight = 0;
  bool showFormVisible = false;
  std::array<std::int32_t, kConfigChannels> channelColour{};  // section "Channels"
  std::array<bool, kConfigChannels> channelActive{};
  std::array<std::int32_t, kConfigChannels> channelGain{};
  S_AdditionalModeConfig additional;
  bool stopAfterTrigged = false;
  bool useDigitalPort = false;
  bool useHardwareAverage = false;
  bool pixelMode = false;           // only with the live view
  std::int32_t showSignalMode = 0;  // only with the live view
  std::array<DigitalLineLook, kConfigLines> digital{};  // section "Digital", only with the live view
  bool debugMode = false;

  RecorderConfig();
  bool operator==(const RecorderConfig&) const = default;
};

// The file's full name: "<appData>/JSC Kelmar-Osten/Strommel2.cfg", or
// "strommel2.cfg" in the working folder when there is no application-data
// folder.
std::string RecorderSettingsFile(const std::optional<std::string>& appData);

// Clears the settings object, loads the file (a missing or unreadable one
// leaves every key at its default) and reads every key that is read back.
// Out-of-range values of "AxisXValueUnit", "AxisYValueUnit" and
// "CutModeValue" read as their defaults; "DriverName" keeps at most 255
// bytes. Without the live view its keys keep the record's values. False,
// touching nothing, without a settings object.
bool ReadRecorderConfig(IQorSimpleConfig* config, const std::string& path, bool liveView, RecorderConfig& values);

enum class ConfigSave {
  Saved,
  Skipped,  // the unattended mode, or no settings object: nothing written
  Failed,   // the reason went to the error stream
};

// Clears the settings object, sets every key in the file's order and saves
// it, creating the file's folder (each new level 0700) first. Without the
// live view the live view's keys are written as "absent" ("FollowToData" 0,
// "ShowFormVisible" and "IsUsePixelModeSave" false) or not at all (its place,
// "ShowSignalMode", the "Digital" section). In the unattended mode nothing is
// written. A failed save is reported with its reason on `errors` (and the
// reason alone in `failure`).
ConfigSave WriteRecorderConfig(IQorSimpleConfig* config, const std::string& path, const RecorderConfig& values,
                               bool liveView, bool unattended, std::ostream& errors, std::string* failure = nullptr);

// Where the live view goes when the settings are read: beside the main
// window, to the screen's right edge, top 0, 8 pixels short of a maximised
// window's height; across the whole screen from its left edge when the main
// window is wider than the screen.
struct ViewPlace {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ViewPlace&) const = default;
};
ViewPlace LiveViewPlace(int mainWidth, int screenWidth, int maximisedHeight);

// The texts of the edit and combo boxes whose numbers the file keeps.
struct ConfigEditTexts {
  std::string frequency;  // FreqBox
  std::string packetFrequency;
  std::string stopValue;
  std::string axisXValue;
  std::string axisYValue;
  std::string cutModeValue;
  std::array<std::string, 3> analogChannel;  // the additional-mode window's conditions
  std::array<std::string, 3> analogValue;
  std::array<std::string, 3> portLine;
};

// Takes the boxes' numbers into the record, each bad or empty text replaced
// as the file wants it: the frequencies by `maxFrequency`, the stop value by
// 1000, the axis values by 10000 (X) and 10 (Y), the cut value by 2, the
// conditions' channels, levels and lines by 0.
void TakeEditTexts(const ConfigEditTexts& texts, double maxFrequency, RecorderConfig& values);

}  // namespace strommel
