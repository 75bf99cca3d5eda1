#include "apps/common/settings/KeptSettings.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace kept {

namespace {

// White space as the settings library cuts it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

RefusedFile Found(Fault fault, int line, std::string name = {}) {
  RefusedFile f;
  f.fault = fault;
  f.line = line;
  f.name = std::move(name);
  return f;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0 || errno != ENOENT; }

}  // namespace

std::optional<RefusedFile> FindFault(const std::string& whole) {
  std::string_view text = whole;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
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
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(position, end - position));
    position = end + 1;
    ++number;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      endSection();
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return Found(Fault::UnclosedSection, number, std::string(line));
      section = std::string(Trim(line.substr(1, close - 1)));
      if (top.contains(section) || rootKeys.contains(section)) return Found(Fault::RepeatedSection, number, section);
      inSection = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Found(Fault::NoEquals, number, std::string(line));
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

std::optional<std::string> SetFileAside(const std::string& path, std::string& error) {
  // A hard link never replaces a file that is there: an earlier copy stays.
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
      error = ::strerror(errno);
      return std::nullopt;
    }
    // A file system without hard links: a rename to a name that is free.
    if (Exists(aside)) continue;
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    error = ::strerror(errno);
    return std::nullopt;
  }
  error = ::strerror(EEXIST);
  return std::nullopt;
}

std::optional<RefusedFile> SetAsideIfRefused(const std::string& path, bool refused) {
  if (!refused || path.empty()) return std::nullopt;
  // Only a file is set aside: a folder or a device standing in the file's
  // place, or a path through a file, stays as it is, and saving there fails
  // as it always did.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  RefusedFile result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.fault = Fault::Unreadable;
    result.name = ::strerror(errno);
  } else {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      result.fault = Fault::Unreadable;
    } else if (std::optional<RefusedFile> found = FindFault(text)) {
      result = std::move(*found);
    }
  }
  in.close();
  result.path = path;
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
      if (!f.name.empty()) reason += " (" + f.name + ")";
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
  } else {
    text += english ? "It could not be kept aside (" + f.moveError + "). The program starts with its default settings."
                    : "Отложить его не удалось (" + f.moveError + "). Программа запущена с настройками по умолчанию.";
  }
  return text;
}

}  // namespace kept
