/*
 * Appends lines to a call log and reads such logs back as records. A line has the form
 * "driver#device call(arguments) key=value -> result"; ParseCallLine cuts it at these marks, and
 * the helpers sort its words into arguments and fields. Field values stay text until Number or
 * Real converts them. The sample hash condenses a block of samples into one short value that fits
 * on a line.
 */
#include "boards/SimCallLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

namespace simboard {

// The newline joins the text first, so a line normally goes out in a single write. O_APPEND puts
// each write at the file's current end, so several writers do not overwrite one another. An empty
// path turns logging off.
void AppendLogLine(const std::string& path, std::string_view line) {
  if (path.empty()) {
    return;
  }
  std::string text(line);
  text.push_back('\n');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    return;  // a log that cannot be written must not change the board's answers
  }
  const char* p = text.data();
  std::size_t left = text.size();
  // A write may take only part of the text, so the rest is sent again; an error drops what
  // remains.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::uint64_t HashSamples(const std::int16_t* samples, std::size_t count) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < count; ++i) {
    // Each sample is fed in low byte first by shifting, so the hash does not depend on the
    // machine's byte order.
    const auto v = static_cast<std::uint16_t>(samples[i]);
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}) {
      h ^= byte;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

// Padded to 16 digits, so hashes have equal length: 255 gives "00000000000000ff".
std::string HashText(std::uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

// Splits at `separator` outside parentheses.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // Splitting "a,f(b,c),d" at commas gives "a", "f(b,c)" and "d". Empty parts are kept, and empty
  // text gives one empty part. The parts are views, so the text must outlive them.
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && depth > 0) --depth;
    if (text[i] == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A carriage return is removed only at the end, where a line with Windows endings leaves one.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// key=value words go to the fields, other words to the arguments.
void TakeWords(std::string_view text, CallRecord& record, bool argumentsAllowed) {
  for (std::string_view word : Split(text, ' ')) {
    word = Trim(word);
    if (word.empty()) continue;
    const std::size_t eq = word.find('=');
    // Only the first equals sign divides the word, so a value may contain more of them. A word
    // that starts with one has no key and counts as an argument. A repeated key keeps its last
    // value.
    if (eq != std::string_view::npos && eq > 0) {
      record.fields[std::string(word.substr(0, eq))] = std::string(word.substr(eq + 1));
    } else if (argumentsAllowed) {
      record.args.emplace_back(word);
    }
  }
}

// The whole text must be a number: "0x1F" gives 31, while "12a", "-1", empty text and values
// beyond 64 bits give nothing.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// A missing key and an empty value look the same here; look in fields to tell them apart.
std::string CallRecord::Field(const std::string& key) const {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

std::optional<std::uint64_t> CallRecord::Number(const std::string& key) const {
  const auto it = fields.find(key);
  if (it == fields.end()) return std::nullopt;
  return ParseNumber(it->second);
}

// from_chars ignores the process locale, so the decimal separator is always a point. Trailing
// characters make the value invalid.
std::optional<double> CallRecord::Real(const std::string& key) const {
  const auto it = fields.find(key);
  if (it == fields.end() || it->second.empty()) return std::nullopt;
  double value = 0;
  const char* end = it->second.data() + it->second.size();
  const auto [stop, ec] = std::from_chars(it->second.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<CallRecord> ParseCallLine(std::string_view line) {
  line = Trim(line);
  CallRecord record;
  record.line = std::string(line);
  // The last arrow is taken, so one inside an argument does no harm. In "sim#2 Start(4) rate=5 ->
  // 0x0" the driver is "sim", the device 2, the call "Start", the argument "4" and the result 0.
  const std::size_t arrow = line.rfind(" -> ");
  const std::size_t hash = line.find('#');
  const std::size_t space = line.find(' ');
  if (arrow == std::string_view::npos || hash == std::string_view::npos || space == std::string_view::npos ||
      hash > space) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> result = ParseNumber(line.substr(arrow + 4));
  const std::optional<std::uint64_t> device = ParseNumber(line.substr(hash + 1, space - hash - 1));
  if (!result || *result > 0xFFFFFFFFu || !device) return std::nullopt;
  record.driver = std::string(line.substr(0, hash));
  record.device = static_cast<int>(*device);
  record.result = static_cast<std::uint32_t>(*result);

  const std::string_view body = line.substr(space + 1, arrow - space - 1);
  const std::size_t open = body.find('(');
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  // Counts nesting to find the bracket that closes the call: in "Set(f(1),2) x=3" it is the one
  // after the 2.
  int depth = 0;
  std::size_t close = std::string_view::npos;
  for (std::size_t i = open; i < body.size(); ++i) {
    if (body[i] == '(') ++depth;
    if (body[i] == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return std::nullopt;
  record.call = std::string(body.substr(0, open));
  for (std::string_view argument : Split(body.substr(open + 1, close - open - 1), ',')) {
    argument = Trim(argument);
    if (!argument.empty()) TakeWords(argument, record, true);
  }
  // After the closing bracket only key=value words are kept; bare words are dropped.
  TakeWords(body.substr(close + 1), record, false);
  return record;
}

std::vector<CallRecord> ReadCallLog(const std::string& path) {
  std::vector<CallRecord> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (Trim(line).empty()) continue;
    std::optional<CallRecord> record = ParseCallLine(line);
    // A line that cannot be parsed still gets a record holding just its text, so the records match
    // the log's nonblank lines in number and order.
    if (!record) {
      record.emplace();
      record->line = line;
    }
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace simboard
