// Rates shown and typed with SI prefixes and units ("250 kHz", "2,5 МГц",
// "4 us"). Narrow text is UTF-8; the character maps work on whole characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

inline constexpr int ValueKindFrequency = 1;  // hertz
inline constexpr int ValueKindTime = 2;       // seconds

// The exponent E of a value, with a tolerance of 1/10000: for |x| > 1 the
// smallest n >= 0 with 10^n >= 0.0999 |x|, for 0 < |x| <= 1 the largest
// n <= 0 with 10^n <= 1.0001 |x|, and 0 for 0. 10^E and 10^-E (both 0 for a
// value of 0) go to the optional outputs.
int DecimalExponent(double value, double* power = nullptr, double* inversePower = nullptr);

// A frequency with its prefix and unit: "250 kHz", "1000 Hz", "50 МГц"
// (language 1 Russian, else English). The format is a number picture of '#',
// '0' and '.' ("###0.##"; null gives "###0.0###"); the decimal separator is
// the user's.
std::string FormatWithSiPrefix(int kind, int language, const char* format, double value);

// The number picture formatting: '0' digits are always written, '#' digits
// only when significant; the fraction is rounded half away from zero.
std::string FormatNumberPicture(double value, std::string_view picture, char decimalSeparator);

// A value typed with an optional unit ("10 kHz", "2,5 MHz", "4 us"): units of
// the other kind are inverted (a period becomes a frequency and the reverse).
// Text without a number gives 0. `recognised` (when given) tells whether a
// unit was found. A number or unit part longer than 127 characters is cut.
double ParseValueWithUnit(const char* text, int expectedKind, int* recognised = nullptr);

// A character map: the mapped character, or kStopMark for characters that
// end a copy. Characters are UTF-16 units (Cyrillic letters are one unit).
using CharMap = char16_t (*)(char16_t);
inline constexpr char16_t kStopMark = 0x01;
char16_t NumberCharMap(char16_t c);
char16_t UnitCharMap(char16_t c);

// Skips blanks and tabs at the start of `source`, then writes map(c) for each
// character until the end, a stop mark (which is written) or `maxChars`
// written characters. Returns the position in `source` where copying stopped.
std::size_t CopyMappedChars(std::u16string& destination, std::u16string_view source, CharMap map, char16_t stop,
                            std::size_t maxChars = 127);

}  // namespace vandrel
