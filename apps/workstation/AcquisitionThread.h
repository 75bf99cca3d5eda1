// The acquisition thread: created by the main window at the highest priority,
// it waits on the manual-reset start event and does one round of work per
// signal. It outlives the main window: the process ends it through its quit
// path (EndAcquisitionThreads) after the message loop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/WinSync.h"

namespace vandrel {

class AcquisitionThread {
 public:
  // One round after StartEvent was set; runs on the thread. Returns when the round is done.
  using Work = std::function<void()>;

  // Starts the thread, registered for EndAcquisitionThreads.
  static std::shared_ptr<AcquisitionThread> Create();
  ~AcquisitionThread();
  AcquisitionThread(const AcquisitionThread&) = delete;
  AcquisitionThread& operator=(const AcquisitionThread&) = delete;

  Event& StartEvent() { return startEvent_; }
  // Sets or clears the work (clearing waits for a round under way to end).
  void SetWork(Work work);
  // Ends the thread: the quit flag, the event, then the join. Safe to call twice.
  void Quit();
  bool Running() const { return thread_.joinable(); }

 private:
  AcquisitionThread() = default;
  void Run();
  Event startEvent_{true, false};
  std::atomic<bool> quit_{false};
  std::mutex workMutex_;
  Work work_;
  std::thread thread_;
};

// Ends every acquisition thread made so far (the process is about to end).
void EndAcquisitionThreads();

}  // namespace vandrel
