// Files and folders through handles, as the kernel's file calls.
//
//   CreateFileA/W         open or create; the handle is closed with CloseHandle
//   ReadFile, WriteFile   WriteFile writes everything or fails with the first
//                         error (112 for a full disk or a file-size limit); an
//                         OVERLAPPED offset reads or writes at a 64-bit position
//   SetFilePointer(Ex), GetFileSize(Ex), FlushFileBuffers (to the disk)
//   DeleteFileA/W, CreateDirectoryA/W (one level; 183 when it exists),
//   RemoveDirectoryA/W, GetFileAttributesA/W, GetTempFileNameA/W (0600)
//   win32::FileExists, win32::FolderExists
//
// A share mode of 0 ("not shared") takes an exclusive advisory lock on the
// file, any other mode a shared one: a second opener whose lock does not fit
// fails with 32, as a sharing violation does. Two handles of one file see each
// other's bytes at once (nothing is buffered in the process). New files get
// 0666 less the umask, temporary files 0600. The process ignores SIGXFSZ, so
// that a file-size limit fails the write instead of ending the program.
#pragma once

#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinTypes.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
// Of this layer: the open never waits for a reader, a writer or a device; a
// named pipe or a socket is refused (230, ERROR_BAD_PIPE), and the handle stays
// non-blocking (a device that takes or gives nothing at once fails the call).
constexpr DWORD FILE_FLAG_OPEN_NO_WAIT = 0x00010000u;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

// With ReadFile and WriteFile: the 64-bit position (Offset, OffsetHigh) of a
// read or write that leaves the file pointer where it is. The call completes
// before it returns.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// Results: the handle, or INVALID_HANDLE_VALUE with the last error (2 no
// file, 3 no folder, 5 denied or a folder, 32 the file is locked by another
// handle, 80 CREATE_NEW of an existing file, 87 bad arguments). CREATE_ALWAYS
// and OPEN_ALWAYS of an existing file succeed with the last error 183.
QOR_PLATFORM_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                                    DWORD flags, HANDLE templateFile);
QOR_PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                                    DWORD flags, HANDLE templateFile);
QOR_PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all `toWrite` bytes, going on after short writes; on an error FALSE
// with `written` holding the bytes that did reach the file.
QOR_PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                                LPOVERLAPPED overlapped);
QOR_PLATFORM_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                                       DWORD method);
QOR_PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
QOR_PLATFORM_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
QOR_PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// The file's data reaches the disk (fdatasync).
QOR_PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
QOR_PLATFORM_API BOOL SetEndOfFile(HANDLE file);

QOR_PLATFORM_API BOOL DeleteFileA(LPCSTR path);
QOR_PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
// One level, 0777 less the umask; 183 when it exists, 3 when its parent does not.
QOR_PLATFORM_API BOOL CreateDirectoryA(LPCSTR path, void* security);
QOR_PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, void* security);
// An empty folder only (145 otherwise).
QOR_PLATFORM_API BOOL RemoveDirectoryA(LPCSTR path);
QOR_PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);
QOR_PLATFORM_API DWORD GetFileAttributesA(LPCSTR path);
QOR_PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);

// "<folder>/<first three characters of prefix><hex number>.TMP" into `name`
// (MAX_PATH characters). With `unique` 0 a new name is chosen and the file is
// created empty, exclusively and with 0600; otherwise only the name is made.
// Returns the number used, or 0 with the last error (206 when the name does
// not fit MAX_PATH).
QOR_PLATFORM_API UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name);
QOR_PLATFORM_API UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name);

namespace win32 {
QOR_PLATFORM_API bool FileExists(const std::string& path);
QOR_PLATFORM_API bool FolderExists(const std::string& path);
// The descriptor behind a file handle, -1 for anything else.
QOR_PLATFORM_API int FileDescriptor(HANDLE file);
}  // namespace win32
