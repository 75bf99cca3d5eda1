// The user's locale as the programs see it, and number and time texts that do
// not depend on the process locale.
//
//   GetThreadLocale, GetUserDefaultLangID, GetUserDefaultLCID, GetLocaleInfoA/W
//       the language id (1049 Russian, 1033 English, ...) from LC_ALL,
//       LC_MESSAGES or LANG; the decimal and time separators from the locale
//       named by LC_ALL, LC_NUMERIC / LC_TIME or LANG.
//   win32::DecimalSeparator(), win32::TimeSeparator()
//       the same separators as characters.
//   win32::StrToIntDef, win32::TryStrToInt      decimal, "0x"/"$" hexadecimal
//   win32::TryStrToFloat                        "3,25" and "3.25" alike
//   win32::FloatToStr, win32::FloatToStrGeneral general form, 15 or n digits
//   win32::FormatGroupedInteger                 "#,##0" with a space: "1 234 567"
//   win32::FormatTime                           "hh.nn.ss", "nn:ss", ...
//
// QOR_DECIMAL_SEPARATOR and QOR_TIME_SEPARATOR (one character each) override
// the separators, and win32::SetLocaleOverride does so within a process (tests).
// Nothing here calls setlocale or reads the process's C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_STIME = 0x001E;

constexpr LANGID LANG_ENGLISH_US = 0x0409;  // 1033
constexpr LANGID LANG_RUSSIAN_RU = 0x0419;  // 1049

// The language of the user interface: MAKELANGID(primary, SUBLANG_DEFAULT) of
// the language named by LC_ALL, LC_MESSAGES or LANG ("C", "POSIX" or nothing:
// 1033). A language without a known number gives 0x0400 | primary 0 (1024),
// which no program has texts for.
QOR_PLATFORM_API LCID GetThreadLocale();
QOR_PLATFORM_API LANGID GetUserDefaultLangID();
QOR_PLATFORM_API LCID GetUserDefaultLCID();
// LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_STIME as text, LOCALE_ILANGUAGE as
// four hexadecimal digits. Returns the characters written with the
// terminator, or the size needed when `size` is 0; 0 with 122 when the buffer
// is too small, 1004 for another type.
QOR_PLATFORM_API int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
QOR_PLATFORM_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);

namespace win32 {

QOR_PLATFORM_API char DecimalSeparator();
QOR_PLATFORM_API char TimeSeparator();
// Replaces what the environment says for this process (tests); nullopt for a
// value restores it.
QOR_PLATFORM_API void SetLocaleOverride(std::optional<char> decimalSeparator, std::optional<char> timeSeparator,
                                        std::optional<LANGID> language);

// An integer text: optional spaces, an optional sign, then decimal digits or
// "0x", "0X" or "$" and hexadecimal digits, then optional spaces. False for
// anything else and for values outside 32 bits (hexadecimal up to 0xFFFFFFFF,
// read as the bit pattern).
QOR_PLATFORM_API bool TryStrToInt(std::string_view text, int& value);
QOR_PLATFORM_API int StrToIntDef(std::string_view text, int fallback);
// The same text form read as an unsigned 64-bit integer: false for a minus
// sign (but "-0"), for a fraction and for a value beyond 64 bits.
QOR_PLATFORM_API bool TryStrToUInt64(std::string_view text, std::uint64_t& value);
// A decimal number: blanks at both ends are ignored, one "." or "," separates
// the fraction, a sign and an exponent are allowed; anything else (an empty
// text, a second separator, stray characters, "inf", a value beyond the double
// range) is not a number and gives false.
QOR_PLATFORM_API bool TryStrToFloat(std::string_view text, double& value);

// General number text: the value rounded to `precision` significant digits
// (1 to 17), trailing zeros dropped, in plain decimal form, or in scientific
// form ("1,5E20", "2E-5") when the decimal exponent exceeds the precision or
// the value is below 0.0001; the exponent has at least `exponentDigits` digits
// (0 to 4). "NAN", "INF", "-INF".
QOR_PLATFORM_API std::string FloatToStrGeneral(double value, int precision, char separator, int exponentDigits = 0);
// General text with 15 digits and the user's decimal separator.
QOR_PLATFORM_API std::string FloatToStr(double value);

// "#,##0": the value rounded to an integer, groups of three digits parted by
// `separator` (a space by default).
QOR_PLATFORM_API std::string FormatGroupedInteger(double value, char separator = ' ');

// A time of day from a day fraction (the whole days are ignored), the
// milliseconds rounded: "hh" "h" hours, "nn" "n" minutes, "ss" "s" seconds,
// "zzz" "z" milliseconds, ":" the user's time separator; text in double or
// single quotes and every other character stand as they are.
QOR_PLATFORM_API std::string FormatTime(std::string_view pattern, double days);
// Seconds as a day fraction, for FormatTime.
constexpr double SecondsToDays(double seconds) { return seconds / 86400.0; }

}  // namespace win32
