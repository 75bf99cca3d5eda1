#include "apps/workstation/forms/MarkersWindow.h"

#include "platform/gdi/WinWindow.h"
#include "platform/vcl/FormBuilder.h"

namespace vandrel {

namespace {
const char* const kLabels[TFormMarkersWindow::kRows] = {"X1",    "Y1",        "X2",
                                                        "Y2",    "X2-X1",     "1/(X2-X1)",
                                                        "Y2-Y1", "(Y2-Y1)/(X2-X1)", "(X2-X1)/(Y2-Y1)"};
}  // namespace

TFormMarkersWindow::TFormMarkersWindow(TComponent* AOwner) : TForm(AOwner) {
  SetName("FormMarkersWindow");
  SetCaption("Markers Info");
  SetBorderStyle(bsSizeToolWin);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  StringGrid1 = vcl::Make<TStringGrid>(this, this, "StringGrid1", {0, 0, 240, 200});
  StringGrid1->SetAlign(alClient);
  StringGrid1->SetColor(clSilver);
  StringGrid1->Font()->SetColor(clBlack);
  StringGrid1->Font()->SetStyle(TFontStyles{fsBold});
  StringGrid1->SetColCount(2);
  StringGrid1->SetRowCount(kRows);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetGridLineWidth(2);
  StringGrid1->SetOptions(TGridOptions{goVertLine, goHorzLine, goColSizing});
  OnResize = vcl::Handler(this, &TFormMarkersWindow::FormResize);
  SetMessageHandler(WM_GETMINMAXINFO, [this](TMessage& m) { Dispatch(m); });
  LayoutGrid();
}

TFormMarkersWindow::FrameMetrics TFormMarkersWindow::GetFrameMetrics() const {
  // The window manager draws the caption and the borders outside the form's own size here, so
  // they add nothing to it; the table's scroll bar does.
  FrameMetrics m;
  m.scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  return m;
}

void TFormMarkersWindow::LayoutGrid() {
  for (int row = 0; row < kRows; ++row) StringGrid1->SetCells(0, row, kLabels[row]);
  TCanvas* canvas = StringGrid1->Canvas();
  canvas->Font()->Assign(*StringGrid1->Font());
  const int line = StringGrid1->GridLineWidth();
  const int rowHeight = 3 * canvas->TextHeight("1,") / 2;
  StringGrid1->SetDefaultRowHeight(rowHeight);
  StringGrid1->SetColWidths(0, canvas->TextWidth("__(Y2-Y1)/(X2-X1)__"));
  StringGrid1->SetColWidths(1, canvas->TextWidth("_00000,000000_"));
  GridWidth = StringGrid1->ColWidths(0) + StringGrid1->ColWidths(1) + 3 * line;
  RowStep = rowHeight + 2 * line;
  const FrameMetrics m = GetFrameMetrics();
  SetClientWidth(GridWidth + 2 * m.borderWidth);
  SetHeight(kRows * RowStep + m.scrollWidth + 2 * m.borderHeight - 4 * line);
}

void TFormMarkersWindow::FitColumns() {
  const int line = StringGrid1->GridLineWidth();
  // The table fills the window: its cells get the window's width less the table's frame and
  // scroll bar (its own width may not have followed the window yet), so no horizontal scroll
  // bar is needed.
  const int cells = ClientWidth() - (StringGrid1->Width() - StringGrid1->ClientWidth());
  StringGrid1->SetColWidths(1, std::max(0, cells - StringGrid1->ColWidths(0) - line));
  // Taller than the tracking limit allows: the window comes back to the full table's height.
  SetClientHeight(Height() + 25);
}

void TFormMarkersWindow::FormResize(TObject*) { FitColumns(); }

void TFormMarkersWindow::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETMINMAXINFO) {
    OnGetMinMaxInfo(Message);
    return;
  }
  WndProc(Message);
}

void TFormMarkersWindow::OnGetMinMaxInfo(TMessage& Message) {
  auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
  if (info == nullptr || RowStep == 0) return;
  const FrameMetrics m = GetFrameMetrics();
  const int line = StringGrid1->GridLineWidth();
  const int full = kRows * RowStep + m.captionHeight + 2 * m.borderHeight - 4 * line - 3;
  int minWidth = GridWidth + 2 * m.borderWidth;
  if (Height() < full) minWidth += m.scrollWidth;
  info->ptMinTrackSize = POINT{minWidth, RowStep + m.captionHeight + 2 * m.borderHeight};
  info->ptMaxTrackSize = POINT{4 * (GridWidth + m.scrollWidth + 2 * m.borderWidth), full};
  Message.Result = 0;
}

void TFormMarkersWindow::ShowValues(const std::array<std::string, 9>& values) {
  for (int row = 0; row < kRows; ++row) StringGrid1->SetCells(1, row, values[static_cast<std::size_t>(row)]);
}

}  // namespace vandrel
