// The real generator program, started headless on the simulated boards and
// driven by run scripts, as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

// Every module of the build installed once into a scratch registry store for
// every test here.
class GeneratorProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("generator-e2e");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }

  // Starts the program with a run script; its settings live in a fresh
  // configuration folder of the test's own.
  void Start(const std::string& script, const std::string& registry = {}) {
    StartProgram({QOR_MODULE_GENERATOR}, script, registry);
  }
  std::string Settings() const { return ReadFile(ConfigFile("generator.cfg")); }

  // The board calls that start and stop the output, in order.
  std::vector<std::string> OutputCalls() const {
    std::vector<std::string> out;
    for (const simboard::CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log")) {
      if (r.call == "Connect" || r.call == "Init" || r.call == "GetData" || r.call == "Start" || r.call == "Stop") {
        out.push_back(r.call);
      }
    }
    return out;
  }
};

TEST_F(GeneratorProgram, StartsOnTheUsbBoardAndSavesItsSettingsOnClosing) {
  Start("expect Form1.StartButton.Enabled true\n"
        "expect Form1.FreqMain \"5.00000 МГц\"\n"
        "expect Form1.PerMain \"200.000 нс\"\n"
        "expect Form1.DurMain \"20.0000 с\"\n"
        "expect Form1.SignalButton.ItemIndex 0\n"
        "expect Form1.IsAmpChoose.Checked true\n"
        "expect Form1.ImgLoadingIndicator.Visible false\n"
        "png " + dir_ + "/window.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_EQ(Stderr().find("generator:"), std::string::npos) << Stderr();
  QImage picture(QString::fromStdString(dir_ + "/window.png"));
  EXPECT_GE(picture.width(), 348);
  EXPECT_GE(picture.height(), 265);
  // A fresh configuration folder gets the maker's folder and the file.
  const std::string settings = Settings();
  EXPECT_EQ(settings.rfind("[Application]\r\nLanguage=0\r\nDeviceName=KVON8USB\r\n", 0), 0u) << settings;
  EXPECT_NE(settings.find("\r\nResistCount=1\r\nResistList_0=0\r\n"), std::string::npos) << settings;
  // The board was asked whether it is there, and left stopped.
  EXPECT_GE(Calls("IS_PRESENT"), 1u);
  EXPECT_GE(Calls("Stop()"), 1u);
}

TEST_F(GeneratorProgram, ClosingWhileTheOutputRunsAsksWhetherToKeepIt) {
  struct Case {
    const char* answer;
    bool stopped;
  };
  for (const Case& c : {Case{"No", true}, Case{"Yes", false}}) {
    SCOPED_TRACE(c.answer);
    fs::remove(dir_ + "/calls.log");
    fs::remove(dir_ + "/dialogs.log");
    Start("click Form1.StartButton\n"
          "expect Form1.StartButton \"Стоп\"\n"
          "answer " + std::string(c.answer) + "\n"
          "close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    const std::string log = DialogLog();
    EXPECT_NE(log.find("MessageBox\tВнимание!\tВ данный момент сигнал проигрывается.\\nВы хотите оставить сигнал "
                       "после выхода?\t" + std::string(c.answer) + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Calls("Stop()") != 0, c.stopped) << CallLog();
  }
}

TEST_F(GeneratorProgram, AFatalStartUpStepEndsTheProgramAfterItsBox) {
  Control("frequencies = empty\n");
  Start("wait 600000\n");  // never reached: no message loop runs
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе могу загрузить таблицу частот"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(Stderr().find("generator: MessageBox"), std::string::npos) << Stderr();
  EXPECT_NE(Settings().find("DeviceName=KVON8USB\r\n"), std::string::npos) << "the settings are saved";
}

TEST_F(GeneratorProgram, SigtermClosesTheProgramAsTheUserWould) {
  Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Settings().find("DeviceName=KVON8USB\r\n"), std::string::npos) << "the settings are saved";
}

TEST_F(GeneratorProgram, PlaysASineAndStopsIt) {
  Start("select Form1.SignalButton #1\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "wait 300\n"
        "png " + dir_ + "/playing.png\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Старт\"\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_TRUE(fs::exists(dir_ + "/playing.png"));
  // Connected by the main window and by the settings window, then the
  // output's two records, its block and its start, and the stop.
  const std::vector<std::string> calls = OutputCalls();
  const std::vector<std::string> expected = {"Connect", "Connect", "Init", "Init", "GetData", "Start", "Stop"};
  ASSERT_GE(calls.size(), expected.size()) << CallLog();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
      << CallLog();
  EXPECT_NE(Settings().find("\r\nSignalType=1\r\n"), std::string::npos) << Settings();
}

TEST_F(GeneratorProgram, WithoutTheSynthesisModuleItSaysSoAndEnds) {
  // A store of the test's own without the module's key.
  const std::string registry = OwnStore();
  ASSERT_NO_FATAL_FAILURE(InStore(registry, "'" QOR_MODULE_QOR_REGISTRY "' delete "
                                            "'HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\2.0\\KPX\\KPX_Wavesmith'"));
  Start("wait 600000\n", registry);
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе могу загрузить библиотеку Wavesmith.dll"), std::string::npos) << log;
}

TEST_F(GeneratorProgram, SigtermWhileTheOutputRunsClosesInOrder) {
  Start("select Form1.SignalButton #1\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "png " + dir_ + "/playing.png\n"
        "wait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/playing.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << Stderr();
  // The close asks whether the signal is to stay; the settings are written.
  EXPECT_NE(DialogLog().find("В данный момент сигнал проигрывается"), std::string::npos) << DialogLog();
  EXPECT_NE(Settings().find("\r\nSignalType=1\r\n"), std::string::npos) << Settings();
}

// A configuration that cannot be written is said on stderr, with the file and
// the reason, and the program still ends as asked.
TEST_F(GeneratorProgram, AConfigurationThatCannotBeWrittenIsSaidOnStderr) {
  fs::create_directories(ConfigFile("generator.cfg"));
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Stderr().find("generator: the settings were not saved to " + ConfigFile("generator.cfg") +
                          ": Is a directory\n"),
            std::string::npos)
      << Stderr();
  EXPECT_TRUE(fs::is_directory(ConfigFile("generator.cfg")));
}

// Window places in a configuration far outside any screen (the largest and
// the smallest 32-bit numbers, as a damaged or hand-edited file holds them):
// the program starts, shows its window and closes as usual.
TEST_F(GeneratorProgram, WindowPlacesFarOutsideTheScreenAreHeldWithin) {
  for (const char* value : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(value);
    fs::create_directories(fs::path(ConfigFile("generator.cfg")).parent_path());
    std::ofstream settings(ConfigFile("generator.cfg"), std::ios::binary);
    settings << "[Application]\r\nDeviceName=KVON8USB\r\n";
    for (const char* key : {"Main_X", "Main_Y", "Keyboard_X", "Keyboard_Y", "Options_X", "Options_Y", "Additional_X",
                            "Additional_Y", "Save_X", "Save_Y", "View_X", "View_Y", "View_DX", "View_DY"})
      settings << key << "=" << value << "\r\n";
    settings.close();
    Start("png " + dir_ + "/window.png\nclose\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(Stderr().find("runtime error"), std::string::npos) << Stderr();
    EXPECT_TRUE(fs::exists(dir_ + "/window.png"));
    EXPECT_NE(Settings().find("Main_X="), std::string::npos) << Settings();
  }
}

}  // namespace
