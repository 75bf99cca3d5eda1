#include "platform/vcl/RunScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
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
      {"expect", {2, 2, false}}, {"png", {1, 2, false}},
      {"place", {5, 5, false}},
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
  if (parts.size() < 2 || parts.size() > (withProperty ? 3u : 2u))
    return withProperty ? "a control is named Form.Component or Form.Component.Property"
                        : "a control is named Form.Component";
  target.form = FindForm(parts[0]);
  if (!target.form) return "there is no form " + parts[0];
  // The form itself goes by its own name (Form.Form: its caption, its state).
  target.component = SameText(parts[1], target.form->Name()) ? target.form : target.form->FindComponent(parts[1]);
  if (!target.component) return "the form " + parts[0] + " has no component " + parts[1];
  if (parts.size() == 3) target.property = parts[2];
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
  if (!dynamic_cast<TEdit*>(c) && !dynamic_cast<TMemo*>(c) && !dynamic_cast<TComboBox*>(c))
    return c->Name() + " takes no text";
  static_cast<TControl*>(c)->SetText(text);
  return std::nullopt;
}

struct KeyName {
  const char* name;
  Qt::Key key;
  const char* text;
};

std::optional<std::string> PressKey(TComponent* c, const std::string& name) {
  static const KeyName keys[] = {
      {"Enter", Qt::Key_Return, "\r"},   {"Esc", Qt::Key_Escape, "\x1b"}, {"Tab", Qt::Key_Tab, "\t"},
      {"Space", Qt::Key_Space, " "},     {"Back", Qt::Key_Backspace, "\b"}, {"Delete", Qt::Key_Delete, ""},
      {"Insert", Qt::Key_Insert, ""},    {"Up", Qt::Key_Up, ""},           {"Down", Qt::Key_Down, ""},
      {"Left", Qt::Key_Left, ""},        {"Right", Qt::Key_Right, ""},     {"Home", Qt::Key_Home, ""},
      {"End", Qt::Key_End, ""},          {"PageUp", Qt::Key_PageUp, ""},   {"PageDown", Qt::Key_PageDown, ""},
  };
  if (auto reason = Reachable(c)) return reason;
  auto* control = dynamic_cast<TControl*>(c);
  if (!control || !control->Widget()) return c->Name() + " takes no keys";
  int key = 0;
  QString text;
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

std::shared_ptr<TRunScript> TRunScript::Parse(const std::string& text, const std::string& source, std::string& error) {
  std::shared_ptr<TRunScript> script(new TRunScript);
  script->source_ = source;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Step step;
    step.Line = number;
    step.Text = line;
    if (!SplitWords(line, step.Words)) {
      error = "run script " + source + ":" + std::to_string(number) + ": " + line + ": a quote is not closed";
      return nullptr;
    }
    if (step.Words.empty() || step.Words[0][0] == '#') continue;
    step.Words[0] = Lower(step.Words[0]);
    auto verb = Verbs().find(step.Words[0]);
    std::string problem;
    if (verb == Verbs().end()) {
      problem = "unknown step " + step.Words[0];
    } else {
      const std::size_t args = step.Words.size() - 1;
      if (args < verb->second.minArgs || args > verb->second.maxArgs) problem = "wrong number of words";
    }
    if (!problem.empty()) {
      error = "run script " + source + ":" + std::to_string(number) + ": " + line + ": " + problem;
      return nullptr;
    }
    script->steps_.push_back(std::move(step));
  }
  return script;
}

std::shared_ptr<TRunScript> TRunScript::FromEnvironment() {
  const char* file = std::getenv("QOR_RUN_SCRIPT");
  if (!file || !*file) return nullptr;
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
  Schedule(0);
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
  if (next_ >= steps_.size()) {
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
    if (verb == "click") return Click(target.component);
    if (verb == "select") return Select(target.component, w[2]);
    if (verb == "text") return SetText(target.component, w[2]);
    return PressKey(target.component, w[2]);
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
    return Place(form, {w[2], w[3], w[4], w[5]});
  }
  if (verb == "answer") {
    auto id = AnswerId(w[1]);
    if (!id) return "unknown answer " + w[1];
    TDialogAnswer answer{*id};
    if (w.size() == 3) answer.FileName = w[2];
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
  // expect, waitfor
  if (auto e = Resolve(w[1], true, target)) return e;
  std::string error;
  if (!ValueOf(target.component, target.property, error)) return error;
  // The form may go away while waiting: the component is looked up again each time.
  auto check = [name = w[1], wanted = w[2]]() -> std::optional<std::string> {
    Target now;
    if (auto e = Resolve(name, true, now)) return e;
    std::string e;
    std::optional<std::string> value = ValueOf(now.component, now.property, e);
    if (!value) return e;
    if (*value != wanted) return "shows \"" + *value + "\", not \"" + wanted + "\"";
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
    return;
  }
  auto self = shared_from_this();
  QTimer::singleShot(10, qApp, [self, step, check, deadlineMs] { self->PollUntil(step, check, deadlineMs); });
}

void TRunScript::Fail(const Step& step, const std::string& reason) {
  Finish("run script " + source_ + ":" + std::to_string(step.Line) + ": " + step.Text + ": " + reason);
}

void TRunScript::Finish(const std::string& failure) {
  if (!running_) return;
  running_ = false;
  auto finished = finished_;
  if (finished) finished(failure);
}
