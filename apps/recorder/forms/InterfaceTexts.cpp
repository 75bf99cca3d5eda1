/*
 * Puts language texts on the main window's components, which are found by name so that a missing
 * one is passed over. Fixed texts come from a table of text numbers; texts that depend on pressed
 * buttons, enabled or visible controls and the board's setup are worked out in ApplyStateTexts,
 * and the board's values in ShowBoardInfo. ChooseLanguage only loads the strings, so all three
 * have to run again after it, the table before the state texts.
 */
#include "apps/recorder/forms/InterfaceTexts.h"

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"

namespace strommel {

using languages::GetLanguageString;

namespace {

// Each row holds a component name, a caption number and a hint number: FileNameBox gets caption 50
// and hint 51. A misspelt name is skipped without a message. ErrorLabel has only a hint here
// because its caption comes from ApplyStateTexts; the captions of lblSerialNumber, lblLibVersion
// and lblCoreLibVersion come from ShowBoardInfo.
const InterfaceText kMainWindowTexts[] = {
    {"BoardSettingEnabDis", kNoText, 2},
    {"ShannelSettingEnabDis", kNoText, 3},
    {"SelectLanguageButton", kNoText, 4},
    {"LanguageInterfaceLabel", 131, 4},
    {"BoardSettingMenu", 386, 2},
    {"MeasuringSettingMenu", 11, 11},
    {"FileSettingsMenu", 259, 259},
    {"ShannelSettingMenu", 3, 3},
    {"ProgramSettingMenu", 260, 260},
    {"ShowWindowMenu", 72, 72},
    {"BoardsParameterBox", 7, kNoText},
    {"DriverGroupBox", 8, kNoText},
    {"BaseAddressBox", 9, kNoText},
    {"StatusGroupBox", 10, kNoText},
    {"ErrorLabel", kNoText, 19},
    {"DriverBox", kNoText, 17},
    {"BaseBox", kNoText, 18},
    {"lblSerialNumber", kNoText, 20},
    {"lblLibVersion", kNoText, 482},
    {"lblCoreLibVersion", kNoText, 482},
    {"SetColorButton", 22, kNoText},
    {"SetPowerButton", 64, kNoText},
    {"GroupBox2", 11, kNoText},
    {"MeasuringSettingEnabDis", kNoText, 11},
    {"GroupBox8", 12, 21},
    {"FileNameBox", 50, 51},
    {"ButtonSetFileName", kNoText, 52},
    {"StartButton", kNoText, 69},
    {"StopButton", kNoText, 70},
    {"FreqBar", kNoText, 71},
    {"ShowWindowEnabDis", kNoText, 72},
    {"ManualButton", 73, 74},
    {"TimeButton", 75, 76},
    {"SizeButton", 77, 78},
    {"Label1", 79, kNoText},
    {"Label2", 80, kNoText},
    {"StopAfterBox", 81, kNoText},
    {"StartLabelBox", 10, kNoText},
    {"DiskInformation", 109, kNoText},
    {"FreeDiskSpace", 110, 111},
    {"TypeFileSystem", 112, 113},
    {"DiffModeCheck", 114, 115},
    {"ModeBox", 116, 117},
    {"ExternalStartCheck", 118, 119},
    {"PacketModeCheck", 121, 122},
    {"ExternalFreqModeCheck", 127, 128},
    {"CurrentFileWriteBox", 129, 130},
    {"SetMainFormTopCheck", 132, 133},
    {"ShowSettingsBox", 134, 135},
    {"InterfaceGroupBox", 138, 139},
    {"SetInterfaceColor", 140, 140},
    {"SetAxisParams", 141, 141},
    {"SetFontParam", 142, 142},
    {"btnFontSelect", 485, 486},
    {"SetShowStandartButton", 143, 144},
    {"SetShowForPrint", 145, 146},
    {"Label3", 151, 152},
    {"PacketFreqBar", kNoText, 152},
    {"AddFreqButton", kNoText, 153},
    {"MassChannelSettings", 158, 159},
    {"MassChannelCount", 160, 161},
    {"ActivateChannelButton", 162, 163},
    {"DeactivateChannelButton", 164, 165},
    {"Label4", 166, 167},
    {"SetChannelGainButton", kNoText, 167},
    {"ChannelListBox", kNoText, 168},
    {"SetChannelColorButton", 169, 170},
    {"View1", 171, kNoText},
    {"Help1", 172, kNoText},
    {"About1", 173, kNoText},
    {"Samples1", 175, 176},
    {"Microsecond1", 177, 178},
    {"Milisecond1", 179, 180},
    {"Second1", 181, 182},
    {"Minute1", 183, 184},
    {"Hour1", 185, 186},
    {"SizeLabel", 188, 189},
    {"TimeLabel", 190, 191},
    {"CurTimeLabel", 192, 193},
    {"SettingsBox", 194, kNoText},
    {"GroupBox12", 225, 226},
    {"GroupBox13", 227, 228},
    {"SetWindowButton", 229, 230},
    {"CutModeCheckBox", 231, 232},
    {"Label5", 233, kNoText},
    {"Label6", 234, kNoText},
    {"ChannelCountL", 235, kNoText},
    {"FrequencyLabel", 233, 233},
    {"FileSettingsEnabDis", kNoText, 259},
    {"ProgramSettingEnabDis", kNoText, 260},
    {"SelectAll1", 265, kNoText},
    {"Invertselection1", 266, kNoText},
    {"AdditionalFileMode", 268, 268},
    {"IsUseDigitalPortCheck", 364, 365},
    {"chkUseAutoStartOnRun", 493, 494},
    {"btnAutoStart", kNoText, 488},
    {"Volts1", 295, kNoText},
    {"Millivolts1", 296, kNoText},
    {"MicroVolt1", 297, kNoText},
    {"ADCCodes1", 372, kNoText},
    {"Auto1", 373, kNoText},
    {"Help2", 172, kNoText},
    {"FullDriverName", 390, kNoText},
    {"HddSpeedLabel", 415, 416},
    {"HDDSpeedTestCheck", 417, 418},
    {"AutoCutModeCheck", 422, 423},
    {"IsUsageAverageCheck", 478, 479},
};

// Sets a caption and a hint (kNoText leaves either as it is).
void SetTexts(TComponent* component, int caption, int hint) {
  // Menu items are components but not controls, so they need a branch of their own. A component
  // that is neither is left unchanged.
  if (auto* item = dynamic_cast<TMenuItem*>(component)) {
    if (caption != kNoText) item->SetCaption(GetLanguageString(caption));
    if (hint != kNoText) item->SetHint(GetLanguageString(hint));
  } else if (auto* control = dynamic_cast<TControl*>(component)) {
    if (caption != kNoText) control->SetCaption(GetLanguageString(caption));
    if (hint != kNoText) control->SetHint(GetLanguageString(hint));
  }
}

void SetCaptionAndHint(TComponent* form, const char* name, const std::string& caption, const std::string& hint) {
  // The cast turns a missing name into null as well as a component of another kind. Unlike
  // SetTexts, this writes both texts every time, so an empty string clears the old one.
  if (auto* control = dynamic_cast<TControl*>(form->FindComponent(name))) {
    control->SetCaption(caption);
    control->SetHint(hint);
  }
}

bool IsDown(TComponent* form, const char* name) {
  // A missing button counts as not pressed.
  auto* button = dynamic_cast<TSpeedButton*>(form->FindComponent(name));
  return button != nullptr && button->Down();
}

}  // namespace

// The span points at the constant table, which lasts as long as the program.
std::span<const InterfaceText> MainWindowTexts() { return kMainWindowTexts; }

void ApplyTextTable(TComponent* form, std::span<const InterfaceText> table) {
  for (const InterfaceText& entry : table) {
    // Rows are applied in order, so a later row for the same name would win.
    if (TComponent* component = form->FindComponent(entry.control)) SetTexts(component, entry.caption, entry.hint);
  }
}

void ApplyStateTexts(TComponent* form, bool setupDone, bool usbBoard) {
  if (auto* errorLabel = dynamic_cast<TControl*>(form->FindComponent("ErrorLabel"))) {
    // A finished setup decides first; usbBoard only matters without one.
    errorLabel->SetCaption(GetLanguageString(setupDone ? kTextReady : usbBoard ? kTextUnplug : kTextError));
  }

  // Units of the stop value: seconds, minutes and hours for a time limit,
  // bytes, kilobytes and megabytes for a size limit, none when manual.
  int first = 0;
  // The last pressed button tested wins, and ManualButton sets 0 again. From `first` on come three
  // captions and then three hints: for 88, RadioButton2 (i = 1) gets caption 89 and hint 92. With
  // 0 all three radios are cleared.
  if (IsDown(form, "TimeButton")) first = 82;
  if (IsDown(form, "SizeButton")) first = 88;
  if (IsDown(form, "ManualButton")) first = 0;
  const char* radios[] = {"RadioButton1", "RadioButton2", "RadioButton3"};
  for (int i = 0; i < 3; ++i) {
    SetCaptionAndHint(form, radios[i], first != 0 ? GetLanguageString(first + i) : std::string(),
                      first != 0 ? GetLanguageString(first + 3 + i) : std::string());
  }

  if (auto* packet = dynamic_cast<TControl*>(form->FindComponent("PacketModeCheck"))) {
    // The text follows whether the check box is enabled, not whether it is ticked: 149 and 150
    // when enabled, 147 and 148 when not. The enabled state must be settled before this call.
    const bool enabled = packet->Enabled();
    SetCaptionAndHint(form, "PacketModeDisable", GetLanguageString(enabled ? 149 : 147),
                      GetLanguageString(enabled ? 150 : 148));
  }

  if (auto* mass = dynamic_cast<TControl*>(form->FindComponent("MassChannelSettings"))) {
    // The button's text depends on whether MassChannelSettings is visible: 156 and 157 when it is,
    // 154 and 155 when it is not. Code that shows or hides it has to set these texts again.
    const bool shown = mass->Visible();
    SetCaptionAndHint(form, "ExtendedChannelButton", GetLanguageString(shown ? 156 : 154),
                      GetLanguageString(shown ? 157 : 155));
  }

  auto* axisX = dynamic_cast<TControl*>(form->FindComponent("AxisXButton"));
  auto* axisXMenu = dynamic_cast<TMenu*>(form->FindComponent("AxisXMenu"));
  if (axisX != nullptr && axisXMenu != nullptr) {
    TMenuItem* items = axisXMenu->Items();
    for (int i = 0; i < items->Count(); ++i) {
      if (items->Items(i)->Checked()) {
        // The caption is copied from the first ticked item, not looked up by number, so the menu's
        // items must already have their texts in the new language. The tag goes along with it,
        // which keeps the button and the menu on the same choice. With no item ticked the button
        // stays as it is.
        axisX->SetCaption(items->Items(i)->Caption());
        axisX->SetTag(items->Items(i)->Tag());
        break;
      }
    }
  }

  if (auto* axisY = dynamic_cast<TControl*>(form->FindComponent("AxisYButton"))) {
    // The button's tag is the index into this array: tag 0 gives text 295 and tag 3 gives 372.
    // These are the numbers that the table gives Volts1 to ADCCodes1, so the two places must
    // change together. A tag outside 0 to 3 keeps the old caption.
    static constexpr int kUnits[] = {295, 296, 297, 372};
    const INT_PTR tag = axisY->Tag();
    if (tag >= 0 && tag < 4) axisY->SetCaption(GetLanguageString(kUnits[tag]));
  }
}

void ChooseLanguage(bool russian, TMenuItem* russianItem, TMenuItem* englishItem) {
  DebugPrint(__LINE__, "%s", russian ? "Russian" : "English");
  languages::LoadLanguageStrings(russian ? languages::kLanguageRussian : languages::kLanguageEnglish);
  // The dialogs keep a language setting of their own, which has to change along with the loaded
  // strings.
  SetDialogLanguage(russian ? "ru" : "en");
  // Either item may be null; when both are given, exactly one ends up ticked.
  if (russianItem != nullptr) russianItem->SetChecked(russian);
  if (englishItem != nullptr) englishItem->SetChecked(!russian);
}

std::string MainWindowCaption(const std::string& driver) {
  // Only the program's name follows the language; " Board: " is fixed text.
  return GetLanguageString(kTextProgramName) + " Board: " + driver;
}

void ShowBoardInfo(TComponent* form, const BoardInfoTexts& info) {
  auto setCaption = [form](const char* name, const std::string& text) {
    if (auto* control = dynamic_cast<TControl*>(form->FindComponent(name))) control->SetCaption(text);
  };
  // The word for an unknown value is looked up at each call, so after a change of language the
  // panel has to be filled again or it keeps the old word.
  auto valueOrUnknown = [](const std::string& text) { return text.empty() ? GetLanguageString(kTextUnknown) : text; };
  setCaption("lblLibFile", GetLanguageString(kTextLibrary));
  setCaption("lblLibVersion", GetLanguageString(kTextVersion));
  setCaption("lblCoreLibVersion", GetLanguageString(kTextVersion));
  setCaption("lblCoreLibFile", GetLanguageString(kTextCoreLibrary));
  setCaption("lblSerialNumber", GetLanguageString(kTextSerialNumber));
  setCaption("edLibFile", valueOrUnknown(info.libraryFile));
  setCaption("edLibVersion", valueOrUnknown(info.libraryVersion));
  setCaption("edCoreLibFile", valueOrUnknown(info.coreLibraryFile));
  setCaption("edCoreLibVersion", valueOrUnknown(info.coreLibraryVersion));
  // Zero stands for no serial number, so it is never shown as a digit.
  setCaption("edSerialNumber",
             info.serialNumber == 0 ? GetLanguageString(kTextUnknown) : std::to_string(info.serialNumber));
  if (auto* file = dynamic_cast<TControl*>(form->FindComponent("edLibFile"))) {
    // An empty path gives the path label followed by the unknown text, so the hint is not cut off
    // after the label.
    file->SetHint(GetLanguageString(kTextFilePath) + valueOrUnknown(info.libraryPath));
  }
  if (auto* file = dynamic_cast<TControl*>(form->FindComponent("edCoreLibFile"))) {
    file->SetHint(GetLanguageString(kTextFilePath) + valueOrUnknown(info.coreLibraryPath));
  }
}

}  // namespace strommel
