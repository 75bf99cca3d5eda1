// The optional call log of the simulated boards: one line per driver call,
// appended to a file, so that tests see what a program asked of a board; and
// its reader, which gives tests the calls as records instead of free text.
//
// A line: <driver>#<device> <Call>(<arguments>)[ <key>=<value>...] -> 0x<result>
//   QSB-DIO8A#1 Init(QorInitPort, op=1 address=0 value=0x00000008) -> 0x00000000
//   QSB-1614U#2 GetData() block=0 frames=2048 channels=0,15 hash=... -> 0x00000000
// read as {driver "QSB-DIO8A", device 1, call "Init", args {"QorInitPort"},
// fields {op 1, address 0, value 0x00000008}, result 0}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simboard {

// Appends `line` and a line feed to the file at `path` (nothing when the path
// is empty). Each line is written with one append, so the lines of several
// threads and processes do not mix.
void AppendLogLine(const std::string& path, std::string_view line);

// FNV-1a 64 of the samples' bytes in little-endian order: the block hash of
// the call log.
std::uint64_t HashSamples(const std::int16_t* samples, std::size_t count);

// "%016llx" of a hash.
std::string HashText(std::uint64_t hash);

// One call of the log.
struct CallRecord {
  std::string driver;                         // the driver's registry name
  int device = 0;                             // the device object's number within its process
  std::string call;                           // "Connect", "Init", "Get", "GetData", ...
  std::vector<std::string> args;              // arguments that are not key=value
  std::map<std::string, std::string> fields;  // key=value arguments and the words after the call
  std::uint32_t result = 0;
  std::string line;                           // the line as written

  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  // A field's text; empty when missing.
  std::string Field(const std::string& key) const;
  // A field as a number (decimal, or hexadecimal after 0x); nothing when
  // missing or not a whole number.
  std::optional<std::uint64_t> Number(const std::string& key) const;
  // A field as a decimal fraction ("-4997.55859375"), whatever the locale.
  std::optional<double> Real(const std::string& key) const;
  // The first argument that is not key=value; empty when none.
  std::string Arg(std::size_t index = 0) const { return index < args.size() ? args[index] : std::string(); }
};

// Reads one line; nothing when it is not a call line.
std::optional<CallRecord> ParseCallLine(std::string_view line);
// Every call of the log file in order (an unreadable or missing file gives
// none; a line that is not a call line gives a record with an empty call and
// the line, so that a test sees it).
std::vector<CallRecord> ReadCallLog(const std::string& path);

}  // namespace simboard
