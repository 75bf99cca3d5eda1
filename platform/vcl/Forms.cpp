/*
 * Implements forms, the application object and the screen object on top of Qt. A form wraps two
 * widgets, a top-level window and a client area below its menu bar; HandleEvent receives the
 * events of both and turns them into the form's own events, painting and close logic.
 * TApplication::Run shows the main form and runs the message loop until Terminate, after which it
 * frees the components it owns. Signals reach the same close path through a pipe, so handlers run
 * on the main thread. Forms register themselves in one shared list, which TScreen indexes and
 * Minimize and Restore walk.
 */
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/RunScript.h"
#include "platform/vcl/VclPrivate.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinReplace.h"

using namespace vcl::detail;

// Made during static initialisation, before there is a Qt application, so the constructors must
// not touch Qt. EnsureApplication, called from Initialize, provides that later.
TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

namespace {
// Forms in order of creation, each added at the end of its constructor and removed in its
// destructor. Being a function static, the list exists by its first use, whatever the order of
// static initialisation.
std::vector<TForm*>& AllForms() {
  static std::vector<TForm*> forms;
  return forms;
}

// Walks the control tree depth first, so a bar nested inside panels is found too. Bars without
// AutoHint keep their text.
void ShowHintOnBars(TWinControl* parent, const std::string& hint) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* bar = dynamic_cast<TStatusBar*>(c)) {
      if (bar->AutoHint()) bar->ShowHintText(hint);
    } else if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      ShowHintOnBars(wc, hint);
    }
  }
}
}  // namespace

namespace vcl::detail {
// Passes a control's long hint on to the application. An unchanged hint stops here, so moving the
// mouse within one control does not fire OnHint again. When the program has an OnHint handler it
// shows hints itself, and the status bars are left alone.
void HintChanged(TControl* control, const std::string& longHint) {
  if (!Application || !Application->ShowHint()) return;
  if (longHint == Application->Hint()) return;
  Application->SetHint(longHint);
  if (Application->OnHint) return;
  if (TForm* f = control ? control->GetParentForm() : nullptr) ShowHintOnBars(f, longHint);
}
}  // namespace vcl::detail

// ---------------------------------------------------------------------------------------------

void TForm::EnsurePaintImage() {
  // The image is at least 1 by 1, since a QImage without pixels cannot be painted on. After a
  // resize the old picture is copied to the top left of the new one, so drawing made outside
  // OnPaint survives: growing adds background colour, shrinking crops.
  QSize sz = client_->size().expandedTo(QSize(1, 1));
  if (paintImage_ && paintImage_->size() == sz) return;
  // The canvas must let go of the old image before it is replaced below, or it would keep pointing
  // at freed pixels.
  canvas_.Bind(nullptr);
  auto next = std::make_unique<QImage>(sz, QImage::Format_RGB32);
  next->fill(ToQColor(Color()));
  if (paintImage_) {
    QPainter p(next.get());
    p.drawImage(0, 0, *paintImage_);
  }
  paintImage_ = std::move(next);
}

// Binds again on each call, because a paint event leaves the canvas unbound and a resize may have
// replaced the image.
TCanvas* TForm::Canvas() {
  EnsurePaintImage();
  canvas_.Bind(paintImage_.get(), Handle());
  return &canvas_;
}

// The client widget is made before Attach and SetColor, since layout and ApplyColor work on
// client_. It fills its own background, which lets it have the form's colour independently of the
// menu bar.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  auto* top = new QWidget(nullptr, Qt::Window);
  client_ = new QWidget(top);
  client_->setAutoFillBackground(true);
  // A form hears the mouse moving over its client area without a button down (OnMouseMove).
  client_->setMouseTracking(true);
  top->resize(400, 300);
  Attach(top);
  WatchClient(client_);
  SetColor(clBtnFace);
  LayoutClient();
  // A form exists hidden until it is shown: one that was never shown is not visible.
  TControl::SetVisible(false);
  // Drawing outside OnPaint asks for a repaint and sets keepNext_, so that the coming paint event
  // shows the image as it is instead of clearing it and running OnPaint. Drawing inside OnPaint is
  // skipped here; otherwise each paint would request the next one without end.
  canvas_.OnDrawn = [this] {
    if (painting_ || !client_) return;
    keepNext_ = true;
    client_->update();
  };
  AllForms().push_back(this);
}

TForm::~TForm() {
  // The form leaves the shared list and mainForm_ first, so code run by the rest of the teardown
  // cannot find a half-destroyed form there.
  auto& forms = AllForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
  // Wakes a ShowModal still waiting on this form; it then finds the handle gone and returns
  // mrCancel without touching the object.
  if (modalLoop_) modalLoop_->quit();
  canvas_.OnDrawn = nullptr;
  canvas_.Bind(nullptr);
  // Owned components are freed while this is still a TForm; in the base destructor the overrides
  // of this class would no longer be reached.
  DestroyComponents();
}

QWidget* TForm::ClientWidget() const { return client_; }

int TForm::MenuHeight() const {
  // Counts the menu bar only while it is a child of this window; a bar moved to another form takes
  // no room here. The size hint is used because it is known before the bar has been laid out.
  if (!menu_ || !menu_->MenuBar() || menu_->MenuBar()->parentWidget() != Widget()) return 0;
  return menu_->MenuBar()->sizeHint().height();
}

void TForm::LayoutClient() {
  QWidget* w = Widget();
  if (!w || !client_) return;
  int mh = MenuHeight();
  if (mh) menu_->MenuBar()->setGeometry(0, 0, w->width(), mh);
  // The client area takes what the menu leaves: in a window 300 high with a 22 high bar it starts
  // at 22 and is 278 high. A window lower than its menu gives height 0, not a negative one.
  client_->setGeometry(0, mh, w->width(), std::max(0, w->height() - mh));
}

// Styles whose size the user cannot drag. bsNone and bsSizeToolWin are not among them, so those
// follow the constraints instead.
bool TForm::FixedSize() const {
  return borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
}

void TForm::SetBounds(int left, int top, int width, int height) {
  QWidget* w = Widget();
  if (!w) return;
  left = ClampPosition(left);
  top = ClampPosition(top);
  width = ClampExtent(width);
  height = ClampExtent(height);
  w->move(left, top);
  // The minimum is applied before the maximum, so the maximum wins if they conflict: with minimum
  // 500 and maximum 400, a width of 300 becomes 500 and then 400. A maximum of 0 means no limit.
  width = std::max(width, constraints_.MinWidth);
  height = std::max(height, constraints_.MinHeight);
  if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
  if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
  // A fixed form has equal minimum and maximum sizes, so a plain resize would be held at the old
  // size; setFixedSize moves both limits along with it.
  if (FixedSize())
    w->setFixedSize(std::max(0, width), std::max(0, height));
  else
    w->resize(std::max(0, width), std::max(0, height));
  LayoutClient();
}

int TForm::ClientWidth() const { return Width(); }
int TForm::ClientHeight() const { return std::max(0, Height() - MenuHeight()); }
void TForm::SetClientWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
// Adds the menu's height so that ClientHeight gives back the value set: 300 with a 22 high menu
// makes the window 322 high.
void TForm::SetClientHeight(int v) { SetBounds(Left(), Top(), Width(), ClampExtent(v) + MenuHeight()); }

void TForm::ApplyText(const std::string& text) {
  if (Widget()) Widget()->setWindowTitle(Q(text));
}

std::string TForm::GetText() const { return Widget() ? S(Widget()->windowTitle()) : std::string(); }

void TForm::ApplyColor() {
  TControl::ApplyColor();
  if (!client_) return;
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, ToQColor(Color()));
  client_->setPalette(pal);
  client_->setAutoFillBackground(true);
}

void TForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  if (!w) return;
  // Qt hides a window when its flags change, so the visibility is noted here and the window is
  // shown again at the end.
  bool wasVisible = w->isVisible();
  Qt::WindowFlags f = Qt::Window;
  switch (borderStyle_) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
      f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (borderIcons_.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (borderIcons_.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
      if (borderIcons_.Contains(biMaximize) && borderStyle_ == bsSizeable) f |= Qt::WindowMaximizeButtonHint;
      break;
  }
  // Added after the switch, because the dialog and tool window cases assign the flags afresh and
  // would drop it.
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(f);
  if (FixedSize()) {
    // Freezes the size the window has now; SetBounds sets a new one later. The other branch must
    // reset both limits, since a form that was fixed before still carries them.
    w->setFixedSize(w->size());
  } else {
    w->setMinimumSize(constraints_.MinWidth, constraints_.MinHeight);
    w->setMaximumSize(constraints_.MaxWidth > 0 ? constraints_.MaxWidth : QWIDGETSIZE_MAX,
                      constraints_.MaxHeight > 0 ? constraints_.MaxHeight : QWIDGETSIZE_MAX);
  }
  if (wasVisible) w->show();
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetConstraints(const TSizeConstraints& c) {
  constraints_ = c;
  ApplyWindowFlags();
  // The flags step sets only the limits, and freezes a fixed form at its present size. Setting the
  // same bounds again brings that size within the new constraints.
  SetBounds(Left(), Top(), Width(), Height());
}

TWindowState TForm::WindowState() const {
  QWidget* w = Widget();
  if (!w) return wsNormal;
  if (w->isMinimized()) return wsMinimized;
  if (w->isMaximized()) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  QWidget* w = Widget();
  if (!w) return;
  switch (state) {
    // Minimising goes through the form's window procedure as a system command, so a handler there
    // can refuse it or do something else. DefaultHandler does the work if the message gets that
    // far.
    case wsMinimized: Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    default: w->setWindowState(Qt::WindowNoState); break;
  }
}

void TForm::DefaultHandler(TMessage& message) {
  // The low four bits of a WM_SYSCOMMAND parameter are reserved for the system, so they are masked
  // off before comparing.
  if (message.Msg != WM_SYSCOMMAND || (message.WParam & 0xFFF0) != SC_MINIMIZE) return;
  QWidget* w = Widget();
  // Set even when the window is already minimised: HandleEvent reads it after the window manager
  // has minimised the form, to learn whether the procedure let the command through.
  minimiseAccepted_ = true;
  if (!w || w->isMinimized()) return;
  // Marks the state change as the form's own, so that HandleEvent does not send the command a
  // second time.
  minimising_ = true;
  w->setWindowState(w->windowState() | Qt::WindowMinimized);
  minimising_ = false;
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu_ && menu_->MenuBar()) {
    menu_->MenuBar()->hide();
    // Without a parent the old bar is no longer deleted together with this window's child widgets.
    menu_->MenuBar()->setParent(nullptr);
  }
  menu_ = menu;
  if (menu_ && menu_->MenuBar()) {
    menu_->MenuBar()->setParent(Widget());
    // Qt hides a widget when it gets a new parent, so the bar needs an explicit show.
    menu_->MenuBar()->show();
  }
  LayoutClient();
}

TWinControl* TForm::ActiveControl() const {
  QWidget* f = QApplication::focusWidget();
  if (!f || !Widget() || f->window() != Widget()) return nullptr;
  // The focused widget may belong to something inside a control, so the search climbs to the
  // nearest windowed control. Reaching the form itself means that no control is active.
  for (TControl* c = TControl::FromWidget(f); c; c = c->Parent())
    if (auto* wc = dynamic_cast<TWinControl*>(c)) return wc == this ? nullptr : wc;
  return nullptr;
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control) control->SetFocus();
}

bool TForm::Active() const { return Widget() && QApplication::activeWindow() == Widget(); }

void TForm::PlaceOnFirstShow() {
  // Centring happens once, so a form that the user moved, then hid and showed again, keeps its
  // place.
  if (placed_) return;
  placed_ = true;
  QWidget* w = Widget();
  QRect area;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
      break;
    case poMainFormCenter:
      if (Application->MainForm() && Application->MainForm() != this && Application->MainForm()->Widget())
        area = Application->MainForm()->Widget()->frameGeometry();
      else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
      break;
    case poOwnerFormCenter:
      if (auto* of = dynamic_cast<TForm*>(Owner()); of && of->Widget())
        area = of->Widget()->frameGeometry();
      else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
      break;
    default: return;
  }
  // Centres on the area: a 400 wide window on a screen area 1920 wide from 0 gets left 959 - 200 =
  // 759. With no valid area the window stays where it is.
  if (area.isValid()) w->move(area.center().x() - w->width() / 2, area.center().y() - w->height() / 2);
}

void TForm::QueryMinMaxInfo() {
  QWidget* w = Widget();
  if (!w || FixedSize()) return;
  MINMAXINFO info{};
  info.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN) + 24, GetSystemMetrics(SM_CYVIRTUALSCREEN) + 24};
  info.ptMinTrackSize = POINT{constraints_.MinWidth, constraints_.MinHeight};
  // The window procedure may rewrite the limits in info during this call, which is why they are
  // read back below.
  Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The procedure can narrow the constraints but not loosen them: with MinWidth 200, an answer of
  // 150 still gives 200 and an answer of 250 gives 250.
  QSize minSize(std::max<int>(info.ptMinTrackSize.x, constraints_.MinWidth),
                std::max<int>(info.ptMinTrackSize.y, constraints_.MinHeight));
  int maxW = constraints_.MaxWidth > 0 ? std::min<int>(constraints_.MaxWidth, info.ptMaxTrackSize.x) : info.ptMaxTrackSize.x;
  int maxH = constraints_.MaxHeight > 0 ? std::min<int>(constraints_.MaxHeight, info.ptMaxTrackSize.y) : info.ptMaxTrackSize.y;
  // Here the minimum wins, so Qt is not given a maximum below the minimum.
  QSize maxSize(std::max(maxW, minSize.width()), std::max(maxH, minSize.height()));
  // Set only on a difference. This also runs from the Resize event, and changing a limit may
  // itself resize the window.
  if (w->minimumSize() != minSize) w->setMinimumSize(minSize);
  if (w->maximumSize() != maxSize) w->setMaximumSize(maxSize);
}

void TForm::SetVisible(bool visible) {
  QWidget* w = Widget();
  if (!w) return;
  if (visible) {
    // The limits come before the placing, because they can change the window's size and centring
    // depends on that size.
    QueryMinMaxInfo();
    PlaceOnFirstShow();
    LayoutClient();
    // A window placed before it was ever shown keeps that place for its frame: the platform
    // learns the frame's margins only when the window is created, and a place set while it
    // is shown could take the inside for the frame (a tool window placed from a settings file
    // crept by its margins at each start). A window that its own handlers move while it is
    // shown stays where they put it.
    const bool created = w->testAttribute(Qt::WA_WState_Created);
    const QPoint placed = w->pos();
    w->show();
    // For example, placed at (100, 100) with margins of 4 and 24, the inside may land on (100,
    // 100) and the frame on (96, 76); the move puts the frame at (100, 100). If a handler moved
    // the window during show, its inside is elsewhere and nothing is done.
    if (!created && w->pos() != placed && w->geometry().topLeft() == placed) w->move(placed);
    w->raise();
    w->activateWindow();
  } else {
    w->hide();
  }
  TControl::SetVisible(visible);
}

void TForm::BringToFront() {
  if (QWidget* w = Widget()) {
    w->raise();
    w->activateWindow();
  }
}

bool TForm::CloseQuery() {
  // Without a handler the form may close; a handler refuses by setting the flag to false.
  bool can = true;
  Fire(OnCloseQuery, this, can);
  return can;
}

void TForm::Close() {
  // A modal form is only given a result here. ShowModal wakes up and asks CloseQuery and OnClose
  // itself, so they are not run twice.
  if (modalLoop_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  Fire(OnClose, this, action);
  if (action == caNone) return;
  // Closing the main form ends the program whatever the action, except caNone, which has already
  // returned.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    Hide();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  // mrNone means still open, so it does not end the loop.
  if (modalLoop_ && result != mrNone) modalLoop_->quit();
}

TModalResult TForm::ShowModal() {
  // A second ShowModal on the same form would overwrite the loop pointer the first one is waiting
  // on.
  if (modalLoop_) throw Exception("Cannot make a visible window modal");
  QWidget* w = Widget();
  modalResult_ = mrNone;
  w->setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  QEventLoop loop;
  modalLoop_ = &loop;
  // The handle stands in for the form from here on, because handlers run by the loop may delete
  // the object.
  HWND self = Handle();
  // Runs once the loop is turning, and is dropped if the loop is gone by then. The form is looked
  // up again and must still be modal before the dialog service hears of it.
  QTimer::singleShot(0, &loop, [self] {
    if (auto* f = dynamic_cast<TForm*>(TWinControl::FindControl(self)))
      if (f->Modal()) TDialogService::Instance().ModalShown(f);
  });
  for (;;) {
    // The loop is not entered when a result is already there. OnShow can set one during
    // SetVisible, before modalLoop_ exists to be quit, and waiting then would have nothing to end
    // it.
    if (modalResult_ == mrNone && !(Application && Application->Terminated())) loop.exec();
    if (!TWinControl::FindControl(self)) return mrCancel;  // freed while modal
    if (Application && Application->Terminated() && modalResult_ == mrNone) modalResult_ = mrCancel;
    // The loop can end without a result; the form then goes on waiting.
    if (modalResult_ == mrNone) continue;
    if (CloseQuery()) {
      TCloseAction action = caHide;
      Fire(OnClose, this, action);
      if (action != caNone) {
        // Release only queues the deletion, so the members used after the loop are still there.
        if (action == caFree) Release();
        break;
      }
    }
    // A terminating program does not wait for consent: the form closes even if CloseQuery or
    // OnClose refused. Otherwise the refused result is cleared and the form stays open for another
    // one.
    if (Application && Application->Terminated()) break;
    modalResult_ = mrNone;
  }
  modalLoop_ = nullptr;
  TModalResult result = modalResult_;
  w->hide();
  TControl::SetVisible(false);
  w->setWindowModality(Qt::NonModal);
  return result;
}

void TForm::Release() {
  // Deletion waits for a later pass of the event loop, so a form can release itself from its own
  // handler. The lookup by handle makes this do nothing if the form was deleted in the meantime.
  HWND self = Handle();
  QTimer::singleShot(0, qApp, [self] {
    if (TWinControl* c = TWinControl::FindControl(self)) delete c;
  });
}

bool TForm::SaveToPng(const std::string& path) {
  QWidget* w = Widget();
  if (!w) return false;
  // A form that has not been shown may not have had its layout and style applied yet, so both are
  // done before the grab. The picture covers the whole widget with its menu bar.
  LayoutClient();
  w->ensurePolished();
  QPixmap pm = w->grab();
  if (pm.isNull()) return false;
  // Encoded whole first, so that a failed write leaves no half picture.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !pm.save(&buffer, "PNG")) return false;
  return win32::WriteFileReplacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Returns a new bitmap that the caller must free, empty when there is no client area. Unlike
// SaveToPng it takes the client area alone, without the menu.
TBitmap* TForm::GetFormImage() {
  auto* bitmap = new TBitmap;
  if (!client_) return bitmap;
  LayoutClient();
  client_->ensurePolished();
  const QPixmap pm = client_->grab();
  bitmap->ImageRef() = pm.toImage().convertToFormat(QImage::Format_RGB32);
  return bitmap;
}

bool TForm::HandleEvent(QObject* watched, QEvent* event) {
  QWidget* w = Widget();
  if (watched == w) {
    switch (event->type()) {
      case QEvent::Close:
        // Qt would hide the window itself if the event were accepted; ignoring it leaves the
        // decision to Close.
        event->ignore();
        Close();
        return true;
      case QEvent::WindowActivate:
        Fire(OnActivate, this);
        break;
      case QEvent::WindowDeactivate:
        Fire(OnDeactivate, this);
        break;
      case QEvent::Show:
        Fire(OnShow, this);
        break;
      case QEvent::Hide:
        // A spontaneous hide comes from the window system, as when the window is minimised, and
        // does not count as hiding the form.
        if (!static_cast<QHideEvent*>(event)->spontaneous()) Fire(OnHide, this);
        break;
      case QEvent::WindowStateChange: {
        // A minimise that the window manager made is asked of the window procedure afterwards,
        // and undone when the procedure keeps it from the default handling.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (event->spontaneous() && !minimising_ && w->isMinimized() &&
            !(change->oldState() & Qt::WindowMinimized)) {
          minimiseAccepted_ = false;
          Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
          if (!minimiseAccepted_) w->setWindowState(change->oldState());
        }
        break;
      }
      case QEvent::Resize:
        QueryMinMaxInfo();
        LayoutClient();
        Fire(OnResize, this);
        return false;
      default:
        break;
    }
    return TWinControl::HandleEvent(watched, event);
  }
  if (watched == client_) {
    switch (event->type()) {
      case QEvent::Paint: {
        // A form that does not paint for itself gets the ordinary background and needs no image.
        if (!OnPaint && !paintImage_) return TWinControl::HandleEvent(watched, event);
        EnsurePaintImage();
        // A repaint caused by drawing outside OnPaint skips this block, so that drawing is shown.
        // The flag lasts for one paint; the next one clears the image and runs OnPaint again.
        if (!keepNext_) {
          canvas_.Bind(nullptr);
          paintImage_->fill(ToQColor(Color()));
          canvas_.Bind(paintImage_.get(), Handle());
          painting_ = true;
          Fire(OnPaint, this);
          painting_ = false;
        }
        keepNext_ = false;
        canvas_.Bind(nullptr);
        QPainter p(client_);
        p.drawImage(0, 0, *paintImage_);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Enter:
      case QEvent::Leave:
        // Mouse events of the client area are handled as the form's own, with the window given as
        // the watched widget.
        return TControl::HandleEvent(w, event);
      default:
        return TWinControl::HandleEvent(watched, event);
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() {
  EnsureApplication();
  // Run and ProcessMessagesUntil call this again; the flag keeps OnActivate and OnDeactivate from
  // being connected, and then fired, more than once.
  static bool watching = false;
  if (!watching && qApp) {
    watching = true;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) Fire(OnActivate, this);
      if (state == Qt::ApplicationInactive) Fire(OnDeactivate, this);
    });
  }
}

namespace {
// SIGTERM, SIGINT and SIGHUP: the handler writes a byte into a pipe that the main thread watches.
int gSignalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
  // A signal can interrupt any code, including code about to read errno, so its value is put back.
  // The handler does nothing but a write, which is allowed in a signal handler.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

// The handlers are in place before anything else of the program is made: a
// signal that comes while the window system starts is kept in the pipe until
// the message loop reads it (an early signal would otherwise end the program
// by itself, with no status of its own).
bool CatchCloseSignals() {
  if (gSignalPipe[0] >= 0) return true;
  // Non-blocking at both ends: a full pipe cannot hang the signal handler, and the loop that
  // drains it stops when it is empty. Child programs do not inherit it after exec.
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "%s: signals will not close the program: %s\n", ProgramName().c_str(), std::strerror(errno));
    return false;
  }
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  return true;
}

void WatchCloseSignals() {
  static bool watching = false;
  if (watching || gSignalPipe[0] < 0 || !qApp) return;
  watching = true;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buffer[64];
    // Empties the pipe, or the notifier would fire again at once. Several signals waiting together
    // become one close request.
    while (read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (Application) Application->RequestCloseOnSignal();
  });
}

// Reads the registry store once, so that a refused or unreadable store is known at start.
void ReportRegistryStore() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
  std::string problem = win32::RegistryStoreProblem();
  // The user's branch is tried only if the machine's gave no problem, so at most one message is
  // printed.
  if (problem.empty()) {
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
    problem = win32::RegistryStoreProblem();
  }
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), problem.c_str());
}


// QOR_WINDOW_PICTURE=<file>: the main form is saved as a PNG picture once it shows and every
// QOR_WINDOW_PICTURE_SECONDS (default 3) after, each time replacing the last one whole.
std::unique_ptr<QTimer> StartWindowPictures() {
  const char* file = std::getenv("QOR_WINDOW_PICTURE");
  // An unset or empty variable turns the pictures off. A seconds value that is not a positive
  // number leaves the default of 3.
  if (!file || !*file) return nullptr;
  int seconds = 3;
  if (const char* s = std::getenv("QOR_WINDOW_PICTURE_SECONDS"); s && std::atoi(s) > 0) seconds = std::atoi(s);
  auto save = [path = std::string(file)] {
    if (Application && Application->MainForm() && !Application->MainForm()->SaveToPng(path))
      std::fprintf(stderr, "%s: cannot write %s\n", ProgramName().c_str(), path.c_str());
  };
  // The first picture waits for the event loop, by which time the main form has been shown; the
  // timer makes the later ones.
  QTimer::singleShot(0, qApp, save);
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(seconds * 1000);
  QObject::connect(timer.get(), &QTimer::timeout, save);
  timer->start();
  return timer;
}
}  // namespace

void TApplication::Initialize(int argc, char** argv) {
  // Signals are caught first, but the pipe can be watched only after Initialize, because the
  // notifier needs the Qt application.
  CatchCloseSignals();
  SetApplicationArguments(argc, argv);
  Initialize();
  WatchCloseSignals();
  ReportRegistryStore();
}

int ParamCount() {
  const std::size_t n = ApplicationArguments().size();
  // The program's own name is not counted: three stored arguments give 2, and ParamStr(0) returns
  // the name.
  return n == 0 ? 0 : static_cast<int>(n) - 1;
}

std::string ParamStr(int index) {
  const std::vector<std::string> args = ApplicationArguments();
  if (index < 0 || static_cast<std::size_t>(index) >= args.size()) return {};
  return args[static_cast<std::size_t>(index)];
}

void PostQuitMessage(int exitCode) {
  // Terminate is meant to run on the main thread, behind the calls already queued there. If the
  // call cannot be posted, it is made directly.
  if (!PostMainThreadCall([exitCode] { Application->Terminate(exitCode); })) Application->Terminate(exitCode);
}

void TApplication::RequestClose() {
  // Close handlers may run a message loop, for example for a question to the user. A further
  // request arriving meanwhile is dropped instead of asking again.
  if (closing_) return;
  closing_ = true;
  if (mainForm_)
    mainForm_->Close();
  else
    Terminate();
  closing_ = false;
}

void TApplication::RequestCloseOnSignal() {
  closeAskedBySignal_ = true;
  RequestClose();
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(Q(title));
}

int TApplication::Run() {
  Initialize();
  // Showing the form runs its handlers, which may already call Terminate; hence the flag is tested
  // again before each later step.
  if (mainForm_ && showMainForm_ && !terminated_) mainForm_->Show();
  std::shared_ptr<TRunScript> script;
  if (!terminated_ && mainForm_) {
    script = TRunScript::FromEnvironment();
    if (script) script->Start([](const std::string& failure) {
      if (failure.empty()) return;
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), failure.c_str());
      Application->Terminate(TRunScript::kFailureStatus);
    });
  }
  std::unique_ptr<QTimer> pictures;
  if (!terminated_ && mainForm_) pictures = StartWindowPictures();
  // Qt forgets an exit asked for before its loop runs, so entering it after an early Terminate
  // would hang. Without a main form the loop is not run either.
  if (!terminated_ && mainForm_) QApplication::exec();
  terminated_ = true;
  // The timer and the script work on the forms, so both are stopped before the components are
  // destroyed.
  pictures.reset();
  if (script) script->Stop();
  DestroyComponents();
  return exitCode_;
}

void TApplication::Terminate() { Terminate(exitCode_); }

void TApplication::Terminate(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  // Ends the nested loops of this thread too, so a waiting ShowModal wakes and sees Terminated.
  // Run returns exitCode_, which therefore holds even when no loop was running.
  if (QCoreApplication::instance()) QCoreApplication::exit(exitCode);
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TApplication::ProcessMessagesUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  Initialize();
  QElapsedTimer clock;
  clock.start();
  QTimer tick;  // wakes the loop for conditions set by other threads without an event
  tick.start(5);
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // timeout of 0. If it does not hold, a timeout of 0 returns false without processing any events.
  while (!condition()) {
    if (timeoutMs != INFINITE && clock.elapsed() >= static_cast<qint64>(timeoutMs)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  // On another thread ActiveForm returns null, so the main form then becomes the owner of the box.
  TForm* active = Screen->ActiveForm();
  if (!active) active = mainForm_;
  std::string cap = caption.empty() ? title_ : caption;
  return ::MessageBox(active ? active->Handle() : nullptr, text.c_str(), cap.c_str(), flags);
}

void TApplication::SetHint(const std::string& hint) {
  hint_ = hint;
  Fire(OnHint, this);
}

std::string TApplication::ExeName() const {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

void TApplication::Minimize() {
  for (TForm* f : AllForms())
    if (f->Visible()) f->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  for (TForm* f : AllForms())
    if (f->Visible()) f->SetWindowState(wsNormal);
}

void TApplication::BringToFront() {
  if (mainForm_) mainForm_->BringToFront();
}

void TApplication::HandleException(TObject* sender) {
  try {
    try {
      // Rethrows the exception being handled to find its type, so this must be called from inside
      // a catch block; with no current exception, throw ends the program.
      throw;
    } catch (const std::exception& e) {
      if (OnException)
        OnException(sender, e);
      else
        ShowException(e);
    } catch (...) {
      Exception e("Unknown exception");
      if (OnException)
        OnException(sender, e);
      else
        ShowException(e);
    }
  } catch (...) {
    // The handler itself failed: nothing is left to report it.
  }
}

void TApplication::ShowException(const std::exception& e) {
  std::string text = e.what();
  // Adds a closing full stop: "Disk full" is shown as "Disk full.", while empty text stays empty.
  if (!text.empty() && text.back() != '.') text += '.';
  MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

// ---------------------------------------------------------------------------------------------

void BringOntoScreen(TForm* form) {
  if (form == nullptr) return;
  EnsureApplication();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return;
  // A size of at least 1 is used, because an empty rectangle intersects nothing and a form with no
  // size would count as off screen.
  const QRect place(form->Left(), form->Top(), std::max(1, form->Width()), std::max(1, form->Height()));
  QScreen* nearest = nullptr;
  long long best = 0;
  for (QScreen* s : screens) {
    const QRect g = s->geometry();
    // Touching one screen by a single pixel is enough for the form to be left where it is.
    if (g.intersects(place)) return;
    // The gap between the two rectangles, each way; its square.
    const long long dx = std::max({0LL, static_cast<long long>(g.left()) - (static_cast<long long>(place.left()) + place.width()),
                                   static_cast<long long>(place.left()) - (static_cast<long long>(g.left()) + g.width())});
    const long long dy = std::max({0LL, static_cast<long long>(g.top()) - (static_cast<long long>(place.top()) + place.height()),
                                   static_cast<long long>(place.top()) - (static_cast<long long>(g.top()) + g.height())});
    // Squares are compared, as only the order matters. A form at left 3000 beside a screen 1920
    // wide, level with it, has dx 1080 and dy 0. The wide type keeps far-off positions from
    // overflowing.
    const long long distance = dx * dx + dy * dy;
    if (nearest == nullptr || distance < best) {
      nearest = s;
      best = distance;
    }
  }
  const QRect area = nearest->availableGeometry().isValid() ? nearest->availableGeometry() : nearest->geometry();
  // The size is cut to the area first, so the upper bound of each clamp is not below the lower
  // one. A 400 wide form at 3000 on an area from 0 to 1920 moves to 1520.
  const int width = std::min(form->Width(), area.width());
  const int height = std::min(form->Height(), area.height());
  const int left = std::clamp(form->Left(), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(form->Top(), area.top(), area.top() + area.height() - height);
  form->SetBounds(left, top, width, height);
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::FormCount() const { return static_cast<int>(AllForms().size()); }
// An index out of range throws std::out_of_range; a negative one turns into a huge unsigned value
// and throws as well.
TForm* TScreen::Forms(int index) const { return AllForms().at(static_cast<std::size_t>(index)); }

TForm* TScreen::ActiveForm() const {
  // Qt's widget functions belong to the main thread, so other threads are told there is no active
  // form.
  if (!IsMainThread()) return nullptr;
  QWidget* w = QApplication::activeWindow();
  return w ? dynamic_cast<TForm*>(TControl::FromWidget(w)) : nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  TForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
  EnsureApplication();
  if (cursor == cursor_) return;
  // Qt keeps override cursors on a stack. Taking the old one off before adding the next leaves at
  // most one from here, and crDefault means none.
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
  cursor_ = cursor;
  if (cursor_ != crDefault) QApplication::setOverrideCursor(QCursor(ToQtCursor(cursor_)));
}
