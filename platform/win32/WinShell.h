// Opening a document or an address with the desktop's handler.
//
//   ShellExecuteA/W(window, "open", target, nullptr, nullptr, SW_SHOWNORMAL)
//   win32::OpenWithDesktop(target)
//
// An address ("https://...", "mailto:...") is handed on as it is; anything
// else is a file, completed against the current (or the given) folder, and a
// file that does not exist gives SE_ERR_FNF (2) without starting anything.
// The handler is "xdg-open" started with an argument vector (never a shell,
// never a command line made of the target) and not waited for.
//
// Tests replace the launcher (SetDesktopLauncher) or name a file in
// QOR_DESKTOP_OPEN_LOG: each launch is then appended to it as one line of
// arguments separated by tabs, and nothing is started.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

// A value above 32 on success, else one of the SE_ERR_ numbers (also the last
// error): 2 no such file, 3 no such folder, 31 a verb other than "open" or
// no handler could be started.
QOR_PLATFORM_API HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                         LPCSTR directory, int show);
QOR_PLATFORM_API HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                         LPCWSTR directory, int show);

namespace win32 {

// Starts the argument vector (argv[0] the program); false when it could not.
using DesktopLauncher = std::function<bool(const std::vector<std::string>& arguments)>;
// Replaces the launcher; an empty one restores the real one. Returns the old.
QOR_PLATFORM_API DesktopLauncher SetDesktopLauncher(DesktopLauncher launcher);

// Opens an address or a file (relative to `folder`, else the current folder).
// Returns 0, or SE_ERR_FNF, SE_ERR_PNF or SE_ERR_NOASSOC.
QOR_PLATFORM_API int OpenWithDesktop(const std::string& target, const std::string& folder = {});

}  // namespace win32
