/*
 * Converts registry keys and values between their in-memory form, where value data is raw
 * little-endian bytes, and the line-based UTF-8 text of a hive file. Format writes a section as a
 * bracketed key line followed by one name=data line per value, and Parse reads such lines back,
 * stopping at the first bad one with its line number. FormatData and ParseData must agree on the
 * data forms, and Quote and Unquote on the escapes, or stored values stop surviving a save and a
 * load. The functions keep no state between calls.
 */
#include "platform/win32/WinRegistryText.h"

#include <charconv>
#include <cstdio>

#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

namespace win32::regtext {

// Joins byte pairs low byte first, so 41 00 becomes U+0041. An odd last byte has no partner and is
// dropped, which is why FormatData checks for an even size before calling this.
std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string s(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return s;
}

// The inverse of UnitsOf: two bytes per unit, low byte first whatever the byte order of the
// machine. No terminating null is added, so the size is exactly twice the number of units.
std::vector<BYTE> BytesOf(std::u16string_view s) {
  std::vector<BYTE> data(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    data[2 * i] = static_cast<BYTE>(s[i] & 0xFF);
    data[2 * i + 1] = static_cast<BYTE>(s[i] >> 8);
  }
  return data;
}

namespace {

// Picks the shortest UTF-8 form by range. U+20AC falls in the three-byte range: 0x20AC >> 12 is 2,
// giving E2, and the two lower groups of six bits give 82 and AC. Surrogates are not filtered
// here, so callers must deal with them first.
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

// Walks UTF-16 units, giving code points and lone surrogates (as themselves).
template <class F>
void ForEachCodePoint(std::u16string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Ten bits come from each half. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The extra ++i skips the low half, which would otherwise be reported again as a lone
      // surrogate.
      f(static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00)), false);
      ++i;
    } else {
      f(static_cast<char32_t>(c), c >= 0xD800 && c < 0xE000);
    }
  }
}

void AppendHex4(std::string& out, unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", v & 0xFFFFu);
  out += buf;
}

// Decodes one UTF-8 sequence at text[pos]; false when it is not valid.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  if (b0 < 0x80) {
    c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    c = b0 & 0x1F;
    extra = 1;
  } else if ((b0 & 0xF0) == 0xE0) {
    c = b0 & 0x0F;
    extra = 2;
  } else if ((b0 & 0xF8) == 0xF0) {
    c = b0 & 0x07;
    extra = 3;
  } else {
    return false;
  }
  // With no continuation bytes this passes for any valid pos; otherwise it keeps the loop below
  // from reading past the end of a cut-off sequence.
  if (pos + static_cast<std::size_t>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  pos += static_cast<std::size_t>(extra) + 1;
  return true;
}

// Splits code points above the basic plane: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
// 0x3D give D83D and lower ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the quote.
bool Unquote(std::string_view text, std::size_t& pos, std::u16string& out, std::string& error) {
  out.clear();
  if (pos >= text.size() || text[pos] != '"') {
    error = "a quoted text was expected";
    return false;
  }
  ++pos;
  while (pos < text.size()) {
    const char ch = text[pos];
    if (ch == '"') {
      ++pos;
      return true;
    }
    if (ch == '\\') {
      // A backslash as the last character leads to the missing-quote error below, since no closing
      // quote can follow it.
      if (pos + 1 >= text.size()) break;
      const char e = text[pos + 1];
      pos += 2;
      switch (e) {
        case '\\': out += u'\\'; break;
        case '"': out += u'"'; break;
        case '0': out += u'\0'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = pos < text.size() ? HexDigit(text[pos]) : -1;
            if (d < 0) {
              error = "\\u needs four hexadecimal digits";
              return false;
            }
            v = v * 16 + static_cast<unsigned>(d);
            ++pos;
          }
          // Appends the unit unchecked, so a lone surrogate written by Quote comes back exactly,
          // and two escapes in a row can form a pair.
          out += static_cast<char16_t>(v);
          break;
        }
        default:
          error = std::string("unknown escape \\") + e;
          return false;
      }
      continue;
    }
    char32_t c = 0;
    if (!DecodeUtf8(text, pos, c)) {
      error = "the text is not valid UTF-8";
      return false;
    }
    AppendUtf16(out, c);
  }
  error = "the quoted text has no closing quote";
  return false;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

bool ParseNumber(std::string_view text, int base, unsigned long long& v) {
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The whole text must be consumed, so "12x" fails, as does a number too large for 64 bits.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The carriage return is stripped at the end only, which lets files with CRLF line ends parse like
// those with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The prefix decides both type and layout: a bare quoted text is REG_SZ, dword: is four bytes, and
// str(n): and hex(n): carry the type number themselves. On failure value may be partly filled.
bool ParseData(std::string_view text, Value& value, std::string& error) {
  std::size_t pos = 0;
  if (!text.empty() && text.front() == '"') {
    std::u16string s;
    if (!Unquote(text, pos, s, error)) return false;
    if (!Trim(text.substr(pos)).empty()) {
      error = "unexpected text after the closing quote";
      return false;
    }
    value.type = REG_SZ;
    value.data = BytesOf(s);
    return true;
  }
  if (text.rfind("dword:", 0) == 0) {
    unsigned long long v = 0;
    // 14 is the six characters of "dword:" plus exactly eight digits, so the number always fits in
    // 32 bits.
    if (text.size() != 14 || !ParseNumber(text.substr(6), 16, v)) {
      error = "dword: needs eight hexadecimal digits";
      return false;
    }
    value.type = REG_DWORD;
    // Stored low byte first, matching FormatData: dword:0000002a becomes 2A 00 00 00.
    value.data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                  static_cast<BYTE>(v >> 24)};
    return true;
  }
  const bool isStr = text.rfind("str(", 0) == 0;
  const bool isHex = text.rfind("hex(", 0) == 0;
  if (!isStr && !isHex) {
    error = "unknown value data (expected \"text\", dword:, str(type): or hex(type):)";
    return false;
  }
  // The prefix takes the first four characters, so the type number lies between index 4 and this
  // match. An empty number, as in "hex():", is refused by ParseNumber.
  const std::size_t close = text.find("):");
  unsigned long long type = 0;
  if (close == std::string_view::npos || !ParseNumber(text.substr(4, close - 4), 10, type) || type > 0xFFFFFFFFull) {
    error = "the value type must be a decimal number in parentheses";
    return false;
  }
  value.type = static_cast<DWORD>(type);
  std::string_view rest = text.substr(close + 2);
  if (isStr) {
    std::u16string s;
    pos = 0;
    if (!Unquote(rest, pos, s, error)) return false;
    if (!Trim(rest.substr(pos)).empty()) {
      error = "unexpected text after the closing quote";
      return false;
    }
    value.data = BytesOf(s);
    return true;
  }
  // Nothing after the colon is valid and gives a value with zero bytes, the form FormatData writes
  // for empty data of a non-string type.
  value.data.clear();
  rest = Trim(rest);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view byte = Trim(rest.substr(0, comma));
    unsigned long long v = 0;
    if (byte.size() != 2 || !ParseNumber(byte, 16, v)) {
      error = "hex() data must be two-digit hexadecimal bytes separated by commas";
      return false;
    }
    value.data.push_back(static_cast<BYTE>(v));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return true;
}

}  // namespace

const char* HiveName(int hive) { return hive == kUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// Accepts the long and short names in either case, while HiveName writes the long one, so a short
// name becomes long when the section is written again. -1 means the name is not a kept hive.
int HiveFromName(std::string_view name) {
  if (EqualsNoCase(name, "HKEY_LOCAL_MACHINE") || EqualsNoCase(name, "HKLM")) return kMachine;
  if (EqualsNoCase(name, "HKEY_CURRENT_USER") || EqualsNoCase(name, "HKCU")) return kUser;
  return -1;
}

// A lone surrogate has no UTF-8 form and becomes U+FFFD, so such text cannot be turned back into
// the original. Quote escapes it instead and loses nothing.
std::string Utf8(std::u16string_view text) {
  std::string out;
  ForEachCodePoint(text, [&](char32_t c, bool lone) { AppendUtf8(out, lone ? U'\uFFFD' : c); });
  return out;
}

std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  ForEachCodePoint(text, [&](char32_t c, bool lone) {
    switch (c) {
      case U'\\': out += "\\\\"; return;
      case U'"': out += "\\\""; return;
      case 0: out += "\\0"; return;
      case U'\n': out += "\\n"; return;
      case U'\r': out += "\\r"; return;
      case U'\t': out += "\\t"; return;
      default: break;
    }
    if (lone || c < 0x20 || c == 0x7F) {
      AppendHex4(out, static_cast<unsigned>(c));
    } else {
      AppendUtf8(out, c);
    }
  });
  out += '"';
  return out;
}

// Chooses the most readable form that still restores every byte. A REG_SZ holding 61 00 00 00 is
// written as "a\0", keeping its stored null visible. Data that does not fit its type, such as a
// string of odd size or a REG_DWORD of three bytes, falls through to hex(n): with the type kept.
std::string FormatData(const Value& value) {
  if (IsStringType(value.type) && value.data.size() % 2 == 0) {
    const std::string quoted = Quote(UnitsOf(value.data));
    if (value.type == REG_SZ) return quoted;
    return "str(" + std::to_string(value.type) + "):" + quoted;
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const DWORD v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                    (static_cast<DWORD>(value.data[3]) << 24);
    char buf[24];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return buf;
  }
  std::string out = "hex(" + std::to_string(value.type) + "):";
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", value.data[i]);
    if (i > 0) out += ',';
    out += buf;
  }
  return out;
}

std::string Format(const Section& section) {
  std::string out = "[";
  out += HiveName(section.hive);
  for (const auto& name : section.path) {
    out += '\\';
    out += Utf8(name);
  }
  out += "]\n";
  for (const auto& v : section.values) {
    // The unnamed value is written as a bare @, which Parse reads back as an empty name.
    out += v.name.empty() ? std::string("@") : Quote(v.name);
    out += '=';
    out += FormatData(v);
    out += '\n';
  }
  return out;
}

// Clears sections first; after a failure it still holds the sections read before the bad line, so
// callers must check the result before using it. A key that appears twice gives two sections,
// which are not merged here.
bool Parse(std::string_view text, std::vector<Section>& sections, std::string& error) {
  sections.clear();
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // Skip a byte-order mark.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    // Moved on before any check, so every continue below goes to the next line.
    start = end + 1;
    ++lineNumber;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // The size check refuses "[]", which has no hive name.
      if (line.back() != ']' || line.size() < 3) return fail("a key line must end with ']'");
      const std::string_view path = line.substr(1, line.size() - 2);
      Section section;
      std::size_t p = 0;
      bool first = true;
      // The loop runs once more when p equals the size, so a trailing separator yields an empty
      // part. After the last part p is size + 1, which ends it. The first part must name the hive;
      // later empty parts are skipped, so doubled separators do no harm.
      while (p <= path.size()) {
        std::size_t q = path.find('\\', p);
        if (q == std::string_view::npos) q = path.size();
        const std::string_view part = path.substr(p, q - p);
        p = q + 1;
        if (first) {
          section.hive = HiveFromName(part);
          if (section.hive < 0) {
            return fail("the key must start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER");
          }
          first = false;
          continue;
        }
        if (part.empty()) continue;
        std::u16string name;
        for (std::size_t k = 0; k < part.size();) {
          char32_t c = 0;
          if (!DecodeUtf8(part, k, c)) return fail("the key name is not valid UTF-8");
          AppendUtf16(name, c);
        }
        section.path.push_back(std::move(name));
      }
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) return fail("a value comes before any key line");
    Value value;
    std::size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else {
      std::string why;
      if (!Unquote(line, pos, value.name, why)) return fail("value name: " + why);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return fail("'=' expected after the value name");
    // The value belongs to the most recent key line, whose section is the last in the list.
    std::string why;
    if (!ParseData(Trim(line.substr(pos + 1)), value, why)) return fail(why);
    auto& values = sections.back().values;
    bool replaced = false;
    for (auto& existing : values) {
      // A repeated name, compared without case, keeps the place and spelling of its first line but
      // takes the type and data of the later one. Names therefore stay unique within a section and
      // keep their order.
      if (EqualsNoCase(existing.name, value.name)) {
        existing.type = value.type;
        existing.data = std::move(value.data);
        replaced = true;
        break;
      }
    }
    if (!replaced) values.push_back(std::move(value));
  }
  return true;
}

}  // namespace win32::regtext
