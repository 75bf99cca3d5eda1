// Resources of modules: the version numbers and strings, and named bitmaps.
//
// qor_add_module(... VERSION a.b.c.d DESCRIPTION "..." PRODUCT "..."
// BITMAPS NAME file.bmp ...) puts them into the module file (an ELF section
// "qor_rsrc", records laid out below). They are read from the file, so a
// module's version can be read without loading it, as with a version resource.
// A bitmap resource holds the .bmp file without its 14-byte file header (the
// info header, the colour table and the rows from the bottom up), as bitmap
// resources do: FindResource(module, name, RT_BITMAP) finds it, and the
// drawing layer (platform/gdi) makes bitmaps of it.
#pragma once

#include <cstddef>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

QOR_DECLARE_HANDLE(HRSRC);
using HGLOBAL = void*;

inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(id)); }
inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_BITMAPW MAKEINTRESOURCEW(2)
#define RT_VERSIONW MAKEINTRESOURCEW(16)
#define VS_VERSION_INFO 1

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003Fu;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004u;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// Names and types are texts or numbers (MAKEINTRESOURCE); texts compare
// without regard to case, "#12" stands for the number 12. Null with 1813 or
// 1814 when the module has no such resource, 6 for an unknown module.
QOR_PLATFORM_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
QOR_PLATFORM_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The data stays valid while the module stays loaded.
QOR_PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
QOR_PLATFORM_API LPVOID LockResource(HGLOBAL data);
QOR_PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);
QOR_PLATFORM_API BOOL FreeResource(HGLOBAL data);

// The version information of a module file: the size of the block (0 with
// 2 for a missing file, 1813 for a file without version information), the
// block itself, and the parts of it: "\" the VS_FIXEDFILEINFO,
// "\VarFileInfo\Translation" one language word pair, and
// "\StringFileInfo\<any language>\<name>" the strings (FileDescription,
// ProductName, FileVersion, ProductVersion, InternalName, OriginalFilename).
QOR_PLATFORM_API DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
QOR_PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);
QOR_PLATFORM_API BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
QOR_PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
QOR_PLATFORM_API BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
QOR_PLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// ---------------------------------------------------------------------------
// Records of the "qor_rsrc" section, written by the code that qor_add_module
// generates. Each record starts 8-aligned with this header.
struct QorResourceHeader {
  char magic[8];     // "QORRSRC1"
  DWORD recordSize;  // the whole record, a multiple of 8
  DWORD type;        // 2 bitmap, 16 version
  char name[48];     // terminated; "#1" for the version information
  DWORD dataSize;    // bytes of data after the header
  DWORD reserved;
};
static_assert(sizeof(QorResourceHeader) == 72);

template <std::size_t N>
struct alignas(8) QorResourceRecord {
  QorResourceHeader header;
  unsigned char data[N == 0 ? 1 : N];
};

template <std::size_t S>
struct alignas(8) QorVersionRecord {
  QorResourceHeader header;
  VS_FIXEDFILEINFO fixed;
  char strings[S];  // pairs of terminated name and value, then an empty name
};

#define QOR_RESOURCE_MAGIC {'Q', 'O', 'R', 'R', 'S', 'R', 'C', '1'}
#define QOR_RESOURCE_SECTION [[gnu::used, gnu::section("qor_rsrc")]]
