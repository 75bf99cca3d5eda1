// The generator's main window: it owns the settings object, the synthesis
// module, the board's driver and the display library, and holds the state
// the other windows read and change.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/generator/logic/CErrorRoutine.h"
#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/C_Rezist.h"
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

class IQorSimpleConfig;
class ILUPEXE;

namespace generator {

class TForm1;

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
  std::optional<std::string> appData;
  ErrorBoxSink errorBoxes;
  std::function<void(TForm1& form)> pictures;
};

// Set by a fatal start-up step: the entry point runs no message loop.
extern bool startupFailed;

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

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void LocalizeMainWindow();
  void UpdateDeviceState();
  void PresenceTimerProc();
  int ConnectBoard();
  void ReadDeviceInfo();
  void StartButtonClick(TObject* Sender);

  // Parameter setters: -1 applies the stored value again.
  void SetAmplitude(double x);
  void SetFrequency(double x);
  void SetPeriod(double x);
  void SetDuration(double x);
  void SetFileAmplitude(double x);
  void SetPlaybackFrequency(double x);
  void ShowRealAmplitude(double x);
  // After the settings window changed "DeviceName" and the kind: loads that
  // driver and reads its board again. Always 0.
  int ReselectDevice();
  // After the load resistance changed the amplitude limits.
  void ApplyLoadLimits();

  // State the other windows and the tests read.
  GeneratorSettings settings;
  GeneratorDeviceInfo deviceInfo;
  LimitTables limits;
  C_Rezist loads;
  std::unique_ptr<CErrorRoutine> errorRoutine;
  std::unique_ptr<CNum> digitModel;
  std::string configPath;
  std::string programVersion;  // the program file's version, "a.b.c.d"; empty without one
  bool outputRunning = false;
  bool outputStopped = true;
  bool parametersChanged = true;
  bool parametersInRange = true;
  std::atomic<bool> transferBusy{false};
  bool viewAvailable = false;
  bool fileLoaded = false;
  bool forceStateIcons = false;
  bool plugIconLit = true;
  bool powerIconLit = true;
  bool presencePollAllowed = true;
  int attenuatorIndex = 0;
  int fileAttenuatorIndex = 0;
  double Period = 0.0;
  double realAmplitude = 0.0, realFrequency = 0.0, realDuration = 0.0;
  int selectedParameter = 0;
  int plugGlyph = -1;  // the ImageList2 picture shown on ImagePlug
  IKPX* kpx = nullptr;
  IQorDevice* device = nullptr;
  IQorSimpleConfig* config = nullptr;
  ILUPEXE* display = nullptr;
  QorInitKVON kvonInit;
  QorKPXDataWavesmithBase synthesis;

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
  void ScheduleRestart();
  bool PrepareControls();  // false when the Start glyph could not be made
  std::string Text(int id) const;

  MainWindowServices services_;
  QorDllClient libraryLoader_;
  ComponentLibraryHandle displayLibrary_;
  bool answeredKeepRunning_ = false;
  HHOOK hooks_[4] = {};  // mouse, get-message, keyboard, call-window-procedure
  std::function<void()> terminate_;  // ends the application
};

}  // namespace generator
