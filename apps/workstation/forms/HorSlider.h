// A horizontal track bar that pops up beside a "..." button, stays on top and
// hides itself three seconds after the pointer has left it.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vandrel {

class THorSliderForm : public TForm {
 public:
  explicit THorSliderForm(TComponent* AOwner);

  TBevel* Bevel1;
  TBevel* Bevel2;
  TTrackBar* TrackBar1;
  UINT_PTR autoHideTimer = 0;  // the window timer, 0 when none runs

  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormHide(TObject* Sender);
  void TrackBar1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  // Each tick of the auto-hide timer.
  void OnTimerReady(TMessage& Message);

 private:
  void StopTimer();
};

}  // namespace vandrel
