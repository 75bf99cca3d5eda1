/*
 * Builds the setup window in code and handles the settings it manages itself: colour schemes with
 * a drawn preview, marker options, automatic saving, the digital port and the DAC. The constructor
 * creates the tabs first, then loads the display object for the preview, then adds the controls
 * that depend on the earlier ones, and sets the language last. Changes that concern the rest of
 * the program go out through host_, whose callbacks are tested before each call. Colour handlers
 * edit colourSchemes, and repainting the scheme list draws them through previewView. Automatic
 * saving works on one file handle that the form can give away.
 */
#include "apps/workstation/forms/SettingsWindow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "apps/workstation/logic/InitStructures.h"
#include "platform/win32/WinString.h"
#include "apps/workstation/logic/WorkstationPaths.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorStructures.h"

namespace vandrel {

// Entries 0 to 7 are the view elements in the order of kElementNames, and channel c sits at 8 + c.
// The values are COLORREFs with red in the lowest byte, so 0x0000FF, the colour of marker 2, is
// red.
const ColourScheme DefaultColours = {
    0x808080, 0xC0C0C0, 0x000000, 0xC0C0C0, 0x000000, 0x00FF00, 0x0000FF, 0x00C0FF,  // view elements
    0x00FF00, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFF00FF, 0xFF00FF, 0x008000, 0x000080,  // channels 0-7
    0x800000, 0x808000, 0x800080, 0x008080, 0x80FF80, 0x8080FF, 0xFF8080, 0xFFFF80,  // 8-15
    0xFF80FF, 0x80FFFF, 0xFFFFFF, 0x000000, 0x4040FF, 0xFF4040, 0xFFFF5C, 0xFF5CFF,  // 16-23
    0x5CFFFF, 0x408040, 0x404080, 0x804040, 0x808040, 0x8040FF, 0x408080, 0xFFFF80};  // 24-31

// Same layout as DefaultColours, in greys: the three bytes of an entry are equal. The channel
// greys start over at channel 20, so channels 0 and 20 are both black.
const ColourScheme PrintColours = {
    0xFFFFFF, 0xC0C0C0, 0x000000, 0x000000, 0xB0B0B0, 0x000000, 0x000000, 0x000000,
    0x000000, 0x070707, 0x0F0F0F, 0x171717, 0x1F1F1F, 0x272727, 0x2F2F2F, 0x373737,
    0x3F3F3F, 0x474747, 0x4F4F4F, 0x575757, 0x5F5F5F, 0x676767, 0x676767, 0x6F6F6F,
    0x757575, 0x7D7D7D, 0x7D7D7D, 0x858585, 0x000000, 0x070707, 0x0F0F0F, 0x171717,
    0x1F1F1F, 0x272727, 0x2F2F2F, 0x373737, 0x3F3F3F, 0x474747, 0x4F4F4F, 0x575757};

// One sine period shared by the previews of all schemes; the constructor fills it before anything
// draws it.
float TSettingsWindowForm::PreviewSine[32];

namespace {

// Element names in languages 0, 1 and 2.
const char* const kElementNames[8][3] = {
    {"Background", "Фон", "Grund"},       {"Frame", "Обрамление", "Einrahmung"},
    {"Text", "Текст", "Text"},            {"Grid", "Сетка", "Netz"},
    {"Cursor", "Курсор", "Cursor"},       {"Marker 1", "Маркер 1", "Marker 1"},
    {"Marker 2", "Маркер 2", "Marker 2"}, {"Syncrocursor", "Синхрокурсор", "Syncrocursor"}};
// SetLanguage joins the prefix with the element index less 8, so element 11 is listed as "Channel
// 3".
const char* const kChannelPrefix[3] = {"Channel", "Канал", "Der Kanal"};

// The position in this table is the marker type number kept in marker1Type and marker2Type. These
// spellings become part of component names, which cannot contain blanks; the two tables below must
// keep the same order.
const char* const kMarkerTypeNames[7] = {"CROSSinCIRCLE", "VLINE", "HLINE", "CROSS", "RECT", "CIRCLE", "BIGCROSS"};
// Captions the items get when they are created; ShowMarkerTypes replaces them with translated ones
// as a menu opens.
const char* const kMarkerTypeDesign[7] = {"CROSS in CIRCLE", "VLINE", "HLINE", "CROSS", "RECT", "CIRCLE", "BIGCROSS"};
const char* const kMarkerTypeCaptions[7][3] = {
    {"Cross in circle", "Крест в круге", "Cross in circle"},
    {"Vertical line", "Вертикальная линия", "Vertical line"},
    {"Horizontal line", "Горизонталная линия", "Horizontal line"},
    {"Cross", "Крест", "Cross"},
    {"Rectangle", "Прямоугольник", "Rectangle"},
    {"Circle", "Круг", "Circle"},
    {"Big cross", "Большой крест", "Big cross"}};

// The filter codes the acquisition sends for the items of ComboBoxExCb1.
constexpr INT_PTR kFilterOff = 0;

// Takes long long so that both int and 32-bit unsigned values pass through without loss.
std::string Decimal(long long v) { return std::to_string(v); }

// A number that fills the whole text but for leading blanks and a "+", or nothing.
template <class Number>
bool ParseNumber(const std::string& text, Number& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  // std::from_chars accepts neither blanks nor a plus, so both are skipped by hand.
  if (first < last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // The number must reach the end of the text. On "12x" the function returns false although value
  // already holds 12, so callers must not use value after a failure.
  return ec == std::errc() && end == last && first != last;
}

// A whole number, or nothing when the text is not one.
bool ParseInt(const std::string& text, long long& value) { return ParseNumber(text, value); }

// A real number in the user's notation ("," or "."), or nothing.
bool ParseReal(std::string text, double& value) {
  // Works on a copy of the text, since std::from_chars knows only the point: "2,5" becomes "2.5".
  // Text with two separators, such as "1,000.5", fails because reading stops at the second one.
  for (char& c : text)
    if (c == ',') c = '.';
  return ParseNumber(text, value);
}

// Names the items of a marker's type menu in the language `language` and
// checks the one of `type` (the first for a type it does not know).
void ShowMarkerTypes(const std::array<TMenuItem*, 7>& items, int type, int language) {
  // An unknown type falls back to 0, so one item is checked in every case. The language is not
  // tested here and must be 0 to 2.
  if (type < 1 || type > 6) type = 0;
  for (int i = 0; i < 7; ++i) {
    items[static_cast<std::size_t>(i)]->SetCaption(kMarkerTypeCaptions[i][language]);
    items[static_cast<std::size_t>(i)]->SetChecked(i == type);
  }
}

std::string RealText(double v) {
  char text[64];
  // %g keeps six significant digits and drops trailing zeros: 2.50 prints as 2.5 and 1.2345678 as
  // 1.23457. Callers that need the exact value must keep the number itself.
  std::snprintf(text, sizeof text, "%g", v);
  std::string s = text;
  std::replace(s.begin(), s.end(), '.', win32::DecimalSeparator());  // the user's notation
  return s;
}

}  // namespace

void ReplaceComboItem(TComboBox* box, int index, const std::string& text) {
  if (index < 0 || index >= box->Items()->Count()) return;
  // Deleting an entry can lose the selection, so the index is remembered and set again once the
  // new text stands in the same place. An index outside the list leaves the box untouched.
  const int selected = box->ItemIndex();
  box->Items()->Delete(index);
  box->Items()->Insert(index, text);
  box->SetItemIndex(selected);
}

TTabSheet* TSettingsWindowForm::Tab(const std::string& name, const std::string& caption) {
  auto* tab = new TTabSheet(this);
  tab->SetName(name);
  // Joining the page control is what adds the page, so the order of the calls to this method is
  // the order of the tabs.
  tab->SetPageControl(PageControl1);
  tab->SetCaption(caption);
  return tab;
}

// The form keeps a reference to host, not a copy, so the host must outlive the form. The steps
// below depend on each other: pages before the values put into them, colour schemes before the
// preview, the preview before the extra boxes. When the display library is missing, construction
// stops halfway with failed set.
TSettingsWindowForm::TSettingsWindowForm(TComponent* AOwner, SettingsHost& host) : TForm(AOwner), host_(host) {
  SetName("SettingsWindowForm");
  SetCaption("Setup");
  SetBorderStyle(bsToolWindow);
  SetBorderIcons({biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(614);
  SetClientHeight(200);
  OnCloseQuery = vcl::Handler(this, &TSettingsWindowForm::FormCloseQuery);

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  ImageList3 = new TImageList(this);
  ImageList3->SetName("ImageList3");
  PageControl1 = vcl::Make<TPageControl>(this, this, "PageControl1", {0, 0, 614, 200});
  PageControl1->SetAlign(alClient);
  PageControl1->SetMultiLine(true);
  PageControl1->SetHotTrack(true);

  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->SetOptions({ofHideReadOnly, ofPathMustExist, ofNoReadOnlyReturn, ofEnableSizing});
  SaveDialog1->SetFilter("Data files (*.dat)|*.dat|All files|*.*");
  SaveDialog1->SetDefaultExt("dat");

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  auto checkItem = [this](TMenu* menu, const std::string& name, const std::string& caption, int tag) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetTag(tag);
    // With automatic checking the item flips its own mark on a click, so no handler is needed for
    // that.
    item->SetAutoCheck(true);
    menu->Items()->Add(item);
    return item;
  };
  PMUseSlaveBasMaster = checkItem(PopupMenu1, "PMUseSlaveBasMaster", "Use Slave/BasMaster", 1);
  PMUseFirstSecondchannel = checkItem(PopupMenu1, "PMUseFirstSecondchannel", "Use First/Second channel", 2);
  PMUsemasterslavemode = checkItem(PopupMenu1, "PMUsemasterslavemode", "Use master/slave mode", 3);
  PMUseinternalExternalclock = checkItem(PopupMenu1, "PMUseinternalExternalclock", "Use internal/External clock", 4);

  // Marker drawing types: tags 0-6 for marker 1, 7-13 for marker 2.
  PMMarker1Type = new TPopupMenu(this);
  PMMarker1Type->SetName("PMMarker1Type");
  PMMarker2Type = new TPopupMenu(this);
  PMMarker2Type->SetName("PMMarker2Type");
  for (int i = 0; i < 7; ++i) {
    // Both menus are built in one pass. Horizontal line (type 2) gets tag 2 in the first menu and
    // tag 9 in the second, and PMMarkerTypeItemClick tells the markers apart by that tag alone.
    for (int m = 0; m < 2; ++m) {
      auto* item = new TMenuItem(this);
      item->SetName(std::string(m == 0 ? "PMMarker1Type" : "PMMarker2Type") + kMarkerTypeNames[i]);
      item->SetCaption(kMarkerTypeDesign[i]);
      item->SetRadioItem(true);
      // Radio items of one group exclude each other, so checking a type removes the mark from the
      // one before.
      item->SetGroupIndex(1);
      item->SetTag(i + 7 * m);
      item->OnClick = vcl::Handler(this, &TSettingsWindowForm::PMMarkerTypeItemClick);
      (m == 0 ? PMMarker1Type : PMMarker2Type)->Items()->Add(item);
      (m == 0 ? PMMarker1Items : PMMarker2Items)[static_cast<std::size_t>(i)] = item;
    }
  }
  // Captions and check marks are refreshed as a menu opens, so SetLanguage does not have to touch
  // these items.
  PMMarker1Type->OnPopup = vcl::Handler(this, &TSettingsWindowForm::PMMarker1TypePopup);
  PMMarker2Type->OnPopup = vcl::Handler(this, &TSettingsWindowForm::PMMarker2TypePopup);

  // These calls assign the control pointers that the rest of the constructor and the handlers use,
  // so they must come before any step that fills a control.
  BuildDeviceTabs();
  BuildViewTabs();
  BuildFileAndColourTabs();
  BuildSyncTabs();
  BuildOtherTabs();
  PageControl1->SetActivePage(TabSheetFile);

  // Construction steps.
  previewLibrary = {};
  autoSaveBaseName.clear();
  // An invalid handle means that no file is open. Button4Click, CreateSaveFile and the destructor
  // test for it before closing.
  autoSaveHandle = INVALID_HANDLE_VALUE;
  // An interval above 100000 is replaced by 200 in the host itself, before the edit shows it.
  if (host_.LampInterval > 100000) host_.LampInterval = 200;
  LampTimeEdit->SetText(Decimal(host_.LampInterval));
  // No refused key is waiting, so LampTimeEditChange treats the next change as valid input.
  lampKeyAccepted = true;
  languageIndex = 0;

  CBClrScheme->Items()->Clear();
  for (int s = 0; s < kColourSchemes; ++s) {
    // Each scheme starts as its own copy of the defaults, so editing one leaves the others alone.
    colourSchemes[static_cast<std::size_t>(s)] = DefaultColours;
    CBClrScheme->Items()->Add("scheme" + Decimal(s));
  }
  // Index 2 is the entry "1", because "off" stands first and moves the numbers up by one.
  CBMode0->SetItemIndex(2);
  CBMode1->SetItemIndex(2);
  CBMode2->SetItemIndex(2);
  CBClrScheme->SetItemIndex(0);

  // The preview's own display object.
  previewView = static_cast<ILUPEXE*>(LoadComponentInterface(&previewLibrary, u"LUPEXE", "ILUPEXE"));
  // Without the display object the program is told to end. The return skips the info view's boxes
  // created further down, which is why SetLanguage and the destructor test those pointers for
  // null.
  if (previewView == nullptr) {
    Application->MessageBox(
        "Файл LupexE.dll или LupexE1.dll не найден\nDie Datei ist LupexE.dll/LupexE1.dll nicht gefunden\n"
        "Can not load neither LupexE.dll nor LupexE1.dll",
        "!", MB_ICONERROR);
    Hide();
    Application->Terminate();
    failed = true;
    return;
  }
  previewAppearance = LupexAppearance{0,        3,          4,       0, 0xC0C0C0, 0x808080, 0xC0C0C0, 0,
                                      0x640000, 0x40000000, nullptr, 6, 5,        nullptr};
  // The three sizes are 3, 3, 4: divisions X and Y, then the grid options.
  previewAppearance.xDivisions = 3;
  previewAppearance.yDivisions = 3;
  previewAppearance.gridOptions = 4;
  // This gives the object a complete starting appearance; DrawSchemePreview later replaces four of
  // the colours with those of the scheme being drawn.
  previewView->SetAppearance(&previewAppearance);
  LupexPointerCursor cursor{3, 0x80C080, 0, 0, 0};
  previewView->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  {
    const RECT area{0, 0, CBClrScheme->ClientWidth(), CBClrScheme->ClientHeight()};
    // Packs the middle of the box as a mouse message does, x in the low word and y in the high
    // word. For an area of 280 by 132 that is x 140 and y 66, packed as 0x0042008C.
    const DWORD point = static_cast<DWORD>((area.right / 2) & 0xFFFF) | (static_cast<DWORD>(area.bottom / 2) << 16);
    previewView->OnMouseMove(&area, 0, point);
  }

  previewChannel = 0;
  // Dividing by 31 rather than 32 puts the last of the 32 points at the end of the period, so the
  // curve starts and ends at zero. It also matches the horizontal range 0 to 31 used in
  // DrawSchemePreview.
  for (int i = 0; i < 32; ++i) PreviewSine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / 31.0));

  // Four extra synchronisation sources under "Master".
  for (int i = 0; i < 4; ++i) {
    auto* box = new TCheckBox(this);
    box->SetName("SyncSource" + Decimal(i));
    // The new boxes take parent, left edge and size from the "Master" box, so they follow it if
    // its place changes.
    box->SetParent(cbSyncSourceMaster->Parent());
    // With the master box at top 35 and 17 high, the four boxes land at 52, 71, 90 and 109: the
    // first directly below it, the next ones 19 apart.
    box->SetBounds(cbSyncSourceMaster->Left(),
                   cbSyncSourceMaster->Top() + cbSyncSourceMaster->Height() + (cbSyncSourceMaster->Height() + 2) * i,
                   cbSyncSourceMaster->Width(), cbSyncSourceMaster->Height());
    box->SetCaption(Decimal(i));
    box->SetTag(i);
    syncSourceBoxes[static_cast<std::size_t>(i)] = box;
  }
  // Numbers 0 to 3 belong to the boxes above, so these two sources carry tags well outside that
  // range.
  cbSyncSourceExternal->SetTag(127);
  cbSyncSourceMaster->SetTag(128);

  // The info view's lists: checked boxes tagged with their place.
  const auto infoBox = [this](TWinControl* list, const std::string& name, std::size_t i, int top) {
    auto* box = new TCheckBox(this);
    box->SetName(name + Decimal(static_cast<long long>(i)));
    box->SetParent(list);
    box->SetBounds(0, top, 110, 17);
    box->SetChecked(true);
    box->SetTag(static_cast<INT_PTR>(i));
    return box;
  };
  for (std::size_t i = 0; i < infoChannelBoxes.size(); ++i) {
    infoChannelBoxes[i] = infoBox(ScrollBoxChannels, "InfoChannel", i, 0);
    // Channel boxes all start hidden at the top of the list; RefreshChannelLists shows the
    // selected ones and moves them to their rows.
    infoChannelBoxes[i]->SetVisible(false);
  }
  int top = 0;
  for (std::size_t i = 0; i < infoParameterBoxes.size(); ++i) {
    TCheckBox* box = infoBox(ScrollBoxIVParams, "InfoParameter", i, top);
    // Attached after infoBox has checked the box, so this first check does not reach
    // InfoParameterClick; the count is taken once after the loop instead.
    box->OnClick = vcl::Handler(this, &TSettingsWindowForm::InfoParameterClick);
    // Each box starts where the one before ends, so boxes 17 high stand at 0, 17, 34 and so on.
    top += box->Height();
    infoParameterBoxes[i] = box;
  }
  checkedInfoParameterCount = CountCheckedInfoParameters();

  CBSnapMkr1->SetItemIndex(0);
  CBSnapMkr2->SetItemIndex(0);
  // These pages are complete but start out of sight; hiding a tab keeps its controls and their
  // values.
  for (TTabSheet* tab : {TabSheetDigitalPort, TabSheetMultiRecord, TabSheetTimer, TabSheetSync, TabSheetInput})
    tab->SetTabVisible(false);
  // Comes last because it fills the element list, names the info boxes and draws the colour
  // swatch, which needs the controls, the schemes and a selected scheme.
  SetLanguage(0);
}

// Takes things down in the reverse order of use: handlers first, then the display object, the
// controls, the library and last the file handle.
TSettingsWindowForm::~TSettingsWindowForm() {
  for (TCheckBox* box : infoParameterBoxes)
    if (box != nullptr) box->OnClick = nullptr;
  if (previewView != nullptr) previewView->Release();
  // DrawSchemePreview returns at once on a null pointer, so a late repaint of the list cannot
  // reach the released object.
  previewView = nullptr;
  // The controls go with the form; the module only after every object of it.
  DestroyComponents();
  // The library's code has to stay loaded while objects from it exist, so it is unloaded after the
  // view is released and the controls are gone.
  UnloadComponentLibrary(&previewLibrary);
  // Closes a file the form still owns. After ResetSaveHandle the handle is invalid here and is
  // left to whoever took it.
  if (autoSaveHandle != INVALID_HANDLE_VALUE) CloseHandle(autoSaveHandle);
}

// Creates the device, input and axis pages. Lists that depend on the hardware, such as the devices
// and the base addresses, are left empty here.
void TSettingsWindowForm::BuildDeviceTabs() {
  TabSheetDevice = Tab("TabSheetDevice", "Device");
  GroupBoxDevice = vcl::Make<TGroupBox>(this, TabSheetDevice, "GroupBoxDevice", {8, 4, 280, 50}, "Device");
  ComboBoxDevice = vcl::Make<TComboBox>(this, GroupBoxDevice, "ComboBoxDevice", {8, 20, 264, 22});
  ComboBoxDevice->SetStyle(csDropDownList);
  GroupBoxAddress = vcl::Make<TGroupBox>(this, TabSheetDevice, "GroupBoxAddress", {296, 4, 140, 50}, "Address");
  ComboBoxBase = vcl::Make<TComboBox>(this, GroupBoxAddress, "ComboBoxBase", {8, 20, 124, 22});
  ComboBoxBase->SetStyle(csDropDownList);
  GroupBoxSencivity = vcl::Make<TGroupBox>(this, TabSheetDevice, "GroupBoxSencivity", {444, 4, 150, 50}, "Range");
  ComboBoxSencivity = vcl::Make<TComboBox>(this, GroupBoxSencivity, "ComboBoxSencivity", {8, 20, 80, 22});
  for (const char* item : {"1", "2", "2,048", "2,5", "5", "10"}) ComboBoxSencivity->Items()->Add(item);
  ComboBoxSencivity->SetText("1");
  ComboBoxSencivity->SetEnabled(false);
  LabelSencVlt = vcl::Make<TLabel>(this, GroupBoxSencivity, "LabelSencVlt", {94, 24}, "Volts");
  ButtonSetAxis = vcl::Make<TButton>(this, GroupBoxSencivity, "ButtonSetAxis", {140, 44, 4, 4});
  // As the default button it is pressed by the Enter key, which matters more than its size of 4 by
  // 4 pixels.
  ButtonSetAxis->SetDefault(true);

  TabSheetInput = Tab("TabSheetInput", "Input");
  RadioGroupInResistance =
      vcl::Make<TRadioGroup>(this, TabSheetInput, "RadioGroupInResistance", {8, 4, 80, 70}, "In-resist");
  RadioGroupInResistance->Items()->Add("1M");
  RadioGroupInResistance->Items()->Add("50");
  RadioGroupInResistance->SetItemIndex(0);
  RadioGroupInResistance->SetEnabled(false);
  cbChannelPairSelect = vcl::Make<TComboBox>(this, TabSheetInput, "cbChannelPairSelect", {8, 80, 148, 22});
  cbChannelPairSelect->SetStyle(csDropDownList);
  RGISCh0 = vcl::Make<TRadioGroup>(this, TabSheetInput, "RGISCh0", {96, 4, 60, 70}, "Ch0");
  RGISCh1 = vcl::Make<TRadioGroup>(this, TabSheetInput, "RGISCh1", {162, 4, 60, 70}, "Ch1");
  // Both coupling groups get the same items in the same order, so index 0 means DC and index 1 AC
  // in either one.
  for (TRadioGroup* g : {RGISCh0, RGISCh1}) {
    g->Items()->Add("DC");
    g->Items()->Add("AC");
    g->SetItemIndex(0);
    g->SetEnabled(false);
  }
  GroupBoxOffset = vcl::Make<TGroupBox>(this, TabSheetInput, "GroupBoxOffset", {230, 4, 170, 70}, "Offset");
  LabelOfs0 = vcl::Make<TLabel>(this, GroupBoxOffset, "LabelOfs0", {8, 22}, "Channel 0");
  LabelOfs1 = vcl::Make<TLabel>(this, GroupBoxOffset, "LabelOfs1", {8, 46}, "Channel 1");
  EditOfs0 = vcl::Make<TEdit>(this, GroupBoxOffset, "EditOfs0", {80, 18, 50, 21}, "0");
  EditOfs1 = vcl::Make<TEdit>(this, GroupBoxOffset, "EditOfs1", {80, 42, 50, 21}, "0");
  ButtonSetOfs0 = vcl::Make<TButton>(this, GroupBoxOffset, "ButtonSetOfs0", {134, 18, 24, 21}, "...");
  ButtonSetOfs1 = vcl::Make<TButton>(this, GroupBoxOffset, "ButtonSetOfs1", {134, 42, 24, 21}, "...");
  GroupBoxMode = vcl::Make<TGroupBox>(this, TabSheetInput, "GroupBoxMode", {408, 4, 190, 110}, "Modes");
  CheckBoxPack = vcl::Make<TCheckBox>(this, GroupBoxMode, "CheckBoxPack", {8, 18, 120, 17}, "Birst");
  SpeedButtonBirstFreq = vcl::Make<TSpeedButton>(this, GroupBoxMode, "SpeedButtonBirstFreq", {150, 16, 24, 20}, "f");
  // A group of its own together with AllowAllUp makes this a toggle: one click holds the button
  // down, the next releases it.
  SpeedButtonBirstFreq->SetGroupIndex(5);
  SpeedButtonBirstFreq->SetAllowAllUp(true);
  CBExtStart = vcl::Make<TCheckBox>(this, GroupBoxMode, "CBExtStart", {8, 40, 170, 17}, "Ext. Start");
  // The only box of this group with a handler in the form; a click runs the host's
  // TrackBarFreqChange.
  CBExtStart->OnClick = vcl::Handler(this, &TSettingsWindowForm::CBExtStartClick);
  CBExtFreq = vcl::Make<TCheckBox>(this, GroupBoxMode, "CBExtFreq", {8, 62, 170, 17}, "Ext. Freq");
  CBDifferential = vcl::Make<TCheckBox>(this, GroupBoxMode, "CBDifferential", {8, 84, 170, 17}, "Differential");

  TabSheetAxis = Tab("TabSheetAxis", "Axis");
  RadioGroupScale = vcl::Make<TRadioGroup>(this, TabSheetAxis, "RadioGroupScale", {8, 4, 120, 70}, "X-Scale");
  RadioGroupScale->Items()->Add("Samples");
  RadioGroupScale->Items()->Add("Time");
  RadioGroupScale->SetItemIndex(0);
  RadioGroupYScale = vcl::Make<TRadioGroup>(this, TabSheetAxis, "RadioGroupYScale", {136, 4, 120, 90}, "Y-Scale");
  for (const char* item : {"LSB", "Volts", "Millevolts"}) RadioGroupYScale->Items()->Add(item);
  RadioGroupYScale->SetItemIndex(1);
}

void TSettingsWindowForm::BuildViewTabs() {
  TabSheetMarker = Tab("TabSheetMarker", "Markers");
  // Holds references to the form's pointer members, so one loop can build both marker groups and
  // still assign the named fields of the class.
  struct MarkerGroup {
    TGroupBox*& group;
    TSpeedButton*& place;
    TSpeedButton*& snapMax;
    TSpeedButton*& snapMin;
    TTrackBar*& width;
    TComboBox*& channel;
    TBitBtn*& hide;
    TCheckBox*& snap;
    TSpeedButton*& type;
  };
  MarkerGroup groups[2] = {
      {GBMarker1, SpdBtnPlaceMarker1, SpdBtnM1Snap2Max, SpdBtnM1Snap2Min, TrackBarM1SnapWd, CBSnapMkr1, BitBtnM1Hide,
       CheckBoxSnapToChannel1, SpdBtnMarker1Type},
      {GBMarker2, SpdBtnPlaceMarker2, SpdBtnM2Snap2Max, SpdBtnM2Snap2Min, TrackBarM2SnapWd, CBSnapMkr2, BitBtnM2Hide,
       CheckBoxSnapToChannel2, SpdBtnMarker2Type}};
  // For m = 1 the name suffix is "2", the group box starts at 8 + 250 = 258 and the button groups
  // are 11 and 21. The member pointers listed in groups must follow the same order as the names
  // built here.
  for (int m = 0; m < 2; ++m) {
    MarkerGroup& g = groups[m];
    const std::string n = Decimal(m + 1);
    g.group = vcl::Make<TGroupBox>(this, TabSheetMarker, "GBMarker" + n, {8 + 250 * m, 2, 244, 124}, "Marker " + n);
    g.place = vcl::Make<TSpeedButton>(this, g.group, "SpdBtnPlaceMarker" + n, {8, 18, 24, 22}, "M" + n);
    // Alone in its group and allowed to come up, this button works as an on/off switch for placing
    // the marker.
    g.place->SetGroupIndex(10 + m);
    g.place->SetAllowAllUp(true);
    g.type = vcl::Make<TSpeedButton>(this, g.group, "SpdBtnMarker" + n + "Type", {36, 18, 24, 22}, "+");
    g.snapMax = vcl::Make<TSpeedButton>(this, g.group, "SpdBtnM" + n + "Snap2Max", {70, 18, 34, 22}, "max");
    g.snapMin = vcl::Make<TSpeedButton>(this, g.group, "SpdBtnM" + n + "Snap2Min", {106, 18, 34, 22}, "min");
    // Maximum and minimum share a group without AllowAllUp, so pressing one releases the other and
    // one of them stays down.
    g.snapMax->SetGroupIndex(20 + m);
    g.snapMin->SetGroupIndex(20 + m);
    g.snapMax->SetDown(true);
    g.hide = vcl::Make<TBitBtn>(this, g.group, "BitBtnM" + n + "Hide", {150, 18, 86, 22}, "Hide");
    g.width = vcl::Make<TTrackBar>(this, g.group, "TrackBarM" + n + "SnapWd", {6, 46, 140, 26});
    g.width->SetMin(0);
    g.width->SetMax(7);
    g.channel = vcl::Make<TComboBox>(this, g.group, "CBSnapMkr" + n, {150, 48, 86, 22});
    g.channel->SetStyle(csDropDownList);
    // "auto" must remain entry 0: SetLanguage replaces that index, and RefreshChannelLists adds
    // the channels after it.
    g.channel->Items()->Add("auto");
    g.snap = vcl::Make<TCheckBox>(this, g.group, "CheckBoxSnapToChannel" + n, {8, 80, 200, 17}, "Snap to channel");
    g.snap->SetChecked(true);
    // Set after the box is checked, so building the page does not start the mirroring between the
    // two boxes.
    g.snap->OnClick = vcl::Handler(this, &TSettingsWindowForm::OnClickSnapToChannel);
    // The type button drops the marker's type menu below itself.
    TPopupMenu* TSettingsWindowForm::*menu =
        m == 0 ? &TSettingsWindowForm::PMMarker1Type : &TSettingsWindowForm::PMMarker2Type;
    // The button pointer is copied into the closure because g ends with the loop. The menu is held
    // as a pointer to a member and looked up on the form at each click.
    g.type->OnClick = [this, button = g.type, menu](TObject*) {
      // Popup takes screen coordinates, so the button's lower left corner is converted first.
      const POINT p = button->ClientToScreen(POINT{0, button->Height()});
      (this->*menu)->Popup(p.x, p.y);
    };
  }
  SpdBtnLinkMarkers = vcl::Make<TSpeedButton>(this, TabSheetMarker, "SpdBtnLinkMarkers", {510, 10, 80, 24}, "Link");
  SpdBtnLinkMarkers->SetGroupIndex(30);
  // Lets the link button be released again by a second click, as with the marker placing buttons.
  SpdBtnLinkMarkers->SetAllowAllUp(true);
  BitBtnShowMrksInfo = vcl::Make<TBitBtn>(this, TabSheetMarker, "BitBtnShowMrksInfo", {510, 40, 80, 24}, "Info");

  Window = Tab("Window", "FFT");
  GroupBoxWindow = vcl::Make<TGroupBox>(this, Window, "GroupBoxWindow", {8, 4, 250, 50}, "Window function");
  ComboBoxWindow = vcl::Make<TComboBox>(this, GroupBoxWindow, "ComboBoxWindow", {8, 20, 234, 22});
  ComboBoxWindow->SetStyle(csDropDownList);
  GroupBoxAveraging = vcl::Make<TGroupBox>(this, Window, "GroupBoxAveraging", {266, 4, 120, 50}, "Averaging");
  se_FFTAveraging = vcl::Make<TCSpinEdit>(this, GroupBoxAveraging, "se_FFTAveraging", {8, 20, 70, 22});
  // The averaging count starts at its lower limit of 1, at which a single spectrum stands alone.
  se_FFTAveraging->SetMinValue(1);
  se_FFTAveraging->SetMaxValue(32);
  se_FFTAveraging->SetValue(1);

  TabSheetInfoView = Tab("TabSheetInfoView", "Info View");
  CheckBoxIVCalc = vcl::Make<TCheckBox>(this, TabSheetInfoView, "CheckBoxIVCalc", {8, 8, 110, 17}, "Calculate");
  BitBtnShowExtra = vcl::Make<TBitBtn>(this, TabSheetInfoView, "BitBtnShowExtra", {8, 32, 110, 24}, "Show");
  BitBtnShowExtra->SetHint("Show extra information");
  BitBtnShowExtra->SetShowHint(true);
  GroupBoxIVChannels =
      vcl::Make<TGroupBox>(this, TabSheetInfoView, "GroupBoxIVChannels", {126, 2, 150, 124}, "Channels");
  ScrollBoxChannels = vcl::Make<TScrollBox>(this, GroupBoxIVChannels, "ScrollBoxChannels", {6, 18, 138, 100});
  GroupBoxIVParams = vcl::Make<TGroupBox>(this, TabSheetInfoView, "GroupBoxIVParams", {284, 2, 150, 124}, "Parameters");
  ScrollBoxIVParams = vcl::Make<TScrollBox>(this, GroupBoxIVParams, "ScrollBoxIVParams", {6, 18, 138, 100});
  RadioGroupShowAt = vcl::Make<TRadioGroup>(this, TabSheetInfoView, "RadioGroupShowAt", {442, 2, 150, 70}, "Show in");
  RadioGroupShowAt->Items()->Add("Oscilloscope");
  RadioGroupShowAt->Items()->Add("Window");
  RadioGroupShowAt->SetItemIndex(1);
}

// Creates the file page with the automatic saving controls and the colour page. The handlers
// attached here share state: the file name edit governs CheckBox6, and the element list and the
// scheme box together pick the colour to show or change.
void TSettingsWindowForm::BuildFileAndColourTabs() {
  TabSheetFile = Tab("TabSheetFile", "File");
  GroupBoxFileData = vcl::Make<TGroupBox>(this, TabSheetFile, "GroupBoxFileData", {8, 2, 200, 54}, "Data");
  BitBtnSave = vcl::Make<TBitBtn>(this, GroupBoxFileData, "BitBtnSave", {8, 20, 88, 26}, "Save");
  BitBtnOpen = vcl::Make<TBitBtn>(this, GroupBoxFileData, "BitBtnOpen", {104, 20, 88, 26}, "Open");
  GBCfgOptions = vcl::Make<TGroupBox>(this, TabSheetFile, "GBCfgOptions", {216, 2, 380, 54}, "Configuration options");
  BitBtnSaveCfg = vcl::Make<TBitBtn>(this, GBCfgOptions, "BitBtnSaveCfg", {8, 20, 150, 26}, "Save Cfg");
  BitBtnLoadCfg = vcl::Make<TBitBtn>(this, GBCfgOptions, "BitBtnLoadCfg", {166, 20, 150, 26}, "Restore Cfg");
  GroupBoxAutoSave = vcl::Make<TGroupBox>(this, TabSheetFile, "GroupBoxAutoSave", {8, 60, 588, 72}, "");
  Edit1 = vcl::Make<TEdit>(this, GroupBoxAutoSave, "Edit1", {8, 14, 540, 21});
  Edit1->OnChange = vcl::Handler(this, &TSettingsWindowForm::Edit1Change);
  Button4 = vcl::Make<TButton>(this, GroupBoxAutoSave, "Button4", {552, 14, 28, 21}, "...");
  Button4->OnClick = vcl::Handler(this, &TSettingsWindowForm::Button4Click);
  CheckBox7 = vcl::Make<TCheckBox>(this, GroupBoxAutoSave, "CheckBox7", {8, 44, 180, 17}, "To one file");
  CheckBox7->SetHint("Save to one file");
  CheckBox7->OnClick = vcl::Handler(this, &TSettingsWindowForm::CheckBox7Click);
  CheckBox6 = vcl::Make<TCheckBox>(this, GroupBoxAutoSave, "CheckBox6", {200, 44, 240, 17}, "Save data as ready");
  CheckBox6->SetHint("Activate autosave");
  // Automatic saving cannot be switched on without a file name; Edit1Change enables the box once
  // there is text.
  CheckBox6->SetEnabled(false);
  CheckBox6->OnClick = vcl::Handler(this, &TSettingsWindowForm::CheckBox6Click);

  TabSheetLupex = Tab("TabSheetLupex", "Colors");
  GBClrsElement = vcl::Make<TGroupBox>(this, TabSheetLupex, "GBClrsElement", {8, 2, 170, 128}, "Element");
  ListBox1 = vcl::Make<TListBox>(this, GBClrsElement, "ListBox1", {6, 18, 158, 104});
  ListBox1->OnClick = vcl::Handler(this, &TSettingsWindowForm::ListBox1Click);
  // Both events lead to one handler, which returns early when the element is unchanged, so a
  // selection that raises both is handled once.
  ListBox1->OnChange = vcl::Handler(this, &TSettingsWindowForm::ListBox1Click);
  CBClrScheme = vcl::Make<TComboBox>(this, TabSheetLupex, "CBClrScheme", {186, 4, 300, 138});
  // The form paints the entries itself in CBClrSchemeDrawItem. An item height of 132 makes room
  // for a small plot, and three drop-down rows keep the open list on the screen.
  CBClrScheme->SetStyle(csOwnerDrawFixed);
  CBClrScheme->SetItemHeight(132);
  CBClrScheme->SetDropDownCount(3);
  CBClrScheme->OnChange = vcl::Handler(this, &TSettingsWindowForm::CBClrSchemeChange);
  CBClrScheme->OnDrawItem = vcl::Handler(this, &TSettingsWindowForm::CBClrSchemeDrawItem);
  BitBtnChangeClrs = vcl::Make<TBitBtn>(this, TabSheetLupex, "BitBtnChangeClrs", {494, 4, 100, 26}, "Change");
  BitBtnChangeClrs->OnClick = vcl::Handler(this, &TSettingsWindowForm::BitBtnChangeClrsClick);
  BitBtnApplyClrs = vcl::Make<TBitBtn>(this, TabSheetLupex, "BitBtnApplyClrs", {494, 34, 100, 26}, "Apply");
  BitBtnSetDefClrs = vcl::Make<TBitBtn>(this, TabSheetLupex, "BitBtnSetDefClrs", {494, 64, 48, 26}, "D");
  BitBtnSetDefClrs->SetHint("Set default colors");
  BitBtnSetDefClrs->SetShowHint(true);
  BitBtnSetDefClrs->OnClick = vcl::Handler(this, &TSettingsWindowForm::BitBtnSetDefClrsClick);
  BitBtnSetPrnClrs = vcl::Make<TBitBtn>(this, TabSheetLupex, "BitBtnSetPrnClrs", {546, 64, 48, 26}, "P");
  BitBtnSetPrnClrs->SetHint("Set grayscale colors");
  BitBtnSetPrnClrs->SetShowHint(true);
  BitBtnSetPrnClrs->OnClick = vcl::Handler(this, &TSettingsWindowForm::BitBtnSetPrnClrsClick);
}

// Creates the timer, synchronisation and multiple record pages. The four numbered source boxes are
// not made here; the constructor adds them below cbSyncSourceMaster.
void TSettingsWindowForm::BuildSyncTabs() {
  TabSheetTimer = Tab("TabSheetTimer", "Timer");
  CheckBoxUseTimer = vcl::Make<TCheckBox>(this, TabSheetTimer, "CheckBoxUseTimer", {8, 6, 120, 17}, "Use");
  LabelTimerSR = vcl::Make<TLabel>(this, TabSheetTimer, "LabelTimerSR", {140, 8}, "Sampling rate(Hz):");
  EditSR = vcl::Make<TEdit>(this, TabSheetTimer, "EditSR", {290, 4, 90, 21}, "1000");
  Bevel1 = vcl::Make<TBevel>(this, TabSheetTimer, "Bevel1", {4, 32, 108, 84});
  Bevel1->SetShape(bsFrame);
  LabelTimerTimer = vcl::Make<TLabel>(this, TabSheetTimer, "LabelTimerTimer", {8, 40}, "Timer:");
  LabelTimerMode = vcl::Make<TLabel>(this, TabSheetTimer, "LabelTimerMode", {8, 66}, "Mode:");
  LabelTimerDevider = vcl::Make<TLabel>(this, TabSheetTimer, "LabelTimerDevider", {8, 94}, "Devider:");
  // Arrays of pointers to the members let the loop assign CBMode0 to CBMode2 and EditDev0 to
  // EditDev2. The columns are 90 pixels apart, at 120, 210 and 300.
  TComboBox** modes[3] = {&CBMode0, &CBMode1, &CBMode2};
  TEdit** dividers[3] = {&EditDev0, &EditDev1, &EditDev2};
  for (int t = 0; t < 3; ++t) {
    LabelTimerNumber[static_cast<std::size_t>(t)] =
        vcl::Make<TLabel>(this, TabSheetTimer, "LabelTimer" + Decimal(t), {120 + 90 * t, 40}, Decimal(t));
    *modes[t] = vcl::Make<TComboBox>(this, TabSheetTimer, "CBMode" + Decimal(t), {120 + 90 * t, 62, 80, 22});
    (*modes[t])->SetStyle(csDropDownList);
    // "off" is index 0, so the entry for number n is at index n + 1.
    for (const char* item : {"off", "0", "1", "2", "3", "4", "5"}) (*modes[t])->Items()->Add(item);
    *dividers[t] = vcl::Make<TEdit>(this, TabSheetTimer, "EditDev" + Decimal(t), {120 + 90 * t, 90, 80, 21}, "20");
  }
  ButtonApplyDevider = vcl::Make<TButton>(this, TabSheetTimer, "ButtonApplyDevider", {400, 90, 4, 4});
  // Makes the Enter key press this button, so typed dividers can be applied from the keyboard.
  ButtonApplyDevider->SetDefault(true);

  TabSheetSync = Tab("TabSheetSync", "Sync");
  gbSyncSource = vcl::Make<TGroupBox>(this, TabSheetSync, "gbSyncSource", {4, 2, 110, 140}, "Source");
  cbSyncSourceExternal = vcl::Make<TCheckBox>(this, gbSyncSource, "cbSyncSourceExternal", {8, 16, 96, 17}, "External");
  cbSyncSourceMaster = vcl::Make<TCheckBox>(this, gbSyncSource, "cbSyncSourceMaster", {8, 35, 96, 17}, "Master");
  GroupBoxInputSync = vcl::Make<TGroupBox>(this, TabSheetSync, "GroupBoxInputSync", {118, 2, 190, 140}, "Input sync");
  GroupBoxInputSync->SetHint("Input sync");
  RGISSync = vcl::Make<TRadioGroup>(this, GroupBoxInputSync, "RGISSync", {6, 14, 60, 60}, "State");
  RGISSync->Items()->Add("DC");
  RGISSync->Items()->Add("AC");
  LabelSyncGain = vcl::Make<TLabel>(this, GroupBoxInputSync, "LabelSyncGain", {72, 16}, "Gain");
  ComboBoxExtSyncGain = vcl::Make<TComboBox>(this, GroupBoxInputSync, "ComboBoxExtSyncGain", {72, 32, 110, 22});
  ComboBoxExtSyncGain->SetStyle(csDropDownList);
  ComboBoxExtSyncGain->Items()->Add("2");
  ComboBoxExtSyncGain->Items()->Add("5");
  LabelFilter = vcl::Make<TLabel>(this, GroupBoxInputSync, "LabelFilter", {72, 58}, "Фильтр");
  ComboBoxExCb1 = vcl::Make<TComboBox>(this, GroupBoxInputSync, "ComboBoxExCb1", {72, 74, 110, 22});
  ComboBoxExCb1->SetStyle(csDropDownList);
  SynchroInputLabel = vcl::Make<TLabel>(this, GroupBoxInputSync, "SynchroInputLabel", {6, 104}, "Input");
  SyncroInputBox = vcl::Make<TComboBox>(this, GroupBoxInputSync, "SyncroInputBox", {72, 100, 110, 22});
  SyncroInputBox->SetStyle(csDropDownList);
  // The order matters: SyncroInputBoxChange passes the index to the host and treats index 1, the
  // 50 ohm entry, as the one without a choice of coupling.
  SyncroInputBox->Items()->Add("1 Mom");
  SyncroInputBox->Items()->Add("50 Om");
  SyncroInputBox->SetVisible(false);
  SyncroInputBox->SetEnabled(false);
  SyncroInputBox->OnChange = vcl::Handler(this, &TSettingsWindowForm::SyncroInputBoxChange);
  RadioGroupFSW = vcl::Make<TRadioGroup>(this, TabSheetSync, "RadioGroupFSW", {312, 2, 96, 90}, "FSW");
  for (const char* item : {"OFF", "50 MHz", "6.25 MHz"}) RadioGroupFSW->Items()->Add(item);
  RadioGroupFSW->SetItemIndex(0);
  GroupBoxSyncParam = vcl::Make<TGroupBox>(this, TabSheetSync, "GroupBoxSyncParam", {412, 2, 190, 140}, "Parameters");
  LabelSyncLevel = vcl::Make<TLabel>(this, GroupBoxSyncParam, "LabelSyncLevel", {8, 22}, "Level:");
  LabelSyncPrehist = vcl::Make<TLabel>(this, GroupBoxSyncParam, "LabelSyncPrehist", {8, 48}, "Prehist:");
  LabelSyncDelay = vcl::Make<TLabel>(this, GroupBoxSyncParam, "LabelSyncDelay", {8, 74}, "Delay:");
  // Occupies the same place as LabelSyncDelay, so only one of the two labels should be visible at
  // a time.
  LabelHysteresis = vcl::Make<TLabel>(this, GroupBoxSyncParam, "LabelHysteresis", {8, 74}, "Гистерезис");
  LabelHysteresis->SetVisible(false);
  EditSyncLevel = vcl::Make<TEdit>(this, GroupBoxSyncParam, "EditSyncLevel", {90, 18, 60, 21}, "0");
  EditPrehist = vcl::Make<TEdit>(this, GroupBoxSyncParam, "EditPrehist", {90, 44, 60, 21}, "0");
  EditDelay = vcl::Make<TEdit>(this, GroupBoxSyncParam, "EditDelay", {90, 70, 60, 21}, "0");
  ButtonSetLevel = vcl::Make<TButton>(this, GroupBoxSyncParam, "ButtonSetLevel", {154, 18, 28, 21}, "...");
  ButtonSetPrehist = vcl::Make<TButton>(this, GroupBoxSyncParam, "ButtonSetPrehist", {154, 44, 28, 21}, "...");
  ButtonSetDelay = vcl::Make<TButton>(this, GroupBoxSyncParam, "ButtonSetDelay", {154, 70, 28, 21}, "...");

  TabSheetMultiRecord = Tab("TabSheetMultiRecord", "Multi record");
  // Tied to the page being shown, so the packet size is worked out again each time the user opens
  // the tab.
  TabSheetMultiRecord->OnShow = vcl::Handler(this, &TSettingsWindowForm::TabSheetMultiRecordEnter);
  CheckBoxUseMult = vcl::Make<TCheckBox>(this, TabSheetMultiRecord, "CheckBoxUseMult", {8, 8, 160, 17}, "Использовать");
  LabelPacketSize = vcl::Make<TLabel>(this, TabSheetMultiRecord, "LabelPacketSize", {8, 40}, "Packet size:");
  ComboBoxPacketSizeList = vcl::Make<TComboBox>(this, TabSheetMultiRecord, "ComboBoxPacketSizeList", {130, 36, 120, 22});
  ComboBoxPacketSizeList->SetStyle(csDropDownList);
  LabelPacketNumber = vcl::Make<TLabel>(this, TabSheetMultiRecord, "LabelPacketNumber", {8, 70}, "Packet number:");
  EditPacketNumber = vcl::Make<TEdit>(this, TabSheetMultiRecord, "EditPacketNumber", {130, 66, 90, 21});
  ButtonPacketNumber = vcl::Make<TButton>(this, TabSheetMultiRecord, "ButtonPacketNumber", {224, 66, 26, 21}, "...");
}

// Creates the gains, grid, interface and digital port pages. The grid page's five arrow groups
// come from one local helper that differs only in names, limits and starting values.
void TSettingsWindowForm::BuildOtherTabs() {
  Gains = Tab("Gains", "Gains");
  Gains->SetTabVisible(false);
  GroupBoxGains = vcl::Make<TGroupBox>(this, Gains, "GroupBoxGains", {8, 2, 588, 128}, "Channel: gain");
  ComboBoxGainsValue = vcl::Make<TComboBox>(this, GroupBoxGains, "ComboBoxGainsValue", {8, 18, 100, 22});
  LabelGains = vcl::Make<TLabel>(this, GroupBoxGains, "LabelGains", {8, 46}, "Gain");
  ListBoxGains = vcl::Make<TListBox>(this, GroupBoxGains, "ListBoxGains", {116, 18, 464, 100});
  ListBoxGains->SetMultiSelect(true);

  Grid = Tab("Grid", "Grid");
  // The group, arrows and label come in as references to the form's members and are assigned
  // inside. The label's text is a separate argument because some values are shown with a unit,
  // such as "50%".
  auto upDown = [this](TGroupBox*& group, TUpDown*& updown, TLabel*& label, const std::string& name,
                       const std::string& groupName, const std::string& caption, int left, int min, int max, int step,
                       int position, const std::string& text) {
    group = vcl::Make<TGroupBox>(this, Grid, groupName, {left, 4, 110, 56}, caption);
    label = vcl::Make<TLabel>(this, group, "Label" + name, {10, 26}, text);
    updown = vcl::Make<TUpDown>(this, group, "UpDown" + name, {76, 18, 17, 30});
    updown->SetMin(min);
    updown->SetMax(max);
    updown->SetIncrement(step);
    updown->SetPosition(position);
  };
  upDown(GroupBoxFont, UpDownFont, LabelFont, "Font", "GroupBoxFont", "Font", 8, 6, 12, 1, 10, "10");
  upDown(GroupBoxXCellsNum, UpDownXCells, LabelXCells, "XCells", "GroupBoxXCellsNum", "X cells", 126, 4, 10, 1, 8, "8");
  upDown(GroupBoxYCellsNum, UpDownYCells, LabelYCells, "YCells", "GroupBoxYCellsNum", "Y cells", 244, 4, 10, 1, 8, "8");
  upDown(GroupBoxFFT, UpDownDB, LabelDB, "DB", "GroupBoxFFT", "FFT limit", 362, -400, -40, 10, -100, "-120db");
  upDown(GroupBoxZoomPct, UpDownZoomPct, LabelZoomPct, "ZoomPct", "GroupBoxZoomPct", "View/Zoom", 480, 20, 70, 5, 50,
         "50%");

  InterfaceTab = Tab("InterfaceTab", "Interface");
  GroupLamp = vcl::Make<TGroupBox>(this, InterfaceTab, "GroupLamp", {8, 4, 230, 80}, "Get signal");
  ShowLampCheck = vcl::Make<TCheckBox>(this, GroupLamp, "ShowLampCheck", {8, 20, 200, 17}, "Show");
  ShowLampCheck->OnClick = vcl::Handler(this, &TSettingsWindowForm::ShowLampCheckClick);
  LampTimeEdit = vcl::Make<TEdit>(this, GroupLamp, "LampTimeEdit", {8, 46, 70, 21}, "200");
  // The interval can be edited only while the lamp is shown; ShowLampCheckClick switches the edit.
  LampTimeEdit->SetEnabled(false);
  // The key event comes before the text changes, so the key handler can save the old text and the
  // change handler can put it back.
  LampTimeEdit->OnKeyDown = vcl::Handler(this, &TSettingsWindowForm::LampTimeEditKeyDown);
  LampTimeEdit->OnChange = vcl::Handler(this, &TSettingsWindowForm::LampTimeEditChange);
  Label1 = vcl::Make<TLabel>(this, GroupLamp, "Label1", {86, 50}, "Time (ms)");
  LanguageBox = vcl::Make<TGroupBox>(this, InterfaceTab, "LanguageBox", {246, 4, 160, 80}, "Language");
  RadioEnglish = vcl::Make<TRadioButton>(this, LanguageBox, "RadioEnglish", {8, 20, 140, 17}, "English");
  RadioRussian = vcl::Make<TRadioButton>(this, LanguageBox, "RadioRussian", {8, 44, 140, 17}, "Русский");
  // Agrees with language 0, which the constructor sets at its end.
  RadioEnglish->SetChecked(true);

  TabSheetDigitalPort = Tab("TabSheetDigitalPort", "Digital Port");
  lblPortList = vcl::Make<TLabel>(this, TabSheetDigitalPort, "lblPortList", {8, 12}, "Port");
  cbPortList = vcl::Make<TComboBox>(this, TabSheetDigitalPort, "cbPortList", {60, 8, 140, 22});
  cbPortList->SetStyle(csDropDownList);
  edPortValue = vcl::Make<TEdit>(this, TabSheetDigitalPort, "edPortValue", {208, 8, 70, 21}, "255");
  edPortValue->SetAlignment(taRightJustify);
  edPortValue->SetMaxLength(5);
  btnReadPort = vcl::Make<TButton>(this, TabSheetDigitalPort, "btnReadPort", {286, 6, 80, 25}, "Read");
  btnReadPort->OnClick = vcl::Handler(this, &TSettingsWindowForm::btnReadPortClick);
  btnWritePort = vcl::Make<TButton>(this, TabSheetDigitalPort, "btnWritePort", {372, 6, 80, 25}, "Write");
  btnWritePort->OnClick = vcl::Handler(this, &TSettingsWindowForm::btnWritePortClick);
  lblDAC = vcl::Make<TLabel>(this, TabSheetDigitalPort, "lblDAC", {8, 48}, "DAC");
  cbDAC = vcl::Make<TComboBox>(this, TabSheetDigitalPort, "cbDAC", {60, 44, 60, 22});
  cbDAC->SetStyle(csDropDownList);
  // The index in this list is used directly as the converter's id in btnWriteDACClick, so the
  // order of the entries matters.
  cbDAC->Items()->Add("0");
  cbDAC->Items()->Add("1");
  cbDAC->SetItemIndex(0);
  edDACValue = vcl::Make<TEdit>(this, TabSheetDigitalPort, "edDACValue", {208, 44, 70, 21}, "5");
  edDACValue->SetAlignment(taRightJustify);
  lblDACVoltage = vcl::Make<TLabel>(this, TabSheetDigitalPort, "lblDACVoltage", {180, 48}, "V");
  btnWriteDAC = vcl::Make<TButton>(this, TabSheetDigitalPort, "btnWriteDAC", {286, 42, 80, 25}, "Write");
  btnWriteDAC->OnClick = vcl::Handler(this, &TSettingsWindowForm::btnWriteDACClick);
}

void TSettingsWindowForm::SetLanguage(int language) {
  // Anything outside 0 to 2 is ignored, because languageIndex is used without further checks as an
  // index into tables of three languages.
  if (language < 0 || language > 2) return;
  languageIndex = language;
  const std::size_t L = static_cast<std::size_t>(language);
  static const char* const kChannelWord[3] = {" Channel", " Канал", " Kanal"};
  for (std::size_t i = 0; i < infoChannelBoxes.size(); ++i)
    if (infoChannelBoxes[i] != nullptr) infoChannelBoxes[i]->SetCaption(Decimal(static_cast<long long>(i)) + kChannelWord[L]);
  static const char* const kParameters[2][5] = {{"Min", "Max", "Avg", "RMS", "Ueff"},
                                                {"Мин", "Макс", "Среднее", "СКО", "Uэфф"}};
  // These names exist in two languages, so German (2) shows the English ones.
  for (std::size_t i = 0; i < infoParameterBoxes.size(); ++i)
    if (infoParameterBoxes[i] != nullptr) infoParameterBoxes[i]->SetCaption(kParameters[L == 1 ? 1 : 0][i]);

  // Clearing the list loses the selection, so the chosen element is remembered and restored; with
  // none chosen, the first becomes selected.
  const int previous = ListBox1->ItemIndex();
  ListBox1->Items()->Clear();
  for (int e = 0; e < kColourElements; ++e)
    ListBox1->Items()->Add(e < 8 ? std::string(kElementNames[e][L]) : std::string(kChannelPrefix[L]) + " " + Decimal(e - 8));
  const int chosen = previous >= 0 && previous < kColourElements ? previous : 0;
  ListBox1->SetItemIndex(chosen);
  // Updated together with the list, so a following ListBox1Click compares against the right
  // element and does not take the rebuild for a new choice.
  selectedElement = chosen;
  ShowElementColour(chosen);

  static const char* const kAuto[3] = {"auto", "авто", "auto"};
  // Only entry 0 is translated; the channel numbers after it and the selection stay as they are.
  ReplaceComboItem(CBSnapMkr1, 0, kAuto[L]);
  ReplaceComboItem(CBSnapMkr2, 0, kAuto[L]);

  RebuildFilterList(language);

  // Below this point the texts come in Russian and English, and German uses the English ones.
  const bool ru = language == 1;
  const std::string snapMax = ru ? "Привязывать маркер к локальным максимумам" : "Snap the marker to the local maximum";
  const std::string snapMin = ru ? "Привязывать маркер к локальным минимумам" : "Snap the marker to the local minimum";
  const std::string width = ru ? "Движок, задающий ширину поиска локального экстремума"
                               : "This slider sets width of the window for searching local extremum";
  const std::string hide = ru ? "\"Спрятать\" маркер" : "Hide the marker";
  // The casts bring the buttons to their common base type, as the braced list needs elements of
  // one type.
  for (TControl* c : {static_cast<TControl*>(SpdBtnM1Snap2Max), static_cast<TControl*>(SpdBtnM2Snap2Max)}) c->SetHint(snapMax);
  for (TControl* c : {static_cast<TControl*>(SpdBtnM1Snap2Min), static_cast<TControl*>(SpdBtnM2Snap2Min)}) c->SetHint(snapMin);
  TrackBarM1SnapWd->SetHint(width);
  TrackBarM2SnapWd->SetHint(width);
  BitBtnM1Hide->SetHint(hide);
  BitBtnM2Hide->SetHint(hide);
  LabelPacketSize->SetCaption(ru ? "Размер пачки" : "Packet size");
  LabelPacketNumber->SetCaption(ru ? "Кол. пачек" : "Packet number");
  LabelSyncDelay->SetCaption(ru ? "Задержка" : "Delay");
  LabelFilter->SetCaption(ru ? "Фильтр" : "Filter");
  LabelSyncGain->SetCaption(ru ? "Коэф. усил" : "Gain");
  TabSheetMultiRecord->SetCaption(ru ? "Мультизапись" : "Multi record");
  CheckBoxUseMult->SetCaption(ru ? "Использовать" : "Use");

  // This hint depends on the chosen resistance and takes its language from host_.Language, not
  // from the argument. With nothing chosen the old hint stays.
  const int resist = RadioGroupInResistance->ItemIndex();
  const bool hostRu = host_.Language == 1;
  if (resist == 0)
    RadioGroupInResistance->SetHint(hostRu ? "Высокоомный вход 1 МОм" : "High Impendance Channel 1 MOm");
  else if (resist == 1)
    RadioGroupInResistance->SetHint(hostRu ? "Низкоомный вход 50 Ом" : "Low Impendance Channel 50 Om");
}

void TSettingsWindowForm::RebuildFilterList(int language) {
  // Each item carries the code the acquisition sends; the filter chosen stays chosen, and one that
  // the board no longer has leaves no choice.
  const int chosen = ComboBoxExCb1->ItemIndex();
  // The code is read before the list is cleared. Entry 0 and no selection both count as filter
  // off.
  const INT_PTR code = chosen > 0 ? reinterpret_cast<INT_PTR>(ComboBoxExCb1->Items()->Objects(chosen)) : kFilterOff;
  ComboBoxExCb1->Items()->Clear();
  // Off falls back to entry 0, while another code starts at -1 and stays there if the loop does
  // not find it, which leaves the box without a selection.
  int index = code == kFilterOff ? 0 : -1;
  for (const FilterItem& item :
       ExtSyncFilterItems(host_.DeviceInfo.hasExtSyncFilterLow != 0, host_.DeviceInfo.hasExtSyncFilterHigh != 0, language)) {
    // The count before adding is the index the item is about to get. A filter that moves from
    // entry 2 to entry 1 is thus selected at entry 1.
    if (item.code == code) index = ComboBoxExCb1->Items()->Count();
    // The code is stored as a number in the entry's object slot; it is not a pointer and must not
    // be followed or freed.
    ComboBoxExCb1->Items()->AddObject(item.text, reinterpret_cast<void*>(static_cast<INT_PTR>(item.code)));
  }
  ComboBoxExCb1->SetItemIndex(index);
}

void TSettingsWindowForm::RefreshChannelLists() {
  // The selections are read first because clearing the boxes below loses them.
  const int snap1 = CBSnapMkr1->ItemIndex();
  const int snap2 = CBSnapMkr2->ItemIndex();
  static const char* const kAuto[3] = {"auto", "авто", "auto"};
  for (TComboBox* box : {CBSnapMkr1, CBSnapMkr2}) {
    box->Items()->Clear();
    box->Items()->Add(kAuto[static_cast<std::size_t>(languageIndex)]);
  }
  int y = 0;
  for (std::uint32_t i = 0; i < kMaxChannels; ++i) {
    TCheckBox* box = infoChannelBoxes[i];
    // A channel appears when the device has it and it is selected. Without a ChannelSelection no
    // channel appears and the marker lists hold just "auto".
    const bool shown = i < host_.DeviceInfo.channelCount && host_.ChannelSelection != nullptr &&
                       host_.ChannelSelection->Selected(static_cast<int>(i));
    if (shown) {
      // Visible boxes are packed without gaps. With channels 0 and 2 selected and boxes 17 high,
      // they stand at 0 and 18, and the marker lists read auto, 0, 2; a list index is therefore
      // not a channel number.
      box->SetTop(y);
      box->SetVisible(true);
      box->SetChecked(true);
      CBSnapMkr1->Items()->Add(Decimal(i));
      CBSnapMkr2->Items()->Add(Decimal(i));
      y += infoChannelBoxes[0]->Height() + 1;
    } else {
      box->SetVisible(false);
      // Hidden boxes are unchecked as well, so code that looks at the check marks alone does not
      // pick up a channel that is out of sight.
      box->SetChecked(false);
    }
  }
  // The selection is restored by its place in the list; a place that no longer exists becomes
  // "auto".
  CBSnapMkr1->SetItemIndex(snap1 >= 0 && snap1 < CBSnapMkr1->Items()->Count() ? snap1 : 0);
  CBSnapMkr2->SetItemIndex(snap2 >= 0 && snap2 < CBSnapMkr2->Items()->Count() ? snap2 : 0);
}

int TSettingsWindowForm::CountCheckedInfoParameters() const {
  int n = 0;
  for (TCheckBox* box : infoParameterBoxes)
    if (box != nullptr && box->Checked()) ++n;
  return n;
}

// ----- colour schemes ---------------------------------------------------------------------------

void TSettingsWindowForm::RepaintSchemes() { CBClrScheme->Invalidate(); }

void TSettingsWindowForm::ListBox1Click(TObject*) {
  // No selection counts as element 0 and the index is kept within the table, so the lookups that
  // follow have a valid element.
  int index = ListBox1->ItemIndex();
  if (index < 0) index = 0;
  if (index > kColourElements - 1) index = kColourElements - 1;
  ListBox1->SetItemIndex(index);
  // The same element again needs no work; this also absorbs the second call when both list events
  // arrive for one selection.
  if (index == selectedElement) return;
  ShowElementColour(index);
  selectedElement = index;
  if (index > 7) {
    // The preview draws one trace, so choosing a channel element shows that channel: element 11
    // sets channel 3. View elements leave the trace as it was.
    previewChannel = index - 8;
    RepaintSchemes();
  }
}

void TSettingsWindowForm::CBClrSchemeChange(TObject*) {
  // The element stays the same while the scheme changes, so the swatch has to be drawn again from
  // the other table.
  const int e = ListBox1->ItemIndex();
  if (e >= 0 && e < kColourElements) ShowElementColour(e);
}

// Draws a small swatch of the colour onto the image of the "Change" button. It is called whenever
// the element, the scheme or the colour itself changes; an index out of range, including no
// selection, leaves the image unchanged.
void TSettingsWindowForm::ShowElementColour(int element) {
  const int s = CBClrScheme->ItemIndex();
  if (s < 0 || s >= kColourSchemes || element < 0 || element >= kColourElements) return;
  TBitmap* glyph = BitBtnChangeClrs->Glyph();
  glyph->SetSize(16, 14);
  // The button face colour is transparent, so the area outside the swatch blends into the button.
  glyph->SetTransparentColor(clBtnFace);
  glyph->SetTransparent(true);
  TCanvas* c = glyph->Canvas();
  c->Brush()->Color = clBtnFace;
  c->FillRect(RECT{0, 0, 17, 15});
  c->Brush()->Color = clBtnHighlight;
  // The light frame is drawn one pixel down and right of the dark one that follows, which together
  // look like an engraved edge.
  c->FrameRect(RECT{1, 1, 16, 14});
  c->Brush()->Color = clBtnShadow;
  c->FrameRect(RECT{0, 0, 15, 13});
  c->Brush()->Color = static_cast<TColor>(colourSchemes[static_cast<std::size_t>(s)][static_cast<std::size_t>(element)]);
  // Two overlapping rectangles, one taller and one wider, leave out the four corner pixels and so
  // give a slightly rounded patch.
  c->FillRect(RECT{4, 3, 11, 11});
  c->FillRect(RECT{3, 4, 12, 10});
  // The pixels were changed directly on the canvas, so the button is told to show the new image.
  BitBtnChangeClrs->GlyphChanged();
}

void TSettingsWindowForm::BitBtnChangeClrsClick(TObject*) {
  const int e = ListBox1->ItemIndex();
  const int s = CBClrScheme->ItemIndex();
  if (e < 0 || e >= kColourElements || s < 0 || s >= kColourSchemes) return;
  // A reference into the table: the assignment after the dialog changes the scheme itself.
  COLORREF& colour = colourSchemes[static_cast<std::size_t>(s)][static_cast<std::size_t>(e)];
  ColorDialog1->SetColor(static_cast<TColor>(colour));
  // A cancelled dialog leaves the table, the swatch and the previews as they were.
  if (!ColorDialog1->Execute()) return;
  // The dialog's colour may be a system colour constant; the table holds plain RGB values, which
  // the preview uses directly.
  colour = ColorToRGB(ColorDialog1->Color());
  ShowElementColour(e);
  RepaintSchemes();
}

void TSettingsWindowForm::CopyScheme(const ColourScheme& source, int scheme) {
  // A negative number means the scheme selected in the box. The box can give -1 as well, so the
  // range is checked after this step.
  if (scheme < 0) scheme = CBClrScheme->ItemIndex();
  if (scheme < 0 || scheme >= kColourSchemes) return;
  colourSchemes[static_cast<std::size_t>(scheme)] = source;
}

void TSettingsWindowForm::BitBtnSetDefClrsClick(TObject*) {
  // Overwrites the selected scheme, with -1 standing for the current one; the other schemes keep
  // their colours.
  CopyScheme(DefaultColours, -1);
  RepaintSchemes();
}

void TSettingsWindowForm::BitBtnSetPrnClrsClick(TObject*) {
  CopyScheme(PrintColours, -1);
  RepaintSchemes();
}

// Paints one entry of the scheme box: a strip with the number at the left and a plot in the
// scheme's colours on the rest.
void TSettingsWindowForm::CBClrSchemeDrawItem(TWinControl*, int Index, RECT Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= kColourSchemes) return;
  TCanvas* c = CBClrScheme->Canvas();
  const std::string number = Decimal(Index);
  const int w = c->TextWidth(number);
  RECT left = Rect;
  // The strip is one and a half times as wide as the number, which starts a quarter of its width
  // in, so both sides have the same margin. A number 8 pixels wide gives a strip of 12 with the
  // text at 2.
  left.right = Rect.left + w * 3 / 2;
  c->Brush()->Color = State.Contains(odSelected) ? clHighlight : clGray;
  c->FillRect(left);
  c->Font()->SetColor(clLime);
  // A clear brush keeps the text from painting a box behind the number; it is set back to solid so
  // that later fills work.
  c->Brush()->Style = bsClear;
  c->TextOut(Rect.left + w / 4, Rect.top + (Rect.bottom - Rect.top) / 5, number);
  c->Brush()->Style = bsSolid;
  RECT rest = Rect;
  rest.left = left.right;
  // The preview draws through the raw device context into the part of the entry to the right of
  // the strip.
  DrawSchemePreview(c->Handle(), rest, Index);
}

void TSettingsWindowForm::DrawSchemePreview(HDC dc, const RECT& rect, int scheme) {
  // Reached while painting, so a missing display object or a wrong index simply leaves the area
  // unpainted.
  if (previewView == nullptr || scheme < 0 || scheme >= kColourSchemes) return;
  const ColourScheme& colours = colourSchemes[static_cast<std::size_t>(scheme)];
  // previewAppearance is shared by all entries, so the four colours are set again before each
  // drawing; otherwise an entry would show the colours of the one painted before it. The order
  // differs from the table: element 0 is the plot area and element 1 the surrounding area.
  previewAppearance.backgroundColour = colours[1];
  previewAppearance.plotColour = colours[0];
  previewAppearance.gridColour = colours[3];
  previewAppearance.textColour = colours[2];
  previewView->SetAppearance(&previewAppearance);
  LupexPointerCursor cursor{3, colours[4], 0, 0, 0};
  previewView->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  // The x range covers the 32 points, 0 to 31. The sine reaches 1, so limits of 1.1 leave a little
  // room above and below.
  const float ranges[6] = {0.0f, 31.0f, -1.1f, 1.1f, -1.1f, 1.1f};
  // EndDraw belongs to a BeginDraw that succeeded, so a failure returns without it.
  if (!previewView->BeginDraw(dc, &rect, ranges, 32, nullptr, 0)) return;
  // The channel colours follow the eight view elements: previewChannel 3 reads entry 11.
  const COLORREF trace = colours[8 + static_cast<std::size_t>(previewChannel)];
  // Elements 5, 6 and 7 supply the marker colours, so a change to one of them shows in the
  // preview. The array goes to the call without a count and has an all-zero entry at its end.
  const LupexMarker markers[6] = {{7, colours[5], 0x8000000, 4, 0},  {4, colours[5], 0x8000000, 4, 0},
                                  {7, colours[6], 0x8000000, 20, 0}, {4, colours[6], 0x8000000, 20, 0},
                                  {3, colours[7], 0x8000000, 2, 0},  {0, 0, 0, 0, 0}};
  previewView->DrawDataFloat(PreviewSine, 32, 1, 0, &trace, nullptr, markers, 0);
  previewView->EndDraw();
}

// ----- markers, lamp ----------------------------------------------------------------------------

void TSettingsWindowForm::PMMarker1TypePopup(TObject*) { ShowMarkerTypes(PMMarker1Items, marker1Type, languageIndex); }

// The menu is brought up to date from the stored type and the current language just before it
// appears, as for the first marker.
void TSettingsWindowForm::PMMarker2TypePopup(TObject*) { ShowMarkerTypes(PMMarker2Items, marker2Type, languageIndex); }

void TSettingsWindowForm::PMMarkerTypeItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  item->SetChecked(true);
  const int tag = static_cast<int>(item->Tag());
  // The tag says both which marker and which type: 2 sets marker 1 to horizontal line, and 9 sets
  // marker 2 to the same type, 9 - 7 = 2. Other tags change nothing.
  if (tag >= 0 && tag <= 6) marker1Type = tag;
  if (tag >= 7 && tag <= 13) marker2Type = tag - 7;
}

// Keeps the two snap boxes equal and enables or disables the snap controls of both markers
// together. A sender other than the second box is treated as the first.
void TSettingsWindowForm::OnClickSnapToChannel(TObject* Sender) {
  TCheckBox* clicked = Sender == CheckBoxSnapToChannel2 ? CheckBoxSnapToChannel2 : CheckBoxSnapToChannel1;
  TCheckBox* other = clicked == CheckBoxSnapToChannel1 ? CheckBoxSnapToChannel2 : CheckBoxSnapToChannel1;
  const bool on = clicked->Checked();
  if (other->Checked() != on) {
    // The handler is taken off while the other box is set, since that change would call this
    // method again; the saved copy then goes back in place.
    const TNotifyEvent handler = other->OnClick;
    other->OnClick = nullptr;
    other->SetChecked(on);
    other->OnClick = handler;
  }
  for (TControl* c : std::initializer_list<TControl*>{SpdBtnM1Snap2Max, SpdBtnM1Snap2Min, TrackBarM1SnapWd, CBSnapMkr1,
                                                      SpdBtnM2Snap2Max, SpdBtnM2Snap2Min, TrackBarM2SnapWd, CBSnapMkr2})
    c->SetEnabled(on);
}

void TSettingsWindowForm::ShowLampCheckClick(TObject*) {
  host_.ShowLamp = ShowLampCheck->Checked() ? 1 : 0;
  // The edit and the lamp both follow the stored flag, so the interval can be changed only while
  // the lamp is on. The lamp may not exist, hence the null test.
  LampTimeEdit->SetEnabled(host_.ShowLamp != 0);
  if (host_.LampReady != nullptr) host_.LampReady->SetVisible(host_.ShowLamp != 0);
}

void TSettingsWindowForm::LampTimeEditKeyDown(TObject*, WORD& Key, TShiftState) {
  // 48 to 57 are the codes of the digit keys 0 to 9. Backspace and Delete are let through so that
  // digits can be removed.
  if ((Key >= 48 && Key <= 57) || Key == VK_BACK || Key == VK_DELETE) {
    lampKeyAccepted = true;
  } else {
    // At this moment the edit still holds the text from before the key, which LampTimeEditChange
    // uses to undo the change.
    lampTextBackup = LampTimeEdit->Text();
    lampKeyAccepted = false;
  }
}

void TSettingsWindowForm::LampTimeEditChange(TObject*) {
  if (!lampKeyAccepted) {
    const TNotifyEvent handler = LampTimeEdit->OnChange;
    // Without this, putting the old text back would raise the same event again from inside its own
    // handler.
    LampTimeEdit->OnChange = nullptr;
    LampTimeEdit->SetText(lampTextBackup);
    LampTimeEdit->OnChange = handler;
    // The refused key has been dealt with; a later change, for instance one made by code, must be
    // read normally.
    lampKeyAccepted = true;
    return;
  }
  long long value = 0;
  const std::string text = LampTimeEdit->Text();
  // The value is read as long long so that an oversized number can be seen and refused: 3000000000
  // parses but exceeds the limit and keeps the previous interval. Empty or unreadable text keeps
  // it too.
  if (!text.empty() && ParseInt(text, value) && value >= 0 && value <= 0x7FFFFFFF)
    host_.LampInterval = static_cast<int>(value);
}

// ----- automatic saving -------------------------------------------------------------------------

void TSettingsWindowForm::Edit1Change(TObject*) {
  if (!Edit1->Text().empty()) {
    CheckBox6->SetEnabled(true);
  } else {
    // An empty name also unchecks the box, so automatic saving does not stay on without a place to
    // write to.
    CheckBox6->SetChecked(false);
    CheckBox6->SetEnabled(false);
  }
}

void TSettingsWindowForm::Button4Click(TObject*) {
  // Cancelling the dialog withdraws the earlier choice as well: the name is cleared and automatic
  // saving is switched off.
  if (!SaveDialog1->Execute()) {
    Edit1->SetText("");
    fileChosen = 0;
    CheckBox6->SetChecked(false);
    CheckBox6->SetEnabled(false);
    return;
  }
  fileChosen = 1;
  Edit1->SetText(SaveDialog1->FileName());
  autoSaveBaseName = SaveDialog1->FileName();
  // A new target starts the numbering again from 0.
  autoSaveCounter = 0;
  if (autoSaveHandle != INVALID_HANDLE_VALUE) CloseHandle(autoSaveHandle);
  // In one-file mode OpenNextAutoSaveFile creates a file only while the handle is invalid, so the
  // old one must be dropped for the new name to take effect.
  autoSaveHandle = INVALID_HANDLE_VALUE;
  CheckBox6->SetEnabled(true);
}

void TSettingsWindowForm::CheckBox6Click(TObject*) {
  if (host_.UpdateSaveOptions) host_.UpdateSaveOptions(CheckBox6->Checked());
}

void TSettingsWindowForm::CheckBox7Click(TObject*) {
  // The host gets the state of CheckBox6 here as well, not that of the box that was clicked.
  if (host_.UpdateSaveOptions) host_.UpdateSaveOptions(CheckBox6->Checked());
}

// Copies the state of automatic saving for the code that writes the data. The handle is copied,
// not duplicated: the form and the receiver then hold the same one, and only one of them may close
// it.
void TSettingsWindowForm::GetSaveTarget(SaveDataAsReadyStruct& out) const {
  out.handle = autoSaveHandle;
  out.toOneFile = toOneFile;
  out.fileChosen = fileChosen;
  out.counter = autoSaveCounter;
  out.baseName = autoSaveBaseName;
  out.failure = autoSaveFailure;
}

void TSettingsWindowForm::CreateSaveFile(const std::string& path) {
  // The form keeps one file at a time, so a file it still owns is closed before the next is
  // created. Whoever closes the handle elsewhere must first have called ResetSaveHandle, or it
  // would be closed twice.
  if (autoSaveHandle != INVALID_HANDLE_VALUE) CloseHandle(autoSaveHandle);
  // The open never waits: a named pipe or a socket in the file's place is a
  // file that cannot be created.
  autoSaveHandle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_WAIT, nullptr);
  // Keeps the first failure: if creating the folder already failed, that message says more than
  // the failed open it leads to.
  if (autoSaveHandle == INVALID_HANDLE_VALUE && autoSaveFailure.empty()) {
    // Read straight after the failed call, since later system calls can overwrite the error code.
    const DWORD error = GetLastError();
    std::string reason;
    // This case gets its own wording; otherwise the system's text is used, and the bare number
    // when there is none.
    if (error == ERROR_BAD_PIPE) {
      reason = "it is a named pipe or a socket";
    } else if (!win32::SystemErrorText(error, reason)) {
      reason = "error " + std::to_string(error);
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    autoSaveFailure = "cannot create the file " + path + ": " + reason;
  }
}

// Prepares the file for the next block of data and reports it through out. With toOneFile at 0 it
// creates a new numbered file on each call; otherwise it creates the named file once and keeps it
// open.
void TSettingsWindowForm::OpenNextAutoSaveFile(SaveDataAsReadyStruct& out) {
  autoSaveBaseName.clear();
  PathParts parts = SplitPath(Edit1->Text());
  // An incomplete path is replaced by a default name made from the data folder and today's date.
  // The parts are then read again from the edit, so the folder used below matches what the user
  // sees.
  if (!parts.Complete()) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    Edit1->SetText(DefaultAutoSaveName(host_.DataFolder, now.wYear, now.wMonth, now.wDay));
    parts = SplitPath(Edit1->Text());
  }
  const std::string folder = parts.drive + parts.folder;
  if (toOneFile == 0) {
    // Cleared before the folders are created, so a message found afterwards belongs to this
    // attempt, whether a folder or the file failed.
    autoSaveFailure.clear();
    CreateFolderLevels(folder, &autoSaveFailure);
    // Only the folder of the typed path is used; the name comes from the counter. The edit then
    // shows the new path, and the next call takes the same folder from it.
    const std::string name = NumberedDataName(autoSaveCounter);
    autoSaveBaseName = folder + name;
    Edit1->SetText(autoSaveBaseName + ".dat");
    // Counts up before the result of the creation is known, so a failed attempt uses up its
    // number. The counter reported through out is already the next one.
    ++autoSaveCounter;
    CreateSaveFile(autoSaveBaseName + ".dat");
    GetSaveTarget(out);
    return;
  }
  // While the file is open, later calls leave out as it was, and the data goes on into the same
  // file.
  if (autoSaveHandle == INVALID_HANDLE_VALUE) {
    autoSaveFailure.clear();
    CreateFolderLevels(folder, &autoSaveFailure);
    autoSaveBaseName = folder + parts.name;
    CreateSaveFile(folder + parts.name + parts.extension);
    GetSaveTarget(out);
  }
}

// Forgets the handle without closing it. This is for after GetSaveTarget, when the receiver has
// taken over closing the file.
void TSettingsWindowForm::ResetSaveHandle() { autoSaveHandle = INVALID_HANDLE_VALUE; }

// ----- other own handlers -----------------------------------------------------------------------

void TSettingsWindowForm::SyncroInputBoxChange(TObject*) {
  const int index = SyncroInputBox->ItemIndex();
  // Stored before the calls below, so the gain list and the rate are worked out with the new input
  // resistance.
  host_.SyncInputResistance = index;
  if (host_.FillExtSyncGainList) host_.FillExtSyncGainList();
  // Coupling can be chosen at the first entry only; at the 50 ohm entry it is set to DC and
  // locked.
  RGISSync->SetEnabled(index == 0);
  if (index == 1) RGISSync->SetItemIndex(0);
  if (host_.TrackBarFreqChange) host_.TrackBarFreqChange();
}

void TSettingsWindowForm::InfoParameterClick(TObject*) {
  // The count is renewed before the repaints are requested, so painting code that reads it finds
  // the new number.
  checkedInfoParameterCount = CountCheckedInfoParameters();
  if (host_.RepaintMain) host_.RepaintMain();
  Invalidate();
}

void TSettingsWindowForm::CBExtStartClick(TObject*) {
  if (host_.TrackBarFreqChange) host_.TrackBarFreqChange();
}

void TSettingsWindowForm::TabSheetMultiRecordEnter(TObject*) {
  if (host_.PacketSizeChange) host_.PacketSizeChange();
}

void TSettingsWindowForm::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing only hides the window: the controls keep their values, and a file open for automatic
  // saving stays open until the form is destroyed.
  Hide();
  CanClose = false;
}

// ----- digital port and DAC ---------------------------------------------------------------------

void TSettingsWindowForm::ShowPortError(const std::string& heading, std::uint32_t code) {
  // The text is put together in UTF-16 and the message box takes UTF-8, hence the conversion both
  // ways. The language is the host's, not the one last given to SetLanguage.
  Application->MessageBox(win32::Utf16ToUtf8(ErrorBoxText(win32::Utf8ToUtf16(heading), code, host_.Language)), "Vandrel NX",
                          MB_ICONERROR);
}

namespace {
// The address of the port chosen in the list, or false.
bool ChosenPort(const DeviceInformation& info, int index, std::uint32_t& address) {
  // The index is -1 when nothing is chosen, and the sign is tested before the cast, which would
  // turn it into a huge number. The address is written only on success.
  if (index < 0 || static_cast<std::uint32_t>(index) >= info.portInfo.ports.Length()) return false;
  address = info.portInfo.ports[static_cast<std::uint32_t>(index)].address;
  return true;
}
}  // namespace

void TSettingsWindowForm::btnWritePortClick(TObject*) {
  // Without a device, or on one without a digital port, the click does nothing and the typed text
  // stays.
  if (host_.CurrentDevice == nullptr || !host_.DeviceInfo.hasDigitalPort) return;
  long long typed = 0;
  // Reading "12x" fails but can leave 12 behind, so the value is set back to 0 explicitly.
  if (!ParseInt(edPortValue->Text(), typed)) typed = 0;
  // Keeps the low 32 bits, so -1 becomes 4294967295. The edit is rewritten with the converted
  // number and so shows the value that goes to the port.
  const std::uint32_t value = static_cast<std::uint32_t>(typed);
  edPortValue->SetText(Decimal(value));
  QorInitPort port;
  // Operation 1 writes to the port; btnReadPortClick uses the same structure with 0 to read.
  port.operation = 1;
  if (!ChosenPort(host_.DeviceInfo, cbPortList->ItemIndex(), port.address)) return;
  port.value = value;
  if (const std::uint32_t code = host_.CurrentDevice->Init(&port, 1); code != 0) ShowPortError("Error writing port", code);
}

void TSettingsWindowForm::btnReadPortClick(TObject*) {
  if (host_.CurrentDevice == nullptr || !host_.DeviceInfo.hasDigitalPort) return;
  QorInitPort port;
  port.operation = 0;
  if (!ChosenPort(host_.DeviceInfo, cbPortList->ItemIndex(), port.address)) return;
  // The device returns the reading in this field. It starts at 0, so the edit shows 0 if the call
  // leaves it untouched.
  port.value = 0;
  const std::uint32_t code = host_.CurrentDevice->Init(&port, 1);
  if (code != 0) {
    edPortValue->SetText("0");
    ShowPortError("Error reading port", code);
  }
  edPortValue->SetText(Decimal(port.value));
}

void TSettingsWindowForm::btnWriteDACClick(TObject*) {
  if (host_.CurrentDevice == nullptr || !host_.DeviceInfo.hasDac) return;
  QorInitDAC dac;
  const int chosen = cbDAC->ItemIndex();
  // No selection falls back to converter 0; otherwise the list index is the id.
  dac.id = chosen >= 1 ? static_cast<std::uint32_t>(chosen) : 0;
  double value = 0.0;
  // The parser also accepts "inf" and "nan", which would be useless as a voltage, so they become 0
  // like unreadable text.
  if (!ParseReal(edDACValue->Text(), value) || !std::isfinite(value)) value = 0.0;
  const double range = host_.DeviceInfo.dacOutputRange;
  // Limits the value to the device's output range in both directions: with a range of 5, a typed
  // "7,5" is sent and shown as 5, and -7.5 as -5.
  if (value > range) value = range;
  if (value < -range) value = -range;
  edDACValue->SetText(RealText(value));
  // The full value is sent, while the edit shows six digits at most: 1.2345678 appears as 1.23457
  // in the user's notation.
  dac.value = value;
  if (const std::uint32_t code = host_.CurrentDevice->Init(&dac, 1); code != 0) ShowPortError("Error writing DAC", code);
}

}  // namespace vandrel
