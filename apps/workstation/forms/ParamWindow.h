// The parameter window ("Parameters"): the info view's measurement blocks as
// a picture, laid out in a chosen number of columns, with scroll bars when the
// picture is larger than the window.
#pragma once

#include <functional>
#include <memory>

#include "platform/gdi/WinGdi.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TParamForm : public TForm {
 public:
  explicit TParamForm(TComponent* AOwner);
  ~TParamForm() override;

  TToolBar* ToolBar1;
  TLabel* LabelCols;
  TComboBox* ComboBox1;
  TPaintBox* PaintBox1;
  TScrollBar* ScrollBar1;  // horizontal
  TScrollBar* ScrollBar2;  // vertical

  // The info view's picture (none at first); the main window replaces it.
  std::unique_ptr<TBitmap> Picture;
  // Blocks per row of the picture.
  int ColumnCount = 1;
  // The brush the form paints its background with, and its own one: while a
  // picture is shown the form paints no background (the null brush).
  HBRUSH FormBrush = nullptr;
  HBRUSH OwnBrush = nullptr;
  // Runs after the column choice changed (the main window rebuilds the picture).
  std::function<void()> onColumnsChanged;

  void FormDestroy(TObject* Sender);
  void PaintBox1Paint(TObject* Sender);
  void FormResize(TObject* Sender);
  void ScrollBarChange(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void FillColumns(int count);
  void SetLanguage(int language);
};

}  // namespace vandrel
