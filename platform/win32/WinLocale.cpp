/*
 * Works out the user's decimal separator, time separator and language id, and turns numbers and
 * times into text and back. Each setting is looked up anew on every call: an override held in
 * shared state under a mutex comes first, then the environment and the locale it names, then a
 * built-in default. GetLocaleInfoA and GetLocaleInfoW copy that same answer into the caller's
 * buffer, so they agree with the separators that FloatToStr and FormatTime use. The TryStrTo
 * functions take nothing from the locale and write their result only on success.
 */
#include "platform/win32/WinLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win32/WinError.h"
#include "platform/win32/WinString.h"

namespace {

// An empty field means no override, so that getter goes on to the environment; each value can be
// overridden alone.
struct Overrides {
  std::optional<char> decimal;
  std::optional<char> time;
  std::optional<LANGID> language;
};

std::mutex g_overrideLock;
Overrides g_overrides;

// Returns a copy taken under the lock, so a getter can use it after unlocking while another thread
// runs SetLocaleOverride.
Overrides CurrentOverrides() {
  std::lock_guard<std::mutex> lock(g_overrideLock);
  return g_overrides;
}

// The locale name that governs a category: LC_ALL, then the category's own
// variable, then LANG; "C" when none is set.
std::string LocaleName(const char* category) {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset: with an empty LC_ALL, no category variable
    // and LANG=de_DE.UTF-8, the result is "de_DE.UTF-8".
    if (value != nullptr && value[0] != 0) return value;
  }
  return "C";
}

// "ru_RU.UTF-8@x" -> "ru"; "C", "POSIX", "C.UTF-8" -> "".
std::string LanguageCode(const std::string& locale) {
  const std::size_t end = locale.find_first_of("_.@");
  std::string code = locale.substr(0, end);
  // This test must come before the lowering below, which would turn the names into "c" and "posix"
  // and let them pass as languages.
  if (code == "C" || code == "POSIX") return {};
  for (char& c : code) c = win32::ToLowerAscii(c);
  return code;
}

struct LanguageInfo {
  const char* code;
  WORD primary;
  char decimal;
};

// Languages the programs may meet, with their primary language numbers and the
// decimal separators of their usual locales (used when the locale itself is
// not installed).
constexpr LanguageInfo kLanguages[] = {
    {"en", 0x09, '.'}, {"ru", 0x19, ','}, {"de", 0x07, ','}, {"fr", 0x0C, ','}, {"es", 0x0A, ','},
    {"it", 0x10, ','}, {"uk", 0x22, ','}, {"be", 0x23, ','}, {"pl", 0x15, ','}, {"cs", 0x05, ','},
    {"nl", 0x13, ','}, {"pt", 0x16, ','}, {"sv", 0x1D, ','}, {"fi", 0x0B, ','}, {"da", 0x06, ','},
    {"nb", 0x14, ','}, {"no", 0x14, ','}, {"tr", 0x1F, ','}, {"kk", 0x3F, ','}, {"bg", 0x02, ','},
    {"ja", 0x11, '.'}, {"zh", 0x04, '.'}, {"ko", 0x12, '.'}, {"he", 0x0D, '.'},
};

// The comparison is exact, so the code must already be in lower case, as LanguageCode gives it.
// The pointer leads into the static table; null means an unknown language, for which each caller
// has its own default.
const LanguageInfo* FindLanguage(const std::string& code) {
  for (const auto& info : kLanguages) {
    if (code == info.code) return &info;
  }
  return nullptr;
}

// One string of an installed locale, or empty when it is not installed.
std::string LocaleString(int mask, const std::string& name, nl_item item) {
  locale_t loc = newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return {};
  // The characters nl_langinfo_l returns belong to the locale object, so they are copied before
  // freelocale.
  std::string value = nl_langinfo_l(item, loc);
  freelocale(loc);
  return value;
}

// One character from an environment variable, when it holds exactly one.
std::optional<char> EnvCharacter(const char* name) {
  const char* value = std::getenv(name);
  if (value != nullptr && value[0] != 0 && value[1] == 0) return value[0];
  return std::nullopt;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Copies UTF-8 text to the caller, converted to UTF-16 when Char is wider than a byte. Sizes count
// units of Char with the terminator: "0419" needs 5. Size 0 only asks for that number and leaves
// the buffer alone; a short buffer is left unwritten, not filled with a cut text.
template <typename Char>
int Deliver(const std::string& text, Char* buffer, int size) {
  std::basic_string<Char> out;
  if constexpr (sizeof(Char) == 1) {
    out = text;
  } else {
    out = win32::Utf8ToUtf16(text);
  }
  const int needed = static_cast<int>(out.size()) + 1;
  if (size == 0) return needed;
  if (buffer == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), buffer);
  buffer[out.size()] = 0;
  return needed;
}

// Makes the text for both GetLocaleInfo forms. On false the last error is already set, so the
// callers just return 0.
bool LocaleText(LCTYPE type, std::string& text) {
  char hex[8];
  switch (type) {
    case LOCALE_SDECIMAL: text.assign(1, win32::DecimalSeparator()); return true;
    case LOCALE_STHOUSAND: text = " "; return true;
    case LOCALE_STIME: text.assign(1, win32::TimeSeparator()); return true;
    case LOCALE_ILANGUAGE:
      // A LANGID has 16 bits, so four digits and the terminator fit in `hex`: 1049 gives "0419".
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(GetUserDefaultLangID()));
      text = hex;
      return true;
    default: SetLastError(ERROR_INVALID_FLAGS); return false;
  }
}

}  // namespace

// Tries the override, then the message locale. An empty code (the "C" locale) means US English,
// while an unknown language keeps primary number 0, so it is not mistaken for English.
LANGID GetUserDefaultLangID() {
  if (const auto language = CurrentOverrides().language) return *language;
  const std::string code = LanguageCode(LocaleName("LC_MESSAGES"));
  if (code.empty()) return LANG_ENGLISH_US;
  const LanguageInfo* info = FindLanguage(code);
  // For "ru" the primary number 0x19 with the default sublanguage gives 0x0419, which is 1049.
  return static_cast<LANGID>(MAKELANGID(info == nullptr ? 0 : info->primary, SUBLANG_DEFAULT));
}

LCID GetUserDefaultLCID() { return GetUserDefaultLangID(); }
LCID GetThreadLocale() { return GetUserDefaultLangID(); }

// The locale argument is ignored: whichever id is passed, the answer is the current user's.
int GetLocaleInfoA(LCID, LCTYPE type, LPSTR buffer, int size) {
  std::string text;
  if (!LocaleText(type, text)) return 0;
  return Deliver<char>(text, buffer, size);
}

int GetLocaleInfoW(LCID, LCTYPE type, LPWSTR buffer, int size) {
  std::string text;
  if (!LocaleText(type, text)) return 0;
  return Deliver<char16_t>(text, buffer, size);
}

namespace win32 {

// An installed locale answers before the table does, so kLanguages counts only when the locale is
// missing or its radix is not a single byte. With LC_NUMERIC=de_DE.UTF-8 not installed, radix is
// empty and the "de" row gives ','.
char DecimalSeparator() {
  if (const auto separator = CurrentOverrides().decimal) return *separator;
  if (const auto separator = EnvCharacter("QOR_DECIMAL_SEPARATOR")) return *separator;
  const std::string name = LocaleName("LC_NUMERIC");
  const std::string radix = LocaleString(LC_NUMERIC_MASK, name, RADIXCHAR);
  // The result is one char, so a radix of several bytes cannot be returned and falls through to
  // the table.
  if (radix.size() == 1) return radix[0];
  const LanguageInfo* info = FindLanguage(LanguageCode(name));
  return info == nullptr ? '.' : info->decimal;
}

char TimeSeparator() {
  if (const auto separator = CurrentOverrides().time) return *separator;
  if (const auto separator = EnvCharacter("QOR_TIME_SEPARATOR")) return *separator;
  // The character after the hours in the locale's time format ("%H:%M:%S").
  const std::string format = LocaleString(LC_TIME_MASK, LocaleName("LC_TIME"), T_FMT);
  const std::size_t hours = format.find("%H");
  // For "%H:%M:%S" hours is 0 and the character at index 2 is ':'. A format without "%H", one that
  // ends there, or one with another '%' right after it has no separator to offer.
  if (hours != std::string::npos && hours + 2 < format.size() && format[hours + 2] != '%') return format[hours + 2];
  return ':';
}

void SetLocaleOverride(std::optional<char> decimalSeparator, std::optional<char> timeSeparator,
                       std::optional<LANGID> language) {
  std::lock_guard<std::mutex> lock(g_overrideLock);
  // All three values are replaced together, so a nullopt argument also clears an override set
  // earlier.
  g_overrides = {decimalSeparator, timeSeparator, language};
}

namespace {

// The common reading of an integer text: blanks, a sign, decimal digits or
// "0x" / "$" and hexadecimal digits, blanks. False when the magnitude does not
// fit 64 bits.
bool ReadIntegerText(std::string_view text, bool& negative, int& base, std::uint64_t& magnitude) {
  text = Trim(text);
  negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  base = 10;
  // The size checks want at least one character after the prefix. A bare "0x" stays decimal and
  // fails at the 'x'; a bare "$" fails at once. The prefix has to be cut off because from_chars
  // does not accept it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The end must be reached as well: from_chars stops quietly at the first foreign character, so
  // "12a" would otherwise read as 12. A second sign, as in "+-5", fails because the target is
  // unsigned.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool TryStrToUInt64(std::string_view text, std::uint64_t& value) {
  bool negative;
  int base;
  std::uint64_t magnitude;
  if (!ReadIntegerText(text, negative, base, magnitude)) return false;
  if (negative && magnitude != 0) return false;
  value = magnitude;
  return true;
}

// Works in 64 bits so that the sign can be applied before the range is checked. `value` is
// untouched on failure, which StrToIntDef relies on to fall back.
bool TryStrToInt(std::string_view text, int& value) {
  bool negative;
  int base;
  std::uint64_t magnitude;
  if (!ReadIntegerText(text, negative, base, magnitude)) return false;
  std::int64_t result;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFull) return false;
    // The 32 bits are read as a signed pattern: 0xFFFFFFFF gives -1. A minus sign then negates
    // that, so "-0xFFFFFFFF" gives 1.
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    if (negative) result = -result;
  } else {
    // 0x80000000 is let through for the sake of "-2147483648"; without the minus sign the range
    // check below rejects it.
    if (magnitude > 0x80000000ull) return false;
    result = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  }
  if (result < INT32_MIN || result > INT32_MAX) return false;
  value = static_cast<int>(result);
  return true;
}

int StrToIntDef(std::string_view text, int fallback) {
  int value;
  return TryStrToInt(text, value) ? value : fallback;
}

bool TryStrToFloat(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  // A copy is needed because from_chars reads only '.' as the separator, so a ',' is rewritten.
  // Two separators of either kind fail: "1,234.5" is not taken as a grouped number.
  std::string work(text);
  bool separatorSeen = false;
  for (char& c : work) {
    if (c == ',' || c == '.') {
      if (separatorSeen) return false;
      separatorSeen = true;
      c = '.';
    } else if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return false;  // also keeps out "inf", "nan" and hexadecimal texts
    }
  }
  const char* first = work.data();
  const char* last = first + work.size();
  // from_chars accepts a leading '-' but not '+', so the plus is skipped here. The check after it
  // stops "+-5" from passing as -5.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return false;
  }
  double result = 0.0;
  const auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
  // The character filter above checks no order; this does. "1e2,5" passes the filter but is read
  // only up to the separator, so it fails.
  if (error != std::errc() || end != last) return false;
  value = result;
  return true;
}

// Rounds once through to_chars, then lays the digits out by hand, so neither the process locale
// nor the library's own choice of form matters. The sign is put back at the end because the digits
// come from the absolute value.
std::string FloatToStrGeneral(double value, int precision, char separator, int exponentDigits) {
  precision = std::clamp(precision, 1, 17);
  exponentDigits = std::clamp(exponentDigits, 0, 4);
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";

  // d.ddde±x: the digits rounded to the precision and the exponent x.
  char buffer[64];
  // Rounding comes before the exponent is read, so a carry is already counted: 9.99 to 2 digits
  // gives 1.0e+01, digits "1", and the text "10". One digit stands before the point, hence
  // precision - 1.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, precision - 1);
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
  // With precision 15, 1.5E20 has exponent 21 and goes scientific. 0.0001 has exponent -3 and
  // stays plain, while 0.00002 has -4 and becomes "2E-5".
  if (exponent > precision || exponent < -3) {
    text += digits[0];
    if (digits.size() > 1) text += separator + digits.substr(1);
    text += 'E';
    if (x < 0) text += '-';
    std::string power = std::to_string(std::abs(x));
    // Only the digits are padded, after the sign: 2E-5 with exponentDigits 2 becomes "2E-05".
    if (static_cast<int>(power.size()) < exponentDigits) power.insert(0, exponentDigits - power.size(), '0');
    return text + power;
  }
  // 0.05 has digits "5" and exponent -1, so one zero goes between the separator and the digits.
  if (exponent <= 0) return text + '0' + separator + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  const std::size_t whole = static_cast<std::size_t>(exponent);
  // Puts back the trailing zeros dropped above: 1200 has digits "12" and four whole places, so two
  // zeros are added.
  if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
  return text + digits.substr(0, whole) + separator + digits.substr(whole);
}

std::string FloatToStr(double value) { return FloatToStrGeneral(value, 15, DecimalSeparator()); }

std::string FormatGroupedInteger(double value, char separator) {
  if (!std::isfinite(value)) return FloatToStrGeneral(value, 15, '.');
  const double rounded = std::round(value);
  // The largest double has 309 digits before the point, so 400 bytes hold any finite value.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(rounded));
  const std::string digits(buffer, static_cast<std::size_t>(std::max(length, 0)));
  // The sign is tested on the rounded value, so -0.4 gives "0" and not "-0".
  std::string out = rounded < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits left are a multiple of three: in 1234567 before index 1 (6
    // left) and index 4 (3 left).
    if (i != 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string FormatTime(std::string_view pattern, double days) {
  // floor keeps the fraction at zero or above for negative days too: -0.25 gives 0.75, which is
  // 18:00.
  double fraction = days - std::floor(days);
  if (!std::isfinite(fraction)) fraction = 0;
  // A fraction just below 1 can round up to 86400000 ms; the remainder turns that into 0:00:00
  // instead of hour 24.
  std::int64_t ms = std::llround(fraction * 86400000.0) % 86400000;
  const int hours = static_cast<int>(ms / 3600000);
  const int minutes = static_cast<int>(ms / 60000 % 60);
  const int seconds = static_cast<int>(ms / 1000 % 60);
  const int millis = static_cast<int>(ms % 1000);

  std::string out;
  char number[8];
  auto put = [&](int v, int width) {
    std::snprintf(number, sizeof number, "%0*d", width, v);
    out += number;
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = ToLowerAscii(pattern[i]);
    std::size_t run = 1;
    while (i + run < pattern.size() && ToLowerAscii(pattern[i + run]) == c) ++run;
    if (c == 'h' || c == 'n' || c == 's') {
      const int v = c == 'h' ? hours : c == 'n' ? minutes : seconds;
      // At most two letters are taken at a time, so "hhh" prints the hours as "hh" and then again
      // as "h".
      const std::size_t used = std::min<std::size_t>(run, 2);
      put(v, used == 2 ? 2 : 1);
      i += used;
    } else if (c == 'z') {
      // "zz" is not a field of its own: it is read as two single "z", each printing the
      // milliseconds without padding.
      const std::size_t used = run >= 3 ? 3 : 1;
      put(millis, used == 3 ? 3 : 1);
      i += used;
    } else if (c == ':') {
      out += TimeSeparator();
      ++i;
    } else if (c == '"' || c == '\'') {
      const std::size_t close = pattern.find(pattern[i], i + 1);
      // A quote that is never closed takes the rest of the pattern as literal text.
      const std::size_t stop = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop == pattern.size() ? stop : stop + 1;
    } else {
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

}  // namespace win32
