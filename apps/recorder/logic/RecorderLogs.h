// The recorder's two logs: the debug log, time-stamped lines written from any
// thread while it is open and enabled, and the unattended-mode log of plain
// lines. Both are closed at start and opened only in the unattended mode.
//
// Each line is formatted in the calling thread's own buffer and appended with
// one write, so that lines of two threads never mix; no lock is taken.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace strommel {

// Longest text of one log line before its time stamp and line end, in bytes;
// a longer text is cut at a character boundary.
constexpr std::size_t kMaxLogText = 2999;

// A log file opened for appending and held exclusively (another process that
// holds it makes the open fail).
class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() { Close(); }

  // Opens or creates the file (0600) for appending; false when it cannot be
  // opened or another process holds it. An open file is closed first.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_.load(std::memory_order_acquire) >= 0; }
  const std::string& Path() const { return path_; }

  // Appends the bytes with one write (looping only over a short write); a
  // failure is not reported.
  void Append(std::string_view bytes);

 private:
  std::atomic<int> fd_{-1};
  std::string path_;
};

// The debug log of the process, and whether "DebugMode" enables it.
struct DebugLog {
  LogFile file;
  std::atomic<bool> enabled{false};
};

DebugLog& ProcessDebugLog();
// The unattended-mode log ("AutoLog.txt").
LogFile& ProcessConsoleLog();

// printf-style text, cut to at most kMaxLogText bytes on a character boundary.
std::string FormatLogText(const char* format, va_list arguments);

// A debug line: "hh:mm:ss dd.mm.yyyy line = <site> --- <text>" (local time),
// or the text alone when it starts with "*"; CR LF ends it. Nothing when the
// debug log is closed or not enabled.
void DebugPrint(int site, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A plain line followed by CR LF in the unattended-mode log, when it is open.
void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace strommel
