/*
 * Gives the window its name and client size; the conditions arrive later through Apply.
 */
#include "apps/recorder/AdditionalModeWindow.h"

namespace strommel {

T_AdditionalModeWindow::T_AdditionalModeWindow(TComponent* AOwner) : TForm(AOwner) {
  SetName("AdditionalModeWindow");
  SetClientWidth(420);
  SetClientHeight(300);
}

}  // namespace strommel
