/*
 * Turns the driver's answers for one board into plain results: Load obtains the device pointer,
 * Connect and Perform work through it, and Unload drops it. Load and Connect wrap a driver code
 * other than 0 in a Failure with its stage, while Perform hands the code back bare. Without a
 * device, Connect and Perform return as for success, so a caller has to check HasDevice first.
 */
#include "apps/porttools/Krundle/logic/BoardSession.h"

#include <cstdio>

#include "apps/porttools/common/BoardPort.h"
#include "platform/win32/WinString.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorTypes.h"

namespace krundle {

BoardSession::BoardSession(std::unique_ptr<QorDriverAccess> drivers) : access_(std::move(drivers)) {}

BoardSession::~BoardSession() { Unload(); }

std::optional<Failure> BoardSession::Load(std::vector<std::uint32_t>* bases) {
  bases->clear();
  device_ = nullptr;
  IQorDevice* device = nullptr;
  // Code 0 with a null device is a failure too; the Failure then carries code 0.
  if (const std::uint32_t code = access_->Device(kDriverName, &device); code != 0 || device == nullptr) {
    return Failure{Stage::LoadLibrary, code};
  }
  device_ = device;
  if (const std::uint32_t code = porttools::ReadBaseList(*device_, bases); code != 0) {
    return Failure{Stage::BaseList, code};
  }
  return std::nullopt;
}

std::optional<Failure> BoardSession::Connect(std::uint32_t base, std::string* caption) {
  if (device_ == nullptr) return std::nullopt;
  if (const std::uint32_t code = porttools::ConnectBoard(*device_, base); code != 0) {
    return Failure{Stage::Connect, code};
  }
  // A name query that answers without a text keeps the model's name.
  std::string name = kModelName;
  QorU16P text;
  if (device_->Get(QOR_GET_DEVICE_NAME_UTF16, &text) == 0 && text.data != nullptr) {
    name = win32::Utf16ToUtf8(win32::WideString(text.data));
  }
  QorU32 serial;
  if (device_->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial) == 0 && serial.data != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(serial.data));
    name += ", № ";
    name += number;
  }
  *caption = name;
  return std::nullopt;
}

std::uint32_t BoardSession::Perform(Operation operation, std::uint32_t port, std::uint32_t* value) {
  if (device_ == nullptr) return 0;
  return porttools::PortOperation(*device_, static_cast<std::uint32_t>(operation), port, value);
}

// Runs again from the destructor after an explicit call, so the access object can see two unloads.
void BoardSession::Unload() {
  device_ = nullptr;
  access_->Unload();
}

}  // namespace krundle
