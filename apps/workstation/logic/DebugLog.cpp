/*
 * Turns driver callbacks into timed messages on one queue, which a single writer thread drains to
 * the window hand-off and the log file. One mutex guards the queue, the output settings, the kind
 * flags, the device pointer and the stop flag. It is not recursive, so methods that hold it call
 * no other locking method, and calls into the driver are made after releasing it. The flow is
 * OnMessage or OnPlotData, Enqueue, WriterLoop, WriteNext, then Show and AppendLogLine. The free
 * functions above the class format text and files and need no lock.
 */
#include "apps/workstation/logic/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinString.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

// Later entries of the order array overwrite earlier ones: flags of debug and alert give alert
// when both are allowed, but debug when only debug is. When nothing matches, the message still
// comes back with its time, and OnMessage queues it.
LogMessage ReceivedMessage(std::uint8_t flags, const char* text, std::uint32_t allowed, const SYSTEMTIME& time) {
  LogMessage message;
  message.time = time;
  const std::uint32_t order[] = {QOR_DEBUG_DEBUG, QOR_DEBUG_INFO, QOR_DEBUG_ALERT};
  for (std::uint32_t kind : order) {
    if ((flags & kind) != 0 && (allowed & kind) != 0) message.kind = kind;
  }
  if (message.kind != 0 && text != nullptr) message.text = win32::Utf8ToUtf16(text);
  return message;
}

std::uint32_t KindColour(std::uint32_t kind) {
  if ((kind & QOR_DEBUG_DEBUG) != 0) return 0xFF0000;  // blue
  if ((kind & QOR_DEBUG_INFO) != 0) return 0x000000;
  if ((kind & QOR_DEBUG_ALERT) != 0) return 0x0000FF;  // red
  if ((kind & QOR_DEBUG_PLOT) != 0) return 0x8B008B;
  return 0x000000;
}

std::string TimePrefix(const SYSTEMTIME& t) {
  char text[40];
  std::snprintf(text, sizeof text, "[%02d:%02d:%02d:%03d]", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// Works on UTF-16 units up to U+0020, so tabs and line ends go too, but only at the ends. For "
// ab\n" begin stops at 1 and end at 3, leaving "ab"; a text of blanks ends with begin equal to end
// and gives an empty string.
std::u16string TrimLogText(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::string LogFileLine(const LogMessage& message) {
  return TimePrefix(message.time) + win32::Utf16ToUtf8(TrimLogText(message.text)) + "\n";
}

std::string LogFileName(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "logVandrel_%04d_%02d_%02d.txt", year, month, day);
  return text;
}

std::string LogFilePath(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  const std::string folder = win32::StateFolder() + "/JSC Kelmar-Osten";
  win32::EnsureFolder(folder);
  return folder + "/" + name;
}

// Opens and closes the file for each line, so a log deleted while the program runs is created
// again by the next line. O_APPEND puts each write at the current end even if another process
// writes there too.
bool AppendLogLine(const std::string& path, const std::string& line) {
  // The open never waits: a named pipe or a socket in the log's place loses
  // the line, and so does a device that takes nothing at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat opened {};
  // Asked of the open descriptor, not the path, so the object checked is the one written to. A
  // pipe that has a reader opens without error and is only caught here.
  if (::fstat(fd, &opened) != 0 || S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode)) {
    ::close(fd);
    return false;
  }
  const char* data = line.data();
  std::size_t left = line.size();
  // A write may take only part of the line: 40 of 60 bytes leaves 20 for the next turn. Only an
  // interrupted call is retried; other errors end the loop, and the result is then false although
  // a part may be in the file.
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ::close(fd);
  return left == 0;
}

std::u16string KindSwitchText(std::uint32_t kind, bool on) {
  std::u16string text;
  switch (kind) {
    case QOR_DEBUG_DEBUG:
      text = u"AllowDebugMessages";
      break;
    case QOR_DEBUG_INFO:
      text = u"AllowInfoMessages";
      break;
    case QOR_DEBUG_ALERT:
      text = u"AllowAlertMessages";
      break;
    case QOR_DEBUG_PLOT:
      text = u"AllowPlotData";
      break;
    // Only a single kind bit has a text; a combination of bits gets an empty one.
    default:
      return text;
  }
  return text + (on ? u" is now ON" : u" is now OFF");
}

namespace {
SYSTEMTIME Now() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return time;
}
}  // namespace

DebugLog::DebugLog() { record_.receiver = this; }

DebugLog::~DebugLog() { Stop(); }

// The text is converted into the message's own string before returning, so the queue never refers
// to the driver's memory. Flags() has released the lock by the time Enqueue takes it.
std::uint32_t DebugLog::OnMessage(std::uint8_t flags, const char* text) {
  Enqueue(ReceivedMessage(flags, text, Flags(), Now()));
  return 0;
}

std::uint32_t DebugLog::OnPlotData(const void*, std::uint32_t) {
  Enqueue(LogMessage{QOR_DEBUG_PLOT, Now(), u"GraphPlot request"});
  return 0;
}

void DebugLog::SetOutput(const Output& output) {
  std::lock_guard<std::mutex> hold(lock_);
  output_ = output;
}

DebugLog::Output DebugLog::CurrentOutput() const {
  std::lock_guard<std::mutex> hold(lock_);
  return output_;
}

std::uint32_t DebugLog::Flags() const {
  std::lock_guard<std::mutex> hold(lock_);
  return flags_;
}

void DebugLog::RegisterReceiver(IQorDevice* device) {
  QorIDebug record;
  {
    std::lock_guard<std::mutex> hold(lock_);
    device_ = device;
    if (device == nullptr) return;
    record_.flags = flags_;
    record_.receiver = this;
    // The driver gets a copy, because another thread may change the shared record once the lock is
    // released.
    record = record_;
  }
  // Outside the lock: a driver may report at once from this call.
  device->Get(QOR_GET_SET_DEBUG_RECEIVER, &record);
}

void DebugLog::DropDevice() {
  std::lock_guard<std::mutex> hold(lock_);
  device_ = nullptr;
}

// The flag changes before the registration, which reads it to tell the driver the new set of
// kinds. Without a device the flag is kept and goes out with the next RegisterReceiver.
void DebugLog::SetKind(std::uint32_t kind, bool on) {
  LogMessage message{kind, Now(), KindSwitchText(kind, on)};
  IQorDevice* device;
  {
    std::lock_guard<std::mutex> hold(lock_);
    flags_ = on ? (flags_ | kind) : (flags_ & ~kind);
    device = device_;
  }
  if (device != nullptr) RegisterReceiver(device);
  Enqueue(std::move(message));
}

void DebugLog::ResetDevice() {
  IQorDevice* device;
  {
    std::lock_guard<std::mutex> hold(lock_);
    device = device_;
  }
  if (device != nullptr) device->Get(QOR_GET_DEVICE_RESET, nullptr);
}

void DebugLog::Enqueue(LogMessage message) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(message));
  }
  // Notified after unlocking, so the woken writer does not run straight into a held lock.
  wake_.notify_one();
}

void DebugLog::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.clear();
}

std::size_t DebugLog::Queued() const {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.size();
}

void DebugLog::Show(const LogMessage& message, const Output& output) {
  if (output.window && show) {
    show(ShownLine{win32::Utf8ToUtf16(TimePrefix(message.time)), TrimLogText(message.text), KindColour(message.kind)});
  }
}

bool DebugLog::WriteNext() {
  LogMessage message;
  Output output;
  {
    // The message leaves the queue here, so that Clear cannot free it while
    // it is written.
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_.empty()) return false;
    message = std::move(queue_.front());
    queue_.pop_front();
    // Copied with the message, so one step uses the same settings throughout even if SetOutput
    // runs meanwhile.
    output = output_;
  }
  Show(message, output);
  if (output.file) AppendLogLine(output.path, LogFileLine(message));

  std::size_t left;
  {
    std::unique_lock<std::mutex> hold(lock_);
    // With 1001 messages waiting and the file on, the window gets the notice, 1000 messages go to
    // the file unshown and one stays queued.
    if (queue_.size() > kOverflow) {
      const LogMessage notice{QOR_DEBUG_ALERT, Now(), kOverflowText};
      Show(notice, output);
      if (output.file) {
        // Still under the lock: the drivers wait while the backlog goes to
        // the file.
        for (std::size_t i = 0; i < kOverflow && !queue_.empty(); ++i) {
          AppendLogLine(output.path, LogFileLine(queue_.front()));
          queue_.pop_front();
        }
      }
    }
    left = queue_.size();
  }
  if (showCount) showCount(left);
  return true;
}

void DebugLog::WriterLoop() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stop_) {
    if (queue_.empty() || (unshown && unshown() > kShowBacklog)) {
      // Nothing signals wake_ when the main thread catches up with its lines, so the wait is timed
      // and both conditions are checked again at least every 100 ms. `unshown` runs under the lock
      // and must not call a locking method of this class.
      wake_.wait_for(hold, std::chrono::milliseconds(100));
      continue;
    }
    // WriteNext takes the lock itself, so it must be free here.
    hold.unlock();
    WriteNext();
    hold.lock();
  }
}

void DebugLog::Start() {
  if (writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Cleared before the thread exists; otherwise a writer started after a Stop would end at once.
    stop_ = false;
  }
  writer_ = std::thread([this] { WriterLoop(); });
}

// The lock is released before the join, since the writer needs it to see stop_. A message already
// taken is finished; those still queued are discarded, not written.
void DebugLog::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::lock_guard<std::mutex> hold(lock_);
  queue_.clear();
}

}  // namespace vandrel
