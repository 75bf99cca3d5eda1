/*
 * Shows two large texts with an optional countdown that closes the window. StartCountdown resets
 * the gauge and enables Timer1, whose ticks fill the gauge and finally set the modal result;
 * hiding the form ends the countdown as well. Timer2 flips both labels and is independent: the
 * countdown neither starts nor stops it.
 */
#include "apps/workstation/forms/HotPlug.h"

#include "platform/vcl/FormBuilder.h"

namespace vandrel {

namespace {
constexpr int kCountdownSteps = 10;

void BigLabel(TLabel* label) {
  label->SetAutoSize(false);
  label->SetAlignment(taCenter);
  label->SetLayout(tlCenter);
  label->SetWordWrap(true);
  label->SetTransparent(true);
  label->Font()->SetHeight(-16);
  label->Font()->SetStyle({fsBold});
}
}  // namespace

TFormHotPlug::TFormHotPlug(TComponent* AOwner) : TForm(AOwner) {
  SetName("FormHotPlug");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("HotPlug Info");
  SetClientWidth(497);
  SetClientHeight(225);
  Bevel1 = vcl::Make<TBevel>(this, this, "Bevel1", {8, 6, 481, 180});
  Bevel1->SetShape(bsFrame);
  Label1 = vcl::Make<TLabel>(this, this, "Label1", {16, 13, 473, 68});
  BigLabel(Label1);
  Label1->SetCaption("Text");
  Label2 = vcl::Make<TLabel>(this, this, "Label2", {16, 87, 473, 76});
  BigLabel(Label2);
  Label2->SetCaption("Text");
  CGauge1 = vcl::Make<TCGauge>(this, this, "CGauge1", {16, 169, 473, 11});
  CGauge1->SetShowText(false);
  CGauge1->SetMaxValue(kCountdownSteps);
  CGauge1->SetForeColor(clActiveCaption);
  CGauge1->SetVisible(false);
  Button1 = vcl::Make<TButton>(this, this, "Button1", {208, 192, 81, 27}, "Ok");
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
  Timer1->OnTimer = vcl::Handler(this, &TFormHotPlug::Timer1Timer);
  Timer2 = new TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetEnabled(false);
  Timer2->SetInterval(500);
  Timer2->OnTimer = vcl::Handler(this, &TFormHotPlug::Timer2Timer);
  OnHide = vcl::Handler(this, &TFormHotPlug::FormHide);
}

void TFormHotPlug::SetFirstText(const std::string& text) {
  Label1->SetCaption(text);
  // Made visible because a blink may have left the label hidden.
  Label1->SetVisible(true);
}

void TFormHotPlug::SetSecondText(const std::string& text) {
  Label2->SetCaption(text);
  Label2->SetVisible(true);
}

void TFormHotPlug::ClearTexts() {
  SetFirstText("");
  SetSecondText("");
}

void TFormHotPlug::StartCountdown() {
  countdownStep = 0;
  CGauge1->SetProgress(0);
  CGauge1->SetVisible(true);
  Timer1->SetEnabled(true);
}

void TFormHotPlug::StopCountdown() {
  Timer1->SetEnabled(false);
  CGauge1->SetVisible(false);
}

void TFormHotPlug::Timer1Timer(TObject* Sender) {
  ++countdownStep;
  // Ticks 1 to 9 move the gauge; the tenth, after about 10 x 100 ms = 1 second, sets mrOk, which
  // ends a modal showing.
  if (countdownStep < kCountdownSteps) {
    CGauge1->SetProgress(countdownStep);
    return;
  }
  SetModalResult(mrOk);
  CGauge1->SetVisible(false);
  Timer1->SetEnabled(false);
}

void TFormHotPlug::Timer2Timer(TObject* Sender) {
  // Each label flips its own state, so the two blink in step only if they start out alike, as they
  // do after ClearTexts.
  Label1->SetVisible(!Label1->Visible());
  Label2->SetVisible(!Label2->Visible());
}

// Closing with the button part way would otherwise leave Timer1 running, and its tenth tick would
// set the result of a later showing.
void TFormHotPlug::FormHide(TObject* Sender) { StopCountdown(); }

}  // namespace vandrel
