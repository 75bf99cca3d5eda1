// The markers window: the readings at the two markers. The window exists from the start so that the main window's
// construction and close run in full; its contents come with its own work.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TFormMarkersWindow : public TForm {
 public:
  explicit TFormMarkersWindow(TComponent* AOwner);
};

}  // namespace vandrel
