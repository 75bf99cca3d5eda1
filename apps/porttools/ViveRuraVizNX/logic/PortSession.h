// What the port and DAC tester does with the drivers, without its window:
// the driver list and its capability test, probing a driver, connecting to a
// board, port writes and reads, the DAC outputs and the loopback test.
//
// A driver object goes when its library is unloaded, so the session keeps no
// pointer into a driver beyond that point: of the port list it keeps only the
// address of the first port, copied while the driver is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/IQorDevice.h"
#include "sdk/QorDriverAccess.h"

namespace viveruraviznx {

// What a driver's board offers this tool.
struct Capabilities {
  bool port = false;  // digital port and QorInitPort
  bool dac = false;   // DAC and QorInitDAC
};
// Asks the device for the four capabilities, in the order port, DAC, port
// init, DAC init.
Capabilities TestCapabilities(IQorDevice& device);

enum class ProbeStatus {
  Ok,
  NoDrivers,       // the driver list is empty
  LoadFailed,
  BaseListFailed,
  BaseListEmpty,
  PortInfoFailed,
  PortListEmpty,
};

struct ProbeOutcome {
  ProbeStatus status = ProbeStatus::Ok;
  // Filled from BaseListFailed on: the base addresses (shown in the base list)
  // and, past the base list, the capabilities.
  std::vector<std::uint32_t> baseList;
  std::optional<Capabilities> caps;
};

// NoBoard: the last probe found no base address, so there is nothing to
// connect to (no driver call is made).
enum class ConnectStatus { Ok, LoadFailed, ConnectFailed, NoBoard };

enum class LoopbackStatus {
  NotRun,         // no device could be had (see connect), or the board has no port
  Passed,
  WriteFailed,
  ReadFailed,
  Mismatch,
};

struct LoopbackOutcome {
  LoopbackStatus status = LoopbackStatus::NotRun;
  std::optional<ConnectStatus> connect;  // when the test had to connect first
  std::uint8_t written = 0;              // the value that failed
  std::uint8_t read = 0;                 // what came back (Mismatch)
};

class PortSession {
 public:
  explicit PortSession(std::unique_ptr<QorDriverAccess> drivers);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  // Loads every installed driver once and keeps the names of those whose
  // board has a usable port or DAC; unloads them all afterwards.
  const std::vector<std::string>& ListDrivers();
  const std::vector<std::string>& Drivers() const { return drivers_; }

  // Probes the driver at `index` (a negative index counts as 0): base list,
  // capabilities and ports; unloads it afterwards, also after a failure. The
  // base address and the port of the driver probed before are forgotten: a
  // failed probe leaves none.
  ProbeOutcome Probe(int index);
  // Chooses an entry of the last base list.
  void ChooseBase(int index);

  int DriverIndex() const { return driverIndex_; }
  std::optional<std::uint32_t> BaseAddress() const { return baseAddress_; }
  // The address of the port that is written and read, when the board has one.
  std::optional<std::uint32_t> PortAddress() const { return portAddress_; }
  bool HasDevice() const { return device_ != nullptr; }

  // Starts: connects to the chosen board, through the device a loopback test
  // left loaded or else a new one of the chosen driver. On failure the driver
  // is unloaded again and no device is kept.
  ConnectStatus Connect();
  // Stops: stops the device, forgets it and unloads the drivers.
  void Disconnect();
  bool Started() const { return started_; }

  // Writes a value to the port; false without a device or port, or when the
  // device refuses.
  bool WritePort(std::uint8_t value);
  // Reads the port (its low byte); nothing without a device or port, or when
  // the device refuses.
  std::optional<std::uint8_t> ReadPort();
  // Sets a DAC output to the millivolt figure of a track-bar position; false
  // without a device or when the device refuses.
  bool SetDac(std::uint32_t id, double millivolts);

  // Writes the 256 byte values to the port and reads each back. Started, it
  // uses the started device; otherwise it connects first (as Connect does,
  // reusing a device an earlier test left) and keeps the driver loaded
  // afterwards, so that the port and DAC calls reach the board until the
  // next probe, Start or Stop.
  LoopbackOutcome Loopback();

 private:
  ConnectStatus ConnectDevice();
  LoopbackOutcome RunLoopback();
  // A new device object of the named driver; null on failure.
  IQorDevice* LoadDevice(const std::string& name);

  std::unique_ptr<QorDriverAccess> access_;
  std::vector<std::string> drivers_;
  IQorDevice* device_ = nullptr;
  int driverIndex_ = 0;
  std::optional<std::uint32_t> baseAddress_;
  bool started_ = false;
  std::vector<std::uint32_t> baseList_;
  std::optional<std::uint32_t> portAddress_;
};

}  // namespace viveruraviznx
