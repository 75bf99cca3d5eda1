// The converter's window: the input and output files, what the recording's
// description says, the conversion options with their configuration file,
// and the conversion with its progress. The conversion runs on the worker
// of ConversionWorker.h; the window looks at it through its 750 ms timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/converter/logic/ConversionWorker.h"
#include "apps/converter/logic/OptionRules.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QorDllClient.h"

class IQorSimpleConfig;

namespace converter {

inline constexpr const char* kProgramName = "ConverterNX";

// What the window is given by the program (main.cpp) or a test.
struct ConverterServices {
  // The application-data folder: converter.cfg lies in its maker's folder.
  std::string appData;
  // The program file whose version the About box shows.
  std::function<std::string()> programPath;
  // Ends the program when it cannot start (default: the application ends).
  std::function<void()> terminate;
  // Asks for the high priority class (default: nothing).
  std::function<void()> raisePriority;
  // The conversion's buffer sizes.
  EngineTuning tuning;
  // How long a stop waits for the worker to end before the window goes on
  // without it (it ends at its next word and is joined later; one that hangs
  // keeps later starts refused and is left to the end of the program).
  unsigned stopWaitMs = 3000;
};

class TForm1 : public TForm {
 public:
  TForm1(TComponent* AOwner, ConverterServices services);
  ~TForm1() override;

  // Files.
  TGroupBox* gbInputFile;
  TEdit* editInputFile;
  TSpeedButton* SpeedButton1;
  TGroupBox* gbOutputFile;
  TEdit* editOutputFile;
  TSpeedButton* SpeedButton2;
  // "Настройки входного файла".
  TGroupBox* gbInputSettings;
  TLabel* lblDataSize;
  TComboBox* DataSize;
  TLabel* lblFirstBit;
  TEdit* editFirstBit;
  TUpDown* ShiftUpDown;
  TLabel* lblDataBits;
  TEdit* editDataBits;
  TUpDown* BitsUpDown;
  TRadioButton* radioSigned;
  TRadioButton* radioUnsgn;
  TLabel* lblChCnt;
  TEdit* editChCnt;
  TUpDown* ChannelUpDown;
  TLabel* lblFreq;
  TEdit* editFreq;
  TLabel* lblRanges;
  TStringGrid* RangeTable;
  // "О файле" and "Дополнительная информация".
  TGroupBox* gbFileInfo;
  TLabel* lblFileInfo;
  TGroupBox* gbExtraInfo;
  TMemo* memoInfo;
  // "Настройки выходного файла".
  TGroupBox* gbOutputSettings;
  TCheckBox* TableHeaderCheckBox;
  TCheckBox* chkEnableFirstColumn;
  TComboBox* cmbFirstColumn;
  TLabel* lblDiv;
  TEdit* editDiv;
  TLabel* lblPrecision;
  TComboBox* cbPrecision;
  TLabel* lblPoint;
  TComboBox* cbPoint;
  TCheckBox* cb_SplitFiles;
  TLabel* lblFileLines;
  TEdit* editFileLines;
  TLabel* lblFileCount;
  // Conversion.
  TProgressBar* ProgressBar;
  TButton* btnConvert;
  TButton* btnExit;
  TStatusBar* sbMain;
  TOpenDialog* OD;
  TSaveDialog* SD;
  TTimer* Timer1;
  TMainMenu* MainMenu1;
  TMenuItem* N1;
  TMenuItem* Open;
  TMenuItem* N6;
  TMenuItem* N2;
  TMenuItem* N5;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void editInputFileExit(TObject* Sender);
  void btnConvertClick(TObject* Sender);
  void btnExitClick(TObject* Sender);
  void N5Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // The program's state, for the tests.
  ConvertationParameters& Job() { return job; }
  ConversionWorker& Worker() { return worker; }
  const OptionFields& Fields() const { return fields; }
  IQorSimpleConfig* Settings() const { return settings; }
  const std::string& SettingsPath() const { return settingsPath; }
  bool StartupFailed() const { return startupFailed; }
  std::uint64_t InputSize() const { return inputSize; }
  std::uint64_t TotalRows() const { return totalRows; }
  std::uint64_t FileCountValue() const { return fileCount; }
  // The version text the About box shows after the program's name.
  std::string VersionText() const;

 private:
  void BuildControls();
  void ConnectHandlers();
  // Puts the option fields into their controls; no rule runs meanwhile.
  void ShowFields();
  void ShowRangeTable(int channels);
  // A field's control changed: its rule, then the fields shown again.
  void FieldChanged(const std::function<void()>& rule);
  void ReadInputFile();
  void ReadDescription(const std::string& path);
  void RefreshFileInfo();
  void RefreshFileCount();
  void StartConversion();
  void StopConversion();
  // Stops a recorded worker: its stop event, then up to stopWaitMs for it
  // to end while messages flow (a worker is given that wait once). True when
  // it has ended.
  bool StopWorker();
  void ShowIdle(const std::string& state);
  void LoadConfiguration();
  void SaveConfiguration();

  ConverterServices services;
  QorDllClient libraries;
  IQorSimpleConfig* settings = nullptr;
  std::string settingsPath;
  std::uint64_t inputSize = 0;
  std::uint64_t totalRows = 0;
  std::uint64_t fileCount = 0;
  OptionFields fields;
  OptionRules rules;
  bool showing = false;  // the fields are being put into their controls
  bool configurationShown = false;  // loaded since the window was last hidden
  bool savesConfiguration = true;   // false while a refused file stays where it was
  bool startupFailed = false;
  bool converting = false;  // between a start and the window's going idle: the button stops
  bool stopWaiting = false;  // a stop wait is under way
  bool stopWaited = false;  // the recorded worker has had its stop wait
  // The job block; a worker that hangs keeps it after the window has gone.
  std::shared_ptr<ConvertationParameters> jobBlock = std::make_shared<ConvertationParameters>();
  ConvertationParameters& job = *jobBlock;
  ConversionWorker worker{jobBlock};  // after the job block, which it uses
};

}  // namespace converter
