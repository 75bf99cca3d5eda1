// The recorder's one window, T_MainForm: the button column with the five
// settings panels beside it, the status group and the attention line. It owns
// every other object of the program: the driver and board records, the
// gathering thread and the writer, the settings object, the display library,
// the About and additional-mode windows and the live view.
//
// It gets its services through the constructor: main.cpp passes the installed
// drivers and the real system, tests pass simulated boards in a scratch
// registry and their own quit and terminate recorders.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/recorder/forms/AboutForm.h"
#include "apps/recorder/logic/AdditionalModeCheck.h"
#include "apps/recorder/logic/AdditionalModeSettings.h"
#include "apps/recorder/forms/AdditionalModeWindow.h"
#include "apps/recorder/forms/AttentionBox.h"
#include "apps/recorder/logic/AutoSettings.h"
#include "apps/recorder/logic/Board.h"
#include "apps/recorder/forms/BoardState.h"
#include "apps/recorder/logic/DiskCheck.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/RecorderConfig.h"
#include "apps/recorder/forms/ShowForm.h"
#include "apps/recorder/logic/StartSettings.h"
#include "apps/recorder/logic/StopLimits.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorDriverAccess.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorInfoFile.h"

class IQorSimpleConfig;
class ILUPEXE;

namespace strommel {

// Exit statuses of a run with a command line: the recording ended by its
// limit or by a close request (0), the command line or the unattended
// settings refused (1), any other failure (2).
inline constexpr int kExitRefused = 1;
inline constexpr int kExitFailure = 2;

// What the window is given.
struct RecorderServices {
  // Loaders of the board drivers: the listing asks each driver through a
  // loader of its own, the driver record keeps one for the chosen driver.
  QorDriverAccessFactory drivers;
  // The program's arguments joined by single spaces (empty: none).
  std::string commandLine;
  // The per-user application-data folder; none: the settings file lies in
  // the working folder.
  std::optional<std::string> appData;
  // The per-user state folder that holds the unattended mode's logs; none:
  // the system's ($XDG_STATE_HOME, else ~/.local/state).
  std::optional<std::string> stateFolder;
  // The system's name and version; none when it cannot be asked.
  std::function<std::optional<std::string>()> systemVersion;
  // Opens the About box's links (empty: the desktop's handler).
  DocumentOpener opener;
  // Ends the message loop with an exit code once the waiting messages are
  // handled (the window system's quit message).
  std::function<void(int)> postQuit;
  // Ends the application at once.
  std::function<void()> terminate;
  // The user's documents folder, where data files go when no folder is
  // known (empty: the desktop's one).
  std::function<std::string()> documentsFolder;
};

// The system version as uname gives it ("Linux 6.1.0-13-amd64"); none when
// uname fails.
std::optional<std::string> UnameSystemVersion();

// The folder of the unattended mode's logs: <state>/JSC Kelmar-Osten; empty
// when there is no state folder.
std::string RecorderLogFolder(const std::optional<std::string>& stateFolder);

class T_MainForm : public TForm {
 public:
  T_MainForm(TComponent* AOwner, RecorderServices services);
  ~T_MainForm() override;

  // The button column.
  TSpeedButton *BoardSettingEnabDis, *MeasuringSettingEnabDis, *ShannelSettingEnabDis, *FileSettingsEnabDis,
      *ProgramSettingEnabDis, *ShowWindowEnabDis;
  TGroupBox* StatusGroupBox;
  TLabel *LabelStart, *ErrorLabel;
  TSpeedButton *StartButton, *StopButton;
  TGroupBox* StartLabelBox;
  TLabel *FrequencyLabel, *FrequencyLabelVar, *SizeLabel, *SizeLabelVar, *TimeLabel, *TimeLabelVar, *CurTimeLabel,
      *CurTimeLabelVar, *HddSpeedLabel, *HddSpeedLabelVar;
  TGroupBox* CurrentFileWriteBox;
  TLabel* CurrentFileWrite;
  TLabel* LanguageInterfaceLabel;
  TSpeedButton* SelectLanguageButton;
  TLabel* AttentionEdit;
  TProgressBar* ProgressBarSave;
  TTimer* Timer1;
  TStatusBar* StatusBar1;

  // The board panel.
  TPanel* BoardsPanel;
  TGroupBox *BoardsParameterBox, *DriverGroupBox, *BaseAddressBox;
  TComboBox *DriverBox, *BaseBox;
  TLabel* FullDriverName;
  TEdit* FullDriverNameBox;
  TLabel *lblLibFile, *lblLibVersion, *lblCoreLibFile, *lblCoreLibVersion, *lblSerialNumber;
  TLabel *edLibFile, *edLibVersion, *edCoreLibFile, *edCoreLibVersion, *edSerialNumber;
  TLabel *ChannelCountL, *ChannelNumberEdit, *MaxFreqLabel, *MaxFreqNumberEdit;

  // The measuring panel.
  TPanel* MeasurePanel;
  TGroupBox *GroupBox2, *GroupBox8, *GroupBox6;
  TComboBox* FreqBox;
  TSpeedButton* AddFreqButton;
  TTrackBar *FreqBar, *PacketFreqBar;
  TLabel *PacketModeDisable, *Label3, *RealFreqLabel, *Label5;
  TEdit *PacketFreqBox, *RealFreqEdit, *ToChannelFreq;
  TGroupBox* CutGroupBox;
  TCheckBox *CutModeCheckBox, *AutoCutModeCheck;
  TTrackBar* CutModeBar;
  TEdit* CutModeEdit;
  TPanel* CutModeClosePanel;
  TLabel* Label6;
  TEdit* RealCutFreqEdit;
  TGroupBox* ModeBox;
  TCheckBox *DiffModeCheck, *ExternalStartCheck, *PacketModeCheck, *ExternalFreqModeCheck;

  // The channel panel.
  TPanel* Panel1;
  TSpeedButton* ExtendedChannelButton;
  TBevel* Bevel7;
  TGroupBox* MassChannelSettings;
  TLabel *MassChannelCount, *MassChannelCountVar, *Label4;
  TListBox* ChannelListBox;
  TButton *ActivateChannelButton, *DeactivateChannelButton, *SetChannelColorButton;
  TComboBox* SetChannelGainButton;
  TShape* ChannelColorImage;
  TPopupMenu *ColorPopupMenu, *SelectAllMenu;
  TMenuItem *SetColorButton, *SetPowerButton, *SelectAll1, *Invertselection1;
  TColorDialog* ColorDialog1;

  // The program settings panel.
  TPanel* ProgramSettingsPanel;
  TGroupBox *SettingsBox, *InterfaceGroupBox, *GroupBox12;
  TCheckBox *SetMainFormTopCheck, *ShowSettingsBox, *HDDSpeedTestCheck;
  TSpeedButton *SetInterfaceColor, *SetAxisParams, *SetFontParam;
  TPanel *SetInterfaceColorBox, *SetAxisParamsBox, *SetFontParamBox;
  TButton *SetShowStandartButton, *SetShowForPrint, *btnFontSelect, *SetWindowButton;
  TEdit *AxisXEdit, *AxisYEdit;
  TSpeedButton *AxisXButton, *AxisYButton;
  TPopupMenu *AxisXMenu, *AxisYMenu, *LanguageMenu;
  TMenuItem *Samples1, *Microsecond1, *Milisecond1, *Second1, *Minute1, *Hour1;
  TMenuItem *Volts1, *Millivolts1, *MicroVolt1, *ADCCodes1, *Auto1;
  TMenuItem *Russian1, *English1;
  TLabel* Label7;
  TFontDialog* FontDialog1;

  // The file panel.
  TPanel* FileSettingsPanel;
  TGroupBox* FileNameBox;
  TEdit* FileNameEdit;
  TSpeedButton *ButtonSetFileName, *ManualButton, *TimeButton, *SizeButton;
  TGroupBox* StopAfterBox;
  TTrackBar* StopAfterBar;
  TEdit* StopAfterEdit;
  TRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
  TLabel *Label1, *Label2;
  TGroupBox* DiskInformation;
  TLabel *FreeDiskSpace, *FreeDiskSpaceVar, *TypeFileSystem, *TypeFileSystemVar;
  TCheckBox *IsUseDigitalPortCheck, *IsUsageAverageCheck, *chkUseAutoStartOnRun;
  TButton* AdditionalFileMode;
  TSpeedButton* btnAutoStart;

  // The main menu.
  TMainMenu* MainMenu1;
  TMenuItem *View1, *BoardSettingMenu, *MeasuringSettingMenu, *ShannelSettingMenu, *FileSettingsMenu,
      *ProgramSettingMenu, *ShowWindowMenu, *Help1, *Help2, *About1;
  // The hidden menu of the panel hot keys.
  TPopupMenu* HotKeyMenu;
  TMenuItem *Board, *Measuresettings, *Filesettings, *channelsettings, *interfacesettings, *showsignal;

  // Start-up and shut-down.
  void SetWindowVisible(TObject* Sender);
  static bool PointInControl(TControl* control, POINT screenPoint);
  void ExitWithCriticalError(int code);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // The recorder's message handler, in front of the window procedure: the
  // gathering thread's end message and the minimise command.
  void RecorderWindowProc(TMessage& Message);
  // The gathering thread's end message, by the thread's exit code.
  void RecorderThreadEnded();

  // Recording: start, stop, the stop timer and the one-second timer. The
  // unattended mode starts a recording through StartButtonClick(nullptr).
  void StartButtonClick(TObject* Sender);
  void StopButtonClick(TObject* Sender);
  void StopTimerProc();
  void BoardTimerProc();
  // The file panel.
  void ManualButtonClick(TObject* Sender);
  void SizeButtonClick(TObject* Sender);
  void StopAfterEditChange(TObject* Sender);
  void StopAfterBarChange(TObject* Sender);
  // The limits of a recording of the listed channels at `frequency`; false
  // (with text 126 on the attention line) when the stop value is not usable.
  bool ComputeStopLimits(const RecordedChannelList& channels, float frequency, StopLimits& limits);
  void ShowRecordedSize(std::int64_t bytes);
  void SetSettingsEditable(bool editable);
  void MakeNextFileName();
  void ButtonSetFileNameClick(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FileNameEditChange(TObject* Sender);
  void HDDSpeedTestCheckClick(TObject* Sender);
  // The additional mode: the check before a recording, the window's button.
  bool CheckAdditionalMode();

  // Driver list and board choice.
  static void AddDriverIfCapable(const std::string& name, T_MainForm* form);
  void EnumerateDrivers(void (*callback)(const std::string& name, T_MainForm* form));
  void DriverBoxChange(TObject* Sender);
  void BaseBoxChange(TObject* Sender);
  // Whether the attention line holds the reason a board did not connect.
  bool ShowsConnectionReason() const;
  // The reason is kept on the line while the board is not connected.
  bool KeepsConnectionReason() const;
  void ShowBoardInfo();
  void DisableBoardControls();
  void EnableBoardControls();
  bool SelectDeviceFromConfig(const std::string& driverName, std::uint32_t boardNumber, double frequency);
  void RecalcChannelCount(int count);

  // The measuring panel.
  void FreqBoxChange(TObject* Sender);
  void FreqBarChange(TObject* Sender);
  void AddFreqButtonClick(TObject* Sender);
  void CutModeCheckBoxClick(TObject* Sender);
  void CutModeBarChange(TObject* Sender);
  void CutModeEditKeyPress(TObject* Sender, WCHAR& Key);
  void AutoCutModeCheckClick(TObject* Sender);
  void PacketModeCheckClick(TObject* Sender);
  void PacketFreqBarChange(TObject* Sender);
  void PacketFreqBoxChange(TObject* Sender);
  void PacketModeDisableClick(TObject* Sender);
  void ExternalFreqModeCheckClick(TObject* Sender);
  void ExternalStartCheckClick(TObject* Sender);
  void DiffModeCheckClick(TObject* Sender);
  void IsUsageAverageCheckClick(TObject* Sender);
  void IsUseDigitalPortCheckClick(TObject* Sender);

  // The channel panel.
  void SetChannelButtonCount(int count);
  void DrawChannelGlyph(TBitmap* glyph, TColor colour, const std::string& text);
  void ReloadColorAndState();
  void SyncChannelButtons();
  void CompactActiveColors();
  void ChannelButtonClick(TObject* Sender);
  void ColorPopupMenuPopup(TObject* Sender);
  void SetColorButtonClick(TObject* Sender);
  void SetPowerButtonClick(TObject* Sender);
  void ExtendedChannelButtonClick(TObject* Sender);
  void ChannelListBoxClick(TObject* Sender);
  void SelectAll1Click(TObject* Sender);
  void Invertselection1Click(TObject* Sender);
  void ActivateChannelButtonClick(TObject* Sender);
  void SetChannelGainButtonChange(TObject* Sender);
  void SetChannelColorButtonClick(TObject* Sender);
  // The gain items of the colour menu, one per gain of the board.
  void RebuildGainMenu();

  // The parameter check.
  void ParamsIsChange();
  void CheckParameters();

  // Steps that the recording, settings, view and unattended parts fill.
  int LoadConfig();
  void WriteConfig();
  bool ParseCommandLine(const std::string& commandLine);
  bool LoadAutoSettings(const std::string& path);
  // The unattended mode's LoadConfig: driver, board, rate, channels, cut
  // value and stop condition from the unattended record; 1 when applied, 0
  // when the board could not be chosen.
  int LoadAutoConfig();
  void ApplyInterfaceTexts();
  void SetShowStandartButtonClick(TObject* Sender);
  void SetInterfaceColorClick(TObject* Sender);
  void SetAxisParamsClick(TObject* Sender);
  void SetFontParamClick(TObject* Sender);
  void ADCCodes1Click(TObject* Sender);
  void btnFontSelectClick(TObject* Sender);
  void SetShowForPrintClick(TObject* Sender);
  void SetMainFormTopCheckClick(TObject* Sender);
  void SetWindowButtonClick(TObject* Sender);
  void Help2Click(TObject* Sender);
  // A panel command: the button turned over and its panel shown or hidden;
  // nothing while the button is disabled.
  void TogglePanel(TSpeedButton* button);
  void ResetDigitalLineLooks();
  void TimeButtonClick(TObject* Sender);
  void Samples1Click(TObject* Sender);
  void PreviewStopTime();
  void AxisXEditKeyDown();
  void ApplyAdditionalModeConfig();
  // The additional-mode window's button: the window shown modally, then the
  // button's colour and the X axis's time units follow the mode.
  void AdditionalFileModeClick(TObject* Sender);
  // What the additional-mode window reads and writes of this window.
  AdditionalModeSession AdditionalModeWindowSession();
  // What the live view reads of this window.
  ShowSession ShowFormSession();
  LevelScale BoardLevelScale() const;
  void About1Click(TObject* Sender);
  void LanguageClick(TObject* Sender);

  // The window's state.
  std::string configPath;
  bool autoMode = false;
  S_AutoSettings autoSettings;
  bool quitRequested = false;
  bool firstActivation = true;
  int openPanel = 0;
  bool isFirstWindows95 = false;
  ComponentLibraryHandle displayLibrary;
  ILUPEXE* display = nullptr;
  bool viewAvailable = false;
  T_ShowForm* showForm = nullptr;
  T_AdditionalModeWindow* additionalModeWindow = nullptr;
  T_AboutForm* aboutForm = nullptr;
  std::unique_ptr<T_AttentionBox> attentionBox;
  std::unique_ptr<BoardStateDisplay> boardStateDisplay;
  std::unique_ptr<T_Driver> driver;
  std::unique_ptr<T_Board> board;
  std::unique_ptr<QorDllClient> libraryLoader;
  IQorSimpleConfig* config = nullptr;
  std::unique_ptr<T_Data> gatheringThread;
  std::unique_ptr<T_MySwapClass> writer;
  std::unique_ptr<C_VKHDDTest> diskTest;
  std::unique_ptr<QorInfoFile> infoFile;
  UINT_PTR secondTimer = 0;
  UINT_PTR stopTimer = 0;
  std::string versionText;
  std::uint32_t viewStyleBlock[5] = {};
  int boardState = 0;
  std::uint32_t threadEndedMessage = WM_RECORDER_THREAD_ENDED;
  TWndMethod savedWindowProc;
  bool cycleStart = false;
  bool autoStartOnRun = false;
  bool averagingWanted = false;
  // The view's font and the live view's settings the file keeps.
  std::string axisFontName;
  std::int32_t axisFontSize = 0;
  S_AdditionalModeSettings additionalMode;
  // The additional mode as the settings file gave it.
  S_AdditionalModeConfig additionalConfig;

  // Recording state.
  std::string currentFileName;
  int fileNumber = 0;
  bool fileNumberAdvanced = false;
  bool fileNameFromAutoSettings = false;
  bool stopByTimer = false;
  bool recordingActive = false;
  bool restartPending = false;
  bool stoppedByUser = false;
  bool closing = false;
  bool boardReady = false;
  // The rate fields show the unknown text (no channel recorded).
  bool rateUnknown = false;
  SYSTEMTIME startTime{};
  SYSTEMTIME stopTime{};
  // When the file was created, on the monotonic clock (the elapsed time).
  std::chrono::steady_clock::time_point startTicks{};
  std::uint64_t timerTicks = 0;
  std::uint64_t tickLimit = 0;
  // The bytes the running recording ends at; 0: no byte limit.
  std::uint64_t recordingSizeLimit = 0;
  // Handed to each recording's gathering thread for the live view.
  GatherViewCallback liveViewCallback = nullptr;
  // The use-digital-lines setting (true only when the board allows it).
  bool useDigitalPort = false;

  // Board choice.
  bool setupOk = false;
  float frequencyStep = 0.0f;
  float viewRanges[6] = {};
  // The factor of the code span in slots 4 and 5 (a typed Y range).
  double viewCodeScale = 1.0;

  // The measuring and channel panels.
  TColor channelColors[32] = {};
  std::int32_t channelGains[32] = {};
  std::int32_t channelActive[32] = {};
  int channelCount = 0;
  TColor activeChannelColors[32] = {};
  std::vector<TSpeedButton*> channelButtons;
  std::vector<std::unique_ptr<TBitmap>> channelGlyphs;
  int cellWidth = 26, cellHeight = 26, glyphWidth = 22, glyphHeight = 22;
  bool channelButtonsBusy = false;
  int colorMenuChannel = -1;
  std::vector<double> userFrequencies;
  bool barUpdating = false;
  bool boxUpdating = false;
  bool useHardwareAverage = false;
  std::vector<TMenuItem*> gainItems;
  // A recording runs: the channel settings are locked.
  bool settingsEditable = true;

  // The disk speed measured for the recording folder (10^6 bytes per second).
  double diskSpeed = 0.0;
  bool diskSpeedUnknown = true;

 private:
  void BuildControls();
  void BuildButtonColumn();
  void BuildBoardPanel();
  void BuildMeasurePanel();
  void BuildChannelPanel();
  void BuildProgramPanel();
  void BuildFilePanel();
  void BuildMenus();
  void ShowOptionBox(TPanel* box);
  void Construct();
  void QuitWithText(int text);
  // Connects the board record to its board number again; the driver's
  // result (QOR_API_DLL_NOTLOADED without a device).
  std::uint32_t ConnectBoard();
  // Refuses a start: the text on the attention line and in the log; the
  // gathering object made for it is ended and deleted.
  void RefuseStart(const std::string& text);
  // The next file name once per recording, shown in FileNameEdit.
  void AdvanceFileName();
  // Ends the current gathering object: shutdown, device forgotten, deleted.
  void DropGatheringThread();
  // The progress figures of the caption and the bar, at a limit reached.
  void ShowFullProgress();
  // Closes the recording file and gives the bytes it holds; a failed final
  // write or description shows text 498 with its reason.
  std::uint64_t CloseRecordingFile();
  std::string DataWriteErrorText(DWORD error) const;
  // What a close that failed met, as the attention line and the logs give it.
  std::string CloseOutcomeText(const CloseOutcome& outcome) const;
  // The disk check with the disk labels.
  bool CheckDisk(const std::string& path, DiskInfo& info);
  // Stops the board and ends the gathering thread, waiting for it.
  void EndGatheringThread();
  // The frequency box as an edit box showing `value`, the bar over the
  // board's range; `barMinimum` is the bar's lowest position.
  void ShowContinuousRate(double value, int barMinimum);
  void Warning(const std::string& text);
  void SetBoardState(int state);
  void SetupFrequencyControls(bool fromBaseBox);
  void ApplyBoardModes(bool fromBaseBox);
  void ShowRateList();
  bool ListMode() const;
  int SelectedChannelCount() const;
  std::uint32_t BoardNumberAt(int index) const;

  // Closes the main window of an unattended run; a failure status asked for
  // before stays the program's.
  void CloseUnattended();

  RecorderServices services_;
  bool constructed_ = false;
  // False when the settings file was refused and stays where it was: the
  // close does not write over it.
  bool savesConfig_ = true;
  // The highest exit status asked for through services_.postQuit.
  int quitStatus_ = 0;
};

}  // namespace strommel
