// The generator's main window: it owns the settings object, the synthesis
// module, the board's driver and the display library, and holds the state
// the other windows read and change.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/generator/logic/CErrorRoutine.h"
#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/C_Rezist.h"
#include "apps/generator/logic/DigitRow.h"
#include "apps/generator/logic/FilePlayback.h"
#include "apps/generator/logic/ParameterChoice.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "platform/vcl/AnimatedImage.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/IKPX.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorKPXData.h"
#include "sdk/QorStructures.h"
#include "libs/display/LupexTypes.h"

class IQorSimpleConfig;

namespace generator {

class TForm1;
class TForm4;

// The error boxes of the forms layer: a box of the main thread waits for its
// answer; a box of another thread is posted to the main thread
// (PostMessageBox) and the reporter goes on. A failure of the error box
// itself ends the application.
ErrorBoxSink ApplicationErrorBoxes();

// What the window is given: the board seam, the application-data folder
// (none: the working folder), where error boxes go (members left empty take
// those of ApplicationErrorBoxes) and what draws the window's pictures into
// its image lists and pictures (none: the program's own pictures).
struct MainWindowServices {
  std::unique_ptr<QorDriverAccess> drivers;
  // Makes the error box object; none: made here (null when memory runs out).
  std::function<std::unique_ptr<CErrorRoutine>(ErrorBoxSink sink)> makeErrorRoutine;
  std::optional<std::string> appData;
  ErrorBoxSink errorBoxes;
  std::function<void(TForm1& form)> pictures;
};

// Set by a fatal start-up step: the entry point runs no message loop.
extern bool startupFailed;

// Timers of the main window and the message the transfer thread posts.
inline constexpr UINT_PTR kRepeatTimer = 1;      // auto-repeat of the pictures, 160 ms
inline constexpr UINT_PTR kRestartTimer = 2;     // restart after a change, 160 ms
inline constexpr UINT_PTR kSingleShotTimer = 3;  // end of a single shot, 10 ms
inline constexpr UINT_PTR kTransferTimer = 99;   // end of the transfer, 160 ms
inline constexpr UINT kArmSingleShotMessage = WM_USER + 0x135;

class TForm1 : public TForm {
 public:
  TForm1(TComponent* AOwner, MainWindowServices services);
  ~TForm1() override;

  TComboBox* SignalButton;
  TSpeedButton* StartButton;
  TSpeedButton* ButtonHand;
  TEdit *Num1, *Num2, *Num3, *Num4, *Num5, *NumPower;
  TImage *Num1Up, *Num2Up, *Num3Up, *Num4Up, *Num5Up, *NumPowerUp;
  TImage *Num1Down, *Num2Down, *Num3Down, *Num4Down, *Num5Down, *NumPowerDown;
  TLabel *LMinus, *Zpt1, *Zpt2, *Zpt3, *Zpt4, *Label6, *UnitName;
  TRadioButton *IsAmpChoose, *IsFreqChoose, *IsPerChoose, *IsDurChoose, *IsAdditionalChoose, *BlockStart, *BlockSize;
  TBevel *Bevel1, *Bevel2;
  TLabel *AmpMain, *FreqMain, *PerMain, *DurMain, *StartBlockMain, *SizeBlockMain;
  TLabel *AmpRez, *FreqRez, *PerRez, *DurRez;
  TTrackBar *Bar, *Bar1;
  TLabel *MinBar, *MaxBar;
  TSpeedButton* ImagePlug;
  TImage *PowerPlug, *Image2, *Image6;
  TImageList *ImageList1, *ImageList2;
  TAnimatedImage* ImgLoadingIndicator;
  TStatusBar* StatusBar1;
  TOpenDialog* OpenDialog1;
  TMainMenu* MainMenu1;
  TMenuItem *N5, *N6, *N7, *N13, *N1, *N3, *N4, *N18, *N2, *N8, *N9, *N10, *N11, *N15, *N16, *N17, *N351, *N12;
  TTimer* PresenceTimer;  // timer 4

  // The program's other windows. Each registers itself here when it is
  // created (and clears its entry when it goes); the main window works
  // without them.
  TForm* Form2 = nullptr;  // keypad
  TForm* Form3 = nullptr;  // settings
  TForm4* Form4 = nullptr;  // additional parameters
  TForm* Form5 = nullptr;  // presets
  TForm* Form6 = nullptr;  // preview
  TForm* Form7 = nullptr;  // file settings
  // Set by the settings window: shows the given page of it.
  std::function<void(int page)> showSettingsPage;
  // Set by the settings window: its generation-mode choice after a board was
  // read ("Использовать синтезатор" enabled and chosen with the synthesizer,
  // else disabled and "По близкой частоте" chosen).
  std::function<void(bool hasSynthesizer)> showSynthesizerChoice;
  // Set by the keypad window: the captions of its three unit keys.
  std::function<void(const std::array<std::string, 3>& captions)> setKeypadCaptions;

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void LocalizeMainWindow();
  void UpdateDeviceState();
  void PresenceTimerProc();
  int ConnectBoard();
  void ReadDeviceInfo();

  // ---- Output: start, stop and the transfer.
  void StartButtonClick(TObject* Sender);
  void StartOutput();
  void StopOutput();
  // Restarts the output with the new values after 160 ms (a pending restart
  // is replaced).
  void ScheduleRestart();
  // Waits for the transfer thread, taking the window's messages meanwhile,
  // and hides the busy indication.
  void FinishTransfer();
  bool TransferThreadExists() const { return transferThread_.joinable(); }
  // Tells a running transfer that the output is being stopped.
  void CancelTransfer();

  // Parameter setters: -1 applies the stored value again.
  void SetAmplitude(double x);
  void SetFrequency(double x);
  void SetPeriod(double x);
  void SetDuration(double x);
  void SetFileAmplitude(double x);
  void SetPlaybackFrequency(double x);
  void SetBlockStart(double x);
  void SetBlockSize(double x);
  // The additional window's parameter (no equality test, no -1 rule).
  void SetAdditionalValue(double x);
  void ShowRealAmplitude(double x);
  // After the settings window changed "DeviceName" and the kind: loads that
  // driver and reads its board again. Always 0.
  int ReselectDevice();
  // After the load resistance changed the amplitude limits.
  void ApplyLoadLimits();

  // ---- Parameter choice.
  void IsAmpChooseClick();
  void IsFreqChooseClick();
  void IsPerChooseClick();
  void IsDurChooseClick();
  void IsAdditionalChooseClick();
  void BlockStartClick();
  void BlockSizeClick();
  // The additional window's parameter a (6 and up) is to be edited.
  void SelectAdditionalParameter(int a);
  void SelectNextParameter();      // numeric pad /
  void OpenAdditionalParameters();  // numeric pad *
  // The keypad's unit captions for the parameter under edit.
  std::array<std::string, 3> GetUnitTexts();
  void CheckChoice(TRadioButton* button);
  void UncheckChoices();

  // ---- Digit entry.
  // The keypad window's commands (1..9 digits, 10 zero, 11 clear,
  // 12 backspace, 13 start/stop, 16 point, 17 sign, 18..20 unit keys).
  void KeypadCommand(int code);
  void DigitsChanged();
  void ApplyDigits(int p);
  void ShowParameter(int p);
  void DigitUp(int k);
  void DigitDown(int k);
  // The field 1..5 (Num1..Num5) or 6 (NumPower); null for other k.
  TEdit* DigitField(int k) const;
  int FocusedDigit() const { return digitRow ? digitRow->FocusedDigit() : 1; }

  // ---- Slider.
  void BarChange1();
  void MinBarClick();
  void MaxBarClick();
  void BarKeyDown(WORD key);

  // ---- Signal choice, menus and the file.
  void SignalButtonChange();
  void SelectSignal(int s);
  void ShowAllParameters();
  void ButtonHandClick();
  void KeyWindowButtonClick();
  void OptionWindowButtonClick();
  void ParamWindowButtonClick();
  void SaveWindowButtonClick();
  void N6Click();   // load a file
  void N18Click();  // preview
  void OpenSettingsPage(int page);
  void ImagePlugClick();
  // The file settings window closed: accepted or not.
  void FinishFileSettings(bool accepted);
  void N15Click();
  void N16Click();
  void PrepareFlashWrite();
  void N17Click();
  // Draws item `index` of the signal list: its picture and its name.
  void SignalButtonDrawItem(int index, const RECT& rect);

  // State the other windows and the tests read.
  GeneratorSettings settings;
  GeneratorDeviceInfo deviceInfo;
  LimitTables limits;
  C_Rezist loads;
  std::unique_ptr<CErrorRoutine> errorRoutine;
  std::unique_ptr<CNum> digitModel;
  std::unique_ptr<DigitRow> digitRow;
  std::string configPath;
  // False when the settings file was refused and stays where it was: the
  // close does not write over it.
  bool savesConfig_ = true;
  // Where the close tells that the settings were not saved.
  ErrorBoxSink closeBoxes_;
  std::string programVersion;  // the program file's version, "a.b.c.d"; empty without one
  bool outputRunning = false;
  bool outputStopped = true;
  bool parametersChanged = true;
  bool parametersInRange = true;
  std::atomic<bool> transferBusy{false};
  bool viewAvailable = false;
  bool fileLoaded = false;
  bool startAfterLoad = false;
  std::array<bool, 6> savedFormVisible{};
  bool forceStateIcons = false;
  bool plugIconLit = true;
  bool powerIconLit = true;
  bool presencePollAllowed = true;
  int attenuatorIndex = 0;
  int fileAttenuatorIndex = 0;
  std::uint32_t generationMode = 0;
  std::uint32_t getDataMode = 0;
  double Period = 0.0;
  double realAmplitude = 0.0, realFrequency = 0.0, realDuration = 0.0;
  int selectedParameter = 0;
  int additionalIndex = 6;
  int additionalUnit = 18;
  bool openAdditionalWindow = true;
  bool sliderDragging = false;
  int plugGlyph = -1;  // the ImageList2 picture shown on ImagePlug
  // The loaded playback file (its words and the index of its last word).
  SignalFile signalFile;
  // The preview's trace ranges (x from 0 to the last word, y) and its
  // cursor, block start and block end markers, then the end record.
  float previewRange[6] = {0, 0, 0, 0, 0, 0};
  LupexMarker previewMarkers[4] = {};
  IKPX* kpx = nullptr;
  IQorDevice* device = nullptr;
  IQorSimpleConfig* config = nullptr;
  ILUPEXE* display = nullptr;
  QorInitKVON kvonInit;
  QorKPXDataWavesmithBase synthesis;
  // Sets the three preview markers from the block.
  void SetPreviewMarkers();

 private:
  void BuildControls();
  void DrawPictures();
  void InstallHooks();
  void RemoveHooks();
  bool Startup();
  void Fatal(int line, std::uint32_t code, const std::string& message);
  void ShowPlugGlyph(int index);
  void ShowPowerPicture(bool powered);
  bool SetStartGlyph(int index);
  bool PrepareControls();  // false when the Start glyph could not be made
  std::string Text(int id) const;

  // Output.
  void StartSynthesised(double offset);
  void StartPlayback();
  void StartTransfer();
  void ShowStartError(std::uint32_t code);
  void TimerMessage(TMessage& message);
  static void TransferThreadProc(TForm1* form);
  void WireOutput();

  // Entry.
  void WireEntry();
  void ShowRow();
  void Choose(const ParameterChoice& choice, int parameter, TRadioButton* button);
  void ShowChoiceLabels(const ParameterChoice& choice);
  double StoredValue(int p) const;
  bool NegativeAllowed() const;
  void StartRepeatTimer();
  void StopRepeatTimer();
  void RepeatTimerProc();
  void FieldChanged(int k);
  void SliderMouseDown(const POINT& screen);
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam);
  bool KeyboardKey(WORD key);
  bool WheelMessage(const MSG& message);
  void MouseMessage(UINT message, const MOUSEHOOKSTRUCT& mouse);

  // Signals and menus.
  void WireSignals();
  void ApplyFileLayout();
  void ApplySignalLayout();
  void ToggleWindow(TForm* window);
  bool LoadFileCommand();
  void BlockChanged();
  // The block setters' -1 with no file loaded: the kept block is shown
  // unchanged; true when that was the case.
  bool KeepBlockWithoutFile(double x);

  MainWindowServices services_;
  QorDllClient libraryLoader_;
  ComponentLibraryHandle displayLibrary_;
  bool answeredKeepRunning_ = false;
  HHOOK hooks_[4] = {};  // mouse, get-message, keyboard, call-window-procedure
  std::function<void()> terminate_;  // ends the application
  std::thread transferThread_;
  std::shared_ptr<std::atomic<bool>> transferCancel_;
  bool finishingTransfer_ = false;
  bool selecting_ = false;
  bool updatingDigits_ = false;
  bool repeatTimerRunning_ = false;
  bool restartPending_ = false;
  static TForm1* hookWindow_;
};

}  // namespace generator
