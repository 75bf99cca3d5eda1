/*
 * Converts between the text of the entry fields and the numbers sent to or read from the board.
 * The two parsers accept whatever was typed: they cut long text, pad short text with zeros on the
 * left, and count unknown characters as zero. HexText and BitText print a byte at the same fixed
 * widths, two and eight characters.
 */
#include "apps/porttools/ViveRuraVizNX/PortValues.h"

#include <charconv>
#include <cmath>

#include "platform/win32/WinString.h"

namespace viveruraviznx {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The text as characters; only characters outside the first plane take two
// units, and none of them is a digit.
std::u16string Characters(std::string_view text) { return win32::Utf8ToUtf16(text); }

}  // namespace

// "5" becomes "05" and gives 5, "1FF" is cut to "1F" and gives 31, and "G7" gives 7.
std::uint8_t ParseHexEntry(std::string_view text) {
  std::u16string s = Characters(text);
  if (s.size() > 2) s.resize(2);
  while (s.size() < 2) s.insert(s.begin(), u'0');
  int value = 0;
  if (const int high = HexDigit(s[0]); high >= 0) value += high * 16;
  if (const int low = HexDigit(s[1]); low >= 0) value += low;
  return static_cast<std::uint8_t>(value);
}

// "101" becomes "00000101" and gives 5.
std::uint8_t ParseBitEntry(std::string_view text) {
  std::u16string s = Characters(text);
  if (s.size() > 8) s.resize(8);
  while (s.size() < 8) s.insert(s.begin(), u'0');
  std::uint8_t value = 0;
  for (int i = 0; i < 8; ++i) {
    if (s[static_cast<std::size_t>(i)] == u'1') value |= static_cast<std::uint8_t>(0x80u >> i);
  }
  return value;
}

std::string HexText(std::uint8_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 0xF]};
}

std::string BitText(std::uint8_t value) {
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i) {
    if (value & (0x80u >> i)) text[static_cast<std::size_t>(i)] = '1';
  }
  return text;
}

// 2048 steps span 5000 mV: position 0 gives -5000, 3072 gives 2500.
double DacMillivolts(int position) { return position * 5000.0 / 2048.0 - 5000.0; }

std::string MillivoltText(double millivolts) {
  char text[64];
  // to_chars writes no terminating zero, so r.ptr marks the end.
  const auto r = std::to_chars(text, text + sizeof text, millivolts, std::chars_format::fixed, 1);
  return std::string(text, r.ptr);
}

}  // namespace viveruraviznx
