// The real Krundle program, started headless on the simulated TRB16X in a
// registry store filled as a user's is (scripts/install), and driven by run
// scripts as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

using qortest::ReadFile;
using simboard::CallRecord;

namespace {

// Each test fills a registry store of its own (dir_/registry).
class KrundleProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() { MakeRoot("krundle-e2e"); }
  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    MakeStore(Store());
  }

  std::string Store() const { return dir_ + "/registry"; }
  // Fills the store as scripts/run does: every module of this build and the keys of the tables.
  void Install() { InstallBuild(Store()); }
  // Registers the board's driver alone.
  void RegisterBoard() {
    InStore(Store(), std::string("'") + QOR_MODULE_QOR_REGISTER + "' '" + QOR_MODULE_SIMBOARD_TRB16X + "'");
  }

  // Runs the program with a run script to its end; its exit status (-1: it did not end in time).
  int Run(const std::string& script) {
    StartProgram({QOR_MODULE_KRUNDLE}, script, Store());
    return Wait();
  }

  // The board's calls named `call`, in order.
  std::vector<CallRecord> CallsTo(const std::string& call) const {
    std::vector<CallRecord> out;
    for (CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (r.call == call) out.push_back(std::move(r));
    return out;
  }
};

TEST_F(KrundleProgram, WritesOneRegisterAndReadsAnotherWithoutABox) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const std::string png = dir_ + "/window.png";
  ASSERT_EQ(Run("expect Main.comboBaseAddress.Items 768|784\n"
                "expect Main.panelSettings.Enabled false\n"
                "click Main.btnConnect\n"
                "expect Main.btnConnect Отключить\n"
                "expect Main.comboBaseAddress.Enabled false\n"
                "click Main.ctrlPortB\n"
                "click Main.ctrlWrite\n"
                "expect Main.panelInfo \"Порт В группы 1 на запись\"\n"
                "text Main.textValue 0x1F\n"
                "click Main.SpeedButton1\n"
                "expect Main.statusBar \"Операция успешно выполнена\"\n"
                "click Main.ctrlControl1\n"
                "click Main.ctrlRead\n"
                "click Main.SpeedButton1\n"
                "expect Main.statusBar \"Операция успешно выполнена\"\n"
                "expect Main.textValue 155\n"
                "text Main.textValue -5\n"
                "click Main.radioHex\n"
                "expect Main.textValue 0xFFFFFFFB\n"
                "click Main.radioDec\n"
                "expect Main.textValue -5\n"
                "png " + png + "\n"
                "close\n"),
            0)
      << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_EQ(Stderr().find("Krundle:"), std::string::npos) << Stderr();

  const auto connects = CallsTo("Connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Arg(), "768");
  EXPECT_EQ(connects[0].result, 0u);
  std::vector<CallRecord> ports;
  for (CallRecord& r : CallsTo("Init"))
    if (r.Arg() == "QorInitPort") ports.push_back(std::move(r));
  ASSERT_EQ(ports.size(), 2u);
  const struct {
    unsigned op, address, value;
  } sent[] = {{1, 1, 31}, {0, 7, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ports[i].Number("op"), sent[i].op);
    EXPECT_EQ(ports[i].Number("address"), sent[i].address);
    EXPECT_EQ(ports[i].Number("value"), sent[i].value);
    EXPECT_EQ(ports[i].result, 0u);
  }
  const QImage picture(QString::fromStdString(png));
  EXPECT_EQ(picture.width(), 460);
  EXPECT_GE(picture.height(), 346);
}

TEST_F(KrundleProgram, ARefusedConnectionIsReportedInABoxAndTheRunGoesOn) {
  ASSERT_NO_FATAL_FAILURE(RegisterBoard());
  Control("fail = connect\n");
  ASSERT_EQ(Run("click Main.btnConnect\n"
                "expect Main.statusBar Ошибка\n"
                "expect Main.btnConnect Подключить\n"
                "expect Main.panelOp.Enabled false\n"
                "close\n"),
            0)
      << Stderr();
  const std::string log = DialogLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.rfind("MessageBox\t", 0), 0u) << log;
  EXPECT_NE(log.find("Ошибка - подключение к устройству:"), std::string::npos) << log;
  EXPECT_NE(Stderr().find("Krundle: MessageBox"), std::string::npos) << Stderr();
  ASSERT_EQ(CallsTo("Connect").size(), 1u);
  EXPECT_NE(CallsTo("Connect")[0].result, 0u);
}

// Whether process `pid` has a handler of its own for `signal` (it catches it).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

// Ctrl-C at many moments of the program's first half second, started as
// scripts/run starts it without a display: each run ends. Once the program
// has taken the signal over it ends with status 0 and no word from the window
// system; before that (while it is still being loaded) the signal may end it
// by itself.
TEST_F(KrundleProgram, ACtrlCInTheFirstHalfSecondEndsTheRunWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(Install());
  int endedByTheProgram = 0;
  // 60 moments in the first 540 ms, then (a loaded machine may take longer
  // to load the program) 10 moments soon after the program has taken the
  // signal over.
  for (int i = 0; i < 70; ++i) {
    const auto delay = std::chrono::microseconds(i < 60 ? i * 9000 : (i - 60) * 5000);
    SCOPED_TRACE("Ctrl-C " + std::to_string(delay.count()) + " us after the " +
                 (i < 60 ? "start" : "signal was taken over"));
    qortest::ProgramRun run;
    ASSERT_TRUE(run.Start({QOR_MODULE_KRUNDLE},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"QOR_UNATTENDED", "1"},
                           {"QOR_WINDOW_PICTURE", dir_ + "/run.png"},
                           {"QOR_REGISTRY_DIR", Store()},
                           {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
                           {"QOR_DIALOG_LOG", dir_ + "/dialogs.log"},
                           {"XDG_CONFIG_HOME", dir_ + "/config"}},
                          {"QOR_RUN_SCRIPT"}, "/dev/null", dir_ + "/stderr.txt", true));
    if (i >= 60) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!Catches(run.Pid(), SIGINT) && run.Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(delay);
    const bool taken = Catches(run.Pid(), SIGINT);
    // Ctrl-C in a terminal reaches the program's whole process group.
    ::kill(-run.Pid(), SIGINT);
    const int status = run.Wait(std::chrono::seconds(30));
    ASSERT_NE(status, -1) << "the Ctrl-C was lost: the program runs on";
    if (status == 128 + SIGINT) {
      EXPECT_FALSE(taken) << "ended by the signal although the program had taken it over";
    } else {
      EXPECT_EQ(status, 0) << Stderr();
      ++endedByTheProgram;
    }
    EXPECT_EQ(Stderr(), "");
  }
  std::fprintf(stderr, "%d of 70 runs were ended by the program\n", endedByTheProgram);
  EXPECT_GE(endedByTheProgram, 10);
}

}  // namespace
