/*
 * Paces blocks by arithmetic on a start time, with no thread of its own. A waiter works out when
 * its block is due and sleeps on the condition variable until then, or until a generation counter
 * shows that the run was stopped, restarted or the wait cancelled. One mutex guards all the state,
 * and whoever changes a counter notifies the waiters afterwards.
 */
#include "boards/SimBlockClock.h"

#include <algorithm>

namespace simboard {

using namespace std::chrono_literals;

void BlockClock::Start(Clock::duration blockTime, bool continuous, bool never) {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    started_ = true;
    continuous_ = continuous;
    never_ = never;
    // A negative block time becomes zero, which makes every block due at once.
    blockTime_ = std::max(blockTime, Clock::duration::zero());
    start_ = Clock::now();
    next_ = 0;
    overruns_ = 0;
    announced_.reset();
    // Waiters of an earlier run see the changed counter and return Stopped instead of carrying on
    // with the new run's blocks.
    ++stopGeneration_;
  }
  changed_.notify_all();
}

void BlockClock::SetRing(std::uint32_t blocks) {
  std::lock_guard lock(mutex_);
  ring_ = blocks;
}

std::uint64_t BlockClock::Overruns() const {
  std::lock_guard lock(mutex_);
  return overruns_;
}

void BlockClock::Stop() {
  {
    std::lock_guard lock(mutex_);
    // A second stop must not move the stop time, because CurrentBlock judges by it whether the
    // first block was completed.
    if (running_) {
      stoppedAt_ = Clock::now();
    }
    running_ = false;
    ++stopGeneration_;
  }
  changed_.notify_all();
}

void BlockClock::Cancel() {
  {
    std::lock_guard lock(mutex_);
    ++cancelGeneration_;
  }
  changed_.notify_all();
}

bool BlockClock::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int BlockClock::PendingWaits() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

std::optional<std::uint64_t> BlockClock::CurrentBlock() const {
  std::lock_guard lock(mutex_);
  if (announced_) {
    return announced_;
  }
  const auto end = running_ ? Clock::now() : stoppedAt_;
  // Without started_, a clock never started would pass the comparison, since its times and block
  // time are all zero.
  if (started_ && !never_ && end >= start_ + blockTime_) {
    return 0;
  }
  return std::nullopt;
}

BlockClock::Wait BlockClock::WaitNext(std::uint32_t timeoutMs, std::uint64_t* index,
                                      const std::function<bool()>& poll) {
  std::unique_lock lock(mutex_);
  if (!running_ || (!continuous_ && next_ >= 1)) {
    return Wait::NotRunning;
  }
  // A zero block time is left out because the elapsed time is divided by it.
  if (ring_ > 0 && continuous_ && !never_ && blockTime_ > Clock::duration::zero()) {
    // The driver kept only the last ring_ complete blocks.
    const auto elapsed = Clock::now() - start_;
    const std::uint64_t complete = elapsed > Clock::duration::zero() ? static_cast<std::uint64_t>(elapsed / blockTime_) : 0;
    // With a ring of 4, next_ at 2 and 10 blocks complete, blocks 2 to 5 are lost: four overruns
    // are counted and the wait continues at block 6.
    if (complete > next_ + ring_) {
      overruns_ += complete - ring_ - next_;
      next_ = complete - ring_;
    }
  }
  const std::uint64_t block = next_;
  // The wait compares against these copies, so a stop or cancel that happened before it began does
  // not end it.
  const std::uint64_t stopGeneration = stopGeneration_;
  const std::uint64_t cancelGeneration = cancelGeneration_;
  const auto entered = Clock::now();
  const auto deadline = timeoutMs == kInfinite ? Clock::time_point::max()
                                               : entered + std::chrono::milliseconds(timeoutMs);
  auto nextPoll = entered;
  ++pending_;
  // Declared after the lock and so destroyed before it: on each return the count drops while the
  // mutex is still held.
  struct Leave {
    int& pending;
    ~Leave() { --pending; }
  } leave{pending_};
  for (;;) {
    if (stopGeneration_ != stopGeneration) {
      return Wait::Stopped;
    }
    if (cancelGeneration_ != cancelGeneration) {
      return Wait::Cancelled;
    }
    // Block k is due k + 1 block times after the start: with 10 ms blocks, block 2 is due at 30
    // ms.
    const auto ready = never_ ? Clock::time_point::max() : start_ + blockTime_ * static_cast<long>(block + 1);
    const auto now = Clock::now();
    if (now >= ready) {
      next_ = block + 1;
      announced_ = block;
      if (index != nullptr) {
        *index = block;
      }
      return Wait::Ready;
    }
    // Tested after readiness, so a timeout of 0 still collects a block that is already complete.
    if (now >= deadline) {
      return Wait::TimedOut;
    }
    if (poll && now >= nextPoll) {
      // The state may change while the lock is released, so the loop starts over and checks the
      // counters again before sleeping.
      lock.unlock();
      const bool ok = poll();
      lock.lock();
      if (!ok) {
        return Wait::Aborted;
      }
      nextPoll = Clock::now() + 20ms;
      continue;
    }
    auto until = std::min(ready, deadline);
    if (poll) {
      until = std::min(until, nextPoll);
    }
    if (until == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, until);
    }
  }
}

}  // namespace simboard
