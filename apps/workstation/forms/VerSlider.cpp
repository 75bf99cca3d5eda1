/*
 * Runs a borderless pop-up with a vertical track bar. Moving the thumb updates the value, moves
 * the hint and then calls onChange; losing activation hides the form, which takes the hint down
 * and calls onHide. The range and Top have to be set before it is shown, because showing shifts
 * the form and spaces the ticks by that range.
 */
#include "apps/workstation/forms/VerSlider.h"

#include <cstdio>
#include <string>

#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"

namespace vandrel {

TFormVerSlider::TFormVerSlider(TComponent* AOwner) : TForm(AOwner) {
  SetName("FormVerSlider");
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {});
  Bevel1->SetShape(bsFrame);
  Bevel1->SetStyle(bsRaised);
  Bevel1->SetAlign(alClient);
  Bevel2 = vcl::Make<TBevel>(this, this, "Bevel2", {4, 4, 10, 10});
  Bevel2->SetShape(bsFrame);
  const RECT r = CreateTrackBar();
  // The sums repeat the left and top margins on the far sides: a bar at 8, 8 of 30 x 80 gives a
  // client area of 46 x 96 and an inner frame of 38 x 88.
  Bevel2->SetBounds(4, 4, r.left + r.right - 8, r.top + r.bottom - 8);
  SetClientWidth(r.left + r.right);
  SetClientHeight(r.top + r.bottom);
  hintWindow = new THintWindow(this);
  hintWindow->SetColor(clInfoBk);
  OnShow = vcl::Handler(this, &TFormVerSlider::FormShow);
  OnHide = vcl::Handler(this, &TFormVerSlider::FormHide);
  OnDeactivate = vcl::Handler(this, &TFormVerSlider::FormDeactivate);
}

TFormVerSlider::~TFormVerSlider() { FormDestroy(); }

RECT TFormVerSlider::CreateTrackBar() {
  trackBar = new TTrackBar(this);
  trackBar->SetName("TrackBar");
  trackBar->SetParent(this);
  trackBar->SetOrientation(trVertical);
  trackBar->SetTickMarks(tmBottomRight);
  trackBar->SetTickStyle(tsAuto);
  trackBar->SetThumbLength(20);
  trackBar->SetBounds(8, 8, 30, 80);
  trackBar->SetMin(0);
  trackBar->SetMax(100);
  trackBar->SetPosition(100);
  // Attached after the position is set, so building the bar does not call it; position 100 already
  // matches the initial value 0.
  trackBar->OnChange = vcl::Handler(this, &TFormVerSlider::TrackBarChange);
  return RECT{trackBar->Left(), trackBar->Top(), trackBar->Left() + trackBar->Width(),
              trackBar->Top() + trackBar->Height()};
}

void TFormVerSlider::TrackBarChange(TObject* Sender) {
  // The smallest position of a vertical bar is at the top, so it is mirrored: with limits 0 and
  // 100, position 30 gives value 70.
  value = trackBar->Max() + trackBar->Min() - trackBar->Position();
  ShowValueHint();
  if (onChange) onChange(this);
}

void TFormVerSlider::ShowValueHint() {
  if (hintWindow == nullptr || trackBar == nullptr || !Showing()) return;
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  const int width = hintWindow->TextWidth(std::string(text) + "W");
  const int half = hintWindow->TextHeight(text) / 2;
  const RECT thumb = trackBar->ThumbRect();
  const int centre = thumb.top + (thumb.bottom - thumb.top) / 2 + Top() + trackBar->Top() - 1;
  const int left = Left() + Width() + 1;
  hintWindow->ActivateHint(RECT{left, centre - half, left + width, centre + half}, text);
}

void TFormVerSlider::FormShow(TObject* Sender) {
  // The Top set by the caller is taken as the lower edge, so it must be set anew before each show.
  SetTop(Top() - Height());
  // The range 0 to 100 gives a tick every 13; the added 1 keeps the step above zero for ranges
  // below 8.
  trackBar->SetFrequency((maxValue - minValue) / 8 + 1);
  ShowValueHint();
}

void TFormVerSlider::FormHide(TObject* Sender) {
  if (hintWindow != nullptr) hintWindow->ReleaseHandle();
  if (onHide) onHide(this);
}

void TFormVerSlider::FormDeactivate(TObject* Sender) { Hide(); }

void TFormVerSlider::FormDestroy() {
  try {
    delete trackBar;
    trackBar = nullptr;
  } catch (...) {
    ::MessageBox(nullptr, "Exception in FormVerSlider::FormDestroy()", "", MB_ICONERROR);
  }
}

void SetSliderRange(TFormVerSlider* slider, int minValue, int maxValue) {
  slider->minValue = minValue;
  slider->maxValue = maxValue;
  slider->trackBar->SetMin(minValue);
  slider->trackBar->SetMax(maxValue);
}

}  // namespace vandrel
