// The window of the port and DAC tester on the simulated boards, registered
// in process once for the suite.
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/porttools/ViveRuraVizNX/forms/Form1.h"
#include "apps/porttools/ViveRuraVizNX/logic/PortValues.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/SimBoards.h"

using namespace viveruraviznx;
using qortest::Boxes;
using simboard::CallRecord;

namespace {

// Ends in a backslash so that a driver's name can be appended directly to give the key of that
// driver.
const std::string kDrivers = "SOFTWARE\\Ostwind LTD\\Drivers\\2.0\\";

// Each test calls Create itself instead of finding a window ready, because the form lists the
// drivers and probes the first one while it is built. A test that needs other registry entries
// must change them before Create.
class PortTesterWindow : public qortest::SimBoardsSuite {
 protected:
  static void SetUpTestSuite() {
    // Six boards are registered but the window is expected to list four: QSB0412M and QSB8254T are
    // here to show that a driver without a usable port or DAC is left out.
    RegisterBoards({QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_SIMBOARD_QSBDIO8A,
                    QOR_MODULE_SIMBOARD_QSBDIO8F, QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSB8254T});
  }
  void SetUp() override {
    SimBoardsSuite::SetUp();
    qortest::StartApplication();
  }
  void TearDown() override {
    // The window goes before the application it belongs to. If a test ended before Create, form is
    // still null and the delete does nothing.
    delete form;
    qortest::EndApplication();
  }

  void RemoveDriver(const std::string& name) {
    // A failed ASSERT leaves this helper and not the calling test, which goes on with the failure
    // recorded. The same holds for the ASSERT in Choose.
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kDrivers + name).c_str()), ERROR_SUCCESS) << name;
  }
  // Used with a path to a missing file to make a driver unloadable after the window has listed it.
  // The name stays in the combo box, so it can still be chosen.
  void SetDriverPath(const std::string& name, const std::string& path) {
    qortest::SetValue(kDrivers + name, "path", path.c_str());
  }

  static std::vector<std::string> Items(TComboBox* combo) { return qortest::Texts(combo->Items()); }
  void Choose(const std::string& driver) {
    const auto items = Items(form->uiDriverName);
    const auto it = std::find(items.begin(), items.end(), driver);
    ASSERT_NE(it, items.end()) << driver;
    form->uiDriverName->SetItemIndex(static_cast<int>(it - items.begin()));
    // The handler is called by hand after the index is set, so the probe has finished when Choose
    // returns. The failure tests expect exactly one box per choice, so the probe must run once and
    // not twice.
    form->uiDriverNameChange(form->uiDriverName);
  }
  void Create() {
    form = new TForm1(nullptr, std::make_unique<PortSession>(std::make_unique<QorInstalledDrivers>()));
    form->SetLeft(0);
    form->SetTop(0);
  }
  // The bit buttons that are down, bit 7 first.
  std::string ButtonsDown() {
    // The order b7 to b0 matches BitText, so the two strings can be compared directly: b3 alone
    // gives 00001000.
    std::string s;
    for (TSpeedButton* b : {form->b7, form->b6, form->b5, form->b4, form->b3, form->b2, form->b1, form->b0})
      s += b->Down() ? '1' : '0';
    return s;
  }
  void Enter(TEdit* edit, const std::string& text) {
    // Replaces the whole text at once; the Return key is what makes the form take the entry over.
    edit->SetText(text);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
  }

  TForm1* form = nullptr;
};

}  // namespace

// The window as the program shows it: every control by name, its parent, its
// caption and whether a user can type into it; then the groups per board.
TEST_F(PortTesterWindow, TheWindowAsTheProgramShowsIt) {
  Create();
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Проверка цифрового порта & ЦАПа(ов)");
  EXPECT_EQ(form->ClientWidth(), 600);
  EXPECT_EQ(form->ClientHeight(), 318);
  // None means that the control is no edit box at all, which the loop checks as well as the
  // read-only state of those that are.
  enum Entry { None, Typed, ReadOnly };
  struct Control {
    const char* name;
    const char* parent;
    const char* caption;  // null: a list or a track bar
    Entry entry;
  };
  // The text of an edit box is compared through its caption, so the four edits must start empty.
  // The two DAC labels start at 0.0 because their bars stand at 2048, and 2048 * 5000 / 2048 -
  // 5000 is 0.
  const Control controls[] = {
      {"GroupBoxBoard", "Form1", "Настройки платы", None},
      {"LabelDriver", "GroupBoxBoard", "Имя драйвера", None},
      {"uiDriverName", "GroupBoxBoard", nullptr, None},
      {"LabelBase", "GroupBoxBoard", "Базовый адрес", None},
      {"uiBase", "GroupBoxBoard", nullptr, None},
      {"bStart", "GroupBoxBoard", "Старт", None},
      {"TextError", "Form1", "", None},
      {"GroupBoxPort", "Form1", "Проверка цифрового порта", None},
      {"LabelOut", "GroupBoxPort", "Порт вывода", None},
      {"Edit_Out_Hex", "GroupBoxPort", "", Typed},
      {"Edit_Out_Bin", "GroupBoxPort", "", Typed},
      {"LabelIn", "GroupBoxPort", "Порт ввода", None},
      {"Edit_In_Hex", "GroupBoxPort", "", ReadOnly},
      {"Edit_In_Bin", "GroupBoxPort", "", ReadOnly},
      {"GroupBoxBits", "GroupBoxPort", "Управление выходного порта по битам", None},
      {"b7", "GroupBoxBits", "7", None},
      {"b6", "GroupBoxBits", "6", None},
      {"b5", "GroupBoxBits", "5", None},
      {"b4", "GroupBoxBits", "4", None},
      {"b3", "GroupBoxBits", "3", None},
      {"b2", "GroupBoxBits", "2", None},
      {"b1", "GroupBoxBits", "1", None},
      {"b0", "GroupBoxBits", "0", None},
      {"BitBtn1", "GroupBoxPort", "Тест", None},
      {"GroupBoxDAC", "Form1", "Проверка ЦАПа(ов)", None},
      {"LabelDac0", "GroupBoxDAC", "OUT0:", None},
      {"TrackBar1", "GroupBoxDAC", nullptr, None},
      {"LabelOUT0", "GroupBoxDAC", "0.0", None},
      {"LabelUnit0", "GroupBoxDAC", "mV", None},
      {"LabelDac1", "GroupBoxDAC", "OUT1:", None},
      {"TrackBar2", "GroupBoxDAC", nullptr, None},
      {"LabelOUT1", "GroupBoxDAC", "0.0", None},
      {"LabelUnit1", "GroupBoxDAC", "mV", None},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    // The result is null both when no component has this name and when the component is not a
    // control, so one assertion covers the two cases.
    auto* control = dynamic_cast<TControl*>(form->FindComponent(c.name));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->Parent(), nullptr);
    EXPECT_EQ(control->Parent()->Name(), c.parent);
    if (c.caption != nullptr) {
      EXPECT_EQ(control->Caption(), c.caption);
    }
    auto* edit = dynamic_cast<TEdit*>(control);
    // Checked in both directions: a Typed or ReadOnly entry must be an edit box, and a None entry
    // must not be one.
    EXPECT_EQ(edit != nullptr, c.entry != None);
    if (edit != nullptr) {
      EXPECT_EQ(edit->ReadOnly(), c.entry == ReadOnly);
    }
  }
  for (TSpeedButton* b : {form->b7, form->b0}) {
    EXPECT_TRUE(b->AllowAllUp());
    EXPECT_FALSE(b->Down());
  }
  EXPECT_LT(form->b7->Left(), form->b0->Left());  // bit 7 on the left
  for (TTrackBar* bar : {form->TrackBar1, form->TrackBar2}) {
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 4095);
    EXPECT_EQ(bar->Position(), 2048);
  }
  // The timer must be idle before Start, since there is no device to read yet.
  EXPECT_FALSE(form->Timer->Enabled());
  EXPECT_EQ(form->Timer->Interval(), 1000u);
  EXPECT_EQ(form->uiDriverName->Style(), csDropDownList);
  EXPECT_EQ(form->uiBase->Style(), csDropDownList);

  struct Board {
    const char* driver;
    bool port, dac;
  };
  // QSB-DAC2 stands between boards with a port, so the port group has to disappear and then come
  // back. A form that only hides groups, or only shows them, would fail here.
  const Board boards[] = {
      {"QSB-1614U", true, true}, {"QSB-DAC2", false, true}, {"QSB-DIO8A", true, true}, {"QSB-DIO8F", true, true}};
  for (const Board& b : boards) {
    SCOPED_TRACE(b.driver);
    Choose(b.driver);
    EXPECT_EQ(form->GroupBoxPort->Visible(), b.port);
    EXPECT_EQ(form->GroupBoxPort->Enabled(), b.port);
    EXPECT_EQ(form->GroupBoxDAC->Visible(), b.dac);
    EXPECT_EQ(form->GroupBoxDAC->Enabled(), b.dac);
    EXPECT_TRUE(form->GroupBoxBoard->Visible());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PortTesterWindow, ListsOnlyDriversWithAPortOrDacAndShowsTheirGroups) {
  Create();
  EXPECT_EQ(form->Caption(), "Проверка цифрового порта & ЦАПа(ов)");
  EXPECT_EQ(Items(form->uiDriverName), (std::vector<std::string>{"QSB-1614U", "QSB-DAC2", "QSB-DIO8A", "QSB-DIO8F"}));
  EXPECT_EQ(form->uiDriverName->ItemIndex(), 0);
  EXPECT_TRUE(Boxes().empty());
  // The first driver is probed while the window is built, so its bases are listed without any
  // choice by the user.
  EXPECT_EQ(Items(form->uiBase), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(form->uiBase->ItemIndex(), 0);
  struct Case {
    const char* driver;
    std::vector<std::string> bases;
    bool port, dac;
  };
  // QSB-1614U comes last on purpose: it is the case with two bases, and the choice of the second
  // base after the loop needs it to be the current driver.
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
    // A probe unloads its driver when it is done, so choosing a driver leaves no device behind.
    EXPECT_FALSE(form->Session().HasDevice());
  }
  // Moves from the first base to the second, whose address is 1; the session must follow the combo
  // box.
  form->uiBase->SetItemIndex(1);
  form->uiBaseChange(form->uiBase);
  EXPECT_EQ(form->Session().BaseAddress(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PortTesterWindow, WithoutAUsableDriverItWarnsAndEnds) {
  // The two boards without port or DAC stay installed, so the list is empty because nothing usable
  // is left and not because the registry is. The removal has to come before Create, which reads
  // the drivers.
  for (const char* name : {"QSB-1614U", "QSB-DAC2", "QSB-DIO8A", "QSB-DIO8F"}) RemoveDriver(name);
  Create();
  const auto boxes = Boxes();
  // One box and no more: with an empty list the form must not go on to warn about a failed probe
  // as well.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Активных устройств не обнаружено");
  EXPECT_EQ(boxes[0].Caption, "Error");
  EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  // The application's loop is not running in this test, so the request to end is read from the
  // Terminated flag.
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(form->uiDriverName->Items()->Count(), 0);
}

TEST_F(PortTesterWindow, ProbeFailuresAreWarnedAndLeaveTheListsAsTheyWere) {
  Create();
  Choose("QSB-DIO8A");
  Control("QSB-DAC2.fail = baselist\n");
  Choose("QSB-DAC2");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка - не удалось получить список базовых адресов.");
  EXPECT_EQ(Boxes()[0].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  // The combo box still shows the base of QSB-DIO8A, although the session has forgotten its
  // address. What is on screen is therefore no proof that there is a board to connect to.
  EXPECT_EQ(Items(form->uiBase), std::vector<std::string>{"672"});
  // No port is known now, and Start has no board to connect to.
  EXPECT_FALSE(form->GroupBoxPort->Visible());
  EXPECT_FALSE(form->GroupBoxPort->Enabled());
  // Clears the calls of the probes, so that the empty list below shows that Start itself made no
  // driver call. Without a base address Connect returns NoBoard before it loads anything, and the
  // window shows the text of a refused connection.
  ClearCalls();
  form->bStart->Click();
  EXPECT_FALSE(form->Connected());
  EXPECT_EQ(form->bStart->Caption(), "Старт");
  EXPECT_EQ(form->TextError->Caption(), "Ошибка - не удалось подключиться к устройству");
  EXPECT_TRUE(Calls().empty());
  // A driver that can no longer be loaded.
  Control("");
  // Drops the box of the first failure, so that the count of one below belongs to the second.
  TDialogService::Instance().ClearRecords();
  SetDriverPath("QSB-DAC2", Root() + "/missing.so");
  Choose("QSB-DAC2");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка - не удалось загрузить драйвер.");
  EXPECT_FALSE(form->Session().HasDevice());
}

TEST_F(PortTesterWindow, StartWritesZerosAndTheTimerReadsThePortBack) {
  Create();
  Choose("QSB-DIO8A");
  ClearCalls();
  form->bStart->Click();
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->bStart->Caption(), "Стоп");
  EXPECT_FALSE(form->uiDriverName->Enabled());
  EXPECT_FALSE(form->uiBase->Enabled());
  EXPECT_TRUE(form->Timer->Enabled());
  EXPECT_EQ(form->Timer->Interval(), 1000u);
  EXPECT_EQ(form->TextError->Caption(), "");
  // The driver is asked to connect once, with the address found by the probe as its argument.
  const auto connects = Calls("Connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].driver, "QSB-DIO8A");
  EXPECT_EQ(connects[0].Arg(), "672");
  EXPECT_EQ(connects[0].result, 0u);
  const auto inits = Calls("Init");
  // Start sends three values in a fixed order: the port byte, then DAC output 0, then DAC output
  // 1.
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_EQ(inits[0].Arg(), "QorInitPort");
  // The whole map is compared, so an additional field would fail too. Op 1 marks a write, which
  // the later tests use to tell writes from reads.
  EXPECT_EQ(inits[0].fields, (std::map<std::string, std::string>{{"op", "1"}, {"address", "0"}, {"value", "0x00000000"}}));
  for (int id = 0; id < 2; ++id) {
    EXPECT_EQ(inits[1 + id].Arg(), "QorInitDAC");
    EXPECT_EQ(inits[1 + id].Number("id"), static_cast<std::uint64_t>(id));
    // Both bars are still in the middle, which is 0 mV.
    EXPECT_EQ(inits[1 + id].Field("value"), "0");
  }
  for (const CallRecord& r : inits) EXPECT_EQ(r.result, 0u) << r.line;
  EXPECT_EQ(form->Edit_Out_Hex->Text(), "00");
  EXPECT_EQ(form->Edit_Out_Bin->Text(), "00000000");
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  EXPECT_EQ(form->LabelOUT1->Caption(), "0.0");

  // The one-second read, through the loopback wire.
  form->b7->Click();
  // Bit 7 was set by the click before and this one adds bit 0: 0x80 + 0x01 = 0x81.
  form->b0->Click();
  EXPECT_EQ(form->OutValue(), 0x81);
  // Waits for the real timer, with 5000 ms as the limit for a tick due after 1000. The input field
  // is empty until the first read, and both clicks come before the messages are processed, so the
  // first text to appear is already 81.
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
  // The cases share one window and build on each other, so their order matters. b3 and b5 give
  // 0x08 + 0x20 = 0x28, and releasing b3 leaves 0x20. The last case needs the 0x05 of "x1x1"
  // before it: releasing b0 takes away 1 and leaves 0x04.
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
    // Leaves only the calls of this case for the count below.
    ClearCalls();
    c.act();
    const auto value = static_cast<std::uint8_t>(c.value);
    EXPECT_EQ(form->OutValue(), value);
    EXPECT_EQ(ButtonsDown(), BitText(value));
    EXPECT_EQ(form->Edit_Out_Hex->Text(), HexText(value));
    EXPECT_EQ(form->Edit_Out_Bin->Text(), BitText(value));
    const auto writes = Calls("Init", "QorInitPort");
    // One write per action, also when an entry changes several buttons: "ff" puts all eight down,
    // yet the board must see a single value and no steps in between.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Number("op"), 1u);
    EXPECT_EQ(writes[0].Number("value"), static_cast<std::uint64_t>(c.value)) << writes[0].line;
  }
  // Typed text waits for Enter.
  ClearCalls();
  // Text is set and a further key typed, but no Return follows, so the value stays at the 0x04 of
  // the last case.
  form->Edit_Out_Hex->SetText("77");
  QTest::keyClick(form->Edit_Out_Hex->Widget(), Qt::Key_1);
  EXPECT_TRUE(Calls("Init", "QorInitPort").empty());
  EXPECT_EQ(form->OutValue(), 0x04);
}

TEST_F(PortTesterWindow, TrackBarsSendMillivolts) {
  Create();
  Choose("QSB-DIO8A");
  // Not started: nothing reaches the board and the labels stay.
  ClearCalls();
  // The bar moves to the -5000 mV end, but without a device SetDac returns false and the label
  // keeps its old figure.
  form->TrackBar1->SetPosition(0);
  EXPECT_TRUE(Calls("Init", "QorInitDAC").empty());
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  // Back to the middle, so that the move to 0 in the first case is a change again.
  form->TrackBar1->SetPosition(2048);

  form->bStart->Click();
  struct Case {
    int p0, p1;
    const char* text0;
    const char* text1;
    double value0;
    double value1;
  };
  // Position 1024 gives 2500 - 5000 = -2500, and 4095 gives 9997.55859375 - 5000 = 4997.55859375,
  // shown as 4997.6. Dividing by 2048 is exact in binary, so the values can be compared without a
  // tolerance. Each p1 differs from the one before it, so that every case really moves the second
  // bar.
  const Case cases[] = {
      {0, 1024, "-5000.0", "-2500.0", -5000, -2500},
      {4095, 2048, "4997.6", "0.0", 4997.55859375, 0},
      {4095, 1, "4997.6", "-4997.6", 4997.55859375, -4997.55859375},
      {2048, 4095, "0.0", "4997.6", 0, 4997.55859375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text0);
    form->TrackBar1->SetPosition(c.p0);
    // Placed between the two moves, so that only the calls caused by the second bar are counted.
    ClearCalls();
    form->TrackBar2->SetPosition(c.p1);
    EXPECT_EQ(form->LabelOUT0->Caption(), c.text0);
    EXPECT_EQ(form->LabelOUT1->Caption(), c.text1);
    const auto dacs = Calls("Init", "QorInitDAC");
    // Moving one bar sends both outputs, output 0 first, each from the position of its own bar.
    ASSERT_EQ(dacs.size(), 2u);
    EXPECT_EQ(dacs[0].Number("id"), 0u);
    EXPECT_EQ(dacs[0].Real("value"), c.value0) << dacs[0].line;
    EXPECT_EQ(dacs[1].Number("id"), 1u);
    EXPECT_EQ(dacs[1].Real("value"), c.value1) << dacs[1].line;
  }
  // A refused output stops there: the labels keep their text.
  Control("fail = init\n");
  // Position 3000 would read 2324.2. The label keeps the 0.0 of the last case, since a figure is
  // shown only once the device has accepted it.
  form->TrackBar1->SetPosition(3000);
  EXPECT_EQ(form->LabelOUT0->Caption(), "0.0");
  EXPECT_EQ(form->LabelOUT1->Caption(), "4997.6");
}

TEST_F(PortTesterWindow, StopUnloadsAndEmptiesThePortFields) {
  Create();
  Choose("QSB-DIO8A");
  form->bStart->Click();
  // Calls the timer's handler directly instead of waiting a second. Start wrote 0, so 00 comes
  // back over the wire, and Stop has a filled field to empty.
  form->TimerTimer(form->Timer);
  ASSERT_EQ(form->Edit_In_Hex->Text(), "00");
  ClearCalls();
  form->bStart->Click();
  EXPECT_FALSE(form->Connected());
  EXPECT_FALSE(form->Session().HasDevice());
  EXPECT_EQ(Calls("Stop").size(), 1u);
  EXPECT_EQ(form->bStart->Caption(), "Старт");
  EXPECT_TRUE(form->uiDriverName->Enabled());
  EXPECT_TRUE(form->uiBase->Enabled());
  EXPECT_FALSE(form->Timer->Enabled());
  for (TEdit* e : {form->Edit_Out_Hex, form->Edit_Out_Bin, form->Edit_In_Hex, form->Edit_In_Bin}) EXPECT_EQ(e->Text(), "");
  // Bit buttons without a board change the value but write nothing.
  ClearCalls();
  // The value starts from 0, so bit 1 gives 0x02. The button changes the form's own value even
  // when no device can take it, but the text field stays empty because nothing was written.
  form->b1->Click();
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
  // The two ways in which Connect can fail with a known base. The second case first lifts the
  // refusal of the first, so that the missing file alone is the cause. The new path takes effect
  // because the driver is unloaded after a probe and after a failed Start, and so is loaded afresh
  // each time.
  const Case cases[] = {
      {"refused", [&] { Control("fail = connect\n"); }, "Ошибка - не удалось подключиться к устройству"},
      {"not loadable", [&] { Control(""); SetDriverPath("QSB-DIO8A", Root() + "/missing.so"); },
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
    // A failed Start reports in the error line of the window, unlike a failed probe, which shows a
    // box.
    EXPECT_TRUE(Boxes().empty());
  }
  // Once the board answers again, Start empties the error and connects.
  Control("");
  // The path must be put back as well as the control text, since the second case left it pointing
  // to the missing file.
  SetDriverPath("QSB-DIO8A", QOR_MODULE_SIMBOARD_QSBDIO8A);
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
  // The values are tried from 00 up to FF. In these texts "Вход" is the byte written and "Выход"
  // the byte that came back: QSB-1614U answers FF to the first 00, and QSB-DIO8F answers 08 to it.
  const Case cases[] = {
      {"QSB-DIO8A", "Ошибок нет", "OK"},
      {"QSB-DIO8F", "Ошибка сравнения. Вход : 00000000 Выход : 00001000", "NULL"},
      {"QSB-1614U", "Ошибка сравнения. Вход : 00000000 Выход : 11111111", "NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    Choose(c.driver);
    // The records are cleared after Choose, so that the calls of the probe do not count. Choose
    // has also unloaded the device of the previous case, so every test in this loop has to connect
    // anew.
    TDialogService::Instance().ClearRecords();
    ClearCalls();
    form->BitBtn1->Click();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.text);
    EXPECT_EQ(boxes[0].Caption, c.caption);
    EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_OK));
    // Its own device for the test, kept until the next probe.
    EXPECT_EQ(Calls("Connect").size(), 1u);
    EXPECT_TRUE(form->Session().HasDevice());
  }
  // The first value already failed.
  const auto writes = Calls("Init", "QorInitPort");
  // These are the calls of the last case, QSB-1614U. Reads go through QorInitPort too, so the
  // writes are picked out by op 1; a single one shows that the test stops at the first mismatch.
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const CallRecord& r) { return r.Number("op") == 1u; }), 1);
  // A write that fails is reported as such.
  Choose("QSB-DIO8A");
  TDialogService::Instance().ClearRecords();
  Control("fail = init\n");
  form->BitBtn1->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка при записи в порт");
  EXPECT_EQ(Boxes()[0].Caption, "NULL");
  // A board without a port: connected, nothing tested.
  Control("");
  // The test connects to this board but finds no port address, so the outcome is NotRun and no box
  // appears.
  Choose("QSB-DAC2");
  TDialogService::Instance().ClearRecords();
  form->BitBtn1->Click();
  EXPECT_TRUE(Boxes().empty());
  // A refused connection goes to the error line.
  Control("fail = connect\n");
  // The probe succeeds although connecting is refused, because it only asks for lists and
  // capabilities. The refusal shows when the test button connects.
  Choose("QSB-DIO8A");
  form->BitBtn1->Click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form->TextError->Caption(), "Ошибка - не удалось подключиться к устройству");
}

// After a test while stopped the driver stays loaded: the bit buttons, the
// typed entries and the track bars reach the board, and Start uses the same
// device.
TEST_F(PortTesterWindow, AfterALoopbackTestTheControlsReachTheBoard) {
  Create();
  Choose("QSB-DIO8A");
  form->BitBtn1->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  ASSERT_EQ(Boxes()[0].Text, "Ошибок нет");
  // The number of the device object is kept, to tell later whether Start took this one or loaded
  // another.
  const int device = Calls("Connect").at(0).device;
  ClearCalls();
  form->b2->Click();
  Enter(form->Edit_Out_Bin, "1001");
  form->TrackBar1->SetPosition(0);
  const auto ports = Calls("Init", "QorInitPort");
  // The form's own value was still 0 after the test, so b2 gives 0x04 and not a change to the FF
  // left on the port. The entry "1001" is then filled to 00001001, which is 0x09.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].Number("value"), 0x04u);
  EXPECT_EQ(ports[1].Number("value"), 0x09u);
  EXPECT_EQ(form->Edit_Out_Hex->Text(), "09");
  EXPECT_EQ(Calls("Init", "QorInitDAC").size(), 2u);
  EXPECT_EQ(form->LabelOUT0->Caption(), "-5000.0");
  EXPECT_FALSE(form->Timer->Enabled()) << "not started";
  form->bStart->Click();
  ASSERT_TRUE(form->Connected());
  const auto connects = Calls("Connect");
  // The calls were cleared after the test, so this one Connect is Start's. Start connects again,
  // but on the device object that the test left loaded.
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].device, device) << "the device of the test";
  // Probing another driver unloads it.
  form->bStart->Click();
  // The click before this one was Stop, which unloaded the device. The test therefore loads one
  // again, so that there is something for the next probe to unload.
  form->BitBtn1->Click();
  Choose("QSB-DAC2");
  EXPECT_FALSE(form->Session().HasDevice());
}

TEST_F(PortTesterWindow, LoopbackWhileStartedUsesTheStartedDevice) {
  Create();
  Choose("QSB-DIO8A");
  Enter(form->Edit_Out_Hex, "3C");
  form->bStart->Click();
  // Entered a second time, now with a device, so that 3C reaches the board and is the current
  // value whatever Start did with the first entry.
  Enter(form->Edit_Out_Hex, "3C");
  ClearCalls();
  form->BitBtn1->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибок нет");
  EXPECT_TRUE(Calls("Connect").empty());
  const auto ports = Calls("Init", "QorInitPort");
  // 256 values, each written once and read back once, make 512 calls, all on the device that Start
  // connected.
  ASSERT_EQ(ports.size(), 512u);
  EXPECT_TRUE(std::all_of(ports.begin(), ports.end(), [&](const CallRecord& r) {
    return r.driver == ports[0].driver && r.device == ports[0].device;
  }));
  EXPECT_TRUE(form->Session().HasDevice());
  EXPECT_TRUE(form->Connected());
  // The value and buttons stay; the port keeps the last value tested.
  EXPECT_EQ(form->OutValue(), 0x3C);
  EXPECT_EQ(ButtonsDown(), "00111100");
  form->TimerTimer(form->Timer);
  EXPECT_EQ(form->Edit_In_Hex->Text(), "FF");
}

TEST_F(PortTesterWindow, PictureOfTheStartedWindow) {
  Create();
  Choose("QSB-DIO8A");
  form->Show();
  form->bStart->Click();
  Enter(form->Edit_Out_Hex, "A5");
  // Position 3072 is 7500 - 5000 = 2500 mV, which puts a figure other than 0.0 into the picture.
  form->TrackBar2->SetPosition(3072);
  // Fills the input fields at once, so that the picture shows them without a wait for the timer.
  form->TimerTimer(form->Timer);
  Application->ProcessMessages();
  // A relative name, so the picture lands in the working directory. The test checks its size and
  // not what it shows.
  const std::string png = "ViveRuraVizNX-started.png";
  ASSERT_TRUE(form->SaveToPng(png));
  QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.width(), form->Width());
  EXPECT_GT(image.height(), 300);
}
