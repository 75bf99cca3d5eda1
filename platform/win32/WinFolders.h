// Known folders and the program's own path.
//
//   AppDataFolder()    $XDG_CONFIG_HOME, else ~/.config; the registry answers it
//                      as "AppData" under HKEY_CURRENT_USER
//                      "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
//   DocumentsFolder()  the XDG documents folder; "Personal" in the same key
//   StateFolder()      $XDG_STATE_HOME, else ~/.local/state: logs that a program
//                      would keep beside itself
//   CreateFolders()    creates a folder and its missing levels: the one way
//                      every program and library makes folders
//   EnsureFolder()     the same, each new level private to the user (0700)
#pragma once

#include <string>
#include <vector>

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
// Creates `path` and every missing level above it (a relative path below the
// current folder). Each new level gets `mode` less the umask; a private mode
// (no rights for group or others, such as 0700) is given exactly, whatever
// the umask. `root` and the levels above it are never created: a mount point
// that is missing stays missing and the call fails. Returns 0 when the folder
// is there at the end, else the errno of the level that could not be made
// (ENOTDIR where a level is a file; errno is set too). `created`, when given,
// receives each level made here, top first.
QOR_PLATFORM_API int CreateFolders(const std::string& path, unsigned mode = 0700, const std::string& root = {},
                                   std::vector<std::string>* created = nullptr);
// CreateFolders(path, 0700): true when the folder is there at the end, else
// false with errno telling why.
QOR_PLATFORM_API bool EnsureFolder(const std::string& path);
// True when the current user may create files in the folder.
QOR_PLATFORM_API bool FolderWritable(const std::string& path);
}  // namespace win32
