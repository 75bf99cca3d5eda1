// Internals shared by the sources of the forms layer (not for programs).
#pragma once

#include <QApplication>
#include <QColor>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/WinUser.h"

class QToolButton;
class TButton;

namespace vcl::detail {

// The largest position or size a window can hold here (the toolkit's largest
// widget size). Positions and sizes handed to a control are clamped to it
// before any arithmetic: a value from a file (2147483647 for a left edge)
// must not overflow a sum of position and size.
inline constexpr int kMaxExtent = 16777215;
inline int ClampPosition(int v) { return v < -kMaxExtent ? -kMaxExtent : v > kMaxExtent ? kMaxExtent : v; }
inline int ClampExtent(int v) { return v < 0 ? 0 : v > kMaxExtent ? kMaxExtent : v; }

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
Qt::CursorShape ToQtCursor(TCursor c);

// Creates the Qt application of the forms layer when there is none, with the arguments given
// to SetApplicationArguments (else the program's path alone).
void EnsureApplication();
void SetApplicationArguments(int argc, char** argv);
// The arguments as the program sees them (the window system's options taken out once the Qt
// application exists).
std::vector<std::string> ApplicationArguments();
// The program's file name, for messages on stderr.
std::string ProgramName();
// Whether a run script drives the program (no modal form is cancelled for want of a person).
bool RunScriptActive();
// A pop-up menu was shown: a run script's next listing names it (RunScript.cpp).
void NotePopupShown(TPopupMenu* menu);
void SetRunScriptActive(bool active);
bool IsMainThread();

// Forwards the events of a widget to its control.
class Bridge : public QObject {
 public:
  Bridge(TControl* control, QObject* watched);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TControl* control_;
};

// Window handles.
HWND RegisterWindow(TWinControl* control);
void UnregisterWindow(HWND handle);
// Ends the timers of a window that goes away.
void KillWindowTimers(HWND handle);

// Input through the hooks and the key handlers; true swallows the event.
bool DispatchInput(QObject* receiver, QEvent* event);
// Hands a message to a window procedure (main thread).
LRESULT DeliverMessage(TWinControl* control, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the get-message hooks on a message; false when a hook changed it to WM_NULL.
bool RunGetMessageHooks(MSG& msg);

// Runs the menu item with the shortcut (Menus.h: virtual key and scShift, scCtrl, scAlt) that the
// focused control's form hears: of the pop-up menu of the control or of a parent of it up to the
// form, else of the form's main menu, hidden items included. False when no enabled item has it.
bool RunShortCut(TControl* focused, WORD shortCut);

// Tells the application and the status bars of a form about a hint.
void HintChanged(TControl* control, const std::string& longHint);

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

// Whether a point of a tool button with a menu arrow (its drop-down part) lies on the arrow.
bool OnMenuArrow(QToolButton* button, int x, int y);

// The button that Enter (default) or Esc (cancel) clicks in a form: shown and enabled, on the
// shown page of a page control.
TButton* FindDialogButton(TWinControl* parent, bool isDefault);

}  // namespace vcl::detail
