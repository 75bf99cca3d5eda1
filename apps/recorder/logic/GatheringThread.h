// One recording's gathering object and its thread: the thread initialises
// the board, tells the main window that it is ready, waits until the window
// has created the recording file, starts the board and then, one device
// buffer per cycle, waits for the buffer, fetches it, cuts it, lets the
// analyser choose what to keep and hands that to the write-behind writer. It
// ends with an exit code kept in the object and posts the end message.
//
// The main window fills the settings block, calls Start (which returns once
// the board is initialised or has failed), creates the file, signals
// startEvent and, to end the recording, stops the board and runs Shutdown.
// The thread never shows a box and never touches a window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "apps/recorder/logic/AdditionalModeSettings.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinTypes.h"

class IQorDevice;
struct QorBaseType;

namespace strommel {

class T_Board;
class T_MySwapClass;
class T_Data;

// The gathering thread's body.
void GatheringThreadProc(T_Data* data);

// The end message of the gathering thread (both parameters 0).
inline constexpr UINT WM_RECORDER_THREAD_ENDED = 5120;

// Exit codes of the gathering thread.
inline constexpr std::int32_t kExitByUser = 1;
inline constexpr std::int32_t kExitByLimit = 2;
inline constexpr std::int32_t kExitByWriteError = 3;
inline constexpr std::int32_t kExitByUnplug = 4;
inline constexpr std::int32_t kExitByNoData = 5;
inline constexpr std::int32_t kExitByAnalyseError = 6;
inline constexpr std::int32_t kExitByGetError = 7;
inline constexpr std::int32_t kExitBeforeLoop = -1;

// Called on the gathering thread after every processed buffer: the part the
// analyser kept (null when none), samples per device buffer, recorded
// channels, bytes per sample, and 0.
using GatherViewCallback = void (*)(const void* part, std::uint32_t samplesPerBuffer, std::uint32_t channels,
                                    std::uint32_t sampleSize, std::uint32_t reserved);
// How the end message is posted (the window layer's PostMessage).
using PostMessageFunction = BOOL (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Waits until `done` returns true, keeping the window's messages flowing.
using MessagePump = std::function<void(const std::function<bool()>& done)>;

class T_Data {
 public:
  static constexpr int kMaxChannels = 160;

  T_Data();
  // The shutdown sequence; the device is forgotten.
  ~T_Data();
  T_Data(const T_Data&) = delete;
  T_Data& operator=(const T_Data&) = delete;

  // Starts the thread and waits until the board is initialised or has
  // failed. False when initialisation, the sample buffer or (already) the
  // start failed, or without a writer. A call made while one is running (from
  // the message pump) is refused.
  bool Start(GatherViewCallback callback, T_MySwapClass* writerObject, void* context);
  // The shutdown sequence: asks the thread to end, wakes it wherever it waits
  // (the start event, the driver's buffer wait) and waits until it has ended.
  void Shutdown();
  // Posts the end message when a window and a message are set.
  void NotifyEnd();
  // Fills the board's init structure from the settings, checks and applies
  // it. Gives the samples per device buffer (all recorded channels) and the
  // frequency in force.
  bool InitBoard(std::uint32_t* samplesPerBuffer, float* frequencyInForce);
  // The thread has ended (or was never started).
  bool Ended() const { return ended_.load(); }

  IQorDevice* device = nullptr;
  T_Board* board = nullptr;
  Event readyEvent{true, false};
  Event startEvent{true, false};
  GatherViewCallback viewCallback = nullptr;
  T_MySwapClass* writer = nullptr;

  // Settings block, filled by the main window before the thread is released.
  std::int32_t recordedChannels[kMaxChannels] = {};  // board channel numbers, ascending
  std::int32_t recordedGains[kMaxChannels] = {};
  std::int32_t recordedCount = 0;
  float frequency = 0.0f;
  bool differential = false;
  bool externalStart = false;
  bool packetMode = false;
  float packetFrequency = 0.0f;
  bool externalFrequency = false;

  S_AdditionalModeSettings analysis;
  // The analyser's run flag: the start condition has been met.
  bool started = false;
  bool recordDigitalLines = false;

  HWND notifyWindow = nullptr;
  std::uint32_t notifyMessage = 0;
  PostMessageFunction postMessage = nullptr;
  MessagePump pump;

  std::atomic<bool> stopRequested{false};
  std::atomic<std::uint32_t> initErrorCode{0};
  std::atomic<std::int32_t> exitCode{0};
  std::atomic<bool> initError{false};
  std::atomic<bool> memoryError{false};
  std::atomic<bool> startError{false};
  // The driver's result that ended the loop (GetData, wait), for the log.
  std::atomic<std::uint32_t> deviceError{0};
  // What the thread's priority request got ("SCHED_FIFO 10", "nice 0 ...").
  std::string priorityGranted;

  // The rank of board channel `channel` among the recorded channels, or -1
  // when it is not recorded.
  int RankOf(std::int32_t channel) const;

 private:
  friend void GatheringThreadProc(T_Data* data);
  void Run();
  void Loop(std::uint32_t samplesPerBuffer, std::uint32_t sampleSize, void* samples, QorBaseType* buffer);
  void WaitFor(const std::function<bool()>& done);

  std::thread thread_;
  std::atomic<bool> ended_{true};
  bool starting_ = false;
  int shutdowns_ = 0;
  void* context_ = nullptr;
};

}  // namespace strommel
