// Pacing of acquired blocks in real time and the buffer wait that another
// thread can end at once (by a stop or a cancel).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace simboard {

class BlockClock {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Wait { Ready, Stopped, Cancelled, TimedOut, NotRunning, Aborted };
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

  // Begins a run: block k is complete blockTime x (k + 1) after now. A run
  // that is not continuous has one block only; `never` completes no block.
  // Ends the waits of an earlier run.
  void Start(Clock::duration blockTime, bool continuous, bool never);
  // Ends the run and every pending wait; harmless when idle.
  void Stop();
  // Ends the waits pending now; the run goes on.
  void Cancel();
  bool Running() const;

  // Waits for the block after the last one announced and announces it.
  // timeoutMs kInfinite waits without limit. `poll`, when given, is called
  // about every 20 ms while waiting (without the clock's lock held); false
  // from it ends the wait with Aborted.
  Wait WaitNext(std::uint32_t timeoutMs, std::uint64_t* index = nullptr,
                const std::function<bool()>& poll = {});

  // The block the last successful wait announced in this run (kept after a
  // stop), or the first block when it is complete without a wait.
  std::optional<std::uint64_t> CurrentBlock() const;
  // Number of waits pending now (for tests of the cancellation).
  int PendingWaits() const;

  // A driver ring of `blocks` blocks (0: none, no block is ever lost): a wait
  // that comes more than `blocks` complete blocks behind skips the oldest,
  // which count as overruns of the run.
  void SetRing(std::uint32_t blocks);
  std::uint64_t Overruns() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool continuous_ = true;
  bool never_ = false;
  bool started_ = false;
  Clock::time_point start_{};
  Clock::time_point stoppedAt_{};
  Clock::duration blockTime_{};
  std::uint64_t next_ = 0;
  std::optional<std::uint64_t> announced_;
  std::uint64_t stopGeneration_ = 0;
  std::uint64_t cancelGeneration_ = 0;
  int pending_ = 0;
  std::uint32_t ring_ = 0;
  std::uint64_t overruns_ = 0;
};

}  // namespace simboard
