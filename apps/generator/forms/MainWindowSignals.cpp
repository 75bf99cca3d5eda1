// The main window's signal choice and how it reshapes the window, the
// refresh of the whole window from the settings, the playback file and its
// block, the window buttons and menu items, and the flash menu.
#include <algorithm>
#include <bit>
#include <cmath>

#include "apps/generator/forms/AdditionalWindow.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/logic/OutputRequest.h"
#include "platform/vcl/WinUser.h"

namespace generator {

namespace {

// Fits the window to the chosen signal or file and carries the settings to its captions and
// controls. SelectSignal stores the signal, applies one of two layouts and then sets the usable
// choices and the generation mode; ShowAllParameters shows the stored settings again through it. A
// file loads in two steps: LoadFileCommand reads it, hides the windows and shows Form7, and
// FinishFileSettings brings them back and fits the block. Changes to the running output are
// gathered by ScheduleRestart, when AutoStart is on, instead of restarting at once.
constexpr int kSignalNameWidth = 19;
constexpr DWORD kPreviewMarkerFlags = 0x40000002;
constexpr COLORREF kCursorColour = 0xFF0000;
constexpr COLORREF kBlockColour = 0x00FF00;
constexpr int kBevelHeight = 74;
constexpr float kPreviewLow = -9192.0f;
constexpr float kPreviewHigh = 9191.0f;

// The text padded with blanks (or cut) to `width` characters.
std::string PadToCharacters(const std::string& text, int width) {
  std::string out;
  int count = 0;
  for (std::size_t i = 0; i < text.size() && count < width;) {
    std::size_t n = 1;
    // The first byte of a UTF-8 character tells its length, so the width counts characters and not
    // bytes: two letters of two bytes each, padded to 4, give 6 bytes. Cutting between characters
    // never splits one.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) {
      n = 4;
    } else if (c >= 0xE0) {
      n = 3;
    } else if (c >= 0xC0) {
      n = 2;
    }
    // append takes what is left when the text ends inside a character, so it does not read past
    // the end.
    out.append(text, i, n);
    i += n;
    ++count;
  }
  out.append(static_cast<std::size_t>(width - count), ' ');
  return out;
}

// The names lie in a row from 151, so signal 2 has text 153; the file's name stands apart.
int SignalNameId(int s) { return s == kSignalFile ? 184 : 151 + s; }

}  // namespace

void TForm1::WireSignals() {
  SignalButton->OnChange = [this](TObject*) { SignalButtonChange(); };
  SignalButton->OnDrawItem = [this](TWinControl*, int index, const RECT& r, TOwnerDrawState) {
    SignalButtonDrawItem(index, r);
  };
  ButtonHand->OnClick = [this](TObject*) { ButtonHandClick(); };
  ImagePlug->OnClick = [this](TObject*) { ImagePlugClick(); };
  N6->OnClick = [this](TObject*) { N6Click(); };
  N1->OnClick = [this](TObject*) { KeyWindowButtonClick(); };
  N3->OnClick = [this](TObject*) { ParamWindowButtonClick(); };
  N4->OnClick = [this](TObject*) { SaveWindowButtonClick(); };
  N18->OnClick = [this](TObject*) { N18Click(); };
  // The numbers of the items do not follow the pages: N11 opens page 1 and N9 page 2.
  N8->OnClick = [this](TObject*) { OpenSettingsPage(0); };
  N11->OnClick = [this](TObject*) { OpenSettingsPage(1); };
  N9->OnClick = [this](TObject*) { OpenSettingsPage(2); };
  N12->OnClick = [this](TObject*) { OpenSettingsPage(3); };
  N10->OnClick = [this](TObject*) { OpenSettingsPage(4); };
  N15->OnClick = [this](TObject*) { N15Click(); };
  N16->OnClick = [this](TObject*) { N16Click(); };
  N17->OnClick = [this](TObject*) { N17Click(); };
}

void TForm1::SignalButtonDrawItem(int index, const RECT& r) {
  TCanvas* c = SignalButton->Canvas();
  // The background is filled before the index is tested, so an item without a valid index is still
  // cleared.
  c->FillRect(r);
  if (index < 0 || index >= SignalButton->Items()->Count()) return;
  int textLeft = r.left + 2;
  TBitmap picture;
  if (ImageList1->GetBitmap(index, &picture)) {
    ImageList1->Draw(c, r.left + 2, r.top, index);
    // The text starts after the picture: one 16 pixels wide puts it at 2 + 16 + 4 = 22 from the
    // left edge. Without a picture it is still drawn, at 2.
    textLeft += ImageList1->Width() + 4;
  } else {
    errorRoutine->SetLocation(__LINE__, __FILE__, static_cast<std::uint32_t>(-3));
    errorRoutine->Show(Text(kTextNoMemory), Text(kTextError));
  }
  c->TextOut(textLeft, r.top + 1, SignalButton->Items()->Strings(index));
}

void TForm1::SignalButtonChange() {
  parametersChanged = true;
  FreqRez->SetCaption("0");
  const int index = SignalButton->ItemIndex();
  // An index of -1, with nothing selected, changes no signal.
  if (index >= 0 && index <= kSignalFile) SelectSignal(index);
}

// Shows what playback needs and hides what belongs to a synthesised signal; ApplySignalLayout is
// the way back. Both go by settings.SignalType, so a caller has to store the signal first.
void TForm1::ApplyFileLayout() {
  if (settings.SignalType != kSignalFile) return;
  if (Form5 != nullptr && Form5->Visible()) Form5->Hide();
  IsPerChoose->SetVisible(false);
  IsDurChoose->SetVisible(false);
  IsFreqChoose->SetEnabled(true);
  for (TLabel* l : {AmpMain, FreqMain, AmpRez, FreqRez}) l->SetVisible(true);
  for (TLabel* l : {PerMain, DurMain, PerRez, DurRez}) l->SetVisible(false);
  // The entered column holds the block's two lines, the real one ends above
  // the period's line.
  Bevel2->SetHeight(kBevelHeight);
  // Ends the bevel two pixels above PerRez: with PerRez at 60 and the bevel's top at 10 the height
  // is 48.
  Bevel1->SetHeight(PerRez->Top() - 2 - Bevel1->Top());
  for (TControl* c : std::initializer_list<TControl*>{StartBlockMain, SizeBlockMain, BlockStart, BlockSize}) {
    c->SetVisible(true);
  }
  N4->SetEnabled(false);
  N18->SetEnabled(viewAvailable);
  // N18Click toggles Form6, so it is called only while that window is hidden; otherwise AutoView
  // would close it.
  if (N18->Enabled() && Form6 != nullptr && !Form6->Visible() && settings.AutoView && fileLoaded) N18Click();
  N15->SetEnabled(deviceInfo.kind == kBoardUsb);
  if (Form4 != nullptr) Form4->ShowPolarity(false);
  // A file is played through the attenuator chosen for its own amplitude: choose it now, with
  // the real amplitude shown, not at the next change of the amplitude.
  ShowRealAmplitude(settings.Amplitude);
  // There is nothing to play without a file. The output is running, so this click stops it.
  if (!fileLoaded && outputRunning) StartButtonClick(StartButton);
}

void TForm1::ApplySignalLayout() {
  if (settings.SignalType == kSignalFile) return;
  if (Form6 != nullptr && Form6->Visible()) Form6->Hide();
  IsPerChoose->SetVisible(true);
  IsDurChoose->SetVisible(true);
  Bevel2->SetHeight(kBevelHeight);
  Bevel1->SetHeight(kBevelHeight);
  for (TControl* c : std::initializer_list<TControl*>{StartBlockMain, SizeBlockMain, BlockStart, BlockSize}) {
    c->SetVisible(false);
  }
  SetFrequency(-1);
  N4->SetCaption(Text(187));
  N4->SetEnabled(true);
  N18->SetEnabled(false);
  if (deviceInfo.kind != kBoardUsb) N15->SetEnabled(false);
  if (Form4 != nullptr) Form4->ShowPolarity(true);
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

void TForm1::SelectSignal(int s) {
  if (s < 0 || s > kSignalFile) return;
  // Stored before the layouts, since each of them returns at once when the signal is not its own.
  settings.SignalType = s;
  if (s == kSignalFile) {
    ApplyFileLayout();
  } else {
    ApplySignalLayout();
  }
  if (s == kSignalFile) {
    LocalizeMainWindow();
  } else {
    // Back from file playback the two choices take their own captions again.
    IsFreqChoose->SetHint(Text(211));
    IsFreqChoose->SetCaption(Text(kTextFrequency));
    IsAmpChoose->SetCaption(Text(kTextAmplitude));
  }
  // Replacing an item's text can drop the selection of the list, so the index is kept and set
  // again.
  const int item = SignalButton->ItemIndex();
  SignalButton->Items()->SetString(s, PadToCharacters(Text(SignalNameId(s)), kSignalNameWidth));
  SignalButton->SetItemIndex(item);
  IsAmpChoose->SetEnabled(true);
  UncheckChoices();
  // Here the click raised by checking is wanted: selecting_ is not set by this method, so the
  // handler goes on to IsAmpChooseClick and the row turns to the amplitude.
  IsAmpChoose->SetChecked(true);
  if (s == kSignalFile) {
    // A file has its own playback frequency and no quality setting, so generationMode stays as it
    // was.
    SetPlaybackFrequency(-1);
    return;
  }
  // A constant signal has neither frequency nor period, and only the pulse has a duration. The
  // labels follow the same two rules as the choices.
  const bool frequency = s != kSignalConstant;
  const bool duration = s == kSignalPulse;
  IsFreqChoose->SetEnabled(frequency);
  IsPerChoose->SetEnabled(frequency);
  IsDurChoose->SetEnabled(duration);
  for (TLabel* l : {FreqMain, FreqRez, PerMain, PerRez}) l->SetVisible(frequency);
  for (TLabel* l : {DurMain, DurRez}) l->SetVisible(duration);
  // Each wave shape has its own quality, the two saws sharing one. A signal without a case keeps
  // the mode set before.
  switch (s) {
    case kSignalSine: generationMode = static_cast<std::uint32_t>(settings.SinQuality); break;
    case kSignalPulse: generationMode = static_cast<std::uint32_t>(settings.ImpulseQuality); break;
    case kSignalMeander: generationMode = static_cast<std::uint32_t>(settings.MeandrQuality); break;
    case kSignalTriangle: generationMode = static_cast<std::uint32_t>(settings.TriangleQuality); break;
    case kSignalSawRising:
    case kSignalSawFalling: generationMode = static_cast<std::uint32_t>(settings.SawQuality); break;
    default: break;
  }
}

void TForm1::ShowAllParameters() {
  ShowParameter(kParamAmplitude);
  SetAmplitude(-1);
  SetFrequency(-1);
  SetDuration(-1);
  SignalButton->SetItemIndex(settings.SignalType);
  if (settings.SignalType == kSignalFile) SetPlaybackFrequency(-1);
  SetBlockStart(-1);
  SetBlockSize(-1);
  // Comes after the values are shown, because it rebuilds the layout and makes the amplitude the
  // chosen parameter.
  SelectSignal(settings.SignalType);
  if (Form4 != nullptr) {
    TSpeedButton* buttons[3] = {Form4->ButtonPlusPolar, Form4->ButtonMinusPolar, Form4->ButtonBePolar};
    if (settings.Polarity >= 0 && settings.Polarity <= 2) {
      TSpeedButton* b = buttons[settings.Polarity];
      // The button's handler is called directly so that the stored polarity takes effect, and the
      // button is then shown pressed. A stored value outside 0 to 2 is skipped.
      b->OnClick(b);
      b->SetDown(true);
    }
  }
  if (settings.PlayLoop) {
    // ButtonHandClick turns the flag over, so it is cleared first and comes out true again, with
    // the restart the click brings.
    settings.PlayLoop = false;
    ButtonHandClick();
    ButtonHand->SetDown(true);
  }
  if (settings.FilterActive && Form4 != nullptr) {
    settings.FilterActive = false;
    Form4->SpeedButton1Click();
    Form4->SpeedButton1->SetDown(true);
  }
}

void TForm1::ButtonHandClick() {
  settings.PlayLoop = !settings.PlayLoop;
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// ---- The block of the file.

void TForm1::SetPreviewMarkers() {
  // The marker keeps its position as the bits of a float in a DWORD: 1.0 is stored as 0x3F800000,
  // not as 1.
  const auto at = [](double x) { return std::bit_cast<DWORD>(static_cast<float>(x)); };
  previewMarkers[0] = LupexMarker{kPreviewMarkerFlags, kCursorColour, kCursorColour, at(0), 0};
  previewMarkers[1] = LupexMarker{kPreviewMarkerFlags, kBlockColour, kBlockColour, at(settings.BlockStart), 0};
  // Marks the last word of the block: start 100 and size 50 give 149. An empty block at 0 would
  // give -1 and is held at 0. The sum is made in a wide type so that it cannot overflow an int.
  previewMarkers[2] = LupexMarker{kPreviewMarkerFlags, kBlockColour, kBlockColour,
                                  at(static_cast<double>(std::max(
                                      static_cast<long long>(settings.BlockStart) + settings.BlockSize - 1, 0LL))),
                                  0};
  previewMarkers[3] = LupexMarker{};
}

// Meeting point of all block changes. The markers are computed before Form6 is told to redraw, so
// it draws the new ones.
void TForm1::BlockChanged() {
  parametersChanged = true;
  StartBlockMain->SetCaption(std::to_string(settings.BlockStart));
  SizeBlockMain->SetCaption(std::to_string(settings.BlockSize));
  SetPreviewMarkers();
  if (Form6 != nullptr) Form6->Invalidate();
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

bool TForm1::KeepBlockWithoutFile(double x) {
  // Re-applied with no file loaded (at start, after a preset or a board
  // change), the block kept in the settings has nothing to be measured
  // against: it is shown as it is and checked against the file when one is
  // loaded and its settings are accepted.
  if (x != -1 || signalFile.lastIndex != 0) return false;
  BlockChanged();
  return true;
}

void TForm1::SetBlockStart(double x) {
  if (KeepBlockWithoutFile(x)) return;
  // The qualified name calls the free function; the plain one would find this member. It may alter
  // both start and size to fit the file and answers whether something changed.
  if (generator::SetBlockStart(x, settings.BlockStart, settings.BlockSize, signalFile.lastIndex)) BlockChanged();
}

void TForm1::SetBlockSize(double x) {
  if (KeepBlockWithoutFile(x)) return;
  if (generator::SetBlockSize(x, settings.BlockStart, settings.BlockSize, signalFile.lastIndex,
                              deviceInfo.memorySize, fileLoaded)) {
    BlockChanged();
  }
}

void TForm1::SetAdditionalValue(double x) {
  bool changed = false;
  if (Form4 != nullptr) {
    // With Form4 open or hidden, the values are kept there; without it only the offset can be set.
    changed = Form4->SetValue(additionalIndex, x);
  } else if (additionalIndex == kParamAdditional && x != settings.Offset) {
    settings.Offset = x;
    changed = true;
  }
  if (changed) parametersChanged = true;
  // The offset enters into the conversion of a file, so the preview is redrawn when it changes.
  if (settings.SignalType == kSignalFile && additionalIndex == kParamAdditional && Form6 != nullptr &&
      Form6->Visible()) {
    Form6->Invalidate();
  }
  ShowRealAmplitude(settings.Amplitude);
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// ---- Loading a file.

bool TForm1::LoadFileCommand() {
  // Cancelling the dialog leaves the file loaded before as it is.
  if (!OpenDialog1->Execute()) return false;
  const LoadResult r = LoadSignalFile(OpenDialog1->FileName(), signalFile, settings.BlockStart, settings.BlockSize);
  if (r == LoadResult::kNoMemory) {
    errorRoutine->SetLocation(__LINE__, __FILE__, 0);
    errorRoutine->Show(Text(207), Text(kTextError));
  }
  if (r != LoadResult::kLoaded) {
    // A failed load also gives up the former file. The two go together: the block setters look at
    // lastIndex, while the start looks at fileLoaded.
    signalFile.lastIndex = 0;
    fileLoaded = false;
    return false;
  }
  TForm* windows[6] = {this, Form2, Form3, Form4, Form5, Form6};
  for (int i = 0; i < 6; ++i) {
    // Visibility is noted before each window is hidden. FinishFileSettings restores by position,
    // so its list has to keep the same order. Form7 is in neither list, as it is the one shown
    // meanwhile.
    savedFormVisible[static_cast<std::size_t>(i)] = windows[i] != nullptr && windows[i]->Visible();
    if (windows[i] != nullptr) windows[i]->Hide();
  }
  if (Form7 != nullptr) Form7->Show();
  fileLoaded = true;
  return true;
}

void TForm1::N6Click() {
  if (settings.SignalType != kSignalFile) {
    // Setting the index from code raises no OnChange in the VCL, so the signal and the layout are
    // set by hand. They stay on the file even when the dialog is cancelled.
    SignalButton->SetItemIndex(kSignalFile);
    settings.SignalType = kSignalFile;
    ApplyFileLayout();
  }
  LoadFileCommand();
}

void TForm1::FinishFileSettings(bool accepted) {
  TForm* windows[6] = {this, Form2, Form3, Form4, Form5, Form6};
  for (int i = 0; i < 6; ++i) {
    // The windows come back before the answer is looked at, so a refusal does not leave them
    // hidden.
    if (windows[i] != nullptr) windows[i]->SetVisible(savedFormVisible[static_cast<std::size_t>(i)]);
  }
  if (!accepted) return;
  fileLoaded = true;
  const int last = signalFile.lastIndex;
  if (selectedParameter == kParamBlockStart) {
    BlockStartClick();
  } else if (selectedParameter == kParamBlockSize) {
    BlockSizeClick();
    // Moves the slider to its upper end, so that the new file starts with the largest block the
    // slider allows.
    MaxBarClick();
  } else {
    // Takes the whole file: a last index of 999 gives 1000 words. SetBlockSize below then checks
    // it against the board's memory.
    settings.BlockSize = last + 1;
  }
  // Now that a file gives them a measure, the stored start and size are checked again;
  // KeepBlockWithoutFile no longer holds them back.
  SetBlockStart(-1);
  SetBlockSize(-1);
  N16->SetEnabled(true);
  if (viewAvailable) {
    previewRange[0] = 0;
    previewRange[1] = static_cast<float>(last);
    previewRange[2] = previewRange[4] = kPreviewLow;
    previewRange[3] = previewRange[5] = kPreviewHigh;
    SetPreviewMarkers();
    if (Form6 != nullptr) {
      if (settings.AutoView && !Form6->Visible()) Form6->Show();
      Form6->Invalidate();
    }
  }
  // Set when the Start button had to load a file first: the button already shows running and the
  // output follows here.
  if (startAfterLoad) StartOutput();
}

// ---- Windows and menus.

void TForm1::ToggleWindow(TForm* window) {
  if (window != nullptr) window->SetVisible(!window->Visible());
}

void TForm1::KeyWindowButtonClick() { ToggleWindow(Form2); }
void TForm1::OptionWindowButtonClick() { ToggleWindow(Form3); }
void TForm1::ParamWindowButtonClick() {
  if (Form4 != nullptr) Form4->ToggleVisible();
}
void TForm1::SaveWindowButtonClick() { ToggleWindow(Form5); }
void TForm1::N18Click() { ToggleWindow(Form6); }

void TForm1::OpenSettingsPage(int page) {
  // OptionWindowButtonClick toggles, so it is called only for a hidden window; asking for another
  // page leaves Form3 open.
  if (Form3 != nullptr && !Form3->Visible()) OptionWindowButtonClick();
  if (showSettingsPage) showSettingsPage(page);
}

void TForm1::ImagePlugClick() { OpenSettingsPage(4); }

// ---- The flash menu: questions and checks; nothing is sent to the board.

void TForm1::N15Click() {
  if (device != nullptr) N17->SetEnabled(false);
}

void TForm1::N16Click() {
  if (Application->MessageBox(Text(12), Text(kTextAttention), MB_YESNO) != IDYES) return;
  PrepareFlashWrite();
  // Writing the flash memory is not carried out: say so rather than look
  // as if it succeeded.
  Application->MessageBox(Text(9), Text(kTextAttention), MB_OK | MB_ICONWARNING);
}

// Brings the output to rest: stops the board if needed, waits for the transfer thread and drops a
// restart still to come. A board that is missing or not ready is reported without ending the
// method; only parameters out of range do that. With a file loaded the attenuator is chosen from
// offset and amplitude, as in StartOutput.
void TForm1::PrepareFlashWrite() {
  if (!outputStopped) {
    if (device != nullptr) device->Stop();
    outputStopped = true;
  }
  FinishTransfer();
  if (!parametersInRange) {
    StartButtonClick(StartButton);
    KillTimer(Handle(), kRestartTimer);
    ::MessageBox(Handle(), Text(kTextOverflow).c_str(), "", MB_OK);
    return;
  }
  KillTimer(Handle(), kRestartTimer);
  if (!deviceInfo.connected) {
    errorRoutine->SetLocation(__LINE__, __FILE__, 0);
    errorRoutine->Show(Text(kTextUnknownError), Text(kTextError));
  }
  if (!deviceInfo.ready) Application->MessageBox(Text(kTextBoardNotReady), Text(kTextError), MB_ICONWARNING);
  if (fileLoaded) {
    const double offset = Form4 != nullptr ? Form4->GetValue(kParamAdditional) : settings.Offset;
    attenuatorIndex = ChooseAttenuator(PeakOutput(offset, settings.Amplitude), deviceInfo);
  }
}

void TForm1::N17Click() {
  if (Application->MessageBox(Text(14), Text(kTextAttention), MB_YESNO) != IDYES) return;
  Application->MessageBox(Text(15), Text(kTextAttention), MB_OK | MB_ICONWARNING);
}

}  // namespace generator
