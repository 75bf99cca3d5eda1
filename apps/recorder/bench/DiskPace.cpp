// The program's write(): the kernel's write, then the pacing of the followed
// file (DiskPace.h). It stands in for the C library's write() for every part
// of the program, the shared libraries' calls included, so the recorder's own
// writes are paced exactly as the benchmark's raw writes are, without a change
// in the recorder.
#include "apps/recorder/bench/DiskPace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

namespace strommel::bench {
namespace {

struct Followed {
  std::string name;
  bool known = false;  // `device` and `inode` are the file's
  dev_t device = 0;
  ino_t inode = 0;
  WritePacer pacer{kPacePiece, kPaceWindow};
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::optional<Followed>& Current() {
  static std::optional<Followed> current;
  return current;
}

// Paces `fd` when it is the followed file; errno is the caller's afterwards.
void AfterWrite(int fd) {
  const int savedErrno = errno;
  std::lock_guard<std::mutex> hold(Lock());
  std::optional<Followed>& f = Current();
  struct stat written {};
  if (f && ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode)) {
    if (!f->known) {
      struct stat named {};
      if (::stat(f->name.c_str(), &named) == 0) {
        f->known = true;
        f->device = named.st_dev;
        f->inode = named.st_ino;
      }
    }
    const off_t end = f->known && written.st_dev == f->device && written.st_ino == f->inode
                          ? ::lseek(fd, 0, SEEK_CUR)
                          : -1;
    if (end > 0) {
      f->pacer.After(
          static_cast<std::uint64_t>(end),
          [fd](std::uint64_t offset, std::uint64_t length) {
            ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
          },
          [fd](std::uint64_t offset, std::uint64_t length) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
          });
    }
  }
  errno = savedErrno;
}

}  // namespace

void FollowWrites(const std::string& file) {
  std::lock_guard<std::mutex> hold(Lock());
  Current().emplace();
  Current()->name = file;
}

void StopFollowing() {
  std::lock_guard<std::mutex> hold(Lock());
  Current().reset();
}

}  // namespace strommel::bench

// Seen by the shared libraries too: the program's exported write() comes
// before the C library's for every caller in the process.
extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t count) {
  const ssize_t done = static_cast<ssize_t>(::syscall(SYS_write, fd, data, count));
  if (done > 0) strommel::bench::AfterWrite(fd);
  return done;
}
