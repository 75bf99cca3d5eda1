#include "apps/converter/logic/ConversionWorker.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "platform/win32/WinError.h"
#include "sdk/QorErrors.h"

namespace converter {

ConversionWorker::ConversionWorker(std::shared_ptr<ConvertationParameters> job) : job_(std::move(job)) {}

ConversionWorker::ConversionWorker(ConvertationParameters& job)
    : job_(std::shared_ptr<ConvertationParameters>(), &job) {}

ConversionWorker::~ConversionWorker() {
  if (!thread_.joinable()) return;
  state_->stop.Set();
  if (state_->finished.IsSet()) {
    thread_.join();
    return;
  }
  // Hung in a call that nothing ends: it keeps what it uses and goes when it
  // returns or when the process ends.
  state_->abandoned.store(true);
  thread_.detach();
}

bool ConversionWorker::Start(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  if (thread_.joinable()) {
    // A worker of an earlier run: it ends at its next word, unless it hangs.
    state_->stop.Set();
    if (!state_->finished.IsSet()) return false;
    thread_.join();
  }
  state_->stop.Reset();
  state_->finished.Reset();
  job_->running.store(true);
  try {
    StartThread(std::move(done), tuning);
  } catch (const std::system_error& e) {
    ConversionOutcome outcome = FailureOutcome(ConversionFailure::Unexpected);
    outcome.errorCode = QOR_API_THREAD_CANTCREATE | (WinErrorFromErrno(e.code().value()) & 0xFFFFu);
    {
      std::lock_guard<std::mutex> lock(state_->outcomeMutex);
      state_->outcome = outcome;
    }
    job_->running.store(false);
    state_->finished.Set();
    return false;
  }
  return true;
}

void ConversionWorker::StartThread(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning) {
  thread_ = std::thread([state = state_, job = job_, settings = job_->Settings(), done = std::move(done), tuning]() {
    // A write past the process's file-size limit fails with EFBIG instead of
    // ending the program.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ConversionOutcome outcome = Convert(settings, state->stop, job.get(), tuning);
    {
      std::lock_guard<std::mutex> lock(state->outcomeMutex);
      state->outcome = outcome;
    }
    if (done && !state->abandoned.load()) {
      try {
        done(outcome);
      } catch (...) {
        // the caller's report must not end the program
      }
    }
    job->running.store(false);
    job->remainingSeconds.store(0);
    job->fileIndex.store(0);
    job->rowsDone.store(0);
    state->finished.Set();
  });
}

bool ConversionWorker::Stop(unsigned milliseconds) {
  bool ended = true;
  if (thread_.joinable()) {
    state_->stop.Set();
    ended = state_->finished.Wait(milliseconds);
    if (ended) thread_.join();
  }
  job_->running.store(false);
  return ended;
}

bool ConversionWorker::Reap() {
  if (!thread_.joinable()) return true;
  if (!state_->finished.IsSet()) return false;
  thread_.join();
  return true;
}

ConversionOutcome ConversionWorker::Outcome() const {
  std::lock_guard<std::mutex> lock(state_->outcomeMutex);
  return state_->outcome;
}

}  // namespace converter
