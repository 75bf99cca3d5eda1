/*
 * Formats log lines and appends them to files held under an exclusive lock. DebugPrint and
 * ConsoleLog both check that their process-wide log is open, format through FormatLogText and hand
 * one finished line to LogFile::Append. The atomic descriptor is the state threads share: -1 means
 * closed, and appending then does nothing.
 */
#include "apps/recorder/logic/RecorderLogs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win32/WinTime.h"

namespace strommel {

namespace {

// Where a UTF-8 text cut to `size` bytes may end: never inside a character.
std::size_t CharacterBoundary(const std::string& text, std::size_t size) {
  while (size > 0 && size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

}  // namespace

bool LogFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Non-blocking, so a file held elsewhere fails at once instead of stalling the start.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;  // the reason, for the caller
    ::close(fd);
    errno = error;
    return false;
  }
  path_ = path;
  // Published last, so a thread that sees the new descriptor also sees its path.
  fd_.store(fd, std::memory_order_release);
  return true;
}

void LogFile::Close() {
  // The exchange hands the descriptor to one caller only, so repeated calls cannot close it twice.
  // Closing also gives up the lock.
  const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
  if (fd >= 0) ::close(fd);
}

void LogFile::Append(std::string_view bytes) {
  const int fd = fd_.load(std::memory_order_acquire);
  if (fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

DebugLog& ProcessDebugLog() {
  static DebugLog log;
  return log;
}

LogFile& ProcessConsoleLog() {
  static LogFile log;
  return log;
}

std::string FormatLogText(const char* format, va_list arguments) {
  thread_local std::string text;
  // The spare bytes keep the byte at index 2999 real when a text is too long. If it continues a
  // character begun at 2998, the cut moves back to 2998.
  text.resize(kMaxLogText + 4);
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(text.data(), text.size(), format, copy);
  va_end(copy);
  if (length < 0) return {};
  std::size_t size = static_cast<std::size_t>(length);
  if (size > kMaxLogText) size = CharacterBoundary(text, kMaxLogText);
  return text.substr(0, size);
}

void DebugPrint(int site, const char* format, ...) {
  DebugLog& log = ProcessDebugLog();
  // Checked before formatting, so a disabled log costs little.
  if (!log.file.IsOpen() || !log.enabled.load(std::memory_order_relaxed)) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatLogText(format, arguments);
  va_end(arguments);

  thread_local std::string line;
  if (!text.empty() && text[0] == '*') {
    line = text;
  } else {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d %02d.%02d.%04d line = %d --- ", now.wHour, now.wMinute,
                  now.wSecond, now.wDay, now.wMonth, now.wYear, site);
    line = stamp;
    line += text;
  }
  line += "\r\n";
  log.file.Append(line);
}

void ConsoleLog(const char* format, ...) {
  LogFile& log = ProcessConsoleLog();
  if (!log.IsOpen()) return;
  va_list arguments;
  va_start(arguments, format);
  std::string line = FormatLogText(format, arguments);
  va_end(arguments);
  line += "\r\n";
  log.Append(line);
}

}  // namespace strommel
