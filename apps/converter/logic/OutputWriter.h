// The output side of a conversion: the text held for the next write, the
// output file, and the writer thread that writes the held pieces while the
// conversion formats the next ones.
#pragma once

#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "apps/converter/logic/ConversionEngine.h"

namespace converter {

// Room after the held text for the fixed-size copies of the hot loop.
inline constexpr std::size_t kSlack = 64;

// Leaves the bytes a text buffer grows by unset: a piece fills a small part of
// its buffer, and setting the whole buffer first would bring in every page of
// it (each a fault, in every conversion) only to be overwritten.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The bytes of held text, written before they are read.
using TextBuffer = std::vector<char, UnsetAllocator<char>>;

// Text formatted for the output and not yet handed to the writer.
class HeldText {
 public:
  explicit HeldText(std::size_t capacity) : storage_(capacity + kSlack) {}
  // Makes room for `bytes` more (plus the slack of the fixed-size copies).
  void Reserve(std::size_t bytes) {
    if (storage_.size() - length_ < bytes + kSlack) storage_.resize((length_ + bytes + kSlack) * 2);
  }
  char* End() { return storage_.data() + length_; }
  void SetEnd(const char* end) { length_ = static_cast<std::size_t>(end - storage_.data()); }
  // The last end at which `bytes` more (and the slack) still fit.
  const char* RoomEnd(std::size_t bytes) const {
    return storage_.data() + storage_.size() - std::min(storage_.size(), bytes + kSlack);
  }
  const char* Data() const { return storage_.data(); }
  std::size_t Length() const { return length_; }
  std::size_t Capacity() const { return storage_.size(); }
  // Gives the text away and goes on, empty, in `replacement`.
  TextBuffer Take(TextBuffer replacement) {
    storage_.swap(replacement);
    length_ = 0;
    return replacement;
  }

 private:
  TextBuffer storage_;
  std::size_t length_ = 0;
};

// The output file: created or replaced, refusing the input file itself.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates (or replaces) the file, refusing the input file itself under any name.
  ConversionFailure Open(const std::string& name, const struct stat& input);
  bool Write(const char* data, std::size_t length);
  // Writes the texts one after another.
  bool WriteAll(std::vector<iovec>& parts);
  bool Close();
  int Error() const { return error_; }

 private:
  // The bytes one write call took: 0 when it was interrupted and is to be
  // repeated, -1 (the cause in error_) when it failed or took nothing.
  ssize_t Took(ssize_t n);

  int fd_ = -1;
  int error_ = 0;
};

// Writes the pieces of text the conversion hands over on a thread of its own,
// so that formatting and the system's copying of the text overlap. A piece
// that was handed over counts as written: it is written before the
// conversion ends, also when it is stopped.
class PieceWriter {
 public:
  explicit PieceWriter(OutputFile& file);
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // Hands the held text over; false when an earlier write has failed.
  bool Submit(HeldText& held);
  // Waits until every piece handed over is written; false when one failed.
  bool Drain();

 private:
  // The writer waits for a few pieces and writes them with one call.
  static constexpr std::size_t kBatch = 8;
  static constexpr std::size_t kMaxQueued = 64;
  struct Piece {
    TextBuffer text;
    std::size_t length;
  };

  bool Failed();
  void Loop();

  OutputFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Piece> queue_;
  std::vector<TextBuffer> spare_;
  bool busy_ = false;
  bool draining_ = false;
  bool failed_ = false;
  bool quit_ = false;
  std::thread thread_;  // last: starts when everything else is ready
};

}  // namespace converter
