// The workstation's acquisition without its windows: the driver loader, the
// current board and its information record, the acquisition thread and the
// flags around it, the stop handshake and the hot-plug check. The main window
// translates between its controls and this session: it hands a snapshot of
// its controls whenever a record for the board is built (asked through the
// listener at that moment, since the controls change between device calls),
// and hears from the session through the listener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/workstation/logic/AcquisitionThread.h"
#include "apps/workstation/logic/DeviceInformation.h"
#include "apps/workstation/logic/InitStructures.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorStructures.h"

namespace vandrel {

// What the session asks of, and tells, the window that drives it.
class AcquisitionListener {
 public:
  virtual ~AcquisitionListener() = default;
  // The acquisition controls as they stand now.
  virtual AcquisitionControls ReadControls() = 0;
  // Handles the window's pending messages; the stop handshake runs it between its Stops, so
  // any handler of the window may run inside it.
  virtual void HandleMessages() = 0;
  // A board was connected (the debug window registers its receiver with it).
  virtual void DeviceConnected(IQorDevice* device) = 0;
  // The board is about to go with its driver: nothing may call it any more.
  virtual void DeviceGone() = 0;
  // The trial of a memory board's record gave this prehistory.
  virtual void PrehistoryTried(std::uint32_t prehistory) = 0;
};

// What one record sent to the board gave.
struct InitReport {
  std::uint32_t code = 0;       // the board's answer; 0 also when nothing was sent
  bool sent = false;            // the record went to the board
  float rate = 0.0f;            // the rate in the record after the call (the board's correction)
  FillOutcome fill;             // the block size and frame rate the record was built with
  bool burst = false;           // the record carries the frame mode
  bool bufferReplaced = false;  // the sample buffer was allocated anew (the block in it is gone)
};

// One hot-plug check.
enum class Presence {
  Skipped,   // no board, a block is still due, or a stop is under way
  Present,   // connected and attached
  Gone,      // connected, now missing: the acquisition was cancelled and the board marked missing
  Missing,   // still missing
  Back,      // missing, now attached again: counted as connected; the window connects it anew
};

struct PresenceCheck {
  Presence presence = Presence::Skipped;
  std::uint32_t code = 0;  // the board's answer to the presence query
  // Present: the board went away and came back between two checks while a block was awaited;
  // that block never comes, and the acquisition goes on with the next one.
  bool resume = false;
};

class AcquisitionSession {
 public:
  // `blockReady` runs on the acquisition thread after each good block while running; it must
  // only post (the main window's data-ready message).
  AcquisitionSession(std::unique_ptr<QorDriverAccess> drivers, std::function<void()> blockReady);
  ~AcquisitionSession();
  AcquisitionSession(const AcquisitionSession&) = delete;
  AcquisitionSession& operator=(const AcquisitionSession&) = delete;

  void SetListener(AcquisitionListener* listener) { listener_ = listener; }

  // ----- drivers and boards -----
  // Loads a driver and tells whether it can acquire here: 0 when it is offered.
  std::uint32_t ProbeDriver(const std::string& name);
  // The installed drivers' names.
  std::uint32_t ListDrivers(std::vector<std::string>* names);
  // Loads the named driver as the current device.
  std::uint32_t LoadDriver(const std::string& name);
  // Unloads every driver (the listener hears of it first); no board afterwards. Inside the stop
  // handshake the unload waits until the handshake has ended.
  void UnloadDrivers();
  // The boards the driver reaches, into the information record.
  std::uint32_t ReadBaseList();
  // Connects the board at `index` of the base list.
  std::uint32_t ConnectBase(int index);
  // The board answers: the listener hears of it and the board counts as connected.
  void MarkConnected();
  std::uint32_t FillInformation();
  // The acquisition thread works with the current board from now on (after a connection).
  void AttachThread();
  // Before the board changes: the acquisition stopped (Stop), the thread let go of the board,
  // the board no longer connected.
  void ReleaseBoard();
  // A recording is shown instead of a board: the acquisition stopped, every driver unloaded,
  // and the record describes the recording (no board, nothing initialised).
  void ShowRecording(std::uint32_t channels, std::uint32_t bits);
  bool RecordingShown() const { return info_.hasInitMemory == 2; }

  IQorDevice* Device() const { return device_; }
  // The current device as a slot the windows read (never written outside the session).
  IQorDevice*& DeviceSlot() { return device_; }
  DeviceInformation& Info() { return info_; }
  const DeviceInformation& Info() const { return info_; }
  bool Connected() const { return connected_; }

  // ----- the acquisition -----
  bool Running() const { return thread_->running.load(); }
  void SetRunning(bool on) { thread_->running = on; }
  bool NeedApply() const { return needApply_; }
  void RequestApply() { needApply_ = true; }
  bool BlockPending() const { return blockPending_; }
  void SetBlockPending(bool on) { blockPending_ = on; }
  // A stop handshake is under way (its loop handles the window's messages).
  bool Stopping() const { return thread_->Stopping(); }
  bool StopRequested() const { return thread_->stopRequested.load(); }

  // Builds the record from the controls as they stand and sends it: a trial (mode 0; the board
  // corrects it) or, when an apply is due, the real one (mode 1), after which `samples` is
  // allocated for the block. Inside the stop handshake nothing is sent.
  InitReport InitDevice(bool trial, QorBufferTypeS16* samples);
  // Whether a block can be started: a board, connected, running, and no stop under way.
  bool CanStart() const;
  // Releases the thread for one block and notes when (the hot-plug check waits three block
  // durations); false when no block can be started.
  bool Release(std::uint32_t bufferSize, double frequency);
  // Withdraws a release the thread has not taken yet.
  void ResetStart() { thread_->ResetStart(); }
  // Stops the board: nothing without one; one Stop when not running or when the thread has no
  // board; else the handshake, handling the window's messages between the Stops. False when
  // called inside another stop (nothing done).
  bool StopDevice();
  // The acquisition thread's side (its idle flags, the blocks it reported).
  AcquisitionThread& Thread() { return *thread_; }
  std::shared_ptr<AcquisitionThread> SharedThread() const { return thread_; }
  // The main thread handles a block: the stop handshake waits for it.
  void SetHandlerIdle(bool idle) { thread_->handlerIdle = idle; }
  bool HandlerBusy() const { return !thread_->handlerIdle.load(); }

  const SYSTEMTIME& StartTime() const { return startTime_; }
  std::uint32_t StartTick() const { return startTick_; }
  std::uint32_t BlockTimeout() const { return blockTimeout_; }
  // Lets the next hot-plug check run at once, as if three block durations had passed.
  void ExpireBlockWait() { startTick_ = static_cast<std::uint32_t>(GetTickCount()) - blockTimeout_ - 1; }

  // ----- hot-plug -----
  // Whether a check is due at `nowTick`: a board, no stop under way, and not while a block is
  // still expected (three block durations after the last start).
  bool PresenceDue(std::uint32_t nowTick) const;
  // Asks whether the board is attached and does the board's side of a change: when it went,
  // the restart mark and, while running, the start withdrawn and the wait for a buffer
  // cancelled (the window then stops as Run/Stop does and calls MarkMissing); when it is back,
  // it counts as connected (the window then connects it with ConnectBase).
  PresenceCheck CheckPresence();
  void MarkMissing() { connected_ = false; }
  bool RestartMark() const { return restartMark_; }

 private:
  AcquisitionControls Controls() const;

  std::unique_ptr<QorDriverAccess> drivers_;
  IQorDevice* device_ = nullptr;
  DeviceInformation info_;
  std::shared_ptr<AcquisitionThread> thread_;
  AcquisitionListener* listener_ = nullptr;
  bool connected_ = false;
  bool needApply_ = false;
  bool blockPending_ = false;
  bool restartMark_ = false;
  bool unloadPending_ = false;
  SYSTEMTIME startTime_{};
  std::uint32_t startTick_ = 0;
  std::uint32_t blockTimeout_ = 0;
  QorInitMemory memory_;
  QorInitDMA dma_;
};

}  // namespace vandrel
