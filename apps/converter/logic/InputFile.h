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

// Obtains a buffer of `desired` bytes, halving while half stays at or above
// `minimum`, then trying `minimum` once more; null when even that fails.
char* AllocateReadBuffer(std::size_t desired, std::size_t minimum, std::size_t& obtained);

}  // namespace converter
