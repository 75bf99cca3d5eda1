// The conversion of a raw recording into a delimited text table, and the
// worker thread that runs it.
//
// The engine shows no messages: every way out is reported to the caller as an
// outcome (status, failure kind, error code and Russian text) that the window
// shows on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "apps/converter/ConverterJob.h"

namespace converter {

enum class ConversionStatus {
  Finished,  // the whole input was converted and written
  Stopped,   // the stop event ended it; the output keeps what was written
  Failed,    // see the failure; the output keeps what was written
};

enum class ConversionFailure {
  None,
  InvalidSettings,  // word size, channels, precision or rows per file out of range
  InputOpen,
  OutputOpen,
  SameFile,  // an output name names the input file itself
  Memory,
  Read,
  Write,
  Unexpected,
};

struct ConversionOutcome {
  ConversionStatus status = ConversionStatus::Finished;
  ConversionFailure failure = ConversionFailure::None;
  std::uint32_t errorCode = 0;  // board SDK error code, the system error in its low 16 bits
  std::string message;          // the text to show, empty when there is nothing to show
};

// A manual-reset event cheap enough to test for every word.
class StopEvent {
 public:
  void Set() { set_.store(true, std::memory_order_release); }
  void Reset() { set_.store(false, std::memory_order_release); }
  bool IsSet() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
};

// A manual-reset event that can be waited for.
class FinishedEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // True when set within `milliseconds`.
  bool Wait(unsigned milliseconds) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_ = false;
};

// Sizes of the engine's buffers; tests make them small to reach block edges.
struct EngineTuning {
  std::size_t readBufferBytes = 10485760;
  std::size_t minimumReadBufferBytes = 10485760;
};

// Progress as published: words done * 100 / words in the file, and the
// estimated seconds still needed after `elapsedMs` (0 before the first tick
// and before the first word).
std::int32_t ProgressPercent(std::uint64_t wordsDone, std::uint64_t totalWords);
double RemainingSeconds(std::uint64_t wordsDone, std::uint64_t totalWords, std::uint64_t elapsedMs);

// Name of output file `index` of a split conversion: the folder and base name
// of `outputName`, "_", the index with at least six digits, the extension.
std::string SplitFileName(const std::string& outputName, std::uint64_t index);

// Obtains a buffer of `desired` bytes, halving while half stays at or above
// `minimum`, then trying `minimum` once more; null when even that fails.
char* AllocateReadBuffer(std::size_t desired, std::size_t minimum, std::size_t& obtained);

// Converts as the settings say, on the calling thread. Progress goes into
// `progress` when given (its settings are not read). Returns when the input is
// done, on a failure, or when `stop` is set.
ConversionOutcome Convert(const ConversionSettings& settings, const StopEvent& stop,
                          ConvertationParameters* progress = nullptr, const EngineTuning& tuning = {});

// The conversion worker of the converter window: one thread per conversion,
// reading a copy of the job block's settings and publishing its progress.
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
  FinishedEvent finished_;
  std::thread thread_;
  mutable std::mutex outcomeMutex_;
  ConversionOutcome outcome_;
};

}  // namespace converter
