/*
 * Builds named mutexes and shared-memory mappings from files in a private folder and flock locks
 * on them. Creating or opening a name goes through OpenObjectFile, which, under the folder lock,
 * opens the object's file, finds out whether another handle holds it and leaves a shared lock on
 * the descriptor. That descriptor then belongs to a NamedObject or Mapping, whose KernelObject
 * pointer is the HANDLE; destroying the object removes the file when no other lock remains.
 * MapViewOfFile maps a Mapping's file and records the view's length in g_views, because
 * UnmapViewOfFile is given an address alone.
 */
#include "platform/win32/WinNamedObjects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"

namespace {

// A folder that only this user can reach: owned by us, no rights for others.
bool Private(const std::string& folder) {
  // lstat does not follow a symbolic link, so a link fails S_ISDIR even when it points to a
  // private folder. The mask covers the group and other bits: mode 0700 passes, 0710 does not
  // (0710 & 077 is 010).
  struct stat st{};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Turns an object name into a file name. "%" is escaped as well, so names that differ after the
// prefix is dropped give different file names: "Local\Qor 1" becomes "Qor%201", "Global\Qor"
// becomes "Global%5CQor". Slashes and dots are escaped too, so a name can neither leave the folder
// nor meet the ".lock" file.
std::string EscapedName(std::string_view name) {
  if (name.substr(0, 6) == "Local\\") name.remove_prefix(6);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    // Unsigned, so that the shift gives an index from 0 to 15 for bytes above 0x7F as well: byte
    // 0xC3 comes out as "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Serialises the creation, opening and closing of named objects between the
// user's processes, so that "is anyone else holding it" has one answer.
class FolderLock {
 public:
  // Blocks until the lock is free. The lock belongs to this descriptor, not to the process, so it
  // also excludes other threads; a thread that already has a FolderLock must not make a second one
  // or destroy a NamedObject of the same folder, or it waits for itself.
  explicit FolderLock(const std::string& folder)
      : fd_(::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// One open handle of a named object: its file, held with a shared lock; the
// object exists while any process holds such a lock.
class NamedObject : public KernelObject {
 public:
  NamedObject(std::string folder, std::string path, int fd)
      : folder_(std::move(folder)), path_(std::move(path)), fd_(fd) {}
  ~NamedObject() override {
    // The folder lock comes first, so that nobody can open the file between the test for other
    // holders and the unlink. The exclusive lock below is granted only when no other handle, in
    // this process or another, still has its shared lock.
    FolderLock lock(folder_);
    // The last handle anywhere removes the file.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
    ::close(fd_);
  }
  bool Wait(DWORD) override { return false; }
  bool Waitable() const override { return false; }
  int fd() const { return fd_; }

 private:
  // Kept for the destructor, which has to take the lock of the same folder again.
  std::string folder_;
  std::string path_;
  int fd_;
};

class Mapping final : public NamedObject {
 public:
  Mapping(std::string folder, std::string path, int fd, std::uint64_t size, bool writable)
      : NamedObject(std::move(folder), std::move(path), fd), size_(size), writable_(writable) {}
  std::uint64_t size() const { return size_; }
  bool writable() const { return writable_; }

 private:
  // For a mapping that already existed this is the size of its file, not the size the caller asked
  // for; views are checked against it.
  std::uint64_t size_;
  bool writable_;
};

std::mutex g_viewLock;
// Start address of each live view to its length in bytes; guarded by g_viewLock.
std::map<const void*, std::size_t> g_views;

std::string Narrow(LPCWSTR text) { return text == nullptr ? std::string() : win32::Utf16ToUtf8(win32::WideString(text)); }

enum class Mode { Create, Open };

// Creates or opens the object file of `name` with the suffix; the file
// descriptor holds a shared lock. `existed` tells whether another handle held it.
int OpenObjectFile(const std::string& name, const char* suffix, Mode mode, std::uint64_t size, std::string& folder,
                   std::string& path, bool& existed, std::uint64_t& actualSize) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  folder = win32::NamedObjectFolder();
  if (folder.empty()) return -1;
  const std::string file = EscapedName(name) + suffix;
  // The limit applies to the escaped name with its suffix, and an escaped byte takes three
  // characters: 83 escaped bytes and ".mutex" make exactly 255 and pass, 84 make 258 and are
  // refused.
  if (file.size() > 255) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  path = folder + "/" + file;
  // Held until the function returns, so another process sees either no object or one that has its
  // full size and its shared lock. The error paths also unlink and close under it.
  FolderLock lock(folder);
  if (!lock.ok()) {
    SetLastErrorFromErrno();
    return -1;
  }
  // O_NOFOLLOW makes the open fail when a symbolic link stands in the file's place, so nothing
  // outside the folder is opened or truncated.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mode == Mode::Create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : WinErrorFromErrno(errno));
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  // An exclusive lock that cannot be had at once means that another handle holds its shared lock,
  // so the object is alive. The file's presence alone proves nothing, since a process that was
  // killed leaves its file behind.
  existed = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!existed && mode == Mode::Open) {
    // A file left behind by a process that ended: no such object.
    ::unlink(path.c_str());
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (!existed && size != 0) {
    // A new mapping starts zeroed.
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      SetLastErrorFromErrno();
      ::unlink(path.c_str());
      ::close(fd);
      return -1;
    }
  }
  ::flock(fd, LOCK_SH);
  // The first fstat ran before the truncation, so a new mapping takes the requested size instead.
  // For an existing object the file is measured once more: asking for 4096 bytes of a mapping made
  // with 65536 reports 65536.
  actualSize = existed || size == 0 ? static_cast<std::uint64_t>(st.st_size) : size;
  if (existed && ::fstat(fd, &st) == 0) actualSize = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

HANDLE CreateMutexNamed(BOOL initialOwner, const std::string& name) {
  if (initialOwner) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (name.empty()) {
    // An unnamed mutex: nobody else can ask about it.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::string folder, path;
  bool existed = false;
  std::uint64_t size = 0;
  const int fd = OpenObjectFile(name, ".mutex", Mode::Create, 0, folder, path, existed, size);
  if (fd < 0) return nullptr;
  auto* object = new NamedObject(folder, path, fd);
  // Set on success too, after everything else: the caller gets a handle in both cases and learns
  // from the last error alone whether the object was there before.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  // The handle must carry a KernelObject pointer, because MapViewOfFile casts it back to exactly
  // that type before asking for the real one.
  return static_cast<KernelObject*>(object);
}

HANDLE CreateMapping(HANDLE file, DWORD protect, DWORD sizeHigh, DWORD sizeLow, const std::string& name) {
  // The halves are joined in 64 bits: high 1 and low 0 give 4 GiB.
  const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  if (file != INVALID_HANDLE_VALUE || size == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (name.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::string folder, path;
  bool existed = false;
  std::uint64_t actual = 0;
  const int fd = OpenObjectFile(name, ".map", Mode::Create, size, folder, path, existed, actual);
  if (fd < 0) return nullptr;
  auto* mapping = new Mapping(folder, path, fd, actual, protect == PAGE_READWRITE);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return static_cast<KernelObject*>(mapping);
}

HANDLE OpenMapping(DWORD access, const std::string& name) {
  std::string folder, path;
  bool existed = false;
  std::uint64_t actual = 0;
  // Size 0 keeps OpenObjectFile from truncating; the mapping's length comes back in `actual`.
  const int fd = OpenObjectFile(name, ".map", Mode::Open, 0, folder, path, existed, actual);
  if (fd < 0) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return static_cast<KernelObject*>(new Mapping(folder, path, fd, actual, (access & FILE_MAP_WRITE) != 0));
}

}  // namespace

namespace win32 {

std::string NamedObjectFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The variable counts only when it is an absolute path to a folder that is already private;
  // otherwise the objects go below the state folder.
  if (runtime != nullptr && runtime[0] == '/' && Private(runtime)) {
    folder = std::string(runtime) + "/qor";
  } else {
    folder = StateFolder() + "/qor/objects";
  }
  if (!EnsureFolder(folder) || !Private(folder)) {
    // A folder of ours that others may reach is made private; anything else
    // is refused.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      ::chmod(folder.c_str(), 0700);
    }
    // Checked again after the chmod, since the change may have failed or not been tried. The empty
    // result stops OpenObjectFile before it touches a file.
    if (!Private(folder)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return {};
    }
  }
  return folder;
}

}  // namespace win32

HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR name) {
  return CreateMutexNamed(initialOwner, name == nullptr ? std::string() : name);
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) { return CreateMutexNamed(initialOwner, Narrow(name)); }

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  return CreateMapping(file, protect, sizeHigh, sizeLow, name == nullptr ? std::string() : name);
}

HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name) {
  return CreateMapping(file, protect, sizeHigh, sizeLow, Narrow(name));
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  return OpenMapping(access, name == nullptr ? std::string() : name);
}

HANDLE OpenFileMappingW(DWORD access, BOOL, LPCWSTR name) { return OpenMapping(access, Narrow(name)); }

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  // The dynamic_cast gives null for a handle of another kind, such as a mutex, which is then
  // reported as an invalid handle.
  auto* mapping = handle == nullptr || handle == INVALID_HANDLE_VALUE
                      ? nullptr
                      : dynamic_cast<Mapping*>(static_cast<KernelObject*>(handle));
  if (mapping == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  const bool write = (access & FILE_MAP_WRITE) != 0;
  // mmap needs an offset that is a multiple of the page size. With a mapping of 10000 bytes and
  // pages of 4096, offset 4096 with `bytes` 0 passes and maps the remaining 5904 bytes, while
  // offset 100 is refused.
  if ((write && !mapping->writable()) || offset >= mapping->size() || offset % static_cast<std::uint64_t>(::getpagesize()) != 0 ||
      (bytes != 0 && offset + bytes > mapping->size())) {
    SetLastError(write && !mapping->writable() ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(mapping->size() - offset);
  // MAP_SHARED makes writes visible to the other processes that map the file. The view stays
  // usable after the handle is closed, because a mapping does not depend on its descriptor.
  void* view = ::mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, mapping->fd(),
                      static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_viewLock);
  g_views[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    // Only the exact start address of a view is found; an address inside a view gives
    // ERROR_INVALID_ADDRESS.
    const auto it = g_views.find(view);
    if (it == g_views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // Erased before the munmap: once the range is free, another thread's mmap may get the same
    // address, and a later erase would remove that thread's new entry.
    g_views.erase(it);
  }
  ::munmap(const_cast<void*>(view), length);
  return TRUE;
}
