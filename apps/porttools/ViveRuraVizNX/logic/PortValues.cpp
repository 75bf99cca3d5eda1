/*
 * Turns the user's typed text into the output byte, and that byte or a track-bar position into
 * figures to show. Both parsers decode the UTF-8 text to code points, bring it to a fixed width by
 * cutting the end or padding zeros in front, then weigh each place. Unsuitable characters add
 * nothing instead of raising an error. The text functions write the full width, so their output
 * parses back to the same byte. No state is kept between calls.
 */
#include "apps/porttools/ViveRuraVizNX/logic/PortValues.h"

#include <charconv>
#include <cmath>

#include "platform/win32/WinString.h"

namespace viveruraviznx {
namespace {

int HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  return -1;
}

// The text as characters (code points): a character outside the first plane
// counts once, as the user typed it.
std::u32string Characters(std::string_view text) {
  const std::u16string units = win32::Utf8ToUtf16(text);
  std::u32string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair, ten bits from each half: D83D DE00 gives 10000 + F400 + 200 =
      // 1F600 in hexadecimal. A half without its partner is kept as one character below.
      out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out += u;
    }
  }
  return out;
}

}  // namespace

std::uint8_t ParseHexEntry(std::string_view text) {
  std::u32string s = Characters(text);
  if (s.size() > 2) s.resize(2);
  while (s.size() < 2) s.insert(s.begin(), U'0');
  int value = 0;
  if (const int high = HexDigit(s[0]); high >= 0) value += high * 16;
  if (const int low = HexDigit(s[1]); low >= 0) value += low;
  return static_cast<std::uint8_t>(value);
}

std::uint8_t ParseBitEntry(std::string_view text) {
  std::u32string s = Characters(text);
  if (s.size() > 8) s.resize(8);
  while (s.size() < 8) s.insert(s.begin(), U'0');
  std::uint8_t value = 0;
  for (int i = 0; i < 8; ++i) {
    if (s[static_cast<std::size_t>(i)] == U'1') value |= static_cast<std::uint8_t>(0x80u >> i);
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

double DacMillivolts(int position) { return position * 5000.0 / 2048.0 - 5000.0; }

std::string MillivoltText(double millivolts) {
  char text[64];
  // to_chars adds no terminating null, so r.ptr marks the end of the text; 4997.55859375 becomes
  // "4997.6".
  const auto r = std::to_chars(text, text + sizeof text, millivolts, std::chars_format::fixed, 1);
  return std::string(text, r.ptr);
}

}  // namespace viveruraviznx
