// The "Open Data" dialog: the parameters of a raw recording being opened,
// pre-filled from its description and confirmed or corrected by the user.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TOpenDataWindowForm : public TForm {
 public:
  explicit TOpenDataWindowForm(TComponent* AOwner);

  TLabel* Label1;
  TEdit* Edit1;
  TUpDown* UpDown1;
  TLabel* Label2;
  TEdit* Edit2;
  TLabel* Label3;
  TEdit* EditBitNumber;
  TUpDown* UpDownBitNumber;
  TLabel* Label4;
  TEdit* EditShift;
  TUpDown* UpDownShift;
  TLabel* Label5;
  TComboBox* ComboBoxRange;
  TCheckBox* IsSignedBox;
  TBitBtn* BitBtn2;

  int fileChannelCount = 1;
  float fileSamplingRate = 1000.0f;

  // Mask bit 1 (2): the channel count, bit 2 (4): the rate.
  void SetInputsEnabled(bool enabled, int mask);
  // 1 Russian; 0 and 2 English.
  void SetLanguage(int language);
  // The typed channel count plus delta, kept to 1..32.
  void AdjustChannelCount(int delta);

  void Edit1Change(TObject* Sender);
  void UpDown1Click(TObject* Sender, TUDBtnType Button);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void OnChangeRange(TObject* Sender);

  // Set by the main window: puts the range text into item 0 of the settings
  // window's range list and selects that item (false when the text is no
  // range; the list then selects item 0 as it is).
  std::function<bool(const std::string& range)> onRangeChanged;
};

}  // namespace vandrel
