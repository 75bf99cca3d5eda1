#include "apps/converter/logic/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace converter {
namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

constexpr char kDigitPairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

// Writes the digits of value right-aligned so that they end at `end`;
// returns the first digit written. At least `minDigits` digits (zero-filled).
inline char* WriteDigitsBackwards(std::uint64_t value, int minDigits, char* end) {
  char* p = end;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  }
  if (value >= 10) {
    const unsigned pair = static_cast<unsigned>(value) * 2;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  while (end - p < minDigits) *--p = '0';
  return p;
}

std::size_t WriteSpecial(double value, char* out) {
  const char* text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return length;
}

std::size_t WriteZero(int precision, char separator, char* out) {
  out[0] = '0';
  if (precision <= 0) return 1;
  out[1] = separator;
  std::memset(out + 2, '0', static_cast<std::size_t>(precision));
  return 2 + static_cast<std::size_t>(precision);
}

// The decimal expansion of a positive finite value cut to 18 significant
// digits, ties to even: value = 0.d1d2...d18 * 10^exponent.
struct Expansion {
  char digits[18];
  int count = 0;  // significant digits kept after a later rounding
  int exponent = 0;
};

void Expand18(double magnitude, Expansion& e) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
  // text: d.ddddddddddddddddde[+-]xx
  e.digits[0] = text[0];
  std::memcpy(e.digits + 1, text + 2, 17);
  int exponent = 0;
  const char* p = text + 19;  // 'e'
  const bool negative = p[1] == '-';
  std::from_chars(p + 2, result.ptr, exponent);
  e.exponent = (negative ? -exponent : exponent) + 1;
  e.count = 18;
}

// Keeps `keep` digits (0 <= keep < 18), adding one in the last kept place when
// the next digit is 5 or more; drops trailing zeros. A carry out of the first
// digit leaves the single digit 1 and raises the exponent.
void RoundHalfUp(Expansion& e, int keep) {
  const bool up = e.digits[keep] >= '5';
  e.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && e.digits[i] == '9') {
      e.digits[i] = '0';
      --i;
    }
    if (i < 0) {
      e.digits[0] = '1';
      e.count = 1;
      e.exponent += 1;
    } else {
      e.digits[i] = static_cast<char>(e.digits[i] + 1);
    }
  }
  while (e.count > 0 && e.digits[e.count - 1] == '0') --e.count;
}

}  // namespace

std::size_t FormatUnsigned(unsigned long long value, char* out) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  const char* first = WriteDigitsBackwards(value, 1, end);
  const std::size_t length = static_cast<std::size_t>(end - first);
  std::memcpy(out, first, length);
  return length;
}

std::size_t FormatGeneralReference(double value, char separator, char* out) {
  if (!std::isfinite(value)) return WriteSpecial(value, out);
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  Expansion e;
  Expand18(std::fabs(value), e);
  RoundHalfUp(e, 15);
  char* p = out;
  if (value < 0) *p++ = '-';
  const int E = e.exponent;
  if (E > 15 || E < -3) {
    *p++ = e.digits[0];
    if (e.count > 1) {
      *p++ = separator;
      std::memcpy(p, e.digits + 1, static_cast<std::size_t>(e.count - 1));
      p += e.count - 1;
    }
    *p++ = 'E';
    int shown = E - 1;
    if (shown < 0) {
      *p++ = '-';
      shown = -shown;
    }
    char buffer[8];
    char* end = buffer + sizeof buffer;
    const char* first = WriteDigitsBackwards(static_cast<std::uint64_t>(shown), 4, end);
    std::memcpy(p, first, static_cast<std::size_t>(end - first));
    p += end - first;
  } else if (E <= 0) {
    *p++ = '0';
    *p++ = separator;
    std::memset(p, '0', static_cast<std::size_t>(-E));
    p += -E;
    std::memcpy(p, e.digits, static_cast<std::size_t>(e.count));
    p += e.count;
  } else {
    for (int i = 0; i < E; ++i) *p++ = i < e.count ? e.digits[i] : '0';
    if (e.count > E) {
      *p++ = separator;
      std::memcpy(p, e.digits + E, static_cast<std::size_t>(e.count - E));
      p += e.count - E;
    }
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t FormatFixedReference(double value, int precision, char separator, char* out) {
  if (!std::isfinite(value)) return WriteSpecial(value, out);
  if (value == 0) return WriteZero(precision, separator, out);
  Expansion e;
  Expand18(std::fabs(value), e);
  if (e.exponent > 15) return FormatGeneralReference(value, separator, out);
  const int keep = std::min(e.exponent + precision, 15);
  if (keep < 0) return WriteZero(precision, separator, out);
  RoundHalfUp(e, keep);
  if (e.count == 0) return WriteZero(precision, separator, out);

  char* p = out;
  if (value < 0) *p++ = '-';
  const int E = e.exponent;
  if (E <= 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i < E; ++i) *p++ = i < e.count ? e.digits[i] : '0';
  }
  if (precision > 0) {
    *p++ = separator;
    int written = 0;
    for (int i = 0; i < -E && written < precision; ++i, ++written) *p++ = '0';
    for (int i = std::max(E, 0); i < e.count && written < precision; ++i, ++written) *p++ = e.digits[i];
    for (; written < precision; ++written) *p++ = '0';
  }
  return static_cast<std::size_t>(p - out);
}

namespace {

// R / 10^P with exactly P decimals; R < 10^16.
template <int P>
inline std::size_t WriteScaledP(bool negative, std::uint64_t scaled, char separator, char* out) {
  constexpr std::uint64_t kScale = kPow10[P];
  const std::uint64_t integer = scaled / kScale;
  std::uint64_t fraction = scaled % kScale;
  char* p = out;
  *p = '-';
  p += negative ? 1 : 0;
  char buffer[48];
  char* end = buffer + 24;
  const char* first = WriteDigitsBackwards(integer, 1, end);
  std::memcpy(p, first, 16);  // at most 16 digits; the rest is overwritten or ignored
  p += end - first;
  if constexpr (P > 0) {
    *p++ = separator;
    char* f = p + P;
    for (int i = 0; i < P / 2; ++i) {
      f -= 2;
      std::memcpy(f, kDigitPairs + (fraction % 100) * 2, 2);
      fraction /= 100;
    }
    if constexpr (P % 2 == 1) *--f = static_cast<char>('0' + fraction);
    p += P;
  }
  return static_cast<std::size_t>(p - out);
}

template <int P>
std::size_t FormatFixedP(double value, char separator, char* out) {
  // Exact integer arithmetic: |value| = m * 2^-s, so |value| * 10^P has the
  // integer part q = (m * 10^P) >> s and the fraction r / 2^s. Rounding first
  // to 18 significant digits moves the half-up decision only for fractions
  // just below one half; those are decided exactly below or by the reference.
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((1ull << 52) - 1);
  if (biased == 0x7FF) return WriteSpecial(value, out);
  int shift;  // s
  if (biased == 0) {
    if (mantissa == 0) return WriteZero(P, separator, out);
    shift = 1074;
  } else {
    mantissa |= 1ull << 52;
    shift = 1075 - biased;
  }
  if (shift >= 128) return WriteZero(P, separator, out);  // below 1e-22: rounds to zero
  // Values whose scaled form may reach 15 digits (or more) take the reference.
  if (shift <= 0 || std::fabs(value) * static_cast<double>(kPow10[P]) >= 1e14) {
    return FormatFixedReference(value, P, separator, out);
  }
  const u128 scaled = static_cast<u128>(mantissa) * kPow10[P];
  const std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
  const u128 remainder = scaled & ((static_cast<u128>(1) << shift) - 1);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  bool up;
  if (remainder >= half) {
    up = true;
  } else {
    const u128 deficit = half - remainder;
    if (deficit > (half >> 9)) {
      up = false;  // the fraction is below 0.499, far from any 18-digit tie
    } else {
      // q has nd digits: the 18-digit grid step is g = 10^(nd - 18) units,
      // and the rounded fraction reaches one half when deficit <= g / 2.
      if (shift >= 77) return FormatFixedReference(value, P, separator, out);
      int nd = 0;
      while (nd < 19 && q >= kPow10[nd]) ++nd;
      const int k = 18 - nd;
      up = static_cast<u128>(deficit) * 2 * kPow10[k] <= (static_cast<u128>(1) << shift);
    }
  }
  const std::uint64_t result = q + (up ? 1 : 0);
  if (result == 0) return WriteZero(P, separator, out);
  return WriteScaledP<P>(negative, result, separator, out);
}

}  // namespace

namespace {

constexpr u128 Pow10Wide(int k) {
  u128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// 10^0 to 10^22 for the general form's exact scaling.
constexpr auto kPow10Wide = [] {
  std::array<u128, 23> table{};
  for (int k = 0; k < 23; ++k) table[static_cast<std::size_t>(k)] = Pow10Wide(k);
  return table;
}();

// The eight digits of n < 10^8 as characters in one word, the first digit
// in its lowest byte: split into halves of four, two and one digit, all the
// lanes of the word at once.
inline std::uint64_t EightDigits(std::uint64_t n) {
  const std::uint64_t fours = n / 10000 | (n % 10000) << 32;
  const std::uint64_t twosHigh = ((fours * 10486) >> 20) & 0x0000007F0000007Full;  // / 100
  const std::uint64_t twos = twosHigh | (fours - twosHigh * 100) << 16;
  const std::uint64_t onesHigh = ((twos * 103) >> 10) & 0x000F000F000F000Full;  // / 10
  return (onesHigh | (twos - onesHigh * 10) << 8) | 0x3030303030303030ull;
}

constexpr std::uint64_t kZeroDigits = 0x3030303030303030ull;

inline void Store8(char* out, std::uint64_t word) { std::memcpy(out, &word, sizeof word); }

inline void Store16(char* out, u128 text) {
  Store8(out, static_cast<std::uint64_t>(text));
  Store8(out + 8, static_cast<std::uint64_t>(text >> 64));
}

}  // namespace

std::size_t FormatGeneral(double value, char separator, char* out) {
  // Exact integer arithmetic for 2^-14 <= |value| < 2^50, where every time of
  // a long recording lies: |value| = m * 2^-s, and with E decimal digits
  // before the point (10^(E-1) <= |value| < 10^E) the 18-digit cut is
  // |value| * 10^(18-E) = (m * 10^(18-E)) >> s, rounded to even. Everything
  // else, and every text in the scientific form, takes the reference.
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;  // |value| in [2^binary, 2^(binary+1))
  if (binary < -14 || binary > 49) return FormatGeneralReference(value, separator, out);
  const std::uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  const int shift = 52 - binary;  // 3 to 66
  // E is floor(binary * log10(2)) + 1 or one more.
  int E = ((binary * 78913) >> 18) + 1;
  u128 scaled = static_cast<u128>(mantissa) * kPow10Wide[static_cast<std::size_t>(18 - E)];
  std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
  if (q >= kPow10[18]) {
    ++E;
    scaled = static_cast<u128>(mantissa) * kPow10Wide[static_cast<std::size_t>(18 - E)];
    q = static_cast<std::uint64_t>(scaled >> shift);
  }
  const u128 remainder = scaled & ((static_cast<u128>(1) << shift) - 1);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
  if (q == kPow10[18]) {
    q = kPow10[17];
    ++E;
  }
  // 15 significant digits, half up on the 16th.
  std::uint64_t d = (q + 500) / 1000;
  if (d == kPow10[15]) {
    d = kPow10[14];
    ++E;
  }
  if (E > 15 || E < -3) return FormatGeneralReference(value, separator, out);

  // The 15 digits in the registers, the first in the lowest byte; the text
  // is put together by shifts and only stored, never read back.
  const std::uint64_t first7 = EightDigits(d / 100000000) >> 8;  // a leading '0' dropped
  const std::uint64_t last8 = EightDigits(d % 100000000);
  const u128 digits = first7 | static_cast<u128>(last8) << 56;
  const std::uint64_t lastNonZero = last8 ^ kZeroDigits;
  const int count = lastNonZero != 0 ? 15 - __builtin_clzll(lastNonZero) / 8
                                     : 8 - __builtin_clzll(first7 ^ (kZeroDigits >> 8)) / 8;  // d1 is never 0
  char* p = out;
  *p = '-';
  p += (bits >> 63) != 0 ? 1 : 0;
  if (E <= 0) {
    Store8(p, 0x303030'0030ull | static_cast<std::uint64_t>(static_cast<unsigned char>(separator)) << 8);  // "0,000"
    p += 2 - E;
    Store16(p, digits);
    p += count;
  } else {
    Store16(p, digits);  // the integer part, '0' where the digits ran out
    p += E;
    if (count > E) {
      *p = separator;
      Store16(p + 1, digits >> (8 * E));
      p += 1 + count - E;
    }
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t FormatFixed(double value, int precision, char separator, char* out) {
  switch (precision) {
    case 0: return FormatFixedP<0>(value, separator, out);
    case 1: return FormatFixedP<1>(value, separator, out);
    case 2: return FormatFixedP<2>(value, separator, out);
    case 3: return FormatFixedP<3>(value, separator, out);
    case 4: return FormatFixedP<4>(value, separator, out);
    case 5: return FormatFixedP<5>(value, separator, out);
    case 6: return FormatFixedP<6>(value, separator, out);
    case 7: return FormatFixedP<7>(value, separator, out);
    default: return FormatFixedP<8>(value, separator, out);
  }
}

RowNumberText::RowNumberText(std::uint64_t first) {
  std::memset(highText_, '0', sizeof highText_);
  std::uint64_t last8 = first % 100000000;
  for (int i = 0; i < 8; ++i, last8 /= 10) low_ |= (last8 % 10) << (8 * i);
  if (first >= 100000000) SetHigh(first / 100000000);
}

void RowNumberText::CarryIntoHigh() { SetHigh(high_ + 1); }

void RowNumberText::SetHigh(std::uint64_t high) {
  high_ = high;
  char buffer[24];
  highLength_ = static_cast<int>(FormatUnsigned(high_, buffer));
  std::memcpy(highText_, buffer, static_cast<std::size_t>(highLength_));
}

std::string FixedText(double value, int precision, char separator) {
  char buffer[kMaxNumberText];
  return std::string(buffer, FormatFixed(value, precision, separator, buffer));
}

std::string GeneralText(double value, char separator) {
  char buffer[kMaxNumberText];
  return std::string(buffer, FormatGeneral(value, separator, buffer));
}

}  // namespace converter
