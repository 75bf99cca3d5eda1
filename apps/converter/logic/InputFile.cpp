#include "apps/converter/logic/InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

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
  if (S_ISDIR(stat_.st_mode)) {
    error_ = EISDIR;
    return false;
  }
  return true;
}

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

char* AllocateReadBuffer(std::size_t desired, std::size_t minimum, std::size_t& obtained) {
  std::size_t size = desired;
  for (;;) {
    char* p = new (std::nothrow) char[size];
    if (p != nullptr) {
      obtained = size;
      return p;
    }
    if (size / 2 >= minimum && size / 2 > 0) {
      size /= 2;
    } else {
      break;
    }
  }
  char* p = minimum > 0 ? new (std::nothrow) char[minimum] : nullptr;
  obtained = p ? minimum : 0;
  return p;
}

}  // namespace converter
