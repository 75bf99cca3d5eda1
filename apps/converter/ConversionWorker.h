// The conversion worker of the converter window: one thread per conversion,
// its stop and finished events, and the outcome of the last conversion.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "apps/converter/ConversionEngine.h"
#include "platform/win32/WinSync.h"

namespace converter {

// Reads a copy of the job block's settings and publishes its progress.
class ConversionWorker {
 public:
  explicit ConversionWorker(ConvertationParameters& job) : job_(job) {}
  ~ConversionWorker();
  ConversionWorker(const ConversionWorker&) = delete;
  ConversionWorker& operator=(const ConversionWorker&) = delete;

  // Stops a worker that is still recorded, resets the stop and finished
  // events, sets `running` and starts a thread on a copy of the settings.
  // `done`, when given, is called on the worker's thread with the outcome
  // before the finished event is set. False when no thread could be created
  // (the outcome then says so, `running` is false and the finished event set).
  bool Start(std::function<void(const ConversionOutcome&)> done = {}, const EngineTuning& tuning = {});

  // Sets the stop event and waits up to `milliseconds` for the worker to
  // finish; the worker stops by itself at its next word. True when it has
  // ended (its thread is then joined and no longer recorded). `running` is
  // cleared either way.
  bool Stop(unsigned milliseconds = 3000);

  // Joins a worker that has finished; false while it still runs.
  bool Reap();

  bool IsRecorded() const { return thread_.joinable(); }
  bool WaitFinished(unsigned milliseconds) const { return finished_.Wait(milliseconds); }
  const StopEvent& StopSignal() const { return stop_; }
  // The outcome of the last conversion that ended.
  ConversionOutcome Outcome() const;

 private:
  void StartThread(std::function<void(const ConversionOutcome&)> done, const EngineTuning& tuning);

  ConvertationParameters& job_;
  StopEvent stop_;
  mutable Event finished_{true, false};  // manual reset
  std::thread thread_;
  mutable std::mutex outcomeMutex_;
  ConversionOutcome outcome_;
};

}  // namespace converter
