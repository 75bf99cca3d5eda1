// Named objects shared between the processes of one user: a mutex whose
// existence tells a program that another copy runs, and a shared-memory
// mapping.
//
//   CreateMutexA/W(nullptr, FALSE, name)       183 in GetLastError when a
//                                              process of the user has it
//   CreateFileMappingA/W(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
//                        size, name)           183 likewise (the existing
//                                              mapping with its size)
//   OpenFileMappingA/W(FILE_MAP_ALL_ACCESS, FALSE, name)   2 when none
//   MapViewOfFile, UnmapViewOfFile, CloseHandle
//
// An object lives while a handle of it is open in some process. Objects are
// files in the user's own folder ($XDG_RUNTIME_DIR/qor when that folder is the
// user's alone, else <state folder>/qor/objects, 0700), one file per name with
// every character but letters, digits, "_" and "-" escaped, so other users'
// objects are never seen and no shared, world-writable name is used. The
// prefix "Local\" is dropped. Ownership of a mutex is not kept: the programs
// only ask whether it exists (initialOwner TRUE and waiting on it give 50).
#pragma once

#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

QOR_PLATFORM_API HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
QOR_PLATFORM_API HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);
// Only a mapping backed by memory (file INVALID_HANDLE_VALUE) of a size above 0.
QOR_PLATFORM_API HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD sizeHigh,
                                           DWORD sizeLow, LPCSTR name);
QOR_PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect, DWORD sizeHigh,
                                           DWORD sizeLow, LPCWSTR name);
QOR_PLATFORM_API HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
QOR_PLATFORM_API HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// `bytes` 0 maps from the offset to the end of the mapping.
QOR_PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                                      SIZE_T bytes);
QOR_PLATFORM_API BOOL UnmapViewOfFile(LPCVOID view);

namespace win32 {
// The folder of the user's named objects, made when missing; empty (with the
// last error set) when no folder of the user's own can be had.
QOR_PLATFORM_API std::string NamedObjectFolder();
}  // namespace win32
