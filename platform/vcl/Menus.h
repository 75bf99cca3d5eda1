// Main menus, pop-up menus and menu items.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class TImageList;
class TMenu;

using TShortCut = WORD;
// A shortcut from a virtual key and a shift state (scShift, scCtrl, scAlt bits as the framework
// keeps them).
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
QOR_PLATFORM_API TShortCut ShortCut(WORD key, TShiftState shift);
// "Ctrl+S", "F5", "Shift+Del"...; 0 when the text is no shortcut.
QOR_PLATFORM_API TShortCut TextToShortCut(const std::string& text);
QOR_PLATFORM_API std::string ShortCutToText(TShortCut shortcut);

// A menu item: a command, a sub-menu (with items), or a separator (caption "-"). Items with the
// same GroupIndex and RadioItem on exclude each other when checked, and show as radio items;
// which of them is checked is the program's (Checked, AutoCheck). Items may be created and freed
// while the program runs.
class QOR_PLATFORM_API TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool r);
  BYTE GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(BYTE g);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool a) { autoCheck_ = a; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut s);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& h) { hint_ = h; }
  // The item's own picture (empty at first); when it is not empty it is shown instead of the
  // image list's. Call BitmapChanged after drawing on it.
  TBitmap* Bitmap();
  void BitmapChanged() { ApplyIcon(); }

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  TMenuItem* operator[](int index) const { return Items(index); }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes an item out without freeing it.
  void Remove(TMenuItem* item);
  void Delete(int index);
  // Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return parentItem_; }
  int MenuIndex() const { return parentItem_ ? parentItem_->IndexOf(this) : -1; }
  bool IsLine() const { return caption_ == "-"; }
  // Runs the item as choosing it does (AutoCheck, then OnClick).
  void Click();
  // Runs the click handler of an item whose sub-menu opens, as opening it does.
  void Opening();

  TNotifyEvent OnClick;
  QAction* Action() const { return action_; }
  QMenu* SubMenu();

 private:
  friend class TMenu;
  friend class TMainMenu;
  void Rebuild();
  // Joins the radio items among the sub-items by their group index.
  void GroupRadios();
  // Shows the checks of the item's radio group as the items keep them.
  void ShowRadioChecks();
  void ApplyCaption();
  void ApplyIcon();
  TImageList* Images() const;
  TMenuItem* parentItem_ = nullptr;
  TMenu* menu_ = nullptr;
  std::vector<TMenuItem*> items_;
  QAction* action_ = nullptr;
  std::unique_ptr<QMenu> subMenu_;
  std::map<BYTE, std::unique_ptr<QActionGroup>> radioGroups_;  // of the sub-items
  std::unique_ptr<TBitmap> bitmap_;
  std::string caption_, hint_;
  bool checked_ = false, enabled_ = true, visible_ = true, radioItem_ = false, autoCheck_ = false;
  BYTE groupIndex_ = 0;
  TShortCut shortCut_ = 0;
  int imageIndex_ = -1;
};

class QOR_PLATFORM_API TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The invisible root; its sub-items are the menu's items.
  TMenuItem* Items() { return root_; }
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images) { images_ = images; }

 protected:
  friend class TMenuItem;
  virtual void Changed() {}
  TMenuItem* root_;
  TImageList* images_ = nullptr;
};

// The menu bar of a form (set with the form's SetMenu).
class QOR_PLATFORM_API TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  QMenuBar* MenuBar() const { return bar_; }

 protected:
  void Changed() override;

 private:
  QMenuBar* bar_;
};

class QOR_PLATFORM_API TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a screen point (in scripted runs nothing is shown).
  void Popup(int x, int y);
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  TNotifyEvent OnPopup;

 private:
  TComponent* popupComponent_ = nullptr;
};
