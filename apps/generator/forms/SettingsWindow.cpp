/*
 * Builds a six-page settings window whose handlers write straight into the main window's settings
 * and device state, so there is no window-wide apply or cancel step. The constructor creates the
 * controls, captions them and then fills them from the settings, and the later steps rely on that
 * order. Changes to the played signal's mode or to the external start end in Restart, while
 * choosing a board or a base address connects the device again and refreshes what depends on it.
 * FillBoardPage and LocalizeSettingsWindow run at construction and again after later changes, so
 * they rebuild their lists and put the selections back. Host callbacks are tested before use, and
 * a missing one is skipped.
 */
#include "apps/generator/forms/SettingsWindow.h"

#include <cstdio>
#include <exception>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinShell.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace generator {

using languages::GetLanguageString;
using vcl::Make;

namespace {

constexpr int kTextNotANumber = 17;
constexpr int kTextUnavailable = 53;
// Generation modes of the four radio buttons.
constexpr std::uint32_t kModes[4] = {0, 1, 100, 3};

// Every character is a digit, the system's decimal separator or (where
// allowed) a minus sign.
bool NumberCharacters(const std::string& text, bool minus) {
  // With a comma as the system separator "1,5" passes and "1.5" does not; an exponent as in "1e3"
  // fails either way. Only characters are checked, not their order, so "1-2" passes with `minus`
  // set and is left to the conversion. Empty text passes too, which is why the callers test for it
  // first.
  const char separator = win32::DecimalSeparator();
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || c == separator || (minus && c == '-'))) return false;
  }
  return true;
}

// ISA entries are shown as hexadecimal addresses padded to three digits, other boards' entries as
// plain decimal numbers: 768 becomes "0x300" or "768". A 32-bit value needs at most ten characters
// in either form, so the buffer cannot be outgrown.
std::string BaseText(std::uint32_t entry, bool isa) {
  char buffer[24];
  if (isa) {
    std::snprintf(buffer, sizeof buffer, "0x%03X", entry);
  } else {
    std::snprintf(buffer, sizeof buffer, "%u", entry);
  }
  return buffer;
}

// The maker's logo: a small badge.
void DrawLogo(TBitmap* b) {
  b->SetSize(48, 48);
  TCanvas* c = b->Canvas();
  c->Brush()->Color = clBtnFace;
  c->FillRect(RECT{0, 0, 48, 48});
  c->Brush()->Color = clNavy;
  c->Pen()->Color = clNavy;
  c->Ellipse(2, 2, 46, 46);
  c->Font()->SetColor(clWhite);
  c->Font()->SetSize(12);
  c->Font()->SetStyle(TFontStyles{fsBold});
  // A clear brush keeps the text from painting its own background rectangle over the ellipse.
  c->Brush()->Style = bsClear;
  c->TextOut(10, 13, "KO");
}

}  // namespace

// Both `main` and its settings must be ready before this runs. With a ready board the constructor
// also connects the device, because FillBoardPage ends in ComboBox4Change.
TForm3::TForm3(TComponent* AOwner, TForm1& main, SettingsHost host)
    : TForm(AOwner), main_(main), host_(std::move(host)) {
  BuildControls();
  GeneratorSettings& s = main_.settings;
  // This text stays on the page when there is no device, since ShowSerialNumber then returns
  // without touching the label.
  Label5->SetCaption(GetLanguageString(kTextUnavailable));
  LocalizeSettingsWindow();
  // The position alone comes from the settings; the size is the one BuildControls gave the window.
  // BringOntoScreen follows because a stored position may lie outside the present screen.
  SetBounds(s.Options_X, s.Options_Y, Width(), Height());
  BringOntoScreen(this);
  Edit1->SetText(win32::FloatToStr(s.MinVolts));
  Edit2->SetText(win32::FloatToStr(s.MaxVolts));
  ComboBox3->SetItemIndex(0);
  ListBox1->SetItemIndex(0);
  ShowSerialNumber();
  Label10->SetCaption(GetLanguageString(42) + main_.programVersion);
  AutoStartBox->SetChecked(s.AutoStart);
  AutoViewBox->SetChecked(s.AutoView);
  CheckBox4->SetChecked(s.Information);
  // This disables the button without choosing another one; ShowSynthesizerChoice is the method
  // that also moves the choice.
  if (!main_.deviceInfo.hasSynthesizer) RadioButton4->SetEnabled(false);
  {
    // The handler is taken off while the stored board is selected, so showing it cannot run
    // CBDeviceSelectChange, which would reselect the device.
    const TNotifyEvent change = std::move(CBDeviceSelect->OnChange);
    CBDeviceSelect->OnChange = nullptr;
    CBDeviceSelect->SetItemIndex(s.DeviceName == "KVON8USB" ? 1 : 0);
    CBDeviceSelect->OnChange = change;
  }
  FillBoardPage();
  ListBox1->SetItemIndex(0);
  // The click handler is called directly so that selectedKind and the radio buttons match the
  // first list entry from the start.
  ListBox1Click(ListBox1);
  FillLoadList();
  // Written after FillLoadList, which rebuilds the drop-down items, so the edit part ends up
  // showing the load in use.
  Edit3->SetText(win32::FloatToStr(s.RLoad));
}

// The window's position is written back to the main window's settings here, so the main window
// must outlive this one.
TForm3::~TForm3() {
  main_.settings.Options_X = Left();
  main_.settings.Options_Y = Top();
}

void TForm3::BuildControls() {
  SetName("Form3");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(760);
  SetClientHeight(232);
  SetShowHint(true);
  // The library list is read again at every show, which picks up names and versions that changed
  // while the window was hidden.
  OnShow = [this](TObject*) { FillLibraryList(); };

  PageControl1 = Make<TPageControl>(this, this, "PageControl1", {4, 4, 752, 224});
  // The creation order gives the page index that ShowPage takes. TabSheet5 comes before TabSheet4,
  // so index 3 is the about page and index 4 the board page.
  TTabSheet** sheets[6] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet5, &TabSheet4, &TabSheet6};
  const char* sheetNames[6] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet5", "TabSheet4", "TabSheet6"};
  for (int i = 0; i < 6; ++i) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(sheetNames[i]);
    sheet->SetPageControl(PageControl1);
    *sheets[i] = sheet;
  }

  // Signals.
  Label1 = Make<TLabel>(this, TabSheet1, "Label1", {8, 8, 120, 15});
  ListBox1 = Make<TListBox>(this, TabSheet1, "ListBox1", {8, 26, 120, 100});
  GroupBox1 = Make<TGroupBox>(this, TabSheet1, "GroupBox1", {136, 4, 204, 122});
  TRadioButton** radios[4] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
  const char* radioNames[4] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
  for (int i = 0; i < 4; ++i) {
    *radios[i] = Make<TRadioButton>(this, GroupBox1, radioNames[i], {8, 22 + 24 * i, 190, 17});
    // The mode is captured by value, so each button keeps its own number after the loop has moved
    // on. The buttons' modes are 0, 1, 100 and 3, not their positions.
    const std::uint32_t mode = kModes[i];
    (*radios[i])->OnClick = [this, mode](TObject*) { RadioButtonClick(mode); };
  }
  ListBox1->OnClick = vcl::Handler(this, &TForm3::ListBox1Click);

  // Interface.
  Label6 = Make<TLabel>(this, TabSheet2, "Label6", {8, 8, 150, 15});
  ListBox2 = Make<TListBox>(this, TabSheet2, "ListBox2", {8, 26, 120, 60});
  // ListBox2Click relies on this order: index 0 is Russian, anything else English. The names are
  // not taken from the language strings, so they stay readable in either language.
  ListBox2->Items()->Add("Русский");
  ListBox2->Items()->Add("English");
  // No language is preselected; the list does not show the one stored in the settings.
  ListBox2->SetItemIndex(-1);
  ListBox2->OnClick = vcl::Handler(this, &TForm3::ListBox2Click);
  GroupBox8 = Make<TGroupBox>(this, TabSheet2, "GroupBox8", {166, 4, 220, 96});
  CheckBox4 = Make<TCheckBox>(this, GroupBox8, "CheckBox4", {8, 22, 190, 17});
  AutoStartBox = Make<TCheckBox>(this, GroupBox8, "AutoStartBox", {8, 44, 190, 17});
  AutoViewBox = Make<TCheckBox>(this, GroupBox8, "AutoViewBox", {8, 66, 190, 17});
  CheckBox4->OnClick = vcl::Handler(this, &TForm3::CheckBox4Click);
  AutoStartBox->OnClick = vcl::Handler(this, &TForm3::AutoStartBoxClick);
  AutoViewBox->OnClick = vcl::Handler(this, &TForm3::AutoViewBoxClick);

  // Output.
  GroupBox2 = Make<TGroupBox>(this, TabSheet3, "GroupBox2", {8, 4, 332, 78});
  Label7 = Make<TLabel>(this, GroupBox2, "Label7", {12, 24, 110, 15});
  Label8 = Make<TLabel>(this, GroupBox2, "Label8", {12, 50, 110, 15});
  Edit1 = Make<TEdit>(this, GroupBox2, "Edit1", {130, 20, 120, 21});
  Edit2 = Make<TEdit>(this, GroupBox2, "Edit2", {130, 46, 120, 21});
  Edit1->OnKeyPress = vcl::Handler(this, &TForm3::Edit1KeyPress);
  Edit2->OnKeyPress = vcl::Handler(this, &TForm3::Edit2KeyPress);
  GroupBox3 = Make<TGroupBox>(this, TabSheet3, "GroupBox3", {8, 90, 332, 56});
  Edit3 = Make<TComboBox>(this, GroupBox3, "Edit3", {12, 22, 206, 21});
  Edit3->SetStyle(csDropDown);
  Edit3->OnKeyDown = vcl::Handler(this, &TForm3::Edit3KeyDown);
  Edit3->OnSelect = vcl::Handler(this, &TForm3::Edit3Click);
  Button1 = Make<TButton>(this, GroupBox3, "Button1", {226, 22, 25, 21}, "+");
  Button1->OnClick = vcl::Handler(this, &TForm3::Button1Click);

  // About.
  Panel3 = Make<TPanel>(this, TabSheet5, "Panel3", {8, 4, 332, 28});
  Label10 = Make<TLabel>(this, Panel3, "Label10", {8, 6, 316, 15});
  Label9 = Make<TLabel>(this, TabSheet5, "Label9", {64, 40, 276, 15});
  Image2 = Make<TImage>(this, TabSheet5, "Image2", {8, 40, 48, 48});
  DrawLogo(Image2->Picture()->Bitmap());
  Memo1 = Make<TMemo>(this, TabSheet5, "Memo1", {64, 60, 276, 92});
  Memo1->SetReadOnly(true);
  Label13 = Make<TLabel>(this, TabSheet5, "Label13", {8, 160, 332, 15}, host_.makerAddress);
  Label13->SetCursor(crHandPoint);
  Label13->OnMouseMove = vcl::Handler(this, &TForm3::Label13MouseMove);
  Label13->OnClick = vcl::Handler(this, &TForm3::Label13Click);
  TabSheet5->OnMouseMove = vcl::Handler(this, &TForm3::TabSheet5MouseMove);

  // Board.
  GroupBox4 = Make<TGroupBox>(this, TabSheet4, "GroupBox4", {8, 4, 162, 54});
  CBDeviceSelect = Make<TComboBox>(this, GroupBox4, "CBDeviceSelect", {8, 22, 146, 21});
  CBDeviceSelect->SetStyle(csDropDownList);
  CBDeviceSelect->OnChange = vcl::Handler(this, &TForm3::CBDeviceSelectChange);
  GroupBox7 = Make<TGroupBox>(this, TabSheet4, "GroupBox7", {178, 4, 162, 54});
  ComboBox4 = Make<TComboBox>(this, GroupBox7, "ComboBox4", {8, 22, 146, 21});
  ComboBox4->SetStyle(csDropDownList);
  ComboBox4->OnChange = vcl::Handler(this, &TForm3::ComboBox4Change);
  GroupBox6 = Make<TGroupBox>(this, TabSheet4, "GroupBox6", {8, 64, 332, 78});
  CheckBox3 = Make<TCheckBox>(this, GroupBox6, "CheckBox3", {8, 22, 316, 17});
  CheckBox3->OnClick = vcl::Handler(this, &TForm3::CheckBox3Click);
  ComboBox3 = Make<TComboBox>(this, GroupBox6, "ComboBox3", {8, 46, 146, 21});
  ComboBox3->SetStyle(csDropDownList);
  // Starts disabled; CheckBox3Click enables it when the external start is switched on.
  ComboBox3->SetEnabled(false);
  ComboBox3->OnChange = vcl::Handler(this, &TForm3::ComboBox3Change);

  // Board information.
  Label2 = Make<TLabel>(this, TabSheet6, "Label2", {8, 12, 120, 15});
  Label5 = Make<TLabel>(this, TabSheet6, "Label5", {136, 12, 200, 15});

  PageControl1->SetActivePageIndex(2);
}

void TForm3::ToggleVisible() { SetVisible(!Visible()); }

void TForm3::ShowPage(int page) {
  if (page >= 0 && page < PageControl1->PageCount()) PageControl1->SetActivePageIndex(page);
}

// Reads the strings loaded at the moment of the call, so a language must be loaded before it. The
// constructor calls it before making its own selections; later calls must leave the user's
// selections as they were.
void TForm3::LocalizeSettingsWindow() {
  SetCaption(GetLanguageString(27));
  const std::pair<TTabSheet*, int> pages[6] = {{TabSheet1, 35}, {TabSheet2, 38}, {TabSheet3, 36},
                                               {TabSheet5, 41}, {TabSheet4, 37}, {TabSheet6, 216}};
  for (const auto& [sheet, id] : pages) sheet->SetCaption(GetLanguageString(id));
  const std::pair<TControl*, int> captions[] = {
      {Label1, 81},    {GroupBox1, 59},    {RadioButton1, 60}, {RadioButton2, 61}, {RadioButton3, 62},
      {RadioButton4, 63}, {Label6, 64},    {GroupBox8, 65},    {CheckBox4, 66},    {AutoStartBox, 67},
      {AutoViewBox, 68}, {GroupBox2, 69},  {Label7, 70},       {Label8, 71},       {GroupBox3, 72},
      {Label9, 217},   {GroupBox4, 222},   {GroupBox7, 47},    {GroupBox6, 48},    {CheckBox3, 49},
      {Label2, 50}};
  for (const auto& [control, id] : captions) control->SetCaption(GetLanguageString(id));
  const std::pair<TControl*, int> hints[] = {{RadioButton1, 127}, {RadioButton2, 128}, {RadioButton3, 129},
                                             {RadioButton4, 130}, {CheckBox4, 131},    {AutoStartBox, 132},
                                             {AutoViewBox, 133},  {Edit1, 134},        {Edit2, 135},
                                             {ComboBox4, 124},    {CheckBox3, 125},    {ComboBox3, 126}};
  for (const auto& [control, id] : hints) control->SetHint(GetLanguageString(id));
  Label10->SetCaption(GetLanguageString(42) + main_.programVersion);
  // Clearing a list loses its selection. The index can be put back because the entries have the
  // same order in every language; the same is done for the two lists below.
  const int kind = ListBox1->ItemIndex();
  ListBox1->Items()->Clear();
  for (int id = 54; id <= 58; ++id) ListBox1->Items()->Add(GetLanguageString(id));
  ListBox1->SetItemIndex(kind);
  const int edge = ComboBox3->ItemIndex();
  ComboBox3->Items()->Clear();
  ComboBox3->Items()->Add(GetLanguageString(220));
  ComboBox3->Items()->Add(GetLanguageString(219));
  ComboBox3->SetItemIndex(edge);
  // Refilling the board list is no board change.
  const TNotifyEvent change = std::move(CBDeviceSelect->OnChange);
  CBDeviceSelect->OnChange = nullptr;
  const int board = CBDeviceSelect->ItemIndex();
  CBDeviceSelect->Items()->Clear();
  CBDeviceSelect->Items()->Add(GetLanguageString(223));
  CBDeviceSelect->Items()->Add(GetLanguageString(224));
  CBDeviceSelect->SetItemIndex(board);
  CBDeviceSelect->OnChange = change;
  FillLibraryList();
}

void TForm3::FillLibraryList() {
  const GeneratorDeviceInfo& info = main_.deviceInfo;
  Memo1->Clear();
  Memo1->Lines()->Add(GetLanguageString(225));
  Memo1->Lines()->Add(info.moduleFile + ": " + info.moduleVersion);
  Memo1->Lines()->Add(info.driverFile + ": " + info.driverVersion);
  Memo1->Lines()->Add(info.coreLibraryFile + ": " + info.coreLibraryVersion);
  // The memo takes the main window's colour.
  Memo1->SetColor(main_.Color());
}

void TForm3::ShowSerialNumber() {
  // Without a device the label keeps its present text. With one, a result of 0 from Get means
  // success, and only then is `serial` shown.
  if (main_.device == nullptr) return;
  QorU32 serial;
  Label5->SetCaption(main_.device->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial) == 0 ? std::to_string(serial.data)
                                                                                   : GetLanguageString(kTextUnavailable));
}

// Shows the settings and the device information on the board and output pages. It runs at
// construction and after a board change, when the list of base addresses may be a different one.
void TForm3::FillBoardPage() {
  GeneratorSettings& s = main_.settings;
  const GeneratorDeviceInfo& info = main_.deviceInfo;
  ComboBox4->Items()->Clear();
  // Both the board count and the list's length bound the loop: a count of 4 with 2 listed
  // addresses gives 2 entries, and a count of 0 or less gives none.
  for (std::int32_t i = 0; i < info.boardCount && static_cast<std::uint32_t>(i) < info.baseList.Length(); ++i) {
    ComboBox4->Items()->Add(BaseText(info.baseList[static_cast<std::uint32_t>(i)], info.kind == kBoardIsa));
  }
  // A stored index outside the board count selects the first entry, for example index 3 with 2
  // boards. The setting itself is corrected later, when ComboBox4Change stores the selected index.
  ComboBox4->SetItemIndex(s.BaseAddress >= 0 && s.BaseAddress < info.boardCount ? s.BaseAddress : 0);
  Edit3->SetText(win32::FloatToStr(s.RLoad));
  Edit1->SetText(win32::FloatToStr(s.MinVolts));
  Edit2->SetText(win32::FloatToStr(s.MaxVolts));
  if (s.DACUseExt == 4) CheckBox3->SetChecked(true);
  ComboBox3->SetItemIndex(s.DACStartMode == 0 ? 1 : 0);
  // Comes last because ComboBox4Change connects to the address selected above. A board that is not
  // ready is not connected from here.
  if (main_.deviceInfo.ready) ComboBox4Change(ComboBox4);
}

// ---- Generation modes.

int& TForm3::ModeSetting(int kind) {
  GeneratorSettings& s = main_.settings;
  switch (kind) {
    case 1: return s.ImpulseQuality;
    case 2: return s.MeandrQuality;
    case 3: return s.TriangleQuality;
    case 4: return s.SawQuality;
    default: return s.SinQuality;
  }
}

void TForm3::Restart() {
  if (host_.restart) host_.restart();
}

void TForm3::ListBox1Click(TObject*) {
  int kind = ListBox1->ItemIndex();
  if (kind < 0) {
    kind = 0;
    ListBox1->SetItemIndex(0);
  }
  // Must be set before a radio button is checked. Checking one can run RadioButtonClick, which
  // stores its mode under selectedKind and would otherwise overwrite the mode of the kind shown
  // before.
  selectedKind = kind;
  // A copy, so the comparison below does not shift if a button's click writes the setting during
  // the loop.
  const int mode = ModeSetting(kind);
  TRadioButton* radios[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    if (static_cast<std::uint32_t>(mode) == kModes[i]) {
      radios[i]->SetChecked(true);
      any = true;
    }
  }
  // A stored mode that belongs to none of the buttons, such as 2, leaves all four unchecked
  // instead of showing a wrong choice.
  if (!any) {
    for (TRadioButton* r : radios) r->SetChecked(false);
  }
}

void TForm3::ShowSynthesizerChoice(bool hasSynthesizer) {
  // The click that follows stores mode 3 or 0 for the kind in selectedKind; the other kinds keep
  // their modes.
  RadioButton4->SetEnabled(hasSynthesizer);
  (hasSynthesizer ? RadioButton4 : RadioButton1)->SetChecked(true);
}

// The mode is stored for the selected kind in every case, but the output is touched only if that
// kind is being played in another mode. Clicking the mode already in use therefore causes no
// restart.
void TForm3::RadioButtonClick(std::uint32_t mode) {
  ModeSetting(selectedKind) = static_cast<int>(mode);
  const int signal = main_.settings.SignalType;
  // Signal types count from 1 and list entries from 0, so kind 2 matches signal 3. The last kind,
  // 4, covers two signals: type 5 and the falling saw.
  const bool current = signal == selectedKind + 1 || (selectedKind == 4 && signal == kSignalSawFalling);
  if (current && host_.generationMode && host_.generationMode() != mode) {
    if (host_.setGenerationMode) host_.setGenerationMode(mode);
    Restart();
  }
}

// ---- Interface.

void TForm3::ListBox2Click(TObject*) {
  // The strings are loaded before any window is captioned, since the captions come from the loaded
  // set. The stored value is 0 for Russian and 1 for English.
  if (ListBox2->ItemIndex() == 0) {
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    main_.settings.Language = 0;
  } else {
    languages::LoadLanguageStrings(languages::kLanguageEnglish);
    main_.settings.Language = 1;
  }
  SetDialogLanguage(main_.settings.Language == 0 ? "ru" : "en");
  main_.LocalizeMainWindow();
  if (host_.localizeKeypad) host_.localizeKeypad();
  LocalizeSettingsWindow();
  if (host_.localizeAdditional) host_.localizeAdditional();
  if (host_.localizePresets) host_.localizePresets();
  if (host_.localizeFileSettings) host_.localizeFileSettings();
}

void TForm3::CheckBox4Click(TObject*) { main_.settings.Information = CheckBox4->Checked(); }
void TForm3::AutoStartBoxClick(TObject*) { main_.settings.AutoStart = AutoStartBox->Checked(); }
void TForm3::AutoViewBoxClick(TObject*) { main_.settings.AutoView = AutoViewBox->Checked(); }

// ---- Voltage limits and load.

void TForm3::NotANumber() { MessageBox(nullptr, GetLanguageString(kTextNotANumber).c_str(), "", MB_OK); }

// Acts on Enter (13) alone; other keys and an empty field change nothing. `target` is the setting
// itself, either the lower or the upper limit, and it is written only after the whole text has
// converted. A lone "-" passes the character check, fails the conversion and is dropped without a
// message.
void TForm3::VoltageKeyPress(TEdit* edit, WCHAR& Key, double& target) {
  const std::string text = edit->Text();
  if (Key != 13 || text.empty()) return;
  if (!NumberCharacters(text, true)) {
    NotANumber();
    return;
  }
  double value = 0;
  if (!win32::TryStrToFloat(text, value)) return;
  // Must precede the call below, which checks the output against the stored limits.
  target = value;
  // The output is checked against the new limits with the amplitude it plays:
  // a file plays at its own amplitude, a synthesised signal at the one the
  // last synthesis reached.
  main_.ShowRealAmplitude(main_.settings.SignalType == kSignalFile ? main_.settings.Amplitude : main_.realAmplitude);
}

void TForm3::Edit1KeyPress(TObject*, WCHAR& Key) { VoltageKeyPress(Edit1, Key, main_.settings.MinVolts); }
void TForm3::Edit2KeyPress(TObject*, WCHAR& Key) { VoltageKeyPress(Edit2, Key, main_.settings.MaxVolts); }

// Shared by Enter in the load field and by a choice from its list. A minus sign is refused here,
// so "-50" brings the message at the character check, while "0" gets through to the test for a
// positive value.
void TForm3::ApplyLoad() {
  const std::string text = Edit3->Text();
  if (text.empty()) return;
  double value = 0;
  if (!NumberCharacters(text, false)) {
    NotANumber();
    return;
  }
  if (!win32::TryStrToFloat(text, value)) return;
  // A load of 0 ohms or less would make the amplitude at the load 0 and
  // divide by it.
  if (!(value > 0)) {
    NotANumber();
    return;
  }
  GeneratorDeviceInfo& info = main_.deviceInfo;
  // The order matters: the amplitude at the load is worked out from the new resistance, the limits
  // are derived from that amplitude, and the main window applies the limits last.
  main_.settings.RLoad = value;
  info.amplitudeAtLoad = AmplitudeAtLoad(info.outputRange, value);
  main_.limits.ApplyAmplitude(info.amplitudeAtLoad);
  main_.ApplyLoadLimits();
}

void TForm3::Edit3KeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) ApplyLoad();
}

void TForm3::Edit3Click(TObject*) { ApplyLoad(); }

void TForm3::FillLoadList() {
  Edit3->Items()->Clear();
  float value = 0;
  // First and Next return 0 as long as they deliver a value, so an empty store leaves the list
  // empty.
  for (int r = main_.loads.First(&value); r == 0; r = main_.loads.Next(&value)) {
    Edit3->Items()->Add(win32::FloatToStr(value));
  }
}

// Puts the typed load at the front of the stored list; it does not put it into use, since RLoad is
// changed by ApplyLoad.
void TForm3::Button1Click(TObject*) {
  const std::string text = Edit3->Text();
  if (text.empty()) return;
  if (!NumberCharacters(text, true)) {
    NotANumber();
    return;
  }
  double value = 0;
  if (win32::TryStrToFloat(text, value)) main_.loads.PushFront(static_cast<float>(value));
  FillLoadList();
  // PushFront made the new load the first entry, so index 0 shows it again after the refill.
  Edit3->SetItemIndex(0);
}

// ---- About.

void TForm3::Label13MouseMove(TObject*, TShiftState, int, int) {
  // Mouse moves arrive in quick succession; testing the colour first avoids setting it each time.
  // The page's own handler turns the label black again once the pointer has left it.
  if (Label13->Font()->Color() != clBlue) Label13->Font()->SetColor(clBlue);
}

void TForm3::TabSheet5MouseMove(TObject*, TShiftState, int, int) {
  if (Label13->Font()->Color() != clBlack) Label13->Font()->SetColor(clBlack);
}

void TForm3::Label13Click(TObject*) {
  if (!host_.makerAddress.empty()) ShellExecuteA(nullptr, "open", host_.makerAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---- Board.

void TForm3::CBDeviceSelectChange(TObject*) {
  // The kind and the name are set before ReselectDevice so that the reselection works with the new
  // choice. A running output goes through the start button's handler first.
  GeneratorSettings& s = main_.settings;
  if (CBDeviceSelect->ItemIndex() == 0) {
    main_.deviceInfo.kind = kBoardPci;
    s.DeviceName = "KVON7PCI";
  } else {
    main_.deviceInfo.kind = kBoardUsb;
    s.DeviceName = "KVON8USB";
  }
  if (main_.outputRunning) main_.StartButtonClick(main_.StartButton);
  main_.ReselectDevice();
  // A reselection that failed (text 201 said) ends the program: the board
  // page is not refreshed against the board that is gone.
  if (startupFailed) return;
  // The new board can bring other libraries and base addresses, so both views are rebuilt. If the
  // board is ready, FillBoardPage also connects it at the selected address.
  FillLibraryList();
  FillBoardPage();
}

// Connects the device at the selected base address. It is run by the user's choice and directly by
// FillBoardPage, and a running output goes through the start button's handler before the
// connection is touched.
void TForm3::ComboBox4Change(TObject*) {
  if (main_.outputRunning) main_.StartButtonClick(main_.StartButton);
  GeneratorSettings& s = main_.settings;
  GeneratorDeviceInfo& info = main_.deviceInfo;
  try {
    if (main_.device != nullptr) {
      // Stored before ConnectDevice, which receives the settings. Here a result of 0 means
      // failure, the opposite of the device's Get; a failed connection clears both state flags and
      // returns the stored index to 0.
      s.BaseAddress = ComboBox4->ItemIndex();
      if (ConnectDevice(main_.device, s, info) == 0) {
        MessageBox(nullptr, GetLanguageString(kTextError).c_str(), "", MB_OK);
        info.connected = false;
        info.ready = false;
        s.BaseAddress = 0;
      }
      // Set after a failed connection as well as after a good one.
      main_.parametersChanged = true;
    }
    ShowSerialNumber();
    main_.UpdateDeviceState();
  } catch (const std::exception&) {
    // An exception from connecting, reading the serial number or updating the state ends in this
    // message, and the steps after the throw are skipped.
    MessageBox(nullptr, GetLanguageString(kTextError).c_str(), "", MB_OK);
  }
}

void TForm3::CheckBox3Click(TObject*) {
  // The setting is 4 with the external start and 1 without it; FillBoardPage tests for the same 4.
  // The edge list is usable only in the first case.
  main_.settings.DACUseExt = CheckBox3->Checked() ? 4 : 1;
  ComboBox3->SetEnabled(main_.settings.DACUseExt == 4);
  // Set before Restart so that a restarted output finds the flag already raised.
  main_.parametersChanged = true;
  Restart();
}

void TForm3::ComboBox3Change(TObject*) {
  // Entry 1 stores 0 and entry 0 stores 8. FillBoardPage does the reverse, 0 to entry 1 and
  // anything else to entry 0, so the two mappings must be changed together.
  main_.settings.DACStartMode = ComboBox3->ItemIndex() == 1 ? 0 : 8;
  main_.parametersChanged = true;
  Restart();
}

}  // namespace generator
