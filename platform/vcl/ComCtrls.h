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
  // The thumb's length along the bar's axis as the program asked for it (20 at first).
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int v) { thumbLength_ = v; }
  // Where the thumb is drawn now, in the track bar's coordinates.
  RECT ThumbRect() const;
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
  int thumbLength_ = 20;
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
  // The arrow keys press the arrows (up and right the next, down and left the previous).
  bool HandleEvent(QObject* watched, QEvent* event) override;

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
  // The width of a text in the bar's font.
  int TextWidth(const std::string& text);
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

class QTabWidget;
class QTreeWidget;
class TImageList;
class TPageControl;
class TPopupMenu;
class TMenuItem;

// One page of a page control (give it its page control with SetPageControl).
class QOR_PLATFORM_API TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pc);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int PageIndex() const;
  int TabIndex() const { return PageIndex(); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void ApplyText(const std::string& text) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Pages with tabs. Setting the active page from code does not run OnChange; a tab chosen by the
// user runs OnChanging (which may refuse) and then OnChange.
class QOR_PLATFORM_API TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool m) { multiLine_ = m; }
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool h) { hotTrack_ = h; }
  // Chooses a tab as the user does (OnChanging, then OnChange).
  void SelectTab(int index);
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  QTabWidget* Tabs() const { return tabs_; }

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void RebuildTabs();
  QTabWidget* tabs_;
  std::vector<TTabSheet*> pages_;
  TImageList* images_ = nullptr;
  bool multiLine_ = false;
  bool hotTrack_ = false;
  int shownIndex_ = -1;
  bool internal_ = false;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
class TToolBar;

// A button of a tool bar. Check buttons stay down; grouped check buttons next to each other
// exclude each other. A click by the user changes Down and runs OnClick; setting Down from code
// runs nothing.
class QOR_PLATFORM_API TToolButton : public TControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  void SetParent(TWinControl* parent) override;
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle s);
  bool Down() const { return down_; }
  void SetDown(bool d);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool g) { grouped_ = g; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool a) { allowAllUp_ = a; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* m) { dropdownMenu_ = m; }
  int Index() const;
  void Click() override;
  // Opens the drop-down menu below the button, as a press on its arrow does.
  void DropDown();
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  void ApplyText(const std::string& text) override;
  bool ClicksFromMouse() const override { return false; }

 private:
  friend class TToolBar;
  void ShowState();
  TToolBar* Bar() const;
  // Whether a point of the button lies on the arrow of a drop-down button.
  bool OnArrow(int x, int y) const;
  QWidget* button_;
  TToolButtonStyle style_ = tbsButton;
  bool down_ = false, grouped_ = false, allowAllUp_ = false;
  int imageIndex_ = -1;
  TPopupMenu* dropdownMenu_ = nullptr;
};

// A row of tool buttons, laid out left to right in the order they were added.
class QOR_PLATFORM_API TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int w);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int h);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool s);
  bool Flat() const { return flat_; }
  void SetFlat(bool f) { flat_ = f; }
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;
  // Places the buttons again (after adding, hiding or resizing them).
  void Arrange();

 private:
  TImageList* images_ = nullptr;
  int buttonWidth_ = 23, buttonHeight_ = 22;
  bool showCaptions_ = false, flat_ = true;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TCustomDrawStateValue { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
using TCustomDrawState = Set<TCustomDrawStateValue>;
class TListView;
class TListItems;

class QOR_PLATFORM_API TListColumn {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  int Width() const { return width_; }
  void SetWidth(int w);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

 private:
  friend class TListColumns;
  friend class TListView;
  TListView* view_ = nullptr;
  int index_ = 0;
  std::string caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class QOR_PLATFORM_API TListColumns {
 public:
  int Count() const { return static_cast<int>(columns_.size()); }
  TListColumn* Items(int i) const { return columns_.at(static_cast<std::size_t>(i)).get(); }
  TListColumn* operator[](int i) const { return Items(i); }
  TListColumn* Add();
  void Clear();

 private:
  friend class TListView;
  TListView* view_ = nullptr;
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

class QOR_PLATFORM_API TListItem {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  TStrings* SubItems() { return &subItems_; }
  void* Data() const { return data_; }
  void SetData(void* d) { data_ = d; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  bool Selected() const;
  void SetSelected(bool s);
  int Index() const;
  TListView* ListView() const { return view_; }
  void MakeVisible(bool partialOk = false);

 private:
  friend class TListItems;
  friend class TListView;
  void Update();
  TListView* view_ = nullptr;
  std::string caption_;
  vcl::detail::BoundStrings subItems_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  bool checked_ = false;
};

class QOR_PLATFORM_API TListItems {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  TListItem* operator[](int i) const { return Item(i); }
  TListItem* Add();
  TListItem* Insert(int index);
  void Delete(int index);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  int IndexOf(const TListItem* item) const;

 private:
  friend class TListView;
  friend class TListItem;
  TListView* view_ = nullptr;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updating_ = 0;
};

using TLVCustomDrawItemEvent =
    std::function<void(TListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;

// A list view in report style (columns; each row an item with its sub-items). Rows can be custom
// drawn: OnCustomDrawItem may set Canvas's font and brush colours for the row and leave
// DefaultDraw on, or draw the row itself on Canvas and turn DefaultDraw off.
class QOR_PLATFORM_API TListView : public TWinControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;
  TListColumns* Columns() { return &columns_; }
  TListItems* Items() { return &items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle s) { viewStyle_ = s; }
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool r) { rowSelect_ = r; }
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool g);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r) { readOnly_ = r; }
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool c);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool m);
  bool ShowColumnHeaders() const { return showHeaders_; }
  void SetShowColumnHeaders(bool s);
  TImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TImageList* il) { smallImages_ = il; }
  TListItem* Selected() const;
  void SetSelected(TListItem* item);
  int ItemIndex() const;
  void SetItemIndex(int i);
  int SelCount() const;
  TListItem* ItemFocused() const { return Selected(); }
  TCanvas* Canvas() { return &canvas_; }
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVSelectItemEvent OnSelectItem;
  TNotifyEvent OnChange;
  QTreeWidget* Tree() const { return tree_; }
  // Paints one row as the view does (used by the row delegate and tests).
  void PaintRow(QImage& image, int row, TCustomDrawState state);

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  void RebuildColumns();
  void RebuildItems();
  void SyncItem(int row);
  QTreeWidget* tree_;
  TListColumns columns_;
  TListItems items_;
  TViewStyle viewStyle_ = vsReport;
  bool rowSelect_ = true, gridLines_ = false, readOnly_ = true, checkboxes_ = false, multiSelect_ = false;
  bool showHeaders_ = true;
  bool loading_ = false;
  TImageList* smallImages_ = nullptr;
  TCanvas canvas_;
};
