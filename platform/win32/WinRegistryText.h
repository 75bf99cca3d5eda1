// The text form of registry keys, used by the hive files of the store and by
// the registry tool's import and export.
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Product]
//   "path"="/opt/qor/modules/Module.so"
//   "Count"=dword:0000002a
//   "Unterminated"="text"          a string of exactly these characters
//   "Terminated"="text\0"          the same with its stored terminating null
//   "Expand"=str(2):"%HOME%/x"     another string type, by number
//   "Raw"=hex(3):01,02,ff          any other type and size
//   @="default value"
//
// Every key has its own line, so empty keys survive. Strings are UTF-8 with
// the escapes \\ \" \0 \n \r \t and \uXXXX (one UTF-16 unit). Key names are
// written as they are and may not hold control characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace win32::regtext {

struct Value {
  std::u16string name;  // empty: the key's default value
  DWORD type = 0;
  std::vector<BYTE> data;  // string types hold UTF-16 units, little-endian
};

struct Section {
  int hive = 0;                      // kMachine or kUser
  std::vector<std::u16string> path;  // key names below the hive
  std::vector<Value> values;
};

constexpr int kMachine = 0;
constexpr int kUser = 1;

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
QOR_PLATFORM_API const char* HiveName(int hive);
// The hive of a root name (also "HKLM", "HKCU"); -1 when unknown.
QOR_PLATFORM_API int HiveFromName(std::string_view name);

// Parses text; on failure `error` names the line and what is wrong with it.
QOR_PLATFORM_API bool Parse(std::string_view text, std::vector<Section>& sections, std::string& error);
// One section as text: its key line and its value lines.
QOR_PLATFORM_API std::string Format(const Section& section);

// A string as a quoted text with escapes, and back.
QOR_PLATFORM_API std::string Quote(std::u16string_view text);
QOR_PLATFORM_API std::string Utf8(std::u16string_view text);
// The value's data as it appears after "=".
QOR_PLATFORM_API std::string FormatData(const Value& value);

// The UTF-16 units of string data (little-endian byte pairs), and back.
QOR_PLATFORM_API std::u16string UnitsOf(const std::vector<BYTE>& data);
QOR_PLATFORM_API std::vector<BYTE> BytesOf(std::u16string_view s);

}  // namespace win32::regtext
