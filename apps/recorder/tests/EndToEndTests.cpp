// The real Strommel2 program, started headless on the simulated boards and
// driven by run scripts, as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

// The boards and libraries registered once into a scratch registry store for
// every test here.
class RecorderProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-e2e");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB1614U,
                     QOR_MODULE_SIMBOARD_QSB0824P},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }

  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ + "/config");
  }

  // Starts the program in Russian with a run script and the command line `arguments`.
  void Start(const std::string& script, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv{QOR_MODULE_STROMMEL2};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    StartProgram(argv, script, {}, {{"LANG", "ru_RU.UTF-8"}, {"XDG_STATE_HOME", dir_ + "/state"}},
                 {"LC_ALL", "LC_MESSAGES"});
  }

  std::string Settings() const { return ReadFile(ConfigFile("Strommel2.cfg")); }
  bool SettingsWritten() const { return fs::exists(ConfigFile("Strommel2.cfg")); }
  std::string AutoLog() const { return ReadFile(dir_ + "/state/JSC Kelmar-Osten/AutoLog.txt"); }
  // An unattended settings file in the test's folder.
  std::string AutoSettings(const std::string& lines) const {
    const std::string path = dir_ + "/auto.cfg";
    std::ofstream(path, std::ios::binary) << "[Strommel]\r\n" << lines;
    return path;
  }
};

TEST_F(RecorderProgram, AUserChoosesABoardAndARateAndTheSettingsAreKept) {
  Start("expect MainForm.DriverBox QSB-0824P\n"
        "expect MainForm.BoardsPanel.Visible true\n"
        "select MainForm.DriverBox QSB-1614U\n"
        "expect MainForm.BaseBox 000\n"
        "expect MainForm.edSerialNumber 16140001\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "select MainForm.FreqBox 100000\n"
        "expect MainForm.RealFreqEdit 50000\n"
        "expect MainForm.FrequencyLabelVar 50000\n"
        "png " + dir_ + "/measuring.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  const std::string settings = Settings();
  EXPECT_NE(settings.find("DriverName=QSB-1614U"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Frequency=100000"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Active1=true"), std::string::npos) << settings;
  EXPECT_TRUE(fs::exists(dir_ + "/measuring.png"));

  // The next start takes them up again.
  Start("expect MainForm.DriverBox QSB-1614U\n"
        "expect MainForm.FreqBox 100000\n"
        "expect MainForm.ChannelButton1.Down true\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
}

TEST_F(RecorderProgram, SigtermClosesTheProgramInOrder) {
  Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Settings().find("DriverName=QSB-0824P"), std::string::npos) << Settings();
  // The board was stopped before its driver went.
  const std::string calls = ReadFile(dir_ + "/calls.log");
  EXPECT_NE(calls.rfind("Stop("), std::string::npos) << calls;
}

TEST_F(RecorderProgram, AnUnknownCommandLineShowsHowToStartTheProgram) {
  Start("close\n", {"--record", "now"});
  EXPECT_EQ(Wait(), 1) << Stderr();
  const std::string log = DialogLog();
  EXPECT_EQ(log.rfind("MessageBox\tИнформация\tИспользование программы:", 0), 0u) << log;
  EXPECT_FALSE(SettingsWritten());
}

TEST_F(RecorderProgram, UnattendedRunsThatCannotStartEndWithTheirStatusAndLogLine) {
  struct Case {
    const char* name;
    const char* lines;  // nullptr: no settings file
    int status;
    std::string logged;
  } cases[] = {
      {"no settings file", nullptr, 1, "Config file \"" + dir_ + "/auto.cfg\" not founded... Program aborted"},
      {"no driver", "BaseNumber=1\r\n", 1, "Required parameters \"DriverName\" is absent... Program aborted"},
      {"no channels", "DriverName=QSB-1614U\r\nChannelCount=0\r\n", 1,
       "Parameters \"ChannelCount\" <= 0 (ChannelCount = 0)... Program aborted"},
      {"a driver not installed", "DriverName=QSB-9999\r\nChannelCount=2\r\n", 2, "Driver not founded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ + "/auto.cfg");
    fs::remove_all(dir_ + "/state");
    if (c.lines != nullptr) AutoSettings(c.lines);
    Start("wait 60000\n", {"/c", dir_ + "/auto.cfg"});
    EXPECT_EQ(Wait(), c.status) << Stderr();
    const std::string log = AutoLog();
    EXPECT_NE(log.find(c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.rfind(std::string(65, '*'), 0), 0u) << log;
    EXPECT_FALSE(SettingsWritten());
  }
}

}  // namespace
