/*
 * Edits the look of the view's digital lines directly in the view's own array. Choosing a list
 * entry loads that line into the track bars and the colour sample; moving a bar or accepting a
 * colour writes back to the line and repaints the view. Chosen guards every one of these paths,
 * and loading_ separates loading a line from a change by the user. There is no copy to return to,
 * so a change stays when the window closes.
 */
#include "apps/recorder/forms/DigitalSignalSettings.h"

#include <string>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/ShowForm.h"
#include "platform/vcl/FormBuilder.h"

namespace strommel {

using languages::GetLanguageString;
using vcl::Handler;
using vcl::Make;

T_DigitalSignalSettings::T_DigitalSignalSettings(T_ShowForm* view) : TForm(view), view_(view) {
  SetName("DigitalSignalSettings");
  SetBorderStyle(bsDialog);
  SetClientWidth(360);
  SetClientHeight(218);
  DigitalLineNumber = Make<TGroupBox>(this, this, "DigitalLineNumber", {6, 4, 100, 208});
  DigitalLineList = Make<TListBox>(this, DigitalLineNumber, "DigitalLineList", {8, 20, 84, 180});
  DigitalLineList->OnClick = Handler(this, &T_DigitalSignalSettings::DigitalLineListClick);
  ZeroLevelBox = Make<TGroupBox>(this, this, "ZeroLevelBox", {112, 4, 242, 62});
  ZeroLevelTrack = Make<TTrackBar>(this, ZeroLevelBox, "ZeroLevelTrack", {8, 22, 226, 30});
  ZeroLevelTrack->SetMin(-1000);
  ZeroLevelTrack->SetMax(1000);
  ZeroLevelTrack->SetFrequency(250);
  ZeroLevelTrack->OnChange = Handler(this, &T_DigitalSignalSettings::ZeroLevelTrackChange);
  AmpLevelBox = Make<TGroupBox>(this, this, "AmpLevelBox", {112, 72, 242, 62});
  AmpLevelTrack = Make<TTrackBar>(this, AmpLevelBox, "AmpLevelTrack", {8, 22, 226, 30});
  AmpLevelTrack->SetMin(0);
  AmpLevelTrack->SetMax(1000);
  AmpLevelTrack->SetFrequency(125);
  AmpLevelTrack->OnChange = Handler(this, &T_DigitalSignalSettings::AmpLevelTrackChange);
  ColorBox = Make<TGroupBox>(this, this, "ColorBox", {112, 140, 242, 72});
  DigitalColorImage = Make<TShape>(this, ColorBox, "DigitalColorImage", {10, 24, 60, 36});
  ChooseColorButton = Make<TButton>(this, ColorBox, "ChooseColorButton", {120, 28, 110, 28});
  ChooseColorButton->OnClick = Handler(this, &T_DigitalSignalSettings::ChooseColorButtonClick);
  ColorDialog1 = new TColorDialog(this);
  for (TTrackBar* bar : {ZeroLevelTrack, AmpLevelTrack}) {
    bar->SetSelStart(0);
    bar->SetSelEnd(0);
  }
  if (view_ != nullptr) {
    // An entry's place in the list is also its index in digitalLines, so the entries must stay in
    // this order. The limit matches the one in Chosen: with 40 lines, 0 to 31 are listed.
    for (int i = 0; i < view_->digitalLineCount && i < 32; ++i) DigitalLineList->Items()->Add(std::to_string(i));
  }
  // Called by hand so that the controls match the list's choice from the start: with nothing
  // chosen they are disabled and the colour sample is hidden.
  DigitalLineListClick(DigitalLineList);
  Localize();
  if (view_ == nullptr) {
    OnShow = [this](TObject*) { SetModalResult(static_cast<TModalResult>(-1)); };
  }
}

void T_DigitalSignalSettings::Localize() {
  SetCaption(GetLanguageString(409));
  ChooseColorButton->SetCaption(GetLanguageString(405));
  ColorBox->SetCaption(GetLanguageString(405));
  ZeroLevelBox->SetCaption(GetLanguageString(406));
  AmpLevelBox->SetCaption(GetLanguageString(407));
  DigitalLineNumber->SetCaption(GetLanguageString(408));
}

// Gives the index of the chosen line, or -1 for no choice, an index past 31 or no view. A result
// of 0 or more therefore also tells the caller that view_ can be used.
int T_DigitalSignalSettings::Chosen() const {
  const int i = DigitalLineList->ItemIndex();
  return view_ != nullptr && i >= 0 && i < 32 ? i : -1;
}

void T_DigitalSignalSettings::DigitalLineListClick(TObject*) {
  const int i = Chosen();
  const bool chosen = i >= 0;
  for (TControl* c : std::initializer_list<TControl*>{ZeroLevelTrack, AmpLevelTrack, ChooseColorButton}) {
    c->SetEnabled(chosen);
  }
  DigitalColorImage->SetVisible(chosen);
  if (!chosen) return;
  const T_ShowForm::DigitalLine& line = view_->digitalLines[i];
  DigitalColorImage->Brush()->Color = static_cast<TColor>(line.colour);
  DigitalColorImage->Invalidate();
  // Moving a bar from code can raise its change event. The flag makes the handlers return, so
  // loading a line neither writes to it nor repaints the view.
  loading_ = true;
  ZeroLevelTrack->SetPosition(line.zeroLevel);
  AmpLevelTrack->SetPosition(line.amplitude);
  loading_ = false;
}

void T_DigitalSignalSettings::ZeroLevelTrackChange(TObject*) {
  const int i = Chosen();
  if (loading_ || i < 0) return;
  view_->digitalLines[i].zeroLevel = ZeroLevelTrack->Position();
  view_->RepaintView();
}

void T_DigitalSignalSettings::AmpLevelTrackChange(TObject*) {
  const int i = Chosen();
  if (loading_ || i < 0) return;
  view_->digitalLines[i].amplitude = AmpLevelTrack->Position();
  view_->RepaintView();
}

void T_DigitalSignalSettings::ChooseColorButtonClick(TObject*) {
  const int i = Chosen();
  if (i < 0) return;
  ColorDialog1->SetColor(static_cast<TColor>(view_->digitalLines[i].colour));
  // A cancelled dialog leaves the line, the sample and the view as they were.
  if (!ColorDialog1->Execute()) return;
  view_->digitalLines[i].colour = static_cast<int>(ColorDialog1->Color());
  DigitalColorImage->Brush()->Color = ColorDialog1->Color();
  DigitalColorImage->Invalidate();
  view_->RepaintView();
}

}  // namespace strommel
