// The main window's device road and acquisition, as the window sees them: the
// driver chosen in the settings window, its boards, the connection behind the
// splash, the title, the hot-plug notice; Run/Stop, the parameters tried and
// applied, the start of each block, the block fetched and processed, the ready
// lamp and the size and rate captions. The board, the acquisition thread, the
// stop handshake and the hot-plug check itself are the acquisition session's
// (AcquisitionSession); these handlers translate between it and the controls.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/forms/BoardLoadScreen.h"
#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/logic/LanguageTable.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/logic/SiNumbers.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace vandrel {

namespace {

std::string Pick(int language, const std::string& english, const std::string& russian) {
  return language == 1 ? russian : english;
}

}  // namespace

// ----- texts and boxes -----

std::string TMainWindowForm::ErrorText(std::uint32_t code) const {
  return win32::Utf16ToUtf8(vandrel::ErrorText(code, Language));
}

void TMainWindowForm::ShowErrorBox(const std::string& english, const std::string& russian, std::uint32_t code) {
  const std::u16string title = win32::Utf8ToUtf16(Pick(Language, english, russian));
  Application->MessageBox(win32::Utf16ToUtf8(ErrorBoxText(title, code, Language)), MessageBoxCaption, MB_ICONERROR);
}

void TMainWindowForm::ShowStatus(const std::string& english, const std::string& russian) {
  TStatusPanel* panel = StatusBar1->Panels()->Items(1);
  panel->SetText(Pick(Language, english, russian));
  StatusPanels();  // panel 1 sized to its text plus "0000", panel 0 the rest
  StatusBar1->Repaint();
}

// ----- the device road -----

void TMainWindowForm::HandleMessages() { Application->ProcessMessages(); }

void TMainWindowForm::DeviceConnected(IQorDevice* device) {
  if (DebugWindow != nullptr) DebugWindow->RegisterReceiver(device);
}

void TMainWindowForm::DeviceGone() {
  if (DebugWindow != nullptr) DebugWindow->DropDevice();
}

void TMainWindowForm::PrehistoryTried(std::uint32_t prehistory) {
  if (SettingsWindow != nullptr) SettingsWindow->EditPrehist->SetText(std::to_string(prehistory));
}

void TMainWindowForm::UnloadDrivers() { session_->UnloadDrivers(); }

std::uint32_t TMainWindowForm::LoadDriver() {
  const int index = SettingsWindow->ComboBoxDevice->ItemIndex();
  if (index < 0) {
    session_->UnloadDrivers();
    return QOR_API_DEVICE_NOINSTANCE;
  }
  return session_->LoadDriver(SettingsWindow->ComboBoxDevice->Items()->Strings(index));
}

std::uint32_t TMainWindowForm::ConnectSelectedBase() {
  return session_->ConnectBase(SettingsWindow->ComboBoxBase->ItemIndex());
}

void TMainWindowForm::StartHotPlugTimer() {
  if (HotPlugTimer != 0) KillTimer(Handle(), HotPlugTimer);
  HotPlugTimer = 0;
  if (DeviceInfo.isUsb) HotPlugTimer = SetTimer(Handle(), kHotPlugTimerId, 1000, nullptr);
}

void TMainWindowForm::ShowDeviceTitle() {
  QorU32 serial;
  const std::uint32_t result = CurrentDevice != nullptr ? CurrentDevice->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial)
                                                        : QOR_API_DEVICE_NOINSTANCE;
  if (result == 0 && serial.data != 0) DeviceInfo.serialNumber = serial.data;
  TitleText = win32::Utf16ToUtf8(
      DeviceTitle(win32::Utf8ToUtf16(MessageBoxCaption), DeviceInfo.deviceName, result, serial.data));
  SetCaption(TitleText);
  if (AboutWindow != nullptr) {
    AboutWindow->SetContents(Language, VersionText, CurrentDevice != nullptr ? &DeviceInfo : nullptr);
    AboutWindow->ShowCapabilities(DeviceInfo.capabilities);
  }
}

namespace {

// What both a driver change and a board change do first: the acquisition
// stopped, the view emptied, the board let go.
void BeginDeviceChange(TMainWindowForm& w, bool unloadDrivers) {
  if (w.Running()) {
    w.ButtonRunClick(nullptr);
    Sleep(20);
  }
  w.DataValid = 0;
  w.ZoomPaneOff();
  w.Repaint();
  if (w.CurrentDevice != nullptr) {
    w.Session().ReleaseBoard();
    if (unloadDrivers) {
      w.UnloadDrivers();
    }
  }
  w.Session().ReleaseBoard();  // not connected, whether there was a board or not
  w.ButtonRun->SetEnabled(false);
  w.DataValid = 0;
  if (w.HotPlugTimer != 0) KillTimer(w.Handle(), w.HotPlugTimer);
  KillTimer(w.Handle(), kHotPlugTimerId);
  w.HotPlugTimer = 0;
}

// The connection behind the splash, the device information, the controls
// for the board, the title; Run enabled at the end.
void ConnectionSteps(TMainWindowForm& w, bool fromDeviceChange) {
  {
    std::unique_ptr<TBoardLoadScreenForm> splash(new TBoardLoadScreenForm(nullptr));
    splash->LabelSetupMessage->SetCaption(
        Pick(w.Language, "Device initialization can take some time. Please wait...",
             "Инициализация устройства может занять некоторое время. Пожалуйста, подождите..."));
    splash->Show();
    splash->Update();
    const std::uint32_t code = w.ConnectSelectedBase();
    splash->Hide();
    splash.reset();
    if (code != 0) {
      w.ShowErrorBox("Couldn't connect to device!", "Не удалось подключиться к устройству!", code);
      return;
    }
  }
  w.Session().MarkConnected();
  if (const std::uint32_t code = w.Session().FillInformation(); code != 0) {
    w.ShowErrorBox("Couldn't get device information!", "Не удалось получить информацию об устройстве!", code);
    return;
  }
  w.StatusBar1->Panels()->Items(2)->SetText(win32::Utf16ToUtf8(w.DeviceInfo.interfaceName));
  w.StatusPanels();
  w.StartHotPlugTimer();
  // A board without any block size cannot be set up (both size queries failed).
  if (w.DeviceInfo.sizeList.Length() == 0) {
    Application->MessageBox(Pick(w.Language, "Interface adjustment failed", "Не удалось выполнить настройку интерфейса!"),
                            MessageBoxCaption, MB_ICONERROR);
    return;
  }
  w.ResetParameterControls();
  w.ShowDeviceTitle();
  if (fromDeviceChange) {
    w.SetTrackBarsFromValues(static_cast<float>(w.DeviceInfo.maxFrequency), w.DeviceInfo.sizeList[0]);
    w.TrackBarSizeChange(nullptr);
  } else {
    // Another board of the same driver: the next change of either track bar applies even an
    // unchanged position.
    w.LastRatePosition = w.LastSizePosition = -1;
  }
  if (!w.DeviceInfo.hasSynchroChannels) w.UpdateRateTrackBarRange(w.ChannelSelection->CountSelected());
  w.Session().AttachThread();
  w.ButtonRun->SetEnabled(true);
  w.ShowStatus("Device driver loaded successfully", "Драйвер настроен успешно");
  Sleep(static_cast<DWORD>(w.StatusPauseMs));
}

}  // namespace

void TMainWindowForm::ComboBoxDeviceChange(TObject*) {
  BeginDeviceChange(*this, true);
  UnloadDrivers();
  const std::uint32_t code = LoadDriver();
  if (code != 0 || CurrentDevice == nullptr) {
    ShowStatus("Can not load driver!", "Не грузится драйвер");
    Sleep(static_cast<DWORD>(StatusPauseMs));
    ShowErrorBox("Couldn't load driver", "Не удалось загрузить драйвер!", code != 0 ? code : QOR_API_DEVICE_NOINSTANCE);
    return;
  }
  TComboBox* bases = SettingsWindow->ComboBoxBase;
  {
    // Filled from code: the board's change handler must not run for each entry.
    const TNotifyEvent handler = bases->OnChange;
    bases->OnChange = nullptr;
    bases->Items()->Clear();
    bases->SetEnabled(false);
    bases->OnChange = handler;
  }
  if (const std::uint32_t r = session_->ReadBaseList(); r != 0) {
    ShowErrorBox("Couldn't get base address list!", "Не удалось получить список базовых адресов!", r);
    return;
  }
  if (DeviceInfo.baseList.Length() == 0) {
    Application->MessageBox(Pick(Language, "Base address list is empty!", "Список базовых адресов пуст!"),
                            MessageBoxCaption, MB_ICONERROR);
    return;
  }
  {
    const TNotifyEvent handler = bases->OnChange;
    bases->OnChange = nullptr;
    for (std::uint32_t i = 0; i < DeviceInfo.baseList.Length(); ++i)
      bases->Items()->Add(std::to_string(DeviceInfo.baseList[i]));
    bases->SetItemIndex(0);
    bases->OnChange = handler;
  }
  bases->SetEnabled(true);
  ConnectionSteps(*this, true);
}

void TMainWindowForm::ConnectDevice(TObject*) {
  BeginDeviceChange(*this, false);
  if (CurrentDevice == nullptr) return;
  ConnectionSteps(*this, false);
}

void TMainWindowForm::CheckHotPlug(TMessage& Message) {
  if (Message.WParam == kHotPlugTimerId) CheckHotPlug();
}

void TMainWindowForm::CheckHotPlug() {
  // Nothing during a stop: its loop handles this tick; the next one checks.
  if (!session_->PresenceDue(static_cast<std::uint32_t>(GetTickCount()))) return;
  StatusPanels();
  const PresenceCheck check = session_->CheckPresence();
  const std::uint32_t a = check.code;
  if (check.presence == Presence::Present) {
    if (check.resume) StartAcquisition();
    return;
  }
  if (check.presence != Presence::Gone && check.presence != Presence::Back) return;
  if (FormHotPlug == nullptr) FormHotPlug = new TFormHotPlug(Application);
  TFormHotPlug* notice = FormHotPlug;
  // The notice may have been made after the language was applied (by the program's start or
  // here): its caption follows the language whenever it is shown.
  for (const LanguageRow& row : LanguageRows())
    if (row.window == TextWindow::HotPlug && row.control == nullptr && row.property == TextProperty::Caption)
      if (const char* text = Language == 1 ? row.russian : row.english; text != nullptr) notice->SetCaption(text);
  const bool ru = Language == 1;
  if (check.presence == Presence::Gone) {
    // The board is gone: the session withdrew the start and cancelled the wait.
    if (Running()) ButtonRunClick(nullptr);
    session_->MarkMissing();
    notice->ClearTexts();
    notice->SetFirstText(ru ? "Устройство отключено" : "Device is disconnected");
    char code[16];
    std::snprintf(code, sizeof code, "[0x%X] ", a);
    notice->SetSecondText(code + ErrorText(a));
    notice->StopCountdown();
    notice->Timer2->SetEnabled(true);
    if (!notice->Showing()) {
      notice->ShowModal();
      notice->Timer2->SetEnabled(false);
    }
    return;
  }
  // The board is back. While the user still has the notice of the disconnection open, its
  // texts change in place (its gauge or its Ok closes it); else the progress text is shown
  // while the board connects, and the outcome in a modal notice of its own. The session counts
  // it as connected already.
  const bool userNotice = notice->Modal();
  notice->Timer2->SetEnabled(false);
  notice->ClearTexts();
  notice->SetFirstText(ru ? "Идет инициализация устройства..." : "Device initialization in progress...");
  notice->SetSecondText("");
  if (!notice->Showing()) notice->Show();
  notice->Repaint();
  if (HotPlugTimer != 0) KillTimer(Handle(), HotPlugTimer);
  HotPlugTimer = 0;
  // The outcome: only a modal notice is closed by its gauge and its Ok.
  const auto showOutcome = [&](bool countdown) {
    if (!userNotice && notice->Showing() && !notice->Modal()) notice->Hide();
    if (countdown)
      notice->StartCountdown();
    else
      notice->StopCountdown();
    if (!notice->Modal()) notice->ShowModal();
  };
  if (ConnectSelectedBase() != 0) {
    notice->ClearTexts();
    notice->SetFirstText(ru ? "Не удалось инициализировать" : "Failed to initialize");
    notice->SetSecondText(ru ? "заново подключенное устройство" : "reconnected device");
    showOutcome(false);
    return;
  }
  StartHotPlugTimer();
  TrackBarFreqChange(nullptr);
  notice->ClearTexts();
  notice->SetFirstText(ru ? "Устройство снова подключено" : "Device is connected now");
  showOutcome(true);
  // The acquisition that ran when the board went starts again; one that runs is never stopped.
  if (session_->RestartMark() && !Running()) ButtonRunClick(nullptr);
}

// ----- Run/Stop and the acquisition -----

void TMainWindowForm::SetRunning(bool on) { session_->SetRunning(on); }

void TMainWindowForm::ButtonRunClick(TObject*) {
  if (CurrentDevice == nullptr) return;
  // The stop's loop handles messages: a click that arrives there waits for the next one.
  if (session_->Stopping()) return;
  const bool ru = Language == 1;
  if (Running()) {
    session_->ResetStart();
    StopDevice();
    SetRunning(false);
    // The window may have been closed while the stop handled messages: nothing left to show.
    if (closed_) return;
    TSettingsWindowForm* s = SettingsWindow;
    ButtonRun->SetKind(bkRetry);
    ButtonRun->SetCaption(ru ? "Вкл" : "Run");
    for (TControl* c : {static_cast<TControl*>(TBSavePic2Clpbrd), static_cast<TControl*>(TBSavePic2File),
                        static_cast<TControl*>(s->BitBtnSave), static_cast<TControl*>(s->BitBtnOpen),
                        static_cast<TControl*>(s->BitBtnSaveCfg), static_cast<TControl*>(s->BitBtnLoadCfg)})
      c->SetEnabled(true);
    if (DeviceInfo.hasDifferentialInput) s->CBDifferential->SetEnabled(true);
    Invalidate();
    return;
  }
  // An unplugged board runs nothing: Run says so and changes nothing (the board's return
  // restarts only an acquisition that ran when it went).
  if (!Connected()) {
    Application->MessageBox(ru ? "Устройство отключено" : "Device is disconnected", MessageBoxCaption, MB_ICONWARNING);
    return;
  }
  TSettingsWindowForm* s = SettingsWindow;
  for (TControl* c : {static_cast<TControl*>(TBSavePic2Clpbrd), static_cast<TControl*>(TBSavePic2File),
                      static_cast<TControl*>(s->BitBtnSave), static_cast<TControl*>(s->BitBtnOpen),
                      static_cast<TControl*>(s->BitBtnSaveCfg), static_cast<TControl*>(s->BitBtnLoadCfg)})
    c->SetEnabled(false);
  if (DeviceInfo.hasDifferentialInput) s->CBDifferential->SetEnabled(false);
  ButtonRun->SetKind(bkCancel);
  ButtonRun->SetCaption(ru ? "Выкл" : "Stop");
  DataValid = 0;
  SetRunning(true);
  MarkerAverages = {};
  ApplyParameters(false);
  session_->RequestApply();
  StartAcquisition();
}

std::array<bool, kMaxChannels> TMainWindowForm::SelectedChannels() const {
  std::array<bool, kMaxChannels> selected{};
  for (int i = 0; i < ChannelSelection->shownCount; ++i) selected[static_cast<std::size_t>(i)] = ChannelSelection->Selected(i);
  return selected;
}

void TMainWindowForm::ReadRateControls(float& rate, int& mode) {
  const QorBufferTypeDouble& list = DeviceInfo.frequencyList;
  if (TrackBarFreq->Visible()) {
    if (list.Length() != 0) {
      const RateChoice choice = RateFromTrackBar(TrackBarFreq->Position(), list, mode);
      rate = static_cast<float>(choice.rate);
      mode = choice.mode;
    } else {
      rate = static_cast<float>(TrackBarFreq->Position()) * 1000.0f;
    }
    return;
  }
  // The rate last typed into the box (Enter or a double click took it), with its unit.
  if (TypedRate > 0.0f) rate = TypedRate;
}

void TMainWindowForm::ReadSizeControls(std::uint32_t& size, int oldMode) {
  TSettingsWindowForm* s = SettingsWindow;
  if (s->CheckBoxUseMult->Checked()) {
    const PacketChoice packets = ReadPackets(s->ComboBoxPacketSizeList->Text(), s->EditPacketNumber->Text(), DeviceInfo);
    size = static_cast<std::uint32_t>(std::min<std::uint64_t>(packets.total(), 0xFFFFFFFFu));
    return;
  }
  if (TrackBarSize->Visible()) {
    int position = TrackBarSize->Position();
    if (oldMode != FrequencyMode) {
      position = MoveSizePosition(position, TrackBarSize->Max(), oldMode, FrequencyMode);
      const TNotifyEvent handler = TrackBarSize->OnChange;
      TrackBarSize->OnChange = nullptr;
      TrackBarSize->SetPosition(position);
      TrackBarSize->OnChange = handler;
    }
    size = SizeFromList(DeviceInfo, FrequencyMode, TrackBarSize->Position());
    return;
  }
  const std::uint32_t typed = NumberOr(ComboBoxSize->Text(), 0);
  if (typed > 256) size = typed;
}

void TMainWindowForm::ApplyParameters(bool rebuildView) {
  if (CurrentDevice == nullptr || !Connected()) return;
  const int oldMode = FrequencyMode;
  float rate = Frequency;
  int mode = FrequencyMode;
  ReadRateControls(rate, mode);
  Frequency = rate;
  FrequencyMode = mode;
  std::uint32_t channels = DeviceInfo.channelCount;
  if (DeviceInfo.hasDifferentialInput && SettingsWindow->CBDifferential->Checked()) channels /= 2;
  if (mode != oldMode) ChannelLists.Store(oldMode, SelectedChannels());
  ChannelSelection->SetLayout(channels, mode);
  if (mode != oldMode) {
    ChannelSelection->SetSelection(ChannelLists.List(mode), kMaxChannels);
    UpdateTriggerSourceBoxes();
  }
  if (rebuildView) RebuildViewChannelList();
  ReadSizeControls(BufferSize, oldMode);
  float driverRate = Frequency;
  InitDevice(true, &driverRate);  // a trial that fails is not reported
  const float shown = static_cast<float>(vandrel::ShownRate(driverRate, FrequencyMode));
  SettingsWindow->RefreshChannelLists();
  const bool spectrum = Libraries.Spectrum != nullptr && SpeedButtonFFT->Down();
  ShowSizeAndRate(spectrum ? ShownSpectrumSize(BufferSize) : BufferSize, shown);
}

AcquisitionControls TMainWindowForm::SnapshotControls() const {
  const TSettingsWindowForm* s = SettingsWindow;
  AcquisitionControls c;
  c.frequency = Frequency;
  c.frameFrequency = FrameFrequency;
  c.frequencyMode = FrequencyMode;
  c.bufferSize = BufferSize;
  c.synchronisation = HardwareSync != 0;
  c.risingEdge = SyncEdgeRising != 0;
  c.threshold = Threshold;
  c.prehistory = static_cast<std::uint32_t>(std::max(0, Prehistory));
  c.softwareSync = SoftSync != 0;
  for (std::size_t i = 0; i < s->syncSourceBoxes.size(); ++i)
    c.syncSource[i] = s->syncSourceBoxes[i] != nullptr && s->syncSourceBoxes[i]->Checked();
  c.externalSource = s->cbSyncSourceExternal->Checked();
  c.masterSource = s->cbSyncSourceMaster->Checked();
  c.externalStart = s->CBExtStart->Checked();
  c.externalFrequency = s->CBExtFreq->Checked();
  c.fsw = std::max(0, s->RadioGroupFSW->ItemIndex());
  c.extSyncGainIndex = std::max(0, s->ComboBoxExtSyncGain->ItemIndex());
  // The filter sends the code its item carries, never the item's text or place.
  const int filter = s->ComboBoxExCb1->ItemIndex();
  c.extSyncFilterCode =
      filter >= 0 ? static_cast<int>(reinterpret_cast<INT_PTR>(s->ComboBoxExCb1->Items()->Objects(filter))) : 0;
  c.extSync50Ohm = s->SyncroInputBox->ItemIndex() == 1;
  c.extSyncAc = s->RGISSync->ItemIndex() == 1;
  c.delayShown = s->LabelSyncDelay->Visible();
  c.hysteresisShown = s->LabelHysteresis->Visible();
  c.delayText = s->EditDelay->Text();
  c.multiRecord = s->CheckBoxUseMult->Checked();
  c.packetSizeText = s->ComboBoxPacketSizeList->Text();
  c.packetCountText = s->EditPacketNumber->Text();
  c.burst = s->CheckBoxPack->Checked();
  c.differential = s->CBDifferential->Checked();
  c.selected = SelectedChannels();
  for (std::size_t i = 0; i < kMaxChannels; ++i) {
    c.gains[i] = static_cast<std::uint32_t>(ChannelGains[i]);
    c.offsets[i] = Delta[i];
    c.acCoupling[i] = Input[i] != 0;
    c.input50Ohm[i] = Resist[i] != 0;
  }
  return c;
}

std::uint32_t TMainWindowForm::InitDevice(bool trial, float* rateOut) {
  // The session reads the controls itself (ReadControls) when it builds the record.
  const InitReport report = session_->InitDevice(trial, &SampleBuffer);
  if (CurrentDevice == nullptr) return report.code;
  BufferSize = report.fill.bufferSize;
  if (report.burst) FrameFrequency = report.fill.frameFrequency;
  if (trial) {
    if (rateOut != nullptr) *rateOut = report.rate;
    return report.code;
  }
  // The block on the plot lived in the buffer just replaced: nothing is drawn from it any more
  // (a paint before the next block is processed, such as the ready lamp's, shows an empty plot).
  if (report.bufferReplaced) {
    DataValid = 0;
    if (Processor.view.drawKind == 0) Processor.view.drawData = nullptr;
  }
  if (report.code != 0) return report.code;
  if (report.sent) AcquiredSize = BufferSize;
  return 0;
}

int TMainWindowForm::StartAcquisition() {
  // Nothing inside a stop either: whoever stops decides whether the acquisition goes on.
  if (!session_->CanStart()) return 0;
  if (const std::uint32_t r = InitDevice(false, nullptr); r != 0) {
    ShowStatus("Init method failure!", "Ошибка метода Init");
    Sleep(static_cast<DWORD>(StatusPauseMs));
    ShowErrorBox("Init method failure!", "Ошибка метода Init", r);
    return -1;
  }
  return session_->Release(BufferSize, Frequency) ? 1 : 0;
}

void TMainWindowForm::StopDevice() { session_->StopDevice(); }

void TMainWindowForm::OnDataReady(TMessage& Message) {
  // Nothing to show once the display objects are gone (the close handler releases them
  // before it stops the acquisition, whose loop handles messages).
  if (Libraries.Display == nullptr && Libraries.Display1 == nullptr) return;
  if (!((!DeviceInfo.isUsb || Connected()) && Running() && Message.WParam == 0)) return;
  session_->SetHandlerIdle(false);
  FetchData();
  // A block fetched for fewer channels than are chosen now is not shown; the paint of the
  // emptied view starts the next one.
  if (DataValid && std::uint64_t{AcquiredSize} * ChannelSelection->CountSelected() > SampleBuffer.capacity)
    DataValid = 0;
  if (DataValid) {
    if (HardwareSync && SoftSync) {
      if (SoftSyncMode != 0) {
        const auto selected = SelectedChannels();
        for (int c = 0; c < static_cast<int>(kMaxChannels); ++c)
          if (selected[static_cast<std::size_t>(c)]) SoftwareSynchronise(c, Prehistory, Threshold);
      } else {
        SoftwareSynchronise(SyncChannel, Prehistory, Threshold);
      }
    }
    if (SaveAsReady) AutoSaveBlock();
  }
  // A block that could not be fetched is neither saved nor processed; the paint of the
  // emptied view starts the next one all the same.
  if (!DataValid || ProcessBlock()) session_->SetBlockPending(true);
  // A block still pending (this one, or one whose paint came while this handler ran) is
  // followed by a paint that stops or starts the next one.
  if (session_->BlockPending()) InvalidatePlot();
  session_->SetHandlerIdle(true);
}

void TMainWindowForm::FetchData() {
  DataValid = 0;
  const std::uint32_t r = CurrentDevice != nullptr ? CurrentDevice->GetData(&SampleBuffer, 0) : QOR_API_DEVICE_NOINSTANCE;
  DataValid = r == 0 ? 1 : 0;
  if (r == 0 && HardwareSync) ReadTriggerSample();
  ++Fps.frameCount;
  if (ShowLamp && LampReadyShape != nullptr) {
    LampReadyShape->Brush()->Color = clLime;
    LampReadyShape->Repaint();
    LampTimer = SetTimer(Handle(), kLampTimerId, static_cast<UINT>(std::max(1, LampInterval)), &ReadyLampTimerProc);
  }
}

void TMainWindowForm::ReadyLampTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  if (TMainWindowForm* w = MainWindowForm; w != nullptr && w->LampReadyShape != nullptr) {
    w->LampReadyShape->Brush()->Color = clSilver;
    w->LampReadyShape->Repaint();
    w->LampTimer = 0;
  }
  KillTimer(window, id);
}

void TMainWindowForm::ShowSizeAndRate(std::uint32_t size, float rate) {
  GroupBoxSize->SetCaption(SizeCaption(size, Language));
  // A rate of 0 (a size change alone) leaves the rate shown, and kept, as it was.
  if (rate != 0.0f) {
    GroupBoxFreq->SetCaption(RateCaption(rate, FrequencyMode, Language));
    ShownRate = rate;
  }
  GroupBoxSize->Repaint();
  GroupBoxFreq->Repaint();
}

// ----- block processing -----

void TMainWindowForm::SoftwareSynchronise(int channel, int prehistory, int level) {
  if (SampleBuffer.Length() == 0 || channel < 0 || channel >= static_cast<int>(DeviceInfo.channelCount)) return;
  const auto selected = SelectedChannels();
  if (!selected[static_cast<std::size_t>(channel)]) return;
  SyncSearch search;
  search.column = ColumnOf(selected, channel);
  search.columns = CountSelected(selected, kMaxChannels);
  search.prehistory = static_cast<std::uint32_t>(std::max(0, prehistory));
  search.level = level;
  search.rising = SyncEdgeRising != 0;
  search.confirmCount = static_cast<std::uint32_t>(std::max(1, SoftSyncCount));
  search.bufferSize = BufferSize;
  search.acquiredSize = AcquiredSize;
  vandrel::SoftwareSynchronise(SampleBuffer.data, SampleBuffer.Length(), search);
}

BlockInput TMainWindowForm::ProcessInput() const {
  BlockInput in;
  in.samples = SampleBuffer.data;
  in.acquiredSize = AcquiredSize;
  in.channelCount = static_cast<std::uint32_t>(ChannelSelection->shownCount);
  in.selected = SelectedChannels();
  for (std::size_t i = 0; i < kMaxChannels; ++i)
    in.infoChannels[i] = SettingsWindow->infoChannelBoxes[i] != nullptr && SettingsWindow->infoChannelBoxes[i]->Checked();
  in.statistics = SettingsWindow->CheckBoxIVCalc->Checked();
  in.viewChannel = -1;
  if (const int index = ComboBoxView->ItemIndex(); index > 0) {
    const std::string text = ComboBoxView->Items()->Strings(index);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && *end == '\0' && value >= 0 && value < static_cast<long>(kMaxChannels))
      in.viewChannel = static_cast<int>(value);
  }
  in.averaging = std::clamp(FftAveraging, 1, 32);
  in.singleShot = SpdBtnSingle->Down();
  in.running = Running();
  in.frequencyMode = FrequencyMode;
  in.freeChannelSelect = DeviceInfo.hasFreeChannelSelect != 0;
  in.spectrum = Libraries.Spectrum != nullptr && SpeedButtonFFT->Down();
  in.spectrumObject = Libraries.Spectrum;
  in.windowIndex = SettingsWindow->ComboBoxWindow->ItemIndex();
  in.metrics = MetricsOn != 0;
  in.frequency = Frequency;
  in.recordingShown = DeviceInfo.hasInitMemory == 2;
  in.floorDb = SpectrumFloorDb;
  in.language = Language;
  return in;
}

bool TMainWindowForm::ProcessBlock() {
  if (AcquiredSize == 0) return false;
  // A block holds the channels chosen when the board was set up: with more chosen since, it is
  // not read as if it held them all (the next block comes with them).
  if (std::uint64_t{AcquiredSize} * ChannelSelection->CountSelected() > SampleBuffer.capacity) return false;
  return Processor.Process(ProcessInput());
}

void TMainWindowForm::SetAxisClick(TObject*) {
  TSettingsWindowForm* s = SettingsWindow;
  double typed = 0.0;
  InputRange = win32::TryStrToFloat(s->ComboBoxSencivity->Text(), typed) ? typed : DeviceInfo.inputRange;
  const int scale = s->RadioGroupYScale->ItemIndex();
  if (scale != 0) YFullScale = scale == 2 ? InputRange * 1000.0 : InputRange;
  Invalidate();
}

RECT TMainWindowForm::PlotArea() const {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  r.top += ToolBar1->Height() + ToolBar3->Height();
  r.bottom -= StatusBar1->Height();
  return r;
}

void TMainWindowForm::InvalidatePlot() {
  const RECT area = PlotArea();
  InvalidateRect(Handle(), &area, FALSE);
}

void TMainWindowForm::NextBlockAfterPaint() {
  if (!Running() || !session_->BlockPending()) return;
  // A paint made inside the block handler's own calls (a control redrawn at once) neither stops
  // nor starts: a stop would wait for that very handler. The handler paints again when done.
  if (session_->HandlerBusy()) return;
  if (SpdBtnSingle->Down()) {
    // The stop waits for the block handler and handles messages: never inside a paint.
    PostMessage(Handle(), WM_SINGLE_BLOCK_DONE, 0, 0);
  } else if (!session_->StopRequested()) {
    StartAcquisition();
  }
  session_->SetBlockPending(false);
}

}  // namespace vandrel
