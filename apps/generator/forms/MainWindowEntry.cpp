// The main window's entry of the parameter under edit: the choices of the
// parameter, the digit row with its pictures, keys, wheel and keypad
// commands, the three message hooks of the main thread, and the slider.
#include <cmath>

#include "apps/generator/forms/AdditionalWindow.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/WinUser.h"

namespace generator {

// Turns mouse, wheel, key and slider input into calls on the digit row and then redraws the window
// from the row. The row holds the state of the entry and hands values back through the apply hook,
// which picks the setter for the parameter. Input comes two ways: through handlers set in
// WireEntry, which has to run first because many methods use digitRow unchecked, and through
// thread hooks, which find the form by hookWindow_. The flags updatingDigits_ and selecting_ keep
// changes made by the window itself from coming back as input of the user.
TForm1* TForm1::hookWindow_ = nullptr;

namespace {

// Bit 31 of a keyboard hook's lParam is set when the key goes up: 0x001E0001 is a press,
// 0xC01E0001 a release.
constexpr DWORD kKeyReleased = 0x80000000u;

}  // namespace

// Fields count from 1, as in the digit row. The loops up to kExponentField use the result
// unchecked, so every number they reach needs a case here; the focus hook does test for null.
TEdit* TForm1::DigitField(int k) const {
  switch (k) {
    case 1: return Num1;
    case 2: return Num2;
    case 3: return Num3;
    case 4: return Num4;
    case 5: return Num5;
    case 6: return NumPower;
    default: return nullptr;
  }
}

void TForm1::WireEntry() {
  DigitRowHooks hooks;
  hooks.apply = [this](int p, double v) {
    // The signal type is read when a value is applied, not when the hook is wired, so after a
    // switch to file playback the same row feeds SetFileAmplitude and SetPlaybackFrequency at
    // once.
    const bool file = settings.SignalType == kSignalFile;
    switch (p) {
      case kParamAmplitude: file ? SetFileAmplitude(v) : SetAmplitude(v); break;
      case kParamFrequency: file ? SetPlaybackFrequency(v) : SetFrequency(v); break;
      case kParamPeriod: SetPeriod(v); break;
      case kParamDuration: SetDuration(v); break;
      case kParamBlockStart: SetBlockStart(v); break;
      case kParamBlockSize: SetBlockSize(v); break;
      // Any other number means an additional parameter. SetAdditionalValue goes by additionalIndex
      // and not by p, so SelectAdditionalParameter has to set that index first.
      default: SetAdditionalValue(v); break;
    }
  };
  hooks.startStop = [this] { StartButtonClick(StartButton); };
  hooks.focus = [this](int k) {
    TEdit* field = DigitField(k);
    // A hidden or disabled field cannot take the focus; the request is then dropped.
    if (field != nullptr && field->CanFocus()) field->SetFocus();
  };
  digitRow = std::make_unique<DigitRow>(*digitModel, std::move(hooks));

  TImage* ups[5] = {Num1Up, Num2Up, Num3Up, Num4Up, Num5Up};
  TImage* downs[5] = {Num1Down, Num2Down, Num3Down, Num4Down, Num5Down};
  for (int k = 1; k <= kDigitFields; ++k) {
    // The arrays count from 0 and the row from 1, so picture 3 is ups[2]. The lambda copies k, so
    // each handler keeps its own number. The first step is made at once on the press; the timer
    // repeats it until MouseMessage sees the button go up.
    ups[k - 1]->OnMouseDown = [this, k](TObject*, TMouseButton, TShiftState, int, int) {
      digitRow->DigitPicture(k, true);
      ShowRow();
      StartRepeatTimer();
    };
    downs[k - 1]->OnMouseDown = [this, k](TObject*, TMouseButton, TShiftState, int, int) {
      digitRow->DigitPicture(k, false);
      ShowRow();
      StartRepeatTimer();
    };
  }
  NumPowerUp->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    // Unlike the digit pictures, the exponent's picture tells whether the step may repeat, so
    // holding it does not always start the timer.
    const bool repeat = digitRow->ExponentPicture(true);
    ShowRow();
    if (repeat) StartRepeatTimer();
  };
  NumPowerDown->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    const bool repeat = digitRow->ExponentPicture(false);
    ShowRow();
    if (repeat) StartRepeatTimer();
  };
  for (int k = 1; k <= kExponentField; ++k) {
    TEdit* field = DigitField(k);
    field->OnMouseDown = [this, k](TObject*, TMouseButton, TShiftState, int, int) { digitRow->FieldClicked(k); };
    field->OnChange = [this, k](TObject*) { FieldChanged(k); };
    field->OnKeyDown = [this, k](TObject*, WORD& key, TShiftState) {
      if (k == kExponentField) {
        digitRow->ExponentKeyDown(key);
      } else {
        digitRow->DigitKeyDown(key, k);
      }
      ShowRow();
    };
  }

  // A radio button unchecked by code raises its click too: only a checked
  // one makes its choice.
  IsAmpChoose->OnClick = [this](TObject*) {
    if (IsAmpChoose->Checked()) IsAmpChooseClick();
  };
  IsFreqChoose->OnClick = [this](TObject*) {
    if (IsFreqChoose->Checked()) IsFreqChooseClick();
  };
  IsPerChoose->OnClick = [this](TObject*) {
    if (IsPerChoose->Checked()) IsPerChooseClick();
  };
  IsDurChoose->OnClick = [this](TObject*) {
    if (IsDurChoose->Checked()) IsDurChooseClick();
  };
  IsAdditionalChoose->OnClick = [this](TObject*) {
    // SelectAdditionalParameter checks this button with selecting_ raised. Without the test that
    // click would enter IsAdditionalChooseClick and select the parameter a second time. The other
    // choices need no test here because Choose makes it.
    if (IsAdditionalChoose->Checked() && !selecting_) IsAdditionalChooseClick();
  };
  BlockStart->OnClick = [this](TObject*) {
    if (BlockStart->Checked()) BlockStartClick();
  };
  BlockSize->OnClick = [this](TObject*) {
    if (BlockSize->Checked()) BlockSizeClick();
  };

  MinBar->OnClick = [this](TObject*) { MinBarClick(); };
  MaxBar->OnClick = [this](TObject*) { MaxBarClick(); };
  Bar->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { BarKeyDown(key); };
}

// ---- The row on the window.

void TForm1::ShowRow() {
  if (!digitRow) return;
  // SetText raises OnChange. With the flag up FieldChanged ignores it; otherwise the row would
  // take its own digits as typed ones, halfway through the redraw.
  updatingDigits_ = true;
  for (int k = 1; k <= kExponentField; ++k) {
    TEdit* field = DigitField(k);
    // Only a differing text is written, since a new text would move the caret of the field being
    // typed in back to its start.
    if (field->Text() != digitRow->Field(k)) field->SetText(digitRow->Field(k));
  }
  updatingDigits_ = false;
  LMinus->SetVisible(digitRow->MinusVisible());
  const int d = digitRow->Decimals();
  // The label's number and the decimals add up to five, the count of digit fields: two decimals
  // leave three digits before the point and light Zpt3. With no decimals none of the four labels
  // shows.
  Zpt1->SetVisible(d == 4);
  Zpt2->SetVisible(d == 3);
  Zpt3->SetVisible(d == 2);
  Zpt4->SetVisible(d == 1);
  if (Bar->Position() != digitRow->SliderPosition()) Bar->SetPosition(digitRow->SliderPosition());
  // The row may have moved to another parameter by itself, so the window takes the number from it
  // after each redraw.
  selectedParameter = digitRow->selectedParameter;
}

// Gives the row what the user typed and takes back the text the row keeps. A text that was refused
// or altered is written back under the flag, because SetText would otherwise call this method
// again.
void TForm1::FieldChanged(int k) {
  if (updatingDigits_) return;
  TEdit* field = DigitField(k);
  const std::string text = field->Text();
  const std::string kept = digitRow->FieldEdited(k, text);
  if (kept != text) {
    updatingDigits_ = true;
    field->SetText(kept);
    updatingDigits_ = false;
  }
}

// Gives the value the row starts from when a parameter is shown or chosen. During file playback
// the frequency is FrequencyD. Numbers outside the main ones are asked of Form4; without that
// window only the offset has a value here and the rest read as 0.
double TForm1::StoredValue(int p) const {
  switch (p) {
    case kParamAmplitude: return settings.Amplitude;
    case kParamFrequency: return settings.SignalType == kSignalFile ? settings.FrequencyD : settings.Frequency;
    case kParamPeriod: return Period;
    case kParamDuration: return settings.Duration;
    case kParamBlockStart: return settings.BlockStart;
    case kParamBlockSize: return settings.BlockSize;
    default: return Form4 != nullptr ? Form4->GetValue(p) : (p == kParamAdditional ? settings.Offset : 0);
  }
}

bool TForm1::NegativeAllowed() const { return digitRow && digitRow->negativeAllowed; }

void TForm1::DigitsChanged() {
  digitRow->DigitsChanged();
  ShowRow();
}

void TForm1::ApplyDigits(int p) {
  digitRow->ApplyDigits(p);
  ShowRow();
}

void TForm1::ShowParameter(int p) {
  digitRow->ShowParameter(p, StoredValue(p));
  ShowRow();
}

void TForm1::DigitUp(int k) {
  digitRow->DigitUp(k);
  ShowRow();
}

void TForm1::DigitDown(int k) {
  digitRow->DigitDown(k);
  ShowRow();
}

void TForm1::KeypadCommand(int code) {
  digitRow->KeypadCommand(code);
  ShowRow();
}

// Called by the window timer while a picture is held. No field number is passed, so the row itself
// has to remember which step it repeats.
void TForm1::RepeatTimerProc() {
  digitRow->RepeatTick();
  ShowRow();
}

// ---- Choices.

void TForm1::UncheckChoices() {
  for (TRadioButton* b : {IsAmpChoose, IsFreqChoose, IsPerChoose, IsDurChoose, IsAdditionalChoose, BlockStart, BlockSize}) {
    b->SetChecked(false);
  }
}

// Clears the other choices first so that one button stays checked. Checking it raises its click,
// so Choose calls this with selecting_ raised.
void TForm1::CheckChoice(TRadioButton* button) {
  UncheckChoices();
  button->SetChecked(true);
}

void TForm1::ShowChoiceLabels(const ParameterChoice& c) {
  MinBar->SetCaption(c.minBar);
  MaxBar->SetCaption(c.maxBar);
  UnitName->SetCaption(c.unitName);
  if (setKeypadCaptions && Form2 != nullptr) setKeypadCaptions(c.keypadCaptions);
  // Keeps the lower end from lying above the upper one: a range given as 5 to 3 becomes 3 to 3.
  Bar->SetMin(std::min(c.slider.min, c.slider.max));
  Bar->SetMax(c.slider.max);
}

void TForm1::Choose(const ParameterChoice& c, int parameter, TRadioButton* button) {
  // This comes before the test of selecting_, so even a nested call shows or hides the slider. Any
  // other visibility value leaves the slider as it is.
  if (c.sliderVisibility == SliderVisibility::kHide) Bar->SetVisible(false);
  if (c.sliderVisibility == SliderVisibility::kShow) Bar->SetVisible(true);
  if (selecting_) return;
  // CheckChoice below raises the button's click, which leads back into this method. The flag ends
  // that second call at the return above.
  selecting_ = true;
  digitRow->Choose(c, StoredValue(parameter));
  selectedParameter = parameter;
  CheckChoice(button);
  // The labels carry the slider's new range and so come before ShowRow, which sets the position; a
  // position outside the old range would be clipped to it.
  ShowChoiceLabels(c);
  ShowRow();
  selecting_ = false;
  // The list serves the additional parameters alone; IsAdditionalChooseClick enables it again.
  if (Form4 != nullptr) Form4->ParamList->SetEnabled(false);
}

// The choice is built anew at each click from the present limits, board and file, so a change of
// any of them shows when the parameter is chosen again.
void TForm1::IsAmpChooseClick() {
  Choose(MainParameterChoice(kParamAmplitude, limits.current, settings.SignalType == kSignalFile, deviceInfo,
                             signalFile.lastIndex),
         kParamAmplitude, IsAmpChoose);
}

void TForm1::IsFreqChooseClick() {
  Choose(MainParameterChoice(kParamFrequency, limits.current, settings.SignalType == kSignalFile, deviceInfo,
                             signalFile.lastIndex),
         kParamFrequency, IsFreqChoose);
}

void TForm1::IsPerChooseClick() {
  Choose(MainParameterChoice(kParamPeriod, limits.current, settings.SignalType == kSignalFile, deviceInfo,
                             signalFile.lastIndex),
         kParamPeriod, IsPerChoose);
}

void TForm1::IsDurChooseClick() {
  Choose(MainParameterChoice(kParamDuration, limits.current, settings.SignalType == kSignalFile, deviceInfo,
                             signalFile.lastIndex),
         kParamDuration, IsDurChoose);
}

void TForm1::BlockStartClick() {
  // The file flag is passed as a fixed true: the block buttons are shown only in the file layout.
  Choose(MainParameterChoice(kParamBlockStart, limits.current, true, deviceInfo, signalFile.lastIndex),
         kParamBlockStart, BlockStart);
}

void TForm1::BlockSizeClick() {
  ParameterChoice c = MainParameterChoice(kParamBlockSize, limits.current, true, deviceInfo, signalFile.lastIndex);
  // Without a file the label keeps what it shows; a file that is not of
  // 16-bit words is counted in bytes.
  if (!fileLoaded) {
    c.maxBar = MaxBar->Caption();
  } else if (!settings.Data16) {
    // lastIndex counts from 0: 999 means 1000 words, shown as 2000 bytes. The wide type keeps the
    // doubling from overflowing an int.
    c.maxBar = std::to_string(2 * (static_cast<long long>(signalFile.lastIndex) + 1));
  }
  Choose(c, kParamBlockSize, BlockSize);
}

// Does for an additional parameter what Choose does for the main ones, under the same flag: a call
// that arrives while a choice is being made is dropped.
void TForm1::SelectAdditionalParameter(int a) {
  if (selecting_) return;
  selecting_ = true;
  UncheckChoices();
  if (!IsAdditionalChoose->Checked()) IsAdditionalChoose->SetChecked(true);
  // SetAdditionalValue writes to this index, so it has to be in place before the row gets the
  // parameter and can apply a value.
  additionalIndex = a;
  AdditionalParameter p = AdditionalParameterOf(a, deviceInfo.amplitudeAtLoad);
  if (Form4 != nullptr) {
    // The built-in description comes first and Form4 may then replace its limits, unit and
    // exponents. Without that window the built-in ones stand.
    Form4->GetLimits(a, p.hasLimits, p.max, p.min, p.unitCode);
    Form4->GetUnitExponents(a, p.exponents);
  }
  additionalUnit = p.unitCode;
  const ParameterChoice c = AdditionalParameterChoice(a, p);
  digitRow->Choose(c, StoredValue(a));
  selectedParameter = a;
  ShowChoiceLabels(c);
  ShowRow();
  // With the focus on the slider the next keys reach BarKeyDown.
  if (Bar->CanFocus()) Bar->SetFocus();
  selecting_ = false;
}

void TForm1::IsAdditionalChooseClick() {
  Bar->SetVisible(true);
  if (Form4 != nullptr) {
    if (openAdditionalWindow && !Form4->Visible()) ParamWindowButtonClick();
    if (Form4->Visible()) Form4->SetFocus();
    Form4->ParamList->SetEnabled(true);
    // A list with nothing selected gets its first item, so that ReselectParameter below has one to
    // take. An empty list is left alone.
    if (Form4->ParamList->ItemIndex() < 0 && Form4->ParamList->Items()->Count() > 0) Form4->ParamList->SetItemIndex(0);
  }
  // SelectNextParameter and OpenAdditionalParameters call this without a click, so the button may
  // still be unchecked. The flag keeps checking it from running this method again.
  if (!IsAdditionalChoose->Checked()) {
    selecting_ = true;
    IsAdditionalChoose->SetChecked(true);
    selecting_ = false;
  }
  digitRow->RestoreDecimals();
  ShowRow();
  if (Form4 != nullptr) {
    Form4->ReselectParameter();
  } else {
    SelectAdditionalParameter(kParamAdditional);
  }
}

void TForm1::SelectNextParameter() {
  digitRow->FieldClicked(1);
  // A choice the signal's layout hides is not walked to either.
  const auto usable = [](TRadioButton* b) { return b->Enabled() && b->Visible(); };
  // The places in the array stand for the choices in NextChoice's order. When it finds none to go
  // to, the default case keeps the present parameter.
  const std::array<bool, 5> enabled = {usable(IsAmpChoose), usable(IsFreqChoose), usable(IsPerChoose),
                                       usable(IsDurChoose), usable(IsAdditionalChoose)};
  switch (NextChoice(selectedParameter, enabled)) {
    case kChoiceAmplitude: IsAmpChooseClick(); break;
    case kChoiceFrequency: IsFreqChooseClick(); break;
    case kChoicePeriod: IsPerChooseClick(); break;
    case kChoiceDuration: IsDurChooseClick(); break;
    case kChoiceAdditional: IsAdditionalChooseClick(); break;
    default: break;
  }
}

void TForm1::OpenAdditionalParameters() {
  digitRow->FieldClicked(1);
  if (Form4 == nullptr) return;
  // An open Form4 with another parameter chosen first makes the additional choice. If Form4 is
  // hidden and another parameter is chosen, only the return to the first digit takes place.
  if (Form4->Visible() && !IsAdditionalChoose->Checked()) IsAdditionalChooseClick();
  if (IsAdditionalChoose->Checked()) {
    if (!Form4->Visible()) Form4->Show();
    WORD key = VK_MULTIPLY;
    // Form4 gets the key as if it had been pressed there.
    Form4->FormKeyDown(key);
  }
}

std::array<std::string, 3> TForm1::GetUnitTexts() {
  // The main parameters have captions of their own. Others are asked of Form4, and without it the
  // three texts stay empty.
  if (const auto captions = MainUnitCaptions(selectedParameter)) return *captions;
  std::array<std::string, 3> texts;
  if (Form4 != nullptr) Form4->GetUnitCaptions(selectedParameter, texts[0], texts[1], texts[2]);
  return texts;
}

// ---- The slider.

void TForm1::BarChange1() {
  digitRow->SliderMoved(Bar->Position());
  ShowRow();
}

void TForm1::MinBarClick() {
  // BarChange1 reads the slider's position, so the position has to be set first.
  Bar->SetPosition(Bar->Min());
  BarChange1();
}

void TForm1::MaxBarClick() {
  Bar->SetPosition(Bar->Max());
  BarChange1();
}

void TForm1::BarKeyDown(WORD key) {
  digitRow->SliderKeyDown(key);
  ShowRow();
}

// Makes the thumb jump to the pointer on a press. The hook delivers screen coordinates, which are
// turned into the slider's own before the pixel is scaled to its range.
void TForm1::SliderMouseDown(const POINT& screen) {
  sliderDragging = true;
  POINT p = screen;
  ::ScreenToClient(Bar->Handle(), &p);
  Bar->SetPosition(SliderPositionAtPixel(p.x, Bar->Width(), Bar->Min(), Bar->Max()));
  BarChange1();
}

// ---- The message hooks of the main thread.

void TForm1::InstallHooks() {
  // Set before the hooks exist, because the static callbacks have no other way to the form. One
  // window at a time can be served.
  hookWindow_ = this;
  const int kinds[4] = {WH_MOUSE, WH_GETMESSAGE, WH_KEYBOARD, WH_CALLWNDPROC};
  const HOOKPROC procs[4] = {MouseHook, GetMessageHook, KeyboardHook,
                             [](int code, WPARAM w, LPARAM l) { return CallNextHookEx(nullptr, code, w, l); }};
  for (int i = 0; i < 4; ++i) {
    // A hook already in place is kept, so a second call does not install it twice. The thread
    // number limits the hooks to the calling thread, which therefore has to be the one that owns
    // the windows.
    if (hooks_[i] == nullptr) hooks_[i] = SetWindowsHookEx(kinds[i], procs[i], nullptr, GetCurrentThreadId());
  }
}

void TForm1::RemoveHooks() {
  for (HHOOK& hook : hooks_) {
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  // If another form has installed its hooks since, the pointer is that form's and stays.
  if (hookWindow_ == this) hookWindow_ = nullptr;
}

LRESULT CALLBACK TForm1::KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || hookWindow_ == nullptr) return CallNextHookEx(nullptr, code, wParam, lParam);
  // HC_NOREMOVE means the message was only peeked at and will come again; acting on it now would
  // count one key press twice.
  if (code == HC_NOREMOVE || (static_cast<DWORD>(lParam) & kKeyReleased) != 0) return 0;
  // Zero lets the key go on to the focused control even after it was used here; another value
  // would swallow it.
  if (hookWindow_->KeyboardKey(static_cast<WORD>(wParam))) return 0;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool TForm1::KeyboardKey(WORD key) {
  const HWND active = GetActiveWindow();
  // The hook sees the keys of all the thread's windows, so typing in any but this one and Form2 is
  // left alone.
  const bool ours = active != nullptr && (active == Handle() || (Form2 != nullptr && active == Form2->Handle()));
  if (!ours || !digitRow) return false;
  if (HookKeyOf(key).action == HookKeyAction::kNone) return false;
  // The row carries out its own commands and returns the action. The two handled here need the
  // window: one opens Form4, the other walks to the next choice.
  switch (digitRow->HookKeyDown(key)) {
    case HookKeyAction::kOpenAdditional: OpenAdditionalParameters(); break;
    case HookKeyAction::kNextParameter: SelectNextParameter(); break;
    default: break;
  }
  ShowRow();
  return true;
}

LRESULT CALLBACK TForm1::GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && hookWindow_ != nullptr && message != nullptr && message->message == WM_MOUSEWHEEL) {
    if (hookWindow_->WheelMessage(*message)) {
      // The slider takes the wheel as a step of the last digit only.
      message->message = WM_NULL;
      return 0;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Returns true only for the slider, which tells the hook to blank the message so that the slider
// does not move a second time by itself. Over the digits and the exponent the row is stepped and
// the message still goes on. The delta is signed, 120 for one notch away from the user.
bool TForm1::WheelMessage(const MSG& message) {
  if (!digitRow) return false;
  const int delta = GET_WHEEL_DELTA_WPARAM(message.wParam);
  for (int k = 1; k <= kDigitFields; ++k) {
    if (message.hwnd == DigitField(k)->Handle()) {
      digitRow->WheelOverDigit(k, delta);
      ShowRow();
      return false;
    }
  }
  if (message.hwnd == NumPower->Handle()) {
    digitRow->WheelOverExponent(delta);
    ShowRow();
    return false;
  }
  if (message.hwnd == Bar->Handle()) {
    digitRow->WheelOverSlider(delta);
    ShowRow();
    return true;
  }
  return false;
}

LRESULT CALLBACK TForm1::MouseHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  if (code >= 0 && hookWindow_ != nullptr && mouse != nullptr) {
    hookWindow_->MouseMessage(static_cast<UINT>(wParam), *mouse);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TForm1::MouseMessage(UINT message, const MOUSEHOOKSTRUCT& mouse) {
  // A release over any window of the thread ends both the drag and the repeat, so letting go
  // beside a picture stops it too.
  if (message == WM_LBUTTONUP) {
    sliderDragging = false;
    StopRepeatTimer();
    return;
  }
  if (mouse.hwnd != Bar->Handle() || !digitRow) return;
  if (message == WM_LBUTTONDOWN) SliderMouseDown(mouse.pt);
  // While dragging, the position is only read; the slider moves its thumb itself.
  if (message == WM_MOUSEMOVE && sliderDragging) BarChange1();
}

}  // namespace generator
