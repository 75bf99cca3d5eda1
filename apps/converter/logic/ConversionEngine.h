// The conversion of a raw recording into a delimited text table. The input
// file is in InputFile.h, the output and its writer thread in
// OutputWriter.h, the worker thread of the window in ConversionWorker.h.
//
// The engine shows no messages: every way out is reported to the caller as an
// outcome (status, failure kind, error code and Russian text) that the window
// shows on its own thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/converter/logic/ConverterJob.h"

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

// The outcome of a failure, with its SDK code (the system error `errno` in
// its low 16 bits) and its text.
ConversionOutcome FailureOutcome(ConversionFailure failure, int systemError = 0);

// A manual-reset event cheap enough to test for every word.
class StopEvent {
 public:
  void Set() { set_.store(true, std::memory_order_release); }
  void Reset() { set_.store(false, std::memory_order_release); }
  bool IsSet() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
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

// Converts as the settings say, on the calling thread. Progress goes into
// `progress` when given (its settings are not read). Returns when the input is
// done, on a failure, or when `stop` is set.
ConversionOutcome Convert(const ConversionSettings& settings, const StopEvent& stop,
                          ConvertationParameters* progress = nullptr, const EngineTuning& tuning = {});

}  // namespace converter
