// A program's own settings file that the settings library refused is never
// overwritten without a word: it is moved aside to "<file>.bad" (or
// "<file>.bad.2", ".bad.3", ... when that exists), and the program tells the
// user once which file it was, why it was refused and where it now lies, then
// goes on with its defaults and writes a fresh file when it closes.
#pragma once

#include <optional>
#include <string>

namespace kept {

// Why the settings library refused a file, as far as its lines show it.
enum class Fault {
  RepeatedKey,      // a key that came before in the same section
  NoEquals,         // a line that is neither a section, a comment nor "key=value"
  EmptyKey,         // a line that begins with "="
  RepeatedSection,  // a section name that came before
  UnclosedSection,  // "[" without "]"
  Unreadable,       // the file could not be read
  Unknown,          // the lines look sound; the library refused it all the same
};

struct RefusedFile {
  std::string path;       // the file as the program looked for it
  std::string asidePath;  // where it now lies; empty when it could not be moved
  std::string moveError;  // why it could not be moved
  Fault fault = Fault::Unknown;
  int line = 0;           // the line of the fault, from 1; 0 when none is known
  std::string name;       // the repeated key or section

  bool operator==(const RefusedFile&) const = default;
};

// The first fault of the INI text `text` by the settings library's reading
// rules; nothing when its lines are sound.
std::optional<RefusedFile> FindFault(const std::string& text);

// Moves the file at `path` to the first free name of "<path>.bad",
// "<path>.bad.2", "<path>.bad.3", ... without ever replacing a file; the name
// it took, or nothing (`error` says why).
std::optional<std::string> SetFileAside(const std::string& path, std::string& error);

// Called after the settings library's Load of the program's own file at
// `path`: when the load failed (`refused`) and the file exists, it is moved
// aside and what the user must be told is returned. A missing file is a first
// start: nothing.
std::optional<RefusedFile> SetAsideIfRefused(const std::string& path, bool refused);

// The text of the box that tells the user, in Russian or in English.
std::string RefusedFileText(const RefusedFile& file, bool english);

}  // namespace kept
