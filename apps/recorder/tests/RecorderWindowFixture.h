// The recorder's main window on the simulated boards, registered once for
// each suite in a scratch registry store with the settings and display
// libraries, with a scratch application-data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/SimBoards.h"

namespace strommel::test {

namespace fs = std::filesystem;

// Both prefixes end in a backslash, so a key name can be appended directly, as in kLibraries +
// "LUPEXE".
inline const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
inline const std::string kDrivers = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";

// Boards and language are set up once per suite, while the application, the scratch folder and the
// window belong to a single test. A test writes its configuration if it needs one, calls Create
// and then works on the form, which TearDown deletes.
class RecorderWindow : public qortest::SimBoardsSuite {
 public:
  static void SetUpTestSuite() {
    RegisterBoards({QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0824P, QOR_MODULE_SIMBOARD_QSB0412M,
                    QOR_MODULE_SIMBOARD_QSBDIO8A, QOR_MODULE_QORSETTINGS});
    UseRussianRecorderTexts();
  }
  static void TearDownTestSuite() {
    // The locale override is process-wide, so it is taken back before the suite ends.
    EndRussianRecorderTexts();
    SimBoardsSuite::TearDownTestSuite();
  }
  void SetUp() override {
    SimBoardsSuite::SetUp();
    qortest::StartApplication();
    // The display library is looked for under 2.0 (the install step copies its key there).
    qortest::SetValue(kLibraries + "LUPEXE", "path", QOR_MODULE_LUPEXE);
  }
  void TearDown() override {
    // The form goes first, while the application and the fixture members its callbacks use still
    // exist. A test that never called Create deletes a null pointer, which does nothing.
    delete form;
    form = nullptr;
    ProcessDebugLog().enabled = false;
    ProcessDebugLog().file.Close();
    qortest::EndApplication();
  }

  void RemoveKey(const std::string& key) { ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS) << key; }
  std::string ConfigFile() const { return folder.Path() + "/JSC Kelmar-Osten/Strommel2.cfg"; }
  // Replaces the whole file. The section header is written here, and the caller's lines must bring
  // their own "\r\n".
  void WriteConfig(const std::string& lines) {
    fs::create_directories(fs::path(ConfigFile()).parent_path());
    std::ofstream(ConfigFile(), std::ios::binary) << "[Strommel]\r\n" << lines;
  }

  // Call it once per test, since a second call would overwrite the pointer to the first window.
  // Quitting and terminating are recorded instead of carried out, the opener just reports success,
  // and both data and documents lead to the scratch folder.
  void Create(const std::string& commandLine = {}) {
    RecorderServices services;
    services.drivers = QorInstalledDrivers::Factory();
    services.commandLine = commandLine;
    services.appData = folder.Path();
    services.systemVersion = [] { return std::optional<std::string>("Linux 6.1.0"); };
    services.opener = [](const std::string&) { return true; };
    services.postQuit = [this](int code) { quits.push_back(code); };
    services.terminate = [this] { ++terminations; };
    services.documentsFolder = [this] { return folder.Path(); };
    // The form gets no owner, so the fixture has to delete it.
    form = new T_MainForm(nullptr, std::move(services));
    form->SetLeft(0);
    form->SetTop(0);
  }
  void ChooseDriver(const std::string& name) {
    const int index = form->DriverBox->Items()->IndexOf(name);
    // A missing name ends this helper but not the calling test, which goes on with the earlier
    // selection.
    ASSERT_GE(index, 0) << name;
    form->DriverBox->SetItemIndex(index);
    // The handler is called directly, as if a user had picked the entry.
    form->DriverBoxChange(form->DriverBox);
  }
  // Channels used: the first `count` channels, then the check.
  void UseChannels(int count) {
    // All 32 flags are rewritten, so channels from an earlier call do not stay on.
    for (int i = 0; i < 32; ++i) form->channelActive[i] = i < count ? 1 : 0;
    form->SyncChannelButtons();
  }
  static std::vector<std::string> Items(TStrings* strings) {
    std::vector<std::string> items;
    for (int i = 0; i < strings->Count(); ++i) items.push_back(strings->Strings(i));
    return items;
  }
  // Looks for the text anywhere in the process's memory map, so a bare file name is enough.
  static bool ModuleMapped(const std::string& file) {
    return ReadAll("/proc/self/maps").find(file) != std::string::npos;
  }
  // Gives the rate of the latest Init call. An empty result means either that there was no such
  // call or that it carried no rate.
  static std::string LastInitRate() {
    const auto inits = Calls("Init");
    if (inits.empty()) return {};
    const auto it = inits.back().fields.find("rate");
    return it == inits.back().fields.end() ? std::string() : it->second;
  }

  ScratchFolder folder;
  T_MainForm* form = nullptr;
  std::vector<int> quits;
  int terminations = 0;
};

}  // namespace strommel::test
