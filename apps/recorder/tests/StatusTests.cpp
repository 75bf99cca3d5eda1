// The status group, the attention line and the state-dependent texts of the
// main window, on a form that holds just the controls they use.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/AttentionBox.h"
#include "apps/recorder/forms/BoardState.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "tests/support/ScratchFolder.h"

namespace strommel {
namespace {

using languages::kLanguageEnglish;
using languages::kLanguageRussian;

// The form is passed as the owner, so it frees the control, and callers never delete what they get
// back. The name is set because the code under test finds its controls by name. A timer or a popup
// menu is not a TControl and has no parent to set, hence the compile-time test.
template <class T>
T* Add(TForm* form, const char* name) {
  auto* control = new T(form);
  control->SetName(name);
  if constexpr (std::is_base_of_v<TControl, T>) control->SetParent(form);
  return control;
}

// Each test gets a fresh form, a fresh BoardStateDisplay on it and its own scratch folder. The
// languages and the two process logs outlive a test, so SetUp and TearDown put them back to a
// known state.
class RecorderStatus : public ::testing::Test {
 protected:
  // The order matters: the text table has to be in place before a language is loaded from it, and
  // the controls have to exist before the display is built on them. English is loaded for each
  // test because some tests leave Russian loaded.
  void SetUp() override {
    Application->Initialize();
    languages::SetLanguageTable(RecorderTextTable());
    languages::LoadLanguageStrings(kLanguageEnglish);
    form_ = std::make_unique<TForm>(nullptr);
    labelStart_ = Add<TLabel>(form_.get(), "LabelStart");
    errorLabel_ = Add<TLabel>(form_.get(), "ErrorLabel");
    start_ = Add<TSpeedButton>(form_.get(), "StartButton");
    stop_ = Add<TSpeedButton>(form_.get(), "StopButton");
    attention_ = Add<TLabel>(form_.get(), "AttentionEdit");
    timer_ = Add<TTimer>(form_.get(), "Timer1");
    // The quit callback just notes the exit code, so a test can go through several failures and
    // look at the codes afterwards.
    state_ = std::make_unique<BoardStateDisplay>(labelStart_, errorLabel_, start_, stop_,
                                                 [this](int code) { quits_.push_back(code); });
    folder_ = qortest::MakeScratchFolder("strommel-status");
    ASSERT_FALSE(folder_.empty());
  }
  // The logs are closed before the folder that holds their files is removed. The display goes
  // before the form because it was built on pointers to the form's labels and buttons.
  void TearDown() override {
    ProcessConsoleLog().Close();
    ProcessDebugLog().file.Close();
    ProcessDebugLog().enabled = false;
    state_.reset();
    form_.reset();
    qortest::RemoveScratch(folder_);
  }
  // The log stays open until TearDown. Tests read the file in the meantime, so they also rely on
  // each line reaching the file without a close.
  std::string OpenConsoleLog() {
    const std::string path = folder_ + "/AutoLog.txt";
    EXPECT_TRUE(ProcessConsoleLog().Open(path));
    return path;
  }
  // Binary mode keeps the "\r\n" line ends as they were written, so that they can be compared.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Owns the controls below; the plain pointers to them are valid until it is reset.
  std::unique_ptr<TForm> form_;
  TLabel* labelStart_;
  TLabel* errorLabel_;
  TSpeedButton* start_;
  TSpeedButton* stop_;
  TLabel* attention_;
  TTimer* timer_;
  std::unique_ptr<BoardStateDisplay> state_;
  // Exit codes in the order the display asked for them.
  std::vector<int> quits_;
  std::string folder_;
};

// Each state is entered from state 0, so a row shows what that one state changes and does not
// depend on the row before it.
TEST_F(RecorderStatus, EachStateShowsItsTexts) {
  // A null errorLabel means that the state must leave the error label alone; its errorColour is
  // then not compared.
  const struct {
    int state;
    const char* labelStart;
    TColor labelColour;
    const char* errorLabel;  // null: unchanged
    TColor errorColour;
    bool buttons;  // enabled afterwards
  } cases[] = {
      {0, "Waiting", clGreen, "Ready", clGreen, true},
      {1, "Ready", clGreen, nullptr, 0, true},
      {2, "Init", clGreen, nullptr, 0, true},
      {3, "Get", clGreen, nullptr, 0, true},
      {4, "Stopping", clGreen, nullptr, 0, true},
      {-1, "Error", clRed, nullptr, 0, true},
      {-2, "Unplug", clRed, "Unplug", clRed, false},
      {-3, "Driver", clRed, "Driver", clRed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // State 0 enables the buttons again after a row such as -2 has disabled them. It also writes
    // "Ready" to the error label, so the "before" marker has to be set after it and not ahead of
    // it.
    state_->Set(0);
    errorLabel_->SetCaption("before");
    state_->Set(c.state);
    EXPECT_EQ(state_->State(), c.state);
    EXPECT_EQ(labelStart_->Caption(), c.labelStart);
    EXPECT_EQ(labelStart_->Font()->Color(), c.labelColour);
    EXPECT_EQ(errorLabel_->Caption(), c.errorLabel != nullptr ? c.errorLabel : "before");
    if (c.errorLabel != nullptr) {
      EXPECT_EQ(errorLabel_->Font()->Color(), c.errorColour);
    }
    EXPECT_EQ(start_->Enabled(), c.buttons);
    EXPECT_EQ(stop_->Enabled(), c.buttons);
  }
  EXPECT_TRUE(quits_.empty());  // not unattended

  // A state outside the table is only recorded.
  state_->Set(3);
  // State() becomes 5, while the label keeps the text and colour of state 3.
  state_->Set(5);
  EXPECT_EQ(state_->State(), 5);
  EXPECT_EQ(labelStart_->Caption(), "Get");
  EXPECT_EQ(labelStart_->Font()->Color(), clGreen);
}

// In auto mode a negative state writes a line with its code and text and asks to quit with status
// 2. State 2 comes first to show that a state which is not negative does neither. Each of the
// three failures is reported, also when one follows another directly.
TEST_F(RecorderStatus, NegativeStatesEndTheUnattendedRunWithALogLine) {
  const std::string log = OpenConsoleLog();
  state_->SetAutoMode(true);
  state_->Set(2);
  state_->Set(-2);
  state_->Set(-1);
  state_->Set(-3);
  // The whole file is compared, so an additional line for state 2 would fail here too.
  EXPECT_EQ(Read(log),
            "Set error code = -2: Unplug . Program aborted.\r\n"
            "Set error code = -1: Error . Program aborted.\r\n"
            "Set error code = -3: Driver . Program aborted.\r\n");
  EXPECT_EQ(quits_, (std::vector<int>{2, 2, 2}));  // the failure status
}

// The language is switched while state -2 is on display, and both labels must end up with the
// English text of that state.
TEST_F(RecorderStatus, SwitchingToEnglishWhileUnpluggedShowsUnplug) {
  languages::LoadLanguageStrings(kLanguageRussian);
  state_->Set(-2);
  EXPECT_EQ(labelStart_->Caption(), "Отключено");
  // The language switch: texts loaded, the window's texts set again, the
  // state shown again (a USB board whose setup is not done).
  languages::LoadLanguageStrings(kLanguageEnglish);
  // ApplyStateTexts writes the error label itself, as StateTextsFollowTheWindow checks, so the
  // state has to be shown again after it to end with "Unplug".
  ApplyStateTexts(form_.get(), false, true);
  // Sets the state it already has: Set must write the texts again even when the number does not
  // change, or the label would keep its Russian text.
  state_->Set(state_->State());
  EXPECT_EQ(labelStart_->Caption(), "Unplug");
  EXPECT_EQ(errorLabel_->Caption(), "Unplug");
}

// The text is followed by six spaces and turned left by one letter per step, the first letter
// going to the end. "abc" gives a line of 9 characters, so the tenth step shows the same as the
// first.
TEST_F(RecorderStatus, AttentionLineScrollsOneLetterPerStep) {
  T_AttentionBox box(attention_, timer_);
  box.Start(150);
  EXPECT_TRUE(timer_->Enabled());
  EXPECT_EQ(timer_->Interval(), 150u);
  box.SetText("abc");
  const std::vector<std::string> expected = {"abc      ", "bc      a", "c      ab", "      abc", "     abc ",
                                             "    abc  ", "   abc   ", "  abc    ", " abc     ", "abc      "};
  // Tick is called directly, so the test neither waits for the timer nor needs a message loop.
  for (const std::string& text : expected) {
    box.Tick(timer_);
    EXPECT_EQ(attention_->Caption(), text);
  }

  // Whole letters of a Cyrillic text.
  box.SetText("Ошибка");
  // A new text starts from its first letter, wherever the old one had got to. In UTF-8 a Cyrillic
  // letter takes two bytes, so turning the line by single bytes would cut letters in half.
  box.Tick(timer_);
  EXPECT_EQ(attention_->Caption(), "Ошибка      ");
  box.Tick(timer_);
  EXPECT_EQ(attention_->Caption(), "шибка      О");
  box.Tick(timer_);
  EXPECT_EQ(attention_->Caption(), "ибка      Ош");

  // No text: the line is empty at the next step.
  box.SetText(nullptr);
  EXPECT_FALSE(box.HasText());
  box.Tick(timer_);
  EXPECT_EQ(attention_->Caption(), "");

  box.Stop();
  EXPECT_FALSE(timer_->Enabled());
}

// SetText writes the log line itself; the box is neither started nor ticked here. The test both
// opens the file and switches the log on, and TearDown undoes the two.
TEST_F(RecorderStatus, AttentionTextsGoToTheDebugLog) {
  const std::string path = folder_ + "/AutoLog.dbg";
  ASSERT_TRUE(ProcessDebugLog().file.Open(path));
  ProcessDebugLog().enabled = true;
  T_AttentionBox box(attention_, timer_);
  box.SetText("Unknown drive");
  const std::string log = Read(path);
  EXPECT_NE(log.find(" --- Attention : SetText = Unknown drive\r\n"), std::string::npos) << log;
}

// Three calls of ApplyStateTexts, with the speed buttons, panel and check box changed in between,
// show which text follows which control. The calls share one form, so a text left over from the
// call before would be noticed.
TEST_F(RecorderStatus, StateTextsFollowTheWindow) {
  auto* timeButton = Add<TSpeedButton>(form_.get(), "TimeButton");
  auto* sizeButton = Add<TSpeedButton>(form_.get(), "SizeButton");
  auto* manualButton = Add<TSpeedButton>(form_.get(), "ManualButton");
  TControl* radios[] = {Add<TRadioButton>(form_.get(), "RadioButton1"), Add<TRadioButton>(form_.get(), "RadioButton2"),
                        Add<TRadioButton>(form_.get(), "RadioButton3")};
  auto* packet = Add<TCheckBox>(form_.get(), "PacketModeCheck");
  auto* packetLabel = Add<TLabel>(form_.get(), "PacketModeDisable");
  auto* mass = Add<TPanel>(form_.get(), "MassChannelSettings");
  auto* extended = Add<TButton>(form_.get(), "ExtendedChannelButton");
  auto* axisY = Add<TButton>(form_.get(), "AxisYButton");
  auto* axisX = Add<TButton>(form_.get(), "AxisXButton");
  auto* axisXMenu = Add<TPopupMenu>(form_.get(), "AxisXMenu");
  for (int i = 0; i < 3; ++i) {
    auto* item = new TMenuItem(form_.get());
    item->SetCaption(i == 0 ? "samples" : i == 1 ? "ms" : "s");
    // The tags become 0, 2 and 4, different from the positions 0, 1 and 2. The Tag check on the X
    // axis button can thus tell a copied tag from a copied index.
    item->SetTag(i * 2);
    axisXMenu->Items()->Add(item);
  }
  axisXMenu->Items()->Items(1)->SetChecked(true);
  // In the VCL a speed button stays down only if its group index is not 0, and pressing one
  // releases the others of its group.
  for (TSpeedButton* button : {timeButton, sizeButton, manualButton}) button->SetGroupIndex(1);

  timeButton->SetDown(true);
  packet->SetEnabled(false);
  mass->SetVisible(true);
  axisY->SetTag(3);
  // The second argument chooses the error label's text: true gives "Ready" here, false gives
  // "Error" in the calls below.
  ApplyStateTexts(form_.get(), true, false);
  EXPECT_EQ(errorLabel_->Caption(), "Ready");
  // The three captions are joined into one string: "s", "m" and "h" for the time units.
  EXPECT_EQ(radios[0]->Caption() + radios[1]->Caption() + radios[2]->Caption(), "smh");
  EXPECT_EQ(radios[2]->Hint(), "Hours");
  // Text 147 goes with a disabled packet check box, text 149 with an enabled one.
  EXPECT_EQ(packetLabel->Caption(), languages::GetLanguageString(147));
  EXPECT_EQ(extended->Caption(), "Ordinary view");
  EXPECT_EQ(axisY->Caption(), "ADC codes");
  // The X axis button takes both caption and tag from the ticked menu item, the second one: "ms"
  // and 2.
  EXPECT_EQ(axisX->Caption(), "ms");
  EXPECT_EQ(axisX->Tag(), 2);

  timeButton->SetDown(false);
  sizeButton->SetDown(true);
  mass->SetVisible(false);
  packet->SetEnabled(true);
  ApplyStateTexts(form_.get(), false, false);
  EXPECT_EQ(errorLabel_->Caption(), "Error");
  EXPECT_EQ(radios[1]->Caption(), "Kbyte");
  EXPECT_EQ(packetLabel->Caption(), languages::GetLanguageString(149));
  EXPECT_EQ(extended->Caption(), "Expanded view");

  // Manual mode has no units, so the captions and hints of the size mode must be cleared and not
  // merely left.
  sizeButton->SetDown(false);
  manualButton->SetDown(true);
  ApplyStateTexts(form_.get(), false, false);
  EXPECT_EQ(radios[0]->Caption(), "");
  EXPECT_EQ(radios[0]->Hint(), "");
}

TEST_F(RecorderStatus, TextTableSetsCaptionsAndHintsByName) {
  auto* start = start_;
  auto* group = Add<TGroupBox>(form_.get(), "DriverGroupBox");
  auto* menu = Add<TPopupMenu>(form_.get(), "SelectAllMenu");
  auto* selectAll = new TMenuItem(form_.get());
  // A menu item is not a control of the form, yet the table has to find it by its name as well.
  selectAll->SetName("SelectAll1");
  menu->Items()->Add(selectAll);
  auto* lang = Add<TLabel>(form_.get(), "LanguageInterfaceLabel");
  // An entry can leave out the caption or the hint with kNoText; the property it leaves out must
  // keep its value.
  start->SetCaption("kept");
  ApplyTextTable(form_.get(), MainWindowTexts());
  EXPECT_EQ(start->Caption(), "kept");  // hint only
  EXPECT_EQ(start->Hint(), "Start recording");
  EXPECT_EQ(group->Caption(), "Driver");
  EXPECT_EQ(selectAll->Caption(), "Select all");
  EXPECT_EQ(lang->Caption(), languages::GetLanguageString(131));
  EXPECT_EQ(lang->Hint(), languages::GetLanguageString(4));

  languages::LoadLanguageStrings(kLanguageRussian);
  // Applying the table again after a language change replaces the earlier texts; no new form is
  // needed.
  ApplyTextTable(form_.get(), MainWindowTexts());
  EXPECT_EQ(group->Caption(), "Драйвер");
  EXPECT_EQ(selectAll->Caption(), "Выделить все");

  // Every text number of the table is one the program has.
  for (const InterfaceText& entry : MainWindowTexts()) {
    // Russian is loaded at this point, so it is the Russian texts that must not be empty.
    if (entry.caption != kNoText) {
      EXPECT_FALSE(languages::GetLanguageString(entry.caption).empty()) << entry.control;
    }
    if (entry.hint != kNoText) {
      EXPECT_FALSE(languages::GetLanguageString(entry.hint).empty()) << entry.control;
    }
  }
}

TEST_F(RecorderStatus, BoardInformationAndCaption) {
  const char* names[] = {"lblLibFile", "lblLibVersion", "lblCoreLibFile", "lblCoreLibVersion", "lblSerialNumber",
                         "edLibFile", "edLibVersion", "edCoreLibFile", "edCoreLibVersion", "edSerialNumber"};
  // Plain labels stand for all ten controls: the "lbl" ones receive the fixed words, the "ed" ones
  // the values.
  for (const char* name : names) Add<TLabel>(form_.get(), name);
  auto caption = [this](const char* name) { return dynamic_cast<TControl*>(form_->FindComponent(name))->Caption(); };
  // The fields of the core library stay at their defaults, which must be shown as "Unknown".
  BoardInfoTexts info;
  info.libraryFile = "simboard_qsb1614u.so";
  info.libraryVersion = "1.0.0.0";
  info.libraryPath = "/opt/qor/simboard_qsb1614u.so";
  info.serialNumber = 16140001;
  ShowBoardInfo(form_.get(), info);
  EXPECT_EQ(caption("lblLibFile"), "Library: ");
  EXPECT_EQ(caption("lblCoreLibVersion"), "Version:");
  EXPECT_EQ(caption("lblSerialNumber"), "Serial number: ");
  EXPECT_EQ(caption("edLibFile"), "simboard_qsb1614u.so");
  EXPECT_EQ(caption("edSerialNumber"), "16140001");
  EXPECT_EQ(caption("edCoreLibFile"), "Unknown");
  EXPECT_EQ(caption("edCoreLibVersion"), "Unknown");
  EXPECT_EQ(dynamic_cast<TControl*>(form_->FindComponent("edLibFile"))->Hint(),
            "File Path: /opt/qor/simboard_qsb1614u.so");
  // A second call with nothing filled in must replace the serial number of the first.
  ShowBoardInfo(form_.get(), BoardInfoTexts{});
  EXPECT_EQ(caption("edSerialNumber"), "Unknown");

  EXPECT_EQ(MainWindowCaption("QSB-1614U"), "StrommelNX Board: QSB-1614U");
}

// The first argument chooses Russian when true and English when false. Each choice loads the
// texts, moves the tick to the chosen item, takes it off the other and writes a line to the debug
// log.
TEST_F(RecorderStatus, LanguageMenuLoadsAndTicks) {
  const std::string path = folder_ + "/AutoLog.dbg";
  ASSERT_TRUE(ProcessDebugLog().file.Open(path));
  ProcessDebugLog().enabled = true;
  auto* menu = Add<TPopupMenu>(form_.get(), "SelectLanguageMenu");
  auto* russian = new TMenuItem(form_.get());
  auto* english = new TMenuItem(form_.get());
  menu->Items()->Add(russian);
  menu->Items()->Add(english);
  ChooseLanguage(true, russian, english);
  EXPECT_EQ(languages::CurrentLanguage(), kLanguageRussian);
  EXPECT_EQ(languages::GetLanguageString(245), "Драйвер");
  EXPECT_TRUE(russian->Checked());
  EXPECT_FALSE(english->Checked());
  ChooseLanguage(false, russian, english);
  EXPECT_EQ(languages::GetLanguageString(245), "Driver");
  EXPECT_FALSE(russian->Checked());
  EXPECT_TRUE(english->Checked());
  const std::string log = Read(path);
  EXPECT_NE(log.find(" --- Russian\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" --- English\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace strommel
