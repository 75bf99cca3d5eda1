/*
 * Turns the text of the control file into a ControlSettings value. LoadControl reads the file and
 * hands its text to ParseControl, which cuts it into key and value pairs and sorts them into plain
 * ones and ones meant for this driver. Apply then checks and stores one pair at a time, the plain
 * pairs first, so that the driver's own pairs overwrite them. ApplySignal is used later, on the
 * finished settings, to lay the channel values over a board's default signals. No state is kept
 * between calls.
 */
#include "boards/SimControl.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace simboard {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale; other bytes pass
// through.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::optional<bool> ParseBool(std::string_view v) {
  const std::string l = Lower(v);
  if (l == "1" || l == "yes" || l == "true" || l == "on") {
    return true;
  }
  if (l == "0" || l == "no" || l == "false" || l == "off") {
    return false;
  }
  return std::nullopt;
}

// The whole text must be one number: "0x10" gives 16 for an integer type, while "10ms", an empty
// text, a value too large for T or a minus sign with an unsigned T gives nothing. Hexadecimal is
// for integers only. A double may come back as infinity or NaN, so the callers check the range
// themselves.
template <typename T>
std::optional<T> ParseNumber(std::string_view v) {
  T out{};
  int base = 10;
  if constexpr (std::is_integral_v<T>) {
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      v.remove_prefix(2);
      base = 16;
    }
  }
  std::from_chars_result r;
  if constexpr (std::is_integral_v<T>) {
    r = std::from_chars(v.data(), v.data() + v.size(), out, base);
  } else {
    r = std::from_chars(v.data(), v.data() + v.size(), out);
  }
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty()) {
    return std::nullopt;
  }
  return out;
}

// Names are compared after Lower, so the entries must be in lower case. A name missing here is
// refused by the fail key even if the device asks for it.
const std::set<std::string> kFailNames = {"connect", "init",  "start", "getdata", "baselist",
                                          "wait",    "trial", "apply", "read",    "write"};
// Keep in step with the names in ApplySignal: a field listed here alone would be accepted and then
// change nothing.
const std::set<std::string> kSignalFields = {"amplitude", "frequency", "phase", "harmonic2",
                                             "harmonic3", "noise",     "dc"};

// Applies one key; false when the key or the value is not understood.
bool Apply(ControlSettings& s, const std::string& key, std::string_view value, std::string& why) {
  // Must come before the general present branch, where ParseBool would refuse a text with '@'.
  // "0@5" sets unplugAt to 5 and leaves present as it is.
  if (key == "present" && value.find('@') != std::string_view::npos) {
    const auto at = ParseNumber<std::uint64_t>(Trim(value.substr(value.find('@') + 1)));
    if (Trim(value.substr(0, value.find('@'))) != "0" || !at) {
      why = "expected 0@<block>";
      return false;
    }
    s.unplugAt = *at;
    return true;
  }
  if (key == "present" || key == "power") {
    const bool undefined = Lower(value) == "undefined";
    // "undefined" counts as true for the plain flag, so the board still works and only the query
    // is affected. A later 0 or 1 clears the undefined flag again.
    const auto b = undefined ? std::optional<bool>(true) : ParseBool(value);
    if (!b) {
      why = "expected 0, 1 or undefined";
      return false;
    }
    (key == "present" ? s.present : s.power) = *b;
    (key == "present" ? s.presenceUndefined : s.powerUndefined) = undefined;
    return true;
  }
  if (key == "synthesizer") {
    const auto b = ParseBool(value);
    if (!b) {
      why = "expected 0 or 1";
      return false;
    }
    s.noSynthesizer = !*b;
    return true;
  }
  if (key == "frequencies") {
    const std::string l = Lower(value);
    if (l != "normal" && l != "empty") {
      why = "expected normal or empty";
      return false;
    }
    s.emptyFrequencies = (l == "empty");
    return true;
  }
  if (key == "maxfrequency" || key == "transfertime") {
    const auto d = ParseNumber<double>(value);
    // The negated comparison also refuses NaN, which a plain `<= 0` test would let through.
    if (!d || !(*d > 0.0) || !std::isfinite(*d) || (key == "transfertime" && *d > 600000.0)) {
      why = "expected a positive number";
      return false;
    }
    if (key == "maxfrequency") {
      s.maxFrequency = *d;
    } else {
      s.transferMs = *d;
    }
    return true;
  }
  if (key == "trigger") {
    const std::string l = Lower(value);
    // Tested before the plain words because the text goes on after '@'; 6 is the length of
    // "never@", so "never@3" gives block 3.
    if (l.rfind("never@", 0) == 0) {
      const auto at = ParseNumber<std::uint64_t>(std::string_view(l).substr(6));
      if (!at) {
        why = "expected never@<block>";
        return false;
      }
      s.triggerNeverAt = *at;
      return true;
    }
    if (l == "fire") {
      s.triggerFired = true;
      return true;
    }
    if (l != "never" && l != "normal") {
      why = "expected normal, never, never@<block> or fire";
      return false;
    }
    // "normal" clears a "never" set by an earlier line, which lets a driver's own line undo the
    // plain one.
    s.triggerNever = (l == "never");
    return true;
  }
  if (key == "fail") {
    // Plain names are collected first and replace the whole set at the end, so an unknown name
    // leaves the old set in place and an empty value clears it. "init, getdata@4" gives failures
    // {init} and failAt {getdata: 4}.
    std::set<std::string> names;
    std::string item;
    std::stringstream list{std::string(value)};
    while (std::getline(list, item, ',')) {
      std::string name = Lower(Trim(item));
      if (name.empty()) {
        continue;
      }
      if (const auto at = name.find('@'); at != std::string::npos) {
        const auto block = ParseNumber<std::uint64_t>(std::string_view(name).substr(at + 1));
        name.resize(at);
        if (!block || (name != "getdata" && name != "wait")) {
          why = "expected getdata@<block> or wait@<block>";
          return false;
        }
        s.failAt[name] = *block;
        continue;
      }
      if (kFailNames.count(name) == 0) {
        why = "unknown call '" + name + "'";
        return false;
      }
      names.insert(name);
    }
    s.failures = std::move(names);
    return true;
  }
  if (key == "texts") {
    const std::string l = Lower(value);
    if (l == "normal") {
      s.texts = TextMode::Normal;
    } else if (l == "empty") {
      s.texts = TextMode::Empty;
    } else if (l == "fail") {
      s.texts = TextMode::Fail;
    } else if (l == "null") {
      s.texts = TextMode::Null;
    } else {
      why = "expected normal, empty, fail or null";
      return false;
    }
    return true;
  }
  if (key == "serial") {
    if (Lower(value) == "fail") {
      s.serialFails = true;
      // Number and failure exclude each other: setting one clears the other, so the last line
      // decides.
      s.serial.reset();
      return true;
    }
    const auto n = ParseNumber<std::uint32_t>(value);
    if (!n) {
      why = "expected a number or fail";
      return false;
    }
    s.serialFails = false;
    s.serial = *n;
    return true;
  }
  if (key == "timescale") {
    const auto d = ParseNumber<double>(value);
    // Unlike the rates, 0 is accepted: it makes the block time that SimDevice::Start computes
    // zero.
    if (!d || !(*d >= 0.0) || *d > 1e6) {
      why = "expected a factor of 0 or more";
      return false;
    }
    s.timeScale = *d;
    return true;
  }
  if (key == "channels") {
    const auto n = ParseNumber<std::uint64_t>(value);
    // The limit here is general; SimDevice::ChannelCount lowers the value further to what the
    // board has.
    if (!n || *n < 1 || *n > 32) {
      why = "expected a channel count of 1 to 32";
      return false;
    }
    s.channels = static_cast<unsigned>(*n);
    return true;
  }
  if (key == "getdata.error" || key == "short" || key == "ring") {
    const auto n = ParseNumber<std::uint64_t>(value);
    // A block number may use all 64 bits, but the other two values are stored in 32 bits and would
    // be cut without this limit.
    if (!n || (key != "short" && *n > 0xFFFFFFFFu)) {
      why = "expected a number";
      return false;
    }
    if (key == "getdata.error") s.getDataError = static_cast<std::uint32_t>(*n);
    if (key == "short") s.shortBlock = *n;
    if (key == "ring") s.ring = static_cast<std::uint32_t>(*n);
    return true;
  }
  if (key == "pattern") {
    const auto b = ParseBool(value);
    if (!b) {
      why = "expected 0 or 1";
      return false;
    }
    s.pattern = *b;
    return true;
  }
  if (key == "extclock" || key == "initrate") {
    const auto d = ParseNumber<double>(value);
    if (!d || !(*d > 0.0) || *d > 1e10) {
      why = "expected a rate in Hz";
      return false;
    }
    (key == "extclock" ? s.externalClock : s.pinnedRate) = *d;
    return true;
  }
  if (key == "calllog") {
    // The value keeps its case, since ParseControl lowers the key only. An empty value turns the
    // log off, for instance for one driver.
    s.callLog = std::string(value);
    return true;
  }
  if (key == "seed") {
    const auto n = ParseNumber<std::uint64_t>(value);
    if (!n) {
      why = "expected a number";
      return false;
    }
    s.seed = *n;
    return true;
  }
  if (key == "debugflood") {
    // "0x100 50" is cut at the first blank into the kinds 0x100 and the rate 50. With no blank the
    // rate text is empty, ParseNumber gives nothing and the line is refused.
    const auto space = value.find_first_of(" \t");
    const auto kinds = ParseNumber<std::uint32_t>(value.substr(0, space));
    std::string_view rateText = space == std::string_view::npos ? std::string_view() : value.substr(space);
    while (!rateText.empty() && (rateText.front() == ' ' || rateText.front() == '\t')) rateText.remove_prefix(1);
    const auto rate = ParseNumber<double>(rateText);
    if (!kinds || !rate || !(*rate >= 0.0) || *rate > 1e6) {
      why = "expected the kinds and the messages a second";
      return false;
    }
    s.debugFloodKinds = *kinds;
    s.debugFloodRate = *rate;
    return true;
  }
  if (key == "loopback") {
    const auto b = ParseBool(value);
    if (!b) {
      why = "expected 0 or 1";
      return false;
    }
    s.loopback = *b;
    return true;
  }
  if (key.rfind("lines.", 0) == 0) {
    // 6 is the length of "lines."; "lines.3 = 0xF0" stores 240 under register 3.
    const auto reg = ParseNumber<std::uint32_t>(std::string_view(key).substr(6));
    const auto n = ParseNumber<std::uint32_t>(value);
    if (!reg || !n) {
      why = "expected lines.<register> = <number>";
      return false;
    }
    s.lines[*reg] = *n;
    return true;
  }
  if (key.rfind("channel.", 0) == 0) {
    // The search starts behind "channel.", which is 8 long. In "channel.2.dc" the dot is found at
    // 9, which leaves "2" as the channel and "dc" as the field.
    const auto dot = key.find('.', 8);
    if (dot == std::string::npos) {
      why = "expected channel.<n>.<field>";
      return false;
    }
    const std::string which = key.substr(8, dot - 8);
    const std::string field = key.substr(dot + 1);
    int channel = -1;
    if (which != "*") {
      const auto n = ParseNumber<unsigned>(which);
      if (!n || *n > 255) {
        why = "bad channel number";
        return false;
      }
      channel = static_cast<int>(*n);
    }
    if (kSignalFields.count(field) == 0) {
      why = "unknown signal field '" + field + "'";
      return false;
    }
    const auto d = ParseNumber<double>(value);
    if (!d || !std::isfinite(*d)) {
      why = "expected a number";
      return false;
    }
    // Values add up field by field, so lines for the same channel complete each other, and a
    // repeated field takes the last value.
    s.signal[channel][field] = *d;
    return true;
  }
  why = "unknown key";
  return false;
}

}  // namespace

// Works on its own copy of the base signals in two passes: first the values for all channels, then
// those of single channels. With amplitude 1 for '*' and 3 for channel 2, channel 2 ends at 3 and
// the others at 1. Fields the file does not name keep their base value.
std::vector<ChannelSignal> ControlSettings::ApplySignal(std::vector<ChannelSignal> base) const {
  auto put = [](ChannelSignal& c, const std::map<std::string, double>& fields) {
    for (const auto& [name, v] : fields) {
      if (name == "amplitude") c.amplitude = v;
      else if (name == "frequency") c.frequency = v;
      else if (name == "phase") c.phase = v;
      else if (name == "harmonic2") c.harmonic2 = v;
      else if (name == "harmonic3") c.harmonic3 = v;
      else if (name == "noise") c.noise = v;
      else if (name == "dc") c.dc = v;
    }
  };
  if (auto all = signal.find(-1); all != signal.end()) {
    for (ChannelSignal& c : base) {
      put(c, all->second);
    }
  }
  for (const auto& [channel, fields] : signal) {
    // Skips the -1 entry, already applied above, and channel numbers beyond the board, which Apply
    // accepts up to 255.
    if (channel >= 0 && static_cast<std::size_t>(channel) < base.size()) {
      put(base[channel], fields);
    }
  }
  return base;
}

// Sorting the lines into two lists first is what makes a driver's own key win wherever it stands
// in the file. Within one list the later line wins.
ControlSettings ParseControl(std::string_view text, std::string_view driverName, std::vector<std::string>* warnings) {
  struct Line {
    int number;
    std::string key;
    std::string value;
  };
  std::vector<Line> plain, scoped;
  const std::string prefix = Lower(driverName) + ".";
  int number = 0;
  std::size_t pos = 0;
  // With no line feed left, end becomes the text size and pos goes one past it, which ends the
  // loop; a last line without a line feed is still read.
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // The comment is cut before '=' is looked for, so a value, such as a log path, cannot contain
    // '#' or ';'.
    if (auto c = line.find_first_of("#;"); c != std::string_view::npos) {
      line = line.substr(0, c);
    }
    line = Trim(line);
    if (line.empty()) {
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      if (warnings) {
        warnings->push_back("line " + std::to_string(number) + ": no '='");
      }
      continue;
    }
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value(Trim(line.substr(eq + 1)));
    // Prefix and key are both in lower case here. Without a driver name the prefix would be a lone
    // full stop, so nothing counts as scoped then.
    if (!driverName.empty() && key.rfind(prefix, 0) == 0) {
      scoped.push_back({number, key.substr(prefix.size()), value});
    } else {
      plain.push_back({number, key, value});
    }
  }
  ControlSettings s;
  auto run = [&](const std::vector<Line>& lines, bool isScoped) {
    for (const Line& l : lines) {
      std::string why;
      // Apply stands first in the condition because it must run whether or not warnings are
      // wanted.
      if (!Apply(s, l.key, l.value, why) && warnings) {
        // Keys scoped to other drivers look unknown here; that is expected.
        if (isScoped || why != "unknown key" || l.key.find('.') == std::string::npos) {
          warnings->push_back("line " + std::to_string(l.number) + ": " + l.key + ": " + why);
        }
      }
    }
  };
  run(plain, false);
  run(scoped, true);
  return s;
}

ControlSettings LoadControl(std::string_view driverName) {
  const char* path = std::getenv("QOR_SIMBOARD_CONTROL");
  if (path == nullptr || *path == '\0') {
    return {};
  }
  // Binary mode leaves carriage returns in the text; Trim removes them at the line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {};
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  // No warning list is passed, so lines that cannot be used are dropped silently here.
  return ParseControl(buffer.str(), driverName);
}

}  // namespace simboard
