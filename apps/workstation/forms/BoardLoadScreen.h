// The borderless waiting window shown while a board is being initialised.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vandrel {

class TBoardLoadScreenForm : public TForm {
 public:
  explicit TBoardLoadScreenForm(TComponent* AOwner);

  TPanel* Panel1;
  TPanel* Panel2;
  TLabel* LabelSetupMessage;
};

}  // namespace vandrel
