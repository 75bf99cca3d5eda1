#include "apps/workstation/logic/AcquisitionThread.h"

#include <cstdio>

#include <chrono>

#include "platform/win32/WinThread.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorTypes.h"

namespace vandrel {

AcquisitionThread::AcquisitionThread(std::function<void()> blockReady) : blockReady_(std::move(blockReady)) {
  thread_ = std::thread([this] { Run(); });
}

AcquisitionThread::~AcquisitionThread() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    stopRequested = true;
  }
  signal_.notify_all();
  // A wait for a buffer ends when the device stops.
  while (!finished_.load()) {
    if (IQorDevice* device = device_.load()) device->Stop();
    std::unique_lock lock(mutex_);
    signal_.wait_for(lock, std::chrono::milliseconds(5), [this] { return finished_.load(); });
  }
  thread_.join();
}

void AcquisitionThread::SetDevice(IQorDevice* device) { device_.store(device); }

void AcquisitionThread::Release() {
  waitFailed = false;
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  signal_.notify_all();
}

void AcquisitionThread::ResetStart() {
  std::lock_guard lock(mutex_);
  started_ = false;
}

void AcquisitionThread::Run() {
  const win32::PriorityResult priority = win32::RequestThreadPriority(win32::ThreadPriority::Highest);
  if (!priority.asGranted)
    std::fprintf(stderr, "Vandrel: the acquisition thread runs at %s\n", priority.Describe().c_str());
  for (;;) {
    IQorDevice* device = nullptr;
    {
      std::unique_lock lock(mutex_);
      signal_.wait(lock, [this] { return started_ || quit_; });
      if (quit_) break;
      started_ = false;
      if (stopRequested.load()) {
        acquisitionIdle = true;
        continue;
      }
      // Taken under the lock that StopDevice takes to withdraw the signal:
      // a stop sees either a waiting thread or one that is at work.
      acquisitionIdle = false;
      device = device_.load();
    }
    if (device != nullptr) {
      device->Start();
      QorU32 forever(0xFFFFFFFFu);
      const std::uint32_t r = device->Get(QOR_GET_WAIT_BUFFER_READY, &forever);
      if (!stopRequested.load()) {
        device->Stop();
        if (r == 0 && running.load()) {
          ++blocksReported;
          if (blockReady_) blockReady_();
        } else if (r != 0) {
          waitFailed = true;
        }
      }
    }
    acquisitionIdle = true;
  }
  acquisitionIdle = true;
  finished_ = true;
  signal_.notify_all();
}

bool AcquisitionThread::StopDevice(const std::function<void()>& pump, unsigned pollMs) {
  if (stopping_.load()) return false;
  IQorDevice* device = device_.load();
  if (device == nullptr) return true;
  if (!running.load()) {
    device->Stop();
    return true;
  }
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    stopRequested = true;
  }
  device->Stop();
  // The thread posts its block message before it turns idle, so once both sides were seen idle,
  // one more pass of the message handling takes in a message still queued: no block of this
  // run is left behind to be fetched from the board after a later start.
  for (;;) {
    const bool idle = handlerIdle.load() && acquisitionIdle.load();
    device->Stop();
    if (pump) pump();
    if (idle) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  stopRequested = false;
  stopping_ = false;
  return true;
}

}  // namespace vandrel
