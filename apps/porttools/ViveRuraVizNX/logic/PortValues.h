// The values of the port and DAC tester as the user types and sees them:
// hexadecimal and bit-string entry of the output byte, its display texts and
// the millivolt figure of a DAC track bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viveruraviznx {

// Hexadecimal entry: the first two characters count (one character gets a
// leading 0, none gives 00); the first is worth 16 times the second. A
// character that is not a hexadecimal digit adds nothing, so "Z5" gives 5 and
// "5Z" gives 0x50. The text is UTF-8; characters, not bytes, are counted.
std::uint8_t ParseHexEntry(std::string_view text);

// Bit-string entry: the text is cut to its first eight characters or filled
// with leading zeros to eight; each "1" sets its bit, bit 7 first; any other
// character counts as 0.
std::uint8_t ParseBitEntry(std::string_view text);

// Two upper-case hexadecimal digits.
std::string HexText(std::uint8_t value);
// Eight characters 0 and 1, bit 7 first.
std::string BitText(std::uint8_t value);

// The track bars of the DAC outputs run from 0 to 4095.
inline constexpr int kDacPositionMax = 4095;
// The output of a track-bar position in millivolts: p * 5000 / 2048 - 5000
// (-5000.0 at 0, 0.0 at 2048, 4997.56 at 4095).
double DacMillivolts(int position);
// A millivolt figure with one decimal and a full stop, whatever the locale.
std::string MillivoltText(double millivolts);

}  // namespace viveruraviznx
