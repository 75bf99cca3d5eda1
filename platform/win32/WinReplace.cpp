#include "platform/win32/WinReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// Writes the file where it stands: truncated, written and flushed to disk.
// Used where no replacement can be made beside it, and for a file with more
// than one link, whose links would otherwise part.
bool WriteInPlace(const fs::path& target, std::string_view data) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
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

bool WriteFileReplacing(const std::string& path, std::string_view data, unsigned newFileMode) {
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

}  // namespace win32
