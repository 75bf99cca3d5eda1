// What the generator knows of its board, and how it reads and binds it.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/QorBuffers.h"

class IQorDevice;
class IKPX;

namespace generator {

struct GeneratorSettings;

// Board kinds of "DeviceName".
enum BoardKind : int { kBoardOther = 0, kBoardIsa = 1, kBoardPci = 2, kBoardUsb = 3 };
BoardKind BoardKindOf(const std::string& deviceName);

inline constexpr const char* kNotDefined = "Not defined";

struct GeneratorDeviceInfo {
  bool connected = false;
  std::uint32_t dacBits = 14;
  std::int32_t memorySize = 262144;
  float minFrequency = 1000.0f;
  float maxFrequency = 10000000.0f;
  float amplitudeAtLoad = 0.0f;
  float outputRange = 1000.0f;
  QorBufferTypeDouble frequencyList{32};
  QorBufferTypeDouble attenuationList{32};
  bool hasSynthesizer = false;
  QorBufferTypeU32 baseList{32};
  std::uint32_t selectedBase = 0;
  bool ready = false;
  std::int32_t kind = 0;
  std::int32_t boardCount = 0;
  bool isUsb = false;
  std::string coreLibraryFile = kNotDefined, coreLibraryVersion = kNotDefined;
  std::string driverFile = kNotDefined, driverVersion = kNotDefined;
  std::string moduleFile = kNotDefined, moduleVersion = kNotDefined;
  std::uint32_t serialNumber = 0;

  // The attenuation factor of index i (1 when the list has no such entry).
  double Factor(int i) const;
};

// amplitudeAtLoad for a load of rLoad ohms.
float AmplitudeAtLoad(float outputRange, double rLoad);

// The texts of the synthesis module; "Not defined" where a query fails.
void ReadModuleTexts(IKPX* kpx, GeneratorDeviceInfo& info);

// What reading the board found.
struct DeviceReading {
  bool frequencyListEmpty = false;  // the program ends (text 201)
  bool baseListEmpty = false;       // reported (text 226); the program runs on
};
// Steps 4 to 6 and 8 of reading a board (the texts, numbers, lists and
// capabilities; the texts and numbers start from their fallbacks, and each
// query that fails keeps the fallback). The quality
// settings holding 3 become 0 on a board without synthesizer.
DeviceReading ReadDevice(IQorDevice* device, GeneratorSettings& settings, GeneratorDeviceInfo& info);

// Binds the device to the board of "BaseAddress" (board 0, and the setting
// rewritten, when it is out of range). 1 when it connected; 0 without a
// device or a board, or when Connect failed (connected and ready stay false;
// `connectResult` has the code).
int ConnectDevice(IQorDevice* device, GeneratorSettings& settings, GeneratorDeviceInfo& info,
                  std::uint32_t* connectResult = nullptr);

}  // namespace generator
