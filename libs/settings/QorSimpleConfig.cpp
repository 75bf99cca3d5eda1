/*
 * Keeps all settings as text in a tree and converts them only when a value is read or written.
 * Setters format the value and store it through Set, getters look it up through Find and parse it,
 * and both address the tree by the path that PathOf builds. Load empties the tree before ParseIni
 * fills it, and Save renders the whole tree before the file is touched. Getters, setters, Load and
 * Save catch exceptions, so callers see a default, an error code or a dropped write instead.
 */
#include "libs/settings/QorSimpleConfig.h"

#include <string>
#include <string_view>

#include "platform/win32/WinReplace.h"
#include "sdk/QorErrors.h"

using qor::settings::Tree;

namespace {

// The one result text of GetString, shared by every object of the library.
std::string& ResultText() {
  // GetString returns a pointer into this text, so a result holds only until the next GetString
  // call on any object; callers that need it longer must copy it.
  static std::string text;
  return text;
}

// A value's path is section + "." + key; every full stop separates a level
// (so a name holding one addresses a deeper level, and an empty part is a
// level named by the empty text).
std::string PathOf(const char* section, const char* key) { return std::string(section) + "." + key; }

// Goes down one level per path part and gives up at the first missing one, creating nothing.
// Section "net" with key "proxy.port" reaches the same node as section "net.proxy" with key
// "port".
const Tree* FindPath(const Tree& root, std::string_view path) {
  const Tree* node = &root;
  for (;;) {
    const std::size_t dot = path.find('.');
    // Without a further full stop, dot is npos and substr takes the whole rest as the last name.
    const auto child = node->find(std::string(path.substr(0, dot)));
    if (child == node->not_found()) return nullptr;
    node = &child->second;
    if (dot == std::string_view::npos) return node;
    path.remove_prefix(dot + 1);
  }
}

// The node of the path, creating each missing level after its siblings.
Tree& ForcePath(Tree& root, std::string_view path) {
  Tree* node = &root;
  for (;;) {
    const std::size_t dot = path.find('.');
    std::string name(path.substr(0, dot));
    auto child = node->find(name);
    // An existing level is reused with its text and children, so setting a value twice overwrites
    // it and adds no duplicate.
    node = child != node->not_found() ? &child->second
                                      : &node->push_back(Tree::value_type(std::move(name), Tree()))->second;
    if (dot == std::string_view::npos) return *node;
    path.remove_prefix(dot + 1);
  }
}

}  // namespace

QorSimpleConfig::QorSimpleConfig() : tree_(std::make_unique<Tree>()) {}

QorSimpleConfig::~QorSimpleConfig() = default;

void QorSimpleConfig::Clear() {
  if (!tree_) return;
  tree_->data().clear();
  tree_->clear();
}

std::uint32_t QorSimpleConfig::Save(const char* fileName) {
  if (!tree_ || fileName == nullptr) return QOR_API_FILE_CANTWRITE;
  try {
    std::string text;
    // RenderIni refuses a tree that INI text cannot hold, such as one with three levels after a
    // Set on "a.b" and "c". The old file then stays as it was.
    if (!qor::settings::RenderIni(*tree_, text)) return QOR_API_FILE_CANTWRITE;
    // A device in the file's place is written where it stands; a named pipe
    // or a socket is never replaced by a file.
    return win32::WriteFileReplacing(fileName, text, 0666, win32::NotRegular::Keep) ? 0 : QOR_API_FILE_CANTWRITE;
  } catch (...) {
    return QOR_API_FILE_CANTWRITE;
  }
}

std::uint32_t QorSimpleConfig::Load(const char* fileName) {
  if (!tree_) return QOR_API_FILE_CANTREAD;
  try {
    // Clearing comes before every check that can fail, and ParseIni leaves the tree alone on
    // failure, so a failed load ends with no settings rather than the previous ones.
    Clear();
    if (fileName == nullptr) return QOR_API_FILE_CANTREAD;
    std::string text;
    if (!qor::settings::ReadWholeFile(fileName, text)) return QOR_API_FILE_CANTREAD;
    return qor::settings::ParseIni(text, *tree_) ? 0 : QOR_API_FILE_CANTREAD;
  } catch (...) {
    Clear();
    return QOR_API_FILE_CANTREAD;
  }
}

// The result points into the tree and holds only until the tree changes. Building the path can
// throw, which the callers catch.
const std::string* QorSimpleConfig::Find(const char* section, const char* key) const {
  if (!tree_ || section == nullptr || key == nullptr) return nullptr;
  const Tree* node = FindPath(*tree_, PathOf(section, key));
  return node != nullptr ? &node->data() : nullptr;
}

std::int32_t QorSimpleConfig::GetInt(const char* section, const char* key, std::int32_t defaultValue) {
  try {
    const std::string* text = Find(section, key);
    if (text == nullptr) return defaultValue;
    // Text that is no whole number in range counts like a missing key: "12px" gives the default.
    return qor::settings::ParseInt(*text).value_or(defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

double QorSimpleConfig::GetDouble(const char* section, const char* key, double defaultValue) {
  try {
    const std::string* text = Find(section, key);
    if (text == nullptr) return defaultValue;
    return qor::settings::ParseDouble(*text).value_or(defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

bool QorSimpleConfig::GetBool(const char* section, const char* key, bool defaultValue) {
  try {
    const std::string* text = Find(section, key);
    if (text == nullptr) return defaultValue;
    return qor::settings::ParseBool(*text).value_or(defaultValue);
  } catch (...) {
    return defaultValue;
  }
}

const char* QorSimpleConfig::GetString(const char* section, const char* key, const char* defaultValue) {
  if (!tree_) return defaultValue;
  try {
    const std::string* text = Find(section, key);
    std::string& result = ResultText();
    if (text != nullptr) {
      // The copy keeps the returned text independent of later changes to this tree.
      result = *text;
    } else if (defaultValue != nullptr) {
      result = defaultValue;
    } else {
      result.clear();
    }
    return result.c_str();
  } catch (...) {
    return defaultValue;
  }
}

void QorSimpleConfig::Set(const char* section, const char* key, const std::string& text) {
  if (!tree_ || section == nullptr || key == nullptr) return;
  // May throw when memory runs out; the typed setters catch that, and the call then has no
  // reported result.
  ForcePath(*tree_, PathOf(section, key)).data() = text;
}

void QorSimpleConfig::SetInt(const char* section, const char* key, std::int32_t value) {
  try {
    Set(section, key, qor::settings::FormatInt(value));
  } catch (...) {
  }
}

void QorSimpleConfig::SetDouble(const char* section, const char* key, double value) {
  try {
    Set(section, key, qor::settings::FormatDouble(value));
  } catch (...) {
  }
}

void QorSimpleConfig::SetBool(const char* section, const char* key, bool value) {
  try {
    Set(section, key, qor::settings::FormatBool(value));
  } catch (...) {
  }
}

void QorSimpleConfig::SetString(const char* section, const char* key, const char* value) {
  // A null value leaves an existing setting as it is; it does not remove or empty it.
  if (value == nullptr) return;
  try {
    Set(section, key, value);
  } catch (...) {
  }
}

std::uint32_t QorSimpleConfig::Attach() { return QOR_API_FUNCTION_NOTDEFINED; }

std::uint32_t QorSimpleConfig::Detach() { return QOR_API_FUNCTION_NOTDEFINED; }
