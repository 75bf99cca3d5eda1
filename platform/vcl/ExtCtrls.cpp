#include "platform/vcl/ExtCtrls.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

namespace {
void DrawEdge(QPainter& p, QRect r, bool raised, int width) {
  QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  if (!raised) std::swap(light, dark);
  for (int i = 0; i < width; ++i) {
    p.setPen(light);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(dark);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}
}  // namespace

// ----- TPanel ---------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 185, 41);
  Attach(w);
  SetColor(clBtnFace);
  w->setAutoFillBackground(true);
}

void TPanel::SetBevelInner(TBevelCut b) {
  bevelInner_ = b;
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  Invalidate();
}

void TPanel::SetBevelWidth(int w) {
  bevelWidth_ = w;
  Invalidate();
}

void TPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TPanel::ApplyText(const std::string& text) {
  text_ = text;
  Invalidate();
}

bool TPanel::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    if (TWinControl::HandleEvent(watched, event)) return true;  // drawn through a window context
    QWidget* w = Widget();
    QPainter p(w);
    QRect r = w->rect();
    if (bevelOuter_ == bvRaised || bevelOuter_ == bvLowered) {
      DrawEdge(p, r, bevelOuter_ == bvRaised, bevelWidth_);
      r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    if (bevelInner_ == bvRaised || bevelInner_ == bvLowered) DrawEdge(p, r, bevelInner_ == bvRaised, bevelWidth_);
    if (!text_.empty()) {
      p.setFont(Font()->ToQFont());
      p.setPen(w->isEnabled() ? ToQColor(Font()->Color()) : w->palette().color(QPalette::Disabled, QPalette::WindowText));
      Qt::Alignment h = alignment_ == taCenter ? Qt::AlignHCenter : alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
      p.drawText(r.adjusted(2, 0, -2, 0), static_cast<int>(h | Qt::AlignVCenter), Q(text_));
    }
    return true;
  }
  return TWinControl::HandleEvent(watched, event);
}

// ----- TBevel ---------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 50, 50);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  Attach(w);
}

void TBevel::SetShape(TBevelShape s) {
  shape_ = s;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
  style_ = s;
  Invalidate();
}

bool TBevel::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    QWidget* w = Widget();
    QPainter p(w);
    QRect r = w->rect();
    QColor a = ToQColor(clBtnShadow), b = ToQColor(clBtnHighlight);
    if (style_ == bsRaised) std::swap(a, b);
    auto hline = [&](int y) {
      p.setPen(a);
      p.drawLine(r.left(), y, r.right(), y);
      p.setPen(b);
      p.drawLine(r.left(), y + 1, r.right(), y + 1);
    };
    auto vline = [&](int x) {
      p.setPen(a);
      p.drawLine(x, r.top(), x, r.bottom());
      p.setPen(b);
      p.drawLine(x + 1, r.top(), x + 1, r.bottom());
    };
    switch (shape_) {
      case bsBox: DrawEdge(p, r, style_ == bsRaised, 1); break;
      case bsFrame:
        DrawEdge(p, r, style_ == bsRaised, 1);
        DrawEdge(p, r.adjusted(1, 1, -1, -1), style_ != bsRaised, 1);
        break;
      case bsTopLine: hline(r.top()); break;
      case bsBottomLine: hline(r.bottom() - 1); break;
      case bsLeftLine: vline(r.left()); break;
      case bsRightLine: vline(r.right() - 1); break;
      default: break;
    }
    return true;
  }
  return TControl::HandleEvent(watched, event);
}

// ----- TRadioGroup ----------------------------------------------------------------------------

struct TRadioGroup::Impl {
  QGroupBox* box = nullptr;
  std::vector<QRadioButton*> buttons;
};

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner), impl_(std::make_unique<Impl>()) {
  impl_->box = new QGroupBox;
  impl_->box->setGeometry(0, 0, 185, 105);
  Attach(impl_->box);
  items_.onReset = [this] { Reload(); };
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::Reload() {
  for (QRadioButton* b : impl_->buttons) delete b;
  impl_->buttons.clear();
  for (int i = 0; i < items_.Count(); ++i) {
    auto* b = new QRadioButton(Q(items_.Strings(i)), impl_->box);
    b->setAutoExclusive(false);
    b->setFont(Font()->ToQFont());
    QObject::connect(b, &QRadioButton::clicked, b, [this, i] {
      if (i == itemIndex_) {
        ShowIndex();
        return;
      }
      itemIndex_ = i;
      ShowIndex();
      Fire(OnClick, this);
    });
    b->show();
    impl_->buttons.push_back(b);
  }
  if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
  Arrange();
  ShowIndex();
}

void TRadioGroup::Arrange() {
  int n = static_cast<int>(impl_->buttons.size());
  if (!n) return;
  int cols = std::max(1, columns_);
  int rows = (n + cols - 1) / cols;
  QRect r = impl_->box->rect().adjusted(8, 16, -8, -4);
  int cw = r.width() / cols, rh = std::max(1, r.height() / rows);
  for (int i = 0; i < n; ++i) {
    int c = i / rows, row = i % rows;
    impl_->buttons[static_cast<std::size_t>(i)]->setGeometry(r.left() + c * cw, r.top() + row * rh, cw, std::min(rh, 20));
  }
}

void TRadioGroup::ShowIndex() {
  // Only the chosen button is a tab stop (the first one while none is chosen).
  const int stop = itemIndex_ >= 0 ? itemIndex_ : 0;
  for (std::size_t i = 0; i < impl_->buttons.size(); ++i) {
    QSignalBlocker b(impl_->buttons[i]);
    impl_->buttons[i]->setChecked(static_cast<int>(i) == itemIndex_);
    impl_->buttons[i]->setFocusPolicy(static_cast<int>(i) == stop && TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TRadioGroup::SetItemIndex(int index) {
  // An index beyond the last choice selects the last one.
  if (index >= items_.Count()) index = items_.Count() - 1;
  if (index < -1) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  ShowIndex();
  Fire(OnClick, this);
}

void TRadioGroup::SetColumns(int c) {
  columns_ = c;
  Arrange();
}

QWidget* TRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= static_cast<int>(impl_->buttons.size())) return nullptr;
  return impl_->buttons[static_cast<std::size_t>(index)];
}

bool TRadioGroup::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Resize) Arrange();
  return TWinControl::HandleEvent(watched, event);
}

void TRadioGroup::ApplyText(const std::string& text) {
  text_ = text;
  impl_->box->setTitle(Q(text));
}

void TRadioGroup::ApplyFont() {
  TControl::ApplyFont();
  if (!impl_) return;
  for (QRadioButton* b : impl_->buttons) b->setFont(Font()->ToQFont());
}

// ----- TTimer ---------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  EnsureApplication();
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Fire(OnTimer, this); });
  Update();
}

TTimer::~TTimer() {
  timer_->stop();
  timer_->disconnect();
}

void TTimer::Update() {
  if (enabled_ && interval_ > 0)
    timer_->start(static_cast<int>(interval_));
  else
    timer_->stop();
}

void TTimer::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Update();
}

void TTimer::SetInterval(UINT ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  OnTimer = std::move(handler);
  Update();
}

// ----- TPaintBox ------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner), image_(std::make_unique<QImage>()) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 105, 105);
  Attach(w);
  canvas_.OnDrawn = [this] {
    if (painting_ || !Widget()) return;
    keepNext_ = true;
    Widget()->update();
  };
}

TPaintBox::~TPaintBox() {
  canvas_.OnDrawn = nullptr;
  canvas_.Bind(nullptr);
}

const QImage& TPaintBox::Image() const { return *image_; }

void TPaintBox::EnsureImage() {
  QWidget* w = Widget();
  QSize sz = w ? w->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
  if (image_->size() == sz) return;
  canvas_.Bind(nullptr);
  QImage next(sz, QImage::Format_RGB32);
  next.fill(ToQColor(Parent() ? Parent()->Color() : Color()));
  if (!image_->isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, *image_);
  }
  *image_ = std::move(next);
}

TCanvas* TPaintBox::Canvas() {
  EnsureImage();
  canvas_.Bind(image_.get(), Parent() ? Parent()->Handle() : nullptr);
  return &canvas_;
}

bool TPaintBox::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    QWidget* w = Widget();
    EnsureImage();
    if (!keepNext_) {
      // A repaint: the parent's background first, then the program paints.
      canvas_.Bind(nullptr);
      image_->fill(ToQColor(Parent() ? Parent()->Color() : Color()));
      canvas_.Bind(image_.get(), Parent() ? Parent()->Handle() : nullptr);
      painting_ = true;
      Fire(OnPaint, this);
      painting_ = false;
    }
    keepNext_ = false;
    canvas_.Bind(nullptr);  // ends the painting context before the picture is shown
    QPainter p(w);
    p.drawImage(0, 0, *image_);
    return true;
  }
  return TControl::HandleEvent(watched, event);
}

// ----- TImage ---------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 105, 105);
  Attach(w);
  picture_.OnChange = [this] { Invalidate(); };
}

TCanvas* TImage::Canvas() {
  TBitmap* bm = picture_.Bitmap();
  if (bm->Empty()) bm->SetSize(std::max(1, Width()), std::max(1, Height()));
  Invalidate();
  return bm->Canvas();
}

void TImage::SetStretch(bool s) {
  stretch_ = s;
  Invalidate();
}

void TImage::SetCenter(bool c) {
  center_ = c;
  Invalidate();
}

void TImage::SetTransparent(bool t) {
  transparent_ = t;
  Invalidate();
}

void TImage::SetProportional(bool p) {
  proportional_ = p;
  Invalidate();
}

bool TImage::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    QWidget* w = Widget();
    QPainter p(w);
    const QImage& img = picture_.Bitmap()->ImageRef();
    if (img.isNull()) return true;
    QImage shown = img;
    if (transparent_ || picture_.Bitmap()->Transparent()) {
      shown = img.convertToFormat(QImage::Format_ARGB32);
      QRgb clear = shown.pixel(0, shown.height() - 1);
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (shown.pixel(x, y) == clear) shown.setPixel(x, y, 0);
    }
    if (stretch_) {
      QSize target = proportional_ ? img.size().scaled(w->size(), Qt::KeepAspectRatio) : w->size();
      QPoint at = center_ ? QPoint((w->width() - target.width()) / 2, (w->height() - target.height()) / 2) : QPoint();
      p.drawImage(QRect(at, target), shown);
    } else {
      QPoint at = center_ ? QPoint((w->width() - img.width()) / 2, (w->height() - img.height()) / 2) : QPoint();
      p.drawImage(at, shown);
    }
    return true;
  }
  return TControl::HandleEvent(watched, event);
}

// ----- TSplitter ------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 3, 100);
  Attach(w);
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

TControl* TSplitter::Neighbour() const {
  if (!Parent()) return nullptr;
  // The control aligned to the same side just before the splitter.
  TControl* found = nullptr;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this) break;
    if (c->Align() == Align() && c->Visible()) found = c;
  }
  return found;
}

bool TSplitter::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget()) {
    bool vertical = Align() == alTop || Align() == alBottom;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        TControl* n = Neighbour();
        if (me->button() == Qt::LeftButton && n) {
          dragging_ = true;
          QPoint g = me->globalPosition().toPoint();
          dragStart_ = vertical ? g.y() : g.x();
          startSize_ = vertical ? n->Height() : n->Width();
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        TControl* n = Neighbour();
        if (dragging_ && n) {
          QPoint g = me->globalPosition().toPoint();
          int d = (vertical ? g.y() : g.x()) - dragStart_;
          if (Align() == alRight || Align() == alBottom) d = -d;
          int size = std::max(minSize_, startSize_ + d);
          if (vertical)
            n->SetHeight(size);
          else
            n->SetWidth(size);
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          dragging_ = false;
          Fire(OnMoved, this);
        }
        break;
      default: break;
    }
  }
  return TControl::HandleEvent(watched, event);
}

// ----- TShape ---------------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 65, 65);
  Attach(w);
}

void TShape::SetShape(TShapeType s) {
  shape_ = s;
  Invalidate();
}

bool TShape::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    QWidget* w = Widget();
    QPainter p(w);
    QPen pen(pen_.Style == psClear ? QPen(Qt::NoPen) : QPen(ToQColor(pen_.Color), pen_.Width));
    p.setPen(pen);
    p.setBrush(brush_.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.Color)));
    QRect r = w->rect().adjusted(pen_.Width / 2, pen_.Width / 2, -(pen_.Width + 1) / 2, -(pen_.Width + 1) / 2);
    if (shape_ == stSquare || shape_ == stCircle || shape_ == stRoundSquare) {
      int s = std::min(r.width(), r.height());
      r = QRect(r.left() + (r.width() - s) / 2, r.top() + (r.height() - s) / 2, s, s);
    }
    switch (shape_) {
      case stEllipse:
      case stCircle: p.drawEllipse(r); break;
      case stRoundRect:
      case stRoundSquare: p.drawRoundedRect(r, r.width() / 4.0, r.height() / 4.0); break;
      default: p.drawRect(r); break;
    }
    return true;
  }
  return TControl::HandleEvent(watched, event);
}
