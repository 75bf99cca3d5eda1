/*
 * Runs the converter's main window: it collects the settings of a conversion, starts and stops a
 * worker thread and shows its progress. `fields` holds the settings as the window shows them; a
 * control's event passes the new text to `rules`, and ShowFields then writes `fields` back to the
 * controls, with `showing` set so that this raises no further changes. StartConversion copies the
 * settings into `job`, the block shared with the worker, and Timer1Timer reads the progress from
 * there. Every stop goes through StopWorker, and the job block may be refilled only when no worker
 * is recorded.
 */
#include "apps/converter/forms/MainWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/common/version/ProgramVersion.h"
#include "apps/converter/forms/AboutWindow.h"
#include "apps/converter/logic/WindowTexts.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinReplace.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorInfoFile.h"

namespace converter {

namespace {

// How long the timer waits for a worker that has cleared `running` to signal its end.
constexpr unsigned kEndWaitMs = 3000;
constexpr const char* kSettingsMissing = "Не удалось загрузить библиотеку QorSettings.dll";
constexpr const char* kEarlierStillRunning =
    "Прерванная конвертация ещё не завершилась.\n"
    "Новую конвертацию можно начать, когда она завершится.";
constexpr const char* kNoDescription =
    "Не удалось прочитать информационный файл.\nНеобходимо ввести параметры конвертации вручную.";
// The position in this list is what `fields.firstColumnIndex` keeps, and the chosen text also
// becomes the title of the first column in the output, so a change here changes both.
constexpr const char* kFirstColumnKinds[] = {"Отсчеты", "Время, с", "Время, мс", "Время, мкс", "Время, чч.мм.сс "};
// The index equals the number of decimals: item 3 is "3.141".
constexpr const char* kPrecisions[] = {"0 -  [3]",      "1 -  [3.1]",      "2 -  [3.14]",
                                       "3 -  [3.141]",  "4 -  [3.1415]",   "5 -  [3.14159]",
                                       "6 -  [3.141592]", "7 -  [3.1415926]", "8 -  [3.14159265]"};
constexpr const char* kSeparators[] = {"запятая - [,]", "точка - [.]"};
constexpr const char* kWordSizes[] = {"8 бит", "16 бит", "32 бита"};

// Indexes into the status bar's panels; the order must match the `panels` array in BuildControls,
// which creates them.
enum Panel { kState, kRows, kFiles, kTime, kPercent };

// Leaves a field that already shows the text alone, so that ShowFields, which runs after each
// change the user types, does not rewrite the field being typed in.
void Put(TEdit* edit, const std::string& text) {
  if (edit->Text() != text) edit->SetText(text);
}

// The list style allows only a choice among the items, so the item index is all that has to be
// kept of these boxes.
template <std::size_t N>
void Fill(TComboBox* combo, const char* const (&items)[N]) {
  combo->SetStyle(csDropDownList);
  for (const char* item : items) combo->Items()->Add(item);
}

// The size of a file, 0 when it cannot be measured or is no regular file.
std::uint64_t MeasuredSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// Differs from MeasuredSize() != 0 for an empty file: that one exists here but has the size 0
// there.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The parameter hides the member of the same name and is empty after the move, so the body has to
// write `this->services`.
TForm1::TForm1(TComponent* AOwner, ConverterServices services)
    : TForm(AOwner), services(std::move(services)), rules(fields, win32::DecimalSeparator()) {
  if (!this->services.terminate) this->services.terminate = [] { Application->Terminate(); };
  BuildControls();
  ConnectHandlers();

  // The settings library keeps the configuration; without it the program ends.
  QorDllInterfaceKey key("QorSimpleConfig", reinterpret_cast<void**>(&settings));
  // On failure the pointer is set to null and the constructor returns early. LoadConfiguration,
  // SaveConfiguration and ReadDescription test that pointer and do nothing, so a window that still
  // gets its show or close event before the program ends stays harmless to the stored
  // configuration.
  const std::uint32_t result = libraries.GetLibraryInterface(&key);
  if (result != 0 || settings == nullptr) {
    settings = nullptr;
    startupFailed = true;
    ::MessageBox(Handle(), kSettingsMissing, kProgramName, MB_OK | MB_ICONERROR);
    Hide();
    this->services.terminate();
    return;
  }
  settingsPath = ConfigurationPath(this->services.appData);

  DataSize->SetItemIndex(1);
  btnConvert->SetCaption("Конвертировать");
  ShowFields();
  ShowRangeTable(1);
  if (this->services.raisePriority) this->services.raisePriority();
}

TForm1::~TForm1() {
  Timer1->SetEnabled(false);
  // A worker still recorded ends at its next word; the job block goes after it.
  worker.Stop(0);
  // The interface comes from a loaded library, so the pointer is dropped before the libraries are
  // released.
  settings = nullptr;
  libraries.FreeAll();
}

// Runs before ConnectHandlers, so the values set here reach no handler and do not change `fields`.
// The constructor's ShowFields then replaces those that `fields` also holds.
void TForm1::BuildControls() {
  SetName("Form1");
  SetCaption("Конвертер данных");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  SetPosition(poScreenCenter);
  SetClientWidth(760);
  SetClientHeight(574);

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  auto item = [this](TMenuItem* parent, const char* name, const char* caption) {
    auto* menuItem = new TMenuItem(this);
    menuItem->SetName(name);
    menuItem->SetCaption(caption);
    parent->Add(menuItem);
    return menuItem;
  };
  N1 = item(MainMenu1->Items(), "N1", "Файл");
  Open = item(N1, "Open", "Открыть");
  N6 = item(N1, "N6", "Выход");
  // VK_F1 + 3 is the code of F4, as the function keys are numbered in sequence; the shortcut is
  // Alt+F4.
  N6->SetShortCut(ShortCut(VK_F1 + 3, TShiftState{ssAlt}));
  N2 = item(MainMenu1->Items(), "N2", "Помощь");
  N5 = item(N2, "N5", "О программе...");
  SetMenu(MainMenu1);

  gbInputFile = vcl::Make<TGroupBox>(this, this, "gbInputFile", {8, 4, 372, 54}, "Входной файл");
  editInputFile = vcl::Make<TEdit>(this, gbInputFile, "editInputFile", {10, 22, 322, 24});
  SpeedButton1 = vcl::Make<TSpeedButton>(this, gbInputFile, "SpeedButton1", {338, 22, 24, 24}, "...");
  gbOutputFile = vcl::Make<TGroupBox>(this, this, "gbOutputFile", {8, 62, 372, 54}, "Выходной файл");
  editOutputFile = vcl::Make<TEdit>(this, gbOutputFile, "editOutputFile", {10, 22, 322, 24});
  SpeedButton2 = vcl::Make<TSpeedButton>(this, gbOutputFile, "SpeedButton2", {338, 22, 24, 24}, "...");

  gbInputSettings =
      vcl::Make<TGroupBox>(this, this, "gbInputSettings", {8, 120, 372, 362}, "Настройки входного файла");
  lblDataSize = vcl::Make<TLabel>(this, gbInputSettings, "lblDataSize", {10, 28}, "Разрядность");
  DataSize = vcl::Make<TComboBox>(this, gbInputSettings, "DataSize", {220, 24, 100, 24});
  Fill(DataSize, kWordSizes);
  lblFirstBit = vcl::Make<TLabel>(this, gbInputSettings, "lblFirstBit", {10, 60}, "Наименее значимый бит");
  editFirstBit = vcl::Make<TEdit>(this, gbInputSettings, "editFirstBit", {220, 56, 60, 24}, "0");
  ShiftUpDown = vcl::Make<TUpDown>(this, gbInputSettings, "ShiftUpDown", {280, 56, 17, 24});
  lblDataBits = vcl::Make<TLabel>(this, gbInputSettings, "lblDataBits", {10, 92}, "Число битов данных в слове");
  editDataBits = vcl::Make<TEdit>(this, gbInputSettings, "editDataBits", {220, 88, 60, 24}, "16");
  BitsUpDown = vcl::Make<TUpDown>(this, gbInputSettings, "BitsUpDown", {280, 88, 17, 24});
  radioSigned = vcl::Make<TRadioButton>(this, gbInputSettings, "radioSigned", {10, 120, 120, 22}, "Знаковые");
  radioUnsgn = vcl::Make<TRadioButton>(this, gbInputSettings, "radioUnsgn", {140, 120, 120, 22}, "Без знака");
  radioSigned->SetChecked(true);
  lblChCnt = vcl::Make<TLabel>(this, gbInputSettings, "lblChCnt", {10, 154}, "Количество каналов");
  editChCnt = vcl::Make<TEdit>(this, gbInputSettings, "editChCnt", {220, 150, 60, 24}, "1");
  ChannelUpDown = vcl::Make<TUpDown>(this, gbInputSettings, "ChannelUpDown", {280, 150, 17, 24});
  lblFreq = vcl::Make<TLabel>(this, gbInputSettings, "lblFreq", {10, 186}, "Частота, Гц (на канал)");
  editFreq = vcl::Make<TEdit>(this, gbInputSettings, "editFreq", {220, 182, 100, 24}, "1000");
  lblRanges = vcl::Make<TLabel>(this, gbInputSettings, "lblRanges", {10, 218}, "Входные диапазоны каналов");
  RangeTable = vcl::Make<TStringGrid>(this, gbInputSettings, "RangeTable", {10, 238, 352, 114});
  // Row 0 holds the titles and column 0 the channel numbers, both fixed. The range of channel n is
  // therefore cell (1, n), counted from 1, while `job.channelRange` counts from 0.
  RangeTable->SetColCount(2);
  RangeTable->SetRowCount(2);
  RangeTable->SetFixedCols(1);
  RangeTable->SetFixedRows(1);
  RangeTable->SetCells(0, 0, "Канал");
  RangeTable->SetCells(1, 0, "Диапазон, В");
  RangeTable->SetCells(0, 1, "1");
  RangeTable->SetCells(1, 1, "10");
  RangeTable->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing});
  // The starting limits suit a 16-bit word: first bit 0 to 15, data bits 1 to 16. ShowFields later
  // replaces these two maximums with those in `fields`; the channel limits of 1 to 32 stay.
  struct Spinner {
    TUpDown* upDown;
    TEdit* edit;
    int min, max, position;
  } spinners[] = {{ShiftUpDown, editFirstBit, 0, 15, 0}, {BitsUpDown, editDataBits, 1, 16, 16},
                  {ChannelUpDown, editChCnt, 1, 32, 1}};
  for (const Spinner& s : spinners) {
    s.upDown->SetMin(s.min);
    s.upDown->SetMax(s.max);
    s.upDown->SetPosition(s.position);
    s.upDown->SetAssociate(s.edit);
  }

  gbFileInfo = vcl::Make<TGroupBox>(this, this, "gbFileInfo", {388, 4, 364, 84}, "О файле");
  lblFileInfo = vcl::Make<TLabel>(this, gbFileInfo, "lblFileInfo", {10, 22, 344, 56});
  lblFileInfo->SetAutoSize(false);
  gbExtraInfo = vcl::Make<TGroupBox>(this, this, "gbExtraInfo", {388, 92, 364, 164}, "Дополнительная информация");
  memoInfo = vcl::Make<TMemo>(this, gbExtraInfo, "memoInfo", {8, 22, 348, 134});
  memoInfo->SetReadOnly(true);
  memoInfo->SetScrollBars(ssVertical);

  gbOutputSettings =
      vcl::Make<TGroupBox>(this, this, "gbOutputSettings", {388, 260, 364, 222}, "Настройки выходного файла");
  TableHeaderCheckBox =
      vcl::Make<TCheckBox>(this, gbOutputSettings, "TableHeaderCheckBox", {10, 22, 200, 22}, "Заголовок таблицы");
  TableHeaderCheckBox->SetChecked(true);
  chkEnableFirstColumn =
      vcl::Make<TCheckBox>(this, gbOutputSettings, "chkEnableFirstColumn", {10, 50, 150, 22}, "Первый столбец");
  chkEnableFirstColumn->SetChecked(true);
  cmbFirstColumn = vcl::Make<TComboBox>(this, gbOutputSettings, "cmbFirstColumn", {190, 48, 164, 24});
  Fill(cmbFirstColumn, kFirstColumnKinds);
  cmbFirstColumn->SetItemIndex(0);
  lblDiv = vcl::Make<TLabel>(this, gbOutputSettings, "lblDiv", {10, 82}, "Разделитель столбцов");
  editDiv = vcl::Make<TEdit>(this, gbOutputSettings, "editDiv", {190, 78, 60, 24}, ";");
  lblPrecision = vcl::Make<TLabel>(this, gbOutputSettings, "lblPrecision", {10, 112}, "Точность");
  cbPrecision = vcl::Make<TComboBox>(this, gbOutputSettings, "cbPrecision", {190, 108, 164, 24});
  Fill(cbPrecision, kPrecisions);
  cbPrecision->SetItemIndex(3);
  lblPoint = vcl::Make<TLabel>(this, gbOutputSettings, "lblPoint", {10, 142}, "Десятичный разделитель");
  cbPoint = vcl::Make<TComboBox>(this, gbOutputSettings, "cbPoint", {190, 138, 164, 24});
  Fill(cbPoint, kSeparators);
  cbPoint->SetItemIndex(0);
  cb_SplitFiles =
      vcl::Make<TCheckBox>(this, gbOutputSettings, "cb_SplitFiles", {10, 168, 170, 22}, "Несколько файлов");
  lblFileLines = vcl::Make<TLabel>(this, gbOutputSettings, "lblFileLines", {10, 196}, "Количество строк в файле");
  editFileLines = vcl::Make<TEdit>(this, gbOutputSettings, "editFileLines", {190, 192, 80, 24}, "10000");
  // Matches the unticked box for several files; from then on ShowFields sets both from
  // `fields.rowsFieldEnabled`.
  lblFileLines->SetEnabled(false);
  editFileLines->SetEnabled(false);

  lblFileCount = vcl::Make<TLabel>(this, this, "lblFileCount", {12, 490, 480, 18});
  lblFileCount->SetAutoSize(false);
  ProgressBar = vcl::Make<TProgressBar>(this, this, "ProgressBar", {8, 512, 744, 18});
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  btnConvert = vcl::Make<TButton>(this, this, "btnConvert", {512, 486, 118, 22}, "Конвертировать");
  btnExit = vcl::Make<TButton>(this, this, "btnExit", {636, 486, 116, 22}, "Выход");
  btnConvert->SetTop(484);
  btnExit->SetTop(484);
  btnConvert->SetHeight(24);
  btnExit->SetHeight(24);

  sbMain = vcl::Make<TStatusBar>(this, this, "sbMain", {0, 552, 760, 22});
  sbMain->SetAlign(alBottom);
  // The time panel is wider than the others of its kind: a time of hours fits.
  const struct {
    int width;
    TAlignment alignment;
  } panels[] = {{150, taLeftJustify}, {200, taRightJustify}, {150, taRightJustify},
                {180, taRightJustify}, {50, taRightJustify}};
  for (const auto& p : panels) {
    TStatusPanel* panel = sbMain->Panels()->Add();
    panel->SetWidth(p.width);
    panel->SetAlignment(p.alignment);
  }

  OD = new TOpenDialog(this);
  OD->SetName("OD");
  OD->SetFilter("Файлы *.dat|*.dat|Файлы *.bin|*.bin|Все файлы|*.*");
  SD = new TSaveDialog(this);
  SD->SetName("SD");
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  // Runs only during a conversion: StartConversion switches it on, and stopping, closing or
  // reaching the end switches it off.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(750);
}

// Most handlers have the same shape: the new value goes through FieldChanged into `fields`, and
// then whatever is derived from it is refreshed. The order matters, as the refresh reads `fields`.
void TForm1::ConnectHandlers() {
  OnShow = vcl::Handler(this, &TForm1::FormShow);
  OnClose = vcl::Handler(this, &TForm1::FormClose);
  // A real hide makes the next show load the configuration again; a window that is only minimised
  // and restored does not come through here.
  OnHide = [this](TObject*) { configurationShown = false; };
  SpeedButton1->OnClick = vcl::Handler(this, &TForm1::SpeedButton1Click);
  Open->OnClick = vcl::Handler(this, &TForm1::SpeedButton1Click);
  SpeedButton2->OnClick = vcl::Handler(this, &TForm1::SpeedButton2Click);
  editInputFile->OnExit = vcl::Handler(this, &TForm1::editInputFileExit);
  btnConvert->OnClick = vcl::Handler(this, &TForm1::btnConvertClick);
  btnExit->OnClick = vcl::Handler(this, &TForm1::btnExitClick);
  N6->OnClick = vcl::Handler(this, &TForm1::btnExitClick);
  N5->OnClick = vcl::Handler(this, &TForm1::N5Click);
  Timer1->SetOnTimer(vcl::Handler(this, &TForm1::Timer1Timer));

  // The number of rows in the file depends on the word size, so the file information is computed
  // again after the rule has run.
  DataSize->OnChange = [this](TObject*) {
    FieldChanged([this] { rules.WordSizeChanged(DataSize->ItemIndex()); });
    RefreshFileInfo();
  };
  editFirstBit->OnChange = [this](TObject*) {
    FieldChanged([this] { rules.FirstBitChanged(editFirstBit->Text()); });
  };
  editDataBits->OnChange = [this](TObject*) {
    FieldChanged([this] { rules.DataBitsChanged(editDataBits->Text()); });
  };
  editChCnt->OnChange = [this](TObject*) {
    // The rule returns the channel count for the table. When ShowFields causes this event,
    // FieldChanged skips the rule and the 1 remains, so the table must not be touched then: it
    // would shrink to one channel.
    int channels = 1;
    FieldChanged([this, &channels] { channels = rules.ChannelsChanged(editChCnt->Text()); });
    if (!showing) {
      ShowRangeTable(channels);
      RefreshFileInfo();
    }
  };
  editFileLines->OnChange = [this](TObject*) {
    FieldChanged([this] { rules.RowsChanged(editFileLines->Text()); });
    if (!showing) RefreshFileCount();
  };
  // Setting the key to 0 discards it, which leaves digits and backspace. This sees keystrokes
  // only; text that arrives in another way is still judged by RowsChanged.
  editFileLines->OnKeyPress = [](TObject*, WCHAR& key) {
    if ((key < u'0' || key > u'9') && key != VK_BACK) key = 0;
  };
  editFreq->OnChange = [this](TObject*) { FieldChanged([this] { rules.FrequencyChanged(editFreq->Text()); }); };
  cb_SplitFiles->OnClick = [this](TObject*) {
    FieldChanged([this] { rules.SplitFilesChanged(cb_SplitFiles->Checked()); });
    if (!showing) RefreshFileCount();
  };
  // Shared by both boxes, because the rule takes their two states together.
  const auto columns = [this](TObject*) {
    FieldChanged([this] { rules.ColumnsChanged(chkEnableFirstColumn->Checked(), TableHeaderCheckBox->Checked()); });
  };
  chkEnableFirstColumn->OnClick = columns;
  TableHeaderCheckBox->OnClick = columns;
  // Both buttons write the one flag `isSigned`, so whichever of them reports the click the result
  // is the same.
  radioSigned->OnClick = [this](TObject*) { FieldChanged([this] { fields.isSigned = radioSigned->Checked(); }); };
  radioUnsgn->OnClick = [this](TObject*) { FieldChanged([this] { fields.isSigned = !radioUnsgn->Checked(); }); };
  // These three lists store their index directly, without a rule and without ShowFields, so
  // choosing an item here changes no other control.
  cmbFirstColumn->OnChange = [this](TObject*) { fields.firstColumnIndex = cmbFirstColumn->ItemIndex(); };
  cbPrecision->OnChange = [this](TObject*) { fields.precisionIndex = cbPrecision->ItemIndex(); };
  cbPoint->OnChange = [this](TObject*) { fields.separatorIndex = cbPoint->ItemIndex(); };
  editDiv->OnChange = [this](TObject*) {
    if (!showing) fields.divider = editDiv->Text();
  };
}

// The single way from a control's event to a rule. Setting a control in code can raise the same
// event as typing does; without the test of `showing`, ShowFields would set off the rules again
// and call itself through them.
void TForm1::FieldChanged(const std::function<void()>& rule) {
  if (showing) return;
  rule();
  ShowFields();
}

// Writes the whole of `fields` to the controls, since one rule may change several fields.
// Everything that sets controls from `fields` has to stay between the two assignments of
// `showing`.
void TForm1::ShowFields() {
  showing = true;
  DataSize->SetItemIndex(fields.wordSizeIndex);
  // The spinners first: their limits and positions rewrite their fields.
  ShiftUpDown->SetMax(fields.firstBitMax);
  // The position has to follow the maximum: a position above the old maximum would not fit yet.
  ShiftUpDown->SetPosition(FieldInteger(fields.firstBit, 0));
  BitsUpDown->SetMax(fields.dataBitsMax);
  BitsUpDown->SetPosition(FieldInteger(fields.dataBits, 16));
  ChannelUpDown->SetPosition(FieldInteger(fields.channels, 1));
  // The texts come after the spinners and so have the last word: a field the user has just emptied
  // shows what its rule left in `fields`, not the number the spinner wrote.
  Put(editFirstBit, fields.firstBit);
  Put(editDataBits, fields.dataBits);
  Put(editChCnt, fields.channels);
  Put(editFreq, fields.frequency);
  Put(editFileLines, fields.rows);
  Put(editDiv, fields.divider);
  if (radioSigned->Checked() != fields.isSigned) radioSigned->SetChecked(fields.isSigned);
  // This button has to show the opposite of `isSigned`, so equal values mean that it is wrong.
  if (radioUnsgn->Checked() == fields.isSigned) radioUnsgn->SetChecked(!fields.isSigned);
  if (TableHeaderCheckBox->Checked() != fields.tableHeader) TableHeaderCheckBox->SetChecked(fields.tableHeader);
  if (chkEnableFirstColumn->Checked() != fields.firstColumn) chkEnableFirstColumn->SetChecked(fields.firstColumn);
  cmbFirstColumn->SetEnabled(fields.firstColumnListEnabled);
  cmbFirstColumn->SetItemIndex(fields.firstColumnIndex);
  cbPrecision->SetItemIndex(fields.precisionIndex);
  cbPoint->SetItemIndex(fields.separatorIndex);
  if (cb_SplitFiles->Checked() != fields.splitFiles) cb_SplitFiles->SetChecked(fields.splitFiles);
  editFileLines->SetEnabled(fields.rowsFieldEnabled);
  lblFileLines->SetEnabled(fields.rowsFieldEnabled);
  showing = false;
}

// Sizes the table to one title row plus a row for each channel, so 4 channels give 5 rows, and
// rewrites each range cell from `job.channelRange`. The count must not exceed the size of that
// array, and new ranges must be stored there before the call.
void TForm1::ShowRangeTable(int channels) {
  RangeTable->SetRowCount(channels + 1);
  // A new row count gives every column the default width again; the range
  // column is wide enough for its title.
  RangeTable->SetColWidths(1, 110);
  for (int r = 1; r <= channels; ++r) {
    RangeTable->SetCells(0, r, std::to_string(r));
    RangeTable->SetCells(1, r, rules.FloatText(job.channelRange[static_cast<std::size_t>(r - 1)]));
  }
}

void TForm1::FormShow(TObject*) {
  // A window restored from its icon is shown again by the window system
  // without having been hidden: what the user typed stays.
  if (configurationShown) return;
  configurationShown = true;
  LoadConfiguration();
}

// The order follows the data: the rules fill `fields`, the controls and the table are drawn from
// them, and the file's row count comes before the number of files. A refused file is reported
// last, because the box blocks until it is answered and the window should already show the values
// in use.
void TForm1::LoadConfiguration() {
  if (settings == nullptr) return;
  const std::optional<kept::RefusedFile> refused = rules.LoadConfiguration(settings, settingsPath);
  savesConfiguration = kept::SavesAtClose(refused);
  ShowFields();
  ShowRangeTable(FieldInteger(fields.channels, 1));
  RefreshFileInfo();
  RefreshFileCount();
  if (refused) ::MessageBox(Handle(), kept::RefusedFileText(*refused, false).c_str(), "Ошибка", MB_OK | MB_ICONWARNING);
}

void TForm1::SaveConfiguration() {
  // A refused file that stays where it was is not written over (the user was told at the start).
  if (settings == nullptr || !savesConfiguration) return;
  // A configuration that cannot be written is said on stderr with its reason:
  // the session's settings are lost otherwise without a word.
  const std::string folder = ConfigurationFolder(services.appData);
  std::string reason;
  // Cleared first, because a successful call need not reset errno and an old value would be
  // reported as the reason.
  errno = 0;
  if (!win32::EnsureFolder(folder)) {
    // EEXIST after a failed creation means that something other than a folder has the name; "Not a
    // directory" tells the user more than "File exists".
    const int error = errno == EEXIST ? ENOTDIR : errno;
    reason = "the folder " + folder + " cannot be created";
    if (error != 0) reason += std::string(": ") + std::strerror(error);
  } else {
    // Cleared again, so that afterwards a nonzero errno belongs to the saving and not to the
    // folder.
    errno = 0;
    const std::uint32_t result = rules.SaveConfiguration(settings, settingsPath);
    if (result == 0) return;
    // A system error explains more than the library's result, so it is preferred. Without one the
    // code is given in hexadecimal: a result of 5 reads "error 0x5".
    if (errno != 0) {
      reason = win32::SaveProblemText(errno);
    } else {
      char code[32];
      std::snprintf(code, sizeof code, "error 0x%X", static_cast<unsigned>(result));
      reason = code;
    }
  }
  std::fprintf(stderr, "%s: the settings were not saved to %s: %s\n", kProgramName, settingsPath.c_str(),
               reason.c_str());
  // A person who closed the window is told too.
  if (!Application->CloseAskedBySignal() && !kept::Unattended())
    ::MessageBox(Handle(), kept::NotSavedText(settingsPath, reason, false).c_str(), "Ошибка", MB_OK | MB_ICONWARNING);
}

// The close action is not used, so the window closes in its usual way whether the worker has ended
// or not.
void TForm1::FormClose(TObject*, TCloseAction&) {
  // Every way of closing stops a running conversion first: the worker ends
  // at its next word and the rows handed to its writer are written. One that
  // hangs in a call that does not return does not keep the window open: the
  // configuration is saved and the worker is left to the end of the program.
  Timer1->SetEnabled(false);
  if (worker.IsRecorded() && !StopWorker()) {
    std::fprintf(stderr,
                 "%s: the conversion has not ended %u ms after it was told to stop (its output or input does "
                 "not answer); the program ends without it\n",
                 kProgramName, services.stopWaitMs);
  }
  SaveConfiguration();
}

// Serves both the button and the menu's open item. Choosing a file also replaces the output name
// with one derived from the input; cancelling the dialog leaves both names alone.
void TForm1::SpeedButton1Click(TObject*) {
  if (!OD->Execute()) return;
  editInputFile->SetText(OD->FileName());
  editOutputFile->SetText(OutputNameFor(OD->FileName()));
  editOutputFile->SetFocus();
  ReadInputFile();
}

void TForm1::SpeedButton2Click(TObject*) {
  editOutputFile->SetFocus();
  if (SD->Execute()) editOutputFile->SetText(SD->FileName());
}

// Leaving the field reads the file again even if its name is the same, so the described values
// replace those changed by hand since.
void TForm1::editInputFileExit(TObject*) { ReadInputFile(); }

// Measures the input and takes over its description if there is one. Without a description the
// fields keep their values, and an empty name changes nothing at all, not even the size measured
// before.
void TForm1::ReadInputFile() {
  const std::string input = editInputFile->Text();
  if (input.empty()) return;
  inputSize = MeasuredSize(input);
  const std::string description = DescriptionNameFor(input);
  if (IsFile(description)) {
    ReadDescription(description);
  } else {
    ::MessageBox(Handle(), kNoDescription, "Error", MB_OK | MB_ICONWARNING);
  }
  RefreshFileInfo();
}

void TForm1::ReadDescription(const std::string& path) {
  if (settings == nullptr) return;
  // A description that cannot be opened or that the settings library refuses
  // is said as a missing one is; its fields then take their defaults.
  settings->Clear();
  // A failure only shows the message; the code goes on, so the fields are still set from `info`.
  // The settings object is the one that also loads and saves the configuration, and its earlier
  // content was dropped by the Clear above.
  if (settings->Load(path.c_str()) != 0) ::MessageBox(Handle(), kNoDescription, "Error", MB_OK | MB_ICONWARNING);
  QorInfoFile info;
  info.Load(settings, path.c_str());
  memoInfo->Clear();
  for (const std::string& line : DescriptionLines(info)) memoInfo->Lines()->Add(line);

  const RecordingDescription description = DescriptionOf(info);
  ConverterOptions described;
  // Starts from the present ranges, so a channel whose range the description does not set keeps
  // the one it has.
  described.ranges = job.channelRange;
  ApplyDescription(description, described);
  // The fields as the user would type them, each through its rule. The first
  // bit goes before the data bits: its rule sets the data bits to what the
  // word leaves above it, so the described data bits are what stays.
  const auto type = [this](TEdit* edit, const std::string& text) { edit->SetText(text); };
  type(editFreq, rules.FloatText(description.samplingRatePerChannel));
  // A sample size of 0 means that the description gives none, and the chosen word size stays. The
  // word size goes before both bit fields, because the data bits depend on what the word leaves
  // above the first bit.
  if (description.sampleSizeBytes != 0 && DataSize->ItemIndex() != described.wordSizeIndex) {
    FieldChanged([this, &described] { rules.WordSizeChanged(described.wordSizeIndex); });
  }
  type(editFirstBit, std::to_string(described.firstBit));
  type(editDataBits, std::to_string(described.dataBits));
  if (fields.isSigned != described.isSigned) {
    FieldChanged([this, &described] { fields.isSigned = described.isSigned; });
  }
  // Stored before the channel count is typed, as that field's event redraws the table from these
  // ranges.
  job.channelRange = described.ranges;
  // The count is limited for the table only; the field gets the described number and passes it
  // through ChannelsChanged.
  const int channels = std::clamp(described.channels, 1, static_cast<int>(kMaxChannels));
  type(editChCnt, std::to_string(described.channels));
  // Needed even though the channel field's event draws the table: if the count is the same as
  // before, the text does not change, and the new ranges would not appear.
  ShowRangeTable(channels);
}

// An input of size 0, missing or not yet chosen, leaves the previous text and row count in place.
// Otherwise `totalRows` is set first, because RefreshFileCount divides the output by it.
void TForm1::RefreshFileInfo() {
  if (inputSize == 0) return;
  const FileInformation info = DescribeFile(inputSize, rules.WordBits(), fields.channels);
  lblFileInfo->SetCaption(info.text);
  totalRows = info.rows;
  RefreshFileCount();
}

void TForm1::RefreshFileCount() {
  // Without splitting, `fileCount` keeps its old value, so readers must look at
  // `fields.splitFiles` first, as Timer1Timer does.
  if (fields.splitFiles) fileCount = FileCount(totalRows, rules.LinesValue());
  lblFileCount->SetCaption(FileCountText(inputSize, fields.splitFiles, fileCount));
}

void TForm1::btnConvertClick(TObject*) {
  // The button does what its caption says: while it reads "Остановить" it
  // stops, also when the worker has just finished and the timer has not yet
  // seen it.
  if (converting) {
    StopConversion();
  } else {
    StartConversion();
  }
}

// Checks the typed texts, makes sure that no earlier worker is left, fills the job block and only
// then starts the new worker. Each failure on the way returns or throws before the button becomes
// a stop button.
void TForm1::StartConversion() {
  StartFields typed{editChCnt->Text(), editFreq->Text(), editDataBits->Text(), editFirstBit->Text(), {}};
  const int channels = std::clamp(FieldInteger(editChCnt->Text(), 1), 1, static_cast<int>(kMaxChannels));
  // Row 0 holds the titles, so channel r is row r; the second condition keeps the loop inside a
  // table with fewer rows than the typed count.
  for (int r = 1; r <= channels && r < RangeTable->RowCount(); ++r) typed.ranges.push_back(RangeTable->Cells(1, r));
  const std::string error = StartFieldError(typed);
  // Thrown before an earlier worker is stopped or the job block is touched, so a typing error
  // costs nothing.
  if (!error.empty()) throw Exception(error);

  // A worker of an earlier run is stopped first; one that has still not ended
  // after its stop wait keeps its output and the job block: nothing starts.
  if (worker.IsRecorded() && !StopWorker()) {
    ::MessageBox(Handle(), kEarlierStillRunning, "Ошибка", MB_OK | MB_ICONWARNING);
    return;
  }

  // Reset before the start, so that the first tick cannot show the counts of the previous run.
  job.remainingSeconds = 0;
  job.fileIndex = 0;
  job.rowsDone = 0;
  ConverterOptions options = rules.Options();
  options.inputFile = editInputFile->Text();
  options.outputFile = editOutputFile->Text();
  // The stored ranges are the base and the table's cells go over them; a cell that cannot be read
  // as a number leaves the stored range.
  options.ranges = job.channelRange;
  for (std::size_t c = 0; c < typed.ranges.size(); ++c) {
    double range = 0;
    if (win32::TryStrToFloat(typed.ranges[c], range)) options.ranges[c] = range;
  }
  // An index of -1, no item chosen, becomes 0, since Strings needs an existing item.
  options.firstColumnTitle = cmbFirstColumn->Items()->Strings(std::max(fields.firstColumnIndex, 0));
  // The last step before the start: from then on the worker uses this block too.
  CopyOptionsToJob(options, job);

  // Each new worker is allowed one stop wait of its own; see StopWorker.
  stopWaited = false;
  const bool started = worker.Start(
      [](const ConversionOutcome& outcome) {
        // On the worker's thread: the box is shown by the main thread.
        if (outcome.status == ConversionStatus::Failed && !outcome.message.empty()) {
          // Only a failure gets a box. An interrupted conversion was stopped on request, and the
          // status bar tells of the other endings.
          PostMessageBox(nullptr, outcome.message, "Ошибка", MB_OK | MB_ICONWARNING);
        }
      },
      services.tuning);
  // The reason is in the worker's outcome. The button still reads "Конвертировать" here, so only
  // the status bar has to be reset.
  if (!started) {
    const ConversionOutcome outcome = worker.Outcome();
    ::MessageBox(nullptr, outcome.message.c_str(), "Ошибка", MB_OK | MB_ICONWARNING);
    ShowIdle("Конвертация прервана");
    return;
  }
  sbMain->Panels()->Items(kState)->SetText("Инициализация");
  for (int p : {kRows, kFiles, kTime, kPercent}) sbMain->Panels()->Items(p)->SetText("");
  // The first tick comes 750 ms later; until then the status bar shows the initial text.
  Timer1->SetEnabled(true);
  btnConvert->SetCaption("Остановить");
  converting = true;
}

void TForm1::StopConversion() {
  // Switched off first: StopWorker may process messages while it waits, and no tick should report
  // the end in the meantime.
  Timer1->SetEnabled(false);
  btnConvert->SetCaption("Конвертировать");
  StopWorker();
  job.running = false;
  // A conversion that had written its whole output before the click was not
  // interrupted: the window says that it is complete.
  const bool complete = !worker.IsRecorded() && worker.Outcome().status == ConversionStatus::Finished;
  ShowIdle(complete ? "Конвертация завершена" : "Конвертация прервана");
}

// Returns true when no worker is recorded any more, which is the condition for using the job block
// again. First it asks and looks without waiting, then it waits up to `stopWaitMs` while the
// window goes on handling messages, and finally it tries to join.
bool TForm1::StopWorker() {
  if (!worker.IsRecorded()) return true;
  // Sets the stop event; a worker that has already finished is joined at once.
  if (worker.Stop(0)) return true;
  // One wait for each run: if it ran out once, a later start or close does not hold the user up a
  // second time.
  if (!stopWaited) {
    // The progress timer's ticks inside this wait leave the worker to it.
    const bool outer = stopWaiting;  // a close during the wait waits within it
    stopWaiting = true;
    Application->ProcessMessagesUntil([this] { return worker.WaitFinished(0); }, services.stopWaitMs);
    // Restoring the earlier value, not false, keeps the timer away until the outermost wait is
    // over. A close during a wait saves true and restores true; only the first wait returns it to
    // false.
    stopWaiting = outer;
    stopWaited = true;
  }
  // One that has not ended stays recorded: it stops at its next word and is
  // joined at the next start; one that hangs is left to the end of the program.
  return worker.Reap();
}

// Resets the state for all endings but leaves the button's caption to the callers; after a failed
// start it has not been changed.
void TForm1::ShowIdle(const std::string& state) {
  converting = false;
  ProgressBar->SetPosition(0);
  sbMain->Panels()->Items(kState)->SetText(state);
  for (int p : {kRows, kFiles, kTime, kPercent}) sbMain->Panels()->Items(p)->SetText("");
  Timer1->SetEnabled(false);
}

void TForm1::Timer1Timer(TObject*) {
  // While StopWorker waits, a tick must neither report the end nor join the worker, as StopWorker
  // does that itself.
  if (stopWaiting) return;
  // Each value is loaded on its own while the worker goes on, so the panels of one tick may belong
  // to slightly different moments.
  if (job.running.load()) {
    const std::int32_t percent = job.progressPercent.load();
    sbMain->Panels()->Items(kRows)->SetText("Строки: [" + CountText(job.rowsDone.load()) + "/" +
                                            CountText(totalRows) + "]");
    // The files panel stays empty for a single output file, where a count would say nothing.
    if (fields.splitFiles && fileCount > 1) {
      sbMain->Panels()->Items(kFiles)->SetText("Файлы: [" + CountText(job.fileIndex.load()) + "/" +
                                               CountText(fileCount) + "]");
    }
    sbMain->Panels()->Items(kTime)->SetText("Примерное время: " + RemainingTimeText(job.remainingSeconds.load()));
    ProgressBar->SetPosition(percent);
    sbMain->Panels()->Items(kState)->SetText("Конвертация");
    sbMain->Panels()->Items(kPercent)->SetText(std::to_string(percent) + "%");
    return;
  }
  job.remainingSeconds = 0;
  job.fileIndex = 0;
  job.rowsDone = 0;
  // The worker clears `running` just before it signals its end.
  if (worker.IsRecorded() && worker.WaitFinished(kEndWaitMs)) worker.Reap();
  // Read after the join, when the worker no longer changes it. Any status other than Finished, a
  // failure included, is shown as interrupted; the reason of a failure comes in the box posted by
  // the worker's callback.
  const bool finished = worker.Outcome().status == ConversionStatus::Finished;
  ShowIdle(finished ? "Конвертация завершена" : "Конвертация прервана");
  btnConvert->SetCaption("Конвертировать");
}

// The worker is stopped before closing. If it did not end in time, FormClose finds it still
// recorded and asks again, but does not wait a second time.
void TForm1::btnExitClick(TObject*) {
  StopWorker();
  Close();
}

std::string TForm1::VersionText() const {
  return appversion::VersionText(services.programPath ? services.programPath() : std::string(),
                                 appversion::VersionKind::File);
}

void TForm1::N5Click(TObject*) {
  // Owned by the pointer, so the box is destroyed as soon as it is closed and not only together
  // with this form.
  std::unique_ptr<TAbout> about = std::make_unique<TAbout>(this, kProgramName + std::string(" ") + VersionText());
  about->ShowModal();
}

}  // namespace converter
