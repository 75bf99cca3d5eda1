// Registry stores for tests, filled once and copied for each test.
//
// A store is described by the shell commands that fill it (a recipe), run
// with QOR_REGISTRY_DIR naming the store: the install step of the build, or
// the registration of a few modules. The first test that asks for a recipe
// fills a store in the build folder under test (QOR_BUILD_DIR,
// test-registries/<recipe's key>); every test then gets a copy of it, which
// takes milliseconds where the fill takes seconds. The prepared store is
// filled again when a module, the registration tools or the install step's
// tables changed since; tests running at once share it under a file lock.
// Without QOR_BUILD_DIR (a test program run by hand) each store is filled
// directly.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace qortest {

namespace prepared {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text between single quotes, as the shell reads it.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A key of the recipe for the folder name (FNV-1a, 64 bits).
inline std::string Key(const std::vector<std::string>& commands) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::string& command : commands) {
    for (unsigned char c : command + "\n") h = (h ^ c) * 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// What a prepared store depends on besides its recipe: the names, sizes and
// times of the build's modules and registration tools and of the install
// step with its tables.
inline std::string Inputs(const std::string& build, const std::string& source) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths = {build + "/bin/qor-register", build + "/bin/qor-registry"};
  std::error_code ec;
  for (const std::string& folder : {build + "/modules", source + "/scripts/install.d"})
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) paths.push_back(it->path());
  if (!source.empty()) paths.push_back(source + "/scripts/install");
  std::sort(paths.begin(), paths.end());
  std::string out;
  for (const fs::path& p : paths) {
    std::error_code e1, e2;
    const auto size = fs::file_size(p, e1);
    const auto time = fs::last_write_time(p, e2);
    out += p.string() + " " + (e1 ? "-" : std::to_string(size)) + " " +
           (e2 ? "-" : std::to_string(time.time_since_epoch().count())) + "\n";
  }
  return out;
}

// Runs `commands` on the store `store` (made when missing, open to its owner
// alone); their output goes to `log`.
inline ::testing::AssertionResult Fill(const std::string& store, const std::vector<std::string>& commands,
                                       const std::string& log) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(store, ec);
  if (ec) return ::testing::AssertionFailure() << "cannot make the registry store " << store << ": " << ec.message();
  fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace, ec);
  for (const std::string& command : commands) {
    const std::string line = "QOR_REGISTRY_DIR=" + Quote(store) + " " + command + " >> " + Quote(log) + " 2>&1";
    if (std::system(line.c_str()) != 0)
      return ::testing::AssertionFailure() << line << "\n" << ReadAll(log);
  }
  return ::testing::AssertionSuccess();
}

// Copies the store `from` to `to` (an empty or missing folder), open to its
// owner alone.
inline ::testing::AssertionResult Copy(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(to, ec);
  if (!ec) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(to, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return ::testing::AssertionFailure() << "cannot copy the registry store " << from << " to " << to << ": " << ec.message();
  return ::testing::AssertionSuccess();
}

// An open file locked for the lifetime of the object.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) Lock(LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Lets others read beside this process.
  void Share() { Lock(LOCK_SH); }

 private:
  void Lock(int how) {
    while (::flock(fd_, how) != 0 && errno == EINTR) {
    }
  }
  int fd_;
};

}  // namespace prepared

// Fills the registry store `store` (an empty or missing folder, made open to
// its owner alone) with what the shell commands `commands` write, run with
// QOR_REGISTRY_DIR naming the store: from a prepared store of the build
// folder under test when there is one (see above); the commands' output goes
// to `log`, which a failure shows.
inline ::testing::AssertionResult FillStore(const std::string& store, const std::vector<std::string>& commands,
                                            const std::string& log) {
  namespace fs = std::filesystem;
  const char* buildVar = std::getenv("QOR_BUILD_DIR");
  const char* sourceVar = std::getenv("QOR_SOURCE_DIR");
  if (buildVar == nullptr || *buildVar == '\0') return prepared::Fill(store, commands, log);
  const std::string build = buildVar;
  const std::string source = sourceVar != nullptr ? sourceVar : "";
  const std::string folder = build + "/test-registries/" + prepared::Key(commands);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ::testing::AssertionFailure() << "cannot make " << folder << ": " << ec.message();
  prepared::FileLock lock(folder + "/lock");
  if (!lock.Held()) return ::testing::AssertionFailure() << "cannot lock " << folder << "/lock";
  const std::string inputs = prepared::Inputs(build, source);
  if (!fs::exists(folder + "/store") || prepared::ReadAll(folder + "/inputs") != inputs) {
    fs::remove(folder + "/inputs", ec);
    std::ofstream(folder + "/recipe") << [&] {
      std::string all;
      for (const std::string& c : commands) all += c + "\n";
      return all;
    }();
    std::ofstream(folder + "/fill.log", std::ios::trunc);
    fs::remove_all(folder + "/store.new", ec);
    ::testing::AssertionResult filled = prepared::Fill(folder + "/store.new", commands, folder + "/fill.log");
    if (!filled) {
      fs::remove_all(folder + "/store.new", ec);
      return filled;
    }
    fs::remove_all(folder + "/store", ec);
    fs::rename(folder + "/store.new", folder + "/store", ec);
    if (ec) return ::testing::AssertionFailure() << "cannot keep the prepared store in " << folder << ": " << ec.message();
    // Written last: a fill cut short is repeated.
    std::ofstream(folder + "/inputs", std::ios::trunc) << inputs;
  }
  lock.Share();
  std::ofstream(log, std::ios::app) << "registry store copied from " << folder << "/store\n";
  return prepared::Copy(folder + "/store", store);
}

// The recipe of a store filled as a user's is: the install step of the build
// under test (QOR_SOURCE_DIR, QOR_BUILD_DIR) registers every module of the
// build and writes the keys of the tables.
inline std::vector<std::string> InstalledBuild() {
  const char* source = std::getenv("QOR_SOURCE_DIR");
  const char* build = std::getenv("QOR_BUILD_DIR");
  if (source == nullptr || build == nullptr) return {"echo 'QOR_SOURCE_DIR and QOR_BUILD_DIR are not set' >&2; false"};
  return {prepared::Quote(std::string(source) + "/scripts/install") + " " + prepared::Quote(build)};
}

// The recipe of a store with a few modules: each of `modules` registered by
// the registration command `registerTool`, then the keys of
// `displayLibraries` copied from version 1.0 of the base library, where they
// register, to 2.0, where the programs look for them, by the registry
// command `registryTool`.
inline std::vector<std::string> RegisteredModules(const char* registerTool, std::initializer_list<const char*> modules,
                                                  const char* registryTool = nullptr,
                                                  std::initializer_list<const char*> displayLibraries = {}) {
  std::vector<std::string> commands;
  for (const char* module : modules) commands.push_back(prepared::Quote(registerTool) + " " + prepared::Quote(module));
  const std::string key = "HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\";
  for (const char* name : displayLibraries) {
    commands.push_back(prepared::Quote(registryTool) + " copy " + prepared::Quote(key + "1.0\\" + name) + " " +
                       prepared::Quote(key + "2.0\\" + name));
  }
  return commands;
}

}  // namespace qortest
