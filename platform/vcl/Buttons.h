// Buttons with glyphs: bit buttons and speed buttons.
#pragma once

#include <string>

#include "platform/vcl/StdCtrls.h"

class QToolButton;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A push button with a picture.
class QOR_PLATFORM_API TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  TBitmap* Glyph() { return &glyph_; }
  // Shows the glyph again after it was changed through Glyph().
  void GlyphChanged();
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout l) { layout_ = l; }
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind k);

 private:
  TBitmap glyph_;
  TButtonLayout layout_ = blGlyphLeft;
  TBitBtnKind kind_ = bkCustom;
};

// A speed button. With GroupIndex 0 it only clicks. With a GroupIndex it stays down: the
// buttons of one parent with the same GroupIndex exclude each other, and AllowAllUp lets a down
// button go up when clicked. A click by the user changes Down and then runs OnClick; setting Down
// from code does not run OnClick.
class QOR_PLATFORM_API TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  bool Down() const { return down_; }
  void SetDown(bool d);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool a) { allowAllUp_ = a; }
  bool Flat() const { return flat_; }
  void SetFlat(bool f);
  TBitmap* Glyph() { return &glyph_; }
  void GlyphChanged();
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int n) { numGlyphs_ = n; GlyphChanged(); }
  // A click by the user: Down changes by the group rules, then OnClick runs.
  void Click() override;
  // A menu that the button's arrow opens (null: no arrow); a click on the button itself only
  // clicks.
  TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* menu);
  // Opens the drop-down menu below the button, as a press on its arrow does.
  void DropDown();
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;
  void ApplyColor() override;
  bool ClicksFromMouse() const override { return false; }

 private:
  void ShowDown();
  QToolButton* button_;
  TBitmap glyph_;
  bool down_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool flat_ = false;
  int numGlyphs_ = 1;
  TPopupMenu* dropdownMenu_ = nullptr;
};
