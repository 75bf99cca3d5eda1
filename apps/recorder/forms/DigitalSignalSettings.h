// The digital-line settings window: the live view's zero level, amplitude
// and colour of each digital line, shown modally from the view's menu.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

class T_ShowForm;

class T_DigitalSignalSettings : public TForm {
 public:
  // `view` owns the window and holds the lines; without it the window
  // closes at once with modal result -1.
  explicit T_DigitalSignalSettings(T_ShowForm* view);

  TGroupBox *DigitalLineNumber, *ZeroLevelBox, *AmpLevelBox, *ColorBox;
  TListBox* DigitalLineList;
  TTrackBar *ZeroLevelTrack, *AmpLevelTrack;
  TShape* DigitalColorImage;
  TButton* ChooseColorButton;
  TColorDialog* ColorDialog1;

  void DigitalLineListClick(TObject* Sender);
  void ZeroLevelTrackChange(TObject* Sender);
  void AmpLevelTrackChange(TObject* Sender);
  void ChooseColorButtonClick(TObject* Sender);
  void Localize();

 private:
  int Chosen() const;
  T_ShowForm* view_;
  bool loading_ = false;
};

}  // namespace strommel
