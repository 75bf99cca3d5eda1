/*
 * Finds the user's home, settings, state and documents folders and the program's own location, and
 * creates folder chains. Environment variables come first, then fixed fallbacks under HomeFolder.
 * CreateFolders reports failure through its result and errno alike.
 */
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

// A lone "/" is kept, as stripping it would leave an empty path.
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
    // The key must start the line, so comment lines are passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home "/home/u", the value "$HOME/Docs/" becomes "/home/u/Docs/" and is returned as
    // "/home/u/Docs". A value that is still not absolute is skipped.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return StripTrailingSlash(value);
  }
  return {};
}
}  // namespace

std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (home.empty()) {
    // The password database answers when HOME is unset or empty; /tmp is the last resort, so the
    // result is never empty.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return StripTrailingSlash(home);
}

std::string AppDataFolder() {
  const std::string xdg = EnvOrEmpty("XDG_CONFIG_HOME");
  // A relative value is ignored, as the XDG base directory rules require.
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
  // The error code overload keeps is_directory from throwing; an error counts as no such folder.
  std::error_code ec;
  if (fs::is_directory(home + "/Documents", ec)) return home + "/Documents";
  return home;
}

std::string ProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Empty when the link cannot be read, which makes ProgramFolder empty as well.
  return ec ? std::string() : self.string();
}

std::string ProgramFolder() { return fs::path(ProgramPath()).parent_path().string(); }

namespace {

// True when `level` is `root` or a folder above it, compared level by level.
bool AtOrAboveRoot(const fs::path& level, const fs::path& root) {
  if (root.empty()) return false;
  auto r = root.begin();
  for (auto l = level.begin(); l != level.end(); ++l) {
    if (l->empty()) continue;
    while (r != root.end() && r->empty()) ++r;
    // With root "/mnt/usb", "/mnt" matches to its end and gives true, while "/mnt/usb/a" outlasts
    // the root and gives false. Whole names are compared, so "/mn" does not match.
    if (r == root.end() || *l != *r) return false;
    ++r;
  }
  return true;
}

int Failed(int error) {
  errno = error;
  return error;
}

}  // namespace

int CreateFolders(const std::string& path, unsigned mode, const std::string& root, std::vector<std::string>* created) {
  if (path.empty()) return Failed(ENOENT);
  const mode_t levelMode = static_cast<mode_t>(mode & 07777);
  const fs::path rootPath(root);
  fs::path made;
  // Level by level from the top; existing levels are left as they are.
  for (const fs::path& part : fs::path(path)) {
    if (part.empty()) continue;
    made /= part;
    struct stat st {};
    if (::stat(made.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return Failed(ENOTDIR);
      continue;
    }
    if (errno != ENOENT) return Failed(errno);
    // The root and the folders above it must already exist; only levels below it are created.
    if (AtOrAboveRoot(made, rootPath)) return Failed(ENOENT);
    if (::mkdir(made.c_str(), levelMode) != 0) {
      // Made meanwhile by someone else: as good as made here.
      if (errno == EEXIST && ::stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return Failed(errno == EEXIST ? ENOTDIR : errno);
    }
    // mkdir applies the umask; for a mode without group or other bits, chmod restores any owner
    // bits it took away.
    if ((levelMode & 077) == 0) ::chmod(made.c_str(), levelMode);
    // Listed from the top down, and also filled when a later level fails, so a caller that undoes
    // the work has to go backwards.
    if (created != nullptr) created->push_back(made.string());
  }
  return 0;
}

bool EnsureFolder(const std::string& path) { return CreateFolders(path, 0700) == 0; }

bool FolderWritable(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

}  // namespace win32
