// The device object of a simulated board driver.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "boards/SimAcquisition.h"
#include "boards/SimAnswers.h"
#include "boards/SimBlockClock.h"
#include "boards/SimBoardDevice.h"
#include "boards/SimControl.h"
#include "boards/SimProfiles.h"
#include "sdk/IQorDevice.h"

namespace simboard {

// A query of the simulated boards outside the SDK's codes, for tests: the
// blocks the driver's ring lost in the current run (QorU32).
inline constexpr std::uint32_t kSimGetOverruns = 0x7F000001u;

// Delivers debug messages to the program's receiver from a thread of the
// driver's own.
class DebugPump {
 public:
  DebugPump() = default;
  ~DebugPump() { Stop(); }
  DebugPump(const DebugPump&) = delete;
  DebugPump& operator=(const DebugPump&) = delete;

  // A null receiver stops the delivery.
  void SetReceiver(IQorDebug* receiver, std::uint32_t flags);
  // Queued when a receiver wants that kind (QOR_DEBUG_DEBUG, _ALERT, _INFO).
  void Post(std::uint32_t kind, std::string text);
  // From now on `perSecond` messages a second of each kind of `kinds` that
  // the receiver wants (QOR_DEBUG_PLOT: plot requests), from a second thread;
  // once started it runs until Stop.
  void Flood(std::uint32_t kinds, double perSecond);
  // Ends the threads; undelivered messages are dropped.
  void Stop();

 private:
  void Run();
  void RunFlood(std::uint32_t kinds, double perSecond);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint32_t, std::string>> queue_;
  IQorDebug* receiver_ = nullptr;
  std::uint32_t flags_ = 0;
  bool stop_ = false;
  std::thread thread_;
  std::thread flood_;
};

class SimDevice final : public SimBoardDevice {
 public:
  SimDevice(const BoardProfile& profile, int ordinal, const ModuleTexts& module);
  ~SimDevice() override;
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  std::uint32_t Connect(QorDeviceKey* key, std::uint32_t mode) override;
  std::uint32_t Init(QorBaseType* structure, std::uint32_t mode) override;
  std::uint32_t Start() override;
  std::uint32_t Stop() override;
  std::uint32_t GetData(QorBaseType* buffer, std::uint32_t mode) override;
  std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) override;

  // Ends every wait and the debug thread; called before the module unloads.
  void Shutdown() override;

 private:
  // What Init applied for an acquisition.
  struct Applied {
    AcquisitionSetup setup;
    std::uint32_t packetFrames = 0;  // frames of one triggered record
    std::uint32_t packets = 1;
    std::uint32_t frames = 0;        // frames of one block
    bool memory = false;
    bool externalStart = false;      // no block before the control file fires the trigger
  };

  ControlSettings Control() const;
  void Log(const ControlSettings& control, const std::string& line) const;
  std::uint32_t Finish(const ControlSettings& control, const std::string& call, std::uint32_t result) const;

  std::uint32_t InitAcquisition(QorBaseType* structure, std::uint32_t mode, const ControlSettings& control);
  std::uint32_t InitPort(QorBaseType* structure, const ControlSettings& control);
  std::uint32_t InitPpi(QorInitPort* op, const ControlSettings& control, const std::string& call);
  std::uint32_t InitDac(QorBaseType* structure, const ControlSettings& control);
  std::uint32_t WaitBuffer(QorBaseType* parameter, const ControlSettings& control);
  std::uint32_t AnswerText(std::uint32_t code, QorBaseType* parameter, const ControlSettings& control);
  double NearestRate(double rate) const;
  // The nearest size of the list (its entries x factor in the double and
  // quadro modes), or the size within the limits.
  std::uint32_t NearestSize(std::uint32_t size, std::uint32_t factor) const;
  // The board's channels, fewer when the control file says so.
  unsigned ChannelCount(const ControlSettings& control) const;
  const std::vector<std::uint32_t>& GainList() const;
  bool Present(const ControlSettings& control) const;

  const BoardProfile& profile_;
  const int ordinal_;
  const std::set<std::uint32_t> caps_;
  const DeviceTexts texts_;

  mutable std::mutex mutex_;  // guards what follows
  bool connected_ = false;
  std::uint32_t board_ = 0;
  std::uint32_t boardIndex_ = 0;
  std::optional<Applied> applied_;
  // The run in progress (or the last one): its setup, signal and records.
  Applied run_;
  SignalModel runModel_;
  std::vector<std::uint64_t> packetStarts_;
  // Continuous transfer: the sample where the run's first block starts, and
  // the number of starts so far (each start takes a new place).
  static constexpr std::uint64_t kStartSpan = 1u << 20;
  std::uint64_t runOffset_ = 0;
  std::uint64_t starts_ = 0;
  std::uint32_t triggerFrame_ = 0;
  std::uint32_t runs_ = 0;  // starts of this device object: the pattern's run
  std::atomic<bool> waitingForTrigger_{false};
  BlockClock::Clock::duration blockTime_{};

  BlockClock clock_;
  DebugPump debug_;
};

}  // namespace simboard
