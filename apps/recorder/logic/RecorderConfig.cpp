/*
 * Moves the recorder's settings between a RecorderConfig record and the settings object, which is
 * loaded from or saved to one file. Reading and writing both empty that object first, then go
 * through Section, which ties a section name to the typed calls. The additional-mode keys are
 * listed once and serve both directions. A missing key leaves the record's value as it was, so
 * defaults come from a freshly constructed record. TakeEditTexts fills the numbers from the boxes'
 * texts and belongs before a write.
 */
#include "apps/recorder/logic/RecorderConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorSimpleConfig.h"

namespace strommel {
namespace {

constexpr const char* kMain = "Strommel";
constexpr const char* kChannels = "Channels";
constexpr const char* kDigital = "Digital";
constexpr const char* kMakerFolder = "JSC Kelmar-Osten";
constexpr std::size_t kDriverNameLimit = 255;

// Blue is the high byte, so entry 0 is pure red and entry 1 pure blue.
constexpr std::int32_t kDefaultColours[13] = {0x0000FF, 0xFF0000, 0x008000, 0x82004B, 0x0045FF, 0xD30094, 0xFF00FF,
                                              0x008CFF, 0x13458B, 0x9314FF, 0xD4FF7F, 0x000080, 0x00FF7F};

// The order must match the index of the three-element condition arrays, because ConditionKey picks
// the name by that index.
constexpr const char* kConditionNames[3] = {"Start", "Write", "Stop"};

std::string Indexed(const char* key, int index) { return key + std::to_string(index); }

// The keys of the three analysis conditions, e.g. "AnalyzeAnalog" + "Start" + "Channel".
std::string ConditionKey(const char* prefix, int condition, const char* suffix) {
  // An empty suffix is allowed: prefix "AnalyzeModePort" with condition 2 gives
  // "AnalyzeModePortStop".
  return std::string(prefix) + kConditionNames[condition] + suffix;
}

// The typed accessors of one section, so that reading and writing name each
// key once per line.
struct Section {
  IQorSimpleConfig* config;
  const char* name;

  // The value already in the variable is passed as the fallback, so a missing key changes nothing.
  // The overload follows the member's type, which therefore also decides how the key is read.
  void Read(const std::string& key, std::int32_t& value) const { value = config->GetInt(name, key.c_str(), value); }
  void Read(const std::string& key, double& value) const { value = config->GetDouble(name, key.c_str(), value); }
  void Read(const std::string& key, bool& value) const { value = config->GetBool(name, key.c_str(), value); }
  void Write(const std::string& key, std::int32_t value) const { config->SetInt(name, key.c_str(), value); }
  void Write(const std::string& key, double value) const { config->SetDouble(name, key.c_str(), value); }
  void Write(const std::string& key, bool value) const { config->SetBool(name, key.c_str(), value); }
  // Pass a std::string, not a bare literal: a char pointer would convert to bool in preference to
  // std::string and select the overload above.
  void Write(const std::string& key, const std::string& value) const {
    config->SetString(name, key.c_str(), value.c_str());
  }
};

// Replaces rather than clamps: with the limits 0 and 1000 and the fallback 2, a stored 1001
// becomes 2, not 1000. Both limits themselves are accepted.
void InRange(std::int32_t& value, std::int32_t low, std::int32_t high, std::int32_t fallback) {
  if (value < low || value > high) value = fallback;
}

// The additional-mode keys in the file's order; `io` reads or writes one.
template <typename Config, typename Io>
void AdditionalKeys(Config& a, Io&& io) {
  // Config is deduced as const when writing and non-const when reading, so one list serves both. A
  // key added or renamed here changes in both directions at once; renaming one makes existing
  // files read as if it were missing.
  io("SynchroAnalyzeMode", a.mode);
  io("AnalyzeMode", a.analyzeMode);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzeModeAnalog", i, "Mode"), a.analogMode[i]);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzeAnalog", i, "Channel"), a.analogChannel[i]);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzeAnalog", i, "Value"), a.analogValue[i]);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzeAnalog", i, "Unit"), a.analogUnit[i]);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzeModePort", i, ""), a.portMode[i]);
  for (int i = 0; i < 3; ++i) io(ConditionKey("AnalyzePort", i, "Bit"), a.portLine[i]);
  io("SynchroMode", a.synchroMode);
  io("SynchroAnalogMode", a.synchroAnalogMode);
  io("SynchroAnalogChannelNumber", a.synchroAnalogChannel);
  io("SynchroAnalogValue", a.synchroAnalogValue);
  io("SynchroAnalogUnit", a.synchroAnalogUnit);
  io("SynchroPortMode", a.synchroPortMode);
  io("SynchroPortBitNumber", a.synchroPortLine);
  io("SynchroAllSize", a.synchroAllSize);
  io("SynchroPrehistorySize", a.synchroPrehistorySize);
}

double NumberOr(const std::string& text, double fallback) {
  return languages::TryTextToFloat(text).value_or(fallback);
}

std::int32_t IntegerOr(const std::string& text, std::int32_t fallback) {
  int value = 0;
  // The parsed number is used only on success, so whatever a failed parse leaves in it does not
  // matter.
  return win32::TryStrToInt(text, value) ? value : fallback;
}

}  // namespace

// The second modulo keeps the index in 0 to 12 for negative numbers too: -1 % 13 is -1, which
// becomes 12. Channel 31 gives 5.
std::int32_t DefaultChannelColour(int channel) { return kDefaultColours[(channel % 13 + 13) % 13]; }

// Runs after the member initialisers, which leave both arrays at zero; a gain key missing from the
// file must read as 1.
RecorderConfig::RecorderConfig() {
  for (int i = 0; i < kConfigChannels; ++i) {
    channelColour[i] = DefaultChannelColour(i);
    channelGain[i] = 1;
  }
}

std::string RecorderSettingsFile(const std::optional<std::string>& appData) {
  // An empty folder counts as none; otherwise the joined path would start at the root directory.
  if (!appData || appData->empty()) return "strommel2.cfg";
  return *appData + "/" + kMakerFolder + "/Strommel2.cfg";
}

bool ReadRecorderConfig(IQorSimpleConfig* config, const std::string& path, bool liveView, RecorderConfig& v) {
  if (config == nullptr) return false;
  // Keys left from an earlier load or save would otherwise pass for values of this file.
  config->Clear();
  // Load runs before the call, as part of its arguments, and a nonzero result is passed on as a
  // failure. The outcome stays in the record, so the caller can still tell a refused file from a
  // missing one.
  v.refused = kept::SetAsideIfRefused(path, config->Load(path.c_str()) != 0,
                                      {std::string(kMain), std::string(kChannels), std::string(kDigital)});
  // What a file without any of the program's keys held is not written back.
  if (v.refused) config->Clear();
  const Section s{config, kMain};

  // Only fills the record: DebugPrint looks at the log's own enabled flag, so this value by itself
  // does not switch the lines below on or off.
  s.Read("DebugMode", v.debugMode);
  s.Read("Language", v.language);
  DebugPrint(__LINE__, "Config language = %d", static_cast<int>(v.language));
  const char* driver = config->GetString(kMain, "DriverName", "");
  // A null result must not reach std::string, whose construction from null is undefined. The text
  // is copied into the record at once.
  v.driverName = driver != nullptr ? driver : "";
  // The limit counts bytes, so a name in a non-Latin script may keep far fewer than 255
  // characters.
  v.driverName.resize(win32::Utf8Cut(v.driverName, kDriverNameLimit));
  DebugPrint(__LINE__, "Config driver = %s", v.driverName.c_str());
  s.Read("BaseAddress", v.baseAddress);
  s.Read("AutoStartOnRun", v.autoStartOnRun);
  s.Read("CycleStart", v.cycleStart);

  s.Read("MainFormLeft", v.mainFormLeft);
  s.Read("MainFormTop", v.mainFormTop);
  s.Read("ChannelFormVisible", v.channelFormVisible);
  s.Read("ShowFormVisible", v.showFormVisible);
  s.Read("Frequency", v.frequency);
  s.Read("CutModeActive", v.cutModeActive);
  s.Read("CutModeValue", v.cutModeValue);
  // 0 is kept here, while CutFactor turns it into 1.
  InRange(v.cutModeValue, 0, 1000, 2);
  s.Read("AutoModeCut", v.autoModeCut);

  const Section channels{config, kChannels};
  for (int i = 0; i < kConfigChannels; ++i) {
    channels.Read(Indexed("Color", i), v.channelColour[i]);
    channels.Read(Indexed("Active", i), v.channelActive[i]);
    channels.Read(Indexed("Gain", i), v.channelGain[i]);
  }

  s.Read("DiffMode", v.diffMode);
  s.Read("ExternalStart", v.externalStart);
  s.Read("PacketMode", v.packetMode);
  s.Read("ExternalFreq", v.externalFreq);
  s.Read("HDDSpeedTest", v.hddSpeedTest);

  s.Read("PacketFrequency", v.packetFrequency);
  s.Read("StopMode", v.stopMode);
  s.Read("StopValue", v.stopValue);
  s.Read("StopPower", v.stopPower);
  s.Read("SetMainTop", v.setMainTop);
  s.Read("FollowToData", v.followToData);
  s.Read("ShowSettingMember", v.showSettingMember);
  s.Read("AxisXValue", v.axisXValue);
  s.Read("AxisXValueUnit", v.axisXValueUnit);
  InRange(v.axisXValueUnit, 0, 5, 0);
  s.Read("AxisYValueUnit", v.axisYValueUnit);
  InRange(v.axisYValueUnit, 0, 3, 0);
  s.Read("AxisYValue", v.axisYValue);
  s.Read("AxisYAutoMode", v.axisYAutoMode);
  s.Read("ExtendedChannel", v.extendedChannel);
  // The generic lambda takes each member by reference, so Section::Read is chosen by its type and
  // writes straight into the record.
  AdditionalKeys(v.additional, [&](const std::string& key, auto& value) { s.Read(key, value); });
  s.Read("StopAfterTrigged", v.stopAfterTrigged);
  s.Read("IsUseDigitalPortSave", v.useDigitalPort);
  s.Read("UseHardwareAverageSave", v.useHardwareAverage);
  // "ShowFormVisible" and "FollowToData" are read above in either case; only the keys in this
  // block depend on the live view.
  if (liveView) {
    s.Read("IsUsePixelModeSave", v.pixelMode);
    s.Read("ShowSignalMode", v.showSignalMode);
    const Section digital{config, kDigital};
    for (int i = 0; i < kConfigLines; ++i) {
      digital.Read(Indexed("ZeroLevel", i), v.digital[i].zeroLevel);
      digital.Read(Indexed("AmplLevel", i), v.digital[i].amplitude);
      digital.Read(Indexed("Color", i), v.digital[i].colour);
    }
  }
  return true;
}

ConfigSave WriteRecorderConfig(IQorSimpleConfig* config, const std::string& path, const RecorderConfig& values,
                               bool liveView, bool unattended, std::ostream& errors, std::string* failure) {
  // Tested before the settings object, so an unattended run leaves that object untouched as well
  // as the file.
  if (unattended) {
    DebugPrint(__LINE__, "WriteConfig consolemode");
    return ConfigSave::Skipped;
  }
  DebugPrint(__LINE__, "WriteConfig not console");
  if (config == nullptr) return ConfigSave::Skipped;
  const RecorderConfig& v = values;
  // Everything loaded earlier goes, so keys skipped below, such as those of the live view, are
  // absent from the object when it is saved.
  config->Clear();
  const Section s{config, kMain};

  s.Write("Language", v.language);
  s.Write("DriverName", v.driverName);
  s.Write("BaseAddress", v.baseAddress);
  s.Write("Frequency", v.frequency);
  s.Write("DiffMode", v.diffMode);
  s.Write("ExternalStart", v.externalStart);
  s.Write("HDDSpeedTest", v.hddSpeedTest);
  s.Write("PacketMode", v.packetMode);
  s.Write("ExternalFreq", v.externalFreq);
  s.Write("PacketFrequency", v.packetFrequency);
  s.Write("FileName", v.fileName);
  s.Write("StopMode", v.stopMode);
  s.Write("CycleStart", v.cycleStart);
  s.Write("AutoStartOnRun", v.autoStartOnRun);
  s.Write("AxisFontName", v.axisFontName);
  s.Write("AxisFontSize", v.axisFontSize);
  s.Write("StopValue", v.stopValue);
  s.Write("StopPower", v.stopPower);
  s.Write("SetMainTop", v.setMainTop);
  // The record is const and keeps its own value; only the written key is forced to 0.
  s.Write("FollowToData", liveView ? v.followToData : 0);
  s.Write("AxisXValue", v.axisXValue);
  s.Write("AxisXValueUnit", v.axisXValueUnit);
  s.Write("AxisYValue", v.axisYValue);
  s.Write("AxisYValueUnit", v.axisYValueUnit);
  s.Write("AxisYAutoMode", v.axisYAutoMode);
  s.Write("CutModeActive", v.cutModeActive);
  s.Write("CutModeValue", v.cutModeValue);
  s.Write("AutoModeCut", v.autoModeCut);
  s.Write("ShowSettingMember", v.showSettingMember);
  s.Write("ExtendedChannel", v.extendedChannel);
  s.Write("MainFormLeft", v.mainFormLeft);
  s.Write("MainFormTop", v.mainFormTop);
  s.Write("ChannelFormVisible", v.channelFormVisible);
  if (liveView) {
    s.Write("ShowFormLeft", v.showFormLeft);
    s.Write("ShowFormTop", v.showFormTop);
    s.Write("ShowFormWidth", v.showFormWidth);
    s.Write("ShowFormHeight", v.showFormHeight);
  }
  s.Write("ShowFormVisible", liveView && v.showFormVisible);
  const Section channels{config, kChannels};
  for (int i = 0; i < kConfigChannels; ++i) {
    channels.Write(Indexed("Color", i), v.channelColour[i]);
    channels.Write(Indexed("Active", i), v.channelActive[i]);
    channels.Write(Indexed("Gain", i), v.channelGain[i]);
  }
  // The same list as in reading, here over a const record, which selects the by-value Write
  // overloads.
  AdditionalKeys(v.additional, [&](const std::string& key, const auto& value) { s.Write(key, value); });
  s.Write("StopAfterTrigged", v.stopAfterTrigged);
  s.Write("IsUseDigitalPortSave", v.useDigitalPort);
  s.Write("UseHardwareAverageSave", v.useHardwareAverage);
  s.Write("IsUsePixelModeSave", liveView && v.pixelMode);
  if (liveView) {
    s.Write("ShowSignalMode", v.showSignalMode);
    const Section digital{config, kDigital};
    for (int i = 0; i < kConfigLines; ++i) {
      digital.Write(Indexed("ZeroLevel", i), v.digital[i].zeroLevel);
      digital.Write(Indexed("AmplLevel", i), v.digital[i].amplitude);
      digital.Write(Indexed("Color", i), v.digital[i].colour);
    }
  }
  s.Write("DebugMode", v.debugMode);

  // The maker's folder does not exist on a fresh system: make it, private.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Cleared so that an error left by some earlier call is not reported as the reason for this one.
  errno = 0;
  std::string reason;
  // A bare file name has no parent path, and then there is no folder to make and the save goes
  // ahead in the working folder.
  if (!folder.empty() && !win32::EnsureFolder(folder)) {
    // EEXIST here means that something other than a folder is in the way.
    const int error = errno == EEXIST ? ENOTDIR : errno;
    reason = "the folder " + folder + " cannot be created";
    if (error != 0) reason += std::string(": ") + std::strerror(error);
  } else {
    // Making the folder can leave errno set even when it succeeds, and that value would then be
    // blamed for a failed save.
    errno = 0;
    const std::uint32_t result = config->Save(path.c_str());
    // Zero is success and returns here, so everything below deals with failures only.
    if (result == 0) return ConfigSave::Saved;
    if (errno != 0) {
      reason = win32::SaveProblemText(errno);
    } else {
      // With no system error to name, the library's own result is shown in hexadecimal: 31 gives
      // "error 0x1F".
      char code[32];
      std::snprintf(code, sizeof code, "error 0x%X", static_cast<unsigned>(result));
      reason = code;
    }
  }
  errors << "Strommel2: the settings were not saved to " << path << ": " << reason << '\n';
  errors.flush();
  // The caller gets the reason without the path or the program's name, which are added only for
  // the stream.
  if (failure != nullptr) *failure = reason;
  return ConfigSave::Failed;
}

ViewPlace LiveViewPlace(int mainWidth, int screenWidth, int maximisedHeight) {
  // With a screen of 1920 and a maximised height of 1040, a main window 500 wide gives left 500,
  // width 1420 and height 1032; one 2000 wide gives left 0 and width 1920.
  if (mainWidth > screenWidth) return {0, 0, screenWidth, maximisedHeight - 8};
  return {mainWidth, 0, screenWidth - mainWidth, maximisedHeight - 8};
}

void TakeEditTexts(const ConfigEditTexts& texts, double maxFrequency, RecorderConfig& v) {
  v.frequency = NumberOr(texts.frequency, maxFrequency);
  v.packetFrequency = NumberOr(texts.packetFrequency, maxFrequency);
  // These fallbacks are not the record's starting values: a bad text here gives 1000, while a
  // missing "StopValue" key reads as 10. The Y axis value differs likewise, 10 against 1.
  v.stopValue = NumberOr(texts.stopValue, 1000.0);
  v.axisXValue = NumberOr(texts.axisXValue, 10000.0);
  v.axisYValue = NumberOr(texts.axisYValue, 10.0);
  // Only the text is checked here, not the range; the limits 0 to 1000 are applied when the file
  // is read.
  v.cutModeValue = IntegerOr(texts.cutModeValue, 2);
  for (int i = 0; i < 3; ++i) {
    v.additional.analogChannel[i] = IntegerOr(texts.analogChannel[i], 0);
    v.additional.analogValue[i] = NumberOr(texts.analogValue[i], 0.0);
    v.additional.portLine[i] = IntegerOr(texts.portLine[i], 0);
  }
}

}  // namespace strommel
