/*
 * Runs a conversion on its own thread and keeps its outcome for the caller. The thread sets
 * finished_ as its last step; Stop and Reap join only once they see that event, while Start and
 * the destructor set the stop event and join with no time limit. The outcome passes between
 * threads under outcomeMutex_.
 */
#include "apps/converter/ConversionWorker.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "platform/win32/WinError.h"
#include "sdk/QorErrors.h"

namespace converter {

ConversionWorker::~ConversionWorker() {
  if (thread_.joinable()) {
    stop_.Set();
    // Destroying a std::thread that is still joinable terminates the program, so this join has to
    // come first.
    thread_.join();
  }
}

bool ConversionWorker::Start(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  if (thread_.joinable()) {
    // A worker of an earlier run: it ends at its next word.
    stop_.Set();
    thread_.join();
  }
  stop_.Reset();
  finished_.Reset();
  job_.running.store(true);
  try {
    StartThread(std::move(done), tuning);
  } catch (const std::system_error& e) {
    ConversionOutcome outcome = FailureOutcome(ConversionFailure::Unexpected);
    outcome.errorCode = QOR_API_THREAD_CANTCREATE | (WinErrorFromErrno(e.code().value()) & 0xFFFFu);
    {
      std::lock_guard<std::mutex> lock(outcomeMutex_);
      outcome_ = outcome;
    }
    job_.running.store(false);
    finished_.Set();
    return false;
  }
  return true;
}

void ConversionWorker::StartThread(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  // The settings are copied here on the caller's thread, before the new one runs, so later edits
  // to the job block don't reach this conversion.
  thread_ = std::thread([this, settings = job_.Settings(), done = std::move(done), tuning]() {
    // A write past the process's file-size limit fails with EFBIG instead of
    // ending the program.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ConversionOutcome outcome = Convert(settings, stop_, &job_, tuning);
    {
      std::lock_guard<std::mutex> lock(outcomeMutex_);
      outcome_ = outcome;
    }
    // finished_ is not set yet, so a Stop called from inside done would wait out its whole
    // timeout.
    if (done) {
      try {
        done(outcome);
      } catch (...) {
        // the caller's report must not end the program
      }
    }
    job_.running.store(false);
    job_.remainingSeconds.store(0);
    job_.fileIndex.store(0);
    job_.rowsDone.store(0);
    finished_.Set();
  });
}

bool ConversionWorker::Stop(unsigned milliseconds) {
  bool ended = true;
  if (thread_.joinable()) {
    stop_.Set();
    ended = finished_.Wait(milliseconds);
    // After a timeout the thread stays recorded and may still be working, although running is
    // cleared below; a later Stop, Reap, Start or the destructor joins it.
    if (ended) thread_.join();
  }
  job_.running.store(false);
  return ended;
}

bool ConversionWorker::Reap() {
  if (!thread_.joinable()) return true;
  if (!finished_.IsSet()) return false;
  thread_.join();
  return true;
}

ConversionOutcome ConversionWorker::Outcome() const {
  std::lock_guard<std::mutex> lock(outcomeMutex_);
  return outcome_;
}

}  // namespace converter
