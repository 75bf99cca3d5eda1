#include "apps/workstation/forms/FrameGains.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TFrameGains::TFrameGains(TComponent* AOwner) : TFrame(AOwner) {
  SetName("FrameGains");
  SetBounds(0, 0, 170, 23);
  Label1 = vcl::Make<TLabel>(this, this, "Label1", {0, 0, 76, 23}, "Сhannel 32");
  Label1->SetAutoSize(false);
  Label1->SetAlign(alLeft);
  Label1->SetLayout(tlCenter);
  ComboBox1 = vcl::Make<TComboBox>(this, this, "ComboBox1", {78, 1, 90, 21});
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetColor(clGray);
  ComboBox1->Font()->SetColor(clLime);
  // The row is as high as its list, with a pixel above and below.
  SetClientHeight(ComboBox1->Height() + 2);
}

}  // namespace vandrel
