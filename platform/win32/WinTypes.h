// Windows-shaped basic types and constants used across the suite.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using ATOM = WORD;

using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PVOID = void*;

using HANDLE = void*;

// Opaque handle types: distinct pointer types, as with STRICT.
#define QOR_DECLARE_HANDLE(name) \
  struct name##__;               \
  using name = name##__*
// Each struct is only declared, so the pointers are distinct and passing an HWND for an HDC does
// not compile. Each still converts to HANDLE, a void*, without a cast; the way back needs one.
QOR_DECLARE_HANDLE(HINSTANCE);
QOR_DECLARE_HANDLE(HKEY);
QOR_DECLARE_HANDLE(HWND);
QOR_DECLARE_HANDLE(HDC);
QOR_DECLARE_HANDLE(HGDIOBJ_);
QOR_DECLARE_HANDLE(HBITMAP);
QOR_DECLARE_HANDLE(HPEN);
QOR_DECLARE_HANDLE(HBRUSH);
QOR_DECLARE_HANDLE(HFONT);
QOR_DECLARE_HANDLE(HRGN);
QOR_DECLARE_HANDLE(HPALETTE);
QOR_DECLARE_HANDLE(HICON);
QOR_DECLARE_HANDLE(HCURSOR);
QOR_DECLARE_HANDLE(HMENU);
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using PHKEY = HKEY*;

#ifndef TRUE
// The guards keep an earlier definition of these names from being redefined.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, not null: a null test would take a failed open for a good handle. The
// reinterpret_cast rules out constexpr, hence an inline constant.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD MAX_PATH = 260;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The cast turns a code with the top bit set into a negative number, here -2147467259, which is
// what FAILED looks for.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
// Only the sign counts, so S_FALSE (1) is a success too; comparing with S_OK is the stricter test.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Zero stays S_OK. Other codes keep their low 16 bits under 0x8007: 87 (0x57) gives 0x80070057,
// which is E_INVALIDARG.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
  return e == 0 ? 0 : static_cast<HRESULT>((e & 0x0000FFFFu) | 0x80070000u);
}

// DllMain reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

// Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF, so a 0xRRGGBB number is not a COLORREF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// The result is unsigned: a packed -5 comes back as 65531 until it is cast to SHORT.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits 16 to 31, also of a 64-bit value; anything above them is dropped.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// Undone by LOWORD and HIWORD: MAKELONG(0x5678, 0x1234) is 0x12345678. Widening first keeps a high
// word of 0x8000 or more out of the sign bit of an int.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

// Exported entry points of modules: C linkage, visible from outside the module.
#define QOR_EXPORT extern "C" __attribute__((visibility("default")))
// Functions and data of the platform layers, shared by programs and modules.
#define QOR_PLATFORM_API __attribute__((visibility("default")))
#define WINAPI
#define STDMETHODCALLTYPE
#define CALLBACK
