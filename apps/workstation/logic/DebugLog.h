// The driver's debug log without its window: the receiver the driver calls
// from its own threads, the message queue under a lock and the log-writer
// thread that drains it into the log file and hands the lines to show to the
// main thread. The debug window owns one DebugLog, ticks its switches into it
// and shows what the hand-offs bring.
//
// The writer never waits for the main thread and never touches a control:
// `show` and `showCount` must post their work (a queued call), so that the
// destructor, which waits for the writer, cannot deadlock with them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/WinTime.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorStructures.h"

namespace vandrel {

struct LogMessage {
  std::uint32_t kind = 0;  // QOR_DEBUG_DEBUG, _ALERT, _INFO, _PLOT or 0
  SYSTEMTIME time{};
  std::u16string text;
};

// A message as the driver's receiver makes it: kind 0 and no text unless a
// kind is both in the message's flags and allowed by the window's, the last
// of debug, info, alert that matches winning. A null text counts as empty.
LogMessage ReceivedMessage(std::uint8_t flags, const char* text, std::uint32_t allowed, const SYSTEMTIME& time);

// The colour of a kind in the log (0x00BBGGRR): blue, black, red, 0x8B008B by
// the first matching bit in the order debug, info, alert, plot; black else.
std::uint32_t KindColour(std::uint32_t kind);
// "[hh:mm:ss:mmm]".
std::string TimePrefix(const SYSTEMTIME& time);
// Characters up to the space removed at both ends.
std::u16string TrimLogText(std::u16string_view text);
// The file line: the prefix, the trimmed text in UTF-8 and a line feed.
std::string LogFileLine(const LogMessage& message);
// "logVandrel_yyyy_mm_dd.txt".
std::string LogFileName(int year, int month, int day);
// A relative name goes into the per-user state folder's "JSC Kelmar-Osten"
// (made private to the user when missing); an absolute one stays.
std::string LogFilePath(const std::string& name);
// Appends one line to the file, created when missing; false (and nothing
// written) when it cannot be opened at once or is a named pipe or a socket.
bool AppendLogLine(const std::string& path, const std::string& line);
// The message a kind box queues: "AllowDebugMessages is now ON" and its kin.
std::u16string KindSwitchText(std::uint32_t kind, bool on);

// A line handed to the main thread for the log window.
struct ShownLine {
  std::u16string prefix;  // bold black
  std::u16string text;    // in `colour`
  std::uint32_t colour = 0;
};

class DebugLog final : public IQorDebug {
 public:
  // Above this many queued messages the writer dumps to the file only.
  static constexpr std::size_t kOverflow = 1000;
  static constexpr const char16_t* kOverflowText =
      u"Queue overflow, dumping messages in log file only (if checked)!";

  struct Output {
    bool window = true;   // "Window" ticked
    bool file = false;    // "File" ticked
    std::string path;     // where the file lines go
  };

  DebugLog();
  // Stops the writer (waiting for it) and frees what is still queued.
  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // IQorDebug, called by the driver's threads.
  std::uint32_t OnMessage(std::uint8_t flags, const char* text) override;
  std::uint32_t OnPlotData(const void* data, std::uint32_t size) override;

  // The hand-offs to the main thread, set before Start.
  std::function<void(const ShownLine&)> show;
  std::function<void(std::size_t queued)> showCount;
  // How many handed lines the main thread has not shown yet (may be empty).
  // While more than kShowBacklog wait, the writer pauses (still ending at
  // once when stopped), so that a flood fills the queue, where the overflow
  // rule applies, instead of the main thread's.
  static constexpr std::size_t kShowBacklog = 2000;
  std::function<std::size_t()> unshown;

  // Main thread: the "Window" and "File" boxes and the file's path.
  void SetOutput(const Output& output);
  Output CurrentOutput() const;

  // The kinds asked of the driver (QOR_DEBUG_* bits).
  std::uint32_t Flags() const;
  // Registers the receiver with the kinds (nothing for a null device); the
  // device is kept for later registrations and the reset.
  void RegisterReceiver(IQorDevice* device);
  // Forgets the device (its driver is about to be unloaded): the kind boxes
  // and "Reset Device" call nothing until a device is registered again.
  void DropDevice();
  // A kind box: sets or clears its flag, registers again and queues the
  // box's message of that kind.
  void SetKind(std::uint32_t kind, bool on);
  // "Reset Device".
  void ResetDevice();

  void Enqueue(LogMessage message);
  // Frees every queued message (not one the writer already holds).
  void Clear();
  std::size_t Queued() const;

  // The writer thread; Stop ends it and waits. Start after the hand-offs are
  // set; both are for the main thread.
  void Start();
  void Stop();
  // One drain step (what the writer does while the queue has messages):
  // false when the queue was empty.
  bool WriteNext();

 private:
  void Show(const LogMessage& message, const Output& output);
  void WriterLoop();

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<LogMessage> queue_;
  Output output_;
  std::uint32_t flags_ = 0;
  IQorDevice* device_ = nullptr;
  QorIDebug record_;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace vandrel
