/*
 * Reads the input file in full blocks and supplies the page-aligned memory for them. InputFile
 * owns a descriptor and keeps the errno of a failed call in error_. ReadBuffer owns an anonymous
 * mapping that moves with it, and AllocateReadBuffer settles for smaller mappings when memory is
 * short.
 */
#include "apps/converter/logic/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace converter {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& name) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 || ::fstat(fd_, &stat_) != 0) {
    error_ = errno;
    return false;
  }
  // Opening a directory read-only succeeds, so it is refused here instead of at the first read.
  if (S_ISDIR(stat_.st_mode)) {
    error_ = EISDIR;
    return false;
  }
  return true;
}

// Repeats short reads, so a count below `size` means the end of the file. An error returns -1 even
// if some bytes had already arrived.
long long InputFile::Read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

ReadBuffer::~ReadBuffer() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

ReadBuffer ReadBuffer::Map(std::size_t size) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ReadBuffer buffer;
  // Keeps the rounding and the alignment room below from overflowing; an empty buffer signals
  // failure.
  if (size == 0 || size > SIZE_MAX - kLargePage - page) return buffer;
  const std::size_t bytes = (size + page - 1) / page * page;
  const std::size_t align = bytes >= kLargePage ? kLargePage : page;
  // Mapped with room to move the start to the boundary; the rest goes back.
  const std::size_t span = bytes + align - page;
  void* mapping = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return buffer;
  const auto first = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t start = (first + align - 1) & ~(align - 1);
  if (start > first) ::munmap(mapping, start - first);
  if (first + span > start + bytes) ::munmap(reinterpret_cast<void*>(start + bytes), first + span - start - bytes);
  // Only a hint: without large pages the buffer works the same.
  if (align == kLargePage) ::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
  buffer.data_ = reinterpret_cast<char*>(start);
  buffer.size_ = size;
  // The rounded length is kept apart from the usable size because munmap must release the whole
  // range.
  buffer.mapped_ = bytes;
  return buffer;
}

ReadBuffer AllocateReadBuffer(std::size_t desired, std::size_t minimum) {
  std::size_t size = desired;
  for (;;) {
    ReadBuffer buffer = ReadBuffer::Map(size);
    if (buffer) return buffer;
    // Halving stops before going under the minimum: 40 MiB with a minimum of 15 tries 40 and 20,
    // then the last line tries 15 itself.
    if (size / 2 >= minimum && size / 2 > 0) {
      size /= 2;
    } else {
      break;
    }
  }
  return ReadBuffer::Map(minimum);
}

}  // namespace converter
