/*
 * Takes a board from its driver through connection, set-up, block-by-block acquisition and stop,
 * and watches whether it stays attached. A driver is loaded, its base list read, one board
 * connected and marked so, and the thread attached; then each block needs a Release, which the
 * thread answers by starting the board and waiting. Stopping handles window messages while it
 * waits, so calls can come back into the session in the middle of a stop; the methods that reach
 * the board or unload drivers therefore test Stopping first.
 */
#include "apps/workstation/logic/AcquisitionSession.h"

#include <utility>

#include "apps/workstation/logic/BlockProcessing.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorTypes.h"

namespace vandrel {

AcquisitionSession::AcquisitionSession(std::unique_ptr<QorDriverAccess> drivers, std::function<void()> blockReady)
    : drivers_(std::move(drivers)) {
  // A null loader selects the installed drivers, so drivers_ is set from here on.
  if (!drivers_) drivers_ = std::make_unique<QorInstalledDrivers>();
  thread_ = std::make_shared<AcquisitionThread>(std::move(blockReady));
  thread_->ResetStart();
  thread_->acquisitionIdle = true;
}

AcquisitionSession::~AcquisitionSession() {
  // The thread may outlive the session (the program ends it last); it lets go of the board
  // before the drivers go.
  thread_->SetDevice(nullptr);
  // The listener hears of it while the drivers are still loaded, so it can let go of a board that
  // still exists.
  if (device_ != nullptr && listener_ != nullptr) listener_->DeviceGone();
  device_ = nullptr;
  drivers_->Unload();
}

AcquisitionControls AcquisitionSession::Controls() const {
  return listener_ != nullptr ? listener_->ReadControls() : AcquisitionControls{};
}

// ----- drivers and boards -----

std::uint32_t AcquisitionSession::ListDrivers(std::vector<std::string>* names) { return drivers_->List(names); }

std::uint32_t AcquisitionSession::ProbeDriver(const std::string& name) {
  IQorDevice* device = nullptr;
  if (const std::uint32_t code = drivers_->Device(name, &device); code != 0) return code;
  if (device == nullptr) return 0x00010000u;
  // Probing also makes this driver's device the current one, even when a check below refuses it.
  device_ = device;
  QorU32 caps(QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE);
  if (const std::uint32_t code = device->Get(QOR_GET_DEVICE_IS_CAPABLE, &caps); code != 0) return code;
  QorU32 memory(QOR_CAPS_SOFT_INIT_MEMORY);
  QorU32 dma(QOR_CAPS_SOFT_INIT_DMA);
  const std::uint32_t m = device->Get(QOR_GET_DEVICE_IS_CAPABLE, &memory);
  const std::uint32_t d = device->Get(QOR_GET_DEVICE_IS_CAPABLE, &dma);
  // One of the two ways of initialising is enough; the driver is refused only when both queries
  // fail.
  return m != 0 && d != 0 ? 0x00010000u : 0;
}

std::uint32_t AcquisitionSession::LoadDriver(const std::string& name) {
  device_ = nullptr;
  try {
    // The loader writes straight into device_, so a failure code or an exception must clear it
    // again.
    const std::uint32_t code = drivers_->Device(name, &device_);
    if (code != 0) device_ = nullptr;
    return code;
  } catch (...) {
    device_ = nullptr;
    return QOR_API_FUNCTION_FAILED;
  }
}

void AcquisitionSession::UnloadDrivers() {
  if (listener_ != nullptr) listener_->DeviceGone();
  // Cleared before the stop test, so CanStart refuses new blocks even while the unload is
  // postponed.
  connected_ = false;
  if (Stopping()) {
    // The handshake still stops the board between its message rounds: the drivers go when it
    // has ended.
    unloadPending_ = true;
    return;
  }
  // The thread lets go first, since unloading ends the device it would call.
  thread_->SetDevice(nullptr);
  drivers_->Unload();
  device_ = nullptr;
}

std::uint32_t AcquisitionSession::ReadBaseList() {
  // Emptied first, so that without a device no boards of an earlier driver stay on offer.
  info_.baseList.Clear();
  if (device_ == nullptr) return QOR_API_DEVICE_NOINSTANCE;
  return device_->Get(QOR_GET_DEVICE_BASE_LIST, &info_.baseList);
}

std::uint32_t AcquisitionSession::ConnectBase(int index) {
  if (device_ == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= info_.baseList.Length())
    return QOR_API_DEVICE_NOINSTANCE;
  QorDeviceKey key(info_.baseList[static_cast<std::uint32_t>(index)]);
  // Success here does not count the board as connected; MarkConnected does that.
  return device_->Connect(&key, 0);
}

void AcquisitionSession::MarkConnected() {
  if (listener_ != nullptr && device_ != nullptr) listener_->DeviceConnected(device_);
  connected_ = true;
}

std::uint32_t AcquisitionSession::FillInformation() { return info_.Fill(device_); }

void AcquisitionSession::AttachThread() { thread_->SetDevice(device_); }

void AcquisitionSession::ReleaseBoard() {
  if (device_ != nullptr) {
    StopDevice();
    thread_->SetDevice(nullptr);
  }
  connected_ = false;
}

void AcquisitionSession::ShowRecording(std::uint32_t channels, std::uint32_t bits) {
  if (device_ != nullptr) {
    StopDevice();
    UnloadDrivers();
  }
  connected_ = false;
  // Cleared only after the stop: StopDevice takes the handshake only while running is set, and
  // would otherwise send a single Stop without waiting for the thread.
  SetRunning(false);
  info_.hasInitMemory = 2;
  info_.channelCount = channels;
  info_.dataBits = bits;
}

// ----- the acquisition -----

InitReport AcquisitionSession::InitDevice(bool trial, QorBufferTypeS16* samples) {
  InitReport report;
  if (device_ == nullptr) {
    report.code = QOR_API_DEVICE_NOINSTANCE;
    return report;
  }
  // The controls are read now: a caller may have moved them since its last device call.
  const AcquisitionControls controls = Controls();
  const bool memory = info_.hasInitMemory == 1;
  report.fill = memory ? FillInitMemory(controls, info_, memory_) : FillInitDMA(controls, info_, dma_);
  report.burst = controls.burst;
  QorInitADC& record = memory ? static_cast<QorInitADC&>(memory_) : static_cast<QorInitADC&>(dma_);
  // The requested rate, reported when nothing is sent; a trial replaces it below with the rate the
  // board corrected.
  report.rate = static_cast<float>(record.frequency);
  // Inside the stop handshake the thread may still wait on the board: nothing is sent. The
  // apply stays due, so the next start sends the controls as they are then.
  if (Stopping()) return report;
  // A trial leaves needApply_ as it was, so the real record is still sent later.
  if (trial) {
    report.sent = true;
    report.code = device_->Init(&record, 0);
    report.rate = static_cast<float>(record.frequency);
    if (memory && listener_ != nullptr) listener_->PrehistoryTried(memory_.prehistory);
    return report;
  }
  if (!needApply_) return report;
  report.sent = true;
  if (const std::uint32_t r = device_->Init(&record, 1); r != 0) {
    report.code = r;
    return report;
  }
  if (samples != nullptr) {
    const bool doubled = controls.softwareSync && controls.synchronisation;
    // Pointer and capacity are kept from before the call, since a change in either is what tells
    // the caller that the buffer was replaced.
    const std::int16_t* before = samples->data;
    const std::uint32_t capacity = samples->capacity;
    const std::uint32_t allocated =
        AllocateSampleBuffer(*samples, report.fill.bufferSize, CountSelected(controls.selected, kMaxChannels), doubled);
    report.bufferReplaced = samples->data != before || samples->capacity != capacity;
    if (allocated != 0) {
      report.code = allocated;
      return report;
    }
  }
  // Reached only when the board took the record and the allocation worked; after a failure the
  // apply stays due and the next call tries again.
  needApply_ = false;
  return report;
}

bool AcquisitionSession::CanStart() const { return device_ != nullptr && connected_ && Running() && !Stopping(); }

bool AcquisitionSession::Release(std::uint32_t bufferSize, double frequency) {
  if (!CanStart()) return false;
  GetLocalTime(&startTime_);
  // The start time and timeout are noted before the thread is let go, so a presence check never
  // measures the new block against the previous one's times.
  startTick_ = static_cast<std::uint32_t>(GetTickCount());
  blockTimeout_ = BlockTimeoutMs(bufferSize, frequency);
  thread_->Release();
  return true;
}

bool AcquisitionSession::StopDevice() {
  if (device_ == nullptr) return true;
  // A handler run by the handshake's message loop may ask for a stop again; it gets false and the
  // outer stop carries on.
  if (Stopping()) return false;
  if (!Running() || thread_->Device() == nullptr) {
    // Nothing runs, or the thread has no board to wait for: one Stop ends the board's work.
    device_->Stop();
    return true;
  }
  thread_->StopDevice([this] {
    if (listener_ != nullptr) listener_->HandleMessages();
  });
  // The block fetched before the stop is still painted, but it starts nothing: whoever stopped
  // the board starts it again (a parameter change) or leaves it stopped.
  blockPending_ = false;
  // Carries out the unload that UnloadDrivers postponed, now that the handshake no longer calls
  // the board.
  if (unloadPending_) {
    unloadPending_ = false;
    thread_->SetDevice(nullptr);
    drivers_->Unload();
    device_ = nullptr;
  }
  return true;
}

// ----- hot-plug -----

bool AcquisitionSession::PresenceDue(std::uint32_t nowTick) const {
  if (device_ == nullptr || Stopping()) return false;
  // A query is held back while a running block may still arrive, and is allowed at once when
  // nothing runs.
  return !BlockStillDue(Running(), nowTick, startTick_, blockTimeout_);
}

// Compares the remembered connection with the board's answer, where code 0 means attached. The
// four combinations give Present, Missing, Gone and Back; without a board or during a stop the
// result stays Skipped.
PresenceCheck AcquisitionSession::CheckPresence() {
  PresenceCheck check;
  if (device_ == nullptr || Stopping()) return check;
  check.code = device_->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr);
  if (connected_ && check.code == 0) {
    check.presence = Presence::Present;
    // The exchange comes last so that the failure mark is used up only when running with an idle
    // thread; otherwise it stays for a later check.
    check.resume = Running() && thread_->acquisitionIdle && thread_->waitFailed.exchange(false);
    return check;
  }
  if (!connected_ && check.code != 0) {
    check.presence = Presence::Missing;
    return check;
  }
  if (connected_) {
    check.presence = Presence::Gone;
    // Remembers whether blocks were running when the board went, for the window to read through
    // RestartMark. connected_ stays true here until MarkMissing is called.
    restartMark_ = Running();
    if (Running()) {
      // The start is withdrawn before the wait is cancelled, so a release not yet taken does not
      // start the missing board.
      thread_->ResetStart();
      device_->Get(QOR_GET_GATHERING_CANCEL_WAIT, nullptr);
    }
    return check;
  }
  // Only an unconnected board that answers with 0 is left at this point.
  check.presence = Presence::Back;
  connected_ = true;
  return check;
}

}  // namespace vandrel
