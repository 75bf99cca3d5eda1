// The additional parameters window: the output's offset (parameter 6), whose
// entered value it owns, and the polarity and filter switches.
#pragma once

#include <array>
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace generator {

class TForm1;

class TForm4 : public TForm {
 public:
  // Registers itself with the main window, which lives longer.
  TForm4(TComponent* AOwner, TForm1& main);
  ~TForm4() override;

  TListBox* ParamList;
  TPanel *Panel1, *Panel2;
  TLabel *Enter0, *Real0, *Label1, *Label2;
  TSpeedButton *ButtonMinusPolar, *ButtonBePolar, *ButtonPlusPolar, *SpeedButton1;

  // Parameter operations: only index 6 (the offset) is served.
  double GetValue(int index) const;
  // False (and nothing changes) when the value is the entered one.
  bool SetValue(int index, double value);
  void SetRealValue(int index, double value);
  void ShowRealValue(int index);
  // Limits of parameter `index`; another index has none (0, 0, unit 0).
  void GetLimits(int index, bool& hasLimits, double& maximum, double& minimum, int& unitCode) const;
  // The keypad's unit captions (Russian whatever the language); other
  // indexes leave them as they are.
  void GetUnitCaptions(int index, std::string& first, std::string& second, std::string& third) const;
  void GetUnitExponents(int index, std::array<int, 3>& exponents) const;
  void ToggleVisible();
  void ReselectParameter();
  void LocalizeAdditionalWindow();
  // The polarity buttons and their label (hidden for file playback).
  void ShowPolarity(bool visible);

  void ParamListClick();
  void FormKeyDown(WORD& key);
  void ButtonMinusPolarClick();
  void ButtonBePolarClick();
  void ButtonPlusPolarClick();
  void SpeedButton1Click();

  double enteredValue = 0;
  double realValue = 0;
  std::array<int, 3> unitExponents{0, -3, -6};

 private:
  void PolarityChanged(int polarity);
  void RestartRule();

  TForm1& main_;
};

}  // namespace generator
