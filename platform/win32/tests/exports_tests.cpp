// The platform libraries export their API and nothing else: every symbol in
// the dynamic table of each library is named in one of its public headers.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The demangled names of the symbols a library defines in its dynamic table.
std::vector<std::string> ExportedSymbols(const std::string& library) {
  const std::string out = ::testing::TempDir() + "qor_exports_" + std::to_string(::getpid());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {"nm", "-D", "-C", "--defined-only", library.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "nm", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::vector<std::string> names;
  if (spawned != 0) return names;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // "<address> <type> <name>"
    const std::size_t first = line.find(' ');
    if (first == std::string::npos || first + 3 > line.size()) continue;
    names.push_back(line.substr(first + 3));
  }
  fs::remove(out);
  return names;
}

// The identifier a symbol is known by in a header: the class of a vtable,
// type information or destructor, else the last part of the qualified name
// without its parameters and template arguments.
std::string HeaderName(std::string symbol) {
  for (const char* prefix : {"vtable for ", "typeinfo name for ", "typeinfo for ", "VTT for ", "guard variable for ",
                             "non-virtual thunk to ", "virtual thunk to "}) {
    if (symbol.rfind(prefix, 0) == 0) symbol = symbol.substr(std::string(prefix).size());
  }
  // Cut the parameter list and anything after it (the top-level parenthesis).
  int depth = 0;
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    if (symbol[i] == '<') ++depth;
    if (symbol[i] == '>') --depth;
    if (symbol[i] == '(' && depth == 0 && i > 0 && symbol.compare(0, 8, "operator") != 0) {
      symbol.resize(i);
      break;
    }
  }
  // Split at top-level "::".
  std::vector<std::string> parts(1);
  depth = 0;
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    const char c = symbol[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (depth == 0 && c == ':' && i + 1 < symbol.size() && symbol[i + 1] == ':') {
      parts.emplace_back();
      ++i;
      continue;
    }
    if (depth == 0 && c != '<' && c != '>') parts.back() += c;
  }
  std::string name = parts.back();
  if (name.rfind("operator", 0) == 0 || name.rfind('~', 0) == 0 || (parts.size() > 1 && name == parts[parts.size() - 2])) {
    name = parts.size() > 1 ? parts[parts.size() - 2] : name;  // operators, constructors, destructors: the class
  }
  for (std::size_t tag = name.find("[abi:"); tag != std::string::npos; tag = name.find("[abi:")) {
    name.erase(tag, name.find(']', tag) + 1 - tag);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && name.front() == '~') name.erase(0, 1);
  return name;
}

// The text of the public headers of a library folder.
std::string PublicHeaders(const fs::path& folder, const std::set<std::string>& internal) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".h" || internal.count(entry.path().filename().string())) continue;
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    text += content.str();
  }
  return text;
}

// "QWidget::move(int, int)": a member of a Qt class (Q, a capital, "::").
bool IsQtMember(const std::string& symbol) {
  if (symbol.size() < 3 || symbol[0] != 'Q' || !std::isupper(static_cast<unsigned char>(symbol[1]))) return false;
  std::size_t i = 1;
  while (i < symbol.size() && (std::isalnum(static_cast<unsigned char>(symbol[i])) || symbol[i] == '_')) ++i;
  return symbol.compare(i, 2, "::") == 0;
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool NamedIn(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool startOk = at == 0 || !IsIdentifierChar(text[at - 1]);
    const bool endOk = at + name.size() >= text.size() || !IsIdentifierChar(text[at + name.size()]);
    if (startOk && endOk) return true;
  }
  return false;
}

void ExpectOnlyTheApi(const std::string& library, const std::string& folder, const std::set<std::string>& internal) {
  const std::vector<std::string> symbols = ExportedSymbols(library);
  ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << library;
  const std::string headers = PublicHeaders(fs::path(QOR_SOURCE_ROOT) / folder, internal);
  std::vector<std::string> strays;
  for (const std::string& symbol : symbols) {
    // The run-time's and the sanitizers' own symbols, and the standard
    // library's templates and Qt's inline members, which the compiler emits
    // with their own (default) visibility.
    if (symbol.rfind("std::", 0) == 0 || symbol.rfind("__gnu_cxx::", 0) == 0 ||
        symbol.find(" std::") != std::string::npos || symbol.find(" __gnu_cxx::") != std::string::npos ||
        IsQtMember(symbol))
      continue;
    if (symbol.rfind("_init", 0) == 0 || symbol.rfind("_fini", 0) == 0 || symbol.rfind("__", 0) == 0 ||
        symbol.rfind("_edata", 0) == 0 || symbol.rfind("_end", 0) == 0 || symbol.rfind("_bss", 0) == 0)
      continue;
    if (symbol.find("(anonymous namespace)") != std::string::npos || !NamedIn(headers, HeaderName(symbol))) {
      strays.push_back(symbol);
    }
  }
  EXPECT_TRUE(strays.empty()) << library << " exports " << strays.size() << " symbols outside its headers, first: "
                              << (strays.empty() ? "" : strays.front());
  for (std::size_t i = 0; i < strays.size() && i < 20; ++i) ADD_FAILURE() << strays[i];
}

}  // namespace

TEST(Exports, HeaderNamesOfSymbols) {
  EXPECT_EQ(HeaderName("CreateFileA(char const*, unsigned int)"), "CreateFileA");
  EXPECT_EQ(HeaderName("win32::AppDataFolder[abi:cxx11]()"), "AppDataFolder");
  EXPECT_EQ(HeaderName("vtable for TForm"), "TForm");
  EXPECT_EQ(HeaderName("TForm::~TForm()"), "TForm");
  EXPECT_EQ(HeaderName("TStrings::operator[](int)"), "TStrings");
  EXPECT_EQ(HeaderName("qor::gdi::lookup<qor::gdi::Pen>(void const*)"), "lookup");
}

TEST(Exports, KernelLayer) { ExpectOnlyTheApi(QOR_LIB_WIN32, "platform/win32", {"WinModuleInternal.h"}); }
TEST(Exports, DrawingLayer) { ExpectOnlyTheApi(QOR_LIB_GDI, "platform/gdi", {"GdiInternal.h"}); }
TEST(Exports, FormsLayer) { ExpectOnlyTheApi(QOR_LIB_VCL, "platform/vcl", {"VclPrivate.h"}); }
