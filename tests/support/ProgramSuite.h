// A suite of runs of a real program: one scratch folder for the whole suite
// (root_) with a private registry store (root_/registry) that the suite fills
// once, and a folder of each test's own (dir_, root_/<test name>).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/support/ProgramRun.h"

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
  // Registers `modules` into the suite's store with the registration command
  // `registerTool`, then copies the keys of `displayLibraries` from version
  // 1.0, where they register, to 2.0, where the programs look for them, with
  // the registry command `registryTool`. Output goes to root_/install.log.
  static void RegisterModules(const char* registerTool, std::initializer_list<const char*> modules,
                              const char* registryTool, std::initializer_list<const char*> displayLibraries) {
    const std::string store = "QOR_REGISTRY_DIR='" + root_ + "/registry' ";
    const std::string log = " >> '" + root_ + "/install.log' 2>&1";
    for (const char* module : modules) {
      const std::string command = store + "'" + registerTool + "' '" + module + "'" + log;
      ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(root_ + "/install.log");
    }
    const std::string key = "HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\";
    for (const char* name : displayLibraries) {
      const std::string command = store + "'" + registryTool + "' copy '" + key + "1.0\\" + name + "' '" + key +
                                  "2.0\\" + name + "'" + log;
      ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(root_ + "/install.log");
    }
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
