// The chosen board and the driver library that provides it: what the
// recorder knows about the board, and its running and initialised marks,
// which the gathering thread and the main window both use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/QorBuffers.h"
#include "sdk/QorDriverAccess.h"
#include "sdk/QorStructures.h"

class IQorDevice;

namespace strommel {

// The driver library of the chosen board and its device object, reached
// through the board-access seam.
class T_Driver {
 public:
  explicit T_Driver(std::unique_ptr<QorDriverAccess> access = nullptr) : loader(std::move(access)) {}
  // Stops the device, then unloads every driver of the seam.
  ~T_Driver();
  T_Driver(const T_Driver&) = delete;
  T_Driver& operator=(const T_Driver&) = delete;

  std::unique_ptr<QorDriverAccess> loader;
  IQorDevice* device = nullptr;
};

class T_Board {
 public:
  T_Board();
  ~T_Board();
  T_Board(const T_Board&) = delete;
  T_Board& operator=(const T_Board&) = delete;

  // Attaches the board to the driver's device (null: reads the properties of
  // the device already attached again) and reads its properties. Returns
  // whether a device is attached.
  bool Attach(T_Driver* driverRecord);
  // The board's name and the driver's version, file and path texts.
  bool ReadInfoTexts();
  // Starts the board: only when it is attached, initialised and not running.
  bool StartDevice();
  // Clears the running mark; an attached board is stopped and no longer
  // initialised. Stopping also ends a pending buffer wait.
  void StopDevice();

  QorInitDMA init;
  std::atomic<bool> connected{false};
  std::atomic<bool> initialised{false};
  std::atomic<bool> attached{false};
  std::atomic<bool> running{false};
  T_Driver* driver = nullptr;
  bool needsSetup = false;
  std::uint32_t baseAddress = 0;
  IQorDevice* device = nullptr;
  std::int32_t channelCount = 0;
  QorBufferTypeU32 baseList{32};
  QorBufferTypeDouble frequencyList{32};
  float maxFrequency = 0.0f;
  float minFrequency = 0.0f;
  std::uint32_t serialNumber = 0;
  std::int32_t sampleSize = 2;
  float inputRange = 0.0f;
  std::int32_t maxCode = 32767;
  std::int32_t minCode = -32767;
  QorBufferTypeU32 gainList{32};
  std::atomic<std::uint32_t> maxBufferSize{0};
  bool synchroChannels = false;
  bool hasDifferential = false;
  bool hasExternalStart = false;
  bool hasFrameFrequency = false;
  bool hasExternalFrequency = false;
  bool isUsb = false;
  // The board carries digital lines in the low bits of its sample words
  // (capability QOR_CAPS_DEVICE_DIGITAL_PORT_DATA_WITH_ANALOG_DATA): the bits
  // below the converter's code, `digitalLineMask`, line 0 at bit 0.
  bool digitalInAnalog = false;
  std::uint32_t digitalLineMask = 0;
  bool hasHardwareAverage = false;
  std::string fullName, libraryVersion, coreLibraryVersion, libraryFile, coreLibraryFile, libraryPath,
      coreLibraryPath;
  bool setupDone = false;

  // Whether a capability is present.
  bool Capable(std::uint32_t capability) const;

  // Bytes per sample of a converter of `bits` bits: 4 for 17 to 32, else 2.
  static std::int32_t SampleSizeOfBits(std::uint32_t bits);
};

// Whether the board answers the presence query as present: 0, or a driver
// that does not define the query.
bool BoardPresent(IQorDevice* device);

}  // namespace strommel
