// The additional-mode window: off, analysis with start, write and stop
// conditions on analog channels or digital lines, or synchronisation with
// prehistory on an analog channel or a digital line. The main window creates
// it at start, opens it modally from its AdditionalFileMode button and
// reloads it silently from the settings file. Its controls are the lasting
// copy of the settings: closing it (or a reload) stores them into the main
// window's S_AdditionalModeSettings, and the synchronisation sizes into the
// analyser for the next recording.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "apps/recorder/logic/AdditionalModeSettings.h"
#include "apps/recorder/logic/RecorderConfig.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace strommel {

class T_Convert;

// What the window reads and writes of the main window's state.
struct AdditionalModeSession {
  // Filled at every store.
  S_AdditionalModeSettings* settings = nullptr;
  // Takes the prehistory and the rest of a synchronisation record for the
  // next recording (may be empty).
  std::function<void(std::uint32_t prehistory, std::uint32_t rest)> synchroSizes;
  // The board: channels, bytes per sample and its digital-line mask.
  std::function<int()> channelCount;
  std::function<int()> sampleSize;
  std::function<std::uint32_t()> lineMask;
  // Whether board channel i is recorded.
  std::function<bool(int)> channelActive;
  // The recorder's use-digital-lines setting.
  std::function<bool()> useDigitalLines;
};

class T_AdditionalModeWindow : public TForm {
 public:
  T_AdditionalModeWindow(TComponent* AOwner, AdditionalModeSession session);

  // The left column.
  TGroupBox* ModeBox;
  TRadioButton *OffButton, *AnalyzeButton, *SynchroButton;
  TButton* AcceptButton;
  TStatusBar* StatusBar1;

  // Analysis.
  TPanel* Panel1;
  TRadioButton *AnalogRadio, *PortRadio;
  TGroupBox *AnalogDataBox, *AnalogStartBox, *AnalogWriteBox, *AnalogStopBox;
  TSpeedButton *AnalogStartModeButton, *AnalogWriteModeButton, *AnalogStopModeButton;
  TLabel *AnalogStartChannel, *AnalogWriteChannel, *AnalogStopChannel;
  TComboBox *StartChannelBox, *WriteChannelBox, *StopChannelBox;
  TLabel *StartValue, *WriteValue, *StopValue;
  TEdit *StartValueEdit, *WriteValueEdit, *StopValueEdit;
  TSpeedButton *StartValueUnit, *WriteValueUnit, *StopValueUnit;
  TGroupBox *PortDataBox, *PortStartBox, *PortWriteBox, *PortStopBox;
  TSpeedButton *PortStartModeButton, *PortWriteModeButton, *PortStopModeButton;
  TLabel *PortStartChannel, *PortWriteChannel, *PortStopChannel;
  TComboBox *PortStartChannelBox, *PortWriteChannelBox, *PortStopChannelBox;

  // Synchronisation.
  TPanel* Panel2;
  TRadioButton *SynchroAnalogRadio, *SynchroPortRadio;
  TGroupBox *SynchroAnalogBox, *AnalogSynchroBox, *SynchroPortBox, *PortSynchroBox;
  TSpeedButton *AnalogSynchroModeButton, *PortSynchroModeButton, *SynchroValueUnit;
  TLabel *SynchroChannel, *SynchroValue, *PortSynchroBit;
  TComboBox *SynchroChannelBox, *PortSynchroBitBox;
  TEdit* SynchroValueEdit;
  TGroupBox *SynchroSizeBox, *HistoryBox, *PrehistoryLevel;
  TLabel *SynchroBufferSize, *SynchroPrehistoryLevel;
  TEdit *SynchroBufferSizeEdit, *SynchroPrehistoryLevelEdit;
  TTrackBar *BufferBar, *PrehistoryBar;
  TCheckBox* StopAfterTrigged;

  // The pop-up menus; each item's tag is the value it selects.
  TPopupMenu *AnalogPopup, *PortPopup, *SynchroAnalogPopup, *SynchroPortPopup, *VoltageUnitPopup;
  TMenuItem *N4, *N5, *N6, *N11, *N01, *N7, *N8, *N9, *N10, *MenuItem1, *MenuItem2, *MenuItem3, *N1, *N2, *N3;
  TImageList *ImageList1, *ImageList2;

  // Handlers.
  void ModeButtonClick(TObject* Sender);
  void UnitButtonClick(TObject* Sender);
  void PopupItemClick(TObject* Sender);
  void OffButtonClick(TObject* Sender);
  void AnalyzeButtonClick(TObject* Sender);
  void SynchroButtonClick(TObject* Sender);
  void AnalogRadioClick(TObject* Sender);
  void PortRadioClick(TObject* Sender);
  void SynchroAnalogRadioClick(TObject* Sender);
  void SynchroPortRadioClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void BufferBarChange(TObject* Sender);
  void PrehistoryBarChange(TObject* Sender);
  void SynchroBufferSizeEditKeyPress(TObject* Sender, WCHAR& Key);
  void SynchroPrehistoryLevelEditKeyPress(TObject* Sender, WCHAR& Key);
  void AcceptButtonClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Sets every control from the record (out-of-range values brought into
  // range) and stores the result silently: any faulty field switches the
  // window to Off.
  void ReloadControls(const S_AdditionalModeConfig& config);
  // Switches the window to Off and stores it silently.
  void SwitchOff();
  // The settings the window stores into; a mode switched off elsewhere
  // switches the window off too.
  void Apply(const S_AdditionalModeSettings& settings);
  const S_AdditionalModeSettings& Settings() const { return *session_.settings; }
  // The controls as the settings file keeps them (a bad text in an edit
  // reads as 0).
  S_AdditionalModeConfig ControlsConfig() const;
  // Captions and hints of the current language.
  void Localize();

 private:
  void BuildControls();
  void BuildAnalysisPanel();
  void BuildSynchroPanel();
  void BuildMenus();
  void BuildGlyphs();
  void DrawUnitGlyphs();
  // Sets a mode or unit button to the tag (glyph, and caption for modes).
  void SetButtonTag(TSpeedButton* button, int tag);
  TPopupMenu* MenuOf(TSpeedButton* button) const;
  void EnableGroup(TWinControl* group, bool enabled);
  // Shows the analysis or synchronisation panel with its analog and
  // digital-line sides opened as the channels and lines allow.
  struct PanelSides {
    TPanel *shown, *hidden;
    TRadioButton* analogRadio;
    TWinControl* analogBox;
    TRadioButton* portRadio;
    TWinControl* portBox;
    TComboBox* channels;
    std::vector<TComboBox*> lines;
  };
  void OpenPanel(const PanelSides& sides);
  void ChooseRadio(TRadioButton* radio);
  // Refills a list with 0 to count - 1 (or the given numbers), keeping its
  // choice when it is still listed, else choosing the first item.
  static void FillNumbers(TComboBox* box, const std::vector<int>& numbers);
  static void SelectNumber(TComboBox* box, int number);
  std::vector<int> RecordedChannels() const;
  int LineCount() const;
  void RecomputePrehistory();
  // A reported input error: the message box (not in a silent store), the
  // control focused. False always, for `return Faulty(...)`.
  bool Faulty(TWinControl* control);
  // The store; false when a field was not a number.
  bool Store();
  bool StoreAnalog(TSpeedButton* mode, TComboBox* channel, TEdit* value, TSpeedButton* unit,
                   S_AnalogCondition& condition);
  void StoreOff();

  AdditionalModeSession session_;
  TSpeedButton* popupOwner_ = nullptr;
  bool bufferBusy_ = false;
  bool prehistoryBusy_ = false;
  bool silent_ = false;
};

}  // namespace strommel
