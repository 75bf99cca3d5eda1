// The application object's start and end. It ends the application: each test needs a process of
// its own, as CTest runs them.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>

#include <string>
#include <thread>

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

TEST(ApplicationRun, PostQuitMessageFromAWorkerEndsTheRunWithItsStatus) {
  Application->Initialize();
  TForm* form = nullptr;
  Application->CreateForm(form);
  std::thread worker;
  form->OnShow = [&](TObject*) { worker = std::thread([] { PostQuitMessage(7); }); };
  EXPECT_EQ(Application->Run(), 7);
  worker.join();
}

TEST(ApplicationRun, TheProgramsArgumentsAndNameReachTheApplication) {
  char program[] = "/opt/qor/bin/Strommel2";
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  char command[] = "/c";
  char file[] = "/tmp/настройки.ini";
  char* argv[] = {program, platform, offscreen, command, file, nullptr};
  Application->Initialize(5, argv);
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Strommel2");
  EXPECT_EQ(ParamCount(), 2) << "the window system's own options are taken out";
  EXPECT_EQ(ParamStr(0), program);
  EXPECT_EQ(ParamStr(1), "/c");
  EXPECT_EQ(ParamStr(2), "/tmp/настройки.ini");
  EXPECT_EQ(ParamStr(3), "");
}

TEST(ApplicationRun, CloseSignalsBecomeOneCloseRequestToTheMainForm) {
  char program[] = "signals";
  char* argv[] = {program, nullptr};
  Application->Initialize(1, argv);
  TForm* form = nullptr;
  Application->CreateForm(form);
  int queries = 0;
  int closes = 0;
  form->OnCloseQuery = [&](TObject*, bool& can) {
    ++queries;
    can = queries > 1;  // the first request is refused, as a form asking to save might
  };
  form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  form->OnShow = [&](TObject*) {
    raise(SIGTERM);
    raise(SIGHUP);  // handled together with the first: one request
    SetTimer(form->Handle(), 1, 100, nullptr);
  };
  form->SetMessageHandler(WM_TIMER, [&](TMessage&) {
    KillTimer(form->Handle(), 1);
    raise(SIGINT);
  });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(closes, 1);
}

}  // namespace
