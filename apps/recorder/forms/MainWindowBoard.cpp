// The main window's driver list and board choice: the drivers that offer
// continuous acquisition, the chosen driver's boards, the connection and what
// the board panel and the measuring panel then show and enable.
#include <bit>
#include <cmath>
#include <cstdio>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/DriverList.h"
#include "apps/recorder/logic/FrequencyControls.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace strommel {

using languages::GetLanguageString;
using languages::GeneralNumberText;

namespace {

// ShowsConnectionReason recognises a connection failure by this prefix, so the message and the
// test have to share the one constant.
constexpr const char* kConnectionError = "Ошибка подключения";

// Pads to at least three upper-case hexadecimal digits: 0x1F gives 01F and 0x1234 stays 1234. The
// board list is filled with this text and SelectDeviceFromConfig searches it by the same text, so
// both must use this function.
std::string BoardNumberText(std::uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%03X", number);
  return text;
}

// Switches a box off and makes sure its handler runs once.
void SwitchOff(TCheckBox* box, const std::function<void()>& handler) {
  // Unticking a box that is already clear raises no click, so the handler is then called by hand;
  // otherwise the change itself runs it.
  const bool was = box->Checked();
  box->SetChecked(false);
  if (!was) handler();
}

}  // namespace

// Relies on BaseBox being filled in the order of baseList. No selection (-1) or an index past the
// end gives 0, which SelectDeviceFromConfig also takes as no board number.
std::uint32_t T_MainForm::BoardNumberAt(int index) const {
  if (index < 0 || static_cast<std::uint32_t>(index) >= board->baseList.Length()) return 0;
  return board->baseList[static_cast<std::uint32_t>(index)];
}

// The callback is a plain function pointer and can capture nothing, so the form travels as its
// second argument.
void T_MainForm::EnumerateDrivers(void (*callback)(const std::string& name, T_MainForm* form)) {
  for (const std::string& name : ListInstalledDrivers(services_.drivers)) callback(name, this);
}

void T_MainForm::AddDriverIfCapable(const std::string& name, T_MainForm* form) {
  if (DriverOffersContinuousAcquisition(form->services_.drivers, name)) form->DriverBox->Items()->Add(name);
}

// Releases the old board and driver, loads the chosen driver, fills the board list and leaves the
// connection to BaseBoxChange. A null Sender marks a call from the program, which skips the extra
// connection before the controls are set up.
void T_MainForm::DriverBoxChange(TObject* Sender) {
  DebugPrint(__LINE__, "DriverBoxChange");
  if (attentionBox) attentionBox->SetText(nullptr);
  // The board is stopped and lets go of its device before the driver library is unloaded further
  // down.
  if (board->attached) {
    if (board->running) board->StopDevice();
    board->device = nullptr;
    board->attached = false;
  }
  const std::string name = DriverBox->Text();
  DebugPrint(__LINE__, "Driver load \"%s\"", name.c_str());
  ConsoleLog("Driver load \"%s\"", name.c_str());
  if (driver->device != nullptr) driver->device->Stop();
  driver->device = nullptr;
  // Starts as an error, so that a missing loader ends in the failure branch below.
  std::uint32_t result = QOR_API_DLL_NOTLOADED;
  if (driver->loader) {
    driver->loader->Unload();
    result = driver->loader->Device(name, &driver->device);
  }
  if (result != 0 || driver->device == nullptr) {
    driver->device = nullptr;
    DebugPrint(__LINE__, "!!!! Driver load error");
    ConsoleLog("!!!! Driver load error");
    FullDriverNameBox->SetText(GetLanguageString(kTextUnknown));
    DisableBoardControls();
  } else {
    DebugPrint(__LINE__, "Driver load OK");
    ConsoleLog("Driver load OK");
    // Attach comes first, because the board list, name and capabilities used below are read from
    // the board after it.
    board->Attach(driver.get());
    BaseBox->Items()->Clear();
    for (std::uint32_t i = 0; i < board->baseList.Length(); ++i) BaseBox->Items()->Add(BoardNumberText(board->baseList[i]));
    BaseBox->SetItemIndex(0);
    if (Sender != nullptr) BaseBoxChange(nullptr);
    FullDriverNameBox->SetText(board->fullName.empty() ? GetLanguageString(kTextUnknown) : board->fullName);
    SetupFrequencyControls(false);
    ApplyBoardModes(false);
  }
  // Also runs after a failed load: the board is then not attached, ConnectBoard returns its
  // not-loaded code, and the error is shown in the one place that does so.
  BaseBoxChange(nullptr);
}

// The style of the box is the only record of the mode: ShowRateList sets the drop-down list,
// ShowContinuousRate the editable form.
bool T_MainForm::ListMode() const { return FreqBox->Style() == csDropDownList; }

// Lets the user type a rate and maps the board's range from minimum to maximum frequency onto the
// bar's 0 to 100000.
void T_MainForm::ShowContinuousRate(double value, int barMinimum) {
  DebugPrint(__LINE__, "Driver Freq List = NULL");
  FreqBox->SetStyle(csDropDown);
  FreqBox->SetWidth(AddFreqButton->Left() - 5 - FreqBox->Left());
  AddFreqButton->SetVisible(true);
  barUpdating = true;  // the text is set here; the handler runs once below
  FreqBox->Items()->Clear();
  FreqBox->SetText(GeneralNumberText(value, 9));
  barUpdating = false;
  FreqBoxChange(nullptr);
  boxUpdating = true;
  FreqBar->SetEnabled(FreqBox->Enabled());
  // The bar may still have the short range of a rate list, so the range is widened first;
  // barMinimum and the position are set only when the new maximum holds.
  FreqBar->SetMin(0);
  FreqBar->SetMax(100000);
  PacketFreqBar->SetMin(0);
  PacketFreqBar->SetMax(100000);
  FreqBar->SetMin(barMinimum);
  frequencyStep = static_cast<float>(FrequencyStep(board->minFrequency, board->maxFrequency));
  FreqBar->SetPosition(BarPosition(value, board->minFrequency, board->maxFrequency));
  boxUpdating = false;
}

// Offers the board's fixed rates, with the bar position serving as the list index: three rates
// give a bar from 0 to 2. The caller makes sure the list is not empty, so the maximum does not
// fall to -1.
void T_MainForm::ShowRateList() {
  DebugPrint(__LINE__, "Driver Freq List != NULL");
  FreqBox->SetStyle(csDropDownList);
  FreqBox->SetWidth(GroupBox8->Width() - 5 - FreqBox->Left());
  AddFreqButton->SetVisible(true);
  FreqBox->Items()->Clear();
  for (std::uint32_t i = 0; i < board->frequencyList.Length(); ++i) {
    // SelectDeviceFromConfig parses these texts back and compares them exactly, hence 15 digits
    // and not the 9 used for display.
    FreqBox->Items()->Add(GeneralNumberText(board->frequencyList[i], 15));
  }
  FreqBox->SetItemIndex(0);
  boxUpdating = true;
  FreqBar->SetEnabled(true);
  FreqBar->SetMin(0);
  FreqBar->SetMax(static_cast<int>(board->frequencyList.Length()) - 1);
  FreqBar->SetFrequency(1);
  FreqBar->SetPosition(0);
  boxUpdating = false;
}

// A board with a rate list still gets free entry when decimation and its automatic choice are both
// ticked.
void T_MainForm::SetupFrequencyControls(bool fromBaseBox) {
  if (board->frequencyList.Length() == 0 || (AutoCutModeCheck->Checked() && CutModeCheckBox->Checked())) {
    // The text is read before ShowContinuousRate clears the box. A readable number is kept across
    // the change of board; empty or unreadable text gives the board's maximum.
    const std::optional<double> typed =
        FreqBox->Text().empty() ? std::nullopt : languages::TryTextToFloat(FreqBox->Text());
    ShowContinuousRate(typed ? *typed : board->maxFrequency, 0);
    if (fromBaseBox) AutoCutModeCheckClick(nullptr);
  } else {
    ShowRateList();
  }
}

// Enables each mode box by the board's capabilities, clears those the board lacks, then calls the
// handlers directly, since a box whose tick did not change raises no click.
void T_MainForm::ApplyBoardModes(bool) {
  // The logged number is a bit sum: differential input and frame frequency alone give 1 + 4 = 5.
  DebugPrint(__LINE__, "Driver BoardMode accessible = %d",
             board->hasDifferential + 2 * board->hasExternalStart + 4 * board->hasFrameFrequency +
                 8 * board->hasExternalFrequency);
  DiffModeCheck->SetEnabled(board->hasDifferential);
  ExternalStartCheck->SetEnabled(board->hasExternalStart);
  PacketModeCheck->SetEnabled(board->hasFrameFrequency);
  ExternalFreqModeCheck->SetEnabled(board->hasExternalFrequency);
  DebugPrint(__LINE__, CutModeCheckBox->Enabled() ? "Cut mode accesible" : "Cut mode not accesible");
  if (!CutModeCheckBox->Enabled()) CutModeCheckBox->SetChecked(false);
  CutModeCheckBoxClick(nullptr);
  AutoCutModeCheckClick(nullptr);
  for (TCheckBox* box : {DiffModeCheck, ExternalStartCheck, PacketModeCheck, ExternalFreqModeCheck}) {
    if (!box->Enabled()) box->SetChecked(false);
  }
  const bool packet = PacketModeCheck->Enabled();
  PacketModeDisable->SetCaption(GetLanguageString(packet ? 149 : 147));
  PacketModeDisable->SetHint(GetLanguageString(packet ? 150 : 148));
  PacketModeCheckClick(nullptr);
  DiffModeCheckClick(nullptr);
  ExternalStartCheckClick(nullptr);
  ExternalFreqModeCheckClick(nullptr);
  RebuildGainMenu();
  ChannelNumberEdit->SetCaption(std::to_string(board->channelCount));
  MaxFreqNumberEdit->SetCaption(GeneralNumberText(board->maxFrequency, 9));
  // The enabled state must be set before SwitchOff: the digital-lines handler reads it, and a
  // disabled box makes it end the additional mode without asking.
  IsUseDigitalPortCheck->SetEnabled(board->digitalInAnalog);
  IsUsageAverageCheck->SetEnabled(board->hasHardwareAverage);
  if (!IsUseDigitalPortCheck->Enabled()) SwitchOff(IsUseDigitalPortCheck, [this] { IsUseDigitalPortCheckClick(nullptr); });
  if (!IsUsageAverageCheck->Enabled()) SwitchOff(IsUsageAverageCheck, [this] { IsUsageAverageCheckClick(nullptr); });
}

// Returns 0 or the error code of the driver. The flags are cleared first, so an early return
// leaves the board marked as not connected.
std::uint32_t T_MainForm::ConnectBoard() {
  board->setupDone = false;
  board->connected = false;
  if (!board->attached || board->device == nullptr) return QOR_API_DLL_NOTLOADED;
  if (board->running) board->StopDevice();
  QorDeviceKey key(board->baseAddress);
  const std::uint32_t result = board->device->Connect(&key, 0);
  if (result != 0) return result;
  board->Attach(nullptr);
  QorU32 serial;
  // A board that refuses its serial number is still connected.
  if (board->device->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial) == 0) board->serialNumber = serial.data;
  board->ReadInfoTexts();
  board->connected = true;
  board->setupDone = true;
  board->needsSetup = false;
  return 0;
}

// Searching backwards from position 0 can match only at the start, so this is a starts-with test.
bool T_MainForm::ShowsConnectionReason() const {
  return attentionBox && attentionBox->Text().rfind(kConnectionError, 0) == 0;
}

bool T_MainForm::KeepsConnectionReason() const { return !boardReady && ShowsConnectionReason(); }

// Connects the selected board and shows either the failure or the new board's data. A user's
// choice (Sender not null) repeats the whole step once after the list is refilled; the null passed
// there ends the recursion.
void T_MainForm::BaseBoxChange(TObject* Sender) {
  DebugPrint(__LINE__, "Base box change");
  if (attentionBox) attentionBox->SetText(nullptr);
  const std::string driverName = DriverBox->Text();
  SetCaption(MainWindowCaption(driverName));
  Application->SetTitle(driverName);
  if (driverName.empty()) return;

  setupOk = false;
  // ConnectBoard builds the device key from this address, so it has to be set first.
  board->baseAddress = BoardNumberAt(BaseBox->ItemIndex());
  board->needsSetup = true;
  const std::uint32_t result = ConnectBoard();
  boardReady = result == 0;
  if (result != 0) {
    DisableBoardControls();
    // DisableBoardControls has just switched these two off as well; they come back so that another
    // board can be chosen after a failure.
    BaseBox->SetEnabled(true);
    BaseAddressBox->SetEnabled(true);
    SetBoardState(kStateError);
    if (attentionBox) {
      attentionBox->SetText(kConnectionError +
                            FormatDeviceError(result, languages::CurrentLanguage() != languages::kLanguageEnglish));
    }
    ErrorLabel->SetCaption(GetLanguageString(kTextError));
    ErrorLabel->Font()->SetColor(clRed);
    // Clears what the previous board left, so that ShowBoardInfo does not show it beside the
    // error.
    for (std::string* text : {&board->fullName, &board->libraryVersion, &board->coreLibraryVersion,
                              &board->libraryFile, &board->coreLibraryFile, &board->libraryPath,
                              &board->coreLibraryPath}) {
      text->clear();
    }
    board->serialNumber = 0;
    ShowBoardInfo();
    return;
  }

  // Keeps the selection across the refill, as the list may have changed. Index 3 in a list that
  // now has two boards becomes 1, and an empty list gives -1.
  int selected = BaseBox->ItemIndex();
  if (selected < 0) selected = 0;
  BaseBox->Items()->Clear();
  for (std::uint32_t i = 0; i < board->baseList.Length(); ++i) BaseBox->Items()->Add(BoardNumberText(board->baseList[i]));
  BaseBox->SetItemIndex(selected < BaseBox->Items()->Count() ? selected : BaseBox->Items()->Count() - 1);
  if (Sender != nullptr) BaseBoxChange(nullptr);

  FullDriverNameBox->SetText(board->fullName.empty() ? GetLanguageString(kTextUnknown) : board->fullName);
  SetupFrequencyControls(true);
  ApplyBoardModes(true);

  DebugPrint(__LINE__, "Setup OK");
  setupOk = true;
  SetBoardState(kStateWaiting);
  ShowBoardInfo();

  AxisYEdit->SetText(GeneralNumberText(board->inputRange, 9));
  viewRanges[0] = 0.0f;
  viewRanges[1] = 9999.0f;
  viewRanges[2] = -board->inputRange;
  viewRanges[3] = board->inputRange;
  // Signed codes run from minCode to maxCode - 1, so -8192 and 8192 give -8192 to 8191. A minCode
  // of 0 gives a range centred on zero instead: 4096 becomes -2048 to 2048.
  if (board->minCode != 0) {
    viewRanges[4] = static_cast<float>(board->minCode);
    viewRanges[5] = static_cast<float>(board->maxCode - 1);
  } else {
    viewRanges[4] = static_cast<float>(-(board->maxCode / 2));
    viewRanges[5] = static_cast<float>(board->maxCode / 2);
  }
  AxisXEditKeyDown();
  EnableBoardControls();
  // The live view's line settings list one entry per line of the board.
  if (showForm != nullptr) showForm->digitalLineCount = std::popcount(board->digitalLineMask);
}

void T_MainForm::ShowBoardInfo() {
  BoardInfoTexts info;
  info.libraryFile = board->libraryFile;
  info.libraryVersion = board->libraryVersion;
  info.libraryPath = board->libraryPath;
  info.coreLibraryFile = board->coreLibraryFile;
  info.coreLibraryVersion = board->coreLibraryVersion;
  info.coreLibraryPath = board->coreLibraryPath;
  info.serialNumber = board->serialNumber;
  // The member hides the free function of the same name, so the call needs the namespace.
  strommel::ShowBoardInfo(this, info);
}

void T_MainForm::DisableBoardControls() {
  for (TControl* c : std::initializer_list<TControl*>{BaseAddressBox, BaseBox, FreqBox, AddFreqButton, FreqBar,
                                                     StartButton, StopButton, PacketFreqBox, PacketFreqBar, Label3,
                                                     IsUseDigitalPortCheck, IsUsageAverageCheck}) {
    c->SetEnabled(false);
  }
  // Runs after the loop has disabled the box, so the handler takes the change as the program's and
  // asks nothing.
  SwitchOff(IsUseDigitalPortCheck, [this] { IsUseDigitalPortCheckClick(nullptr); });
  if (IsUsageAverageCheck->Checked()) IsUsageAverageCheck->SetChecked(false);
}

void T_MainForm::EnableBoardControls() {
  for (TControl* c : std::initializer_list<TControl*>{BaseAddressBox, FreqBox, AddFreqButton, FreqBar, StartButton,
                                                     StopButton, PacketFreqBox, PacketFreqBar, Label3}) {
    c->SetEnabled(true);
  }
  BaseBox->SetEnabled(true);
  IsUseDigitalPortCheck->SetEnabled(board->digitalInAnalog);
  IsUsageAverageCheck->SetEnabled(board->hasHardwareAverage);
}

// Chooses driver, board and rate in that order, because each step fills the list the next one
// searches. An unknown board or rate falls back to the first entry; false is returned for an empty
// driver name, or a missing driver in unattended mode.
bool T_MainForm::SelectDeviceFromConfig(const std::string& driverName, std::uint32_t boardNumber, double frequency) {
  DebugPrint(__LINE__, "LoadConfigOk");
  if (driverName.empty()) {
    DebugPrint(__LINE__, "Driver name = 0");
    SetBoardState(kStateDriverMissing);
    return false;
  }
  const int found = DriverBox->Items()->IndexOf(driverName);
  if (found >= 0) {
    DriverBox->SetItemIndex(found);
  } else {
    DebugPrint(__LINE__, "Driver not founded");
    ConsoleLog("Driver not founded");
    // An unattended run is not moved to another driver: it asks the program to quit with a failure
    // code.
    if (autoMode) {
      quitRequested = true;
      services_.postQuit(kExitFailure);
      return false;
    }
    DriverBox->SetItemIndex(DriverBox->Items()->Count() > 0 ? 0 : -1);
  }
  DriverBoxChange(nullptr);

  int boardIndex = -1;
  if (boardNumber != 0) {
    boardIndex = BaseBox->Items()->IndexOf(BoardNumberText(boardNumber));
  } else {
    DebugPrint(__LINE__, "Base number Error");
  }
  if (boardIndex < 0) boardIndex = BaseBox->Items()->Count() > 0 ? 0 : -1;
  BaseBox->SetItemIndex(boardIndex);
  BaseBoxChange(nullptr);

  // Zero stands for the board's maximum, which is known only after the connection above.
  if (frequency == 0.0) frequency = board->maxFrequency;
  if (ListMode()) {
    int rateIndex = -1;
    for (int i = 0; i < FreqBox->Items()->Count(); ++i) {
      const std::optional<double> rate = languages::TryTextToFloat(FreqBox->Items()->Strings(i));
      if (rate && *rate == frequency) {
        rateIndex = i;
        break;
      }
    }
    if (rateIndex < 0) {
      DebugPrint(__LINE__, "Frequency not founded");
      rateIndex = FreqBox->Items()->Count() > 0 ? 0 : -1;
    }
    FreqBox->SetItemIndex(rateIndex);
    FreqBoxChange(nullptr);
  } else {
    FreqBox->SetText(GeneralNumberText(frequency, 9));
  }
  return true;
}

// An exception from either call is logged and goes no further; if the buttons fail, the parameter
// check is skipped.
void T_MainForm::RecalcChannelCount(int count) {
  DebugPrint(__LINE__, "RecalcChannelCount");
  try {
    SetChannelButtonCount(count);
    CheckParameters();
  } catch (...) {
    DebugPrint(__LINE__, "!!!    Catching....   RecalcChannelCount");
  }
}

}  // namespace strommel
