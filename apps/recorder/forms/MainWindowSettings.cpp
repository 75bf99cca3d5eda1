// The main window's settings kept between runs and its interface and view
// settings: the settings file, the panel commands and hot keys, the window
// arrangement, the program-settings panel's boxes, the axes of the live view,
// its font and colours, stay on top, help and About.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/logic/ViewAxes.h"
#include "apps/recorder/logic/ViewRecords.h"
#include "libs/display/LupexTypes.h"
#include "platform/gdi/WinWindow.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinShell.h"

namespace strommel {

using languages::GeneralNumberText;
using languages::GetLanguageString;

namespace {

// Numbers of texts in the language table. GetLanguageString turns each into words when a message
// or caption is built.
constexpr int kTextHelpMissingCaption = 389;
constexpr int kTextHelpFile = 387;
constexpr int kTextHelpNotFound = 388;
constexpr int kTextCurrentFont = 484;

// AxisXEditKeyDown uses this to tell a rate box that holds a number from one that is empty or
// holds words. A leading minus sign or space also counts as no number.
bool StartsWithDigit(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

}  // namespace

// ---------------------------------------------------------------- the settings file

int T_MainForm::LoadConfig() {
  // Step 1.
  if (autoMode) return LoadAutoConfig();
  // Returning 0 means no settings were applied. The full path below ends with 1.
  if (config == nullptr) return 0;
  // Russian is in force while the file is read. The language found in the file takes over as soon
  // as the reading is done.
  LanguageClick(Russian1);
  // Steps 2 to 4: the file, the debug flag, the language, the driver.
  RecorderConfig v;
  ReadRecorderConfig(config, configPath, viewAvailable, v);
  ProcessDebugLog().enabled = v.debugMode;
  LanguageClick(v.language == 1 ? English1 : Russian1);
  // The refusal decides here whether WriteConfig may write at all when the program ends, so this
  // must be set before anything can ask for a save.
  savesConfig_ = kept::SavesAtClose(v.refused);
  if (v.refused) Warning(kept::RefusedFileText(*v.refused, v.language == 1));
  autoStartOnRun = v.autoStartOnRun;
  chkUseAutoStartOnRun->SetChecked(v.autoStartOnRun);
  cycleStart = v.cycleStart;
  btnAutoStart->SetDown(v.cycleStart);
  // Step 5: the live view's place.
  const ViewPlace place = LiveViewPlace(Width(), Screen->Width(), GetSystemMetrics(SM_CYMAXIMIZED));
  // Step 6: the cut mode.
  if (CutModeCheckBox->Enabled()) CutModeCheckBox->SetChecked(v.cutModeActive);
  CutModeEdit->SetText(std::to_string(v.cutModeValue));
  AutoCutModeCheck->SetChecked(v.autoModeCut);
  // Step 7.
  SelectDeviceFromConfig(v.driverName, static_cast<std::uint32_t>(v.baseAddress), v.frequency);
  // Step 8.
  for (int i = 0; i < kConfigChannels; ++i) {
    channelColors[i] = static_cast<TColor>(v.channelColour[i]);
    // Stored as exactly 1 or 0, because AxisXEditKeyDown counts a channel as used only when the
    // value equals 1.
    channelActive[i] = v.channelActive[i] ? 1 : 0;
    channelGains[i] = v.channelGain[i];
  }
  // Step 9: the windows.
  SetLeft(v.mainFormLeft);
  SetTop(v.mainFormTop);
  // The view's place is computed from the main window's width and the screen; the position and
  // size kept in the file are not applied here, only the visibility is.
  if (showForm != nullptr) {
    showForm->SetBounds(place.left, place.top, place.width, place.height);
    BringOntoScreen(showForm);
    showForm->SetVisible(v.showFormVisible);
  }
  if (ShowWindowEnabDis->Enabled()) ShowWindowEnabDis->SetDown(v.showFormVisible);
  // All three panel buttons are raised first, so at most one panel is asked for. The file keeps
  // just whether a panel was open, so the panel of BoardSettingEnabDis is the one that comes back,
  // whichever was open before.
  for (TSpeedButton* b : {BoardSettingEnabDis, ShannelSettingEnabDis, MeasuringSettingEnabDis}) b->SetDown(false);
  BoardSettingEnabDis->SetDown(v.channelFormVisible);
  SetWindowVisible(BoardSettingEnabDis);
  // A window kept off every screen comes back with the width its panel gives it.
  BringOntoScreen(this);
  // Step 10: the board modes.
  const std::pair<TCheckBox*, bool> modes[] = {{DiffModeCheck, v.diffMode},
                                               {ExternalStartCheck, v.externalStart},
                                               {PacketModeCheck, v.packetMode},
                                               {ExternalFreqModeCheck, v.externalFreq},
                                               {HDDSpeedTestCheck, v.hddSpeedTest}};
  // A disabled box keeps its present state, so the file cannot switch on a mode whose box is
  // disabled.
  for (const auto& [box, on] : modes) {
    if (box->Enabled()) box->SetChecked(on);
  }
  // The handlers are called directly, so each one runs with the final state of its box, including
  // for boxes that were disabled and left as they were.
  DiffModeCheckClick(DiffModeCheck);
  ExternalStartCheckClick(ExternalStartCheck);
  PacketModeCheckClick(PacketModeCheck);
  ExternalFreqModeCheckClick(ExternalFreqModeCheck);
  // Step 11: the file panel, the interface and the additional mode.
  PacketFreqBox->SetText(GeneralNumberText(v.packetFrequency, 15));
  TSpeedButton* stopButtons[] = {ManualButton, TimeButton, SizeButton};
  // A stop mode outside 0 to 2, or one whose button is disabled, falls back to ManualButton. For
  // example, a kept 2 with SizeButton disabled gives the manual mode.
  TSpeedButton* stop = v.stopMode >= 0 && v.stopMode <= 2 ? stopButtons[v.stopMode] : ManualButton;
  if (!stop->Enabled()) stop = ManualButton;
  stop->SetDown(true);
  if (stop == ManualButton) ManualButtonClick(stop);
  if (stop == TimeButton) TimeButtonClick(stop);
  if (stop == SizeButton) SizeButtonClick(stop);
  // Set after the mode's handler has run, so the kept value is the last one put into the box.
  StopAfterEdit->SetText(GeneralNumberText(v.stopValue, 15));
  TRadioButton* powers[] = {RadioButton1, RadioButton2, RadioButton3};
  if (v.stopPower >= 0 && v.stopPower <= 2 && powers[v.stopPower]->Enabled()) powers[v.stopPower]->SetChecked(true);
  // Called once the stop mode, the value and the radio button are all in place, since the value
  // depends on the three together.
  StopAfterEditChange(nullptr);
  SetMainFormTopCheck->SetChecked(v.setMainTop);
  SetMainFormTopCheckClick(SetMainFormTopCheck);
  if (showForm != nullptr) showForm->SetShowMode(v.followToData);
  // The null sender makes the handler lay out its box even if that box is already visible. If the
  // matching button is disabled, no box is opened here.
  if (v.showSettingMember == 1 && SetAxisParams->Enabled()) {
    SetAxisParamsClick(nullptr);
  } else if (v.showSettingMember == 2 && SetFontParam->Enabled()) {
    SetFontParamClick(nullptr);
  } else if (v.showSettingMember == 0 && SetInterfaceColor->Enabled()) {
    SetInterfaceColorClick(nullptr);
  }
  AxisXEdit->SetText(GeneralNumberText(v.axisXValue, 15));
  // The order is the meaning of the kept number: 0 is Samples1 and 5 is Hour1. The index is used
  // directly, so the value must lie in 0 to 5, and in 0 to 3 for the Y units below.
  TMenuItem* xUnits[] = {Samples1, Microsecond1, Milisecond1, Second1, Minute1, Hour1};
  TMenuItem* xUnit = xUnits[v.axisXValueUnit];
  // The X unit is set by hand instead of through Samples1Click, which would skip a disabled item
  // and recalculate at once.
  AxisXButton->SetTag(v.axisXValueUnit);
  AxisXButton->SetCaption(xUnit->Caption());
  xUnit->SetChecked(true);
  TMenuItem* yUnits[] = {Volts1, Millivolts1, MicroVolt1, ADCCodes1};
  ADCCodes1Click(yUnits[v.axisYValueUnit]);
  AxisYEdit->SetText(GeneralNumberText(v.axisYValue, 15));
  // ADCCodes1Click flips Auto1, so the opposite of the kept value is set first. A kept true
  // becomes false here, and the call turns it back to true and disables AxisYEdit. The call also
  // recalculates the axes with both edits filled.
  Auto1->SetChecked(!v.axisYAutoMode);
  ADCCodes1Click(Auto1);
  if (v.extendedChannel) ExtendedChannelButtonClick(ExtendedChannelButton);
  additionalConfig = v.additional;
  additionalMode.stopAfterTrigged = v.stopAfterTrigged;
  useDigitalPort = v.useDigitalPort;
  // Held at false while the box is being set, so code run by that change does not see the wish for
  // averaging yet. The kept value follows straight after.
  averagingWanted = false;
  IsUsageAverageCheck->SetChecked(v.useHardwareAverage);
  averagingWanted = v.useHardwareAverage;
  if (showForm != nullptr) {
    showForm->SetPixelMode(v.pixelMode);
    // The modes with lines only while the board's lines are recorded.
    showForm->SetDigitalLinesUsed(useDigitalPort && IsUseDigitalPortCheck->Enabled());
    // Falls back to mode 0 when the digital lines are not in use, whatever mode the file holds.
    showForm->SetSignalMode(useDigitalPort && IsUseDigitalPortCheck->Enabled() ? v.showSignalMode : 0);
    for (int i = 0; i < kConfigLines; ++i) {
      showForm->digitalLines[i] = {v.digital[i].zeroLevel, v.digital[i].amplitude, v.digital[i].colour};
    }
  }
  // Step 12.
  return 1;
}

// Collects the state from the controls and the window's fields into a fresh RecorderConfig, the
// reverse of LoadConfig. The numbers chosen for modes and units must match the array orders there.
void T_MainForm::WriteConfig() {
  // A refused file that stays where it was is not written over (the user was told at the start).
  if (!savesConfig_) return;
  RecorderConfig v;
  v.language = languages::CurrentLanguage() == languages::kLanguageEnglish ? 1 : 0;
  v.driverName = DriverBox->Text();
  // An empty list has no board number to look up, so 0 is kept.
  v.baseAddress = BaseBox->Items()->Count() == 0 ? 0 : static_cast<std::int32_t>(BoardNumberAt(BaseBox->ItemIndex()));
  ConfigEditTexts texts;
  texts.frequency = FreqBox->Text();
  texts.packetFrequency = PacketFreqBox->Text();
  texts.stopValue = StopAfterEdit->Text();
  texts.axisXValue = AxisXEdit->Text();
  texts.axisYValue = AxisYEdit->Text();
  texts.cutModeValue = CutModeEdit->Text();
  // The edits are handed over as raw text and turned into values in one place. Without a board the
  // highest frequency passed is 0.
  TakeEditTexts(texts, board ? board->maxFrequency : 0.0, v);
  v.diffMode = DiffModeCheck->Checked();
  v.externalStart = ExternalStartCheck->Checked();
  v.hddSpeedTest = HDDSpeedTestCheck->Checked();
  v.packetMode = PacketModeCheck->Checked();
  v.externalFreq = ExternalFreqModeCheck->Checked();
  v.fileName = FileNameEdit->Text();
  // Same numbering as stopButtons in LoadConfig: 0 manual, 1 time, 2 size.
  v.stopMode = SizeButton->Down() ? 2 : TimeButton->Down() ? 1 : 0;
  v.cycleStart = cycleStart;
  v.autoStartOnRun = autoStartOnRun;
  v.axisFontName = axisFontName;
  v.axisFontSize = axisFontSize;
  v.stopPower = RadioButton3->Checked() ? 2 : RadioButton2->Checked() ? 1 : 0;
  v.setMainTop = SetMainFormTopCheck->Checked();
  v.followToData = showForm != nullptr ? showForm->ShowMode() : 0;
  // The tags double as indices into xUnits and yUnits at the next start, so each menu item's tag
  // has to equal its position in those arrays.
  v.axisXValueUnit = static_cast<std::int32_t>(AxisXButton->Tag());
  v.axisYValueUnit = static_cast<std::int32_t>(AxisYButton->Tag());
  v.axisYAutoMode = Auto1->Checked();
  v.cutModeActive = CutModeCheckBox->Checked();
  v.autoModeCut = AutoCutModeCheck->Checked();
  // 0 stands for the colour box and is also the result when none of the boxes is visible.
  v.showSettingMember = SetFontParamBox->Visible() ? 2 : SetAxisParamsBox->Visible() ? 1 : 0;
  v.extendedChannel = MassChannelSettings->Visible();
  v.mainFormLeft = Left();
  v.mainFormTop = Top();
  v.channelFormVisible = openPanel != 0;
  // Without a live view these fields keep the values a new RecorderConfig starts with.
  if (showForm != nullptr) {
    v.showFormLeft = showForm->Left();
    v.showFormTop = showForm->Top();
    v.showFormWidth = showForm->Width();
    v.showFormHeight = showForm->Height();
    v.showFormVisible = showForm->Visible();
    for (int i = 0; i < kConfigLines; ++i) {
      const T_ShowForm::DigitalLine& line = showForm->digitalLines[i];
      v.digital[i] = {line.zeroLevel, line.amplitude, line.colour};
    }
  }
  for (int i = 0; i < kConfigChannels; ++i) {
    v.channelColour[i] = static_cast<std::int32_t>(channelColors[i]);
    v.channelActive[i] = channelActive[i] != 0;
    v.channelGain[i] = channelGains[i];
  }
  // The additional-mode window's controls are the lasting copy of its
  // settings: the file keeps what they show.
  if (additionalModeWindow != nullptr) {
    v.additional = additionalModeWindow->ControlsConfig();
    v.stopAfterTrigged = additionalModeWindow->StopAfterTrigged->Checked();
  } else {
    v.additional = additionalConfig;
    // The mode comes from additionalMode, the rest from the settings taken over at loading.
    v.additional.mode = static_cast<std::int32_t>(additionalMode.mode);
    v.stopAfterTrigged = additionalMode.stopAfterTrigged;
  }
  v.useDigitalPort = IsUseDigitalPortCheck->Checked();
  v.useHardwareAverage = IsUsageAverageCheck->Checked();
  if (showForm != nullptr) {
    v.pixelMode = showForm->PixelMode->Down();
    v.showSignalMode = showForm->SignalMode();
  }
  v.debugMode = ProcessDebugLog().enabled;
  std::string failure;
  // The write stands first in the condition, so it happens in every case; the later tests only
  // decide whether a message box may appear. A box would hold up a close asked by a signal or an
  // unattended run, with nobody there to answer it.
  if (WriteRecorderConfig(config, configPath, v, viewAvailable, autoMode, std::cerr, &failure) == ConfigSave::Failed &&
      !Application->CloseAskedBySignal() && !kept::Unattended()) {
    // A person who closed the window is told too.
    Warning(kept::NotSavedText(configPath, failure, v.language == 1));
  }
}

// ---------------------------------------------------------------- panel commands

void T_MainForm::TogglePanel(TSpeedButton* button) {
  // For commands that do not come from a mouse press on the button: the button is flipped here
  // first, and SetWindowVisible then acts on its new state. A disabled button makes the command do
  // nothing.
  if (!button->Enabled()) return;
  button->SetDown(!button->Down());
  SetWindowVisible(button);
}

// Moves the main window to the screen's corner and places the live view by the same calculation
// LoadConfig uses. It does not change whether the view is visible.
void T_MainForm::SetWindowButtonClick(TObject*) {
  SetLeft(0);
  SetTop(0);
  if (showForm == nullptr) return;
  const ViewPlace place = LiveViewPlace(Width(), Screen->Width(), GetSystemMetrics(SM_CYMAXIMIZED));
  showForm->SetBounds(place.left, place.top, place.width, place.height);
}

// ---------------------------------------------------------------- the option boxes

void T_MainForm::ShowOptionBox(TPanel* box) {
  for (TPanel* p : {SetInterfaceColorBox, SetAxisParamsBox, SetFontParamBox}) p->SetVisible(p == box);
  // The three buttons stack; each box lies 4 pixels above its button's
  // bottom, and the shown one pushes the buttons below it down.
  const int colourBottom = SetInterfaceColor->Top() + SetInterfaceColor->Height();
  // The order matters, as each position is read from the control placed just before. With the
  // colour button ending at 25 and its box 100 high, the box starts at 21 and the next button at
  // 122; with the box hidden that button starts at 25.
  SetInterfaceColorBox->SetTop(colourBottom - 4);
  SetAxisParams->SetTop(box == SetInterfaceColorBox ? box->Top() + box->Height() + 1 : colourBottom);
  const int axisBottom = SetAxisParams->Top() + SetAxisParams->Height();
  SetAxisParamsBox->SetTop(axisBottom - 4);
  SetFontParam->SetTop(box == SetAxisParamsBox ? box->Top() + box->Height() : axisBottom);
  SetFontParamBox->SetTop(SetFontParam->Top() + SetFontParam->Height() - 4);
  SetInterfaceColor->SetDown(box == SetInterfaceColorBox);
  SetAxisParams->SetDown(box == SetAxisParamsBox);
  SetFontParam->SetDown(box == SetFontParamBox);
}

// A click on an option whose box is already open changes nothing. A null sender, as LoadConfig
// passes, skips that test and forces the layout. The two handlers below work the same way.
void T_MainForm::SetInterfaceColorClick(TObject* Sender) {
  if (Sender != nullptr && SetInterfaceColorBox->Visible()) return;
  ShowOptionBox(SetInterfaceColorBox);
}

void T_MainForm::SetAxisParamsClick(TObject* Sender) {
  if (Sender != nullptr && SetAxisParamsBox->Visible()) return;
  ShowOptionBox(SetAxisParamsBox);
}

void T_MainForm::SetFontParamClick(TObject* Sender) {
  if (Sender != nullptr && SetFontParamBox->Visible()) return;
  ShowOptionBox(SetFontParamBox);
}

// ---------------------------------------------------------------- axes

void T_MainForm::Samples1Click(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr || !item->Enabled()) return;
  AxisXButton->SetCaption(item->Caption());
  // The tag carries the unit that AxisXEditKeyDown reads, so it has to be set before that call.
  AxisXButton->SetTag(item->Tag());
  item->SetChecked(true);
  AxisXEditKeyDown();
}

void T_MainForm::ADCCodes1Click(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  if (item == Auto1) {
    Auto1->SetChecked(!Auto1->Checked());
    // Leaving the automatic range opens the edit for typing, except when the unit is ADC codes,
    // where it stays disabled.
    if (!Auto1->Checked() && AxisYButton->Tag() != kAxisCodes) AxisYEdit->SetEnabled(true);
    if (Auto1->Checked()) AxisYEdit->SetEnabled(false);
  } else {
    // The four units exclude one another, while Auto1 is a separate switch and keeps its state
    // when the unit changes.
    for (TMenuItem* unit : {Volts1, Millivolts1, MicroVolt1, ADCCodes1}) unit->SetChecked(unit == item);
    AxisYButton->SetCaption(item->Caption());
    AxisYButton->SetTag(item->Tag());
    AxisYEdit->SetEnabled(item != ADCCodes1 && !Auto1->Checked());
  }
  AxisXEditKeyDown();
}

// Recomputes the view's frame count and its value ranges from the axis boxes, the rate boxes and
// the channel gains. Each early return comes before anything is stored, so unreadable input leaves
// the previous view settings in force.
void T_MainForm::AxisXEditKeyDown() {
  // Steps 1 to 4: the width and the frequency per channel.
  const std::optional<double> x = languages::TryTextToFloat(AxisXEdit->Text());
  if (!x) return;
  if (!StartsWithDigit(RealFreqEdit->Text())) return;
  std::optional<double> f = languages::TryTextToFloat(RealFreqEdit->Text());
  if (!f) return;
  int used = 0;
  int smallestGain = 0;
  for (int i = 0; i < channelCount && i < 32; ++i) {
    if (channelActive[i] != 1) continue;
    // The first used channel sets the starting value; comparing with the initial 0 would give 0
    // for any positive gains. Gains of 10, 2 and 5 give 2.
    smallestGain = used == 0 ? channelGains[i] : std::min(smallestGain, channelGains[i]);
    ++used;
  }
  // The parameter check shows the rate the driver set for each channel (a
  // multiplexing board was asked for the total divided by the channels), so
  // it is taken as it is.
  const bool synchro = board && board->synchroChannels;
  // A synchronous board goes on even with no channel used, and the Y range below then takes a gain
  // of 1.
  if (!synchro && used == 0) return;
  // In the cut mode the rate from RealCutFreqEdit replaces the one read above.
  if (CutModeCheckBox->Checked() && CutModeCheckBox->Enabled()) {
    if (!StartsWithDigit(RealCutFreqEdit->Text())) return;
    f = languages::TryTextToFloat(RealCutFreqEdit->Text());
    if (!f) return;
  }
  // Steps 5 to 7: the frames the view reads back.
  const int unit = static_cast<int>(AxisXButton->Tag());
  std::uint32_t frames = AxisFrames(*x, unit, *f);
  writer->SetViewFrames(frames);
  // The box is rewritten from the frame count, so it shows the width that count stands for and not
  // the text as typed.
  AxisXEdit->SetText(AxisXText(frames, unit, *f));
  // Steps 8 to 11: the Y range.
  const double range = board ? board->inputRange : 0.0;
  const int maxCode = board ? board->maxCode : 32767;
  const int minCode = board ? board->minCode : -32767;
  const AxisYRange y = AxisYRangeOf(static_cast<int>(AxisYButton->Tag()), Auto1->Checked(),
                                    languages::TryTextToFloat(AxisYEdit->Text()), range,
                                    used == 0 ? 1 : smallestGain, maxCode, minCode);
  AxisYEdit->SetText(GeneralNumberText(y.top, 15));
  viewRanges[0] = 0.0f;
  viewRanges[1] = 9999.0f;
  // Elements 2 and 3 hold the bottom and top chosen for the Y axis; 4 and 5 hold the limits that
  // follow from the board's codes.
  viewRanges[2] = static_cast<float>(y.bottom);
  viewRanges[3] = static_cast<float>(y.top);
  viewCodeScale = y.codeScale;
  if (minCode != 0) {
    viewRanges[4] = static_cast<float>(minCode * viewCodeScale);
    viewRanges[5] = static_cast<float>((maxCode - 1) * viewCodeScale);
  } else {
    // Codes that start at 0 are treated as centred on the middle of their span. A highest code of
    // 4095 gives limits of -2047 and 2047 times the scale, as the integer division drops the half.
    viewRanges[4] = static_cast<float>(-(maxCode / 2) * viewCodeScale);
    viewRanges[5] = static_cast<float>(maxCode / 2 * viewCodeScale);
  }
}

// ---------------------------------------------------------------- font and colours

void T_MainForm::btnFontSelectClick(TObject*) {
  // Cancelling the dialog leaves the font as it was. After a choice the name and size are stored
  // even without a display, so WriteConfig can keep them.
  if (!FontDialog1->Execute()) return;
  axisFontName = FontDialog1->Font()->Name();
  axisFontSize = FontDialog1->Font()->Size();
  if (display != nullptr) {
    const ViewColours colours{ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow), ColorToRGB(clBtnFace),
                              ColorToRGB(clBtnText)};
    const LupexAppearance appearance = RecorderAppearance(colours, axisFontName.c_str(), axisFontSize, Handle());
    display->SetAppearance(&appearance);
  }
  Label7->Font()->Assign(*FontDialog1->Font());
  Label7->SetCaption(GetLanguageString(kTextCurrentFont) + "\n" + axisFontName + ", " + std::to_string(axisFontSize));
}

void T_MainForm::SetShowStandartButtonClick(TObject*) {
  // The colours are all replaced before the controls are reloaded from them.
  for (int i = 0; i < 32; ++i) channelColors[i] = static_cast<TColor>(DefaultChannelColour(i));
  ReloadColorAndState();
  CompactActiveColors();
}

void T_MainForm::SetShowForPrintClick(TObject*) {
  int used = 0;
  for (int i = 0; i < 32; ++i) used += channelActive[i] != 0 ? 1 : 0;
  // With no active channel there is nothing to colour, and the division below would be by zero.
  if (used == 0) return;
  const int step = 255 / used;
  int k = 0;
  for (int i = 0; i < 32; ++i) {
    if (channelActive[i] == 0) continue;
    // Multiplying by 0x010101 puts the same level into the red, green and blue bytes, which makes
    // a grey. Four active channels give a step of 63 and levels 0, 63, 126 and 189; a single one
    // is black. The level stays below 255, so no byte spills into the next.
    channelColors[i] = static_cast<TColor>(k * step * 0x010101);
    ++k;
  }
  ReloadColorAndState();
  CompactActiveColors();
}

// ---------------------------------------------------------------- other handlers

void T_MainForm::SetMainFormTopCheckClick(TObject*) {
  // The style follows from the box alone, so LoadConfig sets the box and then calls this to apply
  // it.
  SetFormStyle(SetMainFormTopCheck->Checked() ? fsStayOnTop : fsNormal);
}

void T_MainForm::Help2Click(TObject*) {
  const std::string path = win32::ProgramFolder() + "/Strommel2.chm";
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined is reported as
  // missing too.
  if (!std::filesystem::exists(path, error)) {
    Application->MessageBox(GetLanguageString(kTextHelpFile) + " " + path + " " + GetLanguageString(kTextHelpNotFound),
                            GetLanguageString(kTextHelpMissingCaption), MB_OK | MB_ICONWARNING);
    return;
  }
  // An opener supplied through services_ takes the place of the desktop's own way of opening the
  // file.
  if (services_.opener) {
    services_.opener(path);
  } else {
    win32::OpenWithDesktop(path);
  }
}

void T_MainForm::About1Click(TObject*) {
  DebugPrint(__LINE__, "About1Click");
  if (aboutForm == nullptr) return;
  DebugPrint(__LINE__, "Show modal");
  // Returns when the window is closed, so the last debug line marks the end of the dialog.
  aboutForm->ShowModal();
  DebugPrint(__LINE__, "About Exit");
}

void T_MainForm::ResetDigitalLineLooks() {
  if (showForm != nullptr) showForm->ResetDigitalLines();
}

}  // namespace strommel
