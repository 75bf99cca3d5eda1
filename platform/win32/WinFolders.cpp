#include "platform/win32/WinFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace win32 {

namespace {
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string StripTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string XdgDocumentsFromFile(const std::string& home) {
  std::ifstream in(AppDataFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return StripTrailingSlash(value);
  }
  return {};
}
}  // namespace

std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return StripTrailingSlash(home);
}

std::string AppDataFolder() {
  const std::string xdg = EnvOrEmpty("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return StripTrailingSlash(xdg);
  return HomeFolder() + "/.config";
}

std::string StateFolder() {
  const std::string xdg = EnvOrEmpty("XDG_STATE_HOME");
  if (!xdg.empty() && xdg.front() == '/') return StripTrailingSlash(xdg);
  return HomeFolder() + "/.local/state";
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const std::string configured = XdgDocumentsFromFile(home);
  if (!configured.empty()) return configured;
  std::error_code ec;
  if (fs::is_directory(home + "/Documents", ec)) return home + "/Documents";
  return home;
}

std::string ProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string ProgramFolder() { return fs::path(ProgramPath()).parent_path().string(); }

bool EnsureFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  // Level by level from the top, so that every level made here is 0700
  // whatever the umask; existing levels are left as they are.
  fs::path made;
  for (const fs::path& part : fs::path(path)) {
    made /= part;
    if (part.empty() || part == "/" || fs::is_directory(made, ec)) continue;
    if (::mkdir(made.c_str(), 0700) != 0) {
      if (errno != EEXIST || !fs::is_directory(made, ec)) return false;
      continue;
    }
    ::chmod(made.c_str(), 0700);
  }
  return fs::is_directory(path, ec);
}

bool FolderWritable(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

}  // namespace win32
