// The main window started with a command line: the usage box, the
// unattended settings file and how its values reach the panels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "platform/win32/WinLocale.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/SimBoards.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;
using languages::GetLanguageString;
using qortest::Boxes;

// Builds a real main window for a given command line, with its outside effects (quitting, opening
// files, folders) redirected to the fixture. Settings, logs and state go to a scratch folder of
// the test.
class UnattendedStart : public qortest::SimBoardsSuite {
 public:
  static void SetUpTestSuite() {
    RegisterBoards({QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB1612D, QOR_MODULE_QORSETTINGS});
    // The recorder's Russian texts are in use for the whole suite, so box texts are compared
    // through GetLanguageString and not with literals.
    test::UseRussianRecorderTexts();
  }
  static void TearDownTestSuite() {
    test::EndRussianRecorderTexts();
    SimBoardsSuite::TearDownTestSuite();
  }
  // The application is started before a test creates its window.
  void SetUp() override {
    SimBoardsSuite::SetUp();
    qortest::StartApplication();
    qortest::SetValue("SOFTWARE\\Ostwind LTD\\Base library\\2.0\\LUPEXE", "path", QOR_MODULE_LUPEXE);
  }
  // The window goes first, while the application, the logs and the fixture members its callbacks
  // use still exist. Deleting null is harmless, so tests may have deleted the window themselves,
  // provided they also cleared the pointer.
  void TearDown() override {
    delete form;
    form = nullptr;
    ProcessDebugLog().enabled = false;
    ProcessDebugLog().file.Close();
    ProcessConsoleLog().Close();
    qortest::EndApplication();
  }

  // Overwrites the form pointer without deleting the old window, so a test that calls this more
  // than once has to delete the form in between.
  void Create(const std::string& commandLine) {
    RecorderServices services;
    services.drivers = QorInstalledDrivers::Factory();
    services.commandLine = commandLine;
    services.appData = folder.Path();
    services.stateFolder = folder.Path() + "/state";
    services.systemVersion = [] { return std::optional<std::string>("Linux 6.1.0"); };
    services.opener = [](const std::string&) { return true; };
    // Notes the code and returns, so the window survives a refused start and can be examined.
    services.postQuit = [this](int code) { quits.push_back(code); };
    services.terminate = [this] { ++terminations; };
    // Without an owner the window belongs to the fixture, which deletes it.
    form = new T_MainForm(nullptr, std::move(services));
  }
  // The given lines continue the [Strommel] section until they open one of their own. The file
  // name holds a space on purpose: the command line has to take it as one path without quotes. A
  // further call replaces the file.
  std::string WriteSettings(const std::string& lines) {
    const std::string path = folder.File("auto settings.cfg");
    std::ofstream(path, std::ios::binary) << "[Strommel]\r\nDriverName=QSB-1614U\r\nBaseNumber=0\r\n" << lines;
    return path;
  }
  std::vector<std::string> LogLines() const {
    // The log lies below the state folder that Create passes to the window.
    std::istringstream in(test::ReadAll(folder.Path() + "/state/JSC Kelmar-Osten/AutoLog.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // getline leaves the '\r' of a "\r\n" line end in place; it is dropped so that tests can
      // compare plain text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  test::ScratchFolder folder;
  T_MainForm* form = nullptr;
  std::vector<int> quits;
  int terminations = 0;
};

// The three lines are a switch with nothing after it, a wrong switch and a switch without a space.
// Each shows one usage box and asks to quit with status 1, and auto mode stays off.
TEST_F(UnattendedStart, ACommandLineOtherThanSlashCShowsTheUsageAndEndsWithStatusOne) {
  for (const char* line : {"/c", "-c x", "/cfile"}) {
    // Takes away the box of the previous round, so that the count of one holds for each line.
    TDialogService::Instance().Reset();
    quits.clear();
    Create(line);
    ASSERT_EQ(Boxes().size(), 1u) << line;
    EXPECT_EQ(Boxes()[0].Text, GetLanguageString(264));
    EXPECT_EQ(Boxes()[0].Caption, GetLanguageString(263));
    EXPECT_EQ(quits, std::vector<int>{1}) << line;
    EXPECT_FALSE(form->autoMode);
    delete form;
    form = nullptr;
  }
  EXPECT_FALSE(fs::exists(folder.Path() + "/JSC Kelmar-Osten/Strommel2.cfg"));
}

TEST_F(UnattendedStart, ARefusedSettingsFileEndsWithStatusOneAndItsLine) {
  // The capital letter and the space are enough to pass as the switch, but no file name follows.
  // This start is unattended, so the refusal goes to the log and no box may wait for an answer.
  Create("/C ");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(quits, std::vector<int>{1});
  EXPECT_EQ(LogLines().back(), "Invalid file name for autosettings: Path[0] = 0... Program aborted");
}

// Each case writes a settings file, starts a window with it and lets its check look at the panels.
// The checks cover values as read (autoSettings) as well as what the window made of them.
TEST_F(UnattendedStart, TheFilesValuesReachThePanels) {
  struct Case {
    const char* lines;
    std::function<void(T_MainForm&)> check;
  } cases[] = {
      {"ChannelCount=4\r\n",
       [](T_MainForm& f) {
         // Without a [Channels] section the first ChannelCount channels are used. autoSettings
         // keeps the gains as they were read; the window's own channelGains hold what the board
         // accepts.
         EXPECT_EQ(f.autoSettings.channelGains, (std::vector<std::int32_t>{0, 1, 2, 3}));
         for (int i = 0; i < 16; ++i) EXPECT_EQ(f.channelActive[i], i < 4 ? 1 : 0) << i;
         // The board takes gain 0 as 1 and the nearest of its own below
         // any other (1, 2, 4 and 8).
         EXPECT_EQ(f.channelGains[0], 1);
         EXPECT_EQ(f.channelGains[1], 1);
         EXPECT_EQ(f.channelGains[2], 2);
         EXPECT_EQ(f.channelGains[4], 1);
         // No WorkMode was given, which leaves the manual stop mode chosen.
         EXPECT_TRUE(f.ManualButton->Down());
       }},
      {"ChannelCount=2\r\n[Channels]\r\nNumber=5\r\nGain=2\r\n",
       [](T_MainForm& f) {
         // A [Channels] section names the channels itself, so channel 5 is active and channel 0 no
         // longer is.
         EXPECT_EQ(f.channelActive[5], 1);
         EXPECT_EQ(f.channelGains[5], 2);
         EXPECT_EQ(f.channelActive[0], 0);
       }},
      {"WorkMode=1\r\nTimeNeed=2\r\nTimeMode=2\r\n",
       [](T_MainForm& f) {
         // TimeMode=2 means hours in the file, but the panel shows the time in its first unit: 2 *
         // 3600 = 7200 seconds.
         EXPECT_TRUE(f.TimeButton->Down());
         EXPECT_TRUE(f.RadioButton1->Checked());
         EXPECT_EQ(f.StopAfterEdit->Text(), "7200");
       }},
      {"WorkMode=2\r\nSizeNeedHi=1\r\nSizeNeedLow=0\r\nSizeMode=0\r\n",
       [](T_MainForm& f) {
         EXPECT_TRUE(f.SizeButton->Down());
         // The two halves form one 64-bit size: 1 * 2^32 + 0 = 4294967296 bytes.
         EXPECT_EQ(f.StopAfterEdit->Text(), "4294967296");
       }},
      {"BoardMode=6\r\nPacketFreq=20\r\n",
       [](T_MainForm& f) {
         EXPECT_FALSE(f.DiffModeCheck->Checked());
         EXPECT_FALSE(f.ExternalFreqModeCheck->Checked());
         // The frequency has to arrive both as a number in the settings and as text in the box.
         EXPECT_EQ(f.autoSettings.packetFrequency, 20.0);
         EXPECT_EQ(f.PacketFreqBox->Text(), "20");
       }},
      {"FileName=/tmp/run.dat\r\nCutMode=5\r\n",
       [](T_MainForm& f) {
         EXPECT_EQ(f.FileNameEdit->Text(), "/tmp/run.dat");
         EXPECT_TRUE(f.autoSettings.fileNameGiven);
         EXPECT_EQ(f.CutModeEdit->Text(), "5");
       }},
  };
  // A normal unattended start neither shows a box nor asks to quit. The window is deleted at the
  // end of each round because Create would otherwise lose it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    quits.clear();
    Create("/c " + WriteSettings(c.lines));
    EXPECT_TRUE(form->autoMode);
    EXPECT_TRUE(quits.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->DriverBox->Text(), "QSB-1614U");
    c.check(*form);
    delete form;
    form = nullptr;
  }
  // Nothing of the recorder's own settings file is read or written.
  EXPECT_FALSE(fs::exists(folder.Path() + "/JSC Kelmar-Osten/Strommel2.cfg"));
  // Read after the last window is deleted, as the exit line is expected at the very end. Only its
  // beginning is compared.
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Driver = \"QSB-1614U\""), lines.end());
  EXPECT_EQ(lines.back().rfind("Program exit at ", 0), 0u) << lines.back();
}

// The use-digital-lines box follows the board, and unticking it while the
// additional mode triggers on a line asks first.
TEST_F(UnattendedStart, DigitalLinesFollowTheBoardAndUntickingAsks) {
  // An empty command line is an ordinary start: no usage box and no settings file to read.
  Create("");
  const auto choose = [this](const std::string& name) {
    // In the VCL setting the index from code does not raise the change event, so the handler is
    // called by hand, as a choice by the user would do.
    form->DriverBox->SetItemIndex(form->DriverBox->Items()->IndexOf(name));
    form->DriverBoxChange(form->DriverBox);
  };
  choose("QSB-1614U");
  EXPECT_FALSE(form->IsUseDigitalPortCheck->Enabled());
  EXPECT_FALSE(form->useDigitalPort);

  choose("QSB-1612D");
  ASSERT_TRUE(form->IsUseDigitalPortCheck->Enabled());
  EXPECT_EQ(form->board->digitalLineMask, 0xFu);
  form->IsUseDigitalPortCheck->SetChecked(true);
  EXPECT_TRUE(form->useDigitalPort);
  ASSERT_NE(form->showForm, nullptr);
  EXPECT_TRUE(form->showForm->OnlyDigitalData->Enabled());
  // A falling-edge trigger on line 2.
  S_AdditionalModeConfig trigger;
  trigger.mode = 2;
  trigger.synchroMode = 1;
  trigger.synchroPortMode = 1;
  trigger.synchroPortLine = 2;
  form->additionalConfig = trigger;
  // The ASSERT after this matters: the question comes up only while a line trigger is in force, so
  // without one the rest would test nothing.
  form->ApplyAdditionalModeConfig();
  ASSERT_EQ(form->additionalMode.mode, kModeSynchro);
  EXPECT_TRUE(form->additionalMode.synchroPort.used);
  EXPECT_EQ(form->additionalMode.synchroPort.line, 2u);

  TDialogService::Instance().Reset();
  // The answer is queued before the box opens, since the box is shown and answered inside
  // SetChecked.
  TDialogService::Instance().PushAnswer(IDCANCEL);
  form->IsUseDigitalPortCheck->SetChecked(false);  // as the user unticks it
  // Cancel makes the window tick the box again; that must not ask a second time, so exactly one
  // box is expected.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, GetLanguageString(367));
  EXPECT_EQ(Boxes()[0].Caption, GetLanguageString(366));
  // The low four bits of the flags hold the button set; the mask drops the icon and other bits.
  EXPECT_EQ(Boxes()[0].Flags & 0xF, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_TRUE(form->IsUseDigitalPortCheck->Checked());
  EXPECT_TRUE(form->useDigitalPort);
  EXPECT_EQ(form->additionalMode.mode, kModeSynchro);

  // With OK the trigger is switched off along with the lines: the mode, the Off button of its
  // window and the digital-only box of the view all have to follow.
  TDialogService::Instance().PushAnswer(IDOK);
  form->IsUseDigitalPortCheck->SetChecked(false);  // as the user unticks it
  EXPECT_FALSE(form->useDigitalPort);
  EXPECT_EQ(form->additionalMode.mode, kModeOff);
  EXPECT_TRUE(form->additionalModeWindow->OffButton->Checked());
  EXPECT_FALSE(form->showForm->OnlyDigitalData->Enabled());

  // A board without lines unticks it without a word.
  form->IsUseDigitalPortCheck->SetChecked(true);
  // No trigger is left from the steps above, so changing to a board without lines has nothing to
  // ask about.
  TDialogService::Instance().Reset();
  choose("QSB-1614U");
  EXPECT_FALSE(form->IsUseDigitalPortCheck->Checked());
  EXPECT_FALSE(form->useDigitalPort);
  EXPECT_TRUE(Boxes().empty());
}

// Closing the view while the main window is hidden brings it back minimised.
TEST_F(UnattendedStart, ClosingTheViewBringsAHiddenMainWindowBackMinimised) {
  Create("");
  ASSERT_NE(form->showForm, nullptr);
  // The button is pressed, the view shown and then the main window hidden, so that the view is the
  // window still on screen when it is closed.
  form->ShowWindowEnabDis->SetDown(true);
  form->showForm->Show();
  form->Hide();
  form->showForm->Close();
  // The window is visible again but minimised, and the button that was pressed is released to
  // match.
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->WindowState(), wsMinimized);
  EXPECT_FALSE(form->ShowWindowEnabDis->Down());
}

}  // namespace
}  // namespace strommel
