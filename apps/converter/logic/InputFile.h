// The input side of a conversion: the raw recording, read in large blocks
// into a buffer that is as large as memory allows.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace converter {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading; a folder is refused (EISDIR).
  bool Open(const std::string& name);
  // Fills the buffer as far as the file goes; -1 on a failed read.
  long long Read(char* buffer, std::size_t size);
  const struct stat& Stat() const { return stat_; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  struct stat stat_ {};
};

// The buffer the recording is read into: anonymous memory of its own. From
// 2 MiB on it starts on a 2 MiB boundary and is offered large pages, so that
// filling it the first time takes a few faults instead of one every 4 KiB
// (much of the reading where faults are dear, as under a hypervisor).
class ReadBuffer {
 public:
  ReadBuffer() = default;
  ~ReadBuffer();
  ReadBuffer(ReadBuffer&& other) noexcept;
  ReadBuffer& operator=(ReadBuffer&& other) noexcept;

  // Maps `size` bytes; empty when that fails.
  static ReadBuffer Map(std::size_t size);
  char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// Obtains a buffer of `desired` bytes, halving while half stays at or above
// `minimum`, then trying `minimum` once more; empty when even that fails.
ReadBuffer AllocateReadBuffer(std::size_t desired, std::size_t minimum);

}  // namespace converter
