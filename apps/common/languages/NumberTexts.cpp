#include "apps/common/languages/NumberTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace languages {

namespace {

char g_decimalSeparator = '.';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

char DetectDecimalSeparator(std::string_view formattedOnePointOne) {
  g_decimalSeparator = '.';
  for (char c : formattedOnePointOne) {
    if (c < '0' || c > '9') {
      g_decimalSeparator = c;
      break;
    }
  }
  return g_decimalSeparator;
}

char DecimalSeparator() { return g_decimalSeparator; }

std::optional<double> TryTextToFloat(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  std::string work(text);
  bool separator = false;
  for (std::size_t i = 0; i < work.size(); ++i) {
    char& c = work[i];
    if (c == ',' || c == '.') {
      if (separator) return std::nullopt;
      separator = true;
      c = '.';
    } else if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return std::nullopt;  // also keeps out "inf", "nan" and hexadecimal texts
    }
  }
  const char* first = work.data();
  const char* last = first + work.size();
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

double TextToFloat(std::string_view text) {
  if (std::optional<double> value = TryTextToFloat(text)) return *value;
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

std::string GeneralNumberText(double value, int precision, int exponentDigits) {
  precision = std::clamp(precision, 1, 17);
  exponentDigits = std::clamp(exponentDigits, 0, 4);
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";

  // d.ddde±x: the digits rounded to the precision and the exponent x.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, precision - 1);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int x = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  const int exponent = x + 1;  // value = 0.d1d2... × 10^exponent

  std::string text = value < 0 ? "-" : "";
  if (exponent > precision || exponent < -3) {
    text += digits[0];
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += 'E';
    if (x < 0) text += '-';
    std::string power = std::to_string(std::abs(x));
    if (static_cast<int>(power.size()) < exponentDigits) power.insert(0, exponentDigits - power.size(), '0');
    return text + power;
  }
  if (exponent <= 0) {
    return text + "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  }
  const std::size_t whole = static_cast<std::size_t>(exponent);
  if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
  return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace languages
