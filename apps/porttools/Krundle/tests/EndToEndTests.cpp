// The real Krundle program, started headless on the simulated TRB16X in a
// registry store filled as a user's is (scripts/install), and driven by run
// scripts as a person would use it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;
using qortest::ReadFile;
using simboard::CallRecord;

namespace {

class KrundleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "krundle-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ + "/registry");
    fs::permissions(dir_ + "/registry", fs::perms::owner_all, fs::perm_options::replace);
    Control("");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Fills the store as scripts/run does: every module of this build and the keys of the tables.
  void Install() {
    const char* source = std::getenv("QOR_SOURCE_DIR");
    const char* build = std::getenv("QOR_BUILD_DIR");
    ASSERT_TRUE(source && build);
    Shell("'" + std::string(source) + "/scripts/install' '" + build + "'");
  }
  // Registers the board's driver alone.
  void RegisterBoard() { Shell("'" QOR_MODULE_QOR_REGISTER "' '" QOR_MODULE_SIMBOARD_TRB16X "'"); }
  void Shell(const std::string& command) {
    const std::string line =
        "QOR_REGISTRY_DIR='" + dir_ + "/registry' " + command + " > '" + dir_ + "/install.log' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << ReadFile(dir_ + "/install.log");
  }

  void Control(const std::string& keys) {
    std::ofstream(dir_ + "/control.txt") << "calllog = " << dir_ << "/calls.log\n" << keys;
  }
  // Runs the program with a run script to its end; its exit status (-1: it did not end in time).
  int Run(const std::string& script) {
    std::ofstream(dir_ + "/script.txt") << script;
    qortest::ProgramRun run;
    if (!run.Start({QOR_MODULE_KRUNDLE},
                   {{"QT_QPA_PLATFORM", "offscreen"},
                    {"QOR_UNATTENDED", "1"},
                    {"QOR_REGISTRY_DIR", dir_ + "/registry"},
                    {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
                    {"QOR_RUN_SCRIPT", dir_ + "/script.txt"},
                    {"QOR_DIALOG_LOG", dir_ + "/dialogs.log"}},
                   {}, "/dev/null", dir_ + "/stderr.txt"))
      return -2;
    return run.Wait(std::chrono::seconds(60));
  }

  std::string Stderr() const { return ReadFile(dir_ + "/stderr.txt"); }
  std::string DialogLog() const { return ReadFile(dir_ + "/dialogs.log"); }
  std::vector<CallRecord> Calls(const std::string& call) const {
    std::vector<CallRecord> out;
    for (CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (r.call == call) out.push_back(std::move(r));
    return out;
  }

  std::string dir_;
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
                "png " + png + "\n"
                "close\n"),
            0)
      << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_EQ(Stderr().find("Krundle:"), std::string::npos) << Stderr();

  const auto connects = Calls("Connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Arg(), "768");
  EXPECT_EQ(connects[0].result, 0u);
  std::vector<CallRecord> ports;
  for (CallRecord& r : Calls("Init"))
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
  ASSERT_EQ(Calls("Connect").size(), 1u);
  EXPECT_NE(Calls("Connect")[0].result, 0u);
}

}  // namespace
