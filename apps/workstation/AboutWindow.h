// The About window. The window exists from the start so that the main window's
// construction and close run in full; its contents come with its own work.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TAboutWindow : public TForm {
 public:
  explicit TAboutWindow(TComponent* AOwner);
};

}  // namespace vandrel
