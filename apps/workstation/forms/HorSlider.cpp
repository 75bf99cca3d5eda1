/*
 * Runs a small popup with a track bar that closes by itself. Activation sizes the window and
 * starts the auto-hide timer; each tick looks where the pointer is and either lets the timer run
 * on or hides the form. Escape, deactivation and hiding stop the timer too.
 */
#include "apps/workstation/forms/HorSlider.h"

#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"

namespace vandrel {

namespace {
constexpr UINT_PTR kAutoHideTimer = 1;
constexpr UINT kAutoHideMs = 3000;
}  // namespace

THorSliderForm::THorSliderForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("HorSliderForm");
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetFormStyle(fsStayOnTop);
  SetClientWidth(265);
  SetClientHeight(53);
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {0, 0, 265, 53});
  Bevel1->SetShape(bsFrame);
  Bevel1->SetStyle(bsRaised);
  Bevel2 = vcl::Make<TBevel>(this, this, "Bevel2", {4, 4, 257, 45});
  Bevel2->SetShape(bsFrame);
  TrackBar1 = vcl::Make<TTrackBar>(this, this, "TrackBar1", {8, 8, 250, 37});
  TrackBar1->SetTickStyle(tsNone);
  TrackBar1->OnKeyDown = vcl::Handler(this, &THorSliderForm::TrackBar1KeyDown);
  OnActivate = vcl::Handler(this, &THorSliderForm::FormActivate);
  OnDeactivate = vcl::Handler(this, &THorSliderForm::FormDeactivate);
  OnHide = vcl::Handler(this, &THorSliderForm::FormHide);
  SetMessageHandler(WM_TIMER, vcl::Handler(this, &THorSliderForm::OnTimerReady));
}

void THorSliderForm::StopTimer() {
  if (autoHideTimer != 0) KillTimer(Handle(), autoHideTimer);
  // The zero makes a repeated call harmless; repeats are normal, since Hide also runs FormHide.
  autoHideTimer = 0;
}

void THorSliderForm::FormActivate(TObject* Sender) {
  SetClientWidth(Bevel1->Width());
  SetClientHeight(Bevel1->Height());
  StopTimer();
  autoHideTimer = SetTimer(Handle(), kAutoHideTimer, kAutoHideMs, nullptr);
}

void THorSliderForm::FormDeactivate(TObject* Sender) {
  StopTimer();
  Hide();
}

void THorSliderForm::FormHide(TObject* Sender) { StopTimer(); }

void THorSliderForm::TrackBar1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (Key != VK_ESCAPE) return;
  StopTimer();
  Hide();
}

// The pointer is looked at only on a tick, every 3 seconds: if it leaves 1 second after one, the
// window hides 2 seconds later.
void THorSliderForm::OnTimerReady(TMessage& Message) {
  if (Showing()) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // The edges are inclusive: with left 100 and width 265, x from 100 to 364 is inside.
    const bool inside = cursor.x >= Left() && cursor.x <= Left() + Width() - 1 && cursor.y >= Top() &&
                        cursor.y <= Top() + Height() - 1;
    if (inside) return;  // the timer keeps running
    Hide();
  }
  StopTimer();
}

}  // namespace vandrel
