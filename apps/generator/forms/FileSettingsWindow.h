// The file settings window: how the words of a loaded playback file are read
// (sign, synchronisation bits, width) before the file is taken into use.
#pragma once

#include <functional>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace generator {

struct GeneratorSettings;

class TForm7 : public TForm {
 public:
  // `finish` gets true for "Принять" and false for "Отменить".
  TForm7(TComponent* AOwner, GeneratorSettings& settings, std::function<void(bool accepted)> finish);

  TRadioGroup* RadioGroup1;
  TCheckBox* IsNonSigned;
  TCheckBox* IsNullBits;
  TButton* Agree;
  TButton* Cancel;
  TStatusBar* StatusBar1;
  TBevel* Bevel1;

  void LocalizeFileSettingsWindow();
  void AgreeClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void IsNonSignedClick(TObject* Sender);
  void IsNullBitsClick(TObject* Sender);
  void RadioGroup1Click(TObject* Sender);

  // Set by either button and never reset: until then the window cannot be
  // closed in any other way.
  bool closeAllowed = false;

 private:
  GeneratorSettings& settings_;
  std::function<void(bool)> finish_;
};

}  // namespace generator
