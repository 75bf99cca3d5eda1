// Common controls: track bars, up-downs, progress bars, status bars, page controls, tool bars
// and list views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/StdCtrls.h"

class QSlider;
class QProgressBar;
class QTabWidget;

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// A track bar (the minimum may be negative). Setting Position from code runs OnChange when it
// changes. A vertical track bar has its minimum at the top.
class QOR_PLATFORM_API TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  int Min() const;
  int Max() const;
  int Position() const;
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  int Frequency() const;
  void SetFrequency(int f);
  int LineSize() const;
  void SetLineSize(int v);
  int PageSize() const;
  void SetPageSize(int v);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation o);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle s);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark m);
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  void SetSelStart(int v) { selStart_ = v; }
  void SetSelEnd(int v) { selEnd_ = v; }
  bool SliderVisible() const;
  void SetSliderVisible(bool v);
  TNotifyEvent OnChange;
  QSlider* Slider() const { return slider_; }

 private:
  void ApplyTicks();
  QSlider* slider_;
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickStyle tickStyle_ = tsAuto;
  TTickMark tickMarks_ = tmBottomRight;
  int selStart_ = 0;
  int selEnd_ = 0;
};

class QOR_PLATFORM_API TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  int Min() const;
  int Max() const;
  int Position() const;
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  void StepBy(int delta) { SetPosition(Position() + delta); }

 private:
  QProgressBar* bar_;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udVertical, udHorizontal };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Two arrow buttons that step Position between Min and Max. Setting Position from code does not
// run OnClick; a click on an arrow steps Position (when OnChanging allows it) and runs OnClick.
class QOR_PLATFORM_API TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v) { min_ = v; SetPosition(position_); }
  void SetMax(int v) { max_ = v; SetPosition(position_); }
  void SetPosition(int v);
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool w) { wrap_ = w; }
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation o);
  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* c);
  // Presses an arrow as the user does.
  void ClickButton(TUDBtnType button);
  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

 private:
  void Layout();
  QWidget* up_;
  QWidget* down_;
  int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
  bool wrap_ = false;
  TUDOrientation orientation_ = udVertical;
  TWinControl* associate_ = nullptr;
};

class TStatusBar;

class QOR_PLATFORM_API TStatusPanel {
 public:
  std::string Text() const { return text_; }
  void SetText(const std::string& t);
  int Width() const { return width_; }
  void SetWidth(int w);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

 private:
  friend class TStatusBar;
  friend class TStatusPanels;
  TStatusBar* bar_ = nullptr;
  std::string text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class QOR_PLATFORM_API TStatusPanels {
 public:
  int Count() const { return static_cast<int>(panels_.size()); }
  TStatusPanel* Items(int index) const { return panels_.at(static_cast<std::size_t>(index)).get(); }
  TStatusPanel* operator[](int index) const { return Items(index); }
  TStatusPanel* Add();
  void Delete(int index);
  void Clear();

 private:
  friend class TStatusBar;
  TStatusBar* bar_ = nullptr;
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

// A status bar: one simple line or panels. With AutoHint it shows the long part of the hint of
// the control under the mouse.
class QOR_PLATFORM_API TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() { return &panels_; }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool s);
  std::string SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& t);
  bool AutoHint() const { return autoHint_; }
  void SetAutoHint(bool a) { autoHint_ = a; }
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool s) { sizeGrip_ = s; }
  // The text shown now (the simple text, or the panels' texts joined by " | ").
  std::string ShownText() const;
  bool HandleEvent(QObject* watched, QEvent* event) override;
  // Shows a hint's long part (called by the application for AutoHint bars).
  void ShowHintText(const std::string& longHint);

 private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  TStatusPanels panels_;
  bool simplePanel_ = false;
  bool autoHint_ = false;
  bool sizeGrip_ = true;
  std::string simpleText_;
};
