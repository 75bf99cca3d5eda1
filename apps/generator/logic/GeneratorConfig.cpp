/*
 * Moves the generator's settings between a GeneratorSettings and a settings object that loads and
 * saves the file. Tables pair each key with a pointer to a member, and ReadFields and WriteFields
 * walk them, so both directions share one list; keys with special defaults or limits are handled
 * by hand. LoadConfig works in a fixed order, since the language must be there before a refused
 * file is reported and the main window must be moved before the view's defaults are taken from it.
 * SaveConfig first completes the settings, then creates the folder and writes, and reports a
 * failure with its reason.
 */
#include "apps/generator/logic/GeneratorConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/C_Rezist.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReplace.h"
#include "sdk/IQorSimpleConfig.h"

namespace generator {
namespace {

constexpr const char* kSection = "Application";
constexpr const char* kMakerFolder = "JSC Kelmar-Osten";
constexpr const char* kFileName = "generator.cfg";

// A UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte that would be cut off; while it is a continuation byte, the cut
  // would fall inside a character. With a limit of 49 and a two-byte character at bytes 48 and 49,
  // the cut moves back to 48. The index is valid because the text is longer than the limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A setting stored under `key`, in the order of the file.
struct Field {
  const char* key;
  // The type of the member pointer selects the getter or setter, so a new int, double or bool
  // setting needs only a line in a table.
  std::variant<int GeneratorSettings::*, double GeneratorSettings::*, bool GeneratorSettings::*> member;
};

using S = GeneratorSettings;

// The output's settings, after the device's name.
constexpr Field kOutputFields[] = {
    {"BaseAddress", &S::BaseAddress},
    {"DACStartMode", &S::DACStartMode},
    {"DACUseExt", &S::DACUseExt},
    {"MinVolts", &S::MinVolts},
    {"MaxVolts", &S::MaxVolts},
    {"RLoad", &S::RLoad},
    {"AutoStart", &S::AutoStart},
    {"Information", &S::Information},
    {"FilterActive", &S::FilterActive},
    {"SignalType", &S::SignalType},
    {"Amplitude", &S::Amplitude},
    {"Frequency", &S::Frequency},
    {"FrequencyD", &S::FrequencyD},
    {"Duration", &S::Duration},
    {"Offset", &S::Offset},
    {"BlockStart", &S::BlockStart},
    {"BlockSize", &S::BlockSize},
    {"PlayLoop", &S::PlayLoop},
    {"Polarity", &S::Polarity},
    {"ImpulseOptimize", &S::ImpulseOptimize},
    {"SinQuality", &S::SinQuality},
    {"ImpulseQuality", &S::ImpulseQuality},
    {"MeandrQuality", &S::MeandrQuality},
    {"TriangleQuality", &S::TriangleQuality},
    {"SawQuality", &S::SawQuality},
    {"NullBits", &S::NullBits},
    {"Data16", &S::Data16},
    {"NonSigned", &S::NonSigned},
    {"DebugInformation", &S::DebugInformation},
    {"AutoView", &S::AutoView},
};

// The main window's place, then the other windows' places.
constexpr Field kMainPlaceFields[] = {{"Main_X", &S::Main_X}, {"Main_Y", &S::Main_Y}};
// Kept apart from the main window's keys because LoadConfig moves the main window between reading
// the two groups. The View keys are in neither table: their defaults depend on where the main
// window stands.
constexpr Field kWindowPlaceFields[] = {
    {"Keyboard_X", &S::Keyboard_X},     {"Keyboard_Y", &S::Keyboard_Y}, {"Options_X", &S::Options_X},
    {"Options_Y", &S::Options_Y},       {"Additional_X", &S::Additional_X},
    {"Additional_Y", &S::Additional_Y}, {"Save_X", &S::Save_X},         {"Save_Y", &S::Save_Y},
};

// Reads `fields` into `s`; a missing key gives the setting's default.
void ReadFields(IQorSimpleConfig* config, std::span<const Field> fields, GeneratorSettings& s) {
  // A fresh object supplies the defaults, so they are stated once, in the struct and its
  // constructor, and do not depend on what `s` held before.
  const GeneratorSettings defaults;
  for (const Field& field : fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(s.*member)>;
          if constexpr (std::is_same_v<T, int>) {
            s.*member = config->GetInt(kSection, field.key, defaults.*member);
          } else if constexpr (std::is_same_v<T, double>) {
            s.*member = config->GetDouble(kSection, field.key, defaults.*member);
          } else {
            s.*member = config->GetBool(kSection, field.key, defaults.*member);
          }
        },
        field.member);
  }
}

void WriteFields(IQorSimpleConfig* config, std::span<const Field> fields, const GeneratorSettings& s) {
  for (const Field& field : fields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(s.*member)>;
          // Here `s` is const, so the member's type carries const, which T has to lose. Otherwise
          // int and double would match neither test and be written as bool.
          if constexpr (std::is_same_v<T, int>) {
            config->SetInt(kSection, field.key, s.*member);
          } else if constexpr (std::is_same_v<T, double>) {
            config->SetDouble(kSection, field.key, s.*member);
          } else {
            config->SetBool(kSection, field.key, s.*member);
          }
        },
        field.member);
  }
}

}  // namespace

// These initializers replace the zeros given in the struct. They come to 5000000.0125 for
// Frequency, 50003051.7578125 for FrequencyD and 20 for Duration.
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
  // A bare file name, as GeneratorConfigPath gives without an application-data folder, has no
  // parent and needs nothing created.
  if (folder.empty()) return true;
  return win32::EnsureFolder(folder.string());
}

int LoadConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& s, C_Rezist& loads,
               const ConfigHost& host) {
  if (config == nullptr) return -1;
  try {
    config->Clear();
    const std::optional<kept::RefusedFile> refused =
        kept::SetAsideIfRefused(path, config->Load(path.c_str()) != 0, {std::string(kSection)});
    // What a file without any of the program's keys held is not written back.
    if (refused) config->Clear();
    const auto i = [&](const char* key, int def) { return config->GetInt(kSection, key, def); };
    const auto d = [&](const char* key, double def) { return config->GetDouble(kSection, key, def); };

    s.Language = i("Language", 0);
    if (host.loadLanguage) host.loadLanguage(s.Language == 1 ? languages::kLanguageEnglish : languages::kLanguageRussian);
    if (refused && host.refused) host.refused(*refused);
    const char* name = config->GetString(kSection, "DeviceName", "KVON8USB");
    // A null name becomes an empty text, since a std::string cannot be built from a null pointer.
    s.DeviceName = CutUtf8(name != nullptr ? name : "", kDeviceNameLimit);
    ReadFields(config, kOutputFields, s);
    // A load of 0 ohms or less is refused as when it is typed: the default load.
    if (!(std::isfinite(s.RLoad) && s.RLoad > 0)) s.RLoad = GeneratorSettings{}.RLoad;
    // The played block as its setters keep it: from sample 0 on, an even
    // number of samples and at least two.
    s.BlockStart = std::max(s.BlockStart, 0);
    // The lower bound comes before the rounding and is itself even, so the result cannot fall
    // below 2: 7 gives 6, while 1, 3 and -5 give 2.
    s.BlockSize = std::max(s.BlockSize, 2) & ~1;
    ReadFields(config, kMainPlaceFields, s);
    if (host.moveMainWindow) host.moveMainWindow(s.Main_X, s.Main_Y);
    ReadFields(config, kWindowPlaceFields, s);
    const WindowPlace main = host.mainWindow ? host.mainWindow() : WindowPlace{};
    // By default the view sits against the main window's right edge with the same top and size:
    // left 100 and width 400 give View_X 500. Without a mainWindow callback the four defaults are
    // 0.
    s.View_X = i("View_X", main.left + main.width);
    s.View_Y = i("View_Y", main.top);
    s.View_DX = i("View_DX", main.width);
    s.View_DY = i("View_DY", main.height);
    // Only the upper side needs a limit; a negative count simply runs no pass of the loop.
    const int count = std::min(i("ResistCount", 0), MaxLoadResistances);
    for (int n = 0; n < count; ++n) {
      const std::string key = "ResistList_" + std::to_string(n);
      // A missing entry counts as 50 ohms. The first value the list refuses ends the reading, and
      // those already added stay. The values are appended to whatever `loads` held before.
      if (loads.PushBack(static_cast<float>(d(key.c_str(), DefaultLoadResistance))) != 0) break;
    }
    return 0;
  } catch (...) {
    // Exceptions from the host's callbacks end here too, not just those from reading.
    return -6;
  }
}

int SaveConfig(IQorSimpleConfig* config, const std::string& path, GeneratorSettings& s, C_Rezist& loads,
               const WindowPlace& mainWindow, std::string* failure) {
  if (config == nullptr) return -1;
  config->Clear();
  const auto i = [&](const char* key, int v) { config->SetInt(kSection, key, v); };
  const auto d = [&](const char* key, double v) { config->SetDouble(kSection, key, v); };
  i("Language", s.Language);
  config->SetString(kSection, "DeviceName", s.DeviceName.c_str());
  // One limit of exactly 0 replaces both, so 0 and 5 become -10 and 10. The caller's settings
  // change as well, not just the file.
  if (s.MinVolts == 0.0 || s.MaxVolts == 0.0) {
    s.MinVolts = -10.0;
    s.MaxVolts = 10.0;
  }
  WriteFields(config, kOutputFields, s);
  s.Main_X = mainWindow.left;
  s.Main_Y = mainWindow.top;
  WriteFields(config, kMainPlaceFields, s);
  WriteFields(config, kWindowPlaceFields, s);
  i("View_X", s.View_X);
  i("View_Y", s.View_Y);
  i("View_DX", s.View_DX);
  i("View_DY", s.View_DY);
  // Collected first because ResistCount is written ahead of the entries. An empty list is stored
  // as a single 0, so the count is at least 1.
  std::vector<float> values;
  float v = 0;
  for (int r = loads.First(&v); r == 0; r = loads.Next(&v)) values.push_back(v);
  if (values.empty()) values.push_back(0.0f);
  i("ResistCount", static_cast<int>(values.size()));
  for (std::size_t n = 0; n < values.size(); ++n) {
    // The temporary key text lives until the end of this statement, which is long enough for the
    // call but not for keeping its pointer.
    d(("ResistList_" + std::to_string(n)).c_str(), values[n]);
  }
  // A file that cannot be written is said on stderr with its reason: the
  // session's settings are lost otherwise without a word.
  std::string reason;
  // Cleared so that a non-zero value afterwards belongs to this step and not to some earlier call.
  errno = 0;
  if (!EnsureConfigFolder(path)) {
    // EEXIST here means that the name is taken by something other than a folder, which the text
    // for ENOTDIR says more clearly.
    const int error = errno == EEXIST ? ENOTDIR : errno;
    reason = "the folder " + std::filesystem::path(path).parent_path().string() + " cannot be created";
    if (error != 0) reason += std::string(": ") + std::strerror(error);
  } else {
    // Cleared again, because creating the folder may leave a value behind even when it succeeds,
    // and that would then be given as the reason for a failed save.
    errno = 0;
    const std::uint32_t result = config->Save(path.c_str());
    if (result == 0) return 0;
    if (errno != 0) {
      reason = win32::SaveProblemText(errno);
    } else {
      char code[32];
      // With no system error set, the library's own code is the only reason left; a result of 31
      // reads "error 0x1F".
      std::snprintf(code, sizeof code, "error 0x%X", static_cast<unsigned>(result));
      reason = code;
    }
  }
  std::fprintf(stderr, "generator: the settings were not saved to %s: %s\n", path.c_str(), reason.c_str());
  // Written only on failure: after a successful save the caller's string keeps its old content.
  if (failure != nullptr) *failure = reason;
  return -7;
}

}  // namespace generator
