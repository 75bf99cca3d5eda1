// A grid of strings.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Controls.h"

class QTableWidget;

enum TGridOption { goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
                   goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
                   goAlwaysShowEditor, goThumbTracking };
using TGridOptions = Set<TGridOption>;
enum TGridDrawStateValue { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateValue>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, RECT Rect, TGridDrawState State)>;

// A grid of text cells; fixed rows and columns are shown as headers in the button colour.
class QOR_PLATFORM_API TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  // The area the cells take: the grid less its frame and a vertical scroll bar it shows.
  int ClientWidth() const override;
  int ClientHeight() const override;
  int ColCount() const;
  int RowCount() const;
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  void SetFixedCols(int n);
  void SetFixedRows(int n);
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int h);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int w);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions o);
  int Col() const;
  int Row() const;
  void SetCol(int c);
  void SetRow(int r);
  TCanvas* Canvas() { return &canvas_; }
  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  QTableWidget* Table() const { return table_; }
  // Draws one cell through OnDrawCell (used by the cell delegate and tests).
  void DrawCell(QImage& image, int col, int row, TGridDrawState state);

 protected:
  void ApplyFont() override;
  void ApplyColor() override;

 private:
  void Reshape();
  void StyleCell(int col, int row);
  QTableWidget* table_;
  int fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  bool loading_ = false;
  TCanvas canvas_;
};
