/*
 * Sets up the bare debug form: tool-window border, 320 by 160 client area, no controls.
 */
#include "apps/workstation/DebugWindow.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TDebugWindowForm::TDebugWindowForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("DebugWindowForm");
  SetCaption("Debug");
  SetBorderStyle(bsSizeToolWin);
  SetClientWidth(320);
  SetClientHeight(160);
}

}  // namespace vandrel
