// Scroll boxes, frames and hint windows.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Controls.h"

class QScrollArea;
class QLabel;

// A container whose children may extend beyond it: it scrolls them, with scroll bars shown when
// the children need more room than its client area. The scrolled area grows with the children.
class QOR_PLATFORM_API TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  ~TScrollBox() override;
  TBorderStyle BorderStyle() const { return borderStyle_; }
  // bsNone or bsSingle (a sunken frame).
  void SetBorderStyle(TBorderStyle style);
  // The visible part (without frame and scroll bars).
  int ClientWidth() const override;
  int ClientHeight() const override;
  // Sizes the box so that its visible part gets the size, scroll bars and frame added.
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  // Scroll positions in pixels.
  int VertPosition() const;
  void SetVertPosition(int v);
  int HorzPosition() const;
  void SetHorzPosition(int v);
  bool VertScrollBarShown() const;
  // Scrolls the least that brings the control (a child or a child's child) fully into view.
  void ScrollInView(TControl* control);
  // Recomputes the scrolled area from the children's extent.
  void UpdateRange();
  QWidget* ClientWidget() const override;

 private:
  class Watcher;
  void FitClient();
  QScrollArea* area_;
  QWidget* content_;
  std::unique_ptr<Watcher> watcher_;
  TBorderStyle borderStyle_ = bsSingle;
  int wantedClientW_ = -1, wantedClientH_ = -1;
};

// A container built in code and used like a control: a program subclasses it, creates the
// children in its constructor, and places as many instances as it wants (in a scroll box, for
// example).
class QOR_PLATFORM_API TFrame : public TWinControl {
 public:
  explicit TFrame(TComponent* AOwner);
};

// A small stay-on-top window with a text in the info colours, shown at a screen rectangle.
class QOR_PLATFORM_API THintWindow : public TWinControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the text in the window placed at the rectangle (screen coordinates).
  void ActivateHint(const RECT& rect, const std::string& text);
  // Hides the window; the next ActivateHint shows it again.
  void ReleaseHandle();
  bool Active() const;
  // The extent of a text in the window's font.
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);

 protected:
  void ApplyText(const std::string& text) override;

 private:
  QLabel* label_;
};
