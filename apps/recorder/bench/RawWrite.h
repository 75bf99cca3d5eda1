// The baseline of the recorder's write benchmarks: raw sequential writes of
// 3 MiB blocks into a new file, timed to the end of an fdatasync.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/BenchReporter.h"

namespace strommel::bench {

using qorbench::LoadAverage;

using Clock = std::chrono::steady_clock;

// QOR_BENCH_BYTES when set, else `fallback`.
inline std::uint64_t BenchBytes(std::uint64_t fallback) {
  const char* text = std::getenv("QOR_BENCH_BYTES");
  const std::uint64_t bytes = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
  return bytes != 0 ? bytes : fallback;
}

// Waits until the file's data are on the disk; false when it cannot.
inline bool SyncFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::fdatasync(fd) == 0;
  ::close(fd);
  return ok;
}

// Seconds for `bytes` written in 3 MiB pieces, the file removed afterwards;
// negative when a write fails.
inline double RawSeconds(const std::string& file, std::uint64_t bytes) {
  std::vector<char> block(3u << 20, 0x5A);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return -1;
  const auto begin = Clock::now();
  bool ok = true;
  for (std::uint64_t done = 0; done < bytes && ok;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
    const ssize_t w = ::write(fd, block.data(), n);
    ok = w > 0;
    if (ok) done += static_cast<std::uint64_t>(w);
  }
  ok = ::fdatasync(fd) == 0 && ok;
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  ::close(fd);
  std::remove(file.c_str());
  return ok ? seconds : -1;
}

}  // namespace strommel::bench
