// Message boxes and the standard dialogs, all through one service that a test or an unattended
// run can answer and record.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/WinUser.h"

class TForm;

// One message box or dialog as it was shown (or answered without showing).
struct TDialogRecord {
  std::string Kind;     // "MessageBox", "OpenDialog", "SaveDialog", "FontDialog", "ColorDialog"
  std::string Text;     // message text, or the dialog's title; a colour dialog's colour (#RRGGBB)
  std::string Caption;  // caption as shown
  UINT Flags = 0;       // MB_ buttons, icon and default button of a message box
  int Result = 0;       // ID of the answer; for dialogs 1 accepted, 0 cancelled
  std::string FileName;  // the file chosen in a file dialog
};

// The answer to a scripted dialog.
struct TDialogAnswer {
  TDialogAnswer() = default;
  TDialogAnswer(int result) : Result(result) {}  // NOLINT: an answer is often just a button
  int Result = IDOK;  // message box: IDOK, IDYES...; dialogs: nonzero accepts
  std::string FileName;
  TColor Color = clBlack;
  std::string FontName;
  int FontSize = 0;
};

// Shows, answers and records every message box and dialog. Scripted (the default with the
// offscreen platform, or when QOR_UNATTENDED is set to 1, or while a run script drives the
// program): nothing is shown; each box takes the next queued answer, or the handler's, or its
// default button (cancel for dialogs).
//
// QOR_DIALOG_LOG=<file>: every box and dialog appends one line to the file: kind, caption, text
// and answer, separated by tabs (a tab, line end or backslash inside is written \t, \n, \r,
// \\). A message box's answer is OK, Cancel, Abort, Retry, Ignore, Yes or No; a dialog's is
// "accepted" (followed by the file chosen in a file dialog) or "cancelled".
// QOR_UNATTENDED=1: each box is also written to stderr, and a form shown modal with nothing to
// fill it in (no modal handler, no run script) is cancelled at once.
class QOR_PLATFORM_API TDialogService {
 public:
  static TDialogService& Instance();

  bool Scripted() const;
  void SetScripted(bool scripted);
  // Queues the answer to the next box or dialog; an answer with a file name goes to the next
  // file dialog alone (the boxes before it take the answers after it, or their default).
  void PushAnswer(const TDialogAnswer& answer);
  // Decides answers when no queued answer is left (may be null).
  void SetAnswerHandler(std::function<std::optional<TDialogAnswer>(const TDialogRecord&)> handler);
  // Called (on the main thread, from within the modal loop) when a form is shown modal.
  void SetModalHandler(std::function<void(TForm*)> handler);
  std::vector<TDialogRecord> Records() const;
  std::optional<TDialogRecord> LastRecord() const;
  void ClearRecords();
  // Forgets answers, handlers and records.
  void Reset();

  // Shows or answers one box; any thread may call it. Returns the answer.
  TDialogAnswer Run(TDialogRecord record, HWND owner, const TDialogAnswer& defaultAnswer,
                    const std::function<TDialogAnswer()>& showInteractive);
  void ModalShown(TForm* form);

 private:
  TDialogService();
  mutable std::mutex mutex_;
  std::optional<bool> scripted_;
  std::deque<TDialogAnswer> answers_;
  std::function<std::optional<TDialogAnswer>(const TDialogRecord&)> handler_;
  std::function<void(TForm*)> modalHandler_;
  std::vector<TDialogRecord> records_;
};

// The default answer of a message box of the given type (its default button).
QOR_PLATFORM_API int DefaultMessageBoxResult(UINT type);

// A message box asked for by any thread, a worker's report above all: queued to the main thread
// and shown (or answered and recorded by the dialog service) from its message loop. The caller
// never waits for it; onAnswer, when given, gets the answer on the main thread. An owner window
// that is gone by then leaves the box without owner. False when there is no application.
QOR_PLATFORM_API bool PostMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                                     std::function<void(int answer)> onAnswer = {});

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = Set<TMsgDlgBtn>;
// A message box with the application's title; returns mrOk, mrYes...
QOR_PLATFORM_API int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
QOR_PLATFORM_API void ShowMessage(const std::string& text);

// The language of the dialogs ("ru", "en", ...), set when a program chooses its interface
// language and each time it switches it: Qt's own texts in the file dialogs and message boxes
// come from its catalogue qtbase_<language> in Qt's translations folder, and the layer's own
// texts (the file dialogs' captions, the question before a file is replaced) follow them. English,
// or a language whose catalogue is not installed, shows them in English. Main thread.
QOR_PLATFORM_API void SetDialogLanguage(const std::string& language);

// File dialogs. Filter: "Text files (*.txt)|*.txt|All files|*.*".
enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofAllowMultiSelect, ofPathMustExist,
                   ofFileMustExist, ofCreatePrompt, ofNoReadOnlyReturn, ofEnableSizing };
using TOpenOptions = Set<TOpenOption>;

class QOR_PLATFORM_API TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  std::string FileName() const { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }
  std::string Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  std::string InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  std::string DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  std::string Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }
  // For a program that writes a save dialog's choice under a name of its own making (an extension
  // added): the question before a file is replaced asks about that file, once, after the dialog.
  void SetWrittenName(std::function<std::string(const std::string&)> name) { writtenName_ = std::move(name); }
  // Asks for a file; true with FileName set when one was chosen.
  virtual bool Execute();

 protected:
  bool Run(bool save);
  std::string fileName_, filter_, initialDir_, defaultExt_, title_;
  int filterIndex_ = 1;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  std::function<std::string(const std::string&)> writtenName_;
};

class QOR_PLATFORM_API TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool Execute() override;
};

class QOR_PLATFORM_API TFontDialog : public TComponent {
 public:
  explicit TFontDialog(TComponent* AOwner) : TComponent(AOwner) {}
  TFont* Font() { return &font_; }
  bool Execute();

 private:
  TFont font_;
};

class QOR_PLATFORM_API TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  bool Execute();

 private:
  TColor color_ = clBlack;
};
