/*
 * Splits a value into decimal digits and a power of ten, and sums digits back into a value.
 * SetValue picks the exponent that fills the digits, cuts them off one by one, then shifts them
 * right until the units place is filled. ValueOf uses the same place weights but leaves the stored
 * digits, exponent and sign alone.
 */
#include "apps/generator/logic/CNum.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace generator {

// A failed allocation leaves both counts at 0, so the digit loops do not run.
CNum::CNum(std::uint32_t count, std::int8_t exponent, bool negative, std::uint8_t decimals)
    : digits_(new (std::nothrow) std::uint8_t[count]()),
      capacity_(digits_ ? count : 0),
      count_(digits_ ? count : 0),
      exponent_(exponent),
      negative_(negative),
      decimals_(decimals) {}

void CNum::SetExponentLimits(int min, int max) {
  minExponent_ = min;
  maxExponent_ = max;
}

double CNum::SnapToDigit(double x) {
  if (-1e-8 < x && x < 1e-8) return 0.0;
  for (int k = 1; k <= 9; ++k) {
    if (k - 1e-8 < x && x < k + 1e-8) return k;
  }
  return x;
}

void CNum::SetValue(double x) {
  value_ = x;
  exponent_ = 0;
  negative_ = false;
  if (x < 0) {
    x = -x;
    negative_ = true;
  }
  const int count = static_cast<int>(count_);
  // With 5 digits and 2 decimals this is 999.999, just above the largest number that fits, 999.99.
  const double limit = std::pow(10.0, count - decimals_) - std::pow(10.0, -decimals_ - 1);
  int e = 0;
  if (x > 0) {
    if (x >= limit) {
      while (x / std::pow(10.0, e) > limit && e != maxExponent_) ++e;
    } else {
      while (x / std::pow(10.0, e) <= limit && e != minExponent_) --e;
      if (x / std::pow(10.0, e) >= limit && e < maxExponent_) ++e;
    }
  }
  double v = x / std::pow(10.0, e);
  for (int i = 0; i < count; ++i) {
    const double w = std::pow(10.0, count - decimals_ - i - 1);
    // Division can yield 2.9999999999 for a 3, which floor would turn into 2; snapping comes
    // first.
    const double d = std::trunc(std::floor(SnapToDigit(v / w)));
    digits_[i] = static_cast<std::uint8_t>(d);
    v -= d * w;
  }
  int trailing = 0;
  for (int i = count - 1; i >= 0 && digits_[i] == 0; --i) ++trailing;
  if (trailing == count) {
    exponent_ = 0;
    return;
  }
  const int units = count - 1 - decimals_;
  int shifts = 0;
  // Trailing zeros become leading ones while the units place is 0: 1500 is cut as 150.00 with
  // exponent 1, then shifted to 015.00 with exponent 2.
  for (int k = 0; k < trailing; ++k) {
    if (units < 0 || units >= count || digits_[units] != 0) break;
    std::copy_backward(digits_.get(), digits_.get() + count - 1, digits_.get() + count);
    digits_[0] = 0;
    ++shifts;
  }
  exponent_ = static_cast<std::int8_t>(e + shifts);
}

double CNum::GetDigits(std::uint8_t* digits, std::int8_t* exponent, bool* negative) const {
  std::copy(digits_.get(), digits_.get() + count_, digits);
  *exponent = exponent_;
  *negative = negative_;
  return value_;
}

double CNum::ValueOf(const std::uint8_t* digits, std::int8_t exponent, bool negative) {
  double sum = 0.0;
  const int count = static_cast<int>(count_);
  for (int i = 0; i < count; ++i) {
    sum += digits[i] * std::pow(10.0, count - decimals_ - 1 - i + exponent);
  }
  value_ = sum;
  return negative ? -sum : sum;
}

void CNum::SetFormat(std::uint32_t count, std::uint8_t decimals) {
  // Digits already stored are not derived again for the new format.
  count_ = std::min(count, capacity_);
  decimals_ = decimals;
}

}  // namespace generator
