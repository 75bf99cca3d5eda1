// The main window's markers, the mouse over the plot, the view options of the
// tool bars, the channel badge, the colour schemes, the picture of the plot,
// the keyboard and the typed buffer size.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/VerSlider.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/vcl/WinUser.h"
#include "platform/win32/WinSync.h"

namespace vandrel {

namespace {

// Turns pointer, tool bar, menu and keyboard input into changes of the plot's view state, then
// repaints or runs the shared settings path, TrackBarFreqChange. ConnectMarkerEvents hooks up the
// handlers and needs the settings window to exist. Mouse events go first to the active display
// object, whose answer decides whether the marker, trigger or drag step runs, working from the
// pointer values in DrawInfo. PlaceMarkerMode, SetLevelMode and DragMode share the left button, so
// the click handler of each clears the other two. Channel roles, colours and the badge change
// together, because the badge is drawn from both the role's channel and the colour table.
constexpr std::uint32_t kLinkedMarkers = 0x100;
// Function keys F1 .. F12.
constexpr WORD F(int n) { return static_cast<WORD>(VK_F1 + n - 1); }
// The channel limit as a signed int, for comparing with channel numbers that may be negative.
constexpr int kChannelSlots = static_cast<int>(kMaxChannels);

// A missing button counts as up, so callers need no null test of their own.
bool IsDown(const TSpeedButton* b) { return b != nullptr && b->Down(); }

// Packs a point the way Windows mouse messages do, x in the low word and y in the high one. The
// masks keep a negative x out of y's half: x = -1, y = 2 gives 0x0002FFFF.
DWORD MousePosition(int x, int y) {
  return (static_cast<DWORD>(x) & 0xFFFF) | ((static_cast<DWORD>(y) & 0xFFFF) << 16);
}

// Sleeps while the window system keeps running (the status texts' pause).
void StatusPause(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace

// ----- the active and the passive display object -----

std::pair<ILUPEXE*, ILUPEXE*> TMainWindowForm::DisplayPair() const {
  // The first of the pair is the active display. Display1 takes that place when its button is down
  // or when it is the sole one loaded; with the button down but no Display1, Display stays active.
  // Either half can be null, and the mouse handlers give up when the first one is.
  ILUPEXE* display = Libraries.Display;
  ILUPEXE* display1 = Libraries.Display1;
  if (display1 != nullptr && (IsDown(SpdBtnHiQuol) || display == nullptr)) return {display1, display};
  return {display, display1};
}

// ----- marker lists and readouts -----

std::vector<LupexMarker> TMainWindowForm::TimeViewMarkers(const BlockView& view) {
  // Gathers the view, the trigger state and the settings window's snapping choices into one
  // structure for TimeMarkerList. The structure borrows pointers to the view's data and to this
  // form's tables, so it must not outlive the call.
  TimeMarkerView v;
  v.data = static_cast<const std::int16_t*>(view.drawData);
  v.drawPoints = view.drawPoints;
  v.drawChannels = view.drawChannels;
  v.drawnPoints = DrawnPoints;
  v.firstSample = FirstSample;
  v.ranges = PlotRanges;
  v.verticalShift = VerticalShift;
  v.selectedChannels = ChannelSelection != nullptr ? static_cast<int>(ChannelSelection->CountSelected())
                                                   : view.drawChannels;
  // The colour list goes along as a bare pointer without a length, so the channel count is held to
  // the colours there are. Without a channel selection window the view's own channel count is the
  // start value.
  v.selectedChannels = std::min<int>(v.selectedChannels, static_cast<int>(view.colours.size()));
  v.channelOffsets = ChannelOffsets.data();
  v.drawnColours = view.colours.data();
  v.channelColours = ChannelColourTable.data();
  v.softSync = SoftSync != 0;
  v.hardwareSync = HardwareSync != 0;
  v.softSyncMode = SoftSyncMode;
  v.deviceChannels = static_cast<int>(DeviceInfo.channelCount);
  v.syncChannel = SyncChannel;
  v.prehistory = Prehistory;
  v.threshold = Threshold;
  v.triggerSample = static_cast<int>(TriggerSample);
  v.hasInitMemory = DeviceInfo.hasInitMemory == 1;
  v.channelLevels = ChannelLevels.data();
  TSettingsWindowForm* s = SettingsWindow;
  // Index 0 holds marker 1's snapping and index 1 marker 2's; the spectrum view below uses the
  // same order.
  v.snap = {MarkerSnapping{SnapWindowWidth(s->TrackBarM1SnapWd->Position()), s->SpdBtnM1Snap2Max->Down()},
            MarkerSnapping{SnapWindowWidth(s->TrackBarM2SnapWd->Position()), s->SpdBtnM2Snap2Max->Down()}};
  v.marker1Type = s->marker1Type;
  v.marker2Type = s->marker2Type;
  v.marker1Sample = Marker1Sample;
  v.marker2Sample = Marker2Sample;
  v.snapToChannel = s->CheckBoxSnapToChannel1->Checked();
  return TimeMarkerList(v, MarkerRecords, TriggerMarker, FreeMarker1, FreeMarker2);
}

// The spectrum counterpart of TimeViewMarkers: the drawn data are read as floats here, not as
// 16-bit samples, and no trigger or free marker goes in.
std::vector<LupexMarker> TMainWindowForm::SpectrumViewMarkers(const BlockView& view) {
  TSettingsWindowForm* s = SettingsWindow;
  const std::array<MarkerSnapping, 2> snap = {
      MarkerSnapping{SnapWindowWidth(s->TrackBarM1SnapWd->Position()), s->SpdBtnM1Snap2Max->Down()},
      MarkerSnapping{SnapWindowWidth(s->TrackBarM2SnapWd->Position()), s->SpdBtnM2Snap2Max->Down()}};
  return SpectrumMarkerList(static_cast<const float*>(view.drawData), view.drawPoints, view.drawChannels, MarkerRecords,
                            {Marker1Sample, Marker2Sample}, snap, s->marker1Type, s->marker2Type);
}

void TMainWindowForm::ShowMarkerValues(const std::int16_t* d1, const std::int16_t* d2,
                                       const std::vector<LupexMarker>& list) {
  // Entries 0 and 2 of the list are read below as marker 1 and marker 2, so a list shorter than
  // the two pairs is refused.
  if (FormMarkersWindow == nullptr || list.size() < 4) return;
  // With snapping to a channel switched off the readout comes from the free markers' own points,
  // not from the samples.
  if (!SettingsWindow->CheckBoxSnapToChannel1->Checked()) {
    ShowFreeMarkerValues(list);
    return;
  }
  const int channels = Processor.view.drawChannels;
  const MarkerScale scale{SettingsWindow->RadioGroupYScale->ItemIndex(), static_cast<int>(DeviceInfo.dataBits),
                          YFullScale, ChannelGains.data()};
  const auto m1 = TimeMarkerPoint(d1, list[0], channels, DrawnPoints, FirstSample, PlotRanges, scale);
  const auto m2 = TimeMarkerPoint(d2, list[2], channels, DrawnPoints, FirstSample, PlotRanges, scale);
  // Averaging needs a running board, the single-shot button up and a depth of at least 2.
  // Otherwise a count of 1 is passed, whatever FftAveraging holds.
  const bool averaging = !SpdBtnSingle->Down() && FftAveraging >= 2 && Running();
  FormMarkersWindow->ShowValues(AveragedMarkerRows(m1, m2, averaging ? FftAveraging : 1, MarkerAverages));
}

// Marker 1 is taken from the list's first entry while marker 2 comes as its own record, so one
// entry is enough here, unlike the four that ShowMarkerValues asks for.
void TMainWindowForm::ShowSpectrumMarkerValues(const float* spectrum, int bins, const vandrel::PlotRanges& ranges,
                                               const LupexMarker& record2, const std::vector<LupexMarker>& list,
                                               int channels) {
  if (spectrum == nullptr || FormMarkersWindow == nullptr || list.empty()) return;
  if (!SettingsWindow->CheckBoxSnapToChannel1->Checked()) {
    ShowFreeMarkerValues(list);
    return;
  }
  FormMarkersWindow->ShowValues(MarkerRows(SpectrumMarkerPoint(spectrum, list[0], bins, channels, ranges),
                                           SpectrumMarkerPoint(spectrum, record2, bins, channels, ranges)));
}

void TMainWindowForm::ShowFreeMarkerValues(const std::vector<LupexMarker>& list) {
  if (FormMarkersWindow == nullptr) return;
  // The placed flags go along so that the rows can tell a marker never put down from one that sits
  // at the origin.
  FormMarkersWindow->ShowValues(FreeMarkerRows(list, FreeMarker1.placed != 0, FreeMarker2.placed != 0));
}

// Finds the trace closest to a point of the plot, or -1 when there is no valid data to search.
// OnMouseMove turns a negative result into channel 0.
int TMainWindowForm::NearestChannel(int index, float y) const {
  const BlockView& view = Processor.view;
  if (DataValid == 0 || view.drawData == nullptr) return -1;
  // Neither the drawn count nor the view's own count may be exceeded, so the smaller one bounds
  // the search.
  const int points = std::min(DrawnPoints, view.drawPoints);
  // Kind 1 is a spectrum held as floats; other kinds are read as 16-bit samples, where the channel
  // offsets and the vertical shift count as well.
  if (view.drawKind == 1)
    return NearestChannelSpectrum(static_cast<const float*>(view.drawData), points, view.drawChannels, index, y,
                                  PlotRanges);
  std::array<float, kMaxChannels> offsets{};
  for (std::size_t i = 0; i < kMaxChannels; ++i) offsets[i] = static_cast<float>(ChannelOffsets[i]);
  const int channels = std::min(view.drawChannels, kChannelSlots);
  return NearestChannelTime(static_cast<const std::int16_t*>(view.drawData), points, channels, index, y, PlotRanges,
                            offsets.data(), -VerticalShift);
}

void TMainWindowForm::SetMarkerChannel(int marker, int channel) {
  if (marker != 1 && marker != 2) return;
  // Each marker owns two neighbouring records: 0 and 1 for marker 1, 2 and 3 for marker 2. Both
  // must carry the same channel.
  const std::size_t a = marker == 1 ? 0 : 2;
  MarkerRecords[a].channel = MarkerRecords[a + 1].channel = static_cast<DWORD>(channel);
}

// Derives the trigger position and level from where the pointer stands in the plot. When
// TriggerFromPointer gives no result, the prehistory, threshold and edit boxes stay as they were.
void TMainWindowForm::SetTriggerFromPointer() {
  const bool memory = DeviceInfo.hasInitMemory == 1;
  // The sync channel may have been dragged up or down, so its level goes into the conversion. A
  // channel number out of range counts as not moved.
  const float offset = SyncChannel >= 0 && SyncChannel < kChannelSlots
                           ? static_cast<float>(ChannelLevels[static_cast<std::size_t>(SyncChannel)])
                           : 0.0f;
  const auto trigger = TriggerFromPointer(DrawInfo.pointerIndex, DrawInfo.pointerY, SoftSync != 0, memory, BufferSize,
                                          PlotRanges, offset, -VerticalShift);
  if (!trigger) return;
  Prehistory = static_cast<int>(trigger->prehistory);
  // The result may carry a new prehistory without a new level; the old threshold then stays.
  if (trigger->thresholdSet) Threshold = trigger->threshold;
  // The edit boxes follow in hardware sync on a board with init memory. Their accepted values in
  // NumericEntryLimits, entry 0 for the level and 1 for the prehistory, are set along with the
  // texts so that both agree.
  if (SoftSync == 0 && memory) {
    SettingsWindow->EditSyncLevel->SetText(std::to_string(Threshold));
    SettingsWindow->EditSyncLevel->Repaint();
    SettingsWindow->EditPrehist->SetText(std::to_string(Prehistory));
    SettingsWindow->EditPrehist->Repaint();
    NumericEntryLimits[0].value = Threshold;
    NumericEntryLimits[1].value = Prehistory;
  }
}

// ----- the mouse -----

void TMainWindowForm::DragStep(bool leftDown) {
  // The pointer's height as a sample value. The vertical shift enters negated, as in the other
  // conversions from the pointer.
  const int v = ViewYToSample(65536, PlotRanges, 0.0f, -VerticalShift, DrawInfo.pointerY);
  if (leftDown) {
    if (DragAll != 0) {
      // All channels move by the distance since the last step, which keeps their spacing: from
      // DragLast 1000 to 1200 adds 200 to each. A single channel below is instead set straight to
      // the pointer's level.
      for (double& level : ChannelLevels) level += v - DragLast;
    } else if (DragChannel >= 0 && DragChannel < kChannelSlots) {
      ChannelLevels[static_cast<std::size_t>(DragChannel)] = v;
    }
    // ChannelLevels is what dragging and the trigger work on, ChannelOffsets what the
    // nearest-channel search reads, so the copy must follow each change.
    ChannelOffsets = ChannelLevels;
  }
  // Stored with the button up too. The pointer's moves before a press thus keep the start value
  // fresh, and the first step of a joint drag does not jump.
  DragLast = v;
}

// Moves the free marker whose button is down to the display's cursor value; with neither button
// down nothing happens. Marker 1 wins if both are down.
void TMainWindowForm::PlaceFreeMarker() {
  ILUPEXE* display = Libraries.Display;
  if (display == nullptr) return;
  FreeMarkerPoint* point = nullptr;
  if (SettingsWindow->SpdBtnPlaceMarker1->Down())
    point = &FreeMarker1;
  else if (SettingsWindow->SpdBtnPlaceMarker2->Down())
    point = &FreeMarker2;
  if (point == nullptr) return;
  // The marker's present point is the starting value, so a call that writes nothing leaves it in
  // place, apart from the clamping.
  float value[2] = {point->x, point->y};
  display->SetParameter(LUPEX_PARAM_GET_CURSOR_VALUE, value);
  // A plot range may run downwards, with its first end the larger. Sorting the ends first matters
  // because std::clamp is undefined when the low bound exceeds the high one.
  const auto within = [](float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
  point->x = within(value[0], PlotRanges.x0, PlotRanges.x1);
  point->y = within(value[1], PlotRanges.y0, PlotRanges.y1);
  point->placed = 1;
}

void TMainWindowForm::OnMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  const auto [active, passive] = DisplayPair();
  if (active == nullptr) return;
  const bool left = Shift.Contains(ssLeft);
  // Bit 0 is the left button and bit 1 the right one, as in the Windows mouse messages.
  const DWORD keys = (left ? 1u : 0u) | (Shift.Contains(ssRight) ? 2u : 0u);
  const DWORD position = MousePosition(X, Y);
  const RECT area = PlotArea();
  // The active display decides whether the move concerns the plot. If it declines, the arrow
  // returns and neither markers, trigger nor levels change.
  if (!active->OnMouseMove(&area, keys, position)) {
    SetCursor(crArrow);
  } else {
    SetCursor(IsDown(ToolButtonCursorOnOff) ? crCross : crNone);
    // The other display gets the same move, so that switching between the two does not bring back
    // an old pointer position.
    if (passive != nullptr) passive->OnMouseMove(&area, keys, position);
    Refresh();
    if (PlaceMarkerMode != 0) {
      // In placing mode the marker follows the pointer even with no button down. The flag records
      // that the left button took part, which FormMouseUp requires before it ends the mode.
      if (left) MarkerDragged = 1;
      const bool first = (ActiveMarker & 0xFF) == 0;
      TComboBox* box = first ? SettingsWindow->CBSnapMkr1 : SettingsWindow->CBSnapMkr2;
      // Item 0 of the list means the nearest channel, later items a fixed one: item 3 gives
      // channel 2. No selection, -1, also falls to the nearest channel.
      int channel = box->ItemIndex() - 1;
      if (channel < 0) channel = NearestChannel(DrawInfo.pointerIndex, DrawInfo.pointerY);
      if (channel < 0) channel = 0;
      SetMarkerChannel(first ? 1 : 2, channel);
      // Linked markers keep their distance and unlinked ones redefine it. With marker 1 at 100 and
      // marker 2 at 350 the distance is 250; moving marker 1 to 120 then takes marker 2 to 370 if
      // linked, or changes the distance to 230 if not.
      const bool linked = (ActiveMarker & kLinkedMarkers) != 0;
      if (first) {
        Marker1Sample = DrawInfo.pointerIndex;
        if (linked)
          Marker2Sample = Marker1Sample + MarkerDistance;
        else
          MarkerDistance = Marker2Sample - Marker1Sample;
      } else {
        Marker2Sample = DrawInfo.pointerIndex;
        if (linked)
          Marker1Sample = Marker2Sample - MarkerDistance;
        else
          MarkerDistance = Marker2Sample - Marker1Sample;
      }
    } else if (FftView == 0 && SetLevelMode != 0 && left) {
      // The trigger values must be stored before TrackBarFreqChange, which is called to act on
      // them.
      SetTriggerFromPointer();
      TrackBarFreqChange(nullptr);
    } else if (FftView != 0) {
      DragLast = 0;
      MarkerDragged = 0;
    } else if (DragMode != 0) {
      DragStep(left);
    } else {
      DragLast = 0;
      MarkerDragged = 0;
    }
  }
  PlaceFreeMarker();
}

// A press does at once what a move with the left button would do for the trigger level and
// dragging, so a click without any movement counts. Both steps belong to the time view.
void TMainWindowForm::OnMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  const auto [active, passive] = DisplayPair();
  if (active == nullptr) return;
  const bool left = Button == mbLeft;
  const DWORD keys = left ? 1u : Button == mbRight ? 2u : 0u;
  const DWORD position = MousePosition(X, Y);
  const RECT area = PlotArea();
  if (active->OnMouseButton(&area, keys, position, 0)) {
    if (passive != nullptr) passive->OnMouseButton(&area, keys, position, 0);
    // Set by the press itself, so a plain click is enough to put a marker down; any other button
    // clears it.
    MarkerDragged = PlaceMarkerMode != 0 && left ? 1 : 0;
    if (FftView == 0) {
      if (SetLevelMode != 0 && left) {
        Refresh();
        SetTriggerFromPointer();
        TrackBarFreqChange(nullptr);
      } else if (DragMode != 0 && left) {
        DragStep(true);
        Refresh();
      }
    }
  }
  PlaceFreeMarker();
  // The form's paint handler is called directly when one is set, even if the display declined the
  // press.
  if (TForm::OnPaint) TForm::OnPaint(this);
}

void TMainWindowForm::FormMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  // Placing ends on a left release strictly inside the plot. Released outside, the mode and its
  // button stay on, so the user can try again.
  if (PlaceMarkerMode != 0 && MarkerDragged != 0 && PointStrictlyInside(PlotArea(), X, Y)) {
    PlaceMarkerMode = 0;
    MarkerDragged = 0;
    SettingsWindow->SpdBtnPlaceMarker1->SetDown(false);
    SettingsWindow->SpdBtnPlaceMarker2->SetDown(false);
  }
}

void TMainWindowForm::OnDblClick(TObject*) {
  if ((Libraries.Display == nullptr && Libraries.Display1 == nullptr) || DataValid == 0) return;
  const RECT area = PlotArea();
  // Both displays are told, so that their zoom state stays the same whichever is active; ZoomShown
  // keeps this form's own record of it.
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1})
    if (display != nullptr) display->OnMouseButton(&area, 1, 0, 3);
  ZoomShown = ZoomShown != 0 ? 0 : 1;
  Repaint();
}

// Serves both placing buttons. The button has already changed its state when this runs, so Down
// tells whether the mode starts or ends.
void TMainWindowForm::PlaceMarkerClick(TObject* Sender) {
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  if (button == nullptr) return;
  // Without data there is nothing to mark, so the button is put back up.
  if (DataValid == 0) {
    button->SetDown(false);
    return;
  }
  if (SetLevelMode != 0 || DragMode != 0) {
    SetLevelMode = 0;
    DragMode = 0;
    SpdBtnSetLvl->SetDown(false);
    SpdBtnDrag->SetDown(false);
  }
  PlaceMarkerMode = button->Down() ? 1 : 0;
  if (button->Down()) {
    // The low byte holds the marker's number, 0 or 1 from the button's tag, and the link bit above
    // it must survive: 0x100 with tag 1 becomes 0x101.
    ActiveMarker = (ActiveMarker & ~0xFFu) | (static_cast<std::uint32_t>(button->Tag()) & 0xFF);
    TSpeedButton* other = button == SettingsWindow->SpdBtnPlaceMarker1 ? SettingsWindow->SpdBtnPlaceMarker2
                                                                       : SettingsWindow->SpdBtnPlaceMarker1;
    other->SetDown(false);
  }
}

// Changes the link bit alone. The distance that linked markers keep is the one OnMouseMove last
// stored in MarkerDistance.
void TMainWindowForm::LinkMarkersClick(TObject*) {
  if (SettingsWindow->SpdBtnLinkMarkers->Down())
    ActiveMarker |= kLinkedMarkers;
  else
    ActiveMarker &= ~kLinkedMarkers;
}

// ----- the upper tool bar -----

void TMainWindowForm::LayoutUpperToolBar() {
  // The flag is cleared after the first showing, so later resizes do not bring back a settings
  // window the user has closed.
  if (ShowSetupAtFirstResize != 0 && SettingsWindow != nullptr) {
    SettingsWindow->SetVisible(true);
    SettingsWindow->Show();
    ShowSetupAtFirstResize = 0;
  }
  // The tool bar spans the form's client width (read from the form: the bar follows it later).
  const int free = ClientWidth() - (GroupBoxStart->Left() + GroupBoxStart->Width());
  // The space right of the last group is shared out two to one: 300 spare pixels give 200 to the
  // frequency group and 100 to the size group. Integer division may leave a pixel over, and a
  // negative remainder shrinks both groups.
  GroupBoxFreq->SetWidth(GroupBoxFreq->Width() + free * 2 / 3);
  GroupBoxSize->SetWidth(GroupBoxSize->Width() + free / 3);
  // The tool bar keeps its controls side by side in their order.
  int x = 0;
  for (TControl* c : std::initializer_list<TControl*>{Setup, GroupBoxSize, GroupBoxFreq, GroupBoxCh, GroupBoxFFT,
                                                      GroupBoxGain, GroupBoxStart}) {
    // The two widths have changed, so each control is set against the end of the one before it,
    // beginning at 0.
    c->SetLeft(x);
    x += c->Width();
  }
  for (auto [box, bar, combo] : {std::tuple{GroupBoxSize, TrackBarSize, ComboBoxSize},
                                 std::tuple{GroupBoxFreq, TrackBarFreq, ComboBoxFreq}}) {
    // The bar's left margin is repeated on the right: a client width of 200 and a margin of 8
    // leave 184. The combo box gets the same width.
    const int width = box->ClientWidth() - 2 * bar->Left();
    bar->SetWidth(width);
    combo->SetWidth(width);
  }
}

void TMainWindowForm::FormActivate(TObject*) {
  // The track bars of this layer show no selection range: nothing to take away.
}

void TMainWindowForm::UpDownFontClick(TObject* Sender, TUDBtnType Button) {
  if (Libraries.Display == nullptr && Libraries.Display1 == nullptr) return;
  TUpDown* upDown = SettingsWindow->UpDownFont;
  // A null sender means the size came from elsewhere, such as the configuration, and just has to
  // be shown and applied. A click on the buttons steps it by one.
  if (Sender == nullptr) {
    upDown->SetPosition(FontSize);
  } else if (Sender == upDown) {
    FontSize += Button == btNext ? 1 : -1;
  }
  // The axis labels' sizes are 6 to 12, however the size came (the buttons, the configuration).
  FontSize = std::clamp(FontSize, kMinFontSize, kMaxFontSize);
  // Clamping may have changed the size after the button moved, so the button is brought back in
  // line with it.
  if (upDown->Position() != FontSize) upDown->SetPosition(FontSize);
  Appearance.fontSize = FontSize;
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1})
    if (display != nullptr) display->SetAppearance(&Appearance);
  SettingsWindow->LabelFont->SetCaption(std::to_string(FontSize));
  Invalidate();
}

// ----- the view options -----

void TMainWindowForm::SpeedButtonFFTClick(TObject*) {
  // A disabled button counts as up, so the spectrum view cannot remain on once its button is
  // disabled and this handler runs.
  FftView = SpeedButtonFFT->Down() && SpeedButtonFFT->Enabled() ? 1 : 0;
  const bool time = FftView == 0;
  // These tools work on levels in time, so the spectrum view disables them; the soft sync mode
  // button also needs soft sync to be on.
  for (TSpeedButton* b : {SpdBtnDrag, SpdBtnSetLvl, SpeedButton5, SpdBtnDragAll, SpdBtnZero}) b->SetEnabled(time);
  TBSoftSyncMode->SetEnabled(time && SoftSync != 0);
  ResetFading();
  // Disabled buttons could no longer switch their modes off, so level setting and dragging end
  // here.
  if (!time) {
    DragMode = 0;
    SpdBtnDrag->SetDown(false);
    SetLevelMode = 0;
    SpdBtnSetLvl->SetDown(false);
  }
  // The block at hand is processed again for the new view, except on a running board whose
  // hasInitMemory is not 2.
  if (!(Running() && DeviceInfo.hasInitMemory != 2)) {
    ProcessBlock();
    InvalidatePlot();
  }
}

// Shared by the two edge buttons. The pressed one chooses the edge, and its state switches
// hardware sync on or off.
void TMainWindowForm::EdgeButtonClick(TSpeedButton* button, bool rising) {
  SyncEdgeRising = rising ? 1 : 0;
  HardwareSync = button->Down() ? 1 : 0;
  TSettingsWindowForm* s = SettingsWindow;
  // Multi-record needs the sync, so letting the edge button up ends it too: the box is unchecked,
  // its fields are disabled, the user is told, and then the multi-record switch runs.
  if (!button->Down() && s->CheckBoxUseMult->Checked()) {
    {
      // Unchecked here; the multi-record switch runs once, after the box.
      const TNotifyEvent handler = s->CheckBoxUseMult->OnClick;
      s->CheckBoxUseMult->OnClick = nullptr;
      s->CheckBoxUseMult->SetChecked(false);
      s->CheckBoxUseMult->OnClick = handler;
    }
    s->ComboBoxPacketSizeList->SetEnabled(false);
    s->EditPacketNumber->SetEnabled(false);
    s->ButtonPacketNumber->SetEnabled(false);
    if (Language == 1)
      Application->MessageBox("Режим мультизаписи с выключенной синхронизацией не поддерживается.", "Предупреждение",
                              MB_OK);
    else
      Application->MessageBox("Multirecord mode off, because synhro off.\nCurrent mode not supported.", "Attention",
                              MB_OK);
    CheckBoxUseMultClick(nullptr);
  }
  // The trigger marker is drawn while hardware sync is on or the level is being set; zero flags
  // leave it out. SpdBtnSetLvlClick applies the same rule.
  TriggerMarker.flags = HardwareSync != 0 || SetLevelMode != 0 ? kTriggerMarkerFlags : 0;
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::SpdBtnSyncFrontClick(TObject*) { EdgeButtonClick(SpdBtnSyncFront, true); }
void TMainWindowForm::SpdBtnSyncDeclClick(TObject*) { EdgeButtonClick(SpdBtnSyncDecl, false); }

void TMainWindowForm::SpdBtnSetLvlClick(TObject*) {
  // A level can be set on valid time data alone; otherwise the button springs back and the mode is
  // cleared.
  if (DataValid == 0 || FftView != 0) {
    SpdBtnSetLvl->SetDown(false);
    SetLevelMode = 0;
    return;
  }
  if (PlaceMarkerMode != 0 || DragMode != 0) {
    DragMode = 0;
    SpdBtnDrag->SetDown(false);
    PlaceMarkerMode = 0;
    SettingsWindow->SpdBtnPlaceMarker1->SetDown(false);
    SettingsWindow->SpdBtnPlaceMarker2->SetDown(false);
  }
  SetLevelMode = SpdBtnSetLvl->Down() ? 1 : 0;
  TriggerMarker.flags = SetLevelMode != 0 || HardwareSync != 0 ? kTriggerMarkerFlags : 0;
  Invalidate();
}

void TMainWindowForm::SpdBtnDragClick(TObject*) {
  // Dragging needs a drawn block. Without one the button goes back up.
  if (DataValid == 0) {
    SpdBtnDrag->SetDown(false);
    return;
  }
  if (PlaceMarkerMode != 0 || SetLevelMode != 0) {
    SetLevelMode = 0;
    SpdBtnSetLvl->SetDown(false);
    PlaceMarkerMode = 0;
    SettingsWindow->SpdBtnPlaceMarker1->SetDown(false);
    SettingsWindow->SpdBtnPlaceMarker2->SetDown(false);
  }
  DragMode = SpdBtnDrag->Down() ? 1 : 0;
}

void TMainWindowForm::SpdBtnDragAllClick(TObject*) { DragAll = SpdBtnDragAll->Down() ? 1 : 0; }

void TMainWindowForm::SpeedButton1Click(TObject*) {
  DisplayFlags = SpeedButton1->Down() ? (LUPEX_FLAG_MAIN_PLUS | LUPEX_FLAG_ZOOM_PLUS) : 0;
  Invalidate();
}

void TMainWindowForm::SpeedButton5Click(TObject*) {
  // With one channel or none selected, nothing is redrawn. Otherwise a running board gets a queued
  // repaint and a stopped one an immediate repaint.
  if (ChannelSelection == nullptr || ChannelSelection->CountSelected() <= 1) return;
  if (Running())
    Invalidate();
  else
    Repaint();
}

void TMainWindowForm::SpdBtnHiQuolClick(TObject*) {
  // Fading belongs to the high-quality display, so its button is usable while that display is
  // chosen.
  TBFader->SetEnabled(SpdBtnHiQuol->Down());
  if (SpdBtnHiQuol->Down() && Libraries.Display1 != nullptr) ResetFading();
  Invalidate();
}

void TMainWindowForm::ToolButton4Click(TObject*) {
  TFormVerSlider* slider = FormVerSlider;
  if (slider == nullptr) return;
  // One slider window serves both fading and the soft sync count. It is hidden before its handlers
  // are replaced, so the earlier use is finished first.
  if (slider->Visible()) slider->Hide();
  // The button stays down while its slider is shown; pressed again, it closes the slider.
  if (!TBFader->Down()) return;
  // The handlers are taken off while the range and position are set, so that these settings do not
  // count as the user's choice.
  slider->onChange = nullptr;
  slider->onHide = nullptr;
  SetSliderRange(slider, 0, 100);
  // The slider runs against Fading: 0 is off on both sides, otherwise the two add up to 101, so
  // Fading 71 shows as 30 and 1 as 100. The onChange handler below uses the same formula the other
  // way.
  const int d = Fading == 0 ? 0 : 101 - Fading;
  // A vertical track bar has its smallest position at the top, so the value is mirrored: 30 in a
  // range of 0 to 100 is put at 70.
  if (slider->trackBar != nullptr) slider->trackBar->SetPosition(slider->maxValue + slider->minValue - d);
  const POINT at = ToolBar3->ClientToScreen(POINT{TBFader->Left() + TBFader->Width(), TBFader->Top()});
  slider->SetLeft(at.x);
  slider->SetTop(at.y);
  slider->onChange = [this](TFormVerSlider* s) { Fading = s->value == 0 ? 0 : 101 - s->value; };
  slider->onHide = [this](TFormVerSlider* s) { FaderSliderClosed(s); };
  slider->Show();
}

void TMainWindowForm::TBSoftSyncSncClick(TObject*) {
  TFormVerSlider* slider = FormVerSlider;
  if (slider == nullptr) return;
  // The button stays down while its slider is shown; pressed again, it closes the slider.
  if (slider->Visible()) slider->Hide();
  if (!TBSoftSyncSnc->Down()) return;
  slider->onChange = nullptr;
  slider->onHide = nullptr;
  SetSliderRange(slider, 4, 32);
  // Mirrored as for fading: a count of 10 in the range 4 to 32 gives position 26.
  if (slider->trackBar != nullptr) slider->trackBar->SetPosition(slider->maxValue + slider->minValue - SoftSyncCount);
  const POINT at = ToolBar3->ClientToScreen(POINT{TBSoftSyncSnc->Left() + TBSoftSyncSnc->Width(), TBSoftSyncSnc->Top()});
  slider->SetLeft(at.x);
  slider->SetTop(at.y);
  slider->onChange = [this](TFormVerSlider* s) { SoftSyncCount = s->value; };
  slider->onHide = [this](TFormVerSlider*) { TBSoftSyncSnc->SetDown(false); };
  slider->Show();
}

// The button's cycling and the menu's choice both end here, so the picture, the check marks and
// the mode stay in step. A menu item is matched by its tag, not by its place.
void TMainWindowForm::SetSoftSyncMode(int mode) {
  SoftSyncMode = mode;
  ShowToolImage(TBSoftSyncMode, std::clamp(mode, 0, 2));  // the mode's picture
  for (int i = 0; i < PopupMenu2->Items()->Count(); ++i)
    PopupMenu2->Items()->Items(i)->SetChecked(PopupMenu2->Items()->Items(i)->Tag() == mode);
  TrackBarFreqChange(nullptr);
}

void TMainWindowForm::TBSoftSyncModeClick(TObject*) { SetSoftSyncMode(SoftSyncMode >= 2 ? 0 : SoftSyncMode + 1); }

void TMainWindowForm::MISyncSingleClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetSoftSyncMode(static_cast<int>(item->Tag()));
}

// ----- the channel badge and its menus -----

int& TMainWindowForm::RoleChannel() {
  switch (ChannelRole) {
    case 1:
      return DragChannel;
    case 2:
      return DisplayChannel;
    default:
      return SyncChannel;
  }
}

void TMainWindowForm::ShowChannelRole() {
  // Pictures 4 to 6 stand for roles 0 to 2. The badge is redrawn as well, since another role means
  // another channel number.
  ShowToolImage(TBChanType, 4 + std::clamp(ChannelRole, 0, 2));  // the role's picture
  TBChanType->SetTag(4 + ChannelRole);
  for (int i = 0; i < PopupMenu4->Items()->Count(); ++i)
    PopupMenu4->Items()->Items(i)->SetChecked(PopupMenu4->Items()->Items(i)->Tag() == ChannelRole);
  UpdateChannelBadge();
}

void TMainWindowForm::TBChanTypeClick(TObject*) {
  ChannelRole = ChannelRole >= 2 ? 0 : ChannelRole + 1;
  ShowChannelRole();
}

void TMainWindowForm::MI_CC_Click(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) ChannelRole = std::clamp(static_cast<int>(item->Tag()), 0, 2);
  ShowChannelRole();
}

void TMainWindowForm::ToolButton8Click(TObject*) {
  // The next channel, back to 0 after the board's last one.
  const int channels = std::clamp(static_cast<int>(DeviceInfo.channelCount), 1, kChannelSlots);
  int& channel = RoleChannel();
  channel = channel + 1 >= channels ? 0 : channel + 1;
  UpdateChannelBadge();
  Repaint();
}

void TMainWindowForm::ChannelItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  const int channels = std::clamp(static_cast<int>(DeviceInfo.channelCount), 1, kChannelSlots);
  // An item beyond the board's last channel gives the last channel instead.
  RoleChannel() = std::clamp(static_cast<int>(item->Tag()), 0, channels - 1);
  UpdateChannelBadge();
  Repaint();
}

// Adds one item per channel slot, with the tag that ChannelItemClick reads back. The item's
// position must equal its channel number, because RepaintChannelMenu picks colours by position.
// Run it once: a second call would add the channels again.
void TMainWindowForm::BuildChannelMenu() {
  for (int i = 0; i < kChannelSlots; ++i) {
    auto* item = new TMenuItem(this);
    item->SetName("MIChannel" + std::to_string(i));
    item->SetCaption(std::to_string(i));
    item->SetTag(i);
    item->SetRadioItem(true);
    item->SetGroupIndex(13);
    item->OnClick = vcl::Handler(this, &TMainWindowForm::ChannelItemClick);
    PopupMenu3->Items()->Add(item);
  }
  RepaintChannelMenu();
}

void TMainWindowForm::RepaintChannelMenu() {
  for (int i = 0; i < PopupMenu3->Items()->Count() && i < kChannelSlots; ++i) {
    TMenuItem* item = PopupMenu3->Items()->Items(i);
    TBitmap* bitmap = item->Bitmap();
    bitmap->SetSize(16, 16);
    DrawColourDot(bitmap->Canvas(), RECT{0, 2, 16, 14}, ChannelColourTable[static_cast<std::size_t>(i)]);
    // The dot is drawn straight onto the item's own bitmap, so the item has to be told that it
    // changed.
    item->BitmapChanged();
  }
}

void TMainWindowForm::ShowChannelItems(int count, int first) {
  // Shows count items beginning at first: a count of 4 from 2 leaves channels 2 to 5 visible.
  for (int i = 0; i < PopupMenu3->Items()->Count(); ++i)
    PopupMenu3->Items()->Items(i)->SetVisible(i >= first && i < first + count);
}

void TMainWindowForm::DrawColourDot(TCanvas* canvas, const RECT& r, COLORREF colour) {
  canvas->Brush()->Color = clBtnFace;
  canvas->Brush()->Style = bsSolid;
  canvas->FillRect(r);
  // The disc of the colour in a window-coloured outline, with a sunken rim: dark above
  // left, light below right.
  canvas->Pen()->Color = clWindow;
  canvas->Pen()->Style = psSolid;
  canvas->Brush()->Color = static_cast<TColor>(colour);
  canvas->Ellipse(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  canvas->Pen()->Color = cl3DDkShadow;
  // Arcs run counterclockwise from the first point to the second. From top right to bottom left
  // covers the upper left half; the light arc below swaps the points and covers the other half.
  canvas->Arc(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, r.right - 1, r.top + 1, r.left + 1, r.bottom - 1);
  canvas->Pen()->Color = cl3DLight;
  canvas->Arc(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, r.left + 1, r.bottom - 1, r.right - 1, r.top + 1);
}

void TMainWindowForm::DrawChannelBadge(int number) {
  TBitmap badge;
  badge.SetSize(16, 16);
  TCanvas* canvas = badge.Canvas();
  // The colour lookup is clamped to the table, while the text shows the number as it is.
  const COLORREF colour = ChannelColourTable[static_cast<std::size_t>(std::clamp(number, 0, kChannelSlots - 1))];
  DrawColourDot(canvas, RECT{0, 0, 16, 16}, colour);
  const std::string text = std::to_string(number);
  canvas->Font()->SetName("Courier");
  canvas->Font()->SetPitch(fpFixed);
  BadgeFontHeight = text.size() == 1 ? 12 : 10;
  canvas->Font()->SetHeight(BadgeFontHeight);
  canvas->Font()->SetColor(static_cast<TColor>(ContrastTextColor(colour)));
  // A clear brush lets the digits stand on the disc without a filled box behind them.
  canvas->Brush()->Style = bsClear;
  const int w = canvas->TextWidth(text);
  const int h = canvas->TextHeight(text);
  canvas->TextOut((16 - w) / 2, (16 - h) / 2, text);
  // Replacing picture 3 requires that it exists, so a shorter list is first filled up with blanks.
  while (ImageList1->Count() < 4) {
    TBitmap blank;
    blank.SetSize(ImageList1->Width(), ImageList1->Height());
    ImageList1->AddMasked(&blank, clNone);
  }
  // The corner pixel lies outside the disc and holds the button face colour, which becomes the
  // transparent one.
  ImageList1->ReplaceMasked(3, &badge, canvas->Pixel(0, 0));
  ToolButton8->Glyph()->Assign(badge);
  ToolButton8->GlyphChanged();
  ToolButton8->SetCaption("");
}

void TMainWindowForm::UpdateChannelBadge() { DrawChannelBadge(RoleChannel()); }

// ----- colour schemes -----

void TMainWindowForm::ApplyColourScheme() {
  const int i = SettingsWindow->CBClrScheme->ItemIndex();
  if (i < 0 || i >= kColourSchemes) return;
  const ColourScheme& scheme = SettingsWindow->colourSchemes[static_cast<std::size_t>(i)];
  Appearance.plotColour = scheme[0];
  Appearance.backgroundColour = scheme[1];
  Appearance.textColour = scheme[2];
  Appearance.gridColour = scheme[3];
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1}) {
    if (display == nullptr) continue;
    display->SetAppearance(&Appearance);
    LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, scheme[4], 0, 0, 0};
    display->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  }
  // Both records of a marker's pair take the same colour.
  MarkerRecords[0].colour = MarkerRecords[1].colour = scheme[5];
  MarkerRecords[2].colour = MarkerRecords[3].colour = scheme[6];
  TriggerMarker.colour = scheme[7];
  for (std::size_t c = 0; c < kMaxChannels; ++c) ChannelColourTable[c] = scheme[8 + c];
  // The traces take the scheme's colours: the next blocks and the one shown now.
  Processor.channelColours = ChannelColourTable;
  if (ChannelSelection != nullptr) {
    std::vector<COLORREF> drawn =
        TraceColourList(SelectedChannels(), static_cast<std::uint32_t>(ChannelSelection->shownCount), FrequencyMode,
                        DeviceInfo.hasFreeChannelSelect != 0, ChannelColourTable);
    // The shown block keeps its old colours if the selection has changed since it was made,
    // because a list of another length would no longer match its traces.
    if (drawn.size() == Processor.view.colours.size()) Processor.view.colours = std::move(drawn);
  }
  RepaintChannelMenu();
  UpdateChannelBadge();
}

void TMainWindowForm::ApplyColourSchemeClick(TObject*) {
  ApplyColourScheme();
  Invalidate();
}

// ----- the picture of the plot -----

void TMainWindowForm::PictureStatus(const std::string& english, const std::string& russian) {
  ShowStatus(english, russian);
  // Holds the calling thread for half a second, so the message stays readable before anything else
  // can overwrite it.
  StatusPause(500);
}

// Cuts the plot out of an image of the whole form and frames it in black. A null result has
// already been reported in the status bar, so callers just return.
std::unique_ptr<TBitmap> TMainWindowForm::CapturePlot() {
  if (DataValid == 0) {
    PictureStatus("No valid data", "Нет \"картинки\"");
    return nullptr;
  }
  std::unique_ptr<TBitmap> picture(GetFormImage());
  const RECT area = PlotArea();
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  // The form's image must cover the whole plot area, or part of the cut-out would be left undrawn.
  if (!picture || w <= 0 || h <= 0 || picture->Width() < area.right || picture->Height() < area.bottom) {
    PictureStatus("Failed to get the screenshot", "Не удалось получить картинку");
    return nullptr;
  }
  auto plot = std::make_unique<TBitmap>();
  plot->SetSize(w, h);
  TCanvas* canvas = plot->Canvas();
  // Drawing at a negative offset puts the plot's corner at 0, 0: an area starting at 10, 50 is
  // drawn from -10, -50.
  canvas->Draw(-area.left, -area.top, *picture);
  canvas->Pen()->Color = clBlack;
  canvas->Pen()->Style = psSolid;
  canvas->Pen()->Width = 1;
  canvas->MoveTo(0, 0);
  canvas->LineTo(0, h - 1);
  canvas->LineTo(w - 1, h - 1);
  canvas->LineTo(w - 1, 0);
  canvas->LineTo(0, 0);
  return plot;
}

void TMainWindowForm::TBSavePic2ClpbrdClick(TObject*) {
  std::unique_ptr<TBitmap> picture = CapturePlot();
  if (!picture) return;
  try {
    Clipboard()->Assign(*picture);
  } catch (const std::exception&) {
    PictureStatus("Failed to assign picture to the clipboard", "Не удалось поместить картинку в буфер обмена");
  }
}

void TMainWindowForm::TBSavePic2FileClick(TObject*) {
  // The picture is taken before the dialog opens, so it shows the plot as it was at the click.
  // Cancelling the dialog drops it without a message.
  std::unique_ptr<TBitmap> picture = CapturePlot();
  if (!picture || !SaveDialog2->Execute()) return;
  try {
    picture->SaveToFile(SaveDialog2->FileName());
  } catch (const std::exception&) {
    PictureStatus("Failed to save the picture", "Не удалось записать картинку на диск");
  }
}

// ----- the keyboard -----

void TMainWindowForm::FormShortCut(TObject*, WORD& Key, TShiftState Shift) {
  switch (Key) {
    case F(5):
    case F(9):
      ButtonRun->Click();
      break;
    case F(8):
      // Runs on the old value, before the toggle: switching the frame rate on stops the automatic
      // hints and empties the second panel, switching it off gives the hints back.
      StatusBar1->SetAutoHint(ShowFpsOn != 0);
      if (ShowFpsOn == 0) StatusBar1->Panels()->Items(1)->SetText("");
      ShowFpsOn = ShowFpsOn != 0 ? 0 : 1;
      break;
    case F(11):
      // The averaging depth stays within 1 to 100 and changes while the frame rate is shown.
      // Otherwise the key is still swallowed but does nothing.
      if (ShowFpsOn != 0 && FrameAveraging > 1) --FrameAveraging;
      break;
    case F(12):
      if (ShowFpsOn != 0 && FrameAveraging < 100) ++FrameAveraging;
      break;
    case F(7):
      MetricsOn = MetricsOn != 0 ? 0 : 1;
      TrackBarFreqChange(nullptr);
      break;
    case F(2):
      if (AboutWindow != nullptr) AboutWindow->ShowModal();
      break;
    case F(1):
      // Ctrl+Shift+F1 opens the debug window, and F1 without both keys goes to the help.
      if (Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) {
        if (DebugWindow != nullptr) DebugWindow->Show();
      } else if (AboutWindow != nullptr) {
        AboutWindow->ButtonHelpClick(nullptr);
      }
      break;
    default:
      return;  // not handled: the key goes on to the focused control
  }
  // A zero key tells the form that the key is used up, so the focused control does not get it as
  // well.
  Key = 0;
}

// ----- the typed buffer size -----

void TMainWindowForm::ComboBoxSizeChange(TObject*) {
  const int i = ComboBoxSize->ItemIndex();
  // The list's items and SizeHistory run in parallel, so the index is checked against the history
  // before it is used.
  if (i >= 0 && static_cast<std::size_t>(i) < SizeHistory.size()) TypedSize = static_cast<int>(SizeHistory[i]);
  TrackBarSizeChange(nullptr);
}

void TMainWindowForm::ComboBoxSizeKeyPress(TObject*, WCHAR& Key) {
  if (Key == 13) EnterTypedSize();
}

void TMainWindowForm::ComboBoxSizeDblClick(TObject*) { EnterTypedSize(); }

void TMainWindowForm::EnterTypedSize() {
  const std::string text = ComboBoxSize->Text();
  // Takes the leading digits and ignores what follows: "4096 pts" gives 4096, an empty text 0.
  // Nine digits at most keep the number within an int.
  std::size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  TypedSize = digits == 0 ? 0 : std::atoi(text.substr(0, digits).c_str());
  // Sizes up to 256 are not applied; 257 is the smallest one that goes on.
  if (TypedSize < 257) return;
  TrackBarFreqChange(nullptr);
  if (SizeHistory.empty()) {
    SizeHistory.push_back(BufferSize);
    ComboBoxSize->Items()->Insert(0, std::to_string(BufferSize));
  }
  if (SizeHistory.size() > 10) {
    SizeHistory.pop_back();
    ComboBoxSize->Items()->Delete(ComboBoxSize->Items()->Count() - 1);
  }
  // The box shows BufferSize, the size in use, in place of the typed text.
  ComboBoxSize->SetText(std::to_string(BufferSize));
  TrackBarSizeChange(nullptr);
}

// ----- wiring -----

void TMainWindowForm::ConnectMarkerEvents() {
  // The form's own methods have the same names as these events and hide them, so the base class
  // has to be named to reach the event.
  TControl::OnMouseMove = vcl::Handler(this, &TMainWindowForm::OnMouseMove);
  TControl::OnMouseDown = vcl::Handler(this, &TMainWindowForm::OnMouseDown);
  TControl::OnMouseUp = vcl::Handler(this, &TMainWindowForm::FormMouseUp);
  TControl::OnDblClick = vcl::Handler(this, &TMainWindowForm::OnDblClick);
  OnActivate = vcl::Handler(this, &TMainWindowForm::FormActivate);
  // With key preview the form sees a key before the focused control, which the function keys in
  // FormShortCut rely on.
  SetKeyPreview(true);
  SaveDialog2->SetFilter("BMP  (*.bmp)|*.bmp");
  SaveDialog2->SetDefaultExt("bmp");
  SaveDialog2->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  OnKeyDown = vcl::Handler(this, &TMainWindowForm::FormShortCut);
  TSettingsWindowForm* s = SettingsWindow;
  // The tags are the marker numbers that PlaceMarkerClick stores in ActiveMarker's low byte.
  s->SpdBtnPlaceMarker1->SetTag(0);
  s->SpdBtnPlaceMarker2->SetTag(1);
  s->SpdBtnPlaceMarker1->OnClick = vcl::Handler(this, &TMainWindowForm::PlaceMarkerClick);
  s->SpdBtnPlaceMarker2->OnClick = vcl::Handler(this, &TMainWindowForm::PlaceMarkerClick);
  s->SpdBtnLinkMarkers->OnClick = vcl::Handler(this, &TMainWindowForm::LinkMarkersClick);
  s->UpDownFont->OnClick = vcl::Handler(this, &TMainWindowForm::UpDownFontClick);
  s->BitBtnApplyClrs->OnClick = vcl::Handler(this, &TMainWindowForm::ApplyColourSchemeClick);
  SpeedButtonFFT->OnClick = vcl::Handler(this, &TMainWindowForm::SpeedButtonFFTClick);
  SpdBtnSyncFront->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnSyncFrontClick);
  SpdBtnSyncDecl->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnSyncDeclClick);
  SpdBtnSetLvl->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnSetLvlClick);
  SpeedButton1->OnClick = vcl::Handler(this, &TMainWindowForm::SpeedButton1Click);
  SpdBtnDrag->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnDragClick);
  SpdBtnDragAll->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnDragAllClick);
  SpeedButton5->OnClick = vcl::Handler(this, &TMainWindowForm::SpeedButton5Click);
  SpdBtnHiQuol->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnHiQuolClick);
  TBFader->OnClick = vcl::Handler(this, &TMainWindowForm::ToolButton4Click);
  TBSoftSyncMode->OnClick = vcl::Handler(this, &TMainWindowForm::TBSoftSyncModeClick);
  // All items share one handler, which tells them apart by their tags.
  for (int i = 0; i < PopupMenu2->Items()->Count(); ++i)
    PopupMenu2->Items()->Items(i)->OnClick = vcl::Handler(this, &TMainWindowForm::MISyncSingleClick);
  TBSoftSyncSnc->OnClick = vcl::Handler(this, &TMainWindowForm::TBSoftSyncSncClick);
  ToolButton8->OnClick = vcl::Handler(this, &TMainWindowForm::ToolButton8Click);
  TBChanType->OnClick = vcl::Handler(this, &TMainWindowForm::TBChanTypeClick);
  for (int i = 0; i < PopupMenu4->Items()->Count(); ++i)
    PopupMenu4->Items()->Items(i)->OnClick = vcl::Handler(this, &TMainWindowForm::MI_CC_Click);
  TBSavePic2Clpbrd->OnClick = vcl::Handler(this, &TMainWindowForm::TBSavePic2ClpbrdClick);
  TBSavePic2File->OnClick = vcl::Handler(this, &TMainWindowForm::TBSavePic2FileClick);
  ComboBoxSize->OnChange = vcl::Handler(this, &TMainWindowForm::ComboBoxSizeChange);
  ComboBoxSize->OnKeyPress = vcl::Handler(this, &TMainWindowForm::ComboBoxSizeKeyPress);
  ComboBoxSize->OnDblClick = vcl::Handler(this, &TMainWindowForm::ComboBoxSizeDblClick);
  BuildChannelMenu();
  UpdateChannelBadge();
}

}  // namespace vandrel
