/*
 * Turns typed text such as "10 kHz" into a number in hertz or seconds, and turns a frequency back
 * into text with an SI prefix. Parsing runs CopyMappedChars twice over the text, first with the
 * number map and then, from where that run stopped, with the unit map, and looks the result up in
 * a table. Formatting finds the decimal exponent, scales the value to the chosen prefix and lets
 * FormatNumberPicture round and lay out the digits. Nothing is kept between calls.
 */
#include "apps/workstation/SiNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vandrel {

namespace {

// Decodes one UTF-8 character at `pos`; a malformed byte is one character
// U+FFFD. Advances `pos`.
char32_t NextChar(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // Gives the low six bits of the byte `i` places on, or -1 when the text ends first or the byte
  // is not of the form 10xxxxxx.
  const auto cont = [&](std::size_t i) -> int {
    if (pos + i >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[pos + i]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  int need = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    need = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3;
    c = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // Each continuation byte adds six bits: for Г, bytes D0 93, `c` goes from 0x10 to 0x413.
  for (int i = 1; i <= need; ++i) {
    const int v = cont(static_cast<std::size_t>(i));
    if (v < 0) {
      // Only the lead byte is passed over, so an ordinary character right behind a cut-off
      // sequence is still read by the next call.
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | static_cast<char32_t>(v);
  }
  pos += static_cast<std::size_t>(need) + 1;
  return c;
}

// Writes one character as one to four UTF-8 bytes, the reverse of NextChar: 0x41C falls in the
// two-byte range and gives D0 9C.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads a decimal number as the C library does (optional sign, digits, a
// point, an exponent), stopping at the first other character; none gives 0.
double ReadCNumber(std::string_view s) {
  bool negative = false;
  // std::from_chars accepts no plus sign, so the sign is taken off here and applied to the result.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A second sign has to be refused here: std::from_chars accepts a minus, and "--5" would read as
  // 5.
  if (s.empty() || s[0] == '+' || s[0] == '-') return 0.0;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::invalid_argument) return 0.0;
  if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

// One spelling of a unit: `factor` brings the number to hertz or seconds, and `kind` tells the
// parser whether a reciprocal is needed.
struct Unit {
  const char* text;
  double factor;
  int kind;
};
// The spellings are upper case because UnitCharMap raises the input first. They are compared
// whole, so their order does not matter. Latin S and Cyrillic С look alike but are different
// characters and need an entry each.
const Unit kUnits[] = {
    {"KHZ", 1000.0, ValueKindFrequency},          {"КГЦ", 1000.0, ValueKindFrequency},
    {"MHZ", 1000000.0, ValueKindFrequency},       {"МГЦ", 1000000.0, ValueKindFrequency},
    {"GHZ", 1000000000.0, ValueKindFrequency},    {"ГГЦ", 1000000000.0, ValueKindFrequency},
    {"MS", 0.001, ValueKindTime},                 {"МС", 0.001, ValueKindTime},
    {"US", 0.000001, ValueKindTime},              {"МКС", 0.000001, ValueKindTime},
    {"NS", 0.000000001, ValueKindTime},           {"НС", 0.000000001, ValueKindTime},
    {"HZ", 1.0, ValueKindFrequency},              {"ГЦ", 1.0, ValueKindFrequency},
    {"S", 1.0, ValueKindTime},                    {"С", 1.0, ValueKindTime},
};

struct Prefix {
  int exponent;
  const char* en;
  const char* ru;
};
// FormatWithSiPrefix picks entries by position (3 none, 4 kilo, 5 mega, 6 giga), so inserting or
// reordering entries changes its output. Each text brings the space between number and unit.
const Prefix kPrefixes[] = {{-9, " n", " н"}, {-6, " u", " мк"}, {-3, " m", " м"}, {0, " ", " "},
                            {3, " k", " к"},  {6, " M", " М"},   {9, " G", " Г"}};

// The user's decimal separator for numbers shown in the window.
char UserDecimalSeparator() { return '.'; }

}  // namespace

// Comma and point both become a point, so decimals can be typed either way; an exponent letter
// stays valid in either case. Any other character ends the number.
char32_t NumberCharMap(char32_t c) {
  if ((c >= U'0' && c <= U'9') || c == U'+' || c == U'-') return c;
  if (c == U',' || c == U'.') return U'.';
  if (c == U'e') return U'E';
  if (c == U'E') return U'e';
  return kStopMark;
}

// Raises Latin and Cyrillic letters to upper case. The letter ё lies outside the range а..я and so
// has its own test.
char32_t UnitCharMap(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
  if (c >= U'A' && c <= U'Z') return c;
  if (c >= U'а' && c <= U'я') return c - U'а' + U'А';
  if (c >= U'А' && c <= U'Я') return c;
  if (c == U'ё' || c == U'Ё') return U'Ё';
  return kStopMark;
}

// Returns the byte offset of the character that stopped the copy, not the one after it, so that a
// second call can start there: "10 kHz" with the number map returns 2. The stop mark itself is
// also written to `destination`.
std::size_t CopyMappedChars(std::string& destination, std::string_view source, CharMap map, char32_t stop,
                            std::size_t maxChars) {
  destination.clear();
  std::size_t pos = 0;
  while (pos < source.size() && (source[pos] == ' ' || source[pos] == '\t')) ++pos;
  // The limit counts characters, not bytes; a Cyrillic letter takes two bytes but counts once.
  std::size_t written = 0;
  while (pos < source.size() && written < maxChars) {
    std::size_t next = pos;
    const char32_t mapped = map(NextChar(source, next));
    AppendUtf8(destination, mapped);
    ++written;
    if (mapped == stop) break;
    pos = next;
  }
  return pos;
}

// Finds the exponent by stepping a power of ten towards |value|. Zero gives exponent 0 with both
// powers 0.
int DecimalExponent(double value, double* power, double* inversePower) {
  const double b = std::fabs(value);
  int e = 0;
  double d = 1.0;
  double inverse = 1.0;
  if (b == 0.0) {
    d = 0.0;
    inverse = 0.0;
  } else if (b > 1.0) {
    // A power of ten counts as ten times the power below it: 12500 gives 4, but 1000 gives 2. The
    // tolerance of 0.0001 of the value keeps rounding errors in the repeated products from causing
    // an extra step.
    while (b / 10.0 - d > b * 0.0001) {
      ++e;
      d *= 10.0;
      inverse *= 0.1;
    }
  } else {
    // At 1 and below the power goes down until it no longer exceeds the value: 0.002 gives -3.
    while (d - b > b * 0.0001) {
      --e;
      d *= 0.1;
      inverse *= 10.0;
    }
  }
  if (power != nullptr) *power = d;
  if (inversePower != nullptr) *inversePower = inverse;
  return e;
}

std::string FormatNumberPicture(double value, std::string_view picture, char decimalSeparator) {
  const std::size_t point = picture.find('.');
  const std::string_view whole = picture.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : picture.substr(point + 1);
  // A '0' in the picture demands a digit and a '#' allows one: "###0.0###" means at least one
  // whole digit and one to four decimals.
  int minWhole = 0;
  for (char c : whole) minWhole += c == '0';
  int minFraction = 0, maxFraction = 0;
  for (char c : fraction) {
    if (c == '0') ++minFraction, ++maxFraction;
    if (c == '#') ++maxFraction;
  }
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");

  // Round half away from zero on the decimal digits (the binary value's
  // expansion, 30 digits beyond those kept).
  char buffer[1024];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                       maxFraction + 30);
  if (ec != std::errc()) return {};
  std::string digits(buffer, end);
  const std::size_t dot = digits.find('.');
  std::string intPart = digits.substr(0, dot);
  std::string fracPart = digits.substr(dot + 1);
  // One digit decides, on the exact binary value: with two decimals 0.125 becomes 0.13, while
  // 2.675, stored slightly below that, becomes 2.67.
  const bool roundUp = fracPart[static_cast<std::size_t>(maxFraction)] >= '5';
  fracPart.resize(static_cast<std::size_t>(maxFraction));
  if (roundUp) {
    // The carry runs through both parts as one string: 9.96 with one decimal is "99", turns to
    // "00" and gains a leading 1. The split counts from the right because the whole part may have
    // grown, here to "10" and "0".
    std::string all = intPart + fracPart;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<std::size_t>(i)];
    }
    intPart = all.substr(0, all.size() - fracPart.size());
    fracPart = all.substr(all.size() - fracPart.size());
  }
  while (static_cast<int>(fracPart.size()) > minFraction && !fracPart.empty() && fracPart.back() == '0') {
    fracPart.pop_back();
  }
  // Leading zeros of the whole part beyond what the picture asks for go.
  std::size_t firstDigit = 0;
  while (firstDigit + 1 < intPart.size() && intPart[firstDigit] == '0') ++firstDigit;
  intPart.erase(0, firstDigit);
  // A picture without a whole '0' shows 0.5 as ".5"; the line after the padding restores a lone
  // "0" if no digit is left.
  if (intPart == "0" && minWhole == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < minWhole) intPart.insert(intPart.begin(), '0');
  if (intPart.empty() && fracPart.empty()) intPart = "0";

  std::string out;
  // Checked after rounding, so a tiny negative value reads "0.0" and not "-0.0".
  const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                    fracPart.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !zero) out += '-';
  out += intPart;
  if (!fracPart.empty()) {
    out += decimalSeparator;
    out += fracPart;
  }
  return out;
}

std::string FormatWithSiPrefix(int kind, int language, const char* format, double value) {
  (void)kind;  // the workstation formats frequencies only
  double inverse = 0.0;
  const int e = DecimalExponent(value, nullptr, &inverse);
  // Exponents below 3, negative ones included, keep the plain unit.
  const Prefix* prefix = &kPrefixes[3];
  if (e >= 9) {
    prefix = &kPrefixes[6];
  } else if (e >= 6) {
    prefix = &kPrefixes[5];
  } else if (e >= 3) {
    prefix = &kPrefixes[4];
  }
  // The value is first brought to its leading digits, then moved back by the distance to the
  // prefix: 12500 has exponent 4, becomes 1.25, takes one step up from kilo and shows as "12.5
  // kHz".
  double shown = value * inverse;
  const int steps = e > prefix->exponent ? e - prefix->exponent : prefix->exponent - e;
  for (int i = 0; i < steps; ++i) shown *= e >= 0 ? 10.0 : 0.1;
  std::string text = FormatNumberPicture(shown, format != nullptr ? format : "###0.0###", UserDecimalSeparator());
  text += language == 1 ? prefix->ru : prefix->en;
  text += language == 1 ? "Гц" : "Hz";
  return text;
}

double ParseValueWithUnit(const char* text, int expectedKind, int* recognised) {
  const std::string_view source = text != nullptr ? std::string_view(text) : std::string_view();
  std::string buffer;
  const std::size_t stopped = CopyMappedChars(buffer, source, NumberCharMap, kStopMark);
  // The sign is dropped, so "-5" reads as 5; null or unreadable text gives 0.
  double value = std::fabs(ReadCNumber(buffer));

  // The unit must run to the end of the text: a further character, even a space, puts the stop
  // mark into the buffer and no entry matches.
  CopyMappedChars(buffer, source.substr(stopped), UnitCharMap, kStopMark);
  int kind = expectedKind;
  int found = 0;
  for (const Unit& unit : kUnits) {
    if (buffer == unit.text) {
      value *= unit.factor;
      kind = unit.kind;
      found = 1;
      break;
    }
  }
  // A period typed for a frequency, or the reverse, is inverted: "2 ms" is 0.002 and gives 500 Hz.
  // Zero stays zero instead of being divided by.
  if (kind != expectedKind && value != 0.0) value = 1.0 / value;
  if (recognised != nullptr) *recognised = found;
  return value;
}

}  // namespace vandrel
