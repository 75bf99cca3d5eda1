/*
 * Answers Windows-style questions about volumes and free space from stat, statvfs and the kernel's
 * mount table. Every public function goes through QueryVolume, which resolves the path to a part
 * that exists, takes the sizes there and then looks for the mount that holds it. The A and W entry
 * points differ only in how text comes in and goes out; inside, paths are narrow strings. Nothing
 * is cached, so each call reads the mount table again and sees new mounts.
 */
#include "platform/win32/WinVolume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/win32/WinString.h"

namespace fs = std::filesystem;

namespace {

// Mount-table fields escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash; a shorter tail is copied as it stands.
    // "My\040Disk" becomes "My Disk".
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      // std::stoi throws when it finds no digits, so the three are checked first.
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        // With the loop's own step this passes all four characters of the escape.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// Matches whole path components: "/home" holds "/home" and "/home/docs" but not "/homework". The
// root needs its own case, since the character after its slash is not another slash.
bool UnderMountPoint(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The nearest existing folder or file of the path, resolved.
bool ExistingPart(const std::string& path, fs::path& existing) {
  std::error_code ec;
  fs::path p = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
  if (ec) return false;
  // Climbs one level at a time: for "/data/new/file" with only "/data" present it stops at
  // "/data". The root has no relative part, which ends the loop.
  while (!fs::exists(p, ec)) {
    if (!p.has_relative_path()) return false;
    p = p.parent_path();
  }
  // Mount points are compared as text, so links and ".." must be gone: a link in one volume may
  // lead into another.
  existing = fs::canonical(p, ec);
  return !ec;
}

// Char is char for the A functions and char16_t for the W ones. A null buffer means the name is
// not wanted and counts as success.
template <typename Char>
bool Deliver(const std::string& text, Char* buffer, DWORD size) {
  if (buffer == nullptr) return true;
  std::basic_string<Char> out;
  if constexpr (sizeof(Char) == 1) {
    out = text;
  } else {
    out = win32::Utf8ToUtf16(text);
  }
  // The size counts characters with the terminator, after conversion: "ext4" needs 5. A buffer
  // that is too small is not touched.
  if (size < out.size() + 1) {
    SetLastError(ERROR_MORE_DATA);
    return false;
  }
  std::copy(out.begin(), out.end(), buffer);
  buffer[out.size()] = 0;
  return true;
}

template <typename Char>
BOOL VolumeInformation(const std::string& root, Char* volumeName, DWORD volumeNameSize, LPDWORD serial,
                       LPDWORD maxComponentLength, LPDWORD flags, Char* fileSystemName, DWORD fileSystemNameSize) {
  win32::VolumeInfo info;
  if (!win32::QueryVolume(root, info)) return FALSE;
  // The names go first, so a short buffer fails the call before any number is written; the volume
  // name may already be filled when the second one fails.
  if (!Deliver(info.source, volumeName, volumeNameSize)) return FALSE;
  if (!Deliver(info.fileSystem, fileSystemName, fileSystemNameSize)) return FALSE;
  // Folds 64 bits into 32: 0x100000802 gives 0x803. A device number below 2^32 comes through
  // unchanged.
  if (serial != nullptr) *serial = static_cast<DWORD>(info.device ^ (info.device >> 32));
  if (maxComponentLength != nullptr) {
    struct statvfs vfs{};
    *maxComponentLength = ::statvfs(info.mountPoint.c_str(), &vfs) == 0 ? static_cast<DWORD>(vfs.f_namemax) : 255;
  }
  if (flags != nullptr) *flags = 0;
  return TRUE;
}

BOOL FreeSpace(const std::string& path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
               PULARGE_INTEGER totalFree) {
  win32::VolumeInfo info;
  if (!win32::QueryVolume(path, info)) return FALSE;
  if (freeToCaller != nullptr) freeToCaller->QuadPart = info.freeToCaller;
  if (total != nullptr) total->QuadPart = info.totalBytes;
  if (totalFree != nullptr) totalFree->QuadPart = info.freeBytes;
  return TRUE;
}

std::string Narrow(LPCWSTR text) { return win32::Utf16ToUtf8(win32::WideString(text)); }

}  // namespace

namespace win32 {

// The outputs are assigned only once a mount has matched, so a false return leaves info as it was.
bool QueryVolume(const std::string& path, VolumeInfo& info) {
  fs::path existing;
  if (!ExistingPart(path, existing)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::string where = existing.string();
  struct stat st{};
  struct statvfs vfs{};
  if (::stat(where.c_str(), &st) != 0 || ::statvfs(where.c_str(), &vfs) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // The mount-table entry with the longest mount point above the path; of
  // equal ones the last, which is mounted over the others.
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  bool found = false;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    std::string part;
    while (fields >> part) parts.push_back(part);
    // A varying number of optional fields sits between the sixth field and a lone "-"; the type
    // and source follow it. In "36 25 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw" the dash is at
    // 7, the type at 8 and the source at 9.
    std::size_t dash = 6;
    while (dash < parts.size() && parts[dash] != "-") ++dash;
    // Covers each index used below, so a line that is cut short is skipped.
    if (parts.size() < 5 || dash + 2 >= parts.size()) continue;
    const std::string mountPoint = Unescape(parts[4]);
    if (!UnderMountPoint(where, mountPoint)) continue;
    // Strictly less, so that an equal mount point further down replaces the earlier one. Testing
    // found first keeps a path left in info by a former call out of the comparison.
    if (found && mountPoint.size() < info.mountPoint.size()) continue;
    info.mountPoint = mountPoint;
    info.fileSystem = Unescape(parts[dash + 1]);
    info.source = Unescape(parts[dash + 2]);
    found = true;
  }
  // Also reached when the table could not be opened, as the loop then reads nothing.
  if (!found) {
    SetLastError(ERROR_INVALID_DRIVE);
    return false;
  }
  info.device = st.st_dev;
  // The block counts are in fragments; the block size stands in when no fragment size is given.
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // Leaves out blocks reserved for privileged users, so it can be lower than freeBytes.
  info.freeToCaller = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
  info.totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
  info.freeBytes = static_cast<std::uint64_t>(vfs.f_bfree) * unit;
  return true;
}

std::string VolumeRoot(const std::string& path) {
  VolumeInfo info;
  return QueryVolume(path, info) ? info.mountPoint : std::string();
}

std::string FileSystemName(const std::string& path) {
  VolumeInfo info;
  return QueryVolume(path, info) ? info.fileSystem : std::string();
}

}  // namespace win32

// A null root becomes an empty path, which means the current folder's volume; building a
// std::string from null would be undefined.
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD flags, LPSTR fileSystemName, DWORD fileSystemNameSize) {
  return VolumeInformation<char>(root == nullptr ? std::string() : root, volumeName, volumeNameSize, serial,
                                 maxComponentLength, flags, fileSystemName, fileSystemNameSize);
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD flags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  return VolumeInformation<char16_t>(Narrow(root), volumeName, volumeNameSize, serial, maxComponentLength, flags,
                                     fileSystemName, fileSystemNameSize);
}

BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  return FreeSpace(path == nullptr ? std::string() : path, freeToCaller, total, totalFree);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  return FreeSpace(Narrow(path), freeToCaller, total, totalFree);
}
