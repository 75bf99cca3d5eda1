/*
 * Shows a bitmap in a scrollable window and lets the user choose its number of columns. The form
 * does not draw the picture's content: a new column choice is stored and announced through
 * onColumnsChanged, and Picture is expected to be set from outside. FormResize decides which
 * scroll bars are needed, and PaintBox1Paint turns their positions into the drawing offset.
 */
#include "apps/workstation/forms/ParamWindow.h"

#include <string>

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

namespace {
// FormResize divides by this step to get a bar's range and PaintBox1Paint multiplies by it, so
// both must use the same value.
constexpr int kScrollStep = 10;  // pixels per scroll bar position
}  // namespace

TParamForm::TParamForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("ParamForm");
  SetCaption("Parameters");
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  SetConstraints(TSizeConstraints{120, 0, 0, 0});
  SetClientWidth(320);
  SetClientHeight(240);
  ToolBar1 = vcl::Make<TToolBar>(this, this, "ToolBar1", {0, 0, 320, 26});
  ToolBar1->SetAlign(alTop);
  LabelCols = vcl::Make<TLabel>(this, ToolBar1, "LabelCols", {4, 5}, "Columns:  ");
  ComboBox1 = vcl::Make<TComboBox>(this, ToolBar1, "ComboBox1", {72, 2, 56, 22});
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->OnChange = vcl::Handler(this, &TParamForm::ComboBox1Change);
  ScrollBar1 = vcl::Make<TScrollBar>(this, this, "ScrollBar1", {0, 223, 320, 17});
  ScrollBar1->SetKind(sbHorizontal);
  ScrollBar1->SetAlign(alBottom);
  ScrollBar1->SetVisible(false);
  ScrollBar1->OnChange = vcl::Handler(this, &TParamForm::ScrollBarChange);
  ScrollBar2 = vcl::Make<TScrollBar>(this, this, "ScrollBar2", {303, 26, 17, 197});
  ScrollBar2->SetKind(sbVertical);
  ScrollBar2->SetAlign(alRight);
  ScrollBar2->SetVisible(false);
  ScrollBar2->OnChange = vcl::Handler(this, &TParamForm::ScrollBarChange);
  PaintBox1 = vcl::Make<TPaintBox>(this, this, "PaintBox1", {0, 26, 303, 197});
  PaintBox1->SetAlign(alClient);
  PaintBox1->OnPaint = vcl::Handler(this, &TParamForm::PaintBox1Paint);
  OnResize = vcl::Handler(this, &TParamForm::FormResize);
  // Both names start on the same brush. FormBrush may later point to a stock brush, so OwnBrush
  // keeps the one that has to be deleted.
  OwnBrush = FormBrush = CreateSolidBrush(ColorToRGB(Color()));
  FillColumns(32);
}

TParamForm::~TParamForm() {
  FormDestroy(this);
  // Deletes the created brush through OwnBrush; the null brush that FormBrush may hold is a stock
  // object and needs no deletion.
  if (OwnBrush != nullptr) DeleteObject(OwnBrush);
}

void TParamForm::FormDestroy(TObject*) { Picture.reset(); }

void TParamForm::FillColumns(int count) {
  ComboBox1->Items()->Clear();
  for (int i = 1; i <= count; ++i) ComboBox1->Items()->Add(std::to_string(i));
  ComboBox1->SetItemIndex(0);
}

void TParamForm::ComboBox1Change(TObject*) {
  // Item 0 reads "1", so the count is the index plus one. It is stored before the callback runs,
  // which can then read the new value.
  ColumnCount = ComboBox1->ItemIndex() + 1;
  if (onColumnsChanged) onColumnsChanged();
}

void TParamForm::PaintBox1Paint(TObject*) {
  if (!Picture) {
    if (FormBrush != OwnBrush) FormBrush = OwnBrush;
    return;
  }
  // With a picture the paint box covers its whole area itself, so a background painted by the form
  // would only add flicker.
  FormBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  // A hidden bar counts as offset 0 whatever position it still holds. Position 12 on a visible bar
  // moves the picture 120 pixels left.
  const int ox = ScrollBar1->Visible() ? -kScrollStep * ScrollBar1->Position() : 0;
  const int oy = ScrollBar2->Visible() ? -kScrollStep * ScrollBar2->Position() : 0;
  TCanvas* canvas = PaintBox1->Canvas();
  canvas->Draw(ox, oy, *Picture);
  canvas->Brush()->Color = clBtnFace;
  canvas->Brush()->Style = bsSolid;
  const int w = PaintBox1->Width();
  const int h = PaintBox1->Height();
  // Clears what the picture leaves free on the right and below. With a picture 200 wide, offset 0
  // and a box 303 wide, the strip from 200 to 303 is filled.
  if (ox + Picture->Width() < w) canvas->FillRect(RECT{ox + Picture->Width(), 0, w, h});
  if (oy + Picture->Height() < h) canvas->FillRect(RECT{0, oy + Picture->Height(), w, h});
}

void TParamForm::FormResize(TObject*) {
  if (!Picture) return;
  const auto fit = [](TScrollBar* bar, int box, int picture) {
    if (box < picture) {
      // The range counts steps, not pixels: a picture 455 wide gives a maximum of 45.
      bar->SetMax(picture / kScrollStep);
      bar->SetMin(0);
      if (!bar->Visible()) {
        // The position returns to the start only when the bar reappears; resizing with the bar
        // already shown keeps the user's place.
        bar->SetPosition(0);
        bar->SetVisible(true);
      }
    } else {
      bar->SetVisible(false);
    }
  };
  fit(ScrollBar1, PaintBox1->Width(), Picture->Width());
  fit(ScrollBar2, PaintBox1->Height(), Picture->Height());
}

void TParamForm::ScrollBarChange(TObject*) { PaintBox1->Invalidate(); }

void TParamForm::SetLanguage(int language) {
  const bool ru = language == 1;
  LabelCols->SetCaption(ru ? "Колонки:" : "Columns:");
  SetCaption(ru ? "Параметры" : "Parameters");
}

}  // namespace vandrel
