// Number texts of the converter's tables.
//
// Both forms start from the decimal expansion of the double cut to 18
// significant digits (ties to even); the fixed form then keeps up to 15 digits
// rounding half up, the general form 15 significant digits. The decimal
// separator is passed in, never taken from the process locale.
#pragma once

#include <cstddef>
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

// General form (time columns).
std::size_t FormatGeneral(double value, char separator, char* out);

// Convenience forms returning text.
std::string FixedText(double value, int precision, char separator);
std::string GeneralText(double value, char separator);

// Decimal integer; returns the length (at most 20).
std::size_t FormatUnsigned(unsigned long long value, char* out);

}  // namespace converter
