/*
 * Builds the generator's main window, starts the libraries and the board behind it, and keeps the
 * entered parameters, their labels and the board's state in step. The constructor makes the
 * controls first because Startup fills and shows them; Startup then goes from texts and error box
 * to settings, modules, driver and limits, each step using the ones before. Later changes pass
 * through the Set methods, which store a value, refresh its labels and may schedule a restart.
 * UpdateDeviceState alone decides whether Start is enabled once a board is connected or lost, and
 * the destructor releases everything after the transfer has ended.
 */
#include "apps/generator/forms/MainWindow.h"

#include "apps/generator/forms/AdditionalWindow.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <vector>
#include <exception>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/common/version/ProgramVersion.h"
#include "libs/display/LupexTypes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WinUser.h"
#include "sdk/IQorSimpleConfig.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace generator {

// Set when Startup returns false, and directly by steps that cannot return a failure, such as
// ReadDeviceInfo, whose callers test it afterwards.
bool startupFailed = false;

namespace {

template <class T>
T* Make(TForm* owner, TWinControl* parent, const char* name, int left, int top, int width, int height,
        const std::string& caption = {}) {
  // The owner frees the control, the parent shows it. An empty caption is not applied, so the
  // control keeps its own default.
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

TMenuItem* Item(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

constexpr TColor kSilver = 0xC0C0C0;
// As message box flags, zero means a plain OK box without an icon.
constexpr UINT kNoIcon = 0;

// A small picture: a frame in `colour` with a short text, on a silver ground
// (the ground's pixel at (0, 0) is the transparent colour).
void DrawBadge(TBitmap* b, int size, TColor colour, const std::string& text) {
  b->SetSize(size, size);
  TCanvas* c = b->Canvas();
  c->Brush()->Color = kSilver;
  c->FillRect(RECT{0, 0, size, size});
  c->Brush()->Color = colour;
  c->Pen()->Color = clBlack;
  c->Rectangle(2, 4, size - 2, size - 4);
  c->Font()->SetSize(7);
  c->Font()->SetColor(clWhite);
  c->TextOut(4, size / 2 - 6, text);
}

void DrawArrow(TBitmap* b, bool up) {
  b->SetSize(20, 8);
  TCanvas* c = b->Canvas();
  c->Brush()->Color = kSilver;
  c->FillRect(RECT{0, 0, 20, 8});
  c->Brush()->Color = clNavy;
  c->Pen()->Color = clNavy;
  const POINT upPoints[3] = {{4, 7}, {16, 7}, {10, 1}};
  const POINT downPoints[3] = {{4, 1}, {16, 1}, {10, 7}};
  // Both triangles fit the 20 by 8 picture; the third point is the tip, at y = 1 for up and y = 7
  // for down.
  c->Polygon(up ? upPoints : downPoints, 3);
}

// The picture of signal `signal` (0..7) in the signal list: its wave.
void DrawSignalPicture(TCanvas* c, int signal) {
  c->Pen()->Color = clNavy;
  // Each wave has nine points so that one loop draws them all. Shorter ones repeat their last
  // point, which adds lines of no length: the constant signal is just (1, 8) to (15, 8).
  static constexpr POINT kWaves[8][9] = {
      {{1, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}},
      {{1, 8}, {3, 3}, {5, 2}, {7, 5}, {9, 11}, {11, 14}, {13, 12}, {15, 8}, {15, 8}},
      {{1, 13}, {4, 13}, {4, 3}, {7, 3}, {7, 13}, {15, 13}, {15, 13}, {15, 13}, {15, 13}},
      {{1, 13}, {1, 3}, {8, 3}, {8, 13}, {15, 13}, {15, 3}, {15, 3}, {15, 3}, {15, 3}},
      {{1, 13}, {5, 3}, {9, 13}, {13, 3}, {15, 8}, {15, 8}, {15, 8}, {15, 8}, {15, 8}},
      {{1, 13}, {7, 3}, {7, 13}, {14, 3}, {14, 13}, {14, 13}, {14, 13}, {14, 13}, {14, 13}},
      {{1, 3}, {7, 13}, {7, 3}, {14, 13}, {14, 3}, {14, 3}, {14, 3}, {14, 3}, {14, 3}},
      {{2, 2}, {11, 2}, {14, 5}, {14, 14}, {2, 14}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
  };
  const POINT* wave = kWaves[signal];
  c->MoveTo(wave[0].x, wave[0].y);
  for (int i = 1; i < 9; ++i) c->LineTo(wave[i].x, wave[i].y);
  if (signal == 7) {
    // A page with lines of text.
    for (int y = 6; y <= 11; y += 3) {
      c->MoveTo(4, y);
      c->LineTo(12, y);
    }
  }
}

// One frame of the busy indicator: eight dots on a ring, dot `lit` dark.
void DrawBusyFrame(TBitmap* b, int lit) {
  b->SetSize(24, 24);
  TCanvas* c = b->Canvas();
  c->Brush()->Color = kSilver;
  c->FillRect(RECT{0, 0, 24, 24});
  static constexpr POINT kDots[8] = {{12, 3}, {18, 6}, {21, 12}, {18, 18}, {12, 21}, {6, 18}, {3, 12}, {6, 6}};
  for (int i = 0; i < 8; ++i) {
    // Steps since dot `i` was lit; adding 8 keeps the remainder from going negative. With `lit` 1,
    // dot 1 has age 0 (navy), dots 0 and 7 have 1 and 2 (blue), and dot 2 has 7 (grey).
    const int age = (lit - i + 8) % 8;
    c->Brush()->Color = age == 0 ? clNavy : age < 3 ? clBlue : clGray;
    c->Pen()->Color = c->Brush()->Color;
    // The right and bottom edges are exclusive, so -2 and +3 give a dot five pixels wide centred
    // on its point.
    c->Ellipse(kDots[i].x - 2, kDots[i].y - 2, kDots[i].x + 3, kDots[i].y + 3);
  }
}

}  // namespace

// The default error boxes. Startup takes from here whichever of the three handlers the services
// leave empty.
ErrorBoxSink ApplicationErrorBoxes() {
  ErrorBoxSink sink;
  // Error boxes have no owner window.
  sink.show = [](const std::string& text, const std::string& caption, UINT flags) {
    MessageBox(nullptr, text.c_str(), caption.c_str(), flags);
  };
  sink.post = [](const std::string& text, const std::string& caption, UINT flags) {
    PostMessageBox(nullptr, text, caption, flags);
  };
  sink.terminate = [] { Application->Terminate(); };
  return sink;
}

TForm1::TForm1(TComponent* AOwner, MainWindowServices services) : TForm(AOwner), services_(std::move(services)) {
  BuildControls();
  // A constructor has no result to return, so the failure is left in the global flag for the
  // program to test.
  if (!Startup()) startupFailed = true;
}

std::string TForm1::Text(int id) const { return languages::GetLanguageString(id); }

void TForm1::BuildControls() {
  SetName("Form1");
  SetCaption("Генератор");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(348);
  SetClientHeight(265);
  SetShowHint(true);

  SignalButton = Make<TComboBox>(this, this, "SignalButton", 4, 4, 245, 22);
  SignalButton->SetStyle(csOwnerDrawFixed);
  SignalButton->SetHint("Выбор источника сигнала");
  for (const char* s : {"Постоянный", "Синус", "Импульс", "Меандр", "Треугольник", "Возрастающая пила", "Убывающая пила",
                        "Загрузить из файла"}) {
    SignalButton->Items()->Add(s);
  }
  StartButton = Make<TSpeedButton>(this, this, "StartButton", 252, 3, 70, 24, "Старт");
  StartButton->SetHint("Запуск/Стоп");
  // Stays disabled until UpdateDeviceState finds a board that is ready.
  StartButton->SetEnabled(false);
  StartButton->OnClick = [this](TObject* sender) { StartButtonClick(sender); };
  ButtonHand = Make<TSpeedButton>(this, this, "ButtonHand", 324, 3, 20, 24, "1");
  ButtonHand->SetHint("Одиночное проигрывание");
  // A group of its own with "all up" allowed makes this single button a toggle that stays down
  // until pressed again.
  ButtonHand->SetGroupIndex(1);
  ButtonHand->SetAllowAllUp(true);

  // The digit row: d d d . d d x 10^p and the unit.
  LMinus = Make<TLabel>(this, this, "LMinus", 4, 44, 10, 28, "-");
  // Tables of the members' addresses let one loop create the six fields with their arrows and
  // store each pointer in its own member.
  TEdit** digits[6] = {&Num1, &Num2, &Num3, &Num4, &Num5, &NumPower};
  TImage** ups[6] = {&Num1Up, &Num2Up, &Num3Up, &Num4Up, &Num5Up, &NumPowerUp};
  TImage** downs[6] = {&Num1Down, &Num2Down, &Num3Down, &Num4Down, &Num5Down, &NumPowerDown};
  // The exponent's field holds a sign and a digit ("-3") at the digits' size; its
  // arrows stand over its middle.
  const int lefts[6] = {16, 38, 60, 90, 112, 164};
  const int widths[6] = {20, 20, 20, 20, 20, 34};
  const int arrowLefts[6] = {16, 38, 60, 90, 112, 171};
  const char* digitNames[6] = {"Num1", "Num2", "Num3", "Num4", "Num5", "NumPower"};
  for (int i = 0; i < 6; ++i) {
    TEdit* e = Make<TEdit>(this, this, digitNames[i], lefts[i], 40, widths[i], 32, "0");
    e->SetCharCase(ecUpperCase);
    e->SetMaxLength(1);
    e->Font()->SetHeight(24);
    e->Font()->SetColor(clRed);
    *digits[i] = e;
    *ups[i] = Make<TImage>(this, this, (std::string(digitNames[i]) + "Up").c_str(), arrowLefts[i], 31, 20, 8);
    *downs[i] = Make<TImage>(this, this, (std::string(digitNames[i]) + "Down").c_str(), arrowLefts[i], 73, 20, 8);
    (*ups[i])->SetHint("Увеличить");
    (*downs[i])->SetHint("Уменьшить");
  }
  Zpt1 = Make<TLabel>(this, this, "Zpt1", 36, 50, 4, 20, ".");
  Zpt2 = Make<TLabel>(this, this, "Zpt2", 58, 50, 4, 20, ".");
  Zpt3 = Make<TLabel>(this, this, "Zpt3", 82, 50, 6, 20, ".");
  Zpt4 = Make<TLabel>(this, this, "Zpt4", 132, 50, 4, 20, ".");
  for (TLabel* z : {Zpt1, Zpt2, Zpt3, Zpt4}) z->Font()->SetHeight(20);
  for (TLabel* z : {Zpt1, Zpt2, Zpt4}) z->SetVisible(false);
  Label6 = Make<TLabel>(this, this, "Label6", 134, 50, 30, 18, "X 10");
  UnitName = Make<TLabel>(this, this, "UnitName", 200, 50, 32, 18, "В");

  IsAmpChoose = Make<TRadioButton>(this, this, "IsAmpChoose", 226, 30, 120, 15, "Амплитуда");
  IsFreqChoose = Make<TRadioButton>(this, this, "IsFreqChoose", 226, 45, 120, 15, "Частота");
  IsPerChoose = Make<TRadioButton>(this, this, "IsPerChoose", 226, 60, 120, 15, "Период");
  IsDurChoose = Make<TRadioButton>(this, this, "IsDurChoose", 226, 75, 120, 15, "Длительность");
  IsAdditionalChoose = Make<TRadioButton>(this, this, "IsAdditionalChoose", 226, 90, 120, 15, "Дополнительно");
  // The block's choices take the places of the period and the duration.
  BlockStart = Make<TRadioButton>(this, this, "BlockStart", 226, 60, 120, 15, "Начало блока");
  BlockSize = Make<TRadioButton>(this, this, "BlockSize", 226, 75, 120, 15, "Размер блока");
  BlockStart->SetVisible(false);
  BlockSize->SetVisible(false);

  Bevel2 = Make<TBevel>(this, this, "Bevel2", 4, 108, 166, 74);
  Bevel2->SetHint("Поле введенных значений");
  Bevel1 = Make<TBevel>(this, this, "Bevel1", 174, 108, 170, 74);
  Bevel1->SetHint("Поле реальных значений");
  TLabel** entered[4] = {&AmpMain, &FreqMain, &PerMain, &DurMain};
  TLabel** real[4] = {&AmpRez, &FreqRez, &PerRez, &DurRez};
  const char* enteredNames[4] = {"AmpMain", "FreqMain", "PerMain", "DurMain"};
  const char* realNames[4] = {"AmpRez", "FreqRez", "PerRez", "DurRez"};
  for (int i = 0; i < 4; ++i) {
    *entered[i] = Make<TLabel>(this, this, enteredNames[i], 8, 112 + i * 17, 158, 15, "0");
    *real[i] = Make<TLabel>(this, this, realNames[i], 178, 112 + i * 17, 164, 15, "0");
  }
  // These lie on the third and fourth rows, at 112 + 2 * 17 = 146 and 163, exactly over PerMain
  // and DurMain, so only one pair may be visible at a time.
  StartBlockMain = Make<TLabel>(this, this, "StartBlockMain", 8, 146, 158, 15, "0");
  SizeBlockMain = Make<TLabel>(this, this, "SizeBlockMain", 8, 163, 158, 15, "0");
  StartBlockMain->SetVisible(false);
  SizeBlockMain->SetVisible(false);

  Bar = Make<TTrackBar>(this, this, "Bar", 4, 186, 340, 22);
  Bar1 = Make<TTrackBar>(this, this, "Bar1", 4, 186, 340, 22);
  for (TTrackBar* b : {Bar, Bar1}) {
    b->SetMax(100000);
    b->SetVisible(false);
    // Ranges run to 2147483646 positions: no tick marks.
    b->SetTickStyle(tsNone);
  }
  MinBar = Make<TLabel>(this, this, "MinBar", 4, 208, 120, 14);
  MaxBar = Make<TLabel>(this, this, "MaxBar", 224, 208, 120, 14);
  MinBar->SetHint("Минимальное значение параметра");
  MaxBar->SetHint("Максимальное значение параметра");
  MaxBar->SetAlignment(taRightJustify);
  // A fixed width keeps MaxBar's right-justified text against the window's right side whatever its
  // length.
  for (TLabel* l : {MinBar, MaxBar}) l->SetAutoSize(false);

  ImagePlug = Make<TSpeedButton>(this, this, "ImagePlug", 138, 210, 34, 34);
  ImagePlug->SetFlat(true);
  ImagePlug->SetHint("Настройки платы");
  PowerPlug = Make<TImage>(this, this, "PowerPlug", 176, 214, 24, 24);
  PowerPlug->SetHint("Состояние питания");
  // Never shown: they store the "powered" and "no power" pictures that ShowPowerPicture copies
  // into PowerPlug.
  Image2 = Make<TImage>(this, this, "Image2", 0, 0, 24, 24);
  Image6 = Make<TImage>(this, this, "Image6", 0, 0, 24, 24);
  Image2->SetVisible(false);
  Image6->SetVisible(false);
  ImgLoadingIndicator = Make<TAnimatedImage>(this, this, "ImgLoadingIndicator", 224, 3, 24, 24);
  ImageList1 = new TImageList(this);
  ImageList2 = new TImageList(this);

  StatusBar1 = Make<TStatusBar>(this, this, "StatusBar1", 0, 246, 348, 19);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->Panels()->Add()->SetWidth(200);
  StatusBar1->Panels()->Add()->SetWidth(292);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetDefaultExt("dat");
  OpenDialog1->SetFilter("Dat(*.dat)|*.dat|All files|*.*");
  OpenDialog1->SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist});

  MainMenu1 = new TMainMenu(this);
  TMenuItem* root = MainMenu1->Items();
  N5 = Item(this, root, "N5", "&Файл");
  N6 = Item(this, N5, "N6", "&Загрузить");
  N7 = Item(this, N5, "N7", "&Выход");
  N7->OnClick = [this](TObject*) { Close(); };
  N13 = Item(this, root, "N13", "&Вид");
  N1 = Item(this, N13, "N1", "&Клавиатура");
  N3 = Item(this, N13, "N3", "&Параметры");
  N4 = Item(this, N13, "N4", "&Сохранение");
  N18 = Item(this, N13, "N18", "П&росмотр");
  N2 = Item(this, root, "N2", "&Настройки");
  N8 = Item(this, N2, "N8", "&Сигналы");
  N9 = Item(this, N2, "N9", "&Параметры выхода");
  N10 = Item(this, N2, "N10", "&Настройки платы");
  N11 = Item(this, N2, "N11", "&Интерфейс");
  N15 = Item(this, root, "N15", "Память флэш");
  N16 = Item(this, N15, "N16", "Записать");
  // Made visible in Startup for a USB board, and enabled by UpdateDeviceState once a file is
  // loaded.
  N16->SetEnabled(false);
  N16->SetVisible(false);
  N17 = Item(this, N15, "N17", "Стереть");
  N351 = Item(this, root, "N351", "&Помощь");
  N12 = Item(this, N351, "N12", "&О программе");
  SetMenu(MainMenu1);

  PresenceTimer = new TTimer(this);
  PresenceTimer->SetEnabled(false);
  PresenceTimer->SetInterval(1000);
  // Only repeats UpdateDeviceState. It is switched on by ConnectBoard, and only for a connected
  // USB board.
  PresenceTimer->SetOnTimer([this](TObject*) { PresenceTimerProc(); });

  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  WireOutput();
  WireSignals();
  if (services_.pictures) {
    services_.pictures(*this);
  } else {
    DrawPictures();
  }
}

void TForm1::DrawPictures() {
  // ImageList1: the Start button's glyphs (8 stopped, 9 running).
  ImageList1->SetWidth(16);
  ImageList1->SetHeight(16);
  // The first eight are the signal pictures, in the order of the signal list.
  for (int i = 0; i < 10; ++i) {
    TBitmap b;
    b.SetSize(16, 16);
    TCanvas* c = b.Canvas();
    c->Brush()->Color = kSilver;
    c->FillRect(RECT{0, 0, 16, 16});
    c->Pen()->Color = clBlack;
    if (i == 8) {
      c->Brush()->Color = clGreen;
      const POINT play[3] = {{4, 2}, {4, 13}, {13, 8}};
      c->Polygon(play, 3);
    } else if (i == 9) {
      c->Brush()->Color = clRed;
      c->Rectangle(3, 3, 13, 13);
    } else {
      DrawSignalPicture(c, i);
    }
    ImageList1->AddMasked(&b, kSilver);
  }
  // ImageList2: the board pictures.
  ImageList2->SetWidth(32);
  ImageList2->SetHeight(32);
  // The index carries meaning: 0, 2 and 3 are USB, ISA and PCI when usable, and adding 4 gives the
  // grey picture of the same board. UpdateDeviceState uses these numbers directly, so entries must
  // not be moved; 1 and 5 only fill the gaps.
  const struct {
    TColor colour;
    const char* text;
  } boards[8] = {{clGreen, "USB"}, {clGray, ""},     {clGreen, "ISA"}, {clGreen, "PCI"},
                 {clGray, "USB"},  {clGray, ""},     {clGray, "ISA"},  {clGray, "PCI"}};
  for (const auto& board : boards) {
    TBitmap b;
    DrawBadge(&b, 32, board.colour, board.text);
    ImageList2->AddMasked(&b, kSilver);
  }
  DrawBadge(Image2->Picture()->Bitmap(), 24, clGreen, "~");
  DrawBadge(Image6->Picture()->Bitmap(), 24, clRed, "~");
  for (TImage* up : {Num1Up, Num2Up, Num3Up, Num4Up, Num5Up, NumPowerUp}) DrawArrow(up->Picture()->Bitmap(), true);
  for (TImage* down : {Num1Down, Num2Down, Num3Down, Num4Down, Num5Down, NumPowerDown}) {
    DrawArrow(down->Picture()->Bitmap(), false);
  }
  for (int i = 0; i < 8; ++i) {
    TBitmap frame;
    DrawBusyFrame(&frame, i);
    ImgLoadingIndicator->AddFrame(frame);
  }
}

// Shows the error and asks the program to end, but still returns, so every caller has to leave at
// once by itself. It needs `errorRoutine`, which is why a failure to create that one is reported
// without it.
void TForm1::Fatal(int line, std::uint32_t code, const std::string& message) {
  errorRoutine->SetLocation(line, __FILE__, code);
  errorRoutine->Show(message, Text(kTextError));
  terminate_();
}

// Brings the program up step by step. False means that it cannot run; a missing driver, board or
// display library is only reported, and the window still opens.
bool TForm1::Startup() {
  // Steps 2 and 3: the Russian texts serve until the settings are read; the
  // error box.
  languages::LoadLanguageStrings(languages::kLanguageRussian);
  SetDialogLanguage("ru");
  ErrorBoxSink sink = services_.errorBoxes;
  const ErrorBoxSink shared = ApplicationErrorBoxes();
  if (!sink.show) sink.show = shared.show;
  if (!sink.post) sink.post = shared.post;
  if (!sink.terminate) sink.terminate = shared.terminate;
  terminate_ = sink.terminate;
  // A copy taken before `sink` is moved into the error routine. It serves when that routine cannot
  // be made, and for messages about the settings file.
  const ErrorBoxSink boxes = sink;
  if (services_.makeErrorRoutine) {
    errorRoutine = services_.makeErrorRoutine(std::move(sink));
  } else {
    // With nothrow a lack of memory gives null, which the test below can still report in a plain
    // box.
    errorRoutine.reset(new (std::nothrow) CErrorRoutine(std::move(sink)));
  }
  if (!errorRoutine) {
    boxes.show(Text(kTextCannotCreateErrorBox), Text(kTextError), MB_OK | MB_ICONWARNING);
    terminate_();
    return false;
  }
  // Step 5: the settings file; step 6: the settings library.
  configPath = GeneratorConfigPath(services_.appData);
  QorDllInterfaceKey settingsKey("QorSimpleConfig", reinterpret_cast<void**>(&config));
  const std::uint32_t settingsResult = libraryLoader_.GetLibraryInterface(&settingsKey);
  if (settingsResult != 0 || config == nullptr) {
    // Kept null after a failure, so that the destructor does not try to save through it.
    config = nullptr;
    Fatal(__LINE__, settingsResult, kFixedSettingsLibraryMissing);
    return false;
  }
  // Step 7: the loading indicator animates, hidden until a transfer runs.
  ImgLoadingIndicator->SetAnimate(true);
  ImgLoadingIndicator->SetVisible(false);
  // Step 8: the settings, and the program's own version beside them.
  programVersion = appversion::ProgramVersionText(appversion::VersionKind::File);
  ConfigHost host;
  host.loadLanguage = [](WORD language) {
    languages::LoadLanguageStrings(language);
    SetDialogLanguage(language == languages::kLanguageRussian ? "ru" : "en");
  };
  host.moveMainWindow = [this](int x, int y) {
    SetBounds(x, y, Width(), Height());
    BringOntoScreen(this);
  };
  closeBoxes_ = boxes;
  // Captures the local `boxes` by reference, so this host must not be used after Startup returns;
  // `closeBoxes_` holds a separate copy for the destructor.
  host.refused = [this, &boxes](const kept::RefusedFile& file) {
    // Decides now whether the destructor may write the settings over the refused file.
    savesConfig_ = kept::SavesAtClose(file);
    boxes.show(kept::RefusedFileText(file, settings.Language == 1), Text(kTextError), MB_OK | MB_ICONWARNING);
  };
  host.mainWindow = [this] { return WindowPlace{Left(), Top(), Width(), Height()}; };
  LoadConfig(config, configPath, settings, loads, host);
  // The Russian texts served so far; the settings may have loaded another language.
  LocalizeMainWindow();
  // Step 9: the digit model.
  digitModel = std::make_unique<CNum>(5, 0, false, 2);
  if (!digitModel->Valid()) {
    Fatal(__LINE__, 0, Text(kTextCannotCreate));
    return false;
  }
  digitModel->SetExponentLimits(MinExponent, MaxExponent);
  // Entry is wired only after the digit model exists and has its exponent limits.
  WireEntry();
  // Step 10: the synthesis module.
  QorDllInterfaceKey kpxKey("KPX_Wavesmith", reinterpret_cast<void**>(&kpx));
  const std::uint32_t kpxResult = libraryLoader_.GetKPXInterface(&kpxKey);
  if (kpxResult != 0 || kpx == nullptr) {
    kpx = nullptr;
    Fatal(__LINE__, kpxResult, Text(kTextNoSynthesisModule));
    return false;
  }
  // Steps 11 and 12: the driver and the board kind.
  std::uint32_t driverResult = QOR_API_FACTORY_CANTCREATEINSTANCE;
  if (services_.drivers) driverResult = services_.drivers->Device(settings.DeviceName, &device);
  if (driverResult != 0 || device == nullptr) {
    device = nullptr;
    // Not fatal: `device` stays null, the window opens and Start remains disabled.
    errorRoutine->SetLocation(__LINE__, __FILE__, driverResult);
    errorRoutine->Show(Text(kTextNoDriver), Text(kTextError));
  }
  // Derived from the configured name, so the kind is known even when the driver could not be
  // loaded.
  deviceInfo.kind = BoardKindOf(settings.DeviceName);
  if (deviceInfo.kind == kBoardUsb) N16->SetVisible(true);
  // Step 13: the display library.
  IComponentFactory* factory =
      LoadComponentLibrary(&displayLibrary_, u"Ostwind LTD", u"Base library", u"2.0", u"LUPEXE", "StaticFactory");
  // Without the display library the user is warned and work goes on; `viewAvailable` records that
  // there is no view.
  if (factory == nullptr) {
    viewAvailable = false;
    Application->MessageBox(Text(kTextViewUnavailable), Text(kTextAttention), kNoIcon);
  } else {
    display = static_cast<ILUPEXE*>(factory->CreateInstance("ILUPEXE", 0));
    viewAvailable = display != nullptr;
    if (display != nullptr) {
      DWORD style[5] = {3, 0x80C080, 0, 0, 0};
      display->SetParameter(12, style);
    }
  }
  // Steps 14 and 15: the board and its limits.
  ReadDeviceInfo();
  // ReadDeviceInfo returns nothing and has already shown its fatal error, so the flag is the only
  // sign of it.
  if (startupFailed) return false;
  // ReadDeviceInfo leaves early when there is no driver; applying the limit here covers that case
  // too.
  limits.ApplyAmplitude(deviceInfo.amplitudeAtLoad);
  // Step 16: the synthesis output buffer.
  if (deviceInfo.memorySize >= 1) {
    const std::uint32_t r = synthesis.output.Allocate(static_cast<std::uint32_t>(deviceInfo.memorySize));
    if (r != 0) {
      Fatal(__LINE__, r, Text(kTextCannotCreate));
      return false;
    }
  }
  // Step 17: the controls, the hooks and the pictures' transparent colour.
  const bool glyph = PrepareControls();
  InstallHooks();
  for (TImage* up : {Num1Up, Num2Up, Num3Up, Num4Up, Num5Up, NumPowerUp}) up->Picture()->Bitmap()->SetTransparentColor(kSilver);
  PowerPlug->Picture()->Bitmap()->SetTransparentColor(kSilver);
  LocalizeMainWindow();
  if (!glyph) {
    // The window is shown without the glyph rather than left running unseen.
    errorRoutine->SetLocation(__LINE__, __FILE__, 0);
    errorRoutine->Show(Text(kTextNoMemory), Text(kTextError));
  }
  SetVisible(true);
  return true;
}

// Puts the controls into the state the settings describe, at the start and again after another
// board is chosen. The result tells only whether the Start glyph could be made; everything else is
// done either way.
bool TForm1::PrepareControls() {
  outputRunning = false;
  digitModel->SetValue(settings.Amplitude);
  // The signal's limits are chosen before the values are shown, since the displays below depend on
  // them.
  limits.SelectSignalLimits(settings.SignalType);
  SignalButton->SetItemIndex(settings.SignalType);
  for (TTrackBar* b : {Bar, Bar1}) {
    b->SetSelStart(0);
    b->SetSelEnd(0);
  }
  const bool glyph = SetStartGlyph(8);
  LMinus->SetVisible(digitModel->IsNegative());
  // The signal, its layout and every value from the settings; the amplitude
  // is the parameter under edit.
  ShowAllParameters();
  IsAmpChooseClick();
  return glyph;
}

// Drops the current driver and goes through the board part of Startup again for the configured
// name. It returns 0 on every path; the outcome is in `deviceInfo` and `startupFailed`.
int TForm1::ReselectDevice() {
  if (device != nullptr) {
    // The pointer is dropped before Unload, as it leads into the driver being unloaded.
    device = nullptr;
    if (services_.drivers) services_.drivers->Unload();
  }
  deviceInfo.connected = false;
  // The presence poll would otherwise go on asking about the old board. ConnectBoard switches it
  // on again for a USB board that answers.
  PresenceTimer->SetEnabled(false);
  std::uint32_t result = QOR_API_FACTORY_CANTCREATEINSTANCE;
  if (services_.drivers) result = services_.drivers->Device(settings.DeviceName, &device);
  if (result != 0 || device == nullptr) {
    device = nullptr;
    errorRoutine->SetLocation(__LINE__, __FILE__, result);
    errorRoutine->Show(Text(kTextNoDriver), Text(kTextError));
    UpdateDeviceState();
    return 0;
  }
  ReadDeviceInfo();
  if (startupFailed) return 0;
  limits.ApplyAmplitude(deviceInfo.amplitudeAtLoad);
  if (deviceInfo.memorySize >= 1) {
    const std::uint32_t r = synthesis.output.Allocate(static_cast<std::uint32_t>(deviceInfo.memorySize));
    if (r != 0) {
      Fatal(__LINE__, r, Text(kTextCannotCreate));
      // There is no result to carry this failure, so the flag is set here, where Startup would
      // return false.
      startupFailed = true;
      return 0;
    }
  }
  if (!PrepareControls()) {
    errorRoutine->SetLocation(__LINE__, __FILE__, 0);
    errorRoutine->Show(Text(kTextNoMemory), Text(kTextError));
  }
  if (ConnectBoard() == 0) deviceInfo.connected = false;
  UpdateDeviceState();
  return 0;
}

// Brings the amplitude and offset inside the limits after the load has changed, then refreshes the
// row under edit.
void TForm1::ApplyLoadLimits() {
  try {
    const double max = limits.current.AmpMax;
    // The amplitude is only ever lowered, never raised to a new maximum.
    if (settings.Amplitude > max) SetAmplitude(max);
    // The offset may reach twice the amplitude limit either way: with AmpMax 5, an offset of 12
    // becomes 10 and -3 stays.
    const double offset = std::clamp(settings.Offset, -2 * max, 2 * max);
    if (Form4 != nullptr) {
      Form4->SetValue(kParamAdditional, offset);
    } else {
      settings.Offset = offset;
    }
    // Shown here as well because SetAmplitude may not have run, or may have run with the old
    // offset.
    ShowRealAmplitude(settings.Amplitude);
    // The digit row takes the new limits: the amplitude and the additional
    // parameter are chosen again, then the parameter that was under edit.
    // From now on choosing the additional parameter opens no window.
    openAdditionalWindow = false;
    // Remembered first, because the two choices below change the selection.
    const int selected = selectedParameter;
    IsAmpChooseClick();
    IsAdditionalChooseClick();
    switch (selected) {
      case kParamAmplitude: IsAmpChooseClick(); break;
      case kParamFrequency: IsFreqChooseClick(); break;
      case kParamPeriod: IsPerChooseClick(); break;
      case kParamDuration: IsDurChooseClick(); break;
      case kParamAdditional: IsAdditionalChooseClick(); break;
      default: break;
    }
    // Gives the focus back to the settings window if it is open, after the choices above.
    if (Form3 != nullptr && Form3->Visible()) Form3->SetFocus();
  } catch (const std::exception&) {
  }
}

// Takes things down in reverse dependence: timers and output first, then the settings file, then
// the objects from each library before the library itself.
TForm1::~TForm1() {
  // Stopped first so that no timer can start a restart or touch a transfer during the teardown.
  for (UINT_PTR timer : {kRepeatTimer, kRestartTimer, kSingleShotTimer, kTransferTimer}) KillTimer(Handle(), timer);
  FormDestroy(this);
  RemoveHooks();
  PresenceTimer->SetEnabled(false);
  // A refused file that stays where it was is not written over (the user was told at the start).
  if (config != nullptr && savesConfig_) {
    std::string failure;
    // A failed save is shown only when somebody can answer the box: not after a close asked for by
    // a signal, nor in an unattended run, where it would hold up the exit.
    if (SaveConfig(config, configPath, settings, loads, WindowPlace{Left(), Top(), Width(), Height()}, &failure) ==
            -7 &&
        closeBoxes_.show && !Application->CloseAskedBySignal() && !kept::Unattended()) {
      // A person who closed the window is told too.
      closeBoxes_.show(kept::NotSavedText(configPath, failure, settings.Language == 1), Text(kTextError),
                       MB_OK | MB_ICONWARNING);
    }
  }
  // Cleared before the driver is unloaded and the libraries are freed, so that no pointer into
  // them is left.
  device = nullptr;
  if (services_.drivers) services_.drivers->Unload();
  kpx = nullptr;
  config = nullptr;
  libraryLoader_.FreeAll();
  // Released while its library is still loaded, since the code that frees the object lives there.
  if (display != nullptr) display->Release();
  display = nullptr;
  UnloadComponentLibrary(&displayLibrary_);
  loads.Clear();
}

// Asks only while the output runs. Yes closes and leaves the board playing, No stops it and
// closes, Cancel keeps the window.
void TForm1::FormCloseQuery(TObject*, bool& canClose) {
  if (!outputRunning) {
    canClose = true;
    return;
  }
  const int answer = Application->MessageBox(Text(kTextStillPlaying), Text(kTextAttention), MB_YESNOCANCEL);
  if (answer == IDCANCEL) {
    canClose = false;
    return;
  }
  canClose = true;
  if (answer == IDYES) {
    // FormDestroy reads this and then leaves the board playing.
    answeredKeepRunning_ = true;
    return;
  }
  // `outputStopped` avoids a second stop here when the board has already been stopped.
  if (device != nullptr && !outputStopped) {
    device->Stop();
    outputStopped = true;
  }
}

void TForm1::FormDestroy(TObject*) {
  if (device != nullptr && !answeredKeepRunning_) {
    // The transfer is told to give up before the board is stopped, so it does not go on feeding a
    // stopped board.
    CancelTransfer();
    device->Stop();
  }
  // The driver is unloaded after the transfer has ended.
  FinishTransfer();
}

// Can be called at any time and again for each language: captions that depend on the state are
// worked out anew from `outputRunning` and the signal type.
void TForm1::LocalizeMainWindow() {
  SetCaption(Text(218));
  BlockStart->SetCaption(Text(21));
  BlockSize->SetCaption(Text(22));
  IsAdditionalChoose->SetCaption(Text(23));
  IsPerChoose->SetCaption(Text(24));
  IsDurChoose->SetCaption(Text(174));
  StartButton->SetCaption(Text(outputRunning ? 160 : 159));
  const std::pair<TMenuItem*, int> menus[] = {{N5, 25},  {N13, 26}, {N2, 27},  {N15, 28}, {N351, 29}, {N6, 30},
                                              {N1, 31},  {N3, 32},  {N4, 33},  {N18, 34}, {N8, 35},   {N9, 36},
                                              {N7, 215}, {N10, 37}, {N11, 38}, {N16, 39}, {N17, 40},  {N12, 41}};
  for (const auto& [item, id] : menus) item->SetCaption(Text(id));
  const std::pair<TControl*, int> hints[] = {
      {SignalButton, 97}, {StartButton, 98}, {ButtonHand, 99}, {IsAmpChoose, 100}, {IsPerChoose, 213},
      {IsDurChoose, 214}, {BlockStart, 102}, {BlockSize, 103}, {IsAdditionalChoose, 104}, {ImagePlug, 105},
      {PowerPlug, 106},   {MinBar, 109},     {MaxBar, 110},    {Bevel2, 111},      {AmpMain, 112},
      {FreqMain, 113},    {PerMain, 114},    {DurMain, 115},   {Bevel1, 116},      {AmpRez, 117},
      {FreqRez, 118},     {PerRez, 119},     {DurRez, 120}};
  for (const auto& [control, id] : hints) control->SetHint(Text(id));
  for (TImage* up : {Num1Up, Num2Up, Num3Up, Num4Up, Num5Up, NumPowerUp}) up->SetHint(Text(107));
  for (TImage* down : {Num1Down, Num2Down, Num3Down, Num4Down, Num5Down, NumPowerDown}) down->SetHint(Text(108));
  // Clearing the list loses the selection, so the index is saved and put back once the texts are
  // there again.
  const int selected = SignalButton->ItemIndex();
  SignalButton->Items()->Clear();
  // The order must match the signal type numbers, because the index of an item is used as
  // settings.SignalType; the last one, 221, is the file.
  for (int id : {151, 152, 153, 154, 155, 156, 157, 221}) SignalButton->Items()->Add(Text(id));
  SignalButton->SetItemIndex(selected);
  // File playback gives the amplitude and frequency buttons other captions, and the frequency
  // another hint.
  const bool file = settings.SignalType == kSignalFile;
  IsFreqChoose->SetHint(Text(file ? 212 : 211));
  IsFreqChoose->SetCaption(Text(file ? 185 : 20));
  IsAmpChoose->SetCaption(Text(file ? 186 : 19));
}

// The bitmap is filled in place, which the button cannot notice, hence the GlyphChanged call.
// False means the list could not supply the picture; callers report it as a lack of memory.
bool TForm1::SetStartGlyph(int index) {
  const bool made = ImageList1->GetBitmap(index, StartButton->Glyph());
  StartButton->GlyphChanged();
  return made;
}

void TForm1::ShowPlugGlyph(int index) {
  plugGlyph = index;
  TBitmap* glyph = ImagePlug->Glyph();
  ImageList2->GetBitmap(index, glyph);
  // The corner pixel belongs to the ground in the drawn pictures, so its colour serves as the
  // transparent one whatever it is.
  glyph->SetTransparentColor(glyph->Canvas()->Pixel(0, 0));
  glyph->SetTransparent(true);
  ImagePlug->GlyphChanged();
}

void TForm1::ShowPowerPicture(bool powered) {
  // Copies the picture instead of sharing it, so Image2 and Image6 stay ready for the next change.
  PowerPlug->Picture()->Bitmap()->Assign(*(powered ? Image2 : Image6)->Picture()->Bitmap());
  PowerPlug->Invalidate();
}

// Reads the module texts and the board's properties, then tries to connect. Only an empty
// frequency list is fatal here; without a driver just the state display is refreshed.
void TForm1::ReadDeviceInfo() {
  deviceInfo.connected = false;
  // Needs only the synthesis module, so it is done before the test for a driver.
  ReadModuleTexts(kpx, deviceInfo);
  if (device == nullptr) {
    UpdateDeviceState();
    return;
  }
  try {
    const DeviceReading reading = ReadDevice(device, settings, deviceInfo);
    limits.ApplyAmplitude(deviceInfo.amplitudeAtLoad);
    if (showSynthesizerChoice) showSynthesizerChoice(deviceInfo.hasSynthesizer);
    if (reading.frequencyListEmpty) {
      Fatal(__LINE__, 0, Text(kTextNoFrequencyTable));
      startupFailed = true;
      return;
    }
    // Reported but not fatal. ConnectBoard checks for the same empty list and stays silent, so the
    // user sees one box and not two.
    if (reading.baseListEmpty) {
      errorRoutine->SetLocation(__LINE__, __FILE__, 0);
      errorRoutine->Show(Text(kTextNoBoard), Text(kTextError));
    }
    ConnectBoard();
  } catch (const std::exception&) {
  }
}

int TForm1::ConnectBoard() {
  std::uint32_t result = 0;
  const int connected = ConnectDevice(device, settings, deviceInfo, &result);
  if (connected == 0 && device != nullptr && deviceInfo.baseList.Length() != 0) {
    // The board did not answer: Start stays disabled.
    errorRoutine->SetLocation(__LINE__, __FILE__, result);
    errorRoutine->Show(Text(kTextBoardNotReady), Text(kTextError));
  }
  // The icons are normally redrawn only on a change; after a new connection the remembered states
  // may describe another board, so one full redraw is forced.
  forceStateIcons = true;
  UpdateDeviceState();
  forceStateIcons = false;
  if (connected != 0 && deviceInfo.isUsb) {
    // Switching it off and on starts a fresh full second, so the first poll does not come straight
    // after the update above.
    PresenceTimer->SetEnabled(false);
    PresenceTimer->SetEnabled(true);
  }
  return connected;
}

void TForm1::PresenceTimerProc() {
  // While a transfer is running the board is not queried; the next tick tries again.
  if (transferBusy) return;
  if (!presencePollAllowed) return;
  // Other boards are not polled: the timer stops itself, after one last update.
  if (!deviceInfo.isUsb) PresenceTimer->SetEnabled(false);
  UpdateDeviceState();
}

// Turns the board's connection, presence and power into the Start button, menus and icons. ISA and
// PCI boards rely on the stored `ready` flag; a USB board is asked each time, because it can be
// unplugged or lose power while in use.
void TForm1::UpdateDeviceState() {
  try {
    const int kind = deviceInfo.kind;
    if (!deviceInfo.connected) {
      // All three numbers are the grey pictures; a kind that is neither ISA nor USB gets the PCI
      // one.
      ShowPlugGlyph(kind == kBoardIsa ? 6 : kind == kBoardUsb ? 4 : 7);
      StartButton->SetEnabled(false);
    } else if (kind == kBoardIsa || kind == kBoardPci) {
      // A ready PCI board gives 3, an ISA board that is not ready gives 6.
      ShowPlugGlyph(deviceInfo.ready ? (kind == kBoardIsa ? 2 : 3) : (kind == kBoardIsa ? 6 : 7));
      StartButton->SetEnabled(deviceInfo.ready);
      ImagePlug->SetVisible(true);
      PowerPlug->SetVisible(false);
    } else if (kind == kBoardUsb) {
      ImagePlug->SetVisible(true);
      if (transferBusy) return;
      const std::uint32_t presence = device->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr);
      // Zero means present. A driver that does not know the question cannot deny the board, so
      // that answer counts as present too.
      if (presence != 0 && presence != QOR_API_FUNCTION_GETCODENOTDEFINED) {
        if (StartButton->Enabled()) {
          StartButton->SetEnabled(false);
          N16->SetEnabled(false);
        }
        // A board that has gone may have lost what was loaded into it, so the parameters count as
        // changed for the next start.
        parametersChanged = true;
        PowerPlug->SetVisible(false);
        // Redrawn only when the picture really changes, since this runs every second.
        if (plugIconLit || forceStateIcons) {
          ShowPlugGlyph(4);
          plugIconLit = false;
        }
        deviceInfo.ready = false;
        N15->SetEnabled(false);
      } else {
        N15->SetEnabled(true);
        // Tested again before the second query, as a transfer may have begun since the first one.
        if (transferBusy) return;
        const std::uint32_t power = device->Get(QOR_GET_DEVICE_POWER_STATE, nullptr);
        // As with presence, a driver that cannot report power is taken to have it.
        const bool powered = power == 0 || power == QOR_API_FUNCTION_GETCODENOTDEFINED;
        if (!powered) {
          if (StartButton->Enabled()) {
            StartButton->SetEnabled(false);
            N16->SetEnabled(fileLoaded);
          }
          parametersChanged = true;
        } else if (!StartButton->Enabled()) {
          StartButton->SetEnabled(true);
          N16->SetEnabled(fileLoaded);
        }
        PowerPlug->SetVisible(true);
        if (!plugIconLit || forceStateIcons) {
          ShowPlugGlyph(0);
          plugIconLit = true;
        }
        if (powerIconLit != powered || forceStateIcons) {
          ShowPowerPicture(powered);
          powerIconLit = powered;
        }
        // Set for a board that is present, powered or not; the lack of power shows only in the
        // Start button and the power picture.
        deviceInfo.ready = true;
      }
    }
    // The output was running when Start became disabled. The user can no longer press the button,
    // so its handler is called for him. The early returns during a transfer skip this.
    if (!StartButton->Enabled() && outputRunning) StartButtonClick(StartButton);
  } catch (const std::exception&) {
  }
}

// Stores the entered amplitude and works out what the board can really give. Nothing happens
// without a connected board or for an unchanged value; -1 asks for the stored value to be worked
// out and shown again, as after a change of offset.
void TForm1::SetAmplitude(double x) {
  if (!deviceInfo.connected) return;
  if (x == settings.Amplitude) return;
  if (x == -1) x = settings.Amplitude;
  settings.Amplitude = x;
  parametersChanged = true;
  AmpMain->SetCaption(FormatValue(x, Text(kTextVolt)));
  const double o = settings.Offset;
  // The largest distance from zero with the signal swinging by `x` on both sides of the offset.
  // For x = 2 and o = -1.5 the sides are 0.5 and -3.5, so the peak is 3.5.
  const double peak = std::max(std::fabs(x + o), std::fabs(o - x));
  attenuatorIndex = ChooseAttenuator(peak, deviceInfo);
  const double factor = deviceInfo.Factor(attenuatorIndex);
  // A zero amplitude still gets the code 1 for every signal but the constant one, so such a signal
  // never has a code of 0.
  const int code = settings.Amplitude == 0 && settings.SignalType != kSignalConstant
                       ? 1
                       : VoltsToCode(settings.Amplitude, factor, deviceInfo);
  // Converting the code back shows the rounding to whole codes, so this value can differ from the
  // entered one.
  realAmplitude = CodeToVolts(code, factor, deviceInfo);
  // Has to follow the line above, since for generated signals it shows `realAmplitude` and not its
  // argument.
  ShowRealAmplitude(x);
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// Frequency and period are one quantity shown twice: setting either recalculates the other and
// both labels. As in the other Set methods, -1 repeats the stored value to refresh the display.
void TForm1::SetFrequency(double x) {
  if (x == settings.Frequency) return;
  if (x == -1) x = settings.Frequency;
  settings.Frequency = x;
  parametersChanged = true;
  // 50 Hz gives 0.02 s. For zero there is no period, and the last one stays.
  if (x != 0) Period = 1 / x;
  FreqMain->SetCaption(FormatValue(x, Text(kTextHertz)));
  PerMain->SetCaption(FormatValue(Period, Text(kTextSecond)));
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

void TForm1::SetPeriod(double x) {
  if (x == Period) return;
  if (x == -1) x = Period;
  Period = x;
  parametersChanged = true;
  // Only the frequency is kept in the settings, so a new period is stored through it: 0.004 s
  // becomes 250 Hz. A zero period leaves the frequency as it was.
  if (x != 0) settings.Frequency = 1 / x;
  PerMain->SetCaption(FormatValue(x, Text(kTextSecond)));
  FreqMain->SetCaption(FormatValue(settings.Frequency, Text(kTextHertz)));
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// Independent of frequency and period: no other value is recalculated, and nothing here checks it
// against the period.
void TForm1::SetDuration(double x) {
  if (x == settings.Duration) return;
  if (x == -1) x = settings.Duration;
  settings.Duration = x;
  parametersChanged = true;
  DurMain->SetCaption(FormatValue(x, Text(kTextSecond)));
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// The file playback version of SetAmplitude. It works without a connected board and calculates no
// code, because ShowRealAmplitude chooses the attenuator for files itself.
void TForm1::SetFileAmplitude(double x) {
  if (x == settings.Amplitude) return;
  if (x == -1) x = settings.Amplitude;
  settings.Amplitude = x;
  parametersChanged = true;
  AmpMain->SetCaption(FormatValue(x, Text(kTextVolt)));
  ShowRealAmplitude(x);
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// Sets the rate of file playback, kept in FrequencyD apart from the frequency of generated
// signals, and shows beside it the nearest rate the board can play.
void TForm1::SetPlaybackFrequency(double x) {
  if (x == settings.FrequencyD) return;
  if (x == -1) x = settings.FrequencyD;
  settings.FrequencyD = x;
  parametersChanged = true;
  FreqMain->SetCaption(FormatValue(x, Text(kTextHertz)));
  // A copy of the board's frequency list as a vector; a list of length zero gives an empty one.
  const std::vector<double> table(deviceInfo.frequencyList.data,
                                  deviceInfo.frequencyList.data + deviceInfo.frequencyList.Length());
  const std::optional<double> playable =
      device != nullptr ? NearestPlayableFrequency(x, table, deviceInfo.hasSynthesizer) : std::nullopt;
  // Without a board, or without a table, the entered value stands.
  FreqRez->SetCaption(playable ? FormatValue(*playable, Text(kTextHertz)) : FreqMain->Caption());
  if (outputRunning && settings.AutoStart) ScheduleRestart();
}

// Shows the amplitude really obtained and records whether it is within range. `x` matters only for
// a file, where it helps to choose the attenuator; a generated signal uses the `realAmplitude`
// left by SetAmplitude.
void TForm1::ShowRealAmplitude(double x) {
  const double o = settings.Offset;
  RealAmplitude r;
  if (settings.SignalType == kSignalFile) {
    // Uses the same peak as SetAmplitude but keeps its result in a separate index, so file
    // playback does not disturb the attenuator chosen for generated signals.
    fileAttenuatorIndex =
        ChooseFileAttenuator(std::max(std::fabs(x + o), std::fabs(o - x)), limits.current.AmpMax, deviceInfo);
    r = FileRealAmplitude(o, limits.current.AmpMax, deviceInfo.Factor(fileAttenuatorIndex), settings.MinVolts,
                          settings.MaxVolts);
  } else {
    r = GeneratedRealAmplitude(settings.SignalType, realAmplitude, o, settings.Polarity, limits.current,
                               settings.MinVolts, settings.MaxVolts);
  }
  AmpRez->SetCaption(r.text);
  // Updated on each call, so it describes the values last shown, whichever branch produced them.
  parametersInRange = r.inRange;
}

}  // namespace generator
