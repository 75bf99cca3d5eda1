/*
 * Presents Qt widgets as four controls: a track bar, a progress bar, an up-down and a status bar.
 * The first two leave range and value in the Qt widget, while the up-down and the status bar keep
 * their own state and use Qt for input and drawing. In the up-down, arrow clicks and arrow keys
 * meet in ClickButton, which steps through SetPosition and so also updates the associated
 * control's text. Status panels hold a pointer back to their bar, so a changed panel asks for a
 * repaint, and painting reads the panels afresh.
 */
#include "platform/vcl/ComCtrls.h"

#include <QKeyEvent>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QFontMetrics>
#include <QToolButton>
#include <QWidget>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

// ----- TTrackBar ------------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner), slider_(new QSlider(Qt::Horizontal)) {
  slider_->setGeometry(0, 0, 150, 45);
  slider_->setRange(0, 10);
  slider_->setPageStep(2);
  slider_->setSingleStep(1);
  Attach(slider_);
  ApplyTicks();
  // valueChanged comes from user moves and from code alike, and only when the value differs. With
  // the slider as context object, the connection ends when the slider is destroyed.
  QObject::connect(slider_, &QSlider::valueChanged, slider_, [this](int) { Fire(OnChange, this); });
}

int TTrackBar::Min() const { return slider_->minimum(); }
int TTrackBar::Max() const { return slider_->maximum(); }
int TTrackBar::Position() const { return slider_->value(); }
void TTrackBar::SetMin(int v) { slider_->setMinimum(v); }
void TTrackBar::SetMax(int v) { slider_->setMaximum(v); }
void TTrackBar::SetPosition(int v) { slider_->setValue(v); }
int TTrackBar::Frequency() const { return slider_->tickInterval(); }
void TTrackBar::SetFrequency(int f) { slider_->setTickInterval(f); }
int TTrackBar::LineSize() const { return slider_->singleStep(); }
void TTrackBar::SetLineSize(int v) { slider_->setSingleStep(v); }
int TTrackBar::PageSize() const { return slider_->pageStep(); }
void TTrackBar::SetPageSize(int v) { slider_->setPageStep(v); }

RECT TTrackBar::ThumbRect() const {
  // The style's own geometry of the handle, from the slider's state as it paints it.
  QStyleOptionSlider opt;
  opt.initFrom(slider_);
  opt.subControls = QStyle::SC_None;
  opt.activeSubControls = QStyle::SC_None;
  opt.orientation = slider_->orientation();
  opt.maximum = slider_->maximum();
  opt.minimum = slider_->minimum();
  opt.tickPosition = slider_->tickPosition();
  opt.tickInterval = slider_->tickInterval();
  // On a horizontal bar a right-to-left layout and an inverted appearance cancel out:
  // right-to-left without inversion gives false != true, so the bar runs reversed. This has to
  // read opt.direction before the next statement overwrites it.
  opt.upsideDown = slider_->orientation() == Qt::Horizontal
                       ? (slider_->invertedAppearance() != (opt.direction == Qt::RightToLeft))
                       : !slider_->invertedAppearance();
  // The layout direction is already folded into upsideDown; keeping right-to-left here could
  // mirror the handle's rectangle a second time.
  opt.direction = Qt::LeftToRight;
  opt.sliderPosition = slider_->sliderPosition();
  opt.sliderValue = slider_->value();
  opt.singleStep = slider_->singleStep();
  opt.pageStep = slider_->pageStep();
  if (slider_->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  const QRect r = slider_->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_);
  // Right and bottom are exclusive, one past the last pixel, whereas QRect::right() would give
  // left + width - 1. A handle at 10 that is 11 wide yields 10 and 21.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TTrackBar::SetOrientation(TTrackBarOrientation o) {
  orientation_ = o;
  slider_->setOrientation(o == trVertical ? Qt::Vertical : Qt::Horizontal);
  // The minimum of a vertical track bar is at the top.
  slider_->setInvertedAppearance(o == trVertical);
  // Keeps the keys in step with the flipped scale: Down now raises the value, which moves the
  // thumb down towards the maximum.
  slider_->setInvertedControls(o == trVertical);
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle s) {
  tickStyle_ = s;
  ApplyTicks();
}

void TTrackBar::SetTickMarks(TTickMark m) {
  tickMarks_ = m;
  ApplyTicks();
}

// Turns style, marks and orientation into Qt's single tick position, so each setter of one of the
// three calls it. With tsNone it returns early and leaves the marks and the interval as they are,
// ready for when ticks come back.
void TTrackBar::ApplyTicks() {
  if (tickStyle_ == tsNone) {
    slider_->setTickPosition(QSlider::NoTicks);
    return;
  }
  bool vertical = orientation_ == trVertical;
  switch (tickMarks_) {
    case tmBoth: slider_->setTickPosition(QSlider::TicksBothSides); break;
    case tmTopLeft: slider_->setTickPosition(vertical ? QSlider::TicksLeft : QSlider::TicksAbove); break;
    default: slider_->setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow); break;
  }
  // Qt takes an interval of 0 as leave to choose the spacing itself; 1 puts a tick at each unit
  // and makes Frequency report 1 from construction on.
  if (slider_->tickInterval() == 0) slider_->setTickInterval(1);
}

bool TTrackBar::SliderVisible() const { return true; }
void TTrackBar::SetSliderVisible(bool) {}

// ----- TProgressBar ---------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner), bar_(new QProgressBar) {
  bar_->setGeometry(0, 0, 150, 16);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  Attach(bar_);
}

int TProgressBar::Min() const { return bar_->minimum(); }
int TProgressBar::Max() const { return bar_->maximum(); }
int TProgressBar::Position() const { return bar_->value(); }
void TProgressBar::SetMin(int v) { bar_->setMinimum(v); }
void TProgressBar::SetMax(int v) { bar_->setMaximum(v); }
// QProgressBar ignores a value outside its range, so without the clamp an overshooting step would
// be lost: from 95 in 0..100, StepBy(10) asks for 105 and gets 100.
void TProgressBar::SetPosition(int v) { bar_->setValue(std::clamp(v, bar_->minimum(), bar_->maximum())); }

// ----- TUpDown --------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 17, 25);
  auto* up = new QToolButton(w);
  auto* down = new QToolButton(w);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setAutoRepeat(true);
  down->setAutoRepeat(true);
  // An up-down is no tab stop, and its arrows never take the keyboard focus.
  up->setFocusPolicy(Qt::NoFocus);
  down->setFocusPolicy(Qt::NoFocus);
  up_ = up;
  down_ = down;
  Attach(w);
  SetTabStop(false);
  w->setFocusPolicy(Qt::NoFocus);
  QObject::connect(up, &QToolButton::clicked, up, [this] { ClickButton(btNext); });
  QObject::connect(down, &QToolButton::clicked, down, [this] { ClickButton(btPrev); });
  Layout();
}

// Splits the widget between the two arrows and gives the odd pixel to the second one: a height of
// 25 makes up 12 and down 13. In the horizontal case the down button comes first, on the left.
void TUpDown::Layout() {
  QWidget* w = Widget();
  if (!w) return;
  if (orientation_ == udVertical) {
    int h = w->height() / 2;
    up_->setGeometry(0, 0, w->width(), h);
    down_->setGeometry(0, h, w->width(), w->height() - h);
  } else {
    int half = w->width() / 2;
    static_cast<QToolButton*>(down_)->setArrowType(Qt::LeftArrow);
    static_cast<QToolButton*>(up_)->setArrowType(Qt::RightArrow);
    down_->setGeometry(0, 0, half, w->height());
    up_->setGeometry(half, 0, w->width() - half, w->height());
  }
}

void TUpDown::SetOrientation(TUDOrientation o) {
  orientation_ = o;
  Layout();
}

void TUpDown::SetPosition(int v) {
  // std::clamp requires its lower bound not to exceed the upper, yet SetMin and SetMax can cross
  // the limits for a while. Ordering them first copes with that: minimum 200 and maximum 100 turn
  // position 0 into 100.
  position_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (associate_) associate_->SetText(std::to_string(position_));
}

// Docks the up-down to the right edge of the control, takes over its height and writes the current
// position into it. The control is not owned, and null ends the association without moving
// anything.
void TUpDown::SetAssociate(TWinControl* c) {
  associate_ = c;
  if (associate_) {
    SetBounds(c->Left() + c->Width(), c->Top(), Width(), c->Height());
    Layout();
    associate_->SetText(std::to_string(position_));
  }
}

bool TUpDown::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      // Returning true consumes the key, so the base class does not see it.
      case Qt::Key_Right: ClickButton(btNext); return true;
      case Qt::Key_Down:
      case Qt::Key_Left: ClickButton(btPrev); return true;
      default: break;
    }
  }
  return TWinControl::HandleEvent(watched, event);
}

// A refusal in OnChanging stops the step but not OnClick, which runs either way and sees the new
// position when there is one.
void TUpDown::ClickButton(TUDBtnType button) {
  bool allow = true;
  Fire(OnChanging, this, allow);
  if (allow) {
    // position_ is read after OnChanging, so a position set by that handler is the one stepped
    // from. Past a limit the value stops there or, with Wrap, lands exactly on the opposite limit
    // without carrying the excess: 98 + 5 in 0..100 gives 100, or 0 when wrapping.
    int next = position_ + (button == btNext ? increment_ : -increment_);
    if (next > max_) next = wrap_ ? min_ : max_;
    if (next < min_) next = wrap_ ? max_ : min_;
    SetPosition(next);
  }
  Fire(OnClick, this, button);
}

// ----- TStatusBar -----------------------------------------------------------------------------

namespace {
// Draws the bar's current state at each repaint. The hint is kept here, apart from the bar's own
// texts, so showing one covers the panels without changing them.
class StatusWidget : public QWidget {
 public:
  explicit StatusWidget(TStatusBar* bar) : bar_(bar) {}
  std::string hint;
  bool showingHint = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    QRect r = rect();
    if (showingHint || bar_->SimplePanel() || bar_->Panels()->Count() == 0) {
      std::string t = showingHint ? hint : bar_->SimpleText();
      p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, Q(t));
      return;
    }
    int x = 0;
    TStatusPanels* panels = bar_->Panels();
    for (int i = 0; i < panels->Count(); ++i) {
      TStatusPanel* pn = panels->Items(i);
      // The last panel stretches to the right edge but never shrinks below its own width: in a bar
      // 200 wide, two panels of 50 are drawn 50 and 150 wide.
      int w = i == panels->Count() - 1 ? std::max(pn->Width(), r.width() - x) : pn->Width();
      QRect cell(x, 0, w, r.height());
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(cell.adjusted(0, 1, -2, -1));
      p.setPen(palette().color(QPalette::WindowText));
      Qt::Alignment a = pn->Alignment() == taCenter ? Qt::AlignHCenter
                        : pn->Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
      // The insets take 7 pixels from the cell, so a panel of width 50 has 43 left for its text.
      p.drawText(cell.adjusted(3, 0, -4, 0), static_cast<int>(a | Qt::AlignVCenter), Q(pn->Text()));
      x += w;
    }
  }

 private:
  TStatusBar* bar_;
};
}  // namespace

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new StatusWidget(this);
  w->setGeometry(0, 0, 200, 19);
  Attach(w);
  // Add copies this pointer into each new panel; a panel without it changes silently, with no
  // repaint.
  panels_.bar_ = this;
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() { panels_.bar_ = nullptr; }

void TStatusBar::SetSimplePanel(bool s) {
  simplePanel_ = s;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& t) {
  simpleText_ = t;
  Invalidate();
}

// An empty hint ends the hint display and brings back the simple text or the panels.
void TStatusBar::ShowHintText(const std::string& longHint) {
  // The cast relies on the constructor having attached a StatusWidget; ShownText depends on the
  // same.
  auto* w = static_cast<StatusWidget*>(Widget());
  if (!w) return;
  w->hint = longHint;
  w->showingHint = !longHint.empty();
  w->update();
}

// Measures the text alone; a panel meant to fit it needs 7 pixels more for the insets used in
// painting.
int TStatusBar::TextWidth(const std::string& text) {
  return QFontMetrics(Font()->ToQFont()).horizontalAdvance(Q(text));
}

// Follows the same precedence as paintEvent, hint first, then simple text, then panels, and the
// two must change together. Empty panels still get their separator.
std::string TStatusBar::ShownText() const {
  auto* w = static_cast<StatusWidget*>(Widget());
  if (w && w->showingHint) return w->hint;
  if (simplePanel_ || panels_.Count() == 0) return simpleText_;
  std::string out;
  for (int i = 0; i < panels_.Count(); ++i) {
    if (i) out += " | ";
    out += panels_.Items(i)->Text();
  }
  return out;
}

bool TStatusBar::HandleEvent(QObject* watched, QEvent* event) { return TWinControl::HandleEvent(watched, event); }

void TStatusPanel::SetText(const std::string& t) {
  text_ = t;
  if (bar_) bar_->Invalidate();
}

void TStatusPanel::SetWidth(int w) {
  width_ = w;
  if (bar_) bar_->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  if (bar_) bar_->Invalidate();
}

// Each panel is allocated separately, so the returned pointer stays valid while the list grows,
// until Delete or Clear destroys the panel.
TStatusPanel* TStatusPanels::Add() {
  panels_.push_back(std::make_unique<TStatusPanel>());
  panels_.back()->bar_ = bar_;
  if (bar_) bar_->Invalidate();
  return panels_.back().get();
}

// The index must lie between 0 and Count() - 1, as erase does no range check. Later panels move
// down by one, and pointers to the deleted one become invalid.
void TStatusPanels::Delete(int index) {
  panels_.erase(panels_.begin() + index);
  if (bar_) bar_->Invalidate();
}

void TStatusPanels::Clear() {
  panels_.clear();
  if (bar_) bar_->Invalidate();
}
