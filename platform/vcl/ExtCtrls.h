// Panels, bevels, radio groups, timers, paint boxes, images, splitters and shapes.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/StdCtrls.h"

class QTimer;
class QImage;

class QOR_PLATFORM_API TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  void ApplyText(const std::string& text) override;

 private:
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  TAlignment alignment_ = taCenter;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class QOR_PLATFORM_API TBevel : public TControl {
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape s);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle s);
  bool HandleEvent(QObject* watched, QEvent* event) override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// A group of radio buttons. Setting ItemIndex from code runs OnClick when it changes.
class QOR_PLATFORM_API TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;
  TStrings* Items() { return &items_; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int c);
  // The radio button of an item (to enable or disable it alone).
  QWidget* Buttons(int index) const;
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;
  bool ClicksFromMouse() const override { return false; }

 private:
  void Reload();
  void Arrange();
  void ShowIndex();
  vcl::detail::BoundStrings items_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

// A timer on the main thread: OnTimer runs every Interval milliseconds while Enabled.
class QOR_PLATFORM_API TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  UINT Interval() const { return interval_; }
  void SetInterval(UINT ms);
  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent handler);

 private:
  void Update();
  std::unique_ptr<QTimer> timer_;
  bool enabled_ = true;
  UINT interval_ = 1000;
};

// A surface to paint on: OnPaint draws through Canvas (whose Handle is a GDI device context)
// into an image that the widget then shows.
class QOR_PLATFORM_API TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;
  // Drawing outside OnPaint shows until the next repaint. A device context from the canvas
  // stays valid until the next paint.
  TCanvas* Canvas();
  TNotifyEvent OnPaint;
  bool HandleEvent(QObject* watched, QEvent* event) override;
  // The image holding what was painted last.
  const QImage& Image() const;

 private:
  void EnsureImage();
  std::unique_ptr<QImage> image_;
  TCanvas canvas_;
  bool painting_ = false;
  bool keepNext_ = false;
};

// A picture: drawn through its Canvas (the picture's bitmap) and shown, stretched or centred.
class QOR_PLATFORM_API TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  TPicture* Picture() { return &picture_; }
  TCanvas* Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool s);
  bool Center() const { return center_; }
  void SetCenter(bool c);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool p);
  bool HandleEvent(QObject* watched, QEvent* event) override;

 private:
  TPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool transparent_ = false;
  bool proportional_ = false;
};

// Drags to resize the control aligned next to it.
class QOR_PLATFORM_API TSplitter : public TControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  int MinSize() const { return minSize_; }
  void SetMinSize(int m) { minSize_ = m; }
  TNotifyEvent OnMoved;
  bool HandleEvent(QObject* watched, QEvent* event) override;

 private:
  TControl* Neighbour() const;
  int minSize_ = 30;
  int dragStart_ = 0;
  int startSize_ = 0;
  bool dragging_ = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class QOR_PLATFORM_API TShape : public TControl {
 public:
  explicit TShape(TComponent* AOwner);
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  bool HandleEvent(QObject* watched, QEvent* event) override;

 private:
  TShapeType shape_ = stRectangle;
  TPen pen_;
  TBrush brush_;
};
