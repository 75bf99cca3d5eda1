/*
 * Shows a grid of strings on a QTableWidget, which holds the texts, the sizes and the current
 * cell. The grid itself keeps the fixed counts, the options and the default sizes, and Reshape
 * writes them into the table and its items. Painting runs through CellDelegate, which draws plain
 * text itself or, with OnDrawCell set, has DrawCell paint the cell into an image. While loading_
 * is set, a move of the current cell does not reach OnSelectCell. The grid's methods take the
 * column first, the table's the row.
 */
#include "platform/vcl/Grids.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

namespace {
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(TStringGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const override {
    // A fixed cell takes no focus (the view holds it as disabled) but is drawn as an enabled one.
    QStyleOptionViewItem option(given);
    if (grid_->Enabled() && (index.row() < grid_->FixedRows() || index.column() < grid_->FixedCols()))
      option.state |= QStyle::State_Enabled;
    if (!grid_->OnDrawCell) {
      // A text wider than its cell shows as much of its beginning as the cell holds, then an
      // ellipsis (the view's own shortening may cut a number at its full stop).
      QStyleOptionViewItem opt = option;
      // Adds the item's text and font to the given option; the measuring below needs them.
      initStyleOption(&opt, index);
      QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
      const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
      // The text keeps this margin on both sides: with a frame margin of 2 it is 3, and a text
      // area of 60 leaves 54 for the text.
      const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
      const int width = textRect.width() - 2 * margin;
      if (opt.fontMetrics.horizontalAdvance(opt.text) > width)
        opt.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, std::max(0, width));
      opt.textElideMode = Qt::ElideNone;
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
      return;
    }
    // A cell of no width or height still gets one pixel, as nothing can be painted on an empty
    // image.
    QImage img(option.rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    TGridDrawState st;
    if (option.state & QStyle::State_Selected) st << gdSelected;
    if (option.state & QStyle::State_HasFocus) st << gdFocused;
    if (index.row() < grid_->FixedRows() || index.column() < grid_->FixedCols()) st << gdFixed;
    grid_->DrawCell(img, index.column(), index.row(), st);
    painter->drawImage(option.rect.topLeft(), img);
  }

 private:
  TStringGrid* grid_;
};
}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner), table_(new QTableWidget(5, 5)) {
  table_->setGeometry(0, 0, 320, 120);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->setItemDelegate(new CellDelegate(this, table_));
  Attach(table_);
  SetColor(clWindow);
  Reshape();
  // The table reports a move after making it, so a refusal moves back to the old cell, with
  // loading_ set so that the handler is not asked about that move too. With no old cell (-1) the
  // new one stays current.
  QObject::connect(table_, &QTableWidget::currentCellChanged, table_, [this](int row, int col, int oldRow, int oldCol) {
    if (loading_ || row < 0 || col < 0) return;
    bool can = true;
    Fire(OnSelectCell, this, col, row, can);
    if (!can && oldRow >= 0 && oldCol >= 0) {
      loading_ = true;
      table_->setCurrentCell(oldRow, oldCol);
      loading_ = false;
    }
  });
  QObject::connect(table_, &QTableWidget::cellClicked, table_, [this](int, int) { Fire(OnClick, this); });
}

TStringGrid::~TStringGrid() { canvas_.Bind(nullptr); }

void TStringGrid::StyleCell(int col, int row) {
  QTableWidgetItem* it = table_->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    table_->setItem(row, col, it);
  }
  // With one fixed row and one fixed column, column 3 of row 0 is fixed, and column 1 of row 1 is
  // the first free cell.
  bool fixed = row < fixedRows_ || col < fixedCols_;
  // A fixed cell never becomes the current cell: neither the mouse nor the keys reach it.
  Qt::ItemFlags f;
  if (!fixed) f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!fixed && options_.Contains(goEditing)) f |= Qt::ItemIsEditable;
  it->setFlags(f);
  // The empty brush clears the button colour from a cell that is no longer fixed, so the table's
  // base colour shows.
  it->setBackground(fixed ? QBrush(ToQColor(clBtnFace)) : QBrush());
}

// Each item carries its own flags and background, so a change of the counts or options has to go
// through every cell: 1000 rows of 20 columns mean 20000 calls of StyleCell.
void TStringGrid::Reshape() {
  loading_ = true;
  for (int r = 0; r < table_->rowCount(); ++r) {
    for (int c = 0; c < table_->columnCount(); ++c) StyleCell(c, r);
  }
  table_->horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
  table_->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
  // The table has one switch for the lines of both directions, so either option shows them all.
  table_->setShowGrid(options_.Contains(goVertLine) || options_.Contains(goHorzLine));
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->setSelectionBehavior(options_.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
  table_->setEditTriggers(options_.Contains(goEditing) ? QAbstractItemView::AllEditTriggers
                                                        : QAbstractItemView::NoEditTriggers);
  // Tab and Shift+Tab move from cell to cell only with goTabs; else they leave the grid.
  table_->setTabKeyNavigation(options_.Contains(goTabs));
  loading_ = false;
}

// The bar is asked whether it would show within the table, which also works before the table is on
// screen. A width of 320 with a frame of 1 and a bar of 16 gives 302.
int TStringGrid::ClientWidth() const {
  const QScrollBar* bar = table_->verticalScrollBar();
  const int shown = bar != nullptr && bar->isVisibleTo(table_) ? bar->sizeHint().width() : 0;
  return std::max(0, table_->width() - 2 * table_->frameWidth() - shown);
}

int TStringGrid::ClientHeight() const {
  const QScrollBar* bar = table_->horizontalScrollBar();
  const int shown = bar != nullptr && bar->isVisibleTo(table_) ? bar->sizeHint().height() : 0;
  return std::max(0, table_->height() - 2 * table_->frameWidth() - shown);
}

int TStringGrid::ColCount() const { return table_->columnCount(); }
int TStringGrid::RowCount() const { return table_->rowCount(); }

// New columns have no items until Reshape makes them; the texts of columns cut off are lost.
void TStringGrid::SetColCount(int n) {
  table_->setColumnCount(std::max(0, n));
  Reshape();
}

void TStringGrid::SetRowCount(int n) {
  table_->setRowCount(std::max(0, n));
  Reshape();
}

void TStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::max(0, n);
  Reshape();
}

void TStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::max(0, n);
  Reshape();
}

// A place outside the grid has no item and reads as an empty text.
std::string TStringGrid::Cells(int col, int row) const {
  QTableWidgetItem* it = table_->item(row, col);
  return it ? S(it->text()) : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  if (!table_->item(row, col)) StyleCell(col, row);
  table_->item(row, col)->setText(Q(text));
}

int TStringGrid::ColWidths(int col) const { return table_->columnWidth(col); }
void TStringGrid::SetColWidths(int col, int width) { table_->setColumnWidth(col, width); }
int TStringGrid::RowHeights(int row) const { return table_->rowHeight(row); }
void TStringGrid::SetRowHeights(int row, int height) { table_->setRowHeight(row, height); }

void TStringGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = w;
  for (int c = 0; c < ColCount(); ++c) table_->setColumnWidth(c, w);
  Reshape();
}

void TStringGrid::SetDefaultRowHeight(int h) {
  defaultRowHeight_ = h;
  for (int r = 0; r < RowCount(); ++r) table_->setRowHeight(r, h);
  Reshape();
}

void TStringGrid::SetGridLineWidth(int w) {
  gridLineWidth_ = w;
  table_->setShowGrid(w > 0);
}

void TStringGrid::SetOptions(TGridOptions o) {
  options_ = o;
  Reshape();
}

int TStringGrid::Col() const { return table_->currentColumn(); }
int TStringGrid::Row() const { return table_->currentRow(); }

// The row stays, or becomes 0 when no cell was current. A move by the program does not ask
// OnSelectCell.
void TStringGrid::SetCol(int c) {
  loading_ = true;
  table_->setCurrentCell(std::max(0, Row()), c);
  loading_ = false;
}

void TStringGrid::SetRow(int r) {
  loading_ = true;
  table_->setCurrentCell(r, std::max(0, Col()));
  loading_ = false;
}

void TStringGrid::ApplyFont() { TControl::ApplyFont(); }

void TStringGrid::ApplyColor() {
  QPalette pal = table_->palette();
  pal.setColor(QPalette::Base, ToQColor(Color()));
  table_->setPalette(pal);
}

// The image is filled and the canvas set up before the handler runs, so a handler that draws
// nothing leaves a plain cell. A fixed cell keeps the button colour even when it is selected.
void TStringGrid::DrawCell(QImage& image, int col, int row, TGridDrawState state) {
  bool fixed = state.Contains(gdFixed), selected = state.Contains(gdSelected);
  TColor back = fixed ? clBtnFace : selected ? clHighlight : Color();
  image.fill(ToQColor(back));
  canvas_.Bind(&image, Handle());
  canvas_.Brush()->Color = back;
  canvas_.Brush()->Style = bsSolid;
  canvas_.Font()->Assign(*Font());
  if (selected && !fixed) canvas_.Font()->SetColor(clHighlightText);
  // The rectangle is in the image's own coordinates: an image of 64 by 24 gives 0, 0, 64, 24
  // wherever the cell stands in the grid.
  Fire(OnDrawCell, this, col, row, RECT{0, 0, image.width(), image.height()}, state);
  // The image belongs to the caller (a local one in the delegate's paint), so the canvas must not
  // hold it after the call.
  canvas_.Bind(nullptr);
}
