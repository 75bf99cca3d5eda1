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
#include <utility>
#include <vector>

#include "apps/workstation/logic/AcquisitionSession.h"
#include "apps/workstation/logic/BlockProcessing.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/logic/PlotPainting.h"
#include "apps/workstation/logic/Configuration.h"
#include "apps/workstation/logic/DisplayLibraries.h"
#include "apps/workstation/logic/LanguageTable.h"
#include "apps/workstation/logic/Markers.h"
#include "apps/workstation/forms/SettingsWindow.h"
#include "platform/vcl/Buttons.h"
#include "platform/win32/WinTime.h"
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
class TFormVerSlider;

// Posted by the acquisition thread after each block.
inline constexpr UINT WM_ACQUISITION_DATA_READY = 1124;
// Posted by the paint that ends a single-shot block: the stop comes after the paint.
inline constexpr UINT WM_SINGLE_BLOCK_DONE = 1125;
inline constexpr UINT_PTR kHotPlugTimerId = 2;
inline constexpr UINT_PTR kLampTimerId = 3;

// The program-wide caption of the main window's message boxes.
extern std::string MessageBoxCaption;

// What the main window is given by the program (tests give fakes).
struct MainWindowServices {
  // The device drivers (the loader that the acquisition session keeps).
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

// The acquisition session, made before the window's settings host, which refers to its board.
struct MainWindowSession {
  explicit MainWindowSession(MainWindowServices& services);
  // Where the acquisition thread posts its data-ready message; shared with the thread, which
  // may outlive the window (a message to a window that is gone is dropped).
  std::shared_ptr<std::atomic<HWND>> dataReadyWindow = std::make_shared<std::atomic<HWND>>(nullptr);
  std::unique_ptr<AcquisitionSession> session_;
};

class TMainWindowForm : public TForm, private MainWindowSession, public SettingsHost, private AcquisitionListener {
 public:
  TMainWindowForm(TComponent* AOwner, MainWindowServices services);
  ~TMainWindowForm() override;

  // The acquisition: the drivers, the board, the thread and its flags.
  AcquisitionSession& Session() { return *session_; }
  bool Running() const { return session_->Running(); }
  bool Connected() const { return session_->Connected(); }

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
  TSaveDialog* SaveDialog1;  // Save of a block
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
  QorDllClient LibraryClient;
  DisplayLibraries Libraries;  // DisplayHandle, Display1Handle, SpectrumHandle and their objects
  IQorSimpleConfig* Config = nullptr;
  std::unique_ptr<QorInfoFile> InfoFile;
  // The device and range (volts, at gain 1) of the recording shown, for its saving.
  std::string RecordingDevice;
  double RecordingRange = 1.0;
  QorBufferTypeS16 SampleBuffer{32};
  QorBufferTypeS16 SpectrumInput{32};
  QorBufferTypeS16 SpectrumWork{32};
  QorBufferTypeFloat SpectrumOutput{32};
  QorBufferTypeFloat SpectrumAverage{32};
  QorBufferTypeFloat SpectrumWindow{32};
  AveragingWeights SpectrumAveraging;
  HANDLE InstanceMutex = nullptr;
  HANDLE MappingHandle = nullptr;
  std::u16string ConfigPath;
  std::string VersionText;
  std::string TitleText;
  LupexAppearance Appearance{};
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
  // Main-window hook of later work (the interface language); it runs when it is set.
  std::function<void(TMainWindowForm*)> onLanguage;

  // ----- device road, acquisition and block processing (MainWindowDevice.cpp) -----
  std::uint32_t BufferSize = 1024;  // samples per channel as the controls give them
  std::uint32_t AcquiredSize = 0;   // samples per channel of the block in SampleBuffer
  float Frequency = 1000.0f;        // Hz, the base mode's rate
  float FrameFrequency = 0.0f;      // Hz, "Birst" frame rate (clamped on use)
  int FrequencyMode = 0;            // 0 normal, 1 double, 2 quadro
  double ShownRate = 0.0;           // Hz, the rate of the last caption
  std::uint8_t HardwareSync = 0;    // an edge button is down
  std::uint8_t SyncEdgeRising = 1;
  std::uint8_t SoftSync = 0;        // the program synchronises the board
  int SoftSyncMode = 0;             // 0 one channel, 1 all together, 2 all separately
  int SoftSyncCount = 2;            // samples that confirm a crossing
  int SyncChannel = 0;
  static inline int StatusPauseMs = 500;  // the pause after a status text (tests shorten it)
  ModeChannelLists ChannelLists;    // each frequency mode's channel choice
  BlockProcessor Processor;         // statistics, the view output and the work buffers
  std::uint32_t LoadDriver();
  // Unloads the drivers; the debug receiver forgets the device first, so that nothing calls a
  // driver that is gone.
  void UnloadDrivers();
  std::uint32_t ConnectSelectedBase();
  void StartHotPlugTimer();
  void CheckHotPlug();
  void ShowDeviceTitle();
  std::string ErrorText(std::uint32_t code) const;
  // The error box of a failed device or SDK call, its heading in the interface language.
  void ShowErrorBox(const std::string& english, const std::string& russian, std::uint32_t code);
  // Status panel 1 with a text, sized to it plus "0000".
  void ShowStatus(const std::string& english, const std::string& russian);
  // The status panels: 1 and 2 sized to their texts plus "0000", 0 the rest of the bar.
  void StatusPanels();
  void ApplyParameters(bool rebuildView);
  void ReadRateControls(float& rate, int& mode);
  void ReadSizeControls(std::uint32_t& size, int oldMode);
  AcquisitionControls SnapshotControls() const;
  std::uint32_t InitDevice(bool trial, float* rateOut);
  int StartAcquisition();
  void StopDevice();
  void FetchData();
  void ShowSizeAndRate(std::uint32_t size, float rate);
  static void ReadyLampTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
  BlockInput ProcessInput() const;
  bool ProcessBlock();
  void SoftwareSynchronise(int channel, int prehistory, int level);
  void SetAxisClick(TObject* Sender);
  void InvalidatePlot();
  RECT PlotArea() const;
  // The paint's last step: the next block, or the stop after a single shot.
  void NextBlockAfterPaint();
  // The board let go for a recording: the controls that name a board say there is none.
  void ShowBoardReleased();
  // Empties and disables the base list without running its change handler.
  void ClearBaseList();
  std::array<bool, kMaxChannels> SelectedChannels() const;
  void SetRunning(bool on);

  // ----- drawing, info view, spectrum and recordings (MainWindowPaint.cpp) -----
  FrameRate Fps;                    // the frame-rate figures (FrameCount counts fetched blocks)
  std::uint8_t ShowFpsOn = 0;
  std::uint8_t MetricsOn = 0;       // spectrum metrics computed and shown
  std::uint32_t TriggerSample = 0;  // sample of the hardware trigger point
  vandrel::PlotRanges PlotRanges{};  // the ranges of the last drawing
  int FirstSample = 0;
  int DrawnPoints = 0;
  LupexDrawInfo DrawInfo{};
  int VerticalShift = 0;            // shift of the whole view in sample units
  // The renderer of this paint: the bitmap one when it exists and antialiasing is on (or the
  // other is missing), else the GDI one.
  ILUPEXE* ActiveDisplay() const;
  InfoContent InfoViewContent() const;
  void DrawInfoBlocks(const RECT& area, TCanvas* canvas, int columns, bool inWindow);
  RECT MeasureInfoBlocks(TCanvas* canvas, int columns);
  void UpdateParamWindow();
  void ShowFps();
  void ResetFading();
  void BitBtnSaveClick(TObject* Sender);
  void OpenDataClick(TObject* Sender);
  // Reads, asks for the layout of and shows the recording chosen in the dialog.
  void OpenRecording(TOpenDialog* dialog);
  // The parameters-changed path of the spectrum's settings.
  void ParametersChanged();
  void ComboBoxWindowChange(TObject* Sender);
  void UpDownDBClick(TObject* Sender, TUDBtnType Button);
  void UpDownAVClick(TObject* Sender);
  void ConnectPlotEvents();
  void ReadTriggerSample();
  bool AutoSaveFailing = false;     // the last automatic save failed (reported once)
  // The block saved under the next automatic name (automatic saving on).
  void AutoSaveBlock();
  // Writes the current block and its description: under `name` (".dat" added), or, when it is
  // empty, into the automatic file.
  void SaveBlock(const std::string& name);

  // ----- acquisition parameter controls and capabilities (MainWindowControls.cpp) -----
  // The per-channel settings are Delta (offsets), Input (coupling: 0 DC, 1 AC), Resist (0 1 MOhm,
  // 1 50 Ohm) and ChannelGains above.
  float TypedRate = 0.0f;  // Hz, the rate last typed into ComboBoxFreq (0: none)
  int ChannelPair = 0;     // the pair shown on the input tab (channels 2p and 2p + 1)
  int ViewChannel = 0;     // item of ComboBoxView (0: all channels)
  int TriggerChannel = 0;  // channel of the last channel source box chosen
  std::uint8_t SizeEntryBusy = 0;    // the program moves the size controls
  std::uint8_t ReconfigureBusy = 0;  // ResetParameterControls runs
  int LastRatePosition = -1, LastSizePosition = -1;

  void ConnectParameterControls();
  // The parameters-changed path: every change of an acquisition parameter ends here.
  void TrackBarFreqChange(TObject* Sender);
  // The zoom pane toggled off on each display object when it is shown.
  void ZoomPaneOff();
  void TrackBarSizeChange(TObject* Sender);
  void GroupBoxSizeDblClick(TObject* Sender);
  void GroupBoxFreqDblClick(TObject* Sender);
  void ComboBoxFreqChange(TObject* Sender);
  void ComboBoxFreqDblClick(TObject* Sender);
  void ComboBoxFreqKeyPress(TObject* Sender, WCHAR& Key);
  void ApplyTypedRate();
  void OnChangeComboBoxView(TObject* Sender);
  void SpeedButtonGainsClick(TObject* Sender);
  void spbChannelsClick(TObject* Sender);
  void ChannelPairChange(TObject* Sender);
  void Input0Change(TObject* Sender);
  void Input1Change(TObject* Sender);
  void ResistChange(TObject* Sender);
  void Offset0Change(TObject* Sender);
  void Offset1Change(TObject* Sender);
  void CBDifferentialClick(TObject* Sender);
  void CBExtFreqClick(TObject* Sender);
  void CheckBoxPackClick(TObject* Sender);
  void SpeedButtonBirstFreqClick(TObject* Sender);
  void CheckBoxUseMultClick(TObject* Sender);
  void PacketSizeChange(TObject* Sender);
  void EditPacketNumberChange(TObject* Sender);
  void ButtonPacketNumberClick(TObject* Sender);
  void PacketSliderChange(TObject* Sender);
  void GainFrameChange(TObject* Sender);
  void GainsWindowClosed();
  void FrameRateSliderChange(TFormVerSlider* Slider);
  void FrameRateSliderClosed(TFormVerSlider* Slider);
  void ChannelPairModeItemClick(TObject* Sender);
  void ComboBoxChChange(TObject* Sender);
  void ResetParameterControls();
  void SetTrackBarsFromValues(float rate, std::uint32_t size);
  // Puts the rate bar of a device with a rate list on the place of the double or quadruple mode
  // and the size bar on `size` in that mode's sizes (their handlers detached).
  void PlaceFrequencyMode(int mode, std::uint32_t size);
  // A kept rate that the rate bar of a device without a rate list cannot hold (not a whole number
  // of kHz) comes back as the rate typed into the rate box would: the box shows it and gives it,
  // and the bar, hidden, waits at its nearest place.
  void RestoreRateBetweenPlaces(float rate);
  void UpdateRateTrackBarRange(std::uint32_t selected);
  void RebuildViewChannelList();
  void RebuildChannelPairList();
  void RebuildGainFrames();
  // Capability-driven settings and the trigger controls.
  void EnableControlsByCapabilities();
  void UpdateInputTabVisibility();
  void FillExtSyncGainList(int resistance);
  void RebuildFilterList();
  void UpdateTriggerSourceBoxes();
  void TriggerSourceClick(TObject* Sender);
  void SliderButtonClick(TObject* Sender);
  void SliderChange(TObject* Sender);
  void ParameterEditKeyPress(TObject* Sender, WCHAR& Key);
  void RadioGroupFSWClick(TObject* Sender);
  void ExtSyncSettingChange(TObject* Sender);
  void TimerSettingsChange(TObject* Sender);

  // ----- markers, mouse, view options and tool bar (MainWindowMarkers.cpp) -----
  // The two markers (records A and B of each), the trigger marker and the free markers.
  std::array<LupexMarker, 4> MarkerRecords = InitialMarkerRecords();
  LupexMarker TriggerMarker = InitialTriggerMarker();
  int Marker1Sample = -1, Marker2Sample = -1;
  int MarkerDistance = 0;          // Marker2Sample - Marker1Sample while linked
  std::uint32_t ActiveMarker = 0;  // low byte: the marker being put; 0x100: the markers are linked
  std::uint8_t PlaceMarkerMode = 0, MarkerDragged = 0;
  FreeMarkerPoint FreeMarker1, FreeMarker2;
  MarkerAverageValues MarkerAverages{};
  // The view options of the tool bar.
  std::uint8_t FftView = 0;
  std::uint8_t SetLevelMode = 0, DragMode = 0, DragAll = 0;
  int ChannelRole = 0;  // the badge edits 0 SyncChannel, 1 DragChannel, 2 DisplayChannel
  int DragChannel = 0, DisplayChannel = 0;
  int DragLast = 0;
  std::uint32_t DisplayFlags = 0;
  int Fading = 0;
  int FrameAveraging = 1;
  std::uint8_t ZoomShown = 0;
  int TypedSize = 0;
  std::vector<std::uint32_t> SizeHistory;
  std::uint8_t ShowSetupAtFirstResize = 1;
  std::array<COLORREF, kMaxChannels> ChannelColourTable = TraceColours;
  int BadgeFontHeight = 0;  // the font height of the badge's last number

  // The marker lists the paint hands to the display object (after BeginDraw), and the
  // markers window's rows after the drawing.
  std::vector<LupexMarker> TimeViewMarkers(const BlockView& view);
  std::vector<LupexMarker> SpectrumViewMarkers(const BlockView& view);
  void ShowMarkerValues(const std::int16_t* d1, const std::int16_t* d2, const std::vector<LupexMarker>& list);
  void ShowSpectrumMarkerValues(const float* spectrum, int bins, const vandrel::PlotRanges& ranges,
                                const LupexMarker& record2, const std::vector<LupexMarker>& list, int channels);
  void ShowFreeMarkerValues(const std::vector<LupexMarker>& list);
  int NearestChannel(int index, float y) const;
  void SetMarkerChannel(int marker, int channel);
  void SetTriggerFromPointer();
  // The mouse over the plot (the form's mouse events).
  void OnMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OnDblClick(TObject* Sender);
  void PlaceMarkerClick(TObject* Sender);
  void LinkMarkersClick(TObject* Sender);
  // The tool bars and the keyboard.
  void LayoutUpperToolBar();
  void FormActivate(TObject* Sender);
  void UpDownFontClick(TObject* Sender, TUDBtnType Button);
  void SpeedButtonFFTClick(TObject* Sender);
  void SpdBtnSyncFrontClick(TObject* Sender);
  void SpdBtnSyncDeclClick(TObject* Sender);
  void SpdBtnSetLvlClick(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void SpdBtnDragClick(TObject* Sender);
  void SpdBtnDragAllClick(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  void SpdBtnHiQuolClick(TObject* Sender);
  void ToolButton4Click(TObject* Sender);
  void TBSoftSyncModeClick(TObject* Sender);
  void MISyncSingleClick(TObject* Sender);
  void TBSoftSyncSncClick(TObject* Sender);
  void ToolButton8Click(TObject* Sender);
  void TBChanTypeClick(TObject* Sender);
  void MI_CC_Click(TObject* Sender);
  void ChannelItemClick(TObject* Sender);
  void BuildChannelMenu();
  void RepaintChannelMenu();
  void ShowChannelItems(int count, int first);
  void DrawChannelBadge(int number);
  static void DrawColourDot(TCanvas* canvas, const RECT& r, COLORREF colour);
  void UpdateChannelBadge();
  int& RoleChannel();
  void ApplyColourScheme();
  void ApplyColourSchemeClick(TObject* Sender);
  // A picture of the plot area with a black frame (null without data or on failure).
  std::unique_ptr<TBitmap> CapturePlot();
  void TBSavePic2ClpbrdClick(TObject* Sender);
  void TBSavePic2FileClick(TObject* Sender);
  void FormShortCut(TObject* Sender, WORD& Key, TShiftState Shift);
  void ComboBoxSizeChange(TObject* Sender);
  void ComboBoxSizeKeyPress(TObject* Sender, WCHAR& Key);
  void ComboBoxSizeDblClick(TObject* Sender);
  void EnterTypedSize();
  // Wires the handlers of this area (the constructor calls it).
  void ConnectMarkerEvents();


  // ----- window arrangement and configuration file (MainWindowConfig.cpp) -----
  // Dialogs of "Save Cfg" and "Restore Cfg".
  TSaveDialog* ConfigSaveDialog = nullptr;
  TOpenDialog* ConfigOpenDialog = nullptr;
  // Stay-on-top flags by the satellite windows' tags: 0 settings, 1 markers, 2 parameters.
  std::array<bool, 3> StayOnTop{};
  TForm* PopupWindow = nullptr;  // the satellite window the pop-up menu opened over
  std::uint8_t CalculateParameters = 0;  // the info view is on ("Calculate")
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
  void SpdBtnZeroClick(TObject* Sender);
  void BitBtnM1HideClick(TObject* Sender);
  void BitBtnM2HideClick(TObject* Sender);
  // The vertical slider's close while it serves the fading level.
  void FaderSliderClosed(TFormVerSlider* Slider);

  // ----- interface language (MainWindowLanguage.cpp) -----
  // The designed English texts of the table's rows that name none of their own.
  std::map<std::string, std::string> DesignedTexts;
  TComponent* LanguageTarget(const LanguageRow& row) const;
  void RememberDesignedTexts();
  // One column of the language table onto the windows (0 English, 1 Russian).
  void ApplyLanguageColumn(int language);

 private:
  // What the acquisition session asks of and tells this window.
  AcquisitionControls ReadControls() override { return SnapshotControls(); }
  void HandleMessages() override;
  void DeviceConnected(IQorDevice* device) override;
  void DeviceGone() override;
  void PrehistoryTried(std::uint32_t prehistory) override;
  // The markers' and the view options' own steps.
  std::pair<ILUPEXE*, ILUPEXE*> DisplayPair() const;
  void DragStep(bool leftDown);
  void PlaceFreeMarker();
  void EdgeButtonClick(TSpeedButton* button, bool rising);
  void SetSoftSyncMode(int mode);
  void ShowChannelRole();
  void PictureStatus(const std::string& english, const std::string& russian);
  void BuildControls();
  void BuildToolBar3();
  // The tool bar's pictures and the image list of the mode and role pictures.
  void PutToolBarPictures();
  // Image `index` of ImageList1 on the button.
  void ShowToolImage(TSpeedButton* button, int index);
  void BuildMenus();
  void ConnectEvents();
  bool CreateWindows();
  bool SingleInstance();
  void ReadVersion();
  void Abort(const std::string& reason, const std::string& text);
  // Frees the window once no stop runs in it any more.
  void FreeAfterStop();
  bool closed_ = false;
  // False when the configuration file was refused and stays where it was:
  // the close does not write over it.
  bool savesConfiguration_ = true;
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
