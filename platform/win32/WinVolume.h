// Volumes: the mount point that holds a path (what the programs call a
// drive's root), its file-system name and its free and total bytes.
//
//   win32::VolumeRoot(path)          the mount point of the path's volume
//   win32::FileSystemName(path)      "ext4", "tmpfs", "vfat", "fuseblk", ... as
//                                    the system names it
//   GetVolumeInformationA/W(root, ...)  the same for any path on the volume
//   GetDiskFreeSpaceExA/W(path, ...)    bytes free to the caller, total, free
//
// A path that does not exist yet is taken at its nearest existing parent; a
// relative path is completed against the current folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Volume name (the mount source, such as "/dev/sda1" or "tmpfs"), serial
// number (the device number), longest file name, flags (0) and file-system
// name; every output may be null. FALSE with 3 for a path without an existing
// parent, 234 when a buffer is too small.
QOR_PLATFORM_API BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                                            LPDWORD maxComponentLength, LPDWORD flags, LPSTR fileSystemName,
                                            DWORD fileSystemNameSize);
QOR_PLATFORM_API BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                                            LPDWORD maxComponentLength, LPDWORD flags, LPWSTR fileSystemName,
                                            DWORD fileSystemNameSize);
QOR_PLATFORM_API BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                          PULARGE_INTEGER totalFree);
QOR_PLATFORM_API BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                          PULARGE_INTEGER totalFree);

namespace win32 {
struct VolumeInfo {
  std::string mountPoint;  // "/", "/home", "/media/user/USB", ...
  std::string fileSystem;  // as the system names it
  std::string source;      // the mounted device or source
  std::uint64_t device = 0;
  std::uint64_t freeToCaller = 0;
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
};
// False with the last error set (3 when nothing of the path exists).
QOR_PLATFORM_API bool QueryVolume(const std::string& path, VolumeInfo& info);
// Empty when the path's volume cannot be found.
QOR_PLATFORM_API std::string VolumeRoot(const std::string& path);
QOR_PLATFORM_API std::string FileSystemName(const std::string& path);
}  // namespace win32
