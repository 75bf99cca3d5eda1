// Number texts of the converter's tables.
//
// Both forms start from the decimal expansion of the double cut to 18
// significant digits (ties to even); the fixed form then keeps up to 15 digits
// rounding half up, the general form 15 significant digits. The decimal
// separator is passed in, never taken from the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace converter {

// Longest text either form can produce (sign, 15 digits, separator, 8
// decimals, or a scientific text); callers reserve this many bytes.
constexpr std::size_t kMaxNumberText = 32;

constexpr int kMaxPrecision = 8;

// Fixed form with `precision` decimals (0 to 8). Returns the length of the
// text; out must hold kMaxNumberText bytes, which may be written beyond the
// text (no terminator).
std::size_t FormatFixed(double value, int precision, char separator, char* out);

// The same, following the rule digit by digit; slower, used where the fast
// arithmetic cannot decide.
std::size_t FormatFixedReference(double value, int precision, char separator, char* out);

// General form (time columns). The same contract as FormatFixed.
std::size_t FormatGeneral(double value, char separator, char* out);

// The same, following the rule digit by digit; slower.
std::size_t FormatGeneralReference(double value, char separator, char* out);

// Convenience forms returning text.
std::string FixedText(double value, int precision, char separator);
std::string GeneralText(double value, char separator);

// Decimal integer; returns the length (at most 20).
std::size_t FormatUnsigned(unsigned long long value, char* out);

// The decimal text of a row number counted up one by one, kept in a register:
// the last eight digits are one word of digit values (the last digit in its
// lowest byte), the digits above them a text changed once every 10^8 rows.
// Nothing is stored and read back for a row, so the copy of the text never
// waits for the counting.
class RowNumberText {
 public:
  explicit RowNumberText(std::uint64_t first = 0);
  void Increment() {
    // Every digit byte plus 0xF6 and one: a 9 with a carry into it overflows
    // to 0 and carries on, any other digit stays at 0xF6 or above; those
    // bytes give their digit back when 0xF6 is taken off again.
    const std::uint64_t sum = low_ + 0xF6F6F6F6F6F6F6F7ull;
    low_ = sum - ((sum >> 7) & 0x0101010101010101ull) * 0xF6;
    if (low_ == 0) [[unlikely]]
      CarryIntoHigh();
  }
  // Writes the text (32 bytes at out may be written) and returns its length.
  std::size_t Write(char* out) const {
    const std::uint64_t text = __builtin_bswap64(low_ | 0x3030303030303030ull);  // first digit first
    if (highLength_ == 0) {
      // Without a high part the leading zero digits (the zero bytes at the
      // top of the word) are not shown; 0 shows one digit.
      const int zeroBits = __builtin_clzll(low_ | 1) & ~7;
      const std::uint64_t shown = text >> zeroBits;
      std::memcpy(out, &shown, sizeof shown);
      return static_cast<std::size_t>(8 - zeroBits / 8);
    }
    std::memcpy(out, highText_, sizeof highText_);
    std::memcpy(out + highLength_, &text, sizeof text);
    return static_cast<std::size_t>(highLength_) + 8;
  }

 private:
  void CarryIntoHigh();
  void SetHigh(std::uint64_t high);

  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  int highLength_ = 0;
  char highText_[24];
};

}  // namespace converter
