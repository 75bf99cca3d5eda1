/*
 * Opens the output file and writes formatted text to it from a second thread. Text passes from the
 * formatting thread through Submit into a queue; Loop swaps the whole queue out under the mutex,
 * writes it unlocked with gathered writes, and returns the buffers through spare_ for later
 * submissions. One condition variable serves both directions, and a failed write sticks, so later
 * batches are dropped. Drain has to come before Close, because the thread uses the descriptor
 * without a lock.
 */
#include "apps/converter/logic/OutputWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace converter {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

ConversionFailure OutputFile::Open(const std::string& name, const struct stat& input) {
  // Opened without O_TRUNC, because the name may lead to the input file; the old content is cut
  // only after the identity check below.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return ConversionFailure::OutputOpen;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return ConversionFailure::OutputOpen;
  }
  if (st.st_dev == input.st_dev && st.st_ino == input.st_ino) {
    ::close(fd_);  // nothing was truncated
    fd_ = -1;
    return ConversionFailure::SameFile;
  }
  // Only a regular file is cut to zero; a pipe or a device cannot be truncated and is written as
  // it is.
  if (S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return ConversionFailure::OutputOpen;
  }
  return ConversionFailure::None;
}

bool OutputFile::Write(const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = Took(::write(fd_, data, length));
    if (n < 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Moves through `parts` in place, so the caller's entries change. With lengths 5 and 7 and a call
// that takes 8 bytes, the first entry is passed and the second starts 3 bytes further on with 4
// left.
bool OutputFile::WriteAll(std::vector<iovec>& parts) {
  std::size_t next = 0;
  while (next < parts.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
    const ssize_t n = Took(::writev(fd_, parts.data() + next, count));
    if (n < 0) return false;
    std::size_t left = static_cast<std::size_t>(n);
    while (left > 0) {
      iovec& part = parts[next];
      if (left >= part.iov_len) {
        left -= part.iov_len;
        ++next;
      } else {
        part.iov_base = static_cast<char*>(part.iov_base) + left;
        part.iov_len -= left;
        left = 0;
      }
    }
    while (next < parts.size() && parts[next].iov_len == 0) ++next;
  }
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

ssize_t OutputFile::Took(ssize_t n) {
  if (n > 0) return n;
  if (n < 0 && errno == EINTR) return 0;
  // A call that takes nothing counts as a full disk; otherwise the write loops would repeat it
  // without end.
  error_ = n < 0 ? errno : ENOSPC;
  return -1;
}

PieceWriter::PieceWriter(OutputFile& file) : file_(file), thread_([this] { Loop(); }) {}

PieceWriter::~PieceWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool PieceWriter::Submit(HeldText& held) {
  if (held.Length() == 0) return !Failed();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || failed_; });
  if (failed_) return false;
  const std::size_t length = held.Length();
  if (!spare_.empty() && spare_.back().size() >= held.Capacity()) {
    // A written buffer takes the held text's place: one pass under the lock.
    TextBuffer replacement = std::move(spare_.back());
    spare_.pop_back();
    queue_.push_back(Piece{held.Take(std::move(replacement)), length});
  } else {
    // With one submitting thread the queue can only shrink while the lock is released, so the
    // limit checked above still holds.
    lock.unlock();
    TextBuffer replacement(held.Capacity());  // allocated outside the lock
    Piece piece{held.Take(std::move(replacement)), length};
    lock.lock();
    queue_.push_back(std::move(piece));
  }
  const bool wake = queue_.size() >= kBatch;
  lock.unlock();
  if (wake) changed_.notify_all();
  return true;
}

// draining_ lowers the writer's threshold from 8 pieces to one, so a short rest goes out too.
// busy_ belongs in the wait because a batch leaves the queue before it is written.
bool PieceWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  draining_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  draining_ = false;
  return !failed_;
}

bool PieceWriter::Failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void PieceWriter::Loop() {
  // A write past the process's file-size limit fails with EFBIG instead of
  // ending the program.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::vector<Piece> batch;
  std::vector<iovec> parts;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return quit_ || (!queue_.empty() && (draining_ || queue_.size() >= kBatch));
    });
    if (queue_.empty()) return;  // quit, with everything written
    batch.swap(queue_);  // both keep their room: no allocation for a piece
    busy_ = true;
    // After a failure pieces are taken but not written, so the queue still empties and neither
    // Drain nor the destructor waits for ever.
    const bool skip = failed_;
    lock.unlock();
    changed_.notify_all();
    bool written = true;
    if (!skip) {
      parts.clear();
      for (auto& piece : batch) parts.push_back(iovec{piece.text.data(), piece.length});
      written = file_.WriteAll(parts);
    }
    lock.lock();
    for (auto& piece : batch) spare_.push_back(std::move(piece.text));
    batch.clear();
    if (!written) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace converter
