// The acquisition thread of the main window and the flags it shares with the
// main thread. Each release of the start signal gives at most one block: the
// thread starts the device, waits for its buffer, stops it and tells the main
// thread (which posts its data-ready message, 1124). The main thread stops a
// running device with StopDevice, which keeps the handshake's order: the
// start signal is withdrawn, the stop is flagged, and the device is stopped
// until both sides are idle, while the main thread's messages are handled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class IQorDevice;

namespace vandrel {

class AcquisitionThread {
 public:
  // `blockReady` runs on the acquisition thread after each good block while
  // running; it must only post (the main window's message 1124).
  explicit AcquisitionThread(std::function<void()> blockReady);
  // Ends the thread: a pending buffer wait is ended by stopping the device.
  ~AcquisitionThread();
  AcquisitionThread(const AcquisitionThread&) = delete;
  AcquisitionThread& operator=(const AcquisitionThread&) = delete;

  // The device of the next blocks; null lets a release pass without a block.
  // Changed only while the thread is idle (after StopDevice).
  void SetDevice(IQorDevice* device);
  IQorDevice* Device() const { return device_.load(); }

  // Releases the thread for one block (sets the start signal).
  void Release();
  // Withdraws a release the thread has not taken yet.
  void ResetStart();

  // Stops the device: nothing without one; one Stop when not running; while
  // running the handshake, calling `pump` (the application's message
  // handling) and sleeping `pollMs` between the Stops until both sides are
  // idle, and pumping once more after that. A call made from inside `pump`
  // returns false at once.
  bool StopDevice(const std::function<void()>& pump, unsigned pollMs = 5);
  // Inside StopDevice's loop (Run/Stop must not act then).
  bool Stopping() const { return stopping_.load(); }

  // Shared flags. `running`: acquisition switched on by Run; `handlerIdle`: 0
  // while the main thread handles a block; `acquisitionIdle`: 1 while the
  // thread waits for the start signal; `stopRequested`: 1 during a stop.
  std::atomic<bool> running{false};
  std::atomic<bool> handlerIdle{true};
  std::atomic<bool> acquisitionIdle{true};
  std::atomic<bool> stopRequested{false};

  // Blocks the thread has reported (for the status and for tests).
  std::atomic<unsigned long> blocksReported{0};
  // A wait for a buffer failed outside a stop (the board went away meanwhile): no block is
  // reported for that start. Cleared by the next release.
  std::atomic<bool> waitFailed{false};

 private:
  void Run();

  std::function<void()> blockReady_;
  std::atomic<IQorDevice*> device_{nullptr};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::condition_variable signal_;
  bool started_ = false;  // the start signal (manual reset)
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace vandrel
