// Text conversion between UTF-8 (the narrow "ANSI" code page here) and UTF-16,
// and small string helpers of the C run-time and the kernel.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Windows' rules: a source length of -1 means "terminated", and the terminator
// is converted and counted too; a destination size of 0 asks for the size
// needed; a destination that is too small fails with 122 (nothing is promised
// about its contents). Invalid input is replaced by U+FFFD unless the
// *_ERR_INVALID_CHARS flag is given (then 1113). The ANSI and OEM code pages are UTF-8.
QOR_PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
                                         LPWSTR destination, int destinationSize);
QOR_PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
                                         LPSTR destination, int destinationSize, LPCSTR defaultChar,
                                         BOOL* usedDefaultChar);

QOR_PLATFORM_API int lstrlenW(LPCWSTR text);
QOR_PLATFORM_API int lstrlenA(LPCSTR text);
// Copies at most size-1 characters and always terminates (size > 0).
QOR_PLATFORM_API LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size);
QOR_PLATFORM_API LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int size);

// ASCII case-insensitive comparison, as the C run-time's in the "C" locale.
QOR_PLATFORM_API int _stricmp(const char* a, const char* b);
QOR_PLATFORM_API int _strnicmp(const char* a, const char* b, std::size_t count);
QOR_PLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);

namespace win32 {
QOR_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);
QOR_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);
// Terminated UTF-16 text (null gives an empty string).
QOR_PLATFORM_API std::u16string WideString(LPCWSTR text);
QOR_PLATFORM_API bool EqualsNoCase(std::string_view a, std::string_view b);
// The length of the longest prefix of UTF-8 `text` with at most `limit` bytes
// that ends at a character boundary (a fixed-size field never keeps half a
// character).
constexpr std::size_t Utf8Cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}
QOR_PLATFORM_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
constexpr char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char16_t ToLowerAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
}  // namespace win32
