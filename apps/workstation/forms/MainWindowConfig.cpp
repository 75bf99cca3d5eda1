// The main window's configuration file (vandrel.cfg, "Save Cfg" and "Restore
// Cfg") and the arrangement of its satellite windows with the small view
// handlers it serves for the settings window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/logic/ViewArrangement.h"
#include "platform/vcl/FormBuilder.h"
#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace vandrel {

namespace {

WindowBounds BoundsOf(const TControl* c) { return WindowBounds{c->Left(), c->Top(), c->Width(), c->Height()}; }
void Place(TControl* c, const WindowBounds& b) { c->SetBounds(b.Left, b.Top, b.Width, b.Height); }

// Sets a speed button's state and runs its handler, as a click that leaves
// it in that state would.
void PressButton(TSpeedButton* button, bool down) {
  // The state is set before the handler runs, so a handler that reads the button finds the
  // requested state. A button with no handler only changes its state.
  button->SetDown(down);
  if (button->OnClick) button->OnClick(button);
}

// A rate as the timer tab shows it: without a needless fraction, locale-free.
std::string PlainNumber(double value) {
  // The longest result has a sign, ten digits, a point and an exponent, which fits the 32
  // characters. 44100.0 becomes "44100" and 0.5 stays "0.5", while digits beyond the tenth
  // significant one are rounded away.
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The three enable arrays as each frequency mode's channel choice.
using EnableArray = std::array<std::int32_t, kMaxChannels>;
// Any nonzero entry counts as chosen, so 1, 0, 5 becomes true, false, true. The lists are keyed by
// frequency mode, with 0 for the normal one. Both the start-up wiring and ApplyConfiguration go
// through here, so the arrays and the lists agree afterwards.
void StoreModeLists(ModeChannelLists& lists, const EnableArray& single, const EnableArray& twice, const EnableArray& quadro) {
  const auto flags = [](const EnableArray& a) {
    std::array<bool, kMaxChannels> b{};
    for (std::size_t k = 0; k < kMaxChannels; ++k) b[k] = a[k] != 0;
    return b;
  };
  lists.Store(0, flags(single));
  lists.Store(kModeDouble, flags(twice));
  lists.Store(kModeQuadro, flags(quadro));
}

// Label and pattern alternate between the bars, so an entry must be added as a pair. Both
// configuration dialogs share this string.
const char* const kConfigFilter = "Configuration files (*.cfg)|*.cfg|Text files (*.txt)|*.txt|All files (*.*)|*.*";

}  // namespace

// The settings window, the markers window, the pop-up menu and the tool bar buttons must exist
// before this runs, since they are used without a test. Only the parameter window may be null, and
// its wiring is then left out.
void TMainWindowForm::ConnectConfigurationParts() {
  // Each frequency mode's channel choice starts as a file without channel sections gives it.
  StoreModeLists(ChannelLists, EnabledSingle, EnabledDouble, EnabledQuadro);
  // Passing the form as owner leaves the freeing of both dialogs to it, so nothing here deletes
  // them.
  ConfigSaveDialog = new TSaveDialog(this);
  ConfigSaveDialog->SetName("ConfigSaveDialog");
  ConfigOpenDialog = new TOpenDialog(this);
  ConfigOpenDialog->SetName("ConfigOpenDialog");
  ConfigOpenDialog->SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  // The cast gives both list elements the same base type, which the loop needs to treat the save
  // and the open dialog alike.
  for (TOpenDialog* dialog : {static_cast<TOpenDialog*>(ConfigSaveDialog), ConfigOpenDialog}) {
    dialog->SetDefaultExt("cfg");
    dialog->SetFileName("auto");
    dialog->SetFilter(kConfigFilter);
  }
  // The satellite windows by their tags.
  SettingsWindow->SetTag(0);
  // The tag is also the window's index into StayOnTop, so it must stay within 0 to 2 and differ
  // for each window. PopupMenu1Popup turns away other tags.
  FormMarkersWindow->SetTag(1);
  if (ParamWindow != nullptr) ParamWindow->SetTag(2);
  PopupMenu1->OnPopup = vcl::Handler(this, &TMainWindowForm::PopupMenu1Popup);
  // The menu items are looked up by component name. If one is renamed or is not a menu item, the
  // cast gives null and its handler is silently left unset.
  if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("Satyontop1")))
    item->OnClick = vcl::Handler(this, &TMainWindowForm::Satyontop1Click);
  if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("Hide1")))
    item->OnClick = vcl::Handler(this, &TMainWindowForm::Hide1Click);
  if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("Arrange1")))
    item->OnClick = vcl::Handler(this, &TMainWindowForm::Arrange1Click);
  ButtonArrange->OnClick = vcl::Handler(this, &TMainWindowForm::ShowAndArrangeWindows);
  ToolButtonAbout->OnClick = vcl::Handler(this, &TMainWindowForm::tbsAboutClick);
  ToolButtonCursorOnOff->OnClick = vcl::Handler(this, &TMainWindowForm::ToolButtonCursorOnOffClick);
  SpdBtnZero->OnClick = vcl::Handler(this, &TMainWindowForm::SpdBtnZeroClick);

  TSettingsWindowForm* s = SettingsWindow;
  s->BitBtnSaveCfg->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnSaveCfgClick);
  s->BitBtnLoadCfg->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnLoadCfgClick);
  for (TUpDown* updown : {s->UpDownXCells, s->UpDownYCells, s->UpDownZoomPct})
    updown->OnClick = vcl::Handler(this, &TMainWindowForm::GridUpDownClick);
  s->CheckBoxIVCalc->OnClick = vcl::Handler(this, &TMainWindowForm::CheckBoxIVCalcClick);
  s->BitBtnShowExtra->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnShowExtraClick);
  s->BitBtnM1Hide->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnM1HideClick);
  s->BitBtnM2Hide->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnM2HideClick);
  s->RadioGroupShowAt->OnClick = vcl::Handler(this, &TMainWindowForm::RadioGroupShowAtClick);
  if (ParamWindow != nullptr) ParamWindow->onColumnsChanged = [this] { ParamColumnsChange(ParamWindow->ComboBox1); };
}

// ----- the configuration file -----

WorkstationConfiguration TMainWindowForm::CurrentConfiguration() {
  // Keys the window keeps no state of go back as they were read.
  WorkstationConfiguration v = StoredConfiguration;
  TSettingsWindowForm* s = SettingsWindow;
  v.Language = Language;
  v.IsRunning = Running();
  v.SingleMode = SpdBtnSingle->Down();
  // The configuration field is a signed int, so a larger size is cut to its maximum. A size of
  // 3000000000 is stored as 2147483647 rather than as a negative number.
  v.BufferSize = static_cast<int>(std::min<std::uint32_t>(BufferSize, 0x7FFFFFFF));
  v.Frequency = Frequency;
  v.MultiFreqMode = FrequencyMode;
  v.Fading = Fading;
  // Two buttons become one number: 1 for the first, 2 for the second, 0 when neither is down. The
  // first wins if both are down. ApplyConfiguration turns the number back into button presses.
  v.SyncrhoEdgeButton = SpdBtnSyncFront->Down() ? 1 : (SpdBtnSyncDecl->Down() ? 2 : 0);
  v.ParametersFormVisible = ParamWindow != nullptr && ParamWindow->Visible();
  // A list with nothing selected reports -1, which is stored as item 0.
  v.CBViewChannel = std::max(0, ComboBoxView->ItemIndex());
  v.FFTmodeActive = SpeedButtonFFT->Down();
  v.PointsModeActive = SpeedButton1->Down();
  v.AntiAliasing = SpdBtnHiQuol->Down();
  v.MarkersFormVisible = FormMarkersWindow->Visible();
  v.ActiveChannel = s->RadioGroupInResistance->ItemIndex();

  v.IsMaximized = WindowState() == wsMaximized;
  // A maximized window would report the size of the screen, so its kept normal bounds are stored
  // instead. These are edges, hence the subtraction: left 100 and right 1124 give a width of 1024.
  v.MainWindow = v.IsMaximized ? WindowBounds{NormalBounds.left, NormalBounds.top, NormalBounds.right - NormalBounds.left,
                                              NormalBounds.bottom - NormalBounds.top}
                               : BoundsOf(this);
  // Without a parameter window the bounds from the last configuration read stay in place, so
  // saving does not lose them.
  if (ParamWindow != nullptr) v.ParametersForm = BoundsOf(ParamWindow);
  v.MarkersForm = BoundsOf(FormMarkersWindow);
  // Only the position of the settings window is stored. Its size is not, and CurrentLimits
  // supplies the present size when a position is read back.
  v.SettingsLeft = s->Left();
  v.SettingsTop = s->Top();

  v.CalculateParameters = s->CheckBoxIVCalc->Checked();
  v.WhereToShowParameters = s->RadioGroupShowAt->ItemIndex();
  if (ParamWindow != nullptr) v.ParametersColumnsNumber = ParamWindow->ColumnCount;

  const TComboBox* modes[] = {s->CBMode0, s->CBMode1, s->CBMode2};
  for (int i = 0; i < 3; ++i) v.TimerMode[i] = modes[i]->ItemIndex();
  v.TimerValue = TimerValue;
  v.UseTimer = s->CheckBoxUseTimer->Checked();
  v.UserFrequency = UserFrequency;

  v.SnapMarkerMax = {s->SpdBtnM1Snap2Max->Down(), s->SpdBtnM2Snap2Max->Down()};
  v.MarkerWindowWidth = {s->TrackBarM1SnapWd->Position(), s->TrackBarM2SnapWd->Position()};
  v.MarkerType = {s->marker1Type, s->marker2Type};
  v.MarkersAreConnected = s->SpdBtnLinkMarkers->Down();

  const int device = s->ComboBoxDevice->ItemIndex();
  v.DeviceName = device >= 0 ? s->ComboBoxDevice->Items()->Strings(device) : std::string();
  // The index means something only while the device offers a list of bases. In other cases, or
  // with nothing selected, 0 is stored.
  v.BaseAddressIndex = DeviceInfo.baseList.length > 0 ? std::max(0, s->ComboBoxBase->ItemIndex()) : 0;

  v.PrehistorySwitch = s->RadioGroupFSW->ItemIndex() > 0;
  v.SynchroChannelInput = s->RGISSync->ItemIndex();
  v.FrameFreqMode = s->CheckBoxPack->Checked();
  // A frame rate of 0 means that none has been set, so the rate from the last configuration read
  // is kept.
  if (FrameFrequency > 0.0f) v.FrequencyFrame = FrameFrequency;
  v.ExternalStart = s->CBExtStart->Checked();
  v.Threshold = Threshold;
  v.Source = 0;
  // One number holds the trigger source: 127 external, 128 master, 0 to 3 the first checked
  // channel box. External is tested before master, and master before the channels. With no box
  // checked the 0 set above remains, which reads back as the first channel.
  if (s->cbSyncSourceExternal->Checked()) v.Source = 127;
  else if (s->cbSyncSourceMaster->Checked()) v.Source = 128;
  else
    for (int i = 0; i < 4; ++i)
      if (s->syncSourceBoxes[i] != nullptr && s->syncSourceBoxes[i]->Checked()) {
        v.Source = i;
        break;
      }
  v.Prehistory = Prehistory;
  // Text that does not start with a number gives 0 here.
  v.Hysteresis = std::atoi(s->EditDelay->Text().c_str());

  v.FontSize = FontSize;
  v.CellNumX = CellsX;
  v.CellNumY = CellsY;
  v.FFTLevelDb = SpectrumFloorDb;
  v.ZoomPercent = ZoomPercent;
  v.AxisXScale = s->RadioGroupScale->ItemIndex();
  v.AxisYScale = s->RadioGroupYScale->ItemIndex();
  v.FFTWindow = s->ComboBoxWindow->ItemIndex();
  v.FFTAveraging = FftAveraging;
  v.MultiRecordActive = s->CheckBoxUseMult->Checked();
  v.PacketSizeIndex = s->ComboBoxPacketSizeList->ItemIndex();
  v.PacketNumber = static_cast<int>(NumberOr(s->EditPacketNumber->Text(), 1));
  v.ShowLamp = ShowLamp != 0;
  v.LampInterval = LampInterval;
  v.ColorScheme = s->CBClrScheme->ItemIndex();
  for (int i = 0; i < kColourSchemes; ++i)
    for (int j = 0; j < kSchemeColours; ++j) v.ColourSchemes[i][j] = s->colourSchemes[i][j];

  std::array<bool, kConfigChannels> boxes{};
  for (int k = 0; k < kConfigChannels; ++k) boxes[k] = ChannelSelection->Selected(k);
  // Gains: 1 for every channel, then each gain frame's chosen value while the gains are offered.
  std::array<int, kConfigChannels> gains;
  gains.fill(1);
  // Both bounds are needed, because the number of gain frames and the number of stored channels
  // are independent. Channels beyond the frames, and frames with nothing selected, keep the gain
  // of 1.
  if (SpeedButtonGains->Visible())
    for (std::size_t i = 0; i < GainsWindow->rows.size() && i < gains.size(); ++i) {
      TComboBox* box = GainsWindow->rows[i]->ComboBox1;
      const int item = box->ItemIndex();
      if (item >= 0) gains[i] = static_cast<int>(NumberOr(box->Items()->Strings(item), 1));
    }
  // The choices kept for the modes not in use, then the boxes into the one of the mode in use.
  const std::int32_t* lists[3] = {ChannelLists.List(0), ChannelLists.List(kModeDouble), ChannelLists.List(kModeQuadro)};
  for (int k = 0; k < kConfigChannels; ++k) {
    auto& ch = v.Channels[k];
    ch.Delta = Delta[k];
    ch.Input = Input[k];
    ch.Resist = Resist[k];
    ch.Gain = gains[k];
    ch.EnabledSingle = lists[0][k];
    ch.EnabledDouble = lists[1][k];
    ch.EnabledQuadro = lists[2][k];
  }
  // This must follow the loop, which writes all three mode lists. Placed before it, the boxes'
  // current choice would be overwritten by the older list kept for the same mode.
  StoreChannelSelection(v, FrequencyMode, boxes);
  return v;
}

// A null path means ConfigPath. The method gathers the values from the controls, brings the three
// enable arrays up to date and then writes the file, returning the writer's code, or the
// not-loaded code when there is no Config object.
std::uint32_t TMainWindowForm::WriteConfiguration(const char16_t* path) {
  if (Config == nullptr) return QOR_API_DLL_NOTLOADED;
  const std::string file = win32::Utf16ToUtf8(path != nullptr ? std::u16string(path) : ConfigPath);
  const WorkstationConfiguration values = CurrentConfiguration();
  // The arrays are refreshed before the write, so they hold the current channel choice even when
  // the write then fails.
  for (int k = 0; k < kConfigChannels; ++k) {
    EnabledSingle[k] = values.Channels[k].EnabledSingle;
    EnabledDouble[k] = values.Channels[k].EnabledDouble;
    EnabledQuadro[k] = values.Channels[k].EnabledQuadro;
  }
  return WriteConfigurationFile(Config, file, values);
}

ConfigurationLimits TMainWindowForm::CurrentLimits() const {
  // Fields not assigned below keep the defaults of the structure. In particular, the rate limits
  // are taken over only while a device is present, since without one there is no range to clamp a
  // stored rate to.
  ConfigurationLimits l;
  l.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  l.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  l.mainMinWidth = MinTrackWidth;
  l.mainMinHeight = MinTrackHeight;
  l.settingsWidth = SettingsWindow->Width();
  l.settingsHeight = SettingsWindow->Height();
  // The count is at least 1, so an empty list still leaves item 0 as a permitted value.
  l.viewItems = std::max(1, ComboBoxView->Items()->Count());
  l.syncInputItems = std::max(1, SettingsWindow->RGISSync->Items()->Count());
  for (std::uint32_t i = 0; i < DeviceInfo.sizeList.length; ++i) l.bufferSizes.push_back(DeviceInfo.sizeList[i]);
  for (std::uint32_t i = 0; i < DeviceInfo.sizeListDouble.length; ++i)
    l.bufferSizesDouble.push_back(DeviceInfo.sizeListDouble[i]);
  for (std::uint32_t i = 0; i < DeviceInfo.sizeListQuadro.length; ++i)
    l.bufferSizesQuadro.push_back(DeviceInfo.sizeListQuadro[i]);
  if (CurrentDevice != nullptr) {
    l.minRate = DeviceInfo.minFrequency;
    l.maxRate = DeviceInfo.maxFrequency;
  }
  l.doubleRate = DeviceInfo.hasDoubleFrequency != 0;
  l.quadroRate = DeviceInfo.hasQuadroFrequency != 0;
  l.resist50 = DeviceInfo.hasInputResist50Ohm != 0;
  l.resist1M = DeviceInfo.hasInputResist1MOhm != 0;
  return l;
}

// Reading goes in three stages: the file into a local structure, the limits onto that structure,
// then the values onto the window. A failed read returns before the last stage, so the window and
// its state stay as they were.
std::uint32_t TMainWindowForm::ReadConfiguration(const char16_t* path) {
  if (Config == nullptr) return QOR_API_DLL_NOTLOADED;
  const std::string file = win32::Utf16ToUtf8(path != nullptr ? std::u16string(path) : ConfigPath);
  WorkstationConfiguration defaults;
  defaults.MultiFreqMode = FrequencyMode;  // a file without the key keeps the current mode
  defaults.MarkersForm = BoundsOf(FormMarkersWindow);
  // A file without a frame rate gets the highest rate of the device.
  defaults.FrequencyFrame = DeviceInfo.maxFrequency;
  WorkstationConfiguration values;
  if (const std::uint32_t code = ReadConfigurationFile(Config, file, defaults, values); code != 0) return code;
  // The limits must come before the values are applied, because ApplyConfiguration hands most of
  // them straight to list selections, window bounds and members.
  LimitConfiguration(values, CurrentLimits());
  ApplyConfiguration(values);
  return 0;
}

// The order of the steps matters. Members and control positions are set before the handlers that
// read them, the channel lists are filled before a mode change selects one, and the rate and size
// controls are placed before ApplyParameters reads them. A new setting should go in before the
// first handler that depends on it.
void TMainWindowForm::ApplyConfiguration(const WorkstationConfiguration& v) {
  TSettingsWindowForm* s = SettingsWindow;
  StoredConfiguration = v;
  // 2. The language.
  if (v.Language == 0) s->RadioEnglish->SetChecked(true);
  // A language other than 0 or 1 leaves both buttons as they are. The handler below is called in
  // each case.
  if (v.Language == 1) s->RadioRussian->SetChecked(true);
  RadioLanguage(nullptr);
  // 3. The colour schemes.
  for (int i = 0; i < kColourSchemes; ++i)
    for (int j = 0; j < kSchemeColours; ++j) s->colourSchemes[i][j] = v.ColourSchemes[i][j];
  // 4. The main window, where the file puts it rather than centred on the screen.
  SetPosition(poDesigned);
  // The window goes to its normal state first, so that the bounds from the file become its normal
  // bounds. Maximizing comes last, so that a later restore returns to them.
  SetWindowState(wsNormal);
  Place(this, v.MainWindow);
  BringOntoScreen(this);
  if (v.IsMaximized) SetWindowState(wsMaximized);
  // 5. The settings window, and the debug window beside it; it too opens where the file puts it.
  s->SetPosition(poDesigned);
  s->SetLeft(v.SettingsLeft);
  s->SetTop(v.SettingsTop);
  BringOntoScreen(s);
  // The bounds of the debug window are computed from the settings window, so that one must already
  // be at its final position.
  if (DebugWindow != nullptr)
    Place(DebugWindow, DebugWindowBounds(s->Top(), s->Width(), s->Height(), GetSystemMetrics(SM_CXSCREEN)));
  // 6. The info view.
  s->CheckBoxIVCalc->SetChecked(v.CalculateParameters);
  CalculateParameters = s->CheckBoxIVCalc->Checked() ? 1 : 0;
  s->RadioGroupShowAt->SetItemIndex(v.WhereToShowParameters != 0 ? 1 : 0);
  Invalidate();
  if (v.WhereToShowParameters != 0 && ParamWindow != nullptr) ParamWindow->Show();
  ApplyYScale();
  // 7. The edge buttons.
  if (v.SyncrhoEdgeButton == 1) {
    PressButton(SpdBtnSyncFront, true);
  } else if (v.SyncrhoEdgeButton == 2) {
    PressButton(SpdBtnSyncDecl, true);
  } else {
    // For 0 both buttons are released, and each handler runs, so that no edge choice from before
    // the reading survives.
    PressButton(SpdBtnSyncFront, false);
    PressButton(SpdBtnSyncDecl, false);
  }
  // 8. The view channel, as the user chooses it.
  ComboBoxView->SetItemIndex(std::min(v.CBViewChannel, ComboBoxView->Items()->Count() - 1));
  ComboBoxChChange(nullptr);
  OnChangeComboBoxView(nullptr);
  // 9. The view buttons and the fading.
  PressButton(SpeedButtonFFT, v.FFTmodeActive);
  PressButton(SpeedButton1, v.PointsModeActive);
  PressButton(SpdBtnHiQuol, v.AntiAliasing);
  // The level is held between 0 and 100, so -5 becomes 0 and 150 becomes 100.
  Fading = std::clamp(v.Fading, 0, 100);
  // 10-11. The parameter and markers windows.
  if (ParamWindow != nullptr) {
    ParamWindow->SetWindowState(wsNormal);
    Place(ParamWindow, v.ParametersForm);
    BringOntoScreen(ParamWindow);
    ParamWindow->SetVisible(v.ParametersFormVisible);
  }
  FormMarkersWindow->SetWindowState(wsNormal);
  Place(FormMarkersWindow, v.MarkersForm);
  BringOntoScreen(FormMarkersWindow);
  FormMarkersWindow->SetVisible(v.MarkersFormVisible);
  // 12. The info view again, with the parameter window's columns.
  s->CheckBoxIVCalc->SetChecked(v.CalculateParameters);
  CalculateParameters = s->CheckBoxIVCalc->Checked() ? 1 : 0;
  s->RadioGroupShowAt->SetItemIndex(v.WhereToShowParameters);
  if (ParamWindow != nullptr) {
    // The count starts at 1 and the list at 0, so 3 columns select item 2. A stored 0 is raised to
    // 1, which keeps the index from going below 0. ParamColumnsChange does the reverse.
    ParamWindow->ColumnCount = std::max(1, v.ParametersColumnsNumber);
    ParamWindow->ComboBox1->SetItemIndex(ParamWindow->ColumnCount - 1);
  }
  // 13. The timer tab.
  TComboBox* modes[] = {s->CBMode0, s->CBMode1, s->CBMode2};
  TEdit* values[] = {s->EditDev0, s->EditDev1, s->EditDev2};
  for (int i = 0; i < 3; ++i) {
    modes[i]->SetItemIndex(v.TimerMode[i]);
    TimerValue[i] = v.TimerValue[i];
    values[i]->SetText(std::to_string(static_cast<std::uint32_t>(v.TimerValue[i])));
  }
  s->CheckBoxUseTimer->SetChecked(v.UseTimer);
  UserFrequency = static_cast<float>(v.UserFrequency);
  // The text is made from the double in the configuration, not from the float member. A float
  // holding 0.1 would show as 0.1000000015 with ten digits.
  s->EditSR->SetText(PlainNumber(v.UserFrequency));
  // 14. The markers tab.
  PressButton(v.SnapMarkerMax[0] ? s->SpdBtnM1Snap2Max : s->SpdBtnM1Snap2Min, true);
  // A false value presses the Min button instead of releasing the Max one, so a handler runs for
  // either value.
  PressButton(v.SnapMarkerMax[1] ? s->SpdBtnM2Snap2Max : s->SpdBtnM2Snap2Min, true);
  s->TrackBarM1SnapWd->SetPosition(v.MarkerWindowWidth[0]);
  s->TrackBarM2SnapWd->SetPosition(v.MarkerWindowWidth[1]);
  s->marker1Type = v.MarkerType[0];
  // The new type is stored before the pop-up handler is called by hand, so the handler finds it in
  // place. The same order holds for the second marker.
  s->PMMarker1TypePopup(nullptr);
  s->marker2Type = v.MarkerType[1];
  s->PMMarker2TypePopup(nullptr);
  PressButton(s->SpdBtnLinkMarkers, v.MarkersAreConnected);
  // 15. The base address, without reconnecting.
  if (DeviceInfo.baseList.length > 0 && v.BaseAddressIndex >= 0 && v.BaseAddressIndex < s->ComboBoxBase->Items()->Count())
    s->ComboBoxBase->SetItemIndex(v.BaseAddressIndex);
  // 16. Synchronisation.
  s->RadioGroupFSW->SetItemIndex(v.PrehistorySwitch ? 1 : 0);
  s->RGISSync->SetItemIndex(v.SynchroChannelInput);
  if (v.FrameFreqMode && s->CheckBoxPack->Enabled()) s->CheckBoxPack->SetChecked(true);
  StoredConfiguration.FrequencyFrame = v.FrequencyFrame;
  FrameFrequency = static_cast<float>(v.FrequencyFrame);
  // The handler is called directly, after the frame rate has been stored, so it runs with the
  // restored rate even if the box did not change.
  CheckBoxPackClick(s->CheckBoxPack);
  if (v.ExternalStart && s->CBExtStart->Enabled()) s->CBExtStart->SetChecked(true);
  Threshold = v.Threshold;
  s->EditSyncLevel->SetText(std::to_string(v.Threshold));
  s->EditDelay->SetText(std::to_string(v.Hysteresis));
  // This reverses the numbering used in CurrentConfiguration. A number outside 127, 128 and 0 to
  // 3, or a channel whose box does not exist, leaves the pointer null and no box is checked.
  TCheckBox* source = nullptr;
  if (v.Source == 127) source = s->cbSyncSourceExternal;
  else if (v.Source == 128) source = s->cbSyncSourceMaster;
  else if (v.Source >= 0 && v.Source <= 3) source = s->syncSourceBoxes[static_cast<std::size_t>(v.Source)];
  if (source != nullptr) source->SetChecked(true);
  Prehistory = v.Prehistory;
  s->EditPrehist->SetText(std::to_string(v.Prehistory));
  // 17. The grid.
  FontSize = v.FontSize;
  s->UpDownFont->SetPosition(FontSize);
  s->LabelFont->SetCaption(std::to_string(FontSize));
  if (s->UpDownFont->OnClick) s->UpDownFont->OnClick(nullptr, btNext);
  CellsX = v.CellNumX;
  CellsY = v.CellNumY;
  ZoomPercent = v.ZoomPercent;
  s->UpDownXCells->SetPosition(CellsX);
  s->UpDownYCells->SetPosition(CellsY);
  s->UpDownZoomPct->SetPosition(ZoomPercent);
  // With a null sender the handler reads the counts and the zoom back from the up-downs. Their
  // positions must therefore be set first, or the old positions would replace the values just
  // restored.
  GridUpDownClick(nullptr, btNext);
  SpectrumFloorDb = v.FFTLevelDb;
  s->UpDownDB->SetPosition(SpectrumFloorDb);
  if (s->UpDownDB->OnClick) s->UpDownDB->OnClick(nullptr, btNext);
  // 18. Axes and the spectrum.
  s->RadioGroupScale->SetItemIndex(v.AxisXScale);
  s->RadioGroupYScale->SetItemIndex(v.AxisYScale);
  s->ComboBoxWindow->SetItemIndex(v.FFTWindow);
  FftAveraging = v.FFTAveraging;
  s->se_FFTAveraging->SetValue(v.FFTAveraging);
  // 19. Multi record, on boards that have it.
  if (DeviceInfo.hasPacketMode != 0) {
    s->CheckBoxUseMult->SetChecked(v.MultiRecordActive);
    s->ComboBoxPacketSizeList->SetItemIndex(v.PacketSizeIndex);
    // The largest packet count depends on the packet size item, so it is renewed when that item
    // changes, before the stored count is shown.
    s->maxPacketNumber = LargestPacketCount(static_cast<int>(DeviceInfo.sizeList.length), v.PacketSizeIndex);
    s->EditPacketNumber->SetText(std::to_string(v.PacketNumber));
  }
  // 20. The lamp.
  ShowLamp = v.ShowLamp ? 1 : 0;
  s->ShowLampCheck->SetChecked(v.ShowLamp);
  LampInterval = v.LampInterval;
  s->LampTimeEdit->SetText(std::to_string(static_cast<std::uint32_t>(v.LampInterval)));
  // 21. The colour scheme.
  s->CBClrScheme->SetItemIndex(v.ColorScheme);
  // The apply handler runs as if its button had been clicked, so the scheme colours and the
  // selected scheme must both be in place by now.
  ApplyColourSchemeClick(s->BitBtnApplyClrs);
  // 22. The channels (23, the resistances a device offers, was applied on reading). Each
  // frequency mode keeps its own choice; the selection window's boxes show the one of the mode
  // in use, without their handler.
  for (int k = 0; k < kConfigChannels; ++k) {
    const auto& ch = v.Channels[k];
    Delta[k] = ch.Delta;
    Input[k] = ch.Input;
    Resist[k] = ch.Resist;
    ChannelGains[k] = ch.Gain;
    EnabledSingle[k] = ch.EnabledSingle;
    EnabledDouble[k] = ch.EnabledDouble;
    EnabledQuadro[k] = ch.EnabledQuadro;
  }
  StoreModeLists(ChannelLists, EnabledSingle, EnabledDouble, EnabledQuadro);
  // FrequencyMode is still the mode from before the reading here. If the file names another one,
  // the selection is set again further down.
  ChannelSelection->SetSelection(ChannelLists.List(FrequencyMode), kConfigChannels);
  // 24. The input resistance of channel 0 through its handler, then the channels and the pair.
  s->RadioGroupInResistance->SetItemIndex(Resist[0]);
  ComboBoxChChange(nullptr);
  ChannelPairChange(nullptr);
  // 25. The gain frames, without their change handler; a stored gain of 0 (none stored) counts as 1.
  const QorBufferTypeU32& gainList = DeviceInfo.gainList;
  if (SpeedButtonGains->Visible() && gainList.Length() > 0) {
    std::vector<int> gains;
    for (std::uint32_t g = 0; g < gainList.Length(); ++g) gains.push_back(static_cast<int>(gainList[g]));
    for (std::size_t i = 0; i < GainsWindow->rows.size() && i < kMaxChannels; ++i) {
      TComboBox* box = GainsWindow->rows[i]->ComboBox1;
      const int index = GainListIndex(gains, ChannelGains[i] == 0 ? 1 : ChannelGains[i]);
      // The handler is put back after the selection, so later changes by the user still reach it.
      const TNotifyEvent handler = box->OnChange;
      box->OnChange = nullptr;
      box->SetItemIndex(index);
      box->OnChange = handler;
      // The member takes the gain found at the index, not the number from the file, so it always
      // matches what the box shows. With gains 1, 2 and 5, a stored 0 is looked up as 1, and if
      // that gives index 0 the channel's gain becomes 1.
      ChannelGains[i] = gains[static_cast<std::size_t>(index)];
    }
  }
  // 26-28. Size, rate and frequency mode (clamped to the device on reading); a mode change shows
  // the channel choice of the mode entered.
  BufferSize = static_cast<std::uint32_t>(std::max(v.BufferSize, 1));
  Frequency = static_cast<float>(v.Frequency);
  if (v.MultiFreqMode != FrequencyMode) {
    // The mode and the boxes must change together. CurrentConfiguration files the boxes under
    // FrequencyMode, so changing one alone would save one mode's channels as another's.
    FrequencyMode = v.MultiFreqMode;
    ChannelSelection->SetSelection(ChannelLists.List(FrequencyMode), kConfigChannels);
  }
  // 29. The track bars, then the parameters as the controls now give them. With a rate list the
  // rate bar gives the mode, and the values alone never reach its double and quadruple places:
  // the mode read puts the bar there and the size bar on the size in that mode's sizes.
  SetTrackBarsFromValues(Frequency, BufferSize);
  if (FrequencyMode != kModeNormal) PlaceFrequencyMode(FrequencyMode, BufferSize);
  RestoreRateBetweenPlaces(Frequency);
  // This comes last because it works from the controls, which only now all show the restored
  // values.
  ApplyParameters(false);
}

void TMainWindowForm::BitBtnSaveCfgClick(TObject*) {
  if (!ConfigSaveDialog->Execute()) return;
  // The converted path is a temporary that lives until the call returns, so the pointer must not
  // be kept beyond it.
  const std::uint32_t code = WriteConfiguration(win32::Utf8ToUtf16(ConfigSaveDialog->FileName()).c_str());
  if (code == 0) {
    Application->MessageBox(ConfigurationNoticeText(ConfigurationNotice::Saved, Language), MessageBoxCaption,
                            MB_ICONINFORMATION);
    return;
  }
  Application->MessageBox(
      win32::Utf16ToUtf8(ErrorBoxText(win32::Utf8ToUtf16(ConfigurationNoticeText(ConfigurationNotice::SaveFailed, Language)),
                                      code, Language)),
      MessageBoxCaption, MB_ICONERROR);
}

void TMainWindowForm::BitBtnLoadCfgClick(TObject*) {
  if (!ConfigOpenDialog->Execute()) return;
  const std::uint32_t code = ReadConfiguration(win32::Utf8ToUtf16(ConfigOpenDialog->FileName()).c_str());
  if (code == 0) {
    Application->MessageBox(ConfigurationNoticeText(ConfigurationNotice::Restored, Language), MessageBoxCaption,
                            MB_ICONINFORMATION);
    return;
  }
  Application->MessageBox(
      win32::Utf16ToUtf8(ErrorBoxText(
          win32::Utf8ToUtf16(ConfigurationNoticeText(ConfigurationNotice::RestoreFailed, Language)), code, Language)),
      MessageBoxCaption, MB_ICONERROR);
}

// ----- window arrangement -----

void TMainWindowForm::ArrangeWindows() {
  // All bounds and visibilities are collected first and the layout is computed from that snapshot.
  // No window moves until the whole result is known, so one move cannot influence the next.
  ArrangeInput in;
  in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  in.maximizedHeight = GetSystemMetrics(SM_CYMAXIMIZED);
  // Where the platform gives no such metric: the work area's height.
  if (in.maximizedHeight <= 0) in.maximizedHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
  in.mainMinWidth = MinTrackWidth;
  in.mainMinHeight = MinTrackHeight;
  in.main = BoundsOf(this);
  in.settingsVisible = SettingsWindow->Visible();
  in.settings = BoundsOf(SettingsWindow);
  in.paramVisible = ParamWindow != nullptr && ParamWindow->Visible();
  if (ParamWindow != nullptr) in.param = BoundsOf(ParamWindow);
  in.debugVisible = DebugWindow != nullptr && DebugWindow->Visible();
  if (DebugWindow != nullptr) in.debug = BoundsOf(DebugWindow);
  // The namespace must be written out, because this method has the same name and would hide the
  // free function.
  const ArrangeResult out = vandrel::ArrangeWindows(in);
  // Without a usable layout the method leaves before touching any window, so even a maximized main
  // window stays as it is.
  if (!out.done) return;
  SetWindowState(wsNormal);
  Place(this, out.main);
  // Only windows that were visible in the snapshot are moved. A hidden one keeps its place for
  // when it is shown again.
  if (in.settingsVisible) Place(SettingsWindow, out.settings);
  if (in.paramVisible) {
    ParamWindow->SetWindowState(wsNormal);
    Place(ParamWindow, out.param);
  }
  if (in.debugVisible) Place(DebugWindow, out.debug);
}

void TMainWindowForm::ShowAndArrangeWindows(TObject*) {
  // The windows are shown before the arranging, which skips hidden ones. The debug window is not
  // opened here and takes part only if it is already visible.
  SettingsWindow->Show();
  if (ParamWindow != nullptr && !ParamWindow->Visible()) ParamWindow->Show();
  ArrangeWindows();
}

void TMainWindowForm::PopupMenu1Popup(TObject*) {
  // The target is cleared first, so each early return below leaves none, and the stay-on-top and
  // hide items then do nothing.
  PopupWindow = nullptr;
  auto* control = dynamic_cast<TControl*>(PopupMenu1->PopupComponent());
  TForm* form = dynamic_cast<TForm*>(control);
  // The menu may have been opened over a control inside a window, in which case the window
  // containing it is the target.
  if (form == nullptr && control != nullptr) form = control->GetParentForm();
  if (form == nullptr || form->Tag() < 0 || form->Tag() > 2) return;
  // The tag alone is not enough: a form that never had one set carries 0 and would pass for the
  // settings window. Comparing the form itself rules that out.
  if (form != SettingsWindow && form != FormMarkersWindow && form != ParamWindow) return;
  PopupWindow = form;
  if (auto* item = dynamic_cast<TMenuItem*>(FindComponent("Satyontop1")))
    item->SetChecked(StayOnTop[static_cast<std::size_t>(form->Tag())]);
}

void TMainWindowForm::Satyontop1Click(TObject*) {
  if (PopupWindow != nullptr) {
    // The reference changes the array entry itself, so the next opening of the menu shows the new
    // state as its check mark.
    bool& flag = StayOnTop[static_cast<std::size_t>(PopupWindow->Tag())];
    flag = !flag;
    PopupWindow->SetFormStyle(flag ? fsStayOnTop : fsNormal);
  }
  PopupWindow = nullptr;
}

void TMainWindowForm::Hide1Click(TObject*) {
  if (PopupWindow != nullptr) PopupWindow->Hide();
  PopupWindow = nullptr;
}

void TMainWindowForm::Arrange1Click(TObject*) { ArrangeWindows(); }

// ----- the grid, the scale and the info view -----

void TMainWindowForm::GridUpDownClick(TObject* Sender, TUDBtnType Button) {
  TSettingsWindowForm* s = SettingsWindow;
  const int step = Button == btNext ? 1 : -1;
  // The counts stay within their up-downs' ranges.
  const auto within = [](TUpDown* u, int value) { return std::clamp(value, u->Min(), u->Max()); };
  if (Sender == nullptr) {
    CellsY = s->UpDownYCells->Position();
    CellsX = s->UpDownXCells->Position();
    ZoomPercent = s->UpDownZoomPct->Position();
  } else if (Sender == s->UpDownXCells) {
    // The new count is computed from the member rather than from the control's position, then
    // limited and written back to the control, so the two agree whatever the click did to the
    // position.
    CellsX = within(s->UpDownXCells, CellsX + step);
    s->UpDownXCells->SetPosition(CellsX);
  } else if (Sender == s->UpDownYCells) {
    CellsY = within(s->UpDownYCells, CellsY + step);
    s->UpDownYCells->SetPosition(CellsY);
  } else if (Sender == s->UpDownZoomPct) {
    // The zoom moves in steps of 5: from 50 the next button gives 55 and the other one 45, within
    // the range of the up-down.
    ZoomPercent = within(s->UpDownZoomPct, ZoomPercent + 5 * step);
    s->UpDownZoomPct->SetPosition(ZoomPercent);
  }
  s->LabelXCells->SetCaption(std::to_string(CellsX));
  s->LabelYCells->SetCaption(std::to_string(CellsY));
  s->LabelZoomPct->SetCaption(ZoomLabel(ZoomPercent));
  Appearance.xDivisions = CellsX;
  Appearance.yDivisions = CellsY;
  // Both display objects get the same appearance and zoom, so a switch between them does not
  // change the grid. Either may be missing and is then passed over.
  for (ILUPEXE* display : {Libraries.Display, Libraries.Display1}) {
    if (display == nullptr) continue;
    display->SetAppearance(&Appearance);
    int zoom = ZoomPercent;
    display->SetParameter(LUPEX_PARAM_SET_ZOOM_PERCENT, &zoom);
  }
  Repaint();
}

void TMainWindowForm::ApplyYScale() {
  double scale = YFullScale;
  // The free function reports through its result whether it set a scale. If it did not, the member
  // keeps its old value. The namespace is needed because the member of the same name hides the
  // function.
  if (vandrel::YFullScale(SettingsWindow->RadioGroupYScale->ItemIndex(), static_cast<int>(DeviceInfo.dataBits),
                          InputRange, scale))
    YFullScale = scale;
  Repaint();
}

void TMainWindowForm::CheckBoxIVCalcClick(TObject*) {
  CalculateParameters = SettingsWindow->CheckBoxIVCalc->Checked() ? 1 : 0;
  // The qualification picks the callable of the settings host. Without it the name would mean this
  // window's own method. The callable may be unset, hence the test.
  if (SettingsHost::TrackBarFreqChange) SettingsHost::TrackBarFreqChange();
}

void TMainWindowForm::BitBtnShowExtraClick(TObject*) {
  if (ParamWindow != nullptr) ParamWindow->Show();
}

void TMainWindowForm::RadioGroupShowAtClick(TObject*) { Repaint(); }

void TMainWindowForm::ParamColumnsChange(TObject*) {
  if (ParamWindow == nullptr) return;
  // Item 0 of the list stands for one column.
  ParamWindow->ColumnCount = ParamWindow->ComboBox1->ItemIndex() + 1;
  // The window's picture in the new columns at once, not at the next block.
  if (CalculateParameters != 0 && DataValid != 0 && SettingsWindow->RadioGroupShowAt->ItemIndex() == 1)
    UpdateParamWindow();
  Invalidate();
}

void TMainWindowForm::tbsAboutClick(TObject*) {
  if (AboutWindow != nullptr) AboutWindow->ShowModal();
}

void TMainWindowForm::ToolButtonCursorOnOffClick(TObject*) {}

// ----- trace offsets, markers and the fading button -----

void TMainWindowForm::SpdBtnZeroClick(TObject*) {
  // What is reset depends on the drag mode. While traces are dragged, their offsets and levels go
  // to zero, for all channels or just the dragged one. Otherwise only the shift of the whole view
  // is cleared and the channels' own offsets remain.
  if (DragMode != 0) {
    if (DragAll != 0) {
      ChannelOffsets.fill(0.0);
      ChannelLevels.fill(0.0);
    } else if (DragChannel >= 0 && DragChannel < static_cast<int>(kMaxChannels)) {
      ChannelOffsets[static_cast<std::size_t>(DragChannel)] = 0.0;
      ChannelLevels[static_cast<std::size_t>(DragChannel)] = 0.0;
    }
  } else {
    VerticalShift = 0;
  }
  // During acquisition a paint is only requested and can merge with the one for the next block.
  // When stopped, the view is painted at once.
  if (Running())
    Invalidate();
  else
    Repaint();
}

void TMainWindowForm::BitBtnM1HideClick(TObject*) {
  // A sample of -1 means that the marker is not placed, which is also its starting value.
  Marker1Sample = -1;
  Repaint();
}

void TMainWindowForm::BitBtnM2HideClick(TObject*) {
  Marker2Sample = -1;
  Repaint();
}

// Only the button is released when the slider closes. The fading level stays as it was set.
void TMainWindowForm::FaderSliderClosed(TFormVerSlider*) { TBFader->SetDown(false); }

}  // namespace vandrel
