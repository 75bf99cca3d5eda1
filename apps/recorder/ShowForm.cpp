/*
 * Sets up the live-view window's name, caption and size, and restores its digital lines to their
 * defaults.
 */
#include "apps/recorder/ShowForm.h"

namespace strommel {

T_ShowForm::T_ShowForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("ShowForm");
  SetCaption("StrommelNX");
  SetClientWidth(480);
  SetClientHeight(320);
}

void T_ShowForm::ResetDigitalLines() {
  // Covers the whole array, not just the first digitalLineCount entries; the count itself stays as
  // it is.
  for (DigitalLine& line : digitalLines) line = DigitalLine{};
}

}  // namespace strommel
