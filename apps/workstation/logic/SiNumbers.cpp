/*
 * Turns typed text into a value in hertz or seconds, and a frequency into text with an SI prefix.
 * Parsing copies the number and then the unit through a character map each, the second copy
 * starting where the first stopped, and looks the folded unit up in a table. Formatting takes the
 * decimal exponent of the value, picks a prefix from it, scales the value to that prefix and hands
 * it to the picture formatter. The functions share no changing state, only the constant tables.
 */
#include "apps/workstation/logic/SiNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "apps/common/languages/NumberTexts.h"
#include "platform/win32/WinString.h"

namespace vandrel {

namespace {

// Reads a decimal number as the C library does (optional sign, digits, a
// point, an exponent), stopping at the first other character; none gives 0.
double ReadCNumber(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    // std::from_chars takes a minus but no plus, so the sign is removed here and applied at the
    // end.
    s.remove_prefix(1);
  }
  // A second sign must be refused here, or from_chars would accept the minus in "+-5".
  if (s.empty() || s[0] == '+' || s[0] == '-') return 0.0;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::invalid_argument) return 0.0;
  if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

struct Unit {
  const char16_t* text;
  double factor;
  int kind;
};
// The texts are in upper case because UnitCharMap folds the typed unit before it is compared. The
// factor converts one unit to hertz or seconds.
const Unit kUnits[] = {
    {u"KHZ", 1000.0, ValueKindFrequency},          {u"КГЦ", 1000.0, ValueKindFrequency},
    {u"MHZ", 1000000.0, ValueKindFrequency},       {u"МГЦ", 1000000.0, ValueKindFrequency},
    {u"GHZ", 1000000000.0, ValueKindFrequency},    {u"ГГЦ", 1000000000.0, ValueKindFrequency},
    {u"MS", 0.001, ValueKindTime},                 {u"МС", 0.001, ValueKindTime},
    {u"US", 0.000001, ValueKindTime},              {u"МКС", 0.000001, ValueKindTime},
    {u"NS", 0.000000001, ValueKindTime},           {u"НС", 0.000000001, ValueKindTime},
    {u"HZ", 1.0, ValueKindFrequency},              {u"ГЦ", 1.0, ValueKindFrequency},
    {u"S", 1.0, ValueKindTime},                    {u"С", 1.0, ValueKindTime},
};

// The texts carry the blank between number and unit, so even exponent 0 has a " ".
struct Prefix {
  int exponent;
  const char* en;
  const char* ru;
};
const Prefix kPrefixes[] = {{-9, " n", " н"}, {-6, " u", " мк"}, {-3, " m", " м"}, {0, " ", " "},
                            {3, " k", " к"},  {6, " M", " М"},   {9, " G", " Г"}};

}  // namespace

// Comma and point both become the point that from_chars expects. The exponent letter may come out
// in either case, as from_chars reads both.
char16_t NumberCharMap(char16_t c) {
  if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-') return c;
  if (c == u',' || c == u'.') return u'.';
  if (c == u'e') return u'E';
  if (c == u'E') return u'e';
  return kStopMark;
}

// Folds Latin and Cyrillic letters to upper case. Ё lies outside the contiguous range А to Я and
// needs its own line.
char16_t UnitCharMap(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return c;
  if (c >= u'а' && c <= u'я') return static_cast<char16_t>(c - u'а' + u'А');
  if (c >= u'А' && c <= u'Я') return c;
  if (c == u'ё' || c == u'Ё') return u'Ё';
  return kStopMark;
}

std::size_t CopyMappedChars(std::u16string& destination, std::u16string_view source, CharMap map, char16_t stop,
                            std::size_t maxChars) {
  destination.clear();
  std::size_t pos = 0;
  while (pos < source.size() && (source[pos] == u' ' || source[pos] == u'\t')) ++pos;
  while (pos < source.size() && destination.size() < maxChars) {
    const char16_t mapped = map(source[pos]);
    destination += mapped;
    // Leaves before advancing, so the returned position is that of the stopping character itself.
    // For "10kHz" the number copy returns 2 and the unit copy starts at the "k".
    if (mapped == stop) break;
    ++pos;
  }
  return pos;
}

int DecimalExponent(double value, double* power, double* inversePower) {
  const double b = std::fabs(value);
  int e = 0;
  double d = 1.0;
  double inverse = 1.0;
  // Zero has no exponent, and the loop for small values would run until the power underflowed.
  if (b == 0.0) {
    d = 0.0;
    inverse = 0.0;
  } else if (b > 1.0) {
    // Compares with a tenth of the value, so an exact power of ten gets the exponent below it:
    // 1000 stops at d = 100 and gives 2, while 5000 goes on to 1000 and gives 3. Infinity fails
    // the test at once and gives 0.
    while (b / 10.0 - d > b * 0.0001) {
      ++e;
      d *= 10.0;
      inverse *= 0.1;
    }
  } else {
    // Steps down until the power no longer exceeds the value by more than the tolerance: 0.5 gives
    // -1 and 1 stays at 0. NaN also lands here, fails the test and gives 0.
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
  // "###0.0###" gives minWhole 1, minFraction 1 and maxFraction 4. A '#' before the point asks for
  // nothing, since whole digits are written in full anyway.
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
  // The 30 extra digits also guarantee that a point is present and that the digit deciding the
  // rounding exists, even for a picture without a fraction.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                       maxFraction + 30);
  if (ec != std::errc()) return {};
  std::string digits(buffer, end);
  const std::size_t dot = digits.find('.');
  std::string intPart = digits.substr(0, dot);
  std::string fracPart = digits.substr(dot + 1);
  const bool roundUp = fracPart[static_cast<std::size_t>(maxFraction)] >= '5';
  fracPart.resize(static_cast<std::size_t>(maxFraction));
  if (roundUp) {
    // The carry runs over whole part and fraction as one digit string. With four fraction digits
    // 9.99996 becomes "99999", turns to "00000", gains a leading 1 and splits again into "10" and
    // "0000".
    std::string all = intPart + fracPart;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<std::size_t>(i)];
    }
    // Splits from the right, because a carry may have lengthened the whole part but never the
    // fraction.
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
  // A picture without a whole '0' drops a lone zero: 0.25 with "#.##" gives ".25".
  if (intPart == "0" && minWhole == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < minWhole) intPart.insert(intPart.begin(), '0');
  // Zero with "#.##" has lost both parts by now and would otherwise print as nothing.
  if (intPart.empty() && fracPart.empty()) intPart = "0";

  std::string out;
  // Tested on the rounded digits, so -0.001 with "0.0" prints "0.0" without a minus.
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
  // Entry 3 is the empty prefix, which also serves values below 1 Hz: 0.5 prints as "0.5 Hz".
  const Prefix* prefix = &kPrefixes[3];
  if (e >= 9) {
    prefix = &kPrefixes[6];
  } else if (e >= 6) {
    prefix = &kPrefixes[5];
  } else if (e >= 3) {
    prefix = &kPrefixes[4];
  }
  // The value is first brought to one leading digit, then moved back by the distance between its
  // exponent and the prefix's. For 250000 the exponent is 5 and the prefix k, so 2.5 is multiplied
  // by 10 twice and gives "250 kHz". For 1000 the exponent is 2, hence "1000 Hz".
  double shown = value * inverse;
  const int steps = e > prefix->exponent ? e - prefix->exponent : prefix->exponent - e;
  for (int i = 0; i < steps; ++i) shown *= e >= 0 ? 10.0 : 0.1;
  std::string text = FormatNumberPicture(shown, format != nullptr ? format : "###0.0###", languages::DecimalSeparator());
  text += language == 1 ? prefix->ru : prefix->en;
  text += language == 1 ? "Гц" : "Hz";
  return text;
}

double ParseValueWithUnit(const char* text, int expectedKind, int* recognised) {
  // Characters, not bytes: Cyrillic units are matched letter by letter.
  const std::u16string source = text != nullptr ? win32::Utf8ToUtf16(text) : std::u16string();
  std::u16string buffer;
  const std::size_t stopped = CopyMappedChars(buffer, source, NumberCharMap, kStopMark);
  std::string number;
  for (char16_t c : buffer) number += c < 0x80 ? static_cast<char>(c) : '?';
  // The stop mark at the end of the copy ends the number. The sign is dropped, so "-5" reads as 5.
  double value = std::fabs(ReadCNumber(number));

  CopyMappedChars(buffer, std::u16string_view(source).substr(stopped), UnitCharMap, kStopMark);
  int kind = expectedKind;
  int found = 0;
  for (const Unit& unit : kUnits) {
    // The whole text must match, so "MS" cannot be taken for "S" and the order of the table does
    // not matter.
    if (buffer == unit.text) {
      value *= unit.factor;
      kind = unit.kind;
      found = 1;
      break;
    }
  }
  // Without a recognised unit the kind stays the expected one and the number is taken as it
  // stands, in hertz or seconds. With a frequency expected, "4 us" becomes 0.000004 s and then
  // 250000 Hz. Zero stays 0 rather than being divided by.
  if (kind != expectedKind && value != 0.0) value = 1.0 / value;
  if (recognised != nullptr) *recognised = found;
  return value;
}

}  // namespace vandrel
