// A vertical track bar with a hint showing its value beside the thumb; the top
// is the maximum.
#pragma once

#include <functional>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Frames.h"

namespace vandrel {

class TFormVerSlider : public TForm {
 public:
  explicit TFormVerSlider(TComponent* AOwner);
  ~TFormVerSlider() override;

  TBevel* Bevel1;
  TBevel* Bevel2;
  int value = 0;
  int minValue = 0;
  int maxValue = 100;
  std::function<void(TFormVerSlider*)> onChange;
  std::function<void(TFormVerSlider*)> onHide;
  THintWindow* hintWindow = nullptr;
  TTrackBar* trackBar = nullptr;

  // Makes the track bar and returns where it stands.
  RECT CreateTrackBar();
  void TrackBarChange(TObject* Sender);
  void ShowValueHint();
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormDestroy();
};

// Sets the slider's limits (the track bar runs upside down, so callers set its
// position to max + min - value).
void SetSliderRange(TFormVerSlider* slider, int minValue, int maxValue);

}  // namespace vandrel
