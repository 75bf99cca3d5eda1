// Scratch folders and whole-file helpers of the settings tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace settings_test {

// A scratch folder of the test's own (tests/support/ScratchFolder.h) with the
// names of the files in it.
class ScratchFolder : public qortest::ScratchFolder {
 public:
  ScratchFolder() : qortest::ScratchFolder("qor-settings") {}

  std::string File(const std::string& name) const { return *this / name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path())) names.push_back(entry.path().filename());
    return names;
  }
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace settings_test
