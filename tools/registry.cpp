// qor-registry: lists, reads, writes, deletes, imports and exports keys of the
// registry store.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinRegistryText.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinString.h"

namespace regtext = win32::regtext;

namespace {

// This is a printf format with one %s, filled in by main with the store folder. A literal percent
// sign added here must be doubled.
const char* const kUsage =
    "usage: qor-registry <command> [arguments]\n"
    "  list [KEY]                    the key with its subkeys and values (default: both hives)\n"
    "  get KEY [NAME]                one value's data (no NAME or @: the default value)\n"
    "  set [--dword|--expand] KEY NAME DATA\n"
    "                                writes a value (a string unless told otherwise)\n"
    "  delete KEY [NAME]             deletes a value, or the key with everything below it\n"
    "  import FILE                   writes the keys and values of a text file (-: standard input)\n"
    "  export KEY [FILE]             writes the key and everything below it as text (default: standard output)\n"
    "  copy [--if-exists] FROM TO    copies a key with everything below it\n"
    "  batch FILE [NAME=VALUE...]    runs the commands of a file, one a line, with ${NAME} replaced\n"
    "KEY is HKEY_LOCAL_MACHINE\\... (HKLM\\...) or HKEY_CURRENT_USER\\... (HKCU\\...).\n"
    "The store is the folder named by QOR_REGISTRY_DIR (now: %s).\n";

// root and hive name the same hive in two forms: the handle for registry calls and the number for
// the text form. ParseKey sets them together and they must stay in step.
struct KeyName {
  HKEY root = nullptr;
  int hive = 0;
  std::u16string path;  // below the root, "\"-separated
  std::string text;     // as the user wrote it
};

// Carries an error message to main, which prints it and returns 1; Batch catches it on the way to
// add the line number. It does not derive from std::exception, so a handler for that type does not
// catch it.
class Failure {
 public:
  explicit Failure(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// "what: system text (n)", with the store's own explanation when there is one.
[[noreturn]] void Fail(const std::string& what, LSTATUS status) {
  std::string text;
  win32::SystemErrorText(static_cast<DWORD>(status), text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string message = what + ": " + (text.empty() ? "error" : text) + " (" + std::to_string(status) + ")";
  const std::string problem = win32::RegistryStoreProblem();
  if (!problem.empty()) message += "\n  " + problem;
  throw Failure(message);
}

// Splits at the first backslash: "HKCU\Software\App\" gives the hive HKCU and the path
// "Software\App", with closing backslashes dropped. Without a backslash the whole text is the hive
// and the path stays empty, which means the hive itself.
KeyName ParseKey(const std::string& text) {
  KeyName key;
  key.text = text;
  const std::size_t slash = text.find('\\');
  const std::string hive = text.substr(0, slash);
  key.hive = regtext::HiveFromName(hive);
  if (key.hive < 0) throw Failure("'" + text + "' does not start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER");
  key.root = key.hive == regtext::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (slash != std::string::npos) key.path = win32::Utf8ToUtf16(text.substr(slash + 1));
  while (!key.path.empty() && key.path.back() == u'\\') key.path.pop_back();
  return key;
}

// Owns one open key handle. The constructor either opens the key or throws, so the destructor runs
// only for a handle that was really opened. Copying is barred because two owners would close the
// same handle twice.
class Key {
 public:
  Key(HKEY root, const std::u16string& path, REGSAM access, bool create, const std::string& text) {
    // RegCreateKeyExW opens a key that already exists, so writing with create set adds to a key
    // and keeps its other values.
    const LSTATUS r = create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                               nullptr, &key_, nullptr)
                             : RegOpenKeyExW(root, path.c_str(), 0, access, &key_);
    if (r != ERROR_SUCCESS) Fail("cannot " + std::string(create ? "create " : "open ") + text, r);
  }
  ~Key() { RegCloseKey(key_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Collects the names before the caller acts on them. DeleteTree depends on this: deleting while
// enumerating by index would shift the remaining subkeys and skip some.
std::vector<std::u16string> SubkeyNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    char16_t name[512];
    // Goes in as the room in the buffer and comes back as the name's length, so it is set anew on
    // each turn. A name that does not fit ends in Fail and is not cut short.
    DWORD length = 512;
    const LSTATUS r = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) Fail("cannot list the subkeys", r);
    names.emplace_back(name, length);
  }
  return names;
}

// Reads each value with two calls for the same index: the first, without a data buffer, learns the
// size, and the second fetches the bytes.
std::vector<regtext::Value> Values(HKEY key) {
  std::vector<regtext::Value> values;
  for (DWORD i = 0;; ++i) {
    std::vector<char16_t> name(16384);
    DWORD length = static_cast<DWORD>(name.size());
    DWORD size = 0;
    DWORD type = 0;
    LSTATUS r = RegEnumValueW(key, i, name.data(), &length, nullptr, &type, nullptr, &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) Fail("cannot list the values", r);
    regtext::Value v;
    v.name.assign(name.data(), length);
    v.data.resize(size);
    // The first call left the name's length here; the second needs the full room again, or the
    // name would seem too long for its buffer.
    length = static_cast<DWORD>(name.size());
    r = RegEnumValueW(key, i, name.data(), &length, nullptr, &v.type, v.data.data(), &size);
    if (r != ERROR_SUCCESS) Fail("cannot read the value " + regtext::Utf8(v.name), r);
    // Keeps just the bytes the second call reported, in case that is fewer than the first one
    // announced.
    v.data.resize(size);
    values.push_back(std::move(v));
  }
  return values;
}

// The key and everything below it, in text form.
void Dump(HKEY key, regtext::Section& section, std::string& out) {
  // The key is written before its subkeys, so a parent's section stands ahead of those below it.
  // The values can be overwritten by the recursion, since they have been formatted by then.
  section.values = Values(key);
  out += regtext::Format(section);
  for (const auto& name : SubkeyNames(key)) {
    Key child(key, name, KEY_READ, false, regtext::Utf8(name));
    // One section object serves the whole recursion. Its path must grow by this name before the
    // call and shrink again after it, or the next sibling would be written below this one.
    section.path.push_back(name);
    Dump(child.get(), section, out);
    section.path.pop_back();
  }
}

// Empty parts are dropped, so doubled or outer backslashes do not count: "A\\B\" gives A and B,
// and an empty path gives no parts. Copy relies on this when it counts the parts to strip.
std::vector<std::u16string> SplitPath(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::size_t p = 0;
  while (p < path.size()) {
    std::size_t q = path.find(u'\\', p);
    if (q == std::u16string::npos) q = path.size();
    if (q > p) parts.push_back(path.substr(p, q - p));
    p = q + 1;
  }
  return parts;
}

std::string Export(const KeyName& name) {
  Key key(name.root, name.path, KEY_READ, false, name.text);
  regtext::Section section;
  section.hive = name.hive;
  // The path appears in the output as the user spelled it, while the names below it are spelled as
  // the enumeration returns them.
  section.path = SplitPath(name.path);
  std::string out;
  Dump(key.get(), section, out);
  return out;
}

// Works from the leaves up, because RegDeleteKeyW refuses a key that still has subkeys. The inner
// block closes the key's handle before the key itself is deleted. For the first call, name may be
// a path of several parts. A failure midway leaves the subkeys already deleted gone.
void DeleteTree(HKEY parent, const std::u16string& name, const std::string& text) {
  {
    Key key(parent, name, KEY_ALL_ACCESS, false, text);
    for (const auto& child : SubkeyNames(key.get())) DeleteTree(key.get(), child, text + "\\" + regtext::Utf8(child));
  }
  const LSTATUS r = RegDeleteKeyW(parent, name.c_str());
  if (r != ERROR_SUCCESS) Fail("cannot delete " + text, r);
}

// The empty name is the key's default value, which users write as "@". A value really named "@"
// cannot be reached through this function.
std::u16string ValueName(const std::string& text) {
  return text == "@" ? std::u16string() : win32::Utf8ToUtf16(text);
}

// The name is passed separately because the set command leaves value.name empty; Import passes the
// value's own name.
void SetValue(HKEY key, const std::u16string& name, const regtext::Value& value, const std::string& where) {
  const LSTATUS r = RegSetValueExW(key, name.c_str(), 0, value.type, value.data.data(),
                                   static_cast<DWORD>(value.data.size()));
  if (r != ERROR_SUCCESS) Fail("cannot write the value " + regtext::Utf8(name) + " of " + where, r);
}

void Import(const std::string& text, const std::string& source) {
  std::vector<regtext::Section> sections;
  std::string error;
  // The whole text is parsed before the first write, so a syntax error changes nothing. A registry
  // error later on leaves the earlier sections written.
  if (!regtext::Parse(text, sections, error)) throw Failure(source + ", " + error);
  for (const auto& section : sections) {
    std::u16string path;
    // No separator goes before the first part: A, B, C become "A\B\C". A section without parts
    // yields the empty path, the hive itself.
    for (const auto& part : section.path) path += (path.empty() ? u"" : u"\\") + part;
    const std::string where = std::string(regtext::HiveName(section.hive)) + "\\" + regtext::Utf8(path);
    // Created even when the section has no values, so empty keys survive an export and import.
    // Values already in the key that the text does not mention are left alone.
    Key key(section.hive == regtext::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, true,
            where);
    for (const auto& v : section.values) SetValue(key.get(), v.name, v, where);
  }
}

// The name "-" reads standard input, for import and batch alike. Files are opened in binary mode
// so that the bytes arrive unchanged.
std::string ReadFile(const std::string& file) {
  if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure("cannot read " + file + ": " + std::strerror(errno));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool KeyExists(const KeyName& name) {
  HKEY key = nullptr;
  const LSTATUS r = RegOpenKeyExW(name.root, name.path.c_str(), 0, KEY_READ, &key);
  // Only this status means that the key is missing. Others, such as denied access, are raised as
  // errors, so that copy --if-exists does not pass over a source it merely failed to open.
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r != ERROR_SUCCESS) Fail("cannot open " + name.text, r);
  RegCloseKey(key);
  return true;
}

void Copy(const KeyName& from, const KeyName& to) {
  // Through the text form: the copy holds exactly what the source holds.
  std::string text = Export(from);
  std::vector<regtext::Section> sections;
  std::string error;
  if (!regtext::Parse(text, sections, error)) throw Failure("cannot copy " + from.text + ": " + error);
  const auto fromParts = SplitPath(from.path);
  const auto toParts = SplitPath(to.path);
  std::string rewritten;
  for (auto& section : sections) {
    section.hive = to.hive;
    std::vector<std::u16string> path = toParts;
    // Swaps the source's leading parts for the target's. Copying SOFTWARE\A to SOFTWARE\B\C, the
    // section SOFTWARE\A\Sub loses its first two parts and becomes SOFTWARE\B\C\Sub. The offset is
    // in range because Export starts every section path with the source's parts.
    path.insert(path.end(), section.path.begin() + static_cast<std::ptrdiff_t>(fromParts.size()), section.path.end());
    section.path = std::move(path);
    rewritten += regtext::Format(section);
  }
  // The source has been read completely by now, so a target below the source does not feed the
  // copy with its own output. Import merges: other values already in the target stay.
  Import(rewritten, "copy of " + from.text);
}

// Declared ahead because Batch and Run call each other.
int Run(std::vector<std::string> args);

// One line of a batch file: words separated by blanks; "..." keeps blanks.
std::vector<std::string> SplitLine(const std::string& line, const std::map<std::string, std::string>& vars,
                                   const std::string& where) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      // Quoted and bare pieces that touch form one word: a"b c"d gives "ab cd", and "" alone gives
      // an empty word. There is no escape for a quote inside quotes.
      if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string::npos) throw Failure(where + ": the quoted text has no closing quote");
        word += line.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += line[i++];
      }
    }
    // ${NAME} is replaced by the value given on the command line.
    std::string expanded;
    // Replacement comes after the splitting, so a value with blanks or quotes stays within its
    // word. It applies inside quotes too, and inserted text is not scanned again. With D=/opt/m,
    // the word ${D}/x becomes /opt/m/x; a $ without a brace is kept as it is.
    for (std::size_t p = 0; p < word.size();) {
      if (word.compare(p, 2, "${") == 0) {
        const std::size_t close = word.find('}', p);
        if (close == std::string::npos) throw Failure(where + ": ${ without }");
        const std::string name = word.substr(p + 2, close - p - 2);
        const auto it = vars.find(name);
        if (it == vars.end()) throw Failure(where + ": ${" + name + "} is not given");
        expanded += it->second;
        p = close + 1;
      } else {
        expanded += word[p++];
      }
    }
    words.push_back(std::move(expanded));
  }
  return words;
}

void Batch(const std::string& file, const std::vector<std::string>& assignments) {
  std::map<std::string, std::string> vars;
  for (const auto& a : assignments) {
    // Only the first equals sign separates, so A=b=c sets A to "b=c". An empty value is allowed,
    // an empty name is not, and a repeated name takes its last value.
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw Failure("'" + a + "' is not NAME=VALUE");
    vars[a.substr(0, eq)] = a.substr(eq + 1);
  }
  std::istringstream in(ReadFile(file));
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // line in the file.
    ++number;
    const std::string where = file + ", line " + std::to_string(number);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#' || line[first] == ';') continue;
    // Kept outside the try block because SplitLine already puts the file and line in its own
    // messages.
    auto words = SplitLine(line, vars, where);
    // Keeps a file from running itself without end. The test sees the word after replacement, so a
    // variable holding "batch" is refused as well.
    if (!words.empty() && words[0] == "batch") throw Failure(where + ": a batch file cannot run another");
    try {
      if (Run(words) != 0) throw Failure(where + ": the command failed");
    } catch (const Failure& f) {
      // The first failing command ends the batch; what earlier lines wrote remains in the store.
      throw Failure(where + ": " + f.message());
    }
  }
}

std::string Describe(const regtext::Value& v) {
  // Text of an odd byte count cannot be whole UTF-16 units, so it falls through to the general
  // data format below.
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && v.data.size() % 2 == 0) {
    std::u16string text(v.data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Units are stored low byte first: the bytes 41 00 give 0x0041, "A".
      text[i] = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    }
    return regtext::Utf8(text);
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    // The top byte is widened to DWORD first, since shifting a promoted int by 24 would run into
    // its sign bit from 0x80 up. The bytes 2A 00 00 00 give 42.
    const DWORD n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
    return std::to_string(n);
  }
  return regtext::FormatData(v);
}

// Returns 0 or throws. The words are taken by value because the command and its options are erased
// from the front as they are recognised, leaving args[0] as the first real argument.
int Run(std::vector<std::string> args) {
  if (args.empty()) throw Failure("no command given");
  const std::string command = args[0];
  args.erase(args.begin());
  // Counts what is left in args at the moment of the call, so it must come after any option has
  // been erased.
  auto need = [&](std::size_t low, std::size_t high) {
    if (args.size() < low || args.size() > high) throw Failure("wrong arguments for '" + command + "'");
  };
  if (command == "list") {
    need(0, 1);
    if (args.empty()) {
      std::cout << Export(ParseKey("HKEY_LOCAL_MACHINE")) << Export(ParseKey("HKEY_CURRENT_USER"));
    } else {
      std::cout << Export(ParseKey(args[0]));
    }
    return 0;
  }
  if (command == "get") {
    need(1, 2);
    const KeyName name = ParseKey(args[0]);
    Key key(name.root, name.path, KEY_READ, false, name.text);
    const std::u16string valueName = args.size() > 1 ? ValueName(args[1]) : std::u16string();
    for (const auto& v : Values(key.get())) {
      // Names are compared without regard to case, so "title" finds "Title". Without a name
      // argument the empty name selects the default value.
      if (win32::EqualsNoCase(v.name, valueName)) {
        std::cout << Describe(v) << "\n";
        return 0;
      }
    }
    // Fail does not return, which is why this branch needs no return statement.
    Fail("no value " + (args.size() > 1 ? args[1] : std::string("@")) + " in " + name.text, ERROR_FILE_NOT_FOUND);
  }
  if (command == "set") {
    DWORD type = REG_SZ;
    if (!args.empty() && (args[0] == "--dword" || args[0] == "--expand")) {
      type = args[0] == "--dword" ? REG_DWORD : REG_EXPAND_SZ;
      args.erase(args.begin());
    }
    need(3, 3);
    const KeyName name = ParseKey(args[0]);
    regtext::Value value;
    value.type = type;
    if (type == REG_DWORD) {
      char* end = nullptr;
      errno = 0;
      // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal: 0x2a is 42 and 010
      // is 8.
      const unsigned long long n = std::strtoull(args[2].c_str(), &end, 0);
      // The leading minus needs its own test because strtoull negates modulo 2^64:
      // "-18446744073709551615" would come back as 1 and pass the range check. The end pointer
      // catches trailing text such as "12x".
      if (args[2].empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull || args[2][0] == '-') {
        throw Failure("'" + args[2] + "' is not a number from 0 to 4294967295");
      }
      // Low byte first, the order Describe reads: 42 is stored as 2A 00 00 00.
      value.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                    static_cast<BYTE>(n >> 24)};
    } else {
      for (char16_t c : win32::Utf8ToUtf16(args[2])) {
        value.data.push_back(static_cast<BYTE>(c & 0xFF));
        value.data.push_back(static_cast<BYTE>(c >> 8));
      }
    }
    // Opened only after the number has been checked, so a bad argument does not leave an empty key
    // behind.
    Key key(name.root, name.path, KEY_ALL_ACCESS, true, name.text);
    SetValue(key.get(), ValueName(args[1]), value, name.text);
    return 0;
  }
  if (command == "delete") {
    need(1, 2);
    const KeyName name = ParseKey(args[0]);
    if (args.size() == 2) {
      Key key(name.root, name.path, KEY_ALL_ACCESS, false, name.text);
      const LSTATUS r = RegDeleteValueW(key.get(), ValueName(args[1]).c_str());
      if (r != ERROR_SUCCESS) Fail("cannot delete the value " + args[1] + " of " + name.text, r);
      return 0;
    }
    // Both "HKLM" and "HKLM\" arrive here with an empty path, as ParseKey drops the closing
    // backslash.
    if (name.path.empty()) throw Failure("a whole hive cannot be deleted");
    DeleteTree(name.root, name.path, name.text);
    return 0;
  }
  if (command == "import") {
    need(1, 1);
    Import(ReadFile(args[0]), args[0]);
    return 0;
  }
  if (command == "export") {
    need(1, 2);
    // The export is complete before the target file is touched, so a missing key leaves an
    // existing file as it was.
    const std::string text = Export(ParseKey(args[0]));
    if (args.size() == 1 || args[1] == "-") {
      std::cout << text;
      return 0;
    }
    // Written whole or not at all.
    if (!win32::WriteFileReplacing(args[1], "; exported by qor-registry\n" + text)) {
      throw Failure("cannot write " + args[1] + ": " + std::strerror(errno));
    }
    return 0;
  }
  if (command == "copy") {
    bool ifExists = false;
    if (!args.empty() && args[0] == "--if-exists") {
      ifExists = true;
      args.erase(args.begin());
    }
    need(2, 2);
    const KeyName from = ParseKey(args[0]);
    // Parsed before the existence test, so a malformed target is reported even when the copy would
    // be skipped.
    const KeyName to = ParseKey(args[1]);
    if (ifExists && !KeyExists(from)) {
      std::cout << "skipped: " << from.text << " does not exist\n";
      return 0;
    }
    Copy(from, to);
    return 0;
  }
  if (command == "batch") {
    if (args.empty()) throw Failure("wrong arguments for 'batch'");
    Batch(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    return 0;
  }
  throw Failure("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    std::printf(kUsage, win32::RegistryStoreFolder().c_str());
    // Asking for help succeeds, while giving no command at all is a usage error with status 2.
    return args.empty() ? 2 : 0;
  }
  try {
    return Run(args);
  } catch (const Failure& f) {
    std::cerr << "qor-registry: " << f.message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "qor-registry: " << e.what() << "\n";
    return 1;
  }
}
