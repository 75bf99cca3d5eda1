// The markers window ("Markers Info"): a two-column table of the two
// markers' coordinates and their differences, rewritten after every paint of
// the plot. Its height always fits the nine rows; its width can grow.
#pragma once

#include <array>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

namespace vandrel {

class TFormMarkersWindow : public TForm {
 public:
  explicit TFormMarkersWindow(TComponent* AOwner);

  TStringGrid* StringGrid1;

  // The table's width and the height of one row with its lines.
  int GridWidth = 0;
  int RowStep = 0;

  // What the window's frame adds to its size: border width and height, the
  // vertical scroll bar's width and the caption's height.
  struct FrameMetrics {
    int borderWidth = 0;
    int borderHeight = 0;
    int scrollWidth = 0;
    int captionHeight = 0;
  };
  FrameMetrics GetFrameMetrics() const;

  void LayoutGrid();
  void FitColumns();
  void FormResize(TObject* Sender);
  void Dispatch(TMessage& Message);
  void OnGetMinMaxInfo(TMessage& Message);
  // The value column, rows X1 .. (X2-X1)/(Y2-Y1).
  void ShowValues(const std::array<std::string, 9>& values);

  static constexpr int kRows = 9;
};

}  // namespace vandrel
