// Components and controls: ownership, parents, bounds, texts, hints, fonts, colours, events.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclTypes.h"

class QEvent;
class QImage;
class QObject;
class QWidget;
class TWinControl;
class TForm;
class TPopupMenu;

// A component: owned components are freed with their owner, the newest first.
class QOR_PLATFORM_API TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
  std::string Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  INT_PTR Tag() const { return tag_; }
  void SetTag(INT_PTR tag) { tag_ = tag; }
  // Finds an owned component by name (case-insensitive), or null.
  TComponent* FindComponent(const std::string& name) const;

 protected:
  // Frees the owned components, the newest first.
  void DestroyComponents();

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  INT_PTR tag_ = 0;
};

// A window message as the forms layer hands it to a control's window procedure.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

namespace vcl::detail {
class Bridge;
// Calls a handler; an exception escaping it goes to the application's exception handler.
QOR_PLATFORM_API void HandleEscapedException(TObject* sender);
template <class F, class... A>
void Fire(const F& handler, A&&... args) {
  if (!handler) return;
  F copy = handler;  // the handler may replace itself or free its control
  try {
    copy(std::forward<A>(args)...);
  } catch (...) {
    HandleEscapedException(nullptr);
  }
}
}  // namespace vcl::detail

// A visible control.
class QOR_PLATFORM_API TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  // Makes the control a child of a container whose own widget holds the control's widget
  // already (pages of a page control): the parent is set, the widget stays where it is.
  void LinkToParent(TWinControl* parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const;
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;
  virtual void SetClientWidth(int v);
  virtual void SetClientHeight(int v);
  RECT ClientRect() const;
  POINT ClientToScreen(POINT p) const;
  POINT ScreenToClient(POINT p) const;

  // Caption and Text are the same text of a control.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& text) { SetText(text); }
  std::string Text() const { return GetText(); }
  void SetText(const std::string& text);

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Whether the control and all its parents are visible.
  bool Showing() const;

  std::string Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);

  TFont* Font() { return &font_; }
  TColor Color() const { return color_; }
  virtual void SetColor(TColor color);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  // The control whose pop-up menu a right click on this control opens: the control itself when
  // it has one, else the nearest parent with one, or null.
  TControl* ContextMenuHolder();
  // Opens the pop-up menu a right click at the point of the control opens, if any.
  void OpenContextMenu(int x, int y);

  void BringToFront();
  void SendToBack();
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  // Runs the click handler, as a click by the user does.
  virtual void Click();

  // The form the control is on (the control itself for a form), or null.
  TForm* GetParentForm() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

  // The Qt widget standing for the control (the outer one for composite controls).
  QWidget* Widget() const;
  // The control standing for a widget or the nearest of its parents, or null.
  static TControl* FromWidget(const QWidget* widget);

  // Handles an event of the control's widget; true swallows it.
  virtual bool HandleEvent(QObject* watched, QEvent* event);

 protected:
  // Subclasses create their widget and attach it in their constructor.
  void Attach(QWidget* widget);
  // Hands the events of an inner widget (a combo box's text field) to HandleEvent as well.
  void WatchPart(QWidget* part);
  virtual std::string GetText() const { return text_; }
  // Shows a new text; returns whether the control's change handler runs.
  virtual void ApplyText(const std::string& text) { text_ = text; }
  // Runs after code changed the text (edits run their change handler here).
  virtual void TextChanged() {}
  virtual void ApplyFont();
  virtual void ApplyColor();
  // Whether a mouse press and release over the control make a click (not for buttons,
  // which report their own clicks).
  virtual bool ClicksFromMouse() const { return true; }
  void ParentResized(int oldWidth, int oldHeight, int newWidth, int newHeight);

  std::string text_;
  friend class TWinControl;

 private:
  void UpdateToolTip();
  void WidgetDestroyed() { widget_ = nullptr; }
  friend class vcl::detail::Bridge;
  QWidget* widget_ = nullptr;
  std::unique_ptr<vcl::detail::Bridge> bridge_;
  TWinControl* parent_ = nullptr;
  bool enabled_ = true;
  bool visible_ = true;
  bool showHint_ = false;
  bool pressed_ = false;
  std::string hint_;
  TFont font_;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  TPopupMenu* popupMenu_ = nullptr;
};

// A control with a window handle: it can hold other controls, take the focus and the keyboard,
// and receive window messages.
class QOR_PLATFORM_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != nullptr; }
  // The control of a window handle, or null when the window no longer exists.
  static TWinControl* FindControl(HWND handle);

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

  void SetFocus();
  bool Focused() const;
  bool CanFocus() const;
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop);

  // The window procedure: by default WndProc. Code may replace it and pass messages on to the
  // procedure it replaced.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& message);
  // A handler for one message number (the form's message map); null removes it.
  void SetMessageHandler(UINT msg, TWndMethod handler);
  // Sends a message to the window procedure at once and returns its result.
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;

  // Where child controls are placed.
  virtual QWidget* ClientWidget() const;
  // Lays out the aligned and anchored children.
  void Realign();
  // The picture that device contexts of the window (GetDC) draw on; shown over the client
  // area once a context is released.
  QImage* WindowSurface();
  void WindowSurfaceReleased();
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  // Messages without a handler end here.
  virtual void DefaultHandler(TMessage& message) {}
  // Watches a second widget (the client area) for resizes and input.
  void WatchClient(QWidget* client);

 private:
  friend class TControl;
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  HWND handle_ = nullptr;
  std::vector<TControl*> controls_;
  std::map<UINT, TWndMethod> handlers_;
  std::unique_ptr<vcl::detail::Bridge> clientBridge_;
  int tabOrder_ = 0;
  bool tabStop_ = true;
  int lastClientW_ = -1;
  int lastClientH_ = -1;
  std::unique_ptr<QImage> surface_;
  bool surfaceShown_ = false;
};

// A control with an inner widget holding its children (panels, group boxes, tab sheets).
using TCustomControl = TWinControl;
using TGraphicControl = TControl;
