// The main window on the simulated boards, registered into a registry store of
// each test's own, with a configuration folder of its own and the control file
// (with its call log) of the board tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/tests/BoardFixture.h"
#include "boards/SimCallLog.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

namespace vandrel::test {

namespace fs = std::filesystem;

const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";

class MainWindowTest : public boardtest::BoardFixture {
 public:
  MainWindowTest() : BoardFixture("vandrel-window") {}
  void SetUp() override {
    BoardFixture::SetUp();
    if (HasFatalFailure()) return;
    // The status texts' pauses would only slow the tests down.
    TMainWindowForm::StatusPauseMs = 0;
    ASSERT_NO_FATAL_FAILURE(Install());
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/run");
    fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    configFile_ = root_ + "/config/JSC Kelmar-Osten/vandrel.cfg";
    qortest::StartApplication();
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    Application->ProcessMessages();
    EndAcquisitionThreads();
    qortest::EndApplication();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    BoardFixture::TearDown();
  }
  // The six boards of this program's tests, the settings and spectrum libraries, and the display
  // libraries under the version the programs look for.
  void Install() {
    qortest::RegisterInStore({QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_SIMBOARD_QSBDIO8A,
                              QOR_MODULE_SIMBOARD_QSBDIO8F, QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSB8254T,
                              QOR_MODULE_QORSETTINGS, QOR_MODULE_SIGMORK},
                             {{kLibraries + "LUPEXE", "path", QOR_MODULE_LUPEXE},
                              {kLibraries + "LUPEXE1", "path", QOR_MODULE_LUPEXE1}},
                             root_ + "/install.log");
  }
  void Create() {
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    form = new TMainWindowForm(nullptr, std::move(services));
  }
  void Config(const std::string& lines) {
    fs::create_directories(fs::path(configFile_).parent_path());
    std::ofstream(configFile_, std::ios::binary) << lines;
  }
  std::string ConfigText() {
    std::ifstream in(configFile_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Handles the application's messages until `done` holds; false when it did not within `ms`
  // (the default only keeps a fault from hanging the test: it holds under the sanitizers on a
  // loaded machine).
  static bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Waits without handling messages until `done` holds, at most `limit`; whether it does.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TMainWindowForm* form = nullptr;
  std::string configFile_;
};

}  // namespace vandrel::test
