/*
 * Turns SDK and Windows error codes into text for fixed-size caller buffers. SDK codes go through
 * DescriptionOf, which takes a table entry or builds an unknown-code text; Windows codes go to
 * FormatMessageW. The description functions cut a long text to fit, always terminate it and still
 * report success. Sizes count the terminator, so a size of 1 yields an empty string.
 */
#include "sdk/QorErrors.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/win32/WinError.h"
#include "platform/win32/WinString.h"

const QorErrorDescription QorErrorTable[] = {
#include "sdk/QorErrorTable.inc"
};
const std::size_t QorErrorTableSize = std::size(QorErrorTable);

namespace {

constexpr std::u16string_view kUnknownRu = u"Неизвестная ошибка. Код ошибки:  0x";
constexpr std::u16string_view kUnknownEn = u"Error not found. Error code:  0x";

// The text of a code: a table entry, or the unknown-code text built in `scratch`.
std::u16string_view DescriptionOf(std::uint32_t code, std::uint32_t language, std::u16string& scratch) {
  const bool russian = language == QOR_LANGUAGE_RUSSIAN;
  // A table text is returned without touching `scratch`; only the unknown-code text lives there,
  // so the caller keeps `scratch` alive while it uses the view. Any language but Russian gives
  // English.
  if (const QorErrorDescription* entry = QorFindErrorDescription(code)) return russian ? entry->ru : entry->en;
  scratch = russian ? kUnknownRu : kUnknownEn;
  const std::uint32_t masked = QorErrorBase(code);
  // Eight hex digits hold any 32-bit value. They come out lowest first and are appended in
  // reverse: 0x1A is stored as "a", "1" and shown as "1a". The do-while still yields one digit for
  // 0.
  char16_t digits[8];
  int count = 0;
  std::uint32_t rest = masked;
  do {
    digits[count++] = u"0123456789abcdef"[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  while (count > 0) scratch += digits[--count];
  return scratch;
}

// The longest prefix of `text` with at most `limit` UTF-16 units that does not
// end inside a surrogate pair.
std::size_t WideCut(std::u16string_view text, std::size_t limit) {
  std::size_t n = text.size() < limit ? text.size() : limit;
  // With limit 3, the units "a", "b", 0xD83D, 0xDE00 are cut to 2, since the third would be a high
  // surrogate without its partner.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return n;
}

}  // namespace

const QorErrorDescription* QorFindErrorDescription(std::uint32_t code) {
  const std::uint32_t masked = QorErrorBase(code);
  for (const QorErrorDescription& entry : QorErrorTable)
    if (entry.code == masked) return &entry;
  return nullptr;
}

std::uint32_t GetErrorDescriptionUTF16(std::uint32_t code, char16_t* buffer, std::uint32_t size,
                                       std::uint32_t language) {
  if (buffer == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  if (size == 0) return QOR_API_PARAMETER_INVALID;
  try {
    std::u16string scratch;
    const std::u16string_view text = DescriptionOf(code, language, scratch);
    const std::size_t n = WideCut(text, size - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return QOR_API_SUCCESS;
  } catch (const std::bad_alloc&) {
    return QOR_API_MEMORY_CANTALLOCATE;
  }
}

std::uint32_t GetErrorDescription(std::uint32_t code, char* buffer, std::uint32_t size, std::uint32_t language) {
  if (buffer == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  if (size == 0) return QOR_API_PARAMETER_INVALID;
  try {
    std::u16string scratch;
    const std::string text = win32::Utf16ToUtf8(DescriptionOf(code, language, scratch));
    // The size is in bytes here, so the cut is made after the conversion to UTF-8.
    const std::size_t n = win32::Utf8Cut(text, size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return QOR_API_SUCCESS;
  } catch (const std::bad_alloc&) {
    return QOR_API_MEMORY_CANTALLOCATE;
  }
}

std::uint32_t GetSystemErrorDescriptionUTF16(std::uint16_t error, char16_t* buffer, std::uint32_t size) {
  if (buffer == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;
  if (size == 0) return QOR_API_PARAMETER_INVALID;
  char16_t* message = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `message`, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are, as no
  // arguments are passed.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&message),
                     0, nullptr);
  if (length == 0 || message == nullptr) return QOR_API_FUNCTION_FAILED | QorErrorWindows(GetLastError());
  const std::size_t n = WideCut(std::u16string_view(message, length), size - 1);
  std::memcpy(buffer, message, n * sizeof(char16_t));
  buffer[n] = 0;
  LocalFree(message);
  return QOR_API_SUCCESS;
}

// The result is never null and lasts until the next call on the same thread, which overwrites it.
// Null input or a failed allocation gives an empty string, because the buffer is emptied first;
// longer texts are cut to at most 2047 units.
const char16_t* QorUtf8ToWide(const char* text) {
  constexpr std::size_t kCapacity = 2048;
  thread_local char16_t converted[kCapacity];
  converted[0] = 0;
  if (text == nullptr) return converted;
  try {
    const std::u16string wide = win32::Utf8ToUtf16(text);
    const std::size_t n = WideCut(wide, kCapacity - 1);
    std::memcpy(converted, wide.data(), n * sizeof(char16_t));
    converted[n] = 0;
  } catch (const std::bad_alloc&) {
  }
  return converted;
}
