/*
 * Sets up an empty tool window, 320 by 160 pixels inside, for the marker readings, without child
 * controls.
 */
#include "apps/workstation/MarkersWindow.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TFormMarkersWindow::TFormMarkersWindow(TComponent* AOwner) : TForm(AOwner) {
  SetName("FormMarkersWindow");
  SetCaption("Markers");
  SetBorderStyle(bsSizeToolWin);
  SetClientWidth(320);
  SetClientHeight(160);
}

}  // namespace vandrel
