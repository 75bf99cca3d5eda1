/*
 * Reads and writes decimal numbers through the win32 helpers and remembers the separator found in
 * the locale's text of 1.1. That separator is shared by the whole process, but the conversions
 * here do not consult it: GeneralNumberText passes '.' itself.
 */
#include "apps/common/languages/NumberTexts.h"

#include "platform/win32/WinLocale.h"

namespace languages {

namespace {

char g_decimalSeparator = '.';

}  // namespace

char DetectDecimalSeparator(std::string_view formattedOnePointOne) {
  // Reset first, so that a text of digits alone does not keep an earlier separator.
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
  double value = 0.0;
  if (!win32::TryStrToFloat(text, value)) return std::nullopt;
  return value;
}

double TextToFloat(std::string_view text) {
  if (std::optional<double> value = TryTextToFloat(text)) return *value;
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

std::string GeneralNumberText(double value, int precision, int exponentDigits) {
  return win32::FloatToStrGeneral(value, precision, '.', exponentDigits);
}

}  // namespace languages
