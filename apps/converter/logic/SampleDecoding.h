// Decoding of one sample word into its code and voltage.
#pragma once

#include <cstdint>

namespace converter {

// How the words of a recording carry their data.
struct WordFormat {
  int wordBits = 16;   // 8, 16 or 32
  int firstBit = 0;    // lowest data bit; shift counts are taken modulo 32
  int alignShift = 0;  // word size minus the number of data bits
  bool isSigned = true;
};

// M: the largest positive code of a word of `wordBits` bits.
constexpr std::int64_t FullScaleCode(int wordBits) {
  return (std::int64_t{1} << (wordBits - 1)) - 1;
}

// The code of a word, in units of the full word: the word (little-endian,
// two's complement, `wordBits` wide, passed zero-extended in `word`) is
// shifted right by firstBit copying its sign, then left by alignShift dropping
// what leaves the word. Signed data reads the result as a signed number,
// unsigned data as an unsigned number less M, so that the codes run from -M to
// M + 1.
constexpr std::int64_t DecodeWord(std::uint32_t word, const WordFormat& f) {
  const int width = f.wordBits;
  const unsigned right = static_cast<unsigned>(f.firstBit) & 31u;
  const unsigned left = static_cast<unsigned>(f.alignShift) & 31u;
  const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
  // Sign-extend the word to 32 bits.
  std::int32_t value;
  if (width == 32) {
    value = static_cast<std::int32_t>(word);
  } else {
    const std::uint32_t sign = 1u << (width - 1);
    const std::uint32_t w = word & mask;
    value = static_cast<std::int32_t>((w ^ sign)) - static_cast<std::int32_t>(sign);
  }
  // Arithmetic right shift within the word; past the word only sign copies stay.
  if (right >= static_cast<unsigned>(width)) {
    value = value < 0 ? -1 : 0;
  } else {
    value >>= right;
  }
  // Left shift within the word; past the word nothing stays.
  std::uint32_t p = 0;
  if (left < static_cast<unsigned>(width)) p = (static_cast<std::uint32_t>(value) << left) & mask;
  if (f.isSigned) {
    if (width == 32) return static_cast<std::int32_t>(p);
    const std::uint32_t sign = 1u << (width - 1);
    return static_cast<std::int64_t>(static_cast<std::int32_t>(p ^ sign) - static_cast<std::int32_t>(sign));
  }
  return static_cast<std::int64_t>(p) - FullScaleCode(width);
}

// Voltage of a code: v * range / M in double precision, in that order.
inline double CodeToVoltage(std::int64_t code, double range, int wordBits) {
  return static_cast<double>(code) * range / static_cast<double>(FullScaleCode(wordBits));
}

// Reads the little-endian word at p.
inline std::uint32_t LoadWord(const unsigned char* p, int wordBytes) {
  switch (wordBytes) {
    case 1:
      return p[0];
    case 2:
      return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
    default:
      return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
             (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
}

}  // namespace converter
