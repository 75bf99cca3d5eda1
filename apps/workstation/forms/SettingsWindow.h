// The settings window ("Setup"): fifteen tabs of device, input, axes, markers,
// spectrum window, info view, files and automatic saving, colour schemes,
// timer, synchronisation, multi-record, gains, grid, interface and a digital
// port and DAC page. The main window wires most controls to its own handlers
// and reads them when it needs a setting; what stays inside the window is
// here. Closing it only hides it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/logic/Configuration.h"
#include "apps/workstation/logic/DeviceInformation.h"
#include "libs/display/LupexTypes.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Frames.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/IQorDevice.h"

namespace vandrel {

inline constexpr int kColourElements = 40;
using ColourScheme = std::array<COLORREF, kColourElements>;
extern const ColourScheme DefaultColours;
extern const ColourScheme PrintColours;

// The main window's state that the settings window reads and writes, and the
// main-window operations it calls (each may be empty).
struct SettingsHost {
 private:
  // The board of a host of its own (a window shown alone); the main window hands its session's.
  IQorDevice* ownDevice_ = nullptr;
  std::unique_ptr<DeviceInformation> ownInfo_;

 public:
  SettingsHost() : ownInfo_(std::make_unique<DeviceInformation>()), CurrentDevice(ownDevice_), DeviceInfo(*ownInfo_) {}
  SettingsHost(IQorDevice*& device, DeviceInformation& info) : CurrentDevice(device), DeviceInfo(info) {}
  SettingsHost(const SettingsHost&) = delete;
  SettingsHost& operator=(const SettingsHost&) = delete;

  IQorDevice*& CurrentDevice;
  DeviceInformation& DeviceInfo;
  int Language = 0;  // 0 English, 1 Russian
  std::uint8_t ShowLamp = 0;
  int LampInterval = 200;  // milliseconds
  TControl* LampReady = nullptr;
  int SyncInputResistance = 0;  // 0: 1 MOhm, 1: 50 Ohm
  int InputResistance = -1;     // -1 while unset
  std::string DataFolder;
  std::uint8_t SaveAsReady = 0;
  TFormChannelSelection* ChannelSelection = nullptr;

  std::function<void(bool saveAsReady)> UpdateSaveOptions;
  std::function<void()> TrackBarFreqChange;
  std::function<void()> FillExtSyncGainList;
  std::function<void()> PacketSizeChange;
  std::function<void()> RepaintMain;
};

// The state of automatic saving, shared with the block writer.
struct SaveDataAsReadyStruct {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::uint8_t toOneFile = 0;
  std::uint8_t fileChosen = 0;
  std::uint32_t counter = 0;
  std::string baseName;
  // Why the file could not be made (empty when it was), for the block writer to report.
  std::string failure;
};

// Replaces item `index` of a list (delete, insert at the same place), keeping the selection.
void ReplaceComboItem(TComboBox* box, int index, const std::string& text);

class TSettingsWindowForm : public TForm {
 public:
  TSettingsWindowForm(TComponent* AOwner, SettingsHost& host);
  ~TSettingsWindowForm() override;

  // Construction ended early (no preview display object, or a box that could not be made): the
  // window told the user and asked the application to end.
  bool failed = false;

  TPageControl* PageControl1;
  TImageList* ImageList1;
  TImageList* ImageList3;
  // Device
  TTabSheet* TabSheetDevice;
  TGroupBox* GroupBoxDevice;
  TComboBox* ComboBoxDevice;
  TGroupBox* GroupBoxAddress;
  TComboBox* ComboBoxBase;
  TGroupBox* GroupBoxSencivity;
  TComboBox* ComboBoxSencivity;
  TLabel* LabelSencVlt;
  TButton* ButtonSetAxis;
  // Input
  TTabSheet* TabSheetInput;
  TRadioGroup* RadioGroupInResistance;
  TComboBox* cbChannelPairSelect;
  TRadioGroup* RGISCh0;
  TRadioGroup* RGISCh1;
  TGroupBox* GroupBoxOffset;
  TLabel* LabelOfs0;
  TLabel* LabelOfs1;
  TEdit* EditOfs0;
  TEdit* EditOfs1;
  TButton* ButtonSetOfs0;
  TButton* ButtonSetOfs1;
  TGroupBox* GroupBoxMode;
  TCheckBox* CheckBoxPack;
  TSpeedButton* SpeedButtonBirstFreq;
  TCheckBox* CBExtStart;
  TCheckBox* CBExtFreq;
  TCheckBox* CBDifferential;
  // Axis
  TTabSheet* TabSheetAxis;
  TRadioGroup* RadioGroupScale;
  TRadioGroup* RadioGroupYScale;
  // Markers
  TTabSheet* TabSheetMarker;
  TGroupBox* GBMarker1;
  TGroupBox* GBMarker2;
  TSpeedButton* SpdBtnPlaceMarker1;
  TSpeedButton* SpdBtnPlaceMarker2;
  TSpeedButton* SpdBtnM1Snap2Max;
  TSpeedButton* SpdBtnM1Snap2Min;
  TSpeedButton* SpdBtnM2Snap2Max;
  TSpeedButton* SpdBtnM2Snap2Min;
  TTrackBar* TrackBarM1SnapWd;
  TTrackBar* TrackBarM2SnapWd;
  TComboBox* CBSnapMkr1;
  TComboBox* CBSnapMkr2;
  TBitBtn* BitBtnM1Hide;
  TBitBtn* BitBtnM2Hide;
  TCheckBox* CheckBoxSnapToChannel1;
  TCheckBox* CheckBoxSnapToChannel2;
  TSpeedButton* SpdBtnLinkMarkers;
  TBitBtn* BitBtnShowMrksInfo;
  TSpeedButton* SpdBtnMarker1Type;
  TSpeedButton* SpdBtnMarker2Type;
  // FFT
  TTabSheet* Window;
  TGroupBox* GroupBoxWindow;
  TComboBox* ComboBoxWindow;
  TGroupBox* GroupBoxAveraging;
  TCSpinEdit* se_FFTAveraging;
  // Info view
  TTabSheet* TabSheetInfoView;
  TCheckBox* CheckBoxIVCalc;
  TBitBtn* BitBtnShowExtra;
  TGroupBox* GroupBoxIVChannels;
  TScrollBox* ScrollBoxChannels;
  TGroupBox* GroupBoxIVParams;
  TScrollBox* ScrollBoxIVParams;
  TRadioGroup* RadioGroupShowAt;
  // File
  TTabSheet* TabSheetFile;
  TGroupBox* GroupBoxFileData;
  TBitBtn* BitBtnSave;
  TBitBtn* BitBtnOpen;
  TGroupBox* GBCfgOptions;
  TBitBtn* BitBtnSaveCfg;
  TBitBtn* BitBtnLoadCfg;
  TGroupBox* GroupBoxAutoSave;
  TEdit* Edit1;
  TButton* Button4;
  TCheckBox* CheckBox7;
  TCheckBox* CheckBox6;
  // Colors
  TTabSheet* TabSheetLupex;
  TGroupBox* GBClrsElement;
  TListBox* ListBox1;
  TComboBox* CBClrScheme;
  TBitBtn* BitBtnChangeClrs;
  TBitBtn* BitBtnApplyClrs;
  TBitBtn* BitBtnSetDefClrs;
  TBitBtn* BitBtnSetPrnClrs;
  // Timer
  TTabSheet* TabSheetTimer;
  TCheckBox* CheckBoxUseTimer;
  TLabel* LabelTimerSR;
  TEdit* EditSR;
  TBevel* Bevel1;  // the frame the timer labels are centred over
  TLabel* LabelTimerTimer;
  TLabel* LabelTimerMode;
  TLabel* LabelTimerDevider;
  std::array<TLabel*, 3> LabelTimerNumber{};
  TComboBox* CBMode0;
  TComboBox* CBMode1;
  TComboBox* CBMode2;
  TEdit* EditDev0;
  TEdit* EditDev1;
  TEdit* EditDev2;
  TButton* ButtonApplyDevider;
  // Sync
  TTabSheet* TabSheetSync;
  TGroupBox* gbSyncSource;
  TCheckBox* cbSyncSourceExternal;
  TCheckBox* cbSyncSourceMaster;
  TGroupBox* GroupBoxInputSync;
  TRadioGroup* RGISSync;
  TLabel* LabelSyncGain;
  TComboBox* ComboBoxExtSyncGain;
  TLabel* LabelFilter;
  TComboBox* ComboBoxExCb1;
  TLabel* SynchroInputLabel;
  TComboBox* SyncroInputBox;
  TRadioGroup* RadioGroupFSW;
  TGroupBox* GroupBoxSyncParam;
  TLabel* LabelSyncLevel;
  TLabel* LabelSyncPrehist;
  TLabel* LabelSyncDelay;
  TLabel* LabelHysteresis;
  TEdit* EditSyncLevel;
  TEdit* EditPrehist;
  TEdit* EditDelay;
  TButton* ButtonSetLevel;
  TButton* ButtonSetPrehist;
  TButton* ButtonSetDelay;
  // Multi record
  TTabSheet* TabSheetMultiRecord;
  TCheckBox* CheckBoxUseMult;
  TLabel* LabelPacketSize;
  TComboBox* ComboBoxPacketSizeList;
  TLabel* LabelPacketNumber;
  TEdit* EditPacketNumber;
  TButton* ButtonPacketNumber;
  // Gains (never shown)
  TTabSheet* Gains;
  TGroupBox* GroupBoxGains;
  TComboBox* ComboBoxGainsValue;
  TLabel* LabelGains;
  TListBox* ListBoxGains;
  // Grid
  TTabSheet* Grid;
  TGroupBox* GroupBoxFont;
  TUpDown* UpDownFont;
  TLabel* LabelFont;
  TGroupBox* GroupBoxXCellsNum;
  TUpDown* UpDownXCells;
  TLabel* LabelXCells;
  TGroupBox* GroupBoxYCellsNum;
  TUpDown* UpDownYCells;
  TLabel* LabelYCells;
  TGroupBox* GroupBoxFFT;
  TUpDown* UpDownDB;
  TLabel* LabelDB;
  TGroupBox* GroupBoxZoomPct;
  TUpDown* UpDownZoomPct;
  TLabel* LabelZoomPct;
  // Interface
  TTabSheet* InterfaceTab;
  TGroupBox* GroupLamp;
  TCheckBox* ShowLampCheck;
  TLabel* Label1;
  TEdit* LampTimeEdit;
  TGroupBox* LanguageBox;
  TRadioButton* RadioEnglish;
  TRadioButton* RadioRussian;
  // Digital port
  TTabSheet* TabSheetDigitalPort;
  TLabel* lblPortList;
  TComboBox* cbPortList;
  TEdit* edPortValue;
  TButton* btnReadPort;
  TButton* btnWritePort;
  TLabel* lblDAC;
  TComboBox* cbDAC;
  TEdit* edDACValue;
  TLabel* lblDACVoltage;
  TButton* btnWriteDAC;

  TColorDialog* ColorDialog1;
  TSaveDialog* SaveDialog1;
  TPopupMenu* PMMarker1Type;
  TPopupMenu* PMMarker2Type;
  std::array<TMenuItem*, 7> PMMarker1Items{};
  std::array<TMenuItem*, 7> PMMarker2Items{};
  TPopupMenu* PopupMenu1;
  TMenuItem* PMUseSlaveBasMaster;
  TMenuItem* PMUseFirstSecondchannel;
  TMenuItem* PMUsemasterslavemode;
  TMenuItem* PMUseinternalExternalclock;

  // Fields.
  ComponentLibraryHandle previewLibrary;
  ILUPEXE* previewView = nullptr;
  LupexAppearance previewAppearance{};
  int previewChannel = 0;
  int selectedElement = 0;
  int languageIndex = 0;
  bool lampKeyAccepted = true;
  std::string lampTextBackup;
  std::array<TCheckBox*, kMaxChannels> infoChannelBoxes{};
  std::array<TCheckBox*, 5> infoParameterBoxes{};
  std::array<TCheckBox*, 4> syncSourceBoxes{};
  int checkedInfoParameterCount = 0;
  HANDLE autoSaveHandle = INVALID_HANDLE_VALUE;
  std::string autoSaveFailure;
  std::uint8_t toOneFile = 0;
  std::uint8_t fileChosen = 0;
  std::uint32_t autoSaveCounter = 0;
  std::string autoSaveBaseName;
  int maxPacketNumber = 0;
  std::array<ColourScheme, kColourSchemes> colourSchemes{};
  int marker1Type = 0;
  int marker2Type = 0;
  int packetNumber = 1;
  int packetSizeIndex = 0;
  static float PreviewSine[32];

  void SetLanguage(int language);
  void RefreshChannelLists();
  // The external synchronisation's filter list for the board and the language, keeping the
  // filter chosen (by the code each item carries).
  void RebuildFilterList(int language);
  void GetSaveTarget(SaveDataAsReadyStruct& out) const;
  void OpenNextAutoSaveFile(SaveDataAsReadyStruct& out);
  void ResetSaveHandle();
  void ShowElementColour(int element);
  void DrawSchemePreview(HDC dc, const RECT& rect, int scheme);
  void CopyScheme(const ColourScheme& source, int scheme);
  int CountCheckedInfoParameters() const;

  // Own handlers.
  void ListBox1Click(TObject* Sender);
  void CBClrSchemeChange(TObject* Sender);
  void CBClrSchemeDrawItem(TWinControl* Control, int Index, RECT Rect, TOwnerDrawState State);
  void BitBtnChangeClrsClick(TObject* Sender);
  void BitBtnSetDefClrsClick(TObject* Sender);
  void BitBtnSetPrnClrsClick(TObject* Sender);
  void PMMarker1TypePopup(TObject* Sender);
  void PMMarker2TypePopup(TObject* Sender);
  void PMMarkerTypeItemClick(TObject* Sender);
  void OnClickSnapToChannel(TObject* Sender);
  void ShowLampCheckClick(TObject* Sender);
  void LampTimeEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void LampTimeEditChange(TObject* Sender);
  void Edit1Change(TObject* Sender);
  void Button4Click(TObject* Sender);
  void CheckBox6Click(TObject* Sender);
  void CheckBox7Click(TObject* Sender);
  void SyncroInputBoxChange(TObject* Sender);
  void InfoParameterClick(TObject* Sender);
  void CBExtStartClick(TObject* Sender);
  void TabSheetMultiRecordEnter(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void btnReadPortClick(TObject* Sender);
  void btnWritePortClick(TObject* Sender);
  void btnWriteDACClick(TObject* Sender);

 private:
  void BuildDeviceTabs();
  void BuildViewTabs();
  void BuildFileAndColourTabs();
  void BuildSyncTabs();
  void BuildOtherTabs();
  void RepaintSchemes();
  void ShowPortError(const std::string& heading, std::uint32_t code);
  void CreateSaveFile(const std::string& path);
  TTabSheet* Tab(const std::string& name, const std::string& caption);
  SettingsHost& host_;
};

}  // namespace vandrel
