/*
 * Gives Qt widgets the behaviour of controls with an owner, a parent and event handlers, and
 * converts colours, cursors and key states between the two sides. A derived constructor creates
 * its widget and passes it to Attach, which sets a Bridge on it as event filter; from then on Qt
 * events arrive in HandleEvent, which fires the handlers and usually returns false so that the
 * widget still acts on them. The owner decides who deletes a component, the parent where its
 * widget lies, and the destructors undo both links. Windowed controls add message dispatch, the
 * layout of their children and an off-screen surface.
 */
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclPrivate.h"
#include "platform/vcl/WinUser.h"
#include "platform/win32/WinString.h"

using namespace vcl::detail;

namespace vcl::detail {

QColor ToQColor(TColor c) {
  // A TColor can stand for a system colour such as clHighlight, so it is resolved to plain red,
  // green and blue before its parts are read.
  COLORREF rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& c) { return static_cast<TColor>(RGB(c.red(), c.green(), c.blue())); }

Qt::CursorShape ToQtCursor(TCursor c) {
  switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    // Qt names the diagonals after slashes: SizeBDiagCursor runs from lower left to upper right,
    // SizeFDiagCursor from upper left to lower right.
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // Values without a case end as the arrow. SetCursor does not send crDefault here but unsets
    // the cursor.
    default: return Qt::ArrowCursor;
  }
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s << ssShift;
  if (mods & Qt::AltModifier) s << ssAlt;
  if (mods & Qt::ControlModifier) s << ssCtrl;
  if (buttons & Qt::LeftButton) s << ssLeft;
  if (buttons & Qt::RightButton) s << ssRight;
  if (buttons & Qt::MiddleButton) s << ssMiddle;
  return s;
}

Bridge::Bridge(TControl* control, QObject* watched) : control_(control) {
  watched->installEventFilter(this);
}

bool Bridge::eventFilter(QObject* watched, QEvent* event) {
  // A widget reports Destroy while it is being torn down, when the control may be half gone too,
  // so that event is not passed on. For others the result of HandleEvent decides: true keeps the
  // event from the widget.
  if (event->type() == QEvent::Destroy) return false;
  return control_->HandleEvent(watched, event);
}

void HandleEscapedException(TObject* sender) {
  if (Application) {
    Application->HandleException(sender);
    return;
  }
  // No application object: nothing can show the error; drop it as the message loop would.
}

}  // namespace vcl::detail

// ---------------------------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, while this one is still in its owner's list; then it strikes itself
  // off, so that the owner does not delete it a second time.
  DestroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::DestroyComponents() {
  // Deletes the newest first and reads the list again each round, because a destructor may remove
  // further components from it.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    delete c;  // its destructor removes it from the list
    // Makes sure the loop moves on should the deleted component still be listed; the pointer is
    // compared here, not followed.
    if (!components_.empty() && components_.back() == c) components_.pop_back();
  }
}

// Looks through the directly owned components alone, ignoring case, and returns the first match.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (win32::EqualsNoCase(c->name_, name)) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The widget property under which Attach stores the control's address and FromWidget finds it
// again.
const char* const kControlProperty = "qor.control";
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Qt allows a widget only once an application object exists. Derived classes create theirs after
  // this constructor, some already in their initialiser lists, so this is the place for it.
  EnsureApplication();
  font_.OnChange = [this] { ApplyFont(); };
}

TControl::~TControl() {
  if (parent_) parent_->RemoveControl(this);
  if (Application && Application->Hint().size() && widget_ && widget_->underMouse()) Application->SetHint("");
  // The bridge goes before the widget, so that events sent during the deletion no longer reach
  // this control. The property is cleared for the same reason, as FromWidget must not find a dying
  // control.
  bridge_.reset();
  if (widget_) {
    widget_->setProperty(kControlProperty, QVariant());
    widget_->blockSignals(true);
    QObject::disconnect(widget_, nullptr, nullptr, nullptr);
    QWidget* w = widget_;
    // widget_ is null before the delete, so the methods that test it do nothing if they are called
    // on the way.
    widget_ = nullptr;
    delete w;
  }
}

void TControl::Attach(QWidget* widget) {
  widget_ = widget;
  widget_->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
  // Without this, a mouse event the widget ignores would travel on to the parent widget, and the
  // parent's control would fire its handlers for it too.
  widget_->setAttribute(Qt::WA_NoMousePropagation);
  // Every control hears the mouse move over it, a button held or not.
  widget_->setMouseTracking(true);
  bridge_ = std::make_unique<Bridge>(this, widget_);
  // In a scroll area the mouse events over the contents go to the viewport and not to the area
  // itself, so that is watched as well.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_)) area->viewport()->installEventFilter(bridge_.get());
  // Qt deletes child widgets together with their parent widget, so the widget can vanish before
  // the control. The bridge is the context object, which ends the connection once the destructor
  // resets it.
  QObject::connect(widget_, &QObject::destroyed, bridge_.get(), [this] { WidgetDestroyed(); });
  widget_->hide();
  ApplyFont();
}

void TControl::WatchPart(QWidget* part) {
  if (part && bridge_) part->installEventFilter(bridge_.get());
}

QWidget* TControl::Widget() const { return widget_; }

TControl* TControl::FromWidget(const QWidget* widget) {
  // Climbs from an inner widget, such as a viewport, to the nearest one that belongs to a control.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return static_cast<TControl*>(v.value<void*>());
  }
  return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (!widget_) return;
  if (parent_) {
    // QWidget::setParent moves the widget to the origin of its new parent and hides it, so the
    // geometry is saved and set again, and the visibility is applied afterwards.
    QRect g = widget_->geometry();
    widget_->setParent(parent_->ClientWidget());
    widget_->setGeometry(g);
    parent_->InsertControl(this);
    widget_->setVisible(visible_);
    if (align_ != alNone) parent_->Realign();
  } else {
    widget_->hide();
    widget_->setParent(nullptr);
  }
}

// Changes the control tree alone and leaves the widget where it is, for widgets that something
// else has placed, such as a page in a tab stack.
void TControl::LinkToParent(TWinControl* parent) {
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(this);
}

int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (!widget_) return;
  widget_->setGeometry(ClampPosition(left), ClampPosition(top), ClampExtent(width), ClampExtent(height));
  // With an alignment the parent has the last word: an alTop control keeps the height given here,
  // while Realign sets its left, top and width.
  if (align_ != alNone && parent_) parent_->Realign();
}

RECT TControl::BoundsRect() const { return RECT{Left(), Top(), Left() + Width(), Top() + Height()}; }
int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }
void TControl::SetClientWidth(int v) { SetWidth(v); }
void TControl::SetClientHeight(int v) { SetHeight(v); }
RECT TControl::ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

POINT TControl::ClientToScreen(POINT p) const {
  if (!widget_) return p;
  QPoint g = widget_->mapToGlobal(QPoint(p.x, p.y));
  return POINT{g.x(), g.y()};
}

POINT TControl::ScreenToClient(POINT p) const {
  if (!widget_) return p;
  QPoint l = widget_->mapFromGlobal(QPoint(p.x, p.y));
  return POINT{l.x(), l.y()};
}

void TControl::SetText(const std::string& text) {
  // Setting the same text again ends here, so TextChanged follows real changes only.
  if (text == GetText()) return;
  ApplyText(text);
  TextChanged();
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  // Without a parent just the wish is stored; showing the widget now would open it as a window of
  // its own. SetParent applies visible_ later.
  if (widget_ && parent_) widget_->setVisible(visible);
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  // A window shows when its widget does (already while its OnShow runs).
  if (!parent_) return widget_ && widget_->isVisible();
  // Asks up the chain of parents, so a visible control on a hidden parent does not count as
  // showing.
  return visible_ && parent_->Showing();
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  UpdateToolTip();
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  UpdateToolTip();
}

void TControl::UpdateToolTip() {
  if (widget_) widget_->setToolTip(showHint_ ? Q(GetShortHint(hint_)) : QString());
}

void TControl::SetColor(TColor color) {
  color_ = color;
  ApplyColor();
}

void TControl::ApplyColor() {
  if (!widget_) return;
  QPalette pal = widget_->palette();
  pal.setColor(QPalette::Window, ToQColor(color_));
  widget_->setPalette(pal);
  // With clBtnFace the background is not filled and the parent's shows through; another colour is
  // painted by the widget itself.
  widget_->setAutoFillBackground(color_ != clBtnFace);
}

void TControl::ApplyFont() {
  if (!widget_) return;
  widget_->setFont(font_.ToQFont());
  // The font's colour is the text of an enabled control; a disabled one keeps
  // the platform's disabled text, so that a user sees what is not active.
  QPalette pal = widget_->palette();
  const QPalette platform = QApplication::palette(widget_);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    // Active and inactive get the same colour, so the text does not change when the window loses
    // the activation.
    pal.setColor(QPalette::Active, role, ToQColor(font_.Color()));
    pal.setColor(QPalette::Inactive, role, ToQColor(font_.Color()));
    pal.setColor(QPalette::Disabled, role, platform.color(QPalette::Disabled, role));
  }
  widget_->setPalette(pal);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (!widget_) return;
  if (cursor == crDefault)
    widget_->unsetCursor();
  else
    widget_->setCursor(ToQtCursor(cursor));
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  // Runs for alNone too, because the siblings can then take the space this control gives up. The
  // control itself stays where it was.
  if (parent_) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) { anchors_ = anchors; }

void TControl::BringToFront() {
  if (widget_) widget_->raise();
}

void TControl::SendToBack() {
  if (widget_) widget_->lower();
}

namespace {
// The widget that shows what a control paints: a form's client area, else the control's own.
QWidget* PaintedWidget(TControl* control, QWidget* own) {
  auto* window = dynamic_cast<TWinControl*>(control);
  // Null when the client area is the control's own widget, so that callers do not paint the same
  // widget twice.
  QWidget* client = window != nullptr ? window->ClientWidget() : nullptr;
  return client != nullptr && client != own ? client : nullptr;
}
}  // namespace

void TControl::Invalidate() {
  if (!widget_) return;
  widget_->update();
  if (QWidget* client = PaintedWidget(this, widget_)) client->update();
}

// repaint draws before it returns, whereas the update used by Invalidate queues a paint event and
// lets several requests merge into one.
void TControl::Repaint() {
  if (!widget_) return;
  widget_->repaint();
  if (QWidget* client = PaintedWidget(this, widget_)) client->repaint();
}

void TControl::Update() {
  if (widget_) widget_->repaint();
}

void TControl::Click() { Fire(OnClick, this); }

TControl* TControl::ContextMenuHolder() {
  // A menu of its own wins even for a text field. Otherwise a text field stops the search, and
  // other controls take the nearest parent that has a menu.
  if (popupMenu_) return this;
  // A text field answers the right button with its own editing menu.
  if (qobject_cast<QLineEdit*>(widget_) || qobject_cast<QTextEdit*>(widget_) ||
      qobject_cast<QPlainTextEdit*>(widget_) || qobject_cast<QAbstractSpinBox*>(widget_))
    return nullptr;
  for (TControl* c = parent_; c; c = c->parent_)
    if (c->popupMenu_) return c;
  return nullptr;
}

TForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c) {
    if (auto* f = dynamic_cast<TForm*>(const_cast<TControl*>(c))) return f;
    c = c->parent_;
  }
  return nullptr;
}

// Applies the anchors; aligned controls are left to Realign. When the parent grows from 200 to
// 260, a control anchored left and right goes from width 80 to 140, and one anchored right alone
// moves from 100 to 160. Without akRight the horizontal place stays. The vertical works likewise
// with akTop and akBottom.
void TControl::ParentResized(int oldW, int oldH, int newW, int newH) {
  if (align_ != alNone || !widget_) return;
  int dw = newW - oldW, dh = newH - oldH;
  if (dw == 0 && dh == 0) return;
  QRect g = widget_->geometry();
  if (anchors_.Contains(akRight)) {
    if (anchors_.Contains(akLeft))
      g.setWidth(std::max(0, g.width() + dw));
    else
      g.moveLeft(g.left() + dw);
  }
  if (anchors_.Contains(akBottom)) {
    if (anchors_.Contains(akTop))
      g.setHeight(std::max(0, g.height() + dh));
    else
      g.moveTop(g.top() + dh);
  }
  widget_->setGeometry(g);
}

void TControl::OpenContextMenu(int x, int y) {
  // A control without a pop-up menu of its own passes the right click up to the first parent
  // that has one, which the menu learns as the control it was opened over.
  TControl* holder = ContextMenuHolder();
  if (!holder || !widget_) return;
  QPoint g = widget_->mapToGlobal(QPoint(x, y));
  holder->popupMenu_->SetPopupComponent(holder);
  holder->popupMenu_->Popup(g.x(), g.y());
}

bool TControl::HandleEvent(QObject* watched, QEvent* event) {
  if (watched != widget_) {
    // The rows of a list or a grid lie on its viewport: a right click there is the control's.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget_);
    if (area && watched == area->viewport() && event->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::RightButton) {
        // The viewport can be offset within the widget by a header or frame, so the point is
        // converted before the menu is placed.
        const QPoint p = area->viewport()->mapTo(widget_, me->position().toPoint());
        OpenContextMenu(p.x(), p.y());
      }
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      TMouseButton b = me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      if (b == mbLeft) pressed_ = true;
      QPoint p = me->position().toPoint();
      Fire(OnMouseDown, this, b, ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      TMouseButton b = me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      QPoint p = me->position().toPoint();
      // A click needs a left press that began on this control and a release within its bounds. It
      // is worked out before OnMouseUp runs, so a handler that disables the control does not take
      // back this click.
      bool click = b == mbLeft && pressed_ && ClicksFromMouse() && widget_->rect().contains(p) && enabled_;
      if (b == mbLeft) pressed_ = false;
      // Qt's buttons() no longer holds the button just released, so the shift state of a left
      // release lacks ssLeft; b tells which button it was.
      Fire(OnMouseUp, this, b, ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
      // widget_ is tested again after the handlers, since the code they run can do away with the
      // widget.
      if (click && widget_) Click();
      if (b == mbRight && widget_) OpenContextMenu(p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        // Qt sends a double click in place of the second press, so the flag is set here; otherwise
        // the second release would not count as a click.
        pressed_ = true;
        Fire(OnDblClick, this);
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      QPoint p = me->position().toPoint();
      Fire(OnMouseMove, this, ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
      break;
    }
    case QEvent::Enter:
      HintChanged(this, hint_.empty() ? std::string() : GetLongHint(hint_));
      Fire(OnMouseEnter, this);
      break;
    case QEvent::Leave:
      HintChanged(this, "");
      Fire(OnMouseLeave, this);
      break;
    case QEvent::Resize:
      Fire(OnResize, this);
      break;
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  handle_ = RegisterWindow(this);
}

TWinControl::~TWinControl() {
  // Owned children are deleted while the handle and controls_ are still in order, as their
  // destructors call RemoveControl on their parent. The handle goes afterwards, once its timers
  // are stopped.
  DestroyComponents();
  KillWindowTimers(handle_);
  UnregisterWindow(handle_);
  handle_ = nullptr;
  // Children owned elsewhere outlive this control: their windows are taken out before ours goes.
  for (TControl* c : controls_) {
    c->parent_ = nullptr;
    if (c->widget_) {
      c->widget_->hide();
      c->widget_->setParent(nullptr);
    }
  }
  controls_.clear();
  clientBridge_.reset();
}

QWidget* TWinControl::ClientWidget() const { return Widget(); }

void TWinControl::WatchClient(QWidget* client) {
  // For a control whose client area is a widget apart from its own: a second bridge sends that
  // area's events to the same HandleEvent.
  clientBridge_ = std::make_unique<Bridge>(this, client);
  client->setAttribute(Qt::WA_NoMousePropagation);
  client->setMouseTracking(true);
}

void TWinControl::InsertControl(TControl* c) {
  // A control is listed once. The order of insertion matters, because Realign places controls of
  // the same alignment in it.
  if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
}

void TWinControl::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void TWinControl::SetFocus() {
  if (QWidget* w = Widget()) {
    // The window is activated first, as the keyboard input goes to the focus widget of the active
    // window.
    if (QWidget* win = w->window()) win->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

bool TWinControl::Focused() const {
  QWidget* w = Widget();
  QWidget* f = QApplication::focusWidget();
  // The focus may sit on an inner part of the widget, but the nearest control around it has to be
  // this one; a focused child control does not make its parent focused.
  return w && f && (f == w || w->isAncestorOf(f)) && TControl::FromWidget(f) == this;
}

bool TWinControl::CanFocus() const { return Enabled() && Showing(); }

void TWinControl::SetTabStop(bool stop) {
  tabStop_ = stop;
  // Without a tab stop the control can still take the focus by a click.
  if (QWidget* w = Widget()) w->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::WndProc(TMessage& message) {
  auto it = handlers_.find(message.Msg);
  if (it != handlers_.end() && it->second) {
    // Works on a copy, because the handler may replace or remove itself through SetMessageHandler
    // while it runs. A handler set for a message takes the place of the default treatment,
    // WM_PAINT included.
    TWndMethod h = it->second;
    h(message);
    return;
  }
  // A paint request, posted from any thread: the control is painted once
  // when the messages waiting now are done (requests made meanwhile join it).
  if (message.Msg == WM_PAINT) {
    Invalidate();
    if (QWidget* client = ClientWidget(); client != nullptr && client != Widget()) client->update();
    return;
  }
  DefaultHandler(message);
}

void TWinControl::SetMessageHandler(UINT msg, TWndMethod handler) {
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DeliverMessage(this, msg, wParam, lParam);
}

// Hands out the client area side by side, with r as the space still free; hidden controls take
// none. In a 300 by 200 area, an alTop control 30 high gets the full width, an alLeft one 50 wide
// gets 50 by 170 below it, and alClient gets the remaining 250 by 170 at 50, 30.
void TWinControl::Realign() {
  QWidget* client = ClientWidget();
  if (!client) return;
  QRect r(0, 0, client->width(), client->height());
  if (auto* f = dynamic_cast<TForm*>(this)) r = QRect(0, 0, f->ClientWidth(), f->ClientHeight());
  auto place = [](TControl* c, QRect g) {
    // Sets the geometry directly, since SetBounds on an aligned control would call Realign again
    // without end.
    if (QWidget* w = c->Widget()) w->setGeometry(g);
  };
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->Align() != pass || !c->Visible() || !c->Widget()) continue;
      int w = c->Width(), h = c->Height();
      switch (pass) {
        case alTop: place(c, QRect(r.left(), r.top(), r.width(), h)); r.setTop(r.top() + h); break;
        // QRect::bottom() is the last row inside, one less than top plus height, hence the + 1: in
        // an area 200 high, a control 20 high starts at 199 + 1 - 20 = 180, and the free space
        // then ends at 179. right() works the same way.
        case alBottom: place(c, QRect(r.left(), r.bottom() + 1 - h, r.width(), h)); r.setBottom(r.bottom() - h); break;
        case alLeft: place(c, QRect(r.left(), r.top(), w, r.height())); r.setLeft(r.left() + w); break;
        case alRight: place(c, QRect(r.right() + 1 - w, r.top(), w, r.height())); r.setRight(r.right() - w); break;
        case alClient: place(c, QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()))); break;
        default: break;
      }
    }
  }
}

// Returns an image as large as the client area, at least 1 by 1. On a change of size a new one is
// filled with the control's colour and the old picture is copied to its upper left. The control
// owns it, and a later call after a resize makes the old pointer invalid.
QImage* TWinControl::WindowSurface() {
  QWidget* client = ClientWidget();
  if (!client) return nullptr;
  QSize size = client->size().expandedTo(QSize(1, 1));
  if (!surface_ || surface_->size() != size) {
    auto next = std::make_unique<QImage>(size, QImage::Format_RGB32);
    next->fill(ToQColor(Color()));
    if (surface_) {
      QPainter p(next.get());
      p.drawImage(0, 0, *surface_);
    }
    surface_ = std::move(next);
  }
  return surface_.get();
}

void TWinControl::WindowSurfaceReleased() {
  // From now on HandleEvent paints the surface in answer to paint events, instead of letting the
  // client widget draw itself.
  surfaceShown_ = true;
  if (QWidget* client = ClientWidget()) client->update();
}

bool TWinControl::HandleEvent(QObject* watched, QEvent* event) {
  QWidget* client = ClientWidget();
  if (watched == client && event->type() == QEvent::Paint && surfaceShown_ && surface_) {
    QPainter p(client);
    p.drawImage(0, 0, *surface_);
    return true;
  }
  if (watched == client && event->type() == QEvent::Resize) {
    int w = client->width(), h = client->height();
    // A negative width means that no size is known yet, so the first resize is just recorded. The
    // loop runs over a copy, since a child's resize handler may add or remove controls. Anchored
    // children move first, then Realign places the aligned ones.
    if (lastClientW_ >= 0)
      for (TControl* c : std::vector<TControl*>(controls_)) c->ParentResized(lastClientW_, lastClientH_, w, h);
    lastClientW_ = w;
    lastClientH_ = h;
    Realign();
  }
  if (watched == Widget()) {
    switch (event->type()) {
      case QEvent::FocusIn: Fire(OnEnter, this); break;
      case QEvent::FocusOut: Fire(OnExit, this); break;
      case QEvent::Wheel: {
        // Without a handler the widget scrolls by itself. With one, handled set to true keeps the
        // event from the widget, and false lets it scroll as well.
        if (!OnMouseWheel) break;
        auto* we = static_cast<QWheelEvent*>(event);
        bool handled = false;
        QPoint g = we->globalPosition().toPoint();
        Fire(OnMouseWheel, this, ShiftFromQt(we->modifiers(), we->buttons()), we->angleDelta().y(),
             POINT{g.x(), g.y()}, handled);
        if (handled) return true;
        break;
      }
      default: break;
    }
    return TControl::HandleEvent(watched, event);
  }
  // Other events of a separate client area end here without handlers; those of further watched
  // parts go on to TControl, which looks for right clicks on a viewport.
  return watched == client ? false : TControl::HandleEvent(watched, event);
}
