// Decimal numbers independent of the process locale: the user's decimal
// separator, a reading that takes "." and "," alike, and the general number
// text that controls show (always with ".").
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace languages {

// What the reading of a text that is not a number throws; callers catch it and
// use their default.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes the separator from the locale's text of the number 1.1: its first
// character that is not a digit, "." when every character is one. Stores it
// and returns it.
char DetectDecimalSeparator(std::string_view formattedOnePointOne);
// The separator last detected; "." until then.
char DecimalSeparator();

// Reads a decimal number: blanks at both ends are ignored, one "." or ","
// separates the fraction, a sign and an exponent are allowed; anything else
// (an empty text, a second separator, stray characters, a value beyond the
// double range) is not a number.
std::optional<double> TryTextToFloat(std::string_view text);
// The same, throwing ConvertError for a text that is not a number.
double TextToFloat(std::string_view text);

// The general number text with `precision` significant digits (1 to 17): the
// value rounded to that many digits, trailing zeros dropped, in plain decimal
// form, or in scientific form ("1.5E20", "2E-5") when the decimal exponent
// exceeds the precision or the value is below 0.0001; the exponent has at
// least `exponentDigits` digits (0 to 4). The separator is ".".
std::string GeneralNumberText(double value, int precision, int exponentDigits = 0);

}  // namespace languages
