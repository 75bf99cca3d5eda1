/*
 * Builds a small tool window whose one control is a drop-down list of the entries 1 to 4.
 */
#include "apps/workstation/ParamWindow.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TParamForm::TParamForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("ParamForm");
  SetCaption("Parameters");
  SetBorderStyle(bsSizeToolWin);
  SetClientWidth(320);
  SetClientHeight(160);
  ComboBox1 = vcl::Make<TComboBox>(this, this, "ComboBox1", {8, 8, 80, 22});
  ComboBox1->SetStyle(csDropDownList);
  for (const char* item : {"1", "2", "3", "4"}) ComboBox1->Items()->Add(item);
  // A new list has no selection, so the first entry is chosen here.
  ComboBox1->SetItemIndex(0);
}

}  // namespace vandrel
