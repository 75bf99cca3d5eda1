// The value of one key in the text of a configuration file, for tests that
// look at what the workstation wrote.
#pragma once

#include <sstream>
#include <string>

namespace vandrel::test {

// The value of `key` in `[section]`; "<none>" when it is not there.
inline std::string Key(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<none>";
}

}  // namespace vandrel::test
