// The live-view window: the recorded signal drawn by the display library
// while a recording runs. The main window creates it when the display
// library loaded and shows it with the view button.
#pragma once

#include "platform/vcl/Forms.h"

namespace strommel {

class T_ShowForm : public TForm {
 public:
  explicit T_ShowForm(TComponent* AOwner);

  // The live view's digital lines: zero level, amplitude and colour each.
  struct DigitalLine {
    int zeroLevel = 0;
    int amplitude = 1;
    int colour = 255;
  };
  DigitalLine digitalLines[32];
  int digitalLineCount = 0;

  // The recorder's use-digital-lines setting changed.
  void SetDigitalLinesUsed(bool used) { digitalLinesUsed = used; }
  bool digitalLinesUsed = false;

  // Puts every digital line back to zero level 0, amplitude 1 and colour 255.
  void ResetDigitalLines();
};

}  // namespace strommel
