/*
 * Builds a dialog whose radio group and check boxes write straight into the shared
 * GeneratorSettings as they are clicked, so the two buttons differ in the flag they hand to
 * `finish_`, not in what they store. The constructor wires the handlers, fills the texts and then
 * loads the controls from the settings. FormCloseQuery refuses every close until a button has set
 * `closeAllowed`.
 */
#include "apps/generator/forms/FileSettingsWindow.h"

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "platform/vcl/FormBuilder.h"

namespace generator {

using languages::GetLanguageString;

TForm7::TForm7(TComponent* AOwner, GeneratorSettings& settings, std::function<void(bool)> finish)
    : TForm(AOwner), settings_(settings), finish_(std::move(finish)) {
  SetName("Form7");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{});
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(272);
  SetClientHeight(172);
  SetShowHint(true);

  RadioGroup1 = vcl::Make<TRadioGroup>(this, this, "RadioGroup1", {8, 8, 256, 44}, "Разрядность данных");
  IsNonSigned = vcl::Make<TCheckBox>(this, this, "IsNonSigned", {12, 60, 252, 17});
  IsNullBits = vcl::Make<TCheckBox>(this, this, "IsNullBits", {12, 82, 252, 17});
  Agree = vcl::Make<TButton>(this, this, "Agree", {40, 110, 90, 25});
  Cancel = vcl::Make<TButton>(this, this, "Cancel", {142, 110, 90, 25});
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {0, 143, 272, 2});
  StatusBar1 = vcl::Make<TStatusBar>(this, this, "StatusBar1", {0, 153, 272, 19});
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetSimplePanel(true);
  StatusBar1->SetAutoHint(true);

  // Wired before the controls get their first values, so a click event raised while they are being
  // filled already reaches `settings_`.
  RadioGroup1->OnClick = vcl::Handler(this, &TForm7::RadioGroup1Click);
  IsNonSigned->OnClick = vcl::Handler(this, &TForm7::IsNonSignedClick);
  IsNullBits->OnClick = vcl::Handler(this, &TForm7::IsNullBitsClick);
  Agree->OnClick = vcl::Handler(this, &TForm7::AgreeClick);
  Cancel->OnClick = vcl::Handler(this, &TForm7::CancelClick);
  OnCloseQuery = vcl::Handler(this, &TForm7::FormCloseQuery);

  LocalizeFileSettingsWindow();
  closeAllowed = false;
  IsNullBits->SetChecked(settings_.NullBits);
  IsNonSigned->SetChecked(settings_.NonSigned);
  // Comes after the localisation, which clears and refills the group and so drops an earlier
  // choice.
  RadioGroup1->SetItemIndex(settings_.Data16 ? 0 : 1);
}

void TForm7::LocalizeFileSettingsWindow() {
  SetCaption(GetLanguageString(91));
  IsNonSigned->SetCaption(GetLanguageString(93));
  IsNullBits->SetCaption(GetLanguageString(94));
  Agree->SetCaption(GetLanguageString(95));
  Cancel->SetCaption(GetLanguageString(96));
  RadioGroup1->SetHint(GetLanguageString(148));
  IsNonSigned->SetHint(GetLanguageString(149));
  IsNullBits->SetHint(GetLanguageString(150));
  // The group's one choice; an index past it selects it, which sets the
  // width (so "Data16" is always set once this window exists).
  RadioGroup1->Items()->Clear();
  RadioGroup1->Items()->Add(GetLanguageString(92));
  RadioGroup1->SetItemIndex(1);
}

void TForm7::RadioGroup1Click(TObject*) {
  // Index 0 stands for Data16. Without it IsNullBits is greyed, but its tick and
  // settings_.NullBits keep their values.
  settings_.Data16 = RadioGroup1->ItemIndex() == 0;
  IsNullBits->SetEnabled(settings_.Data16);
}

void TForm7::IsNonSignedClick(TObject*) { settings_.NonSigned = IsNonSigned->Checked(); }

void TForm7::IsNullBitsClick(TObject*) { settings_.NullBits = IsNullBits->Checked(); }

void TForm7::AgreeClick(TObject*) {
  // Runs while `closeAllowed` may still be false, so the window stays open until the callback
  // returns; Close() must follow the flag, because FormCloseQuery reads it.
  if (finish_) finish_(true);
  closeAllowed = true;
  Close();
}

void TForm7::CancelClick(TObject*) {
  // Here the flag is set first, so a close asked for by the callback is already permitted.
  closeAllowed = true;
  if (finish_) finish_(false);
  Close();
}

void TForm7::FormCloseQuery(TObject*, bool& CanClose) { CanClose = closeAllowed; }

}  // namespace generator
