// A suite of runs of a real program: one scratch folder for the whole suite
// (root_) with a private registry store (root_/registry) that the suite fills
// once, and a folder of each test's own (dir_, root_/<test name>).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qortest {

class ProgramSuite : public ::testing::Test {
 protected:
  // Called by the suite's SetUpTestSuite: the scratch folder and its store.
  static void MakeRoot(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ + "/registry");
    fs::permissions(root_ + "/registry", fs::perms::owner_all, fs::perm_options::replace);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    root_.clear();
  }

  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    dir_ = root_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }

  static inline std::string root_;
  std::string dir_;
};

}  // namespace qortest
