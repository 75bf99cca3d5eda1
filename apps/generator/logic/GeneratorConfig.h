// The generator's settings file "generator.cfg" (section "Application"),
// read once at start and written once at the end through the settings
// library's object.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "apps/common/settings/KeptSettings.h"
#include "platform/win32/WinTypes.h"

class IQorSimpleConfig;

namespace generator {

class C_Rezist;

// One member per key, in the order the keys are written.
struct GeneratorSettings {
  int Language = 0;  // 1 English, any other value Russian
  std::string DeviceName = "KVON8USB";
  int BaseAddress = 0;
  int DACStartMode = 0;  // 0 rising, 8 falling edge of the external start
  int DACUseExt = 0;     // 1 program start, 4 external start
  double MinVolts = -10.0;
  double MaxVolts = 10.0;
  double RLoad = 50.0;
  bool AutoStart = false;
  bool Information = false;
  bool FilterActive = false;
  int SignalType = 0;
  double Amplitude = 0.0;
  double Frequency = 0.0;   // midpoints of the built-in limits, set by the constructor
  double FrequencyD = 0.0;
  double Duration = 0.0;
  double Offset = 0.0;
  int BlockStart = 0;
  int BlockSize = 2;
  bool PlayLoop = false;  // single shot
  int Polarity = 2;       // 0 positive, 1 negative, 2 bipolar
  int ImpulseOptimize = 1;
  int SinQuality = 3, ImpulseQuality = 3, MeandrQuality = 3, TriangleQuality = 3, SawQuality = 3;
  bool NullBits = false;
  bool Data16 = false;
  bool NonSigned = false;
  bool DebugInformation = false;
  bool AutoView = true;
  int Main_X = 0, Main_Y = 0;
  int Keyboard_X = 0, Keyboard_Y = 0;
  int Options_X = 0, Options_Y = 0;
  int Additional_X = 0, Additional_Y = 0;
  int Save_X = 0, Save_Y = 0;
  int View_X = 0, View_Y = 0, View_DX = 0, View_DY = 0;

  GeneratorSettings();
};

// "DeviceName" keeps at most this many bytes, cut at a character boundary.
inline constexpr std::size_t kDeviceNameLimit = 49;

struct WindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

// What reading the settings touches besides them.
struct ConfigHost {
  std::function<void(WORD language)> loadLanguage;
  std::function<void(int left, int top)> moveMainWindow;
  std::function<WindowPlace()> mainWindow;
  // The file exists but the settings library refused it, or it holds none of
  // the program's keys: it was set aside, or left where it was (called once
  // the language is loaded, before the other keys).
  std::function<void(const kept::RefusedFile& file)> refused;
};

// The file's full name: "<AppData>/JSC Kelmar-Osten/generator.cfg", or
// "generator.cfg" in the working folder without an application-data folder.
std::string GeneratorConfigPath(const std::optional<std::string>& appData);
// Creates the file's folder when it is missing (each new level 0700).
bool EnsureConfigFolder(const std::string& path);

// 0 after reading, -1 without a settings object, -6 when reading failed
// part-way (the values read so far are kept).
int LoadConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& settings, C_Rezist& loads,
               const ConfigHost& host);
// 0 after writing, -1 without a settings object, -7 when the file or its
// folder cannot be written (said on stderr with the path and the reason,
// which `failure` also gets). `mainWindow` gives "Main_X" and "Main_Y".
int SaveConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& settings, C_Rezist& loads,
               const WindowPlace& mainWindow, std::string* failure = nullptr);

}  // namespace generator
