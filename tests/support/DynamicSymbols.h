// The symbols a shared library or module defines in its dynamic table, as
// `nm -D --defined-only` lists them: what the dynamic linker and a lookup by
// name can find in it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace qortest {

// The names of the symbols `library` defines in its dynamic table, demangled
// (nm -C) unless `demangle` is false; empty when nm cannot be run.
inline std::vector<std::string> DynamicSymbols(const std::string& library, bool demangle = true) {
  static int calls = 0;
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("qor_dynsym_" + std::to_string(::getpid()) + "_" + std::to_string(++calls)))
                              .string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<const char*> argv = {"nm", "-D", "--defined-only"};
  if (demangle) argv.push_back("-C");
  argv.push_back(library.c_str());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "nm", &actions, nullptr, const_cast<char**>(argv.data()), environ);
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
  std::error_code ec;
  std::filesystem::remove(out, ec);
  return names;
}

// The symbols that the tool chain itself puts into every shared object's
// dynamic table, whatever the code asks for: the linker's section bounds
// and entry hooks, and the sanitizers' and run-time's reserved "__" names
// (an instrumented build adds them).
inline bool IsToolchainSymbol(const std::string& name) {
  return name.rfind("_init", 0) == 0 || name.rfind("_fini", 0) == 0 || name.rfind("__", 0) == 0 ||
         name.rfind("_edata", 0) == 0 || name.rfind("_end", 0) == 0 || name.rfind("_bss", 0) == 0;
}

}  // namespace qortest
