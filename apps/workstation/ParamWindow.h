// The parameter window: the measured values of the channels. The window exists from the start so that the main window's
// construction and close run in full; its contents come with its own work.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TParamForm : public TForm {
 public:
  explicit TParamForm(TComponent* AOwner);

  // The column selector (the main window handles its clicks).
  TComboBox* ComboBox1;
};

}  // namespace vandrel
