/*
 * Windows-style file and folder calls carried out with POSIX system calls. OpenFile turns the
 * Windows arguments into open flags, checks and locks the descriptor, and wraps it in a FileObject
 * whose pointer is the handle; later calls get back to it through AsFile, which turns other
 * handles away. The A and W entry points share one helper per operation, the W ones converting
 * their text to UTF-8 first. Failures travel through the thread's last error, mostly translated
 * from errno, so errno has to be used before another system call can change it.
 */
#include "platform/win32/WinFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/win32/WinString.h"
#include "platform/win32/WinTime.h"

namespace {

// A write beyond RLIMIT_FSIZE fails with EFBIG instead of ending the process.
[[gnu::constructor]] void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// The object behind a file handle; it owns the descriptor for as long as it lives.
class FileObject final : public KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  // Closing also releases the flock taken in OpenFile, unless a duplicate of the descriptor is
  // still open elsewhere.
  ~FileObject() override { ::close(fd_); }
  // Reads and writes complete before they return, so there is nothing to wait for and the argument
  // is ignored.
  bool Wait(DWORD) override { return true; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The dynamic_cast tells files from other kernel objects, so a handle of another kind yields null
// with ERROR_INVALID_HANDLE. The pointer must still refer to a living KernelObject: a closed
// handle cannot be recognised here.
FileObject* AsFile(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* file = dynamic_cast<FileObject*>(static_cast<KernelObject*>(handle));
  if (file == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

std::string Narrow(LPCWSTR text) { return win32::Utf16ToUtf8(win32::WideString(text)); }

bool ParentExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A bare name lies in the current folder and "/name" in the root, so both count as having a
  // parent. For "/a/b.txt" the folder tested below is "/a".
  if (slash == std::string::npos || slash == 0) return true;
  struct stat st{};
  return ::stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT is "no file" when the folder is there and "no path" when it is not.
DWORD FailFromErrno(const std::string& path) {
  // Copied first, because the stat inside ParentExists can overwrite errno.
  const int err = errno;
  const DWORD e = (err == ENOENT && !ParentExists(path)) ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(err);
  SetLastError(e);
  return e;
}

// The order matters: open without truncating, check what was really opened, lock it, and only then
// empty it. Each failure after the open closes the descriptor before returning.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags) {
  // The dispositions run from 1 (CREATE_NEW) to 5 (TRUNCATE_EXISTING), so one range check covers
  // them.
  if (path.empty() || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  const bool reading = (access & GENERIC_READ) != 0;
  const bool writing = (access & GENERIC_WRITE) != 0;
  // Access with neither generic bit opens read-only, since POSIX has no open without an access
  // mode.
  oflags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  if (disposition == TRUNCATE_EXISTING && !writing) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Looked up before the open, because O_CREAT does not tell afterwards whether the file was new;
  // the answer decides between 183 and 0 at the end.
  struct stat before{};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  // O_TRUNC is left out on purpose: it would empty the file before the lock is held.
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    default: break;
  }
  if ((oflags & O_CREAT) && !writing && !reading) oflags = (oflags & ~O_ACCMODE) | O_RDONLY;
  if (flags & FILE_FLAG_WRITE_THROUGH) oflags |= O_DSYNC;
  const bool noWait = (flags & FILE_FLAG_OPEN_NO_WAIT) != 0;
  // O_NONBLOCK keeps the open of a named pipe from waiting for the other end, and O_NOCTTY keeps a
  // terminal from becoming the process's controlling terminal.
  if (noWait) oflags |= O_NONBLOCK | O_NOCTTY;
  const int fd = ::open(path.c_str(), oflags, 0666);
  if (fd < 0) {
    // Set directly, because the general path reports EEXIST as 183, which is what CreateDirectory
    // needs, while CREATE_NEW promises 80.
    if (errno == EEXIST && disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
    } else if (noWait && errno == ENXIO) {
      SetLastError(ERROR_BAD_PIPE);  // a named pipe nobody reads, or a socket
    } else {
      FailFromErrno(path);
    }
    return INVALID_HANDLE_VALUE;
  }
  struct stat st{};
  // POSIX lets a folder be opened read-only, so it has to be refused here. fstat asks about the
  // opened descriptor and not about the path, which may meanwhile name something else.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // ENXIO catches only a write-only open of a pipe without a reader; a non-blocking open for
  // reading succeeds, so the type is checked as well.
  if (noWait && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    SetLastError(ERROR_BAD_PIPE);
    return INVALID_HANDLE_VALUE;
  }
  // Sharing: nothing shared is an exclusive lock; the lock is taken before
  // the file is emptied, so a refused opener changes nothing.
  if (::flock(fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // Saved because close may change errno.
    const int err = errno;
    ::close(fd);
    SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : WinErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  // The size test also skips devices such as /dev/null, which report size 0 and on which ftruncate
  // would fail.
  if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && st.st_size != 0 &&
      ::ftruncate(fd, 0) != 0) {
    SetLastErrorFromErrno();
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // Success sets the last error too, so that a caller can tell an existing file (183) from a new
  // one (0).
  SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  // The cast to KernelObject* comes before the conversion to HANDLE because AsFile casts the
  // handle back to exactly that type.
  return static_cast<KernelObject*>(new FileObject(fd));
}

// Widened before the shift, which would otherwise lose the high half: OffsetHigh 1 and Offset 0x10
// give 0x100000010.
off_t OverlappedOffset(const OVERLAPPED* overlapped) {
  return static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

// Shared by both SetFilePointer forms. `position` receives the new offset from the start of the
// file, whatever the method; a position past the end is accepted and does not change the file's
// size.
BOOL Seek(HANDLE handle, LONGLONG distance, LONGLONG* position, DWORD method) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const off_t result = ::lseek(file->fd(), static_cast<off_t>(distance), whence);
  if (result < 0) {
    // A position before the start is error 131 on the kernel this stands in
    // for; "invalid parameter" says the same here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (position != nullptr) *position = result;
  return TRUE;
}

BOOL Delete(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link to a folder is removed as a link, while a real
  // folder is refused with ERROR_ACCESS_DENIED.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    FailFromErrno(path);
    return FALSE;
  }
  return TRUE;
}

BOOL MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) {
    FailFromErrno(path);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) {
    // POSIX allows either number for a folder that is not empty; settling on one gives callers a
    // single error.
    if (errno == EEXIST) errno = ENOTEMPTY;
    FailFromErrno(path);
    return FALSE;
  }
  return TRUE;
}

DWORD Attributes(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    // No system call has run for an empty path, so errno is set by hand for FailFromErrno to
    // translate.
    if (path.empty()) errno = ENOENT;
    FailFromErrno(path);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Read-only here means that this user may not write the file, as access judges it, and not that
  // a particular mode bit is missing.
  return ::access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// The temporary file's name and number; empty with the last error set.
UINT TempFileName(std::string folder, std::string_view prefix, UINT unique, std::string& name) {
  // An empty folder means the current one. Folder "/tmp", prefix "report" and number 0x1A2B give
  // "/tmp/rep1A2B.TMP".
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  const std::string start = folder + std::string(prefix.substr(0, 3));
  auto nameOf = [&](UINT number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X.TMP", number);
    return start + hex;
  };
  auto fits = [&](const std::string& candidate) {
    // Strictly less than MAX_PATH, which leaves room for the terminator in the caller's buffer.
    if (candidate.size() < MAX_PATH) return true;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  };
  if (unique != 0) {
    name = nameOf(unique & 0xFFFFu);
    return fits(name) ? (unique & 0xFFFFu) : 0;
  }
  // Tick count and process id spread the starting points, so that processes do not all begin with
  // the same names. Uniqueness comes from O_EXCL below, not from this number.
  UINT number = (GetTickCount() ^ static_cast<UINT>(::getpid())) & 0xFFFFu;
  // Steps through the 16-bit numbers, wrapping from 0xFFFF to 0, so each is met once before giving
  // up. 0 is skipped because it is the failure result.
  for (int tries = 0; tries < 0x10000; ++tries, number = (number + 1) & 0xFFFFu) {
    if (number == 0) continue;
    const std::string candidate = nameOf(number);
    if (!fits(candidate)) return 0;
    // O_EXCL makes the test and the creation one step: a name already taken, even by a dangling
    // link, fails with EEXIST.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      name = candidate;
      return number;
    }
    // Only a taken name is worth another try; other errors, such as a missing folder, end the
    // search.
    if (errno != EEXIST) {
      FailFromErrno(candidate);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// Writes name.size() + 1 characters and cannot check the room: `out` must hold MAX_PATH
// characters, within which the callers keep the name.
template <typename Char>
UINT DeliverTempName(const std::basic_string<Char>& name, Char* out, UINT result) {
  if (result == 0) return 0;
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  return result;
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD flags, HANDLE) {
  return OpenFile(path == nullptr ? std::string() : std::string(path), access, shareMode, disposition, flags);
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD flags, HANDLE) {
  return OpenFile(Narrow(path), access, shareMode, disposition, flags);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read != nullptr) *read = 0;
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  if (buffer == nullptr && toRead != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  // Repeats until the request is filled or the file ends. Asked for 100 bytes with 60 left, read
  // returns 60 and then 0, and the call succeeds with 60.
  while (done < toRead) {
    // pread leaves the file pointer alone, so `done` is added to the offset by hand; read moves
    // the pointer itself.
    const ssize_t n = overlapped != nullptr
                          ? ::pread(file->fd(), bytes + done, toRead - done, OverlappedOffset(overlapped) + done)
                          : ::read(file->fd(), bytes + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read != nullptr) *read = done;
      SetLastErrorFromErrno();
      return FALSE;
    }
    if (n == 0) break;  // end of the file: a short read that succeeds
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  if (overlapped != nullptr) overlapped->InternalHigh = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written != nullptr) *written = 0;
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  if (buffer == nullptr && toWrite != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    const ssize_t n = overlapped != nullptr
                          ? ::pwrite(file->fd(), bytes + done, toWrite - done, OverlappedOffset(overlapped) + done)
                          : ::write(file->fd(), bytes + done, toWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes from earlier rounds are in the file already. If 4096 of 10000 bytes fit below a size
      // limit, the next round fails and `written` says 4096.
      if (written != nullptr) *written = done;
      SetLastErrorFromErrno();
      return FALSE;
    }
    if (n == 0) {  // nothing more fits, without an error number
      if (written != nullptr) *written = done;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  if (overlapped != nullptr) overlapped->InternalHigh = done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  LONGLONG position = 0;
  if (!Seek(file, distance.QuadPart, &position, method)) return FALSE;
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  // With a high half, both parts form one 64-bit distance, and the low part goes through DWORD so
  // that its sign does not spill upwards: low -1 with high 0 moves 4294967295 forward. Without
  // one, `distance` is signed and -1 moves one byte back.
  const LONGLONG move = distanceHigh != nullptr
                            ? static_cast<LONGLONG>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                    static_cast<DWORD>(distance))
                            : static_cast<LONGLONG>(distance);
  LONGLONG position = 0;
  if (!Seek(file, move, &position, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  // A low half of 0xFFFFFFFF is also a valid position, equal to INVALID_SET_FILE_POINTER; the
  // cleared last error lets the caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  struct stat st{};
  if (::fstat(file->fd(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  if (size != nullptr) size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  // A file of 5368709120 bytes (0x140000000) gives 1 here and returns 0x40000000. Without
  // `sizeHigh` the upper half is dropped.
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart);
}

BOOL FlushFileBuffers(HANDLE handle) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  if (::fdatasync(file->fd()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
  FileObject* file = AsFile(handle);
  if (file == nullptr) return FALSE;
  // Cuts or extends the file at its current pointer; added bytes read as zeros. Overlapped reads
  // and writes do not move that pointer and so do not affect the result.
  const off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// In the A forms here a null path becomes an empty one, which ends in ENOENT instead of a crash.
BOOL DeleteFileA(LPCSTR path) { return Delete(path == nullptr ? std::string() : path); }
BOOL DeleteFileW(LPCWSTR path) { return Delete(Narrow(path)); }
BOOL CreateDirectoryA(LPCSTR path, void*) { return MakeFolder(path == nullptr ? std::string() : path); }
BOOL CreateDirectoryW(LPCWSTR path, void*) { return MakeFolder(Narrow(path)); }
BOOL RemoveDirectoryA(LPCSTR path) { return RemoveFolder(path == nullptr ? std::string() : path); }
BOOL RemoveDirectoryW(LPCWSTR path) { return RemoveFolder(Narrow(path)); }
DWORD GetFileAttributesA(LPCSTR path) { return Attributes(path == nullptr ? std::string() : path); }
DWORD GetFileAttributesW(LPCWSTR path) { return Attributes(Narrow(path)); }

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name) {
  std::string made;
  const UINT result =
      TempFileName(folder == nullptr ? std::string() : folder, prefix == nullptr ? "" : prefix, unique, made);
  return DeliverTempName<char>(made, name, result);
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) {
  std::string made;
  const UINT result = TempFileName(Narrow(folder), Narrow(prefix), unique, made);
  // The limit is checked again in UTF-16 units, which is how the caller's buffer is counted. The
  // file is removed only when `unique` is 0, since otherwise this call created none.
  if (result != 0 && win32::Utf8ToUtf16(made).size() >= MAX_PATH) {
    if (unique == 0) ::unlink(made.c_str());
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  return DeliverTempName<char16_t>(win32::Utf8ToUtf16(made), name, result);
}

namespace win32 {

bool FileExists(const std::string& path) {
  // stat follows links, so a dangling link does not exist here, while anything other than a
  // folder, such as a device, counts as a file.
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unlike AsFile, leaves the last error alone. The handle still owns the descriptor, so the caller
// must not close it.
int FileDescriptor(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
  auto* file = dynamic_cast<FileObject*>(static_cast<KernelObject*>(handle));
  return file == nullptr ? -1 : file->fd();
}

}  // namespace win32
