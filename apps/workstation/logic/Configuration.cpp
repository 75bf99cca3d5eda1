/*
 * Carries the workstation's settings between a WorkstationConfiguration record and a configuration
 * file, and fits them to the screen and the device. VisitKeys is the one list of sections, keys
 * and fields; writing, reading and listing the sections each pass it a different visitor, so they
 * cannot disagree about the keys. Reading checks little beyond two channel switches, so
 * LimitConfiguration has to run afterwards, once the device's sizes and rates are known. The
 * remaining functions are small calculations and texts that keep no state.
 */
#include "apps/workstation/logic/Configuration.h"

#include <algorithm>
#include <cstdio>

#include "apps/workstation/logic/InitStructures.h"
#include "platform/win32/WinFolders.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorErrors.h"

namespace vandrel {

// The first eight entries are not channel colours, so channel k has entry 8 + k: channel 3 is
// entry 11, stored under the key Color11.
const std::array<std::uint32_t, kSchemeColours> kDefaultColours = {
    0x808080, 0xC0C0C0, 0x000000, 0xC0C0C0, 0x000000, 0x00FF00, 0x0000FF, 0x00C0FF,
    // channels 0..31
    0x00FF00, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFF00FF, 0xFF00FF, 0x008000, 0x000080, 0x800000, 0x808000, 0x800080,
    0x008080, 0x80FF80, 0x8080FF, 0xFF8080, 0xFFFF80, 0xFF80FF, 0x80FFFF, 0xFFFFFF, 0x000000, 0x4040FF, 0xFF4040,
    0xFFFF5C, 0xFF5CFF, 0x5CFFFF, 0x408040, 0x404080, 0x804040, 0x808040, 0x8040FF, 0x408080, 0xFFFF80};

// Each scheme starts with the same colours. By default the double rate enables channels 0, 2, 4
// and so on, and the quadruple rate 0, 4, 8 and so on; the single-rate selection keeps the
// record's own default.
WorkstationConfiguration::WorkstationConfiguration() {
  for (auto& scheme : ColourSchemes) scheme = kDefaultColours;
  for (int k = 0; k < kConfigChannels; ++k) {
    Channels[k].EnabledDouble = k % 2 == 0 ? 1 : 0;
    Channels[k].EnabledQuadro = k % 4 == 0 ? 1 : 0;
  }
}

namespace {

// One visit per key, in the order the file is written. `writeOnly` keys are
// never read back.
template <class Config, class Visitor>
void VisitKeys(Config& c, Visitor&& key) {
  // A new setting is added here once and is then both saved and restored. The names are the file
  // format: under a changed name, values in existing files are no longer found and the default is
  // used. Keys marked kWriteOnly are saved for information, and the program does not start in that
  // state.
  constexpr bool kWriteOnly = true;
  key("Application", "Language", c.Language);
  key("Application", "IsRunning", c.IsRunning, kWriteOnly);
  key("Application", "SingleMode", c.SingleMode, kWriteOnly);
  key("Application", "BufferSize", c.BufferSize);
  key("Application", "Frequency", c.Frequency);
  key("Application", "MultiFreqMode", c.MultiFreqMode);
  key("Application", "SyncrhoEdgeButton", c.SyncrhoEdgeButton);
  key("Application", "ParametersFormVisible", c.ParametersFormVisible);
  key("Application", "CBViewChannel", c.CBViewChannel);
  key("Application", "FFTmodeActive", c.FFTmodeActive);
  key("Application", "PointsModeActive", c.PointsModeActive);
  key("Application", "AntiAliasing", c.AntiAliasing);
  key("Application", "Fading", c.Fading);
  key("Application", "MarkersFormVisible", c.MarkersFormVisible);
  key("Application", "ActiveChannel", c.ActiveChannel, kWriteOnly);

  // `b` is a deduced reference because the record is const when writing and changeable when
  // reading.
  const auto bounds = [&key](const char* section, auto& b) {
    key(section, "Left", b.Left);
    key(section, "Top", b.Top);
    key(section, "Width", b.Width);
    key(section, "Height", b.Height);
  };
  bounds("MainWindow", c.MainWindow);
  key("MainWindow", "IsMaximized", c.IsMaximized);
  bounds("ParametersForm", c.ParametersForm);
  bounds("MarkersForm", c.MarkersForm);
  // Only the position is kept for this window; its size comes from the limits in
  // LimitConfiguration.
  key("SettingsForm", "Left", c.SettingsLeft);
  key("SettingsForm", "Top", c.SettingsTop);

  key("Info", "CalculateParameters", c.CalculateParameters);
  key("Info", "WhereToShowParameters", c.WhereToShowParameters);
  key("Info", "ParametersColumnsNumber", c.ParametersColumnsNumber);

  static constexpr const char* kTimerModes[] = {"Timer0Mode", "Timer1Mode", "Timer2Mode"};
  static constexpr const char* kTimerValues[] = {"Timer0Value", "Timer1Value", "Timer2Value"};
  // Two loops, so that the three modes come before the three values in the order of visits.
  for (int i = 0; i < 3; ++i) key("Timers", kTimerModes[i], c.TimerMode[i]);
  for (int i = 0; i < 3; ++i) key("Timers", kTimerValues[i], c.TimerValue[i]);
  key("Timers", "UseTimer", c.UseTimer);
  key("Timers", "UserFrequency", c.UserFrequency);

  key("Markers", "SnapMarker1Max", c.SnapMarkerMax[0]);
  key("Markers", "SnapMarker2Max", c.SnapMarkerMax[1]);
  key("Markers", "Marker1WindowWidth", c.MarkerWindowWidth[0]);
  key("Markers", "Marker2WindowWidth", c.MarkerWindowWidth[1]);
  key("Markers", "Marker1Type", c.MarkerType[0]);
  key("Markers", "Marker2Type", c.MarkerType[1]);
  key("Markers", "MarkersAreConnected", c.MarkersAreConnected);

  key("Device", "DeviceName", c.DeviceName);
  key("Device", "BaseAddressIndex", c.BaseAddressIndex);

  key("Synchronization", "PrehistorySwitch", c.PrehistorySwitch);
  key("Synchronization", "SynchroChannelInput", c.SynchroChannelInput);
  key("Synchronization", "FrameFreqMode", c.FrameFreqMode);
  key("Synchronization", "FrequencyFrame", c.FrequencyFrame);
  key("Synchronization", "ExternalStart", c.ExternalStart);
  key("Synchronization", "Threshold", c.Threshold);
  key("Synchronization", "Source", c.Source);
  key("Synchronization", "Prehistory", c.Prehistory);
  key("Synchronization", "Hysteresis", c.Hysteresis);

  key("Grid", "FontSize", c.FontSize);
  key("Grid", "CellNumX", c.CellNumX);
  key("Grid", "CellNumY", c.CellNumY);
  key("Grid", "FFTLevelDb", c.FFTLevelDb);
  key("Grid", "ZoomPercent", c.ZoomPercent);

  key("Axes", "AxisXScale", c.AxisXScale);
  key("Axes", "AxisYScale", c.AxisYScale);
  key("FFT", "Window", c.FFTWindow);
  key("FFT", "Averaging", c.FFTAveraging);
  key("MultiRecord", "IsActive", c.MultiRecordActive);
  key("MultiRecord", "PacketSizeIndex", c.PacketSizeIndex);
  key("MultiRecord", "PacketNumber", c.PacketNumber);
  key("Interface", "ShowLamp", c.ShowLamp);
  key("Interface", "LampInterval", c.LampInterval);

  // These buffers are overwritten for the next key, so a visitor that wants to keep a section name
  // must copy it, as ConfigurationSections does.
  char section[24];
  char name[16];
  for (int i = 0; i < kColourSchemes; ++i) {
    std::snprintf(section, sizeof section, "ColorScheme%d", i);
    for (int j = 0; j < kSchemeColours; ++j) {
      std::snprintf(name, sizeof name, "Color%d", j);
      key(section, name, c.ColourSchemes[i][j]);
    }
  }
  key("Colors", "ColorScheme", c.ColorScheme);

  for (int k = 0; k < kConfigChannels; ++k) {
    std::snprintf(section, sizeof section, "Channel%d", k);
    auto& ch = c.Channels[k];
    key(section, "Delta", ch.Delta);
    key(section, "Input", ch.Input);
    key(section, "Resist", ch.Resist);
    key(section, "Gain", ch.Gain);
    key(section, "EnabledSingle", ch.EnabledSingle);
    key(section, "EnabledDouble", ch.EnabledDouble);
    key(section, "EnabledQuadro", ch.EnabledQuadro);
  }
}

// The type of the field picks the overload and with it the kind of value stored. The last argument
// is ignored, which is why write-only keys do reach the file.
struct Writer {
  IQorSimpleConfig& config;
  void operator()(const char* s, const char* k, int v, bool = false) const { config.SetInt(s, k, v); }
  // Colours are kept as the int of their 0x00BBGGRR value.
  void operator()(const char* s, const char* k, std::uint32_t v, bool = false) const {
    config.SetInt(s, k, static_cast<std::int32_t>(v));
  }
  void operator()(const char* s, const char* k, bool v, bool = false) const { config.SetBool(s, k, v); }
  void operator()(const char* s, const char* k, double v, bool = false) const { config.SetDouble(s, k, v); }
  void operator()(const char* s, const char* k, const std::string& v, bool = false) const {
    config.SetString(s, k, v.c_str());
  }
};

// Reads each key into the record with the value already there as default.
struct Reader {
  // Fields are taken by reference, so each needs an overload of exactly its type. A key the file
  // lacks leaves the field at its default.
  IQorSimpleConfig& config;
  void operator()(const char* s, const char* k, int& v, bool writeOnly = false) const {
    if (!writeOnly) v = config.GetInt(s, k, v);
  }
  // This overload and those for double and string read whatever the flag says; write-only keys
  // work for int and bool fields.
  void operator()(const char* s, const char* k, std::uint32_t& v, bool = false) const {
    v = static_cast<std::uint32_t>(config.GetInt(s, k, static_cast<std::int32_t>(v)));
  }
  void operator()(const char* s, const char* k, bool& v, bool writeOnly = false) const {
    if (!writeOnly) v = config.GetBool(s, k, v);
  }
  void operator()(const char* s, const char* k, double& v, bool = false) const { v = config.GetDouble(s, k, v); }
  void operator()(const char* s, const char* k, std::string& v, bool = false) const {
    v = config.GetString(s, k, v.c_str());
  }
};

// Defined even when low exceeds high, as can happen with a very small screen, where std::clamp
// would not be.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Keeps at least `margin` pixels of a window on the screen.
void KeepOnScreen(WindowBounds& b, int screenWidth, int screenHeight, int leftMargin, int topMargin) {
  // A window 400 wide on a screen of 1920 with a margin of 20 may have its left edge from -380 to
  // 1900, so 20 pixels remain visible at either side. The size must be final before this is
  // called.
  b.Left = Clamp(b.Left, leftMargin - b.Width, screenWidth - leftMargin);
  b.Top = Clamp(b.Top, topMargin - b.Height, screenHeight - topMargin);
}

// At most twice the screen, 3840 for a width of 1920. The inner maximum keeps the upper bound from
// falling below the minimum when the screen size is tiny or zero.
void LimitSize(WindowBounds& b, int minWidth, int minHeight, int screenWidth, int screenHeight) {
  b.Width = Clamp(b.Width, minWidth, std::max(minWidth, 2 * screenWidth));
  b.Height = Clamp(b.Height, minHeight, std::max(minHeight, 2 * screenHeight));
}

}  // namespace

// Returns the code of Save, or QOR_API_DLL_NOTLOADED without a configuration object, in which case
// no folder is created either.
std::uint32_t WriteConfigurationFile(IQorSimpleConfig* config, const std::string& path,
                                     const WorkstationConfiguration& values) {
  if (config == nullptr) return QOR_API_DLL_NOTLOADED;
  // A fresh account has no folder yet; without it nothing would ever be kept.
  const auto slash = path.find_last_of('/');
  // A bare file name has no folder to create, and a file directly under the root needs none.
  if (slash != std::string::npos && slash > 0) win32::EnsureFolder(path.substr(0, slash));
  // Starts from an empty object, so that keys from an earlier load are not saved along with the
  // current ones.
  config->Clear();
  VisitKeys(values, Writer{*config});
  return config->Save(path.c_str());
}

// Runs the key list over a throw-away record and notes the section names, in the order of their
// first visit.
std::vector<std::string> ConfigurationSections() {
  std::vector<std::string> sections;
  WorkstationConfiguration values;
  VisitKeys(values, [&sections](const char* section, const char*, auto&, bool = false) {
    // Many keys share a section, and the search keeps each name to one entry. The comparison is by
    // text, since the pointers to generated names are all the same buffer.
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) sections.emplace_back(section);
  });
  return sections;
}

// If loading fails, `values` is left as it was and the load's code is returned.
std::uint32_t ReadConfigurationFile(IQorSimpleConfig* config, const std::string& path,
                                    const WorkstationConfiguration& defaults, WorkstationConfiguration& values) {
  if (config == nullptr) return QOR_API_DLL_NOTLOADED;
  config->Clear();
  const std::uint32_t loaded = config->Load(path.c_str());
  if (loaded != 0) return loaded;
  // Reading goes into a copy, and `values` is replaced in one step at the end. The defaults are
  // copied first, so both arguments may be the same record.
  WorkstationConfiguration read = defaults;
  VisitKeys(read, Reader{*config});
  // These two are switches of 0 or 1; another number in the file becomes 0.
  for (auto& ch : read.Channels) {
    if (ch.Input != 0 && ch.Input != 1) ch.Input = 0;
    if (ch.Resist != 0 && ch.Resist != 1) ch.Resist = 0;
  }
  values = std::move(read);
  return 0;
}

// The order matters: a window's size is limited before its position, which depends on it, and the
// frequency mode is settled before the block size, whose list depends on the mode.
void LimitConfiguration(WorkstationConfiguration& v, const ConfigurationLimits& l) {
  LimitSize(v.MainWindow, l.mainMinWidth, l.mainMinHeight, l.screenWidth, l.screenHeight);
  KeepOnScreen(v.MainWindow, l.screenWidth, l.screenHeight, 20, 20);

  // A temporary with the window's real size, so that the shared position check can be used.
  WindowBounds settings{v.SettingsLeft, v.SettingsTop, l.settingsWidth, l.settingsHeight};
  KeepOnScreen(settings, l.screenWidth, l.screenHeight, 20, 20);
  v.SettingsLeft = settings.Left;
  v.SettingsTop = settings.Top;

  // The two tool windows may be as small as 40 by 20, so 10 pixels in height are enough to remain
  // visible, against 20 for the others.
  for (WindowBounds* b : {&v.ParametersForm, &v.MarkersForm}) {
    LimitSize(*b, 40, 20, l.screenWidth, l.screenHeight);
    b->Left = Clamp(b->Left, 20 - b->Width, l.screenWidth - 20);
    b->Top = Clamp(b->Top, 10 - b->Height, l.screenHeight - 10);
  }

  // An empty list gives index 0 instead of -1.
  v.CBViewChannel = Clamp(v.CBViewChannel, 0, std::max(0, l.viewItems - 1));
  v.SynchroChannelInput = Clamp(v.SynchroChannelInput, 0, std::max(0, l.syncInputItems - 1));
  v.Prehistory = Clamp(v.Prehistory, 0, 15);
  v.FontSize = Clamp(v.FontSize, kMinFontSize, kMaxFontSize);

  // A board with 50 Ohm inputs only is DC coupled; one without 50 Ohm
  // inputs has them all at 1 MOhm.
  for (auto& ch : v.Channels) {
    // When the device has both resistances, or reports neither, the channel's stored choice
    // stands.
    if (l.resist50 && !l.resist1M) {
      ch.Resist = 1;
      ch.Input = 0;
    } else if (l.resist1M && !l.resist50) {
      ch.Resist = 0;
    }
  }

  // The frequency mode the device offers: the double rate with either capability (a device with
  // the quadruple rate has the double one too), the quadruple rate with its own.
  if (v.MultiFreqMode == 2)
    v.MultiFreqMode = l.quadroRate ? 2 : 0;
  else if (v.MultiFreqMode == 1)
    v.MultiFreqMode = l.doubleRate || l.quadroRate ? 1 : 0;
  else
    v.MultiFreqMode = 0;

  // A block of the double or quadruple rate is counted in that mode's sizes.
  const std::vector<std::uint32_t>& sizes = v.MultiFreqMode == 2 && !l.bufferSizesQuadro.empty() ? l.bufferSizesQuadro
                                            : v.MultiFreqMode == 1 && !l.bufferSizesDouble.empty()
                                                ? l.bufferSizesDouble
                                                : l.bufferSizes;
  // The list must be in ascending order, because its ends serve as the limits. The value is
  // brought into the range but not moved to an entry of the list. Comparing in 64 bits keeps a
  // negative stored size negative against the unsigned sizes; without a list the size is left
  // alone.
  if (!sizes.empty()) {
    const auto low = static_cast<std::int64_t>(sizes.front());
    const auto high = static_cast<std::int64_t>(sizes.back());
    v.BufferSize = static_cast<int>(std::clamp<std::int64_t>(v.BufferSize, low, high));
  }
  // A maximum rate of 0 means there is no limit to apply. The smaller of the two rates is the
  // lower bound, since std::clamp requires its bounds in order.
  if (l.maxRate > 0.0) v.Frequency = std::clamp(v.Frequency, std::min(l.minRate, l.maxRate), l.maxRate);
}

// Fills the width to the right of a settings window that starts at the left screen edge: with 600
// of 1920 pixels taken, it begins at 600 and is 1320 wide.
WindowBounds DebugWindowBounds(int settingsTop, int settingsWidth, int settingsHeight, int screenWidth) {
  return WindowBounds{settingsWidth, settingsTop, screenWidth - settingsWidth, settingsHeight};
}

// Each step up in packet size halves the count: 10 buffer sizes and index 3 give 2^6 = 64 packets.
// An index at or past the last size gives 1, and the cap at 2^30 keeps the shift within int.
int LargestPacketCount(int bufferSizeCount, int packetSizeIndex) {
  const int power = bufferSizeCount - packetSizeIndex - 1;
  if (power <= 0) return 1;
  return power >= 30 ? (1 << 30) : (1 << power);
}

// A gain the list lacks selects entry 0; so does an empty list, so the caller must not take the
// result as a valid entry there.
int GainListIndex(const std::vector<int>& gains, int gain) {
  const auto found = std::find(gains.begin(), gains.end(), gain);
  return found == gains.end() ? 0 : static_cast<int>(found - gains.begin());
}

// Each frequency mode has its own selection, so storing one leaves the other two as they were. A
// mode that is neither double nor quadro is stored as single.
void StoreChannelSelection(WorkstationConfiguration& values, int frequencyMode,
                           const std::array<bool, kConfigChannels>& boxes) {
  for (int k = 0; k < kConfigChannels; ++k) {
    auto& ch = values.Channels[k];
    int& target = frequencyMode == kModeDouble   ? ch.EnabledDouble
                  : frequencyMode == kModeQuadro ? ch.EnabledQuadro
                                                 : ch.EnabledSingle;
    target = boxes[k] ? 1 : 0;
  }
}

// Language 1 gives the Russian text, any other number the English one.
const char* ConfigurationNoticeText(ConfigurationNotice notice, int language) {
  const bool ru = language == 1;
  switch (notice) {
    case ConfigurationNotice::Saved:
      return ru ? "Конфигурация сохранена успешно" : "Configuration has been saved successfully";
    case ConfigurationNotice::SaveFailed:
      return ru ? "Сохранить конфигурацию не удалось" : "Failed to save configuration";
    case ConfigurationNotice::Restored:
      return ru ? "Конфигурация восстановлена успешно" : "Configuration has been restored successfully";
    case ConfigurationNotice::RestoreFailed:
      return ru ? "Не удалось восстановить конфигурацию!" : "Configuration restore failed!";
  }
  return "";
}

}  // namespace vandrel
