// The generator's error box: a report records where it comes from and which
// SDK error caused it (SetLocation), then shows the caller's message with the
// location and, for a code, the code's Russian SDK text and the system's text
// of the Windows error in its low 16 bits (Show).
//
// Reports come from the main thread and from the transfer thread. One report
// is one unit: the object stays locked from SetLocation until Show has
// composed its text, so the reports of two threads never mix. The main
// thread's box waits for its answer; another thread's box is handed to the
// main thread and Show returns at once (a worker never waits for a person: the
// main thread may be waiting for it).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/WinTypes.h"

namespace generator {

// Where the boxes go.
struct ErrorBoxSink {
  // Shows a box and waits for it (main thread).
  std::function<void(const std::string& text, const std::string& caption, UINT flags)> show;
  // Hands a box to the main thread and returns (other threads).
  std::function<void(const std::string& text, const std::string& caption, UINT flags)> post;
  // Ends the application (after a failure of the error box itself).
  std::function<void()> terminate;
};

// Longest text of a box, in UTF-16 units.
inline constexpr std::size_t kErrorBoxMaxText = 1024;

class CErrorRoutine {
 public:
  // The thread that constructs the object is the main thread.
  explicit CErrorRoutine(ErrorBoxSink sink);
  CErrorRoutine(const CErrorRoutine&) = delete;
  CErrorRoutine& operator=(const CErrorRoutine&) = delete;

  // Records the next report's location (the file's name without its folder is
  // kept) and code, and holds the object for this thread until Show.
  void SetLocation(int line, const char* file, std::uint32_t errorCode);
  // Composes the report and shows it.
  void Show(const std::string& message, const std::string& caption);

  // The box text of a report.
  static std::string Compose(const std::string& message, const std::string& file, int line, std::uint32_t errorCode);

  int Line() const { return line_; }
  const std::string& File() const { return file_; }
  std::uint32_t ErrorCode() const { return errorCode_; }

 private:
  void Hold();

  int line_ = 0;
  std::string file_;
  std::uint32_t errorCode_ = 0;

  ErrorBoxSink sink_;
  const std::thread::id mainThread_;
  std::mutex mutex_;
  std::atomic<std::thread::id> holder_{};
};

// Returns the default text unchanged (the table and id are kept for the
// callers' sake).
const char* LookupText(const void* table, int id, const char* defaultText, int reserved);

}  // namespace generator

// A report from this source line: GEN_REPORT(routine, code).Show(message, caption).
#define GEN_REPORT(routine, code) ((routine).SetLocation(__LINE__, __FILE__, (code)), (routine))
