// The debug window: the driver's messages and the log switches. The window exists from the start so that the main window's
// construction and close run in full; its contents come with its own work.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TDebugWindowForm : public TForm {
 public:
  explicit TDebugWindowForm(TComponent* AOwner);
};

}  // namespace vandrel
