// The debug window: what a driver's report looks like in the log and in the
// file, the overflow and the clear, and closing while a simulated board floods
// the receiver from its own thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/workstation/forms/DebugWindow.h"
#include "platform/vcl/Dialogs.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

class DebugWindowTest : public qortest::SimBoardsTest {
 protected:
  DebugWindowTest() : SimBoardsTest("vandrel-debug") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    qortest::StartApplication();
    form = new TDebugWindowForm(nullptr);
  }
  void TearDown() override {
    delete form;
    drivers.Unload();
    qortest::EndApplication();
    SimBoardsTest::TearDown();
  }
  // Drains what is queued and shows it (the writer's steps, then the posted calls).
  void Drain() {
    while (form->Log().WriteNext()) {
    }
    Application->ProcessMessages();
  }
  std::vector<std::string> FileLines(const std::string& path) const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The text after the time prefix of a log line, with its colour.
  struct Shown {
    std::string text;
    TColor colour;
    bool operator==(const Shown&) const = default;
  };
  Shown Line(int i) const {
    const auto runs = form->reLog->LineRuns(i);
    if (runs.size() < 1) return {"<none>", -1};
    EXPECT_TRUE(runs[0].Bold);
    EXPECT_EQ(runs[0].Color, clBlack);
    EXPECT_EQ(runs[0].Text.size(), 14u) << runs[0].Text;
    if (runs.size() == 1) return {"", clBlack};
    EXPECT_FALSE(runs[1].Bold);
    return {runs[1].Text, runs[1].Color};
  }

  TDebugWindowForm* form = nullptr;
  QorInstalledDrivers drivers;
};

TEST_F(DebugWindowTest, StartsAsDesigned) {
  EXPECT_EQ(form->Caption(), "Debug");
  EXPECT_TRUE(form->cbWindow->Checked());
  EXPECT_FALSE(form->cbWriteFile->Checked());
  EXPECT_EQ(form->Log().Flags(), 0u);
  for (TCheckBox* box : {form->cbDebugDebug, form->cbDebugInfo, form->cbDebugAlert, form->cbDebugPlot})
    EXPECT_FALSE(box->Checked());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(form->edFileName->Text(), LogFileName(now.wYear, now.wMonth, now.wDay));
  EXPECT_EQ(form->reLog->Lines()->Count(), 0);
}

TEST_F(DebugWindowTest, ReportsShowInTheColourOfTheirKind) {
  struct Case {
    std::vector<TCheckBox*> ticked;
    std::uint8_t flags;
    const char* text;
    Shown shown;
  };
  const Case cases[] = {
      {{form->cbDebugDebug, form->cbDebugInfo, form->cbDebugAlert, form->cbDebugPlot}, 0x7, "fault", {"fault", 0x0000FF}},
      {{form->cbDebugInfo}, 0x1, "hidden", {"", clBlack}},
      {{form->cbDebugDebug}, 0x1, "  <b>x</b> & y \r\n", {"<b>x</b> & y", 0xFF0000}},
      {{form->cbDebugInfo}, 0x4, nullptr, {"", clBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (TCheckBox* box : {form->cbDebugDebug, form->cbDebugInfo, form->cbDebugAlert, form->cbDebugPlot})
      box->SetChecked(false);
    for (TCheckBox* box : c.ticked) box->SetChecked(true);
    form->btnClearLogClick(nullptr);
    form->Receiver()->OnMessage(c.flags, c.text);
    Drain();
    ASSERT_EQ(form->reLog->Lines()->Count(), 1);
    EXPECT_EQ(Line(0), c.shown);
  }
  // The kind boxes queue their own notes; a plot request is purple.
  form->btnClearLogClick(nullptr);
  form->cbDebugPlot->SetChecked(true);
  form->Receiver()->OnPlotData(nullptr, 0);
  Drain();
  ASSERT_EQ(form->reLog->Lines()->Count(), 2);
  EXPECT_EQ(Line(0), (Shown{"AllowPlotData is now ON", 0x8B008B}));
  EXPECT_EQ(Line(1), (Shown{"GraphPlot request", 0x8B008B}));
  EXPECT_EQ(form->lblQueue->Caption(), "Queue: 0");
}

TEST_F(DebugWindowTest, FileLinesAndAFileThatCannotBeWritten) {
  const std::string path = root_ + "/debug.txt";
  form->edFileName->SetText(path);
  form->cbWriteFile->SetChecked(true);
  form->cbDebugInfo->SetChecked(true);
  form->Receiver()->OnMessage(0x4, "\t started ");
  Drain();
  const auto lines = FileLines(path);
  ASSERT_EQ(lines.size(), 2u);  // the box's note and the report
  EXPECT_EQ(lines[1].size(), 14u + 7u);
  EXPECT_EQ(lines[1].front(), '[');
  EXPECT_EQ(lines[1].substr(13), "]started");

  // A read-only file (refused unless running with rights over every file)
  // and a name that is a folder: nothing written, no box, the window still
  // shows the line.
  const std::string locked = root_ + "/locked.txt";
  std::ofstream(locked) << "kept\n";
  fs::permissions(locked, fs::perms::owner_read);
  fs::create_directory(root_ + "/folder.txt");
  std::vector<std::string> refused = {root_ + "/folder.txt"};
  if (::access(locked.c_str(), W_OK) != 0) refused.push_back(locked);
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    form->edFileName->SetText(name);
    form->btnClearLogClick(nullptr);
    form->Receiver()->OnMessage(0x4, "lost");
    Drain();
    EXPECT_TRUE(qortest::Boxes().empty());
    ASSERT_EQ(form->reLog->Lines()->Count(), 1);
    EXPECT_EQ(Line(0).text, "lost");
  }
  EXPECT_EQ(FileLines(locked), std::vector<std::string>{"kept"});
}

// The message in hand goes to the file as always; above 1000 still queued the
// next 1000 follow it at once with one notice in the window.
TEST_F(DebugWindowTest, OverflowNoticeAndTheRemainingCount) {
  const std::string path = root_ + "/flood.txt";
  form->edFileName->SetText(path);
  form->cbWriteFile->SetChecked(true);
  for (int i = 0; i < 1500; ++i) form->Log().Enqueue({QOR_DEBUG_DEBUG, {}, u"m" + std::u16string(1, u'0' + i % 10)});
  ASSERT_TRUE(form->Log().WriteNext());
  Application->ProcessMessages();
  EXPECT_EQ(FileLines(path).size(), 1u + DebugLog::kOverflow);
  EXPECT_EQ(form->lblQueue->Caption(), "Queue: 499");
  ASSERT_EQ(form->reLog->Lines()->Count(), 2);
  EXPECT_EQ(Line(1), (Shown{"Queue overflow, dumping messages in log file only (if checked)!", 0x0000FF}));
  form->btnClearLogClick(nullptr);
  EXPECT_EQ(form->Log().Queued(), 0u);
  EXPECT_EQ(form->reLog->Lines()->Count(), 0);
}

TEST_F(DebugWindowTest, RegistrationAndResetReachTheBoard) {
  std::ofstream(control_) << "";
  ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIMBOARD_QSB1614U));
  IQorDevice* device = nullptr;
  ASSERT_EQ(drivers.Device("QSB-1614U", &device), 0u);
  form->cbDebugInfo->SetChecked(true);
  form->RegisterReceiver(device);
  QorDeviceKey key(0);
  ASSERT_EQ(device->Connect(&key, 0), 0u);
  form->btnResetClick(nullptr);
  form->StartWriter();
  EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return form->reLog->Lines()->Count() >= 2; }, 5000));
  drivers.Unload();
}

// A board flooding every kind from its own thread while the log is cleared
// and the window goes: no crash, no hang, nothing left behind.
TEST_F(DebugWindowTest, ClearAndCloseDuringABoardFlood) {
  std::ofstream(control_) << "debugflood = 0x107 5000\n";
  ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIMBOARD_QSB1614U));
  IQorDevice* device = nullptr;
  ASSERT_EQ(drivers.Device("QSB-1614U", &device), 0u);
  for (TCheckBox* box : {form->cbDebugDebug, form->cbDebugInfo, form->cbDebugAlert, form->cbDebugPlot})
    box->SetChecked(true);
  form->edFileName->SetText(root_ + "/flood.txt");
  form->cbWriteFile->SetChecked(true);
  form->StartWriter();
  form->RegisterReceiver(device);
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return form->reLog->Lines()->Count() > 50; }, 10000));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    form->btnClearLogClick(nullptr);
    Application->ProcessMessagesUntil([] { return false; }, 5);
  }
  // The window goes while the board still reports; the driver stops calling
  // when it is unloaded, as the main window's close does it first.
  drivers.Unload();
  delete form;
  form = nullptr;
  Application->ProcessMessages();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(DebugWindowTest, PictureWithEveryKind) {
  for (TCheckBox* box : {form->cbDebugDebug, form->cbDebugInfo, form->cbDebugAlert, form->cbDebugPlot})
    box->SetChecked(true);
  form->Receiver()->OnMessage(0x1, "Init: 16 channels, 1000000 Hz");
  form->Receiver()->OnMessage(0x4, "Connected to QSB-1614U at base 0");
  form->Receiver()->OnMessage(0x2, "Buffer overrun on channel 3");
  form->Receiver()->OnPlotData(nullptr, 0);
  form->Receiver()->OnMessage(0x1, "Русский текст драйвера");
  Drain();
  form->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(form->SaveToPng("vandrel-debug.png"));
  EXPECT_EQ(QImage("vandrel-debug.png").width(), form->Width());
}

}  // namespace
