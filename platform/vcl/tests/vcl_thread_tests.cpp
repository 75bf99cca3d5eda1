// Work and message boxes that other threads hand to the main thread, and the form-building
// helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/tests/FormTest.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/WinError.h"

namespace {

// Checks the calls through which a worker thread hands work to the main thread: on which thread
// the work runs, in what order, and what becomes of it when its window is gone. The test body
// plays the main thread, so handed-over work runs while the body pumps messages. Those waits carry
// a time limit, so a lost call fails the test rather than hanging it. The form-building test posts
// nothing and checks on a live form what vcl::Make and vcl::Handler produce.
class MainThreadCalls : public FormTest {
 protected:
  MainThreadCalls() : FormTest(10, 10, 200, 100) {}
  std::thread::id main_ = std::this_thread::get_id();
};

struct Block {
  int number;
  std::vector<double> samples;
};

TEST_F(MainThreadCalls, AWorkersTypedCallRunsOnTheMainThreadInOrderWithMessages) {
  std::vector<std::string> seen;
  std::thread::id ranOn;
  // Both this handler and the posted call run on the main thread, so `seen` needs no lock; the
  // worker itself never touches it.
  form->SetMessageHandler(WM_USER + 1, [&](TMessage& m) { seen.push_back("message " + std::to_string(m.WParam)); });
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    PostMessage(form->Handle(), WM_USER + 1, 1, 0);
    Block block{7, {0.5, -1.25}};
    // The block moves into the call, so its samples outlive the worker's local variable.
    EXPECT_TRUE(PostMainThreadCall([&, block = std::move(block)] {
      ranOn = std::this_thread::get_id();
      seen.push_back("block " + std::to_string(block.number) + " " + std::to_string(block.samples.size()));
    }));
    PostMessage(form->Handle(), WM_USER + 1, 2, 0);
    posted = true;
  });
  // Three entries are two messages plus one call; `posted` is atomic because the worker sets it
  // while this condition reads it.
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return posted && seen.size() == 3; }, 5000));
  worker.join();
  EXPECT_EQ(ranOn, main_);
  // "block 7 2" is number 7 with two samples, and its place in the middle shows that calls and
  // window messages keep one common order.
  EXPECT_EQ(seen, (std::vector<std::string>{"message 1", "block 7 2", "message 2"}));
}

TEST_F(MainThreadCalls, AWindowCallIsDroppedWhenTheWindowWentAway) {
  auto* other = new TForm(nullptr);
  HWND gone = other->Handle();
  int ran = 0;
  // Both calls are queued while their windows exist; nothing is pumped before the delete, so the
  // first is still pending when its window goes.
  EXPECT_TRUE(PostWindowCall(gone, [&] { ++ran; }));
  EXPECT_TRUE(PostWindowCall(form->Handle(), [&] { ran += 10; }));
  delete other;
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return ran != 0; }, 5000));
  // The wait above ends at the first call that runs; this further pass gives a call that should
  // have been dropped its chance, which would make the sum 11 instead of 10.
  Application->ProcessMessages();
  EXPECT_EQ(ran, 10);
  // Cleared so that the code read below can only come from the refused post.
  SetLastError(0);
  EXPECT_FALSE(PostWindowCall(gone, [&] { ++ran; }));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MainThreadCalls, AWorkerGetsAResultFromTheMainThread) {
  std::future<std::string> caption;
  std::thread worker([&] { caption = PostMainThreadTask([&] { return form->Caption() + "!"; }); });
  // No messages are pumped until after the join, so the task reads the caption after this change,
  // even if it was posted earlier.
  form->SetCaption("Окно");
  worker.join();
  // Polls with a zero wait, because blocking on the future here would stop the very thread that
  // has to run the task.
  ASSERT_TRUE(Application->ProcessMessagesUntil(
      [&] { return caption.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
  EXPECT_EQ(caption.get(), "Окно!");
}

TEST_F(MainThreadCalls, AWorkersMessageBoxDoesNotWaitWhileTheMainThreadRuns) {
  std::atomic<bool> workerReturned{false};
  std::atomic<bool> boxOpen{false};
  int ticksWhileOpen = 0;
  bool workerDoneBeforeAnswer = false;
  // The box stays open until the worker has returned and the main thread's timer has ticked.
  TDialogService::Instance().SetAnswerHandler([&](const TDialogRecord&) -> std::optional<TDialogAnswer> {
    boxOpen = true;
    // Pumps messages from inside the open box. If PostMessageBox held the worker until the answer,
    // this would time out and leave the flag false.
    workerDoneBeforeAnswer = Application->ProcessMessagesUntil([&] { return workerReturned && ticksWhileOpen >= 2; }, 5000);
    return TDialogAnswer{IDNO};
  });
  form->SetMessageHandler(WM_TIMER, [&](TMessage&) {
    // Ticks from before the box opened don't count, as they would prove nothing about the main
    // thread running behind it.
    if (boxOpen) ++ticksWhileOpen;
  });
  SetTimer(form->Handle(), 5, 10, nullptr);
  std::thread::id answeredOn;
  int answer = 0;
  std::thread worker([&] {
    EXPECT_TRUE(PostMessageBox(form->Handle(), "Ошибка записи", "Запись", MB_YESNO | MB_ICONERROR, [&](int a) {
      answeredOn = std::this_thread::get_id();
      answer = a;
    }));
    workerReturned = true;
  });
  // The limit exceeds the handler's 5 seconds, so a failed inner wait still delivers an answer and
  // shows up in the expectations below.
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return answer != 0; }, 10000));
  worker.join();
  KillTimer(form->Handle(), 5);
  EXPECT_TRUE(workerDoneBeforeAnswer);
  EXPECT_GE(ticksWhileOpen, 2);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(answeredOn, main_);
  auto rec = TDialogService::Instance().LastRecord();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Kind, "MessageBox");
  EXPECT_EQ(rec->Text, "Ошибка записи");
  EXPECT_EQ(rec->Caption, "Запись");
  EXPECT_EQ(rec->Result, IDNO);
}

class FormBuilding : public FormTest {
 public:
  // The handlers are public because a test body is a member of a derived class, which may not form
  // &FormBuilding::OkClick for a protected member.
  void OkClick(TObject* sender) { clicked.push_back(sender); }
  void EditKeyPress(TObject*, WCHAR& key) { key = u'X'; }

 protected:
  FormBuilding() : FormTest(10, 10, 300, 200) {}
  std::vector<TObject*> clicked;
};

TEST_F(FormBuilding, ControlsComeWithOwnerParentNameBoundsAndCaption) {
  auto* group = vcl::Make<TGroupBox>(form, form, "GroupBoxBoard", {8, 6, 200, 80}, "Плата");
  auto* ok = vcl::Make<TButton>(form, group, "bStart", {10, 20, 76, 27}, "Старт");
  // Only left and top are given here; the width comes from the caption, as checked below.
  auto* label = vcl::Make<TLabel>(form, group, "LabelDriver", {12, 55}, "Имя драйвера");
  // Looked up in different case from "bStart": component names match without regard to case.
  EXPECT_EQ(form->FindComponent("bstart"), ok);
  EXPECT_EQ(ok->Owner(), form);
  EXPECT_EQ(ok->Parent(), group);
  EXPECT_EQ(ok->Caption(), "Старт");
  EXPECT_EQ((std::vector<int>{ok->Left(), ok->Top(), ok->Width(), ok->Height()}), (std::vector<int>{10, 20, 76, 27}));
  EXPECT_EQ(label->Left(), 12);
  EXPECT_EQ(label->Top(), 55);
  EXPECT_GT(label->Width(), 0) << "a label keeps the size of its caption";

  ok->OnClick = vcl::Handler(this, &FormBuilding::OkClick);
  ok->Click();
  EXPECT_EQ(clicked, std::vector<TObject*>{ok});
  auto* edit = vcl::Make<TEdit>(form, form, "Edit1", {10, 100, 60, 24});
  edit->OnKeyPress = vcl::Handler(this, &FormBuilding::EditKeyPress);
  WCHAR key = u'a';
  // The key is passed by reference, so the handler's replacement reaches the caller: 'a' goes in
  // and 'X' comes back.
  edit->OnKeyPress(edit, key);
  EXPECT_EQ(key, u'X');
}

}  // namespace
