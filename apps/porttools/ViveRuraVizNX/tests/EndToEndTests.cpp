// The real ViveRuraVizNX program, started headless on the simulated boards and
// driven by run scripts, as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

// The boards registered once into a scratch registry store for every test here.
class PortTesterProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("viveruraviznx-e2e");
    if (root_.empty()) return;
    // Two boards, so that the run picks one: a DAC board (listed first) and the loopback board.
    RegisterModules(QOR_MODULE_QOR_REGISTER, {QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSBDIO8A});
  }

  // Starts the program with a run script on the registry store `store` (the suite's when empty).
  void Start(const std::string& script, const std::string& store = {}) {
    StartProgram({QOR_MODULE_VIVERURAVIZNX}, script, store);
  }
};

const std::string kLoopback =
    "# the loopback board: what goes out on the port comes back in\n"
    "select Form1.uiDriverName QSB-DIO8A\n"
    "click Form1.bStart\n"
    "expect Form1.bStart.Enabled true\n"
    "click Form1.b3\n"
    "expect Form1.b3.Down true\n"
    "expect Form1.Edit_Out_Hex 08\n"
    "waitfor Form1.Edit_In_Hex 08\n";

TEST_F(PortTesterProgram, ALoopbackRunEndsCleanlyWithoutABox) {
  Start(kLoopback +
        "expect Form1.Edit_In_Hex 08\n"
        "expect Form1.Edit_In_Bin 00001000\n"
        "png " + dir_ + "/window.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_EQ(Stderr().find("ViveRuraVizNX:"), std::string::npos) << Stderr();
  QImage picture(QString::fromStdString(dir_ + "/window.png"));
  EXPECT_EQ(picture.width(), 600);
  EXPECT_GE(picture.height(), 318);
}

TEST_F(PortTesterProgram, AFailedExpectationEndsTheRunNamingTheStep) {
  Start(kLoopback +
        "expect Form1.Edit_In_Hex 09\n"
        "close\n");
  EXPECT_EQ(Wait(), 3);
  EXPECT_NE(Stderr().find("ViveRuraVizNX: run script " + dir_ +
                          "/script.txt:9: expect Form1.Edit_In_Hex 09: shows \"08\", not \"09\"\n"),
            std::string::npos)
      << Stderr();
}

TEST_F(PortTesterProgram, SigtermClosesTheProgramAsTheUserWould) {
  Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

TEST_F(PortTesterProgram, BoxesOfAnUnattendedRunAreLoggedAndAnswered) {
  // The first board's base addresses cannot be read: a warning as the window opens.
  Control("fail = baselist\n");
  Start("close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_EQ(log.rfind("MessageBox\t", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("\tOK\n"), std::string::npos) << log;
  EXPECT_NE(Stderr().find("ViveRuraVizNX: MessageBox"), std::string::npos) << Stderr();
}

TEST_F(PortTesterProgram, ARefusedRegistryStoreIsReportedAtStart) {
  const std::string store = dir_ + "/shared-store";
  fs::create_directory(store);
  fs::permissions(store, fs::perms::all, fs::perm_options::replace);  // anyone may write here
  Start("close\n", store);
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string said = Stderr();
  const auto line = said.find("ViveRuraVizNX: the registry store ");
  ASSERT_NE(line, std::string::npos) << said;
  EXPECT_NE(said.find(store + " is writable by group or others", line), std::string::npos) << said;
  // Without the store no board is found: the program says so and ends.
  EXPECT_NE(DialogLog().find("Активных устройств не обнаружено"), std::string::npos) << DialogLog();
}

}  // namespace
