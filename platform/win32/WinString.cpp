/*
 * Converts between UTF-8 and UTF-16 through single code points and supplies the terminated-string
 * helpers built around the same types. Both Windows-style calls check their arguments, convert the
 * whole input into a temporary string and let Deliver report the size or copy the result. The
 * win32 functions use the same converters in lenient mode, where bad input becomes U+FFFD. Case
 * folding touches ASCII letters only, so it never changes the length of a text.
 */
#include "platform/win32/WinString.h"

#include <cstring>

#include "platform/win32/WinError.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// These pages all take the same UTF-8 path; any other number is refused by the callers as an
// invalid parameter.
bool KnownCodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Decodes one UTF-8 sequence; returns false for an invalid one (and consumes one byte).
bool DecodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i, char32_t& cp) {
  const unsigned char c = s[i];
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  }
  int extra;
  char32_t value;
  char32_t minimum;
  // The lead byte gives the count of following bytes, its own payload bits and the smallest value
  // that needs this length. For E2 82 AC: extra is 2 and value starts at 2, then becomes 0x82 and
  // finally 0x20AC.
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    value = c & 0x1F;
    minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    value = c & 0x0F;
    minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    value = c & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return false;
  }
  // i + extra is the index of the sequence's last byte and must lie inside the text. As just one
  // byte is consumed, a text ending in E2 82 yields two failures, one for each byte.
  if (i + extra >= n) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    value = (value << 6) | (s[i + k] & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past the Unicode
  // range, and encoded surrogates such as ED A0 80, which would give 0xD800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  cp = value;
  return true;
}

// Expects a valid code point that is no surrogate. Example: 0x1F600 less 0x10000 is 0xF600; its
// upper ten bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Each following byte carries six bits and the lead byte takes the rest: 0x20AC becomes E2 82 AC.
// The caller must have replaced lone surrogates already, as they are not checked here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Returns false on the first invalid sequence when strict.
bool ToUtf16(std::string_view text, bool strict, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.clear();
  // Enough for any input: no UTF-8 byte yields more than one UTF-16 unit, and a four-byte sequence
  // yields two.
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    char32_t cp;
    if (!DecodeUtf8(s, n, i, cp)) {
      // `out` then holds the part converted so far; the strict caller drops it and reports the
      // failure.
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

bool ToUtf8(std::u16string_view text, bool strict, std::string& out) {
  out.clear();
  // A starting estimate only: a unit such as U+20AC takes three bytes, so the string may still
  // grow.
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // The test for i + 1 keeps a high surrogate at the very end from reading past the text; it
    // falls to the next branch as unpaired. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
    // and the extra ++i skips the second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

// Sizes count elements of Char, not bytes. No terminator is added: one is present only if the
// source length included it.
template <typename Char>
int Deliver(const std::basic_string<Char>& converted, Char* destination, int destinationSize) {
  const int needed = static_cast<int>(converted.size());
  // Must come before the null test, since a size query usually passes a null destination.
  if (destinationSize == 0) return needed;
  if (destination == nullptr || destinationSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size() * sizeof(Char));
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize) {
  // An empty source is an error, so a return value of 0 means failure and nothing else.
  if (!KnownCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
      destinationSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // An explicit length is taken literally: zeros inside it are converted like other characters and
  // the search for a terminator is skipped.
  const std::size_t length = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
  std::u16string converted;
  if (!ToUtf16(std::string_view(source, length), (flags & MB_ERR_INVALID_CHARS) != 0, converted)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(converted, destination, destinationSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  // As on Windows, UTF-8 takes no default character.
  if (!KnownCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
      destinationSize < 0 || defaultChar != nullptr || usedDefaultChar != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::size_t length =
      sourceLength == -1 ? static_cast<std::size_t>(lstrlenW(source)) + 1 : static_cast<std::size_t>(sourceLength);
  std::string converted;
  if (!ToUtf8(std::u16string_view(source, length), (flags & WC_ERR_INVALID_CHARS) != 0, converted)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(converted, destination, destinationSize);
}

int lstrlenW(LPCWSTR text) {
  if (text == nullptr) return 0;
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

int lstrlenA(LPCSTR text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

namespace {
// `size` includes the terminator: size 4 turns "hello" into "hel". A null source gives an empty
// text, while a null destination or a size below 1 leaves everything untouched.
template <typename Char>
Char* CopyTerminated(Char* destination, const Char* source, int size) {
  if (destination == nullptr || size <= 0) return destination;
  int i = 0;
  if (source != nullptr) {
    for (; i < size - 1 && source[i] != 0; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
  return destination;
}
}  // namespace

LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size) { return CopyTerminated(destination, source, size); }

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int size) { return CopyTerminated(destination, source, size); }

// The largest size_t serves as "no limit"; the comparison then ends at a difference or at the
// terminator.
int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<std::size_t>(-1)); }

int _strnicmp(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Going through unsigned char makes bytes from 0x80 up sort after ASCII, whether or not char
    // is signed.
    const int ca = static_cast<unsigned char>(win32::ToLowerAscii(a[i]));
    const int cb = static_cast<unsigned char>(win32::ToLowerAscii(b[i]));
    if (ca != cb) return ca - cb;
    // Both texts end here, as the characters are equal; going on would read past the terminators.
    if (ca == 0) return 0;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  for (std::size_t i = 0;; ++i) {
    const int ca = win32::ToLowerAscii(a[i]);
    const int cb = win32::ToLowerAscii(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

std::u16string win32::Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // The result can be ignored because the lenient mode has no failing path.
  ToUtf16(text, false, out);
  return out;
}

std::string win32::Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  ToUtf8(text, false, out);
  return out;
}

std::u16string win32::WideString(LPCWSTR text) {
  return text == nullptr ? std::u16string() : std::u16string(text, static_cast<std::size_t>(lstrlenW(text)));
}

bool win32::EqualsNoCase(std::string_view a, std::string_view b) {
  // Views carry their length, so no terminator is needed and zeros inside the text are compared
  // too.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

bool win32::EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}
