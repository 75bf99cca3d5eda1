/*
 * Lets the user choose between no additional mode, analysis conditions and a synchronisation
 * trigger, and turns the controls into the session's settings. FormShow refills the lists from the
 * session's callbacks and reopens the panel of the checked mode. The choice of condition and unit
 * lives in the tags of the speed buttons, written through SetButtonTag and read back when storing.
 * Accepting merely sets the modal result; the settings are written in FormCloseQuery, which
 * refuses to close on a bad value. ReloadControls and SwitchOff take the same storing path from
 * code, with silent_ set so that no message appears.
 */
#include "apps/recorder/forms/AdditionalModeWindow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/forms/InterfaceTexts.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinLocale.h"

namespace strommel {

using languages::GetLanguageString;
using vcl::Handler;
using vcl::Make;

namespace {

constexpr int kTextCaption = 268;
constexpr int kTextBadValue = 286;
// Captions of the mode items by tag: analog, port and synchronisation menus.
constexpr int kAnalogModeTexts[3] = {288, 289, 290};
// Text 290 is the third entry of all three tables, so tag 2 reads the same in each menu.
constexpr int kPortModeTexts[3] = {291, 292, 290};
constexpr int kSynchroModeTexts[3] = {293, 294, 290};
// The units of the unit glyphs by tag: microvolts, millivolts, volts.
constexpr int kUnitTexts[3] = {458, 457, 456};

// 5 MiB, counted in bytes. FormShow divides it by the session's sample size to get the bar's
// maximum: 5242880 / 16 = 327680.
constexpr int kBufferBytes = 5242880;
// Counted in the units of the buffer bar, not in bytes.
constexpr int kMinBuffer = 20;

// The controls of one condition group: the mode button that opens the mode
// menu, the list of channels or lines with its label and, for a level on an
// analog channel, the value with its label and unit button.
struct ConditionGroup {
  // The double pointers address the window's own members: BuildConditionGroup creates a control
  // and stores it through them.
  TGroupBox** box;
  const char* boxName;
  TSpeedButton** mode;
  const char* modeName;
  TLabel** listLabel;
  const char* listLabelName;
  TComboBox** list;
  const char* listName;
  // The six fields from here on are set together or left null together. A null `value` marks a
  // group that has a list but no level, as for the digital lines.
  TLabel** valueLabel = nullptr;
  const char* valueLabelName = nullptr;
  TEdit** value = nullptr;
  const char* valueName = nullptr;
  TSpeedButton** unit = nullptr;
  const char* unitName = nullptr;
};

// Where a group stands in its parent, where its list and value start, and
// how wide its unit button is.
struct ConditionLayout {
  // The box is placed in the parent's coordinates, while fieldLeft counts from the left edge of
  // the box. unitWidth matters just for groups with a value.
  vcl::TBounds box;
  int fieldLeft;
  int unitWidth;
};

// Lays the controls out from the box's width. A box 150 wide with fieldLeft 74 and unitWidth 28
// has its right edge at 144: the list takes 74 to 144, the unit button starts at 116 and the edit
// is 40 wide, which leaves a gap of 2 before the button.
void BuildConditionGroup(TComponent* owner, TWinControl* parent, const ConditionGroup& g, const ConditionLayout& at,
                         const TNotifyEvent& modeClick, const TNotifyEvent& unitClick) {
  const int right = at.box.Width - 6;
  *g.box = Make<TGroupBox>(owner, parent, g.boxName, at.box);
  *g.mode = Make<TSpeedButton>(owner, *g.box, g.modeName, {6, 18, right - 6, 24});
  (*g.mode)->OnClick = modeClick;
  *g.listLabel = Make<TLabel>(owner, *g.box, g.listLabelName, {6, 50});
  *g.list = Make<TComboBox>(owner, *g.box, g.listName, {at.fieldLeft, 46, right - at.fieldLeft, 22});
  (*g.list)->SetStyle(csDropDownList);
  // Port groups end here; their value, label and unit pointers are null and must not be written
  // through.
  if (g.value == nullptr) return;
  const int unitLeft = right - at.unitWidth;
  *g.valueLabel = Make<TLabel>(owner, *g.box, g.valueLabelName, {6, 76});
  *g.value = Make<TEdit>(owner, *g.box, g.valueName, {at.fieldLeft, 72, unitLeft - 2 - at.fieldLeft, 22});
  *g.unit = Make<TSpeedButton>(owner, *g.box, g.unitName, {unitLeft, 72, at.unitWidth, 22});
  (*g.unit)->OnClick = unitClick;
}

// Captions and hints by control name.
const InterfaceText kWindowTexts[] = {
    {"ModeBox", 269, 270},
    {"OffButton", 271, 272},
    {"AnalyzeButton", 273, 274},
    {"SynchroButton", 275, 276},
    {"AcceptButton", 277, 278},
    {"AnalogStartChannel", 279, kNoText},
    {"AnalogWriteChannel", 279, kNoText},
    {"AnalogStopChannel", 279, kNoText},
    {"SynchroChannel", 279, kNoText},
    {"StartValue", 280, kNoText},
    {"WriteValue", 280, kNoText},
    {"StopValue", 280, kNoText},
    {"SynchroValue", 280, kNoText},
    {"AnalogRadio", 281, kNoText},
    {"AnalogDataBox", 281, kNoText},
    {"SynchroAnalogRadio", 281, kNoText},
    {"SynchroAnalogBox", 281, kNoText},
    {"PortRadio", 282, kNoText},
    {"PortDataBox", 282, kNoText},
    {"SynchroPortRadio", 282, kNoText},
    {"SynchroPortBox", 282, kNoText},
    {"AnalogStartBox", 283, kNoText},
    {"PortStartBox", 283, kNoText},
    {"AnalogStopBox", 284, kNoText},
    {"PortStopBox", 284, kNoText},
    {"AnalogWriteBox", 285, kNoText},
    {"PortWriteBox", 285, kNoText},
    {"PortStartChannel", 287, kNoText},
    {"PortWriteChannel", 287, kNoText},
    {"PortStopChannel", 287, kNoText},
    {"PortSynchroBit", 287, kNoText},
    {"N4", 288, kNoText},
    {"N5", 289, kNoText},
    {"N6", 290, kNoText},
    {"N11", 291, kNoText},
    {"N01", 292, kNoText},
    {"N7", 290, kNoText},
    {"N8", 293, kNoText},
    {"N9", 294, kNoText},
    {"N10", 290, kNoText},
    {"MenuItem1", 293, kNoText},
    {"MenuItem2", 294, kNoText},
    {"MenuItem3", 290, kNoText},
    {"N3", 295, kNoText},
    {"N2", 296, kNoText},
    {"N1", 297, kNoText},
    {"AnalogSynchroBox", 298, kNoText},
    {"PortSynchroBox", 298, kNoText},
    {"SynchroSizeBox", 299, kNoText},
    {"SynchroBufferSize", 300, kNoText},
    {"SynchroPrehistoryLevel", 301, kNoText},
    {"StopAfterTrigged", 380, 381},
};

// An integer text, or nothing.
std::optional<int> IntegerOf(const std::string& text) {
  // Returns nothing instead of a default, so that each caller decides: Store reports a fault for
  // the sizes, while ControlsConfig falls back to 0.
  int value = 0;
  if (!win32::TryStrToInt(text, value)) return std::nullopt;
  return value;
}

std::string NumberText(double value) { return languages::GeneralNumberText(value, 15); }

// A radio button lying on its group box's caption, hiding it.
TRadioButton* OverCaption(TRadioButton* radio) {
  // The face colour paints over the caption beneath. The radio button and the group box are
  // siblings on the panel, so the button has to be brought to the front to cover it.
  radio->SetColor(static_cast<TColor>(ColorToRGB(clBtnFace)));
  radio->BringToFront();
  return radio;
}

// Unlike std::clamp, a value out of range is replaced and not moved to the nearest bound: with the
// range 0 to 2, the value 7 becomes 2 or 0 depending on `replacement`.
int Clamp(int value, int low, int high, int replacement) { return value < low || value > high ? replacement : value; }

}  // namespace

T_AdditionalModeWindow::T_AdditionalModeWindow(TComponent* AOwner, AdditionalModeSession session)
    : TForm(AOwner), session_(std::move(session)) {
  SetName("AdditionalModeWindow");
  SetBorderStyle(bsToolWindow);
  SetShowHint(true);
  Font()->SetSize(8);
  // Menus, image lists and controls must all exist before SetButtonTag runs below, since it looks
  // up the button's menu and copies a glyph from a list.
  BuildMenus();
  BuildGlyphs();
  BuildControls();
  OnShow = Handler(this, &T_AdditionalModeWindow::FormShow);
  OnCloseQuery = Handler(this, &T_AdditionalModeWindow::FormCloseQuery);

  // The OnChange handlers are attached by now, so these two positions also fill the edits: a
  // buffer of 1000 and, at 50 percent, a prehistory of 500.
  BufferBar->SetPosition(1000);
  PrehistoryBar->SetPosition(50);
  for (TPanel* panel : {Panel1, Panel2}) {
    panel->SetLeft(115);
    panel->SetTop(0);
    panel->SetVisible(false);
  }
  SetClientWidth(Panel1->Left() + Panel1->Width() + 10);
  SetHeight(333);
  // The boxes start disabled to match OffButton, which starts checked. OpenPanel enables the side
  // in use.
  for (TWinControl* group : {static_cast<TWinControl*>(AnalogDataBox), static_cast<TWinControl*>(PortDataBox),
                             static_cast<TWinControl*>(SynchroAnalogBox), static_cast<TWinControl*>(SynchroPortBox)}) {
    group->SetEnabled(false);
  }
  for (TEdit* edit : {StartValueEdit, WriteValueEdit, StopValueEdit, SynchroValueEdit}) edit->SetText("0");
  for (TSpeedButton* button : {AnalogStartModeButton, AnalogWriteModeButton, AnalogStopModeButton,
                               PortStartModeButton, PortWriteModeButton, PortStopModeButton,
                               AnalogSynchroModeButton, PortSynchroModeButton, StartValueUnit, WriteValueUnit,
                               StopValueUnit, SynchroValueUnit}) {
    // Tag 2 means "not used" on a mode button and volts on a unit button, so a fresh window has no
    // active condition.
    SetButtonTag(button, 2);
  }
  HistoryBox->SetCaption("");
  PrehistoryLevel->SetCaption("");
  for (TTrackBar* bar : {BufferBar, PrehistoryBar}) {
    bar->SetSelStart(0);
    bar->SetSelEnd(0);
  }
  // Comes last because it looks controls up by name and sets the tag of every mode and unit button
  // again.
  Localize();
}

// ------------------------------------------------------------------ building

void T_AdditionalModeWindow::BuildMenus() {
  struct Item {
    TMenuItem** item;
    const char* name;
    int tag;
  };
  // The item's tag is the value the button will take, since PopupItemClick copies it over. A new
  // menu entry therefore needs a tag that has a glyph and a caption at the same index.
  const auto make = [this](const char* name, std::initializer_list<Item> items) {
    auto* menu = new TPopupMenu(this);
    menu->SetName(name);
    for (const Item& i : items) {
      *i.item = new TMenuItem(this);
      (*i.item)->SetName(i.name);
      (*i.item)->SetTag(i.tag);
      (*i.item)->OnClick = Handler(this, &T_AdditionalModeWindow::PopupItemClick);
      menu->Items()->Add(*i.item);
    }
    return menu;
  };
  AnalogPopup = make("AnalogPopup", {{&N4, "N4", 0}, {&N5, "N5", 1}, {&N6, "N6", 2}});
  PortPopup = make("PortPopup", {{&N11, "N11", 0}, {&N01, "N01", 1}, {&N7, "N7", 2}});
  SynchroAnalogPopup = make("SynchroAnalogPopup", {{&N8, "N8", 0}, {&N9, "N9", 1}, {&N10, "N10", 2}});
  SynchroPortPopup =
      make("SynchroPortPopup", {{&MenuItem1, "MenuItem1", 0}, {&MenuItem2, "MenuItem2", 1}, {&MenuItem3, "MenuItem3", 2}});
  // The settings count units the other way round, as 2 minus the tag: volts have tag 2 here and
  // are stored as 0, microvolts have tag 0 and are stored as 2.
  VoltageUnitPopup = make("VoltageUnitPopup", {{&N1, "N1", 0}, {&N2, "N2", 1}, {&N3, "N3", 2}});
}

// Mode glyphs (above or rising, below or falling, not used) and unit glyphs
// (microvolts, millivolts, volts).
void T_AdditionalModeWindow::BuildGlyphs() {
  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  ImageList2 = new TImageList(this);
  ImageList2->SetName("ImageList2");
  // Must equal the width of the bitmaps made in DrawUnitGlyphs.
  ImageList2->SetWidth(26);
  // Pixels of this colour become transparent when the bitmap is added with AddMasked, so no glyph
  // may use it for its drawing.
  const TColor mask = clFuchsia;
  // A glyph `width` wide, filled with the mask colour; its canvas.
  const auto blank = [mask](TBitmap& bitmap, int width) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, 16);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->Color = mask;
    c->FillRect(RECT{0, 0, width, 16});
    return c;
  };
  // The images are added in tag order because SetButtonTag uses the tag as the index into the
  // list.
  for (int tag = 0; tag < 3; ++tag) {
    TBitmap bitmap;
    TCanvas* c = blank(bitmap, 16);
    c->Brush()->Color = tag == 2 ? clGray : (tag == 0 ? clGreen : clRed);
    c->Pen()->Color = c->Brush()->Color;
    // Tag 2 is a grey cross; tags 0 and 1 are a green triangle pointing up and a red one pointing
    // down.
    if (tag == 2) {
      c->Pen()->Width = 2;
      c->MoveTo(3, 3);
      c->LineTo(13, 13);
      c->MoveTo(13, 3);
      c->LineTo(3, 13);
    } else {
      const POINT up[3] = {{8, 2}, {14, 13}, {2, 13}};
      const POINT down[3] = {{2, 3}, {14, 3}, {8, 14}};
      c->Polygon(tag == 0 ? up : down, 3);
    }
    ImageList1->AddMasked(&bitmap, mask);
  }
  DrawUnitGlyphs();
}

// The unit glyphs read the units in the current language.
void T_AdditionalModeWindow::DrawUnitGlyphs() {
  const TColor mask = clFuchsia;
  // The method runs from BuildGlyphs and again from each Localize. Without the clearing, new
  // glyphs would go to indices 3 to 5 and the buttons would keep the units of the former language.
  ImageList2->Clear();
  for (const int text : kUnitTexts) {
    const std::string unit = GetLanguageString(text);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(26, 16);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->Color = mask;
    c->FillRect(RECT{0, 0, 26, 16});
    // A clear brush draws the letters without a filled background, leaving the mask colour around
    // them.
    c->Brush()->Style = bsClear;
    c->Font()->SetColor(clNavy);
    c->Font()->SetSize(8);
    // Centres the text: a unit 14 pixels wide starts at (26 - 14) / 2 = 6.
    c->TextOut((26 - c->TextWidth(unit)) / 2, (16 - c->TextHeight(unit)) / 2, unit);
    ImageList2->AddMasked(&bitmap, mask);
  }
}

void T_AdditionalModeWindow::BuildControls() {
  ModeBox = Make<TGroupBox>(this, this, "ModeBox", {1, 2, 113, 92});
  OffButton = Make<TRadioButton>(this, ModeBox, "OffButton", {2, 18, 111, 20});
  AnalyzeButton = Make<TRadioButton>(this, ModeBox, "AnalyzeButton", {2, 42, 111, 20});
  SynchroButton = Make<TRadioButton>(this, ModeBox, "SynchroButton", {2, 66, 111, 20});
  // Checked before OnClick is attached, because OffButtonClick touches the panels and group boxes,
  // which are built at the end of this method. AnalogRadio and SynchroAnalogRadio are checked
  // before their handlers are attached for the same reason.
  OffButton->SetChecked(true);
  OffButton->OnClick = Handler(this, &T_AdditionalModeWindow::OffButtonClick);
  AnalyzeButton->OnClick = Handler(this, &T_AdditionalModeWindow::AnalyzeButtonClick);
  SynchroButton->OnClick = Handler(this, &T_AdditionalModeWindow::SynchroButtonClick);
  AcceptButton = Make<TButton>(this, this, "AcceptButton", {2, 102, 110, 27});
  AcceptButton->OnClick = Handler(this, &T_AdditionalModeWindow::AcceptButtonClick);
  StatusBar1 = Make<TStatusBar>(this, this, "StatusBar1", {0, 0});
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetSimplePanel(true);
  // With AutoHint the bar shows the hint of the control under the mouse; the hint texts come from
  // kWindowTexts.
  StatusBar1->SetAutoHint(true);
  BuildAnalysisPanel();
  BuildSynchroPanel();
}

void T_AdditionalModeWindow::BuildAnalysisPanel() {
  Panel1 = Make<TPanel>(this, this, "Panel1", {115, 0, 480, 270});
  Panel1->SetBevelOuter(bvNone);
  AnalogDataBox = Make<TGroupBox>(this, Panel1, "AnalogDataBox", {4, 2, 472, 146});
  AnalogRadio = OverCaption(Make<TRadioButton>(this, Panel1, "AnalogRadio", {4, 2, 200, 18}));
  AnalogRadio->SetChecked(true);
  AnalogRadio->OnClick = Handler(this, &T_AdditionalModeWindow::AnalogRadioClick);
  // All the groups share these two handlers, which tell the buttons apart by Sender.
  const TNotifyEvent modeClick = Handler(this, &T_AdditionalModeWindow::ModeButtonClick);
  const TNotifyEvent unitClick = Handler(this, &T_AdditionalModeWindow::UnitButtonClick);
  const ConditionGroup analog[3] = {
      {&AnalogStartBox, "AnalogStartBox", &AnalogStartModeButton, "AnalogStartModeButton", &AnalogStartChannel,
       "AnalogStartChannel", &StartChannelBox, "StartChannelBox", &StartValue, "StartValue", &StartValueEdit,
       "StartValueEdit", &StartValueUnit, "StartValueUnit"},
      {&AnalogWriteBox, "AnalogWriteBox", &AnalogWriteModeButton, "AnalogWriteModeButton", &AnalogWriteChannel,
       "AnalogWriteChannel", &WriteChannelBox, "WriteChannelBox", &WriteValue, "WriteValue", &WriteValueEdit,
       "WriteValueEdit", &WriteValueUnit, "WriteValueUnit"},
      {&AnalogStopBox, "AnalogStopBox", &AnalogStopModeButton, "AnalogStopModeButton", &AnalogStopChannel,
       "AnalogStopChannel", &StopChannelBox, "StopChannelBox", &StopValue, "StopValue", &StopValueEdit,
       "StopValueEdit", &StopValueUnit, "StopValueUnit"},
  };
  // The groups stand at 6, 161 and 316, and the last one ends at 466, inside the box of 472.
  for (int i = 0; i < 3; ++i)
    BuildConditionGroup(this, AnalogDataBox, analog[i], {{6 + i * 155, 24, 150, 100}, 74, 28}, modeClick, unitClick);
  PortDataBox = Make<TGroupBox>(this, Panel1, "PortDataBox", {4, 154, 472, 82});
  PortRadio = OverCaption(Make<TRadioButton>(this, Panel1, "PortRadio", {4, 154, 200, 18}));
  PortRadio->OnClick = Handler(this, &T_AdditionalModeWindow::PortRadioClick);
  const ConditionGroup port[3] = {
      {&PortStartBox, "PortStartBox", &PortStartModeButton, "PortStartModeButton", &PortStartChannel,
       "PortStartChannel", &PortStartChannelBox, "PortStartChannelBox"},
      {&PortWriteBox, "PortWriteBox", &PortWriteModeButton, "PortWriteModeButton", &PortWriteChannel,
       "PortWriteChannel", &PortWriteChannelBox, "PortWriteChannelBox"},
      {&PortStopBox, "PortStopBox", &PortStopModeButton, "PortStopModeButton", &PortStopChannel, "PortStopChannel",
       &PortStopChannelBox, "PortStopChannelBox"},
  };
  // The line list sits beside the mode button's row, below it.
  for (int i = 0; i < 3; ++i)
    BuildConditionGroup(this, PortDataBox, port[i], {{6 + i * 155, 24, 150, 74}, 74, 0}, modeClick, unitClick);
  // The groups end at 24 + 74 = 98, below the 82 given at first, so the box is enlarged and the
  // panel follows: 154 + 106 + 4 = 264.
  PortDataBox->SetHeight(106);
  Panel1->SetHeight(PortDataBox->Top() + PortDataBox->Height() + 4);
}

void T_AdditionalModeWindow::BuildSynchroPanel() {
  Panel2 = Make<TPanel>(this, this, "Panel2", {115, 0, 480, 280});
  Panel2->SetBevelOuter(bvNone);
  SynchroAnalogBox = Make<TGroupBox>(this, Panel2, "SynchroAnalogBox", {4, 2, 232, 130});
  SynchroAnalogRadio = OverCaption(Make<TRadioButton>(this, Panel2, "SynchroAnalogRadio", {4, 2, 200, 18}));
  SynchroAnalogRadio->SetChecked(true);
  SynchroAnalogRadio->OnClick = Handler(this, &T_AdditionalModeWindow::SynchroAnalogRadioClick);
  const TNotifyEvent modeClick = Handler(this, &T_AdditionalModeWindow::ModeButtonClick);
  const TNotifyEvent unitClick = Handler(this, &T_AdditionalModeWindow::UnitButtonClick);
  // Shared by both trigger groups. The unit width of 30 has no effect on the port group, which has
  // no value.
  const ConditionLayout layout{{6, 24, 220, 100}, 110, 30};
  BuildConditionGroup(this, SynchroAnalogBox,
                      {&AnalogSynchroBox, "AnalogSynchroBox", &AnalogSynchroModeButton, "AnalogSynchroModeButton",
                       &SynchroChannel, "SynchroChannel", &SynchroChannelBox, "SynchroChannelBox", &SynchroValue,
                       "SynchroValue", &SynchroValueEdit, "SynchroValueEdit", &SynchroValueUnit, "SynchroValueUnit"},
                      layout, modeClick, unitClick);

  SynchroPortBox = Make<TGroupBox>(this, Panel2, "SynchroPortBox", {244, 2, 232, 130});
  SynchroPortRadio = OverCaption(Make<TRadioButton>(this, Panel2, "SynchroPortRadio", {244, 2, 200, 18}));
  SynchroPortRadio->OnClick = Handler(this, &T_AdditionalModeWindow::SynchroPortRadioClick);
  BuildConditionGroup(this, SynchroPortBox,
                      {&PortSynchroBox, "PortSynchroBox", &PortSynchroModeButton, "PortSynchroModeButton",
                       &PortSynchroBit, "PortSynchroBit", &PortSynchroBitBox, "PortSynchroBitBox"},
                      layout, modeClick, unitClick);

  SynchroSizeBox = Make<TGroupBox>(this, Panel2, "SynchroSizeBox", {4, 138, 472, 92});
  HistoryBox = Make<TGroupBox>(this, SynchroSizeBox, "HistoryBox", {6, 16, 226, 70});
  SynchroBufferSize = Make<TLabel>(this, HistoryBox, "SynchroBufferSize", {6, 12});
  SynchroBufferSizeEdit = Make<TEdit>(this, HistoryBox, "SynchroBufferSizeEdit", {140, 8, 80, 22});
  SynchroBufferSizeEdit->OnKeyPress = Handler(this, &T_AdditionalModeWindow::SynchroBufferSizeEditKeyPress);
  BufferBar = Make<TTrackBar>(this, HistoryBox, "BufferBar", {4, 36, 218, 28});
  // A provisional range for samples of 2 bytes, 20 to 2621440, until FormShow knows the session's
  // sample size.
  BufferBar->SetMin(kMinBuffer);
  BufferBar->SetMax(kBufferBytes / 2);
  BufferBar->SetTickStyle(tsNone);
  // Attached after the range is set: a change reported earlier would reach RecomputePrehistory,
  // which needs PrehistoryBar and its edit, built further down.
  BufferBar->OnChange = Handler(this, &T_AdditionalModeWindow::BufferBarChange);
  PrehistoryLevel = Make<TGroupBox>(this, SynchroSizeBox, "PrehistoryLevel", {240, 16, 226, 70});
  SynchroPrehistoryLevel = Make<TLabel>(this, PrehistoryLevel, "SynchroPrehistoryLevel", {6, 12});
  SynchroPrehistoryLevelEdit = Make<TEdit>(this, PrehistoryLevel, "SynchroPrehistoryLevelEdit", {140, 8, 80, 22});
  SynchroPrehistoryLevelEdit->OnKeyPress =
      Handler(this, &T_AdditionalModeWindow::SynchroPrehistoryLevelEditKeyPress);
  PrehistoryBar = Make<TTrackBar>(this, PrehistoryLevel, "PrehistoryBar", {4, 36, 218, 28});
  PrehistoryBar->SetMin(0);
  PrehistoryBar->SetMax(100);
  PrehistoryBar->SetTickStyle(tsNone);
  PrehistoryBar->OnChange = Handler(this, &T_AdditionalModeWindow::PrehistoryBarChange);
  StopAfterTrigged = Make<TCheckBox>(this, Panel2, "StopAfterTrigged", {8, 236, 460, 20});
}

// ------------------------------------------------------------------ buttons and menus

TPopupMenu* T_AdditionalModeWindow::MenuOf(TSpeedButton* button) const {
  // Maps a button to its menu by identity. A button not named in this method is taken for a unit
  // button, so a new mode button has to be added here, or it would get unit glyphs and no caption.
  if (button == AnalogStartModeButton || button == AnalogWriteModeButton || button == AnalogStopModeButton)
    return AnalogPopup;
  if (button == PortStartModeButton || button == PortWriteModeButton || button == PortStopModeButton)
    return PortPopup;
  if (button == AnalogSynchroModeButton) return SynchroAnalogPopup;
  if (button == PortSynchroModeButton) return SynchroPortPopup;
  return VoltageUnitPopup;
}

// The one place where a button's state changes: the tag holds the state, and glyph and caption are
// derived from it. Setting Tag directly would leave the button showing the old choice.
void T_AdditionalModeWindow::SetButtonTag(TSpeedButton* button, int tag) {
  button->SetTag(tag);
  TPopupMenu* menu = MenuOf(button);
  const bool unit = menu == VoltageUnitPopup;
  TBitmap glyph;
  (unit ? ImageList2 : ImageList1)->GetBitmap(tag, &glyph);
  button->Glyph()->Assign(glyph);
  button->GlyphChanged();
  // A unit button shows its unit as a picture and has no caption.
  if (unit) return;
  const int* texts = menu == AnalogPopup ? kAnalogModeTexts : menu == PortPopup ? kPortModeTexts : kSynchroModeTexts;
  // The clamp keeps the index inside the three texts whatever the tag is.
  button->SetCaption(GetLanguageString(texts[std::clamp(tag, 0, 2)]));
}

void T_AdditionalModeWindow::ModeButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  if (button == nullptr) return;
  // Several buttons share a menu, and PopupItemClick receives just the chosen item. The button
  // must be remembered before the menu opens, so that the choice reaches the right one.
  popupOwner_ = button;
  // The menu opens at the button's lower left corner, in screen coordinates as Popup expects.
  const POINT p = button->ClientToScreen(POINT{0, button->Height()});
  MenuOf(button)->Popup(p.x, p.y);
}

// The path is the same as for the modes; MenuOf finds the unit menu.
void T_AdditionalModeWindow::UnitButtonClick(TObject* Sender) { ModeButtonClick(Sender); }

void T_AdditionalModeWindow::PopupItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr || popupOwner_ == nullptr) return;
  SetButtonTag(popupOwner_, static_cast<int>(item->Tag()));
}

// ------------------------------------------------------------------ modes and radios

void T_AdditionalModeWindow::EnableGroup(TWinControl* group, bool enabled) { group->SetEnabled(enabled); }

// A button that is already checked is left alone, so its OnClick does not run again. Callers that
// need the handler's effect in any case call the handler themselves, as ReloadControls does.
void T_AdditionalModeWindow::ChooseRadio(TRadioButton* radio) {
  if (radio->Checked()) return;
  radio->SetChecked(true);
}

// Returns the numbers of the active channels in rising order, looking at no more than 32. A
// missing callback gives an empty list.
std::vector<int> T_AdditionalModeWindow::RecordedChannels() const {
  std::vector<int> channels;
  const int count = std::clamp(session_.channelCount ? session_.channelCount() : 0, 0, 32);
  for (int i = 0; i < count; ++i) {
    if (session_.channelActive && session_.channelActive(i)) channels.push_back(i);
  }
  return channels;
}

// Counts the set bits. The lists then number the lines from 0 without gaps and not by bit
// position: a mask of 0xA has two lines, listed as 0 and 1.
int T_AdditionalModeWindow::LineCount() const {
  return session_.lineMask ? std::popcount(session_.lineMask()) : 0;
}

// Keeps the selection by its text, because the index may shift: with "2" selected in 0, 1, 2 and a
// refill of 0, 2, the choice stays "2", now at index 1. A number that is gone falls back to the
// first entry, and an empty list has no selection.
void T_AdditionalModeWindow::FillNumbers(TComboBox* box, const std::vector<int>& numbers) {
  const std::string former = box->ItemIndex() >= 0 ? box->Text() : std::string();
  box->Items()->Clear();
  for (int n : numbers) box->Items()->Add(std::to_string(n));
  const int index = former.empty() ? -1 : box->Items()->IndexOf(former);
  box->SetItemIndex(index >= 0 ? index : (numbers.empty() ? -1 : 0));
}

// A number missing from the list selects the first entry, or nothing when the list is empty. The
// list must therefore be filled before this call.
void T_AdditionalModeWindow::SelectNumber(TComboBox* box, int number) {
  const int index = box->Items()->IndexOf(std::to_string(number));
  box->SetItemIndex(index >= 0 ? index : (box->Items()->Count() > 0 ? 0 : -1));
}

void T_AdditionalModeWindow::OffButtonClick(TObject*) {
  for (TWinControl* group : {static_cast<TWinControl*>(AnalogDataBox), static_cast<TWinControl*>(PortDataBox),
                             static_cast<TWinControl*>(SynchroAnalogBox), static_cast<TWinControl*>(SynchroPortBox)}) {
    EnableGroup(group, false);
  }
  Panel1->SetVisible(false);
  Panel2->SetVisible(false);
}

// Shows one panel and decides which of its two sides can be used. The analog side is enabled first
// and withdrawn when there are no channels; the port side needs digital lines switched on and at
// least one line in the mask. The last two steps settle the chosen radio button and its box, so
// their order after the checks matters.
void T_AdditionalModeWindow::OpenPanel(const PanelSides& p) {
  p.shown->SetVisible(true);
  p.hidden->SetVisible(false);
  p.analogRadio->SetEnabled(true);
  EnableGroup(p.analogBox, true);
  if (p.channels->Items()->Count() == 0) {
    p.analogRadio->SetEnabled(false);
    EnableGroup(p.analogBox, false);
    if (p.analogRadio->Checked() && p.portRadio->Enabled()) ChooseRadio(p.portRadio);
  }
  if (session_.useDigitalLines && session_.useDigitalLines()) {
    const bool any = LineCount() > 0;
    p.portRadio->SetEnabled(any);
    EnableGroup(p.portBox, any);
    std::vector<int> numbers(static_cast<std::size_t>(LineCount()));
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i);
    for (TComboBox* box : p.lines) FillNumbers(box, numbers);
  } else {
    p.portRadio->SetEnabled(false);
    EnableGroup(p.portBox, false);
  }
  // A disabled port side cannot stay chosen, so the choice returns to the analog side. FormShow
  // has already disabled the mode buttons when neither side has anything to offer.
  if (!p.portRadio->Enabled()) ChooseRadio(p.analogRadio);
  // Disables the side not chosen whatever was enabled above, so at most one of the two boxes
  // accepts input.
  EnableGroup(p.analogRadio->Checked() ? p.portBox : p.analogBox, false);
}

void T_AdditionalModeWindow::AnalyzeButtonClick(TObject*) {
  // StartChannelBox alone is tested for channels, because FormShow fills the three analog lists
  // with the same numbers.
  OpenPanel({Panel1, Panel2, AnalogRadio, AnalogDataBox, PortRadio, PortDataBox, StartChannelBox,
             {PortStartChannelBox, PortWriteChannelBox, PortStopChannelBox}});
}

void T_AdditionalModeWindow::SynchroButtonClick(TObject*) {
  OpenPanel({Panel2, Panel1, SynchroAnalogRadio, SynchroAnalogBox, SynchroPortRadio, SynchroPortBox,
             SynchroChannelBox, {PortSynchroBitBox}});
}

// The radio buttons lie on the panel and not inside the boxes, so the user can still switch back
// after a box has been disabled. The three handlers below work the same way.
void T_AdditionalModeWindow::AnalogRadioClick(TObject*) {
  AnalogRadio->SetEnabled(true);
  EnableGroup(AnalogDataBox, true);
  EnableGroup(PortDataBox, false);
}

void T_AdditionalModeWindow::PortRadioClick(TObject*) {
  PortRadio->SetEnabled(true);
  EnableGroup(PortDataBox, true);
  EnableGroup(AnalogDataBox, false);
}

void T_AdditionalModeWindow::SynchroAnalogRadioClick(TObject*) {
  SynchroAnalogRadio->SetEnabled(true);
  EnableGroup(SynchroAnalogBox, true);
  EnableGroup(SynchroPortBox, false);
}

void T_AdditionalModeWindow::SynchroPortRadioClick(TObject*) {
  SynchroPortRadio->SetEnabled(true);
  EnableGroup(SynchroPortBox, true);
  EnableGroup(SynchroAnalogBox, false);
}

void T_AdditionalModeWindow::FormShow(TObject*) {
  const int sampleSize = session_.sampleSize ? session_.sampleSize() : 0;
  // 5242880 bytes at a sample size of 2 allow 2621440; a size of 0 or a missing callback gives
  // 1000. Very large samples could push the result below kMinBuffer, hence the std::max that keeps
  // the range valid.
  const int maximum = sampleSize > 0 ? kBufferBytes / sampleSize : 1000;
  // Read before the range changes, since the bar may move its position when its limits move.
  const int position = std::clamp(BufferBar->Position(), kMinBuffer, std::max(maximum, kMinBuffer));
  // Mutes BufferBarChange, so that moving the range does not rewrite the texts of the two size
  // edits.
  bufferBusy_ = true;
  BufferBar->SetMin(kMinBuffer);
  BufferBar->SetMax(std::max(maximum, kMinBuffer));
  BufferBar->SetPosition(position);
  bufferBusy_ = false;

  const std::vector<int> channels = RecordedChannels();
  for (TComboBox* box : {StartChannelBox, WriteChannelBox, StopChannelBox, SynchroChannelBox}) {
    FillNumbers(box, channels);
  }
  // Digital lines count as available when their use is switched on and the mask has at least one
  // bit set.
  const bool lines = session_.useDigitalLines && session_.useDigitalLines() && LineCount() > 0;
  // The lines of both panels are listed, not only of the panel shown: the settings file keeps
  // what these boxes hold, the lines of the mode not chosen as well.
  if (lines) {
    std::vector<int> numbers(static_cast<std::size_t>(LineCount()));
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i);
    for (TComboBox* box : {PortStartChannelBox, PortWriteChannelBox, PortStopChannelBox, PortSynchroBitBox}) {
      FillNumbers(box, numbers);
    }
  }
  // Without channels both panels move to the port side, provided there are lines to choose from.
  if (channels.empty()) {
    EnableGroup(AnalogDataBox, false);
    EnableGroup(SynchroAnalogBox, false);
    if (lines) {
      ChooseRadio(PortRadio);
      ChooseRadio(SynchroPortRadio);
    }
  }
  // Enabled first, because an earlier showing without channels and lines may have disabled them.
  AnalyzeButton->SetEnabled(true);
  SynchroButton->SetEnabled(true);
  if (channels.empty() && !lines) {
    AnalyzeButton->SetEnabled(false);
    SynchroButton->SetEnabled(false);
    ChooseRadio(OffButton);
  }
  // The handler is called even though the radio button has not changed: the panel must be opened
  // again to match the lists just filled.
  if (OffButton->Checked()) {
    OffButtonClick(OffButton);
  } else if (AnalyzeButton->Checked()) {
    AnalyzeButtonClick(AnalyzeButton);
  } else {
    SynchroButtonClick(SynchroButton);
  }
}

// ------------------------------------------------------------------ sizes

void T_AdditionalModeWindow::RecomputePrehistory() {
  // The prehistory is a percentage of the buffer with the fraction cut off: a buffer of 33 at 50
  // percent gives 16.5, shown as 16.
  const double prehistory = static_cast<double>(BufferBar->Position()) * PrehistoryBar->Position() * 0.01;
  SynchroPrehistoryLevelEdit->SetText(std::to_string(static_cast<long long>(std::trunc(prehistory))));
}

void T_AdditionalModeWindow::BufferBarChange(TObject*) {
  // bufferBusy_ is shared with FormShow and the key handler. When they move the bar, this handler
  // returns at once and leaves the text to them.
  if (bufferBusy_) return;
  bufferBusy_ = true;
  SynchroBufferSizeEdit->SetText(std::to_string(BufferBar->Position()));
  RecomputePrehistory();
  bufferBusy_ = false;
}

void T_AdditionalModeWindow::PrehistoryBarChange(TObject*) {
  if (prehistoryBusy_) return;
  prehistoryBusy_ = true;
  RecomputePrehistory();
  prehistoryBusy_ = false;
}

void T_AdditionalModeWindow::SynchroBufferSizeEditKeyPress(TObject*, WCHAR& Key) {
  // Typing takes effect on Enter. A text that is not a number counts as 0 and so becomes the bar's
  // minimum.
  if (Key != VK_RETURN || bufferBusy_) return;
  bufferBusy_ = true;
  const int typed = IntegerOf(SynchroBufferSizeEdit->Text()).value_or(0);
  const int size = std::clamp(typed, BufferBar->Min(), BufferBar->Max());
  // The text is rewritten just when the limits changed it: a typed 5 becomes 20.
  if (size != typed) SynchroBufferSizeEdit->SetText(std::to_string(size));
  BufferBar->SetPosition(size);
  RecomputePrehistory();
  bufferBusy_ = false;
}

void T_AdditionalModeWindow::SynchroPrehistoryLevelEditKeyPress(TObject*, WCHAR& Key) {
  if (Key != VK_RETURN || prehistoryBusy_) return;
  // Keeps PrehistoryBarChange from rewriting the text after rounding. With a buffer of 1000 a
  // typed 333 sets the bar to 33 percent, and without the flag the edit would turn into 330.
  prehistoryBusy_ = true;
  // The multiplication by 100 is done in 64 bits: 30000000 * 100 would not fit into an int.
  const long long typed = IntegerOf(SynchroPrehistoryLevelEdit->Text()).value_or(0);
  // At least 1, since the next line divides by it.
  const long long buffer = std::max(BufferBar->Position(), 1);
  const long long level = typed * 100 / buffer;
  // More than the buffer means the whole buffer: 1500 of 1000 is 150 percent, so the bar goes to
  // 100 and the text to 1000.
  if (level > 100) {
    PrehistoryBar->SetPosition(100);
    SynchroPrehistoryLevelEdit->SetText(std::to_string(BufferBar->Position()));
  } else if (level < 0 || typed < 0) {
    // `typed` is tested as well because the division cuts towards zero: -5 * 100 / 1000 is 0,
    // which would pass for a valid level.
    PrehistoryBar->SetPosition(0);
    SynchroPrehistoryLevelEdit->SetText("0");
  } else {
    PrehistoryBar->SetPosition(static_cast<int>(level));
  }
  prehistoryBusy_ = false;
}

// ------------------------------------------------------------------ storing

void T_AdditionalModeWindow::AcceptButtonClick(TObject*) { SetModalResult(mrOk); }

// Returns false so that the storing methods can report a fault and leave in one statement. With
// silent_ set neither the message nor the change of focus takes place.
bool T_AdditionalModeWindow::Faulty(TWinControl* control) {
  if (!silent_) {
    MessageBox(Handle(), GetLanguageString(kTextBadValue).c_str(), nullptr, MB_OK);
    if (control->CanFocus()) control->SetFocus();
  }
  return false;
}

// Also checks OffButton, so that the window agrees with the settings when a mode without any
// condition is turned into "off".
void T_AdditionalModeWindow::StoreOff() {
  S_AdditionalModeSettings& s = *session_.settings;
  s.mode = kModeOff;
  s.analogSelected = false;
  s.portSelected = false;
  ChooseRadio(OffButton);
}

bool T_AdditionalModeWindow::StoreAnalog(TSpeedButton* mode, TComboBox* channel, TEdit* value, TSpeedButton* unit,
                                         S_AnalogCondition& condition) {
  // Both texts are parsed before the first field is written, so a fault leaves this condition as
  // it was. They must be valid even when the mode is "not used".
  const std::optional<int> number = IntegerOf(channel->Text());
  if (!number) return Faulty(channel);
  const std::optional<double> level = languages::TryTextToFloat(value->Text());
  if (!level) return Faulty(value);
  condition.mode = static_cast<std::uint32_t>(mode->Tag());
  condition.channel = *number;
  condition.value = *level;
  // Turns the tag into the stored unit: volts 2 to 0, millivolts 1 to 1, microvolts 0 to 2.
  condition.unit = 2 - static_cast<std::int32_t>(unit->Tag());
  condition.used = condition.mode != kConditionNotUsed;
  return true;
}

// Copies the controls of the checked mode into the session's settings, which must not be null
// here; FormCloseQuery checks that. Returns false at the first bad value, after Faulty has pointed
// it out. Conditions of the modes that are not checked are mostly left as they stand.
bool T_AdditionalModeWindow::Store() {
  S_AdditionalModeSettings& s = *session_.settings;
  if (OffButton->Checked()) {
    s.mode = kModeOff;
    s.analogSelected = false;
    s.portSelected = false;
  } else if (AnalyzeButton->Checked()) {
    // Cleared before the parsing, so a fault further down leaves neither side marked as selected.
    s.analogSelected = false;
    s.portSelected = false;
    if (AnalogRadio->Checked()) {
      // The groups are stored from left to right and the first fault stops the rest, so groups
      // before it have already been written.
      if (!StoreAnalog(AnalogStartModeButton, StartChannelBox, StartValueEdit, StartValueUnit, s.start) ||
          !StoreAnalog(AnalogWriteModeButton, WriteChannelBox, WriteValueEdit, WriteValueUnit, s.write) ||
          !StoreAnalog(AnalogStopModeButton, StopChannelBox, StopValueEdit, StopValueUnit, s.stop)) {
        return false;
      }
      s.analogSelected = true;
      s.mode = kModeAnalyse;
      // Analysis without a single used condition has nothing to do and is stored as "off".
      if (!s.start.used && !s.write.used && !s.stop.used) StoreOff();
    } else {
      TSpeedButton* modes[3] = {PortStartModeButton, PortWriteModeButton, PortStopModeButton};
      TComboBox* lines[3] = {PortStartChannelBox, PortWriteChannelBox, PortStopChannelBox};
      S_PortCondition* conditions[3] = {&s.portStart, &s.portWrite, &s.portStop};
      for (int i = 0; i < 3; ++i) {
        conditions[i]->mode = static_cast<std::uint32_t>(modes[i]->Tag());
        conditions[i]->line = static_cast<std::uint32_t>(std::max(IntegerOf(lines[i]->Text()).value_or(0), 0));
        conditions[i]->used = conditions[i]->mode != kConditionNotUsed;
      }
      s.portSelected = true;
      s.analogSelected = false;
      s.mode = kModeAnalyse;
      if (!s.portStart.used && !s.portWrite.used && !s.portStop.used) StoreOff();
    }
  } else {
    const std::optional<int> all = IntegerOf(SynchroBufferSizeEdit->Text());
    if (!all) return Faulty(SynchroBufferSizeEdit);
    const std::optional<int> before = IntegerOf(SynchroPrehistoryLevelEdit->Text());
    if (!before) return Faulty(SynchroPrehistoryLevelEdit);
    // The texts are limited again here because they may have been typed without Enter.
    const int a = std::clamp(*all, BufferBar->Min(), BufferBar->Max());
    // Limited to the buffer already clamped, so a - b below cannot be negative: 1200 of 1000 gives
    // b = 1000 and a remainder of 0.
    const int b = std::clamp(*before, 0, a);
    if (a != *all) SynchroBufferSizeEdit->SetText(std::to_string(a));
    if (b != *before) SynchroPrehistoryLevelEdit->SetText(std::to_string(b));
    // Passes the prehistory and the rest of the buffer: 1000 with 300 before gives 300 and 700.
    // This happens before the trigger is examined, so the sizes are handed over even when the mode
    // ends up "off".
    if (session_.synchroSizes) session_.synchroSizes(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(a - b));
    if (SynchroAnalogRadio->Checked()) {
      // The two triggers exclude each other, so the side not chosen is marked unused.
      s.synchroPort.used = false;
      s.synchroAnalog.mode = static_cast<std::uint32_t>(AnalogSynchroModeButton->Tag());
      if (s.synchroAnalog.mode == kConditionNotUsed) {
        StoreOff();
      } else {
        // Read just for a trigger in use; a bad text beside an unused trigger does not hold the
        // window open.
        const std::optional<double> level = languages::TryTextToFloat(SynchroValueEdit->Text());
        if (!level) return Faulty(SynchroValueEdit);
        s.synchroAnalog.channel = IntegerOf(SynchroChannelBox->Text()).value_or(0);
        s.synchroAnalog.value = *level;
        s.synchroAnalog.unit = 2 - static_cast<std::int32_t>(SynchroValueUnit->Tag());
        s.synchroAnalog.used = true;
        s.mode = kModeSynchro;
      }
    } else {
      s.synchroAnalog.used = false;
      s.synchroPort.mode = static_cast<std::uint32_t>(PortSynchroModeButton->Tag());
      if (s.synchroPort.mode == kConditionNotUsed) {
        StoreOff();
      } else {
        s.synchroPort.line = static_cast<std::uint32_t>(std::max(IntegerOf(PortSynchroBitBox->Text()).value_or(0), 0));
        s.synchroPort.used = true;
        s.mode = kModeSynchro;
      }
    }
  }
  // Reached after all checks have passed; a fault leaves the former value.
  s.stopAfterTrigged = StopAfterTrigged->Checked();
  return true;
}

void T_AdditionalModeWindow::FormCloseQuery(TObject*, bool& CanClose) {
  DebugPrint(__LINE__, "T_AdditionalModeWindow::FormCloseQuery enter");
  try {
    // Without settings there is nowhere to store to, so the window may close.
    if (session_.settings == nullptr) {
      CanClose = true;
      return;
    }
    CanClose = Store();
    // In a silent call nobody can correct the value, so the fault is resolved by storing "off" and
    // agreeing to close.
    if (!CanClose && silent_) {
      StoreOff();
      CanClose = true;
    }
    DebugPrint(__LINE__, "T_AdditionalModeWindow::FormCloseQuery exit status=NORMAL");
  } catch (...) {
    // The exception is logged and goes no further. CanClose keeps the value it had at that moment.
    DebugPrint(__LINE__, "!!!!!!! T_AdditionalModeWindow::FormCloseQuery catching");
  }
}

void T_AdditionalModeWindow::SwitchOff() {
  ChooseRadio(OffButton);
  // Called directly because ChooseRadio does nothing when OffButton is already checked.
  OffButtonClick(OffButton);
  silent_ = true;
  bool close = true;
  // Used here for its storing, not to close the window; the answer in `close` is not needed.
  FormCloseQuery(this, close);
  silent_ = false;
}

void T_AdditionalModeWindow::Apply(const S_AdditionalModeSettings& settings) {
  // Carries over just the change to "off". Settings with another mode leave the controls as they
  // are.
  if (settings.mode == kModeOff && !OffButton->Checked()) SwitchOff();
}

void T_AdditionalModeWindow::ReloadControls(const S_AdditionalModeConfig& config) {
  DebugPrint(__LINE__, "T_AdditionalModeWindow::ReloadControls Enter");
  try {
    // Comes first: it fills the lists that SelectNumber searches and sets the range that limits
    // the buffer size.
    FormShow(this);
    // An unknown mode is read as "off".
    const int mode = Clamp(config.mode, 0, 2, 0);
    TRadioButton* modes[3] = {OffButton, AnalyzeButton, SynchroButton};
    ChooseRadio(modes[mode]);
    // The handlers are called as well as the radio chosen, since ChooseRadio skips a button that
    // is already checked.
    if (mode == 0) OffButtonClick(OffButton);
    if (mode == 1) AnalyzeButtonClick(AnalyzeButton);
    if (mode == 2) SynchroButtonClick(SynchroButton);
    if (Clamp(config.analyzeMode, 0, 1, 0) == 0) {
      ChooseRadio(AnalogRadio);
      AnalogRadioClick(AnalogRadio);
    } else {
      ChooseRadio(PortRadio);
      PortRadioClick(PortRadio);
    }
    TSpeedButton* analogModes[3] = {AnalogStartModeButton, AnalogWriteModeButton, AnalogStopModeButton};
    TComboBox* channels[3] = {StartChannelBox, WriteChannelBox, StopChannelBox};
    TEdit* values[3] = {StartValueEdit, WriteValueEdit, StopValueEdit};
    TSpeedButton* units[3] = {StartValueUnit, WriteValueUnit, StopValueUnit};
    TSpeedButton* portModes[3] = {PortStartModeButton, PortWriteModeButton, PortStopModeButton};
    TComboBox* lines[3] = {PortStartChannelBox, PortWriteChannelBox, PortStopChannelBox};
    // A mode outside 0 to 2 becomes 2, "not used", so a damaged configuration does not switch a
    // condition on.
    for (int i = 0; i < 3; ++i) SetButtonTag(analogModes[i], Clamp(config.analogMode[i], 0, 2, 2));
    for (int i = 0; i < 3; ++i) SelectNumber(channels[i], config.analogChannel[i]);
    for (int i = 0; i < 3; ++i) values[i]->SetText(NumberText(config.analogValue[i]));
    // An unknown unit becomes 0, which is volts, and 2 - 0 gives the button tag 2.
    for (int i = 0; i < 3; ++i) SetButtonTag(units[i], 2 - Clamp(config.analogUnit[i], 0, 2, 0));
    for (int i = 0; i < 3; ++i) SetButtonTag(portModes[i], Clamp(config.portMode[i], 0, 2, 2));
    for (int i = 0; i < 3; ++i) SelectNumber(lines[i], config.portLine[i]);
    // The trigger side is chosen without running its handler.
    TRadioButton* trigger = Clamp(config.synchroMode, 0, 1, 0) == 0 ? SynchroAnalogRadio : SynchroPortRadio;
    TNotifyEvent handler = trigger->OnClick;
    trigger->OnClick = nullptr;
    ChooseRadio(trigger);
    // The handler is put back so that the user's later clicks work.
    trigger->OnClick = handler;
    SetButtonTag(AnalogSynchroModeButton, Clamp(config.synchroAnalogMode, 0, 2, 2));
    SelectNumber(SynchroChannelBox, config.synchroAnalogChannel);
    SynchroValueEdit->SetText(NumberText(config.synchroAnalogValue));
    SetButtonTag(SynchroValueUnit, 2 - Clamp(config.synchroAnalogUnit, 0, 2, 0));
    // A falling-edge mode written as -1 by older versions means rising;
    // anything else below 0 is taken as not used.
    int portMode = config.synchroPortMode;
    // The order matters: -1 has to become 0 before the last test would turn it into 2. So 5 gives
    // 2, -1 gives 0 and -3 gives 2.
    if (portMode > 2) portMode = 2;
    if (portMode == -1) portMode = 0;
    if (portMode < 0) portMode = 2;
    SetButtonTag(PortSynchroModeButton, portMode);
    SelectNumber(PortSynchroBitBox, config.synchroPortLine);
    WCHAR enter = VK_RETURN;
    // The sizes go through the key handlers as if typed with Enter, which brings the limiting and
    // the bar positions along. The buffer comes first because the percentage depends on it: 1000
    // and then 300 puts the prehistory bar at 30.
    SynchroBufferSizeEdit->SetText(std::to_string(config.synchroAllSize));
    SynchroBufferSizeEditKeyPress(SynchroBufferSizeEdit, enter);
    // Set again because the handler takes the key by reference and could change it.
    enter = VK_RETURN;
    SynchroPrehistoryLevelEdit->SetText(std::to_string(config.synchroPrehistorySize));
    SynchroPrehistoryLevelEditKeyPress(SynchroPrehistoryLevelEdit, enter);
    AcceptButtonClick(AcceptButton);
    silent_ = true;
    bool close = true;
    // Writes the restored controls into the session's settings without closing the window. A bad
    // value ends as "off" and not as a message.
    FormCloseQuery(this, close);
    silent_ = false;
    DebugPrint(__LINE__, "T_AdditionalModeWindow::ReloadControls exit status=NORMAL");
  } catch (...) {
    // Without this reset an exception would leave later faults of the user unreported.
    silent_ = false;
    DebugPrint(__LINE__, "!!!!!!! T_AdditionalModeWindow::ReloadControls catching");
  }
}

// The counterpart of ReloadControls: collects the controls of all modes, not just the checked one,
// and changes nothing. Texts that are not numbers are saved as 0 without a message.
S_AdditionalModeConfig T_AdditionalModeWindow::ControlsConfig() const {
  S_AdditionalModeConfig c;
  c.mode = SynchroButton->Checked() ? 2 : AnalyzeButton->Checked() ? 1 : 0;
  c.analyzeMode = PortRadio->Checked() ? 1 : 0;
  const TSpeedButton* analogModes[3] = {AnalogStartModeButton, AnalogWriteModeButton, AnalogStopModeButton};
  const TComboBox* channels[3] = {StartChannelBox, WriteChannelBox, StopChannelBox};
  const TEdit* values[3] = {StartValueEdit, WriteValueEdit, StopValueEdit};
  const TSpeedButton* units[3] = {StartValueUnit, WriteValueUnit, StopValueUnit};
  const TSpeedButton* portModes[3] = {PortStartModeButton, PortWriteModeButton, PortStopModeButton};
  const TComboBox* lines[3] = {PortStartChannelBox, PortWriteChannelBox, PortStopChannelBox};
  for (std::size_t i = 0; i < 3; ++i) {
    c.analogMode[i] = static_cast<std::int32_t>(analogModes[i]->Tag());
    c.analogChannel[i] = IntegerOf(channels[i]->Text()).value_or(0);
    c.analogValue[i] = languages::TryTextToFloat(values[i]->Text()).value_or(0.0);
    // The same reversal as on loading, so a unit survives saving and reloading: tag 2 is saved as
    // 0 and comes back as 2.
    c.analogUnit[i] = 2 - static_cast<std::int32_t>(units[i]->Tag());
    c.portMode[i] = static_cast<std::int32_t>(portModes[i]->Tag());
    c.portLine[i] = IntegerOf(lines[i]->Text()).value_or(0);
  }
  c.synchroMode = SynchroPortRadio->Checked() ? 1 : 0;
  c.synchroAnalogMode = static_cast<std::int32_t>(AnalogSynchroModeButton->Tag());
  c.synchroAnalogChannel = IntegerOf(SynchroChannelBox->Text()).value_or(0);
  c.synchroAnalogValue = languages::TryTextToFloat(SynchroValueEdit->Text()).value_or(0.0);
  c.synchroAnalogUnit = 2 - static_cast<std::int32_t>(SynchroValueUnit->Tag());
  c.synchroPortMode = static_cast<std::int32_t>(PortSynchroModeButton->Tag());
  c.synchroPortLine = IntegerOf(PortSynchroBitBox->Text()).value_or(0);
  c.synchroAllSize = IntegerOf(SynchroBufferSizeEdit->Text()).value_or(0);
  c.synchroPrehistorySize = IntegerOf(SynchroPrehistoryLevelEdit->Text()).value_or(0);
  return c;
}

void T_AdditionalModeWindow::Localize() {
  SetCaption(GetLanguageString(kTextCaption));
  ApplyTextTable(this, kWindowTexts);
  // Must come before the loop, which copies the new unit glyphs from the list onto the buttons.
  DrawUnitGlyphs();
  for (TSpeedButton* button : {AnalogStartModeButton, AnalogWriteModeButton, AnalogStopModeButton,
                               PortStartModeButton, PortWriteModeButton, PortStopModeButton,
                               AnalogSynchroModeButton, PortSynchroModeButton, StartValueUnit, WriteValueUnit,
                               StopValueUnit, SynchroValueUnit}) {
    // Sets the tag it already has, to renew the caption and glyph in the current language.
    SetButtonTag(button, static_cast<int>(button->Tag()));
  }
}

}  // namespace strommel
