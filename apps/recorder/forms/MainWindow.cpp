// The main window's start-up and shut-down, its panels and its last-resort
// error exit.
#include "apps/recorder/forms/MainWindow.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <stdexcept>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/common/version/ProgramVersion.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/logic/ViewRecords.h"
#include "libs/display/LupexTypes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinLocale.h"
#include "sdk/IQorSimpleConfig.h"

namespace strommel {

using languages::GetLanguageString;

namespace {

constexpr const char* kSettingsLibraryMissing = "Не удалось загрузить библиотеку QorSettings.dll";
constexpr int kTextNoSystemVersion = 106;
constexpr int kTextNoMemory = 124;
constexpr int kTextNoDriver = 362;
constexpr int kTextUsageCaption = 263;
constexpr int kTextUsage = 264;

// The one-second timer runs without a window; its callback finds the window
// here.
T_MainForm* timerOwner = nullptr;

void SecondTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (timerOwner != nullptr) timerOwner->BoardTimerProc();
}

// The captions of the button column and the panel boxes that the text table
// leaves to the window.
const InterfaceText kColumnTexts[] = {
    {"BoardSettingEnabDis", 386, kNoText},  {"MeasuringSettingEnabDis", 11, kNoText},
    {"ShannelSettingEnabDis", 3, kNoText},  {"FileSettingsEnabDis", 259, kNoText},
    {"ProgramSettingEnabDis", 260, kNoText}, {"ShowWindowEnabDis", 72, kNoText},
    {"CutGroupBox", 227, kNoText},          {"RealFreqLabel", 21, kNoText},
};

}  // namespace

std::optional<std::string> UnameSystemVersion() {
  utsname name{};
  if (::uname(&name) != 0) return std::nullopt;
  return std::string(name.sysname) + " " + name.release;
}

T_MainForm::T_MainForm(TComponent* AOwner, RecorderServices services)
    : TForm(AOwner), services_(std::move(services)) {
  // Step 1: the form and the members.
  BuildControls();
  if (!services_.postQuit) {
    services_.postQuit = [](int code) {
      // A status asked for once the message loop is ending (the main window
      // closed first) would never be handled: it is the program's at once,
      // unless an earlier failure already gave a higher one.
      if (Application->Terminated()) {
        if (code > Application->ExitCode()) Application->Terminate(code);
        return;
      }
      PostQuitMessage(code);
    };
  }
  // The highest status asked for is remembered, so that the unattended
  // mode's close of the window cannot end the program with another one.
  services_.postQuit = [this, post = std::move(services_.postQuit)](int code) {
    quitStatus_ = std::max(quitStatus_, code);
    post(code);
  };
  if (!services_.terminate) services_.terminate = [] { Application->Terminate(); };
  if (!services_.documentsFolder) services_.documentsFolder = [] { return win32::DocumentsFolder(); };
  diskTest = std::make_unique<C_VKHDDTest>();
  infoFile = std::make_unique<QorInfoFile>();
  driver = std::make_unique<T_Driver>(services_.drivers ? services_.drivers() : nullptr);
  board = std::make_unique<T_Board>();
  libraryLoader = std::make_unique<QorDllClient>();
  writer = std::make_unique<T_MySwapClass>();
  timerOwner = this;
  try {
    Construct();
  } catch (const std::exception& e) {
    DebugPrint(__LINE__, "!!!! Catching while construction... !!!! %s", e.what());
    ExitWithCriticalError(6);
  } catch (...) {
    DebugPrint(__LINE__, "!!!! Catching while construction... !!!!");
    ExitWithCriticalError(6);
  }
  constructed_ = true;
}

void T_MainForm::Construct() {
  // Step 2: the settings file.
  configPath = RecorderSettingsFile(services_.appData);
  // Step 3.
  cycleStart = false;
  autoStartOnRun = false;
  FullDriverNameBox->SetText(GetLanguageString(kTextUnknown));
  versionText = appversion::ProgramVersionText(appversion::VersionKind::Product);
  additionalMode.mode = kModeOff;
  additionalMode.analogSelected = false;
  additionalMode.portSelected = false;
  // Step 4: the debug log stays closed; the decimal separator; the texts of
  // the thread's language.
  ProcessDebugLog().file.Close();
  languages::DetectDecimalSeparator(win32::FloatToStrGeneral(1.1, 15, win32::DecimalSeparator()));
  languages::LoadLanguageStrings(LOWORD(GetThreadLocale()));
  SetDialogLanguage(languages::CurrentLanguage() == languages::kLanguageRussian ? "ru" : "en");
  // Step 5: the window ends below the board panel and the status bar.
  SetClientHeight(BoardsPanel->Top() + BoardsPanel->Height() + StatusBar1->Height());
  savedWindowProc = WindowProc;
  WindowProc = [this](TMessage& message) { RecorderWindowProc(message); };
  // Step 6.
  for (TControl* c : std::initializer_list<TControl*>{lblLibFile, lblLibVersion, lblSerialNumber, lblCoreLibFile,
                                                     lblCoreLibVersion, ChannelNumberEdit, MaxFreqNumberEdit}) {
    c->SetCaption("");
  }
  FrequencyLabelVar->SetCaption("-");
  ManualButton->SetDown(true);
  ManualButtonClick(ManualButton);
  // Step 7: the system version.
  const std::optional<std::string> system = services_.systemVersion ? services_.systemVersion() : std::nullopt;
  if (!system) {
    QuitWithText(kTextNoSystemVersion);
    return;
  }
  isFirstWindows95 = false;
  // Step 8: the panels lie on one another beside the button column, which
  // alone shows.
  for (TPanel* panel : {MeasurePanel, Panel1, ProgramSettingsPanel}) panel->SetLeft(BoardsPanel->Left());
  for (TPanel* panel : {FileSettingsPanel, Panel1}) panel->SetTop(BoardsPanel->Top());
  for (TPanel* panel : {BoardsPanel, MeasurePanel, Panel1, ProgramSettingsPanel, FileSettingsPanel}) {
    panel->SetVisible(false);
  }
  SetClientWidth(BoardsPanel->Left() + 5);
  // Step 9: the display library.
  display = static_cast<ILUPEXE*>(LoadComponentInterface(&displayLibrary, u"LUPEXE", "ILUPEXE"));
  viewAvailable = display != nullptr;
  if (!viewAvailable) Warning(GetLanguageString(kTextNoDisplayLibrary));
  if (viewAvailable) {
    showForm = new T_ShowForm(nullptr, ShowFormSession());
    // Every block the gathering thread takes asks the live view to repaint.
    liveViewCallback = &T_ShowForm::ShowDataCallback;
  }
  // Step 10: the settings object.
  QorDllInterfaceKey settingsKey("QorSimpleConfig", reinterpret_cast<void**>(&config));
  if (libraryLoader->GetLibraryInterface(&settingsKey) != 0 || config == nullptr) {
    config = nullptr;
    Application->MessageBox(kSettingsLibraryMissing, "Error", MB_OK | MB_ICONERROR);
    SetVisible(false);
    quitRequested = true;
    services_.terminate();
    return;
  }
  // Step 11: the command line.
  if (!services_.commandLine.empty() && !ParseCommandLine(services_.commandLine)) {
    quitRequested = true;
    // A script tells a refused command line from a recording that ended.
    services_.postQuit(kExitRefused);
    return;
  }
  // Step 12: the attention line, the About and additional-mode windows.
  attentionBox = std::make_unique<T_AttentionBox>(AttentionEdit, Timer1);
  boardStateDisplay = std::make_unique<BoardStateDisplay>(LabelStart, ErrorLabel, StartButton, StopButton,
                                                          [this](int code) { services_.postQuit(code); });
  boardStateDisplay->SetAutoMode(autoMode);
  aboutForm = new T_AboutForm(this, services_.opener);
  std::snprintf(infoFile->application, sizeof infoFile->application, "Strommel NX [%s]",
                aboutForm->VersionText().c_str());
  additionalModeWindow = new T_AdditionalModeWindow(this, AdditionalModeWindowSession());
  if (viewAvailable && showForm == nullptr) {
    QuitWithText(kTextNoMemory);
    return;
  }
  // Step 13.
  ResetDigitalLineLooks();
  ShowWindowEnabDis->SetEnabled(viewAvailable);
  gainItems.clear();
  EnumerateDrivers(&T_MainForm::AddDriverIfCapable);
  // Step 14.
  for (std::int32_t& gain : channelGains) gain = 1;
  SetInterfaceColorClick(nullptr);
  SetAxisParamsClick(nullptr);
  // Step 15.
  TimeLabelVar->SetCaption("---------------------------");
  CurTimeLabelVar->SetCaption("0");
  SizeLabelVar->SetCaption("0");
  CutModeEdit->SetText("1");
  cellWidth = cellHeight = (Panel1->ClientWidth() - 10) / 8;
  glyphWidth = glyphHeight = cellWidth - 4;
  // Step 16.
  SetBoardState(kStateWaiting);
  const int loaded = LoadConfig();
  // Step 17.
  if (DriverBox->Items()->Count() == 0) {
    DebugPrint(__LINE__, "Drivers not founded!!!!");
    ConsoleLog("Drivers not founded!!!!");
    QuitWithText(kTextNoDriver);
    return;
  }
  // Step 18.
  if (DriverBox->ItemIndex() < 0) {
    if (autoMode) return;
    DebugPrint(__LINE__, "Driver set to ZERO!!!");
    DriverBox->SetItemIndex(0);
    DriverBoxChange(nullptr);
    BoardSettingEnabDis->SetDown(true);
    SetWindowVisible(BoardSettingEnabDis);
  }
  // Step 19.
  DebugPrint(__LINE__, "Driver founded = \"%s\"", DriverBox->Text().c_str());
  ConsoleLog("Driver founded = \"%s\"", DriverBox->Text().c_str());
  // Step 20.
  if (loaded == 1) {
    ReloadColorAndState();
  } else {
    SetShowStandartButtonClick(nullptr);
  }
  // Step 21.
  if (averagingWanted) {
    const bool was = IsUsageAverageCheck->Checked();
    IsUsageAverageCheck->SetChecked(IsUsageAverageCheck->Enabled());
    if (was == IsUsageAverageCheck->Checked()) IsUsageAverageCheckClick(IsUsageAverageCheck);
  }
  // Step 22.
  CheckParameters();
  ApplyInterfaceTexts();
  attentionBox->Start(150);
  // A board that did not connect keeps its reason on the line.
  if (!KeepsConnectionReason()) attentionBox->SetText(nullptr);
  AttentionEdit->SetCaption("");
  // Step 23: the track bars show no selection range.
  for (TTrackBar* bar : {FreqBar, PacketFreqBar, StopAfterBar, CutModeBar}) {
    bar->SetSelStart(0);
    bar->SetSelEnd(0);
  }
  // Step 24.
  secondTimer = SetTimer(nullptr, 0, 1000, &SecondTimerProc);
  CurrentFileWrite->SetCaption("------------------------------");
  // Step 25.
  GroupBox6->SetBounds(4, FreqBar->Top() + FreqBar->Height() + 2, GroupBox8->Width() - 8, GroupBox6->Height());
  CutModeClosePanel->SetBounds(4, CutModeBar->Top(), CutGroupBox->Width() - 8, CutModeClosePanel->Height());
  // Step 26.
  if (viewAvailable) {
    DebugPrint(__LINE__, "Lupex load ok");
    LupexPointerCursor cursor = RecorderPointerCursor();
    static_assert(sizeof cursor == sizeof viewStyleBlock);
    std::memcpy(viewStyleBlock, &cursor, sizeof viewStyleBlock);
    display->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  } else {
    DebugPrint(__LINE__, "Lupex not loaded");
  }
  // Step 27.
  ApplyAdditionalModeConfig();
  DebugPrint(__LINE__, "Constructor ended");
}

T_MainForm::~T_MainForm() {
  DebugPrint(__LINE__, "Destructor");
  if (stopTimer != 0) KillTimer(nullptr, stopTimer);
  stopTimer = 0;
  if (secondTimer != 0) KillTimer(nullptr, secondTimer);
  secondTimer = 0;
  if (timerOwner == this) timerOwner = nullptr;
  // The gathering thread ends before the recording is closed: it may still be
  // writing.
  EndGatheringThread();
  if (writer) {
    // A last write or description that fails at the end is logged too.
    const CloseOutcome outcome = writer->CloseFiles();
    if (!outcome.Ok()) {
      const std::string text = CloseOutcomeText(outcome);
      DebugPrint(__LINE__, "Attention: %s", text.c_str());
      ConsoleLog("Attention: %s", text.c_str());
      if (autoMode) services_.postQuit(kExitFailure);
    }
  }
  attentionBox.reset();
  if (!quitRequested && constructed_) WriteConfig();
  if (ProcessConsoleLog().IsOpen()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ConsoleLog("Program exit at %02d:%02d:%02d %02d.%02d.%04d", local.tm_hour, local.tm_min, local.tm_sec,
               local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    ProcessConsoleLog().Close();
  }
  for (TMenuItem* item : gainItems) delete item;
  gainItems.clear();
  if (display != nullptr) display->Release();
  display = nullptr;
  delete showForm;
  showForm = nullptr;
  if (libraryLoader) libraryLoader->FreeAll();
  config = nullptr;
  for (TSpeedButton* button : channelButtons) delete button;
  channelButtons.clear();
  channelGlyphs.clear();
  DebugPrint(__LINE__, "Debug stop...");
  ProcessDebugLog().file.Close();
  writer.reset();
  libraryLoader.reset();
  if (board) {
    if (board->attached && board->running) {
      board->running = false;
      if (board->device != nullptr) board->device->Stop();
    }
    board->device = nullptr;
    board->attached = false;
    board.reset();
  }
  if (driver) {
    if (driver->device != nullptr) driver->device->Stop();
    driver->device = nullptr;
    driver.reset();
  }
  infoFile.reset();
  diskTest.reset();
}

void T_MainForm::EndGatheringThread() {
  if (!gatheringThread) return;
  // The board is stopped first, as the Stop button does, so that a thread
  // waiting for a block (or for an external start) wakes.
  if (board) board->StopDevice();
  gatheringThread->stopRequested = true;
  gatheringThread->startEvent.Set();
  gatheringThread->Shutdown();
  gatheringThread.reset();
}

void T_MainForm::QuitWithText(int text) {
  Warning(GetLanguageString(text));
  services_.postQuit(autoMode ? kExitFailure : 0);
  quitRequested = true;
}

void T_MainForm::Warning(const std::string& text) { Application->MessageBox(text, "Error", MB_OK | MB_ICONWARNING); }

void T_MainForm::SetBoardState(int state) {
  boardState = state;
  if (boardStateDisplay) boardStateDisplay->Set(state);
}

void T_MainForm::ExitWithCriticalError(int code) {
  DebugPrint(__LINE__, "Exit witch critical error");
  char text[64];
  std::snprintf(text, sizeof text, "Unrecognize error.\nCode = %d", code);
  Application->MessageBox(text, "Error", MB_OK | MB_ICONWARNING);
  quitRequested = true;
  services_.terminate();
}

bool T_MainForm::PointInControl(TControl* control, POINT screenPoint) {
  if (control == nullptr) return false;
  const POINT p = control->ScreenToClient(screenPoint);
  return p.x >= 0 && p.x <= control->Width() && p.y >= 0 && p.y <= control->Height();
}

void T_MainForm::SetWindowVisible(TObject* Sender) {
  DebugPrint(__LINE__, "SetWindowVisible");
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  if (button == nullptr) return;
  if (button->GroupIndex() == 1) {
    const bool down = button->Down();
    if (down) {
      DebugPrint(__LINE__, "Subwindow - Down");
      SetClientWidth(BoardsPanel->Left() + BoardsPanel->Width() + 5);
    } else {
      DebugPrint(__LINE__, "Subwindow - Up");
      SetClientWidth(BoardsPanel->Left() + 5);
    }
    struct PanelOfTag {
      TPanel* panel;
      int number;
    };
    const PanelOfTag panels[] = {{BoardsPanel, 1}, {Panel1, 3}, {MeasurePanel, 2}, {ProgramSettingsPanel, 4},
                                 {FileSettingsPanel, 5}};
    const INT_PTR tag = button->Tag();
    if (tag < 0 || tag > 4) return;
    DebugPrint(__LINE__, "Subwindow - %d", static_cast<int>(tag));
    for (int i = 0; i < 5; ++i) panels[i].panel->SetVisible(i == tag && down);
    openPanel = down ? panels[tag].number : 0;
  } else if (button->GroupIndex() == 4) {
    if (showForm != nullptr) showForm->SetVisible(button->Down());
  }
}

void T_MainForm::ApplyInterfaceTexts() {
  ApplyTextTable(this, MainWindowTexts());
  ApplyTextTable(this, kColumnTexts);
  ApplyStateTexts(this, board && board->setupDone, board && board->isUsb);
  SelectLanguageButton->SetCaption(languages::CurrentLanguage() == languages::kLanguageEnglish ? "English"
                                                                                               : "Русский");
  // The texts that follow the board and its state, and those of the other
  // windows.
  if (board) ShowBoardInfo();
  if (boardStateDisplay) boardStateDisplay->ShowAgain();
  if (diskSpeedUnknown) HddSpeedLabelVar->SetCaption(GetLanguageString(kTextUnknown));
  const bool english = languages::CurrentLanguage() == languages::kLanguageEnglish;
  MaxFreqLabel->SetCaption(english ? "Rate, Hz:" : "Частота, Гц:");
  if (rateUnknown) {
    ToChannelFreq->SetText(GetLanguageString(kTextUnknown));
    RealFreqEdit->SetText(GetLanguageString(kTextUnknown));
  }
  if (showForm != nullptr) showForm->Localize();
  if (additionalModeWindow != nullptr) additionalModeWindow->Localize();
}

void T_MainForm::LanguageClick(TObject* Sender) {
  ChooseLanguage(Sender == Russian1, Russian1, English1);
  ApplyInterfaceTexts();
  if (!DriverBox->Text().empty()) SetCaption(MainWindowCaption(DriverBox->Text()));
}

// The command line: "/c <file>" or "/C <file>" selects the unattended mode.
bool T_MainForm::ParseCommandLine(const std::string& commandLine) {
  if (commandLine.rfind("/c ", 0) != 0 && commandLine.rfind("/C ", 0) != 0) {
    Application->MessageBox(GetLanguageString(kTextUsage), GetLanguageString(kTextUsageCaption), MB_OK);
    quitRequested = true;
    return false;
  }
  if (!LoadAutoSettings(commandLine.substr(3))) {
    quitRequested = true;
    return false;
  }
  autoMode = true;
  return true;
}

}  // namespace strommel
