/*
 * Puts glyphs on Qt buttons and keeps the down state of grouped speed buttons. Each speed button
 * holds its own state in down_, and ShowDown copies it to the Qt button, which toggles itself on a
 * click and so has to be put right afterwards. A group has no object of its own: its members are
 * found by walking the parent's controls and comparing groupIndex_.
 */
#include "platform/vcl/Buttons.h"

#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "platform/vcl/Menus.h"
#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

namespace {
// The first glyph of a strip, with the transparent colour (or the bottom-left pixel's colour
// when the bitmap is transparent without one) made clear.
QIcon GlyphIcon(TBitmap& glyph, int numGlyphs) {
  if (glyph.Empty()) return QIcon();
  QImage img = glyph.ImageRef();
  // A strip 64 pixels wide with 4 glyphs is cut to its first 16 columns; the fallback colour below
  // is then read from this piece.
  if (numGlyphs > 1) img = img.copy(0, 0, img.width() / numGlyphs, img.height());
  // The pixels need an alpha channel, or the transparent colour written below could not be stored.
  img = img.convertToFormat(QImage::Format_ARGB32);
  QColor clear;
  if (glyph.TransparentColor() != clNone)
    clear = ToQColor(glyph.TransparentColor());
  else
    clear = img.pixelColor(0, img.height() - 1);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).rgb() == clear.rgb()) img.setPixelColor(x, y, Qt::transparent);
  return QIcon(QPixmap::fromImage(img));
}
}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::GlyphChanged() {
  QIcon icon = GlyphIcon(glyph_, 1);
  button_->setIcon(icon);
  if (!glyph_.Empty()) button_->setIconSize(QSize(glyph_.Width(), glyph_.Height()));
}

void TBitBtn::SetKind(TBitBtnKind k) {
  kind_ = k;
  // Both tables are indexed by the value of TBitBtnKind, so their order must follow the enum:
  // bkCancel is 2 and picks mrCancel and "Cancel".
  static const TModalResult results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
  static const char* const captions[] = {"", "OK", "Cancel", "&Help", "&Yes", "&No", "&Close", "Abort", "&Retry", "&Ignore", "&All"};
  if (k != bkCustom) {
    // An OK or Yes button is its form's default button, a Cancel or No button its cancel
    // button; any other kind is neither.
    SetDefault(k == bkOK || k == bkYes);
    SetCancel(k == bkCancel || k == bkNo);
    SetModalResult(results[k]);
    // A caption that is already set is kept; only an empty one gets the kind's text.
    if (Caption().empty()) SetCaption(captions[k]);
  }
}

// ---------------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), button_(new QToolButton) {
  button_->setGeometry(0, 0, 23, 22);
  button_->setCheckable(false);
  button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // A speed button never takes the keyboard focus.
  button_->setFocusPolicy(Qt::NoFocus);
  Attach(button_);
  QObject::connect(button_, &QToolButton::clicked, button_, [this] { Click(); });
}

void TSpeedButton::ShowDown() {
  // Blocked so that changing the check state here sends no toggled signal.
  QSignalBlocker b(button_);
  button_->setCheckable(groupIndex_ != 0);
  button_->setChecked(groupIndex_ != 0 && down_);
}

void TSpeedButton::SetGroupIndex(int g) {
  groupIndex_ = g;
  // A button outside any group cannot stay down.
  if (g == 0) down_ = false;
  ShowDown();
}

void TSpeedButton::SetDown(bool d) {
  if (groupIndex_ == 0) d = false;
  if (d == down_) {
    // Even without a change the Qt button is set again, as it may have toggled itself.
    ShowDown();
    return;
  }
  // With A down and B up in one group, A.SetDown(false) is refused and A stays down; A goes up
  // when B.SetDown(true) runs.
  if (!d && !allowAllUp_) {
    // One button of a group stays down unless the group allows all up.
    bool otherDown = false;
    if (Parent())
      for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* s = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (s && s != this && s->groupIndex_ == groupIndex_ && s->down_) otherDown = true;
      }
    if (!otherDown) {
      ShowDown();
      return;
    }
  }
  down_ = d;
  if (d && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* s = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      if (s && s != this && s->groupIndex_ == groupIndex_ && s->down_) {
        // The field is written directly, so a neighbour goes up without the group check and
        // without its OnClick.
        s->down_ = false;
        s->ShowDown();
      }
    }
  }
  ShowDown();
}

void TSpeedButton::Click() {
  if (groupIndex_ != 0) {
    if (down_) {
      if (allowAllUp_) SetDown(false);
    } else {
      SetDown(true);
    }
  }
  // Clicking a down button without AllowAllUp leaves down_ true while Qt has already unchecked the
  // button; this checks it again. OnClick comes last and so sees the final state.
  ShowDown();
  Fire(OnClick, this);
}

void TSpeedButton::SetDropdownMenu(TPopupMenu* menu) {
  dropdownMenu_ = menu;
  button_->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void TSpeedButton::DropDown() {
  if (!dropdownMenu_ || !Widget()) return;
  QPoint g = Widget()->mapToGlobal(QPoint(0, Height()));
  dropdownMenu_->SetPopupComponent(this);
  dropdownMenu_->Popup(g.x(), g.y());
}

bool TSpeedButton::HandleEvent(QObject* watched, QEvent* event) {
  // A press on the arrow opens the drop-down menu; the button's click stays apart.
  if (dropdownMenu_ && watched == Widget() && event->type() == QEvent::MouseButtonPress && Enabled()) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    if (me->button() == Qt::LeftButton && OnMenuArrow(button_, p.x(), p.y())) {
      // The base class sees the press before the menu opens, and returning true then reports it as
      // handled.
      TControl::HandleEvent(watched, event);
      DropDown();
      return true;
    }
  }
  return TControl::HandleEvent(watched, event);
}

void TSpeedButton::SetFlat(bool f) {
  flat_ = f;
  button_->setAutoRaise(f);
}

void TSpeedButton::GlyphChanged() {
  button_->setIcon(GlyphIcon(glyph_, numGlyphs_));
  // The icon is as wide as one glyph, not the strip; the max keeps a count of 0 from dividing by
  // zero.
  if (!glyph_.Empty()) button_->setIconSize(QSize(glyph_.Width() / std::max(1, numGlyphs_), glyph_.Height()));
  button_->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// Keeps the raw text in text_ and builds the shown one without accelerator marks: a single '&' is
// dropped and a double one becomes one, so "&Cut" gives "Cut" and "A&&B" gives "A&B".
void TSpeedButton::ApplyText(const std::string& text) {
  text_ = text;
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && !(i + 1 < text.size() && text[i + 1] == '&')) continue;
    if (text[i] == '&') ++i;
    shown += text[i];
  }
  button_->setText(Q(shown));
}

void TSpeedButton::ApplyFont() { TControl::ApplyFont(); }

void TSpeedButton::ApplyColor() {
  if (Color() == clBtnFace) return;
  QPalette pal = button_->palette();
  pal.setColor(QPalette::Button, ToQColor(Color()));
  button_->setPalette(pal);
}
