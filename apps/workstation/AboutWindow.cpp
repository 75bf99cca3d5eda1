/*
 * Sets up an empty form: a thin tool-window border around a 320 by 160 client area, no controls.
 */
#include "apps/workstation/AboutWindow.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TAboutWindow::TAboutWindow(TComponent* AOwner) : TForm(AOwner) {
  SetName("AboutWindow");
  SetCaption("About");
  SetBorderStyle(bsSizeToolWin);
  SetClientWidth(320);
  SetClientHeight(160);
}

}  // namespace vandrel
