#include "tests/structure/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace qortest::layers {

namespace {

// The folders of the tree whose layer an include can reach.
const char* const kFolders[] = {"apps", "sdk", "platform", "libs", "boards", "tools", "tests"};

struct Include {
  int line = 0;
  bool angled = false;
  std::string name;  // as written between the quotes or brackets
  std::string text;  // "#include <name>"
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The include directive of a line without comments: true with its
// delimiter and name for "#include <name>" or "#include "name"".
bool ParseDirective(const std::string& line, bool& angled, std::string& name) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || line[i] != '#') return false;
  ++i;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (line.compare(i, 7, "include") != 0) return false;
  i += 7;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || (line[i] != '<' && line[i] != '"')) return false;
  angled = line[i] == '<';
  const std::size_t end = line.find(angled ? '>' : '"', i + 1);
  if (end == std::string::npos || end == i + 1) return false;
  name = line.substr(i + 1, end - i - 1);
  return true;
}

// The include lines of a source file, outside comments. Lines of every
// branch of a conditional count: each of them may be compiled somewhere.
std::vector<Include> ReadIncludes(const fs::path& file) {
  std::vector<Include> includes;
  std::ifstream in(file, std::ios::binary);
  std::string raw;
  bool inComment = false;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // The line without its comments.
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (inComment) {
        if (raw.compare(i, 2, "*/") == 0) {
          inComment = false;
          ++i;
        }
        continue;
      }
      if (raw.compare(i, 2, "/*") == 0) {
        inComment = true;
        line += ' ';
        ++i;
        continue;
      }
      if (raw.compare(i, 2, "//") == 0) break;
      line += raw[i];
    }
    Include inc;
    if (ParseDirective(line, inc.angled, inc.name)) {
      inc.line = number;
      inc.text = inc.angled ? "#include <" + inc.name + ">" : "#include \"" + inc.name + "\"";
      includes.push_back(std::move(inc));
    }
  }
  return includes;
}

bool IsSourceFile(const fs::path& file) {
  static const std::set<std::string> extensions = {".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp",
                                                   ".c", ".cc", ".cpp", ".cxx", ".in"};
  return extensions.count(file.extension().string()) != 0;
}

// `path` relative to `root` with "/" separators, or empty when outside it.
std::string Relative(const fs::path& root, const fs::path& path) {
  const fs::path rel = path.lexically_normal().lexically_relative(root.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") return {};
  return rel.generic_string();
}

bool Under(const std::string& rel, const std::string& folder) {
  return rel.size() > folder.size() && rel.compare(0, folder.size(), folder) == 0 && rel[folder.size()] == '/';
}

// What an include reaches.
struct Target {
  std::string rel;      // the file in the tree, relative to the root; empty outside the tree
  bool exists = false;  // the file is there (an include of a missing file of the tree still names its layer)
};

Target Resolve(const fs::path& root, const fs::path& from, const Include& inc) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  if (!inc.angled) candidates.push_back(from.parent_path() / inc.name);
  candidates.push_back(root / inc.name);
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) {
      const std::string rel = Relative(root, candidate);
      if (!rel.empty()) return {rel, true};
    }
  }
  const std::string named = fs::path(inc.name).lexically_normal().generic_string();
  for (const char* folder : kFolders) {
    if (Under(named, folder)) return {named, false};
  }
  return {};
}

// A header of Qt: <QString>, <QtCore/QObject>, <QtWidgets>, <Qt3DCore/...>.
bool IsQt(const std::string& name) {
  const std::string first = name.substr(0, name.find('/'));
  auto word = [](const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
      if (!IsWordChar(text[i])) return false;
    }
    return true;
  };
  auto upperOrDigit = [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
  };
  // A module folder or module header: "Qt" and a capital or digit.
  if (first.size() > 2 && first.compare(0, 2, "Qt") == 0 && upperOrDigit(first[2]) && word(first, 3)) return true;
  // A class header: "Q" and a capital, no extension, no folder.
  return first == name && name.size() > 1 && name[0] == 'Q' && std::isupper(static_cast<unsigned char>(name[1])) &&
         word(name, 2);
}

std::string Stem(const std::string& rel) { return fs::path(rel).replace_extension().generic_string(); }

class Checker {
 public:
  Checker(fs::path root, const ProgramLayers& layers) : root_(std::move(root)), layers_(layers) {}

  std::vector<Violation> Run() {
    CheckLowerLayers();
    CheckLogicLibraries();
    std::sort(found_.begin(), found_.end(), [](const Violation& a, const Violation& b) {
      return std::tie(a.file, a.message) < std::tie(b.file, b.message);
    });
    return found_;
  }

 private:
  void Add(const std::string& file, const Include& inc, const std::string& what, const std::string& via = {}) {
    std::ostringstream text;
    text << file << ":" << inc.line << ": " << inc.text << " " << what;
    if (!via.empty()) text << " (reached from " << via << ")";
    if (!reported_.insert({file, inc.line, what}).second) return;
    found_.push_back({file, inc.text, text.str()});
  }

  // sdk, platform, libs and boards: no include of apps; the platform layers
  // include neither the SDK nor the libraries.
  void CheckLowerLayers() {
    std::error_code ec;
    for (const char* folder : {"sdk", "platform", "libs", "boards"}) {
      const fs::path top = root_ / folder;
      if (!fs::is_directory(top, ec)) continue;
      std::vector<fs::path> files;
      for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (it->is_regular_file(ec) && IsSourceFile(it->path())) files.push_back(it->path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        const std::string rel = Relative(root_, file);
        for (const Include& inc : ReadIncludes(file)) {
          const Target target = Resolve(root_, file, inc);
          if (Under(target.rel, "apps")) {
            Add(rel, inc, "reaches into a program (" + target.rel + "): " + folder + " never includes apps");
          } else if (Under(rel, "platform") && (Under(target.rel, "sdk") || Under(target.rel, "libs"))) {
            Add(rel, inc,
                "reaches into " + target.rel.substr(0, target.rel.find('/')) + " (" + target.rel +
                    "): the platform layers include neither sdk nor libs");
          }
        }
      }
    }
  }

  // A logic library's sources and every header of the tree they include,
  // followed down: no forms layer, no forms of a program, no Qt.
  void CheckLogicLibraries() {
    std::set<std::string> logicStems;
    for (const auto& library : layers_.logic) {
      for (const fs::path& source : library.sources) logicStems.insert(Stem(Relative(root_, source)));
    }
    std::map<std::string, std::string> formsStems;  // stem -> forms target
    for (const auto& library : layers_.forms) {
      for (const fs::path& source : library.sources) {
        const std::string stem = Stem(Relative(root_, source));
        if (!stem.empty() && !logicStems.count(stem)) formsStems.emplace(stem, library.target);
      }
    }

    for (const auto& library : layers_.logic) {
      std::map<std::string, std::string> parent;  // file -> the file that included it first ("" for a source)
      std::deque<std::string> queue;
      for (const fs::path& source : library.sources) {
        const std::string rel = Relative(root_, source);
        if (rel.empty() || parent.count(rel)) continue;  // generated outside the tree
        parent[rel] = "";
        queue.push_back(rel);
      }
      while (!queue.empty()) {
        const std::string file = queue.front();
        queue.pop_front();
        const std::string via = Chain(parent, file);
        for (const Include& inc : ReadIncludes(root_ / file)) {
          const Target target = Resolve(root_, root_ / file, inc);
          const std::string in = " in the logic library " + library.target;
          if (Under(target.rel, "platform/vcl")) {
            Add(file, inc, "reaches the forms layer (" + target.rel + ")" + in, via);
          } else if (!target.rel.empty() && formsStems.count(Stem(target.rel))) {
            Add(file, inc,
                "reaches the forms of " + formsStems[Stem(target.rel)] + " (" + target.rel + ")" + in, via);
          } else if (target.rel.empty() && IsQt(inc.name)) {
            Add(file, inc, "reaches Qt" + in, via);
          } else if (target.exists && !parent.count(target.rel)) {
            parent[target.rel] = file;
            queue.push_back(target.rel);
          }
        }
      }
    }
  }

  // "a.cpp -> b.h" down to the file that includes `file`; empty for a source.
  static std::string Chain(const std::map<std::string, std::string>& parent, const std::string& file) {
    std::vector<std::string> chain;
    for (std::string at = parent.at(file); !at.empty(); at = parent.at(at)) chain.push_back(at);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += (text.empty() ? "" : " -> ") + *it;
    return text;
  }

  fs::path root_;
  const ProgramLayers& layers_;
  std::vector<Violation> found_;
  std::set<std::tuple<std::string, int, std::string>> reported_;
};

}  // namespace

ProgramLayers ReadManifest(const fs::path& manifest, std::string& error) {
  ProgramLayers layers;
  std::ifstream in(manifest);
  if (!in) {
    error = "cannot read " + manifest.string();
    return {};
  }
  std::map<std::string, std::size_t> logicIndex, formsIndex;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind, target;
    fields >> kind >> target;
    std::string file;
    std::getline(fields >> std::ws, file);
    if ((kind != "logic" && kind != "forms") || target.empty() || file.empty()) {
      error = manifest.string() + ":" + std::to_string(number) + ": not \"logic|forms <target> <file>\"";
      return {};
    }
    auto& libraries = kind == "logic" ? layers.logic : layers.forms;
    auto& index = kind == "logic" ? logicIndex : formsIndex;
    auto [at, added] = index.emplace(target, libraries.size());
    if (added) libraries.push_back({target, {}});
    libraries[at->second].sources.emplace_back(file);
  }
  return layers;
}

std::vector<Violation> CheckTree(const fs::path& root, const ProgramLayers& layers) {
  return Checker(root, layers).Run();
}

}  // namespace qortest::layers
