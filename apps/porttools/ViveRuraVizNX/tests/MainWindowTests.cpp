// The window of the port and DAC tester on the simulated boards, installed
// into a registry store of each test's own by the install step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/porttools/ViveRuraVizNX/MainWindow.h"
#include "apps/porttools/ViveRuraVizNX/PortValues.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

// Font configuration keeps caches that it never frees; they are not ours to find.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook by name and reads one pattern per line. A leak is dropped when a
  // frame of its stack matches a pattern, so a new entry needs its own "leak:" prefix and closing
  // newline.
  return "leak:libfontconfig\nleak:libdbus\n";
}

namespace {

// Ends in a backslash, so a driver name appended to it gives the full key path under
// HKEY_LOCAL_MACHINE.
const std::string kDrivers = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";

// The window is built by Create() and not by SetUp, because its constructor already lists the
// drivers and probes the first one. A test that needs a different registry or control file must
// change it before Create().
class PortTesterWindow : public qortest::SimBoardsTest {
 protected:
  PortTesterWindow() : SimBoardsTest("viveruraviznx-test") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    // A fatal assertion inside the base SetUp only returns from that function, so the failure has
    // to be checked here before root_ is used. The same holds for InstallModules below.
    if (HasFatalFailure()) return;
    log_ = root_ + "/calls.log";
    // log_ must be set by now, since Control writes its path into the file.
    Control("");
    qortest::InstallModules(root_ + "/install.log");
    if (HasFatalFailure()) return;
    Application->Initialize();
    TDialogService::Instance().Reset();
  }
  void TearDown() override {
    // The window goes before the base class takes the boards down. If a test stopped before
    // Create(), form is still null and the delete does nothing.
    delete form;
    SimBoardsTest::TearDown();
  }

  // The control file of the boards, always with the call log.
  void Control(const std::string& text) { std::ofstream(control_, std::ios::trunc) << "calllog = " << log_ << "\n" << text; }
  // A log that does not exist gives an empty list, so right after ClearCalls an empty result means
  // that no call was logged.
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Plain substring match that keeps the log order. "Init(QorInitPort" finds port writes and reads
  // alike, while adding ", op=1" narrows it to writes.
  std::vector<std::string> CallsWith(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : Calls())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  // Removing a file that is not there is no error, so this may be called twice in a row.
  void ClearCalls() { std::filesystem::remove(log_); }
  // The assertion returns from this helper only; the test that called it carries on, with the
  // failure recorded.
  void RemoveDriver(const std::string& name) {
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kDrivers + name).c_str()), ERROR_SUCCESS) << name;
  }
  void SetDriverPath(const std::string& name, const std::string& path) {
    HKEY key = nullptr;
    // Opens the driver's key if it exists and creates it otherwise. The other values of an
    // installed driver stay, and just its path changes.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kDrivers + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating zero, which belongs to the data of a REG_SZ value.
    RegSetValueExA(key, "path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
  }

  static std::vector<std::string> Items(TComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Strings(i));
    return items;
  }
  // Selects by name, so tests do not depend on list positions. The change handler is called by
  // hand after the index is set, and it is this handler that probes the driver and refills the
  // base list. An unknown name fails before the selection is touched.
  void Choose(const std::string& driver) {
    const auto items = Items(form->uiDriverName);
    const auto it = std::find(items.begin(), items.end(), driver);
    ASSERT_NE(it, items.end()) << driver;
    form->uiDriverName->SetItemIndex(static_cast<int>(it - items.begin()));
    form->uiDriverNameChange(form->uiDriverName);
  }
  // The form gets no owner, so TearDown has to delete it.
  void Create() {
    form = new TForm1(nullptr);
    form->SetLeft(0);
    form->SetTop(0);
  }
  // The bit buttons that are down, bit 7 first.
  std::string ButtonsDown() {
    // Built in the same bit order as portvalues::BitText, so the two strings can be compared
    // directly: 0x81 gives "10000001".
    std::string s;
    for (TSpeedButton* b : {form->b7, form->b6, form->b5, form->b4, form->b3, form->b2, form->b1, form->b0})
      s += b->Down() ? '1' : '0';
    return s;
  }
  std::vector<TDialogRecord> Boxes() { return TDialogService::Instance().Records(); }
  // Setting the text alone writes nothing; the Return key is what makes the window take the entry.
  void Enter(TEdit* edit, const std::string& text) {
    edit->SetText(text);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
  }

  std::string log_;
  TForm1* form = nullptr;
};

}  // namespace

TEST_F(PortTesterWindow, ListsOnlyDriversWithAPortOrDacAndShowsTheirGroups) {
  Create();
  EXPECT_EQ(form->Caption(), "Проверка цифрового порта & ЦАПа(ов)");
  EXPECT_EQ(Items(form->uiDriverName), (std::vector<std::string>{"QSB-1614U", "QSB-DAC2", "QSB-DIO8A", "QSB-DIO8F"}));
  EXPECT_EQ(form->uiDriverName->ItemIndex(), 0);
  EXPECT_TRUE(Boxes().empty());
  // No Choose() has run yet: the constructor selected and probed entry 0, and these are the base
  // addresses of QSB-1614U.
  EXPECT_EQ(Items(form->uiBase), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(form->uiBase->ItemIndex(), 0);
  struct Case {
    const char* driver;
    std::vector<std::string> bases;
    bool port, dac;
  };
  // Base addresses appear in decimal, so 768 is 0x300 and 672 is 0x2A0. The board with two bases
  // comes last because the base change after the loop needs a second entry.
  const Case cases[] = {
      {"QSB-DAC2", {"768"}, false, true},
      {"QSB-DIO8A", {"672"}, true, true},
      {"QSB-1614U", {"0", "1"}, true, true},
  };
  for (const Case& c : cases) {
    Choose(c.driver);
    EXPECT_EQ(Items(form->uiBase), c.bases) << c.driver;
    EXPECT_EQ(form->GroupBoxPort->Visible(), c.port) << c.driver;
    EXPECT_EQ(form->GroupBoxPort->Enabled(), c.port) << c.driver;
    EXPECT_EQ(form->GroupBoxDAC->Visible(), c.dac) << c.driver;
    EXPECT_EQ(form->GroupBoxDAC->Enabled(), c.dac) << c.driver;
    // A probe loads the driver just to ask it questions and has unloaded it again by the time the
    // handler returns.
    EXPECT_FALSE(form->Session().HasDevice());
  }
  form->uiBase->SetItemIndex(1);
  form->uiBaseChange(form->uiBase);
  EXPECT_EQ(form->Session().BaseAddress(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PortTesterWindow, WithoutAUsableDriverItWarnsAndEnds) {
  // These are the four names that the list holds after a normal install, so the constructor finds
  // no driver with a port or DAC.
  for (const char* name : {"QSB-1614U", "QSB-DAC2", "QSB-DIO8A", "QSB-DIO8F"}) RemoveDriver(name);
  Create();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Активных устройств не обнаружено");
  EXPECT_EQ(boxes[0].Caption, "Error");
  EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  // Ending means that the application is flagged as terminated. The constructor still returns a
  // complete form, so its empty list can be read below.
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(form->uiDriverName->Items()->Count(), 0);
}

TEST_F(PortTesterWindow, ProbeFailuresAreWarnedAndLeaveTheListsAsTheyWere) {
  Create();
  // A good probe first, so there is a base list and a visible port group that the failed probe
  // could wrongly replace.
  Choose("QSB-DIO8A");
  // The driver name in front limits the failure to that board; the plain "fail =" lines of other
  // tests name no board.
  Control("QSB-DAC2.fail = baselist\n");
  Choose("QSB-DAC2");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка - не удалось получить список базовых адресов.");
  EXPECT_EQ(Boxes()[0].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(Items(form->uiBase), std::vector<std::string>{"672"});
  EXPECT_TRUE(form->GroupBoxPort->Visible());
  // A driver that can no longer be loaded.
  Control("");
  TDialogService::Instance().ClearRecords();
  // The name stays in the combo box, which was filled when the window was created. Only loading
  // fails, because the path now leads to no file.
  SetDriverPath("QSB-DAC2", root_ + "/missing.so");
  Choose("QSB-DAC2");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка - не удалось загрузить драйвер.");
  EXPECT_FALSE(form->Session().HasDevice());
}

TEST_F(PortTesterWindow, StartWritesZerosAndTheTimerReadsThePortBack) {
  Create();
  Choose("QSB-DIO8A");
  // Drops the calls made while probing, so the counts below cover Start alone.
  ClearCalls();
  form->bStart->Click();
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->bStart->Caption(), "Стоп");
  EXPECT_FALSE(form->uiDriverName->Enabled());
  EXPECT_FALSE(form->uiBase->Enabled());
  EXPECT_TRUE(form->Timer->Enabled());
  EXPECT_EQ(form->Timer->Interval(), 1000u);
  EXPECT_EQ(form->TextError->Caption(), "");
  EXPECT_EQ(CallsWith("Connect(").size(), 1u);
  EXPECT_EQ(CallsWith("Connect(")[0].find("Connect(672) -> 0x00000000") != std::string::npos, true);
  // Port reads are logged as Init(QorInitPort) too, so exactly three entries also show that Start
  // does not read the port. The first read waits for the timer.
  const auto inits = CallsWith("Init(");
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_NE(inits[0].find("Init(QorInitPort, op=1 address=0 value=0x00000000) -> 0x00000000"), std::string::npos);
  // Zero comes from the track bars, which stand at their middle position 2048: (2048 - 2048) *
  // 10000 / 4096 = 0 mV.
  EXPECT_NE(inits[1].find("Init(QorInitDAC, id=0 value=0) -> 0x00000000"), std::string::npos);
  EXPECT_NE(inits[2].find("Init(QorInitDAC, id=1 value=0) -> 0x00000000"), std::string::npos);
  EXPECT_EQ(form->Edit_Out_Hex->Text(), "00");
  EXPECT_EQ(form->Edit_Out_Bin->Text(), "00000000");
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  EXPECT_EQ(form->LabelOUT1->Caption(), "0.0");

  // The one-second read, through the loopback wire.
  form->b7->Click();
  form->b0->Click();
  // Bit 7 and bit 0 together: 0x80 + 0x01 = 0x81.
  EXPECT_EQ(form->OutValue(), 0x81);
  // The input field is empty until the first tick, so its first text marks the read. Both buttons
  // were clicked before messages are processed, hence that read already sees 0x81. The limit of
  // 5000 ms leaves room for a late 1000 ms tick.
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !form->Edit_In_Hex->Text().empty(); }, 5000));
  EXPECT_EQ(form->Edit_In_Hex->Text(), "81");
  EXPECT_EQ(form->Edit_In_Bin->Text(), "10000001");
  EXPECT_EQ(form->InValue(), 0x81);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PortTesterWindow, BitButtonsAndTypedEntryWriteTheirValues) {
  Create();
  Choose("QSB-DIO8A");
  form->bStart->Click();
  ASSERT_TRUE(form->Connected());
  struct Case {
    const char* what;
    std::function<void()> act;
    int value;
  };
  // The cases build on each other and must keep their order: b3 gives 0x08, b5 adds 0x20 for 0x28,
  // and b3 again leaves 0x20. For typed text, a character that is no digit counts as zero in its
  // place ("Z5" is 0x05, "5Z" is 0x50), surplus characters at the end are cut ("123" is 0x12, nine
  // bits keep the first eight, 0xF0), and short text is filled with zeros on the left ("101" is
  // 0x05). The last case clears bit 0 of the 0x05 typed before it.
  const Case cases[] = {
      {"b3 down", [&] { form->b3->Click(); }, 0x08},
      {"b5 down", [&] { form->b5->Click(); }, 0x28},
      {"b3 up", [&] { form->b3->Click(); }, 0x20},
      {"hex 0A", [&] { Enter(form->Edit_Out_Hex, "0A"); }, 0x0A},
      {"hex A", [&] { Enter(form->Edit_Out_Hex, "A"); }, 0x0A},
      {"hex ff", [&] { Enter(form->Edit_Out_Hex, "ff"); }, 0xFF},
      {"hex Z5", [&] { Enter(form->Edit_Out_Hex, "Z5"); }, 0x05},
      {"hex 5Z", [&] { Enter(form->Edit_Out_Hex, "5Z"); }, 0x50},
      {"hex 123", [&] { Enter(form->Edit_Out_Hex, "123"); }, 0x12},
      {"hex empty", [&] { Enter(form->Edit_Out_Hex, ""); }, 0x00},
      {"bits 101", [&] { Enter(form->Edit_Out_Bin, "101"); }, 0x05},
      {"bits 111100001", [&] { Enter(form->Edit_Out_Bin, "111100001"); }, 0xF0},
      {"bits x1x1", [&] { Enter(form->Edit_Out_Bin, "x1x1"); }, 0x05},
      {"b0 up after entry", [&] { form->b0->Click(); }, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    c.act();
    const auto value = static_cast<std::uint8_t>(c.value);
    EXPECT_EQ(form->OutValue(), value);
    EXPECT_EQ(ButtonsDown(), portvalues::BitText(value));
    EXPECT_EQ(form->Edit_Out_Hex->Text(), portvalues::HexText(value));
    EXPECT_EQ(form->Edit_Out_Bin->Text(), portvalues::BitText(value));
    // Exactly one write for each action. A typed entry also moves the bit buttons, and those
    // changes must not send writes of their own.
    const auto writes = CallsWith("Init(QorInitPort, op=1");
    ASSERT_EQ(writes.size(), 1u);
    char expected[32];
    // The closing parenthesis is part of the pattern, so the match covers the value up to the end
    // of the argument list.
    std::snprintf(expected, sizeof expected, "value=0x%08X)", c.value);
    EXPECT_NE(writes[0].find(expected), std::string::npos) << writes[0];
  }
  // Typed text waits for Enter.
  ClearCalls();
  form->Edit_Out_Hex->SetText("77");
  QTest::keyClick(form->Edit_Out_Hex->Widget(), Qt::Key_1);
  EXPECT_TRUE(CallsWith("QorInitPort").empty());
  // Still the value left by the last case of the table.
  EXPECT_EQ(form->OutValue(), 0x04);
}

TEST_F(PortTesterWindow, TrackBarsSendMillivolts) {
  Create();
  Choose("QSB-DIO8A");
  // Not started: nothing reaches the board and the labels stay.
  ClearCalls();
  form->TrackBar1->SetPosition(0);
  EXPECT_TRUE(CallsWith("QorInitDAC").empty());
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  // Back to the middle, so that Start finds 0 mV on both outputs.
  form->TrackBar1->SetPosition(2048);

  form->bStart->Click();
  struct Case {
    int p0, p1;
    const char* text0;
    const char* text1;
    const char* value0;
    const char* value1;
  };
  // Millivolts are (position - 2048) * 10000 / 4096. Position 1024 gives -2500, and 4095 gives
  // 4997.55859375, so the top end never reaches +5000. The board gets the exact value and the
  // label one decimal, "4997.6".
  const Case cases[] = {
      {0, 1024, "-5000.0", "-2500.0", "value=-5000)", "value=-2500)"},
      {4095, 2048, "4997.6", "0.0", "value=4997.55859375)", "value=0)"},
      {4095, 1, "4997.6", "-4997.6", "value=4997.55859375)", "value=-4997.55859375)"},
      {2048, 4095, "0.0", "4997.6", "value=0)", "value=4997.55859375)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text0);
    form->TrackBar1->SetPosition(c.p0);
    // The log is emptied between the two moves, so what remains comes from TrackBar2 alone. Its
    // position differs from the one before in every case, which makes each move a real change.
    ClearCalls();
    form->TrackBar2->SetPosition(c.p1);
    EXPECT_EQ(form->LabelOUT0->Caption(), c.text0);
    EXPECT_EQ(form->LabelOUT1->Caption(), c.text1);
    const auto dacs = CallsWith("QorInitDAC");
    // One move sends both outputs, id 0 first, even though just one bar was touched.
    ASSERT_EQ(dacs.size(), 2u);
    EXPECT_NE(dacs[0].find(std::string("id=0 ") + c.value0), std::string::npos) << dacs[0];
    EXPECT_NE(dacs[1].find(std::string("id=1 ") + c.value1), std::string::npos) << dacs[1];
  }
  // A refused output stops there: the labels keep their text.
  Control("fail = init\n");
  // Position 3000 would read 2324.2. Both labels keep the texts of the last case instead.
  form->TrackBar1->SetPosition(3000);
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  EXPECT_EQ(form->LabelOUT1->Caption(), "4997.6");
}

TEST_F(PortTesterWindow, StopUnloadsAndEmptiesThePortFields) {
  Create();
  Choose("QSB-DIO8A");
  form->bStart->Click();
  // Calls the handler directly rather than waiting a second. It fills the input fields, so that
  // Stop has something to empty there; "00" is the zero that Start wrote, read back.
  form->TimerTimer(form->Timer);
  ASSERT_EQ(form->Edit_In_Hex->Text(), "00");
  ClearCalls();
  // The same button stops when the window is connected.
  form->bStart->Click();
  EXPECT_FALSE(form->Connected());
  EXPECT_FALSE(form->Session().HasDevice());
  EXPECT_EQ(CallsWith("Stop()").size(), 1u);
  EXPECT_EQ(form->bStart->Caption(), "Старт");
  EXPECT_TRUE(form->uiDriverName->Enabled());
  EXPECT_TRUE(form->uiBase->Enabled());
  EXPECT_FALSE(form->Timer->Enabled());
  for (TEdit* e : {form->Edit_Out_Hex, form->Edit_Out_Bin, form->Edit_In_Hex, form->Edit_In_Bin}) EXPECT_EQ(e->Text(), "");
  // Bit buttons without a board change the value but write nothing.
  ClearCalls();
  form->b1->Click();
  // The value was 0 since Start, so bit 1 alone gives 0x02.
  EXPECT_EQ(form->OutValue(), 0x02);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(form->Edit_Out_Hex->Text(), "");
}

TEST_F(PortTesterWindow, AFailedConnectLeavesTheWindowStoppedWithTheReason) {
  Create();
  Choose("QSB-DIO8A");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* error;
  };
  // Both cases run in one window, so the second also shows that Start can be tried again after a
  // failure. It lifts the refusal first, which leaves the missing module as the one cause.
  const Case cases[] = {
      {"refused", [&] { Control("fail = connect\n"); }, "Ошибка - не удалось подключиться к устройству"},
      {"not loadable", [&] { Control(""); SetDriverPath("QSB-DIO8A", root_ + "/missing.so"); },
       "Ошибка - не удалось загрузить драйвер."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    form->bStart->Click();
    EXPECT_EQ(form->TextError->Caption(), c.error);
    EXPECT_FALSE(form->Connected());
    EXPECT_FALSE(form->Session().HasDevice());
    EXPECT_EQ(form->bStart->Caption(), "Старт");
    EXPECT_TRUE(form->uiDriverName->Enabled());
    EXPECT_TRUE(form->uiBase->Enabled());
    EXPECT_FALSE(form->Timer->Enabled());
    EXPECT_EQ(form->Edit_Out_Hex->Text(), "");
    // Start reports its failures on the error line, unlike a failed probe, which opens a box.
    EXPECT_TRUE(Boxes().empty());
  }
  // Once the board answers again, Start empties the error and connects.
  Control("");
  // Puts back the path of the built module. QOR_BUILD_DIR must be set in the environment of the
  // test run.
  SetDriverPath("QSB-DIO8A", std::string(std::getenv("QOR_BUILD_DIR")) + "/modules/simboard_qsbdio8a.so");
  form->bStart->Click();
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->TextError->Caption(), "");
}

TEST_F(PortTesterWindow, LoopbackTestOnAGoodAndAStuckWire) {
  Create();
  struct Case {
    const char* driver;
    const char* text;
    const char* caption;
  };
  // The message names the value written first and the value read second. On QSB-DIO8F bit 3 reads
  // as 1, so writing 0 returns 00001000; on QSB-1614U writing 0 returns all ones. QSB-1614U has to
  // stay last, because the count of writes after the loop looks at its calls.
  const Case cases[] = {
      {"QSB-DIO8A", "Ошибок нет", "OK"},
      {"QSB-DIO8F", "Ошибка сравнения. Вход : 00000000 Выход : 00001000", "NULL"},
      {"QSB-1614U", "Ошибка сравнения. Вход : 00000000 Выход : 11111111", "NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    Choose(c.driver);
    TDialogService::Instance().ClearRecords();
    ClearCalls();
    form->BitBtn1->Click();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.text);
    EXPECT_EQ(boxes[0].Caption, c.caption);
    EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK));
    // Its own device for the test, unloaded afterwards.
    EXPECT_EQ(CallsWith("Connect(").size(), 1u);
    // The session by itself keeps the device loaded after a loopback test; the window has
    // disconnected it by the time the click returns.
    EXPECT_FALSE(form->Session().HasDevice());
  }
  EXPECT_EQ(CallsWith("op=1").size(), 1u);  // the first value already failed
  // A write that fails is reported as such.
  Choose("QSB-DIO8A");
  TDialogService::Instance().ClearRecords();
  // Set after the driver was chosen, so the probe runs on a working board and the first port write
  // is what fails.
  Control("fail = init\n");
  form->BitBtn1->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка при записи в порт");
  EXPECT_EQ(Boxes()[0].Caption, "NULL");
  // A board without a port: connected, nothing tested.
  Control("");
  Choose("QSB-DAC2");
  TDialogService::Instance().ClearRecords();
  form->BitBtn1->Click();
  EXPECT_TRUE(Boxes().empty());
  // A refused connection goes to the error line.
  Control("fail = connect\n");
  // Probing does not connect, so choosing the driver raises no box even while connections are
  // refused.
  Choose("QSB-DIO8A");
  form->BitBtn1->Click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form->TextError->Caption(), "Ошибка - не удалось подключиться к устройству");
}

TEST_F(PortTesterWindow, LoopbackWhileStartedUsesTheStartedDevice) {
  Create();
  Choose("QSB-DIO8A");
  Enter(form->Edit_Out_Hex, "3C");
  form->bStart->Click();
  Enter(form->Edit_Out_Hex, "3C");
  ClearCalls();
  form->BitBtn1->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибок нет");
  EXPECT_TRUE(CallsWith("Connect(").empty());
  const auto calls = Calls();
  ASSERT_FALSE(calls.empty());
  // A log line starts with the name of the device that was called, up to the first space.
  const std::string device = calls[0].substr(0, calls[0].find(' '));
  // All 256 values, each written once and read once, make 512 port calls. Counting them under a
  // single device name shows that no second device took part.
  EXPECT_EQ(CallsWith(device + " Init(QorInitPort").size(), 512u);
  EXPECT_TRUE(form->Session().HasDevice());
  EXPECT_TRUE(form->Connected());
  // The value and buttons stay; the port keeps the last value tested.
  EXPECT_EQ(form->OutValue(), 0x3C);
  EXPECT_EQ(ButtonsDown(), "00111100");
  form->TimerTimer(form->Timer);
  // The loopback test ends with 255, and the window does not write 0x3C back afterwards.
  EXPECT_EQ(form->Edit_In_Hex->Text(), "FF");
}

TEST_F(PortTesterWindow, PictureOfTheStartedWindow) {
  Create();
  Choose("QSB-DIO8A");
  form->Show();
  form->bStart->Click();
  Enter(form->Edit_Out_Hex, "A5");
  // 3072 is a quarter of the range above the middle, 2500 mV, so the picture shows a label other
  // than zero.
  form->TrackBar2->SetPosition(3072);
  form->TimerTimer(form->Timer);
  // Lets pending paint events run before the window is saved. The picture goes to the working
  // directory of the test.
  Application->ProcessMessages();
  const std::string png = "ViveRuraVizNX-started.png";
  ASSERT_TRUE(form->SaveToPng(png));
  // Reads the saved file back. A file that is no valid picture gives a null image of width 0,
  // which fails the width check.
  QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.width(), form->Width());
  EXPECT_GT(image.height(), 300);
}
