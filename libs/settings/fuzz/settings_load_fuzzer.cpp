// Fuzz target of the settings object's Load: any bytes as a settings file.
// Whatever loads must save, and what was saved must load back to the same text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libs/settings/QorSimpleConfig.h"
#include "libs/settings/SettingsText.h"

namespace {

std::string ScratchName(const char* what) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/qor-settings-fuzz-" + std::to_string(::getpid()) + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = ScratchName(".in");
  static const std::string output = ScratchName(".out");
  if (FILE* f = std::fopen(input.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  QorSimpleConfig config;
  config.SetInt("Before", "Key", 1);
  const std::uint32_t loaded = config.Load(input.c_str());
  if (loaded != 0) {
    if (!config.TreeForTests()->empty()) std::abort();  // a failed Load leaves the object empty
    return 0;
  }
  // Reach every section and key through the typed getters.
  for (const auto& [section, keys] : *config.TreeForTests()) {
    for (const auto& [key, value] : keys) {
      config.GetInt(section.c_str(), key.c_str(), 0);
      config.GetDouble(section.c_str(), key.c_str(), 0);
      config.GetBool(section.c_str(), key.c_str(), false);
      config.GetString(section.c_str(), key.c_str(), "");
    }
  }
  std::string first;
  if (!qor::settings::RenderIni(*config.TreeForTests(), first)) return 0;  // text that would not read back
  if (config.Save(output.c_str()) != 0) std::abort();
  QorSimpleConfig again;
  if (again.Load(output.c_str()) != 0) std::abort();
  std::string second;
  if (!qor::settings::RenderIni(*again.TreeForTests(), second) || second != first) std::abort();
  return 0;
}
