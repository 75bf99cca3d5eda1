// Standard controls: labels, edits, memos, buttons, check and radio buttons, group boxes,
// combo boxes, list boxes and scroll bars.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QGroupBox;
class QComboBox;
class QListWidget;
class QScrollBar;

namespace vcl::detail {
// A string list that reports its changes to the control showing it.
class BoundStrings : public TStrings {
 public:
  std::function<void()> onReset;
  std::function<void(int)> onInsert, onDelete, onSet;

 protected:
  void Changed() override {
    if (onReset) onReset();
  }
  void ItemInserted(int i) override { onInsert ? onInsert(i) : Changed(); }
  void ItemDeleted(int i) override { onDelete ? onDelete(i) : Changed(); }
  void ItemSet(int i) override { onSet ? onSet(i) : Changed(); }
};
}  // namespace vcl::detail

class QOR_PLATFORM_API TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* c) { focusControl_ = c; }
  void SetColor(TColor color) override;

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyColor() override;
  void ApplyFont() override;

 private:
  void Fit();
  void ApplyAlignment();
  QLabel* label_;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  TWinControl* focusControl_ = nullptr;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit. Setting Text from code runs OnChange when the text changes.
class QOR_PLATFORM_API TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  bool ReadOnly() const;
  void SetReadOnly(bool r);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  WCHAR PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(WCHAR c);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c) { charCase_ = c; }
  int SelStart() const;
  void SetSelStart(int s);
  int SelLength() const;
  void SetSelLength(int n);
  std::string SelText() const;
  void SelectAll();
  void Clear() { SetText(""); }
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TNotifyEvent OnChange;
  QLineEdit* LineEdit() const { return edit_; }

 protected:
  std::string GetText() const override;
  void ApplyText(const std::string& text) override;
  void TextChanged() override;
  void ApplyColor() override;
  void ApplyFont() override;
  bool ClicksFromMouse() const override { return true; }

 private:
  QLineEdit* edit_;
  int maxLength_ = 0;
  WCHAR passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  TAlignment alignment_ = taLeftJustify;
  bool modified_ = false;
};

// A piece of a rich line: plain text (never markup) in a colour, bold or not.
struct TTextRun {
  std::string Text;
  TColor Color = clWindowText;
  bool Bold = false;
};

// A multi-line edit; Lines holds its lines. Also serves as a rich log with coloured lines.
class QOR_PLATFORM_API TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  TStrings* Lines() { return &lines_; }
  bool ReadOnly() const;
  void SetReadOnly(bool r);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = n; }
  void Clear() { lines_.Clear(); }
  void SelectAll();
  int SelStart() const;
  void SetSelStart(int s);
  void CopyToClipboard();
  // Appends a line in a colour (a rich log); the colour is lost when Lines is rewritten.
  void AddColoredLine(const std::string& text, TColor color);
  // Appends a line made of runs, each shown as plain text in its colour and weight.
  void AddRunsLine(const std::vector<TTextRun>& runs);
  // The runs of a line as shown (text, colour, weight); empty for a line that does not exist.
  std::vector<TTextRun> LineRuns(int line) const;
  // Scrolls so that the last line is visible.
  void ScrollToEnd();
  TNotifyEvent OnChange;

 protected:
  std::string GetText() const override;
  void ApplyText(const std::string& text) override;
  void TextChanged() override;
  void ApplyColor() override;
  void ApplyFont() override;

 private:
  void Reload();
  void SyncFromWidget();
  vcl::detail::BoundStrings lines_;
  QPlainTextEdit* edit_;
  bool wordWrap_ = true;
  bool syncing_ = false;
  int maxLength_ = 0;
  TScrollStyle scrollBars_ = ssNone;
};
using TRichEdit = TMemo;

// A push button. Clicking sets the form's ModalResult when the button has one.
class QOR_PLATFORM_API TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Default() const { return default_; }
  void SetDefault(bool d);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool c) { cancel_ = c; }
  void Click() override;

 protected:
  QPushButton* button_;
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;
  void ApplyColor() override;
  bool ClicksFromMouse() const override { return false; }

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// A check box. Setting Checked from code runs OnClick when the state changes.
class QOR_PLATFORM_API TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const;
  void SetChecked(bool c);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState s);
  bool AllowGrayed() const;
  void SetAllowGrayed(bool a);

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;
  bool ClicksFromMouse() const override { return false; }

 private:
  QCheckBox* box_;
};

// A radio button; the radio buttons of one parent exclude each other. Setting Checked from code
// runs OnClick when it changes.
class QOR_PLATFORM_API TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const;
  void SetChecked(bool c);

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;
  bool ClicksFromMouse() const override { return false; }

 private:
  void UncheckSiblings();
  QRadioButton* radio_;
};

class QOR_PLATFORM_API TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void ApplyText(const std::string& text) override;
  void ApplyFont() override;

 private:
  QGroupBox* box_;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, RECT Rect, TOwnerDrawState State)>;

// A combo box. Setting ItemIndex from code does not run OnChange; a choice by the user does.
// Owner-drawn styles hand each item's drawing to OnDrawItem with the combo box's Canvas.
class QOR_PLATFORM_API TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items() { return &items_; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount() const;
  void SetDropDownCount(int n);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool s);
  bool DroppedDown() const;
  void SetDroppedDown(bool d);
  void Clear();
  TCanvas* Canvas() { return &canvas_; }
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  QComboBox* Combo() const { return combo_; }
  // Draws one item through OnDrawItem into an image (used by the item delegate and tests).
  void DrawItem(QImage& image, int index, const RECT& rect, TOwnerDrawState state);
  // An owner-drawn box shows its chosen item through OnDrawItem (odComboBoxEdit) when closed.
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  std::string GetText() const override;
  void ApplyText(const std::string& text) override;
  void TextChanged() override;
  void ApplyFont() override;
  void ApplyColor() override;

 private:
  void Reload();
  vcl::detail::BoundStrings items_;
  QComboBox* combo_;
  TComboBoxStyle style_ = csDropDown;
  int itemHeight_ = 16;
  bool sorted_ = false;
  bool loading_ = false;
  bool ownerDraw_ = false;
  TCanvas canvas_;
};

// A list box, with several chosen items when MultiSelect is on.
class QOR_PLATFORM_API TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* AOwner);
  TStrings* Items() { return &items_; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool m);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool e);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;
  void ClearSelection();
  void SelectAll();
  bool Sorted() const { return sorted_; }
  void SetSorted(bool s);
  int TopIndex() const;
  void SetTopIndex(int i);
  void Clear() { items_.Clear(); }
  TNotifyEvent OnChange;  // the chosen items changed (by the user)
  QListWidget* List() const { return list_; }
  bool HandleEvent(QObject* watched, QEvent* event) override;

 protected:
  void ApplyFont() override;
  void ApplyColor() override;

 private:
  void Reload();
  void ApplySelectionMode();
  vcl::detail::BoundStrings items_;
  QListWidget* list_;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  bool loading_ = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar. Setting Position from code runs OnChange when it changes.
class QOR_PLATFORM_API TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  int Min() const;
  int Max() const;
  int Position() const;
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  void SetParams(int position, int min, int max);
  int PageSize() const;
  void SetPageSize(int v);
  int SmallChange() const;
  void SetSmallChange(int v);
  int LargeChange() const;
  void SetLargeChange(int v);
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 private:
  QScrollBar* bar_;
  TScrollBarKind kind_ = sbHorizontal;
};
