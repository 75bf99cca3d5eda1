/*
 * Keeps the chosen driver, base address and port address, and carries out the board operations for
 * the form. The expected order is ListDrivers, Probe, perhaps ChooseBase, then Connect, the port
 * and DAC calls, and Disconnect. Listing and probing load drivers only briefly; connecting loads
 * the chosen one again by its index. Wherever the driver is unloaded, device_ is set to null as
 * well, and the port and DAC calls take a null device_ to mean there is nothing to talk to.
 */
#include "apps/porttools/ViveRuraVizNX/logic/PortSession.h"

#include "apps/porttools/common/BoardPort.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorCaps.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace viveruraviznx {

namespace {

// The code to ask about travels in the query object; the answer is the return value, where 0 means
// yes.
bool Capable(IQorDevice& device, std::uint32_t code) {
  QorU32 query(code);
  return device.Get(QOR_GET_DEVICE_IS_CAPABLE, &query) == 0;
}

}  // namespace

// The port and the DAC each count as usable only if two queries agree: that it is present and that
// it can be initialised.
Capabilities TestCapabilities(IQorDevice& device) {
  const bool digitalPort = Capable(device, QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE);
  const bool dacInstalled = Capable(device, QOR_CAPS_DEVICE_HAS_DAC_INSTALLED);
  const bool initPort = Capable(device, QOR_CAPS_SOFT_INIT_PORT);
  const bool initDac = Capable(device, QOR_CAPS_SOFT_INIT_DAC);
  return {digitalPort && initPort, dacInstalled && initDac};
}

// The access object must not be null; it is used without a check, even in the destructor.
PortSession::PortSession(std::unique_ptr<QorDriverAccess> drivers) : access_(std::move(drivers)) {}

PortSession::~PortSession() {
  device_ = nullptr;
  access_->Unload();
}

IQorDevice* PortSession::LoadDevice(const std::string& name) {
  IQorDevice* device = nullptr;
  if (access_->Device(name, &device) != 0) return nullptr;
  return device;
}

// Keeps drivers that load and offer a port or a DAC, and silently skips the rest. Probe takes
// positions in this filtered list, and the next call rewrites the returned vector.
const std::vector<std::string>& PortSession::ListDrivers() {
  drivers_.clear();
  std::vector<std::string> names;
  if (access_->List(&names) != 0) names.clear();
  for (const std::string& name : names) {
    IQorDevice* device = LoadDevice(name);
    if (device == nullptr) continue;
    const Capabilities caps = TestCapabilities(*device);
    if (caps.port || caps.dac) drivers_.push_back(name);
  }
  access_->Unload();
  device_ = nullptr;
  return drivers_;
}

ProbeOutcome PortSession::Probe(int index) {
  ProbeOutcome outcome;
  // A port found on another driver, or on this one before it was unloaded,
  // is no port of the driver probed now.
  portAddress_.reset();
  baseList_.clear();
  baseAddress_.reset();
  if (drivers_.empty()) {
    outcome.status = ProbeStatus::NoDrivers;
    return outcome;
  }
  // No selection (-1) falls back to the first driver; an index past the end ends as LoadFailed.
  driverIndex_ = index < 0 ? 0 : index;
  device_ = driverIndex_ < static_cast<int>(drivers_.size()) ? LoadDevice(drivers_[driverIndex_]) : nullptr;
  if (device_ == nullptr) {
    outcome.status = ProbeStatus::LoadFailed;
  } else {
    // The lambda lets each failing step return its status and still reach the shared unload below.
    // What was found before the failure stays in the outcome: PortInfoFailed still carries the
    // base list and the capabilities.
    outcome.status = [&] {
      std::vector<std::uint32_t> bases;
      if (porttools::ReadBaseList(*device_, &bases) != 0) return ProbeStatus::BaseListFailed;
      if (bases.empty()) return ProbeStatus::BaseListEmpty;
      baseList_ = bases;
      outcome.baseList = baseList_;
      baseAddress_ = baseList_[0];

      QorBoardPortInfo ports;
      ports.auxPorts.Clear();
      ports.ports.Clear();
      outcome.caps = TestCapabilities(*device_);
      // A board with only a DAC is fine: portAddress_ stays empty, and WritePort and ReadPort then
      // refuse.
      if (!outcome.caps->port) return ProbeStatus::Ok;
      if (device_->Get(QOR_GET_DEVICE_PORT_INFO, &ports) != 0) return ProbeStatus::PortInfoFailed;
      if (porttools::Filled(ports.ports) == 0) return ProbeStatus::PortListEmpty;
      portAddress_ = ports.ports[0].address;
      return ProbeStatus::Ok;
    }();
  }
  access_->Unload();
  device_ = nullptr;
  return outcome;
}

// An index outside the list keeps the address chosen before.
void PortSession::ChooseBase(int index) {
  if (index >= 0 && index < static_cast<int>(baseList_.size())) baseAddress_ = baseList_[index];
}

// Needs a base address from Probe. A device still held from an earlier loopback test is used
// again; after a failure nothing stays loaded.
ConnectStatus PortSession::ConnectDevice() {
  if (!baseAddress_) return ConnectStatus::NoBoard;
  if (device_ == nullptr && driverIndex_ >= 0 && driverIndex_ < static_cast<int>(drivers_.size())) {
    device_ = LoadDevice(drivers_[driverIndex_]);
  }
  if (device_ == nullptr) {
    access_->Unload();
    return ConnectStatus::LoadFailed;
  }
  if (porttools::ConnectBoard(*device_, *baseAddress_) != 0) {
    device_ = nullptr;
    access_->Unload();
    return ConnectStatus::ConnectFailed;
  }
  return ConnectStatus::Ok;
}

ConnectStatus PortSession::Connect() {
  const ConnectStatus status = ConnectDevice();
  // Set here and not in ConnectDevice, so a connection made just for a loopback test does not
  // count as started.
  started_ = status == ConnectStatus::Ok;
  return status;
}

void PortSession::Disconnect() {
  // Stop has to come before Unload, while the driver is still there to run it.
  if (device_ != nullptr) device_->Stop();
  device_ = nullptr;
  started_ = false;
  access_->Unload();
}

bool PortSession::WritePort(std::uint8_t value) {
  if (device_ == nullptr || !portAddress_) return false;
  std::uint32_t sent = value;
  return porttools::PortOperation(*device_, 1, *portAddress_, &sent) == 0;
}

// An empty result means the read failed, which differs from reading 0. Only the low byte is kept,
// so 0x1A5 gives 0xA5.
std::optional<std::uint8_t> PortSession::ReadPort() {
  if (device_ == nullptr || !portAddress_) return std::nullopt;
  std::uint32_t read = 0;
  if (porttools::PortOperation(*device_, 0, *portAddress_, &read) != 0) return std::nullopt;
  return static_cast<std::uint8_t>(read & 0xFFu);
}

// Needs no port address, so it also works on a board without a port.
bool PortSession::SetDac(std::uint32_t id, double millivolts) {
  if (device_ == nullptr) return false;
  QorInitDAC op;
  op.id = id;
  op.value = millivolts;
  return device_->Init(&op, 1) == 0;
}

LoopbackOutcome PortSession::Loopback() {
  if (started_) return RunLoopback();
  const ConnectStatus connect = ConnectDevice();
  LoopbackOutcome outcome;
  if (connect == ConnectStatus::Ok) outcome = RunLoopback();
  outcome.connect = connect;
  return outcome;
}

LoopbackOutcome PortSession::RunLoopback() {
  LoopbackOutcome outcome;
  if (device_ == nullptr || !portAddress_) return outcome;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end. The first failure stops the test: with input bit 3 stuck at 0, values 0 to 7 pass, then 8
  // reads back as 0 and is reported as a mismatch.
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    outcome.written = value;
    if (!WritePort(value)) {
      outcome.status = LoopbackStatus::WriteFailed;
      return outcome;
    }
    const std::optional<std::uint8_t> read = ReadPort();
    if (!read) {
      outcome.status = LoopbackStatus::ReadFailed;
      return outcome;
    }
    if (*read != value) {
      outcome.read = *read;
      outcome.status = LoopbackStatus::Mismatch;
      return outcome;
    }
  }
  outcome.status = LoopbackStatus::Passed;
  return outcome;
}

}  // namespace viveruraviznx
