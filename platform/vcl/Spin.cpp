/*
 * Keeps a number field and a progress gauge, each on one Qt widget. The spin edit holds its number
 * in value_ and treats the QSpinBox as a display of it: typing and arrows arrive through
 * valueChanged, code through SetValue, and both clamp, store and then fire OnChange only if the
 * number changed. The gauge stores its limits, progress and colours; its setters ask for a
 * repaint, and HandleEvent paints the whole widget from them.
 */
#include "platform/vcl/Spin.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>

#include <climits>
#include <cmath>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

TCSpinEdit::TCSpinEdit(TComponent* AOwner) : TWinControl(AOwner), spin_(new QSpinBox) {
  spin_->setGeometry(0, 0, 121, 22);
  spin_->setRange(INT_MIN, INT_MAX);
  Attach(spin_);
  SetColor(clWindow);
  QObject::connect(spin_, QOverload<int>::of(&QSpinBox::valueChanged), spin_, [this](int v) {
    int c = Clamp(v);
    // A number the limits refuse is replaced by value_ again, and no OnChange runs.
    if (c != v) {
      Show();
      return;
    }
    if (c == value_) return;
    value_ = c;
    Fire(OnChange, this);
  });
}

int TCSpinEdit::Clamp(int v) const {
  // Equal limits mean no limit. The limits may stand in reverse order: with min_ 10 and max_ 0, 15
  // becomes 10.
  if (min_ == max_) return v;
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

void TCSpinEdit::Show() {
  QSignalBlocker b(spin_);
  spin_->setValue(value_);
}

void TCSpinEdit::SetValue(int v) {
  v = Clamp(v);
  if (v == value_) {
    Show();
    return;
  }
  value_ = v;
  Show();
  Fire(OnChange, this);
}

void TCSpinEdit::SetMinValue(int v) {
  min_ = v;
  QSignalBlocker b(spin_);
  spin_->setRange(min_ == max_ ? INT_MIN : std::min(min_, max_), min_ == max_ ? INT_MAX : std::max(min_, max_));
  // setRange can move the shown number, so it is written again. With value 50 and no limits,
  // setting the minimum to 10 gives the range 0 to 10 and shows 10; setting the maximum to 100
  // then brings back 50.
  spin_->setValue(value_);
}

void TCSpinEdit::SetMaxValue(int v) {
  max_ = v;
  SetMinValue(min_);
}

void TCSpinEdit::SetIncrement(int v) {
  increment_ = v;
  spin_->setSingleStep(v);
}

void TCSpinEdit::SetEditorEnabled(bool e) {
  editorEnabled_ = e;
  if (auto* le = spin_->findChild<QLineEdit*>()) le->setReadOnly(!e);
}

std::string TCSpinEdit::GetText() const { return S(spin_->text()); }

void TCSpinEdit::ApplyText(const std::string& text) {
  bool ok = false;
  // Text that is not a whole number leaves the value alone: " 42 " gives 42, "4x" is ignored.
  int v = Q(text).trimmed().toInt(&ok);
  if (ok) SetValue(v);
}

void TCSpinEdit::ApplyColor() {
  QPalette pal = spin_->palette();
  pal.setColor(QPalette::Base, ToQColor(Color()));
  spin_->setPalette(pal);
}

// ---------------------------------------------------------------------------------------------

TCGauge::TCGauge(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 100, 100);
  Attach(w);
}

void TCGauge::SetProgress(int p) {
  // The upper bound is never below min_, as std::clamp requires.
  p = std::clamp(p, min_, std::max(min_, max_));
  if (p == progress_) return;
  progress_ = p;
  Invalidate();
}

void TCGauge::SetMinValue(int v) {
  min_ = v;
  progress_ = std::max(progress_, min_);
  Invalidate();
}

void TCGauge::SetMaxValue(int v) {
  max_ = v;
  progress_ = std::min(progress_, std::max(min_, max_));
  Invalidate();
}

int TCGauge::PercentDone() const {
  // Also keeps the division below from a zero divisor. The percentage is cut, not rounded: 2 in
  // the range 0 to 3 gives 66.
  if (max_ <= min_) return 0;
  return static_cast<int>((static_cast<long long>(progress_ - min_) * 100) / (max_ - min_));
}

void TCGauge::SetKind(TGaugeKind k) {
  kind_ = k;
  Invalidate();
}

void TCGauge::SetForeColor(TColor c) {
  foreColor_ = c;
  Invalidate();
}

void TCGauge::SetBackColor(TColor c) {
  backColor_ = c;
  Invalidate();
}

void TCGauge::SetShowText(bool s) {
  showText_ = s;
  Invalidate();
}

bool TCGauge::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint) {
    QWidget* w = Widget();
    QPainter p(w);
    QRect r = w->rect().adjusted(0, 0, -1, -1);
    p.fillRect(w->rect(), ToQColor(backColor_));
    int pct = PercentDone();
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(foreColor_));
    switch (kind_) {
      case gkHorizontalBar: p.drawRect(QRect(r.left(), r.top(), r.width() * pct / 100, r.height() + 1)); break;
      case gkVerticalBar: {
        int h = (r.height() + 1) * pct / 100;
        p.drawRect(QRect(r.left(), r.bottom() + 1 - h, r.width() + 1, h));
        break;
      }
      // Angles are sixteenths of a degree; starting at 90 degrees and going negative runs
      // clockwise from the top, so 25 % spans -1440, a quarter turn.
      case gkPie: p.drawPie(r, 90 * 16, -pct * 360 * 16 / 100); break;
      case gkNeedle: {
        // 0 % points left, 50 % up and 100 % right.
        double a = 3.14159265358979 * (1.0 - pct / 100.0);
        QPointF c(r.center().x(), r.bottom());
        p.setPen(QPen(ToQColor(foreColor_), 2));
        p.drawLine(c, QPointF(c.x() + std::cos(a) * r.width() / 2, c.y() - std::sin(a) * r.height()));
        break;
      }
      default: break;
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    if (showText_) {
      // The text takes the background colour where it lies over the filled part.
      QString text = QString::number(pct) + "%";
      p.setFont(Font()->ToQFont());
      p.setPen(ToQColor(Font()->Color()));
      p.drawText(w->rect(), Qt::AlignCenter, text);
      if (kind_ == gkHorizontalBar || kind_ == gkVerticalBar) {
        QRect filled = kind_ == gkHorizontalBar
                           ? QRect(r.left(), r.top(), r.width() * pct / 100, r.height() + 1)
                           : QRect(r.left(), r.bottom() + 1 - (r.height() + 1) * pct / 100, r.width() + 1,
                                   (r.height() + 1) * pct / 100);
        // The second pass draws the same text over the first, so a digit crossed by the bar's edge
        // shows both colours.
        p.setClipRect(filled);
        p.setPen(ToQColor(backColor_));
        p.drawText(w->rect(), Qt::AlignCenter, text);
      }
    }
    return true;
  }
  return TControl::HandleEvent(watched, event);
}
