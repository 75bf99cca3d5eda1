/*
 * Turns a shell-open request into one launch of the desktop's handler. The narrow and wide entry
 * points reduce their texts to UTF-8 strings and meet in Open, which checks the verb, completes
 * and tests a file path, and passes a two-element argument vector to the replaceable launcher or,
 * when none is set, to Spawn. Open works with 0 or an SE_ERR_ number; Result turns that into the
 * handle-shaped value and sets the last error.
 */
#include "platform/win32/WinShell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/win32/WinString.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Guards g_launcher, which any thread may replace while another is opening something.
std::mutex g_launcherLock;
win32::DesktopLauncher g_launcher;

// Starts the handler and reaps it on a thread of its own, so that no child is
// left behind as a zombie and nothing waits for the handler here.
bool Spawn(const std::vector<std::string>& arguments) {
  // The variable is read at each launch. A log that cannot be opened or written gives false, which
  // Open reports as SE_ERR_NOASSOC.
  if (const char* log = std::getenv("QOR_DESKTOP_OPEN_LOG"); log != nullptr && log[0] != 0) {
    std::ofstream out(log, std::ios::app);
    for (std::size_t i = 0; i < arguments.size(); ++i) out << (i ? "\t" : "") << arguments[i];
    out << '\n';
    return static_cast<bool>(out);
  }
  // These pointers borrow the strings in `arguments`, which outlive the spawn call; the closing
  // null marks the end of the vector.
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The pid is captured by value because the detached thread outlives this call.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// "https:", "mailto:", ...: a scheme of two or more characters (one would be
// a drive letter) followed by a colon.
bool IsAddress(const std::string& target) {
  const std::size_t colon = target.find(':');
  // "C:/a.txt" has its colon at index 1 and counts as a file; "https:" has it at 5 and goes on to
  // the character checks.
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(target[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = target[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

int Open(const std::string& verb, const std::string& target, const std::string& folder) {
  if (!verb.empty() && verb != "open") return SE_ERR_NOASSOC;
  if (target.empty()) return SE_ERR_FNF;
  std::string argument = target;
  if (!IsAddress(target)) {
    std::error_code ec;
    fs::path path(target);
    if (path.is_relative()) path = (folder.empty() ? fs::current_path(ec) : fs::path(folder)) / path;
    path = path.lexically_normal();
    // For a missing /a/b/c.txt the answer is 2 when /a/b exists and 3 when it does not.
    if (!fs::exists(path, ec)) return fs::exists(path.parent_path(), ec) ? SE_ERR_FNF : SE_ERR_PNF;
    argument = path.string();  // absolute: never taken for an option
  }
  win32::DesktopLauncher launcher;
  {
    std::lock_guard<std::mutex> lock(g_launcherLock);
    // Copied under the lock and called after its release, so a launcher may itself call
    // SetDesktopLauncher without a deadlock.
    launcher = g_launcher;
  }
  const std::vector<std::string> arguments = {"xdg-open", argument};
  const bool started = launcher ? launcher(arguments) : Spawn(arguments);
  return started ? 0 : SE_ERR_NOASSOC;
}

HINSTANCE Result(int error) {
  if (error != 0) {
    SetLastError(static_cast<DWORD>(error));
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(error));
  }
  // Callers test for a value above 32, so success needs a number beyond the error range; 42 is not
  // a real module handle.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

std::string Text(LPCSTR text) { return text == nullptr ? std::string() : std::string(text); }
std::string Text(LPCWSTR text) { return win32::Utf16ToUtf8(win32::WideString(text)); }

}  // namespace

namespace win32 {

DesktopLauncher SetDesktopLauncher(DesktopLauncher launcher) {
  std::lock_guard<std::mutex> lock(g_launcherLock);
  // After the swap the parameter holds the old launcher, which the caller can pass back later to
  // restore it.
  std::swap(g_launcher, launcher);
  return launcher;
}

int OpenWithDesktop(const std::string& target, const std::string& folder) { return Open("open", target, folder); }

}  // namespace win32

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR directory, int) {
  return Result(Open(Text(operation), Text(file), Text(directory)));
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR directory, int) {
  return Result(Open(Text(operation), Text(file), Text(directory)));
}
