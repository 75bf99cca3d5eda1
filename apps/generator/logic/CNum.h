// The digit model behind the generator's parameter display: five decimal
// digits with a movable decimal point, a sign and a power of ten. It turns a
// value into digits (as many significant ones as fit) and digits back into a
// value; it knows nothing of parameters, units or limits.
#pragma once

#include <cstdint>
#include <memory>

namespace generator {

class CNum {
 public:
  // `count` digits, all 0; the exponent limits are set afterwards.
  CNum(std::uint32_t count, std::int8_t exponent, bool negative, std::uint8_t decimals);

  void SetExponentLimits(int min, int max);
  // Derives digits, sign and exponent from x and keeps x as the value.
  void SetValue(double x);
  // Copies the digits in use, the exponent and the sign; returns the value.
  double GetDigits(std::uint8_t* digits, std::int8_t* exponent, bool* negative) const;
  // The value of `digits` (count entries) with this model's format: the
  // magnitude is kept as the value; the result carries the sign.
  double ValueOf(const std::uint8_t* digits, std::int8_t exponent, bool negative);
  bool IsNegative() const { return negative_; }
  void SetNegative(bool negative) { negative_ = negative; }
  // Digits in use and the decimal point's place; count never exceeds the
  // digits built at construction.
  void SetFormat(std::uint32_t count, std::uint8_t decimals);
  // 0 or a digit 1..9 when x lies within 1e-8 of it, else x.
  static double SnapToDigit(double x);

  std::uint32_t Count() const { return count_; }
  std::uint8_t Decimals() const { return decimals_; }
  std::int8_t Exponent() const { return exponent_; }
  double Value() const { return value_; }
  std::uint8_t Digit(std::uint32_t i) const { return digits_[i]; }
  // Whether the digits could be built.
  bool Valid() const { return digits_ != nullptr; }

 private:
  std::unique_ptr<std::uint8_t[]> digits_;
  std::uint32_t capacity_ = 0;
  std::uint32_t count_ = 0;
  std::int8_t exponent_ = 0;
  double value_ = 0.0;
  bool negative_ = false;
  std::uint8_t decimals_ = 2;
  int maxExponent_ = 8;
  int minExponent_ = -9;
};

}  // namespace generator
