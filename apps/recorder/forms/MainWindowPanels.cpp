// The main window's measuring and channel panels and the parameter check:
// the sampling rate with its bar and the user's list, the cut mode, the
// board modes, the channel buttons with their colour and gain menu, the mass
// settings, and the driver's answer to the settings.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/FrequencyControls.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/ParameterCheck.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "platform/win32/WinLocale.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorGetCodes.h"

namespace strommel {

using languages::GeneralNumberText;
using languages::GetLanguageString;

namespace {

// Number of the gain caption in the language table; the popup handler appends the channel's gain
// to the text it yields.
constexpr int kTextGain = 64;
constexpr int kTextSlowDisk = 419;

// The digits of a text, in order ("x 16" gives "16").
std::string DigitsOf(const std::string& text, std::size_t limit = std::string::npos) {
  std::string digits;
  // The limit counts characters examined, not digits kept. Signs and separators are dropped, so
  // "-1.5" gives "15", and a text without digits gives an empty string.
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
  }
  return digits;
}

// An empty result means the text was refused, which lets callers tell a bad entry from a real 0.
std::optional<int> IntegerOf(const std::string& text) {
  int value = 0;
  if (!win32::TryStrToInt(text, value)) return std::nullopt;
  return value;
}

}  // namespace

// ---------------------------------------------------------------- frequency

void T_MainForm::FreqBoxChange(TObject*) {
  // Code that writes the box itself raises barUpdating first, so such a change is not sent back to
  // the bar.
  if (barUpdating) return;
  // Moving the bar below can run FreqBarChange, which would rewrite the text while the user is
  // still typing; this flag makes that handler return at once.
  boxUpdating = true;
  ParamsIsChange();
  if (ListMode()) {
    FreqBar->SetPosition(FreqBox->ItemIndex());
  } else {
    frequencyStep = static_cast<float>(FrequencyStep(board->minFrequency, board->maxFrequency));
    // Text that is not a number leaves the bar where it stands. The check run above has already
    // reported it on the attention line.
    const std::optional<double> typed = languages::TryTextToFloat(FreqBox->Text());
    if (typed) FreqBar->SetPosition(BarPosition(*typed, board->minFrequency, board->maxFrequency));
  }
  boxUpdating = false;
}

void T_MainForm::FreqBarChange(TObject*) {
  if (boxUpdating) return;
  barUpdating = true;
  if (ListMode()) {
    // In list mode the bar's position is the index of the item in the box; otherwise it is
    // converted to a rate within the board's limits.
    FreqBox->SetItemIndex(FreqBar->Position());
  } else {
    // The bar's minimum goes into the conversion because AutoCutModeCheckClick moves it below zero
    // for the automatic cut.
    const double f = BarFrequency(FreqBar->Position(), board->minFrequency, board->maxFrequency, FreqBar->Min());
    FreqBox->SetText(GeneralNumberText(f, 9));
  }
  // The check has to come after the box is written, because CheckParameters reads the rate from
  // the box's text. FreqBoxChange does not run it here: barUpdating makes it return early.
  ParamsIsChange();
  barUpdating = false;
}

void T_MainForm::AddFreqButtonClick(TObject*) {
  // An empty box hands 0 to AddUserFrequency, which decides whether the value is taken; a text
  // that is not a number stops here with a message instead.
  double value = 0.0;
  if (!FreqBox->Text().empty()) {
    const std::optional<double> typed = languages::TryTextToFloat(FreqBox->Text());
    if (!typed) {
      if (MeasuringSettingEnabDis->Down() && FreqBox->Visible()) FreqBox->SetFocus();
      if (attentionBox) attentionBox->SetText(GetLanguageString(kTextUndefinedFormat));
      return;
    }
    value = *typed;
  }
  if (!AddUserFrequency(userFrequencies, value)) return;
  // The text is kept aside because changing the style and refilling the items can disturb it; it
  // is put back once the list is rebuilt from userFrequencies.
  const std::string text = FreqBox->Text();
  if (FreqBox->Style() != csDropDown) FreqBox->SetStyle(csDropDown);
  barUpdating = true;
  FreqBox->Items()->Clear();
  for (double f : userFrequencies) FreqBox->Items()->Add(GeneralNumberText(f, 15));
  FreqBox->SetText(text);
  barUpdating = false;
}

// ---------------------------------------------------------------- cut mode

void T_MainForm::CutModeCheckBoxClick(TObject*) {
  const bool on = CutModeCheckBox->Checked();
  DebugPrint(__LINE__, "CutModeCheckBoxClick Check = %d", on ? 1 : 0);
  AutoCutModeCheck->SetVisible(on);
  CutModeBar->SetVisible(on);
  CutModeEdit->SetVisible(on);
  CutModeClosePanel->SetVisible(!on);
  ParamsIsChange();
}

void T_MainForm::CutModeBarChange(TObject*) {
  // The edit must hold the new factor before the check runs: CheckParameters takes the factor from
  // the edit's text, not from the bar.
  CutModeEdit->SetText(std::to_string(CutModeBar->Position()));
  ParamsIsChange();
}

void T_MainForm::CutModeEditKeyPress(TObject*, WCHAR& Key) {
  // Typing alone does not start a check; Enter does. Until then a half-typed factor waits, unless
  // another setting causes a check that reads it.
  if (Key == VK_RETURN) ParamsIsChange();
}

void T_MainForm::AutoCutModeCheckClick(TObject*) {
  if (!CutModeCheckBox->Checked()) return;
  const bool automatic = AutoCutModeCheck->Checked();
  // Raising or lowering the minimum can move the bar and run FreqBarChange, so the flag keeps that
  // from overwriting the rate in the box.
  boxUpdating = true;
  // The automatic cut extends the bar below zero by half its maximum: a maximum of 1000 gives a
  // minimum of -500. Manual mode starts at 0 again.
  FreqBar->SetMin(automatic ? -FreqBar->Max() / 2 : 0);
  boxUpdating = false;
  CutModeBar->SetEnabled(!automatic);
  CutModeEdit->SetEnabled(!automatic);
  if (automatic) {
    ShowContinuousRate(board->maxFrequency, -50000);
  } else if (board->frequencyList.Length() > 0) {
    ShowRateList();
  }
}

// ---------------------------------------------------------------- board modes

void T_MainForm::PacketModeCheckClick(TObject*) {
  const bool on = PacketModeCheck->Checked();
  DebugPrint(__LINE__, "PacketModeCheckClick Check = %d", on ? 1 : 0);
  if (!PacketModeCheck->Enabled()) return;
  PacketFreqBox->SetVisible(on);
  PacketFreqBar->SetVisible(on);
  Label3->SetVisible(on);
  GroupBox6->SetVisible(!on);
  if (on) {
    // Packet mode and the external clock exclude each other. Clearing the other box runs its
    // handler with the box off, and that branch returns before it looks at packet mode, so the two
    // handlers do not call each other endlessly.
    if (ExternalFreqModeCheck->Checked()) {
      DebugPrint(__LINE__, "PacketModeCheckClick  External Freq Mode disable");
      ExternalFreqModeCheck->SetChecked(false);  // runs its handler
    }
    // Tested after the other box's handler, which may itself have called TimeButtonClick, so the
    // button's present state decides.
    if (TimeButton->Down()) TimeButtonClick(TimeButton);
  }
}

void T_MainForm::PacketFreqBarChange(TObject*) {
  // A linear scale of 100000 steps over the board's range, cut to a whole number. With limits 1000
  // and 101000, position 25000 gives 1000 + 100000 * 0.00001 * 25000 = 26000.
  const double f = std::trunc(board->minFrequency +
                              (board->maxFrequency - board->minFrequency) * 0.00001 * PacketFreqBar->Position());
  PacketFreqBox->SetText(GeneralNumberText(f, 15));
  PacketFreqBoxChange(nullptr);
}

void T_MainForm::PacketFreqBoxChange(TObject*) { ParamsIsChange(); }

void T_MainForm::PacketModeDisableClick(TObject*) {
  // The click changes no mode; it puts the mouse pointer on the packet mode box, 6 pixels from its
  // left edge and halfway down.
  const POINT p = PacketModeCheck->ClientToScreen(POINT{6, PacketModeCheck->Height() / 2});
  SetCursorPos(p.x, p.y);
}

void T_MainForm::ExternalFreqModeCheckClick(TObject*) {
  const bool on = ExternalFreqModeCheck->Checked();
  DebugPrint(__LINE__, "ExternalFreqModeCheckClick Check = %d", on ? 1 : 0);
  // A disabled box still logs its state but changes nothing else.
  if (!ExternalFreqModeCheck->Enabled()) return;
  if (TimeButton->Down()) TimeButtonClick(TimeButton);
  TMenuItem* const timeUnits[] = {Microsecond1, Milisecond1, Second1, Minute1, Hour1};
  if (!on) {
    // Switching off gives the time units back and ends here; the axis keeps its present unit.
    for (TMenuItem* unit : timeUnits) unit->SetEnabled(true);
    return;
  }
  // The counterpart of the exclusion in PacketModeCheckClick: that handler runs with its box off,
  // so it restores its controls and does not come back to this one.
  if (PacketModeCheck->Checked()) {
    DebugPrint(__LINE__, "ExternalFreqModeCheckClick disable packet mode");
    PacketModeCheck->SetChecked(false);  // runs its handler
  }
  for (TMenuItem* unit : timeUnits) unit->SetEnabled(false);
  // With the time units disabled, an axis button whose Tag is not 0 is handed to Samples1Click.
  if (AxisXButton->Tag() != 0) Samples1Click(Samples1);
}

void T_MainForm::ExternalStartCheckClick(TObject*) {
  const bool on = ExternalStartCheck->Checked();
  DebugPrint(__LINE__, "ExternalStartCheckClick Check = %d", on ? 1 : 0);
  if (!ExternalStartCheck->Enabled()) return;
  // Clearing the box enables the time button; setting it leaves the button as it is.
  if (!on) TimeButton->SetEnabled(true);
}

void T_MainForm::DiffModeCheckClick(TObject*) {
  // A differential input takes two of the board's channels, so 16 become 8. A box that is checked
  // but disabled counts as off.
  const bool on = DiffModeCheck->Checked() && DiffModeCheck->Enabled();
  DebugPrint(__LINE__, "DiffModeCheckClick Checked = %d", DiffModeCheck->Checked() ? 1 : 0);
  RecalcChannelCount(on ? board->channelCount / 2 : board->channelCount);
}

void T_MainForm::IsUsageAverageCheckClick(TObject*) {
  useHardwareAverage = IsUsageAverageCheck->Checked() && IsUsageAverageCheck->Enabled();
  if (board->hasHardwareAverage) {
    DebugPrint(__LINE__, "Set hardware average mode: %d", useHardwareAverage ? 1 : 0);
    if (board->device != nullptr) {
      // The value travels into the device through Get: 1 switches averaging on, 0 off. Without a
      // device the choice is kept in useHardwareAverage alone.
      QorU32 average(useHardwareAverage ? 1 : 0);
      board->device->Get(QOR_GET_DEVICE_HARDWARE_AVERAGE, &average);
    }
  }
  CheckParameters();
}

// The digital lines' use is the live view's; the box only holds it.
// ---------------------------------------------------------------- channel buttons

void T_MainForm::SetChannelButtonCount(int count) {
  DebugPrint(__LINE__, "SetChannelButtonCount ChannelCount = %d", count);
  // Number of the step in progress, so that the catch below can log where building the buttons
  // failed before it ends with critical error 3.
  int block = 0;
  try {
    ChannelListBox->Items()->Clear();
    block = 1;
    // The buttons are held as plain pointers and freed here by hand, before new ones receive the
    // same names. The glyphs belong to channelGlyphs and go when it is cleared.
    for (TSpeedButton* button : channelButtons) delete button;
    channelButtons.clear();
    channelGlyphs.clear();
    block = 2;
    // The panel's per-channel arrays are used for 32 channels at most, so the count is limited
    // before anything is indexed with it; a negative count gives no buttons.
    count = std::clamp(count, 0, 32);
    channelButtons.reserve(static_cast<std::size_t>(count));
    channelGlyphs.reserve(static_cast<std::size_t>(count));
    channelCount = count;
    const int firstTop = ExtendedChannelButton->Top() + ExtendedChannelButton->Height() + 5;
    for (int i = 0; i < count; ++i) {
      block = 3;
      ChannelListBox->Items()->Add(std::to_string(i));
      auto glyph = std::make_unique<TBitmap>();
      glyph->SetSize(glyphWidth, glyphHeight);
      DrawChannelGlyph(glyph.get(), channelColors[i], std::to_string(i));
      auto* button = new TSpeedButton(this);
      button->SetName("ChannelButton" + std::to_string(i));
      button->SetParent(Panel1);
      button->OnClick = [this](TObject* s) { ChannelButtonClick(s); };
      // Eight buttons to a row. Button 10 lands in column 2 of row 1: left 2 * cellWidth + 5, top
      // firstTop + cellHeight.
      button->SetBounds((i % 8) * cellWidth + 5, firstTop + (i / 8) * cellHeight, cellWidth, cellHeight);
      // A group of its own, with all-up allowed, lets each button toggle independently of the
      // others. ChannelButtonClick also finds the channel from this index, as GroupIndex - 1, so
      // the two must change together.
      button->SetGroupIndex(i + 1);
      button->SetAllowAllUp(true);
      button->SetPopupMenu(ColorPopupMenu);
      button->Glyph()->Assign(*glyph);
      button->GlyphChanged();
      button->SetDown(channelActive[i] == 1);
      // While the mass settings are open, new buttons are created hidden;
      // ExtendedChannelButtonClick shows them when the panel closes.
      button->SetVisible(!MassChannelSettings->Visible());
      button->BringToFront();
      channelButtons.push_back(button);
      channelGlyphs.push_back(std::move(glyph));
    }
    block = 4;
    if (!MassChannelSettings->Visible()) {
      // With no buttons there is no last one to measure, so the line is placed under the extended
      // button. While the mass settings are open it stays below that panel instead.
      const int below = count == 0 ? ExtendedChannelButton->Top() + ExtendedChannelButton->Height()
                                   : channelButtons.back()->Top() + channelButtons.back()->Height();
      Bevel7->SetTop(below + 5);
    }
    Repaint();
  } catch (...) {
    DebugPrint(__LINE__, "!!!!!!!!! SetChannelButtonCount catching... BlockNumber = %d", block);
    ExitWithCriticalError(3);
  }
}

void T_MainForm::DrawChannelGlyph(TBitmap* glyph, TColor colour, const std::string& text) {
  glyph->SetPixelFormat(pf32bit);
  TCanvas* c = glyph->Canvas();
  // The whole bitmap is painted in the button colour first, which wipes the old number when a
  // glyph is redrawn. The number is then drawn with a clear brush, and centred by measurements
  // that need the font set beforehand.
  c->Brush()->Color = clBtnFace;
  c->FillRect(RECT{0, 0, glyph->Width(), glyph->Height()});
  c->Font()->SetColor(colour);
  c->Font()->SetStyle(TFontStyles{fsBold});
  c->Font()->SetSize(12);
  c->Brush()->Style = bsClear;
  c->TextOut((glyph->Width() - c->TextWidth(text)) / 2, (glyph->Height() - c->TextHeight(text)) / 2, text);
}

void T_MainForm::ReloadColorAndState() {
  DebugPrint(__LINE__, "ReloadColorAndState");
  // Setting a button down from code can run its click handler; the busy flag keeps
  // ChannelButtonClick from taking that for the user's choice.
  channelButtonsBusy = true;
  for (std::size_t i = 0; i < channelButtons.size(); ++i) {
    DrawChannelGlyph(channelGlyphs[i].get(), channelColors[i], std::to_string(i));
    channelButtons[i]->Glyph()->Assign(*channelGlyphs[i]);
    channelButtons[i]->GlyphChanged();
    channelButtons[i]->SetDown(channelActive[i] == 1);
  }
  channelButtonsBusy = false;
}

void T_MainForm::SyncChannelButtons() {
  channelButtonsBusy = true;
  for (std::size_t i = 0; i < channelButtons.size(); ++i) {
    const bool down = channelActive[i] == 1;
    // Only buttons that differ from their channel's state are touched. CheckParameters ends here,
    // so without the busy flag a changed button could start the check again from inside itself.
    if (channelButtons[i]->Down() != down) channelButtons[i]->SetDown(down);
  }
  channelButtonsBusy = false;
}

// Packs the colours of the active channels to the front, in channel order: with channels 0, 3 and
// 5 active, entries 0, 1 and 2 take their colours. Entries past the last active channel keep their
// old values.
void T_MainForm::CompactActiveColors() {
  int next = 0;
  for (int i = 0; i < channelCount && i < 32; ++i) {
    if (channelActive[i] == 1) activeChannelColors[next++] = channelColors[i];
  }
}

void T_MainForm::ChannelButtonClick(TObject* Sender) {
  if (channelButtonsBusy) return;
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  if (button == nullptr) return;
  DebugPrint(__LINE__, "ChannelButtonClick Down = %d Allow = %d Group = %d", button->Down() ? 1 : 0,
             settingsEditable ? 1 : 0, button->GroupIndex());
  const int channel = button->GroupIndex() - 1;
  if (channel < 0 || channel >= 32) return;
  if (settingsEditable) {
    // The state is stored before the check, which reads channelActive and then replaces it with
    // the driver's answer. A button just pressed can therefore come up again if the driver drops
    // the channel.
    channelActive[channel] = button->Down() ? 1 : 0;
    ParamsIsChange();
  } else {
    // While the settings are locked, the press is undone by putting the button back to its
    // channel's stored state.
    channelButtonsBusy = true;
    button->SetDown(channelActive[channel] == 1);
    channelButtonsBusy = false;
  }
}

// ---------------------------------------------------------------- colour and gain menu

void T_MainForm::RebuildGainMenu() {
  int block = 1;
  try {
    std::vector<std::uint32_t> gains;
    for (std::uint32_t i = 0; i < board->gainList.Length() && i < 32; ++i) gains.push_back(board->gainList[i]);
    block = 2;
    for (TMenuItem* item : gainItems) delete item;
    gainItems.clear();
    // A gain the new board lacks becomes its first one.
    block = 3;
    // A board without a gain list leaves the stored gains alone, as there is no first gain to fall
    // back on.
    if (!gains.empty()) {
      for (std::int32_t& gain : channelGains) {
        if (std::find(gains.begin(), gains.end(), static_cast<std::uint32_t>(gain)) == gains.end())
          gain = static_cast<std::int32_t>(gains.front());
      }
    }
    block = 4;
    // Refills the mass settings' gain list from the new board and shows the gains just corrected,
    // if channels are selected.
    ChannelListBoxClick(nullptr);
    SetPowerButton->SetEnabled(true);
    for (std::size_t i = 0; i < gains.size(); ++i) {
      block = 5;
      // The form that returns null is used so that lack of memory for an item ends with its own
      // error, 4, rather than the general 5 of the catch.
      auto* item = new (std::nothrow) TMenuItem(this);
      if (item == nullptr) {
        DebugPrint(__LINE__, "!!!! .... Not memory for MenuItem .... !!!!");
        ExitWithCriticalError(4);
        return;
      }
      block = 6;
      item->SetName("GainItem" + std::to_string(i));
      item->SetCaption(std::to_string(gains[i]));
      item->SetRadioItem(true);
      item->SetGroupIndex(1);
      // The image list is indexed by the gain itself, not by the item's place: gain 10 uses image
      // 10.
      item->SetImageIndex(static_cast<int>(gains[i]));
      item->OnClick = [this](TObject* s) { SetPowerButtonClick(s); };
      SetPowerButton->Add(item);
      gainItems.push_back(item);
    }
  } catch (...) {
    DebugPrint(__LINE__, "!!!!! Reload Gains catching Block = %d", block);
    ExitWithCriticalError(5);
  }
}

void T_MainForm::ColorPopupMenuPopup(TObject*) {
  DebugPrint(__LINE__, "ColorPopupMenuPopup");
  // The channel the menu acts on, found anew at each opening; -1 means none, and the colour and
  // gain handlers then do nothing.
  colorMenuChannel = -1;
  POINT cursor{};
  GetCursorPos(&cursor);
  for (std::size_t i = 0; i < channelButtons.size(); ++i) {
    // The button under the pointer is preferred. If there is none, the control the menu was opened
    // for is compared with the buttons below.
    if (channelButtons[i]->Visible() && PointInControl(channelButtons[i], cursor)) {
      colorMenuChannel = static_cast<int>(i);
      break;
    }
  }
  if (colorMenuChannel < 0 && ColorPopupMenu->PopupComponent() != nullptr) {
    for (std::size_t i = 0; i < channelButtons.size(); ++i) {
      if (channelButtons[i] == ColorPopupMenu->PopupComponent()) colorMenuChannel = static_cast<int>(i);
    }
  }
  // Locked settings block the gain but not the colour: colorMenuChannel stays set, so
  // SetColorButtonClick still works.
  if (!settingsEditable || colorMenuChannel < 0) {
    SetPowerButton->SetCaption(GetLanguageString(kTextGain));
    SetPowerButton->SetEnabled(false);
    return;
  }
  SetPowerButton->SetEnabled(true);
  // A reference, so replacing an unlisted gain by the board's first one below changes the stored
  // setting as well as the caption.
  std::int32_t& gain = channelGains[colorMenuChannel];
  bool listed = false;
  for (std::uint32_t i = 0; i < board->gainList.Length(); ++i) listed = listed || board->gainList[i] == static_cast<std::uint32_t>(gain);
  if (!listed && board->gainList.Length() > 0) gain = static_cast<std::int32_t>(board->gainList[0]);
  SetPowerButton->SetCaption(GetLanguageString(kTextGain) + " " + std::to_string(gain));
  for (TMenuItem* item : gainItems) item->SetChecked(DigitsOf(item->Caption()) == std::to_string(gain));
}

void T_MainForm::SetColorButtonClick(TObject*) {
  if (colorMenuChannel < 0 || colorMenuChannel >= channelCount) return;
  ColorDialog1->SetColor(channelColors[colorMenuChannel]);
  if (!ColorDialog1->Execute()) return;
  channelColors[colorMenuChannel] = ColorDialog1->Color();
  // activeChannelColors is a separate copy, so it has to be rebuilt after any colour change.
  CompactActiveColors();
  const auto i = static_cast<std::size_t>(colorMenuChannel);
  DrawChannelGlyph(channelGlyphs[i].get(), channelColors[i], std::to_string(i));
  channelButtons[i]->Glyph()->Assign(*channelGlyphs[i]);
  channelButtons[i]->GlyphChanged();
}

void T_MainForm::SetPowerButtonClick(TObject* Sender) {
  DebugPrint(__LINE__, "SetPowerButtonClick");
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr || colorMenuChannel < 0 || colorMenuChannel >= 32) return;
  const std::string digits = DigitsOf(item->Caption(), 100);
  DebugPrint(__LINE__, "SetPowerButtonClick = %s to Channel = %d", digits.c_str(), colorMenuChannel);
  const std::optional<int> gain = IntegerOf(digits);
  if (!gain) return;
  // The gain is only stored here, with no check started. The next CheckParameters reads it if the
  // channel is active.
  channelGains[colorMenuChannel] = *gain;
  ChannelListBoxClick(nullptr);
}

// ---------------------------------------------------------------- mass settings

void T_MainForm::ExtendedChannelButtonClick(TObject*) {
  DebugPrint(__LINE__, "ExtendedChannelButtonClick MassChannelSettings = %d", MassChannelSettings->Visible() ? 1 : 0);
  const int belowButton = ExtendedChannelButton->Top() + ExtendedChannelButton->Height() + 5;
  if (MassChannelSettings->Visible()) {
    MassChannelSettings->SetVisible(false);
    for (TSpeedButton* button : channelButtons) button->SetVisible(true);
    // The hidden buttons kept their places, so the last one still tells where the line belongs;
    // without buttons it goes under the extended button.
    Bevel7->SetTop(channelButtons.empty() ? belowButton
                                          : channelButtons.back()->Top() + channelButtons.back()->Height() + 5);
  } else {
    for (TSpeedButton* button : channelButtons) button->SetVisible(false);
    MassChannelSettings->SetTop(belowButton);
    MassChannelSettings->SetVisible(true);
    Bevel7->SetTop(MassChannelSettings->Top() + MassChannelSettings->Height() + 5);
  }
  const bool shown = MassChannelSettings->Visible();
  ExtendedChannelButton->SetCaption(GetLanguageString(shown ? 156 : 154));
  ExtendedChannelButton->SetHint(GetLanguageString(shown ? 157 : 155));
}

int T_MainForm::SelectedChannelCount() const { return ChannelListBox->SelCount(); }

// Brings the mass settings in line with the selected channels. Other handlers call it with a null
// sender after changing gains or the selection, so it must not use its argument.
void T_MainForm::ChannelListBoxClick(TObject*) {
  DebugPrint(__LINE__, "ChannelListBoxClick");
  const int selected = SelectedChannelCount();
  MassChannelCountVar->SetCaption(std::to_string(selected));
  for (TControl* c : std::initializer_list<TControl*>{SetChannelColorButton, SetChannelGainButton, ActivateChannelButton,
                                                     DeactivateChannelButton, Label4}) {
    c->SetEnabled(selected > 0);
  }
  if (selected == 0) return;
  std::optional<TColor> colour;
  std::optional<std::int32_t> gain;
  bool oneColour = true;
  bool oneGain = true;
  for (int i = 0; i < ChannelListBox->Items()->Count() && i < 32; ++i) {
    if (!ChannelListBox->Selected(i)) continue;
    // Each selected channel is compared with the one selected before it, which is enough to find
    // any difference: gains 1, 4, 1 clear oneGain at the second channel, and nothing sets it
    // again.
    if (colour && *colour != channelColors[i]) oneColour = false;
    if (gain && *gain != channelGains[i]) oneGain = false;
    colour = channelColors[i];
    gain = channelGains[i];
  }
  if (oneColour && colour) ChannelColorImage->Brush()->Color = *colour;
  // Differing colours hide the sample instead of showing one channel's colour for all.
  ChannelColorImage->SetVisible(oneColour);
  ChannelColorImage->Invalidate();
  SetChannelGainButton->Items()->Clear();
  for (std::uint32_t i = 0; i < board->gainList.Length(); ++i) {
    SetChannelGainButton->Items()->Add(std::to_string(board->gainList[i]));
  }
  if (board->gainList.Length() == 0) {
    SetChannelGainButton->SetEnabled(false);
    Label4->SetEnabled(false);
    return;
  }
  // With differing gains, or a gain not in the list, the index stays -1 and the box shows no
  // choice.
  int index = -1;
  if (oneGain && gain) {
    for (int i = 0; i < SetChannelGainButton->Items()->Count(); ++i) {
      if (SetChannelGainButton->Items()->Strings(i) == std::to_string(*gain)) index = i;
    }
  }
  SetChannelGainButton->SetItemIndex(index);
}

void T_MainForm::SelectAll1Click(TObject*) {
  DebugPrint(__LINE__, "SelectAll1Click");
  for (int i = 0; i < ChannelListBox->Items()->Count(); ++i) ChannelListBox->SetSelected(i, true);
  ChannelListBoxClick(nullptr);
}

void T_MainForm::Invertselection1Click(TObject*) {
  DebugPrint(__LINE__, "Invertselection1Click");
  for (int i = 0; i < ChannelListBox->Items()->Count(); ++i) {
    ChannelListBox->SetSelected(i, !ChannelListBox->Selected(i));
  }
  ChannelListBoxClick(nullptr);
}

void T_MainForm::ActivateChannelButtonClick(TObject* Sender) {
  DebugPrint(__LINE__, "ActivateChannelButtonClick");
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (component == nullptr || SelectedChannelCount() == 0 || !settingsEditable) return;
  // One handler serves both buttons and tells them apart by component name, so renaming
  // ActivateChannelButton in the form would make it deactivate.
  const bool on = component->Name() == "ActivateChannelButton";
  // Every selected channel takes the state before any button's handler runs: the
  // parameter check each one runs sets the buttons back from the channels' states.
  for (std::size_t i = 0; i < channelButtons.size() && i < 32; ++i) {
    if (!ChannelListBox->Selected(static_cast<int>(i))) continue;
    channelButtons[i]->SetDown(on);
    channelActive[i] = on ? 1 : 0;
  }
  // Each button gets a full parameter check, so 16 buttons mean 16 checks. Unselected buttons pass
  // through too and store the state they already show.
  for (TSpeedButton* button : channelButtons) ChannelButtonClick(button);
}

void T_MainForm::SetChannelGainButtonChange(TObject*) {
  DebugPrint(__LINE__, "SetChannelGainButtonChange");
  // An empty text is what differing gains leave in the box, and must not be written to the
  // channels.
  if (SetChannelGainButton->Text().empty() || !settingsEditable) return;
  const std::optional<int> gain = IntegerOf(SetChannelGainButton->Text());
  if (!gain) return;
  for (int i = 0; i < ChannelListBox->Items()->Count() && i < 32; ++i) {
    if (ChannelListBox->Selected(i)) channelGains[i] = *gain;
  }
}

void T_MainForm::SetChannelColorButtonClick(TObject*) {
  DebugPrint(__LINE__, "SetChannelColorButtonClick");
  if (SelectedChannelCount() == 0) return;
  if (!ColorDialog1->Execute()) return;
  const TColor colour = ColorDialog1->Color();
  // Bounded by the buttons as well as the list, since the glyph and button of each selected
  // channel are indexed below. Colours may be changed while the settings are locked.
  for (int i = 0; i < ChannelListBox->Items()->Count() && i < static_cast<int>(channelButtons.size()); ++i) {
    if (!ChannelListBox->Selected(i)) continue;
    channelColors[i] = colour;
    const auto at = static_cast<std::size_t>(i);
    DrawChannelGlyph(channelGlyphs[at].get(), colour, std::to_string(i));
    channelButtons[at]->Glyph()->Assign(*channelGlyphs[at]);
    channelButtons[at]->GlyphChanged();
  }
  CompactActiveColors();
}

// ---------------------------------------------------------------- parameter check

void T_MainForm::ParamsIsChange() {
  DebugPrint(__LINE__, "ParamsIsChange");
  // The check comes first, so that the two steps after it work with the rate and channels the
  // driver has answered. They run even when the check stopped early.
  CheckParameters();
  PreviewStopTime();
  AxisXEditKeyDown();
  DebugPrint(__LINE__, "~ParamsIsChange");
}

// Builds a driver request from the form's settings, lets the device adjust it, and writes the
// result back to the rate fields, the channel states and the gains. Unreadable rate text or no
// active channel ends it early, leaving the channels as they were.
void T_MainForm::CheckParameters() {
  DebugPrint(__LINE__, "CheckParameters");
  // The rate asked: the box's text, or the board's lowest rate when empty.
  double f = board->minFrequency;
  if (!FreqBox->Text().empty()) {
    const std::optional<double> typed = languages::TryTextToFloat(FreqBox->Text());
    if (!typed) {
      if (MeasuringSettingEnabDis->Down() && FreqBox->Visible()) FreqBox->SetFocus();
      if (attentionBox) attentionBox->SetText(GetLanguageString(kTextUndefinedFormat));
      DebugPrint(__LINE__, "~CheckParameters");
      return;
    }
    f = *typed;
  }
  // The rate is held within the board's limits for the request, while the box keeps what was
  // typed: with a maximum of 100000, a typed 250000 is asked as 100000.
  if (f < board->minFrequency) {
    f = board->minFrequency;
  } else if (f > board->maxFrequency) {
    f = board->maxFrequency;
  }

  QorInitDMA p;
  p.channels.SetLength(32);
  // All 32 entries start switched off with gain 1; bit 0 of control marks a channel as on.
  for (std::uint32_t i = 0; i < 32; ++i) {
    p.channels[i].gain = 1;
    p.channels[i].control = 0;
  }
  int n = 0;
  for (int i = 0; i < channelCount && i < 32; ++i) {
    if (channelActive[i] != 1) continue;
    p.channels[static_cast<std::uint32_t>(i)].control |= 1;
    p.channels[static_cast<std::uint32_t>(i)].gain = static_cast<std::uint32_t>(channelGains[i]);
    ++n;
  }
  rateUnknown = n == 0;
  // Without an active channel there is no rate to ask for, and the division by n further down must
  // not be reached.
  if (n == 0) {
    ToChannelFreq->SetText(GetLanguageString(kTextUnknown));
    RealFreqEdit->SetText(GetLanguageString(kTextUnknown));
    DebugPrint(__LINE__, "~CheckParameters");
    return;
  }
  p.startType = 1;
  p.bufferSize = 1000;
  p.dmaMode = 1;
  p.control = 0;
  p.frameFrequency = 0.0;

  // Asks the device for one rate and returns the rate it grants. Init answers in the same
  // structure, which is copied back to p, so later steps see adjusted channels and gains too.
  // Without an attached device the asked rate is returned unchanged.
  auto probe = [this, &p](double asked) {
    p.frequency = asked;
    if (board->attached && board->device != nullptr) {
      board->init = p;
      board->device->Init(&board->init, 1);
      p = board->init;
    }
    return p.frequency;
  };
  if (AutoCutModeCheck->Checked() && CutModeCheckBox->Checked()) {
    const CutChoice choice = AutomaticCut(f, board->maxFrequency, probe);
    // AutomaticCut can probe more than once, so p may hold the rate of another attempt; the chosen
    // one is set explicitly. The factor goes into the edit because the cut section below reads it
    // from there.
    p.frequency = choice.frequency;
    CutModeEdit->SetText(std::to_string(choice.factor));
  } else {
    // A board that samples its channels together is asked for the full rate, a multiplexing one
    // for its share: 100000 over 4 channels asks 25000.
    probe(board->synchroChannels ? f : f / n);
  }

  const double r = p.frequency;
  const std::string rate = win32::FloatToStrGeneral(r, 9, languages::DecimalSeparator());
  RealFreqEdit->SetText(rate);
  FrequencyLabelVar->SetCaption(rate);
  ToChannelFreq->SetText(board->synchroChannels ? RealFreqEdit->Text() : rate);
  // r is the rate of each channel on every board (a multiplexing board was
  // asked for the total divided by the channels): a frame comes at r.
  double q = DataRateMiB(r, n, true, board->sampleSize);

  if (CutModeCheckBox->Checked()) {
    const std::optional<int> typed = IntegerOf(CutModeEdit->Text());
    const int c = CutFactor(typed);
    // A readable factor is replaced by the one CutFactor settles on; an unreadable text is left
    // for the user to correct.
    if (typed) CutModeEdit->SetText(std::to_string(c));
    // The rate left after the cut: 10000 with factor 4 shows 2500. It replaces the uncut rate in
    // the label, and the data rate for the disk test is computed from it as well.
    const std::string cutRate = win32::FloatToStrGeneral(r / c, 9, languages::DecimalSeparator());
    RealCutFreqEdit->SetText(cutRate);
    FrequencyLabelVar->SetCaption(cutRate);
    q = DataRateMiB(r / c, n, true, board->sampleSize);
  }

  // A tenth of the measured disk speed is held back: at 100, a data rate above 90 counts as too
  // fast. The warning stays silent when the speed test is off or the speed is unknown.
  if (0.9 * diskSpeed < q) {
    if (HDDSpeedTestCheck->Checked() && !diskSpeedUnknown) {
      HddSpeedLabelVar->Font()->SetColor(clRed);
      if (attentionBox) attentionBox->SetText(GetLanguageString(kTextSlowDisk));
    }
  } else {
    if (HDDSpeedTestCheck->Checked()) HddSpeedLabelVar->Font()->SetColor(clBlue);
    // A board that is not connected keeps its reason on the line.
    if (attentionBox && attentionBox->HasText() && !KeepsConnectionReason()) {
      attentionBox->SetText(nullptr);
      AttentionEdit->SetCaption("");
    }
  }

  // The states are rebuilt from the answer rather than the request, so a channel the driver
  // switched off goes off here too, and its button follows in SyncChannelButtons.
  for (std::int32_t& active : channelActive) active = 0;
  for (int j = 0; j < board->channelCount && j < 32; ++j) {
    const auto at = static_cast<std::uint32_t>(j);
    if (p.channels[at].control & 1) channelActive[j] = 1;
    channelGains[j] = static_cast<std::int32_t>(p.channels[at].gain);
  }
  SyncChannelButtons();
  DebugPrint(__LINE__, "~CheckParameters");
}

}  // namespace strommel
