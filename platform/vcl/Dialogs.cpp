/*
 * Runs message boxes and the file, font and colour dialogs, either on screen through Qt or
 * answered by code in scripted runs. Each dialog fills in a record and hands it to the service's
 * Run with a default answer and a callback that shows the Qt dialog; Run picks the source of the
 * answer, records the outcome and reports it. The dialog classes then copy an accepted answer into
 * their own fields, and leave their main value alone after a cancel. The service's queue, handlers
 * and records are shared between threads under one mutex, which is released while a handler or a
 * dialog runs.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/vcl/Forms.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/VclPrivate.h"
#include "platform/win32/WinString.h"

using namespace vcl::detail;

TDialogService& TDialogService::Instance() {
  // A local static is constructed once, on first use, even when several threads arrive together.
  static TDialogService service;
  return service;
}

TDialogService::TDialogService() = default;

// Decides whether boxes are answered without being shown. A value given to SetScripted wins, then
// a non-empty QOR_UNATTENDED, then the Qt platform. QOR_UNATTENDED=0 therefore gives false even on
// the offscreen platform, since the platform is not looked at after it.
bool TDialogService::Scripted() const {
  {
    // The lock ends with this block. Run calls this method before taking the mutex itself, so the
    // two locks do not nest.
    std::lock_guard lock(mutex_);
    if (scripted_) return *scripted_;
  }
  if (const char* u = std::getenv("QOR_UNATTENDED"); u && *u) return std::string(u) != "0";
  if (const char* p = std::getenv("QT_QPA_PLATFORM"); p) {
    std::string s(p);
    // Compares only the start, because Qt allows options after the platform name, as in
    // "offscreen:key=value".
    return s.rfind("offscreen", 0) == 0 || s.rfind("minimal", 0) == 0;
  }
  return false;
}

// Overrides the environment in both directions until Reset.
void TDialogService::SetScripted(bool scripted) {
  std::lock_guard lock(mutex_);
  scripted_ = scripted;
}

// Queued answers are used once each and go before the answer handler. They are taken in order,
// except that Run skips those with a file name when the box is not a file dialog.
void TDialogService::PushAnswer(const TDialogAnswer& answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

// The handler is asked only when no queued answer fits. Returning nullopt leaves the default
// answer of the box in force.
void TDialogService::SetAnswerHandler(std::function<std::optional<TDialogAnswer>(const TDialogRecord&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void TDialogService::SetModalHandler(std::function<void(TForm*)> handler) {
  std::lock_guard lock(mutex_);
  modalHandler_ = std::move(handler);
}

std::vector<TDialogRecord> TDialogService::Records() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can go through it without the lock while other threads add
  // records.
  return records_;
}

std::optional<TDialogRecord> TDialogService::LastRecord() const {
  std::lock_guard lock(mutex_);
  if (records_.empty()) return std::nullopt;
  return records_.back();
}

void TDialogService::ClearRecords() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

// Also drops the SetScripted override, so the environment decides again.
void TDialogService::Reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  handler_ = nullptr;
  modalHandler_ = nullptr;
  records_.clear();
  scripted_.reset();
}

namespace {
// Narrower than Scripted: only the environment variable counts. A run made scripted by SetScripted
// or by the offscreen platform does not write its boxes to stderr.
bool Unattended() {
  const char* u = std::getenv("QOR_UNATTENDED");
  return u && *u && std::string(u) != "0";
}

// Puts a result into words for the log. Only a message box holds a button id in Result; for the
// other kinds zero means cancelled and any other value accepted.
std::string AnswerName(const TDialogRecord& record) {
  if (record.Kind == "MessageBox") {
    switch (record.Result) {
      case IDOK: return "OK";
      case IDCANCEL: return "Cancel";
      case IDABORT: return "Abort";
      case IDRETRY: return "Retry";
      case IDIGNORE: return "Ignore";
      case IDYES: return "Yes";
      case IDNO: return "No";
      default: return std::to_string(record.Result);
    }
  }
  if (!record.Result) return "cancelled";
  return record.FileName.empty() ? "accepted" : "accepted " + record.FileName;
}

// One field of a dialog-log line: tabs, line ends and backslashes written as \t, \n, \r, \\.
std::string Field(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes a box to the dialog log (QOR_DIALOG_LOG) and, in unattended runs, to stderr.
void Report(const TDialogRecord& record) {
  const std::string answer = AnswerName(record);
  if (const char* log = std::getenv("QOR_DIALOG_LOG"); log && *log) {
    // Four fields separated by tabs: kind, caption, text, answer. The escaping in Field keeps a
    // text of several lines on one log line.
    const std::string line =
        record.Kind + "\t" + Field(record.Caption) + "\t" + Field(record.Text) + "\t" + Field(answer) + "\n";
    // Opened for appending and closed again for each box, so earlier lines are kept and each is on
    // file before Run returns. A log that cannot be opened is passed over without stopping the
    // dialog.
    if (FILE* f = std::fopen(log, "a")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  if (Unattended()) {
    std::fprintf(stderr, "%s: %s \"%s\": %s -> %s\n", ProgramName().c_str(), record.Kind.c_str(),
                 record.Caption.c_str(), record.Text.c_str(), answer.c_str());
  }
}
}  // namespace

// Takes the answer from the first source that applies. In a scripted run that is a queued answer,
// then the handler, then defaultAnswer; otherwise it is showInteractive, run on the main thread.
// The callback has finished by the time this returns, so callers may capture their locals by
// reference.
TDialogAnswer TDialogService::Run(TDialogRecord record, HWND, const TDialogAnswer& defaultAnswer,
                                  const std::function<TDialogAnswer()>& showInteractive) {
  TDialogAnswer answer = defaultAnswer;
  if (Scripted()) {
    std::function<std::optional<TDialogAnswer>(const TDialogRecord&)> handler;
    bool queued = false;
    {
      std::lock_guard lock(mutex_);
      // An answer with a file is kept for a file dialog: a box before it passes it by.
      const bool fileDialog = record.Kind == "OpenDialog" || record.Kind == "SaveDialog";
      // Takes the first answer that fits, not always the front one. With "a.txt" and then IDYES
      // queued, a message box takes IDYES and the file name stays for the next file dialog.
      const auto next = std::find_if(answers_.begin(), answers_.end(),
                                     [&](const TDialogAnswer& a) { return fileDialog || a.FileName.empty(); });
      if (next != answers_.end()) {
        answer = *next;
        answers_.erase(next);
        queued = true;
        // A dialog is accepted by any nonzero answer: a Cancel queued for one cancels it.
        if (record.Kind != "MessageBox" && answer.Result == IDCANCEL) answer.Result = 0;
      } else {
        // Copied here and called after the lock is released, so the handler can itself use the
        // service, for example to queue an answer.
        handler = handler_;
      }
    }
    // The handler sees the record before its Result is filled in.
    if (!queued && handler) {
      if (auto a = handler(record)) answer = *a;
    }
  } else if (IsMainThread()) {
    // Called directly, since a blocking queued call to the caller's own thread would deadlock. On
    // another thread with no Qt application there is nowhere to show the dialog, and the default
    // answer stands.
    answer = showInteractive();
  } else if (QCoreApplication::instance()) {
    // Widgets live on the main thread: the calling thread waits for the answer there.
    QMetaObject::invokeMethod(qApp, [&] { answer = showInteractive(); }, Qt::BlockingQueuedConnection);
  }
  record.Result = answer.Result;
  if (!answer.FileName.empty()) record.FileName = answer.FileName;
  // Locked again only now, so a box opened while this one was up could finish its own Run. Records
  // thus stand in the order the boxes were answered, and reporting under the lock keeps the log in
  // that same order.
  std::lock_guard lock(mutex_);
  records_.push_back(record);
  Report(record);
  return answer;
}

// Lets code act on a form that has been shown modal. Without a handler the form is cancelled only
// in an unattended run with no run script active, as it would otherwise wait for input for good.
void TDialogService::ModalShown(TForm* form) {
  std::function<void(TForm*)> handler;
  {
    std::lock_guard lock(mutex_);
    // Copied out for the same reason as the answer handler: it may open boxes or change the
    // service while it works on the form.
    handler = modalHandler_;
  }
  if (handler) {
    handler(form);
  } else if (Unattended() && !RunScriptActive()) {
    // Nobody is there to fill it in.
    std::fprintf(stderr, "%s: form \"%s\" shown modal: cancelled, the run is unattended\n", ProgramName().c_str(),
                 form->Caption().c_str());
    form->SetModalResult(mrCancel);
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
// The order matters: DefaultMessageBoxResult uses the default-button number in the flags as an
// index into this list.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// IDNO has no case of its own and is covered by the default.
QMessageBox::StandardButton QtButton(int id) {
  switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    default: return QMessageBox::No;
  }
}

// Gives the top-level window holding the owner's widget. A handle that belongs to no control, null
// included, falls back to the active window.
QWidget* OwnerWidget(HWND owner) {
  if (TWinControl* c = TWinControl::FindControl(owner)) return c->Widget() ? c->Widget()->window() : nullptr;
  return QApplication::activeWindow();
}
}  // namespace

// The result a scripted box gets when nothing else answers it, and the button Enter presses on
// screen. MB_YESNO | MB_DEFBUTTON2 gives index 1 and so IDNO; an index past the last button falls
// back to the first.
int DefaultMessageBoxResult(UINT type) {
  std::vector<int> buttons = ButtonsOf(type);
  std::size_t def = (type >> 8) & 0xF;
  return def < buttons.size() ? buttons[def] : buttons.front();
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  EnsureApplication();
  TDialogRecord rec;
  rec.Kind = "MessageBox";
  rec.Text = text ? text : "";
  rec.Caption = caption ? caption : "Error";
  rec.Flags = type;
  TDialogAnswer def{DefaultMessageBoxResult(type)};
  TDialogAnswer a = TDialogService::Instance().Run(rec, owner, def, [&] {
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(Q(rec.Caption));
    box.setText(Q(rec.Text));
    switch (type & 0xF0) {
      case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    std::vector<int> ids = ButtonsOf(type);
    QMessageBox::StandardButtons buttons;
    for (int id : ids) buttons |= QtButton(id);
    box.setStandardButtons(buttons);
    box.setDefaultButton(QtButton(DefaultMessageBoxResult(type)));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Qt reports a button object, so it is matched back to the Windows id whose standard button it
    // is.
    for (int id : ids)
      if (clicked && box.button(QtButton(id)) == clicked) return TDialogAnswer{id};
    // Closed without a button: Cancel where there is one, else the only button.
    for (int id : ids)
      if (id == IDCANCEL) return TDialogAnswer{IDCANCEL};
    return TDialogAnswer{ids.size() == 1 ? ids.front() : IDCANCEL};
  });
  return a.Result;
}

// Asks without making the caller wait: the box opens when the posted call runs, and onAnswer, if
// set, then gets the button id. The closure holds its own copies of the texts, as the caller's
// strings may be gone by then.
bool PostMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                    std::function<void(int)> onAnswer) {
  return PostMainThreadCall([owner, text, caption, type, onAnswer = std::move(onAnswer)] {
    // Checked when the box opens, not when it is posted, because the owner window may have been
    // closed in between.
    HWND shownOwner = IsWindow(owner) ? owner : nullptr;
    int answer = MessageBox(shownOwner, text.c_str(), caption.c_str(), type);
    if (onAnswer) onAnswer(answer);
  });
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::string t = text ? win32::Utf16ToUtf8(win32::WideString(text)) : std::string();
  // A null caption is passed on as null so that MessageBox puts in its own default; an empty
  // string would give an empty title.
  if (!caption) return MessageBox(owner, t.c_str(), nullptr, type);
  std::string c = win32::Utf16ToUtf8(win32::WideString(caption));
  return MessageBox(owner, t.c_str(), c.c_str(), type);
}

// Fits a set of buttons to one of the fixed Windows combinations, the first match winning, and
// returns the id of the button chosen. Yes, No and Cancel together give MB_YESNOCANCEL; a set that
// matches no branch gets a single OK.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  UINT flags = MB_OK;
  if (buttons.Contains(mbYes) && buttons.Contains(mbNo))
    flags = buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (buttons.Contains(mbAbort) || buttons.Contains(mbIgnore))
    flags = MB_ABORTRETRYIGNORE;
  else if (buttons.Contains(mbRetry))
    flags = MB_RETRYCANCEL;
  else if (buttons.Contains(mbOK) && buttons.Contains(mbCancel))
    flags = MB_OKCANCEL;
  std::string caption;
  switch (type) {
    case mtWarning: flags |= MB_ICONWARNING; caption = "Warning"; break;
    case mtError: flags |= MB_ICONERROR; caption = "Error"; break;
    case mtInformation: flags |= MB_ICONINFORMATION; caption = "Information"; break;
    case mtConfirmation: flags |= MB_ICONQUESTION; caption = "Confirm"; break;
    default: caption = Application ? Application->Title() : std::string(); break;
  }
  TForm* f = Screen ? Screen->ActiveForm() : nullptr;
  return MessageBox(f ? f->Handle() : nullptr, text.c_str(), caption.c_str(), flags);
}

void ShowMessage(const std::string& text) {
  TForm* f = Screen ? Screen->ActiveForm() : nullptr;
  std::string caption = Application ? Application->Title() : std::string();
  MessageBox(f ? f->Handle() : nullptr, text.c_str(), caption.c_str(), MB_OK);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Qt's catalogue in use and its language (empty: English).
QPointer<QTranslator>& InstalledCatalogue() {
  // The translator is a child of the Qt application and is deleted with it. QPointer then turns
  // null, so SetDialogLanguage does not touch a dead object.
  static QPointer<QTranslator> catalogue;
  return catalogue;
}
std::string& DialogLanguage() {
  static std::string language;
  return language;
}

// The layer's own texts, in the words of Qt's catalogue where it has them.
struct LayerText {
  const char* english;
  const char* russian;
};
constexpr LayerText kSaveAsText{"Save As", "Сохранить как"};
constexpr LayerText kOpenText{"Open", "Открыть"};
constexpr LayerText kConfirmSaveAsText{"Confirm Save As", "Подтвердить сохранение в виде"};
constexpr LayerText kReplaceText{" already exists.\nDo you want to replace it?", " уже существует.\nЗаменить его?"};

// Only "ru" has texts here; with another catalogue loaded these few stay in English.
std::string Text(const LayerText& text) { return DialogLanguage() == "ru" ? text.russian : text.english; }
}  // namespace

// Switches Qt's own dialog texts and the layer's together. The old catalogue is removed first, and
// the language is set only once the new one is installed, so a failed load leaves both in English.
void SetDialogLanguage(const std::string& language) {
  EnsureApplication();
  if (!QCoreApplication::instance()) return;
  QPointer<QTranslator>& installed = InstalledCatalogue();
  if (installed && DialogLanguage() == language) return;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed.data();
  }
  DialogLanguage().clear();
  if (language.empty() || language == "en") return;
  // Without the catalogue the dialogs stay in English.
  auto* catalogue = new QTranslator(QCoreApplication::instance());
  if (!catalogue->load(Q("qtbase_" + language), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(catalogue)) {
    delete catalogue;
    return;
  }
  installed = catalogue;
  DialogLanguage() = language;
}

namespace {
// "Text (*.txt)|*.txt|All|*.*" -> "Text (*.txt) (*.txt);;All (*.*)" for Qt.
QStringList QtFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  // Walks the parts in pairs of description and patterns; a last part without a partner is
  // dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // Windows separates patterns by semicolons and Qt by spaces: "*.jpg;*.png" becomes "*.jpg
    // *.png".
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
  }
  return out;
}
}  // namespace

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

// Shared by the open and save dialogs. It gets a name from the service, completes its extension,
// asks about overwriting where the dialog has not, and stores the name last. A false return leaves
// fileName_ as it was.
bool TOpenDialog::Run(bool save) {
  EnsureApplication();
  TDialogRecord rec;
  rec.Kind = save ? "SaveDialog" : "OpenDialog";
  rec.Text = title_;
  rec.Caption = title_.empty() ? Text(save ? kSaveAsText : kOpenText) : title_;
  TDialogAnswer def{0};
  bool shown = false;  // the platform's own dialog asked the user (and any question with it)
  TDialogAnswer a = TDialogService::Instance().Run(rec, nullptr, def, [&] {
    shown = true;
    QStringList filters = QtFilters(filter_);
    QFileDialog dlg(QApplication::activeWindow(), Q(rec.Caption));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile
                         : options_.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!save && options_.Contains(ofAllowMultiSelect)) dlg.setFileMode(QFileDialog::ExistingFiles);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      // filterIndex_ counts from 1, so 2 selects filters[1]. Zero or a number past the end leaves
      // Qt's own choice.
      int idx = filterIndex_ - 1;
      if (idx >= 0 && idx < filters.size()) dlg.selectNameFilter(filters[idx]);
    }
    if (!initialDir_.empty()) dlg.setDirectory(Q(initialDir_));
    if (!fileName_.empty()) dlg.selectFile(Q(fileName_));
    if (!defaultExt_.empty()) dlg.setDefaultSuffix(Q(defaultExt_));
    // A name the program makes of the choice is asked about after the dialog.
    if (save && (!options_.Contains(ofOverwritePrompt) || writtenName_))
      dlg.setOption(QFileDialog::DontConfirmOverwrite);
    TDialogAnswer r{0};
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
      r.Result = 1;
      r.FileName = S(dlg.selectedFiles().front());
      // Turned back to counting from 1. A scripted answer does not come through here and leaves
      // filterIndex_ unchanged.
      int idx = filters.indexOf(dlg.selectedNameFilter());
      if (idx >= 0) filterIndex_ = idx + 1;
    }
    return r;
  });
  if (!a.Result) return false;
  // An accepting answer without a file name takes the name the dialog was preset with.
  std::string name = a.FileName.empty() ? fileName_ : a.FileName;
  if (name.empty()) return false;
  if (save && !defaultExt_.empty() && std::filesystem::path(name).extension().empty()) {
    // The extension may be given with or without its dot: "report" becomes "report.csv" for both
    // "csv" and ".csv".
    std::string ext = defaultExt_.front() == '.' ? defaultExt_.substr(1) : defaultExt_;
    name += "." + ext;
  }
  // An answer that names a file which exists gets the question the dialog asks; No leaves the
  // dialog cancelled. A program that writes the choice under a name of its own is asked about
  // the file it will write, whether the dialog was shown or not.
  if (save && (!shown || writtenName_) && options_.Contains(ofOverwritePrompt)) {
    const std::filesystem::path written(writtenName_ ? writtenName_(name) : name);
    std::error_code error;
    // The error_code form does not throw; a path that cannot be checked counts as not existing and
    // raises no question.
    if (std::filesystem::exists(written, error)) {
      const std::string text = written.filename().string() + Text(kReplaceText);
      const std::string caption = Text(kConfirmSaveAsText);
      // Goes through the service as a box of its own, recorded after the save dialog. No is the
      // default, so a scripted run with neither a queued answer nor a handler's answer does not
      // accept an existing file.
      if (MessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    }
  }
  fileName_ = name;
  return true;
}

bool TFontDialog::Execute() {
  EnsureApplication();
  TDialogRecord rec;
  rec.Kind = "FontDialog";
  rec.Caption = "Font";
  TDialogAnswer a = TDialogService::Instance().Run(rec, nullptr, TDialogAnswer{0}, [&] {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, font_.ToQFont(), QApplication::activeWindow());
    TDialogAnswer r{ok ? 1 : 0};
    if (ok) {
      r.FontName = S(f.family());
      r.FontSize = f.pointSize();
    }
    return r;
  });
  if (!a.Result) return false;
  // An answer may change just one of the two: an empty name or a size that is not positive keeps
  // the present value. Qt gives a point size of -1 for a font sized in pixels.
  if (!a.FontName.empty()) font_.SetName(a.FontName);
  if (a.FontSize > 0) font_.SetSize(a.FontSize);
  return true;
}

bool TColorDialog::Execute() {
  EnsureApplication();
  TDialogRecord rec;
  rec.Kind = "ColorDialog";
  rec.Caption = "Color";
  // The colour it opens with, as #RRGGBB.
  const auto rgb = static_cast<COLORREF>(ColorToRGB(color_));
  // Room for '#', six hex digits and the closing zero. Red 255, green 128, blue 0 gives "#FF8000".
  char shown[8];
  std::snprintf(shown, sizeof shown, "#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  rec.Text = shown;
  TDialogAnswer def{0};
  def.Color = color_;
  TDialogAnswer a = TDialogService::Instance().Run(rec, nullptr, def, [&] {
    QColor c = QColorDialog::getColor(ToQColor(color_), QApplication::activeWindow());
    // Qt returns an invalid colour when the user cancels.
    TDialogAnswer r{c.isValid() ? 1 : 0};
    if (c.isValid()) r.Color = FromQColor(c);
    return r;
  });
  if (!a.Result) return false;
  // Taken over unchecked, so an accepting answer from a script has to carry its colour.
  color_ = a.Color;
  return true;
}
