/*
 * Wraps one Qt widget in each standard control and turns the widget's signals into the control's
 * events. A constructor creates the widget, hands it to Attach and connects its signals; the Apply
 * methods push text, font and colour into it. Where code writes to a widget under a
 * QSignalBlocker, Qt's signal stays silent and the method itself decides whether a handler runs.
 * The memo, combo box and list box keep their strings in a list of their own, whose callbacks copy
 * changes into the widget, while the flags syncing_ and loading_ stop a change from coming back as
 * a new one.
 */
#include "platform/vcl/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/vcl/Forms.h"
#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

namespace {
// Callers that give no layout, such as TEdit, get vertical centring; an alignment that is neither
// centre nor right falls to the left.
Qt::Alignment QtAlign(TAlignment a, TTextLayout l = tlCenter) {
  Qt::Alignment h = a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  Qt::Alignment v = l == tlTop ? Qt::AlignTop : l == tlBottom ? Qt::AlignBottom : Qt::AlignVCenter;
  return h | v;
}

void SetRoleColor(QWidget* w, QPalette::ColorRole role, TColor c) {
  // Works on a copy of the widget's palette, so the colours of the other roles stay as they are.
  QPalette pal = w->palette();
  pal.setColor(role, ToQColor(c));
  w->setPalette(pal);
}
}  // namespace

// ----- TLabel ---------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner), label_(new QLabel) {
  // Without this QLabel guesses the format, and a caption that looks like markup would be rendered
  // instead of shown as written.
  label_->setTextFormat(Qt::PlainText);
  label_->setGeometry(0, 0, 65, 13);
  Attach(label_);
  ApplyAlignment();
}

void TLabel::ApplyText(const std::string& text) {
  // text_ keeps the caption with its marks, while the label gets the stripped form: "&Save &&
  // E&xit" shows as "Save & Exit". A single ampersand at the end is dropped as well.
  text_ = text;
  // An ampersand marks the accelerator; "&&" shows one ampersand.
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  label_->setText(Q(shown));
  Fit();
}

void TLabel::Fit() {
  // A wrapped label keeps the size it was given, because its width decides where the lines break.
  if (!autoSize_ || wordWrap_) return;
  QSize s = label_->sizeHint();
  label_->resize(s.width(), s.height());
}

void TLabel::ApplyFont() {
  TControl::ApplyFont();
  Fit();
}

void TLabel::ApplyAlignment() { label_->setAlignment(QtAlign(alignment_, layout_)); }

void TLabel::SetAutoSize(bool a) {
  autoSize_ = a;
  Fit();
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout l) {
  layout_ = l;
  ApplyAlignment();
}

void TLabel::SetWordWrap(bool w) {
  wordWrap_ = w;
  label_->setWordWrap(w);
}

void TLabel::SetTransparent(bool t) {
  transparent_ = t;
  ApplyColor();
}

void TLabel::SetColor(TColor color) {
  // A label given a colour stops being transparent; otherwise ApplyColor would leave the
  // background unfilled and the colour would not be seen.
  transparent_ = false;
  TControl::SetColor(color);
}

void TLabel::ApplyColor() {
  SetRoleColor(label_, QPalette::Window, Color());
  label_->setAutoFillBackground(!transparent_);
}

// ----- TEdit ----------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner), edit_(new QLineEdit) {
  edit_->setGeometry(0, 0, 121, 21);
  Attach(edit_);
  SetColor(clWindow);
  // textEdited comes only from the user's edits, not from setText, so a text set by code does not
  // run OnChange through this path; TextChanged is there for that.
  QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& t) {
    if (charCase_ != ecNormal) {
      QString c = charCase_ == ecUpperCase ? t.toUpper() : t.toLower();
      if (c != t) {
        // setText moves the cursor to the end, so its place is saved first. Typing b between A and
        // C in upper case gives "ABC" with the cursor still after the B; without this the next
        // letter would land after the C.
        int pos = edit_->cursorPosition();
        QSignalBlocker b(edit_);
        edit_->setText(c);
        edit_->setCursorPosition(pos);
      }
    }
    modified_ = true;
    Fire(OnChange, this);
  });
}

bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }
void TEdit::SetReadOnly(bool r) { edit_->setReadOnly(r); }

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  // The limit holds for typing only, as the system's edits keep it: a text set from code is shown
  // whole (a validator sees only what the user types).
  class LengthLimit : public QValidator {
   public:
    LengthLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    // Invalid makes the line edit refuse the keystroke: with a limit of 3, a fourth letter typed
    // after "abc" does not appear. The length is counted in QString's 16-bit units.
    State validate(QString& input, int&) const override { return input.size() <= limit_ ? Acceptable : Invalid; }

   private:
    int limit_;
  };
  // The line edit does not delete a validator it is given a replacement for, so without this each
  // new limit would leave the former one behind as a child of edit_. A limit of zero or less
  // removes the check.
  delete edit_->validator();
  edit_->setValidator(n > 0 ? new LengthLimit(n, edit_) : nullptr);
}

void TEdit::SetPasswordChar(WCHAR c) {
  passwordChar_ = c;
  edit_->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

int TEdit::SelStart() const {
  // The cursor can stand at either end of a selection, so the start is asked for separately when
  // there is one.
  return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

void TEdit::SetSelStart(int s) { edit_->setCursorPosition(s); }
int TEdit::SelLength() const { return static_cast<int>(edit_->selectedText().size()); }

void TEdit::SetSelLength(int n) {
  // The selection grows from the present start, so SelStart has to be set before SelLength;
  // setting SelStart afterwards drops the selection. In "abcdef", start 2 and length 3 select
  // "cde".
  int s = SelStart();
  edit_->setSelection(s, n);
}

std::string TEdit::SelText() const { return S(edit_->selectedText()); }
void TEdit::SelectAll() { edit_->selectAll(); }

void TEdit::SetAlignment(TAlignment a) {
  alignment_ = a;
  edit_->setAlignment(QtAlign(a));
}

std::string TEdit::GetText() const { return S(edit_->text()); }

void TEdit::ApplyText(const std::string& text) {
  QSignalBlocker b(edit_);
  edit_->setText(Q(text));
}

void TEdit::TextChanged() { Fire(OnChange, this); }

void TEdit::ApplyColor() { SetRoleColor(edit_, QPalette::Base, Color()); }

void TEdit::ApplyFont() {
  TControl::ApplyFont();
}

// ----- TMemo ----------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), edit_(new QPlainTextEdit) {
  edit_->setGeometry(0, 0, 185, 89);
  // Tab and Shift+Tab move the focus on; a memo types no tab character.
  edit_->setTabChangesFocus(true);
  Attach(edit_);
  SetColor(clWindow);
  lines_.onReset = [this] { Reload(); };
  lines_.onInsert = [this](int i) {
    // While syncing_ is set the document already has the line or is about to get it from
    // AddRunsLine, so adding it here would show it twice.
    if (syncing_) return;
    // A line added at the end goes in without a rebuild, so the colours and bold of earlier lines,
    // which exist only in the document, survive. An insert elsewhere, a deletion or a changed line
    // goes through Reload, which sets plain text and loses them.
    if (i == lines_.Count() - 1) {
      QSignalBlocker b(edit_);
      // A memo whose text ends without a line break keeps its last line on appending.
      if (lines_.Count() == 1)
        edit_->setPlainText(Q(lines_.Strings(i)));
      else
        edit_->appendPlainText(Q(lines_.Strings(i)));
      Fire(OnChange, this);
    } else {
      Reload();
    }
  };
  lines_.onDelete = [this](int) { Reload(); };
  lines_.onSet = [this](int) { Reload(); };
  // Reached when the user edits the memo. The methods here that write to the document block
  // signals and fire OnChange themselves.
  QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] {
    SyncFromWidget();
    Fire(OnChange, this);
  });
}

void TMemo::Reload() {
  if (syncing_) return;
  std::string text;
  for (int i = 0; i < lines_.Count(); ++i) {
    // The break goes before each line but the first, so the document gets no extra empty line at
    // the end.
    if (i) text += '\n';
    text += lines_.Strings(i);
  }
  {
    QSignalBlocker b(edit_);
    edit_->setPlainText(Q(text));
  }
  Fire(OnChange, this);
}

void TMemo::SyncFromWidget() {
  // Set before the list is touched and cleared only after EndUpdate. Otherwise the list's
  // callbacks would call Reload in the middle of the user's typing, replacing the text and losing
  // the cursor's place.
  syncing_ = true;
  lines_.BeginUpdate();
  lines_.Clear();
  QString all = edit_->toPlainText();
  // Splitting an empty string gives one empty piece, so this test is what makes an empty memo have
  // no lines. The text "a" followed by a line break still gives two lines, the second empty.
  if (!all.isEmpty())
    for (const QString& l : all.split('\n')) lines_.Add(S(l));
  lines_.EndUpdate();
  syncing_ = false;
}

bool TMemo::ReadOnly() const { return edit_->isReadOnly(); }
void TMemo::SetReadOnly(bool r) { edit_->setReadOnly(r); }

void TMemo::SetWordWrap(bool w) {
  wordWrap_ = w;
  edit_->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  bool h = s == ssHorizontal || s == ssBoth, v = s == ssVertical || s == ssBoth;
  // A bar that the style does not ask for still appears when the text outgrows the window; the
  // style only decides which bars stay visible all the time.
  edit_->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  edit_->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TMemo::SelectAll() { edit_->selectAll(); }
int TMemo::SelStart() const { return edit_->textCursor().position(); }

void TMemo::SetSelStart(int s) {
  QTextCursor c = edit_->textCursor();
  // characterCount includes the closing paragraph mark, so the last valid position is one less:
  // "abc" counts 4 and allows 0 to 3. A request for 10 goes to 3, a negative one to 0.
  c.setPosition(std::max(0, std::min(s, static_cast<int>(edit_->document()->characterCount()) - 1)));
  edit_->setTextCursor(c);
}

void TMemo::CopyToClipboard() { edit_->copy(); }

void TMemo::AddColoredLine(const std::string& text, TColor color) { AddRunsLine({TTextRun{text, color, false}}); }

// Stores the line twice: the joined text in lines_, and the runs with their formats in the
// document. A bold "Error: " and a plain "timeout" become the single string "Error: timeout" in
// the list and two formatted pieces on screen.
void TMemo::AddRunsLine(const std::vector<TTextRun>& runs) {
  std::string text;
  for (const TTextRun& r : runs) text += r.Text;
  // Keeps the list's insert callback from appending the same text without its formats.
  syncing_ = true;
  lines_.Add(text);
  syncing_ = false;
  QSignalBlocker b(edit_);
  QTextCursor c(edit_->document());
  c.movePosition(QTextCursor::End);
  // The new line is already counted, so more than one means that an earlier line must be ended
  // first; the first line uses the block an empty document already has.
  if (lines_.Count() > 1) c.insertBlock();
  for (const TTextRun& r : runs) {
    QTextCharFormat f;
    f.setForeground(ToQColor(r.Color));
    f.setFontWeight(r.Bold ? QFont::Bold : QFont::Normal);
    c.insertText(Q(r.Text), f);
  }
  Fire(OnChange, this);
}

std::vector<TTextRun> TMemo::LineRuns(int line) const {
  std::vector<TTextRun> runs;
  const QTextBlock block = edit_->document()->findBlockByNumber(line);
  if (!block.isValid() || line >= lines_.Count()) return runs;
  // Walks the document's pieces of equal format, so the result can hold fewer runs than
  // AddRunsLine was given: neighbours with the same colour and weight come back as one, and empty
  // runs do not come back.
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat f = fragment.charFormat();
    runs.push_back(TTextRun{fragment.text().toStdString(), FromQColor(f.foreground().color()),
                            f.fontWeight() >= QFont::Bold});
  }
  return runs;
}

void TMemo::ScrollToEnd() {
  if (QScrollBar* v = edit_->verticalScrollBar()) v->setValue(v->maximum());
}

std::string TMemo::GetText() const {
  // The window's text: the lines joined by CR LF, without a line end after the last.
  std::string t = lines_.Text();
  // The size test covers a memo without lines, whose text has no line end to cut off.
  if (t.size() >= 2) t.resize(t.size() - 2);
  return t;
}

void TMemo::ApplyText(const std::string& text) { lines_.SetText(text); }

// Stays empty because a text set through lines_ already fires OnChange from Reload or the insert
// callback; firing here too would run the handler twice.
void TMemo::TextChanged() {}

void TMemo::ApplyColor() { SetRoleColor(edit_, QPalette::Base, Color()); }
void TMemo::ApplyFont() { TControl::ApplyFont(); }

// ----- TButton --------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner), button_(new QPushButton) {
  button_->setGeometry(0, 0, 75, 25);
  // Qt makes the push buttons of a dialog auto-default, and Enter could then click a button that
  // was never chosen through SetDefault.
  button_->setAutoDefault(false);
  Attach(button_);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { Click(); });
}

void TButton::Click() {
  // The form gets its result before the base Click runs, so code run from there finds it set and
  // can still change it. A button that is on no form skips this.
  if (modalResult_ != mrNone)
    if (TForm* f = GetParentForm()) f->SetModalResult(modalResult_);
  TControl::Click();
}

void TButton::SetDefault(bool d) {
  default_ = d;
  button_->setDefault(d);
}

void TButton::ApplyText(const std::string& text) {
  text_ = text;
  button_->setText(Q(text));
}
void TButton::ApplyFont() { TControl::ApplyFont(); }

void TButton::ApplyColor() {
  // With the standard colour the palette is left alone, so that the button keeps the look of the
  // platform's style.
  if (Color() != clBtnFace) SetRoleColor(button_, QPalette::Button, Color());
}

// ----- TCheckBox ------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner), box_(new QCheckBox) {
  box_->setGeometry(0, 0, 97, 17);
  Attach(box_);
  // The user's click changes the state first, then the click handler runs.
  QObject::connect(box_, &QCheckBox::clicked, box_, [this] { Fire(OnClick, this); });
}

bool TCheckBox::Checked() const { return box_->checkState() == Qt::Checked; }

void TCheckBox::SetChecked(bool c) { SetState(c ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckBox::State() const {
  switch (box_->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState s) {
  // Setting the state it already has runs no handler, which also ends the recursion when an
  // OnClick handler sets the same state again.
  if (s == State()) return;
  {
    QSignalBlocker b(box_);
    box_->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  // A change made by code runs OnClick as a user's click does; the blocked signals above leave
  // this as the only call.
  Fire(OnClick, this);
}

bool TCheckBox::AllowGrayed() const { return box_->isTristate(); }
void TCheckBox::SetAllowGrayed(bool a) { box_->setTristate(a); }
void TCheckBox::ApplyText(const std::string& text) {
  text_ = text;
  box_->setText(Q(text));
}
void TCheckBox::ApplyFont() { TControl::ApplyFont(); }

// ----- TRadioButton ---------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner), radio_(new QRadioButton) {
  radio_->setGeometry(0, 0, 113, 17);
  // Qt's own grouping is switched off because it would refuse to uncheck the checked button from
  // code and would not move the tab stop. UncheckSiblings does the grouping instead.
  radio_->setAutoExclusive(false);
  Attach(radio_);
  // Of a group of radio buttons only the checked one is a tab stop.
  SetTabStop(false);
  QObject::connect(radio_, &QRadioButton::clicked, radio_, [this] {
    // A click on a checked radio button leaves it checked.
    if (!radio_->isChecked()) {
      QSignalBlocker b(radio_);
      radio_->setChecked(true);
      return;
    }
    SetTabStop(true);
    UncheckSiblings();
    Fire(OnClick, this);
  });
}

bool TRadioButton::Checked() const { return radio_->isChecked(); }

void TRadioButton::SetChecked(bool c) {
  if (c == Checked()) return;
  {
    QSignalBlocker b(radio_);
    radio_->setChecked(c);
  }
  SetTabStop(c);
  // The siblings are cleared before OnClick, so the handler finds this button as the only checked
  // one of the group. Unchecking from code leaves the group with no checked button.
  if (c) UncheckSiblings();
  Fire(OnClick, this);
}

void TRadioButton::UncheckSiblings() {
  // The group is the radio buttons directly on the same parent; those inside another container on
  // it are not touched. A sibling loses its check and tab stop without its OnClick running.
  if (!Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
    if (r && r != this && r->Checked()) {
      QSignalBlocker b(r->radio_);
      r->radio_->setChecked(false);
      r->SetTabStop(false);
    }
  }
}

void TRadioButton::ApplyText(const std::string& text) {
  text_ = text;
  radio_->setText(Q(text));
}
void TRadioButton::ApplyFont() { TControl::ApplyFont(); }

// ----- TGroupBox ------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner), box_(new QGroupBox) {
  box_->setGeometry(0, 0, 185, 105);
  Attach(box_);
}

void TGroupBox::ApplyText(const std::string& text) {
  text_ = text;
  box_->setTitle(Q(text));
}
void TGroupBox::ApplyFont() { TControl::ApplyFont(); }

// ----- TComboBox ------------------------------------------------------------------------------

namespace {
// Hands the drawing of owner-drawn items to the combo box's OnDrawItem.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(TComboBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!box_->OnDrawItem) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QRect r = option.rect;
    // The item is drawn into an image of its own, so the handler works in coordinates that start
    // at 0, 0 wherever the row lies. The size is at least one pixel each way because an empty
    // image cannot be painted on.
    QImage img(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(ToQColor(box_->Color()));
    TOwnerDrawState st;
    if (option.state & QStyle::State_Selected) st << odSelected;
    if (option.state & QStyle::State_HasFocus) st << odFocused;
    if (!(option.state & QStyle::State_Enabled)) st << odDisabled;
    box_->DrawItem(img, index.row(), RECT{0, 0, r.width(), r.height()}, st);
    painter->drawImage(r.topLeft(), img);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Only the height comes from the control, and only in the owner-drawn styles; the width still
    // follows the item's text.
    if (box_->Style() == csOwnerDrawFixed || box_->Style() == csOwnerDrawVariable) s.setHeight(box_->ItemHeight());
    return s;
  }

 private:
  TComboBox* box_;
};
}  // namespace

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), combo_(new QComboBox) {
  combo_->setGeometry(0, 0, 145, 21);
  combo_->setEditable(true);
  // By default Enter would add the typed text to Qt's list, and the rows would no longer match
  // items_.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  Attach(combo_);
  WatchPart(combo_->lineEdit());
  SetColor(clWindow);
  items_.onReset = [this] { Reload(); };
  items_.onInsert = [this](int i) {
    loading_ = true;
    {
      QSignalBlocker b(combo_);
      int cur = combo_->currentIndex();
      std::string keep = GetText();
      combo_->insertItem(i, Q(items_.Strings(i)));
      // Adding items leaves the choice (and an editable text) as it was.
      combo_->setCurrentIndex(cur >= i && cur >= 0 ? cur + 1 : cur);
      // Setting the index to -1 empties the edit field, so the text typed there is put back.
      if (combo_->isEditable() && combo_->currentIndex() < 0) combo_->setEditText(Q(keep));
    }
    loading_ = false;
  };
  items_.onSet = [this](int i) {
    QSignalBlocker b(combo_);
    combo_->setItemText(i, Q(items_.Strings(i)));
  };
  items_.onDelete = [this](int i) {
    QSignalBlocker b(combo_);
    combo_->removeItem(i);
  };
  // activated comes only from the user's choice, so SetItemIndex runs neither handler. OnSelect
  // runs before OnChange.
  QObject::connect(combo_, QOverload<int>::of(&QComboBox::activated), combo_, [this](int) {
    Fire(OnSelect, this);
    Fire(OnChange, this);
  });
  QObject::connect(combo_, &QComboBox::editTextChanged, combo_, [this](const QString&) {
    if (loading_ || !combo_->isEditable()) return;
    // The line edit counts as modified only after typing. Picking an item also changes its text
    // but leaves it unmodified, so that case is left to the activated handler and OnChange does
    // not run twice.
    if (combo_->lineEdit() && combo_->lineEdit()->isModified()) {
      combo_->lineEdit()->setModified(false);
      Fire(OnChange, this);
    }
  });
  canvas_.Font()->Assign(*Font());
}

TComboBox::~TComboBox() { canvas_.Bind(nullptr); }

void TComboBox::Reload() {
  loading_ = true;
  {
    QSignalBlocker b(combo_);
    std::string keep = GetText();
    combo_->clear();
    for (int i = 0; i < items_.Count(); ++i) combo_->addItem(Q(items_.Strings(i)));
    // Undoes the choice Qt makes when the first item is added.
    combo_->setCurrentIndex(-1);
    // A list reloaded with items starts with an empty field, while one that has become empty keeps
    // the text that stood there.
    if (combo_->isEditable()) combo_->setEditText(items_.Count() ? QString() : Q(keep));
  }
  loading_ = false;
}

int TComboBox::ItemIndex() const { return combo_->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  // An index outside the list means no choice: with three items, 3 is treated as -1, which also
  // empties an edit field.
  if (index < -1 || index >= items_.Count()) index = -1;
  loading_ = true;
  {
    QSignalBlocker b(combo_);
    combo_->setCurrentIndex(index);
    if (index < 0 && combo_->isEditable()) combo_->setEditText(QString());
  }
  loading_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  QSignalBlocker b(combo_);
  int cur = combo_->currentIndex();
  bool editable = style == csDropDown || style == csSimple;
  combo_->setEditable(editable);
  if (editable) combo_->setInsertPolicy(QComboBox::NoInsert);
  // A combo box that becomes editable gets a new line edit, so it has to be watched again for
  // HandleEvent to see its double clicks.
  WatchPart(combo_->lineEdit());
  combo_->setCurrentIndex(cur);
  // The delegate is made once and belongs to combo_; later changes of style use the same one.
  if ((style == csOwnerDrawFixed || style == csOwnerDrawVariable) && !ownerDraw_) {
    ownerDraw_ = true;
    combo_->setItemDelegate(new OwnerDrawDelegate(this, combo_));
  }
}

int TComboBox::DropDownCount() const { return combo_->maxVisibleItems(); }
void TComboBox::SetDropDownCount(int n) { combo_->setMaxVisibleItems(n); }
void TComboBox::SetItemHeight(int h) { itemHeight_ = h; }

void TComboBox::SetSorted(bool s) {
  sorted_ = s;
  if (s) {
    auto v = items_.ToVector();
    // The order is by byte value, so "Zebra" comes before "apple". Sorting happens on a copy, and
    // the list is refilled within one update.
    std::sort(v.begin(), v.end());
    items_.BeginUpdate();
    items_.Clear();
    for (auto& x : v) items_.Add(x);
    items_.EndUpdate();
  }
}

bool TComboBox::DroppedDown() const { return combo_->view() && combo_->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool d) {
  if (d)
    combo_->showPopup();
  else
    combo_->hidePopup();
}

void TComboBox::Clear() {
  items_.Clear();
  SetItemIndex(-1);
  QSignalBlocker b(combo_);
  if (combo_->isEditable()) combo_->setEditText(QString());
}

std::string TComboBox::GetText() const { return S(combo_->currentText()); }

void TComboBox::ApplyText(const std::string& text) {
  loading_ = true;
  {
    QSignalBlocker b(combo_);
    int idx = items_.IndexOf(text);
    if (combo_->isEditable()) {
      // The index goes first because setting it overwrites the edit field. A text that is not in
      // the list gives index -1 and stays as free text; without an edit field such a text is
      // ignored and the choice stays.
      combo_->setCurrentIndex(idx);
      combo_->setEditText(Q(text));
    } else if (idx >= 0) {
      combo_->setCurrentIndex(idx);
    }
  }
  loading_ = false;
}

void TComboBox::TextChanged() {
  if (combo_->isEditable()) Fire(OnChange, this);
}

void TComboBox::ApplyFont() {
  TControl::ApplyFont();
  canvas_.Font()->Assign(*Font());
}

void TComboBox::ApplyColor() {
  SetRoleColor(combo_, QPalette::Base, Color());
  // A list without an edit field is drawn as a button: a colour of its own shows there too.
  if (Color() != clWindow && (style_ == csDropDownList || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)) {
    SetRoleColor(combo_, QPalette::Button, Color());
  }
}

void TComboBox::DrawItem(QImage& image, int index, const RECT& rect, TOwnerDrawState state) {
  canvas_.Bind(&image);
  // Brush and font are set before the handler runs, so it starts with the right colours for a
  // chosen or a plain row.
  canvas_.Brush()->Color = state.Contains(odSelected) ? clHighlight : Color();
  canvas_.Brush()->Style = bsSolid;
  canvas_.Font()->Assign(*Font());
  if (state.Contains(odSelected)) canvas_.Font()->SetColor(clHighlightText);
  Fire(OnDrawItem, this, index, rect, state);
  // The image belongs to the caller and is gone soon after, so the canvas must not keep pointing
  // at it.
  canvas_.Bind(nullptr);
}

bool TComboBox::HandleEvent(QObject* watched, QEvent* event) {
  // A double click in the text field of an editable combo box is the control's double click.
  if (combo_->lineEdit() && watched == combo_->lineEdit() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Fire(OnDblClick, this);
    // Passing the event on lets the line edit still select the word under the mouse.
    return false;
  }
  // The closed box is painted here and the rows of the open list by the delegate; both end in
  // DrawItem. With nothing chosen there is no item to draw, and Qt paints the box.
  if (watched == combo_ && event->type() == QEvent::Paint && ownerDraw_ && OnDrawItem && combo_->currentIndex() >= 0) {
    QStylePainter painter(combo_);
    QStyleOptionComboBox option;
    option.initFrom(combo_);
    option.editable = false;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect r = combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo_);
    QImage image(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(ToQColor(Color()));
    // Tells the handler that it draws the closed field and not a row of the list.
    TOwnerDrawState state{odComboBoxEdit};
    if (combo_->hasFocus()) state << odSelected << odFocused;
    if (!combo_->isEnabled()) state << odDisabled;
    DrawItem(image, combo_->currentIndex(), RECT{0, 0, r.width(), r.height()}, state);
    painter.drawImage(r.topLeft(), image);
    return true;
  }
  return TWinControl::HandleEvent(watched, event);
}

// ----- TListBox -------------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), list_(new QListWidget) {
  list_->setGeometry(0, 0, 121, 97);
  Attach(list_);
  SetColor(clWindow);
  items_.onReset = [this] { Reload(); };
  items_.onInsert = [this](int i) {
    QSignalBlocker b(list_);
    list_->insertItem(i, Q(items_.Strings(i)));
  };
  items_.onSet = [this](int i) {
    QSignalBlocker b(list_);
    if (auto* it = list_->item(i)) it->setText(Q(items_.Strings(i)));
  };
  items_.onDelete = [this](int i) {
    QSignalBlocker b(list_);
    // takeItem hands the item over to the caller, who has to delete it.
    delete list_->takeItem(i);
  };
  QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
    if (!loading_) Fire(OnChange, this);
  });
  QObject::connect(list_, &QListWidget::itemClicked, list_, [this](QListWidgetItem*) { Fire(OnClick, this); });
  ApplySelectionMode();
}

bool TListBox::HandleEvent(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::RightButton) {
        // The right button opens the list's menu and leaves its selection as it is.
        if (type == QEvent::MouseButtonRelease) TWinControl::HandleEvent(watched, event);
        return true;
      }
      if (me->button() == Qt::LeftButton && type == QEvent::MouseButtonDblClick) {
        // A double click anywhere in the list, over an item or not, runs the handler once.
        QPointer<QWidget> alive(list_->viewport());
        Fire(OnDblClick, this);
        if (!alive) return true;
      }
    }
  }
  return TWinControl::HandleEvent(watched, event);
}

void TListBox::Reload() {
  loading_ = true;
  QSignalBlocker b(list_);
  list_->clear();
  for (int i = 0; i < items_.Count(); ++i) list_->addItem(Q(items_.Strings(i)));
  loading_ = false;
}

void TListBox::ApplySelectionMode() {
  // ExtendedSelect counts only together with MultiSelect. Without it each click toggles one item;
  // with it a plain click chooses one item alone, and Ctrl or Shift adds more.
  list_->setSelectionMode(!multiSelect_      ? QAbstractItemView::SingleSelection
                          : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::MultiSelection);
}

int TListBox::ItemIndex() const { return list_->currentRow(); }

void TListBox::SetItemIndex(int index) {
  loading_ = true;
  {
    QSignalBlocker b(list_);
    if (index < 0 || index >= items_.Count()) {
      list_->setCurrentRow(-1);
      list_->clearSelection();
    } else if (multiSelect_) {
      // With several choices only the focused row moves and the chosen items stay as they are; in
      // a list of single choice, below, the row becomes the selection too.
      list_->setCurrentRow(index, QItemSelectionModel::Current);
    } else {
      list_->setCurrentRow(index);
    }
  }
  loading_ = false;
  list_->viewport()->update();
}

void TListBox::SetMultiSelect(bool m) {
  multiSelect_ = m;
  ApplySelectionMode();
}

void TListBox::SetExtendedSelect(bool e) {
  extendedSelect_ = e;
  ApplySelectionMode();
}

bool TListBox::Selected(int index) const {
  auto* it = list_->item(index);
  if (!it) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return it->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
  auto* it = list_->item(index);
  if (!it) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  loading_ = true;
  {
    QSignalBlocker b(list_);
    // In a list of single choice the former item is released first, and the current row follows
    // below, so that ItemIndex names the chosen item.
    if (!multiSelect_ && selected) list_->clearSelection();
    it->setSelected(selected);
    if (!multiSelect_ && selected) list_->setCurrentRow(index);
  }
  loading_ = false;
  list_->viewport()->update();
}

// -1 marks a list of single choice, so callers must not take the result as a count without
// checking.
int TListBox::SelCount() const { return multiSelect_ ? static_cast<int>(list_->selectedItems().size()) : -1; }

void TListBox::ClearSelection() {
  QSignalBlocker b(list_);
  list_->clearSelection();
}

void TListBox::SelectAll() {
  if (!multiSelect_) return;
  QSignalBlocker b(list_);
  list_->selectAll();
}

void TListBox::SetSorted(bool s) {
  sorted_ = s;
  if (s) {
    auto v = items_.ToVector();
    std::sort(v.begin(), v.end());
    items_.BeginUpdate();
    items_.Clear();
    for (auto& x : v) items_.Add(x);
    items_.EndUpdate();
  }
}

int TListBox::TopIndex() const {
  QListWidgetItem* it = list_->itemAt(0, 0);
  // Asks for the item at the top left of the visible area; an empty list has none and gives 0.
  return it ? list_->row(it) : 0;
}

void TListBox::SetTopIndex(int i) {
  // An index outside the list is ignored. Near the end the list cannot scroll far enough, and
  // TopIndex then gives a smaller number than was asked for.
  if (auto* it = list_->item(i)) list_->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

void TListBox::ApplyFont() { TControl::ApplyFont(); }
void TListBox::ApplyColor() { SetRoleColor(list_, QPalette::Base, Color()); }

// ----- TScrollBar -----------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner), bar_(new QScrollBar(Qt::Horizontal)) {
  bar_->setGeometry(0, 0, 121, 17);
  bar_->setRange(0, 100);
  bar_->setPageStep(1);
  Attach(bar_);
  QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this](int) { Fire(OnChange, this); });
  QObject::connect(bar_, &QScrollBar::actionTriggered, bar_, [this](int action) {
    if (!OnScroll) return;
    TScrollCode code = scPosition;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
      case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
      case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
      case QAbstractSlider::SliderToMinimum: code = scTop; break;
      case QAbstractSlider::SliderToMaximum: code = scBottom; break;
      case QAbstractSlider::SliderMove: code = scTrack; break;
      default: break;
    }
    // Qt reports the action after moving the slider position but before changing the value. A
    // position the handler changed is written back and becomes the new value, so OnScroll runs
    // before OnChange and can hold the bar still.
    int pos = bar_->sliderPosition();
    Fire(OnScroll, this, code, pos);
    bar_->setSliderPosition(pos);
  });
}

int TScrollBar::Min() const { return bar_->minimum(); }
int TScrollBar::Max() const { return bar_->maximum(); }
int TScrollBar::Position() const { return bar_->value(); }
// A new limit can push the value along, and OnChange then runs through valueChanged.
void TScrollBar::SetMin(int v) { bar_->setMinimum(v); }
void TScrollBar::SetMax(int v) { bar_->setMaximum(v); }
// Signals are not blocked, so a new value set by code runs OnChange; OnScroll does not run, since
// it answers only to actions on the bar.
void TScrollBar::SetPosition(int v) { bar_->setValue(v); }

void TScrollBar::SetParams(int position, int min, int max) {
  {
    QSignalBlocker b(bar_);
    bar_->setRange(min, max);
  }
  int before = bar_->value();
  bar_->setValue(position);
  // Covers a change that Qt did not report. With the value at 80, SetParams(80, 0, 50) moves it to
  // 50 while signals are blocked; setting 80 is then cut to 50 again and gives no signal, so
  // OnChange is fired here.
  if (bar_->value() == before && position != before) Fire(OnChange, this);
}

int TScrollBar::PageSize() const { return bar_->pageStep(); }
void TScrollBar::SetPageSize(int v) { bar_->setPageStep(v); }
int TScrollBar::SmallChange() const { return bar_->singleStep(); }
void TScrollBar::SetSmallChange(int v) { bar_->setSingleStep(v); }
int TScrollBar::LargeChange() const { return bar_->pageStep(); }
// LargeChange and PageSize are both kept in the bar's page step, so setting one changes the other.
void TScrollBar::SetLargeChange(int v) { bar_->setPageStep(v); }

void TScrollBar::SetKind(TScrollBarKind k) {
  kind_ = k;
  bar_->setOrientation(k == sbVertical ? Qt::Vertical : Qt::Horizontal);
}
