// Known folders and the program's own path.
#pragma once

#include <string>

#include "platform/win32/WinTypes.h"

namespace win32 {
// The per-user application-data folder: $XDG_CONFIG_HOME, else ~/.config.
QOR_PLATFORM_API std::string AppDataFolder();
// The documents folder: XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else
// ~/Documents when it exists, else the home folder.
QOR_PLATFORM_API std::string DocumentsFolder();
QOR_PLATFORM_API std::string HomeFolder();
// The running program's full path and its folder.
QOR_PLATFORM_API std::string ProgramPath();
QOR_PLATFORM_API std::string ProgramFolder();
// Creates a folder and its parents when missing; false when that fails.
QOR_PLATFORM_API bool EnsureFolder(const std::string& path);
// True when the current user may create files in the folder.
QOR_PLATFORM_API bool FolderWritable(const std::string& path);
}  // namespace win32
