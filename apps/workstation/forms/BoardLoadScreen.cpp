/*
 * Builds the borderless, centred notice that asks the user to wait while the board initialises.
 * Two nested panels form the frame and a label in the inner one holds the message.
 */
#include "apps/workstation/forms/BoardLoadScreen.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

TBoardLoadScreenForm::TBoardLoadScreenForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("BoardLoadScreenForm");
  SetBorderStyle(bsNone);
  // Without border icons the window offers no button to close it.
  SetBorderIcons({});
  SetPosition(poScreenCenter);
  SetClientWidth(525);
  SetClientHeight(114);
  Panel1 = vcl::Make<TPanel>(this, this, "Panel1", {});
  Panel1->SetAlign(alClient);
  Panel1->SetCaption("");
  Panel2 = vcl::Make<TPanel>(this, Panel1, "Panel2", {8, 8, 509, 98});
  // Client alignment makes the panel fill its parent, whatever bounds it was created with.
  Panel2->SetAlign(alClient);
  Panel2->SetBevelOuter(bvLowered);
  Panel2->SetCaption("");
  LabelSetupMessage = vcl::Make<TLabel>(this, Panel2, "LabelSetupMessage", {0, 0, 509, 56});
  // Automatic sizing would shrink the label to its text; the fixed height of 56 gives the wrapped
  // message room to be centred.
  LabelSetupMessage->SetAutoSize(false);
  LabelSetupMessage->SetAlign(alTop);
  LabelSetupMessage->SetHeight(56);
  LabelSetupMessage->SetAlignment(taCenter);
  LabelSetupMessage->SetLayout(tlCenter);
  LabelSetupMessage->SetWordWrap(true);
  LabelSetupMessage->Font()->SetHeight(-13);
  LabelSetupMessage->Font()->SetStyle({fsBold, fsItalic});
  LabelSetupMessage->SetCaption(
      "Инициализация платы может занять некоторе время. Пожалуйста, подождите...");
}

}  // namespace vandrel
