/*
 * Converts between the settings tree, INI text and typed values. ParseIni and RenderIni are
 * counterparts: the renderer refuses names and values that would break the line structure or that
 * the parser would take differently. The Parse functions trim their input, must consume all of it
 * and answer nullopt otherwise, which leaves the choice of a default to the caller. The Format
 * functions write the text that these read.
 */
#include "libs/settings/SettingsText.h"

#include <charconv>
#include <limits>

#include "platform/win32/WinReplace.h"

namespace qor::settings {

// Returns a view into the caller's text, so that text must outlive it. Text of spaces alone gives
// an empty view.
std::string_view TrimIni(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsIniSpace(text[begin])) ++begin;
  while (end > begin && IsIniSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string FormatInt(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters. No terminator is written, hence the
  // length from result.ptr.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatDouble(double value) {
  // The general form with 16 significant digits gives the digits, the
  // dropped trailing zeros and the "e+16" exponent form of "%.16g".
  char buffer[32];
  // Sixteen digits make 0.30000000000000004 come out as "0.3", so a value may read back as a close
  // neighbour. The longest form has 23 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
  return std::string(buffer, result.ptr);
}

namespace {

// Splits an optional sign off the trimmed text; from_chars takes no "+".
std::string_view Unsigned(std::string_view text, bool& negative) {
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return text;
}

// The largest double written with 16 significant digits lies just beyond the
// largest double; a number up to that text (which FormatDouble writes for the
// largest double and its neighbours) reads as the largest double.
bool ReadsAsLargestDouble(std::string_view digits) {
  // Worked out once from FormatDouble itself, so that the limit always agrees with what is
  // written.
  static const long double limit = [] {
    const std::string text = FormatDouble(std::numeric_limits<double>::max());
    long double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    return value;
  }();
  long double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // The test against 1 separates the two range errors: "1e-400" is too small for a double and is
  // refused here, while "1.797693134862316e+308" lies above the largest double but within the
  // limit.
  return result.ec == std::errc() && value > 1 && value <= limit;
}

}  // namespace

std::optional<std::int32_t> ParseInt(std::string_view text) {
  text = TrimIni(text);
  bool negative = false;
  const std::string_view digits = Unsigned(text, negative);
  // After the one sign a digit must follow, so "+-5" and a lone "-" are refused.
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // Checks for overflow of 64 bits and for leftover characters, so "12abc" is no number.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  if (negative) {
    // The negative range reaches one further: magnitude 2147483648 is valid only with a minus.
    // Negating in 64 bits keeps that case from overflowing.
    if (magnitude > 0x80000000ull) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimIni(text);
  bool negative = false;
  const std::string_view number = Unsigned(text, negative);
  // Digits or a point must come first: no "inf", "nan", no second sign.
  if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.')) return std::nullopt;
  const char* end = number.data() + number.size();
  double value = 0;
  const auto result = std::from_chars(number.data(), end, value, std::chars_format::general);
  // On a range error from_chars still moves past the whole number, so leftover text can be ruled
  // out before the error is looked at.
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range && ReadsAsLargestDouble(number)) {
    value = std::numeric_limits<double>::max();
  } else if (result.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<bool> ParseBool(std::string_view text) {
  text = TrimIni(text);
  // Only these exact lower-case spellings count; "True" or "yes" gives nullopt.
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

bool ParseIni(std::string_view text, Tree& out) {
  // The byte-order mark that some editors put at the start of UTF-8 text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Everything is built in a local tree and swapped in at the end, so a malformed line leaves out
  // unchanged.
  Tree local;
  Tree* section = nullptr;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimIni(text.substr(position, end - position));
    position = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A section without keys is dropped. It is the last child of local, because keys that follow
      // a header go into the section. Dropping it before the duplicate check lets "[a]" be
      // followed by another "[a]".
      if (section != nullptr && section->empty()) local.pop_back();
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return false;
      const std::string name(TrimIni(line.substr(1, close - 1)));
      // Sections and top-level keys share one set of names, so a key "a" followed by "[a]" is
      // refused as a duplicate.
      if (local.find(name) != local.not_found()) return false;
      section = &local.push_back(Tree::value_type(name, Tree()))->second;
      continue;
    }
    Tree& container = section != nullptr ? *section : local;
    // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::string key(TrimIni(line.substr(0, equals)));
    if (container.find(key) != container.not_found()) return false;
    container.push_back(Tree::value_type(key, Tree(std::string(TrimIni(line.substr(equals + 1))))));
  }
  if (section != nullptr && section->empty()) local.pop_back();
  out.swap(local);
  return true;
}

namespace {

// The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

bool HasOuterSpace(std::string_view text) {
  return !text.empty() && (IsIniSpace(text.front()) || IsIniSpace(text.back()));
}

// Refuses names that ParseIni would trim, split at the equals sign or take for a header or a
// comment.
bool KeyReadsBack(std::string_view name) {
  return !name.empty() && !HasLineBreakOrNul(name) && !HasOuterSpace(name) && name.find('=') == name.npos &&
         name[0] != '[' && name[0] != ';' && name[0] != '#';
}

// An empty name is allowed, since "[]" parses as a section named by the empty text.
bool SectionReadsBack(std::string_view name) {
  return !HasLineBreakOrNul(name) && !HasOuterSpace(name) && name.find(']') == name.npos;
}

bool AppendKey(std::string& out, const std::string& name, const Tree& key) {
  const std::string& value = key.data();
  if (!KeyReadsBack(name) || HasLineBreakOrNul(value)) return false;
  out.append(name).append(1, '=').append(value).append("\r\n");
  return true;
}

}  // namespace

bool RenderIni(const Tree& tree, std::string& out) {
  out.clear();
  if (!tree.data().empty()) return false;
  // Childless nodes are keys and go first, because after a header they would be read as part of
  // that section.
  for (const auto& [name, child] : tree) {
    if (child.empty() && !AppendKey(out, name, child)) return false;
  }
  for (const auto& [name, section] : tree) {
    if (section.empty()) continue;
    // INI text has no place for a section's own value, nor for a third level below, so both make
    // the whole rendering fail. After a failure out may hold partial text and must not be used.
    if (!section.data().empty() || !SectionReadsBack(name)) return false;
    out.append(1, '[').append(name).append("]\r\n");
    for (const auto& [keyName, key] : section) {
      if (!key.empty() || !AppendKey(out, keyName, key)) return false;
    }
  }
  // A reader skips one byte-order mark at the start: a first key whose name begins with one
  // keeps it when another stands before it.
  if (out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.insert(0, "\xEF\xBB\xBF");
  return true;
}

bool ReadWholeFile(const char* path, std::string& out) { return win32::ReadSmallFile(path, out); }

}  // namespace qor::settings
