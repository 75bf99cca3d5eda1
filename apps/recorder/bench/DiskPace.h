// Keeps the data written into one followed file from piling up in the
// caches between the program and the disk, so that a write benchmark meets
// the disk's steady speed after a few dozen MiB instead of after the
// gigabytes that the kernel (and, on a virtual machine, the host) would hold
// back. Every write() of a program linked with DiskPace.cpp passes through
// it: after each one into the followed file, every whole piece of kPacePiece
// bytes is handed to the disk, and the write that reaches or passes a
// multiple of kPaceWindow waits until all the file's data are on the disk
// (fdatasync, which also empties the disk's own write cache); the data that
// reached the disk leave the page cache. Writers whose write sizes divide the
// window thus wait at the same places of the file, whatever their sizes.
// Writes into any other file go on as usual.
//
//   strommel::bench::FollowWrites(folder + "/raw.dat");
//   ... write raw.dat, or let the recorder write it ...
//   strommel::bench::StopFollowing();
#pragma once

#include <cstdint>
#include <string>

namespace strommel::bench {

constexpr std::uint64_t kPacePiece = 8ull << 20;
// A multiple of the raw writes' 3 MiB and of the recorder's blocks of 32 MiB.
constexpr std::uint64_t kPaceWindow = 96ull << 20;

// The bookkeeping of one followed file, written from its first byte on in
// order: which pieces to hand to the disk and when to wait for them after a
// write that ended at a given offset.
class WritePacer {
 public:
  WritePacer(std::uint64_t piece, std::uint64_t window) : piece_(piece), window_(window) {}

  // After a write that ended at `end`: start(offset, length) for each whole
  // piece below `end` not yet handed over, then, when the write reached or
  // passed a multiple of the window, settle(offset, length) once for all that
  // was written since the last settle.
  template <class Start, class Settle>
  void After(std::uint64_t end, Start&& start, Settle&& settle) {
    while (end >= started_ + piece_) {
      start(started_, piece_);
      started_ += piece_;
    }
    if (end / window_ > settled_ / window_) {
      settle(settled_, end - settled_);
      settled_ = end;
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
