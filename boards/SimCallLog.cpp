#include "boards/SimCallLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace simboard {

void AppendLogLine(const std::string& path, std::string_view line) {
  if (path.empty()) {
    return;
  }
  std::string text(line);
  text.push_back('\n');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    return;  // a log that cannot be written must not change the board's answers
  }
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::uint64_t HashSamples(const std::int16_t* samples, std::size_t count) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}) {
      h ^= byte;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

std::string HashText(std::uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace simboard
