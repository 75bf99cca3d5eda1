// The application object, the screen and forms.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/WinUser.h"

class QEventLoop;
class TMainMenu;
class TForm;

struct TSizeConstraints {
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;  // 0: no limit
  int MaxHeight = 0;
};

// A top-level window. Children are placed in its client area (below the main menu).
class QOR_PLATFORM_API TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  void SetVisible(bool visible) override;

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const;
  // Minimising is asked of the window procedure first, as WM_SYSCOMMAND with SC_MINIMIZE (so
  // are the window manager's, Application->Minimize and a posted command): a procedure that does
  // not pass it on keeps the window as it is.
  void SetWindowState(TWindowState state);
  TSizeConstraints Constraints() const { return constraints_; }
  void SetConstraints(const TSizeConstraints& c);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);
  bool Active() const;
  // The canvas of the client area: painted in OnPaint; drawing outside it shows until the next
  // repaint. A device context from the canvas stays valid until the next paint.
  TCanvas* Canvas();

  // Closes the form: asks OnCloseQuery, then runs OnClose and does what its action says.
  // Closing the main form ends the application.
  void Close();
  bool CloseQuery();
  // Shows the form modal and returns its ModalResult once it is set (Close gives mrCancel).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return modalLoop_ != nullptr; }
  // Frees the form once the events being handled now are done.
  void Release();
  void BringToFront();
  // Saves a picture of the form (with its controls) as a PNG file; false on failure.
  bool SaveToPng(const std::string& path);
  // A new bitmap (the caller frees it) holding a picture of the client area with its controls.
  TBitmap* GetFormImage();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  QWidget* ClientWidget() const override;
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  // WM_SYSCOMMAND: SC_MINIMIZE minimises the window.
  void DefaultHandler(TMessage& message) override;
  void ApplyText(const std::string& text) override;
  std::string GetText() const override;
  void ApplyColor() override;

 private:
  void ApplyWindowFlags();
  void PlaceOnFirstShow();
  void LayoutClient();
  // Asks the window procedure for the tracking limits (WM_GETMINMAXINFO) and applies them.
  void QueryMinMaxInfo();
  int MenuHeight() const;
  bool FixedSize() const;
  QWidget* client_ = nullptr;
  std::unique_ptr<QImage> paintImage_;
  void EnsurePaintImage();
  bool painting_ = false;
  bool keepNext_ = false;
  // The window is being minimised after its procedure allowed it.
  bool minimising_ = false;
  // The default handling of the last minimise command was reached.
  bool minimiseAccepted_ = false;
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TSizeConstraints constraints_;
  bool keyPreview_ = false;
  bool placed_ = false;
  TMainMenu* menu_ = nullptr;
  TCanvas canvas_;
  TModalResult modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
};

using TCustomForm = TForm;

// The application: runs the message loop, owns the forms it creates.
class QOR_PLATFORM_API TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the Qt application when there is none yet.
  void Initialize();
  // The start of a program, from its main(): the application gets the program's name and
  // arguments (ParamStr; the window system's own options are taken out), SIGTERM, SIGINT and
  // SIGHUP become a close request to the main form (as a user closing the window), and a
  // registry store that is refused or cannot be read is reported on stderr in its own words.
  void Initialize(int argc, char** argv);
  std::string Title() const { return title_; }
  void SetTitle(const std::string& title);
  // Creates a form owned by the application; the first one becomes the main form. Further
  // arguments (the form's session and services) go to its constructor after the owner.
  template <class T, class... Args>
  void CreateForm(T*& reference, Args&&... args) {
    Initialize();
    reference = new T(this, std::forward<Args>(args)...);
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }
  // Shows the main form and runs the message loop until Terminate; returns the exit status.
  // With QOR_RUN_SCRIPT set, the run script (RunScript.h) starts once the main form shows.
  int Run();
  // Ends the message loop; the exit status is 0 unless PostQuitMessage or Terminate(code) set one.
  void Terminate();
  void Terminate(int exitCode);
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  // Closes the main form as a user closing its window would (ends the application when there is
  // none). A request made while one is still being handled is dropped.
  void RequestClose();
  // Whether SIGTERM, SIGINT or SIGHUP asked the program to close (from the first such request
  // on): nobody may be at the screen to read a box.
  bool CloseAskedBySignal() const { return closeAskedBySignal_; }
  // RequestClose for one of those signals.
  void RequestCloseOnSignal();
  // Handles the events waiting now and returns.
  void ProcessMessages();
  // Runs the message loop until the condition holds or the time in milliseconds has passed
  // (INFINITE: no limit); true when the condition holds.
  bool ProcessMessagesUntil(const std::function<bool()>& condition, DWORD timeoutMs = INFINITE);
  // A message box owned by the active form, captioned with the title when no caption is given.
  int MessageBox(const std::string& text, const std::string& caption = {}, UINT flags = MB_OK);
  // The long part of the hint of the control under the mouse.
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }
  std::string ExeName() const;
  void Minimize();
  void Restore();
  void BringToFront();

  // Called for an exception that escapes an event handler; without it, the exception's
  // message is shown in an error box.
  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  void HandleException(TObject* sender);
  void ShowException(const std::exception& e);

 private:
  friend class TForm;
  std::string title_;
  std::string hint_;
  TForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool showHint_ = true;
  bool terminated_ = false;
  bool closing_ = false;
  bool closeAskedBySignal_ = false;
  int exitCode_ = 0;
};

// The program's arguments as main() gave them to TApplication::Initialize: ParamStr(0) is the
// program, 1 to ParamCount() its own arguments.
QOR_PLATFORM_API int ParamCount();
QOR_PLATFORM_API std::string ParamStr(int index);

// The screen: its size, the forms and the cursor shown everywhere.
class QOR_PLATFORM_API TScreen {
 public:
  int Width() const;
  int Height() const;
  int FormCount() const;
  TForm* Forms(int index) const;
  TForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  TCursor Cursor() const { return cursor_; }
  // crDefault gives each control its own cursor back; any other cursor is shown everywhere.
  void SetCursor(TCursor cursor);
  int PixelsPerInch() const { return 96; }

 private:
  TCursor cursor_ = crDefault;
};

// Brings a form placed from kept values onto a screen: when none of it shows on
// any screen, it moves onto the nearest screen's work area, keeping its size
// where that fits (a larger side becomes the work area's); a form of which
// some part shows stays exactly where it is.
QOR_PLATFORM_API void BringOntoScreen(TForm* form);

extern QOR_PLATFORM_API TApplication* Application;
extern QOR_PLATFORM_API TScreen* Screen;
