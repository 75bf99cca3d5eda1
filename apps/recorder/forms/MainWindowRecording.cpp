// The main window's recording: the file panel (stop modes, limits, file
// names, disk check), the Start and Stop buttons, the stop timer, the end of a
// recording as the gathering thread reports it, the one-second timer, and the
// additional mode's check.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/DriverList.h"
#include "apps/recorder/logic/FileNaming.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/logic/RecordingEnd.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinLocale.h"
#include "sdk/IQorDevice.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorErrors.h"

namespace strommel {

using languages::GetLanguageString;

namespace {

constexpr int kTextFileNameError = 187;
constexpr int kTextInitError = 123;
constexpr int kTextNoMemory = 124;
// Texts 94, 95 and 96 must stay consecutive and in this order. The disk codes -1, -2 and -3 are
// turned into a text number by kTextModuleFileName - 1 - code, so -1 gives 94 and -3 gives 94 - 1
// + 3 = 96.
constexpr int kTextModuleFileName = 94;
constexpr int kTextNotLocalDrive = 95;
constexpr int kTextUnknownDrive = 96;
constexpr int kTextUnknownFat = 97;
constexpr int kTextWindows95 = 120;
constexpr int kTextSynchronisationUsed = 363;

// The stop timer runs without a window; its callback finds the window here.
T_MainForm* stopTimerOwner = nullptr;

// Windows passes a timer callback no pointer of the program's own, so the window comes from
// stopTimerOwner. StartButtonClick sets that before it creates the timer.
void StopTimerCallback(HWND, UINT, UINT_PTR, DWORD) {
  if (stopTimerOwner != nullptr) stopTimerOwner->StopTimerProc();
}

// Any language other than English counts as Russian here. The answer picks the language of the
// device error texts.
bool Russian() { return languages::CurrentLanguage() != languages::kLanguageEnglish; }

// A text of the table with "%s" filled in.
std::string Filled(const std::string& format, const std::string& value) {
  // Only the first "%s" is replaced. A text without the marker gets the value after a space, so
  // the reason is not lost: "Error" with "disk" gives "Error disk". The table's text never serves
  // as a printf format here.
  const std::size_t at = format.find("%s");
  if (at == std::string::npos) return format + " " + value;
  return format.substr(0, at) + value + format.substr(at + 2);
}

// Only the first character is tested: "12.5" passes, while an empty text, "-5" and " 5" do not.
bool StartsWithDigit(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

}  // namespace

// ---------------------------------------------------------------- stop modes

namespace {

// Text numbers for the three radio buttons. Index i belongs to RadioButton1 + i and must agree
// with the unit 0, 1 or 2 that StopConditionOf reads from the same buttons.
struct UnitTexts {
  int captions[3];
  int hints[3];
};
constexpr UnitTexts kTimeUnits{{82, 83, 84}, {85, 86, 87}};
constexpr UnitTexts kSizeUnits{{88, 89, 90}, {91, 92, 93}};

}  // namespace

// Puts the stop controls into one mode. Null `units` means that no value is needed: the radio
// buttons lose their texts and are disabled together with the edit. The bar has its own flag
// because it can be off while the edit stays usable.
static void ShowStopMode(T_MainForm& f, TSpeedButton* pressed, const UnitTexts* units, bool barEnabled) {
  TRadioButton* radios[] = {f.RadioButton1, f.RadioButton2, f.RadioButton3};
  for (int i = 0; i < 3; ++i) {
    radios[i]->SetCaption(units != nullptr ? GetLanguageString(units->captions[i]) : "");
    radios[i]->SetHint(units != nullptr ? GetLanguageString(units->hints[i]) : "");
    radios[i]->SetEnabled(units != nullptr);
  }
  f.StopAfterEdit->SetEnabled(units != nullptr);
  f.StopAfterBar->SetEnabled(barEnabled);
  for (TSpeedButton* b : {f.ManualButton, f.TimeButton, f.SizeButton}) {
    b->Font()->SetColor(b == pressed ? clGreen : clWindowText);
  }
}

void T_MainForm::ManualButtonClick(TObject*) {
  DebugPrint(__LINE__, "ManualButtonClick");
  ShowStopMode(*this, ManualButton, nullptr, false);
  ParamsIsChange();
}

void T_MainForm::TimeButtonClick(TObject*) {
  DebugPrint(__LINE__, "TimeButtonClick");
  // The controls change only if the button is down after the click; ParamsIsChange runs in either
  // case.
  if (TimeButton->Down()) {
    // The bar is off when an external clock is used without packet mode. With both boxes ticked it
    // is on, and the edit accepts a time in either case.
    ShowStopMode(*this, TimeButton, &kTimeUnits, !(ExternalFreqModeCheck->Checked() && !PacketModeCheck->Checked()));
  }
  ParamsIsChange();
}

void T_MainForm::SizeButtonClick(TObject*) {
  DebugPrint(__LINE__, "SizeButtonClick");
  if (SizeButton->Down()) ShowStopMode(*this, SizeButton, &kSizeUnits, true);
  ParamsIsChange();
  DebugPrint(__LINE__, "~SizeButtonClick");
}

void T_MainForm::StopAfterEditChange(TObject*) { ParamsIsChange(); }

namespace {

// Gathers the stop settings as they stand on the form. Manual is the fallback when neither the
// time nor the size button is down, and unit 0 when neither the second nor the third radio button
// is checked. The value stays text; the functions that receive it have to parse it.
StopCondition StopConditionOf(const T_MainForm& f) {
  StopCondition stop;
  stop.mode = f.TimeButton->Down() ? StopMode::Time : f.SizeButton->Down() ? StopMode::Size : StopMode::Manual;
  stop.value = f.StopAfterEdit->Text();
  stop.unit = f.RadioButton2->Checked() ? 1 : f.RadioButton3->Checked() ? 2 : 0;
  return stop;
}

// Works without a board too: the sample size is then 2 bytes and the channels count as not
// synchronous. The preview can therefore be computed before a board is connected.
RateSettings RateSettingsOf(const T_MainForm& f) {
  RateSettings rate;
  rate.sampleSize = f.board ? f.board->sampleSize : 2;
  rate.synchroChannels = f.board && f.board->synchroChannels;
  rate.externalClock = f.ExternalFreqModeCheck->Checked();
  rate.packetMode = f.PacketModeCheck->Checked();
  rate.cutMode = f.CutModeCheckBox->Checked();
  rate.cutFactor = f.CutModeEdit->Text();
  return rate;
}

// Counts at most the first 32 channels, and only those whose entry is exactly 1.
int UsedChannelCount(const T_MainForm& f) {
  int n = 0;
  for (int i = 0; i < f.channelCount && i < 32; ++i) n += f.channelActive[i] == 1 ? 1 : 0;
  return n;
}

}  // namespace

// The member shares its name with the free function in strommel, so the qualified call is needed;
// unqualified it would name the member itself. Without a result the label keeps its previous text.
void T_MainForm::PreviewStopTime() {
  const std::optional<std::string> label = strommel::PreviewStopTime(
      StopConditionOf(*this), RateSettingsOf(*this), RealFreqEdit->Text(), RealCutFreqEdit->Text(), UsedChannelCount(*this));
  if (label) TimeLabelVar->SetCaption(*label);
}

bool T_MainForm::ComputeStopLimits(const RecordedChannelList& channels, float frequency, StopLimits& limits) {
  // `frequency` is the rate of each channel; on a multiplexing board the data
  // rate is counted from the total over the channels.
  const int n = static_cast<int>(channels.channels.size());
  const bool synchro = board && board->synchroChannels;
  // With 4 channels at 1000 per second a multiplexing board gives 4000, a synchronous one 1000.
  // The floor of 1 keeps the total from becoming 0 when the channel list is empty.
  const double total = synchro ? static_cast<double>(frequency) : static_cast<double>(frequency) * std::max(n, 1);
  const StopLimitsResult result = strommel::ComputeStopLimits(StopConditionOf(*this), RateSettingsOf(*this), n, total);
  // The label is set before the result is judged, so a refused setting replaces the old time as
  // well. `limits` is written only on success.
  TimeLabelVar->SetCaption(result.timeLabel);
  if (!result.ok) {
    // The focus goes to the edit only while the file panel is open and the edit is shown, since a
    // hidden control cannot take it.
    if (FileSettingsEnabDis->Down() && StopAfterEdit->Visible()) StopAfterEdit->SetFocus();
    if (attentionBox) attentionBox->SetText(GetLanguageString(kTextUndefinedFormat));
    SetBoardState(kStateError);
    return false;
  }
  limits = result.limits;
  return true;
}

// Turns the bar's position into a stop value using the free disk space and the rate. The rate
// comes from ToChannelFreq if its text starts with a digit, otherwise from RealFreqEdit. A text
// that starts with a digit but does not parse ends the handler; the other field is not tried.
void T_MainForm::StopAfterBarChange(TObject*) {
  std::optional<double> f;
  if (StartsWithDigit(ToChannelFreq->Text())) {
    f = languages::TryTextToFloat(ToChannelFreq->Text());
  } else if (StartsWithDigit(RealFreqEdit->Text())) {
    f = languages::TryTextToFloat(RealFreqEdit->Text());
  }
  if (!f) return;
  DiskInfo disk;
  if (!CheckDisk(FileNameEdit->Text(), disk)) {
    // These three codes put their own text on the attention line and leave the stop value as it
    // was. For any other code the handler goes on to the computation.
    if (disk.code == -1 || disk.code == -2 || disk.code == -3) {
      if (attentionBox) attentionBox->SetText(GetLanguageString(kTextModuleFileName - 1 - disk.code));
      return;
    }
  }
  const std::optional<std::string> value =
      StopValueFromBar(StopConditionOf(*this), StopAfterBar->Position(), disk.freeBytes, *f, UsedChannelCount(*this),
                       board ? board->sampleSize : 2);
  if (value) StopAfterEdit->SetText(*value);
}

void T_MainForm::ShowRecordedSize(std::int64_t bytes) { SizeLabelVar->SetCaption(RecordedSizeText(bytes)); }

// Locks or frees the settings for a recording. Locking also releases the three panel buttons, so
// that no settings panel stays open while its button is disabled.
void T_MainForm::SetSettingsEditable(bool editable) {
  for (TControl* c : std::initializer_list<TControl*>{BoardSettingEnabDis, MeasuringSettingEnabDis, FileSettingsEnabDis,
                                                     ActivateChannelButton, DeactivateChannelButton,
                                                     SetChannelGainButton}) {
    c->SetEnabled(editable);
  }
  settingsEditable = editable;
  if (!editable) {
    bool anyDown = false;
    for (TSpeedButton* b : {BoardSettingEnabDis, MeasuringSettingEnabDis, FileSettingsEnabDis}) {
      anyDown = anyDown || b->Down();
      b->SetDown(false);
    }
    // One call after the loop is enough, and it is skipped when no panel was open.
    if (anyDown) SetWindowVisible(BoardSettingEnabDis);
  }
  Invalidate();
  if (showForm != nullptr && showForm->Visible()) showForm->Invalidate();
}

// ---------------------------------------------------------------- file names and the disk

void T_MainForm::MakeNextFileName() {
  // The folder for the next name is looked for in a fixed order. Once a name exists, the edit's
  // text decides; before that the stored name, then the documents folder, and last the program's
  // own path. Each later source is asked only if the earlier one is empty.
  FileNameFolders folders;
  if (!currentFileName.empty()) {
    folders.editText = FileNameEdit->Text();
  } else {
    if (config != nullptr) {
      // The configuration is emptied before it is read again, so that a value no longer in the
      // file does not survive from the earlier reading.
      config->Clear();
      config->Load(configPath.c_str());
      folders.storedFileName = config->GetString("Strommel", "FileName", "");
    }
    if (folders.storedFileName.empty()) {
      folders.documentsFolder = services_.documentsFolder ? services_.documentsFolder() : std::string();
      if (folders.documentsFolder.empty()) folders.programPath = win32::ProgramPath();
    }
  }
  const std::optional<std::string> name = strommel::MakeNextFileName(folders, LocalDate(), fileNumber);
  // Without a new name currentFileName keeps its old value.
  if (!name) return;
  currentFileName = *name;
  DebugPrint(__LINE__, "New file = \"%s\"", currentFileName.c_str());
}

void T_MainForm::AdvanceFileName() {
  // Both StopButtonClick and RecorderThreadEnded can come here for the same recording. The flag
  // lets the number rise once only, and StartButtonClick clears it when the next recording starts.
  if (fileNumberAdvanced) return;
  ++fileNumber;
  fileNumberAdvanced = true;
  DebugPrint(__LINE__, "Generate new file name");
  MakeNextFileName();
  FileNameEdit->SetText(currentFileName);
}

void T_MainForm::ButtonSetFileNameClick(TObject*) {
  DebugPrint(__LINE__, "ButtonSetFileNameClick");
  TSaveDialog dialog(nullptr);
  dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofNoReadOnlyReturn, ofEnableSizing});
  dialog.SetFileName(FileNameEdit->Text());
  // The question before a file is replaced is about the file the recording goes to.
  dialog.SetWrittenName(WithDataExtension);
  if (!dialog.Execute()) {
    DebugPrint(__LINE__, "ButtonSetFileNameClick Cancel");
    return;
  }
  // The same extension rule is applied here as in the dialog's question about replacing a file, so
  // the name asked about and the name put into the edit agree.
  const std::string chosen = WithDataExtension(dialog.FileName());
  FileNameEdit->SetText(chosen);
  DebugPrint(__LINE__, "ButtonSetFileNameClick Result file = \"%s\"", chosen.c_str());
}

// Checks the target and shows its free space and file system; a failure shows both as unknown.
// `info` matters after a failure too, because the callers choose their reaction by info.code.
bool T_MainForm::CheckDisk(const std::string& path, DiskInfo& info) {
  const bool ok = CheckTargetDisk(path, info);
  if (!ok) {
    FreeDiskSpaceVar->SetCaption(GetLanguageString(kTextUnknown));
    TypeFileSystemVar->SetCaption(GetLanguageString(kTextUnknown));
    return false;
  }
  FreeDiskSpaceVar->SetCaption(RecordedSizeText(static_cast<std::int64_t>(info.freeBytes)));
  TypeFileSystemVar->SetCaption(info.fileSystem);
  return true;
}

// Runs the disk check first and the speed test second. It is also called directly by
// HDDSpeedTestCheckClick, so it must not depend on the name having really changed.
void T_MainForm::FileNameEditChange(TObject*) {
  DiskInfo disk;
  const bool ok = CheckDisk(FileNameEdit->Text(), disk);
  DebugPrint(__LINE__, "FileNameEditChange: File = \"%s\" RezultCode = %d", FileNameEdit->Text().c_str(), disk.code);
  // A board that did not connect keeps its reason on the line; the disk's
  // word on the name is said again when a recording is asked for.
  const bool keepReason = ShowsConnectionReason();
  if (!ok && disk.code >= -3 && disk.code <= -1) {
    const std::string text = GetLanguageString(kTextModuleFileName - 1 - disk.code);
    if (attentionBox && !keepReason) attentionBox->SetText(text);
    ConsoleLog("Attention: %s", text.c_str());
    // An unattended run has nobody to correct the name, so it ends with the failure status before
    // the speed test is made.
    if (autoMode) {
      services_.postQuit(kExitFailure);
      return;
    }
  } else if (ok && attentionBox && !keepReason) {
    attentionBox->SetText(nullptr);
  }
  // The old speed is dropped before the test, so after a failed or disabled test diskSpeed is 0
  // and diskSpeedUnknown tells that this is not a measured value.
  diskSpeed = 0.0;
  double speed = 0.0;
  const std::string path = disk.completedPath.empty() ? FileNameEdit->Text() : disk.completedPath;
  // The result -6 means that the test is off; a missing test object is given the same code and so
  // is logged as off, not as an error.
  const int result = diskTest ? diskTest->Test(path.c_str(), &speed) : -6;
  HddSpeedLabelVar->Font()->SetColor(clBlue);
  if (result == 0) {
    ConsoleLog("HDD speed: %lf", speed);
    DebugPrint(__LINE__, "HDD speed: %lf", speed);
    diskSpeed = speed;
    HddSpeedLabelVar->SetCaption(languages::GeneralNumberText(speed, 4) + " Mb");
    diskSpeedUnknown = false;
    // The parameters are checked again because a newly measured speed is now available.
    CheckParameters();
    return;
  }
  const char* line = result == -6 ? "HDD speed: Check OFF" : "HDD speed: ERROR";
  ConsoleLog("%s", line);
  DebugPrint(__LINE__, "%s", line);
  HddSpeedLabelVar->SetCaption(GetLanguageString(kTextUnknown));
  diskSpeedUnknown = true;
}

void T_MainForm::HDDSpeedTestCheckClick(TObject*) {
  const bool on = HDDSpeedTestCheck->Checked();
  DebugPrint(__LINE__, "Disk speed check change : %s", on ? "ON" : "OFF");
  if (diskTest) diskTest->SetEnabled(on);
  // Running the name handler again brings the speed label into line with the new setting at once.
  FileNameEditChange(nullptr);
}

void T_MainForm::FormActivate(TObject*) {
  // The work below belongs to the first activation. The flag is cleared only near the end, so an
  // early return leaves it for a later activation.
  if (quitRequested || !firstActivation) return;
  // A file name given by the automatic settings is kept; otherwise a name is generated and put
  // into the edit.
  if (!autoMode || !fileNameFromAutoSettings) {
    const bool on = HDDSpeedTestCheck->Checked();
    DebugPrint(__LINE__, "Disk speed check change : %s", on ? "ON" : "OFF");
    if (diskTest) diskTest->SetEnabled(on);
    MakeNextFileName();
    FileNameEdit->SetText(currentFileName);
  }
  if (autoMode) {
    // Without a chosen driver nothing can be started. firstActivation is still set here, so the
    // next activation tries again.
    if (DriverBox->ItemIndex() < 0) return;
    ConsoleLog("Console mode ENABLED Strommel2 version %s", versionText.c_str());
    SetWindowState(wsMinimized);
    StartButtonClick(nullptr);
  }
  if (isFirstWindows95) {
    DebugPrint(__LINE__, "Is Windows 95");
    if (attentionBox) attentionBox->SetText(GetLanguageString(kTextWindows95));
  } else if (additionalMode.mode != kModeOff) {
    if (attentionBox) attentionBox->SetText(GetLanguageString(kTextSynchronisationUsed));
  }
  firstActivation = false;
  if (autoStartOnRun) StartButtonClick(nullptr);
}

void T_MainForm::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is never refused, but a running recording is ended first. An unattended run skips this
  // because StopButtonClick itself closes the window in that mode.
  if (!quitRequested && !autoMode) StopButtonClick(nullptr);
  CanClose = true;
}

// ---------------------------------------------------------------- additional mode

bool T_MainForm::CheckAdditionalMode() {
  const LevelScale scale = BoardLevelScale();
  const AdditionalModeCheckResult result =
      strommel::CheckAdditionalMode(additionalMode, scale, channelGains, channelActive, useDigitalPort);
  // Switched off and accepted are separate answers: a mode can be switched off and the start still
  // go on without it. useDigitalPort is cleared here, so this check has to run before
  // StartButtonClick copies it into the thread's settings.
  if (result.switchedOff) {
    DebugPrint(__LINE__, "Additional mode needs the digital lines: switched off");
    if (additionalModeWindow != nullptr) additionalModeWindow->SwitchOff();
    useDigitalPort = false;
  }
  return result.accepted;
}

// ---------------------------------------------------------------- start and stop

void T_MainForm::DropGatheringThread() { EndGatheringThread(); }

// The common way out of a start that cannot go on. It ends the gathering object, so a caller must
// build its text from `data` beforehand and return without touching that reference again.
void T_MainForm::RefuseStart(const std::string& text) {
  SetBoardState(kStateError);
  if (attentionBox) attentionBox->SetText(text);
  ConsoleLog("Attention: %s", text.c_str());
  // The gathering object made for this start ends here: nothing of it stays.
  DropGatheringThread();
  // An unattended run ends here with the failure status.
  if (autoMode) services_.postQuit(kExitFailure);
}

// Builds the message for a failed write. Code 0, or a code for which the system has no text,
// becomes "error N". Line ends and full stops are cut from the end of the reason because it is set
// into another sentence: "Access is denied.\r\n" becomes "Access is denied".
std::string T_MainForm::DataWriteErrorText(DWORD error) const {
  std::string reason;
  if (error == ERROR_DISK_FULL) {
    // The disk has room left when the file stopped at the largest size the
    // file system or the process allows.
    reason = GetLanguageString(writer->LastWriteHitLargestFile() ? kTextFileTooLarge : kTextDiskFull);
  } else if (error == 0 || !win32::SystemErrorText(error, reason)) {
    reason = "error " + std::to_string(error);
  }
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return Filled(GetLanguageString(kTextFileWriteError), reason);
}

// Closes the files and reports what went wrong, either in the data or in the description. The size
// is returned even after an error, so the caller can still show what the file holds.
std::uint64_t T_MainForm::CloseRecordingFile() {
  const CloseOutcome outcome = writer->CloseFiles();
  if (outcome.Ok()) return outcome.fileBytes;
  const std::string text = CloseOutcomeText(outcome);
  if (attentionBox) attentionBox->SetText(text);
  DebugPrint(__LINE__, "Attention: %s", text.c_str());
  ConsoleLog("Attention: %s", text.c_str());
  // Part of the recording or its description is missing: an unattended run
  // ends with the failure status.
  if (autoMode) services_.postQuit(kExitFailure);
  return outcome.fileBytes;
}

// Joins the data error and the description error with "; ", the data first. If neither occurred,
// the text is empty.
std::string T_MainForm::CloseOutcomeText(const CloseOutcome& outcome) const {
  std::string text;
  if (outcome.dataError != 0) text = DataWriteErrorText(outcome.dataError);
  if (outcome.descriptionError != 0) {
    char reason[1024];
    // A result other than 0 means that no description was found; the bare code is then shown in
    // hexadecimal, for example 0x1f.
    if (GetErrorDescription(outcome.descriptionError, reason, sizeof reason, Russian() ? 1 : 0) != 0) {
      std::snprintf(reason, sizeof reason, "0x%x", static_cast<unsigned>(outcome.descriptionError));
    }
    std::string described(reason);
    while (!described.empty() && described.back() == '.') described.pop_back();
    // The inner call sets the reason into the text about the description, the outer one sets that
    // into the general write error.
    const std::string line =
        Filled(GetLanguageString(kTextFileWriteError), Filled(GetLanguageString(kTextDescriptionReason), described));
    text = text.empty() ? line : text + "; " + line;
  }
  return text;
}

// A start has two phases. The thread is started early and initialises the board; the stop limits,
// the additional mode and the files follow, and only then is startEvent set. Once the gathering
// object exists, each way out before the recording begins must end it, through RefuseStart or
// DropGatheringThread.
void T_MainForm::StartButtonClick(TObject*) {
  // Step 1.
  DebugPrint(__LINE__, "StartButtonClick");
  stoppedByUser = false;
  if (attentionBox) attentionBox->SetText(nullptr);
  SetBoardState(kStateWaiting);
  restartPending = false;
  // Step 2: a running recording ends first.
  if (gatheringThread) {
    DebugPrint(__LINE__, "Already run");
    // Tells RecorderThreadEnded that a new recording follows, so that it does not unlock the
    // settings. It is cleared above first, so a plain start does not inherit it.
    restartPending = true;
    // StopButtonClick does nothing if no recording is active. The DropGatheringThread below
    // therefore also removes an object left without a running recording.
    StopButtonClick(nullptr);
    DebugPrint(__LINE__, "Stop ok");
  }
  DropGatheringThread();
  // Step 3.
  try {
    gatheringThread = std::make_unique<T_Data>();
  } catch (const std::bad_alloc&) {
    DebugPrint(__LINE__, "!!!!!  MyData");
    SetBoardState(kStateError);
    if (attentionBox) attentionBox->SetText(GetLanguageString(kTextNoMemory));
    ConsoleLog("Attention: %s", GetLanguageString(kTextNoMemory).c_str());
    return;
  }
  T_Data& data = *gatheringThread;
  data.board = board.get();
  // A start needs a board object: from here on `board` is used directly, unlike in the preview
  // functions.
  data.device = board->device;
  DebugPrint(__LINE__, "Connect");
  // Step 4: the target disk.
  DiskInfo disk;
  if (!CheckDisk(FileNameEdit->Text(), disk)) {
    DebugPrint(__LINE__, "File error \"%s\" code = %d", FileNameEdit->Text().c_str(), disk.code);
    ConsoleLog("File error \"%s\" code = %d", FileNameEdit->Text().c_str(), disk.code);
    SetBoardState(kStateError);
    if (disk.code >= -3 && disk.code <= -1) {
      RefuseStart(GetLanguageString(kTextModuleFileName - 1 - disk.code));
      return;
    }
    // An unknown file system is only a warning. The recording goes on, with 0 passed to
    // CreateFiles as the largest file size.
    if (disk.code == -4) {
      const std::string text = GetLanguageString(kTextUnknownFat);
      if (attentionBox) attentionBox->SetText(text);
      ConsoleLog("Attention: %s", text.c_str());
      disk.largestFile = 0;
    } else {
      // The remaining codes end the start without a text: the attention line is emptied and the
      // error state set above stays.
      if (attentionBox) attentionBox->SetText(nullptr);
      DropGatheringThread();
      return;
    }
  }
  // The path completed by the disk check goes before the typed text, so the file is created where
  // the check looked.
  const std::string path = disk.completedPath.empty() ? FileNameEdit->Text() : disk.completedPath;
  // Step 5: the live view counts the new recording's frames from 0.
  ConsoleLog("Save to file \"%s\"", path.c_str());
  if (showForm != nullptr) {
    showForm->totalFrames = 0;
    showForm->viewStart = 0;
  }
  // Step 6: the recorded channels.
  const RecordedChannelList list = ListRecordedChannels(channelCount, channelActive, channelGains);
  const int n = static_cast<int>(list.channels.size());
  for (int i = 0; i < n && i < T_Data::kMaxChannels; ++i) {
    ConsoleLog("Active channel = %d, gain = %d", list.channels[i], list.gains[i]);
    data.recordedChannels[i] = list.channels[i];
    data.recordedGains[i] = list.gains[i];
    // The live colours are stored by position in the recording, not by board channel. With
    // channels 0 and 5 active, entry 1 takes the colour of channel 5.
    activeChannelColors[i] = channelColors[list.channels[i]];
  }
  data.recordedCount = std::min(n, static_cast<int>(T_Data::kMaxChannels));
  // Step 7 to 10: the board mode and the frequencies.
  data.differential = DiffModeCheck->Checked() && DiffModeCheck->Enabled();
  // A tick in a disabled box does not count, so a mode that cannot be used at present is not
  // passed to the board. The other mode flags follow the same rule.
  data.externalStart = ExternalStartCheck->Checked() && ExternalStartCheck->Enabled();
  data.packetMode = PacketModeCheck->Checked() && PacketModeCheck->Enabled();
  data.externalFrequency = ExternalFreqModeCheck->Checked() && ExternalFreqModeCheck->Enabled();
  // All figures are checked in one call, and a refusal of 0 means they are accepted. The tests
  // below only spread the reporting: the packet mode refusal comes first, then an unreadable
  // number, then the rest once the board state shows initialisation.
  const StartFigures figures = CheckStartFigures(n, data.packetMode, PacketFreqBox->Text(), FreqBox->Text());
  if (figures.refusal == kTextPacketModeOneChannel) {
    DebugPrint(__LINE__, "!!! Packet mode, but channel's count = 1");
    SetBoardState(kStateError);
    RefuseStart(GetLanguageString(figures.refusal));
    return;
  }
  const int mode = BoardModeValue(data.differential, data.externalStart, data.packetMode, data.externalFrequency);
  DebugPrint(__LINE__, "BoardMode = %d", mode);
  ConsoleLog("BoardMode = %d", mode);
  if (data.packetMode) DebugPrint(__LINE__, "Packet freq = %f", figures.packetFrequency);
  if (figures.refusal == kTextUndefinedFormat) {
    SetBoardState(kStateError);
    RefuseStart(GetLanguageString(kTextUndefinedFormat));
    return;
  }
  data.packetFrequency = static_cast<float>(figures.packetFrequency);
  SetBoardState(kStateInit);
  if (figures.refusal == kTextNoChannels) DebugPrint(__LINE__, "Channel count = 0");
  if (figures.refusal != 0) {
    SetBoardState(kStateError);
    RefuseStart(GetLanguageString(figures.refusal));
    return;
  }
  DebugPrint(__LINE__, "Frequency = %f", figures.frequency);
  // The typed rate is the total over the channels on a board that converts
  // its channels one after another: the driver is asked for the rate of each
  // channel, at which it delivers one frame of all of them.
  const bool multiplexed = !board->synchroChannels && n > 1;
  // A typed 100000 over 4 multiplexed channels asks the driver for 25000 each; a synchronous board
  // or a single channel gets the full 100000. ComputeStopLimits multiplies by the channel count
  // again to get the data rate.
  data.frequency = static_cast<float>(multiplexed ? figures.frequency / n : figures.frequency);
  // Step 11: the thread initialises the board.
  data.analysis = additionalMode;
  data.started = false;
  // The thread reports its end by posting this message. RecorderWindowProc receives it and calls
  // RecorderThreadEnded, so the controls are handled on the window's own thread.
  data.notifyWindow = Handle();
  data.notifyMessage = threadEndedMessage;
  data.postMessage = &PostMessage;
  DebugPrint(__LINE__, "CreateThread");
  // The error fields and data.frequency are read right after this call, so Start must not return
  // before the board's initialisation has a result.
  data.Start(liveViewCallback, writer.get(), nullptr);
  // Step 12.
  DebugPrint(__LINE__, "Uninitialize");
  writer->CloseFiles();
  AxisXEditKeyDown();
  // Step 13.
  if (data.initError || data.memoryError || data.startError) {
    DebugPrint(__LINE__, "!!!!!  Error status != 0");
    ConsoleLog("!!!!!  Error status != 0");
    SetBoardState(kStateError);
    if (data.initError) {
      DebugPrint(__LINE__, "Init error");
      ConsoleLog("Init error");
      std::string text = GetLanguageString(kTextInitError);
      if (data.initErrorCode != 0) text += FormatDeviceError(data.initErrorCode, Russian());
      RefuseStart(text);
    } else if (data.memoryError) {
      DebugPrint(__LINE__, "Memory error");
      RefuseStart(GetLanguageString(kTextNoMemory));
    } else {
      RefuseStart(GetLanguageString(410));
    }
    return;
  }
  // Step 14: what the driver accepted.
  DebugPrint(__LINE__, "No Error");
  ConsoleLog("No Error");
  // Before Start this field held the requested rate. The writer, the stop limits and the
  // description all take the value read back here, so they agree with the data.
  const float accepted = data.frequency;
  const CutSetting cut = CutSettingForStart(CutModeCheckBox->Checked(), CutModeEdit->Text());
  // A factor that cannot be read does not refuse the start: it is only logged, and the recording
  // uses the factor CutSettingForStart returned.
  if (int typed = 0; CutModeCheckBox->Checked() && !win32::TryStrToInt(CutModeEdit->Text(), typed))
    DebugPrint(__LINE__, "!!!! CutNumber catching= %d", cut.factor);
  DebugPrint(__LINE__, "CutNumber = %d", cut.factor);
  DebugPrint(__LINE__, cut.on ? "CutMode enabled" : "CutMode disable");
  DebugPrint(__LINE__, "Set parameters: \r\nFreq = %f\r\nCutNumber = %d\r\nChannelCount = %d\r\nDataSize = %d\r\nCutFlag = %d",
             accepted, cut.factor, n, board->sampleSize, cut.on ? 1 : 0);
  ConsoleLog("Set parameters: \r\nFreq = %f\r\nCutNumber = %d\r\nChannelCount = %d\r\nDataSize = %d\r\nCutFlag = %d",
             accepted, cut.factor, n, board->sampleSize, cut.on ? 1 : 0);
  // Step 15: the writer takes the rate the driver set.
  writer->Setup(accepted, static_cast<std::uint32_t>(cut.factor), static_cast<std::uint32_t>(n),
                static_cast<std::uint32_t>(board->sampleSize), cut.on, &data, board->device, infoFile.get(), config);
  writer->AllocViewBuffer();
  // Step 16: the stop condition.
  stopByTimer = false;
  // A timer left from an earlier recording would go on raising timerTicks and could end the new
  // recording too early.
  if (stopTimer != 0) {
    KillTimer(nullptr, stopTimer);
    stopTimer = 0;
  }
  StopLimits limits;
  if (!ComputeStopLimits(list, accepted, limits)) {
    DebugPrint(__LINE__, "!!!!! Error on calculate static parameters");
    // ComputeStopLimits has already put its own text on the attention line; RefuseStart replaces
    // it with this one.
    RefuseStart(GetLanguageString(kTextRecordingParametersMistake));
    return;
  }
  stopByTimer = limits.stopByTimer;
  recordingSizeLimit = limits.sizeLimit;
  // Step 17: the additional mode; the thread takes the checked settings.
  if (!CheckAdditionalMode()) {
    DebugPrint(__LINE__, "!!!!! Error in checked synchro parameters.");
    ConsoleLog("!!!!! Error in checked synchro parameters.");
    RefuseStart(GetLanguageString(kTextSynchronisationMistake));
    return;
  }
  data.analysis = additionalMode;
  data.started = false;
  // Step 18: the file.
  const int created = writer->CreateFiles(path.c_str(), disk.largestFile, limits.sizeLimit);
  if (created < 0) {
    DebugPrint(__LINE__, "!!!!! Error in create files. Code = %d", created);
    ConsoleLog("!!!!! Error in create files. Code = %d", created);
    SetBoardState(kStateError);
    RefuseStart(GetLanguageString(kTextFileNameError));
    return;
  }
  // Step 19: the recording starts.
  fileNumberAdvanced = false;
  // The settings are locked only after the last check that can refuse the start, so a refused
  // start leaves them open.
  SetSettingsEditable(false);
  GetLocalTime(&startTime);
  // The steady clock serves the elapsed time, which a change of the system clock must not disturb;
  // the local time above goes into the description.
  startTicks = std::chrono::steady_clock::now();
  DebugPrint(__LINE__, "Resume start");
  ConsoleLog("Resume start");
  // The description gives the rate the driver accepted: the rate of each
  // channel, on every board.
  DescribeRecording(*infoFile, board->fullName, startTime, accepted,
                    static_cast<std::uint32_t>(cut.on ? cut.factor : 1), board->inputRange, board->channelCount,
                    channelActive, channelGains);
  // The description is saved with the file and again when it is closed, so
  // that a recording ended by a full disk keeps one.
  if (const std::uint32_t saved = writer->SaveDescription(); saved != 0)
    DebugPrint(__LINE__, "Description not saved at the start: 0x%08X", saved);
  data.recordDigitalLines = useDigitalPort;
  // What the thread needs for recording has to be in `data` by now. Even a very early end cannot
  // overtake the steps below: its message is posted and waits in the queue while this handler
  // runs.
  data.startEvent.Set();
  // Step 20.
  if (stopByTimer) {
    DebugPrint(__LINE__, "Create timer for stop: TimeStopValue = %lf", limits.timeLimit);
    timerTicks = 0;
    // The timer ticks once a second and the fraction is cut off, so a limit of 90.7 seconds stops
    // at tick 90.
    tickLimit = static_cast<std::uint64_t>(limits.timeLimit);
    stopTimerOwner = this;
    // A timer without a window ignores the id passed in; the system returns its own, which has to
    // be kept for KillTimer.
    stopTimer = SetTimer(nullptr, 0, 1000, &StopTimerCallback);
  }
  // Step 21.
  recordingActive = true;
  SetBoardState(kStateGet);
}

// Ends a recording, whether asked for by the user, the stop timer, closing the window or a new
// start. The order matters: the thread is ended first, then the analyser's records are freed, and
// the file is closed last, when nothing writes to it any more.
void T_MainForm::StopButtonClick(TObject*) {
  if (!recordingActive) return;
  DebugPrint(__LINE__, "StopButtonClick");
  if (attentionBox) attentionBox->SetText(nullptr);
  SetBoardState(kStateStopping);
  // Painted at once, because an ordinary repaint would wait until this handler has returned.
  LabelStart->Repaint();
  if (stopTimer != 0) {
    DebugPrint(__LINE__, "KillTimer");
    KillTimer(nullptr, stopTimer);
    stopTimer = 0;
  }
  if (gatheringThread) {
    // The stop time is taken only by the first request. A stop by the timer also comes through
    // here and therefore sets stoppedByUser too.
    if (!gatheringThread->stopRequested) {
      stoppedByUser = true;
      GetLocalTime(&stopTime);
    }
    DebugPrint(__LINE__, "Stoping");
    ConsoleLog("Stoping by User");
    // The flag is raised before the device stops, so the thread can already see that the end of
    // the data was asked for.
    gatheringThread->stopRequested = true;
    board->StopDevice();
    gatheringThread->Shutdown();
    SetSettingsEditable(true);
    AdvanceFileName();
    DropGatheringThread();
  }
  // The analyser's synchronisation records are freed only now: the gathering
  // thread works with them until it has ended.
  writer->analyser.Reset();
  // A recording whose thread object the end of the recording already ended
  // is over as well.
  recordingActive = false;
  SetBoardState(kStateWaiting);
  ProgressBarSave->SetPosition(0);
  SetCaption(MainWindowCaption(DriverBox->Text()));
  Application->SetTitle(DriverBox->Text());
  // The attention line was cleared at the beginning, so an error found while closing stays
  // readable after the stop.
  CloseRecordingFile();
  // `closing` keeps an unattended window from being closed a second time when this method is
  // entered again.
  if (autoMode && !closing) {
    closing = true;
    CloseUnattended();
  }
}

void T_MainForm::CloseUnattended() {
  Close();
  // A status other than 0 is posted after Close, so that it follows whatever closing the window
  // posts.
  if (quitStatus_ != 0) services_.postQuit(quitStatus_);
}

void T_MainForm::ShowFullProgress() {
  ProgressBarSave->SetPosition(100);
  SetCaption(GetLanguageString(kTextProgramName) + " " + ProgressText(100.0));
  Application->SetTitle(DriverBox->Text());
}

void T_MainForm::StopTimerProc() {
  ++timerTicks;
  // The test is for equality, so the stop happens at one tick only; later ticks pass by without
  // effect.
  if (timerTicks != tickLimit) return;
  DebugPrint(__LINE__, "Timer stop - Work");
  StopButtonClick(nullptr);
  // StopButtonClick sets the bar to 0 and restores the caption, so the full progress can be shown
  // only after it.
  ShowFullProgress();
  // StopButtonClick normally removes the timer, but it returns early when no recording is active;
  // this covers that case.
  if (stopTimer != 0) KillTimer(nullptr, stopTimer);
  stopTimer = 0;
  ShowRecordedSize(static_cast<std::int64_t>(writer->BytesWritten()));
}

// ---------------------------------------------------------------- the end of a recording

void T_MainForm::RecorderWindowProc(TMessage& Message) {
  if (Message.Msg == threadEndedMessage) {
    RecorderThreadEnded();
    Message.Result = 0;
    return;
  }
  // Windows uses the low four bits of WParam internally, so they are masked out: 0xF022 still
  // counts as SC_MINIMIZE, which is 0xF020.
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_MINIMIZE) {
    DebugPrint(__LINE__, "Form - minimize analyze");
    // With the live view open this window is hidden instead of minimised. The message ends here,
    // since passing it on would minimise the window as well.
    if (showForm != nullptr && showForm->Visible()) {
      DebugPrint(__LINE__, "Form - hide");
      SetVisible(false);
      Message.Result = 0;
      return;
    }
  }
  if (savedWindowProc) {
    savedWindowProc(Message);
  } else {
    WndProc(Message);
  }
}

void T_MainForm::RecorderThreadEnded() {
  // The message can arrive after StopButtonClick has already ended the object; there is nothing
  // left to do then.
  if (!gatheringThread) return;
  T_Data& data = *gatheringThread;
  // The message of a thread that still runs (no exit code yet) is not this
  // recording's end.
  if (data.exitCode == 0 && !data.Ended()) return;
  // The plan is made while the thread object still exists. The steps below may end it, so `data`
  // must not be used after closeNow or stopButton has been carried out.
  const RecordingEndPlan plan = PlanRecordingEnd(data.exitCode, data.initError, data.startError, data.memoryError);
  if (!plan.log.empty()) {
    DebugPrint(__LINE__, "%s", plan.log.c_str());
    ConsoleLog("%s", plan.log.c_str());
  }
  // The texts come from the thread object's fields, before it is ended.
  std::string text;
  if (plan.text != 0) {
    text = GetLanguageString(plan.text);
    if (plan.withDeviceError && data.initErrorCode != 0) text += FormatDeviceError(data.initErrorCode, Russian());
    // The write error replaces the text from the table, while a device error is appended to it.
    if (plan.withWriteReason) text = DataWriteErrorText(writer->LastWriteError());
  }
  if (plan.killStopTimer && stopTimer != 0) {
    KillTimer(nullptr, stopTimer);
    stopTimer = 0;
  }
  // A recording that ends here shows what its file holds once closed.
  std::optional<std::uint64_t> fileBytes;
  // The thread is ended before the file is closed, so that it cannot write to a closed file.
  if (plan.closeNow) {
    DropGatheringThread();
    fileBytes = CloseRecordingFile();
  }
  if (plan.unlockSettings) SetSettingsEditable(true);
  if (plan.nextName) AdvanceFileName();
  if (plan.clearBoardReady) boardReady = false;
  if (plan.stopButton) StopButtonClick(nullptr);
  // This comes after StopButtonClick, which leaves the waiting state and clears the attention
  // line. Set earlier, the state and the text of this ending would be lost.
  SetBoardState(plan.boardState);
  if (!text.empty()) {
    if (attentionBox) attentionBox->SetText(text);
    if (plan.attentionLog) {
      DebugPrint(__LINE__, "Attention: %s", text.c_str());
      ConsoleLog("Attention: %s", text.c_str());
    }
  }
  if (plan.limitReached) {
    if (recordingActive) ShowFullProgress();
    if (autoMode) CloseUnattended();
    // In cyclic recording a new start replaces the stop, since StartButtonClick ends a recording
    // that still runs by itself.
    if (cycleStart) {
      StartButtonClick(nullptr);
    } else {
      StopButtonClick(nullptr);
    }
  }
  // If StartButtonClick has just replaced a running recording, the settings are left as that start
  // set them.
  if (!restartPending) SetSettingsEditable(true);
  // The size of the closed file is shown if it was closed here, otherwise the writer's own count.
  ShowRecordedSize(static_cast<std::int64_t>(fileBytes.value_or(writer->BytesWritten())));
}

// ---------------------------------------------------------------- the one-second timer

void T_MainForm::BoardTimerProc() {
  // Step 1: the connection.
  bool ready = false;
  // A board that needs setup and has a base address is tried again at each tick until it connects.
  if (board->needsSetup && board->baseAddress != 0) {
    ready = ConnectBoard() == 0;
  } else if (board->connected) {
    // Only a USB board is asked whether it is still present; any other connected board counts as
    // ready.
    ready = !board->isUsb || (board->device != nullptr && BoardPresent(board->device));
  }
  // Only a change of readiness is acted on. Otherwise the controls and the state would be reset
  // every second, even during a recording.
  if (boardReady && !ready) {
    boardReady = false;
    board->Attach(nullptr);
    DisableBoardControls();
    SetBoardState(kStateUnplugged);
  } else if (!boardReady && ready) {
    boardReady = true;
    board->Attach(nullptr);
    EnableBoardControls();
    // With the code at 0, RecorderThreadEnded ignores messages again until the thread has really
    // ended.
    if (gatheringThread) gatheringThread->exitCode = 0;
    SetBoardState(kStateWaiting);
    // Why the board did not connect is no longer so.
    if (ShowsConnectionReason()) {
      attentionBox->SetText(nullptr);
      AttentionEdit->SetCaption("");
    }
  }
  // Step 2: the disk.
  DiskInfo disk;
  // During a recording the disk of the file being written is shown, even if the edit holds another
  // name. The result is not needed, as CheckDisk updates the labels itself.
  CheckDisk(recordingActive ? writer->CurrentFileName() : FileNameEdit->Text(), disk);
  // Step 3: the running recording.
  if (!gatheringThread || gatheringThread->stopRequested || !recordingActive) return;
  const std::string file = writer->CurrentFileName();
  const std::size_t slash = file.find_last_of('/');
  CurrentFileWrite->SetCaption(slash == std::string::npos ? std::string() : file.substr(slash + 1));
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - startTicks).count();
  // Whole seconds are shown, cut and not rounded: 59.9 appears as 59.
  CurTimeLabelVar->SetCaption(DurationText(std::trunc(elapsed)));
  const std::uint64_t written = writer->BytesWritten();
  ShowRecordedSize(static_cast<std::int64_t>(written));
  // The 64-bit tick counts are capped at the largest 32-bit value before the conversion, since a
  // plain cast would wrap round to a small number.
  const std::optional<double> progress = RecordingProgress(
      written, recordingSizeLimit, stopByTimer, static_cast<std::uint32_t>(std::min<std::uint64_t>(timerTicks, UINT32_MAX)),
      static_cast<std::uint32_t>(std::min<std::uint64_t>(tickLimit, UINT32_MAX)));
  // Without a progress value the bar stays at 0 and both titles are left alone.
  if (!progress) {
    ProgressBarSave->SetPosition(0);
    return;
  }
  ProgressBarSave->SetPosition(ProgressBarPosition(*progress));
  SetCaption(GetLanguageString(kTextProgramName) + " " + ProgressText(*progress));
  Application->SetTitle(ProgressText(*progress));
}

}  // namespace strommel
