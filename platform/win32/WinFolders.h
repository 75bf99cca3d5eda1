// Known folders and the program's own path.
//
//   AppDataFolder()    $XDG_CONFIG_HOME, else ~/.config; the registry answers it
//                      as "AppData" under HKEY_CURRENT_USER
//                      "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
//   DocumentsFolder()  the XDG documents folder; "Personal" in the same key
//   StateFolder()      $XDG_STATE_HOME, else ~/.local/state: logs that a program
//                      would keep beside itself
//   EnsureFolder()     creates missing levels, private to the user (0700)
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
// The per-user state folder: $XDG_STATE_HOME, else ~/.local/state.
QOR_PLATFORM_API std::string StateFolder();
// The running program's full path and its folder.
QOR_PLATFORM_API std::string ProgramPath();
QOR_PLATFORM_API std::string ProgramFolder();
// Creates a folder and its parents when missing, each new level with 0700
// (private to the user); false when that fails or the path is not a folder.
QOR_PLATFORM_API bool EnsureFolder(const std::string& path);
// True when the current user may create files in the folder.
QOR_PLATFORM_API bool FolderWritable(const std::string& path);
}  // namespace win32
