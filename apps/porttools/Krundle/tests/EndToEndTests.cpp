// The real Krundle program, started headless on the simulated TRB16X in a
// registry store filled as a user's is (scripts/install), and driven by run
// scripts as a person would use it.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <string>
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

}  // namespace
