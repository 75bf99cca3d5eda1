// Run scripts driving forms in the test's own process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/vcl/Frames.h"
#include "platform/vcl/RunScript.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/tests/FormTest.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

namespace {

TEST(RunScriptParse, MistakesNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"# comment\n\nclick Dlg.Ok\njump Dlg.Ok\n", "run script s:4: jump Dlg.Ok: unknown step jump"},
      {"click\n", "run script s:1: click: wrong number of words"},
      {"expect Dlg.Edit1 a b\n", "run script s:1: expect Dlg.Edit1 a b: wrong number of words"},
      {"text Dlg.Edit1 \"open\n", "run script s:1: text Dlg.Edit1 \"open: a quote is not closed"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(TRunScript::Parse(c.text, "s", error), nullptr) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // One accepted script covers several rules of reading: a backslash keeps a quote inside a quoted
  // word, the carriage return before the newline does not end up in the last word, and the step's
  // own word is taken in lower case (CLOSE becomes close) while the control's name keeps its case.
  auto script = TRunScript::Parse("text Dlg.Edit1 \"два \\\"слова\\\"\"\r\nCLOSE\n", "s", error);
  ASSERT_NE(script, nullptr) << error;
  ASSERT_EQ(script->Steps().size(), 2u);
  EXPECT_EQ(script->Steps()[0].Words, (std::vector<std::string>{"text", "Dlg.Edit1", "два \"слова\""}));
  EXPECT_EQ(script->Steps()[1].Line, 2);
  EXPECT_EQ(script->Steps()[1].Words, std::vector<std::string>{"close"});
}

// A small dialog: an edit, a combo box, a check box, a button that asks a question, a button
// that opens a modal form, and labels that show what happened.
class ScriptedForm : public FormTest {
 protected:
  ScriptedForm() : FormTest(20, 20, 360, 220) {}
  // The names given here are the ones scripts use, so Dlg.Edit1 is the component Edit1 of the form
  // named Dlg. The form is shown at the end because steps that act on a control refuse one that is
  // not shown.
  void SetUp() override {
    FormTest::SetUp();
    form->SetName("Dlg");
    edit = vcl::Make<TEdit>(form, form, "Edit1", {8, 8, 150, 24});
    combo = vcl::Make<TComboBox>(form, form, "Combo1", {8, 40, 150, 24});
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("Alpha");
    combo->Items()->Add("Beta");
    check = vcl::Make<TCheckBox>(form, form, "Check1", {8, 72, 150, 20}, "Флажок");
    ask = vcl::Make<TButton>(form, form, "Ask", {8, 100, 80, 26}, "Спросить");
    open = vcl::Make<TButton>(form, form, "Open", {96, 100, 80, 26}, "Открыть");
    answer = vcl::Make<TLabel>(form, form, "Answer", {8, 140}, "-");
    later = vcl::Make<TLabel>(form, form, "Later", {8, 160}, "-");
    chosen = vcl::Make<TLabel>(form, form, "Chosen", {8, 180}, "-");
    // The label gets a copy of the choice from inside the change handler, so a script that sees
    // Beta in Dlg.Chosen knows that the handler ran, not just that the combo box changed.
    combo->OnChange = [this](TObject*) { chosen->SetCaption(combo->Text()); };
    edit->OnKeyPress = [this](TObject*, WCHAR& key) { keys.push_back(key); };
    ask->OnClick = [this](TObject*) {
      // The label holds the number MessageBox returned, so scripts compare numbers: 6 is IDYES and
      // 7 is IDNO.
      answer->SetCaption(std::to_string(MessageBox(form->Handle(), "Сохранить?", "Вопрос", MB_YESNO)));
    };
    open->OnClick = [this](TObject*) {
      // The dialog lives on the stack of this handler, and ShowModal does not return until the
      // dialog closes. The script's next steps, such as click Modal.Ok, therefore run while the
      // click on Open is still under way, and the label changes only after the dialog has gone.
      TForm dialog(nullptr);
      dialog.SetName("Modal");
      auto* ok = vcl::Make<TButton>(&dialog, &dialog, "Ok", {10, 10, 60, 26}, "OK");
      ok->SetModalResult(mrOk);
      answer->SetCaption(dialog.ShowModal() == mrOk ? "modal ok" : "modal cancelled");
    };
    form->Show();
  }

  // Runs a script that may end while a modal form is open: the form is closed after it.
  std::string RunThenCloseModal(const std::string& text) {
    // A script that fails with the dialog open leaves nobody to press its button. Giving each
    // modal form the result mrCancel lets ShowModal return, so the handler of Open finishes and
    // writes "modal cancelled" before the test goes on.
    return qortest::Steps(text, "test", [] {
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Modal()) Screen->Forms(i)->SetModalResult(mrCancel);
    });
  }

  // Runs a script on the form; the failure, empty when every step passed.
  std::string Run(const std::string& text) { return qortest::Steps(text, "test"); }

  // These pointers do not own anything. Each control is made with form as its owner (the first
  // argument of Make), and the owner deletes its components, so the pointers are good only as long
  // as the form is.
  TEdit* edit = nullptr;
  TComboBox* combo = nullptr;
  TCheckBox* check = nullptr;
  TButton* ask = nullptr;
  TButton* open = nullptr;
  TLabel* answer = nullptr;
  TLabel* later = nullptr;
  TLabel* chosen = nullptr;
  std::vector<WCHAR> keys;
};

TEST_F(ScriptedForm, StepsDriveTheControlsAsAPersonWould) {
  // With no callback given, the timer sends WM_TIMER to the form every 50 ms, and the handler
  // below changes the label. The waitmatch and waitfor steps can therefore pass only if messages
  // keep being processed while a step waits. The timer repeats, so it is killed once the script is
  // done.
  SetTimer(form->Handle(), 9, 50, nullptr);
  form->SetMessageHandler(WM_TIMER, [this](TMessage&) { later->SetCaption("готово"); });
  auto* status = new TStatusBar(form);
  status->SetName("Status");
  status->SetParent(form);
  status->SetSimplePanel(true);
  status->SetSimpleText("Готово к работе");
  const qortest::ScratchFolder scratch("qor-script");
  ASSERT_TRUE(scratch.Made());
  const std::string png = scratch / "dialog.png";
  // An answer step has to stand before the click that opens the box, because the box appears
  // during that click. Here No gives 7 in Dlg.Answer. Beta is the second item, so ItemIndex,
  // counted from zero, is 1, and the Items property shows the list joined with bars.
  EXPECT_EQ(Run("expect Dlg.Status \"Готово к работе\"\n"
                "text Dlg.Edit1 \"два слова\"\n"
                "key Dlg.Edit1 Enter\n"
                "select Dlg.Combo1 Beta\n"
                "click Dlg.Check1\n"
                "expect Dlg.Check1.Checked true\n"
                "expect Dlg.Combo1.ItemIndex 1\n"
                "expect Dlg.Combo1.Items Alpha|Beta\n"
                "expect Dlg.Chosen Beta\n"
                "answer No\n"
                "click Dlg.Ask\n"
                "expect Dlg.Answer 7\n"
                "waitmatch Dlg.Later \"(готово|ready)\" 2000\n"
                "waitfor Dlg.Later готово 2000\n"
                "click Dlg.Open\n"
                "click Modal.Ok\n"
                "expect Dlg.Answer \"modal ok\"\n"
                "png Dlg " + png + "\n"),
            "");
  KillTimer(form->Handle(), 9);
  EXPECT_EQ(edit->Text(), "два слова");
  // Only the Enter of the key step is here: the text step put "два слова" into the edit without
  // calling OnKeyPress for its characters.
  EXPECT_EQ(keys, std::vector<WCHAR>{u'\r'});
  EXPECT_TRUE(check->Checked());
  // An image that cannot be loaded has width 0, so this comparison also shows that the png step
  // wrote a readable file.
  QImage picture(QString::fromStdString(png));
  EXPECT_EQ(picture.width(), form->Width());
  // The record is tested before it is dereferenced, since there is none if no dialog was asked
  // for.
  auto rec = TDialogService::Instance().LastRecord();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Text, "Сохранить?");
  EXPECT_EQ(rec->Result, IDNO);
}

// A colour dialog takes the colour the script gives with OK, says which colour it opens with, and
// keeps the colour when the script cancels it; a list of several choices takes one item alone.
TEST_F(ScriptedForm, ColourDialogsAndListsOfSeveralChoices) {
  auto* swatch = vcl::Make<TShape>(form, form, "Swatch", {200, 8, 40, 20});
  auto* colours = new TColorDialog(form);
  // RGB keeps red in the lowest byte, so this value is 0x302010 as a number, while scripts write
  // and read the colour with red first, as #102030.
  swatch->Brush()->Color = static_cast<TColor>(RGB(0x10, 0x20, 0x30));
  // This replaces the fixture's question with a colour dialog. The brush changes only when Execute
  // returns true, which is what lets the script tell OK from Cancel by the swatch.
  ask->OnClick = [&](TObject*) {
    colours->SetColor(swatch->Brush()->Color);
    if (colours->Execute()) swatch->Brush()->Color = colours->Color();
  };
  auto* list = vcl::Make<TListBox>(form, form, "List1", {200, 40, 120, 80});
  list->SetMultiSelect(true);
  for (const char* item : {"0", "1", "2"}) list->Items()->Add(item);
  // With three items selected beforehand, the select step has to clear "0" and "2" as well as keep
  // "1"; a step that merely added to the selection would leave SelCount at 3.
  list->SelectAll();
  // Both box and answer speak of the dialog that the next click opens: box says what it must show,
  // answer how it closes. In the first round it opens with #102030 and OK returns #ff8000, which
  // is shown in capitals. In the second it opens with #FF8000 and Cancel leaves the swatch at
  // that.
  EXPECT_EQ(Run("expect Dlg.Swatch.Color #102030\n"
                "box #102030\n"
                "answer OK #ff8000\n"
                "click Dlg.Ask\n"
                "expect Dlg.Swatch.Color #FF8000\n"
                "box #FF8000\n"
                "answer Cancel\n"
                "click Dlg.Ask\n"
                "expect Dlg.Swatch.Color #FF8000\n"
                "select Dlg.List1 1\n"),
            "");
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_TRUE(list->Selected(1));
  // The last record is that of the second round, the cancelled one, hence the result 0.
  auto rec = TDialogService::Instance().LastRecord();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Kind, "ColorDialog");
  EXPECT_EQ(rec->Result, 0);
}

TEST_F(ScriptedForm, AFailedStepStopsTheScriptAndSaysWhy) {
  struct Case {
    std::string script;
    std::string failure;
  };
  // A failure is made of the script's name, the line, the step as written and the reason. The
  // first case alone has a second step: had it run, the handler of Ask would have replaced the "-"
  // that is checked after the loop. The waits are 30 ms, so the cases that must run out of time
  // stay short.
  const std::vector<Case> cases = {
      {"expect Dlg.Edit1 x\nclick Dlg.Ask\n", "run script test:1: expect Dlg.Edit1 x: shows \"\", not \"x\""},
      {"click Dlg.Nothing\n", "run script test:1: click Dlg.Nothing: the form Dlg has no component Nothing"},
      {"click Other.Ask\n", "run script test:1: click Other.Ask: there is no form Other"},
      {"select Dlg.Combo1 Gamma\n", "run script test:1: select Dlg.Combo1 Gamma: Combo1 has no item Gamma"},
      {"waitfor Dlg.Later never 30\n",
       "run script test:1: waitfor Dlg.Later never 30: shows \"-\", not \"never\" after waiting"},
      {"waitmatch Dlg.Later [0-9]+ 30\n",
       "run script test:1: waitmatch Dlg.Later [0-9]+ 30: shows \"-\", which does not match \"[0-9]+\" after waiting"},
      {"waitmatch Dlg.Later -+( 30\n", "run script test:1: waitmatch Dlg.Later -+( 30: not a regular expression: -+("},
      {"expect Dlg.Edit1.Colour red\n", "run script test:1: expect Dlg.Edit1.Colour red: unknown property Colour"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.failure);
  EXPECT_EQ(answer->Caption(), "-") << "no step runs after a failed one";

  // A disabled control and a hidden one are both found by name, yet the click is refused, each
  // with its own reason. Ask is enabled again so that only the state being tried is out of the
  // ordinary.
  ask->SetEnabled(false);
  EXPECT_EQ(Run("click Dlg.Ask\n"), "run script test:1: click Dlg.Ask: Ask is disabled");
  ask->SetEnabled(true);
  check->Hide();
  EXPECT_EQ(Run("click Dlg.Check1\n"), "run script test:1: click Dlg.Check1: Check1 is not shown");
}

// A number typed into a spin edit reaches it as a person's typing does: its change handler runs and
// it keeps to its limits; one whose field takes no typing refuses the step. The arrow keys press
// an up-down's arrows.
TEST_F(ScriptedForm, SpinEditsAndUpDownsTakeWhatAPersonTypes) {
  // The position starts one below the maximum to reach the limit at once. The first Up goes from
  // 11 to 12; the second is held at 12 but still calls OnClick; Down goes back to 11. Home is no
  // arrow, so it neither moves the position nor calls the handler. That leaves two btNext and one
  // btPrev.
  auto* upDown = vcl::Make<TUpDown>(form, form, "UpDown1", {290, 8, 17, 30});
  upDown->SetMin(6);
  upDown->SetMax(12);
  upDown->SetPosition(11);
  std::vector<TUDBtnType> arrows;
  upDown->OnClick = [&](TObject*, TUDBtnType b) { arrows.push_back(b); };
  EXPECT_EQ(Run("key Dlg.UpDown1 Up\nexpect Dlg.UpDown1.Position 12\nkey Dlg.UpDown1 Up\nkey Dlg.UpDown1 Down\n"
                "expect Dlg.UpDown1.Position 11\nkey Dlg.UpDown1 Home\nexpect Dlg.UpDown1.Position 11\n"),
            "");
  EXPECT_EQ(arrows, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));

  auto* spin = vcl::Make<TCSpinEdit>(form, form, "Spin1", {200, 8, 80, 24});
  spin->SetMinValue(0);
  spin->SetMaxValue(50);
  int changes = 0;
  // The handler is set after the limits, so only what the script types is counted.
  spin->OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(Run("text Dlg.Spin1 12\nexpect Dlg.Spin1 12\ntext Dlg.Spin1 900\n"), "");
  // 900 is over the maximum and is cut to 50 without failing the step. It makes one change, not
  // one for 900 and another for 50, so together with the 12 typed before there are two.
  EXPECT_EQ(spin->Value(), 50);
  EXPECT_EQ(changes, 2);
  spin->SetEditorEnabled(false);
  EXPECT_EQ(Run("text Dlg.Spin1 3\n"), "run script test:1: text Dlg.Spin1 3: Spin1 takes no typing");
  EXPECT_EQ(spin->Value(), 50);
}

// A control of a frame (a row of a scrolling popup, for example) is named through its frame, and
// through each frame of frames within frames; a name the frame does not own is its property.
TEST_F(ScriptedForm, AControlOfAFrameIsNamedThroughTheFrame) {
  auto* row = new TFrame(form);
  row->SetName("Row1");
  row->SetParent(form);
  row->SetBounds(180, 8, 170, 60);
  // The combo box is owned by the frame, so it may share the name Combo1 with the form's own: a
  // name has to be unique only within its owner.
  auto* gain = vcl::Make<TComboBox>(row, row, "Combo1", {0, 0, 90, 24});
  gain->SetStyle(csDropDownList);
  for (const char* item : {"1", "2", "4"}) gain->Items()->Add(item);
  // The first item is chosen before the change handler is set, so changed stays empty until the
  // script makes its choice.
  gain->SetItemIndex(0);
  auto* inner = new TFrame(row);
  inner->SetName("Inner");
  inner->SetParent(row);
  inner->SetBounds(0, 30, 100, 28);
  auto* flag = vcl::Make<TCheckBox>(inner, inner, "Check1", {0, 0, 90, 20}, "Внутри");
  std::string changed;
  gain->OnChange = [&](TObject*) { changed = gain->Text(); };
  row->Show();
  // The select step looks for the item's text and not its index: "4" is the third item, so
  // ItemIndex becomes 2. The last step checks that the choice did not reach Dlg.Combo1, where
  // nothing is chosen. Visible is not a component of Row1, so it is read as a property of the
  // frame.
  EXPECT_EQ(Run("expect Dlg.Row1.Visible true\n"
                "select Dlg.Row1.Combo1 4\n"
                "expect Dlg.Row1.Combo1 4\n"
                "expect Dlg.Row1.Combo1.ItemIndex 2\n"
                "click Dlg.Row1.Inner.Check1\n"
                "expect Dlg.Row1.Inner.Check1.Checked true\n"
                "expect Dlg.Combo1 \"\"\n"),  // the form's own Combo1 is another control
            "");
  EXPECT_EQ(changed, "4") << "the change handler runs as for a user's choice";
  EXPECT_TRUE(flag->Checked());

  struct Case {
    std::string script;
    std::string failure;
  };
  // A third name is looked up inside the second only when the second is a frame. Ask is a button,
  // so Dlg.Ask.Check1 fails on its form and not for want of a component. In Dlg.Row1.Nothing.Text
  // the missing component is reported before the property is considered.
  const std::vector<Case> cases = {
      {"select Dlg.Row1.Nothing 4\n", "run script test:1: select Dlg.Row1.Nothing 4: the frame Row1 has no component Nothing"},
      {"expect Dlg.Row1.Nothing.Text 4\n",
       "run script test:1: expect Dlg.Row1.Nothing.Text 4: the frame Row1 has no component Nothing"},
      {"click Dlg.Ask.Check1\n", "run script test:1: click Dlg.Ask.Check1: a control is named Form.Component"},
      {"expect Dlg.Row1.Combo1.Text.More 4\n",
       "run script test:1: expect Dlg.Row1.Combo1.Text.More 4: a control is named Form.Component or "
       "Form.Component.Property"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.failure);
  // Only the frame is hidden here, but the combo box on it counts as not shown too: the step goes
  // by what a person could see, not by the control's own setting.
  row->Hide();
  EXPECT_EQ(Run("select Dlg.Row1.Combo1 2\n"), "run script test:1: select Dlg.Row1.Combo1 2: Combo1 is not shown");
}

// A form is moved and resized as a drag of its title bar and border does: its resize handler
// runs, a maximized form comes back to its normal state, its tracking limits hold, and a form
// of fixed size keeps its size.
TEST_F(ScriptedForm, PlaceMovesAndResizesAFormAsADragDoes) {
  int resized = 0;
  form->OnResize = [&](TObject*) { ++resized; };
  TSizeConstraints limits;
  limits.MinWidth = 200;
  limits.MinHeight = 150;
  form->SetConstraints(limits);
  // The four numbers are left, top, width and height. A property is named Form.Component.Property,
  // so to read one of the form itself its name stands in the component's place as well:
  // Dlg.Dlg.Left.
  EXPECT_EQ(Run("place Dlg 140 90 420 260\n"
                "expect Dlg.Dlg.Left 140\n"
                "expect Dlg.Dlg.Top 90\n"
                "expect Dlg.Dlg.Width 420\n"
                "expect Dlg.Dlg.Height 260\n"),
            "");
  EXPECT_GT(resized, 0) << "the form's resize handler saw the drag";
  EXPECT_EQ(form->Left(), 140);
  EXPECT_EQ(form->Height(), 260);

  // The step has to do two things here: bring the form out of the maximized state and apply the
  // place. The 100 by 100 asked for is raised to the limits of 200 by 150, and this is not a
  // failure, just as a drag simply stops at the limit.
  form->SetWindowState(wsMaximized);
  EXPECT_EQ(Run("place Dlg 30 40 100 100\n"), "");
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Top(), 40);
  EXPECT_EQ(form->Width(), 200) << "no smaller than the tracking limit";
  EXPECT_EQ(form->Height(), 150);

  form->SetBorderStyle(bsDialog);
  // Code may still set the size of a form with a fixed border. The place steps below start from
  // this 300 by 200: the same size with a new position is a move and passes, while a width of 320
  // would be a resize and is refused.
  form->SetBounds(30, 40, 300, 200);
  EXPECT_EQ(Run("place Dlg 60 70 300 200\n"), "") << "a fixed form still moves";
  EXPECT_EQ(form->Left(), 60);
  EXPECT_EQ(Run("place Dlg 60 70 320 200\n"), "run script test:1: place Dlg 60 70 320 200: Dlg cannot be resized");
  EXPECT_EQ(Run("place Nowhere 1 2 3 4\n"), "run script test:1: place Nowhere 1 2 3 4: there is no form Nowhere");
  form->Hide();
  EXPECT_EQ(Run("place Dlg 1 2 300 200\n"), "run script test:1: place Dlg 1 2 300 200: Dlg is not shown");
}

// The hand: a panel that records what the mouse does to it and has a pop-up menu, a main menu
// with accelerators and a shortcut.
class HandForm : public ScriptedForm {
 protected:
  // The base set-up has to run first: it names and shows the form that the panel and the menus are
  // attached to, and makes the button Open, which scripts still reach as Dlg.Open.
  void SetUp() override {
    ScriptedForm::SetUp();
    panel = vcl::Make<TPanel>(form, form, "Pad", {200, 8, 140, 90});
    // The marks come in a fixed order whatever order the script uses, so Left+Ctrl in a step is
    // recorded as "+Ctrl+Left".
    auto shift = [](TShiftState s) {
      std::string out;
      if (s.Contains(ssShift)) out += "+Shift";
      if (s.Contains(ssCtrl)) out += "+Ctrl";
      if (s.Contains(ssLeft)) out += "+Left";
      if (s.Contains(ssRight)) out += "+Right";
      return out;
    };
    auto button = [](TMouseButton b) { return b == mbLeft ? "left" : b == mbRight ? "right" : "middle"; };
    // The handlers are called long after SetUp has returned, so they take copies of the local
    // shift and button; capturing those by reference would leave them dangling.
    panel->OnMouseDown = [=, this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      events.push_back(std::string("down ") + button(b) + shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    panel->OnMouseMove = [=, this](TObject*, TShiftState s, int x, int y) {
      events.push_back("move" + shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    panel->OnMouseUp = [=, this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      events.push_back(std::string("up ") + button(b) + shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    panel->OnDblClick = [this](TObject*) { events.push_back("double"); };
    // Setting handled tells the caller that the panel has dealt with the wheel, so the event needs
    // no further treatment.
    panel->OnMouseWheel = [this](TObject*, TShiftState, int delta, POINT, bool& handled) {
      events.push_back("wheel " + std::to_string(delta));
      handled = true;
    };
    // The menu holds one item of each sort the tests need: a plain one, a disabled one, and one
    // inside a sub-menu. OnPopup leaves its own mark in events, so a test can see that the menu
    // opened before an item was taken.
    popup = new TPopupMenu(form);
    popup->SetName("PadMenu");
    popup->OnPopup = [this](TObject*) { events.push_back("popup"); };
    copy = Item(popup->Items(), "CopyItem", "&Копировать");
    auto* off = Item(popup->Items(), "OffItem", "Выключено");
    off->SetEnabled(false);
    auto* gain = Item(popup->Items(), "GainMenu", "Усиление");
    Item(gain, "GainTwo", "x 2");
    panel->SetPopupMenu(popup);

    menu = new TMainMenu(form);
    menu->SetName("MainMenu1");
    file = Item(menu->Items(), "FileMenu", "&Файл");
    open = Item(file, "OpenItem", "&Открыть...");
    debug = Item(file, "DebugItem", "Отладка");
    // The item with the shortcut sits inside the File menu, so a test can see whether that menu's
    // handler runs before the item's own.
    debug->SetShortCut(TextToShortCut("Ctrl+Shift+F1"));
    help = Item(menu->Items(), "HelpMenu", "&Help");
    about = Item(help, "AboutItem", "&About");
    form->SetMenu(menu);
  }
  // The form owns the item whatever menu it is put in, which is why scripts name it directly, as
  // Dlg.GainTwo. Items that hold a sub-menu get the same recording handler, so opening GainMenu or
  // FileMenu appears in events ahead of the item taken from it. A test may replace OnClick
  // afterwards.
  TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption) {
    auto* item = new TMenuItem(form);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    item->OnClick = [this, name](TObject*) { events.push_back(name); };
    return item;
  }

  TPanel* panel = nullptr;
  TPopupMenu* popup = nullptr;
  TMainMenu* menu = nullptr;
  // In this class and its tests open is the menu item; it hides the button of the same name in
  // ScriptedForm. Code that wants the button has to go through the base class or through the
  // component's name.
  TMenuItem *copy = nullptr, *file = nullptr, *open = nullptr, *debug = nullptr, *help = nullptr, *about = nullptr;
  std::vector<std::string> events;
};

TEST_F(HandForm, MouseStepsReachTheControlAtThePointWithButtonsAndKeys) {
  EXPECT_EQ(Run("press Dlg.Pad 10 20 Left+Shift\n"
                "move Dlg.Pad 30 40 Left+Shift\n"
                "release Dlg.Pad 30 40 Left+Shift\n"
                "move Dlg.Pad 5 6 Left+Ctrl\n"
                "release Dlg.Pad 5 6\n"
                "dblclick Dlg.Pad 7 8\n"
                "wheel Dlg.Pad -2\n"
                "rclick Dlg.Pad 50 60\n"),
            "");
  // The button that goes down is already among the held ones in its own press, hence "down
  // left+Shift+Left", and no longer in its release, even when the step names it: "up left+Shift".
  // A double click is a full click followed by "double" and a second release. Two notches of the
  // wheel towards the user are 2 times -120, so -240. The pop-up menu opens after the right button
  // comes up.
  const std::vector<std::string> wanted = {
      "down left+Shift+Left 10,20", "move+Shift+Left 30,40", "up left+Shift 30,40", "move+Ctrl+Left 5,6", "up left 5,6",
      "down left+Left 7,8",         "up left 7,8",           "double",              "up left 7,8",
      "wheel -240",                 "down right+Right 50,60", "up right 50,60",      "popup"};
  EXPECT_EQ(events, wanted);
}

TEST_F(HandForm, ChooseOpensTheMenuAndTakesTheItemByItsCaption) {
  copy->SetImageIndex(4);
  // Captions are matched without the ampersand that marks the accelerator. The item "x 2" lies in
  // a sub-menu and is found by its caption alone, without the script naming the sub-menu. On a
  // combo box, which has no pop-up menu here, the same step takes an item of the list.
  EXPECT_EQ(Run("expect Dlg.CopyItem.ImageIndex 4\n"
                "choose Dlg.Pad Копировать\n"
                "choose Dlg.Pad \"x 2\"\n"
                "choose Dlg.FileMenu Открыть...\n"
                "choose Dlg.Combo1 Beta\n"
                "expect Dlg.Chosen Beta\n"),
            "");
  // With no point given, the step uses the middle of the panel. It is 140 by 90, its pixels run
  // from 0 to 139 and from 0 to 89, and halving those gives 69,44. Taking "x 2" first opens its
  // parent, so GainMenu is recorded before GainTwo.
  EXPECT_EQ(events, (std::vector<std::string>{"down right+Right 69,44", "up right 69,44", "popup", "CopyItem",
                                              "down right+Right 69,44", "up right 69,44", "popup", "GainMenu",
                                              "GainTwo", "FileMenu", "OpenItem"}));
  struct Case {
    std::string script;
    std::string failure;
  };
  // An item that does not exist and one that is disabled give different reasons, so a script's
  // author can tell a wrong caption from a wrong state. The edit is reported as having no menu
  // because none was set for it or for the form.
  const std::vector<Case> cases = {
      {"choose Dlg.Pad Вставить\n", "run script test:1: choose Dlg.Pad Вставить: Pad has no menu item Вставить"},
      {"choose Dlg.Pad Выключено\n",
       "run script test:1: choose Dlg.Pad Выключено: Pad: the item Выключено is disabled"},
      {"choose Dlg.Edit1 Копировать\n", "run script test:1: choose Dlg.Edit1 Копировать: Edit1 has no menu"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.failure);
}

TEST_F(HandForm, ChordsGoThroughTheShortcutsAndTheMenuAccelerators) {
  // A key sent straight to a control passes the shortcuts by; a chord on the active window
  // reaches them (the item's menu opens first, as choosing it does), and Alt with a letter opens
  // the menu whose next letter chooses the item.
  EXPECT_EQ(Run("key Dlg.Edit1 F1\n"), "");
  EXPECT_TRUE(events.empty());
  // The letters are those after the ampersand in the captions given in SetUp: Ф opens "&Файл" and
  // О then takes "&Открыть...", H opens "&Help" and A takes "&About". The first chord names a
  // control and the others the form; both kinds reach the window's menu.
  EXPECT_EQ(Run("chord Dlg.Edit1 Ctrl+Shift+F1\n"
                "chord Dlg Alt+Ф\n"
                "chord Dlg О\n"
                "chord Dlg Alt+H\n"
                "chord Dlg A\n"),
            "");
  EXPECT_EQ(events,
            (std::vector<std::string>{"FileMenu", "DebugItem", "FileMenu", "OpenItem", "HelpMenu", "AboutItem"}));
  EXPECT_EQ(Run("chord Dlg Hyper+A\n"), "run script test:1: chord Dlg Hyper+A: unknown key Hyper+A");
  // A window shown anew because it was put on top of the others takes its chords as before.
  events.clear();
  form->SetFormStyle(fsStayOnTop);
  EXPECT_EQ(Run("chord Dlg Ctrl+Shift+F1\n"), "");
  form->SetFormStyle(fsNormal);
  EXPECT_EQ(Run("chord Dlg Ctrl+Shift+F1\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"FileMenu", "DebugItem", "FileMenu", "DebugItem"}));
}

TEST_F(HandForm, ABoxOtherThanTheExpectedOneFailsTheScript) {
  // No answer step is given, and the question still ends with 6, so a Yes or No box answers itself
  // with Yes. Part of the box's text is enough for the box step to match.
  EXPECT_EQ(Run("box Сохранить?\nclick Dlg.Ask\nexpect Dlg.Answer 6\n"), "");
  EXPECT_EQ(Run("box Удалить?\nclick Dlg.Ask\nexpect Dlg.Answer 6\n"),
            "run script test:2: click Dlg.Ask: the box \"Вопрос: Сохранить?\" appeared, not the one with "
            "\"Удалить?\"");
}

// Interactive mode: steps come one at a time through a pipe and each is answered.
TEST_F(HandForm, StepsFromAPipeAreAnsweredOneByOne) {
  namespace fs = std::filesystem;
  const qortest::ScratchFolder scratch("qor-pipe");
  ASSERT_TRUE(scratch.Made());
  const fs::path dir = scratch.Path();
  const std::string pipe = (dir / "steps").string();
  const std::string answers = (dir / "answers").string();
  // The pipe has to exist before the script is made from the environment. The mode lets only the
  // current user read and write it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A row of controls in a frame: listed through the frame.
  auto* row = new TFrame(form);
  row->SetName("Row1");
  row->SetParent(form);
  row->SetBounds(250, 130, 100, 26);
  vcl::Make<TComboBox>(row, row, "Gain", {0, 0, 90, 24});
  row->Show();
  ::setenv("QOR_RUN_SCRIPT", pipe.c_str(), 1);
  ::setenv("QOR_RUN_ANSWERS", answers.c_str(), 1);
  // The variables matter only during this call. They are removed right after it, before any check
  // can leave the test, so that nothing run later in the same process picks up this pipe.
  auto script = TRunScript::FromEnvironment();
  ::unsetenv("QOR_RUN_SCRIPT");
  ::unsetenv("QOR_RUN_ANSWERS");
  ASSERT_NE(script, nullptr);
  bool done = false;
  // The starting "-" is not a value a good run reports, so the empty string checked below can only
  // have come from the callback.
  std::string failure = "-";
  script->Start([&](const std::string& f) {
    failure = f;
    done = true;
  });
  // The walker's side runs on a thread of its own, as another process would: it writes a step,
  // waits for its answer, writes the next one.
  std::atomic<bool> sent{false};
  // The walker writes this and the test reads it only after the join, so it needs no lock. The
  // flag sent is read while the walker still runs and is therefore atomic.
  std::string trouble;
  std::thread walker([&] {
    // Opening a pipe for writing waits until a reader has opened it, so doing this on the thread
    // that processes messages could stop the script itself.
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // the script's reader opens the other end
    std::size_t count = 0;
    auto send = [&](const std::string& step) {
      const std::string line = step + "\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) trouble += step + ": not sent\n";
      ++count;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // An answer may have many lines, but its last one is "ok" or begins with "fail" and a tab.
      // The answers file grows and is read from its beginning each time, so step number n is
      // answered once n such lines are in it: the second list, being the third step, waits for
      // three. The time limit keeps a lost answer from hanging the test.
      for (;;) {
        std::size_t n = 0;
        std::istringstream in(qortest::ReadFile(answers));
        for (std::string l; std::getline(in, l);)
          if (l == "ok" || l.rfind("fail\t", 0) == 0) ++n;
        if (n >= count) return;
        if (std::chrono::steady_clock::now() > end) {
          trouble += step + ": no answer\n";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    send("list");
    // The handler of Open is still inside ShowModal when this answer comes. If the answer waited
    // for the handler to return, the walker would not get to send the list and close steps that
    // follow.
    send("click Dlg.Open");  // a modal form: answered while it is open
    send("list");
    send("close Modal");
    // Unlike in a script run as a whole, a bad step here is answered with a failure and the next
    // ones still run. That is why the checks below find both this failure and the answer Yes given
    // after it, and why the script as a whole ends with no failure.
    send("jump Dlg.Ask");
    send("expect Dlg.Answer \"modal cancelled\"");
    send("answer Yes");
    send("click Dlg.Ask");
    ::close(fd);
    sent = true;
  });
  // The script runs on this thread, so messages must be processed here while the walker waits for
  // its answers. Both flags are needed: sent says the walker is through, done that the script saw
  // the end of the pipe.
  const bool ended = Application->ProcessMessagesUntil([&] { return sent && done; }, 60000);
  // The thread is joined before any check that may return from the test, because destroying a
  // thread that was not joined ends the program.
  walker.join();
  ASSERT_TRUE(ended) << trouble << qortest::ReadFile(answers);
  EXPECT_EQ(trouble, "");
  EXPECT_EQ(failure, "") << "the end of the pipe ends the script";
  const std::string text = qortest::ReadFile(answers);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // This compares whole lines, so every field is pinned, while starts looks only at the beginning,
  // for lines whose further fields depend on the window. Fields are separated by tabs and an empty
  // one is shown as "-".
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  auto starts = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(starts("form\tDlg\t")) << text;
  // (The last field: what the control shows beside its caption.)
  EXPECT_TRUE(has("control\tDlg.Ask\tbutton\tСпросить\t-\t-")) << text;
  EXPECT_TRUE(has("control\tDlg.Check1\tcheck\tФлажок\t-\tunchecked")) << text;
  EXPECT_TRUE(has("control\tDlg.Edit1\tedit\t-\t-\t-")) << text;
  EXPECT_TRUE(has("control\tDlg.Combo1\tcombo\t-\t-\titem -1 of 2")) << "its choice and its count\n" << text;
  EXPECT_TRUE(has("control\tDlg.Row1.Gain\tcombo\t-\t-\titem -1 of 0")) << "a control of a frame\n" << text;
  EXPECT_TRUE(has("control\tDlg.Pad\tother\t-\tPadMenu\t-")) << "a control with a pop-up menu\n" << text;
  // The kind depends on the item's place: an item of a pop-up menu is a popupitem, one of the main
  // menu an item, and one that holds a sub-menu a menu. The items of a pop-up menu carry that
  // menu's name in the menu field; those of the main menu have "-" there.
  EXPECT_TRUE(has("control\tDlg.CopyItem\tpopupitem\tКопировать\tPadMenu\tunchecked")) << text;
  EXPECT_TRUE(has("control\tDlg.GainMenu\tmenu\tУсиление\tPadMenu\tunchecked")) << text;
  EXPECT_TRUE(has("control\tDlg.GainTwo\tpopupitem\tx 2\tPadMenu\tunchecked")) << text;
  EXPECT_FALSE(starts("control\tDlg.OffItem\t")) << "a disabled item is out of reach";
  EXPECT_TRUE(has("popup\tDlg.PadMenu\theld")) << "the pop-up menu and whether a control holds it\n" << text;
  EXPECT_TRUE(has("control\tDlg.FileMenu\tmenu\tФайл\t-\tunchecked")) << text;
  EXPECT_TRUE(has("control\tDlg.OpenItem\titem\tОткрыть...\t-\tunchecked")) << text;
  EXPECT_TRUE(starts("form\tModal\t")) << text;
  EXPECT_TRUE(has("control\tModal.Ok\tbutton\tOK\t-\t-")) << text;
  EXPECT_TRUE(has("fail\tunknown step jump")) << text;
  // The line gives the sort of box, its caption, its text and the answer it received, which is the
  // Yes sent just before the click.
  EXPECT_TRUE(has("box\tMessageBox\tВопрос\tСохранить?\tYes")) << text;
  EXPECT_EQ(answer->Caption(), std::to_string(IDYES));
}

TEST_F(HandForm, AMoveWithoutAButtonReachesEveryControlWithAMoveHandler) {
  auto* box = vcl::Make<TPaintBox>(form, form, "Box", {8, 200, 100, 40});
  std::vector<std::string> moves;
  box->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    moves.push_back(std::string(s.Contains(ssLeft) ? "held " : "") + std::to_string(x) + "," + std::to_string(y));
  };
  EXPECT_EQ(Run("move Dlg.Box 12 13\n"
                "move Dlg.Pad 5 6\n"
                "press Dlg.Box 20 21\n"
                "move Dlg.Box 30 31 Left\n"
                "release Dlg.Box 30 31\n"
                "move Dlg.Box 40 41\n"),
            "");
  // The press at 20,21 and the two moves over other places leave no trace of their own here: a
  // press is not a move, and the move over the panel goes to the panel alone. The button counts as
  // held only in the move that names it, so 40,41 after the release is plain again.
  EXPECT_EQ(moves, (std::vector<std::string>{"12,13", "held 30,31", "40,41"}));
  EXPECT_EQ(events, (std::vector<std::string>{"move 5,6"}));
}

TEST_F(HandForm, OpeningASubMenuRunsItsItemsClickHandlerFirst) {
  // The parent's handler prepares its sub-menu: here it disables the item the script wants.
  auto* gain = dynamic_cast<TMenuItem*>(form->FindComponent("GainMenu"));
  auto* two = dynamic_cast<TMenuItem*>(form->FindComponent("GainTwo"));
  ASSERT_TRUE(gain && two);
  bool block = true;
  // The handler sets the state of the item inside each time the sub-menu opens. The script must
  // therefore look at the item after this has run: with block set it finds the item disabled, and
  // with block cleared it finds it enabled again although the run before had left it disabled.
  gain->OnClick = [&](TObject*) {
    events.push_back("GainMenu");
    two->SetEnabled(!block);
  };
  open->OnClick = [&](TObject*) {
    events.push_back("FileMenu");
    open->SetEnabled(false);
  };
  file->OnClick = [&](TObject*) {
    events.push_back("FileMenu");
    open->SetEnabled(!block);
  };
  EXPECT_EQ(Run("choose Dlg.Pad \"x 2\"\n"), "run script test:1: choose Dlg.Pad \"x 2\": Pad: the item x 2 is disabled");
  EXPECT_EQ(Run("choose Dlg.FileMenu Открыть...\n"),
            "run script test:1: choose Dlg.FileMenu Открыть...: FileMenu: the item Открыть... is disabled");
  block = false;
  EXPECT_EQ(Run("choose Dlg.Pad \"x 2\"\nchoose Dlg.FileMenu Открыть...\n"), "");
  EXPECT_EQ(std::count(events.begin(), events.end(), "GainTwo"), 1);
  // The three are the opening refused above, the opening in the last run, and the click on the
  // item open, whose handler set in this test records the same word. GainTwo is counted once
  // because the first attempt ended at the disabled item.
  EXPECT_EQ(std::count(events.begin(), events.end(), "FileMenu"), 3);
  // The platform's own menus alike: the keyboard opens the menu bar's menu.
  events.clear();
  block = true;
  EXPECT_EQ(Run("chord Dlg Alt+Ф\nchord Dlg Esc\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"FileMenu"}));
  EXPECT_FALSE(open->Enabled());
  // A pop-up menu's sub-menu as it is shown.
  events.clear();
  gain->Opening();
  EXPECT_EQ(events, (std::vector<std::string>{"GainMenu"}));
  // Qt sends this signal just before a menu is shown. Sending it by hand tries the link from the
  // menu to the handler of GainMenu without putting a menu on the screen, and it adds exactly one
  // more entry to the one made by Opening.
  emit two->Parent()->SubMenu()->aboutToShow();
  EXPECT_EQ(events, (std::vector<std::string>{"GainMenu", "GainMenu"}));
}

TEST_F(HandForm, ARightClickGoesUpToTheFirstParentWithAPopUpMenu) {
  // A window's menu, over a panel that fills it with a label and a button on it.
  auto* windowMenu = new TPopupMenu(form);
  windowMenu->SetName("WindowMenu");
  Item(windowMenu->Items(), "TopItem", "&Поверх");
  TComponent* openedOver = nullptr;
  windowMenu->OnPopup = [&](TObject*) {
    openedOver = windowMenu->PopupComponent();
    events.push_back("window popup");
  };
  form->SetPopupMenu(windowMenu);
  auto* fill = vcl::Make<TPanel>(form, form, "Fill", {0, 220, 200, 60});
  // Owner and parent differ here: the form owns the button, so scripts say Dlg.Inner, but it lies
  // on the panel, so the search for a menu goes from the button to the panel and then to the form.
  auto* inner = vcl::Make<TButton>(form, fill, "Inner", {4, 4, 80, 24}, "Кнопка");
  vcl::Make<TLabel>(form, fill, "Note", {100, 4}, "Заметка");
  ASSERT_TRUE(inner);
  EXPECT_EQ(Run("rclick Dlg.Fill 150 40\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"window popup"}));
  // The click was on the panel Fill, but the component reported is the one the menu was set on.
  EXPECT_EQ(openedOver, form) << "the menu learns the window it opened over";
  events.clear();
  EXPECT_EQ(Run("rclick Dlg.Pad\nrclick Dlg.Note\nchoose Dlg.Inner Поверх\n"), "");
  // The first three entries come from the panel Pad, whose own menu ends the search there. The
  // next is the label's click, which finds the window's menu, and the last two are the choose
  // step, which opens that menu over the button and takes its item.
  EXPECT_EQ(events, (std::vector<std::string>{"down right+Right 69,44", "up right 69,44", "popup", "window popup",
                                              "window popup", "TopItem"}))
      << "a control with a menu of its own keeps it";
  // The text field keeps its own editing menu.
  events.clear();
  EXPECT_EQ(Run("rclick Dlg.Edit1\n"), "");
  EXPECT_TRUE(events.empty());
  // In a script that does not come from a pipe, list writes to the standard error stream.
  // Capturing starts just before the run and has to be ended by the call that fetches the text.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("list\n"), "");
  const std::string listing = testing::internal::GetCapturedStderr();
  // The menu field names the menu a right click would open, even when it belongs to the window:
  // WindowMenu for the two buttons, PadMenu for the panel that has its own, and "-" for the edit,
  // which does not take the window's menu.
  EXPECT_NE(listing.find("control\tDlg.Inner\tbutton\tКнопка\tWindowMenu\t-\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("control\tDlg.Ask\tbutton\tСпросить\tWindowMenu\t-\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("control\tDlg.Pad\tother\t-\tPadMenu\t-\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("control\tDlg.Edit1\tedit\t-\t-\t-\n"), std::string::npos) << listing;
}

// A button with a drop-down menu (its arrow) and a pop-up menu (the right button) lists the
// pop-up menu in the menu field and the drop-down in a field of its own after the state; one with
// a drop-down menu alone names it in the menu field as before.
TEST_F(ScriptedForm, AButtonListsItsPopUpMenuAndItsDropDownMenu) {
  // Makes a menu with one item. The item's name is built from the menu's, DropMenu giving
  // DropMenuItem, so that the three menus owned by the same form do not clash in their names.
  const auto menu = [this](const char* name) {
    auto* m = new TPopupMenu(form);
    m->SetName(name);
    auto* item = new TMenuItem(form);
    item->SetName(std::string(name) + "Item");
    item->SetCaption("Пункт");
    m->Items()->Add(item);
    return m;
  };
  auto* both = vcl::Make<TSpeedButton>(form, form, "Both", {8, 200, 60, 26}, "Оба");
  both->SetDropdownMenu(menu("DropMenu"));
  both->SetPopupMenu(menu("PopMenu"));
  auto* drop = vcl::Make<TSpeedButton>(form, form, "DropOnly", {80, 200, 60, 26}, "Стрелка");
  drop->SetDropdownMenu(menu("OnlyDropMenu"));
  EXPECT_EQ(Run("wait 100\n"), "");  // the window comes on the screen
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("list\n"), "");
  const std::string listing = testing::internal::GetCapturedStderr();
  // After the caption come the menu of the right button, the state, and the drop-down menu. The
  // newline at the end of the text searched for makes sure that no further field follows.
  EXPECT_NE(listing.find("control\tDlg.Both\tbutton\tОба\tPopMenu\tup\tDropMenu\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("control\tDlg.DropOnly\tbutton\tСтрелка\tOnlyDropMenu\tup\tOnlyDropMenu\n"),
            std::string::npos)
      << listing;
}

// `state all` lists the forms not shown and their controls too; `state` the shown ones alone.
TEST_F(ScriptedForm, StateAllListsTheFormsNotShown) {
  // The form has no owner and is never shown. It is destroyed at the end of the test, which keeps
  // it out of the lists of later ones.
  TForm hidden(nullptr);
  hidden.SetName("Kept");
  vcl::Make<TCheckBox>(&hidden, &hidden, "Option", {8, 8, 100, 20}, "Параметр")->SetChecked(true);
  EXPECT_EQ(Run("wait 100\n"), "");  // the window comes on the screen
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("state\n"), "");
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.find("Kept"), std::string::npos) << shown;
  EXPECT_NE(shown.find("state\tDlg.Check1\t"), std::string::npos) << shown;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("state all\n"), "");
  const std::string all = testing::internal::GetCapturedStderr();
  EXPECT_NE(all.find("state\tKept\thidden\n"), std::string::npos) << all;
  // The check box was not hidden itself; it is listed as hidden because its form is not shown.
  // After that come whether it is enabled, its left, top, width and height, its caption and its
  // check mark.
  EXPECT_NE(all.find("state\tKept.Option\thidden enabled 8 8 100 20 Параметр checked\n"), std::string::npos) << all;
  EXPECT_NE(all.find("state\tDlg.Check1\t"), std::string::npos) << all;
}

TEST_F(ScriptedForm, EnterPressesTheFocusedButtonAndEscTheCancelButton) {
  std::vector<std::string> clicks;
  auto* other = vcl::Make<TButton>(form, form, "Other", {8, 200, 80, 26}, "Другая");
  auto* ok = vcl::Make<TButton>(form, form, "OkButton", {96, 200, 80, 26}, "OK");
  auto* cancel = vcl::Make<TButton>(form, form, "CancelButton", {184, 200, 80, 26}, "Отмена");
  ok->SetDefault(true);
  cancel->SetCancel(true);
  other->OnClick = [&](TObject*) { clicks.push_back("other"); };
  ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };
  EXPECT_EQ(Run("key Dlg.Other Enter\n"
                "key Dlg.Other Esc\n"
                "key Dlg.Edit1 Enter\n"
                "key Dlg.Edit1 Esc\n"
                "key Dlg.CancelButton Enter\n"
                "key Dlg.Other Space\n"),
            "");
  // A focused button takes Enter for itself, so Other is clicked and not the default button. In
  // the edit, Enter goes to the default button. Esc goes to the cancel button from either. The
  // fifth entry is Enter on the cancel button itself, and the last is Space, which presses the
  // focused button.
  EXPECT_EQ(clicks, (std::vector<std::string>{"other", "cancel", "ok", "cancel", "cancel", "other"}));
  // A modal window closes from its focused button.
  open->OnClick = [this](TObject*) {
    TForm dialog(nullptr);
    dialog.SetName("About");
    auto* close = vcl::Make<TButton>(&dialog, &dialog, "Close", {10, 10, 60, 26}, "Закрыть");
    // The default button has no modal result, so if Enter went to it the dialog would stay open
    // and the script would fail at its waitfor step.
    vcl::Make<TButton>(&dialog, &dialog, "Other", {80, 10, 60, 26}, "Другая")->SetDefault(true);
    close->SetModalResult(mrOk);
    // The focus is set when the dialog is shown, so that Close has it by the time the chord
    // arrives. The chord is sent to the window and reaches whichever control has the focus.
    dialog.OnShow = [&dialog, close](TObject*) { dialog.SetActiveControl(close); };
    answer->SetCaption(dialog.ShowModal() == mrOk ? "closed" : "open");
  };
  EXPECT_EQ(Run("click Dlg.Open\nchord About Enter\nwaitfor Dlg.Answer closed\n"), "");
}

TEST_F(ScriptedForm, StepsOnAWindowBehindAModalWindowFail) {
  EXPECT_EQ(RunThenCloseModal("click Dlg.Open\n"
                "expect Dlg.Answer -\n"
                "list\n"
                "png Dlg " + (std::filesystem::temp_directory_path() / "qor-behind-modal.png").string() + "\n"
                "click Dlg.Ask\n"),
            "run script test:5: click Dlg.Ask: Dlg is behind the modal window Modal");
  // Every step that acts fails alike; the modal window's own controls answer.
  const std::vector<std::string> acting = {"select Dlg.Combo1 Beta", "text Dlg.Edit1 x",  "key Dlg.Edit1 A",
                                           "press Dlg.Check1 1 1",   "move Dlg.Check1 1 1", "release Dlg.Check1 1 1",
                                           "rclick Dlg.Check1",      "wheel Dlg.Check1 1", "choose Dlg.Combo1 Beta",
                                           "chord Dlg Ctrl+A",       "dblclick Dlg.Check1",
                                           "close Dlg",              "place Dlg 40 40 300 200"};
  for (const std::string& step : acting) {
    EXPECT_EQ(RunThenCloseModal("click Dlg.Open\n" + step + "\n"),
              "run script test:2: " + step + ": Dlg is behind the modal window Modal");
    EXPECT_EQ(answer->Caption(), "modal cancelled");
    answer->SetCaption("-");
  }
  // The window behind stayed where it was, shown.
  EXPECT_TRUE(form->Showing());
  // These are the left edge and width given to the fixture, so neither the place step nor the
  // close step had any effect before it was refused.
  EXPECT_EQ(form->Left(), 20);
  EXPECT_EQ(form->Width(), 360);
  // Once the dialog has closed, steps on the form work again within the same script.
  EXPECT_EQ(Run("click Dlg.Open\nclick Modal.Ok\nexpect Dlg.Answer \"modal ok\"\nclick Dlg.Check1\n"), "");
  EXPECT_TRUE(check->Checked());
}

TEST_F(ScriptedForm, AnsweringASaveDialogWithAFileThatExistsAsksAsTheDialogDoes) {
  const qortest::ScratchFolder scratch("qor-overwrite");
  ASSERT_TRUE(scratch.Made());
  const std::string there = scratch / "there.dat";
  const std::string absent = scratch / "absent.dat";
  { std::ofstream(there) << "kept"; }
  auto* save = new TSaveDialog(form);
  save->SetOptions(TOpenOptions{ofOverwritePrompt});
  std::string result;
  auto* button = vcl::Make<TButton>(form, form, "Save", {8, 200, 80, 26}, "Сохранить");
  button->OnClick = [&](TObject*) { result = save->Execute() ? save->FileName() : "cancelled"; };
  struct Case {
    std::string answers;
    std::string wanted;
    std::string box;  // the answer the question was given, empty when none is asked
  };
  // The first answer is for the save dialog and the second for the question that may follow it.
  // The third case gives none for the question, and it ends with No, so a script that did not
  // foresee the question does not agree to replace a file. The last case names a file that does
  // not exist, so nothing is asked.
  const std::vector<Case> cases = {
      {"answer OK \"" + there + "\"\nanswer Yes\n", there, "Yes"},
      {"answer OK \"" + there + "\"\nanswer No\n", "cancelled", "No"},
      {"answer OK \"" + there + "\"\n", "cancelled", "No"},
      {"answer OK \"" + absent + "\"\n", absent, ""},
  };
  for (const Case& c : cases) {
    // The records are cleared for each case so that their positions are known: the first is the
    // save dialog and the second, if there is one, the question.
    TDialogService::Instance().ClearRecords();
    result.clear();
    EXPECT_EQ(Run(c.answers + "click Dlg.Save\n"), "") << c.answers;
    EXPECT_EQ(result, c.wanted) << c.answers;
    const auto records = TDialogService::Instance().Records();
    ASSERT_EQ(records.size(), c.box.empty() ? 1u : 2u) << c.answers;
    if (c.box.empty()) continue;
    EXPECT_EQ(records[1].Kind, "MessageBox");
    EXPECT_EQ(records[1].Caption, "Confirm Save As");
    EXPECT_EQ(records[1].Text, "there.dat already exists.\nDo you want to replace it?");
    EXPECT_EQ(records[1].Result, c.box == "Yes" ? IDYES : IDNO);
  }
  // Without the option nothing is asked.
  save->SetOptions(TOpenOptions{});
  TDialogService::Instance().ClearRecords();
  EXPECT_EQ(Run("answer OK \"" + there + "\"\nclick Dlg.Save\n"), "");
  EXPECT_EQ(result, there);
  EXPECT_EQ(TDialogService::Instance().Records().size(), 1u);
  // The dialog only returns a name; agreeing to replace the file does not touch its contents.
  EXPECT_EQ(qortest::ReadFile(there), "kept");
}

// The dialogs follow the language a program chooses: Qt's own texts from its catalogue, the
// layer's captions and question with them; English, or a language without a catalogue, in
// English.
TEST_F(ScriptedForm, TheDialogsSpeakTheLanguageChosen) {
  const qortest::ScratchFolder scratch("qor-dialog-language");
  ASSERT_TRUE(scratch.Made());
  const std::string there = scratch / "there.dat";
  { std::ofstream(there) << "kept"; }
  // Without the catalogue the Russian case would get English texts and fail with a misleading
  // message, so the test stops here and says what is missing.
  ASSERT_TRUE(std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString() +
                                      "/qtbase_ru.qm"))
      << "Qt's Russian catalogue is not installed";
  auto* save = new TSaveDialog(form);
  save->SetOptions(TOpenOptions{ofOverwritePrompt});
  auto* open = new TOpenDialog(form);
  auto* button = vcl::Make<TButton>(form, form, "Save", {8, 200, 80, 26}, "Сохранить");
  // One click opens both dialogs in turn. The script's answers are used up by the save dialog and
  // its question, so three records are expected: the save dialog, the question, and the open
  // dialog.
  button->OnClick = [&](TObject*) {
    save->Execute();
    open->Execute();
  };
  struct Case {
    const char* language;
    const char* lookIn;  // a text of Qt's own file dialog
    const char* saveAs;
    const char* open;
    const char* confirm;
    const char* question;
  } cases[] = {
      {"ru", "Перейти к:", "Сохранить как", "Открыть", "Подтвердить сохранение в виде",
       "there.dat уже существует.\nЗаменить его?"},
      {"en", "Look in:", "Save As", "Open", "Confirm Save As", "there.dat already exists.\nDo you want to replace it?"},
      {"zz", "Look in:", "Save As", "Open", "Confirm Save As", "there.dat already exists.\nDo you want to replace it?"},
  };
  // Russian comes first, so the English case also shows that its texts are taken away again. The
  // last language has no catalogue and must give English rather than keep an earlier choice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetDialogLanguage(c.language);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), c.lookIn);
    TDialogService::Instance().ClearRecords();
    EXPECT_EQ(Run("answer OK \"" + there + "\"\nanswer No\nclick Dlg.Save\n"), "");
    const auto records = TDialogService::Instance().Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Caption, c.saveAs);
    EXPECT_EQ(records[1].Caption, c.confirm);
    EXPECT_EQ(records[1].Text, c.question);
    EXPECT_EQ(records[2].Caption, c.open);
  }
  EXPECT_EQ(qortest::ReadFile(there), "kept");
  // The language holds for the whole application and not just for this form, so it is put back for
  // the tests that follow.
  SetDialogLanguage("en");
}

TEST_F(HandForm, TheArrowOfADropDownToolButtonOpensItsMenuAndTheButtonClicks) {
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  auto* tool = new TToolButton(form);
  tool->SetName("Tool");
  tool->SetStyle(tbsDropDown);
  tool->SetCaption("Режим");
  tool->SetParent(bar);
  auto* menu = new TPopupMenu(form);
  menu->SetName("ModeMenu");
  menu->OnPopup = [this](TObject*) { events.push_back("mode popup"); };
  Item(menu->Items(), "FastItem", "Быстро");
  tool->SetDropdownMenu(menu);
  tool->OnClick = [this](TObject*) { events.push_back("tool click"); };
  // A point four pixels from the right edge falls on the arrow, and one four pixels from the left
  // on the button's face. Both use half the height, so the two presses below differ only in where
  // they are across the button.
  const int arrowX = tool->Width() - 4, y = tool->Height() / 2;
  EXPECT_EQ(Run("click Dlg.Tool\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"tool click"}));
  events.clear();
  EXPECT_EQ(Run("press Dlg.Tool " + std::to_string(arrowX) + " " + std::to_string(y) + "\nrelease Dlg.Tool " +
                std::to_string(arrowX) + " " + std::to_string(y) + "\n"),
            "");
  // Pressing the arrow opens the menu without calling the button's click handler, whereas the
  // click step and the press on the face call the handler and open nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"mode popup"}));
  EXPECT_EQ(menu->PopupComponent(), tool);
  events.clear();
  EXPECT_EQ(Run("press Dlg.Tool 4 " + std::to_string(y) + "\nrelease Dlg.Tool 4 " + std::to_string(y) + "\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"tool click"}));
  events.clear();
  // The tool button has no pop-up menu of its own, so choose opens its drop-down menu, again
  // without a click of the button.
  EXPECT_EQ(Run("choose Dlg.Tool Быстро\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"mode popup", "FastItem"}));
  form->SaveToPng((std::filesystem::temp_directory_path() / "qor-dropdown-tool.png").string());
}

}  // namespace
