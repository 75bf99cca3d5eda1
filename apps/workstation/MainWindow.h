// The workstation's main window: it creates every other object of the program
// in a fixed order, holds the shared state, and releases it all in its close
// handler.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/workstation/AcquisitionThread.h"
#include "apps/workstation/Configuration.h"
#include "apps/workstation/DisplayLibraries.h"
#include "apps/workstation/LanguageTable.h"
#include "apps/workstation/SettingsWindow.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorInfoFile.h"

namespace vandrel {

class TDebugWindowForm;
class TParamForm;
class TFormMarkersWindow;
class TAboutWindow;
class TOpenDataWindowForm;
class TFormGains;

// Posted by the acquisition thread after each block.
inline constexpr UINT WM_ACQUISITION_DATA_READY = 1124;
inline constexpr UINT_PTR kHotPlugTimerId = 2;
inline constexpr UINT_PTR kLampTimerId = 3;

// The program-wide caption of the main window's message boxes.
extern std::string MessageBoxCaption;

// What the main window is given by the program (tests give fakes).
struct MainWindowServices {
  // The device drivers (the loader that the main window calls DriverClient).
  std::unique_ptr<QorDriverAccess> drivers;
};

// Records a number of running ints each; the main window's numeric entries.
struct NumericEntryLimit {
  int minimum = 0;
  int maximum = 0;
  int value = 0;
  int id = 0;
  TEdit* edit = nullptr;
};

struct AveragingWeights {
  int count = 1;
  double newWeight = 1.0;
  double oldWeight = 0.0;
  bool SetCount(int n) {
    if (n < 1) return false;
    count = n;
    newWeight = 1.0 / n;
    oldWeight = 1.0 - 1.0 / n;
    return true;
  }
};

class TMainWindowForm : public TForm, public SettingsHost {
 public:
  TMainWindowForm(TComponent* AOwner, MainWindowServices services);
  ~TMainWindowForm() override;

  // Why the construction ended early; empty when it ran to the end.
  std::string abortReason;
  bool Aborted() const { return !abortReason.empty(); }

  // ----- controls -----
  TToolBar* ToolBar1;
  TPanel* Setup;
  TSpeedButton* ButtonSetup;
  TSpeedButton* ButtonArrange;
  TGroupBox* GroupBoxSize;
  TTrackBar* TrackBarSize;
  TComboBox* ComboBoxSize;
  TGroupBox* GroupBoxFreq;
  TTrackBar* TrackBarFreq;
  TComboBox* ComboBoxFreq;
  TGroupBox* GroupBoxCh;
  TSpeedButton* spbChannels;
  TGroupBox* GroupBoxFFT;
  TComboBox* ComboBoxView;
  TGroupBox* GroupBoxGain;
  TSpeedButton* SpeedButtonGains;
  TGroupBox* GroupBoxStart;
  TBitBtn* ButtonRun;
  TSpeedButton* SpdBtnSingle;
  TShape* LampReadyShape;
  TToolBar* ToolBar3;
  TSpeedButton* ToolButtonAbout;
  TSpeedButton* ToolButton8;
  TSpeedButton* TBChanType;
  TSpeedButton* TBSavePic2Clpbrd;
  TSpeedButton* TBSavePic2File;
  TSpeedButton* SpdBtnSyncFront;
  TSpeedButton* SpdBtnSyncDecl;
  TSpeedButton* SpdBtnSetLvl;
  TSpeedButton* TBSoftSyncMode;
  TSpeedButton* TBSoftSyncSnc;
  TSpeedButton* SpeedButtonFFT;
  TSpeedButton* SpdBtnDrag;
  TSpeedButton* SpdBtnDragAll;
  TSpeedButton* SpeedButton5;
  TSpeedButton* SpdBtnZero;
  TSpeedButton* SpeedButton1;
  TSpeedButton* SpdBtnHiQuol;
  TSpeedButton* TBFader;
  TSpeedButton* ToolButtonCursorOnOff;
  TStatusBar* StatusBar1;
  TPopupMenu* PopupMenu1;
  TPopupMenu* PopupMenu2;
  TPopupMenu* PopupMenu3;
  TPopupMenu* PopupMenu4;
  TImageList* ImageList1;
  TSaveDialog* SaveDialog2;
  TOpenDialog* OpenDialog1;

  // ----- windows -----
  TSettingsWindowForm* SettingsWindow = nullptr;
  TParamForm* ParamWindow = nullptr;
  TDebugWindowForm* DebugWindow = nullptr;
  TOpenDataWindowForm* OpenDataWindow = nullptr;
  TFormMarkersWindow* FormMarkersWindow = nullptr;
  TFormGains* GainsWindow = nullptr;
  TAboutWindow* AboutWindow = nullptr;

  // ----- shared objects -----
  std::unique_ptr<QorDriverAccess> DriverClient;
  QorDllClient LibraryClient;
  DisplayLibraries Libraries;  // DisplayHandle, Display1Handle, SpectrumHandle and their objects
  IQorSimpleConfig* Config = nullptr;
  std::unique_ptr<QorInfoFile> InfoFile;
  QorBufferTypeS16 SampleBuffer{32};
  QorBufferTypeS16 SpectrumInput{32};
  QorBufferTypeS16 SpectrumWork{32};
  QorBufferTypeFloat SpectrumOutput{32};
  QorBufferTypeFloat SpectrumAverage{32};
  QorBufferTypeFloat SpectrumWindow{32};
  AveragingWeights SpectrumAveraging;
  // The acquisition thread and its start signal; it outlives the window (EndAcquisitionThreads).
  std::shared_ptr<AcquisitionThread> Acquisition;
  HANDLE InstanceMutex = nullptr;
  HANDLE MappingHandle = nullptr;
  std::u16string ConfigPath;
  std::string VersionText;
  std::string TitleText;
  LupexAppearance Appearance{};
  std::atomic<std::uint32_t> Running{0};
  std::uint8_t DataValid = 0;
  UINT_PTR HotPlugTimer = 0;
  UINT_PTR LampTimer = 0;
  int CellsX = 10, CellsY = 8, ZoomPercent = 50, FontSize = 10, SpectrumFloorDb = -120;
  std::array<int, 3> TimerValue{20, 20, 20};
  float UserFrequency = 1000.0f;
  int Threshold = 0, Prehistory = 0, FftAveraging = 1;
  int MinTrackWidth = 0, MinTrackHeight = 0;
  RECT NormalBounds{};
  std::array<NumericEntryLimit, 5> NumericEntryLimits{};
  std::array<std::int32_t, kMaxChannels> Delta{}, Input{}, Resist{};
  std::array<std::int32_t, kMaxChannels> EnabledSingle{}, EnabledDouble{}, EnabledQuadro{};
  std::array<std::int32_t, kMaxChannels> ChannelGains{};
  std::array<double, kMaxChannels> ChannelOffsets{}, ChannelLevels{};
  double InputRange = 1.0, YFullScale = 1.0;
  // Length of the current data block (samples in SampleBuffer that are valid).
  std::uint32_t BlockLength = 0;

  // Names of the close steps in the order they ran (for tests and the debug log).
  std::vector<int> closeSteps;

  // ----- operations -----
  std::uint32_t ProbeDriver(const std::string& name);
  // Writes the configuration to `path` (null: ConfigPath); 0 on success.
  std::uint32_t WriteConfiguration(const char16_t* path = nullptr);
  std::uint32_t ReadConfiguration(const char16_t* path = nullptr);
  void OnGetMinMaxInfo(TMessage& Message);
  void CheckHotPlug(TMessage& Message);
  void OnDataReady(TMessage& Message);
  void Dispatch(TMessage& Message);
  void Resizing(TWindowState State);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void FormPaint(TObject* Sender);
  void ButtonSetupClick(TObject* Sender);
  void ButtonRunClick(TObject* Sender);
  void ComboBoxDeviceChange(TObject* Sender);
  void ConnectDevice(TObject* Sender);
  void RadioLanguage(TObject* Sender);
  void UpdateSaveOptionsFromSettings(bool saveAsReady);
  // Main-window hooks of later work (device road, acquisition, configuration...); each one runs
  // when it is set.
  std::function<void(TMainWindowForm*)> onDeviceChange, onConnect, onRunStop, onDataReady, onHotPlugTimer,
      onLanguage;

  // ----- device road, acquisition and block processing (MainWindowDevice.cpp) -----

  // ----- drawing, info view, spectrum and recordings (MainWindowPaint.cpp) -----

  // ----- acquisition parameter controls and capabilities (MainWindowControls.cpp) -----

  // ----- markers, mouse, view options and tool bar (MainWindowMarkers.cpp) -----

  // ----- window arrangement and configuration file (MainWindowConfig.cpp) -----
  // Dialogs of "Save Cfg" and "Restore Cfg".
  TSaveDialog* ConfigSaveDialog = nullptr;
  TOpenDialog* ConfigOpenDialog = nullptr;
  // Stay-on-top flags by the satellite windows' tags: 0 settings, 1 markers, 2 parameters.
  std::array<bool, 3> StayOnTop{};
  TForm* PopupWindow = nullptr;  // the satellite window the pop-up menu opened over
  std::uint8_t CalculateParameters = 1;  // the info view is on ("Calculate")
  // The last configuration read; keys the window holds no state of are written back from it.
  WorkstationConfiguration StoredConfiguration;
  void ConnectConfigurationParts();
  WorkstationConfiguration CurrentConfiguration();
  ConfigurationLimits CurrentLimits() const;
  void ApplyConfiguration(const WorkstationConfiguration& values);
  void BitBtnSaveCfgClick(TObject* Sender);
  void BitBtnLoadCfgClick(TObject* Sender);
  void ArrangeWindows();
  void ShowAndArrangeWindows(TObject* Sender);
  void PopupMenu1Popup(TObject* Sender);
  void Satyontop1Click(TObject* Sender);
  void Hide1Click(TObject* Sender);
  void Arrange1Click(TObject* Sender);
  void GridUpDownClick(TObject* Sender, TUDBtnType Button);
  void ApplyYScale();
  void CheckBoxIVCalcClick(TObject* Sender);
  void BitBtnShowExtraClick(TObject* Sender);
  void RadioGroupShowAtClick(TObject* Sender);
  void ParamColumnsChange(TObject* Sender);
  void tbsAboutClick(TObject* Sender);
  void ToolButtonCursorOnOffClick(TObject* Sender);

  // ----- interface language (MainWindowLanguage.cpp) -----
  // The designed English texts of the table's rows that name none of their own.
  std::map<std::string, std::string> DesignedTexts;
  TComponent* LanguageTarget(const LanguageRow& row) const;
  void RememberDesignedTexts();
  // One column of the language table onto the windows (0 English, 1 Russian).
  void ApplyLanguageColumn(int language);

 private:
  void BuildControls();
  void BuildToolBar3();
  void BuildMenus();
  void ConnectEvents();
  bool CreateWindows();
  bool SingleInstance();
  void ReadVersion();
  void Abort(const std::string& reason, const std::string& text);
  void StatusPanels();
  bool closed_ = false;
  bool constructing_ = true;
};

class TFormVerSlider;
class THorSliderForm;
class TFormHotPlug;

// Ends every acquisition thread that main windows made (the process is about to end).
void EndAcquisitionThreads();

// The program's form variables (set by the entry point; the main window sets its own).
extern TMainWindowForm* MainWindowForm;
extern TFormVerSlider* FormVerSlider;
extern THorSliderForm* HorSliderForm;
extern TFormHotPlug* FormHotPlug;

}  // namespace vandrel
