/*
 * Builds three controls on Qt widgets: a scrolling container, a plain frame and a hint window. In
 * the scrolling container the children sit on content_, which a QScrollArea shows through its
 * viewport. An event filter on content_ and its direct children leads to UpdateRange, which
 * resizes content_ to the children's extent, and the scroll bars take their ranges from that size.
 * The client size is calculated from the box and content_, and a requested client size is held
 * until FitClient turns it into outer bounds.
 */
#include "platform/vcl/Frames.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "platform/vcl/VclPrivate.h"

using vcl::detail::Q;

// Keeps the scrolled area as large as the children: watches children arriving, moving and
// changing size.
class TScrollBox::Watcher : public QObject {
 public:
  explicit Watcher(TScrollBox* box) : box_(box) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        // Only direct children of content_ get the filter. They are reported here while still
        // being set up, so their later moves and size changes are what bring in their real extent.
        if (watched == box_->content_) {
          if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
            child->installEventFilter(this);
          }
        }
        box_->UpdateRange();
        break;
      case QEvent::ChildRemoved:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        // UpdateRange itself resizes content_, so events of content_ are left out here; otherwise
        // each resize would lead straight back into UpdateRange.
        if (watched != box_->content_) box_->UpdateRange();
        break;
      default:
        break;
    }
    // The filter only observes: false lets the event go on to the widget it was meant for.
    return false;
  }

 private:
  TScrollBox* box_;
};

TScrollBox::TScrollBox(TComponent* AOwner)
    : TWinControl(AOwner), area_(new QScrollArea), content_(new QWidget), watcher_(std::make_unique<Watcher>(this)) {
  area_->setGeometry(0, 0, 185, 41);
  // The size of content_ belongs to UpdateRange. A resizable widget would be stretched by the
  // scroll area to fit its viewport.
  area_->setWidgetResizable(false);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Empty at first, so no scroll bar is needed until a child arrives.
  content_->setGeometry(0, 0, 0, 0);
  area_->setWidget(content_);
  content_->installEventFilter(watcher_.get());
  Attach(area_);
  WatchClient(content_);
  SetBorderStyle(bsSingle);
}

TScrollBox::~TScrollBox() {
  // The filters come off before the members and the base class are destroyed, so that a late child
  // event cannot call UpdateRange on a box that is half gone.
  if (content_) content_->removeEventFilter(watcher_.get());
  // The children go with the box; their events no longer reach it.
  for (QObject* child : content_->children()) child->removeEventFilter(watcher_.get());
}

QWidget* TScrollBox::ClientWidget() const { return content_; }

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  // Every style other than bsNone is kept as bsSingle, so BorderStyle may return something else
  // than was set.
  borderStyle_ = style == bsNone ? bsNone : bsSingle;
  area_->setFrameShape(borderStyle_ == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  area_->setFrameShadow(QFrame::Sunken);
  FitClient();
}

// The visible part: the box less its frame and the scroll bars that the children need (what
// the viewport gets once laid out).
int TScrollBox::ClientWidth() const {
  const int inner = area_->width() - 2 * area_->frameWidth();
  const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Content taller than the framed area needs a vertical bar, which takes its room from the width.
  // With a box 185 wide, a frame of 1 and a bar of 16, the result is 183 without the bar and 167
  // with it.
  return content_->height() > area_->height() - 2 * area_->frameWidth() ? inner - bar : inner;
}

int TScrollBox::ClientHeight() const {
  const int inner = area_->height() - 2 * area_->frameWidth();
  const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return content_->width() > area_->width() - 2 * area_->frameWidth() ? inner - bar : inner;
}

void TScrollBox::SetClientWidth(int v) {
  wantedClientW_ = v;
  FitClient();
}

void TScrollBox::SetClientHeight(int v) {
  wantedClientH_ = v;
  FitClient();
}

// Turns the wanted client size into outer bounds; a wanted value of -1 means that side was not
// asked for and keeps its present client size. For a client area of 100 by 50, a frame of 1, a bar
// of 16 and content 60 by 80, only the vertical bar is needed, so the box becomes 118 by 52.
void TScrollBox::FitClient() {
  if (wantedClientW_ < 0 && wantedClientH_ < 0) return;
  const int frame = area_->frameWidth();
  const int cw = wantedClientW_ >= 0 ? wantedClientW_ : ClientWidth();
  const int ch = wantedClientH_ >= 0 ? wantedClientH_ : ClientHeight();
  const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const bool vbar = content_->height() > ch;
  const bool hbar = content_->width() > cw;
  SetBounds(Left(), Top(), cw + 2 * frame + (vbar ? bar : 0), ch + 2 * frame + (hbar ? bar : 0));
  // The request is used up, so a later call, such as from SetBorderStyle, does not force an old
  // size on the box.
  wantedClientW_ = wantedClientH_ = -1;
}

void TScrollBox::UpdateRange() {
  int right = 0, bottom = 0;
  for (QObject* child : content_->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // isHidden is true only for a child that is itself hidden; isVisible would also be false for
    // each child while the box is not on screen, and the area would shrink to nothing.
    if (!w || w->isHidden()) continue;
    right = std::max(right, w->x() + w->width());
    bottom = std::max(bottom, w->y() + w->height());
  }
  if (content_->width() != right || content_->height() != bottom) content_->resize(right, bottom);
}

int TScrollBox::VertPosition() const { return area_->verticalScrollBar()->value(); }
void TScrollBox::SetVertPosition(int v) {
  // The bar clamps a value to its range, so content_ must have its present size before the
  // position is set.
  UpdateRange();
  area_->verticalScrollBar()->setValue(v);
}
int TScrollBox::HorzPosition() const { return area_->horizontalScrollBar()->value(); }
void TScrollBox::SetHorzPosition(int v) {
  UpdateRange();
  area_->horizontalScrollBar()->setValue(v);
}
bool TScrollBox::VertScrollBarShown() const {
  // Judged by the range and not by the widget's visibility, so the answer does not depend on the
  // box being on screen.
  return area_->verticalScrollBar()->maximum() > area_->verticalScrollBar()->minimum();
}

void TScrollBox::ScrollInView(TControl* control) {
  if (!control || !control->Widget() || !content_->isAncestorOf(control->Widget())) return;
  UpdateRange();
  QWidget* w = control->Widget();
  // Positions are taken relative to content_, so they do not change with scrolling and also work
  // for nested controls.
  const QPoint at = w->mapTo(content_, QPoint(0, 0));
  // The least scroll that shows the whole control (its top-left when it is larger).
  const auto scroll = [](int pos, int start, int size, int visible) {
    // With pos 0, start 100, size 20 and visible 50 this gives 70, just enough to show the end.
    // With size 80 it gives 130, which the next test brings back to 100; that test must come last
    // for the top-left to win.
    if (start + size > pos + visible) pos = start + size - visible;
    if (start < pos) pos = start;
    return pos;
  };
  SetVertPosition(scroll(VertPosition(), at.y(), w->height(), ClientHeight()));
  SetHorzPosition(scroll(HorzPosition(), at.x(), w->width(), ClientWidth()));
}

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 320, 240);
  Attach(w);
}

THintWindow::THintWindow(TComponent* AOwner) : TWinControl(AOwner), label_(new QLabel) {
  label_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Showing the hint must not take the keyboard focus from the window in use.
  label_->setAttribute(Qt::WA_ShowWithoutActivating);
  // Text that looks like markup is shown as it stands.
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  label_->setAutoFillBackground(true);
  label_->setFrameShape(QFrame::Box);
  label_->setLineWidth(1);
  Attach(label_);
  SetVisible(false);
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
}

void THintWindow::ActivateHint(const RECT& rect, const std::string& text) {
  SetCaption(text);
  // An empty or inverted rectangle still gives a window of one pixel each way.
  label_->setGeometry(rect.left, rect.top, std::max(1, static_cast<int>(rect.right - rect.left)),
                      std::max(1, static_cast<int>(rect.bottom - rect.top)));
  SetVisible(true);
  label_->raise();
}

void THintWindow::ReleaseHandle() { SetVisible(false); }

bool THintWindow::Active() const { return Visible(); }

int THintWindow::TextWidth(const std::string& text) {
  return QFontMetrics(Font()->ToQFont()).horizontalAdvance(Q(text));
}

// The height of one line in the window's font; the text itself plays no part, so line breaks in it
// add nothing.
int THintWindow::TextHeight(const std::string& text) {
  const QFontMetrics m(Font()->ToQFont());
  return m.ascent() + m.descent();
}

void THintWindow::ApplyText(const std::string& text) {
  text_ = text;
  label_->setText(Q(text));
}
