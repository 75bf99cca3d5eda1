// The workstation's configuration file (vandrel.cfg and any file saved with
// "Save Cfg"): one record with a member per key, written whole and read back
// through the settings library's object, and the limits that reading puts on
// the values before the main window hands them to its controls. No widgets:
// the main window fills the record from its controls before writing, and
// after reading sets its controls (running their handlers) from the record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IQorSimpleConfig;

namespace vandrel {

inline constexpr int kConfigChannels = 32;
inline constexpr int kColourSchemes = 10;
inline constexpr int kSchemeColours = 40;

// Element j of every colour scheme before the user changes it (0x00BBGGRR).
extern const std::array<std::uint32_t, kSchemeColours> kDefaultColours;

struct WindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const WindowBounds&) const = default;
};

struct ChannelConfiguration {
  int Delta = 0;   // input offset
  int Input = 0;   // 0 DC, 1 AC
  int Resist = 0;  // 0 1 MOhm, 1 50 Ohm
  int Gain = 0;    // a value of the device's gain list (0: none stored, used as 1)
  int EnabledSingle = 1;
  int EnabledDouble = 1;
  int EnabledQuadro = 1;
  bool operator==(const ChannelConfiguration&) const = default;
};

// The axis labels' font sizes the settings window offers.
inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 12;

// Every key of the file. The defaults are those a missing key reads as,
// except the three the caller sets from the running program before reading:
// MultiFreqMode (the current mode), MarkersForm (the markers window's
// current bounds) and FrequencyFrame (the device's highest rate).
struct WorkstationConfiguration {
  // [Application]
  int Language = 0;  // 0 English, 1 Russian; other values leave the language
  bool IsRunning = false;   // written only
  bool SingleMode = false;  // written only
  int BufferSize = 256;
  double Frequency = 1000.0;
  int MultiFreqMode = 0;
  int SyncrhoEdgeButton = 0;  // 0 none, 1 rising, 2 falling
  bool ParametersFormVisible = false;
  int CBViewChannel = 0;
  bool FFTmodeActive = false;
  bool PointsModeActive = false;
  bool AntiAliasing = false;
  int Fading = 1;
  bool MarkersFormVisible = false;
  int ActiveChannel = 0;  // written only

  // [MainWindow], [ParametersForm], [MarkersForm], [SettingsForm]
  WindowBounds MainWindow{0, 0, 1024, 768};
  bool IsMaximized = true;
  WindowBounds ParametersForm{100, 0, 200, 200};
  WindowBounds MarkersForm{0, 0, 0, 0};
  int SettingsLeft = 0;
  int SettingsTop = 0;

  // [Info]
  bool CalculateParameters = true;
  int WhereToShowParameters = 0;  // 0 on the plot, 1 in the parameter window
  int ParametersColumnsNumber = 1;

  // [Timers]
  std::array<int, 3> TimerMode{0, 0, 0};
  std::array<int, 3> TimerValue{0, 0, 0};
  bool UseTimer = false;
  double UserFrequency = 1000.0;

  // [Markers]
  std::array<bool, 2> SnapMarkerMax{true, true};
  std::array<int, 2> MarkerWindowWidth{0, 0};
  std::array<int, 2> MarkerType{0, 0};
  bool MarkersAreConnected = false;

  // [Device]
  std::string DeviceName;
  int BaseAddressIndex = 0;

  // [Synchronization]
  bool PrehistorySwitch = false;
  int SynchroChannelInput = 0;
  bool FrameFreqMode = false;
  double FrequencyFrame = 0.0;
  bool ExternalStart = false;
  int Threshold = 0;
  int Source = 0;  // 0..3 a channel, 127 the external input, 128 the master
  int Prehistory = 0;
  int Hysteresis = 0;

  // [Grid]
  int FontSize = 10;  // kMinFontSize..kMaxFontSize
  int CellNumX = 10;
  int CellNumY = 8;
  int FFTLevelDb = -120;
  int ZoomPercent = 50;

  // [Axes], [FFT], [MultiRecord], [Interface], [Colors]
  int AxisXScale = 0;
  int AxisYScale = 0;
  int FFTWindow = 0;
  int FFTAveraging = 1;
  bool MultiRecordActive = false;
  int PacketSizeIndex = 0;
  int PacketNumber = 1;
  bool ShowLamp = true;
  int LampInterval = 200;
  int ColorScheme = 0;
  std::array<std::array<std::uint32_t, kSchemeColours>, kColourSchemes> ColourSchemes;

  // [Channel0] .. [Channel31]
  std::array<ChannelConfiguration, kConfigChannels> Channels;

  WorkstationConfiguration();
  bool operator==(const WorkstationConfiguration&) const = default;
};

// Writes every key in the file's order, replacing whatever the settings
// object held, and saves it to `path` (UTF-8), creating its folder (private to
// the user) when missing. QOR_API_DLL_NOTLOADED without a settings object,
// else the result of saving.
std::uint32_t WriteConfigurationFile(IQorSimpleConfig* config, const std::string& path,
                                     const WorkstationConfiguration& values);

// The sections of the file, each once, in the file's order.
std::vector<std::string> ConfigurationSections();

// Loads `path` and reads every key into `values`, a missing or unreadable key
// taking its value in `defaults`; the written-only keys keep the defaults'
// values, and a Resist or Input other than 0 or 1 reads as 0.
// QOR_API_DLL_NOTLOADED without a settings object; when loading fails its
// code, and `values` is left as it was; else 0.
std::uint32_t ReadConfigurationFile(IQorSimpleConfig* config, const std::string& path,
                                    const WorkstationConfiguration& defaults, WorkstationConfiguration& values);

// What reading a file is limited by: the screen, the windows' sizes, the
// lists the controls hold and what the connected device can do.
struct ConfigurationLimits {
  int screenWidth = 1024;
  int screenHeight = 768;
  int mainMinWidth = 0;
  int mainMinHeight = 0;
  int settingsWidth = 0;  // the settings window's fixed size
  int settingsHeight = 0;
  int viewItems = 1;         // items of the channel view list
  int syncInputItems = 2;    // items of the external trigger input's coupling
  std::vector<std::uint32_t> bufferSizes;  // the device's size list, ascending; empty: no limit
  // The sizes of the double and quadruple rates (a block of each holds that many samples more);
  // empty: the plain list.
  std::vector<std::uint32_t> bufferSizesDouble;
  std::vector<std::uint32_t> bufferSizesQuadro;
  double minRate = 0.0;  // the device's rates; maxRate 0: no limit
  double maxRate = 0.0;
  bool doubleRate = false;
  bool quadroRate = false;
  bool resist50 = false;
  bool resist1M = false;
};

// The clamps and capability rules of reading, applied to a record that was
// just read: window bounds kept on the screen, the view channel, trigger
// input and prehistory within their ranges, the frequency mode to what the
// device offers, the buffer size (within the sizes of that mode) and rate
// within the device's and the input resistances to the modes it has.
void LimitConfiguration(WorkstationConfiguration& values, const ConfigurationLimits& limits);

// Where the debug window goes beside the settings window: the same top and
// height, from the settings window's right edge to the screen's.
WindowBounds DebugWindowBounds(int settingsTop, int settingsWidth, int settingsHeight, int screenWidth);

// The packet count limit of the multi-record mode for the chosen packet size:
// 2 to the power (sizes - index - 1), at least 1.
int LargestPacketCount(int bufferSizeCount, int packetSizeIndex);

// The entry of a gain list to select for a stored gain: the first equal one,
// else entry 0.
int GainListIndex(const std::vector<int>& gains, int gain);

// Before writing: the channel selection window's 32 boxes into the enable
// array of the frequency mode in use; the other two keep their values.
void StoreChannelSelection(WorkstationConfiguration& values, int frequencyMode, const std::array<bool, kConfigChannels>& boxes);

// The box texts of "Save Cfg" and "Restore Cfg" in the interface language
// (1 Russian, else English).
enum class ConfigurationNotice { Saved, SaveFailed, Restored, RestoreFailed };
const char* ConfigurationNoticeText(ConfigurationNotice notice, int language);

}  // namespace vandrel
