// Forms layer: event rules, messages, timers, hooks, hints, modal forms, dialogs, painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QImage>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/FormTest.h"
#include "platform/win32/WinError.h"

namespace {

// Gives the tests `form` and the `Add<T>()` helper from FormTest, so most bodies start with a form
// already there. The four numbers are only a starting placement: a test that checks an exact size
// sets its own first, such as 400 by 300 in the layout test or a client width of 360 in the sample
// form.
class VclTest : public FormTest {
 protected:
  VclTest() : FormTest(10, 10, 320, 240) {}
};

// ----- which setters run their handlers ---------------------------------------------------------

struct SetterCase {
  // Goes into SCOPED_TRACE, so a failure inside the shared loop names the property that broke.
  const char* name;
  // Creates a control on the form, hooks a counter to its change handler, and returns a function
  // that sets the property to the given value.
  std::function<std::function<void(int)>(TForm*, int& count)> make;
  // Set twice: once uncounted to reach a known state, then again to show that repeating a value is
  // silent.
  int initial;
  // Must differ from `initial` and be valid for the control, or the second check would not be
  // testing a change.
  int other;
  // True means the handler runs exactly once for the new value; false means it does not run at
  // all.
  bool firesOnChange;
};

// One table covers both rules. Setting text, a checked state, a track or scroll position or a
// radio group's index runs the handler as a user's change would, while combo, list, speed button
// and up-down setters stay silent. Code that sets the first kind from inside its own handler
// therefore re-enters it whenever the value differs.
TEST_F(VclTest, SettersRunChangeHandlersByTheFrameworkRules) {
  // Builds a handler that holds a reference to the caller's counter, so the counter has to live as
  // long as the handler can run.
  auto count = [](int& n) { return [&n](TObject*) { ++n; }; };
  const std::vector<SetterCase> cases = {
      {"Edit.Text",
       [&](TForm* f, int& n) {
         auto* e = new TEdit(f);
         e->SetParent(f);
         e->OnChange = count(n);
         return std::function<void(int)>([e](int v) { e->SetText(std::to_string(v)); });
       },
       0, 1, true},
      {"Memo.Text",
       [&](TForm* f, int& n) {
         auto* m = new TMemo(f);
         m->SetParent(f);
         m->OnChange = count(n);
         return std::function<void(int)>([m](int v) { m->SetText(std::to_string(v)); });
       },
       0, 1, true},
      {"CheckBox.Checked",
       [&](TForm* f, int& n) {
         auto* c = new TCheckBox(f);
         c->SetParent(f);
         c->OnClick = count(n);
         return std::function<void(int)>([c](int v) { c->SetChecked(v != 0); });
       },
       0, 1, true},
      {"RadioButton.Checked",
       [&](TForm* f, int& n) {
         auto* r = new TRadioButton(f);
         r->SetParent(f);
         r->OnClick = count(n);
         return std::function<void(int)>([r](int v) { r->SetChecked(v != 0); });
       },
       0, 1, true},
      {"TrackBar.Position (negative minimum)",
       [&](TForm* f, int& n) {
         auto* t = new TTrackBar(f);
         t->SetParent(f);
         // The range must reach below zero before any position is set, since this case uses -50
         // and then -99.
         t->SetMin(-100);
         t->SetMax(100);
         t->OnChange = count(n);
         return std::function<void(int)>([t](int v) { t->SetPosition(v); });
       },
       -50, -99, true},
      {"ScrollBar.Position",
       [&](TForm* f, int& n) {
         auto* s = new TScrollBar(f);
         s->SetParent(f);
         s->OnChange = count(n);
         return std::function<void(int)>([s](int v) { s->SetPosition(v); });
       },
       10, 20, true},
      {"RadioGroup.ItemIndex",
       [&](TForm* f, int& n) {
         auto* g = new TRadioGroup(f);
         g->SetParent(f);
         g->Items()->SetCommaText("a,b,c");
         g->OnClick = count(n);
         return std::function<void(int)>([g](int v) { g->SetItemIndex(v); });
       },
       0, 2, true},
      {"ComboBox.ItemIndex",
       [&](TForm* f, int& n) {
         auto* c = new TComboBox(f);
         c->SetParent(f);
         c->SetStyle(csDropDownList);
         c->Items()->SetCommaText("a,b,c");
         c->OnChange = count(n);
         return std::function<void(int)>([c](int v) { c->SetItemIndex(v); });
       },
       0, 2, false},
      {"ListBox.ItemIndex",
       [&](TForm* f, int& n) {
         auto* l = new TListBox(f);
         l->SetParent(f);
         l->Items()->SetCommaText("a,b,c");
         // Both events feed one counter, so the expected zero rules out either of them running.
         l->OnChange = count(n);
         l->OnClick = count(n);
         return std::function<void(int)>([l](int v) { l->SetItemIndex(v); });
       },
       0, 2, false},
      {"SpeedButton.Down",
       [&](TForm* f, int& n) {
         auto* b = new TSpeedButton(f);
         b->SetParent(f);
         b->SetGroupIndex(1);
         // Lets the only button of its group come up again, which the step from 1 to 0 relies on.
         b->SetAllowAllUp(true);
         b->OnClick = count(n);
         return std::function<void(int)>([b](int v) { b->SetDown(v != 0); });
       },
       1, 0, false},
      {"UpDown.Position",
       [&](TForm* f, int& n) {
         auto* u = new TUpDown(f);
         u->SetParent(f);
         // This event also passes the button type, so the shared one-argument `count` handler does
         // not fit its signature.
         u->OnClick = [&n](TObject*, TUDBtnType) { ++n; };
         return std::function<void(int)>([u](int v) { u->SetPosition(v); });
       },
       5, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case owns the control that `make` creates, so nothing carries over
    // from one row to the next.
    TForm f(nullptr);
    int n = 0;
    auto set = c.make(&f, n);
    set(c.initial);
    // The first set may or may not have run the handler, depending on the control's starting
    // value, so the count restarts here.
    n = 0;
    set(c.initial);
    EXPECT_EQ(n, 0) << "setting the same value";
    set(c.other);
    EXPECT_EQ(n, c.firesOnChange ? 1 : 0) << "setting a new value";
  }
}

TEST_F(VclTest, HandlerDetachedWhileSettingAndCalledWithoutSender) {
  auto* edit = Add<TEdit>();
  std::vector<TObject*> senders;
  TNotifyEvent handler = [&](TObject* s) { senders.push_back(s); };
  edit->OnChange = handler;
  // Assigning nullptr detaches the handler; the text set meanwhile is not reported later, when the
  // handler is attached again.
  edit->OnChange = nullptr;
  edit->SetText("quiet");
  edit->OnChange = handler;
  EXPECT_TRUE(senders.empty());
  edit->SetText("loud");
  // The event is a plain callable, so program code may run it directly with any sender. Handlers
  // have to allow for a null one.
  edit->OnChange(nullptr);
  // Stops the test here if the count is wrong, because the next lines index into the vector.
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0], edit);
  EXPECT_EQ(senders[1], nullptr);
}

TEST_F(VclTest, UserActionsRunHandlers) {
  auto* combo = Add<TComboBox>();
  combo->SetStyle(csDropDownList);
  combo->Items()->SetCommaText("one,two");
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  // Qt emits `activated` only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it itself. The count of 1 also shows that the index change alone did not run OnChange.
  combo->Combo()->setCurrentIndex(1);
  emit combo->Combo()->activated(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->ItemIndex(), 1);

  auto* check = Add<TCheckBox>();
  int clicks = 0;
  // Adds 10 when the box is already checked as the handler runs and 1 when it is not, so the sum
  // tells which came first: state or event.
  check->OnClick = [&](TObject*) { clicks += check->Checked() ? 10 : 1; };
  form->Show();
  QTest::mouseClick(check->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(clicks, 10) << "the state changes before the handler runs";
}

// Speed buttons as the port tester's bit buttons use them (own group each, all up allowed) and
// as an exclusive group.
TEST_F(VclTest, SpeedButtonGroupsByClick) {
  auto* panel = Add<TPanel>();
  auto* b7 = Add<TSpeedButton>(panel);
  auto* b6 = Add<TSpeedButton>(panel);
  b7->SetGroupIndex(7);
  b6->SetGroupIndex(6);
  b7->SetAllowAllUp(true);
  b6->SetAllowAllUp(true);
  std::vector<bool> seen;
  // Records the state as the handler sees it. The two clicks on b7 give true and then false, so
  // Down() has already changed when OnClick runs.
  b7->OnClick = [&](TObject* s) { seen.push_back(static_cast<TSpeedButton*>(s)->Down()); };
  b7->Click();
  EXPECT_TRUE(b7->Down());
  b6->Click();
  EXPECT_TRUE(b7->Down()) << "different groups are independent";
  b7->Click();
  EXPECT_FALSE(b7->Down());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  auto* x = Add<TSpeedButton>(panel);
  auto* y = Add<TSpeedButton>(panel);
  // Two buttons sharing a non-zero group exclude each other: clicking y releases x. AllowAllUp is
  // left unset, so a second click on y cannot release it.
  x->SetGroupIndex(1);
  y->SetGroupIndex(1);
  x->Click();
  y->Click();
  EXPECT_FALSE(x->Down());
  EXPECT_TRUE(y->Down());
  y->Click();
  EXPECT_TRUE(y->Down()) << "without AllowAllUp one button stays down";
}

TEST_F(VclTest, CaptionsReadBackAsSet) {
  std::vector<TControl*> controls = {Add<TButton>(), Add<TBitBtn>(), Add<TCheckBox>(), Add<TRadioButton>(),
                                     Add<TGroupBox>(), Add<TRadioGroup>(), Add<TLabel>(), Add<TSpeedButton>()};
  // Each caption is set twice with different non-ASCII text, so a control that kept its first
  // caption or damaged the encoding would fail. typeid on the dereferenced pointer names the
  // actual control class in the message.
  for (TControl* c : controls) {
    c->SetCaption("Старт");
    EXPECT_EQ(c->Caption(), "Старт") << typeid(*c).name();
    c->SetCaption("Стоп");
    EXPECT_EQ(c->Caption(), "Стоп") << typeid(*c).name();
  }
}

// ----- messages, timers, hooks ------------------------------------------------------------------

TEST_F(VclTest, MessagePostedFromWorkerReachesHandlerOnMainThread) {
  constexpr UINT WM_DATA_READY = WM_USER + 100;
  std::vector<std::pair<WPARAM, LPARAM>> got;
  bool onMain = false;
  // Taken on the test's own thread, to be compared with the thread the handler runs on.
  const auto mainId = std::this_thread::get_id();
  form->SetMessageHandler(WM_DATA_READY, [&](TMessage& m) {
    got.emplace_back(m.WParam, m.LParam);
    onMain = std::this_thread::get_id() == mainId;
  });
  // The handle is fetched before the worker starts, so the worker needs only this value and never
  // touches the form object.
  HWND h = form->Handle();
  std::thread worker([h] {
    // The negative LPARAM checks that the sign survives the queue as well as the value.
    for (int i = 1; i <= 3; ++i) PostMessage(h, WM_DATA_READY, static_cast<WPARAM>(i), -i);
  });
  // The main thread pumps nothing while it waits here, so the three messages stay queued until
  // ProcessMessagesUntil dispatches them.
  worker.join();
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return got.size() == 3; }, 5000));
  EXPECT_TRUE(onMain);
  // The third entry belongs to i == 3, so this also checks that messages arrive in the order they
  // were posted.
  EXPECT_EQ(got[2], (std::pair<WPARAM, LPARAM>{3, -3}));

  // A window procedure put in front sees the message first and passes it on.
  std::vector<UINT> seen;
  // The old procedure has to be kept: the replacement calls it to reach the form's message
  // handlers, and it is put back afterwards.
  TWndMethod old = form->WindowProc;
  form->WindowProc = [&, old](TMessage& m) {
    seen.push_back(m.Msg);
    old(m);
  };
  // SendMessage runs the procedure before it returns, so the results can be checked without
  // pumping messages. The handler leaves Result alone, which gives the 0.
  EXPECT_EQ(SendMessage(h, WM_DATA_READY, 9, 0), 0);
  EXPECT_EQ(seen, std::vector<UINT>{WM_DATA_READY});
  EXPECT_EQ(got.back().first, 9u);
  // The replacement refers to the local `seen`, so it must not stay on the form once this test is
  // done.
  form->WindowProc = old;

  // A window that is gone takes no more messages.
  auto* other = new TForm(nullptr);
  // The handle must be read while the form still exists; afterwards it serves as a stale handle
  // that PostMessage has to refuse.
  HWND gone = other->Handle();
  delete other;
  EXPECT_FALSE(PostMessage(gone, WM_DATA_READY, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A timer procedure is a plain function pointer and cannot capture, so the count has to be a
// global, which the test resets before use.
int gTimerCallbacks = 0;
void CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++gTimerCallbacks;
}

// Checks that the modal loop serves both kinds of timer: one that sends WM_TIMER to a window and
// one that calls a procedure. The window timer also ends the dialog, so if its ticks stopped,
// ShowModal would not return.
TEST_F(VclTest, WindowTimersRunWhileModalFormIsOpen) {
  auto* dialog = new TForm(form);
  int ticks = 0;
  form->SetMessageHandler(WM_TIMER, [&](TMessage& m) {
    if (m.WParam != 7) return;
    // The third tick sets the modal result, which ends ShowModal. Nothing pumps messages between
    // that and the checks, so `ticks` is still exactly 3.
    if (++ticks == 3) dialog->SetModalResult(mrOk);
  });
  gTimerCallbacks = 0;
  // A timer tied to a window keeps the id it was given, here 7, and the same id comes back in
  // WParam.
  ASSERT_EQ(SetTimer(form->Handle(), 7, 15, nullptr), 7u);
  // Without a window the requested id is ignored and the system picks one, so the returned value
  // is the only way to stop this timer.
  UINT_PTR free = SetTimer(nullptr, 0, 15, CountingTimerProc);
  ASSERT_NE(free, 0u);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(KillTimer(form->Handle(), 7));
  // The second call fails because the first already removed the timer.
  EXPECT_FALSE(KillTimer(form->Handle(), 7));
  EXPECT_TRUE(Application->ProcessMessagesUntil([] { return gTimerCallbacks >= 2; }, 5000));
  EXPECT_TRUE(KillTimer(nullptr, free));
}

// A timer's handler that opens a modal form goes on getting that timer's
// ticks inside it, as a handler that waits for a change watched by the timer
// needs.
TEST_F(VclTest, ATimerTicksOnInsideAModalFormItsOwnHandlerOpened) {
  auto* dialog = new TForm(form);
  int outer = 0, inner = 0;
  form->SetMessageHandler(WM_TIMER, [&](TMessage& m) {
    if (m.WParam != 8) return;
    // The same handler is entered again while its first call is still inside ShowModal. Ticks
    // arriving then count as inner, and the third of them closes the dialog.
    if (dialog->Showing()) {
      if (++inner == 3) dialog->SetModalResult(mrOk);
      return;
    }
    // Only the first outer tick opens the dialog. Later ones just count, so the test does not open
    // it again.
    if (++outer == 1) {
      EXPECT_EQ(dialog->ShowModal(), mrOk);
    }
  });
  ASSERT_EQ(SetTimer(form->Handle(), 8, 15, nullptr), 8u);
  // A second outer tick can come only after ShowModal has returned, so this also shows that the
  // timer survives the nested loop.
  EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return outer >= 2; }, 5000));
  EXPECT_EQ(inner, 3);
  EXPECT_TRUE(KillTimer(form->Handle(), 8));
}

// Shared by both hooks and the edit's handler, because hook procedures are plain functions with no
// state of their own. The order of entries is what the test checks.
std::vector<std::string> gKeyLog;
LRESULT SwallowingKeyHook(int code, WPARAM vk, LPARAM flags) {
  // By the Win32 hook contract a negative code must be passed on without being processed.
  if (code < 0) return CallNextHookEx(nullptr, code, vk, flags);
  // Bit 31 of the flags is set when the key is being released.
  bool up = (static_cast<DWORD>(flags) & 0x80000000u) != 0;
  gKeyLog.push_back(std::string("new:") + (up ? "up:" : "down:") + static_cast<char>(vk));
  // A non-zero result without calling the next hook swallows the key, so neither the older hook
  // nor the edit learns of X. This covers press and release alike.
  if (vk == 'X') return 1;
  return CallNextHookEx(nullptr, code, vk, flags);
}
LRESULT OlderKeyHook(int code, WPARAM vk, LPARAM flags) {
  // Logs presses only, which is why "old:5" appears once in the expected log although the release
  // of 5 is passed on to this hook too.
  if (!(static_cast<DWORD>(flags) & 0x80000000u)) gKeyLog.push_back(std::string("old:") + static_cast<char>(vk));
  return CallNextHookEx(nullptr, code, vk, flags);
}

TEST_F(VclTest, KeyboardHookSeesKeyBeforeFocusedControlAndCanSwallowIt) {
  auto* edit = Add<TEdit>();
  edit->OnKeyDown = [](TObject*, WORD& key, TShiftState) { gKeyLog.push_back(std::string("edit:") + static_cast<char>(key)); };
  form->Show();
  edit->SetFocus();
  gKeyLog.clear();
  // The hook installed last is called first, so the order of these two calls decides the order of
  // the log entries.
  HHOOK older = SetWindowsHookEx(WH_KEYBOARD, OlderKeyHook, nullptr, GetCurrentThreadId());
  HHOOK newer = SetWindowsHookEx(WH_KEYBOARD, SwallowingKeyHook, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(older && newer);
  QTest::keyClick(edit->Widget(), Qt::Key_5);
  QTest::keyClick(edit->Widget(), Qt::Key_X);
  EXPECT_TRUE(UnhookWindowsHookEx(newer));
  EXPECT_TRUE(UnhookWindowsHookEx(older));
  EXPECT_FALSE(UnhookWindowsHookEx(older));
  QTest::keyClick(edit->Widget(), Qt::Key_7);
  // The 5 passed through both hooks, X was swallowed, and 7 was typed after both hooks were
  // removed.
  EXPECT_EQ(edit->Text(), "57");
  EXPECT_EQ(gKeyLog, (std::vector<std::string>{"new:down:5", "old:5", "edit:5", "new:up:5", "new:down:X", "new:up:X",
                                                "edit:7"}));
}

TEST_F(VclTest, FormKeyPreviewSeesKeysFirstAndCanTakeThem) {
  auto* edit = Add<TEdit>();
  form->SetKeyPreview(true);
  std::string order;
  // The form sees each character before the edit does, and setting it to 0 stops it there. For
  // "1-2" the order is F and 1, then F alone for the minus, then F and 2, so the edit's text ends
  // as "12".
  form->OnKeyPress = [&](TObject*, WCHAR& k) {
    order += 'F';
    if (k == u'-') k = 0;
  };
  edit->OnKeyPress = [&](TObject*, WCHAR& k) { order += static_cast<char>(k); };
  QTest::keyClicks(edit->Widget(), "1-2");
  EXPECT_EQ(order, "F1FF2");
  EXPECT_EQ(edit->Text(), "12");
}

// Keeps a copy of the wheel message for the test to read, since the hook procedure cannot capture
// a local.
MSG gWheel{};
LRESULT WheelGetMessageHook(int code, WPARAM w, LPARAM l) {
  // For this hook type LPARAM points to the message itself, so a hook can change what is
  // delivered.
  auto* msg = reinterpret_cast<MSG*>(l);
  if (code >= 0 && msg->message == WM_MOUSEWHEEL) {
    // Copied before the message is overwritten, so the copy still holds the wheel message's window
    // and delta.
    gWheel = *msg;
    msg->message = WM_NULL;  // taken: the control does not scroll
  }
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(VclTest, GetMessageHookSeesWheelOverControlAndCanTakeIt) {
  auto* bar = Add<TTrackBar>();
  bar->SetMax(100);
  // Starts in the middle of the range, so a scroll in either direction would be visible in the
  // final check.
  bar->SetPosition(50);
  form->Show();
  HHOOK h = SetWindowsHookEx(WH_GETMESSAGE, WheelGetMessageHook, nullptr, GetCurrentThreadId());
  QPoint local(10, 10), global = bar->Widget()->mapToGlobal(local);
  // An angle delta of 120 is one wheel notch in Qt and in Windows alike, so the value is expected
  // back unchanged.
  QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar->Widget(), &wheel);
  UnhookWindowsHookEx(h);
  EXPECT_EQ(gWheel.hwnd, bar->Handle());
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(gWheel.wParam), 120);
  EXPECT_EQ(bar->Position(), 50);
}

// The keypad modifier matters: Key_7 alone gives '7', but with the modifier it gives VK_NUMPAD0 +
// 7. Return and keypad Enter share VK_RETURN, function keys count up from VK_F1, so F5 is VK_F1 +
// 4, and a key with no counterpart gives 0.
TEST(VirtualKeys, QtKeysTranslateToWindowsCodes) {
  struct Case {
    int key;
    unsigned mods;
    WORD vk;
  } cases[] = {
      {Qt::Key_A, 0, 'A'},           {Qt::Key_7, 0, '7'},           {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
      {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},          {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
      {Qt::Key_Return, 0, VK_RETURN}, {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
      {Qt::Key_Backspace, 0, VK_BACK}, {Qt::Key_Left, 0, VK_LEFT},   {Qt::Key_Down, 0, VK_DOWN},
      {Qt::Key_F5, 0, VK_F1 + 4},    {Qt::Key_Delete, 0, VK_DELETE}, {Qt::Key_Period, 0, VK_OEM_PERIOD},
      {Qt::Key_Minus, 0, VK_OEM_MINUS}, {Qt::Key_Escape, 0, VK_ESCAPE}, {Qt::Key_unknown, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.mods), c.vk) << std::hex << c.key;
}

// ----- hints, modal forms, message boxes ---------------------------------------------------------

TEST(Hints, ShortAndLongParts) {
  struct Case {
    // The split is at the first bar only, so "a|b|c" gives "a" and "b|c". Without a bar the whole
    // text serves as both parts, while a leading bar leaves the short part empty.
    const char *hint, *shortPart, *longPart;
  } cases[] = {{"Start|Starts the acquisition", "Start", "Starts the acquisition"},
               {"Only", "Only", "Only"},
               {"|long only", "", "long only"},
               {"a|b|c", "a", "b|c"},
               {"", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetShortHint(c.hint), c.shortPart) << c.hint;
    EXPECT_EQ(GetLongHint(c.hint), c.longPart) << c.hint;
  }
}

TEST_F(VclTest, LongHintOfControlUnderMouseReachesStatusBar) {
  auto* bar = Add<TStatusBar>();
  bar->SetAutoHint(true);
  // This panel text is what the bar goes back to when no hint is active.
  bar->Panels()->Add()->SetText("ready");
  auto* button = Add<TButton>();
  button->SetHint("Start|Starts the acquisition");
  button->SetShowHint(true);
  form->Show();
  EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight()) << "aligned to the bottom";
  // The tooltip takes only the part before the bar; the rest is meant for the status bar.
  EXPECT_EQ(button->Widget()->toolTip().toStdString(), "Start");
  // The events are sent directly, so the test does not depend on where the real pointer is.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(button->Widget(), &enter);
  EXPECT_EQ(Application->Hint(), "Starts the acquisition");
  EXPECT_EQ(bar->ShownText(), "Starts the acquisition");
  QApplication::sendEvent(button->Widget(), &leave);
  EXPECT_EQ(bar->ShownText(), "ready");
}

TEST_F(VclTest, ModalFormReturnsModalResultOfItsButtonAndAsksBeforeClosing) {
  auto* dialog = new TForm(form);
  auto* ok = new TButton(dialog);
  ok->SetParent(dialog);
  ok->SetModalResult(mrOk);
  int queries = 0;
  // Refuses the first request and allows the second: `++queries > 1` is false for 1 and true for
  // 2.
  dialog->OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  // ShowModal calls this handler with the form once it is modal, which lets the test act as the
  // user would.
  TDialogService::Instance().SetModalHandler([&](TForm* f) {
    EXPECT_EQ(f, dialog);
    EXPECT_TRUE(f->Modal());
    ok->Click();  // refused by the close query: stays open
    // The second click comes from a timer, after this handler has returned and the modal loop is
    // running. The lambda copies the pointer because the handler's own scope is gone by then.
    QTimer::singleShot(10, [ok] { ok->Click(); });
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(dialog->Visible());

  // The query is removed so that it has no part in the next result: a plain Close has to give
  // mrCancel.
  dialog->OnCloseQuery = nullptr;
  TDialogService::Instance().SetModalHandler([](TForm* f) { f->Close(); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel) << "closing a modal form cancels it";
}

TEST_F(VclTest, EnterAndEscClickTheDefaultAndCancelButtons) {
  auto* edit = Add<TEdit>();
  auto* ok = Add<TButton>();
  auto* cancel = Add<TButton>();
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::string clicks;
  ok->OnClick = [&](TObject*) { clicks += "ok;"; };
  cancel->OnClick = [&](TObject*) { clicks += "cancel;"; };
  edit->OnKeyPress = [&](TObject*, WCHAR& k) {
    // Zeroing the character marks it as used, so the default button is not clicked for this Enter.
    if (k == u'\r' && edit->Text() == "mine") k = 0;  // the edit takes this Enter itself
  };
  QTest::keyClick(edit->Widget(), Qt::Key_Return);
  QTest::keyClick(edit->Widget(), Qt::Key_Escape);
  edit->SetText("mine");
  QTest::keyClick(edit->Widget(), Qt::Key_Return);
  // With the text cleared the edit no longer takes Enter itself, so the missing click can only
  // come from the disabled button. Of the four key presses just the first two reach a button.
  ok->SetEnabled(false);
  edit->SetText("");
  QTest::keyClick(edit->Widget(), Qt::Key_Return);
  EXPECT_EQ(clicks, "ok;cancel;");
}

TEST_F(VclTest, MinimumTrackingSizeComesFromTheMessageMap) {
  form->SetMessageHandler(WM_GETMINMAXINFO, [](TMessage& m) {
    // LPARAM carries a pointer to the structure, and the handler answers by writing into it.
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    info->ptMinTrackSize = POINT{300, 200};
    m.Result = 0;
  });
  form->Show();
  EXPECT_EQ(form->Widget()->minimumWidth(), 300);
  // Asks for 100 by 100, below the minimum, so the form has to settle at 300 by 200.
  form->SetBounds(form->Left(), form->Top(), 100, 100);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
}

// Runs four ways of minimising, each first refused and then allowed. Whatever the route, the
// window procedure must be asked exactly once and its answer must decide the final state.
TEST_F(VclTest, EveryMinimiseRequestAsksTheWindowProcedureFirst) {
  form->Show();
  bool allow = false;
  int asked = 0;
  const TWndMethod passOn = form->WindowProc;
  form->WindowProc = [&](TMessage& m) {
    // The low four bits of a WM_SYSCOMMAND parameter are used by the system, so they are masked
    // off before comparing.
    if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_MINIMIZE) {
      ++asked;
      // Returning without calling the earlier procedure is the refusal.
      if (!allow) return;
    }
    passOn(m);
  };
  const std::pair<const char*, std::function<void()>> requests[] = {
      {"WindowState", [&] { form->SetWindowState(wsMinimized); }},
      {"Application->Minimize", [&] { Application->Minimize(); }},
      {"a posted command", [&] { PostMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
      {"the window manager", [&] { form->Widget()->windowHandle()->setWindowStates(Qt::WindowMinimized); }},
  };
  for (const bool allowed : {false, true}) {
    for (const auto& [name, request] : requests) {
      SCOPED_TRACE(name);
      allow = allowed;
      asked = 0;
      request();
      // The posted command acts only when messages are pumped, so the checks have to wait for
      // this.
      Application->ProcessMessages();
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(form->WindowState(), allowed ? wsMinimized : wsNormal);
      // Each request must start from a normal window; otherwise a second minimise would change
      // nothing and would not test the route.
      form->SetWindowState(wsNormal);
      Application->ProcessMessages();
    }
  }
}

TEST_F(VclTest, BorderStylesAndStayOnTopBecomeWindowFlags) {
  struct Case {
    TBorderStyle border;
    TFormStyle style;
    bool fixed, onTop, frameless;
  } cases[] = {{bsSizeable, fsNormal, false, false, false},
               {bsDialog, fsNormal, true, false, false},
               {bsSingle, fsStayOnTop, true, true, false},
               {bsNone, fsNormal, false, false, true},
               {bsToolWindow, fsStayOnTop, true, true, false}};
  for (const auto& c : cases) {
    TForm f(nullptr);
    f.SetBounds(0, 0, 200, 100);
    f.SetBorderStyle(c.border);
    f.SetFormStyle(c.style);
    Qt::WindowFlags flags = f.Widget()->windowFlags();
    // A fixed border shows up as equal minimum and maximum sizes, which is how the window is kept
    // from being resized.
    EXPECT_EQ(f.Widget()->minimumSize() == f.Widget()->maximumSize(), c.fixed) << c.border;
    EXPECT_EQ(bool(flags & Qt::WindowStaysOnTopHint), c.onTop) << c.border;
    EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), c.frameless) << c.border;
  }
  form->SetClientWidth(250);
  form->SetClientHeight(120);
  EXPECT_EQ(form->ClientWidth(), 250);
  EXPECT_EQ(form->ClientHeight(), 120);
  EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
  // clBtnFace is a system colour that has to be looked up, while clRed already holds its RGB
  // value; ColorToRGB must handle both.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
}

TEST_F(VclTest, AFormNeverShownIsNotVisible) {
  auto* second = new TForm(form);
  EXPECT_FALSE(second->Visible());
  EXPECT_FALSE(second->Widget()->isVisible());
  bool visibleOnShow = false;
  EXPECT_FALSE(second->Showing());
  // Reads the state inside the handler, because Showing() must already be true while OnShow runs.
  second->OnShow = [&](TObject*) { visibleOnShow = second->Showing(); };
  // A toggle shows it at the first try and hides it at the second.
  second->SetVisible(!second->Visible());
  EXPECT_TRUE(second->Visible());
  EXPECT_TRUE(second->Widget()->isVisible());
  EXPECT_TRUE(visibleOnShow) << "showing while its OnShow runs";
  second->SetVisible(!second->Visible());
  EXPECT_FALSE(second->Visible());
  EXPECT_FALSE(second->Widget()->isVisible());
  delete second;
}

TEST_F(VclTest, ClosingAFormFollowsItsCloseAction) {
  auto* second = new TForm(form);
  second->Show();
  TCloseAction next = caNone;
  // Captures `next` by reference, so changing it between calls to Close selects a different action
  // without attaching a new handler.
  second->OnClose = [&](TObject*, TCloseAction& a) { a = next; };
  second->Close();
  EXPECT_TRUE(second->Visible());
  next = caHide;
  second->Close();
  EXPECT_FALSE(second->Visible());
  next = caFree;
  // Read before closing: with caFree the form deletes itself, so `second` must not be used
  // afterwards and only the handle is left to ask about.
  HWND h = second->Handle();
  second->Close();
  // The form is checked only after messages have been pumped, so that freeing it may be put off
  // until Close has returned.
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(VclTest, MessageBoxesAreAnsweredByScriptAndRecorded) {
  auto& service = TDialogService::Instance();
  // Without scripted answers every box below would wait for a person and hang the run, so the test
  // stops here.
  ASSERT_TRUE(service.Scripted()) << "offscreen runs answer boxes without a person";
  service.PushAnswer(IDNO);
  EXPECT_EQ(MessageBox(form->Handle(), "Перезаписать файл?", "Запись", MB_YESNO | MB_ICONQUESTION), IDNO);
  // Without a queued answer each box takes its default button.
  struct Case {
    UINT type;
    // The default flag picks a button by position: the second of Yes and No is No, the third of
    // Yes, No and Cancel is Cancel, and with no flag it is the first.
    int result;
  } defaults[] = {{MB_OK, IDOK},           {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                  {MB_OKCANCEL, IDOK},     {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
  for (const auto& c : defaults) EXPECT_EQ(MessageBox(nullptr, "x", "y", c.type), c.result) << c.type;
  EXPECT_EQ(MessageBox(form->Handle(), "Активных устройств не обнаружено", nullptr, MB_ICONWARNING), IDOK);

  // A worker thread's box is answered and recorded the same way.
  service.SetAnswerHandler([](const TDialogRecord& r) -> std::optional<TDialogAnswer> {
    if (r.Text == "from worker") return TDialogAnswer(IDRETRY);
    return std::nullopt;
  });
  int workerResult = 0;
  // The main thread is blocked in join, so the worker's box has to be answered without the main
  // thread pumping messages.
  std::thread([&] { workerResult = MessageBox(nullptr, "from worker", "W", MB_RETRYCANCEL); }).join();
  EXPECT_EQ(workerResult, IDRETRY);

  auto records = service.Records();
  // One box with a queued answer, six defaults, one without a caption and one from the worker make
  // nine. That puts the box without a caption at index 7 and the worker's at index 8.
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[0].Text, "Перезаписать файл?");
  EXPECT_EQ(records[0].Caption, "Запись");
  EXPECT_EQ(records[0].Flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(records[0].Result, IDNO);
  EXPECT_EQ(records[7].Caption, "Error") << "a box without caption shows the system's";
  EXPECT_EQ(records[8].Result, IDRETRY);

  service.PushAnswer(mrYes);
  EXPECT_EQ(MessageDlg("Continue?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}), mrYes);
  // The dialog type and button set are recorded as the equivalent MessageBox flags, so both kinds
  // of box can be checked alike.
  EXPECT_EQ(service.LastRecord()->Flags, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(VclTest, FileDialogsTakeScriptedFileOrCancel) {
  TSaveDialog save(form);
  save.SetDefaultExt("dat");
  // With nothing queued a file dialog cancels, whereas a message box falls back to its default
  // button.
  EXPECT_FALSE(save.Execute()) << "no answer: cancelled";
  TDialogAnswer a(1);
  // The name has no extension on purpose, so that the default "dat" is added to give
  // "/tmp/record.dat".
  a.FileName = "/tmp/record";
  TDialogService::Instance().PushAnswer(a);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), "/tmp/record.dat");
  EXPECT_EQ(TDialogService::Instance().LastRecord()->Kind, "SaveDialog");

  // An answer with a file waits for a file dialog: a box asked first passes it by and takes the
  // answer queued after it, or its default.
  a.FileName = "/tmp/chosen.dat";
  TDialogService::Instance().PushAnswer(a);
  EXPECT_EQ(MessageBox(form->Handle(), "Продолжить?", "Вопрос", MB_YESNO | MB_DEFBUTTON2), IDNO);
  TDialogService::Instance().PushAnswer(IDYES);
  // The default button here is No, so getting Yes proves that the box took the answer queued
  // behind the file's.
  EXPECT_EQ(MessageBox(form->Handle(), "Продолжить?", "Вопрос", MB_YESNO | MB_DEFBUTTON2), IDYES);
  TOpenDialog open(form);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/chosen.dat");
  EXPECT_FALSE(open.Execute()) << "the answer was taken once";
}

TEST_F(VclTest, ExceptionEscapingHandlerGoesToApplicationHandler) {
  auto* button = Add<TButton>();
  button->OnClick = [](TObject*) { throw Exception("Ошибка платы"); };
  std::string seen;
  Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  button->Click();
  // The handler refers to the local `seen` and must be detached; doing so also makes the next
  // exception take the default route, a message box.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "Ошибка платы");
  button->Click();
  ASSERT_TRUE(TDialogService::Instance().LastRecord());
  // The default box adds a full stop to the exception's text, whereas the handler above received
  // it without one.
  EXPECT_EQ(TDialogService::Instance().LastRecord()->Text, "Ошибка платы.");
}

// ----- layout, ownership, lists ------------------------------------------------------------------

TEST_F(VclTest, AlignedAndAnchoredControlsFollowTheirParent) {
  auto* top = Add<TPanel>();
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* client = Add<TPanel>();
  client->SetAlign(alClient);
  auto* corner = Add<TButton>();
  form->Show();
  // The right edge lies 5 pixels inside the client area: left is the width minus 80 and the button
  // is 75 wide. Anchoring keeps that gap, so in a client width of 400 the right edge must be at
  // 395.
  corner->SetBounds(form->ClientWidth() - 80, 40, 75, 25);
  // Anchored right but not left, the button moves with the edge instead of stretching.
  corner->SetAnchors(TAnchors{akRight, akTop});
  form->SetBounds(form->Left(), form->Top(), 400, 300);
  Application->ProcessMessages();
  EXPECT_EQ(top->Width(), 400);
  EXPECT_EQ(client->Top(), 30);
  EXPECT_EQ(client->Height(), form->ClientHeight() - 30);
  EXPECT_EQ(corner->Left() + corner->Width(), 400 - 5);
}

TEST_F(VclTest, OwnerFreesItsComponentsNewestFirst) {
  auto* box = new TGroupBox(form);
  box->SetParent(form);
  // The owner is the form but the parent is the box: the owner decides who frees the edit, the
  // parent where it is shown. Deleting the box must therefore only clear the edit's parent.
  auto* inner = new TEdit(form);
  inner->SetParent(box);
  EXPECT_EQ(form->ComponentCount(), 2);
  delete box;  // the edit stays owned by the form, its window goes with the box's
  EXPECT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(inner->Parent(), nullptr);
  inner->SetText("still usable");
}

TEST(Strings, TextAndCommaTextRoundTrip) {
  struct Case {
    std::string comma;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"\"with space\",plain", {"with space", "plain"}},
      {"\"quote \"\"x\"\"\",\"\"", {"quote \"x\"", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Items with spaces or quotes are written in quotes, with each inner quote doubled, and an
    // empty item is written as a pair of quotes. That keeps a list with one empty item distinct
    // from an empty list.
    TStringList l;
    l.SetCommaText(c.comma);
    EXPECT_EQ(l.ToVector(), c.items) << c.comma;
    EXPECT_EQ(l.CommaText(), c.comma);
  }
  TStringList l;
  // All three line endings are accepted on input, and the last one adds no empty item. Text()
  // writes CR LF after every line, including the last.
  l.SetText("one\r\ntwo\nthree\r");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\n");
  // The valid indexes are 0 to 2.
  EXPECT_THROW(l.Strings(3), EListError);
  // The search ignores case.
  EXPECT_EQ(l.IndexOf("TWO"), 1);
}

// ----- painting and pictures ---------------------------------------------------------------------

TEST_F(VclTest, PaintBoxPaintDrawsThroughDeviceContextIntoTheWidget) {
  auto* box = Add<TPaintBox>();
  box->SetBounds(0, 0, 40, 30);
  int paints = 0;
  box->OnPaint = [&, box](TObject*) {
    ++paints;
    HDC dc = box->Canvas()->Handle();
    ASSERT_NE(dc, nullptr);
    // A paint box has no window of its own, so its context belongs to the form's window.
    EXPECT_EQ(WindowFromDC(dc), form->Handle());
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 12, 5);
    // The pen must be taken out of the context before it is deleted, since GDI objects should not
    // be deleted while selected.
    SelectObject(dc, old);
    DeleteObject(red);
    TCanvas* c = box->Canvas();  // the canvas's own calls draw on the same context
    c->Brush()->Color = clBlue;
    c->FillRect(RECT{20, 10, 30, 20});
    c->Pen()->Color = clLime;
    c->MoveTo(2, 25);
    c->LineTo(6, 25);
  };
  form->Show();
  // Grabbing renders the widget, which runs OnPaint. Showing the form may have painted it already,
  // so the count below is checked only as at least 1.
  QImage shot = box->Widget()->grab().toImage();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(shot.pixelColor(2, 5), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(11, 5), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(12, 5), QColor(Qt::red)) << "a line leaves out its end point";
  EXPECT_EQ(shot.pixelColor(29, 19), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(30, 20), QColor(Qt::blue)) << "a rectangle leaves out its right and bottom edges";
  // The line runs from 2 up to but not including 6, so 5 is its last pixel. clLime is pure green
  // and matches Qt::green.
  EXPECT_EQ(shot.pixelColor(5, 25), QColor(Qt::green));
  EXPECT_NE(shot.pixelColor(6, 25), QColor(Qt::green));
}

TEST_F(VclTest, DrawingOnAPaintBoxOutsideItsPaintShowsUntilTheNextRepaint) {
  auto* box = Add<TPaintBox>();
  box->SetBounds(0, 0, 20, 20);
  box->OnPaint = [box](TObject*) {
    box->Canvas()->Brush()->Color = clWhite;
    box->Canvas()->FillRect(RECT{0, 0, 20, 20});
  };
  form->Show();
  // Lets paints pending from Show finish first, so they cannot wipe out the line drawn next.
  Application->ProcessMessages();
  box->Canvas()->Pen()->Color = clRed;
  box->Canvas()->MoveTo(0, 3);
  box->Canvas()->LineTo(10, 3);
  // The first grab has to keep the line drawn outside OnPaint; the second repaints the box, so the
  // white fill covers it.
  EXPECT_EQ(box->Widget()->grab().toImage().pixelColor(4, 3), QColor(Qt::red));
  EXPECT_EQ(box->Widget()->grab().toImage().pixelColor(4, 3), QColor(Qt::white)) << "repainted by OnPaint";
}

TEST_F(VclTest, WindowsAnswerTheDrawingLayersQuestions) {
  auto* panel = Add<TPanel>();
  panel->SetBounds(5, 5, 120, 80);
  auto* edit = Add<TEdit>(panel);
  edit->SetBounds(40, 40, 60, 20);
  form->Show();
  EXPECT_EQ(GetParent(edit->Handle()), panel->Handle());
  // A top-level form has no parent window, while the edit's parent is the panel it was placed on.
  EXPECT_EQ(GetParent(form->Handle()), nullptr);
  EXPECT_TRUE(GetWindowLongA(edit->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_CAPTION);
  RECT r{};
  ASSERT_TRUE(GetClientRect(panel->Handle(), &r));
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 80);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), QApplication::primaryScreen()->geometry().width());

  // A window's own context draws over its client area once released.
  HDC dc = GetDC(panel->Handle());
  ASSERT_NE(dc, nullptr);
  RECT fill{0, 0, 10, 10};
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &fill, b);
  DeleteObject(b);
  EXPECT_EQ(ReleaseDC(panel->Handle(), dc), 1);
  QImage shot = panel->Widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::blue));
}

TEST_F(VclTest, SampleFormIsSavedAsPng) {
  form->SetCaption("Проверка цифрового порта");
  form->SetClientWidth(360);
  form->SetClientHeight(250);
  auto* group = Add<TGroupBox>();
  group->SetCaption("Настройки платы");
  group->SetBounds(8, 8, 344, 70);
  auto* driver = Add<TComboBox>(group);
  driver->SetStyle(csDropDownList);
  driver->Items()->Add("SimBoard");
  driver->SetItemIndex(0);
  driver->SetBounds(10, 30, 150, 24);
  auto* start = Add<TButton>(group);
  start->SetCaption("Старт");
  start->SetBounds(250, 30, 80, 25);
  auto* label = Add<TLabel>();
  label->SetCaption("OUT0:");
  label->SetLeft(12);
  label->SetTop(92);
  auto* track = Add<TTrackBar>();
  track->SetBounds(60, 86, 200, 30);
  // The maximum is raised before the position so that 2048 lies within the range.
  track->SetMax(4095);
  track->SetPosition(2048);
  auto* hex = Add<TEdit>();
  hex->SetText("0A");
  hex->SetBounds(270, 90, 80, 22);
  for (int i = 0; i < 8; ++i) {
    auto* bit = Add<TSpeedButton>();
    bit->SetCaption(std::to_string(7 - i));
    // Each button gets a group of its own, 8 down to 1, so the bits switch independently. None
    // uses 0, the value for buttons outside any group.
    bit->SetGroupIndex(8 - i);
    bit->SetAllowAllUp(true);
    bit->SetBounds(12 + i * 28, 130, 24, 24);
    // The captions run from 7 to 0, so positions 4 and 6 are bits 3 and 1: 8 + 2 = 10, the "0A"
    // shown in the edit.
    bit->SetDown(i == 4 || i == 6);
  }
  auto* check = Add<TCheckBox>();
  check->SetCaption("Лог");
  check->SetChecked(true);
  check->SetBounds(260, 132, 90, 20);
  auto* status = Add<TStatusBar>();
  status->SetSimplePanel(true);
  status->SetSimpleText("Готово");
  form->Show();
  auto dir = std::filesystem::path(std::getenv("QOR_BUILD_DIR") ? std::getenv("QOR_BUILD_DIR") : ".");
  auto png = dir / "vcl_sample_form.png";
  // An image left from an earlier run must not pass for the result of this one.
  std::filesystem::remove(png);
  ASSERT_TRUE(form->SaveToPng(png.string()));
  QImage img(QString::fromStdString(png.string()));
  ASSERT_FALSE(img.isNull());
  // The picture has the client size set above, without the window frame.
  EXPECT_EQ(img.width(), 360);
  EXPECT_EQ(img.height(), 250);
  // No ".part" file may remain beside the finished picture.
  EXPECT_FALSE(std::filesystem::exists(png.string() + ".part"));
  // A directory that does not exist must give false rather than an exception.
  EXPECT_FALSE(form->SaveToPng("/nonexistent-dir/x.png"));
}

}  // namespace

// A window placed before it is first shown, as a settings file places it at start-up, is shown
// where it was placed, whatever frame the platform gives it and whatever its resize handler does
// while it is shown; so it is written back there at the end and does not creep at every start.
TEST_F(VclTest, AWindowPlacedBeforeItsFirstShowStaysThere) {
  for (TBorderStyle style : {bsSizeable, bsSizeToolWin, bsToolWindow}) {
    SCOPED_TRACE(static_cast<int>(style));
    // Lives on the stack although `form` owns it, so it is destroyed at the end of each pass, well
    // before its owner.
    TForm owned(form);
    owned.SetBorderStyle(style);
    owned.SetWindowState(wsNormal);
    // A resize handler that sets the window's bounds from its own, as a table fitting its rows does.
    owned.OnResize = [&owned](TObject*) { owned.SetBounds(owned.Left(), owned.Top(), owned.Width(), owned.Height()); };
    // The bounds are set after the resize handler is attached and before the first Show, so the
    // handler may already run on values that are not yet final.
    owned.SetBounds(600, 100, 260, 196);
    owned.Show();
    // Move and resize events from the platform may arrive only after Show returns, so the position
    // is checked once they have been handled.
    Application->ProcessMessages();
    EXPECT_EQ(owned.Left(), 600);
    EXPECT_EQ(owned.Top(), 100);
  }
}
