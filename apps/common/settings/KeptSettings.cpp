/*
 * Finds out why a settings file was refused, moves it to a spare name and words the message for
 * the user in Russian or English. SetAsideIfRefused drives this: it examines a refused file with
 * FindFault and an accepted one with HoldsSomething and HoldsKeyOf, then calls SetFileAside.
 * RefusedFileText turns the resulting RefusedFile into text, and whether asidePath is set decides
 * what the user is told about the file. The scanners read through Lines, whose cutting and
 * trimming must match the settings library, or line numbers and verdicts would differ from what it
 * saw.
 */
#include "apps/common/settings/KeptSettings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/WinReplace.h"

namespace kept {

namespace {

// White space as the settings library cuts it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the same characters, empty when the text is all white space.
std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Left in place, the mark would become part of the first line, and a "[" there would not be
// recognised.
std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The line must not be empty; the callers test that first.
bool IsComment(std::string_view line) { return line[0] == ';' || line[0] == '#'; }

// Hands out the lines of a text one at a time, trimmed; a line ends at any
// character of `ends` (the library's LF, or CR as well).
class Lines {
 public:
  // Only views are kept, so the text must outlive this object.
  explicit Lines(std::string_view text, const char* ends = "\n") : text_(WithoutByteOrderMark(text)), ends_(ends) {}
  bool Next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    std::size_t end = text_.find_first_of(ends_, position_);
    if (end == std::string_view::npos) end = text_.size();
    line = Trim(text_.substr(position_, end - position_));
    // Steps over the line end. "a\n\nb" gives "a", "" and "b", so blank lines count, while a final
    // LF adds no extra line.
    position_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  const char* ends_;
  std::size_t position_ = 0;
};

// What `name` holds depends on the fault: the key, the section or the whole trimmed line.
RefusedFile Found(Fault fault, int line, std::string name = {}) {
  RefusedFile f;
  f.fault = fault;
  f.line = line;
  f.name = std::move(name);
  return f;
}

// Any error other than ENOENT counts as existing: when in doubt a name is treated as taken, so
// that the rename in SetFileAside does not replace a file.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0 || errno != ENOENT; }

}  // namespace

// Goes through the text line by line and stops at the first fault. An empty result means that none
// of the known faults was found; the caller then keeps the fault its result started with.
std::optional<RefusedFile> FindFault(const std::string& whole) {
  // Names at the top: the sections and the keys before the first section;
  // the keys of the section being read. A section without keys is dropped
  // when the next one begins, as the library drops it.
  std::set<std::string, std::less<>> top;
  std::set<std::string, std::less<>> keys;
  std::string section;
  bool inSection = false;
  std::set<std::string, std::less<>> rootKeys;
  const auto endSection = [&] {
    if (inSection && !keys.empty()) top.insert(section);
    keys.clear();
  };
  int number = 0;
  Lines lines(whole);
  for (std::string_view line; lines.Next(line);) {
    // Blank and comment lines are counted too, so the number agrees with what an editor shows.
    ++number;
    if (line.empty() || IsComment(line)) continue;
    if (line[0] == '[') {
      endSection();
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return Found(Fault::UnclosedSection, number, std::string(line));
      section = std::string(Trim(line.substr(1, close - 1)));
      // Sections and the keys before the first section share one set of names: "a=1" followed by
      // "[a]" is refused as well.
      if (top.contains(section) || rootKeys.contains(section)) return Found(Fault::RepeatedSection, number, section);
      inSection = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Found(Fault::NoEquals, number, std::string(line));
    // The line is already trimmed, so "  =5" is caught here too.
    if (equals == 0) return Found(Fault::EmptyKey, number, std::string(line));
    std::string key(Trim(line.substr(0, equals)));
    if (!inSection) {
      if (rootKeys.contains(key) || top.contains(key)) return Found(Fault::RepeatedKey, number, key);
      rootKeys.insert(std::move(key));
    } else {
      if (keys.contains(key)) return Found(Fault::RepeatedKey, number, key);
      keys.insert(std::move(key));
    }
  }
  return std::nullopt;
}

// For "s.ini" the names tried are "s.ini.bad", "s.ini.bad.2" and so on up to "s.ini.bad.999".
// Returns the name taken, or nothing with the reason in `error`.
std::optional<std::string> SetFileAside(const std::string& path, std::string& error) {
  // A hard link never replaces a file that is there: an earlier copy stays.
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    // link fails when the name exists, so testing the name and taking it are one step. The old
    // name is removed only once the new one stands.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    // These errors mean that a link cannot be made here, and a rename may still work. Any other
    // error ends the search at once.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
      error = ::strerror(errno);
      return std::nullopt;
    }
    // A file system without hard links: a rename to a name that is free.
    if (Exists(aside)) continue;
    // rename silently replaces an existing target, which is why the name was tested first.
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    error = ::strerror(errno);
    return std::nullopt;
  }
  error = ::strerror(EEXIST);
  return std::nullopt;
}

// Tells whether some line with "=" stands in one of `sections`. Names must match exactly, and
// lines before the first section do not count.
bool HoldsKeyOf(std::string_view text, const std::vector<std::string>& sections) {
  bool ours = false;
  Lines lines(text);
  for (std::string_view line; lines.Next(line);) {
    if (line.empty() || IsComment(line)) continue;
    if (line[0] == '[') {
      // Without a "]" the count is huge and substr takes the rest of the line.
      const std::string_view name = Trim(line.substr(1, line.find(']') - 1));
      ours = std::find(sections.begin(), sections.end(), name) != sections.end();
      continue;
    }
    if (ours && line.find('=') != std::string_view::npos) return true;
  }
  return false;
}

bool HoldsSomething(std::string_view text) {
  // CR ends a line here but not in HoldsKeyOf. A file "[Main]\rkey=1" holds something by this
  // test, yet HoldsKeyOf sees a single section line and no key, which leads to NoneOfOurs.
  Lines lines(text, "\r\n");
  for (std::string_view line; lines.Next(line);) {
    if (!line.empty() && !IsComment(line)) return true;
  }
  return false;
}

std::optional<RefusedFile> SetAsideIfRefused(const std::string& path, bool refused,
                                             const std::vector<std::string>& sections) {
  // A file that was accepted can be judged only by its sections; without any there is nothing to
  // check.
  if (path.empty() || (!refused && sections.empty())) return std::nullopt;
  // A folder in the file's place, or a path through a file, is no file the
  // user could have kept settings in: saving there fails as it always did.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  RefusedFile result;
  result.regular = S_ISREG(info.st_mode);
  std::string text;
  if (!win32::ReadSmallFile(path.c_str(), text)) {
    // Read again as the library read it: the reason is the same.
    if (!refused) return std::nullopt;
    result.fault = Fault::Unreadable;
    // errno still has to hold the reason of the failed read, so no call that may change it belongs
    // in between.
    result.name = win32::ReadProblemText(errno);
  } else if (!refused) {
    // A blank or comment-only file is left alone, and so is one with a key in a section of ours.
    if (!HoldsSomething(text) || HoldsKeyOf(text, sections)) return std::nullopt;
    result.fault = Fault::NoneOfOurs;
  } else if (std::optional<RefusedFile> found = FindFault(text)) {
    // FindFault starts from a fresh RefusedFile, so the flag is carried over before the whole
    // result is replaced. The path is set only afterwards for the same reason.
    found->regular = result.regular;
    result = std::move(*found);
  }
  result.path = path;
  // A named pipe, a socket or a device stays where it is.
  if (!result.regular) return result;
  // On failure asidePath stays empty and moveError holds the reason.
  if (std::optional<std::string> aside = SetFileAside(path, result.moveError)) result.asidePath = std::move(*aside);
  return result;
}

std::string RefusedFileText(const RefusedFile& f, bool english) {
  const std::string line = std::to_string(f.line);
  std::string reason;
  switch (f.fault) {
    case Fault::RepeatedKey:
      reason = english ? "line " + line + " repeats the key \"" + f.name + "\""
                       : "в строке " + line + " повторяется ключ \"" + f.name + "\"";
      break;
    case Fault::NoEquals:
      reason = english ? "line " + line + " has no \"=\"" : "в строке " + line + " нет знака \"=\"";
      break;
    case Fault::EmptyKey:
      reason = english ? "line " + line + " has no key before \"=\"" : "в строке " + line + " нет ключа перед \"=\"";
      break;
    case Fault::RepeatedSection:
      reason = english ? "line " + line + " repeats the section \"" + f.name + "\""
                       : "в строке " + line + " повторяется раздел \"" + f.name + "\"";
      break;
    case Fault::UnclosedSection:
      reason = english ? "line " + line + " opens a section with \"[\" and does not close it with \"]\""
                       : "в строке " + line + " раздел открыт знаком \"[\" и не закрыт знаком \"]\"";
      break;
    case Fault::Unreadable:
      reason = english ? "it cannot be read" : "его не удалось прочитать";
      // For this fault the name carries the system's reason and not a key or section.
      if (!f.name.empty()) reason += " (" + f.name + ")";
      break;
    case Fault::NoneOfOurs:
      reason = english ? "it holds none of the program's settings (its lines may end with CR alone)"
                       : "в нём нет ни одной настройки программы (его строки, возможно, кончаются одним знаком CR)";
      break;
    case Fault::Unknown:
      reason = english ? "it is not a settings file" : "это не файл настроек";
      break;
  }
  std::string text = english ? "The settings file \"" + f.path + "\" was not read: " + reason + ".\n"
                             : "Файл настроек \"" + f.path + "\" не прочитан: " + reason + ".\n";
  if (!f.asidePath.empty()) {
    text += english ? "It is kept as \"" + f.asidePath + "\". The program starts with its default settings."
                    : "Он сохранён как \"" + f.asidePath + "\". Программа запущена с настройками по умолчанию.";
    return text;
  }
  // For anything but a regular file no move was tried, so there is no reason to report.
  if (f.regular) {
    text += english ? "It could not be kept aside (" + f.moveError + "). " : "Отложить его не удалось (" + f.moveError + "). ";
  }
  text += english ? "It is left as it is; the settings of this run are not saved. The program starts with its default "
                    "settings."
                  : "Он оставлен как есть; настройки этого запуска не будут сохранены. Программа запущена с "
                    "настройками по умолчанию.";
  return text;
}

std::string NotSavedText(const std::string& path, const std::string& reason, bool english) {
  return english ? "The settings were not saved to \"" + path + "\": " + reason + "."
                 : "Настройки не сохранены в файл \"" + path + "\": " + reason + ".";
}

bool Unattended() {
  const char* unattended = ::getenv("QOR_UNATTENDED");
  // Unset, empty and "0" mean no; any other value, even "false", means yes.
  return unattended != nullptr && *unattended != '\0' && std::string_view(unattended) != "0";
}

}  // namespace kept
