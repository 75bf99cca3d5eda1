// The workstation's description of the connected board: every capability,
// list, range and text the program needs, asked from the driver once per
// connection and kept here.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/IQorDevice.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorStructures.h"

namespace vandrel {

// Every per-channel array of the program holds this many channels.
inline constexpr std::uint32_t kMaxChannels = 32;
// Samples are at most this wide.
inline constexpr std::uint32_t kMaxDataBits = 16;

class DeviceInformation {
 public:
  DeviceInformation();
  DeviceInformation(const DeviceInformation&) = delete;
  DeviceInformation& operator=(const DeviceInformation&) = delete;

  // Fills the record from the device; 0 on success. A null device gives
  // QOR_API_PARAMETER_ZEROADDRESS and a failing base-list query its own code:
  // the record then stays invalid with the fields asked before the stop
  // already renewed.
  std::uint32_t Fill(IQorDevice* device);
  // The library texts and the serial number; always 0.
  std::uint32_t FillLibraryInfo(IQorDevice* device);

  std::uint8_t isValid = 0;
  std::uint32_t hasInitMemory = 0;
  std::u16string deviceName;
  std::u16string libraryFileName;
  std::u16string interfaceName;
  std::u16string coreLibraryFileName;
  std::u16string libraryVersion;
  std::u16string coreLibraryVersion;
  std::u16string libraryPath;
  std::u16string coreLibraryPath;
  std::uint32_t serialNumber = 0;
  std::uint32_t dataBits = 0;
  QorBufferTypeU32 baseList{32};
  QorBufferTypeDouble frequencyList{32};
  QorBufferTypeU32 sizeList{32};
  QorBufferTypeU32 sizeListDouble{32};
  QorBufferTypeU32 sizeListQuadro{32};
  QorBufferTypeU32 gainList{32};
  QorBufferTypeU32 extSyncGainList{32};
  QorBufferTypeU32 capabilities{32};
  double inputRange = 10.0;
  double extSyncRange = 10.0;
  std::uint32_t channelCount = 1;
  std::uint32_t syncChannelCount = 2;
  std::uint8_t hasSlaveMasterSwitch = 0;
  std::uint8_t hasFreeChannelSelect = 0;
  std::uint8_t hasDifferentialInput = 0;
  std::uint8_t isUsb = 0;
  double maxFrequency = 1000.0;
  double minFrequency = 1000.0;
  std::uint8_t hasDoubleFrequency = 0;
  std::uint8_t hasQuadroFrequency = 0;
  std::uint8_t hasSynchroChannels = 0;
  std::uint8_t hasTimer = 0;
  std::uint8_t hasSynchroInternal = 0;
  std::uint8_t hasSynchroExternal = 0;
  std::uint8_t hasExternalFrequency = 0;
  std::uint8_t hasExternalStart = 0;
  std::uint8_t hasPrehistory = 0;
  std::uint8_t hasFrameFrequency = 0;
  std::uint8_t hasPacketMode = 0;
  std::uint8_t hasInputCouplingAcDc = 0;
  std::uint8_t hasExtSyncCouplingAcDc = 0;
  std::uint8_t hasInputResist50Ohm = 0;
  std::uint8_t hasExtSyncResist50Ohm = 0;
  std::uint8_t hasInputResist1MOhm = 0;
  std::uint8_t hasExtSyncResist1MOhm = 0;
  std::uint8_t hasInputLevelAdjustment = 0;
  std::uint8_t hasFrequencySwitchPrehistory = 0;
  std::uint8_t hasExtSyncFilterLow = 0;
  std::uint8_t hasExtSyncFilterHigh = 0;
  std::uint8_t hasExtSyncGainList = 0;
  std::uint8_t hasHysteresis = 0;
  std::uint8_t hasStartDelay = 0;
  std::uint8_t hasFlashInfo = 0;
  std::uint8_t hasDigitalPort = 0;
  std::uint8_t hasDac = 0;
  double dacOutputRange = 1.0;
  std::uint8_t hasGainsPerChannel = 0;
  QorBoardPortInfo portInfo;

 private:
  // Whether the device answers the capability (reuses one QorU32).
  bool Capable(IQorDevice* device, std::uint32_t code);
  QorU32 capsQuery_;
};

// The capability's description, Russian for language 1, else English; an
// unknown code gives "Wrong CAPS-code specified!" (or its Russian text).
std::u16string GetCapsText(std::uint32_t code, int language);

}  // namespace vandrel
