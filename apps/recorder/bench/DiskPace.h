// Keeps the data written into one followed file from piling up in the
// caches between the program and the disk, so that a write benchmark meets
// the disk's steady speed after a few dozen MiB instead of after the
// gigabytes that the kernel (and, on a virtual machine, the host) would hold
// back. Every write() of a program linked with DiskPace.cpp passes through
// it: after each one into the followed file, every whole piece of kPacePiece
// bytes is handed to the disk, and once more than kPaceWindow bytes have been
// handed over since the file last reached the disk, the write waits until all
// of them have (fdatasync, which also empties the disk's own write cache);
// the data that reached the disk leave the page cache. Writes into any other
// file go on as usual.
//
//   strommel::bench::FollowWrites(folder + "/raw.dat");
//   ... write raw.dat, or let the recorder write it ...
//   strommel::bench::StopFollowing();
#pragma once

#include <cstdint>
#include <string>

namespace strommel::bench {

constexpr std::uint64_t kPacePiece = 8ull << 20;
constexpr std::uint64_t kPaceWindow = 64ull << 20;

// The bookkeeping of one followed file, written from its first byte on in
// order: which pieces to hand to the disk and when to wait for them after a
// write that ended at a given offset.
class WritePacer {
 public:
  WritePacer(std::uint64_t piece, std::uint64_t window) : piece_(piece), window_(window) {}

  // After a write that ended at `end`: start(offset, length) for each whole
  // piece below `end` not yet handed over, then, when more than the window
  // has been handed over and not settled, settle(offset, length) once for all
  // of it.
  template <class Start, class Settle>
  void After(std::uint64_t end, Start&& start, Settle&& settle) {
    while (end >= started_ + piece_) {
      start(started_, piece_);
      started_ += piece_;
    }
    if (started_ - settled_ > window_) {
      settle(settled_, started_ - settled_);
      settled_ = started_;
    }
  }

  std::uint64_t Started() const { return started_; }
  std::uint64_t Settled() const { return settled_; }

 private:
  std::uint64_t piece_;
  std::uint64_t window_;
  std::uint64_t started_ = 0;
  std::uint64_t settled_ = 0;
};

// Follows `file` (by its name; it need not exist yet) from its first byte on,
// in place of any file followed before.
void FollowWrites(const std::string& file);
void StopFollowing();

}  // namespace strommel::bench
