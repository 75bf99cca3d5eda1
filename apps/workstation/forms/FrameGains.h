// One row of the gains popup: a label and the list of the device's gain
// coefficients, for one channel or for all of them.
#pragma once

#include "platform/vcl/Frames.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TFrameGains : public TFrame {
 public:
  explicit TFrameGains(TComponent* AOwner);

  TLabel* Label1;
  TComboBox* ComboBox1;
};

}  // namespace vandrel
