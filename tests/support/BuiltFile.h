// Where a file of the build under test lies. The test programs run from
// <build>/bin, and the modules and programs they load are named relative to
// <build> (cmake/Qor.cmake, qor_test_built_files), so that a test's compiled
// object is the same in every checkout of the sources and the compiler cache
// serves it to each of them. Included into every test source by the build.
#pragma once

#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace qortest {

// The build folder: two levels above the running test program.
inline const std::string& BuildRoot() {
  static const std::string root = [] {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int level = 0; level < 2; ++level) {
      const std::size_t slash = path.rfind('/');
      path.erase(slash == std::string::npos ? 0 : slash);
    }
    return path;
  }();
  return root;
}

// The full path of `relative` (below the build folder); the text lives as long as the process.
inline const char* BuiltFile(const char* relative) {
  static std::mutex guard;
  static std::map<std::string, std::string> paths;
  std::lock_guard lock(guard);
  auto [entry, fresh] = paths.try_emplace(relative);
  if (fresh) entry->second = BuildRoot() + "/" + relative;
  return entry->second.c_str();
}

}  // namespace qortest
