/*
 * Finds the folders and file names the workstation works with. The start paths come from the
 * registry, with the user's own folders as fallback, while the naming and splitting functions only
 * handle text. Folders are created on disk by CreateFolderLevels alone.
 */
#include "apps/workstation/logic/WorkstationPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

namespace vandrel {

bool GetProgramDirectory(std::u16string& directory, HMODULE module) {
  // The name may be of any length: the buffer grows until it holds it.
  std::vector<char16_t> buffer(260);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(),
                                       static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    // A name that does not fit is cut to the buffer, so a result that fills it may be incomplete
    // and is read again with twice the room.
    if (n < buffer.size() - 1) {
      std::u16string name(buffer.data(), n);
      const auto slash = name.find_last_of(u'/');
      // A name without a slash gives an empty directory and still counts as success.
      directory = slash == std::u16string::npos ? std::u16string() : name.substr(0, slash + 1);
      return true;
    }
    // Ends the growth: starting from 260, the last attempt is made with 1064960 characters.
    if (buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// A REG_SZ value of the open key, or false.
bool ReadText(HKEY key, const char16_t* name, std::u16string& out) {
  DWORD type = 0;
  DWORD size = 0;
  // The first query only asks for type and size in bytes. Values of another type are refused, and
  // `out` stays untouched on failure.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // One zeroed character more than the stored size guarantees a terminator for the assignment
  // below.
  std::vector<char16_t> data(size / sizeof(char16_t) + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS)
    return false;
  out.assign(data.data());  // up to the first terminator, which the store may or may not hold
  return true;
}

}  // namespace

StartPaths ReadStartPaths() {
  StartPaths paths;
  bool haveConfig = false;
  bool haveData = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    0, KEY_READ, &key) == ERROR_SUCCESS) {
    haveConfig = ReadText(key, u"AppData", paths.configPath);
    haveData = ReadText(key, u"Personal", paths.dataFolder);
    RegCloseKey(key);
  }
  // A registry store that cannot be read changes nothing: the user's own folders, which the
  // store only reports, are used all the same (never the program's folder).
  if (!haveConfig || paths.configPath.empty()) paths.configPath = win32::Utf8ToUtf16(win32::AppDataFolder());
  if (!haveData || paths.dataFolder.empty()) paths.dataFolder = win32::Utf8ToUtf16(win32::DocumentsFolder());
  // Added after the fallback, so both sources are treated alike. The data folder ends without a
  // slash, which suits DefaultAutoSaveName, as that adds its own.
  paths.configPath += u"/";
  paths.dataFolder += u"/";
  paths.configPath += u"JSC Kelmar-Osten/vandrel.cfg";
  paths.dataFolder += u"Data";
  return paths;
}

// Cuts from the outside in, so joining the four parts gives the path again.
// "/home/user/data_000001.dat" splits into "/", "home/user/", "data_000001" and ".dat".
PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::string rest = path;
  if (!rest.empty() && rest.front() == '/') {
    parts.drive = "/";
    rest.erase(0, 1);
  }
  const auto slash = rest.find_last_of('/');
  if (slash != std::string::npos) {
    parts.folder = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  // Searched only after the folder is removed, so a dot in a folder name does not count. A leading
  // dot belongs to the name: ".cfg" has no extension.
  const auto dot = rest.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    parts.extension = rest.substr(dot);
    rest.erase(dot);
  }
  parts.name = rest;
  return parts;
}

std::string DefaultAutoSaveName(const std::string& dataFolder, int year, int month, int day) {
  char text[64];
  // 7 March 2024 gives "2024_03_07/data_000000.dat".
  std::snprintf(text, sizeof text, "%d_%02d_%02d/data_000000.dat", year, month, day);
  return dataFolder + "/" + text;
}

std::string NumberedDataName(std::uint32_t counter) {
  char text[32];
  // Six digits are the minimum, not a limit: 42 gives "data_000042" and 1000000 gives
  // "data_1000000". The extension is left to the caller.
  std::snprintf(text, sizeof text, "data_%06u", counter);
  return text;
}

bool CreateFolderLevels(const std::string& folder, std::string* reason) {
  // An empty folder name needs no creation and counts as success.
  if (folder.empty()) return true;
  const int error = win32::CreateFolders(folder, 0777);
  if (error != 0) {
    // The error number is turned into the system's message; on success `reason` is left as it was.
    if (reason != nullptr) *reason = "cannot create the folder " + folder + ": " + std::system_category().message(error);
    return false;
  }
  return true;
}

}  // namespace vandrel
