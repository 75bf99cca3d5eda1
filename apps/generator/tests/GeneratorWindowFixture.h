// The generator's windows on the simulated boards, installed into a registry
// store of each test's own by the install step: the fixture the window tests
// share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/forms/AdditionalWindow.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

namespace generator {
namespace {

const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";

class GeneratorWindow : public qortest::SimBoardsTest {
 public:
  GeneratorWindow() : SimBoardsTest("generator-window") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    log_ = root_ + "/calls.log";
    Control("");
    qortest::InstallModules(root_ + "/install.log");
    if (HasFatalFailure()) return;
    languages::SetLanguageTable(GeneratorTextTable());
    Application->Initialize();
    TDialogService::Instance().Reset();
    startupFailed = false;
    terminated_ = false;
    makeErrorRoutine_ = nullptr;
    configFile_ = root_ + "/config/JSC Kelmar-Osten/generator.cfg";
  }
  void TearDown() override {
    // The other windows go first, as the application frees them.
    delete additional;
    additional = nullptr;
    delete form;
    form = nullptr;
    SimBoardsTest::TearDown();
  }
  void Control(const std::string& text) {
    std::ofstream(control_, std::ios::trunc) << "calllog = " << log_ << "\n" << text;
  }
  void Config(const std::string& lines) {
    std::filesystem::create_directories(std::filesystem::path(configFile_).parent_path());
    std::ofstream(configFile_, std::ios::binary) << "[Application]\r\n" << lines;
  }
  std::string ConfigText() {
    std::ifstream in(configFile_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> CallsWith(const std::string& part) {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  void RemoveKey(const std::string& key) {
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS) << key;
  }
  // The window with the program's own services, but an end of the
  // application that the test only notes.
  void Create(std::function<void(TForm1&)> pictures = {}) {
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    services.appData = root_ + "/config";
    services.errorBoxes.terminate = [this] { terminated_ = true; };
    services.pictures = std::move(pictures);
    services.makeErrorRoutine = makeErrorRoutine_;
    form = new TForm1(nullptr, std::move(services));
  }
  static std::vector<TDialogRecord> Boxes() { return TDialogService::Instance().Records(); }
  static std::string BoxTexts() {
    std::string all;
    for (const TDialogRecord& r : Boxes()) all += "[" + r.Caption + "] " + r.Text + "\n";
    return all;
  }

  // The main window with the additional parameters window.
  void CreateWindows() {
    Create();
    additional = new TForm4(nullptr, *form);
  }
  // Runs the window's messages until `done` or `ms` milliseconds.
  static bool Pump(const std::function<bool()>& done, DWORD ms = 5000) {
    return Application->ProcessMessagesUntil(done, ms);
  }
  static void PumpFor(DWORD ms) { Application->ProcessMessagesUntil([] { return false; }, ms); }
  // Waits until the transfer thread has been joined.
  bool TransferEnded() {
    return Pump([this] { return !form->TransferThreadExists(); });
  }

  TForm1* form = nullptr;
  TForm4* additional = nullptr;
  std::string log_;
  std::string configFile_;
  bool terminated_ = false;
  // Makes the main window's error box object (none: the window's own way).
  std::function<std::unique_ptr<CErrorRoutine>(ErrorBoxSink)> makeErrorRoutine_;
};

}  // namespace
}  // namespace generator
