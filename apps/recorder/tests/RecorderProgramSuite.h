// The real Strommel2 program started from a test: a suite of runs on a scratch
// registry store with the simulated boards, each test with a Russian user's
// environment, its own configuration and state folders, and optionally a limit
// on the size of the files the program writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace recordertest {

// "Section.Key" -> value of an INI text.
inline std::map<std::string, std::string> IniValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      values[section + "." + line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return values;
}

class RecorderProgramSuite : public qortest::ProgramSuite {
 protected:
  // For SetUpTestSuite: the scratch store named after `prefix`, with the
  // settings and display libraries and the simulated boards `boards`.
  static void RegisterRecorder(const std::string& prefix, std::initializer_list<const char*> boards) {
    MakeRoot(prefix);
    if (root_.empty()) return;
    // One fill: each fill gives the store the prepared copy of its own modules alone.
    std::vector<std::string> commands =
        qortest::RegisteredModules(QOR_MODULE_QOR_REGISTER, {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE});
    const std::vector<std::string> withBoards =
        qortest::RegisteredModules(QOR_MODULE_QOR_REGISTER, boards, QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
    commands.insert(commands.end(), withBoards.begin(), withBoards.end());
    EXPECT_TRUE(qortest::FillStore(root_ + "/registry", commands, root_ + "/install.log"));
  }

  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir_ + "/config");
  }

  // Starts the program in Russian (or with `environment`, which adds to the
  // test's own or overrides it) with a run script and the command line
  // `arguments`.
  void Start(const std::string& script, const std::vector<std::string>& arguments = {},
             const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> argv{QOR_MODULE_STROMMEL2};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> more{
        {"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}};
    for (const auto& [name, value] : environment) more[name] = value;
    StartProgram(argv, script, {}, more, {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
    if (fileSizeLimit_ != 0 && run_) {
      // The file cannot grow beyond this size (the program ignores SIGXFSZ,
      // so a write beyond it fails as on a full disk).
      const rlimit limit{fileSizeLimit_, fileSizeLimit_};
      ASSERT_EQ(::prlimit(run_->Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    }
  }

  std::string Settings() const { return qortest::ReadFile(ConfigFile("Strommel2.cfg")); }
  std::string AutoLog() const { return qortest::ReadFile(dir_ + "/state/JSC Kelmar-Osten/AutoLog.txt"); }
  // An unattended settings file in the test's folder.
  std::string AutoSettings(const std::string& lines) const {
    const std::string path = dir_ + "/auto.cfg";
    std::ofstream(path, std::ios::binary) << "[Strommel]\r\n" << lines;
    return path;
  }

  rlim_t fileSizeLimit_ = 0;  // 0: no limit
};

}  // namespace recordertest
