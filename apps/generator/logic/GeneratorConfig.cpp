#include "apps/generator/logic/GeneratorConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/C_Rezist.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "sdk/IQorSimpleConfig.h"

namespace generator {
namespace {

constexpr const char* kSection = "Application";
constexpr const char* kMakerFolder = "JSC Kelmar-Osten";
constexpr const char* kFileName = "generator.cfg";

// A UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

GeneratorSettings::GeneratorSettings()
    : Frequency((MinFrequency + MaxFrequency) / 2),
      FrequencyD((MinDacFrequency + DacClock) / 2),
      Duration((MinDuration + MaxDuration) / 2) {}

std::string GeneratorConfigPath(const std::optional<std::string>& appData) {
  if (!appData || appData->empty()) return kFileName;
  return *appData + "/" + kMakerFolder + "/" + kFileName;
}

bool EnsureConfigFolder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return true;
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

int LoadConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& s, C_Rezist& loads,
               const ConfigHost& host) {
  if (config == nullptr) return -1;
  try {
    config->Clear();
    config->Load(path.c_str());
    const auto i = [&](const char* key, int def) { return config->GetInt(kSection, key, def); };
    const auto d = [&](const char* key, double def) { return config->GetDouble(kSection, key, def); };
    const auto b = [&](const char* key, bool def) { return config->GetBool(kSection, key, def); };

    s.Language = i("Language", 0);
    if (host.loadLanguage) host.loadLanguage(s.Language == 1 ? languages::kLanguageEnglish : languages::kLanguageRussian);
    const char* name = config->GetString(kSection, "DeviceName", "KVON8USB");
    s.DeviceName = CutUtf8(name != nullptr ? name : "", kDeviceNameLimit);
    s.BaseAddress = i("BaseAddress", 0);
    s.DACStartMode = i("DACStartMode", 0);
    s.DACUseExt = i("DACUseExt", 0);
    s.MinVolts = d("MinVolts", -10.0);
    s.MaxVolts = d("MaxVolts", 10.0);
    s.RLoad = d("RLoad", DefaultLoadResistance);
    s.AutoStart = b("AutoStart", false);
    s.Information = b("Information", false);
    s.FilterActive = b("FilterActive", false);
    s.SignalType = i("SignalType", 0);
    s.Amplitude = d("Amplitude", 0.0);
    s.Frequency = d("Frequency", (MinFrequency + MaxFrequency) / 2);
    s.FrequencyD = d("FrequencyD", (MinDacFrequency + DacClock) / 2);
    s.Duration = d("Duration", (MinDuration + MaxDuration) / 2);
    s.Offset = d("Offset", 0.0);
    s.BlockStart = i("BlockStart", 0);
    s.BlockSize = i("BlockSize", 2);
    s.PlayLoop = b("PlayLoop", false);
    s.Polarity = i("Polarity", 2);
    s.ImpulseOptimize = i("ImpulseOptimize", 1);
    s.SinQuality = i("SinQuality", 3);
    s.ImpulseQuality = i("ImpulseQuality", 3);
    s.MeandrQuality = i("MeandrQuality", 3);
    s.TriangleQuality = i("TriangleQuality", 3);
    s.SawQuality = i("SawQuality", 3);
    s.NullBits = b("NullBits", false);
    s.Data16 = b("Data16", false);
    s.NonSigned = b("NonSigned", false);
    s.DebugInformation = b("DebugInformation", false);
    s.AutoView = b("AutoView", true);
    s.Main_X = i("Main_X", 0);
    s.Main_Y = i("Main_Y", 0);
    if (host.moveMainWindow) host.moveMainWindow(s.Main_X, s.Main_Y);
    s.Keyboard_X = i("Keyboard_X", 0);
    s.Keyboard_Y = i("Keyboard_Y", 0);
    s.Options_X = i("Options_X", 0);
    s.Options_Y = i("Options_Y", 0);
    s.Additional_X = i("Additional_X", 0);
    s.Additional_Y = i("Additional_Y", 0);
    s.Save_X = i("Save_X", 0);
    s.Save_Y = i("Save_Y", 0);
    const WindowPlace main = host.mainWindow ? host.mainWindow() : WindowPlace{};
    s.View_X = i("View_X", main.left + main.width);
    s.View_Y = i("View_Y", main.top);
    s.View_DX = i("View_DX", main.width);
    s.View_DY = i("View_DY", main.height);
    const int count = i("ResistCount", 0);
    for (int n = 0; n < count; ++n) {
      const std::string key = "ResistList_" + std::to_string(n);
      if (loads.PushBack(static_cast<float>(d(key.c_str(), DefaultLoadResistance))) != 0) break;
    }
    return 0;
  } catch (...) {
    return -6;
  }
}

int SaveConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& s, C_Rezist& loads,
               const WindowPlace& mainWindow) {
  if (config == nullptr) return -1;
  config->Clear();
  const auto i = [&](const char* key, int v) { config->SetInt(kSection, key, v); };
  const auto d = [&](const char* key, double v) { config->SetDouble(kSection, key, v); };
  const auto b = [&](const char* key, bool v) { config->SetBool(kSection, key, v); };
  i("Language", s.Language);
  config->SetString(kSection, "DeviceName", s.DeviceName.c_str());
  i("BaseAddress", s.BaseAddress);
  i("DACStartMode", s.DACStartMode);
  i("DACUseExt", s.DACUseExt);
  if (s.MinVolts == 0.0 || s.MaxVolts == 0.0) {
    s.MinVolts = -10.0;
    s.MaxVolts = 10.0;
  }
  d("MinVolts", s.MinVolts);
  d("MaxVolts", s.MaxVolts);
  d("RLoad", s.RLoad);
  b("AutoStart", s.AutoStart);
  b("Information", s.Information);
  b("FilterActive", s.FilterActive);
  i("SignalType", s.SignalType);
  d("Amplitude", s.Amplitude);
  d("Frequency", s.Frequency);
  d("FrequencyD", s.FrequencyD);
  d("Duration", s.Duration);
  d("Offset", s.Offset);
  i("BlockStart", s.BlockStart);
  i("BlockSize", s.BlockSize);
  b("PlayLoop", s.PlayLoop);
  i("Polarity", s.Polarity);
  i("ImpulseOptimize", s.ImpulseOptimize);
  i("SinQuality", s.SinQuality);
  i("ImpulseQuality", s.ImpulseQuality);
  i("MeandrQuality", s.MeandrQuality);
  i("TriangleQuality", s.TriangleQuality);
  i("SawQuality", s.SawQuality);
  b("NullBits", s.NullBits);
  b("Data16", s.Data16);
  b("NonSigned", s.NonSigned);
  b("DebugInformation", s.DebugInformation);
  b("AutoView", s.AutoView);
  s.Main_X = mainWindow.left;
  s.Main_Y = mainWindow.top;
  i("Main_X", s.Main_X);
  i("Main_Y", s.Main_Y);
  i("Keyboard_X", s.Keyboard_X);
  i("Keyboard_Y", s.Keyboard_Y);
  i("Options_X", s.Options_X);
  i("Options_Y", s.Options_Y);
  i("Additional_X", s.Additional_X);
  i("Additional_Y", s.Additional_Y);
  i("Save_X", s.Save_X);
  i("Save_Y", s.Save_Y);
  i("View_X", s.View_X);
  i("View_Y", s.View_Y);
  i("View_DX", s.View_DX);
  i("View_DY", s.View_DY);
  std::vector<float> values;
  float v = 0;
  for (int r = loads.First(&v); r == 0; r = loads.Next(&v)) values.push_back(v);
  if (values.empty()) values.push_back(0.0f);
  i("ResistCount", static_cast<int>(values.size()));
  for (std::size_t n = 0; n < values.size(); ++n) {
    d(("ResistList_" + std::to_string(n)).c_str(), values[n]);
  }
  EnsureConfigFolder(path);
  config->Save(path.c_str());
  return 0;
}

}  // namespace generator
