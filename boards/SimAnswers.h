// How the simulated drivers answer queries: typed records checked and filled,
// lists, and the texts of a device and its module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boards/SimControl.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorStructures.h"

namespace simboard {

// Error codes the simulated boards answer besides the SDK's named ones.
inline constexpr std::uint32_t kDeviceNotFound = 0x01010000u;       // unplugged, or no such board
inline constexpr std::uint32_t kDeviceNotInitialised = 0x01020000u; // not connected, or not applied
inline constexpr std::uint32_t kNoPciDevice = 0x01060000u;
inline constexpr std::uint32_t kNoUsbDevice = 0x01070000u;
inline constexpr std::uint32_t kCannotGetData = 0x01090000u;
inline constexpr std::uint32_t kCannotInit = 0x010B0000u;
inline constexpr std::uint32_t kCannotStart = 0x010C0000u;
inline constexpr std::uint32_t kNotSupportedByBoard = 0x01110000u;
inline constexpr std::uint32_t kNotStarted = 0x01150000u;
inline constexpr std::uint32_t kGatheringStopped = 0x02040000u;    // wait cancelled
inline constexpr std::uint32_t kWaitTimedOut = 0x09020000u | 258u;  // function failed: WAIT_TIMEOUT

// Numbers in logs and messages, without regard to the process locale.
std::string Num(double v);
std::string Hex(std::uint32_t v);

// The record at p when its size and type are T's, else null and the error.
template <class T>
T* Record(QorBaseType* p, std::uint32_t& error) {
  error = QorCheckRecord<T>(p);
  return error == 0 ? static_cast<T*>(p) : nullptr;
}

template <class Buffer, class Value>
std::uint32_t FillList(QorBaseType* p, const std::vector<Value>& values) {
  std::uint32_t error = 0;
  Buffer* list = Record<Buffer>(p, error);
  if (list == nullptr) {
    return error;
  }
  list->Clear();
  for (const Value& v : values) {
    if (list->PushBack(static_cast<typename Buffer::value_type>(v)) != 0) {
      return QOR_API_BUFFER_TOOSMALL;
    }
  }
  return 0;
}

std::uint32_t AnswerU32(QorBaseType* p, std::uint32_t value);
std::uint32_t AnswerDouble(QorBaseType* p, double value);
// The serial number of a connected board (the control file may set it or
// make it fail).
std::uint32_t AnswerSerial(QorBaseType* p, bool connected, const ControlSettings& control, std::uint32_t serial);
// The four version numbers of the driver; QOR_API_FUNCTION_GETCODENOTDEFINED
// for any other code.
std::uint32_t AnswerVersionNumber(std::uint32_t code, QorBaseType* p);

// The texts a device answers; they live as long as the device, which hands
// them out by address.
class DeviceTexts {
 public:
  DeviceTexts(std::string fullName, std::string registryName, std::string path, std::string fileName,
              std::string version);

  // Answers the name, interface, library and core-library text queries;
  // QOR_API_FUNCTION_GETCODENOTDEFINED for any other code. `failure` is
  // answered when the control file makes the texts fail.
  std::uint32_t Answer(std::uint32_t code, QorBaseType* p, TextMode mode, std::uint32_t failure) const;

 private:
  std::string name_, registryName_, path_, fileName_, version_, interface_;
  std::u16string wideName_, wideRegistryName_, widePath_, wideFileName_, wideVersion_, wideInterface_;
};

}  // namespace simboard
