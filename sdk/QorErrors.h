// Error codes of the board SDK, their text table and the lookups that turn a
// code into Russian or English text.
//
// A code is unsigned 32-bit: bits 31-24 the group, bits 23-16 the number
// within the group, bits 15-0 the Windows error that caused it (0 when none).
// 0 is success.
#pragma once

#include <cstddef>
#include <cstdint>

// QOR_API_ constants: the groups (group << 24) and the named codes.
#include "sdk/QorErrorCodes.inc"

// The SDK part of a code (what the text table holds) and its Windows error.
constexpr std::uint32_t QorErrorBase(std::uint32_t code) { return code & 0xFFFF0000u; }
constexpr std::uint32_t QorErrorWindows(std::uint32_t code) { return code & 0x0000FFFFu; }

// Language codes of the SDK's text tables.
inline constexpr std::uint32_t QOR_LANGUAGE_ENGLISH = 0;
inline constexpr std::uint32_t QOR_LANGUAGE_RUSSIAN = 1;

// One entry of the text table.
struct QorErrorDescription {
  std::uint32_t code;
  const char16_t* ru;
  const char16_t* en;
};

// The table in search order; entry 0 is success. Read-only, usable from any
// thread at any time (it is constant data).
extern const QorErrorDescription QorErrorTable[];
extern const std::size_t QorErrorTableSize;

// The entry of code & 0xFFFF0000, or null when the table has none.
const QorErrorDescription* QorFindErrorDescription(std::uint32_t code);

// Copies the text of a code into buffer (size in characters), at most size-1
// characters and always a terminator. The low 16 bits of the code are
// ignored; a code missing from the table gives a text with the code in hex.
// Language 1 is Russian, any other value English. Null buffer: 0x07010000;
// size 0: 0x07040000; the buffer is then left alone. Otherwise 0.
std::uint32_t GetErrorDescriptionUTF16(std::uint32_t code, char16_t* buffer, std::uint32_t size,
                                       std::uint32_t language);

// The same text in UTF-8 (this platform's narrow code page), size in bytes.
// A text that does not fit is cut at the last whole character that fits in
// size-1 bytes and terminated.
std::uint32_t GetErrorDescription(std::uint32_t code, char* buffer, std::uint32_t size, std::uint32_t language);

// The system's message for a Windows error number (with its closing line
// break), at most size-1 characters and a terminator. Null buffer:
// 0x07010000; size 0: 0x07040000; no text for the number: 0x09020000 OR the
// Windows error of the request.
std::uint32_t GetSystemErrorDescriptionUTF16(std::uint16_t error, char16_t* buffer, std::uint32_t size);

// Converts a terminated UTF-8 text into a buffer of 2048 wide characters that
// belongs to the calling thread and returns it; the result stays valid until
// the same thread calls again. A longer text is cut to 2047 characters.
const char16_t* QorUtf8ToWide(const char* text);
