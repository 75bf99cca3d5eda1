// The main window's side of the additional mode and the digital lines: the
// additional-mode window's session, its button, the settings read from the
// file applied through it, and the use-digital-lines check box.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/AdditionalModeCheck.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"

namespace strommel {

using languages::GetLanguageString;

namespace {

constexpr int kTextDigitalModeCaption = 366;
constexpr int kTextDigitalModeInUse = 367;

}  // namespace

// Gives the additional-mode window a direct pointer to the form's settings record and callbacks
// that look at the board and writer when called, so a later change of board is seen without a new
// session. The callbacks hold this, so the session must not outlive the form.
AdditionalModeSession T_MainForm::AdditionalModeWindowSession() {
  AdditionalModeSession session;
  session.settings = &additionalMode;
  session.synchroSizes = [this](std::uint32_t prehistory, std::uint32_t rest) {
    if (writer) writer->analyser.SetSynchroSizes(prehistory, rest);
  };
  session.channelCount = [this] { return board ? board->channelCount : 0; };
  session.sampleSize = [this] { return board ? board->sampleSize : 0; };
  session.lineMask = [this] { return board ? board->digitalLineMask : 0u; };
  session.channelActive = [this](int i) { return i >= 0 && i < 32 && channelActive[i] != 0; };
  session.useDigitalLines = [this] { return useDigitalPort; };
  return session;
}

// The writer pointer, display and view ranges are taken once, when the session is made; the rest
// is asked for on each call. Ownership of the writer stays with the form.
ShowSession T_MainForm::ShowFormSession() {
  ShowSession session;
  session.display = display;
  session.writer = writer.get();
  session.viewFrames = [this] { return writer ? writer->ViewFrames() : 0u; };
  session.xUnit = [this] { return static_cast<int>(AxisXButton->Tag()); };
  session.maxCode = [this] { return board ? board->maxCode : 32767; };
  session.minCode = [this] { return board ? board->minCode : -32767; };
  session.useDigitalLines = [this] { return useDigitalPort; };
  // The list is packed: it has one colour per active channel, not one per channel. With four
  // channels and only 0 and 2 active it holds two colours, and entry 1 belongs to channel 2.
  session.channelColours = [this] {
    std::vector<COLORREF> colours;
    const int count = std::clamp(board ? board->channelCount : 0, 0, 32);
    for (int i = 0; i < count; ++i) {
      if (channelActive[i] == 1) colours.push_back(static_cast<COLORREF>(channelColors[i]));
    }
    return colours;
  };
  session.ranges = viewRanges;
  session.codeScale = [this] { return viewCodeScale; };
  session.mainWindow = [this] { return Handle(); };
  session.openSettings = [this] {
    if (!Visible()) Show();
    SetFocus();
    ProgramSettingEnabDis->SetDown(true);
    SetWindowVisible(ProgramSettingEnabDis);
  };
  session.viewClosed = [this] {
    ShowWindowEnabDis->SetDown(false);
    if (!Visible()) {
      // The view goes first, so that minimising does not hide the window again.
      if (showForm != nullptr) showForm->SetVisible(false);
      Show();
      SetWindowState(wsMinimized);
    }
  };
  return session;
}

LevelScale T_MainForm::BoardLevelScale() const {
  LevelScale scale;
  if (board) {
    scale.inputRange = board->inputRange;
    scale.maxCode = board->maxCode;
    scale.minCode = board->minCode;
  }
  return scale;
}

// Runs the window modally, then brings the form in line with whatever mode additionalMode holds
// afterwards; the result of ShowModal plays no part. An active mode needs its levels turned into
// board codes and the view counted in samples.
void T_MainForm::AdditionalFileModeClick(TObject*) {
  DebugPrint(__LINE__, "AdditionalFileModeClick");
  if (additionalModeWindow == nullptr) return;
  additionalModeWindow->ShowModal();
  additionalConfig.mode = static_cast<std::int32_t>(additionalMode.mode);
  TMenuItem* timeUnits[] = {Microsecond1, Milisecond1, Second1, Minute1, Hour1};
  if (additionalMode.mode == kModeOff) {
    AdditionalFileMode->Font()->SetColor(clRed);
    for (TMenuItem* item : timeUnits) item->SetEnabled(true);
    return;
  }
  const LevelScale scale = BoardLevelScale();
  S_AnalogCondition* conditions[] = {&additionalMode.start, &additionalMode.write, &additionalMode.stop};
  // Synchro mode has one analogue condition, so it takes slot 0 and count drops to 1; the codes of
  // start, write and stop then stay as they were. A level that gives no code becomes 0.
  if (additionalMode.mode == kModeSynchro) conditions[0] = &additionalMode.synchroAnalog;
  const int count = additionalMode.mode == kModeSynchro ? 1 : 3;
  for (int i = 0; i < count; ++i) {
    S_AnalogCondition& c = *conditions[i];
    c.code = CodeFromLevel(c.value, c.unit, c.channel, scale, channelGains).value_or(0);
  }
  for (TMenuItem* item : timeUnits) item->SetEnabled(false);
  // The time units have just been disabled, so a view still set to one of them is moved to
  // samples, the unit with tag 0.
  if (AxisXButton->Tag() != 0) Samples1Click(Samples1);
  AdditionalFileMode->Font()->SetColor(clGreen);
}

void T_MainForm::ApplyAdditionalModeConfig() {
  if (additionalModeWindow == nullptr) return;
  // The sizes are limited before ReloadControls, so the window is filled with the limited values.
  LimitSynchroSizes(additionalConfig);
  // The box is part of what the reload stores.
  additionalModeWindow->StopAfterTrigged->SetChecked(additionalMode.stopAfterTrigged);
  additionalModeWindow->ReloadControls(additionalConfig);
  if (useDigitalPort && IsUseDigitalPortCheck->Enabled()) {
    const bool was = IsUseDigitalPortCheck->Checked();
    IsUseDigitalPortCheck->SetChecked(true);
    // SetChecked runs the click handler only when the tick changes. A box that was already ticked
    // needs the direct call, so the handler runs in both cases.
    if (was) IsUseDigitalPortCheckClick(IsUseDigitalPortCheck);
  }
  const LevelScale scale = BoardLevelScale();
  // Settings the check refuses turn the mode off and drop both selections; the levels themselves
  // are left in the record.
  if (!strommel::CheckAdditionalMode(additionalMode, scale, channelGains, channelActive, useDigitalPort).accepted) {
    additionalMode.mode = kModeOff;
    additionalMode.analogSelected = false;
    additionalMode.portSelected = false;
  }
}

// A ticked but disabled box counts as not used. Switching the lines off also ends an additional
// mode that works on them, after a question if the user did it.
void T_MainForm::IsUseDigitalPortCheckClick(TObject* Sender) {
  DebugPrint(__LINE__, "IsUseDigitalPortCheckClick");
  useDigitalPort = IsUseDigitalPortCheck->Enabled() && IsUseDigitalPortCheck->Checked();
  if (showForm != nullptr) showForm->SetDigitalLinesUsed(useDigitalPort);
  if (useDigitalPort || additionalModeWindow == nullptr) return;
  T_AdditionalModeWindow* w = additionalModeWindow;
  const bool onLines = (w->AnalyzeButton->Checked() && w->PortRadio->Checked()) ||
                       (w->SynchroButton->Checked() && w->SynchroPortRadio->Checked());
  if (!onLines) return;
  // The box unticked by the program (a board without lines) switches the
  // mode off; the user is asked first.
  const bool byUser = Sender != nullptr && IsUseDigitalPortCheck->Enabled();
  if (byUser && MessageBox(Handle(), GetLanguageString(kTextDigitalModeInUse).c_str(),
                           GetLanguageString(kTextDigitalModeCaption).c_str(), MB_OKCANCEL) != IDOK) {
    // Ticking the box again re-enters this handler through the click, which sets useDigitalPort
    // back to true and tells the live view, so nothing more is restored here.
    IsUseDigitalPortCheck->SetChecked(true);
    return;
  }
  w->SwitchOff();
}

}  // namespace strommel
