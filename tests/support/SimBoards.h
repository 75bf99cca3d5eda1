// Simulated boards for program tests, registered once per test suite:
//
//   class MyTest : public qortest::SimBoardsSuite {
//    protected:
//     static void SetUpTestSuite() {
//       RegisterBoards({QOR_MODULE_SIMBOARD_QSBDIO8A, QOR_MODULE_SIMBOARD_QSBDAC2});
//     }
//   };
//
// The suite's scratch folder holds the registry store (QOR_REGISTRY_DIR), the
// boards' control file (QOR_SIMBOARD_CONTROL) and their call log. Before each
// test the store is put back as it was after the registration (a test may
// remove or change keys), the control file holds only the call log and the
// log is empty. Control("fail = init\n") sets further keys; Calls() reads the
// log as records (boards/SimCallLog.h). The drivers' modules come from
// qor_add_test(... MODULES simboard_...).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"

namespace qortest {

class SimBoardsSuite : public ::testing::Test {
 protected:
  // Call from the derived fixture's SetUpTestSuite.
  static void RegisterBoards(std::initializer_list<const char*> modules) {
    Root() = MakeScratchFolder("simboards");
    ASSERT_FALSE(Root().empty());
    ::setenv("QOR_REGISTRY_DIR", Store().c_str(), 1);
    ::setenv("QOR_SIMBOARD_CONTROL", ControlFile().c_str(), 1);
    std::filesystem::create_directory(Store());
    std::filesystem::permissions(Store(), std::filesystem::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(RegisterInStore(modules, {}, Root() + "/install.log"));
    std::filesystem::copy(Store(), Snapshot(), std::filesystem::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    ::unsetenv("QOR_REGISTRY_DIR");
    ::unsetenv("QOR_SIMBOARD_CONTROL");
    RemoveScratch(Root());
    Root().clear();
  }

  void SetUp() override {
    ASSERT_FALSE(Root().empty()) << "RegisterBoards was not called by SetUpTestSuite";
    std::error_code ec;
    std::filesystem::permissions(Store(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Store(), ec);
    std::filesystem::copy(Snapshot(), Store(), std::filesystem::copy_options::recursive);
    std::filesystem::permissions(Store(), std::filesystem::perms::owner_all);
    Control("");
    ClearCalls();
  }

  // The control file: the call log and `text`.
  static void Control(const std::string& text) {
    std::ofstream(ControlFile(), std::ios::trunc) << "calllog = " << CallLogFile() << "\n" << text;
  }
  static std::vector<simboard::CallRecord> Calls() { return simboard::ReadCallLog(CallLogFile()); }
  // The calls named `call`, and when given, whose first argument is `arg`.
  static std::vector<simboard::CallRecord> Calls(const std::string& call, const std::string& arg = {}) {
    std::vector<simboard::CallRecord> out;
    for (simboard::CallRecord& r : Calls())
      if (r.call == call && (arg.empty() || r.Arg() == arg)) out.push_back(std::move(r));
    return out;
  }
  static void ClearCalls() {
    std::error_code ec;
    std::filesystem::remove(CallLogFile(), ec);
  }

  static std::string& Root() {
    static std::string root;
    return root;
  }
  static std::string Store() { return Root() + "/registry"; }
  static std::string Snapshot() { return Root() + "/registry.registered"; }
  static std::string ControlFile() { return Root() + "/control.txt"; }
  static std::string CallLogFile() { return Root() + "/calls.log"; }
};

}  // namespace qortest
