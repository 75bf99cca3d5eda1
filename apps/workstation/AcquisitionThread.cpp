/*
 * Runs a worker that waits on a manual-reset event and calls the work function under a mutex, so
 * the work is never replaced in mid-round. Create starts the thread before it has work; a signal
 * that comes too early is cleared. A static list shares ownership of each thread until
 * EndAcquisitionThreads empties it.
 */
#include "apps/workstation/AcquisitionThread.h"

#include <cstdio>
#include <vector>

#include "platform/win32/WinThread.h"

namespace vandrel {

namespace {
std::mutex g_threadsMutex;
std::vector<std::shared_ptr<AcquisitionThread>>& Threads() {
  static std::vector<std::shared_ptr<AcquisitionThread>> threads;
  return threads;
}
}  // namespace

std::shared_ptr<AcquisitionThread> AcquisitionThread::Create() {
  std::shared_ptr<AcquisitionThread> thread(new AcquisitionThread);
  thread->startEvent_.Reset();
  thread->thread_ = std::thread([raw = thread.get()] { raw->Run(); });
  std::lock_guard<std::mutex> lock(g_threadsMutex);
  Threads().push_back(thread);
  return thread;
}

AcquisitionThread::~AcquisitionThread() { Quit(); }

void AcquisitionThread::SetWork(Work work) {
  std::lock_guard<std::mutex> lock(workMutex_);
  work_ = std::move(work);
}

void AcquisitionThread::Quit() {
  // Goes before the event: the other way round, the thread could wake, find no quit flag and start
  // another round.
  quit_ = true;
  startEvent_.Set();
  // A thread cannot join itself, so a call from the worker skips the join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void AcquisitionThread::Run() {
  const win32::PriorityResult priority = win32::RequestThreadPriority(win32::ThreadPriority::Highest);
  if (!priority.asGranted)
    std::fprintf(stderr, "Vandrel: the acquisition thread runs at %s\n", priority.Describe().c_str());
  for (;;) {
    startEvent_.Wait(INFINITE);
    if (quit_) return;
    std::lock_guard<std::mutex> lock(workMutex_);
    if (work_) {
      // The event stays set here, so rounds repeat until it is reset elsewhere. The work must not
      // call SetWork, which takes the same mutex.
      work_();
    } else {
      // Nothing to do yet: wait for the next signal.
      startEvent_.Reset();
    }
  }
}

void EndAcquisitionThreads() {
  std::vector<std::shared_ptr<AcquisitionThread>> threads;
  {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    // Emptying the list under the lock lets the joins run without holding it.
    threads.swap(Threads());
  }
  for (auto& thread : threads) thread->Quit();
}

}  // namespace vandrel
