// The application object's start and end. It ends the application: each test needs a process of
// its own, as CTest runs them.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Vcl.h"

namespace {

int gDestroyed = 0;

// A main form that finds nothing to work with: it warns and ends the program in its constructor.
class TEmptyForm : public TForm {
 public:
  explicit TEmptyForm(TComponent* owner) : TForm(owner) {
    SetCaption("Проверка");
    MessageBox(Handle(), "Активных устройств не обнаружено", nullptr, MB_ICONWARNING);
    Application->Terminate();
  }
  ~TEmptyForm() override { ++gDestroyed; }
};

TEST(ApplicationRun, TerminatedInTheMainFormConstructorEndsWithoutRunningTheLoop) {
  Application->Initialize();
  Application->SetTitle("ViveRuraVizNX");
  TEmptyForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Application->MainForm(), form);
  Application->Run();  // returns at once
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(gDestroyed, 1) << "the forms go when the loop ends";
  auto rec = TDialogService::Instance().LastRecord();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Text, "Активных устройств не обнаружено");
  EXPECT_EQ(rec->Caption, "Error");
  EXPECT_EQ(rec->Flags, MB_ICONWARNING);
}

TEST(ApplicationRun, ClosingTheMainFormEndsTheLoop) {
  Application->Initialize();
  TForm* form = nullptr;
  Application->CreateForm(form);
  SetTimer(form->Handle(), 1, 20, nullptr);
  int ticks = 0;
  form->SetMessageHandler(WM_TIMER, [&](TMessage&) {
    if (++ticks == 2) form->Close();
  });
  Application->Run();
  EXPECT_EQ(ticks, 2);
}

}  // namespace
