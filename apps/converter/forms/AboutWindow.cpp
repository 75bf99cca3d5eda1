/*
 * Builds a small fixed dialog in code: a framed picture on the left, the name the caller passes
 * in, a read-only memo and one closing button. The constructor creates each parent before the
 * controls it holds, paints the picture through DrawLogo and connects the handlers last. After
 * that the window only reacts: showing it moves the focus to the button, and the button closes it.
 */
#include "apps/converter/forms/AboutWindow.h"

#include "platform/vcl/FormBuilder.h"

#ifndef QOR_CONVERTER_UPDATE_ADDRESS
#define QOR_CONVERTER_UPDATE_ADDRESS "https://www.kelmar-osten.example/software/"
#endif

namespace converter {

std::string UpdateAddress() { return QOR_CONVERTER_UPDATE_ADDRESS; }

TAbout::TAbout(TComponent* AOwner, const std::string& name) : TForm(AOwner) {
  SetName("About");
  SetCaption("О программе");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(540);
  SetClientHeight(176);

  Panel1 = vcl::Make<TPanel>(this, this, "Panel1", {10, 10, 68, 68});
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption("");
  Image1 = vcl::Make<TImage>(this, Panel1, "Image1", {2, 2, 64, 64});
  DrawLogo();
  lblName = vcl::Make<TLabel>(this, this, "lblName", {92, 14}, name);
  lblName->Font()->SetSize(12);
  lblName->Font()->SetStyle(TFontStyles{fsBold});
  memoInfo = vcl::Make<TMemo>(this, this, "memoInfo", {92, 44, 438, 84});
  memoInfo->SetReadOnly(true);
  memoInfo->Clear();
  memoInfo->Lines()->Add("Программа для конвертирования бинарных файлов.");
  memoInfo->Lines()->Add("");
  memoInfo->Lines()->Add("Последние обновления: " + UpdateAddress());
  btnClose = vcl::Make<TButton>(this, this, "btnClose", {230, 140, 80, 26}, "Закрыть");

  OnShow = vcl::Handler(this, &TAbout::FormShow);
  btnClose->OnClick = vcl::Handler(this, &TAbout::btnCloseClick);
}

void TAbout::FormShow(TObject*) { SetActiveControl(btnClose); }

void TAbout::btnCloseClick(TObject*) { Close(); }

// The maker's mark: rows of samples turning into a text column.
void TAbout::DrawLogo() {
  TCanvas* canvas = Image1->Canvas();
  if (canvas == nullptr) return;
  const int w = Image1->Width();
  const int h = Image1->Height();
  canvas->Brush()->Color = 0x5A2A0A;
  canvas->Pen()->Color = 0x5A2A0A;
  canvas->Rectangle(0, 0, w, h);
  canvas->Pen()->Color = 0x40C0F0;
  canvas->Pen()->Width = 2;
  const int heights[] = {10, 22, 30, 18, 6, 14, 26};
  // Seven bars, 4 pixels apart from x = 6 to x = 30, stand on the line h / 2 + 12. In an image 64
  // pixels high that is y = 44, and the tallest bar, 30, reaches y = 14.
  for (int i = 0; i < 7; ++i) {
    const int x = 6 + i * 4;
    canvas->MoveTo(x, h / 2 + 12);
    canvas->LineTo(x, h / 2 + 12 - heights[i]);
  }
  canvas->Pen()->Color = 0xF0F0F0;
  canvas->Pen()->Width = 1;
  // Five lines from y = 14 to y = 50 start at x = 40, to the right of the last bar.
  for (int row = 0; row < 5; ++row) {
    const int y = 14 + row * 9;
    canvas->MoveTo(40, y);
    canvas->LineTo(w - 6, y);
  }
}

}  // namespace converter
