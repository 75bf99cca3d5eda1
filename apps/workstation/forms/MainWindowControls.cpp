// The acquisition parameter controls of the main window and the settings
// window, the one path by which each change reaches the board, the controls'
// rebuild for a new board, the capability-driven settings and the trigger
// controls.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/forms/HorSlider.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/logic/SiNumbers.h"
#include "apps/workstation/forms/VerSlider.h"
#include "platform/vcl/FormBuilder.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

namespace {

// The character an OnKeyPress handler receives for the Enter key, a carriage return.
constexpr WCHAR kEnterKey = 13;

// A whole decimal number typed into a box (blanks around it allowed), kept
// within the int range; `fallback` when the text is no number.
long long ReadInteger(std::string_view text, long long fallback) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars accepts a leading minus but no plus, so a plus is taken off by hand; "+5"
  // reads as 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  // For a number too large for long long, from_chars leaves value untouched but still moves end
  // past the digits, so the whole-text test can come before the range test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number: "12a" gives the fallback. Empty text needs its own test,
  // because there end equals the end of the text as well.
  if (text.empty() || end != text.data() + text.size()) return fallback;
  // Overlong numbers saturate by their sign instead of falling back, in line with the clamp below:
  // twenty nines give 2147483647, and so does 3000000000 through the clamp.
  if (error == std::errc::result_out_of_range)
    return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (error != std::errc()) return fallback;
  return std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The narrowing loses nothing, since ReadInteger keeps parsed numbers within the int range and the
// fallback is an int already.
int EditInteger(TEdit* edit, int fallback) { return static_cast<int>(ReadInteger(edit->Text(), fallback)); }

// Runs `change` with an event of a control detached, so that setting the
// control from code runs no handler.
template <class Event, class Change>
void Quietly(Event& event, Change change) {
  // The handler is moved out, the event is empty while change runs, and then the handler goes
  // back. A handler that change itself assigns to this event is overwritten by that last step.
  // Other events of the same control stay attached.
  Event saved = std::move(event);
  event = nullptr;
  change();
  event = std::move(saved);
}

// Keeps channel-pair indexes within 0..15, so that 2 * p and 2 * p + 1 stay within 0..31. An
// ItemIndex of -1, nothing chosen, falls to pair 0, that is channels 0 and 1.
std::size_t Pair(int pair) { return static_cast<std::size_t>(pair < 0 || pair > 15 ? 0 : pair); }

// The text of the "all channels" item, English at 0 and Russian at 1.
const char* const kAll[2] = {"all", "все"};

}  // namespace

// The edit's number (0 when it is none), within minimum..maximum, written back.
int ReadClampedEdit(TEdit* edit, int minimum, int maximum) {
  // Text that is no number counts as 0 and is then clamped like any other value, so with a minimum
  // above 0 it becomes that minimum.
  const int value = std::clamp(EditInteger(edit, 0), minimum, maximum);
  // Writing the text back can run the box's own OnChange. A caller whose box has such a handler
  // detaches it first, as ParameterEditKeyPress does for the offset boxes.
  edit->SetText(std::to_string(value));
  return value;
}

// The same with unsigned comparison.
unsigned long ReadClampedEditUnsigned(TEdit* edit, unsigned long minimum, unsigned long maximum) {
  // The cast through unsigned int turns a negative entry into a large number, so it clamps to the
  // maximum: "-1" becomes 4294967295 and, within 0..15, ends as 15.
  const auto value = static_cast<unsigned long>(static_cast<unsigned int>(EditInteger(edit, 0)));
  const unsigned long clamped = std::clamp(value, minimum, maximum);
  edit->SetText(std::to_string(clamped));
  return clamped;
}

void TMainWindowForm::ConnectParameterControls() {
  TSettingsWindowForm* s = SettingsWindow;
  // A settings window that could not be made whole has ended the program.
  if (s == nullptr || s->failed) return;
  // Both track bars pass themselves as Sender, and their handlers use that to drop events that
  // report an unchanged position. Calls from code pass nullptr and skip that test.
  TrackBarFreq->OnChange = vcl::Handler(this, &TMainWindowForm::TrackBarFreqChange);
  TrackBarSize->OnChange = vcl::Handler(this, &TMainWindowForm::TrackBarSizeChange);
  GroupBoxSize->OnDblClick = vcl::Handler(this, &TMainWindowForm::GroupBoxSizeDblClick);
  GroupBoxFreq->OnDblClick = vcl::Handler(this, &TMainWindowForm::GroupBoxFreqDblClick);
  ComboBoxFreq->OnChange = vcl::Handler(this, &TMainWindowForm::ComboBoxFreqChange);
  ComboBoxFreq->OnDblClick = vcl::Handler(this, &TMainWindowForm::ComboBoxFreqDblClick);
  ComboBoxFreq->OnKeyPress = vcl::Handler(this, &TMainWindowForm::ComboBoxFreqKeyPress);
  ComboBoxView->OnChange = vcl::Handler(this, &TMainWindowForm::OnChangeComboBoxView);
  SpeedButtonGains->OnClick = vcl::Handler(this, &TMainWindowForm::SpeedButtonGainsClick);
  spbChannels->OnClick = vcl::Handler(this, &TMainWindowForm::spbChannelsClick);

  s->cbChannelPairSelect->OnChange = vcl::Handler(this, &TMainWindowForm::ChannelPairChange);
  s->RGISCh0->OnClick = vcl::Handler(this, &TMainWindowForm::Input0Change);
  s->RGISCh1->OnClick = vcl::Handler(this, &TMainWindowForm::Input1Change);
  s->RadioGroupInResistance->OnClick = vcl::Handler(this, &TMainWindowForm::ResistChange);
  s->EditOfs0->OnChange = vcl::Handler(this, &TMainWindowForm::Offset0Change);
  s->EditOfs1->OnChange = vcl::Handler(this, &TMainWindowForm::Offset1Change);
  s->CBDifferential->OnClick = vcl::Handler(this, &TMainWindowForm::CBDifferentialClick);
  s->CBExtFreq->OnClick = vcl::Handler(this, &TMainWindowForm::CBExtFreqClick);
  s->CheckBoxPack->OnClick = vcl::Handler(this, &TMainWindowForm::CheckBoxPackClick);
  s->SpeedButtonBirstFreq->OnClick = vcl::Handler(this, &TMainWindowForm::SpeedButtonBirstFreqClick);
  s->CheckBoxUseMult->OnClick = vcl::Handler(this, &TMainWindowForm::CheckBoxUseMultClick);
  s->ComboBoxPacketSizeList->OnChange = vcl::Handler(this, &TMainWindowForm::PacketSizeChange);
  s->EditPacketNumber->OnChange = vcl::Handler(this, &TMainWindowForm::EditPacketNumberChange);
  s->ButtonPacketNumber->OnClick = vcl::Handler(this, &TMainWindowForm::ButtonPacketNumberClick);
  for (TMenuItem* item : {s->PMUseSlaveBasMaster, s->PMUseFirstSecondchannel, s->PMUsemasterslavemode,
                          s->PMUseinternalExternalclock})
    item->OnClick = vcl::Handler(this, &TMainWindowForm::ChannelPairModeItemClick);

  for (TCheckBox* box : {s->cbSyncSourceExternal, s->cbSyncSourceMaster})
    box->OnClick = vcl::Handler(this, &TMainWindowForm::TriggerSourceClick);
  for (TCheckBox* box : s->syncSourceBoxes) box->OnClick = vcl::Handler(this, &TMainWindowForm::TriggerSourceClick);
  // The order of these pairs is a contract: the index becomes the button's tag, and
  // SliderButtonClick and SliderChange use the tag as the index into NumericEntryLimits. Level is
  // 0, prehistory 1, delay 2 and the two offsets 3 and 4.
  const struct {
    TButton* button;
    TEdit* edit;
  } entries[5] = {{s->ButtonSetLevel, s->EditSyncLevel}, {s->ButtonSetPrehist, s->EditPrehist},
                  {s->ButtonSetDelay, s->EditDelay},     {s->ButtonSetOfs0, s->EditOfs0},
                  {s->ButtonSetOfs1, s->EditOfs1}};
  for (int i = 0; i < 5; ++i) {
    entries[i].button->SetTag(i);
    entries[i].button->OnClick = vcl::Handler(this, &TMainWindowForm::SliderButtonClick);
    // The five boxes share one Enter handler, which reads the level, prehistory and offset boxes
    // together whichever of them had the key.
    entries[i].edit->OnKeyPress = vcl::Handler(this, &TMainWindowForm::ParameterEditKeyPress);
  }
  s->RadioGroupFSW->OnClick = vcl::Handler(this, &TMainWindowForm::RadioGroupFSWClick);
  s->RGISSync->OnClick = vcl::Handler(this, &TMainWindowForm::RadioGroupFSWClick);
  s->ComboBoxExtSyncGain->OnChange = vcl::Handler(this, &TMainWindowForm::ExtSyncSettingChange);
  s->ComboBoxExCb1->OnChange = vcl::Handler(this, &TMainWindowForm::ExtSyncSettingChange);
  for (TComboBox* mode : {s->CBMode0, s->CBMode1, s->CBMode2})
    mode->OnChange = vcl::Handler(this, &TMainWindowForm::TimerSettingsChange);
  s->ButtonApplyDevider->OnClick = vcl::Handler(this, &TMainWindowForm::TimerSettingsChange);

  // The settings window's own handlers reach the main window through its host.
  SettingsHost::TrackBarFreqChange = [this] { TMainWindowForm::TrackBarFreqChange(nullptr); };
  // SyncInputResistance is read when the settings window makes the call, not now, so the list
  // follows the value in force at that moment.
  SettingsHost::FillExtSyncGainList = [this] { TMainWindowForm::FillExtSyncGainList(SyncInputResistance); };
  SettingsHost::PacketSizeChange = [this] { TMainWindowForm::PacketSizeChange(nullptr); };
  GainsWindow->onHide = [this](TFormGains*) { GainsWindowClosed(); };
  // The settings window's channel lists are refreshed before ComboBoxChChange applies the new
  // selection.
  ChannelSelection->onChannelsChanged = [this] {
    SettingsWindow->RefreshChannelLists();
    ComboBoxChChange(nullptr);
  };
  // Run once by hand so that the packet controls start out enabled or disabled to match the check
  // box. It ends in TrackBarFreqChange, so session_ has to exist before this method is called.
  CheckBoxUseMultClick(nullptr);
}

// ----- the parameters-changed path --------------------------------------------------------------

void TMainWindowForm::TrackBarFreqChange(TObject* Sender) {
  // The one gate for changes. A move of the rate bar counts when its position differs from the
  // last one seen. With any other Sender, nullptr included, the test is skipped and the change
  // goes through.
  if (Sender == TrackBarFreq) {
    const int position = TrackBarFreq->Position();
    if (position == LastRatePosition) return;
    LastRatePosition = position;
  }
  // Data taken with the old parameters must no longer count as valid, whether or not an
  // acquisition is running.
  DataValid = 0;
  bool restart = false;
  if (Running()) {
    // A running acquisition is stopped before the parameters change and started again at the end.
    // The idle branch clears the zoom pane and the picture instead.
    session_->ResetStart();
    StopDevice();
    restart = true;
  } else {
    ZoomPaneOff();
    Repaint();
  }
  session_->RequestApply();
  // While ResetParameterControls rebuilds the controls, their handlers land here again and again.
  // The request is noted, but the half-built state is not applied; the reset applies the
  // parameters itself when it has finished.
  if (ReconfigureBusy != 0) return;
  ApplyParameters(true);
  // A start follows when this call did the stopping, so changing a parameter while idle does not
  // begin an acquisition.
  if (restart) {
    session_->RequestApply();
    StartAcquisition();
  }
}

void TMainWindowForm::ZoomPaneOff() {
  // ZoomShown makes the call cheap to repeat: once the pane is off, the displays are told nothing
  // more.
  if (ZoomShown == 0) return;
  const RECT area = PlotArea();
  // Both displays get the same message with the same plot area; a display that is not loaded is
  // skipped.
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1})
    if (display != nullptr) display->OnMouseButton(&area, 1, 0, 3);
  ZoomShown = 0;
}

// ----- buffer size ------------------------------------------------------------------------------

namespace {

// The first index of the list whose size is at least `size`, below `limit`; `fallback` when none.
int FirstSizeAtLeast(const QorBufferTypeU32& list, std::uint64_t size, int limit, int fallback) {
  // The list is searched in its own order, so the result is the smallest fitting size when the
  // list ascends. With 1024, 2048, 4096 a size of 1500 gives index 1; a size of 4096 with a limit
  // of 2 gives the fallback.
  for (std::uint32_t i = 0; i < list.Length() && static_cast<int>(i) < limit; ++i)
    if (list[i] >= size) return static_cast<int>(i);
  return fallback;
}

}  // namespace

void TMainWindowForm::TrackBarSizeChange(TObject* Sender) {
  // The same test as for the rate bar: an event that reports the position already seen changes
  // nothing.
  if (Sender == TrackBarSize) {
    const int position = TrackBarSize->Position();
    if (position == LastSizePosition) return;
    LastSizePosition = position;
  }
  // SetPosition below, and in MoveSizeControls, can raise this handler again. The flag ends such a
  // nested call before it shows the message box a second time or applies anything.
  if (SizeEntryBusy != 0) return;
  session_->RequestApply();
  SizeEntryBusy = 1;
  TSettingsWindowForm* s = SettingsWindow;
  // With multi-record on, the buffer size follows from packet size times packet count. The user is
  // sent to that tab, the bar and the box return to the packets' total, and the method leaves
  // without applying parameters.
  if (s->CheckBoxUseMult->Checked()) {
    const bool ru = Language == 1;
    Application->MessageBox(ru ? "Включен режим мультизаписи.\nИспользуйте вкладку \"Мультизапись\" для задания параметров."
                               : "Multirecord mode. Use \"Multirecord \" tab to set parameters",
                            ru ? "Предупреждение" : "Attention", MB_OK);
    s->Show();
    s->SetFocus();
    s->PageControl1->SetActivePage(s->TabSheetMultiRecord);
    s->ComboBoxPacketSizeList->SetFocus();
    const int chosen = s->ComboBoxPacketSizeList->ItemIndex();
    // With no packet size chosen, ReadPackets is given an empty string in place of an item that
    // does not exist.
    const PacketChoice packets = ReadPackets(chosen >= 0 ? s->ComboBoxPacketSizeList->Items()->Strings(chosen) : "",
                                             s->EditPacketNumber->Text(), DeviceInfo);
    const std::uint64_t size = packets.total();
    // A total above the whole list puts the bar at its right end.
    const int index = FirstSizeAtLeast(DeviceInfo.sizeList, size, std::numeric_limits<int>::max(), TrackBarSize->Max());
    TrackBarSize->SetPosition(index);
    // The position is read back and remembered, so that a later event that merely reports it is
    // dropped by the test at the top.
    LastSizePosition = TrackBarSize->Position();
    ComboBoxSize->SetText(std::to_string(size));
    SizeEntryBusy = 0;
    // The total is 64 bits wide and the display takes 32, so it is capped rather than wrapped:
    // 4294967296 shows as 4294967295, not as 0.
    ShowSizeAndRate(static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)), 0.0f);
    return;
  }
  if (!Running()) {
    DataValid = 0;
    ZoomPaneOff();
    Repaint();
  }
  // The flag has to be down again before the common path runs, or the next move of the bar would
  // be ignored. The nullptr below keeps the rate bar's own position test from dropping this size
  // change.
  SizeEntryBusy = 0;
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::GroupBoxSizeDblClick(TObject*) {
  // Swaps the bar for the text box and back. The box opens with the size at the bar's position,
  // and nothing is applied to the board.
  if (TrackBarSize->Visible()) {
    TrackBarSize->SetVisible(false);
    ComboBoxSize->SetVisible(true);
    const std::uint32_t size = SizeFromList(DeviceInfo, kModeNormal, TrackBarSize->Position());
    ComboBoxSize->SetText(std::to_string(size));
  } else {
    ComboBoxSize->SetVisible(false);
    TrackBarSize->SetVisible(true);
  }
}

// ----- rate -------------------------------------------------------------------------------------

void TMainWindowForm::UpdateRateTrackBarRange(std::uint32_t selected) {
  // A board with a rate list has one bar position per entry, so its range does not depend on how
  // many channels are selected.
  if (CurrentDevice == nullptr || DeviceInfo.frequencyList.Length() > 0) return;
  double x = DeviceInfo.maxFrequency;
  // Without memory of this kind and without synchronous channels, the selected channels share the
  // top rate. With 1000000 Hz and four channels x becomes 250000, and the bar then ends at 250 kHz
  // with a mark every 12. Zero selected channels must not reach the division.
  if (DeviceInfo.hasInitMemory == 0 && !DeviceInfo.hasSynchroChannels && selected > 0) x /= selected;
  // Bar positions are whole kilohertz; adding 0.5 before the cut rounds to the nearest one.
  const int maximum = static_cast<int>(std::trunc(x * 0.001 + 0.5));
  TrackBarFreq->SetMax(maximum);
  TrackBarFreq->SetFrequency(std::max(1, maximum / 20));
}

void TMainWindowForm::GroupBoxFreqDblClick(TObject*) {
  // While external frequency is checked the open box stays open, so a double click cannot bring
  // the rate bar back.
  if (SettingsWindow->CBExtFreq->Checked() && ComboBoxFreq->Visible()) return;
  if (TrackBarFreq->Visible()) {
    TrackBarFreq->SetVisible(false);
    ComboBoxFreq->SetVisible(true);
    double rate = RateFromTrackBar(TrackBarFreq->Position(), DeviceInfo.frequencyList, kModeNormal).rate;
    const std::uint32_t selected = ChannelSelection->CountSelected();
    // The box shows the rate per channel where channels are not sampled together: 100 kHz on the
    // bar with four channels selected is shown as 25 kHz.
    if (!DeviceInfo.hasSynchroChannels && selected > 0) rate /= selected;
    ComboBoxFreq->SetText(FormatWithSiPrefix(ValueKindFrequency, Language, "###0.##", rate));
    // The box opens on the rate in force: until a rate is typed into it, that rate stays.
    TypedRate = 0.0f;
  } else {
    ComboBoxFreq->SetVisible(false);
    TrackBarFreq->SetVisible(true);
  }
}

void TMainWindowForm::ApplyTypedRate() {
  // Blanks after the text count as little as those before it: "7 kHz " is 7 kHz.
  std::string typed = ComboBoxFreq->Text();
  // For a text of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  typed.erase(typed.find_last_not_of(" \t") + 1);
  TypedRate = static_cast<float>(ParseValueWithUnit(typed.c_str(), ValueKindFrequency));
  // With external frequency checked, the typed value goes straight to the common path, without the
  // test for a positive number and without the small reduction for list rates.
  if (SettingsWindow->CBExtFreq->Checked()) {
    TrackBarFreqChange(nullptr);
    return;
  }
  // Written as a negated comparison so that a NaN is turned away along with zero and negative
  // values.
  if (!(TypedRate > 0.0f)) return;
  // A rate of the list is asked a little below, so that the board takes the entry it names.
  if (DeviceInfo.frequencyList.Length() > 0) TypedRate = static_cast<float>(static_cast<double>(TypedRate) - 0.1);
  ApplyParameters(true);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::ComboBoxFreqDblClick(TObject*) { ApplyTypedRate(); }

void TMainWindowForm::ComboBoxFreqKeyPress(TObject*, WCHAR& Key) {
  // TypedRate follows the text on Enter or a double click, not on each key, so a half-typed rate
  // is not applied.
  if (Key == kEnterKey) ApplyTypedRate();
}

void TMainWindowForm::ComboBoxFreqChange(TObject*) {
  const int chosen = ComboBoxFreq->ItemIndex();
  // A change without a chosen item is typed text, which waits for Enter or a double click.
  if (chosen < 0) return;
  const double rate = ParseValueWithUnit(ComboBoxFreq->Items()->Strings(chosen).c_str(), ValueKindFrequency);
  if (!(rate > 0.0)) return;
  // The same small reduction as in ApplyTypedRate: an entry of 50000 is asked for as 49999.9 when
  // the board has a rate list.
  TypedRate = static_cast<float>(DeviceInfo.frequencyList.Length() > 0 ? rate - 0.1 : rate);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::CheckBoxPackClick(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  // The frame rate slider can be opened while frame mode is checked.
  s->SpeedButtonBirstFreq->SetEnabled(s->CheckBoxPack->Checked());
  // A running acquisition goes on in the new frame mode (not while the controls are being reset
  // for a board).
  if (Running() && ReconfigureBusy == 0) TrackBarFreqChange(nullptr);
}

void TMainWindowForm::CBExtFreqClick(TObject*) {
  // The toggle runs when the box's visibility and the check disagree. On checking, a hidden box is
  // opened; on unchecking, an open box is closed, which works because the early return in
  // GroupBoxFreqDblClick needs the check to be set.
  if (ComboBoxFreq->Visible() != SettingsWindow->CBExtFreq->Checked()) GroupBoxFreqDblClick(nullptr);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::SetTrackBarsFromValues(float rate, std::uint32_t size) {
  // The bars are made to show given values here. With both handlers attached, each SetPosition
  // would count as a user's change and apply the parameters again.
  Quietly(TrackBarFreq->OnChange, [&] {
    Quietly(TrackBarSize->OnChange, [&] {
      const QorBufferTypeDouble& list = DeviceInfo.frequencyList;
      const std::uint32_t n = list.Length();
      if (n > 0) {
        // Bar position p stands for list entry n - 1 - p, so the list is walked from its end. With
        // the list 100, 50, 25 a rate of 40 passes 25 and stops at 50, position 1. A rate above
        // every entry leaves the bar where it is.
        for (std::uint32_t p = 0; p < n; ++p)
          if (rate <= list[n - 1 - p]) {
            TrackBarFreq->SetPosition(static_cast<int>(p));
            break;
          }
      } else {
        // Without a list the position is the rate in whole kilohertz, cut and not rounded: 12700
        // Hz gives 12. RestoreRateBetweenPlaces deals with such a rate.
        TrackBarFreq->SetPosition(static_cast<int>(std::trunc(rate * 0.001)));
      }
      // When no listed size is large enough the bar is not moved, although the text shown below
      // still gives the size passed in.
      const int index = FirstSizeAtLeast(DeviceInfo.sizeList, size, std::numeric_limits<int>::max(), -1);
      if (index >= 0) TrackBarSize->SetPosition(index);
    });
  });
  ShowSizeAndRate(size, rate);
}

void TMainWindowForm::RestoreRateBetweenPlaces(float rate) {
  // Rates between positions exist on boards without a rate list. NaN, zero and negative rates end
  // here too, as does a call with no board.
  if (CurrentDevice == nullptr || DeviceInfo.frequencyList.Length() > 0 || !(rate > 0.0f)) return;
  // A whole number of kilohertz has its own bar position and needs no text box.
  if (std::fmod(static_cast<double>(rate), 1000.0) == 0.0) return;
  Quietly(TrackBarFreq->OnChange, [&] {
    // Moves the bar to the nearest position, 13 for 12700 Hz, as a stand-by for when it is shown
    // again. The exact rate lives in the box and in TypedRate.
    TrackBarFreq->SetPosition(static_cast<int>(std::lround(static_cast<double>(rate) * 0.001)));
  });
  if (TrackBarFreq->Visible()) {
    TrackBarFreq->SetVisible(false);
    ComboBoxFreq->SetVisible(true);
  }
  // Six decimals instead of the usual two, so that the fraction which brought the box up is not
  // rounded away in it.
  ComboBoxFreq->SetText(FormatWithSiPrefix(ValueKindFrequency, Language, "###0.######", rate));
  TypedRate = rate;
}

void TMainWindowForm::PlaceFrequencyMode(int mode, std::uint32_t size) {
  const QorBufferTypeDouble& rates = DeviceInfo.frequencyList;
  // The faster modes sit past the list's positions. With ten rates the normal positions are 0..9,
  // double is 10 and quadro 11, which matches the maximum that ResetParameterControls gives the
  // bar.
  const int place = static_cast<int>(rates.Length()) - 1 + mode;  // one past the list: double
  // A place beyond the bar's maximum belongs to a mode the board does not have. With the rate box
  // open instead of the bar, there is nothing to place.
  if (rates.Length() == 0 || !TrackBarFreq->Visible() || mode <= kModeNormal || place > TrackBarFreq->Max()) return;
  const QorBufferTypeU32& sizes = mode == kModeDouble ? DeviceInfo.sizeListDouble : DeviceInfo.sizeListQuadro;
  Quietly(TrackBarFreq->OnChange, [&] {
    Quietly(TrackBarSize->OnChange, [&] {
      TrackBarFreq->SetPosition(place);
      // The faster modes have size lists of their own. The limit of Max() + 1 still allows the
      // last position but keeps an entry beyond the bar's end from being chosen.
      const int index = FirstSizeAtLeast(sizes, size, TrackBarSize->Max() + 1, -1);
      if (index >= 0) TrackBarSize->SetPosition(index);
    });
  });
}

// ----- channels and view ------------------------------------------------------------------------

void TMainWindowForm::ComboBoxChChange(TObject*) {
  session_->RequestApply();
  // Taken over before the rebuild; RebuildViewChannelList then sets ViewChannel again to match the
  // new items.
  ViewChannel = ComboBoxView->ItemIndex();
  RebuildViewChannelList();
  // On boards where channels share the top rate, the number selected decides how far the bar
  // reaches, so the range is set before the parameters are applied.
  if (!DeviceInfo.hasSynchroChannels) UpdateRateTrackBarRange(ChannelSelection->CountSelected());
  ApplyParameters(false);
  UpdateTriggerSourceBoxes();
  // A running acquisition has to be restarted with the new channels, and the common path does
  // that. When idle, clearing the old picture is enough.
  if (Running()) {
    TrackBarFreqChange(nullptr);
    return;
  }
  DataValid = 0;
  ZoomPaneOff();
  Repaint();
}

void TMainWindowForm::RebuildViewChannelList() {
  // The chosen channel is remembered by the number in its item, since its index shifts as other
  // channels come and go. The text has to be read before Clear. With 0, 2 and 5 listed, "5" is
  // item 3; without channel 2 it is item 2 and stays chosen.
  const int chosen = ComboBoxView->ItemIndex();
  int noted = -1;
  if (chosen > 0) noted = static_cast<int>(ReadInteger(ComboBoxView->Items()->Strings(chosen), -1));
  TStrings* items = ComboBoxView->Items();
  items->Clear();
  items->Add(SettingsWindow->RadioRussian->Checked() ? kAll[1] : kAll[0]);
  int found = -1;
  for (std::uint32_t i = 0; i < DeviceInfo.channelCount && i < kMaxChannels; ++i) {
    if (!ChannelSelection->Selected(static_cast<int>(i))) continue;
    if (static_cast<int>(i) == noted) found = items->Count();
    items->Add(std::to_string(i));
  }
  int item = chosen;
  // A channel that is no longer selected gives way to item 0, all channels.
  if (noted >= 0) item = found >= 0 ? found : 0;
  if (item >= items->Count() || item < 0) item = 0;
  ComboBoxView->SetItemIndex(item);
  // ViewChannel holds the item index in this list, with 0 for all, and not the channel number.
  ViewChannel = item;
}

void TMainWindowForm::OnChangeComboBoxView(TObject*) { ViewChannel = ComboBoxView->ItemIndex(); }

void TMainWindowForm::spbChannelsClick(TObject*) {
  // The button works as a switch: pressed shows the channel window just below it, released hides
  // it.
  if (!spbChannels->Down()) {
    ChannelSelection->Hide();
    return;
  }
  const POINT at = spbChannels->ClientToScreen(POINT{0, 0});
  ChannelSelection->SetLeft(at.x);
  ChannelSelection->SetTop(at.y + 40);
  ChannelSelection->Show();
}

void TMainWindowForm::ChannelPairModeItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  // The click just flips the check mark. The item with tag 2 also causes a repaint; nothing is
  // applied to the board here.
  item->SetChecked(!item->Checked());
  if (item->Tag() == 2) Invalidate();
}

void TMainWindowForm::CBDifferentialClick(TObject*) {
  // The pair list and gain frames are rebuilt first, so that ComboBoxChChange applies the state
  // that belongs to the new mode. Differential mode halves the number of gain frames.
  RebuildChannelPairList();
  RebuildGainFrames();
  ComboBoxChChange(nullptr);
}

void TMainWindowForm::RebuildChannelPairList() {
  TSettingsWindowForm* s = SettingsWindow;
  const bool ru = Language == 1;
  ComboBoxView->Items()->Clear();
  ComboBoxView->Items()->Add(ru ? kAll[1] : kAll[0]);
  // This is a first fill with every channel of the board. RebuildViewChannelList later narrows it
  // to the selected ones.
  for (std::uint32_t i = 0; i < DeviceInfo.channelCount; ++i) ComboBoxView->Items()->Add(std::to_string(i));
  ComboBoxView->SetItemIndex(0);
  s->RefreshChannelLists();
  ShowChannelItems(static_cast<int>(DeviceInfo.channelCount), 0);
  DrawChannelBadge(0);
  ShowChannelItems(static_cast<int>(DeviceInfo.channelCount), 0);
  // The new board starts at its first pair. This comes before the pair list is filled, since
  // ItemIndex is set from it below.
  ChannelPair = 0;
  s->cbChannelPairSelect->Items()->Clear();
  const std::string word = ru ? "Каналы: " : "Channels: ";
  // With one or two channels there is a single pair, so the list is left disabled after its values
  // have been loaded.
  if (DeviceInfo.channelCount < 3) {
    s->cbChannelPairSelect->Items()->Add(word + "0-1");
    s->cbChannelPairSelect->SetItemIndex(0);
    s->cbChannelPairSelect->SetEnabled(true);
    ChannelPairChange(nullptr);
    s->cbChannelPairSelect->SetEnabled(false);
    return;
  }
  // One item per two channels: eight channels give 0-1, 2-3, 4-5 and 6-7, and the item index is
  // the pair number.
  for (std::uint32_t j = 0; j < DeviceInfo.channelCount / 2; ++j)
    s->cbChannelPairSelect->Items()->Add(word + std::to_string(2 * j) + "-" + std::to_string(2 * j + 1));
  s->cbChannelPairSelect->SetEnabled(true);
  s->cbChannelPairSelect->SetItemIndex(ChannelPair);
  // Called directly, so that the captions and values of the first pair are loaded whether or not
  // setting the item raised the event.
  ChannelPairChange(nullptr);
}

void TMainWindowForm::ChannelPairChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  // ChannelPair must change before the controls do. Setting them runs Input0Change, Offset0Change
  // and their like, which write into the arrays at the current pair; with the new pair in force
  // they put back the value just read, with the old one they would overwrite its settings.
  ChannelPair = s->cbChannelPairSelect->ItemIndex();
  const std::size_t p = Pair(ChannelPair);
  const bool ru = Language == 1;
  const std::string first = std::to_string(2 * p), second = std::to_string(2 * p + 1);
  s->RGISCh0->SetCaption((ru ? "Канал" : "Chn") + first);
  s->RGISCh1->SetCaption((ru ? "Канал" : "Chn") + second);
  s->LabelOfs0->SetCaption((ru ? "Смещ" : "Offset") + first);
  s->LabelOfs1->SetCaption((ru ? "Смещ" : "Offset") + second);
  // Each control's own handler runs as its value changes.
  s->RGISCh0->SetItemIndex(Input[2 * p]);
  s->RGISCh1->SetItemIndex(Input[2 * p + 1]);
  // ResistChange gives all channels the same resistance, and returns at once when the value set
  // here is already in force.
  s->RadioGroupInResistance->SetItemIndex(Resist[2 * p]);
  s->EditOfs0->SetText(std::to_string(Delta[2 * p]));
  s->EditOfs1->SetText(std::to_string(Delta[2 * p + 1]));
}

// ----- inputs -----------------------------------------------------------------------------------

void TMainWindowForm::Input0Change(TObject*) {
  Input[2 * Pair(ChannelPair)] = SettingsWindow->RGISCh0->ItemIndex();
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::Input1Change(TObject*) {
  Input[2 * Pair(ChannelPair) + 1] = SettingsWindow->RGISCh1->ItemIndex();
  TrackBarFreqChange(nullptr);
}

// The offset is stored as typed and not sent yet: there is no call to TrackBarFreqChange, and the
// clamp to -128..127 comes with Enter in ParameterEditKeyPress. An empty box counts as 0.
void TMainWindowForm::Offset0Change(TObject*) { Delta[2 * Pair(ChannelPair)] = EditInteger(SettingsWindow->EditOfs0, 0); }

void TMainWindowForm::Offset1Change(TObject*) {
  Delta[2 * Pair(ChannelPair) + 1] = EditInteger(SettingsWindow->EditOfs1, 0);
}

void TMainWindowForm::ResistChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  const int r = s->RadioGroupInResistance->ItemIndex();
  // Repeated values stop here, which spares the board a gain query and a restart.
  // EnableControlsByCapabilities sets InputResistance to -1 to get past this test.
  if (r == InputResistance) return;
  // The resistance is one setting for the whole board, so it is copied to every channel and not
  // just to the pair shown.
  Resist.fill(r);
  InputResistance = r;
  const bool ru = Language == 1;
  if (r == 0) s->RadioGroupInResistance->SetHint(ru ? "Высокоомный вход 1 МОм" : "High Impendance Channel 1 MOhm");
  if (r == 1) s->RadioGroupInResistance->SetHint(ru ? "Низкоомный вход 50 Ом" : "Low Impendance Channel 50 Ohm");
  // Coupling is offered for 1 MOhm only, and only by a board that has it.
  const bool coupling = r == 0 && (CurrentDevice == nullptr || DeviceInfo.hasInputCouplingAcDc != 0);
  s->RGISCh0->SetEnabled(coupling);
  s->RGISCh1->SetEnabled(coupling);
  // Coupling cannot be chosen at 50 Ohm, so it returns to 0 for all channels. Both groups are set
  // quietly because the single TrackBarFreqChange at the end covers the whole change.
  if (r == 1) {
    Quietly(s->RGISCh0->OnClick, [&] { s->RGISCh0->SetItemIndex(0); });
    Quietly(s->RGISCh1->OnClick, [&] { s->RGISCh1->SetItemIndex(0); });
    Input.fill(0);
  }
  if (CurrentDevice != nullptr) {
    // The gains on offer depend on the resistance, so the list is asked for again. A board that
    // refuses the specific code, or answers with no entries, is asked for its general gain list;
    // if that fails too, the list stays empty.
    QorBufferTypeU32& list = DeviceInfo.gainList;
    list.Clear();
    const std::uint32_t code = r == 1 ? QOR_GET_DEVICE_GAIN_LIST_50_OHM : QOR_GET_DEVICE_GAIN_LIST_1_MOHM;
    if (CurrentDevice->Get(code, &list) != 0 || list.Length() == 0) {
      list.Clear();
      if (CurrentDevice->Get(QOR_GET_DEVICE_GAIN_LIST, &list) != 0) list.Clear();
    }
    // A length above the capacity is cut, so that the loops over the list stay within its storage.
    if (list.length > list.capacity) list.length = list.capacity;
  }
  // The boxes show entries of the list just read and would otherwise offer gains of the other
  // resistance.
  RebuildGainFrames();
  SpeedButtonGains->SetVisible(true);
  SetAxisClick(nullptr);
  TrackBarFreqChange(nullptr);
}

// ----- gains ------------------------------------------------------------------------------------

void TMainWindowForm::RebuildGainFrames() {
  std::uint32_t frames = 1;
  if (DeviceInfo.hasGainsPerChannel) {
    frames = std::min(DeviceInfo.channelCount, kMaxChannels);
    // In differential mode two channels form one input, so eight channels need four frames.
    if (DeviceInfo.hasDifferentialInput && SettingsWindow->CBDifferential->Checked()) frames /= 2;
  }
  // At least one frame remains, even when the channel count is 0 or when one channel has been
  // halved to none.
  frames = std::max<std::uint32_t>(frames, 1);
  GainsWindow->SetFrameCount(frames, vcl::Handler(this, &TMainWindowForm::GainFrameChange));
  const QorBufferTypeU32& gains = DeviceInfo.gainList;
  for (std::uint32_t i = 0; i < frames && i < GainsWindow->rows.size(); ++i) {
    TComboBox* box = GainsWindow->rows[i]->ComboBox1;
    Quietly(box->OnChange, [&] {
      box->Items()->Clear();
      int chosen = 0;
      // The gain is kept by value, not by position. With 1, 2, 5, 10 a gain of 5 picks item 2. If
      // the new list has no 5, item 0 is chosen and ChannelGains takes that entry's value, so that
      // the box and the stored gain agree.
      for (std::uint32_t g = 0; g < gains.Length(); ++g) {
        if (static_cast<std::int32_t>(gains[g]) == ChannelGains[i] && chosen == 0) chosen = static_cast<int>(g);
        box->Items()->Add(std::to_string(gains[g]));
      }
      // An empty list leaves the box without items and the stored gain as it was.
      if (gains.Length() > 0) {
        box->SetItemIndex(chosen);
        ChannelGains[i] = static_cast<std::int32_t>(gains[static_cast<std::uint32_t>(chosen)]);
      }
    });
  }
  GainsWindow->SetLabels(Language, DeviceInfo.hasGainsPerChannel != 0);
}

void TMainWindowForm::GainFrameChange(TObject* Sender) {
  auto* box = dynamic_cast<TComboBox*>(Sender);
  if (box == nullptr) return;
  // The box's tag is the channel or pair it serves, and indexes ChannelGains once the range has
  // been tested.
  const INT_PTR channel = box->Tag();
  const int item = box->ItemIndex();
  if (channel < 0 || channel >= static_cast<INT_PTR>(kMaxChannels)) return;
  if (item < 0 || static_cast<std::uint32_t>(item) >= DeviceInfo.gainList.Length()) return;
  ChannelGains[static_cast<std::size_t>(channel)] = static_cast<std::int32_t>(DeviceInfo.gainList[static_cast<std::uint32_t>(item)]);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::SpeedButtonGainsClick(TObject*) {
  if (!SpeedButtonGains->Down()) {
    GainsWindow->Hide();
    return;
  }
  const POINT corner = SpeedButtonGains->ClientToScreen(POINT{SpeedButtonGains->Width(), 0});
  // The window is placed from the button's top right corner. If it does not open, the button is
  // released so that it does not look pressed without a window.
  if (!GainsWindow->ShowAt(corner, SpeedButtonGains->Width(), SpeedButtonGains->Height())) SpeedButtonGains->SetDown(false);
}

// The window can close by itself, so the button is brought back in step here.
void TMainWindowForm::GainsWindowClosed() { SpeedButtonGains->SetDown(false); }

// ----- multi-record -----------------------------------------------------------------------------

void TMainWindowForm::CheckBoxUseMultClick(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  const auto enable = [s](bool on) {
    s->ComboBoxPacketSizeList->SetEnabled(on);
    s->EditPacketNumber->SetEnabled(on);
    s->ButtonPacketNumber->SetEnabled(on);
  };
  // Multi-record needs a trigger edge, so it is accepted while one of the two edge buttons is
  // down. Otherwise the check is taken back and the user is told why.
  if (!s->CheckBoxUseMult->Checked()) {
    enable(false);
  } else if (SpdBtnSyncFront->Down() || SpdBtnSyncDecl->Down()) {
    enable(true);
  } else {
    // Unchecking with the handler attached would enter this method again from inside itself.
    Quietly(s->CheckBoxUseMult->OnClick, [&] { s->CheckBoxUseMult->SetChecked(false); });
    enable(false);
    const bool ru = Language == 1;
    Application->MessageBox(ru ? "Данный режим с выключенной синхронизацией не поддерживается!"
                               : "This mode not supported, because synhro off.",
                            ru ? "Предупреждение" : "Attention", MB_OK);
  }
  TrackBarFreqChange(nullptr);
}

namespace {

// Moves the size track bar and the size box to the first index below the bar's maximum whose size is
// at least `size`; false when there is none.
bool MoveSizeControls(TMainWindowForm* w, std::uint64_t size, bool toMaximumWhenNone) {
  const int maximum = w->TrackBarSize->Max();
  // The search excludes the bar's last position. With a maximum of 9, a size that fits only entry
  // 9 is not found; it is then reached through toMaximumWhenNone, while without that flag the
  // controls stay put and the result is false.
  int index = FirstSizeAtLeast(w->DeviceInfo.sizeList, size, maximum, -1);
  if (index < 0 && !toMaximumWhenNone) return false;
  if (index < 0) index = maximum;
  // Holds TrackBarSizeChange back while the bar moves. In multi-record mode that handler would
  // otherwise open its message box in answer to a move made by code.
  w->SizeEntryBusy = 1;
  w->TrackBarSize->SetPosition(index);
  w->ComboBoxSize->SetText(std::to_string(SizeFromList(w->DeviceInfo, kModeNormal, index)));
  w->SizeEntryBusy = 0;
  return true;
}

}  // namespace

void TMainWindowForm::PacketSizeChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  DataValid = 0;
  s->ButtonPacketNumber->SetEnabled(true);
  const int sizes = static_cast<int>(DeviceInfo.sizeList.Length());
  const int chosen = s->ComboBoxPacketSizeList->ItemIndex();
  // The limit halves with each step up the size list: of ten sizes, item 7 allows 1 << 2 = 4
  // packets and the last item 1. The clamp keeps the shift within 0..30 so that the result fits an
  // int, and an unset choice counts as item 0.
  s->maxPacketNumber = sizes > 0 ? 1 << std::clamp(sizes - std::max(chosen, 0) - 1, 0, 30) : 1;
  const PacketChoice packets = ReadPackets(chosen >= 0 ? s->ComboBoxPacketSizeList->Items()->Strings(chosen) : "",
                                           s->EditPacketNumber->Text(), DeviceInfo);
  const std::uint32_t count = std::min<std::uint32_t>(packets.packetCount, static_cast<std::uint32_t>(s->maxPacketNumber));
  // The capped count is written back quietly, because EditPacketNumberChange would apply the
  // parameters before the size controls have moved.
  Quietly(s->EditPacketNumber->OnChange, [&] { s->EditPacketNumber->SetText(std::to_string(count)); });
  // The product is formed in 64 bits, so a large packet size times its count cannot wrap around 32
  // bits.
  MoveSizeControls(this, std::uint64_t{packets.packetSize} * count, true);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::EditPacketNumberChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  DataValid = 0;
  long long n = ReadInteger(s->EditPacketNumber->Text(), 1);
  // A positive count is held to the limit that PacketSizeChange worked out, and a negative one
  // becomes 1: with a limit of 4, "9" turns into 4 and "-3" into 1. Text that is no number reads
  // as 1.
  if (n > 0) n = std::min<long long>(n, std::max(s->maxPacketNumber, 1));
  if (n < 0) n = 1;
  // The handler is detached while its own box is rewritten, since the new text would call it
  // again.
  Quietly(s->EditPacketNumber->OnChange, [&] { s->EditPacketNumber->SetText(std::to_string(n)); });
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::ButtonPacketNumberClick(TObject*) {
  if (HorSliderForm == nullptr) return;
  TSettingsWindowForm* s = SettingsWindow;
  TTrackBar* bar = HorSliderForm->TrackBar1;
  // The slider window is shared with the numeric entries. Whatever handler its last user left is
  // removed before the range and position change, or it would take them for user input.
  bar->OnChange = nullptr;
  if (HorSliderForm->Showing()) HorSliderForm->Hide();
  POINT at = s->ButtonPacketNumber->ClientToScreen(POINT{0, 0});
  // The window opens above the button, and moves left by its own width when it would pass the
  // right edge of the screen.
  at.y -= HorSliderForm->Height();
  if (at.x + HorSliderForm->Width() > Screen->Width()) at.x -= HorSliderForm->Width();
  HorSliderForm->SetLeft(at.x);
  HorSliderForm->SetTop(at.y);
  bar->SetMin(1);
  bar->SetMax(std::max(s->maxPacketNumber, 1));
  bar->SetPosition(static_cast<int>(ReadInteger(s->EditPacketNumber->Text(), 1)));
  bar->SetFrequency(1);
  // One mark per packet with a maximum that may reach 1073741824 would be far too many, so no
  // marks are drawn.
  bar->SetTickStyle(tsNone);
  // Attached after the setup, so that PacketSliderChange sees the user's moves alone.
  bar->OnChange = vcl::Handler(this, &TMainWindowForm::PacketSliderChange);
  HorSliderForm->Show();
}

void TMainWindowForm::PacketSliderChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  if (s == nullptr || !s->CheckBoxUseMult->Checked() || HorSliderForm == nullptr) return;
  DataValid = 0;
  // With the slider window hidden its position means nothing, and the count goes back to 1.
  const int n = HorSliderForm->Showing() ? HorSliderForm->TrackBar1->Position() : 1;
  // Events that do not change the count end here, before the box or the board is touched.
  if (n == ReadInteger(s->EditPacketNumber->Text(), 1)) return;
  Quietly(s->EditPacketNumber->OnChange, [&] { s->EditPacketNumber->SetText(std::to_string(n)); });
  const int chosen = s->ComboBoxPacketSizeList->ItemIndex();
  const PacketChoice packets = ReadPackets(chosen >= 0 ? s->ComboBoxPacketSizeList->Items()->Strings(chosen) : "",
                                           s->EditPacketNumber->Text(), DeviceInfo);
  // Unlike PacketSizeChange, this does not fall back to the bar's end: when no size below it can
  // hold the total, the size controls stay and nothing is applied.
  if (MoveSizeControls(this, packets.total(), false)) TrackBarFreqChange(nullptr);
}

// ----- frame rate -------------------------------------------------------------------------------

void TMainWindowForm::SpeedButtonBirstFreqClick(TObject*) {
  if (FormVerSlider == nullptr) return;
  if (FormVerSlider->Showing()) FormVerSlider->Hide();
  // Both callbacks are detached while the range and position are set up, so that this does not
  // write to FrameFrequency or release the button.
  FormVerSlider->onChange = nullptr;
  FormVerSlider->onHide = nullptr;
  TSettingsWindowForm* s = SettingsWindow;
  if (!s->SpeedButtonBirstFreq->Down()) return;
  const double rate = RateFromTrackBar(TrackBarFreq->Position(), DeviceInfo.frequencyList, kModeNormal).rate;
  // The frame rate slider starts where the selected channels fit one after another at the current
  // rate: four channels at 25000 Hz give 100000.
  const int low = std::max(0, static_cast<int>(std::trunc(ChannelSelection->CountSelected() * rate + 0.5)));
  const int high = static_cast<int>(std::trunc(DeviceInfo.maxFrequency + 0.5));
  // The upper end is raised to the lower one when needed, because a range with low above high
  // would break the clamp that follows.
  SetSliderRange(FormVerSlider, low, std::max(low, high));
  FrameFrequency = std::clamp(FrameFrequency, static_cast<float>(FormVerSlider->minValue), static_cast<float>(FormVerSlider->maxValue));
  // The vertical bar counts downwards, so the value is mirrored to put high rates on top: in a
  // range of 100..1000 a rate of 300 stands at position 800.
  if (FormVerSlider->trackBar != nullptr)
    FormVerSlider->trackBar->SetPosition(FormVerSlider->maxValue + FormVerSlider->minValue - static_cast<int>(std::trunc(FrameFrequency)));
  const POINT right = s->GroupBoxMode->ClientToScreen(
      POINT{s->SpeedButtonBirstFreq->Left() + s->SpeedButtonBirstFreq->Width(), s->SpeedButtonBirstFreq->Top()});
  // The slider goes above the button, or below it when there is too little room at the top of the
  // screen.
  int top = right.y - FormVerSlider->Height();
  if (top < 0) top = right.y + s->SpeedButtonBirstFreq->Height();
  FormVerSlider->SetLeft(right.x);
  FormVerSlider->SetTop(top);
  FormVerSlider->onChange = [this](TFormVerSlider* slider) { FrameRateSliderChange(slider); };
  FormVerSlider->onHide = [this](TFormVerSlider* slider) { FrameRateSliderClosed(slider); };
  FormVerSlider->Show();
}

void TMainWindowForm::FrameRateSliderChange(TFormVerSlider* Slider) {
  FrameFrequency = static_cast<float>(Slider->value);
  // When idle, the new value waits in FrameFrequency for the next time parameters are applied.
  if (Running()) TrackBarFreqChange(nullptr);
}

void TMainWindowForm::FrameRateSliderClosed(TFormVerSlider*) { SettingsWindow->SpeedButtonBirstFreq->SetDown(false); }

// ----- reset for a new board --------------------------------------------------------------------

void TMainWindowForm::ResetParameterControls() {
  TSettingsWindowForm* s = SettingsWindow;
  const DeviceInformation& d = DeviceInfo;
  const bool connected = CurrentDevice != nullptr;
  // From here until the flag is cleared near the end, handlers raised by the controls being reset
  // do not get past the middle of TrackBarFreqChange. The parameters are then applied once, from
  // complete controls.
  ReconfigureBusy = 1;
  // 1.
  Prehistory = 0;
  Threshold = 0;
  ChannelOffsets.fill(0.0);
  ChannelLevels.fill(0.0);
  // 2.
  s->CBDifferential->SetEnabled(false);
  s->CBDifferential->SetChecked(false);
  spbChannels->SetEnabled(d.hasInitMemory != 2);
  if (s->PageControl1->Images() != nullptr) {
    TBitmap icon;
    // The tab's picture at index 10 is replaced by one that depends on the board, with the colour
    // of the top left pixel as transparent. If that cannot be done, the tabs go without pictures.
    if (s->ImageList3->GetBitmap(d.hasInitMemory == 1 ? 1 : 0, &icon) && s->ImageList1->Count() > 10) {
      s->ImageList1->ReplaceMasked(10, &icon, icon.Canvas()->Pixel(0, 0));
    } else {
      s->PageControl1->SetImages(nullptr);
    }
  }
  // 3.
  s->ComboBoxSencivity->Items()->Clear();
  s->ComboBoxSencivity->Items()->Add(FormatNumberPicture(d.inputRange, "####0.##", '.'));
  s->ComboBoxSencivity->SetItemIndex(0);
  InputRange = d.inputRange;
  // 4.
  s->CBDifferential->SetEnabled(d.hasDifferentialInput != 0);
  s->CBDifferential->SetChecked(false);
  // 5.
  ComboBoxView->Items()->Clear();
  // The selection has to know the new channel count before RebuildChannelPairList and the later
  // steps ask it which channels are selected.
  ChannelSelection->SetLayout(d.channelCount, 0);
  s->SpeedButtonBirstFreq->SetEnabled(false);
  // 6.
  TrackBarSize->SetEnabled(connected);
  TrackBarFreq->SetEnabled(connected);
  // 7.
  s->ComboBoxPacketSizeList->Items()->Clear();
  // The packet sizes are the buffer sizes in the same order, so an item index here is also an
  // index into sizeList; PacketSizeChange relies on that.
  for (std::uint32_t i = 0; i < d.sizeList.Length(); ++i) s->ComboBoxPacketSizeList->Items()->Add(std::to_string(d.sizeList[i]));
  s->ComboBoxPacketSizeList->SetItemIndex(0);
  s->EditDelay->SetText("0");
  // 8.
  RebuildChannelPairList();
  ComboBoxView->SetEnabled(true);
  ToolButton8->SetEnabled(true);
  // 9.
  if (s->CheckBoxPack->Enabled()) s->SpeedButtonBirstFreq->SetEnabled(s->CheckBoxPack->Checked());
  // 10.
  RebuildGainFrames();
  SpeedButtonGains->SetVisible(true);
  // 11.
  Quietly(TrackBarFreq->OnChange, [&] {
    const int n = static_cast<int>(d.frequencyList.Length());
    if (n > 0) {
      TrackBarFreq->SetMin(0);
      // The normal rates take positions 0..n - 1, with one or two more for the faster modes. For
      // ten rates the maximum is 9, 10 with double or 11 with quadro, the places that
      // PlaceFrequencyMode uses.
      TrackBarFreq->SetMax(d.hasQuadroFrequency ? n + 1 : d.hasDoubleFrequency ? n : n - 1);
      TrackBarFreq->SetFrequency(1);
    } else {
      // Without a list the range is in whole kilohertz. A minimum of 500 Hz would cut to 0, a
      // position that means no rate, so it is raised to 1.
      const int minimum = static_cast<int>(std::trunc(d.minFrequency * 0.001));
      const int maximum = std::max(1, static_cast<int>(std::trunc(d.maxFrequency * 0.001)));
      TrackBarFreq->SetMin(minimum == 0 ? 1 : minimum);
      TrackBarFreq->SetMax(maximum);
      TrackBarFreq->SetFrequency(std::max(1, maximum / 20));
    }
  });
  // 12.
  Quietly(TrackBarSize->OnChange, [&] {
    TrackBarSize->SetMin(0);
    // An empty size list leaves a bar with the single position 0 instead of a maximum of -1.
    TrackBarSize->SetMax(std::max(0, static_cast<int>(d.sizeList.Length()) - 1));
    TrackBarSize->SetFrequency(1);
    TrackBarSize->SetPageSize(1);
    TrackBarSize->SetLineSize(1);
  });
  // The positions after the range change are taken as already seen, since the handlers were
  // detached while they changed.
  LastRatePosition = TrackBarFreq->Position();
  LastSizePosition = TrackBarSize->Position();
  // 13.
  ApplyParameters(true);
  // 14.
  ReconfigureBusy = 0;
  // Called with the busy flag down, so that the handlers it runs, ResistChange and
  // TriggerSourceClick among them, do reach the board.
  EnableControlsByCapabilities();
}

// ----- capability-driven settings ---------------------------------------------------------------

void TMainWindowForm::EnableControlsByCapabilities() {
  TSettingsWindowForm* s = SettingsWindow;
  const DeviceInformation& d = DeviceInfo;
  // 1.
  s->ComboBoxExtSyncGain->SetEnabled(false);
  s->ComboBoxExCb1->SetEnabled(false);
  s->EditDelay->SetEnabled(false);
  s->ButtonSetDelay->SetEnabled(false);
  s->TabSheetTimer->SetTabVisible(false);
  // Without a board the controls switched off above stay off, and the table below, which reads the
  // board's data, is skipped.
  if (CurrentDevice == nullptr) {
    UpdateInputTabVisibility();
    return;
  }
  // 2. The table, top to bottom.
  s->TabSheetTimer->SetTabVisible(d.hasTimer != 0);
  // A hidden tab must not leave its option switched on, as the user could no longer reach it.
  // Multi-record is treated the same way further down.
  if (!s->TabSheetTimer->TabVisible()) s->CheckBoxUseTimer->SetChecked(false);

  // A board that can trigger by itself, from a channel or from outside, gets the trigger tab. One
  // that cannot is triggered in software, and the software trigger buttons are enabled instead.
  const bool anySync = d.hasSynchroInternal || d.hasSynchroExternal;
  s->TabSheetSync->SetTabVisible(anySync);
  const bool softSync = !anySync;
  SoftSync = softSync ? 1 : 0;
  if (!anySync) {
    for (TControl* c : std::initializer_list<TControl*>{s->EditOfs0, s->ButtonSetOfs0, s->LabelOfs0, s->EditOfs1,
                                                        s->ButtonSetOfs1, s->LabelOfs1})
      c->SetEnabled(false);
    // Emptying the boxes runs their OnChange handlers, which read empty text as 0 and so clear the
    // offsets of the current pair.
    s->EditOfs0->SetText("");
    s->EditOfs1->SetText("");
  }
  TBSoftSyncMode->SetEnabled(softSync);
  TBSoftSyncSnc->SetEnabled(softSync);
  s->CBExtStart->SetEnabled(d.hasExternalStart != 0);
  s->CBExtFreq->SetEnabled(d.hasExternalFrequency != 0);
  s->EditPrehist->SetEnabled(d.hasPrehistory != 0);
  s->ButtonSetPrehist->SetEnabled(d.hasPrehistory != 0);
  // The digital port and the converter output share this tab, so it is shown when the board has
  // either; their controls are enabled separately.
  s->TabSheetDigitalPort->SetTabVisible(d.hasDigitalPort || d.hasDac);
  for (TControl* c : std::initializer_list<TControl*>{s->lblPortList, s->cbPortList, s->btnReadPort, s->btnWritePort,
                                                      s->edPortValue})
    c->SetEnabled(d.hasDigitalPort != 0);
  if (d.hasDigitalPort) {
    s->cbPortList->Items()->Clear();
    for (std::uint32_t i = 0; i < d.portInfo.ports.Length(); ++i)
      s->cbPortList->Items()->Add(d.portInfo.ports[i].name != nullptr ? d.portInfo.ports[i].name : "");
    s->cbPortList->SetItemIndex(0);
  }
  for (TControl* c : std::initializer_list<TControl*>{s->lblDAC, s->cbDAC, s->btnWriteDAC, s->edDACValue, s->lblDACVoltage})
    c->SetEnabled(d.hasDac != 0);
  s->TabSheetMultiRecord->SetTabVisible(d.hasPacketMode != 0);
  if (!d.hasPacketMode) s->CheckBoxUseMult->SetChecked(false);
  s->CheckBoxPack->SetEnabled(d.hasFrameFrequency != 0);
  // Frame mode starts unchecked for a new board, which also leaves the slider button disabled on
  // the next line.
  s->CheckBoxPack->SetChecked(false);
  s->SpeedButtonBirstFreq->SetEnabled(s->CheckBoxPack->Checked());
  // A first setting from the board's ability alone. ResistChange, called below when the board
  // reports a resistance, decides again and switches coupling off at 50 Ohm.
  s->RGISCh0->SetEnabled(d.hasInputCouplingAcDc != 0);
  s->RGISCh1->SetEnabled(d.hasInputCouplingAcDc != 0);
  {
    TRadioGroup* g = s->RadioGroupInResistance;
    if (!d.hasInputResist50Ohm && !d.hasInputResist1MOhm) {
      g->SetEnabled(false);
    } else {
      // A board with nothing but 50 Ohm starts at item 1; one that has 1 MOhm, alone or along with
      // 50 Ohm, starts at item 0.
      const int item = d.hasInputResist50Ohm && !d.hasInputResist1MOhm ? 1 : 0;
      Quietly(g->OnClick, [&] { g->SetItemIndex(item); });
      // The value -1 matches no item, so ResistChange does its full work even if the last board
      // used the same resistance: the gain list has to come from this board.
      InputResistance = -1;
      ResistChange(nullptr);
      // The group can be used when there is a real choice, that is when the board has both
      // resistances.
      g->SetEnabled(d.hasInputResist50Ohm && d.hasInputResist1MOhm);
    }
  }
  {
    // Decides anew for the six offset controls that the trigger block above may have disabled. The
    // second channel's controls also need a board with two channels.
    const bool level = d.hasInputLevelAdjustment != 0;
    const bool second = level && d.channelCount >= 2;
    for (TControl* c : std::initializer_list<TControl*>{s->LabelOfs0, s->EditOfs0, s->ButtonSetOfs0}) c->SetEnabled(level);
    for (TControl* c : std::initializer_list<TControl*>{s->LabelOfs1, s->EditOfs1, s->ButtonSetOfs1}) c->SetEnabled(second);
  }
  {
    TRadioGroup* fsw = s->RadioGroupFSW;
    Quietly(fsw->OnClick, [&] { fsw->SetItemIndex(0); });
    fsw->SetEnabled(d.hasFrequencySwitchPrehistory != 0);
    // Items 1 and 2 are relabelled with the board's top rate and an eighth of it: 100 MHz gives
    // 100 and 12.5 MHz. The count is tested first because both items must already exist.
    if (d.hasFrequencySwitchPrehistory && fsw->Items()->Count() >= 3) {
      fsw->Items()->SetString(1, FormatWithSiPrefix(ValueKindFrequency, Language, "###0.##", d.maxFrequency));
      fsw->Items()->SetString(2, FormatWithSiPrefix(ValueKindFrequency, Language, "###0.##", d.maxFrequency / 8));
    }
  }
  const bool filters = d.hasExtSyncFilterLow || d.hasExtSyncFilterHigh;
  s->ComboBoxExCb1->SetVisible(filters);
  s->LabelFilter->SetVisible(filters);
  if (filters) s->ComboBoxExCb1->SetEnabled(true);
  {
    const bool both = d.hasExtSyncResist1MOhm && d.hasExtSyncResist50Ohm;
    s->SynchroInputLabel->SetVisible(both);
    s->SyncroInputBox->SetVisible(both);
    s->SyncroInputBox->SetEnabled(both);
    // The value serves as an item index in a box of two entries, so it is brought within 0..1
    // first.
    SyncInputResistance = std::clamp(SyncInputResistance, 0, 1);
    Quietly(s->SyncroInputBox->OnChange, [&] { s->SyncroInputBox->SetItemIndex(SyncInputResistance); });
  }
  s->ComboBoxExtSyncGain->SetVisible(d.hasExtSyncGainList != 0);
  s->LabelSyncGain->SetVisible(d.hasExtSyncGainList != 0);
  if (d.hasExtSyncGainList) s->ComboBoxExtSyncGain->SetEnabled(true);
  FillExtSyncGainList(SyncInputResistance);
  s->RGISSync->SetEnabled(d.hasExtSyncCouplingAcDc != 0);
  RebuildFilterList();
  // Entry 2 is the delay box's, by the tag order set in ConnectParameterControls. The box serves
  // for hysteresis or for start delay, with its own label and limit; a board with both gets
  // hysteresis and a limit of 20.
  NumericEntryLimit& delay = NumericEntryLimits[2];
  if (d.hasHysteresis) {
    s->LabelHysteresis->SetVisible(true);
    s->LabelSyncDelay->SetVisible(false);
    s->EditDelay->SetEnabled(true);
    s->ButtonSetDelay->SetEnabled(true);
    delay.maximum = 20;
  } else if (d.hasStartDelay) {
    s->LabelHysteresis->SetVisible(false);
    s->LabelSyncDelay->SetVisible(true);
    s->EditDelay->SetEnabled(true);
    s->ButtonSetDelay->SetEnabled(true);
    delay.maximum = 65536;
  } else {
    s->LabelHysteresis->SetVisible(true);
    s->LabelSyncDelay->SetVisible(false);
    s->EditDelay->SetEnabled(false);
    s->ButtonSetDelay->SetEnabled(false);
  }
  // 3.
  UpdateTriggerSourceBoxes();
  // Comes after the other steps because it looks at which input controls ended up enabled.
  UpdateInputTabVisibility();
  s->Invalidate();
}

void TMainWindowForm::UpdateInputTabVisibility() {
  TSettingsWindowForm* s = SettingsWindow;
  // The input tab is shown as long as one of its controls can be used. The answer is right for the
  // moment of the call, so it has to be asked for again after controls are enabled or disabled.
  bool any = false;
  for (TControl* c : std::initializer_list<TControl*>{s->RGISCh0, s->RGISCh1, s->RadioGroupInResistance, s->EditOfs0,
                                                      s->ButtonSetOfs0, s->EditOfs1, s->ButtonSetOfs1, s->CheckBoxPack,
                                                      s->CBExtStart, s->CBExtFreq, s->CBDifferential,
                                                      s->SpeedButtonBirstFreq})
    any = any || c->Enabled();
  s->TabSheetInput->SetTabVisible(any);
}

void TMainWindowForm::FillExtSyncGainList(int resistance) {
  if (CurrentDevice == nullptr || !DeviceInfo.hasExtSyncGainList) return;
  QorBufferTypeU32& list = DeviceInfo.extSyncGainList;
  list.Clear();
  const std::uint32_t code =
      resistance == 1 ? QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_50_OHM : QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_1_MOHM;
  // If the code for this resistance fails, the general list is asked for. An empty but successful
  // answer is accepted as it is, unlike in ResistChange.
  if (CurrentDevice->Get(code, &list) != 0) {
    list.Clear();
    if (CurrentDevice->Get(QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST, &list) != 0) list.Clear();
  }
  if (list.length > list.capacity) list.length = list.capacity;
  // With nothing read, the box keeps the items it had.
  if (list.Length() == 0) return;
  TComboBox* box = SettingsWindow->ComboBoxExtSyncGain;
  box->Items()->Clear();
  for (std::uint32_t i = 0; i < list.Length(); ++i) box->Items()->Add(std::to_string(list[i]));
  box->SetItemIndex(0);
}

// The filter list keeps the filter chosen (by its code) across a rebuild.
void TMainWindowForm::RebuildFilterList() { SettingsWindow->RebuildFilterList(Language); }

// ----- trigger source ---------------------------------------------------------------------------

namespace {

// The boxes act as one group of which one is to be checked. If several are, the external source
// goes before the master and both before the channels; nullptr means that none is checked.
TCheckBox* CheckedSource(TSettingsWindowForm* s) {
  if (s->cbSyncSourceExternal->Checked()) return s->cbSyncSourceExternal;
  if (s->cbSyncSourceMaster->Checked()) return s->cbSyncSourceMaster;
  for (TCheckBox* box : s->syncSourceBoxes)
    if (box->Checked()) return box;
  return nullptr;
}

// Used for changes within the group, where each SetChecked would otherwise call TriggerSourceClick
// again.
void SetQuietly(TCheckBox* box, bool checked) {
  Quietly(box->OnClick, [&] { box->SetChecked(checked); });
}

}  // namespace

void TMainWindowForm::UpdateTriggerSourceBoxes() {
  TSettingsWindowForm* s = SettingsWindow;
  TCheckBox* source = CheckedSource(s);
  for (std::uint32_t i = 0; i < 4; ++i) {
    TCheckBox* box = s->syncSourceBoxes[i];
    // A channel can trigger when it is selected, exists on the board and is among the board's
    // trigger channels. A box that fails this is hidden, and unchecked if it was the source.
    const bool usable = ChannelSelection->Selected(static_cast<int>(i)) && i < DeviceInfo.syncChannelCount &&
                        i < DeviceInfo.channelCount;
    box->SetEnabled(usable);
    box->SetVisible(usable);
    if (!usable && box == source) {
      SetQuietly(box, false);
      // Clearing source sends the code on to the search for a replacement at the end.
      source = nullptr;
    }
  }
  const struct {
    TCheckBox* box;
    bool usable;
  } others[2] = {{s->cbSyncSourceExternal, DeviceInfo.hasSynchroExternal != 0},
                 {s->cbSyncSourceMaster, DeviceInfo.hasSlaveMasterSwitch != 0}};
  for (const auto& o : others) {
    o.box->SetEnabled(o.usable);
    o.box->SetVisible(o.usable);
    if (!o.usable && o.box == source) {
      SetQuietly(o.box, false);
      source = nullptr;
    }
  }
  // The chosen source is still usable. The handler is run for it all the same, to bring
  // TriggerChannel and the input group up to date and to pass the change on.
  if (source != nullptr) {
    TriggerSourceClick(nullptr);
    return;
  }
  // The first selected channel among 0..3, even when its box is hidden.
  for (std::uint32_t i = 0; i < 4 && i < DeviceInfo.channelCount; ++i) {
    if (ChannelSelection->Selected(static_cast<int>(i))) {
      // The handler stays attached here, in contrast to the changes above: it makes the new box
      // the one source and applies it.
      s->syncSourceBoxes[i]->SetChecked(true);
      return;
    }
  }
}

void TMainWindowForm::TriggerSourceClick(TObject* Sender) {
  TSettingsWindowForm* s = SettingsWindow;
  // Called from code there is no clicked box, so the one already checked is taken.
  TCheckBox* box = Sender != nullptr ? dynamic_cast<TCheckBox*>(Sender) : CheckedSource(s);
  if (box != nullptr) {
    if (box->Checked()) {
      // All boxes are cleared, the clicked one included; it is checked again just after.
      for (TCheckBox* other : {s->cbSyncSourceExternal, s->cbSyncSourceMaster}) SetQuietly(other, false);
      for (TCheckBox* other : s->syncSourceBoxes) SetQuietly(other, false);
    }
    // A click on the checked box keeps it: exactly one source stays chosen.
    SetQuietly(box, true);
    const INT_PTR tag = box->Tag();
    // Tags 0..3 are channel numbers. The external input's settings group is shown for tag 127 and
    // hidden for channels and for tag 128.
    if (tag >= 0 && tag <= 3) {
      TriggerChannel = static_cast<int>(tag);
      // The badge marks the trigger channel while ChannelRole is 0.
      if (ChannelRole == 0) DrawChannelBadge(TriggerChannel);
      s->GroupBoxInputSync->SetEnabled(false);
      s->GroupBoxInputSync->SetVisible(false);
    } else if (tag == 127) {
      s->GroupBoxInputSync->SetEnabled(true);
      s->GroupBoxInputSync->SetVisible(true);
    } else if (tag == 128) {
      s->GroupBoxInputSync->SetEnabled(false);
      s->GroupBoxInputSync->SetVisible(false);
    }
  }
  TrackBarFreqChange(nullptr);
}

// ----- numeric entries and their slider ---------------------------------------------------------

void TMainWindowForm::SliderButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TControl*>(Sender);
  if (button == nullptr || HorSliderForm == nullptr) return;
  const INT_PTR t = button->Tag();
  if (t < 0 || t >= static_cast<INT_PTR>(NumericEntryLimits.size())) return;
  TTrackBar* bar = HorSliderForm->TrackBar1;
  // The shared slider's old handler goes first, for the same reason as in ButtonPacketNumberClick:
  // a new range and position must not pass for user input.
  bar->OnChange = nullptr;
  if (HorSliderForm->Showing()) {
    HorSliderForm->Hide();
    // A second click on the same button just closes the slider. A click on another button goes on
    // and opens it for that entry.
    if (bar->Tag() == t) return;
  }
  POINT at = button->ClientToScreen(POINT{0, 0});
  at.y -= HorSliderForm->Bevel1->Height();
  if (at.x + HorSliderForm->Bevel1->Width() > Screen->Width()) at.x -= HorSliderForm->Bevel1->Width();
  HorSliderForm->SetLeft(at.x);
  HorSliderForm->SetTop(at.y);
  NumericEntryLimit& entry = NumericEntryLimits[static_cast<std::size_t>(t)];
  // The slider starts from the text in the box, which may have been edited since the entry's value
  // was last stored.
  entry.value = EditInteger(entry.edit, 0);
  bar->SetMin(entry.minimum);
  bar->SetMax(entry.maximum);
  bar->SetPosition(entry.value);
  // About ten marks over the range: -128..127 gives one every 25. A range below ten still gets a
  // step of 1.
  bar->SetFrequency(std::max(1, (entry.maximum - entry.minimum) / 10));
  // Tells SliderChange which entry the shared slider is serving.
  bar->SetTag(t);
  bar->SetTickStyle(tsAuto);
  bar->SetPageSize(2);
  bar->SetLineSize(1);
  bar->OnChange = vcl::Handler(this, &TMainWindowForm::SliderChange);
  HorSliderForm->Show();
}

void TMainWindowForm::SliderChange(TObject*) {
  if (HorSliderForm == nullptr) return;
  TTrackBar* bar = HorSliderForm->TrackBar1;
  const INT_PTR t = bar->Tag();
  if (t < 0 || t >= static_cast<INT_PTR>(NumericEntryLimits.size())) return;
  NumericEntryLimit& entry = NumericEntryLimits[static_cast<std::size_t>(t)];
  bool unchanged = false;
  // The position may be corrected inside, and with the handler attached that would start this
  // method again.
  Quietly(bar->OnChange, [&] {
    const int q = bar->Position();
    entry.value = q;
    const std::size_t p = 2 * Pair(ChannelPair);
    // Entry 2, the delay, has no member here: its value stays in entry.value and in the text box.
    // The offsets go to the two channels of the current pair.
    int* member = t == 0 ? &Threshold : t == 1 ? &Prehistory : t == 3 ? &Delta[p] : t == 4 ? &Delta[p + 1] : nullptr;
    if (member != nullptr) {
      // A jump of five (a page step or a click beside the thumb) becomes a step of one.
      const int old = *member;
      // From 10, a jump to 15 is set to 11, and the line below turns a jump to 5 into 9.
      if (q == old + 5) bar->SetPosition(q - 4);
      if (q == old - 5) bar->SetPosition(q + 4);
      if (bar->Position() == old) {
        unchanged = true;
        // This return leaves the lambda and not the method, so the flag carries the result out to
        // the test after it.
        return;
      }
      *member = bar->Position();
      entry.value = *member;
    }
    // For an offset box the attached handler would read the text back and store the same offset a
    // second time.
    Quietly(entry.edit->OnChange, [&] { entry.edit->SetText(std::to_string(bar->Position())); });
  });
  if (unchanged) return;
  HorSliderForm->Invalidate();
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::ParameterEditKeyPress(TObject*, WCHAR& Key) {
  if (Key != kEnterKey) return;
  TSettingsWindowForm* s = SettingsWindow;
  const std::size_t p = 2 * Pair(ChannelPair);
  // Level and offsets are held to the signed 8-bit range and prehistory to 0..15. The corrected
  // numbers are written back into the boxes, so the user sees what is applied.
  Threshold = ReadClampedEdit(s->EditSyncLevel, -128, 127);
  Prehistory = static_cast<int>(ReadClampedEditUnsigned(s->EditPrehist, 0, 15));
  Quietly(s->EditOfs0->OnChange, [&] { Delta[p] = ReadClampedEdit(s->EditOfs0, -128, 127); });
  Quietly(s->EditOfs1->OnChange, [&] { Delta[p + 1] = ReadClampedEdit(s->EditOfs1, -128, 127); });
  // The slider's copies follow the typed values, at the indexes that ConnectParameterControls gave
  // the buttons.
  NumericEntryLimits[0].value = Threshold;
  NumericEntryLimits[1].value = Prehistory;
  NumericEntryLimits[3].value = Delta[p];
  NumericEntryLimits[4].value = Delta[p + 1];
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::RadioGroupFSWClick(TObject*) { TrackBarFreqChange(nullptr); }

void TMainWindowForm::ExtSyncSettingChange(TObject*) { TrackBarFreqChange(nullptr); }

void TMainWindowForm::TimerSettingsChange(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  TEdit* dividers[3] = {s->EditDev0, s->EditDev1, s->EditDev2};
  // The dividers are held to 16 bits. The comparison is unsigned, so a negative entry ends at
  // 65535 and not at 0.
  for (std::size_t i = 0; i < 3; ++i) TimerValue[i] = static_cast<int>(ReadClampedEditUnsigned(dividers[i], 0, 65535));
  // The rate is read as a whole number and held to 0..1000000000, a range in which a negative
  // entry becomes 0. The values are stored here without a call to TrackBarFreqChange.
  const double rate = std::clamp(static_cast<double>(ReadInteger(s->EditSR->Text(), 0)), 0.0, 1000000000.0);
  UserFrequency = static_cast<float>(rate);
  // The box is written from the double, so it shows all digits even where the float in
  // UserFrequency has to round, as it can above 16777216.
  s->EditSR->SetText(FormatNumberPicture(rate, "0.###", '.'));
}

}  // namespace vandrel
