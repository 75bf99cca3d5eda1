// A restart round trip of what a program keeps: the first run changes every kept setting through
// the windows as a user does and closes the program; the second run starts it again, checks that
// the windows show each value and closes it; after each run the program's file must hold every
// value under its key.
//
// A program's test gives a table of kept settings. Each row names its key ("Section/Key" of an INI
// file, or the name of another file the program keeps), the run-script steps that change it (run
// 1), the steps that open the window showing it and expect the value there (run 2), and what the
// file holds: the value under the key, or for another file a piece of its content. Rows run in
// table order, so a row may open a window that the next rows use. Keys the program writes but
// never reads, or takes from the board, are listed apart with the reason; the file must still
// hold them. A round trip of every kept setting says so (CoverEveryKey): then every key the file
// holds has a row or stands in that list (each member of a family by its own name; an entry
// ending in "*" covers the keys it begins, where one reason holds for them all), and a key
// written with neither fails the round trip. A row whose key stands in the known-faults list is left out of both runs (the list
// says where the fault is being mended).
//
// A failure names the key and the step (which names the control): a value the window does not
// show after the restart fails the second run at that step; a value missing from the file or
// different there is reported for each key.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace qortest {

struct KeptSetting {
  std::string key;      // "Section/Key", or the name of a file in the configuration folder
  std::string change;   // run-script steps of the first run, one a line
  std::string shows;    // run-script steps of the second run, one a line
  std::string holds;    // the value under the key; for a file, a piece of its content
};

// A key that no user change round-trips, and why.
struct NotKept {
  std::string key;  // "Section/Key"
  std::string reason;
};

// Keys whose round trip fails for a fault being mended elsewhere: key -> where it is mended.
using KnownFaults = std::map<std::string, std::string>;

// The keys ("Section/Key") of an INI text with their values, in order.
inline std::vector<std::pair<std::string, std::string>> IniEntries(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    if (eq != std::string::npos && eq > 0 && line[0] != ';' && line[0] != '#')
      out.emplace_back(current + "/" + line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// The value of `key` ("Section/Key") in the INI text, or nothing when it is not there.
inline std::optional<std::string> IniValue(const std::string& text, const std::string& key) {
  for (const auto& [k, value] : IniEntries(text))
    if (k == key) return value;
  return std::nullopt;
}

class RoundTrip {
 public:
  RoundTrip(std::vector<KeptSetting> rows, std::vector<NotKept> notKept, KnownFaults knownFaults)
      : rows_(std::move(rows)), notKept_(std::move(notKept)), faults_(std::move(knownFaults)) {}

  // Every key the file holds must have a row or a reason.
  void CoverEveryKey() { everyKey_ = true; }

  // Steps that end each run before the close (after every row's steps): where a state that
  // several rows pass through must be left the same at the end of both runs.
  void SetClosingSteps(std::string change, std::string shows) {
    closingChange_ = std::move(change);
    closingShows_ = std::move(shows);
  }

  // The script of run 1 (`second` false: the changes) or of run 2 (the checks), ended by the
  // closing steps (or `extraBeforeClose`) and a close.
  std::string Script(bool second, const std::string& extraBeforeClose = {}) {
    std::string& lines = second ? secondLines_ : firstLines_;
    std::vector<std::string>& owners = second ? secondOwners_ : firstOwners_;
    lines.clear();
    owners.assign(1, "");  // line numbers start at 1
    for (const KeptSetting& row : rows_) {
      if (faults_.count(row.key)) continue;
      std::istringstream steps(second ? row.shows : row.change);
      std::string step;
      while (std::getline(steps, step)) {
        lines += step + "\n";
        owners.push_back(row.key);
      }
    }
    std::istringstream extra(!extraBeforeClose.empty() ? extraBeforeClose : second ? closingShows_ : closingChange_);
    std::string step;
    while (std::getline(extra, step)) {
      lines += step + "\n";
      owners.push_back("(closing)");
    }
    lines += "close\n";
    owners.push_back("(closing)");
    return lines;
  }

  // What a failed run says, with the key whose step failed.
  std::string Explain(const std::string& stderrText, bool second) const {
    const std::vector<std::string>& owners = second ? secondOwners_ : firstOwners_;
    const std::string marker = "run script ";
    const auto at = stderrText.find(marker);
    if (at == std::string::npos) return stderrText;
    const auto colon = stderrText.find(':', at + marker.size());
    std::size_t line = 0;
    if (colon != std::string::npos) line = std::strtoul(stderrText.c_str() + colon + 1, nullptr, 10);
    const auto end = stderrText.find('\n', at);
    const std::string failure = stderrText.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string key = line < owners.size() ? owners[line] : "?";
    return std::string(second ? "after the restart, key " : "while changing it, key ") + key +
           (second ? " is not shown: " : ": ") + failure + "\n" + stderrText;
  }

  // Each key whose value the file `text` (the INI file) or the other files (read from `folder`)
  // do not hold, with what they hold.
  std::vector<std::string> FileMismatches(const std::string& text, const std::string& folder) const {
    std::vector<std::string> out;
    for (const KeptSetting& row : rows_) {
      if (faults_.count(row.key) || row.holds.empty()) continue;
      if (row.key.find('/') == std::string::npos) {
        const std::string content = ReadFile(folder + "/" + row.key);
        if (content.find(row.holds) == std::string::npos)
          out.push_back("file " + row.key + " does not hold \"" + row.holds + "\"");
        continue;
      }
      const std::optional<std::string> value = IniValue(text, row.key);
      if (!value)
        out.push_back("key " + row.key + " is not in the file (expected " + row.holds + ")");
      else if (*value != row.holds)
        out.push_back("key " + row.key + " holds " + *value + ", not " + row.holds);
    }
    for (const NotKept& key : notKept_)
      if (key.key.back() != '*' && !IniValue(text, key.key))
        out.push_back("key " + key.key + " (" + key.reason + ") is not written");
    if (everyKey_)
      for (const std::string& key : IniKeys(text))
        if (!Covered(key))
          out.push_back("key " + key + " is written, but no row of the round trip and no reason covers it");
    return out;
  }

  // The keys ("Section/Key") of an INI text, in order.
  static std::vector<std::string> IniKeys(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& [key, value] : IniEntries(text)) out.push_back(key);
    return out;
  }

  // Whether a row, a listed reason or a known fault covers the key.
  bool Covered(const std::string& key) const {
    for (const KeptSetting& row : rows_)
      if (row.key == key) return true;
    if (faults_.count(key)) return true;
    for (const NotKept& k : notKept_) {
      if (k.key == key) return true;
      if (!k.key.empty() && k.key.back() == '*' && key.rfind(k.key.substr(0, k.key.size() - 1), 0) == 0) return true;
    }
    return false;
  }

  // The rows left out for known faults, for the test's log.
  std::string LeftOut() const {
    std::string out;
    for (const KeptSetting& row : rows_)
      if (auto f = faults_.find(row.key); f != faults_.end()) out += "  " + row.key + ": known fault, " + f->second + "\n";
    for (const NotKept& key : notKept_) out += "  " + key.key + ": " + key.reason + "\n";
    return out;
  }

 private:
  std::vector<KeptSetting> rows_;
  std::vector<NotKept> notKept_;
  KnownFaults faults_;
  bool everyKey_ = false;
  std::string closingChange_, closingShows_;
  std::string firstLines_, secondLines_;
  std::vector<std::string> firstOwners_, secondOwners_;
};

// A program suite that runs round trips: two runs of the program on the test's own configuration
// folder.
class RoundTripSuite : public ProgramSuite {
 protected:
  // Runs the round trip of `trip` with `argv`; `configFile` is the program's INI file in the
  // configuration folder. `start` starts the program with a script (the suite's own start,
  // with its environment).
  template <typename StartFn>
  void RunRoundTrip(RoundTrip& trip, const std::string& configFile, StartFn start,
                    std::chrono::seconds limit = std::chrono::seconds(120)) {
    const std::string folder = std::filesystem::path(configFile).parent_path().string();
    if (const std::string left = trip.LeftOut(); !left.empty()) std::cout << "left out of the round trip:\n" << left;
    for (bool second : {false, true}) {
      SCOPED_TRACE(second ? "run 2 (after the restart)" : "run 1 (the changes)");
      start(trip.Script(second), second ? "second" : "first");
      const int status = Wait(limit);
      std::filesystem::copy_file(dir_ + "/stderr.txt", dir_ + (second ? "/second" : "/first") + ".stderr",
                                 std::filesystem::copy_options::overwrite_existing);
      EXPECT_EQ(status, 0) << trip.Explain(Stderr(), second);
      for (const std::string& m : trip.FileMismatches(ReadFile(configFile), folder)) ADD_FAILURE() << m;
      if (status != 0 && !second) return;
    }
  }
};

}  // namespace qortest
