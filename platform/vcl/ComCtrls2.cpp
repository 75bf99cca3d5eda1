// Page controls, tool bars and list views.
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

// ----- TTabSheet / TPageControl ---------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  // The bare QWidget is the sheet's surface. Attach leaves it hidden, and it gets its place in the
  // tab stack when InsertPage adds it. Without a filled background the tab widget's own shows
  // through.
  auto* w = new QWidget;
  w->setAutoFillBackground(false);
  Attach(w);
}

TTabSheet::~TTabSheet() {
  // The sheet leaves the tab widget and pages_ while it is still whole, so neither holds a pointer
  // to it when the base classes go on to delete the widget.
  if (pageControl_) pageControl_->RemovePage(this);
  LinkToParent(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == pageControl_) return;
  // RemovePage clears pageControl_, so the new value has to be stored after this call and not
  // before it.
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pc;
  if (pc) pc->InsertPage(this);
}

// The index in pages_ is also the tab index, because InsertPage appends to both and RemovePage
// takes from both. Sheets with a hidden tab keep their number. Without a page control the result
// is -1.
int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& p = pageControl_->pages_;
  return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetTabVisible(bool v) {
  tabVisible_ = v;
  if (pageControl_) pageControl_->tabs_->setTabVisible(PageIndex(), v);
}

void TTabSheet::SetImageIndex(int i) {
  imageIndex_ = i;
  if (pageControl_) pageControl_->RebuildTabs();
}

void TTabSheet::ApplyText(const std::string& text) {
  text_ = text;
  if (pageControl_) pageControl_->tabs_->setTabText(PageIndex(), Q(text));
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner), tabs_(new QTabWidget) {
  tabs_->setGeometry(0, 0, 289, 193);
  Attach(tabs_);
  // Qt reports a press on the tab bar beside the tabs with index -1, hence the lower bound. A
  // press on the tab already current is no change and is dropped here.
  QObject::connect(tabs_->tabBar(), &QTabBar::tabBarClicked, tabs_, [this](int index) {
    if (index >= 0 && index != tabs_->currentIndex()) SelectTab(index);
  });
  // Runs for a change by the user and by code alike, unless signals are blocked as in InsertPage
  // and RemovePage. shownIndex_ supplies the page being left, since the signal carries the new
  // index alone. It is moved on before the handlers run, so a handler that switches pages again
  // starts from the right one.
  QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
    TTabSheet* before = shownIndex_ >= 0 && shownIndex_ < PageCount() ? Pages(shownIndex_) : nullptr;
    shownIndex_ = index;
    if (before) Fire(before->OnHide, before);
    if (index >= 0 && index < PageCount()) Fire(Pages(index)->OnShow, Pages(index));
  });
}

TPageControl::~TPageControl() {
  // Sheets can be destroyed after this body, those owned by this control by the base class
  // destructor. With the pointer cleared, their destructors do not call RemovePage on a page
  // control that is already half gone.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  // Adding the first tab makes it current, which would emit currentChanged and fire OnShow in the
  // middle of the insertion. As the signal is blocked, shownIndex_ has to be set by hand further
  // down.
  QSignalBlocker b(tabs_);
  internal_ = true;
  tabs_->addTab(page->Widget(), Q(page->Caption()));
  tabs_->setTabVisible(static_cast<int>(pages_.size()) - 1, page->tabVisible_);
  internal_ = false;
  // LinkToParent and not SetParent: addTab has already put the widget into the tab stack, and
  // SetParent would move it out to the client widget.
  page->LinkToParent(this);
  // Only the current page shows; the stack shows the others as they are chosen.
  page->Widget()->setVisible(tabs_->currentWidget() == page->Widget());
  if (shownIndex_ < 0) shownIndex_ = tabs_->currentIndex();
  RebuildTabs();
}

// Takes the sheet out without deleting it, as removeTab leaves the page widget alive. The tab
// index comes from the position in pages_, so the tab must go before the entry is erased. No
// OnHide or OnShow fires, and shownIndex_ is read afresh: with three pages and the last one
// current, removing page 0 moves it from 2 to 1.
void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  QSignalBlocker b(tabs_);
  tabs_->removeTab(static_cast<int>(it - pages_.begin()));
  pages_.erase(it);
  page->pageControl_ = nullptr;
  shownIndex_ = tabs_->currentIndex();
}

// Sets icons only; tabs are neither added nor removed. A page without an image index, or a control
// without an image list, gets an empty icon, which also clears an earlier one.
void TPageControl::RebuildTabs() {
  for (int i = 0; i < PageCount(); ++i) {
    TTabSheet* p = Pages(i);
    tabs_->setTabIcon(i, images_ && p->imageIndex_ >= 0 ? images_->Icon(p->imageIndex_) : QIcon());
  }
}

void TPageControl::SetImages(TImageList* images) {
  images_ = images;
  RebuildTabs();
}

TTabSheet* TPageControl::ActivePage() const {
  int i = tabs_->currentIndex();
  return i >= 0 && i < PageCount() ? Pages(i) : nullptr;
}

// A null page or a sheet of another page control is ignored, since its PageIndex would refer to a
// different list.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (!page || page->pageControl_ != this) return;
  SetActivePageIndex(page->PageIndex());
}

int TPageControl::ActivePageIndex() const { return tabs_->currentIndex(); }

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  tabs_->setCurrentIndex(index);  // shows the page (OnShow) without OnChange
}

// The path for a change made by the user, with its order of events: OnChanging may clear allow and
// end it here, then setCurrentIndex leads to OnHide and OnShow through currentChanged, and
// OnChange comes last, when ActivePage is already the new page.
void TPageControl::SelectTab(int index) {
  if (index < 0 || index >= PageCount() || index == ActivePageIndex()) return;
  bool allow = true;
  Fire(OnChanging, this, allow);
  if (!allow) return;
  tabs_->setCurrentIndex(index);
  Fire(OnChange, this);
}

// ----- TToolButton / TToolBar -----------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner) {
  auto* b = new QToolButton;
  b->setAutoRaise(true);
  b->setGeometry(0, 0, 23, 22);
  // A tool button never takes the keyboard focus.
  b->setFocusPolicy(Qt::NoFocus);
  button_ = b;
  Attach(b);
  // Qt's clicked signal is the way into Click for the mouse. With b as the context object the
  // connection ends together with the widget.
  QObject::connect(b, &QToolButton::clicked, b, [this] { Click(); });
}

TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(Parent()); }

// Images and captions come from the bar, so after a change of parent the button is both placed in
// the row and drawn anew from the new bar's settings.
void TToolButton::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (TToolBar* bar = Bar()) bar->Arrange();
  ShowState();
}

// Counts among the bar's tool buttons, not among its controls, so the result fits Buttons and
// ButtonCount. It is -1 outside a tool bar.
int TToolButton::Index() const {
  TToolBar* bar = Bar();
  if (!bar) return -1;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Buttons(i) == this) return i;
  return -1;
}

// The one place that carries the button's fields over to the Qt widget; the setters change a field
// and then call it. It can be repeated at will, since it sets the full look each time and blocks
// the widget's signals meanwhile.
void TToolButton::ShowState() {
  auto* b = static_cast<QToolButton*>(button_);
  QSignalBlocker block(b);
  bool separator = style_ == tbsSeparator || style_ == tbsDivider;
  b->setEnabled(!separator && Enabled());
  // Checkable has to be set before checked, because Qt ignores setChecked on a button that is not
  // checkable.
  b->setCheckable(style_ == tbsCheck);
  b->setChecked(style_ == tbsCheck && down_);
  TToolBar* bar = Bar();
  TImageList* il = bar ? bar->Images() : nullptr;
  b->setIcon(!separator && il && imageIndex_ >= 0 ? il->Icon(imageIndex_) : QIcon());
  if (il) b->setIconSize(QSize(il->Width(), il->Height()));
  bool captions = bar && bar->ShowCaptions();
  b->setText(separator ? QString() : Q(Caption()));
  // Captions on the bar win and put the text under the icon. Without them a button with an image
  // shows the icon alone, and one without an image falls back to its text so that it is not blank.
  b->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon
                                 : (il && imageIndex_ >= 0 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly));
  b->setPopupMode(style_ == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void TToolButton::SetStyle(TToolButtonStyle s) {
  style_ = s;
  ShowState();
  // The style decides the width, 8 for a separator and 12 extra for a drop-down button, so the
  // buttons to the right have to move.
  if (TToolBar* bar = Bar()) bar->Arrange();
}

void TToolButton::SetImageIndex(int i) {
  imageIndex_ = i;
  ShowState();
}

void TToolButton::SetDown(bool d) {
  if (style_ != tbsCheck) {
    down_ = d;  // a plain button only shows itself pressed
    static_cast<QToolButton*>(button_)->setDown(d);
    return;
  }
  down_ = d;
  if (d && grouped_) {
    // The neighbouring grouped check buttons form one group.
    TToolBar* bar = Bar();
    int me = Index();
    if (bar && me >= 0) {
      // Walks outwards from this button in both directions and stops at the first one that is not
      // a grouped check button. With grouped check buttons at 0, 1, 3 and 4 and a separator at 2,
      // pressing 3 stops at once on the left and releases 4 on the right; 0 and 1 keep their
      // state.
      for (int dir : {-1, 1}) {
        for (int i = me + dir; i >= 0 && i < bar->ButtonCount(); i += dir) {
          TToolButton* o = bar->Buttons(i);
          if (o->style_ != tbsCheck || !o->grouped_) break;
          o->down_ = false;
          o->ShowState();
        }
      }
    }
  }
  ShowState();
}

// Qt has already toggled a checkable widget when clicked arrives, so down_ and not the widget
// tells the state before the click. In a group that may not be all up, a click on the pressed
// button changes nothing, and ShowState puts back the check mark that Qt took away. OnClick comes
// last and sees the new state.
void TToolButton::Click() {
  if (style_ == tbsSeparator || style_ == tbsDivider) return;
  if (style_ == tbsCheck) {
    if (!down_)
      SetDown(true);
    else if (!grouped_ || allowAllUp_)
      SetDown(false);
    else
      ShowState();
  }
  Fire(OnClick, this);
}

void TToolButton::DropDown() {
  if (!dropdownMenu_ || !Widget()) return;
  // The point just below the button's lower left corner, in screen coordinates, so the menu hangs
  // from the button.
  QPoint g = Widget()->mapToGlobal(QPoint(0, Height()));
  dropdownMenu_->SetPopupComponent(this);
  dropdownMenu_->Popup(g.x(), g.y());
}

bool TToolButton::OnArrow(int x, int y) const {
  return style_ == tbsDropDown && Widget() && OnMenuArrow(static_cast<QToolButton*>(button_), x, y);
}

namespace vcl::detail {
// Asks the current style where the arrow would lie if the button were drawn with a menu part, so
// the hit area follows the platform's look instead of a fixed width. The point is in the button's
// own coordinates.
bool OnMenuArrow(QToolButton* button, int x, int y) {
  QStyleOptionToolButton option;
  option.initFrom(button);
  option.features = QStyleOptionToolButton::MenuButtonPopup;
  option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
  const QRect arrow = button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button);
  return arrow.isValid() && arrow.contains(x, y);
}
}  // namespace vcl::detail

bool TToolButton::HandleEvent(QObject* watched, QEvent* event) {
  // A press on the arrow of a drop-down button opens its menu; the button's click stays apart.
  if (watched == Widget() && event->type() == QEvent::MouseButtonPress && Enabled()) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && OnArrow(me->position().toPoint().x(), me->position().toPoint().y())) {
      // The base class goes first so that OnMouseDown still fires. Returning true afterwards keeps
      // the press from the QToolButton, which therefore does not emit clicked for it.
      TControl::HandleEvent(watched, event);
      DropDown();
      return true;
    }
  }
  return TControl::HandleEvent(watched, event);
}

void TToolButton::ApplyText(const std::string& text) {
  // The text goes to the widget through ShowState, so a separator can hold a caption without
  // showing it.
  text_ = text;
  ShowState();
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QWidget;
  w->setGeometry(0, 0, 150, 29);
  Attach(w);
  // There is no parent yet, so this just stores the alignment; it takes effect once the bar is put
  // into a parent.
  SetAlign(alTop);
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  return n;
}

// The index skips controls that are not tool buttons: with a button, an edit field and a button on
// the bar, Buttons(1) is the third control. Past the end the result is null.
TToolButton* TToolBar::Buttons(int index) const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
      if (n++ == index) return b;
  return nullptr;
}

// Lays the visible buttons in one row from the left; hidden ones take no room. With buttonWidth_
// 23 and no captions, a plain button, a separator and a drop-down button get x 0, 23 and 31 and
// widths 23, 8 and 35.
void TToolBar::Arrange() {
  int x = 0;
  for (int i = 0; i < ButtonCount(); ++i) {
    TToolButton* b = Buttons(i);
    if (!b->Visible()) continue;
    bool sep = b->Style() == tbsSeparator || b->Style() == tbsDivider;
    int w = sep ? 8 : (showCaptions_ ? std::max(buttonWidth_, b->Widget()->sizeHint().width()) : buttonWidth_);
    if (b->Style() == tbsDropDown) w += 12;
    if (QWidget* bw = b->Widget()) bw->setGeometry(x, 2, w, buttonHeight_);
    x += w;
  }
}

void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->ShowState();
  Arrange();
}

void TToolBar::SetButtonWidth(int w) {
  buttonWidth_ = w;
  Arrange();
}

void TToolBar::SetButtonHeight(int h) {
  buttonHeight_ = h;
  Arrange();
}

void TToolBar::SetShowCaptions(bool s) {
  showCaptions_ = s;
  // ShowState goes before Arrange, because Arrange asks for the size hint, which depends on the
  // text and style set here.
  for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->ShowState();
  Arrange();
}

// ----- TListView ------------------------------------------------------------------------------

namespace {
// Draws column 0. When OnCustomDrawItem is set it paints the whole row into an image through
// PaintRow, and EmptyCellDelegate leaves the other cells alone so that they do not cover it.
// Without a handler both delegates draw as Qt does.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(TListView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!view_->OnCustomDrawItem || index.column() != 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The whole row is drawn when its first cell is painted.
    QTreeWidget* tree = view_->Tree();
    int width = 0;
    for (int c = 0; c < tree->columnCount(); ++c) width += tree->columnWidth(c);
    // The width is at least 1, since an image without width would be a null image that cannot be
    // painted on.
    QImage img(QSize(std::max(1, width), option.rect.height()), QImage::Format_RGB32);
    TCustomDrawState st;
    if (option.state & QStyle::State_Selected) st << cdsSelected;
    if (option.state & QStyle::State_HasFocus) st << cdsFocused;
    view_->PaintRow(img, index.row(), st);
    painter->save();
    // The image reaches past the first cell's rectangle, so clipping is off while it is drawn;
    // restore brings the former clip back for the cells that follow.
    painter->setClipping(false);
    painter->drawImage(QPoint(option.rect.left(), option.rect.top()), img);
    painter->restore();
  }

 private:
  TListView* view_;
};

class EmptyCellDelegate : public QStyledItemDelegate {
 public:
  EmptyCellDelegate(TListView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!view_->OnCustomDrawItem) QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  TListView* view_;
};
}  // namespace

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner), tree_(new QTreeWidget) {
  tree_->setGeometry(0, 0, 250, 150);
  tree_->setRootIsDecorated(false);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setAllColumnsShowFocus(true);
  Attach(tree_);
  SetColor(clWindow);
  // The lists need their back pointer before the first RebuildColumns and before a caller adds
  // anything; without it their changes stay in memory and never reach the tree.
  columns_.view_ = this;
  items_.view_ = this;
  // A view does not take ownership of its delegates, so the tree is given as their parent and
  // deletes them with itself.
  tree_->setItemDelegate(new EmptyCellDelegate(this, tree_));
  tree_->setItemDelegateForColumn(0, new RowDelegate(this, tree_));
  // Follows the current row: OnSelectItem fires with false for the row left, with true for the row
  // entered, then OnChange once. loading_ mutes it while the class itself changes the tree. Each
  // row is looked up again, as one already taken out of the tree gives -1.
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    if (loading_) return;
    if (before) {
      int r = tree_->indexOfTopLevelItem(before);
      if (r >= 0 && r < items_.Count()) Fire(OnSelectItem, this, items_.Item(r), false);
    }
    if (now) {
      int r = tree_->indexOfTopLevelItem(now);
      if (r >= 0 && r < items_.Count()) Fire(OnSelectItem, this, items_.Item(r), true);
    }
    Fire(OnChange, this);
  });
  // Carries a tick made by the user back into the item. The field is written directly, because
  // SetChecked would write to the tree again. loading_ keeps SyncItem's own writes from coming
  // back this way.
  QObject::connect(tree_, &QTreeWidget::itemChanged, tree_, [this](QTreeWidgetItem* it, int col) {
    if (loading_ || col != 0 || !checkboxes_) return;
    int r = tree_->indexOfTopLevelItem(it);
    if (r >= 0 && r < items_.Count()) items_.Item(r)->checked_ = it->checkState(0) == Qt::Checked;
  });
  QObject::connect(tree_, &QTreeWidget::itemClicked, tree_, [this](QTreeWidgetItem*, int) { Fire(OnClick, this); });
  QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, tree_, [this](QTreeWidgetItem*, int) { Fire(OnDblClick, this); });
  RebuildColumns();
}

TListView::~TListView() {
  // The canvas lets go of its image and the lists lose their view before the members and the tree
  // are destroyed, so that a late Update stops at its null check.
  canvas_.Bind(nullptr);
  columns_.view_ = nullptr;
  items_.view_ = nullptr;
  for (auto& it : items_.items_) it->view_ = nullptr;
}

void TListView::RebuildColumns() {
  // The tree keeps one column even when none is defined, so that captions still have a place; the
  // header is hidden in that case.
  int n = std::max(1, columns_.Count());
  tree_->setColumnCount(n);
  QStringList labels;
  for (int i = 0; i < columns_.Count(); ++i) {
    TListColumn* c = columns_.Items(i);
    labels << Q(c->caption_);
    tree_->setColumnWidth(i, c->width_);
  }
  if (!labels.isEmpty()) tree_->setHeaderLabels(labels);
  tree_->setHeaderHidden(!showHeaders_ || columns_.Count() == 0);
  // Texts and alignments are stored per row and column in the tree, so a changed column set means
  // filling each row again.
  for (int r = 0; r < items_.Count(); ++r) SyncItem(r);
}

// Copies one item into its tree row; the row must already exist, otherwise nothing happens. Column
// 0 is the caption and column c is sub-item c - 1, blank where the item has fewer: with one
// sub-item and three columns, column 1 gets Strings(0) and column 2 is emptied.
void TListView::SyncItem(int row) {
  QTreeWidgetItem* it = tree_->topLevelItem(row);
  if (!it || row >= items_.Count()) return;
  TListItem* li = items_.Item(row);
  loading_ = true;
  it->setText(0, Q(li->caption_));
  for (int c = 1; c < tree_->columnCount(); ++c)
    it->setText(c, c - 1 < li->subItems_.Count() ? Q(li->subItems_.Strings(c - 1)) : QString());
  for (int c = 0; c < columns_.Count(); ++c) {
    TAlignment a = columns_.Items(c)->alignment_;
    it->setTextAlignment(c, (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignVCenter);
  }
  // Setting a check state is what makes Qt show a box in the row, so it is left alone while check
  // boxes are off.
  if (checkboxes_) it->setCheckState(0, li->checked_ ? Qt::Checked : Qt::Unchecked);
  it->setIcon(0, smallImages_ && li->imageIndex_ >= 0 ? smallImages_->Icon(li->imageIndex_) : QIcon());
  // loading_ is a plain flag and not a count: it is false after this call, whatever it was before.
  // Callers finish their own muted work before they call SyncItem.
  loading_ = false;
}

// Builds empty rows first and fills them afterwards, since SyncItem finds a row by its index. The
// rows are new, so selection and current row are lost, without events.
void TListView::RebuildItems() {
  loading_ = true;
  {
    QSignalBlocker b(tree_);
    tree_->clear();
    for (int r = 0; r < items_.Count(); ++r) tree_->addTopLevelItem(new QTreeWidgetItem);
  }
  loading_ = false;
  for (int r = 0; r < items_.Count(); ++r) SyncItem(r);
}

void TListView::SetGridLines(bool g) {
  gridLines_ = g;
  tree_->setStyleSheet(g ? "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                         : QString());
}

void TListView::SetCheckboxes(bool c) {
  checkboxes_ = c;
  for (int r = 0; r < items_.Count(); ++r) SyncItem(r);
}

void TListView::SetMultiSelect(bool m) {
  multiSelect_ = m;
  tree_->setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::SetShowColumnHeaders(bool s) {
  showHeaders_ = s;
  tree_->setHeaderHidden(!s || columns_.Count() == 0);
}

// The selection lives in the tree; the item is found by its row, which equals its index in items_.
// With several rows selected this is the first one Qt lists.
TListItem* TListView::Selected() const {
  auto sel = tree_->selectedItems();
  if (sel.isEmpty()) return nullptr;
  int r = tree_->indexOfTopLevelItem(sel.front());
  return r >= 0 && r < items_.Count() ? items_.Item(r) : nullptr;
}

void TListView::SetSelected(TListItem* item) {
  SetItemIndex(item ? item->Index() : -1);
}

int TListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->Index() : -1;
}

// Selects by code without OnSelectItem or OnChange, as signals are blocked. An index without a
// row, such as the -1 that SetSelected passes for null, just clears the selection.
void TListView::SetItemIndex(int i) {
  loading_ = true;
  {
    QSignalBlocker b(tree_);
    tree_->clearSelection();
    if (QTreeWidgetItem* it = tree_->topLevelItem(i)) {
      tree_->setCurrentItem(it);
      it->setSelected(true);
    }
  }
  loading_ = false;
  tree_->viewport()->update();
}

int TListView::SelCount() const { return static_cast<int>(tree_->selectedItems().size()); }

// Draws one row into the image for RowDelegate. The handler finds the canvas bound, with brush and
// font set for the row's state. If it leaves defaultDraw true, the cells are drawn with whatever
// brush and font it left behind, which is how a handler can merely recolour a row.
void TListView::PaintRow(QImage& image, int row, TCustomDrawState state) {
  if (row < 0 || row >= items_.Count()) return;
  TListItem* item = items_.Item(row);
  bool selected = state.Contains(cdsSelected);
  image.fill(ToQColor(selected ? clHighlight : Color()));
  canvas_.Bind(&image, Handle());
  canvas_.Brush()->Color = selected ? clHighlight : Color();
  canvas_.Brush()->Style = bsSolid;
  canvas_.Font()->Assign(*Font());
  canvas_.Font()->SetColor(selected ? clHighlightText : Font()->Color());
  bool defaultDraw = true;
  Fire(OnCustomDrawItem, this, item, state, defaultDraw);
  if (defaultDraw) {
    RECT all{0, 0, image.width(), image.height()};
    canvas_.FillRect(all);
    int x = 0;
    for (int c = 0; c < std::max(1, columns_.Count()); ++c) {
      int w = tree_->columnWidth(c);
      std::string text = c == 0 ? item->Caption() : (c - 1 < item->SubItems()->Count() ? item->SubItems()->Strings(c - 1) : "");
      TBrushStyle keep = canvas_.Brush()->Style;
      canvas_.Brush()->Style = bsClear;
      int th = canvas_.TextHeight(text);
      // Text starts 4 pixels inside the cell. Right-justified text of width 30 in a column that is
      // 100 wide and starts at 50 begins at 50 + 100 - 4 - 30 = 116.
      int tx = x + 4;
      if (c < columns_.Count() && columns_.Items(c)->Alignment() == taRightJustify)
        tx = x + w - 4 - canvas_.TextWidth(text);
      canvas_.TextRect(RECT{x, 0, x + w, image.height()}, tx, (image.height() - th) / 2, text);
      canvas_.Brush()->Style = keep;
      x += w;
    }
  }
  // The image is a local of the delegate's paint call, so the canvas must not keep its address
  // beyond this point.
  canvas_.Bind(nullptr);
}

void TListColumn::SetCaption(const std::string& c) {
  caption_ = c;
  if (view_) view_->RebuildColumns();
}

void TListColumn::SetWidth(int w) {
  width_ = w;
  // index_ stays equal to the column's position, because columns are added at the end or cleared
  // all together.
  if (view_) view_->tree_->setColumnWidth(index_, w);
}

void TListColumn::SetAlignment(TAlignment a) {
  alignment_ = a;
  if (view_) view_->RebuildColumns();
}

TListColumn* TListColumns::Add() {
  columns_.push_back(std::make_unique<TListColumn>());
  columns_.back()->view_ = view_;
  columns_.back()->index_ = Count() - 1;
  if (view_) view_->RebuildColumns();
  // The pointer stays valid while more columns are added, since the vector holds unique_ptrs;
  // Clear ends its life.
  return columns_.back().get();
}

void TListColumns::Clear() {
  columns_.clear();
  if (view_) view_->RebuildColumns();
}

void TListItem::Update() {
  // During an update the tree may have other rows than items_, so the change stays in the item
  // until EndUpdate rebuilds the tree.
  if (view_ && view_->items_.updating_ == 0) view_->SyncItem(Index());
}

void TListItem::SetCaption(const std::string& c) {
  caption_ = c;
  Update();
}

void TListItem::SetImageIndex(int i) {
  imageIndex_ = i;
  Update();
}

void TListItem::SetChecked(bool c) {
  checked_ = c;
  Update();
}

bool TListItem::Selected() const {
  if (!view_) return false;
  QTreeWidgetItem* it = view_->tree_->topLevelItem(Index());
  return it && it->isSelected();
}

void TListItem::SetSelected(bool s) {
  if (!view_) return;
  if (QTreeWidgetItem* it = view_->tree_->topLevelItem(Index())) {
    view_->loading_ = true;
    {
      QSignalBlocker b(view_->tree_);
      if (!view_->multiSelect_ && s) view_->tree_->clearSelection();
      it->setSelected(s);
      // NoUpdate moves the current row without touching the selection; otherwise making the row
      // current could drop other rows selected in a multi-select list.
      if (s) view_->tree_->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    }
    view_->loading_ = false;
    view_->tree_->viewport()->update();
  }
}

// A linear search, so the setters that go through Update cost more in long lists. Without a view
// the result is -1.
int TListItem::Index() const { return view_ ? view_->items_.IndexOf(this) : -1; }

void TListItem::MakeVisible(bool) {
  if (!view_) return;
  if (QTreeWidgetItem* it = view_->tree_->topLevelItem(Index())) view_->tree_->scrollToItem(it);
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  // An index out of range is moved to the nearest end: with 3 items, 10 becomes 3 and -1 becomes
  // 0. Delete throws instead.
  index = std::clamp(index, 0, Count());
  auto item = std::make_unique<TListItem>();
  TListItem* raw = item.get();
  raw->view_ = view_;
  // Lets a change of the sub-items refresh the row. The captured pointer is good for as long as
  // the callback exists, since subItems_ is part of the item.
  raw->subItems_.onReset = [raw] { raw->Update(); };
  items_.insert(items_.begin() + index, std::move(item));
  if (view_ && updating_ == 0) {
    view_->loading_ = true;
    {
      QSignalBlocker b(view_->tree_);
      // The empty row goes in at the same index as the item, which keeps row i and items_[i]
      // together; SyncItem then fills it.
      view_->tree_->insertTopLevelItem(index, new QTreeWidgetItem);
    }
    view_->loading_ = false;
    view_->SyncItem(index);
  }
  return raw;
}

void TListItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  items_.erase(items_.begin() + index);
  if (view_ && updating_ == 0) {
    view_->loading_ = true;
    {
      QSignalBlocker b(view_->tree_);
      // takeTopLevelItem hands the row over to the caller, hence the delete.
      delete view_->tree_->takeTopLevelItem(index);
    }
    view_->loading_ = false;
  }
}

void TListItems::Clear() {
  items_.clear();
  if (view_ && updating_ == 0) view_->RebuildItems();
}

void TListItems::EndUpdate() {
  // Updates can nest, and the tree is rebuilt when the last one ends. A surplus call finds the
  // count at 0 and does nothing.
  if (updating_ > 0 && --updating_ == 0 && view_) view_->RebuildItems();
}

int TListItems::IndexOf(const TListItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}
