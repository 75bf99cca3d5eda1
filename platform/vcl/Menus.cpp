/*
 * Builds menus from items that each keep their own state and show it through a QAction. Insert and
 * Remove end in Rebuild, which refills the QMenu of the changed item. Only a menu's root item
 * knows its TMenu; through Changed a main menu then refills its bar, and the items below find
 * their image list by walking up to the root. A choice in the shown menu comes in through the
 * action's triggered signal, a key through RunShortCut, and both lead to Click.
 */
#include "platform/vcl/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QMenuBar>
#include <QPointer>

#include <cctype>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/VclPrivate.h"
#include "platform/win32/WinString.h"

using namespace vcl::detail;

// The key sits in the low byte and the shift keys in the top three bits: Ctrl+S is 0x53 with
// 0x4000, so 0x4053.
TShortCut ShortCut(WORD key, TShiftState shift) {
  TShortCut s = static_cast<TShortCut>(key & 0xFF);
  if (shift.Contains(ssShift)) s |= scShift;
  if (shift.Contains(ssCtrl)) s |= scCtrl;
  if (shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

namespace {
struct KeyName {
  WORD vk;
  const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Letters and digits have their character codes as key codes. An empty result means that the key
// has no name here and so makes no shortcut text.
std::string KeyText(WORD vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return "F" + std::to_string(vk - VK_F1 + 1);
  for (const auto& k : kKeyNames)
    if (k.vk == vk) return k.name;
  return {};
}

QKeySequence QtSequence(TShortCut s) {
  std::string t = ShortCutToText(s);
  if (t.empty()) return {};
  // Qt spells a few keys differently.
  for (auto [from, to] : {std::pair{"BkSp", "Backspace"}, {"Esc", "Escape"}, {"PgUp", "PgUp"}, {"PgDn", "PgDown"},
                          {"Ins", "Ins"}, {"Del", "Del"}, {"Enter", "Return"}}) {
    // A name is replaced where it ends the text, so Ctrl+Enter becomes Ctrl+Return; Qt's own Enter
    // is the key of the number pad.
    auto pos = t.rfind(from);
    if (pos != std::string::npos && pos + std::string(from).size() == t.size()) t = t.substr(0, pos) + to;
  }
  return QKeySequence(Q(t));
}
}  // namespace

std::string ShortCutToText(TShortCut s) {
  std::string key = KeyText(static_cast<WORD>(s & 0xFF));
  if (key.empty()) return {};
  std::string out;
  if (s & scShift) out += "Shift+";
  if (s & scCtrl) out += "Ctrl+";
  if (s & scAlt) out += "Alt+";
  return out + key;
}

// Takes the shift keys off the front in any order and case: "ctrl+shift+s" gives 0x4000, then
// 0x2000, and the rest "s" matches 0x53, together 0x6053.
TShortCut TextToShortCut(const std::string& text) {
  std::string rest = text;
  TShortCut mods = 0;
  for (;;) {
    if (rest.size() > 6 && win32::EqualsNoCase(rest.substr(0, 6), "Shift+")) {
      mods |= scShift;
      rest = rest.substr(6);
    } else if (rest.size() > 5 && win32::EqualsNoCase(rest.substr(0, 5), "Ctrl+")) {
      mods |= scCtrl;
      rest = rest.substr(5);
    } else if (rest.size() > 4 && win32::EqualsNoCase(rest.substr(0, 4), "Alt+")) {
      mods |= scAlt;
      rest = rest.substr(4);
    } else {
      break;
    }
  }
  // Trying each key through KeyText keeps the names the same as in ShortCutToText.
  for (int vk = 1; vk < 256; ++vk) {
    std::string k = KeyText(static_cast<WORD>(vk));
    if (!k.empty() && win32::EqualsNoCase(k, rest)) return static_cast<TShortCut>(mods | vk);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
  EnsureApplication();
  action_ = new QAction(nullptr);
  // Qt flips a checkable action before it reports the choice, and its radio group may uncheck
  // another one, so both are put back from the items before Click decides on the new state.
  QObject::connect(action_, &QAction::triggered, action_, [this](bool) {
    // The action's own check state is set from Checked; choosing the item runs Click.
    {
      QSignalBlocker b(action_);
      action_->setChecked(checked_);
    }
    ShowRadioChecks();
    Click();
  });
}

// Taking each sub-item out first clears its parent, so its destructor does not call back here.
// Sub-items with an owner are left for that owner to free.
TMenuItem::~TMenuItem() {
  while (!items_.empty()) {
    TMenuItem* child = items_.back();
    Remove(child);
    if (!child->Owner()) delete child;  // items without owner belong to their parent
  }
  // The parent takes the action out of its menu while the action still exists.
  if (parentItem_) parentItem_->Remove(this);
  delete action_;
}

void TMenuItem::ApplyCaption() {
  if (IsLine()) {
    action_->setSeparator(true);
    return;
  }
  action_->setSeparator(false);
  action_->setText(Q(caption_));
}

void TMenuItem::SetCaption(const std::string& c) {
  caption_ = c;
  ApplyCaption();
  if (menu_) menu_->Changed();
}

void TMenuItem::SetChecked(bool c) {
  checked_ = c;
  // An action shows a check only while it is checkable, so this comes before setChecked.
  action_->setCheckable(c || radioItem_ || autoCheck_);
  QSignalBlocker b(action_);
  action_->setChecked(c);
  if (c && radioItem_ && parentItem_) {
    for (TMenuItem* sib : parentItem_->items_) {
      if (sib != this && sib->radioItem_ && sib->groupIndex_ == groupIndex_ && sib->checked_) {
        sib->checked_ = false;
        QSignalBlocker sb(sib->action_);
        sib->action_->setChecked(false);
      }
    }
  }
}

void TMenuItem::SetEnabled(bool e) {
  enabled_ = e;
  action_->setEnabled(e);
}

void TMenuItem::SetVisible(bool v) {
  visible_ = v;
  action_->setVisible(v);
}

void TMenuItem::SetRadioItem(bool r) {
  radioItem_ = r;
  action_->setCheckable(checked_ || r || autoCheck_);
  if (parentItem_) parentItem_->GroupRadios();
}

void TMenuItem::SetGroupIndex(BYTE g) {
  groupIndex_ = g;
  if (parentItem_) parentItem_->GroupRadios();
}

// Empties every group and sorts the radio items in again, since a new index or flag may move an
// item from one group to another.
void TMenuItem::GroupRadios() {
  // A group of actions that allows none checked draws its items as radio items; the checks
  // themselves are set from the items (ShowRadioChecks), never by the group.
  for (auto& [index, group] : radioGroups_)
    for (QAction* a : group->actions()) group->removeAction(a);
  for (TMenuItem* i : items_) {
    if (!i->radioItem_) continue;
    std::unique_ptr<QActionGroup>& group = radioGroups_[i->groupIndex_];
    if (!group) {
      group = std::make_unique<QActionGroup>(nullptr);
      group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    group->addAction(i->action_);
  }
}

void TMenuItem::ShowRadioChecks() {
  if (!radioItem_ || !parentItem_) return;
  for (TMenuItem* i : parentItem_->items_) {
    if (!i->radioItem_ || i->groupIndex_ != groupIndex_) continue;
    QSignalBlocker b(i->action_);
    i->action_->setChecked(i->checked_);
  }
}

void TMenuItem::SetShortCut(TShortCut s) {
  shortCut_ = s;
  // The menu shows the key; the forms layer hears it (RunShortCut): the toolkit's own shortcut
  // map would leave out hidden items and the pop-up menus, which no shown widget holds.
  action_->setShortcut(QtSequence(s));
  action_->setShortcutContext(Qt::WidgetShortcut);
}

TImageList* TMenuItem::Images() const {
  for (const TMenuItem* i = this; i; i = i->parentItem_)
    if (i->menu_) return i->menu_->Images();
  return nullptr;
}

TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

void TMenuItem::ApplyIcon() {
  if (bitmap_ && !bitmap_->Empty()) {
    action_->setIcon(QIcon(QPixmap::fromImage(bitmap_->ImageRef())));
    return;
  }
  TImageList* il = Images();
  action_->setIcon(il && imageIndex_ >= 0 ? il->Icon(imageIndex_) : QIcon());
}

void TMenuItem::SetImageIndex(int i) {
  imageIndex_ = i;
  ApplyIcon();
}

QMenu* TMenuItem::SubMenu() {
  if (!subMenu_) {
    subMenu_ = std::make_unique<QMenu>();
    action_->setMenu(subMenu_.get());
    // An item runs its click handler each time its sub-menu opens (it may prepare the items).
    QObject::connect(subMenu_.get(), &QMenu::aboutToShow, subMenu_.get(), [this] { Opening(); });
  }
  return subMenu_.get();
}

void TMenuItem::Rebuild() {
  GroupRadios();
  if (items_.empty()) {
    if (subMenu_) {
      // The action lets go of the menu before the menu is freed; the item is then a plain command
      // again.
      action_->setMenu(nullptr);
      subMenu_.reset();
    }
  } else {
    QMenu* m = SubMenu();
    // Clearing deletes actions that the menu owns; those of the items have no parent and survive.
    m->clear();
    for (TMenuItem* i : items_) m->addAction(i->action_);
  }
  if (menu_) menu_->Changed();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  if (item->parentItem_) item->parentItem_->Remove(item);
  // The index counts after the removal above: with A, B, C, inserting A at 2 gives B, C, A.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parentItem_ = this;
  // The image list is found through the parent, so the icon is set after the parent.
  item->ApplyIcon();
  Rebuild();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parentItem_ = nullptr;
  Rebuild();
}

// Takes the item out but does not free it, unlike Clear.
void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError("Menu index out of range");
  Remove(items_[static_cast<std::size_t>(index)]);
}

void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();  // the destructor takes it out
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

namespace vcl::detail {
namespace {
// The first item of the menu (its hidden items included) with the shortcut.
TMenuItem* FindShortCut(TMenuItem* menu, TShortCut shortCut) {
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    // A disabled item matches too and ends the search, so a later item of this menu with the same
    // shortcut does not run in its place.
    if (item->ShortCut() == shortCut && !item->IsLine()) return item;
    if (TMenuItem* inner = FindShortCut(item, shortCut)) return inner;
  }
  return nullptr;
}

// Runs the item of the menu with the shortcut as choosing it does: the items above it open
// first (their click handlers run). False when there is none or it or an item above is disabled.
bool ClickShortCut(TMenu* menu, TShortCut shortCut) {
  TMenuItem* item = menu ? FindShortCut(menu->Items(), shortCut) : nullptr;
  if (!item) return false;
  std::vector<TMenuItem*> way;
  // The way runs from the top item down, for example File, Recent, Open; the root has no parent
  // and is left out.
  for (TMenuItem* p = item; p && p->Parent(); p = p->Parent()) way.insert(way.begin(), p);
  for (TMenuItem* p : way)
    if (!p->Enabled()) return false;
  // An item's destructor deletes its action, so this pointer turns null when a handler of an item
  // above frees the item. The key then counts as used.
  QPointer<QAction> alive(item->Action());
  for (std::size_t i = 0; i + 1 < way.size(); ++i) {
    way[i]->Opening();
    if (!alive) return true;
  }
  // Asked again, as a handler above may just have disabled the item.
  if (item->Enabled()) item->Click();
  return true;
}
}  // namespace

bool RunShortCut(TControl* focused, WORD shortCut) {
  // Items without a shortcut hold 0, so a search for 0 would match the first of them.
  if (!shortCut) return false;
  TForm* form = focused ? focused->GetParentForm() : nullptr;
  // The pop-up menus of the focused control and of its parents up to the form, then the form's
  // main menu.
  for (TControl* c = focused; c; c = c->Parent()) {
    if (ClickShortCut(c->PopupMenu(), shortCut)) return true;
    if (c == form) break;
  }
  return form && ClickShortCut(form->Menu(), shortCut);
}
}  // namespace vcl::detail

void TMenuItem::Opening() {
  // The root has no parent, so the opening of a pop-up menu as a whole runs no click handler.
  if (enabled_ && parentItem_) Fire(OnClick, this);
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // A radio item becomes checked whatever it was before; another item changes over. OnClick then
  // sees the new state.
  if (autoCheck_) SetChecked(!(checked_ && !radioItem_) ? true : false);
  Fire(OnClick, this);
}

// ---------------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  root_ = new TMenuItem(nullptr);
  root_->menu_ = this;
}

TMenu::~TMenu() {
  // Freeing the root takes its items out one by one, and each removal would otherwise call Changed
  // on a menu that is half gone.
  root_->menu_ = nullptr;
  delete root_;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) { bar_ = new QMenuBar; }

TMainMenu::~TMainMenu() {
  // Cut off before the bar is freed, since Changed writes to the bar.
  root_->menu_ = nullptr;
  delete bar_;
}

void TMainMenu::Changed() {
  bar_->clear();
  for (int i = 0; i < root_->Count(); ++i) bar_->addAction(root_->Items(i)->Action());
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int x, int y) {
  // The handler runs before the menu shows, so it can still change the items.
  Fire(OnPopup, this);
  vcl::detail::NotePopupShown(this);
  if (TDialogService::Instance().Scripted()) return;
  // This call returns at once; the choice arrives later through the action's signal.
  root_->SubMenu()->popup(QPoint(x, y));
}
