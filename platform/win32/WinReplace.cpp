#include "platform/win32/WinReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/win32/WinError.h"

namespace win32 {

namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

bool IsPipeOrSocket(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

// Writes the file where it stands: truncated, written and flushed to disk.
// Used where no replacement can be made beside it, for a file with more than
// one link, whose links would otherwise part, and for a device kept as it is.
// The open never waits: what turns out to be a named pipe or a socket is
// refused (ESPIPE), and a device that takes nothing at once fails (EAGAIN).
bool WriteInPlace(const fs::path& target, std::string_view data) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A named pipe nobody reads, or a socket: said as what it is.
    struct stat named {};
    if (errno == ENXIO && ::stat(target.c_str(), &named) == 0 && IsPipeOrSocket(named.st_mode)) errno = ESPIPE;
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || IsPipeOrSocket(opened.st_mode)) {
    const int error = IsPipeOrSocket(opened.st_mode) ? ESPIPE : errno;
    ::close(fd);
    errno = error;
    return false;
  }
  // A device has nothing to flush (and some refuse the call).
  bool ok = WriteAll(fd, data) && (!S_ISREG(opened.st_mode) || ::fsync(fd) == 0);
  const int error = errno;
  if (::close(fd) != 0) {
    ok = false;
  } else {
    errno = error;
  }
  return ok;
}

// A new file in `folder` whose name tells whose temporary file it is; -1 with
// errno when none can be made.
int CreateTemporary(const fs::path& folder, const std::string& base, unsigned mode, fs::path& temp) {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The start of the name is enough to tell whose it is; the whole name of
    // a long file would make the temporary name too long for the folder.
    temp = folder / ("." + base.substr(0, 64) + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
                     "." + std::to_string(seed() & 0xFFFFFF) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Errors after which the plain write may still succeed where a second copy
// beside the file did not: no right to add a file to the folder, a target
// that cannot be renamed over (a mount point), or no room for a second copy
// while the old file's room takes the new content.
bool PlainWriteMayWork(int error, std::size_t size, const struct stat& old) {
  if (error == ENOSPC || error == EDQUOT) return size <= static_cast<std::size_t>(old.st_size);
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV || error == EMLINK;
}

// The rename reaches the disk with the folder; a folder that cannot be opened
// or flushed leaves it to the system (the file itself is on the disk).
void FlushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool Fail(int error) {
  errno = error != 0 ? error : EIO;
  SetLastErrorFromErrno();
  return false;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view data, unsigned newFileMode, NotRegular notRegular) {
  if (path.empty()) return Fail(ENOENT);
  std::error_code ec;
  fs::path target(path);
  // Replace the file a link points to, not the link: followed link by link,
  // so that a link to a file not there yet (or on a disk not mounted) stays.
  for (int hops = 0; fs::is_symlink(target, ec); ++hops) {
    if (hops == 40) return Fail(ELOOP);
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return Fail(ec.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  const std::string base = target.filename().string();
  if (base.empty() || base == "." || base == "..") return Fail(EISDIR);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Fail(EISDIR);
  // A file the user may not write stays as it is, although the folder would
  // let a new one take its place.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
  if (exists && !S_ISREG(old.st_mode) && notRegular == NotRegular::Keep) {
    if (IsPipeOrSocket(old.st_mode)) return Fail(ESPIPE);
    return WriteInPlace(target, data) || Fail(errno);
  }
  if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1) {
    return WriteInPlace(target, data) || Fail(errno);
  }

  fs::path temp;
  const int fd = CreateTemporary(folder, base, newFileMode, temp);
  if (fd < 0) {
    const int error = errno;
    if (exists && PlainWriteMayWork(error, data.size(), old) && WriteInPlace(target, data)) return true;
    return Fail(error);
  }

  int error = 0;
  const auto check = [&error](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  bool ok = check(WriteAll(fd, data));
  if (ok && exists && S_ISREG(old.st_mode)) {
    // The old file's owner and group where the process may give them (else
    // its group alone), then its mode, which a change of owner may have cut.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ok = check(::fchmod(fd, old.st_mode & 07777) == 0);
  }
  if (ok) ok = check(::fsync(fd) == 0);
  if (!check(::close(fd) == 0)) ok = false;
  if (ok) ok = check(::rename(temp.c_str(), target.c_str()) == 0);
  if (ok) {
    FlushFolder(folder);
    return true;
  }
  ::unlink(temp.c_str());
  if (exists && PlainWriteMayWork(error, data.size(), old) && WriteInPlace(target, data)) return true;
  return Fail(error);
}

int OpenSmallFile(const char* path, int extraFlags) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags);
  if (fd < 0) {
    // A socket cannot be opened at all; said as what it is.
    struct stat named {};
    if (errno == ENXIO && ::stat(path, &named) == 0 && IsPipeOrSocket(named.st_mode)) errno = ESPIPE;
    return -1;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || IsPipeOrSocket(opened.st_mode)) {
    const int error = IsPipeOrSocket(opened.st_mode) ? ESPIPE : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ReadOpenedSmallFile(int fd, std::string& out, std::size_t limit) {
  out.clear();
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0) {
    if (static_cast<std::uint64_t>(opened.st_size) > limit) {
      errno = EFBIG;
      return false;
    }
    out.reserve(static_cast<std::size_t>(opened.st_size));
  }
  char buffer[65536];
  for (;;) {
    // One byte beyond the limit tells a file of exactly the limit from a longer one.
    const std::size_t room = limit + 1 - out.size();
    const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      if (out.size() > limit) {
        out.clear();
        errno = EFBIG;
        return false;
      }
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      const int error = errno;
      out.clear();
      errno = error;
      return false;
    }
  }
}

bool ReadSmallFile(const char* path, std::string& out, std::size_t limit) {
  out.clear();
  const int fd = OpenSmallFile(path);
  if (fd < 0) return false;
  const bool ok = ReadOpenedSmallFile(fd, out, limit);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

std::string ReadProblemText(int error) {
  if (error == EFBIG) return "it is longer than 16 MiB";
  return SaveProblemText(error);
}

std::string SaveProblemText(int error) {
  if (error == ESPIPE) return "it is a named pipe or a socket";
  return std::strerror(error);
}

}  // namespace win32
