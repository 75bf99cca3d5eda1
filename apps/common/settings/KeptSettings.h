// A program's own settings file that the settings library refused, or that
// it read without finding any of the program's settings in it, is never
// overwritten without a word: it is moved aside to "<file>.bad" (or
// "<file>.bad.2", ".bad.3", ... when that exists), and the program tells the
// user once which file it was, why it was refused and where it now lies, then
// goes on with its defaults and writes a fresh file when it closes. A file
// that cannot be moved aside (its folder refuses, or it is a named pipe or a
// device) is left as it is for the whole run: the program does not save its
// settings over it, and says so in the same box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kept {

// Why the settings library refused a file, as far as its lines show it.
enum class Fault {
  RepeatedKey,      // a key that came before in the same section
  NoEquals,         // a line that is neither a section, a comment nor "key=value"
  EmptyKey,         // a line that begins with "="
  RepeatedSection,  // a section name that came before
  UnclosedSection,  // "[" without "]"
  Unreadable,       // the file could not be read
  NoneOfOurs,       // read, it holds something but none of the program's settings
  Unknown,          // the lines look sound; the library refused it all the same
};

struct RefusedFile {
  std::string path;       // the file as the program looked for it
  std::string asidePath;  // where it now lies; empty when it could not be moved
  std::string moveError;  // why it could not be moved
  Fault fault = Fault::Unknown;
  int line = 0;           // the line of the fault, from 1; 0 when none is known
  std::string name;       // the repeated key or section; why it could not be read
  bool regular = true;    // a regular file (else a named pipe, a socket or a device)

  bool operator==(const RefusedFile&) const = default;
};

// The first fault of the INI text `text` by the settings library's reading
// rules; nothing when its lines are sound.
std::optional<RefusedFile> FindFault(const std::string& text);

// Moves the file at `path` to the first free name of "<path>.bad",
// "<path>.bad.2", "<path>.bad.3", ... without ever replacing a file; the name
// it took, or nothing (`error` says why).
std::optional<std::string> SetFileAside(const std::string& path, std::string& error);

// Whether the INI text holds a key of one of `sections`, as the settings
// library reads it (lines end with LF; a section is named by the text
// between "[" and the first "]").
bool HoldsKeyOf(std::string_view text, const std::vector<std::string>& sections);
// Whether the text holds anything besides blank lines and comments, with CR
// alone taken as a line end too.
bool HoldsSomething(std::string_view text);

// Called after the settings library's Load of the program's own file at
// `path`: when the load failed (`refused`) and the file exists, or when it
// was read and holds something but no key of the program's own `sections`,
// it is moved aside (a regular file) or left where it is (a named pipe, a
// socket or a device) and what the user must be told is returned. A missing
// file is a first start: nothing. Without `sections` a file that was read is
// never looked at.
std::optional<RefusedFile> SetAsideIfRefused(const std::string& path, bool refused,
                                             const std::vector<std::string>& sections = {});

// Whether the program saves its settings at its close after the start told
// `refused`: not over a file that stays where it was.
inline bool SavesAtClose(const RefusedFile& refused) { return !refused.asidePath.empty(); }
inline bool SavesAtClose(const std::optional<RefusedFile>& refused) { return !refused || SavesAtClose(*refused); }

// The text of the box that tells the user, in Russian or in English.
std::string RefusedFileText(const RefusedFile& file, bool english);

// The text of the box that tells the user at the close that the settings of
// the run were not saved to `path` for `reason`.
std::string NotSavedText(const std::string& path, const std::string& reason, bool english);
// Whether a close is said in a box: not in an unattended run (QOR_UNATTENDED
// set and not "0"), whose close keeps only its line on stderr.
bool Unattended();

}  // namespace kept
