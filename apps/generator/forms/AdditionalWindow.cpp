/*
 * Builds the tool window for the offset, the signal polarity and the filter switch, and passes
 * each change on to the main window. The settings object of the main window is the shared state:
 * the constructor restores the controls from it, the handlers write to it, and the destructor
 * stores the window position there. A polarity change applies the stored amplitude again, and both
 * polarity and filter changes may schedule a restart of a running output. The value methods take a
 * parameter index and serve just the offset, so the main window can edit it like its own
 * parameters.
 */
#include "apps/generator/forms/AdditionalWindow.h"

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/logic/ParameterChoice.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"

namespace generator {

namespace {

std::string Tx(int id) { return languages::GetLanguageString(id); }

// These numbers are kept in the settings as Polarity, so changing them would alter the meaning of
// stored values.
constexpr int kPolarityPositive = 0;
constexpr int kPolarityNegative = 1;
constexpr int kPolarityBipolar = 2;

}  // namespace

TForm4::TForm4(TComponent* AOwner, TForm1& main) : TForm(AOwner), main_(main) {
  SetName("Form4");
  SetBorderStyle(bsToolWindow);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(236);
  SetClientHeight(150);
  SetShowHint(true);
  SetKeyPreview(true);

  ParamList = vcl::Make<TListBox>(this, this, "ParamList", {4, 4, 228, 36});
  ParamList->SetEnabled(false);
  ParamList->OnClick = [this](TObject*) { ParamListClick(); };
  ParamList->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { FormKeyDown(key); };
  Panel1 = vcl::Make<TPanel>(this, this, "Panel1", {4, 44, 112, 24});
  Panel1->SetBevelOuter(bvLowered);
  Enter0 = vcl::Make<TLabel>(this, Panel1, "Enter0", {4, 5, 104, 15}, "0");
  Panel2 = vcl::Make<TPanel>(this, this, "Panel2", {120, 44, 112, 24});
  Panel2->SetBevelOuter(bvLowered);
  Real0 = vcl::Make<TLabel>(this, Panel2, "Real0", {4, 5, 104, 15}, "0");
  Label1 = vcl::Make<TLabel>(this, this, "Label1", {4, 80, 126, 15});
  ButtonMinusPolar = vcl::Make<TSpeedButton>(this, this, "ButtonMinusPolar", {136, 74, 30, 26}, "-");
  ButtonBePolar = vcl::Make<TSpeedButton>(this, this, "ButtonBePolar", {168, 74, 30, 26}, "±");
  ButtonPlusPolar = vcl::Make<TSpeedButton>(this, this, "ButtonPlusPolar", {200, 74, 30, 26}, "+");
  // One shared group makes the three buttons exclusive: pressing one releases the others.
  for (TSpeedButton* b : {ButtonMinusPolar, ButtonBePolar, ButtonPlusPolar}) b->SetGroupIndex(1);
  ButtonBePolar->SetDown(true);
  ButtonMinusPolar->OnClick = [this](TObject*) { ButtonMinusPolarClick(); };
  ButtonBePolar->OnClick = [this](TObject*) { ButtonBePolarClick(); };
  ButtonPlusPolar->OnClick = [this](TObject*) { ButtonPlusPolarClick(); };
  Label2 = vcl::Make<TLabel>(this, this, "Label2", {4, 116, 126, 15});
  SpeedButton1 = vcl::Make<TSpeedButton>(this, this, "SpeedButton1", {136, 110, 30, 26}, "~");
  SpeedButton1->SetGroupIndex(2);
  // A group of one button could not be released by a click without this; with it the button works
  // as an on/off switch.
  SpeedButton1->SetAllowAllUp(true);
  SpeedButton1->OnClick = [this](TObject*) { SpeedButton1Click(); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) { FormKeyDown(key); };

  LocalizeAdditionalWindow();
  GeneratorSettings& s = main_.settings;
  SetBounds(s.Additional_X, s.Additional_Y, Width(), Height());
  // The stored position may lie outside the present screen, so it is corrected after being
  // applied.
  BringOntoScreen(this);
  // SetValue compares with this field, so it needs a start value. A stored offset of 0 then counts
  // as unchanged and the label keeps its initial "0".
  enteredValue = 0;
  unitExponents = {0, -3, -6};
  // Registered before the calls below, which already reach into the main window.
  main_.Form4 = this;
  SetValue(kParamAdditional, s.Offset);
  // Runs the handler of the stored polarity so that the main window applies it, then presses the
  // button, since calling a handler does not move it. Any other stored number is left alone, with
  // the bipolar button down.
  switch (s.Polarity) {
    case kPolarityPositive:
      ButtonPlusPolarClick();
      ButtonPlusPolar->SetDown(true);
      break;
    case kPolarityNegative:
      ButtonMinusPolarClick();
      ButtonMinusPolar->SetDown(true);
      break;
    case kPolarityBipolar:
      ButtonBePolarClick();
      ButtonBePolar->SetDown(true);
      break;
    default: break;
  }
  if (s.FilterActive) {
    // The click handler inverts the flag, so it is cleared first: true becomes false here and true
    // again in the handler.
    s.FilterActive = false;
    SpeedButton1Click();
    SpeedButton1->SetDown(true);
  }
  // Polarity cannot be chosen here while a file is played.
  if (s.SignalType == kSignalFile) ShowPolarity(false);
}

TForm4::~TForm4() {
  main_.settings.Additional_X = Left();
  main_.settings.Additional_Y = Top();
  // Cleared only if it still points to this window, so another window registered since then keeps
  // its place.
  if (main_.Form4 == this) main_.Form4 = nullptr;
}

void TForm4::LocalizeAdditionalWindow() {
  SetCaption(Tx(74));
  // Emptied first, so that calling this again for a new language does not add the entry twice.
  ParamList->Items()->Clear();
  ParamList->Items()->Add(Tx(75));
  ParamList->SetHint(Tx(136));
  Panel1->SetHint(Tx(137));
  Enter0->SetHint(Tx(137));
  Panel2->SetHint(Tx(138));
  Real0->SetHint(Tx(138));
  Label1->SetCaption(Tx(76));
  Label2->SetCaption(Tx(77));
  ButtonMinusPolar->SetHint(Tx(139));
  ButtonBePolar->SetHint(Tx(140));
  ButtonPlusPolar->SetHint(Tx(141));
  SpeedButton1->SetHint(Tx(142));
}

double TForm4::GetValue(int index) const { return index == kParamAdditional ? enteredValue : 0; }

// Returns true only if the offset changed; an equal value or another index leaves the label and
// the settings untouched.
bool TForm4::SetValue(int index, double value) {
  if (index != kParamAdditional) return false;
  if (value == enteredValue) return false;
  enteredValue = value;
  Enter0->SetCaption(FormatValue(value, Tx(kTextVolt)));
  main_.settings.Offset = value;
  return true;
}

// Stores the value without drawing it; the label changes when ShowRealValue is called.
void TForm4::SetRealValue(int index, double value) {
  if (index == kParamAdditional) realValue = value;
}

void TForm4::ShowRealValue(int index) {
  if (index == kParamAdditional) Real0->SetCaption(FormatValue(realValue, Tx(kTextVolt)));
}

void TForm4::GetLimits(int index, bool& hasLimits, double& maximum, double& minimum, int& unitCode) const {
  // Worked out on each call from the present amplitude at the load, so the limits follow a change
  // of load.
  const AdditionalParameter p = AdditionalParameterOf(index, main_.deviceInfo.amplitudeAtLoad);
  hasLimits = p.hasLimits;
  maximum = p.max;
  minimum = p.min;
  unitCode = p.unitCode;
}

void TForm4::GetUnitCaptions(int index, std::string& first, std::string& second, std::string& third) const {
  const AdditionalParameter p = AdditionalParameterOf(index, main_.deviceInfo.amplitudeAtLoad);
  // Without captions the caller's strings keep what they held.
  if (!p.captions) return;
  first = (*p.captions)[0];
  second = (*p.captions)[1];
  third = (*p.captions)[2];
}

void TForm4::GetUnitExponents(int index, std::array<int, 3>& exponents) const {
  if (index == kParamAdditional) exponents = unitExponents;
}

void TForm4::ToggleVisible() { SetVisible(!Visible()); }

void TForm4::ReselectParameter() { ParamListClick(); }

void TForm4::ShowPolarity(bool visible) {
  for (TControl* c : std::initializer_list<TControl*>{ButtonMinusPolar, ButtonBePolar, ButtonPlusPolar, Label1}) {
    c->SetVisible(visible);
  }
}

void TForm4::ParamListClick() {
  const int i = ParamList->ItemIndex();
  // Nothing is selected when the index is negative; otherwise the row is added to the first
  // additional parameter's index.
  if (i >= 0) main_.SelectAdditionalParameter(kParamAdditional + i);
}

// The multiply key of the numeric pad steps to the next row and wraps around. With one row, both
// no selection and row 0 lead to row 0, so the key simply selects it.
void TForm4::FormKeyDown(WORD& key) {
  if (key != VK_MULTIPLY) return;
  const int count = ParamList->Items()->Count();
  if (count == 0) return;
  const int selected = ParamList->ItemIndex();
  const int next = selected < 0 || selected + 1 >= count ? 0 : selected + 1;
  ParamList->SetItemIndex(next);
  main_.SelectAdditionalParameter(kParamAdditional + next);
}

// Schedules a restart only while the output runs and AutoStart is on; otherwise the output is left
// as it is.
void TForm4::RestartRule() {
  if (main_.outputRunning && main_.settings.AutoStart) main_.ScheduleRestart();
}

void TForm4::PolarityChanged(int polarity) {
  // Stored before the setters run, so that the amplitude is applied again under the new polarity;
  // -1 asks for the stored amplitude, of the file or of the synthesised signal.
  main_.settings.Polarity = polarity;
  if (main_.settings.SignalType == kSignalFile) {
    main_.SetFileAmplitude(-1);
  } else {
    main_.SetAmplitude(-1);
  }
  RestartRule();
}

void TForm4::ButtonMinusPolarClick() { PolarityChanged(kPolarityNegative); }
void TForm4::ButtonBePolarClick() { PolarityChanged(kPolarityBipolar); }
void TForm4::ButtonPlusPolarClick() { PolarityChanged(kPolarityPositive); }

void TForm4::SpeedButton1Click() {
  // Inverts the setting without reading the button, so the two must start in step, which the
  // constructor ensures.
  main_.settings.FilterActive = !main_.settings.FilterActive;
  RestartRule();
}

}  // namespace generator
