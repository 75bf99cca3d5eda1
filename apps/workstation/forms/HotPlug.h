// The hot-plug message window: two large texts that can blink together, a
// small gauge counting about one second down before the window closes itself,
// and an "Ok" button.
#pragma once

#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TFormHotPlug : public TForm {
 public:
  explicit TFormHotPlug(TComponent* AOwner);

  TBevel* Bevel1;
  TLabel* Label1;
  TLabel* Label2;
  TCGauge* CGauge1;
  TButton* Button1;
  TTimer* Timer1;  // the countdown, 100 ms
  TTimer* Timer2;  // the blinking, 500 ms
  int countdownStep = 0;

  void SetFirstText(const std::string& text);
  void SetSecondText(const std::string& text);
  void ClearTexts();
  void StartCountdown();
  void StopCountdown();

  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void FormHide(TObject* Sender);
};

}  // namespace vandrel
