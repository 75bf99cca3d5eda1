// The main window's controls and menus: the button column on the left and
// the five settings panels, which the constructor stacks at one place beside
// it.
#include "apps/recorder/forms/MainWindow.h"
#include "platform/vcl/FormBuilder.h"

namespace strommel {

namespace {

// Shortens the shared builder to four plain numbers. The position is relative to the parent, while
// the owner, here the form, frees the control, so the pointers kept in the form are not deleted by
// hand.
template <class T>
T* Make(TForm* owner, TWinControl* parent, const char* name, int left, int top, int width, int height,
        const std::string& caption = {}) {
  return vcl::Make<T>(owner, parent, name, vcl::TBounds{left, top, width, height}, caption);
}

// Appends to the parent, so the order of calls is the order on screen. Without a caption the item
// is left without text, as for the hot-key and unit items. The owner frees it.
TMenuItem* Item(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption = {}) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  if (!caption.empty()) item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// The column takes 272 pixels and the panels start 4 further right. BuildControls derives the
// client area from these: 276 + 340 + 5 = 621 wide and 484 + 19 = 503 high, the 19 being the
// status bar.
constexpr int kColumnWidth = 272;
constexpr int kPanelLeft = 276;
constexpr int kPanelWidth = 340;
constexpr int kPanelHeight = 484;

// A small picture on the button face: a green triangle (start) or a red
// square (stop).
void DrawStartStop(TBitmap* glyph, bool start) {
  // The bitmap is filled with the button-face colour first, so only the shape stands out. The
  // drawing goes straight to the canvas, which is why the callers follow it with GlyphChanged.
  glyph->SetSize(16, 16);
  TCanvas* c = glyph->Canvas();
  c->Brush()->Color = clBtnFace;
  c->FillRect(RECT{0, 0, 16, 16});
  c->Pen()->Color = clBlack;
  if (start) {
    c->Brush()->Color = clGreen;
    const POINT points[3] = {{3, 2}, {13, 8}, {3, 14}};
    c->Polygon(points, 3);
  } else {
    c->Brush()->Color = clRed;
    c->Rectangle(3, 3, 13, 13);
  }
}

}  // namespace

// Creates the form's contents in an order that matters for the menus: the channel panel attaches
// one of them when it is built. The form's own events are connected last, when the controls exist.
void T_MainForm::BuildControls() {
  SetName("MainForm");
  SetCaption("StrommelNX");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetShowHint(true);
  SetClientWidth(kPanelLeft + kPanelWidth + 5);
  SetClientHeight(kPanelHeight + 19);
  BuildMenus();
  BuildButtonColumn();
  BuildBoardPanel();
  BuildMeasurePanel();
  BuildChannelPanel();
  BuildProgramPanel();
  BuildFilePanel();
  // canClose is passed on by reference, so FormCloseQuery can refuse the closing.
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// Each panel command exists twice: the hot-key item holds the action, and the View item holds the
// shortcut and passes its click on. The shortcuts sit in the main menu because the form hears the
// keys there.
void T_MainForm::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  View1 = Item(this, MainMenu1->Items(), "View1", "Вид");
  BoardSettingMenu = Item(this, View1, "BoardSettingMenu", "Плата");
  MeasuringSettingMenu = Item(this, View1, "MeasuringSettingMenu", "Параметры измерения");
  ShannelSettingMenu = Item(this, View1, "ShannelSettingMenu", "Параметры каналов");
  FileSettingsMenu = Item(this, View1, "FileSettingsMenu", "Параметры файла");
  ProgramSettingMenu = Item(this, View1, "ProgramSettingMenu", "Настройки программы");
  ShowWindowMenu = Item(this, View1, "ShowWindowMenu", "Показать сигнал");
  Help1 = Item(this, MainMenu1->Items(), "Help1", "Помощь");
  Help2 = Item(this, Help1, "Help2", "Помощь");
  About1 = Item(this, Help1, "About1", "О программе");
  SetMenu(MainMenu1);
  // The panel commands: each View item and its hot-key item turn the panel's
  // button over.
  HotKeyMenu = new TPopupMenu(this);
  HotKeyMenu->SetName("HotKeyMenu");
  Board = Item(this, HotKeyMenu->Items(), "Board");
  Measuresettings = Item(this, HotKeyMenu->Items(), "Measuresettings");
  Filesettings = Item(this, HotKeyMenu->Items(), "Filesettings");
  channelsettings = Item(this, HotKeyMenu->Items(), "channelsettings");
  interfacesettings = Item(this, HotKeyMenu->Items(), "interfacesettings");
  showsignal = Item(this, HotKeyMenu->Items(), "showsignal");
  // The button is held as a pointer to the form's member, not as the button itself:
  // BuildButtonColumn runs after this and the member has no button yet.
  struct PanelCommand {
    TMenuItem* viewItem;
    TMenuItem* hotKeyItem;
    TSpeedButton** button;
    WORD key;
  };
  // The keys follow the keyboard row from Q to Y in the order of this table, which is not the
  // order of the View menu: there the channel item stands before the file item, here E is the file
  // and R the channels.
  const PanelCommand commands[] = {{BoardSettingMenu, Board, &BoardSettingEnabDis, 'Q'},
                                   {MeasuringSettingMenu, Measuresettings, &MeasuringSettingEnabDis, 'W'},
                                   {FileSettingsMenu, Filesettings, &FileSettingsEnabDis, 'E'},
                                   {ShannelSettingMenu, channelsettings, &ShannelSettingEnabDis, 'R'},
                                   {ProgramSettingMenu, interfacesettings, &ProgramSettingEnabDis, 'T'},
                                   {ShowWindowMenu, showsignal, &ShowWindowEnabDis, 'Y'}};
  for (const PanelCommand& c : commands) {
    // Copied out of the table because the table is local and gone when a click comes. The copied
    // address points into the form, and the button is looked up only at the click.
    TSpeedButton** button = c.button;
    c.hotKeyItem->OnClick = [this, button](TObject*) { TogglePanel(*button); };
    // Copied for the same reason; the View item then runs whatever the hot-key item does, so the
    // action is written once.
    TMenuItem* hotKey = c.hotKeyItem;
    c.viewItem->OnClick = [hotKey](TObject*) { hotKey->Click(); };
    c.viewItem->SetShortCut(ShortCut(c.key, {ssCtrl}));
  }
  TMenuItem* arrange = Item(this, HotKeyMenu->Items(), "ArrangeWindows");
  // VK_F1 + 1 is the code of F2, so the shortcut is Ctrl+F2.
  arrange->SetShortCut(ShortCut(VK_F1 + 1, {ssCtrl}));
  arrange->OnClick = [this](TObject* s) { SetWindowButtonClick(s); };
  // No control holds the hot-key menu, so its keys are heard through a hidden item of the main
  // menu that runs the hot-key item.
  TMenuItem* arrangeKey = Item(this, MainMenu1->Items(), "ArrangeWindowsKey");
  arrangeKey->SetVisible(false);
  // Taken from the hot-key item, so that the two cannot differ.
  arrangeKey->SetShortCut(arrange->ShortCut());
  arrangeKey->OnClick = [arrange](TObject*) { arrange->Click(); };
  Help2->SetShortCut(ShortCut(VK_F1, {}));
  Help2->OnClick = [this](TObject* s) { Help2Click(s); };
  About1->OnClick = [this](TObject* s) { About1Click(s); };

  ColorPopupMenu = new TPopupMenu(this);
  ColorPopupMenu->SetName("ColorPopupMenu");
  SetColorButton = Item(this, ColorPopupMenu->Items(), "SetColorButton", "Установить цвет");
  SetPowerButton = Item(this, ColorPopupMenu->Items(), "SetPowerButton", "Коэффициент усиления");
  // OnPopup comes just before the menu appears, which lets the handler fit the items to the place
  // it was opened from.
  ColorPopupMenu->OnPopup = [this](TObject* s) { ColorPopupMenuPopup(s); };
  SetColorButton->OnClick = [this](TObject* s) { SetColorButtonClick(s); };

  SelectAllMenu = new TPopupMenu(this);
  SelectAllMenu->SetName("SelectAllMenu");
  SelectAll1 = Item(this, SelectAllMenu->Items(), "SelectAll1", "Select all");
  Invertselection1 = Item(this, SelectAllMenu->Items(), "Invertselection1", "Invert selection");
  SelectAll1->OnClick = [this](TObject* s) { SelectAll1Click(s); };
  Invertselection1->OnClick = [this](TObject* s) { Invertselection1Click(s); };

  AxisXMenu = new TPopupMenu(this);
  AxisXMenu->SetName("AxisXMenu");
  // The position in this array becomes the tag: samples 0, microseconds 1, up to hours 5. Other
  // code reads the unit as such a tag and treats 0 as samples, so the two arrays must keep this
  // order and stay in step.
  TMenuItem** xUnits[] = {&Samples1, &Microsecond1, &Milisecond1, &Second1, &Minute1, &Hour1};
  const char* xNames[] = {"Samples1", "Microsecond1", "Milisecond1", "Second1", "Minute1", "Hour1"};
  // The six items share Samples1Click, which has to tell them apart by the sender. As radio items
  // they show one choice at a time.
  for (int i = 0; i < 6; ++i) {
    *xUnits[i] = Item(this, AxisXMenu->Items(), xNames[i]);
    (*xUnits[i])->SetTag(i);
    (*xUnits[i])->SetRadioItem(true);
    (*xUnits[i])->OnClick = [this](TObject* s) { Samples1Click(s); };
  }
  // Matches the unit button, whose caption starts as samples.
  Samples1->SetChecked(true);
  AxisYMenu = new TPopupMenu(this);
  AxisYMenu->SetName("AxisYMenu");
  // The Y units share one handler in the same way, with tags 0 to 3 for volts, millivolts,
  // microvolts and codes.
  TMenuItem** yUnits[] = {&Volts1, &Millivolts1, &MicroVolt1, &ADCCodes1, &Auto1};
  const char* yNames[] = {"Volts1", "Millivolts1", "MicroVolt1", "ADCCodes1", "Auto1"};
  for (int i = 0; i < 5; ++i) {
    *yUnits[i] = Item(this, AxisYMenu->Items(), yNames[i]);
    (*yUnits[i])->SetTag(i);
    (*yUnits[i])->OnClick = [this](TObject* s) { ADCCodes1Click(s); };
  }
  // Replaces the 4 given by the loop: the automatic scale is marked by a negative tag, outside the
  // numbering of the real units.
  Auto1->SetTag(-1);
  Volts1->SetChecked(true);
  LanguageMenu = new TPopupMenu(this);
  LanguageMenu->SetName("LanguageMenu");
  Russian1 = Item(this, LanguageMenu->Items(), "Russian1", "Русский");
  English1 = Item(this, LanguageMenu->Items(), "English1", "English");
  Russian1->OnClick = [this](TObject* s) { LanguageClick(s); };
  English1->OnClick = [this](TObject* s) { LanguageClick(s); };
}

// Stacks the column with a running top that each block moves by its height and a gap. It goes from
// 4 to 139 after the five buttons, then 174, 258, 374, 418 and 446, where the attention line ends
// at 462, above the status bar at 484. A taller block pushes down what follows and uses up that
// reserve.
void T_MainForm::BuildButtonColumn() {
  struct PanelButton {
    TSpeedButton** button;
    const char* name;
    int tag;
    const char* caption;
  };
  // The tags 0, 2, 1, 4, 3 belong to the buttons and not to their places in the column, so a row
  // that is moved must take its tag along.
  const PanelButton buttons[] = {{&BoardSettingEnabDis, "BoardSettingEnabDis", 0, "Плата"},
                                 {&MeasuringSettingEnabDis, "MeasuringSettingEnabDis", 2, "Параметры измерения"},
                                 {&ShannelSettingEnabDis, "ShannelSettingEnabDis", 1, "Параметры каналов"},
                                 {&FileSettingsEnabDis, "FileSettingsEnabDis", 4, "Параметры файла"},
                                 {&ProgramSettingEnabDis, "ProgramSettingEnabDis", 3, "Настройки программы"}};
  int top = 4;
  // One group with all-up allowed means at most one panel button is down, and pressing that one
  // again releases it. A click goes to SetWindowVisible with the button as sender.
  for (const PanelButton& b : buttons) {
    *b.button = Make<TSpeedButton>(this, this, b.name, 4, top, kColumnWidth - 8, 25, b.caption);
    (*b.button)->SetGroupIndex(1);
    (*b.button)->SetAllowAllUp(true);
    (*b.button)->SetTag(b.tag);
    (*b.button)->OnClick = [this](TObject* s) { SetWindowVisible(s); };
    top += 27;
  }
  ShowWindowEnabDis = Make<TSpeedButton>(this, this, "ShowWindowEnabDis", 4, top + 4, kColumnWidth - 8, 25,
                                         "Показать сигнал");
  // A group of its own, so showing the signal does not release a panel button.
  ShowWindowEnabDis->SetGroupIndex(4);
  ShowWindowEnabDis->SetAllowAllUp(true);
  ShowWindowEnabDis->OnClick = [this](TObject* s) { SetWindowVisible(s); };
  top += 35;

  StatusGroupBox = Make<TGroupBox>(this, this, "StatusGroupBox", 4, top, kColumnWidth - 8, 80, "Состояние");
  LabelStart = Make<TLabel>(this, StatusGroupBox, "LabelStart", 8, 18, 150, 16, "Ожидание");
  ErrorLabel = Make<TLabel>(this, StatusGroupBox, "ErrorLabel", 8, 36, 150, 16, "Ошибка");
  ErrorLabel->Font()->SetColor(clRed);
  StartButton = Make<TSpeedButton>(this, StatusGroupBox, "StartButton", 8, 54, 52, 22);
  DrawStartStop(StartButton->Glyph(), true);
  // The picture was drawn behind the button's back through the canvas, so the button has to be
  // told to take it up.
  StartButton->GlyphChanged();
  StopButton = Make<TSpeedButton>(this, StatusGroupBox, "StopButton", 64, 54, 52, 22);
  DrawStartStop(StopButton->Glyph(), false);
  StopButton->GlyphChanged();
  StartButton->OnClick = [this](TObject* s) { StartButtonClick(s); };
  StopButton->OnClick = [this](TObject* s) { StopButtonClick(s); };
  // The width is 264 - 132 = 132, so the bar runs from 124 to 256 and leaves 8 pixels to the edge
  // of the box.
  ProgressBarSave = Make<TProgressBar>(this, StatusGroupBox, "ProgressBarSave", 124, 56, kColumnWidth - 8 - 132, 18);
  ProgressBarSave->SetMax(100);
  top += 84;

  StartLabelBox = Make<TGroupBox>(this, this, "StartLabelBox", 4, top, kColumnWidth - 8, 112, "Состояние");
  // Pairs a label with its value. The form's members are given by address, so that the loop can
  // store the new controls in them.
  struct Row {
    TLabel** label;
    const char* labelName;
    const char* labelText;
    TLabel** value;
    const char* valueName;
  };
  // Values start as a dash. Five rows of 18 from 18 end at 106, which just fits the box of 112, so
  // a further row needs a higher box and a larger step of top after it.
  const Row rows[] = {{&FrequencyLabel, "FrequencyLabel", "Частота на канал, Гц:", &FrequencyLabelVar, "FrequencyLabelVar"},
                      {&SizeLabel, "SizeLabel", "Записано:", &SizeLabelVar, "SizeLabelVar"},
                      {&TimeLabel, "TimeLabel", "Длительность:", &TimeLabelVar, "TimeLabelVar"},
                      {&CurTimeLabel, "CurTimeLabel", "Прошло:", &CurTimeLabelVar, "CurTimeLabelVar"},
                      {&HddSpeedLabel, "HddSpeedLabel", "Скорость диска:", &HddSpeedLabelVar, "HddSpeedLabelVar"}};
  int rowTop = 18;
  for (const Row& r : rows) {
    *r.label = Make<TLabel>(this, StartLabelBox, r.labelName, 8, rowTop, 132, 16, r.labelText);
    *r.value = Make<TLabel>(this, StartLabelBox, r.valueName, 142, rowTop, kColumnWidth - 8 - 150, 16, "-");
    rowTop += 18;
  }
  top += 116;

  CurrentFileWriteBox = Make<TGroupBox>(this, this, "CurrentFileWriteBox", 4, top, kColumnWidth - 8, 40, "Текущий файл");
  CurrentFileWrite = Make<TLabel>(this, CurrentFileWriteBox, "CurrentFileWrite", 8, 18, kColumnWidth - 24, 16);
  top += 44;

  LanguageInterfaceLabel = Make<TLabel>(this, this, "LanguageInterfaceLabel", 8, top + 5, 100, 16, "Язык:");
  // A click on the label counts as one on the button. The button is made on the next line, which
  // is fine because the member is read only at the click.
  LanguageInterfaceLabel->OnClick = [this](TObject*) { SelectLanguageButton->Click(); };
  SelectLanguageButton = Make<TSpeedButton>(this, this, "SelectLanguageButton", 112, top, 120, 24, "Русский");
  SelectLanguageButton->OnClick = [this](TObject*) {
    // The menu opens at the button's lower left corner. Popup expects screen coordinates, so the
    // point is converted first.
    const POINT p = SelectLanguageButton->ClientToScreen(POINT{0, SelectLanguageButton->Height()});
    LanguageMenu->Popup(p.x, p.y);
  };
  top += 28;

  AttentionEdit = Make<TLabel>(this, this, "AttentionEdit", 8, top, kColumnWidth - 16, 16);
  AttentionEdit->Font()->SetColor(clRed);
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  // A new timer starts out enabled, so it is stopped at once.
  Timer1->SetEnabled(false);

  StatusBar1 = Make<TStatusBar>(this, this, "StatusBar1", 0, kPanelHeight, kPanelLeft + kPanelWidth + 5, 19);
  // The alignment takes over from the bounds given above and keeps the bar at the bottom edge.
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetSimplePanel(true);
}

// Connects the driver and board choices to DriverBoxChange and BaseBoxChange. The full name and
// the table below are outputs, filled after a driver has loaded or a board has connected.
void T_MainForm::BuildBoardPanel() {
  BoardsPanel = Make<TPanel>(this, this, "BoardsPanel", kPanelLeft, 0, kPanelWidth, kPanelHeight);
  BoardsPanel->SetBevelOuter(bvNone);
  DriverGroupBox = Make<TGroupBox>(this, BoardsPanel, "DriverGroupBox", 4, 4, kPanelWidth - 8, 112, "Драйвер");
  DriverBox = Make<TComboBox>(this, DriverGroupBox, "DriverBox", 8, 20, kPanelWidth - 24, 21);
  DriverBox->SetStyle(csDropDownList);
  DriverBox->OnChange = [this](TObject* s) { DriverBoxChange(s); };
  FullDriverName = Make<TLabel>(this, DriverGroupBox, "FullDriverName", 8, 50, kPanelWidth - 24, 16,
                                "Полное имя драйвера");
  FullDriverNameBox = Make<TEdit>(this, DriverGroupBox, "FullDriverNameBox", 8, 68, kPanelWidth - 24, 21);
  FullDriverNameBox->SetReadOnly(true);

  BaseAddressBox = Make<TGroupBox>(this, BoardsPanel, "BaseAddressBox", 4, 120, kPanelWidth - 8, 52, "Номер платы");
  BaseBox = Make<TComboBox>(this, BaseAddressBox, "BaseBox", 8, 20, 120, 21);
  // With a fixed list the user can only pick an entry, so the item index stays a valid index into
  // the board's baseList, as BoardNumberAt needs.
  BaseBox->SetStyle(csDropDownList);
  // Passes the box as sender; BaseBoxChange takes a non-null sender as the user's choice and a
  // null one as a call from the program.
  BaseBox->OnChange = [this](TObject* s) { BaseBoxChange(s); };

  BoardsParameterBox =
      Make<TGroupBox>(this, BoardsPanel, "BoardsParameterBox", 4, 176, kPanelWidth - 8, 150, "Параметры платы");
  // The same scheme as in the button column: addresses of members, filled by the loop.
  struct Row {
    TLabel** label;
    const char* labelName;
    TLabel** value;
    const char* valueName;
  };
  // Seven rows of 18 from 20 end at 144 in a box of 150. Only the last two labels get their text
  // below; the others are left empty here.
  const Row rows[] = {{&lblLibFile, "lblLibFile", &edLibFile, "edLibFile"},
                      {&lblLibVersion, "lblLibVersion", &edLibVersion, "edLibVersion"},
                      {&lblCoreLibFile, "lblCoreLibFile", &edCoreLibFile, "edCoreLibFile"},
                      {&lblCoreLibVersion, "lblCoreLibVersion", &edCoreLibVersion, "edCoreLibVersion"},
                      {&lblSerialNumber, "lblSerialNumber", &edSerialNumber, "edSerialNumber"},
                      {&ChannelCountL, "ChannelCountL", &ChannelNumberEdit, "ChannelNumberEdit"},
                      {&MaxFreqLabel, "MaxFreqLabel", &MaxFreqNumberEdit, "MaxFreqNumberEdit"}};
  int top = 20;
  for (const Row& r : rows) {
    *r.label = Make<TLabel>(this, BoardsParameterBox, r.labelName, 8, top, 140, 16);
    *r.value = Make<TLabel>(this, BoardsParameterBox, r.valueName, 150, top, kPanelWidth - 8 - 158, 16);
    top += 18;
  }
  ChannelCountL->SetCaption("Каналов:");
  MaxFreqLabel->SetCaption("Частота, Гц:");
}

// Builds the rate, decimation and board-mode boxes. Handlers are attached after a control has its
// starting text or position, so building does not run them.
void T_MainForm::BuildMeasurePanel() {
  MeasurePanel = Make<TPanel>(this, this, "MeasurePanel", kPanelLeft, 0, kPanelWidth, kPanelHeight);
  MeasurePanel->SetBevelOuter(bvNone);
  GroupBox2 = Make<TGroupBox>(this, MeasurePanel, "GroupBox2", 4, 4, kPanelWidth - 8, kPanelHeight - 8,
                              "Параметры измерения");
  const int inner = kPanelWidth - 24;
  GroupBox8 = Make<TGroupBox>(this, GroupBox2, "GroupBox8", 8, 18, inner, 206, "Частота дискретизации");
  AddFreqButton = Make<TSpeedButton>(this, GroupBox8, "AddFreqButton", inner - 32, 19, 24, 23, "+");
  // The width is 316 - 32 - 5 - 8 = 271, from 8 to 279, five short of the plus button at 284.
  // ShowContinuousRate works out the same width from the button's position, so the two must agree.
  FreqBox = Make<TComboBox>(this, GroupBox8, "FreqBox", 8, 20, inner - 32 - 5 - 8, 21);
  FreqBox->OnChange = [this](TObject* s) { FreqBoxChange(s); };
  AddFreqButton->OnClick = [this](TObject* s) { AddFreqButtonClick(s); };
  // The bar gets no range here: ShowContinuousRate or ShowRateList sets it once a driver is known.
  FreqBar = Make<TTrackBar>(this, GroupBox8, "FreqBar", 8, 46, inner - 16, 28);
  FreqBar->OnChange = [this](TObject* s) { FreqBarChange(s); };
  // This box and the packet-rate controls below use the same strip of the group, from about 76
  // downwards, so the two sets are not meant to be seen together.
  GroupBox6 = Make<TGroupBox>(this, GroupBox8, "GroupBox6", 4, 76, inner - 8, 30);
  PacketModeDisable = Make<TLabel>(this, GroupBox6, "PacketModeDisable", 8, 8, inner - 24, 16,
                                   "Пакетный режим недоступен");
  PacketModeDisable->OnClick = [this](TObject* s) { PacketModeDisableClick(s); };
  Label3 = Make<TLabel>(this, GroupBox8, "Label3", 8, 82, 150, 16, "Частота пакетов, Гц");
  PacketFreqBox = Make<TEdit>(this, GroupBox8, "PacketFreqBox", 160, 78, inner - 168, 21, "700000");
  PacketFreqBox->OnChange = [this](TObject* s) { PacketFreqBoxChange(s); };
  PacketFreqBar = Make<TTrackBar>(this, GroupBox8, "PacketFreqBar", 8, 104, inner - 16, 28);
  // The same scale of 100000 steps that ShowContinuousRate gives the bar.
  PacketFreqBar->SetMax(100000);
  PacketFreqBar->OnChange = [this](TObject* s) { PacketFreqBarChange(s); };
  // Hidden at the start, which leaves the notice in the same place readable.
  for (TControl* c : std::initializer_list<TControl*>{Label3, PacketFreqBox, PacketFreqBar}) c->SetVisible(false);
  RealFreqLabel = Make<TLabel>(this, GroupBox8, "RealFreqLabel", 8, 144, 200, 16, "Частота дискретизации АЦП, Гц");
  RealFreqEdit = Make<TEdit>(this, GroupBox8, "RealFreqEdit", 212, 140, inner - 220, 21);
  // Read-only, like the rate per channel below: both show results and are not settings.
  RealFreqEdit->SetReadOnly(true);
  Label5 = Make<TLabel>(this, GroupBox8, "Label5", 8, 172, 180, 16, "Частота на канал, Гц:");
  ToChannelFreq = Make<TEdit>(this, GroupBox8, "ToChannelFreq", 212, 168, inner - 220, 21);
  ToChannelFreq->SetReadOnly(true);

  CutGroupBox = Make<TGroupBox>(this, GroupBox2, "CutGroupBox", 8, 228, inner, 110, "Прореживание");
  CutModeCheckBox = Make<TCheckBox>(this, CutGroupBox, "CutModeCheckBox", 8, 20, 140, 17, "Прореживать");
  CutModeCheckBox->OnClick = [this](TObject* s) { CutModeCheckBoxClick(s); };
  AutoCutModeCheck = Make<TCheckBox>(this, CutGroupBox, "AutoCutModeCheck", 160, 20, inner - 168, 17, "Автоподбор");
  AutoCutModeCheck->OnClick = [this](TObject* s) { AutoCutModeCheckClick(s); };
  CutModeBar = Make<TTrackBar>(this, CutGroupBox, "CutModeBar", 8, 42, inner - 96, 28);
  // The bar starts at 2, since a factor of 1 would drop nothing. LoadAutoConfig likewise takes
  // values below 2 as decimation switched off.
  CutModeBar->SetMin(2);
  CutModeBar->SetMax(1000);
  // Set before OnChange is connected, so the handler does not run for it.
  CutModeBar->SetPosition(2);
  CutModeBar->OnChange = [this](TObject* s) { CutModeBarChange(s); };
  CutModeEdit = Make<TEdit>(this, CutGroupBox, "CutModeEdit", inner - 80, 44, 72, 21, "1");
  // Only typed keys are heard. Text that the program puts in the box does not come through this
  // handler.
  CutModeEdit->OnKeyPress = [this](TObject* s, WCHAR& key) { CutModeEditKeyPress(s, key); };
  // A blank panel over the bar and the edit, both of which lie between 42 and 70. It is made after
  // them and so covers them as long as it is visible.
  CutModeClosePanel = Make<TPanel>(this, CutGroupBox, "CutModeClosePanel", 4, 42, inner - 8, 28);
  CutModeClosePanel->SetBevelOuter(bvNone);
  Label6 = Make<TLabel>(this, CutGroupBox, "Label6", 8, 82, 180, 16, "Коэффициент:");
  RealCutFreqEdit = Make<TEdit>(this, CutGroupBox, "RealCutFreqEdit", 212, 78, inner - 220, 21);
  RealCutFreqEdit->SetReadOnly(true);

  // From top to bottom the four boxes follow bits 0 to 3 of the board mode, the order
  // LoadAutoConfig uses as well. ApplyBoardModes later disables those the board does not support.
  ModeBox = Make<TGroupBox>(this, GroupBox2, "ModeBox", 8, 342, inner, 104, "Режим работы платы");
  DiffModeCheck = Make<TCheckBox>(this, ModeBox, "DiffModeCheck", 8, 20, inner - 16, 17, "Дифференциальный вход");
  DiffModeCheck->OnClick = [this](TObject* s) { DiffModeCheckClick(s); };
  ExternalStartCheck = Make<TCheckBox>(this, ModeBox, "ExternalStartCheck", 8, 40, inner - 16, 17, "Внешний старт");
  ExternalStartCheck->OnClick = [this](TObject* s) { ExternalStartCheckClick(s); };
  PacketModeCheck = Make<TCheckBox>(this, ModeBox, "PacketModeCheck", 8, 60, inner - 16, 17, "Пакетный режим");
  PacketModeCheck->OnClick = [this](TObject* s) { PacketModeCheckClick(s); };
  ExternalFreqModeCheck =
      Make<TCheckBox>(this, ModeBox, "ExternalFreqModeCheck", 8, 80, inner - 16, 17, "Внешняя частота");
  ExternalFreqModeCheck->OnClick = [this](TObject* s) { ExternalFreqModeCheckClick(s); };
}

// Builds the button for the extended view and the group box for setting several channels at once.
// BuildMenus must have run, because the list takes its popup menu from there.
void T_MainForm::BuildChannelPanel() {
  Panel1 = Make<TPanel>(this, this, "Panel1", kPanelLeft, 0, kPanelWidth, kPanelHeight);
  Panel1->SetBevelOuter(bvNone);
  ExtendedChannelButton =
      Make<TSpeedButton>(this, Panel1, "ExtendedChannelButton", 5, 5, kPanelWidth - 10, 24, "Расширенный вид");
  ExtendedChannelButton->OnClick = [this](TObject* s) { ExtendedChannelButtonClick(s); };
  Bevel7 = Make<TBevel>(this, Panel1, "Bevel7", 5, 34, kPanelWidth - 10, 2);
  Bevel7->SetShape(bsTopLine);
  MassChannelSettings =
      Make<TGroupBox>(this, Panel1, "MassChannelSettings", 5, 34, kPanelWidth - 10, 300, "Групповая настройка");
  // Hidden until the extended view is asked for.
  MassChannelSettings->SetVisible(false);
  const int right = kPanelWidth - 10;
  MassChannelCount = Make<TLabel>(this, MassChannelSettings, "MassChannelCount", 8, 20, 120, 16, "Выбрано каналов:");
  MassChannelCountVar = Make<TLabel>(this, MassChannelSettings, "MassChannelCountVar", 130, 20, 60, 16, "0");
  ChannelListBox = Make<TListBox>(this, MassChannelSettings, "ChannelListBox", 8, 40, 110, 250);
  ChannelListBox->SetMultiSelect(true);
  ChannelListBox->SetPopupMenu(SelectAllMenu);
  // Both events lead to one handler, so a selection made without the mouse is noticed too. The
  // handler may run more than once for one action and must bear that.
  ChannelListBox->OnChange = [this](TObject* s) { ChannelListBoxClick(s); };
  ChannelListBox->OnClick = [this](TObject* s) { ChannelListBoxClick(s); };
  ActivateChannelButton =
      Make<TButton>(this, MassChannelSettings, "ActivateChannelButton", 126, 40, right - 134, 25, "Включить");
  DeactivateChannelButton =
      Make<TButton>(this, MassChannelSettings, "DeactivateChannelButton", 126, 70, right - 134, 25, "Выключить");
  ActivateChannelButton->OnClick = [this](TObject* s) { ActivateChannelButtonClick(s); };
  // The same handler as for switching on, so the sender is what tells the two buttons apart.
  DeactivateChannelButton->OnClick = [this](TObject* s) { ActivateChannelButtonClick(s); };
  Label4 = Make<TLabel>(this, MassChannelSettings, "Label4", 126, 106, right - 134, 16, "Усиление");
  SetChannelGainButton = Make<TComboBox>(this, MassChannelSettings, "SetChannelGainButton", 126, 124, right - 134, 21);
  SetChannelGainButton->SetStyle(csDropDownList);
  SetChannelGainButton->OnChange = [this](TObject* s) { SetChannelGainButtonChange(s); };
  SetChannelColorButton =
      Make<TButton>(this, MassChannelSettings, "SetChannelColorButton", 126, 156, right - 134 - 40, 25, "Цвет");
  SetChannelColorButton->OnClick = [this](TObject* s) { SetChannelColorButtonClick(s); };
  // The swatch fills the 40 pixels taken off the button: the button ends at 126 + 156 = 282 and
  // the swatch runs from 286 to 322. It is hidden while there is no colour to show.
  ChannelColorImage = Make<TShape>(this, MassChannelSettings, "ChannelColorImage", right - 44, 158, 36, 21);
  ChannelColorImage->SetVisible(false);
  // Nothing is selected in the list yet, so there is no channel these could act on.
  for (TControl* c : std::initializer_list<TControl*>{ActivateChannelButton, DeactivateChannelButton, Label4,
                                                      SetChannelGainButton, SetChannelColorButton}) {
    c->SetEnabled(false);
  }
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");
}

// Holds the program's own options, the appearance boxes and the window arrangement. Of the three
// appearance boxes one is shown at a time, chosen by the button above it.
void T_MainForm::BuildProgramPanel() {
  ProgramSettingsPanel = Make<TPanel>(this, this, "ProgramSettingsPanel", kPanelLeft, 0, kPanelWidth, kPanelHeight);
  ProgramSettingsPanel->SetBevelOuter(bvNone);
  const int inner = kPanelWidth - 8;
  SettingsBox = Make<TGroupBox>(this, ProgramSettingsPanel, "SettingsBox", 4, 4, inner, 84, "Настройки");
  SetMainFormTopCheck = Make<TCheckBox>(this, SettingsBox, "SetMainFormTopCheck", 8, 20, inner - 16, 17,
                                        "Поверх всех окон");
  ShowSettingsBox = Make<TCheckBox>(this, SettingsBox, "ShowSettingsBox", 8, 40, inner - 16, 17,
                                    "Показывать настройки");
  HDDSpeedTestCheck = Make<TCheckBox>(this, SettingsBox, "HDDSpeedTestCheck", 8, 60, inner - 16, 17,
                                      "Проверять скорость диска");
  HDDSpeedTestCheck->OnClick = [this](TObject* s) { HDDSpeedTestCheckClick(s); };
  SetMainFormTopCheck->OnClick = [this](TObject* s) { SetMainFormTopCheckClick(s); };
  InterfaceGroupBox = Make<TGroupBox>(this, ProgramSettingsPanel, "InterfaceGroupBox", 4, 92, inner, 200, "Интерфейс");
  // The three option buttons stack; the shown box lies under its button.
  const int wide = inner - 16;
  SetInterfaceColor = Make<TSpeedButton>(this, InterfaceGroupBox, "SetInterfaceColor", 8, 20, wide, 24, "Цвета");
  SetAxisParams = Make<TSpeedButton>(this, InterfaceGroupBox, "SetAxisParams", 8, 44, wide, 24, "Оси");
  SetFontParam = Make<TSpeedButton>(this, InterfaceGroupBox, "SetFontParam", 8, 68, wide, 24, "Шрифт");
  // One group without all-up allowed: exactly one of the three stays down once one has been
  // pressed.
  for (TSpeedButton* b : {SetInterfaceColor, SetAxisParams, SetFontParam}) b->SetGroupIndex(5);
  SetInterfaceColor->SetDown(true);
  // The colour box is not offered.
  SetInterfaceColor->SetEnabled(false);
  SetInterfaceColor->OnClick = [this](TObject* s) { SetInterfaceColorClick(s); };
  SetAxisParams->OnClick = [this](TObject* s) { SetAxisParamsClick(s); };
  SetFontParam->OnClick = [this](TObject* s) { SetFontParamClick(s); };
  // Each box starts 20 pixels below the top of its button: 40, 64 and 88 for buttons at 20, 44 and
  // 68. The boxes have the same size and overlap, so two must not be visible together.
  SetInterfaceColorBox = Make<TPanel>(this, InterfaceGroupBox, "SetInterfaceColorBox", 8, 40, wide, 104);
  SetAxisParamsBox = Make<TPanel>(this, InterfaceGroupBox, "SetAxisParamsBox", 8, 64, wide, 104);
  SetFontParamBox = Make<TPanel>(this, InterfaceGroupBox, "SetFontParamBox", 8, 88, wide, 104);
  for (TPanel* box : {SetInterfaceColorBox, SetAxisParamsBox, SetFontParamBox}) box->SetBevelOuter(bvNone);
  SetShowStandartButton =
      Make<TButton>(this, SetInterfaceColorBox, "SetShowStandartButton", 8, 14, wide - 16, 25, "По умолчанию");
  SetShowStandartButton->OnClick = [this](TObject* s) { SetShowStandartButtonClick(s); };
  SetShowForPrint = Make<TButton>(this, SetInterfaceColorBox, "SetShowForPrint", 8, 44, wide - 16, 25, "Для печати");
  SetShowForPrint->OnClick = [this](TObject* s) { SetShowForPrintClick(s); };
  // 10000 samples agree with the X range 0 to 9999 that BaseBoxChange sets for a new board.
  AxisXEdit = Make<TEdit>(this, SetAxisParamsBox, "AxisXEdit", 8, 16, 120, 21, "10000");
  AxisXButton = Make<TSpeedButton>(this, SetAxisParamsBox, "AxisXButton", 132, 15, wide - 140, 23, "Отсчёты");
  AxisYEdit = Make<TEdit>(this, SetAxisParamsBox, "AxisYEdit", 8, 50, 120, 21, "1");
  AxisYButton = Make<TSpeedButton>(this, SetAxisParamsBox, "AxisYButton", 132, 49, wide - 140, 23, "В");
  // The axis values take effect on Enter and not at each typed digit, so a half-typed number is
  // not applied. Both edits get a copy of this handler, which makes the same call as BaseBoxChange
  // after filling in a new range.
  const auto applyOnEnter = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) AxisXEditKeyDown();
  };
  AxisXEdit->OnKeyDown = applyOnEnter;
  AxisYEdit->OnKeyDown = applyOnEnter;
  // Opens the unit menu below the button. The button's tag is where the rest of the form reads the
  // chosen unit.
  AxisXButton->OnClick = [this](TObject*) {
    const POINT p = AxisXButton->ClientToScreen(POINT{0, AxisXButton->Height()});
    AxisXMenu->Popup(p.x, p.y);
  };
  AxisYButton->OnClick = [this](TObject*) {
    const POINT p = AxisYButton->ClientToScreen(POINT{0, AxisYButton->Height()});
    AxisYMenu->Popup(p.x, p.y);
  };
  btnFontSelect = Make<TButton>(this, SetFontParamBox, "btnFontSelect", 8, 14, wide - 16, 25, "шрифт...");
  btnFontSelect->OnClick = [this](TObject* s) { btnFontSelectClick(s); };
  Label7 = Make<TLabel>(this, SetFontParamBox, "Label7", 8, 46, wide - 16, 48, "");
  // The text may need several lines, for which the label has 48 pixels of height.
  Label7->SetWordWrap(true);
  FontDialog1 = new TFontDialog(this);
  FontDialog1->SetName("FontDialog1");
  // Leaves only the colour box visible, in line with the button set down above.
  SetAxisParamsBox->SetVisible(false);
  SetFontParamBox->SetVisible(false);
  GroupBox12 = Make<TGroupBox>(this, ProgramSettingsPanel, "GroupBox12", 4, 296, inner, 56, "Окна");
  SetWindowButton = Make<TButton>(this, GroupBox12, "SetWindowButton", 8, 20, inner - 16, 25, "Расположить окна");
  // The same handler as Ctrl+F2 in the menus.
  SetWindowButton->OnClick = [this](TObject* s) { SetWindowButtonClick(s); };
}

// Builds the file name, the choice of when a recording stops, the disk information and the
// recording options. The stop controls depend on one another, so their starting values are set
// before their handlers are connected.
void T_MainForm::BuildFilePanel() {
  FileSettingsPanel = Make<TPanel>(this, this, "FileSettingsPanel", kPanelLeft, 0, kPanelWidth, kPanelHeight);
  FileSettingsPanel->SetBevelOuter(bvNone);
  const int inner = kPanelWidth - 8;
  FileNameBox = Make<TGroupBox>(this, FileSettingsPanel, "FileNameBox", 4, 4, inner, 52, "Папка для записи");
  FileNameEdit = Make<TEdit>(this, FileNameBox, "FileNameEdit", 8, 20, inner - 48, 21);
  ButtonSetFileName = Make<TSpeedButton>(this, FileNameBox, "ButtonSetFileName", inner - 36, 19, 28, 23, "...");
  // The division gives 324 / 3 = 108, so the buttons start at 8, 116 and 224 and the last ends at
  // 332, the full inner width.
  const int third = (inner - 8) / 3;
  ManualButton = Make<TSpeedButton>(this, FileSettingsPanel, "ManualButton", 8, 62, third, 24, "Ручной");
  TimeButton = Make<TSpeedButton>(this, FileSettingsPanel, "TimeButton", 8 + third, 62, third, 24, "Время");
  SizeButton = Make<TSpeedButton>(this, FileSettingsPanel, "SizeButton", 8 + 2 * third, 62, third, 24, "Размер");
  // One group, so the three ways of stopping exclude each other. LoadAutoConfig selects one with
  // Click and not SetDown, because the handlers connected below must run as well.
  for (TSpeedButton* b : {ManualButton, TimeButton, SizeButton}) b->SetGroupIndex(2);
  TimeButton->OnClick = [this](TObject* s) { TimeButtonClick(s); };
  ManualButton->OnClick = [this](TObject* s) { ManualButtonClick(s); };
  SizeButton->OnClick = [this](TObject* s) { SizeButtonClick(s); };
  ButtonSetFileName->OnClick = [this](TObject* s) { ButtonSetFileNameClick(s); };
  FileNameEdit->OnChange = [this](TObject* s) { FileNameEditChange(s); };
  StopAfterBox = Make<TGroupBox>(this, FileSettingsPanel, "StopAfterBox", 4, 92, inner, 110, "Остановить после");
  StopAfterBar = Make<TTrackBar>(this, StopAfterBox, "StopAfterBar", 8, 20, inner - 110, 28);
  StopAfterEdit = Make<TEdit>(this, StopAfterBox, "StopAfterEdit", inner - 96, 22, 88, 21, "10");
  const int radio = (inner - 16) / 3;
  // The three unit buttons are made without captions.
  RadioButton1 = Make<TRadioButton>(this, StopAfterBox, "RadioButton1", 8, 54, radio, 17);
  RadioButton2 = Make<TRadioButton>(this, StopAfterBox, "RadioButton2", 8 + radio, 54, radio, 17);
  RadioButton3 = Make<TRadioButton>(this, StopAfterBox, "RadioButton3", 8 + 2 * radio, 54, radio, 17);
  // Chosen before the click handlers exist, as StopAfterEditChange would otherwise run while the
  // bar has no range.
  RadioButton1->SetChecked(true);
  for (TRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
    // Another unit changes the meaning of the number just as an edit does, so the unit buttons and
    // the edit share one handler.
    r->OnClick = [this](TObject* s) { StopAfterEditChange(s); };
  }
  StopAfterEdit->OnChange = [this](TObject* s) { StopAfterEditChange(s); };
  // The range comes before OnChange, so setting it does not count as a move by the user.
  StopAfterBar->SetMax(kStopBarMaximum);
  StopAfterBar->OnChange = [this](TObject* s) { StopAfterBarChange(s); };
  Label1 = Make<TLabel>(this, StopAfterBox, "Label1", 8, 82, 150, 16, "Размер:");
  Label2 = Make<TLabel>(this, StopAfterBox, "Label2", 166, 82, inner - 174, 16, "Время:");
  DiskInformation = Make<TGroupBox>(this, FileSettingsPanel, "DiskInformation", 4, 206, inner, 62, "Информация о диске");
  FreeDiskSpace = Make<TLabel>(this, DiskInformation, "FreeDiskSpace", 8, 20, 130, 16, "Свободно:");
  FreeDiskSpaceVar = Make<TLabel>(this, DiskInformation, "FreeDiskSpaceVar", 140, 20, inner - 148, 16, "-");
  TypeFileSystem = Make<TLabel>(this, DiskInformation, "TypeFileSystem", 8, 38, 130, 16, "Файловая система:");
  TypeFileSystemVar = Make<TLabel>(this, DiskInformation, "TypeFileSystemVar", 140, 38, inner - 148, 16, "-");
  IsUseDigitalPortCheck = Make<TCheckBox>(this, FileSettingsPanel, "IsUseDigitalPortCheck", 8, 276, inner - 8, 17,
                                          "Использовать цифровой порт");
  // Passes the box as sender. With the box enabled, that makes IsUseDigitalPortCheckClick ask
  // before it ends an additional mode that uses the lines.
  IsUseDigitalPortCheck->OnClick = [this](TObject* s) { IsUseDigitalPortCheckClick(s); };
  IsUsageAverageCheck = Make<TCheckBox>(this, FileSettingsPanel, "IsUsageAverageCheck", 8, 298, inner - 8, 17,
                                        "Аппаратное усреднение");
  IsUsageAverageCheck->OnClick = [this](TObject* s) { IsUsageAverageCheckClick(s); };
  chkUseAutoStartOnRun = Make<TCheckBox>(this, FileSettingsPanel, "chkUseAutoStartOnRun", 8, 320, inner - 48, 17,
                                         "Запуск при старте");
  btnAutoStart = Make<TSpeedButton>(this, FileSettingsPanel, "btnAutoStart", inner - 32, 317, 28, 23, "↻");
  // A group with a single member and all-up allowed turns the button into a switch that stays down
  // until pressed again.
  btnAutoStart->SetGroupIndex(3);
  btnAutoStart->SetAllowAllUp(true);
  // AdditionalFileModeClick colours this caption: green while an additional mode is on, red when
  // it is off.
  AdditionalFileMode = Make<TButton>(this, FileSettingsPanel, "AdditionalFileMode", 8, 346, inner - 8, 25,
                                     "Дополнительные настройки");
  AdditionalFileMode->OnClick = [this](TObject* s) { AdditionalFileModeClick(s); };
  // The field follows the button's state after the click, so pressing it again clears the flag.
  btnAutoStart->OnClick = [this](TObject*) { cycleStart = btnAutoStart->Down(); };
  // Keeps the field equal to the box at each click.
  chkUseAutoStartOnRun->OnClick = [this](TObject*) { autoStartOnRun = chkUseAutoStartOnRun->Checked(); };
}

}  // namespace strommel
