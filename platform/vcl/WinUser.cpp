/*
 * Provides the Windows calls for windows, hooks, messages, timers and keys on top of Qt. Input
 * enters at QorApplication::notify and goes through DispatchInput, where hooks and, for keys, the
 * handlers of form and control can swallow it before Qt acts on it. Messages and calls posted from
 * any thread become events of one Pump object on the main thread, which hands messages to
 * DeliverMessage. The table of windows is locked because other threads look into it, while timers
 * belong to the main thread and calls from elsewhere wait for it. EnsureApplication creates both
 * the application and the pump, so posting fails until it has run.
 */
#include "platform/vcl/WinUser.h"

#include <clocale>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiQt.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclPrivate.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinTime.h"

using namespace vcl::detail;

namespace {

// The Qt application of the forms layer: every input event passes the hooks first.
class QorApplication : public QApplication {
 public:
  QorApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    // Returning true here ends the event: neither the widget nor an event filter on it gets to see
    // it.
    if (DispatchInput(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  }
};

// Must differ from kPostedCall, because customEvent picks the class to cast to by this number
// alone.
constexpr QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x3A1);

// Carries its own copy of the message, since it is delivered long after PostMessage has returned.
// Qt deletes the event after delivery.
struct PostedMessage : QEvent {
  explicit PostedMessage(const MSG& m) : QEvent(kPostedMessage), msg(m) {}
  MSG msg;
};

// Work posted for the main thread (see MainThread.h); with a window, only while it exists.
constexpr QEvent::Type kPostedCall = static_cast<QEvent::Type>(QEvent::User + 0x3A2);

// A null window means the work is tied to no window and runs in any case.
struct PostedCall : QEvent {
  PostedCall(HWND w, std::function<void()> f) : QEvent(kPostedCall), window(w), work(std::move(f)) {}
  HWND window;
  std::function<void()> work;
};

// Lives on the main thread: delivers posted messages and owns the window timers.
class Pump : public QObject {
 public:
  // Qt calls this on the main thread for each posted event, in the order of posting when
  // priorities are equal.
  void customEvent(QEvent* event) override {
    if (event->type() == kPostedCall) {
      auto* call = static_cast<PostedCall*>(event);
      // The window may have gone between posting and delivery; the work is then dropped, as it may
      // refer to the control.
      if (call->window && !IsWindow(call->window)) return;
      try {
        // An exception must not travel through Qt's event loop, so it is handled here.
        call->work();
      } catch (...) {
        HandleEscapedException(nullptr);
      }
      return;
    }
    if (event->type() != kPostedMessage) return;
    // A copy, because a get-message hook may change the message, its window included.
    MSG msg = static_cast<PostedMessage*>(event)->msg;
    if (!RunGetMessageHooks(msg) || msg.message == WM_NULL) return;
    // The control is looked up only now, after the hooks have run. A message whose window no
    // longer exists is dropped without notice.
    if (TWinControl* c = TWinControl::FindControl(msg.hwnd)) DeliverMessage(c, msg.message, msg.wParam, msg.lParam);
  }
};

// Atomic because any thread may post. It is null until EnsureApplication has run.
std::atomic<Pump*> gPump{nullptr};

std::mutex gWindowsMutex;
std::unordered_map<HWND, TWinControl*> gWindows;
// Rises by 4 for each window and is never set back, so a stale handle does not come to name a
// newer window. The first handle is 0x10004. Guarded by gWindowsMutex.
std::uintptr_t gNextHandle = 0x10000;

}  // namespace

namespace vcl::detail {

void InstallProviders();

namespace {
// The arguments handed to the Qt application: it keeps the count by reference and takes its own
// options out of the vector.
std::mutex gArgumentsMutex;
int gArgc = 0;
std::vector<char*> gArgv;
// Owns the characters that gArgv points into, so both must be rebuilt together.
std::vector<std::string> gArgStore;
std::atomic<bool> gRunScriptActive{false};

std::string ExecutablePath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the string is built from the length it returns.
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("qor");
}
}  // namespace

// To be called before the Qt application exists, because this rebuilds the vector whose storage Qt
// goes on using. With no arguments, or a null argv, the program's own path becomes the only one.
void SetApplicationArguments(int argc, char** argv) {
  std::lock_guard lock(gArgumentsMutex);
  gArgStore.clear();
  for (int i = 0; i < argc && argv && argv[i]; ++i) gArgStore.emplace_back(argv[i]);
  if (gArgStore.empty()) gArgStore.push_back(ExecutablePath());
  gArgv.clear();
  // The pointers are taken only when the store is complete: a vector that grows moves its strings,
  // and short ones carry their characters with them.
  for (std::string& a : gArgStore) gArgv.push_back(a.data());
  gArgv.push_back(nullptr);
  gArgc = static_cast<int>(gArgStore.size());
}

std::vector<std::string> ApplicationArguments() {
  std::lock_guard lock(gArgumentsMutex);
  std::vector<std::string> out;
  // Reads the count and the pointers rather than gArgStore, which still holds the options that Qt
  // has taken out.
  for (int i = 0; i < gArgc && gArgv[static_cast<std::size_t>(i)]; ++i) out.emplace_back(gArgv[static_cast<std::size_t>(i)]);
  return out;
}

// "/opt/bin/tool" gives "tool"; a path without a slash is returned whole.
std::string ProgramName() {
  std::vector<std::string> args = ApplicationArguments();
  std::string path = args.empty() ? ExecutablePath() : args.front();
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RunScriptActive() { return gRunScriptActive.load(); }
void SetRunScriptActive(bool active) { gRunScriptActive = active; }

namespace {
// On the virtual screen the toolkit says of every window brought to the front
// that it cannot raise it, and that it makes up a runtime folder: noise
// without a display, left out there.
QtMessageHandler gToolkitMessages = nullptr;

void QuietVirtualScreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && (text == QLatin1String("This plugin does not support raise()") ||
                               text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
    return;
  // Everything else goes on to the handler that was in place before.
  gToolkitMessages(type, context, text);
}
}  // namespace

// May be called again at any time; each half does its work once. When it creates the application,
// the calling thread becomes the main thread for good, as IsMainThread compares with the thread
// that the application object lives in.
void EnsureApplication() {
  if (!QCoreApplication::instance()) {
    // Qt requires at least one argument, so the program's path is filled in.
    if (gArgv.empty()) SetApplicationArguments(0, nullptr);
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen") && !gToolkitMessages)
      gToolkitMessages = qInstallMessageHandler(QuietVirtualScreen);
    auto* app = new QorApplication(gArgc, gArgv.data());
    // Otherwise Qt would end the event loop when the last window closes.
    app->setQuitOnLastWindowClosed(false);
    // Qt hands the user's locale to the C library; numbers that the programs
    // print into files and logs keep the C locale's full stop whatever it is.
    std::setlocale(LC_NUMERIC, "C");
  }
  if (!gPump.load()) {
    auto* pump = new Pump;
    // The application may have been created earlier on another thread. Events and timers run in
    // the thread their object lives in, so the pump has to follow it.
    pump->moveToThread(QCoreApplication::instance()->thread());
    gPump.store(pump);
    InstallProviders();
  }
}

// Without an application there is no main thread yet, and the answer is false everywhere.
bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

HWND RegisterWindow(TWinControl* control) {
  std::lock_guard lock(gWindowsMutex);
  gNextHandle += 4;
  auto h = reinterpret_cast<HWND>(gNextHandle);
  gWindows[h] = control;
  return h;
}

void UnregisterWindow(HWND handle) {
  std::lock_guard lock(gWindowsMutex);
  gWindows.erase(handle);
}

}  // namespace vcl::detail

// The lock covers the lookup, not the life of the control that is returned.
TWinControl* TWinControl::FindControl(HWND handle) {
  std::lock_guard lock(gWindowsMutex);
  auto it = gWindows.find(handle);
  return it == gWindows.end() ? nullptr : it->second;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(gWindowsMutex);
  return gWindows.count(hwnd) ? TRUE : FALSE;
}

namespace {

// Climbs from the widget's control to the nearest one with a window: a control that is no
// TWinControl reports the handle of its parent. Null for a widget outside the forms layer.
HWND HwndOf(const QWidget* w) {
  for (TControl* c = TControl::FromWidget(w); c; c = c->Parent())
    if (auto* wc = dynamic_cast<TWinControl*>(c)) return wc->Handle();
  return nullptr;
}

TWinControl* WinControlOf(const QWidget* w) {
  for (TControl* c = TControl::FromWidget(w); c; c = c->Parent())
    if (auto* wc = dynamic_cast<TWinControl*>(c)) return wc;
  return nullptr;
}

// ----- hooks ------------------------------------------------------------------------------------

struct HookEntry {
  int type;
  HOOKPROC proc;
  HHOOK handle;
};
std::vector<HookEntry> gHooks;  // newest first; main thread only
std::uintptr_t gNextHook = 0x100;

// One run through the hooks of a type. The procedures are copied, so hooks can be set or removed
// while it runs without disturbing it; index is the place of the hook now running.
struct Chain {
  std::vector<HOOKPROC> procs;
  std::size_t index = 0;
};
// A stack, because a hook may send a message that starts a chain of its own. CallNextHookEx
// continues the innermost one.
thread_local std::vector<Chain*> tChains;

// Notes the place before the call and restores it afterwards, so that CallNextHookEx knows where
// to go on. With two hooks, the first runs at 0, its call to the next runs the second at 1, and a
// further call finds 2 past the end and gets 0.
LRESULT CallAt(Chain& chain, std::size_t i, int code, WPARAM w, LPARAM l) {
  if (i >= chain.procs.size()) return 0;
  std::size_t saved = chain.index;
  chain.index = i;
  LRESULT r = 0;
  try {
    r = chain.procs[i](code, w, l);
  } catch (...) {
    // The result stays 0, so a hook that throws lets the event pass.
    HandleEscapedException(nullptr);
  }
  chain.index = saved;
  return r;
}

// Calls the newest hook only. Older ones run when it calls CallNextHookEx, so a hook that doesn't
// do so cuts them off.
LRESULT RunChain(int type, int code, WPARAM w, LPARAM l) {
  Chain chain;
  for (const auto& h : gHooks)
    if (h.type == type) chain.procs.push_back(h.proc);
  if (chain.procs.empty()) return 0;
  tChains.push_back(&chain);
  LRESULT r = CallAt(chain, 0, code, w, l);
  tChains.pop_back();
  return r;
}

// Virtual keys now held, as HandleKey has seen them; GetKeyState reads it.
std::set<int> gKeysDown;

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code in bits 16 to
// 23, Alt in bit 29, "was down before" in bit 30 and release in bit 31. For scan code 0x1E a first
// press gives 0x001E0001 and its release 0xC01E0001.
DWORD KeyFlags(const QKeyEvent* ke, bool release) {
  DWORD flags = 1u | ((ke->nativeScanCode() & 0xFFu) << 16);
  if (ke->isAutoRepeat() || release) flags |= 1u << 30;
  if (release) flags |= 1u << 31;
  if (ke->modifiers() & Qt::AltModifier) flags |= 1u << 29;
  return flags;
}

POINT CursorPoint() {
  QPoint p = QCursor::pos();
  return POINT{p.x(), p.y()};
}

WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  WPARAM k = 0;
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// Puts the form's shown menu bar into its keyboard mode, as a press and release of Alt alone
// does: its first menu is highlighted, and the arrows, Enter and the menus' letters act on it.
// Opens the first menu of the form's shown menu bar for the keyboard: the arrows go through its
// items and along the bar, Enter chooses, Esc closes it.
bool SelectMenuBar(TForm* form) {
  TMainMenu* menu = form->Menu();
  QMenuBar* bar = menu ? menu->MenuBar() : nullptr;
  if (!bar || !bar->isVisible()) return false;
  // Takes the first entry that can be chosen, passing over hidden, disabled and separator entries.
  for (QAction* action : bar->actions())
    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
      bar->setActiveAction(action);
      return true;
    }
  return false;
}

bool gF10Down = false;  // F10 went down on a form with a menu bar: its release opens the bar's menu

// Takes a key through its stages in a fixed order: keyboard hooks, get-message hooks, menu
// shortcuts, key handlers of the form and the control, F10, key press handlers, then the dialog
// buttons. Any stage may end it by returning true; false leaves the key to Qt.
bool HandleKey(QWidget* w, QKeyEvent* ke, bool release) {
  WORD vk = VirtualKeyFromQtKey(ke->key(), static_cast<unsigned>(ke->modifiers().toInt()));
  DWORD flags = KeyFlags(ke, release);
  // A key without a virtual code skips the hooks and the key handlers but can still produce a
  // character further down.
  if (vk) {
    // Recorded before the hooks run, so GetKeyState is up to date inside them, and a key that a
    // hook swallows still counts as held.
    if (release)
      gKeysDown.erase(vk);
    else
      gKeysDown.insert(vk);
    if (RunChain(WH_KEYBOARD, HC_ACTION, vk, static_cast<LPARAM>(flags)) != 0) return true;
    MSG msg{HwndOf(w), release ? WM_KEYUP : WM_KEYDOWN, vk, static_cast<LPARAM>(flags), GetTickCount(), CursorPoint()};
    if (!RunGetMessageHooks(msg)) return true;
  }
  // While the menu bar is selected the keys move through it (Esc leaves it).
  if (qobject_cast<QMenuBar*>(w)) return false;
  TWinControl* ctl = WinControlOf(w);
  if (!ctl) return false;
  TForm* form = ctl->GetParentForm();
  TShiftState shift = ShiftFromQt(ke->modifiers(), QApplication::mouseButtons());
  // Ctrl together with Alt doesn't count as Alt, so characters typed with that pair still reach
  // the key press handlers.
  const bool alt = (ke->modifiers() & Qt::AltModifier) && !(ke->modifiers() & Qt::ControlModifier);
  // A key from the keyboard is first a shortcut of the menus the focused control's form hears
  // (a key handed straight to a control by a run script's `key` step passes them by).
  if (!release && vk && ke->spontaneous() && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) {
    TShiftState keys;
    if (ke->modifiers() & Qt::ShiftModifier) keys << ssShift;
    if (ke->modifiers() & Qt::ControlModifier) keys << ssCtrl;
    if (ke->modifiers() & Qt::AltModifier) keys << ssAlt;
    // A shortcut search can run program code. If the widget is gone afterwards, its control must
    // not be touched either, so the key ends here.
    QPointer<QWidget> alive(w);
    if (RunShortCut(ctl, ShortCut(vk, keys))) return true;
    if (!alive) return true;
  }
  // When the form itself has the focus it is the control, and without the last test it would get
  // the key twice.
  bool preview = form && form->KeyPreview() && form != ctl;
  if (vk) {
    // Handlers get this copy by reference and set it to 0 to swallow the key. The control sees
    // what the form made of it, but later stages go by vk, so a change to another key has no
    // effect on them.
    WORD key = vk;
    if (preview) {
      Fire(release ? form->OnKeyUp : form->OnKeyDown, form, key, shift);
      if (key == 0) return true;
    }
    Fire(release ? ctl->OnKeyUp : ctl->OnKeyDown, ctl, key, shift);
    if (key == 0) return true;
  }
  // F10 opens the form's menu bar when it is let go.
  if (vk == VK_F1 + 9 && ke->spontaneous() && !(ke->modifiers() & ~Qt::KeypadModifier) && form && form->Menu()) {
    // The press is only noted and swallowed; the menu waits for the release.
    if (!release) {
      gF10Down = true;
      return true;
    }
    // While a key is held Qt sends releases marked as repeats, and those must not open the menu.
    // The flag makes sure the press was seen here too.
    if (gF10Down && !ke->isAutoRepeat()) {
      gF10Down = false;
      SelectMenuBar(form);
      return true;
    }
  }
  // Characters and dialog buttons belong to the press; a release would trigger them a second time.
  if (release) return false;
  QString text = ke->text();
  // Alt with a character key that no accelerator took types nothing and is no key press
  // (characters typed with AltGr come without Alt).
  if (alt && !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F) return true;
  WCHAR ch = text.isEmpty() ? 0 : static_cast<WCHAR>(text.at(0).unicode());
  // These keys may arrive without text; their control characters are filled in so that OnKeyPress
  // hears of them.
  if (!ch) {
    switch (vk) {
      case VK_RETURN: ch = 13; break;
      case VK_ESCAPE: ch = 27; break;
      case VK_BACK: ch = 8; break;
      default: break;
    }
  }
  if (ch) {
    // As with key handlers, the form comes first, and a character set to 0 goes no further.
    if (preview) {
      Fire(form->OnKeyPress, form, ch);
      if (ch == 0) return true;
    }
    Fire(ctl->OnKeyPress, ctl, ch);
    if (ch == 0) return true;
  }
  // Enter presses the focused button; otherwise it clicks the form's default button, and Esc
  // its cancel button, unless a memo has the focus (it takes the key itself).
  if (vk == VK_RETURN && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
    if (auto* focused = dynamic_cast<TButton*>(ctl); focused && focused->Enabled()) {
      // Returning at once keeps the form's default button from being clicked as well.
      focused->Click();
      return true;
    }
  if (form && (vk == VK_RETURN || vk == VK_ESCAPE) && !dynamic_cast<TMemo*>(ctl)) {
    if (TButton* b = FindDialogButton(form, vk == VK_RETURN)) {
      b->Click();
      return true;
    }
  }
  return false;
}

// Relies on the numbering of the messages, where down, up and double click of a button follow one
// another: WM_RBUTTONDOWN is 0x0204, so its release is 0x0205 and its double click 0x0206.
UINT MouseMessage(QEvent::Type t, Qt::MouseButton b) {
  int base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  switch (t) {
    case QEvent::MouseButtonPress: return static_cast<UINT>(base);
    case QEvent::MouseButtonRelease: return static_cast<UINT>(base + 1);
    case QEvent::MouseButtonDblClick: return static_cast<UINT>(base + 2);
    default: return WM_MOUSEMOVE;
  }
}

bool HandleMouse(QWidget* w, QMouseEvent* me) {
  UINT m = MouseMessage(me->type(), me->button());
  HWND hwnd = HwndOf(w);
  QPoint g = me->globalPosition().toPoint();
  MOUSEHOOKSTRUCT mh{POINT{g.x(), g.y()}, hwnd, HTCLIENT, 0};
  // The mouse hook gets screen coordinates, and any result but 0 swallows the event before a
  // message is built.
  if (RunChain(WH_MOUSE, HC_ACTION, m, reinterpret_cast<LPARAM>(&mh)) != 0) return true;
  // The message needs a position relative to the control that owns the handle. The event's own
  // position may refer to an inner widget, so the screen position is mapped instead.
  QPoint local = g;
  if (TWinControl* c = TWinControl::FindControl(hwnd))
    if (c->Widget()) local = c->Widget()->mapFromGlobal(g);
  MSG msg{hwnd, m, MouseKeys(me->buttons(), me->modifiers()), MAKELPARAM(local.x(), local.y()), GetTickCount(),
          POINT{g.x(), g.y()}};
  // Hooks can only let the event pass or turn it into WM_NULL; other changes to the message do not
  // reach Qt's event.
  return !RunGetMessageHooks(msg);
}

bool HandleWheel(QWidget* w, QWheelEvent* we) {
  HWND hwnd = HwndOf(w);
  QPoint g = we->globalPosition().toPoint();
  int delta = we->angleDelta().y();
  MOUSEHOOKSTRUCTEX mh{};
  mh.pt = POINT{g.x(), g.y()};
  mh.hwnd = hwnd;
  mh.wHitTestCode = HTCLIENT;
  // The turn goes into the high word. The cast to WORD keeps a negative turn within 16 bits: 120
  // gives 0x00780000 and -120 gives 0xFF880000.
  mh.mouseData = static_cast<DWORD>(static_cast<WORD>(delta)) << 16;
  if (RunChain(WH_MOUSE, HC_ACTION, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&mh)) != 0) return true;
  // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates, so nothing is
  // mapped here.
  MSG msg{hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys(we->buttons(), we->modifiers())), delta),
          MAKELPARAM(g.x(), g.y()), GetTickCount(), POINT{g.x(), g.y()}};
  return !RunGetMessageHooks(msg);
}

}  // namespace

namespace vcl::detail {

bool RunGetMessageHooks(MSG& msg) {
  // The chain's result is ignored: these hooks act by changing the message itself.
  RunChain(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
  return msg.message != WM_NULL;
}

bool DispatchInput(QObject* receiver, QEvent* event) {
  // Qt hands input to its window objects before the widget gets it. Passing over those keeps the
  // hooks from seeing one event twice.
  if (!receiver->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(receiver);
  switch (event->type()) {
    case QEvent::KeyPress: return HandleKey(w, static_cast<QKeyEvent*>(event), false);
    case QEvent::KeyRelease: return HandleKey(w, static_cast<QKeyEvent*>(event), true);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return HandleMouse(w, static_cast<QMouseEvent*>(event));
    case QEvent::Wheel: return HandleWheel(w, static_cast<QWheelEvent*>(event));
    default: return false;
  }
}

// Shared end of sent messages, posted messages and timer ticks. The call hooks get a separate
// structure and their result is ignored, so they can watch a message but not change it.
LRESULT DeliverMessage(TWinControl* control, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWPSTRUCT cwp{lParam, wParam, msg, control->Handle()};
  RunChain(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp));
  TMessage m{msg, wParam, lParam, 0};
  // Works on a copy, so a procedure that replaces WindowProc while it runs does not destroy
  // itself.
  TWndMethod proc = control->WindowProc;
  try {
    if (proc)
      proc(m);
    else
      control->WndProc(m);
  } catch (...) {
    HandleEscapedException(control);
  }
  // Still 0 when no procedure set it, or when one threw before doing so.
  return m.Result;
}

}  // namespace vcl::detail

// Accepts four hook types and only the main thread; module is ignored. A thread id of 0 means the
// calling thread here.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  if (!proc || (idHook != WH_KEYBOARD && idHook != WH_MOUSE && idHook != WH_GETMESSAGE && idHook != WH_CALLWNDPROC)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Has to come before the thread test, which fails on every thread while there is no application.
  EnsureApplication();
  if (!IsMainThread() || (threadId != 0 && threadId != GetCurrentThreadId())) {
    // Only the main thread runs windows here, so only its hooks can see anything.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gNextHook += 4;
  auto h = reinterpret_cast<HHOOK>(gNextHook);
  // Put in front, so that RunChain finds the newest hook first.
  gHooks.insert(gHooks.begin(), HookEntry{idHook, proc, h});
  return h;
}

// A chain already under way keeps its own copy of the procedures and may still call this one once.
BOOL UnhookWindowsHookEx(HHOOK hook) {
  for (auto it = gHooks.begin(); it != gHooks.end(); ++it) {
    if (it->handle == hook) {
      gHooks.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

// The handle is ignored: the place comes from the innermost chain running on this thread. Outside
// a hook there is none, and the result is 0.
LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  if (tChains.empty()) return 0;
  Chain& chain = *tChains.back();
  return CallAt(chain, chain.index + 1, code, wParam, lParam);
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

// ----- posted and sent messages ---------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Pump* pump = gPump.load();
  // Checked here so that the caller hears of a bad handle at once; the pump looks again on
  // delivery, as the window may vanish in between.
  if (!pump || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
  // Qt takes ownership of the event, and postEvent may be called from any thread.
  QCoreApplication::postEvent(pump, new PostedMessage(m));
  return TRUE;
}

bool PostMainThreadCall(std::function<void()> work) {
  Pump* pump = gPump.load();
  // Empty work is refused here, as calling it later would throw on the main thread, far from the
  // caller.
  if (!pump || !work) return false;
  QCoreApplication::postEvent(pump, new PostedCall(nullptr, std::move(work)));
  return true;
}

// Like PostMainThreadCall, but the work is dropped if the window is gone by the time its turn
// comes.
bool PostWindowCall(HWND window, std::function<void()> work) {
  Pump* pump = gPump.load();
  if (!pump || !work || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  QCoreApplication::postEvent(pump, new PostedCall(window, std::move(work)));
  return true;
}

// On the main thread the window procedure runs directly, ahead of anything posted. From another
// thread the call waits until the main loop gets to it, so the caller must not hold a lock that
// the main thread may want.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Pump* pump = gPump.load();
  if (!pump) return 0;
  if (IsMainThread()) {
    TWinControl* c = TWinControl::FindControl(hwnd);
    if (!c) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return DeliverMessage(c, msg, wParam, lParam);
  }
  LRESULT result = 0;
  // Capturing by reference works because this thread stays blocked until the call has run. On the
  // main thread such a wait would never end, hence the branch above.
  QMetaObject::invokeMethod(
      pump,
      [&] {
        if (TWinControl* c = TWinControl::FindControl(hwnd)) result = DeliverMessage(c, msg, wParam, lParam);
      },
      Qt::BlockingQueuedConnection);
  return result;
}

// ----- window timers --------------------------------------------------------------------------

namespace {
// Without a procedure the tick is delivered to the window as WM_TIMER.
struct TimerEntry {
  TIMERPROC proc = nullptr;
  QTimer* timer = nullptr;
};
std::map<std::pair<HWND, UINT_PTR>, TimerEntry> gTimers;  // main thread only
UINT_PTR gNextTimerId = 0x7000;

// May run inside the timer's own tick, so the object is only marked for deletion. Disconnecting it
// makes sure that no further tick gets through until then.
void DropTimer(QTimer* t) {
  t->stop();
  t->disconnect();
  t->deleteLater();
}

void FireTimer(HWND hwnd, UINT_PTR id);

QTimer* StartTimerObject(HWND hwnd, UINT_PTR id, int interval) {
  auto* timer = new QTimer(gPump.load());
  // Captures the key rather than the entry, which may be erased before the tick; FireTimer looks
  // it up afresh.
  QObject::connect(timer, &QTimer::timeout, [hwnd, id] { FireTimer(hwnd, id); });
  timer->start(interval);
  return timer;
}

void FireTimer(HWND hwnd, UINT_PTR id) {
  auto it = gTimers.find({hwnd, id});
  if (it == gTimers.end()) return;
  // A timer object does not fire again while its own tick runs, but a handler may run a modal
  // loop (a box, a notice) that waits for what this very timer watches: the entry goes on with a
  // fresh object, and the one of this tick is let go (it is freed once its tick has returned).
  QTimer* ticking = it->second.timer;
  it->second.timer = StartTimerObject(hwnd, id, ticking->interval());
  DropTimer(ticking);
  // Copied first: the procedure may kill its own timer, which erases the entry and leaves the
  // iterator invalid.
  TIMERPROC proc = it->second.proc;
  if (proc) {
    try {
      proc(hwnd, WM_TIMER, id, GetTickCount());
    } catch (...) {
      HandleEscapedException(nullptr);
    }
    return;
  }
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c) return;
  MSG msg{hwnd, WM_TIMER, id, 0, GetTickCount(), CursorPoint()};
  // Ticks for a window pass the get-message hooks like other messages; those with a procedure do
  // not.
  if (!RunGetMessageHooks(msg)) return;
  DeliverMessage(c, WM_TIMER, id, 0);
}
}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  EnsureApplication();
  if (!IsMainThread()) {
    // Runs the same function on the main thread and waits for its result, because a QTimer must be
    // started in the thread it lives in.
    UINT_PTR r = 0;
    QMetaObject::invokeMethod(gPump.load(), [&] { r = SetTimer(hwnd, id, elapse, proc); },
                              Qt::BlockingQueuedConnection);
    return r;
  }
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!hwnd) {
    if (!proc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Without a window, an id counts only if it names a running timer, which is then set anew.
    // Otherwise a fresh one is given out, the first being 0x7001.
    if (id == 0 || !gTimers.count({nullptr, id})) id = ++gNextTimerId;
  }
  // Intervals below 10 milliseconds, 0 included, are raised to 10.
  if (elapse < 10) elapse = 10;
  // Finds the entry or makes an empty one. An existing timer takes the new procedure and starts
  // over with the new interval.
  auto& entry = gTimers[{hwnd, id}];
  entry.proc = proc;
  if (!entry.timer)
    entry.timer = StartTimerObject(hwnd, id, static_cast<int>(elapse));
  else
    entry.timer->start(static_cast<int>(elapse));
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (!IsMainThread()) {
    BOOL r = FALSE;
    // No pump means that no timer was ever set, so there is nothing to wait for.
    if (gPump.load())
      QMetaObject::invokeMethod(gPump.load(), [&] { r = KillTimer(hwnd, id); }, Qt::BlockingQueuedConnection);
    return r;
  }
  auto it = gTimers.find({hwnd, id});
  if (it == gTimers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DropTimer(it->second.timer);
  gTimers.erase(it);
  return TRUE;
}

namespace vcl::detail {
void KillWindowTimers(HWND handle) {
  for (auto it = gTimers.begin(); it != gTimers.end();) {
    if (it->first.first == handle) {
      DropTimer(it->second.timer);
      // Continues from the iterator that erase returns, as the erased one can no longer be
      // advanced.
      it = gTimers.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace vcl::detail

// ----- keys -----------------------------------------------------------------------------------

WORD VirtualKeyFromQtKey(int key, unsigned mods) {
  // The keypad goes first because Qt uses the same codes for both blocks: Key_5 gives VK_NUMPAD0 +
  // 5 with the modifier and '5' without it. Keypad keys not listed, such as the arrows, fall
  // through to the general table.
  bool keypad = (mods & Qt::KeypadModifier) != 0;
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Enter: return VK_RETURN;
      default: break;
    }
  }
  // Virtual codes of letters and digits equal their ASCII capitals and digits, so plain offsets
  // will do.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    // Shifted digits of a US layout reach Qt as their symbols.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // The keypad's star has been dealt with above, so this one comes from the 8 key.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Unknown keys give 0, which HandleKey takes as having no virtual key.
    default: return 0;
  }
}

SHORT GetKeyState(int vk) {
  bool down = false;
  if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
    Qt::MouseButtons b = QApplication::mouseButtons();
    down = (vk == VK_LBUTTON && (b & Qt::LeftButton)) || (vk == VK_RBUTTON && (b & Qt::RightButton)) ||
           (vk == VK_MBUTTON && (b & Qt::MiddleButton));
  } else if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    Qt::KeyboardModifiers m = QApplication::queryKeyboardModifiers();
    down = (vk == VK_SHIFT && (m & Qt::ShiftModifier)) || (vk == VK_CONTROL && (m & Qt::ControlModifier)) ||
           (vk == VK_MENU && (m & Qt::AltModifier));
    // Either source is enough: the system's modifier state, or a press that HandleKey has
    // recorded.
    down = down || gKeysDown.count(vk);
  } else {
    // Other keys are known only from events that came through this program's windows.
    down = gKeysDown.count(vk) != 0;
  }
  // The top bit makes the result negative while the key is held. The low bit, which tells a
  // toggled state on Windows, stays 0.
  return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// ----- screen, cursor, windows ----------------------------------------------------------------

BOOL SetCursorPos(int x, int y) {
  EnsureApplication();
  QCursor::setPos(x, y);
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  EnsureApplication();
  *point = CursorPoint();
  return TRUE;
}

HWND GetActiveWindow() {
  // Widgets may only be asked on the main thread; elsewhere the answer is null.
  if (!IsMainThread()) return nullptr;
  QWidget* w = QApplication::activeWindow();
  return w ? HwndOf(w) : nullptr;
}

// Null also while a window of another program is in front, since Qt knows only its own.
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetFocus() {
  if (!IsMainThread()) return nullptr;
  QWidget* w = QApplication::focusWidget();
  return w ? HwndOf(w) : nullptr;
}

HWND WindowFromPoint(POINT point) {
  if (!IsMainThread()) return nullptr;
  QWidget* w = QApplication::widgetAt(point.x, point.y);
  return w ? HwndOf(w) : nullptr;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !rect || !c->Widget()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  QWidget* w = c->Widget();
  // A top-level window counts with its frame, a child without one. Right and bottom lie just
  // outside: left 10 and width 100 give right 110, where QRect::right() would say 109.
  QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return TRUE;
}

// Only schedules the painting, and several calls may end in one. UpdateWindow paints before it
// returns.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !c->Widget()) return FALSE;
  // A window's client rectangle is what it paints (a form's client area).
  QWidget* target = c->ClientWidget() != nullptr ? c->ClientWidget() : c->Widget();
  if (rect)
    target->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  else
    target->update();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !c->Widget()) return FALSE;
  c->Widget()->repaint();
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !point) return FALSE;
  *point = c->ScreenToClient(*point);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !point) return FALSE;
  *point = c->ClientToScreen(*point);
  return TRUE;
}

BOOL MessageBeep(UINT) {
  if (IsMainThread()) QApplication::beep();
  return TRUE;
}

// ----- what the GDI layer asks of windows -----------------------------------------------------

namespace {
// Composes the style from the control's present state, as nothing of the kind is stored. A shown,
// enabled form with bsDialog gets clipping, visible, caption and system menu; only the two
// sizeable borders add WS_THICKFRAME.
LONG WindowStyle(HWND hwnd) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c) return 0;
  LONG style = WS_CLIPSIBLINGS;
  if (c->Visible()) style |= WS_VISIBLE;
  if (!c->Enabled()) style |= WS_DISABLED;
  if (auto* f = dynamic_cast<TForm*>(c)) {
    switch (f->BorderStyle()) {
      case bsNone: style |= WS_POPUP; break;
      case bsSizeable:
      case bsSizeToolWin: style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; break;
      default: style |= WS_CAPTION | WS_SYSMENU; break;
    }
    if (f->WindowState() == wsMaximized) style |= WS_MAXIMIZE;
    if (f->WindowState() == wsMinimized) style |= WS_MINIMIZE;
  } else {
    style |= WS_CHILD;
    if (c->TabStop()) style |= WS_TABSTOP;
  }
  return style;
}

HWND WindowParent(HWND hwnd) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c) return nullptr;
  for (TWinControl* p = c->Parent(); p; p = p->Parent()) return p->Handle();
  return nullptr;
}

BOOL WindowClientRect(HWND hwnd, RECT* rect) {
  TWinControl* c = TWinControl::FindControl(hwnd);
  if (!c || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = c->ClientRect();
  return TRUE;
}

HDC WindowGetDC(HWND hwnd) {
  if (!IsMainThread()) return nullptr;
  TWinControl* c = TWinControl::FindControl(hwnd);
  // The context draws into an image that the control supplies, and the control learns through
  // WindowReleaseDC that drawing is over.
  QImage* surface = c ? c->WindowSurface() : nullptr;
  return surface ? QorCreateImageDC(surface, hwnd) : nullptr;
}

int WindowReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  // The context goes first because it refers to the surface that the control is then told about.
  // It is deleted even if the window has gone meanwhile.
  DeleteDC(dc);
  if (TWinControl* c = TWinControl::FindControl(hwnd)) c->WindowSurfaceReleased();
  return 1;
}
}  // namespace

namespace {
// The metrics that follow the primary screen. A maximised window covers the screen's available
// area (less the panels) with its frame outside it, as on the platform the programs come from.
void ScreenMetrics() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a screen a plain 1024 by 768 stands in for it.
  QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
  QRect avail = s ? s->availableGeometry() : g;
  QRect virt = s ? s->virtualGeometry() : g;
  // Reads metrics back, so InstallProviders must have set the fixed ones before. With frames of 4
  // and a caption of 23, an available area of 1920 by 1040 gives a maximised window of 1928 by
  // 1048 and a full-screen height of 1017.
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  const std::pair<int, int> values[] = {
      {SM_CXSCREEN, g.width()},          {SM_CYSCREEN, g.height()},
      {SM_CXVIRTUALSCREEN, virt.width()}, {SM_CYVIRTUALSCREEN, virt.height()},
      {SM_CXFULLSCREEN, avail.width()},  {SM_CYFULLSCREEN, avail.height() - GetSystemMetrics(SM_CYCAPTION)},
      {SM_CXMAXIMIZED, avail.width() + 2 * frameX}, {SM_CYMAXIMIZED, avail.height() + 2 * frameY}};
  for (auto [index, value] : values) QorSetSystemMetric(index, value);
}

// Follows the primary screen as it changes (a panel that comes up, a screen added or resized).
void WatchScreen(QScreen* s) {
  if (!s) return;
  // The screen is also the context object, so the connection ends with it. ScreenMetrics asks for
  // the primary screen itself, so a signal from a former one still leads to the right values.
  QObject::connect(s, &QScreen::geometryChanged, s, [] { ScreenMetrics(); });
  QObject::connect(s, &QScreen::availableGeometryChanged, s, [] { ScreenMetrics(); });
  QObject::connect(s, &QScreen::virtualGeometryChanged, s, [] { ScreenMetrics(); });
}
}  // namespace

namespace vcl::detail {
void InstallProviders() {
  // Static because the GDI layer is given a pointer to it, which must outlast this call.
  static const QorWindowMetricsProvider metrics{WindowStyle, WindowParent, WindowClientRect};
  QorSetWindowMetricsProvider(&metrics);
  static const QorWindowDCProvider dcs{WindowGetDC, WindowReleaseDC};
  QorSetWindowDCProvider(&dcs);
  const std::pair<int, int> values[] = {
      {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 23}, {SM_CXBORDER, 1},  {SM_CYBORDER, 1},
      {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CXFRAME, 4},    {SM_CYFRAME, 4},   {SM_CXEDGE, 2},
      {SM_CYEDGE, 2},     {SM_CYMENU, 20},    {SM_CXICON, 32},    {SM_CYICON, 32},   {SM_CXSMICON, 16},
      {SM_CYSMICON, 16}};
  // These fixed sizes must be set before ScreenMetrics, which computes with the frame and the
  // caption.
  for (auto [index, value] : values) QorSetSystemMetric(index, value);
  ScreenMetrics();
  WatchScreen(QGuiApplication::primaryScreen());
  // The signal exists only in a graphical application, and this layer accepts one that it didn't
  // create itself.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [](QScreen* s) {
      WatchScreen(s);
      ScreenMetrics();
    });
}

// Searches depth first in the order of the controls, and the first match wins.
TButton* FindDialogButton(TWinControl* parent, bool isDefault) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // A hidden or disabled container is passed over with everything inside it, so its buttons do
    // not answer Enter or Esc.
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (isDefault ? b->Default() : b->Cancel()) return b;
    } else if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      // Only the shown page of a page control counts.
      if (auto* sheet = dynamic_cast<TTabSheet*>(wc); sheet && sheet->PageControl() &&
                                                      sheet->PageControl()->ActivePage() != sheet)
        continue;
      if (TButton* found = FindDialogButton(wc, isDefault)) return found;
    }
  }
  return nullptr;
}

}  // namespace vcl::detail
