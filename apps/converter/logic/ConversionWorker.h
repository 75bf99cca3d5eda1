// The conversion worker of the converter window: one thread per conversion,
// its stop and finished events, and the outcome of the last conversion.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "apps/converter/logic/ConversionEngine.h"
#include "platform/win32/WinSync.h"

namespace converter {

// Reads a copy of the job block's settings and publishes its progress.
//
// A worker can hang in a system call that nothing ends (an output on a pipe
// nobody reads, a network folder that no longer answers). No call here waits
// for it without a bound: the thread keeps the job block and its own state
// alive for as long as it runs, so that the window can go on, or the program
// end, without it.
class ConversionWorker {
 public:
  explicit ConversionWorker(std::shared_ptr<ConvertationParameters> job);
  // For a job block that outlives every thread of the worker.
  explicit ConversionWorker(ConvertationParameters& job);
  // Sets the stop event; a worker that has not ended is left to end by itself.
  ~ConversionWorker();
  ConversionWorker(const ConversionWorker&) = delete;
  ConversionWorker& operator=(const ConversionWorker&) = delete;

  // Joins a finished worker of an earlier run, resets the stop and finished
  // events, sets `running` and starts a thread on a copy of the settings.
  // `done`, when given, is called on the worker's thread with the outcome
  // before the finished event is set. False when a worker of an earlier run
  // has not ended (nothing changes then; see Busy), or when no thread could be
  // created (the outcome then says so, `running` is false and the finished
  // event set).
  bool Start(std::function<void(const ConversionOutcome&)> done = {}, const EngineTuning& tuning = {});

  // Sets the stop event and waits up to `milliseconds` for the worker to
  // finish; the worker stops by itself at its next word. True when it has
  // ended (its thread is then joined and no longer recorded). `running` is
  // cleared either way.
  bool Stop(unsigned milliseconds = 3000);

  // Joins a worker that has finished; false while it still runs.
  bool Reap();

  bool IsRecorded() const { return thread_.joinable(); }
  // A worker is recorded and has not finished.
  bool Busy() const { return thread_.joinable() && !state_->finished.IsSet(); }
  bool WaitFinished(unsigned milliseconds) const { return state_->finished.Wait(milliseconds); }
  const StopEvent& StopSignal() const { return state_->stop; }
  // The outcome of the last conversion that ended.
  ConversionOutcome Outcome() const;

 private:
  // What the thread shares with the worker; the thread holds it too.
  struct State {
    StopEvent stop;
    Event finished{true, false};  // manual reset
    std::mutex outcomeMutex;
    ConversionOutcome outcome;
    std::atomic<bool> abandoned{false};  // nobody is left to be told the outcome
  };

  void StartThread(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning);

  std::shared_ptr<ConvertationParameters> job_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

}  // namespace converter
