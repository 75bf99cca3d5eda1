// The text side of the settings objects: value forms, INI text and files.
// Nothing here depends on the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/property_tree/ptree.hpp>

namespace qor::settings {

using Tree = boost::property_tree::ptree;

// White space as the INI reader cuts it: blank, tab, LF, VT, FF, CR.
constexpr bool IsIniSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::string_view TrimIni(std::string_view text);

// Value texts. Integers in decimal; doubles as printf's "%.16g" would write
// them in the C locale; booleans "true"/"false".
std::string FormatInt(std::int32_t value);
std::string FormatDouble(double value);
inline std::string FormatBool(bool value) { return value ? "true" : "false"; }

// Readers of value texts; nothing when the text is not of the form. White
// space around the text is allowed.
//   int:    optional sign and decimal digits that fit in 32 bits
//   double: optional sign, decimal digits with an optional fraction and
//           exponent (no "inf", "nan" or hexadecimal)
//   bool:   "1" or "0", else "true" or "false"
std::optional<std::int32_t> ParseInt(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);

// Reads INI text (lines end with LF or CR LF; a UTF-8 byte-order mark at the
// start is skipped) into a new tree that replaces
// `out` only when the whole text was read. Errors: a line without "=" or with
// "=" first, a section line without "]", a repeated section or a repeated key
// within a section. Lines starting with ";" or "#" are comments; a section
// without keys is dropped; keys before the first section belong to the root.
bool ParseIni(std::string_view text, Tree& out);

// Renders the tree as INI text: the root's keys first, then each section with
// its keys, every line ended by CR LF. Fails (false) on a tree that would not
// read back the same: deeper than section and key, a section with a value of
// its own, a name or value holding CR, LF or NUL, an empty key name, a key
// name with "=" or starting with "[", ";" or "#", a section name with "]", or
// a name with white space at either end.
bool RenderIni(const Tree& tree, std::string& out);

// The whole file; false (errno tells why) when it cannot be opened or read:
// it never waits for a named pipe or a device, refuses a named pipe or a
// socket, and reads at most 16 MiB (win32::ReadSmallFile).
bool ReadWholeFile(const char* path, std::string& out);

}  // namespace qor::settings
