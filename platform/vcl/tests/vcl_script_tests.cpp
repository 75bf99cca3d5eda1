// Run scripts driving forms in the test's own process.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/RunScript.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/tests/FormTest.h"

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
    combo->OnChange = [this](TObject*) { chosen->SetCaption(combo->Text()); };
    edit->OnKeyPress = [this](TObject*, WCHAR& key) { keys.push_back(key); };
    ask->OnClick = [this](TObject*) {
      answer->SetCaption(std::to_string(MessageBox(form->Handle(), "Сохранить?", "Вопрос", MB_YESNO)));
    };
    open->OnClick = [this](TObject*) {
      TForm dialog(nullptr);
      dialog.SetName("Modal");
      auto* ok = vcl::Make<TButton>(&dialog, &dialog, "Ok", {10, 10, 60, 26}, "OK");
      ok->SetModalResult(mrOk);
      answer->SetCaption(dialog.ShowModal() == mrOk ? "modal ok" : "modal cancelled");
    };
    form->Show();
  }

  // Runs a script on the form; the failure, empty when every step passed.
  std::string Run(const std::string& text) {
    std::string error;
    auto script = TRunScript::Parse(text, "test", error);
    EXPECT_NE(script, nullptr) << error;
    if (!script) return error;
    bool done = false;
    std::string failure;
    script->Start([&](const std::string& f) {
      failure = f;
      done = true;
    });
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return done; }, 20000));
    script->Stop();
    return failure;
  }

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
  SetTimer(form->Handle(), 9, 50, nullptr);
  form->SetMessageHandler(WM_TIMER, [this](TMessage&) { later->SetCaption("готово"); });
  auto* status = new TStatusBar(form);
  status->SetName("Status");
  status->SetParent(form);
  status->SetSimplePanel(true);
  status->SetSimpleText("Готово к работе");
  const std::string png = std::filesystem::temp_directory_path() / ("qor-script-" + std::to_string(getpid()) + ".png");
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
                "waitfor Dlg.Later готово 2000\n"
                "click Dlg.Open\n"
                "click Modal.Ok\n"
                "expect Dlg.Answer \"modal ok\"\n"
                "png Dlg " + png + "\n"),
            "");
  KillTimer(form->Handle(), 9);
  EXPECT_EQ(edit->Text(), "два слова");
  EXPECT_EQ(keys, std::vector<WCHAR>{u'\r'});
  EXPECT_TRUE(check->Checked());
  QImage picture(QString::fromStdString(png));
  EXPECT_EQ(picture.width(), form->Width());
  std::filesystem::remove(png);
  auto rec = TDialogService::Instance().LastRecord();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Text, "Сохранить?");
  EXPECT_EQ(rec->Result, IDNO);
}

TEST_F(ScriptedForm, AFailedStepStopsTheScriptAndSaysWhy) {
  struct Case {
    std::string script;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"expect Dlg.Edit1 x\nclick Dlg.Ask\n", "run script test:1: expect Dlg.Edit1 x: shows \"\", not \"x\""},
      {"click Dlg.Nothing\n", "run script test:1: click Dlg.Nothing: the form Dlg has no component Nothing"},
      {"click Other.Ask\n", "run script test:1: click Other.Ask: there is no form Other"},
      {"select Dlg.Combo1 Gamma\n", "run script test:1: select Dlg.Combo1 Gamma: Combo1 has no item Gamma"},
      {"waitfor Dlg.Later never 30\n",
       "run script test:1: waitfor Dlg.Later never 30: shows \"-\", not \"never\" after waiting"},
      {"expect Dlg.Edit1.Colour red\n", "run script test:1: expect Dlg.Edit1.Colour red: unknown property Colour"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.failure);
  EXPECT_EQ(answer->Caption(), "-") << "no step runs after a failed one";

  ask->SetEnabled(false);
  EXPECT_EQ(Run("click Dlg.Ask\n"), "run script test:1: click Dlg.Ask: Ask is disabled");
  ask->SetEnabled(true);
  check->Hide();
  EXPECT_EQ(Run("click Dlg.Check1\n"), "run script test:1: click Dlg.Check1: Check1 is not shown");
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
  EXPECT_EQ(Run("place Dlg 140 90 420 260\n"
                "expect Dlg.Dlg.Left 140\n"
                "expect Dlg.Dlg.Top 90\n"
                "expect Dlg.Dlg.Width 420\n"
                "expect Dlg.Dlg.Height 260\n"),
            "");
  EXPECT_GT(resized, 0) << "the form's resize handler saw the drag";
  EXPECT_EQ(form->Left(), 140);
  EXPECT_EQ(form->Height(), 260);

  form->SetWindowState(wsMaximized);
  EXPECT_EQ(Run("place Dlg 30 40 100 100\n"), "");
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Top(), 40);
  EXPECT_EQ(form->Width(), 200) << "no smaller than the tracking limit";
  EXPECT_EQ(form->Height(), 150);

  form->SetBorderStyle(bsDialog);
  form->SetBounds(30, 40, 300, 200);
  EXPECT_EQ(Run("place Dlg 60 70 300 200\n"), "") << "a fixed form still moves";
  EXPECT_EQ(form->Left(), 60);
  EXPECT_EQ(Run("place Dlg 60 70 320 200\n"), "run script test:1: place Dlg 60 70 320 200: Dlg cannot be resized");
  EXPECT_EQ(Run("place Nowhere 1 2 3 4\n"), "run script test:1: place Nowhere 1 2 3 4: there is no form Nowhere");
  form->Hide();
  EXPECT_EQ(Run("place Dlg 1 2 300 200\n"), "run script test:1: place Dlg 1 2 300 200: Dlg is not shown");
}

}  // namespace
