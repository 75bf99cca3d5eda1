// A suite of runs of a real program: one scratch folder for the whole suite
// (root_) with a private registry store (root_/registry) that the suite fills
// once, and a folder of each test's own (dir_, root_/<test name>) that holds
// the files of its runs: the simulated boards' control file (control.txt) and
// call log (calls.log), the run script (script.txt), the dialog log
// (dialogs.log), the standard error (stderr.txt) and the configuration folder
// (config).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PreparedRegistry.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

namespace qortest {

class ProgramSuite : public ::testing::Test {
 protected:
  // Called by the suite's SetUpTestSuite: the scratch folder and its store.
  static void MakeRoot(const std::string& prefix) {
    root_ = MakeScratchFolder(prefix);
    ASSERT_FALSE(root_.empty());
    MakeStore(root_ + "/registry");
  }
  // An empty registry store at `path`, open to its owner alone.
  static void MakeStore(const std::string& path) {
    namespace fs = std::filesystem;
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  }
  // Runs the shell command `command` on the registry store `store`; its output
  // goes to root_/install.log, which a failure shows.
  static void InStore(const std::string& store, const std::string& command) {
    const std::string line = "QOR_REGISTRY_DIR='" + store + "' " + command + " >> '" + root_ + "/install.log' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line << "\n" << ReadFile(root_ + "/install.log");
  }
  // Registers `modules` into the suite's store with the registration command
  // `registerTool`, then copies the keys of `displayLibraries` from version
  // 1.0, where they register, to 2.0, where the programs look for them, with
  // the registry command `registryTool` (a store prepared once for the build
  // and copied: tests/support/PreparedRegistry.h).
  static void RegisterModules(const char* registerTool, std::initializer_list<const char*> modules,
                              const char* registryTool = nullptr,
                              std::initializer_list<const char*> displayLibraries = {}) {
    // Not fatal: a fatal failure here would make GoogleTest skip the suite's
    // tests, and a skipped test passes under CTest.
    EXPECT_TRUE(FillStore(root_ + "/registry", RegisteredModules(registerTool, modules, registryTool, displayLibraries),
                          root_ + "/install.log"));
  }
  // Fills `store` as a user's is filled: the install step of the build under
  // test (QOR_SOURCE_DIR, QOR_BUILD_DIR) registers every module of the build
  // and writes the keys of the tables (a store prepared once for the build
  // and copied).
  static void InstallBuild(const std::string& store) {
    EXPECT_TRUE(FillStore(store, InstalledBuild(), root_ + "/install.log"));  // not fatal: see RegisterModules
  }
  static void TearDownTestSuite() {
    RemoveScratch(root_);
    root_.clear();
  }

  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    dir_ = root_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
    Control();
  }

  // Writes the simulated boards' control file: the calls go to the test's
  // call log, and `keys` follow.
  void Control(const std::string& keys = {}) const {
    std::ofstream(dir_ + "/control.txt") << "calllog = " << dir_ << "/calls.log\n" << keys;
  }
  // The folders a user's session has: a runtime folder open to its owner alone and a home with
  // its Documents.
  void MakeUserFolders() const {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/run");
    fs::permissions(dir_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ + "/home/Documents");
  }
  // A copy of the suite's store of the test's own; its path.
  std::string OwnStore() const {
    namespace fs = std::filesystem;
    const std::string store = dir_ + "/registry";
    fs::remove_all(store);
    fs::copy(root_ + "/registry", store, fs::copy_options::recursive);
    fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
    return store;
  }

  // Starts `argv` headless and unattended with the run script `script`, on the
  // registry store `store` (the suite's when empty) and the test's control
  // file, dialog log and configuration folder (XDG_CONFIG_HOME); the
  // environment is the test's with `more` and without `remove`. Standard
  // output is dropped.
  void StartProgram(const std::vector<std::string>& argv, const std::string& script, const std::string& store = {},
                    const std::map<std::string, std::string>& more = {},
                    const std::vector<std::string>& remove = {}) {
    run_.reset();
    std::ofstream(dir_ + "/script.txt") << script;
    std::map<std::string, std::string> environment = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QOR_UNATTENDED", "1"},
        {"QOR_REGISTRY_DIR", store.empty() ? root_ + "/registry" : store},
        {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
        {"QOR_RUN_SCRIPT", dir_ + "/script.txt"},
        {"QOR_DIALOG_LOG", dir_ + "/dialogs.log"},
        {"XDG_CONFIG_HOME", dir_ + "/config"}};
    for (const auto& [name, value] : more) environment[name] = value;
    auto run = std::make_unique<ProgramRun>();
    ASSERT_TRUE(run->Start(argv, environment, remove, "/dev/null", dir_ + "/stderr.txt")) << argv.at(0);
    run_ = std::move(run);
  }
  // The program's exit status; -1 when it did not end in time, -2 when it did
  // not start.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) { return run_ ? run_->Wait(limit) : -2; }
  // Waits while the program runs until `path` exists, at most `limit`; whether it does.
  bool WaitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(30)) {
    namespace fs = std::filesystem;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end && run_ && run_->Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
  }

  std::string Stderr() const { return ReadFile(dir_ + "/stderr.txt"); }
  std::string DialogLog() const { return ReadFile(dir_ + "/dialogs.log"); }
  std::string CallLog() const { return ReadFile(dir_ + "/calls.log"); }
  // How often `part` stands in the call log.
  std::size_t Calls(const std::string& part) const {
    const std::string log = CallLog();
    std::size_t n = 0;
    for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
    return n;
  }
  // The path of the program's configuration file `name` in the test's configuration folder.
  std::string ConfigFile(const std::string& name) const { return dir_ + "/config/JSC Kelmar-Osten/" + name; }

  static inline std::string root_;
  std::string dir_;
  std::unique_ptr<ProgramRun> run_;
};

}  // namespace qortest
