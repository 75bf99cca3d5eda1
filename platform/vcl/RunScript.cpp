#include "platform/vcl/RunScript.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Frames.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

namespace {

struct Verb {
  std::size_t minArgs;
  std::size_t maxArgs;
  bool action;  // may open a modal form: the next step does not wait for it
};

const std::map<std::string, Verb>& Verbs() {
  static const std::map<std::string, Verb> verbs = {
      {"click", {1, 1, true}},  {"select", {2, 2, true}}, {"text", {2, 2, true}},    {"key", {2, 2, true}},
      {"close", {0, 1, true}},  {"answer", {1, 2, false}}, {"wait", {1, 1, false}},  {"waitfor", {2, 3, false}},
      {"waitmatch", {2, 3, false}},
      {"expect", {2, 2, false}}, {"png", {1, 2, false}},
      {"place", {5, 5, false}},
      // The hand: the mouse, the keyboard's chords, menus, boxes; what is on screen.
      {"press", {3, 4, true}},   {"move", {3, 4, false}},   {"release", {3, 4, true}}, {"dblclick", {1, 3, true}},
      {"rclick", {1, 3, true}},  {"wheel", {2, 4, true}},   {"chord", {2, 2, true}},   {"choose", {2, 2, true}},
      {"box", {1, 1, false}},    {"list", {0, 0, false}},   {"state", {0, 1, false}},
      {"focus", {0, 0, false}},  {"where", {1, 2, false}},
  };
  return verbs;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Splits a line into words; false on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) c = line[i++];
        word += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0';
}

TForm* FindForm(const std::string& name) {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
  if (SameText(name, "Main")) return Application->MainForm();
  return nullptr;
}

bool ModalOpen() {
  if (QApplication::activeModalWidget()) return true;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Modal()) return true;
  return false;
}

// Why a person cannot act on the form now: a modal window other than the form is shown (the
// form itself and the windows within it stay reachable).
std::optional<std::string> BehindModal(TForm* form) {
  QWidget* modal = QApplication::activeModalWidget();
  TForm* modalForm = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (!f->Modal() || !f->Widget() || !f->Widget()->isVisible()) continue;
    if (modal ? f->Widget()->window() == modal : modalForm == nullptr) modalForm = f;
  }
  if (!modal && !modalForm) return std::nullopt;
  QWidget* modalWindow = modal ? modal : modalForm->Widget()->window();
  if (form && form->Widget() && form->Widget()->window() == modalWindow) return std::nullopt;
  const std::string name = modalForm ? modalForm->Name() : S(modalWindow->windowTitle());
  return (form ? form->Name() : std::string("the window")) + " is behind the modal window " + name;
}

// A control named Form.Component[.Property]; `property` gets the third part (may be empty).
struct Target {
  TForm* form = nullptr;
  TComponent* component = nullptr;
  std::string property;
};

std::optional<std::string> Resolve(const std::string& name, bool withProperty, Target& target) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(name);
  while (std::getline(in, part, '.')) parts.push_back(part);
  const auto wrong = [withProperty] {
    return withProperty ? "a control is named Form.Component or Form.Component.Property"
                        : "a control is named Form.Component";
  };
  if (parts.size() < 2) return wrong();
  target.form = FindForm(parts[0]);
  if (!target.form) return "there is no form " + parts[0];
  // The form itself goes by its own name (Form.Form: its caption, its state).
  target.component = SameText(parts[1], target.form->Name()) ? target.form : target.form->FindComponent(parts[1]);
  if (!target.component) return "the form " + parts[0] + " has no component " + parts[1];
  // A control of a frame is named through the frame (Form.Frame.Component, frames within frames
  // likewise); a name the frame does not own is the frame's own property.
  std::size_t next = 2;
  while (next < parts.size() && dynamic_cast<TFrame*>(target.component)) {
    TComponent* inner = target.component->FindComponent(parts[next]);
    if (!inner) break;
    target.component = inner;
    ++next;
  }
  if (parts.size() - next > (withProperty ? 1u : 0u)) {
    if (dynamic_cast<TFrame*>(target.component))
      return "the frame " + target.component->Name() + " has no component " + parts[next];
    return wrong();
  }
  if (next < parts.size()) target.property = parts[next];
  return std::nullopt;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Joined(TStrings* items) {
  std::string out;
  for (int i = 0; i < items->Count(); ++i) out += (i ? "|" : "") + items->Strings(i);
  return out;
}

TStrings* ItemsOf(TComponent* c) {
  if (auto* x = dynamic_cast<TComboBox*>(c)) return x->Items();
  if (auto* x = dynamic_cast<TListBox*>(c)) return x->Items();
  if (auto* x = dynamic_cast<TRadioGroup*>(c)) return x->Items();
  return nullptr;
}

// A colour as #RRGGBB (a system colour as it is shown), and back (nothing when the text is not one).
std::string ColourText(TColor colour) {
  const COLORREF rgb = ColorToRGB(colour);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  return text;
}

std::optional<TColor> ColourOf(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char h = text[i];
    const int digit = h >= '0' && h <= '9'   ? h - '0'
                      : h >= 'a' && h <= 'f' ? h - 'a' + 10
                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<TColor>(RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)));
}

// The value a person sees of a property, or an error.
std::optional<std::string> ValueOf(TComponent* c, const std::string& property, std::string& error) {
  const std::string p = Lower(property.empty() ? "text" : property);
  auto* control = dynamic_cast<TControl*>(c);
  auto* item = dynamic_cast<TMenuItem*>(c);
  if (p == "text") {
    if (auto* bar = dynamic_cast<TStatusBar*>(c)) return bar->ShownText();
    if (control) return control->Text();
    if (item) return item->Caption();
  } else if (p == "enabled") {
    if (control) return Bool(control->Enabled());
    if (item) return Bool(item->Enabled());
  } else if (p == "visible") {
    if (control) return Bool(control->Visible());
    if (item) return Bool(item->Visible());
  } else if (p == "checked") {
    if (auto* x = dynamic_cast<TCheckBox*>(c)) return Bool(x->Checked());
    if (auto* x = dynamic_cast<TRadioButton*>(c)) return Bool(x->Checked());
    if (item) return Bool(item->Checked());
  } else if (p == "down") {
    if (auto* x = dynamic_cast<TSpeedButton*>(c)) return Bool(x->Down());
    if (auto* x = dynamic_cast<TToolButton*>(c)) return Bool(x->Down());
  } else if (p == "readonly") {
    if (auto* x = dynamic_cast<TEdit*>(c)) return Bool(x->ReadOnly());
    if (auto* x = dynamic_cast<TMemo*>(c)) return Bool(x->ReadOnly());
  } else if (p == "itemindex") {
    if (auto* x = dynamic_cast<TComboBox*>(c)) return std::to_string(x->ItemIndex());
    if (auto* x = dynamic_cast<TListBox*>(c)) return std::to_string(x->ItemIndex());
    if (auto* x = dynamic_cast<TRadioGroup*>(c)) return std::to_string(x->ItemIndex());
    if (auto* x = dynamic_cast<TPageControl*>(c)) return std::to_string(x->ActivePageIndex());
  } else if (p == "position") {
    if (auto* x = dynamic_cast<TTrackBar*>(c)) return std::to_string(x->Position());
    if (auto* x = dynamic_cast<TScrollBar*>(c)) return std::to_string(x->Position());
    if (auto* x = dynamic_cast<TProgressBar*>(c)) return std::to_string(x->Position());
    if (auto* x = dynamic_cast<TUpDown*>(c)) return std::to_string(x->Position());
    if (auto* x = dynamic_cast<TCSpinEdit*>(c)) return std::to_string(x->Value());
  } else if (p == "color") {
    if (auto* x = dynamic_cast<TShape*>(c)) return ColourText(x->Brush()->Color);
    if (control) return ColourText(control->Color());
  } else if (p == "fontcolor") {
    if (control) return ColourText(control->Font()->Color());
  } else if (p == "imageindex") {
    if (auto* x = dynamic_cast<TToolButton*>(c)) return std::to_string(x->ImageIndex());
    if (item) return std::to_string(item->ImageIndex());
  } else if (p == "selected") {
    if (auto* x = dynamic_cast<TListBox*>(c)) {
      std::string out;
      for (int i = 0; i < x->Items()->Count(); ++i)
        if (x->Selected(i)) out += (out.empty() ? "" : ",") + std::to_string(i);
      return out;
    }
  } else if (p == "items") {
    if (TStrings* items = ItemsOf(c)) return Joined(items);
  } else if (p == "left" || p == "top" || p == "width" || p == "height") {
    if (control) {
      const int v = p == "left" ? control->Left() : p == "top" ? control->Top() : p == "width" ? control->Width()
                                                                                                : control->Height();
      return std::to_string(v);
    }
  } else {
    error = "unknown property " + property;
    return std::nullopt;
  }
  error = c->Name() + " has no property " + property;
  return std::nullopt;
}

// Whether a person could reach the control now.
std::optional<std::string> Reachable(TComponent* c) {
  if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    if (!item->Enabled()) return c->Name() + " is disabled";
    if (!item->Visible()) return c->Name() + " is not shown";
    return std::nullopt;
  }
  auto* control = dynamic_cast<TControl*>(c);
  if (!control) return c->Name() + " is not a control";
  if (!control->Showing()) return c->Name() + " is not shown";
  for (TControl* p = control; p; p = p->Parent())
    if (!p->Enabled()) return c->Name() + " is disabled";
  return std::nullopt;
}

// Index of an item by text, or #N.
std::optional<int> ItemIndex(const std::vector<std::string>& items, const std::string& wanted) {
  long long n = 0;
  if (wanted.size() > 1 && wanted[0] == '#' && ParseNumber(wanted.substr(1), n)) {
    if (n >= 0 && n < static_cast<long long>(items.size())) return static_cast<int>(n);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == wanted) return static_cast<int>(i);
  return std::nullopt;
}

std::vector<std::string> Texts(TStrings* items) {
  std::vector<std::string> out;
  for (int i = 0; i < items->Count(); ++i) out.push_back(items->Strings(i));
  return out;
}

std::optional<std::string> Click(TComponent* c) {
  if (auto reason = Reachable(c)) return reason;
  if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    item->Click();
    return std::nullopt;
  }
  auto* control = static_cast<TControl*>(c);
  // Buttons and boxes: the widget's own click, as the mouse gives it (a check box toggles).
  if (auto* button = qobject_cast<QAbstractButton*>(control->Widget())) {
    button->click();
    return std::nullopt;
  }
  control->Click();
  return std::nullopt;
}

std::optional<std::string> Select(TComponent* c, const std::string& wanted) {
  if (auto reason = Reachable(c)) return reason;
  const std::string notFound = c->Name() + " has no item " + wanted;
  if (auto* x = dynamic_cast<TComboBox*>(c)) {
    auto i = ItemIndex(Texts(x->Items()), wanted);
    if (!i) return notFound;
    x->Combo()->setCurrentIndex(*i);
    emit x->Combo()->activated(*i);
    return std::nullopt;
  }
  if (auto* x = dynamic_cast<TListBox*>(c)) {
    auto i = ItemIndex(Texts(x->Items()), wanted);
    if (!i) return notFound;
    x->SetItemIndex(*i);
    // A plain click in a list of several choices chooses the item alone.
    if (x->MultiSelect()) {
      x->ClearSelection();
      x->SetSelected(*i, true);
    }
    Fire(x->OnClick, x);
    return std::nullopt;
  }
  if (auto* x = dynamic_cast<TRadioGroup*>(c)) {
    auto i = ItemIndex(Texts(x->Items()), wanted);
    if (!i) return notFound;
    x->SetItemIndex(*i);
    return std::nullopt;
  }
  if (auto* x = dynamic_cast<TPageControl*>(c)) {
    std::vector<std::string> tabs;
    for (int i = 0; i < x->PageCount(); ++i) tabs.push_back(x->Pages(i)->Caption());
    auto i = ItemIndex(tabs, wanted);
    if (!i) return notFound;
    x->SelectTab(*i);
    return std::nullopt;
  }
  return c->Name() + " has no items to choose from";
}

std::optional<std::string> SetText(TComponent* c, const std::string& text) {
  if (auto reason = Reachable(c)) return reason;
  if (auto* x = dynamic_cast<TEdit*>(c); x && x->ReadOnly()) return c->Name() + " is read-only";
  if (auto* x = dynamic_cast<TMemo*>(c); x && x->ReadOnly()) return c->Name() + " is read-only";
  if (auto* x = dynamic_cast<TCSpinEdit*>(c); x && !x->EditorEnabled()) return c->Name() + " takes no typing";
  if (!dynamic_cast<TEdit*>(c) && !dynamic_cast<TMemo*>(c) && !dynamic_cast<TComboBox*>(c) &&
      !dynamic_cast<TCSpinEdit*>(c))
    return c->Name() + " takes no text";
  static_cast<TControl*>(c)->SetText(text);
  return std::nullopt;
}

struct KeyName {
  const char* name;
  Qt::Key key;
  const char* text;
};

// A key by its name (see `key`): its Qt code and the text it types; an error for an unknown name.
std::optional<std::string> LookUpKey(const std::string& name, int& key, QString& text) {
  static const KeyName keys[] = {
      {"Enter", Qt::Key_Return, "\r"},   {"Esc", Qt::Key_Escape, "\x1b"}, {"Tab", Qt::Key_Tab, "\t"},
      {"Space", Qt::Key_Space, " "},     {"Back", Qt::Key_Backspace, "\b"}, {"Delete", Qt::Key_Delete, ""},
      {"Insert", Qt::Key_Insert, ""},    {"Up", Qt::Key_Up, ""},           {"Down", Qt::Key_Down, ""},
      {"Left", Qt::Key_Left, ""},        {"Right", Qt::Key_Right, ""},     {"Home", Qt::Key_Home, ""},
      {"End", Qt::Key_End, ""},          {"PageUp", Qt::Key_PageUp, ""},   {"PageDown", Qt::Key_PageDown, ""},
  };
  key = 0;
  for (const KeyName& k : keys)
    if (SameText(name, k.name)) {
      key = k.key;
      text = QString::fromLatin1(k.text);
    }
  long long f = 0;
  if (!key && name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && ParseNumber(name.substr(1), f) && f >= 1 &&
      f <= 12)
    key = Qt::Key_F1 + static_cast<int>(f) - 1;
  if (!key) {
    QString ch = Q(name);
    if (ch.size() != 1 && !(ch.size() == 2 && ch[0].isHighSurrogate())) return "unknown key " + name;
    text = ch;
    const QChar upper = ch[0].toUpper();
    key = upper.unicode() < 0x80 ? static_cast<int>(upper.unicode()) : static_cast<int>(Qt::Key_unknown);
  }
  return std::nullopt;
}

std::optional<std::string> PressKey(TComponent* c, const std::string& name) {
  if (auto reason = Reachable(c)) return reason;
  auto* control = dynamic_cast<TControl*>(c);
  if (!control || !control->Widget()) return c->Name() + " takes no keys";
  int key = 0;
  QString text;
  if (auto e = LookUpKey(name, key, text)) return e;
  if (auto* wc = dynamic_cast<TWinControl*>(control)) wc->SetFocus();
  QWidget* target = control->Widget();
  if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) target = combo->lineEdit();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
  return std::nullopt;
}

// Moves and resizes a shown form as a person dragging its title bar and its border does: the
// platform window moves and resizes (the form's own handlers see it as they see a drag), a
// maximized form is first put back to its normal state, a form of fixed size cannot be resized,
// and the size stays within the window's tracking limits.
std::optional<std::string> Place(TForm* form, const std::vector<std::string>& numbers) {
  long long v[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!ParseNumber(numbers[static_cast<std::size_t>(i)], v[i])) return "not a number: " + numbers[static_cast<std::size_t>(i)];
  QWidget* w = form->Widget();
  if (!w || !form->Showing()) return form->Name() + " is not shown";
  if (v[2] <= 0 || v[3] <= 0) return "a window's width and height are above 0";
  if (w->isMaximized() || w->isMinimized()) form->SetWindowState(wsNormal);
  const QSize size(static_cast<int>(v[2]), static_cast<int>(v[3]));
  if (size != w->size()) {
    if (w->minimumSize() == w->maximumSize()) return form->Name() + " cannot be resized";
    w->resize(size.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
  }
  w->move(static_cast<int>(v[0]), static_cast<int>(v[1]));
  QApplication::processEvents();
  return std::nullopt;
}

std::optional<int> AnswerId(const std::string& name) {
  static const std::pair<const char*, int> answers[] = {{"OK", IDOK},       {"Cancel", IDCANCEL}, {"Yes", IDYES},
                                                        {"No", IDNO},       {"Abort", IDABORT},   {"Retry", IDRETRY},
                                                        {"Ignore", IDIGNORE}};
  for (const auto& [n, id] : answers)
    if (SameText(name, n)) return id;
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The hand: the mouse, the keyboard's chords, menus and what is on screen.

// Gives a key press to a window as the window system does: the shortcut map and the menu
// accelerators see it before the focused widget.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

Qt::MouseButtons gHeldButtons;  // the mouse buttons the script holds down

// STATE of a mouse step: a button and the keys held ("Left+Shift"); an error for an unknown word.
std::optional<std::string> MouseState(const std::string& state, Qt::MouseButton& button,
                                      Qt::KeyboardModifiers& modifiers) {
  std::istringstream in(state);
  std::string word;
  while (std::getline(in, word, '+')) {
    if (SameText(word, "Left")) button = Qt::LeftButton;
    else if (SameText(word, "Right")) button = Qt::RightButton;
    else if (SameText(word, "Middle")) button = Qt::MiddleButton;
    else if (SameText(word, "Shift")) modifiers |= Qt::ShiftModifier;
    else if (SameText(word, "Ctrl")) modifiers |= Qt::ControlModifier;
    else if (SameText(word, "Alt")) modifiers |= Qt::AltModifier;
    else return "unknown mouse state " + state;
  }
  return std::nullopt;
}

// The point X Y of words[at], words[at + 1] in the control (its centre when they are left out).
std::optional<std::string> PointOf(TControl* control, const std::vector<std::string>& w, std::size_t at,
                                   QPoint& point) {
  point = control->Widget()->rect().center();
  if (w.size() <= at) return std::nullopt;
  long long x = 0, y = 0;
  if (w.size() < at + 2 || !ParseNumber(w[at], x) || !ParseNumber(w[at + 1], y))
    return "a point is two numbers X Y";
  point = QPoint(static_cast<int>(x), static_cast<int>(y));
  return std::nullopt;
}

// The shown control of a mouse step, or why a person could not reach it.
std::optional<std::string> MouseTarget(TComponent* c, TControl*& control) {
  if (auto reason = Reachable(c)) return reason;
  control = dynamic_cast<TControl*>(c);
  if (!control || !control->Widget()) return c->Name() + " takes no mouse";
  return std::nullopt;
}

// Sends one mouse event to the widget under `point` of the control.
void SendMouse(TControl* control, QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) {
  QWidget* widget = control->Widget();
  QWidget* target = widget;
  QPoint local = point;
  if (QWidget* child = widget->childAt(point)) {
    target = child;
    local = child->mapFrom(widget, point);
  }
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) gHeldButtons |= button;
  if (type == QEvent::MouseButtonRelease) gHeldButtons &= ~Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, gHeldButtons, modifiers);
  QApplication::sendEvent(target, &event);
}

std::optional<std::string> Mouse(TComponent* c, const std::vector<std::string>& w) {
  TControl* control = nullptr;
  if (auto e = MouseTarget(c, control)) return e;
  const std::string& verb = w[0];
  QPoint point;
  const std::size_t pointAt = verb == "wheel" ? 3 : 2;
  if (auto e = PointOf(control, w, pointAt, point)) return e;
  if (verb == "press" || verb == "move" || verb == "release") {
    Qt::MouseButton button = verb == "move" ? Qt::NoButton : Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
    if (w.size() == 5)
      if (auto e = MouseState(w[4], button, modifiers)) return e;
    if (verb == "move") {
      // The buttons of STATE are the ones held while moving (a widget that does not track the
      // mouse sees a move only with a button held, as with a real mouse).
      gHeldButtons = button;
      SendMouse(control, QEvent::MouseMove, point, Qt::NoButton, modifiers);
      return std::nullopt;
    }
    SendMouse(control, verb == "press" ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, point, button,
              modifiers);
    return std::nullopt;
  }
  if (verb == "dblclick") {
    SendMouse(control, QEvent::MouseButtonPress, point, Qt::LeftButton, {});
    SendMouse(control, QEvent::MouseButtonRelease, point, Qt::LeftButton, {});
    SendMouse(control, QEvent::MouseButtonDblClick, point, Qt::LeftButton, {});
    SendMouse(control, QEvent::MouseButtonRelease, point, Qt::LeftButton, {});
    return std::nullopt;
  }
  if (verb == "rclick") {
    SendMouse(control, QEvent::MouseButtonPress, point, Qt::RightButton, {});
    SendMouse(control, QEvent::MouseButtonRelease, point, Qt::RightButton, {});
    return std::nullopt;
  }
  // wheel
  long long notches = 0;
  if (!ParseNumber(w[2], notches)) return "not a number of notches: " + w[2];
  QWidget* widget = control->Widget();
  QWidget* target = widget;
  QPoint local = point;
  if (QWidget* child = widget->childAt(point)) {
    target = child;
    local = child->mapFrom(widget, point);
  }
  QWheelEvent event(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(),
                    QPoint(0, static_cast<int>(notches) * 120), gHeldButtons, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(target, &event);
  return std::nullopt;
}

// Makes the form's window the active one, as a person's click on it does.
std::optional<std::string> Activate(TForm* form) {
  QWidget* window = form->Widget() ? form->Widget()->window() : nullptr;
  if (!window || !window->isVisible() || !window->windowHandle()) return form->Name() + " is not shown";
  window->raise();
  window->activateWindow();
  QElapsedTimer clock;
  clock.start();
  while (QApplication::activeWindow() != window && clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QApplication::activeWindow() != window && QGuiApplication::focusWindow() == window->windowHandle()) {
      // A window shown anew after its flags changed (stay on top) may hold the platform's focus
      // while the application has no active window: the platform reports no change of focus any
      // more, so the application is told, as a click on the window would tell it.
      QT_WARNING_PUSH
      QT_WARNING_DISABLE_DEPRECATED
      QApplication::setActiveWindow(window);
      QT_WARNING_POP
    }
  }
  if (QApplication::activeWindow() != window) return form->Name() + " does not become the active window";
  return std::nullopt;
}

std::optional<std::string> Chord(const std::string& name, const std::string& keys) {
  Target target;
  const bool withControl = name.find('.') != std::string::npos;
  if (withControl) {
    if (auto e = Resolve(name, false, target)) return e;
    if (auto reason = Reachable(target.component)) return reason;
  } else {
    target.form = FindForm(name);
    if (!target.form) return "there is no form " + name;
  }
  if (auto e = BehindModal(target.form)) return e;
  Qt::KeyboardModifiers modifiers;
  std::string key = keys;
  for (std::size_t plus; (plus = key.find('+')) != std::string::npos && plus + 1 < key.size();) {
    const std::string word = key.substr(0, plus);
    if (SameText(word, "Ctrl")) modifiers |= Qt::ControlModifier;
    else if (SameText(word, "Shift")) modifiers |= Qt::ShiftModifier;
    else if (SameText(word, "Alt")) modifiers |= Qt::AltModifier;
    else return "unknown key " + keys;
    key = key.substr(plus + 1);
  }
  int code = 0;
  QString text;
  if (auto e = LookUpKey(key, code, text)) return e;
  if (code == Qt::Key_unknown) code = static_cast<int>(Q(key)[0].toUpper().unicode());  // a letter of another script
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) text.clear();
  if (modifiers & Qt::ShiftModifier) text = text.toUpper();
  // A menu opened by an accelerator keeps the window active and takes the keys that follow.
  if (!QApplication::activePopupWidget())
    if (auto e = Activate(target.form)) return e;
  if (withControl)
    if (auto* wc = dynamic_cast<TWinControl*>(target.component)) wc->SetFocus();
  // The window that takes the key: a menu opened by an accelerator takes the keys that follow.
  QWidget* window = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                     : target.form->Widget()->window();
  QPointer<QWidget> guard(window);
  qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, code, modifiers, text, false, 1);
  if (guard && guard->windowHandle())
    qt_handleKeyEvent(guard->windowHandle(), QEvent::KeyRelease, code, modifiers, text, false, 1);
  return std::nullopt;
}

// A caption as a person reads it: without the & of an accelerator.
std::string Plain(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

bool ItemShown(const TMenuItem* item) {
  for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
    if (!i->Visible()) return false;
  return true;
}

bool ItemEnabled(const TMenuItem* item) {
  for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
    if (!i->Enabled()) return false;
  return true;
}

// The item of `menu` with the caption: among its items first, then in their sub-menus.
TMenuItem* FindItem(TMenuItem* menu, const std::string& caption) {
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    if (!item->IsLine() && Plain(item->Caption()) == Plain(caption)) return item;
  }
  for (int i = 0; i < menu->Count(); ++i)
    if (TMenuItem* item = FindItem(menu->Items(i), caption)) return item;
  return nullptr;
}

// Chooses the item of `menu` with the caption (an item of a sub-menu through it): each sub-menu
// on the way opens, running its item's click handler, as a person's pointer opens it.
std::optional<std::string> ChooseIn(TMenuItem* menu, const std::string& owner, const std::string& caption) {
  TMenuItem* item = FindItem(menu, caption);
  if (!item) return owner + " has no menu item " + caption;
  if (!ItemShown(item)) return owner + ": the item " + caption + " is not shown";
  std::vector<TMenuItem*> way;
  for (TMenuItem* p = item->Parent(); p && p != menu; p = p->Parent()) way.insert(way.begin(), p);
  for (TMenuItem* p : way) {
    if (!p->Enabled() || !p->Visible()) return owner + ": the item " + caption + " cannot be reached";
    p->Opening();
  }
  // The handlers may have changed the menu.
  if (FindItem(menu, caption) != item || !ItemShown(item)) return owner + ": the item " + caption + " is not shown";
  if (!ItemEnabled(item)) return owner + ": the item " + caption + " is disabled";
  item->Action()->trigger();
  return std::nullopt;
}

std::optional<std::string> Choose(TComponent* c, const std::string& caption) {
  if (auto reason = Reachable(c)) return reason;
  if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    if (!ItemShown(item) || !ItemEnabled(item)) return c->Name() + " cannot be opened";
    QPointer<QAction> alive(item->Action());
    item->Opening();
    if (!alive) return c->Name() + " went away";
    return ChooseIn(item, c->Name(), caption);
  }
  if (dynamic_cast<TComboBox*>(c)) return Select(c, caption);
  auto* control = static_cast<TControl*>(c);
  TControl* holder = control->ContextMenuHolder();
  TPopupMenu* menu = holder ? holder->PopupMenu() : nullptr;
  if (auto* tool = dynamic_cast<TToolButton*>(c); tool && tool->DropdownMenu()) {
    menu = tool->DropdownMenu();
    tool->DropDown();
  } else if (auto* speed = dynamic_cast<TSpeedButton*>(c); speed && speed->DropdownMenu()) {
    menu = speed->DropdownMenu();
    speed->DropDown();
  } else if (menu) {
    if (!control->Widget()) return c->Name() + " takes no mouse";
    // The right button opens the menu, as a person does.
    const QPoint centre = control->Widget()->rect().center();
    QPointer<QWidget> widget(control->Widget());
    SendMouse(control, QEvent::MouseButtonPress, centre, Qt::RightButton, {});
    if (!widget) return c->Name() + " went away";
    SendMouse(control, QEvent::MouseButtonRelease, centre, Qt::RightButton, {});
  } else {
    return c->Name() + " has no menu";
  }
  return ChooseIn(menu->Items(), c->Name(), caption);
}

// A field of a listing line: tabs and line ends become spaces.
std::string Field(std::string text) {
  for (char& ch : text)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  return text.empty() ? "-" : text;
}

// Whether the form's own platform window is on screen (not only its visible flag).
bool OnScreen(TForm* form) {
  QWidget* w = form->Widget();
  return w && w->isWindow() && w->isVisible() && w->windowHandle() && w->windowHandle()->isVisible() &&
         w->windowHandle()->isExposed();
}

const char* KindOf(TComponent* c) {
  if (dynamic_cast<TCheckBox*>(c)) return "check";
  if (dynamic_cast<TRadioButton*>(c)) return "radio";
  if (dynamic_cast<TButton*>(c) || dynamic_cast<TSpeedButton*>(c) || dynamic_cast<TToolButton*>(c)) return "button";
  if (dynamic_cast<TComboBox*>(c)) return "combo";
  if (dynamic_cast<TListBox*>(c)) return "list";
  if (dynamic_cast<TRadioGroup*>(c)) return "radiogroup";
  if (dynamic_cast<TPageControl*>(c)) return "tabs";
  if (auto* x = dynamic_cast<TEdit*>(c)) return x->ReadOnly() ? "readonly" : "edit";
  if (dynamic_cast<TCSpinEdit*>(c)) return "spin";
  if (auto* x = dynamic_cast<TMemo*>(c)) return x->ReadOnly() ? "readonly" : "memo";
  if (dynamic_cast<TTrackBar*>(c) || dynamic_cast<TScrollBar*>(c) || dynamic_cast<TUpDown*>(c)) return "track";
  if (auto* x = dynamic_cast<TLabel*>(c); x && x->OnClick) return "label";  // a label that answers a click
  return nullptr;
}

// What a person sees of a control beside its text: check, chosen item and count, position and
// limits ("-" for none).
std::string StateOf(TComponent* c) {
  const auto item = [](int index, int count) { return "item " + std::to_string(index) + " of " + std::to_string(count); };
  const auto range = [](const char* what, int value, int low, int high) {
    return std::string(what) + " " + std::to_string(value) + " in " + std::to_string(low) + " " + std::to_string(high);
  };
  if (auto* x = dynamic_cast<TCheckBox*>(c)) return x->Checked() ? "checked" : "unchecked";
  if (auto* x = dynamic_cast<TRadioButton*>(c)) return x->Checked() ? "checked" : "unchecked";
  if (auto* x = dynamic_cast<TComboBox*>(c)) return item(x->ItemIndex(), x->Items()->Count());
  if (auto* x = dynamic_cast<TListBox*>(c)) return item(x->ItemIndex(), x->Items()->Count());
  if (auto* x = dynamic_cast<TRadioGroup*>(c)) return item(x->ItemIndex(), x->Items()->Count());
  if (auto* x = dynamic_cast<TPageControl*>(c)) return item(x->ActivePageIndex(), x->PageCount());
  if (auto* x = dynamic_cast<TTrackBar*>(c)) return range("position", x->Position(), x->Min(), x->Max());
  if (auto* x = dynamic_cast<TScrollBar*>(c)) return range("position", x->Position(), x->Min(), x->Max());
  if (auto* x = dynamic_cast<TUpDown*>(c)) return range("position", x->Position(), x->Min(), x->Max());
  if (auto* x = dynamic_cast<TCSpinEdit*>(c)) return range("value", x->Value(), x->MinValue(), x->MaxValue());
  if (auto* x = dynamic_cast<TMenuItem*>(c)) return x->Checked() ? "checked" : "unchecked";
  if (auto* x = dynamic_cast<TSpeedButton*>(c)) return x->Down() ? "down" : "up";
  if (auto* x = dynamic_cast<TToolButton*>(c)) return x->Down() ? "down" : "up";
  return "-";
}

void ListItems(TMenuItem* menu, const std::string& form, const char* leafKind, const std::string& owner,
               std::string& out) {
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    if (item->IsLine() || !item->Visible() || !item->Enabled() || item->Name().empty()) continue;
    const char* kind = item->Count() > 0 ? "menu" : leafKind;
    out += std::string("control\t") + form + "." + item->Name() + "\t" + kind + "\t" + Field(Plain(item->Caption())) +
           "\t" + Field(owner) + "\t" + StateOf(item) + "\n";
    if (item->Count() > 0) ListItems(item, form, leafKind, owner, out);
  }
}

// A pop-up menu's name in a listing (one without a name is told apart by its address).
std::string MenuName(TPopupMenu* menu) {
  if (!menu->Name().empty()) return Field(menu->Name());
  char text[32];
  std::snprintf(text, sizeof text, "@%p", static_cast<void*>(menu));
  return text;
}

// The controls a person can reach among those `owner` (a form or a frame) owns, named from
// `prefix` (Form, or Form.Frame for a frame's controls), one line each.
void ListControls(TForm* form, TComponent* owner, const std::string& prefix, std::string& out) {
  for (int k = 0; k < owner->ComponentCount(); ++k) {
    TComponent* c = owner->Components(k);
    if (auto* main = dynamic_cast<TMainMenu*>(c)) {
      if (form->Menu() == main) ListItems(main->Items(), prefix, "item", "-", out);
      continue;
    }
    if (auto* popup = dynamic_cast<TPopupMenu*>(c)) {
      ListItems(popup->Items(), prefix, "popupitem", MenuName(popup), out);
      continue;
    }
    if (c->Name().empty()) continue;
    auto* control = dynamic_cast<TControl*>(c);
    if (!control || Reachable(c)) continue;
    if (dynamic_cast<TFrame*>(c)) {
      ListControls(form, c, prefix + "." + c->Name(), out);
      continue;
    }
    // A button's drop-down menu (its arrow) is its menu when it has no pop-up menu (the right
    // button's); with both, the pop-up menu is, and the drop-down follows in a field of its own.
    TPopupMenu* popup = control->PopupMenu();
    TPopupMenu* dropDown = nullptr;
    if (auto* tool = dynamic_cast<TToolButton*>(c); tool && tool->DropdownMenu()) dropDown = tool->DropdownMenu();
    if (auto* speed = dynamic_cast<TSpeedButton*>(c); speed && speed->DropdownMenu()) dropDown = speed->DropdownMenu();
    if (!popup) popup = dropDown;
    const char* kind = KindOf(c);
    if (!kind && popup) kind = "other";  // reached by its pop-up menu alone
    // A drawing that answers the mouse: pressed, dragged, the wheel turned.
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!kind && (control->OnMouseDown || control->OnMouseMove || (windowed && windowed->OnMouseWheel))) kind = "area";
    if (!kind) continue;
    // A control without a menu of its own shows the menu a right click on it opens (a parent's).
    std::string menuName = popup ? MenuName(popup) : std::string("-");
    if (!popup)
      if (TControl* holder = control->ContextMenuHolder()) {
        TPopupMenu* inherited = holder->PopupMenu();
        menuName = MenuName(inherited);
        // A menu that another form owns is named through its owner.
        if (inherited->Owner() != owner && inherited->Owner() && !inherited->Owner()->Name().empty())
          menuName = Field(inherited->Owner()->Name()) + "." + menuName;
      }
    out += "control\t" + prefix + "." + c->Name() + "\t" + kind + "\t" + Field(control->Text()) + "\t" + menuName +
           "\t" + StateOf(c) + (dropDown ? "\t" + MenuName(dropDown) : std::string()) + "\n";
  }
}

// Whether a control of `owner` (its frames' controls included, shown or not) or the form holds
// the pop-up menu: the right button on it, or the arrow of a tool button, shows the menu.
bool Held(TComponent* owner, TPopupMenu* menu) {
  if (auto* control = dynamic_cast<TControl*>(owner); control && control->PopupMenu() == menu) return true;
  for (int k = 0; k < owner->ComponentCount(); ++k) {
    TComponent* c = owner->Components(k);
    if (auto* control = dynamic_cast<TControl*>(c); control && control->PopupMenu() == menu) return true;
    if (auto* tool = dynamic_cast<TToolButton*>(c); tool && tool->DropdownMenu() == menu) return true;
    if (auto* speed = dynamic_cast<TSpeedButton*>(c); speed && speed->DropdownMenu() == menu) return true;
    if (dynamic_cast<TFrame*>(c) && Held(c, menu)) return true;
  }
  return false;
}

// Whether a control of any form (another form may use a menu of the main form) holds the menu.
bool HeldAnywhere(TPopupMenu* menu) {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Held(Screen->Forms(i), menu)) return true;
  return false;
}

// The pop-up menus of `owner` and its frames: "popup Form.Menu held|unheld", one line each.
void ListMenus(TComponent* owner, const std::string& prefix, std::string& out) {
  for (int k = 0; k < owner->ComponentCount(); ++k) {
    TComponent* c = owner->Components(k);
    if (auto* popup = dynamic_cast<TPopupMenu*>(c))
      out += "popup\t" + prefix + "." + MenuName(popup) + "\t" + (HeldAnywhere(popup) ? "held" : "unheld") + "\n";
    else if (dynamic_cast<TFrame*>(c) && !c->Name().empty())
      ListMenus(c, prefix + "." + c->Name(), out);
  }
}

// The pop-up menus shown since the last listing (in scripted runs they are not drawn).
std::vector<std::string>& PoppedMenus() {
  static std::vector<std::string> popped;
  return popped;
}

}  // namespace

void vcl::detail::NotePopupShown(TPopupMenu* menu) {
  if (!vcl::detail::RunScriptActive()) return;
  std::string prefix;
  for (TComponent* o = menu->Owner(); o; o = o->Owner()) {
    prefix = o->Name() + (prefix.empty() ? "" : "." + prefix);
    if (dynamic_cast<TForm*>(o)) break;
  }
  PoppedMenus().push_back(prefix + "." + MenuName(menu));
}

namespace {

// The shown forms and the controls a person can reach on them, one line each; the pop-up menus
// and whether a control holds them; the pop-up menus shown since the last listing.
std::string Listing() {
  std::string out;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (!OnScreen(form)) continue;
    const std::string name = form->Name();
    out += "form\t" + Field(name) + "\t" + Field(form->Caption()) + "\t" + (form->Modal() ? "modal" : "modeless") +
           "\n";
    ListControls(form, form, name, out);
    ListMenus(form, name, out);
  }
  for (const std::string& m : PoppedMenus()) out += "popped\t" + m + "\n";
  PoppedMenus().clear();
  return out;
}

// Everything a person sees of `owner`'s controls and menu items, reachable or not, one line each:
// "state Form.Name shown|hidden enabled|disabled left top width height text state".
void StateOfControls(TComponent* owner, const std::string& prefix, std::string& out) {
  for (int k = 0; k < owner->ComponentCount(); ++k) {
    TComponent* c = owner->Components(k);
    if (c->Name().empty()) continue;
    if (auto* item = dynamic_cast<TMenuItem*>(c)) {
      out += "state\t" + prefix + "." + c->Name() + "\t" + (item->Visible() ? "shown" : "hidden") + " " +
             (item->Enabled() ? "enabled" : "disabled") + " " + Field(Plain(item->Caption())) + " " + StateOf(c) +
             "\n";
      continue;
    }
    auto* control = dynamic_cast<TControl*>(c);
    if (!control) continue;
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, " %d %d %d %d ", control->Left(), control->Top(), control->Width(),
                  control->Height());
    out += "state\t" + prefix + "." + c->Name() + "\t" + (control->Showing() ? "shown" : "hidden") + " " +
           (control->Enabled() ? "enabled" : "disabled") + geometry + Field(control->Text()) + " " + StateOf(c) + "\n";
    if (dynamic_cast<TFrame*>(c)) StateOfControls(c, prefix + "." + c->Name(), out);
  }
}

// What the shown forms show: each form's place and a digest of its picture, and the state of its
// controls (StateOfControls).
// `all`: the forms not shown too, each as its name alone.
std::string StateListing(bool all) {
  std::string out;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (!OnScreen(form)) {
      if (all && !form->Name().empty()) {
        out += "state\t" + Field(form->Name()) + "\thidden\n";
        StateOfControls(form, form->Name(), out);
      }
      continue;
    }
    QWidget* w = form->Widget();
    const QImage picture = w->grab().toImage();
    std::uint64_t digest = 1469598103934665603ull;
    for (int y = 0; y < picture.height(); ++y) {
      const uchar* row = picture.constScanLine(y);
      for (qsizetype x = 0; x < picture.bytesPerLine(); ++x) digest = (digest ^ row[x]) * 1099511628211ull;
    }
    char text[128];
    std::snprintf(text, sizeof text, "\t%d %d %d %d picture %016llx%s\n", w->x(), w->y(), w->width(), w->height(),
                  static_cast<unsigned long long>(digest),
                  w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? " on-top" : "");
    out += "state\t" + Field(form->Name()) + text;
    StateOfControls(form, form->Name(), out);
  }
  return out;
}

// A component's name as the steps give it: Form.Name, through the frames that own it.
std::string PathOf(TComponent* c) {
  std::string path = c->Name();
  for (TComponent* o = c->Owner(); o; o = o->Owner()) {
    path = o->Name() + "." + path;
    if (dynamic_cast<TForm*>(o)) break;
  }
  return path;
}

// Whether the keyboard's Tab can bring the focus to the shown, enabled control: its own widget or
// an inner one of it takes the focus by Tab.
bool TakesTab(TWinControl* control) {
  QWidget* w = control->Widget();
  if (!w || !control->Showing()) return false;
  for (TControl* p = control; p; p = p->Parent())
    if (!p->Enabled()) return false;
  std::vector<QWidget*> widgets{w};
  for (QWidget* inner : w->findChildren<QWidget*>()) widgets.push_back(inner);
  for (QWidget* x : widgets)
    if (TControl::FromWidget(x) == control && x->isVisibleTo(w->window()) && x->isEnabled() &&
        (x->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
      return true;
  return false;
}

void ListTabStops(TComponent* owner, std::string& out) {
  for (int k = 0; k < owner->ComponentCount(); ++k) {
    TComponent* c = owner->Components(k);
    if (auto* wc = dynamic_cast<TWinControl*>(c); wc && !c->Name().empty() && !dynamic_cast<TForm*>(c) &&
                                                  TakesTab(wc))
      out += "tabstop\t" + PathOf(c) + "\n";
    if (dynamic_cast<TFrame*>(c)) ListTabStops(c, out);
  }
}

// The control that has the keyboard focus and the tab stops of its window:
//     focus<TAB>Form.Name (or Form when the form itself has it, - when no form of ours has it)
//     tabstop<TAB>Form.Name   (one line each)
std::string FocusListing() {
  QWidget* f = QApplication::focusWidget();
  TControl* c = f ? TControl::FromWidget(f) : nullptr;
  while (c && !dynamic_cast<TWinControl*>(c)) c = c->Parent();
  TForm* form = c ? c->GetParentForm() : nullptr;
  if (!form) return "focus\t-\n";
  std::string out = "focus\t" + (c == form ? form->Name() : PathOf(c)) + "\n";
  ListTabStops(form, out);
  if (TButton* b = FindDialogButton(form, true)) out += "default\t" + PathOf(b) + "\n";
  if (TButton* b = FindDialogButton(form, false)) out += "cancel\t" + PathOf(b) + "\n";
  return out;
}

// Where a control (or the row `item` of a list box, "#N") lies on the screen:
// "where<TAB>Form.Name<TAB>left top width height".
std::optional<std::string> WhereListing(TComponent* c, const std::string& item, std::string& out) {
  auto* control = dynamic_cast<TControl*>(c);
  QWidget* w = control ? control->Widget() : nullptr;
  if (auto* form = dynamic_cast<TForm*>(c)) w = form->ClientWidget();
  if (!w || !control->Showing()) return c->Name() + " is not shown";
  QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  if (!item.empty()) {
    auto* list = dynamic_cast<TListBox*>(c);
    long long n = -1;
    if (!list || item.size() < 2 || item[0] != '#' || !ParseNumber(item.substr(1), n) || n < 0 ||
        n >= list->Items()->Count())
      return "no row " + item + " in " + c->Name();
    QListWidget* view = list->List();
    const QRect row = view->visualItemRect(view->item(static_cast<int>(n)));
    r = QRect(view->viewport()->mapToGlobal(row.topLeft()), row.size());
  }
  out = "where\t" + PathOf(c) + "\t" + std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
        std::to_string(r.width()) + " " + std::to_string(r.height()) + "\n";
  return std::nullopt;
}

bool IsFifo(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

bool TRunScript::ParseLine(const std::string& text, int number, Step& step, std::string& problem) {
  std::string line = text;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  step = Step{};
  step.Line = number;
  step.Text = line;
  if (!SplitWords(line, step.Words)) {
    problem = "a quote is not closed";
    return false;
  }
  if (step.Words.empty() || step.Words[0][0] == '#') {
    step.Words.clear();
    return true;
  }
  step.Words[0] = Lower(step.Words[0]);
  auto verb = Verbs().find(step.Words[0]);
  if (verb == Verbs().end()) {
    problem = "unknown step " + step.Words[0];
    return false;
  }
  const std::size_t args = step.Words.size() - 1;
  if (args < verb->second.minArgs || args > verb->second.maxArgs) {
    problem = "wrong number of words";
    return false;
  }
  return true;
}

std::shared_ptr<TRunScript> TRunScript::Parse(const std::string& text, const std::string& source, std::string& error) {
  std::shared_ptr<TRunScript> script(new TRunScript);
  script->source_ = source;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    Step step;
    std::string problem;
    if (!ParseLine(line, number, step, problem)) {
      error = "run script " + source + ":" + std::to_string(number) + ": " + step.Text + ": " + problem;
      return nullptr;
    }
    if (!step.Words.empty()) script->steps_.push_back(std::move(step));
  }
  return script;
}

std::shared_ptr<TRunScript> TRunScript::FromEnvironment() {
  const char* file = std::getenv("QOR_RUN_SCRIPT");
  if (!file || !*file) return nullptr;
  if (IsFifo(file)) {
    std::shared_ptr<TRunScript> script(new TRunScript);
    script->source_ = file;
    script->interactive_ = true;
    const char* answers = std::getenv("QOR_RUN_ANSWERS");
    if (answers && *answers)
      script->answersFile_ = answers;
    else
      script->loadError_ = std::string("run script ") + file + ": a pipe of steps needs QOR_RUN_ANSWERS";
    return script;
  }
  std::ifstream in(file, std::ios::binary);
  std::shared_ptr<TRunScript> script;
  std::string error;
  if (!in) {
    error = std::string("run script ") + file + ": cannot be read";
  } else {
    std::ostringstream text;
    text << in.rdbuf();
    script = Parse(text.str(), file, error);
  }
  if (!script) {
    script.reset(new TRunScript);
    script->source_ = file;
    script->loadError_ = error;
  }
  return script;
}

void TRunScript::Start(std::function<void(const std::string&)> finished) {
  EnsureApplication();
  finished_ = std::move(finished);
  running_ = true;
  next_ = 0;
  SetRunScriptActive(true);
  TDialogService::Instance().SetScripted(true);
  if (!loadError_.empty()) {
    // Reported from the loop, as every other failure.
    auto self = shared_from_this();
    QTimer::singleShot(0, qApp, [self] { self->Finish(self->loadError_); });
    return;
  }
  boxesSeen_ = boxesChecked_ = TDialogService::Instance().Records().size();
  if (interactive_) {
    idle_ = true;
    StartReading(source_);
    return;
  }
  Schedule(0);
}

void TRunScript::StartReading(const std::string& pipe) {
  // The pipe is read on a thread of its own; each line goes to the main thread's loop.
  std::weak_ptr<TRunScript> weak = shared_from_this();
  std::thread([weak, pipe] {
    std::ifstream in(pipe, std::ios::binary);
    std::string line;
    int number = 0;
    auto deliver = [weak](std::function<void(TRunScript&)> f) {
      QMetaObject::invokeMethod(qApp, [weak, f] {
        if (auto self = weak.lock()) f(*self);
      }, Qt::QueuedConnection);
    };
    while (std::getline(in, line)) {
      ++number;
      deliver([line, number](TRunScript& self) {
        if (!self.running_) return;
        Step step;
        std::string problem;
        if (!ParseLine(line, number, step, problem)) {
          // Answered at once; the steps before it are done, since the walker waits for each answer.
          self.Answer("fail\t" + problem);
          return;
        }
        if (step.Words.empty()) return;
        self.steps_.push_back(std::move(step));
        if (self.idle_) {
          self.idle_ = false;
          self.Schedule(0);
        }
      });
    }
    deliver([](TRunScript& self) {
      self.pipeEnded_ = true;
      if (self.idle_) {
        self.idle_ = false;
        self.Schedule(0);
      }
    });
  }).detach();
}

std::string TRunScript::BoxLines() {
  const std::vector<TDialogRecord> records = TDialogService::Instance().Records();
  std::string out;
  for (std::size_t i = boxesSeen_; i < records.size(); ++i) {
    const TDialogRecord& r = records[i];
    std::string answer;
    if (r.Kind == "MessageBox") {
      static const std::pair<int, const char*> names[] = {{IDOK, "OK"},       {IDCANCEL, "Cancel"}, {IDYES, "Yes"},
                                                          {IDNO, "No"},       {IDABORT, "Abort"},   {IDRETRY, "Retry"},
                                                          {IDIGNORE, "Ignore"}};
      answer = std::to_string(r.Result);
      for (const auto& [id, n] : names)
        if (id == r.Result) answer = n;
    } else {
      answer = r.Result ? "accepted" : "cancelled";
    }
    out += "box\t" + Field(r.Kind) + "\t" + Field(r.Caption) + "\t" + Field(r.Text) + "\t" + answer + "\n";
  }
  boxesSeen_ = records.size();
  return out;
}

void TRunScript::Answer(const std::string& result) {
  std::string text = BoxLines() + listing_ + result + "\n";
  listing_.clear();
  answered_ = next_;
  const int fd = ::open(answersFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void TRunScript::CheckBoxes(const Step* step) {
  // Every box since the last look is held against the boxes the script expects.
  const std::vector<TDialogRecord> records = TDialogService::Instance().Records();
  for (; boxesChecked_ < records.size(); ++boxesChecked_) {
    if (expectedBoxes_.empty()) continue;
    const TDialogRecord& r = records[boxesChecked_];
    const std::string wanted = expectedBoxes_.front();
    expectedBoxes_.erase(expectedBoxes_.begin());
    if (r.Text.find(wanted) != std::string::npos || r.Caption.find(wanted) != std::string::npos) continue;
    ++boxesChecked_;
    if (step) Fail(*step, "the box \"" + r.Caption + ": " + r.Text + "\" appeared, not the one with \"" + wanted + "\"");
    return;
  }
}

void TRunScript::Stop() {
  running_ = false;
  SetRunScriptActive(false);
}

void TRunScript::Schedule(int delayMs) {
  auto self = shared_from_this();
  QTimer::singleShot(delayMs, qApp, [self] { self->RunNext(); });
}

void TRunScript::RunNext() {
  if (!running_) return;
  // A step is still under way: wait for it, unless it holds a modal form open for the next ones.
  if (acting_ > 0 && !ModalOpen()) {
    Schedule(10);
    return;
  }
  if (next_ > 0) {
    CheckBoxes(&steps_[next_ - 1]);
    if (!running_) return;
    if (interactive_ && answered_ < next_) Answer("ok");
  }
  if (next_ >= steps_.size()) {
    if (interactive_ && !pipeEnded_) {
      idle_ = true;
      return;
    }
    Finish({});
    return;
  }
  const Step step = steps_[next_++];
  bool scheduled = false;
  if (Verbs().at(step.Words[0]).action) {
    Schedule(0);
    scheduled = true;
  }
  auto self = shared_from_this();  // a step may end the program
  ++acting_;
  std::optional<std::string> failure = Perform(step, scheduled);
  --acting_;
  if (!running_) return;
  if (failure) {
    Fail(step, *failure);
    if (interactive_ && !scheduled) Schedule(0);
    return;
  }
  if (!scheduled) Schedule(0);
}

std::optional<std::string> TRunScript::Perform(const Step& step, bool& scheduled) {
  const std::string& verb = step.Words[0];
  const std::vector<std::string>& w = step.Words;
  Target target;
  if (verb == "click" || verb == "select" || verb == "text" || verb == "key") {
    if (auto e = Resolve(w[1], false, target)) return e;
    if (auto e = BehindModal(target.form)) return e;
    if (verb == "click") return Click(target.component);
    if (verb == "select") return Select(target.component, w[2]);
    if (verb == "text") return SetText(target.component, w[2]);
    return PressKey(target.component, w[2]);
  }
  if (verb == "press" || verb == "move" || verb == "release" || verb == "dblclick" || verb == "rclick" ||
      verb == "wheel") {
    if (auto e = Resolve(w[1], false, target)) return e;
    if (auto e = BehindModal(target.form)) return e;
    return Mouse(target.component, w);
  }
  if (verb == "chord") return Chord(w[1], w[2]);
  if (verb == "choose") {
    if (auto e = Resolve(w[1], false, target)) return e;
    if (auto e = BehindModal(target.form)) return e;
    return Choose(target.component, w[2]);
  }
  if (verb == "box") {
    expectedBoxes_.push_back(w[1]);
    return std::nullopt;
  }
  if (verb == "where") {
    if (auto e = Resolve(w[1], false, target)) return e;
    std::string text;
    if (auto e = WhereListing(target.component, w.size() == 3 ? w[2] : std::string(), text)) return e;
    if (interactive_)
      listing_ = text;
    else
      std::fprintf(stderr, "%s", text.c_str());
    return std::nullopt;
  }
  if (verb == "list" || verb == "state" || verb == "focus") {
    const std::string text = verb == "list"    ? Listing()
                             : verb == "state" ? StateListing(w.size() == 2 && w[1] == "all")
                                               : FocusListing();
    if (interactive_)
      listing_ = text;
    else
      std::fprintf(stderr, "%s", text.c_str());
    return std::nullopt;
  }
  if (verb == "close" || verb == "png") {
    TForm* form = Application->MainForm();
    const bool named = (verb == "close" && w.size() == 2) || (verb == "png" && w.size() == 3);
    if (named) {
      form = FindForm(w[1]);
      if (!form) return "there is no form " + w[1];
    }
    if (!form) return std::string("there is no main form");
    if (verb == "close") {
      // A person closes a window from its title bar or with Alt+F4: it is the active window
      // first, and on closing hands the activation on. Behind a modal window neither can be
      // reached.
      if (form->Showing())
        if (auto e = BehindModal(form)) return e;
      if (named && form->Showing()) Activate(form);
      form->Close();
      return std::nullopt;
    }
    const std::string& file = w.back();
    if (!form->SaveToPng(file)) return "cannot write " + file;
    return std::nullopt;
  }
  if (verb == "place") {
    TForm* form = FindForm(w[1]);
    if (!form) return "there is no form " + w[1];
    if (form->Showing())
      if (auto e = BehindModal(form)) return e;
    return Place(form, {w[2], w[3], w[4], w[5]});
  }
  if (verb == "answer") {
    auto id = AnswerId(w[1]);
    if (!id) return "unknown answer " + w[1];
    TDialogAnswer answer{*id};
    if (w.size() == 3) {
      if (auto colour = ColourOf(w[2])) answer.Color = *colour;
      else answer.FileName = w[2];
    }
    TDialogService::Instance().PushAnswer(answer);
    return std::nullopt;
  }
  if (verb == "wait") {
    long long ms = 0;
    if (!ParseNumber(w[1], ms) || ms < 0) return "not a number of milliseconds: " + w[1];
    Schedule(static_cast<int>(ms));
    scheduled = true;
    return std::nullopt;
  }
  // expect, waitfor, waitmatch
  if (auto e = Resolve(w[1], true, target)) return e;
  std::string error;
  if (!ValueOf(target.component, target.property, error)) return error;
  std::optional<std::regex> pattern;
  if (verb == "waitmatch") {
    try {
      pattern.emplace(w[2], std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      return "not a regular expression: " + w[2];
    }
  }
  // The form may go away while waiting: the component is looked up again each time.
  auto check = [name = w[1], wanted = w[2], pattern]() -> std::optional<std::string> {
    Target now;
    if (auto e = Resolve(name, true, now)) return e;
    std::string e;
    std::optional<std::string> value = ValueOf(now.component, now.property, e);
    if (!value) return e;
    if (pattern) {
      if (!std::regex_match(*value, *pattern)) return "shows \"" + *value + "\", which does not match \"" + wanted + "\"";
    } else if (*value != wanted) {
      return "shows \"" + *value + "\", not \"" + wanted + "\"";
    }
    return std::nullopt;
  };
  if (verb == "expect") return check();
  long long timeout = 5000;
  if (w.size() == 4 && (!ParseNumber(w[3], timeout) || timeout < 0)) return "not a number of milliseconds: " + w[3];
  scheduled = true;
  PollUntil(step, check, NowMs() + timeout);
  return std::nullopt;
}

void TRunScript::PollUntil(const Step& step, std::function<std::optional<std::string>()> check,
                           std::int64_t deadlineMs) {
  if (!running_) return;
  std::optional<std::string> failure = check();
  if (!failure) {
    Schedule(0);
    return;
  }
  if (NowMs() >= deadlineMs) {
    Fail(step, *failure + " after waiting");
    if (interactive_) Schedule(0);
    return;
  }
  auto self = shared_from_this();
  QTimer::singleShot(10, qApp, [self, step, check, deadlineMs] { self->PollUntil(step, check, deadlineMs); });
}

void TRunScript::Fail(const Step& step, const std::string& reason) {
  if (interactive_) {
    // The walker decides what a failure means; the program runs on.
    if (answered_ < next_) Answer("fail\t" + Field(reason));
    return;
  }
  Finish("run script " + source_ + ":" + std::to_string(step.Line) + ": " + step.Text + ": " + reason);
}

void TRunScript::Finish(const std::string& failure) {
  if (!running_) return;
  running_ = false;
  auto finished = finished_;
  if (finished) finished(failure);
}
