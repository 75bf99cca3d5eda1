/*
 * Reads a board's names, numbers, lists and capabilities through driver queries into a
 * GeneratorDeviceInfo, then connects the device to one board. A query counts as answered only when
 * it returns 0. ReadDevice has to run before ConnectDevice, because it fills the baseList that
 * ConnectDevice indexes with BaseAddress. Both share the caller's settings and may rewrite them:
 * the first the quality choices, the second the board index.
 */
#include "apps/generator/logic/GeneratorDevice.h"

#include <cmath>

#include "apps/generator/logic/GeneratorConfig.h"
#include "sdk/IKPX.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorStructures.h"

namespace generator {
namespace {

// A narrow text query: the answer copied at once; a failed query, or one
// that answers without a text, keeps `out`.
template <class Source>
void ReadText(Source* source, std::uint32_t code, std::string& out) {
  QorS8P text;
  if (source->Get(code, &text) == 0 && text.data != nullptr) out = text.data;
}

// The capability goes in through the argument and the answer is the return value: 0 means yes, and
// whatever the query leaves in `code` is not looked at.
bool Capable(IQorDevice* device, std::uint32_t capability) {
  QorU32 code(capability);
  return device->Get(QOR_GET_DEVICE_IS_CAPABLE, &code) == 0;
}

}  // namespace

// The match is exact and case-sensitive; a name that differs in any character is kBoardOther.
BoardKind BoardKindOf(const std::string& name) {
  if (name == "VLTR3ISA") return kBoardIsa;
  if (name == "KVON7PCI") return kBoardPci;
  if (name == "KVON8USB") return kBoardUsb;
  return kBoardOther;
}

double GeneratorDeviceInfo::Factor(int i) const {
  // The sign is tested before the cast, since -1 as an unsigned number would be huge.
  return i >= 0 && static_cast<std::uint32_t>(i) < attenuationList.Length() ? attenuationList[i] : 1.0;
}

float AmplitudeAtLoad(float outputRange, double rLoad) {
  // A voltage divider with 50 in series with the load: a range of 1000 gives 500 at a load of 50
  // and 0 at a load of 0. The load must not be -50, which would make the divisor 0.
  return static_cast<float>(outputRange - outputRange / (rLoad + 50) * 50);
}

void ReadModuleTexts(IKPX* kpx, GeneratorDeviceInfo& info) {
  info.moduleFile = kNotDefined;
  info.moduleVersion = kNotDefined;
  if (kpx == nullptr) return;
  ReadText(kpx, QOR_GET_LIBRARY_FILE_NAME, info.moduleFile);
  ReadText(kpx, QOR_GET_LIBRARY_VERSION_TEXT, info.moduleVersion);
}

DeviceReading ReadDevice(IQorDevice* device, GeneratorSettings& settings, GeneratorDeviceInfo& info) {
  DeviceReading reading;
  info.connected = false;
  if (device == nullptr) return reading;
  // A board read again starts from the fallbacks: a query that fails shows
  // no value of the board read before.
  const GeneratorDeviceInfo fallback;
  info.coreLibraryFile = info.coreLibraryVersion = info.driverFile = info.driverVersion = kNotDefined;
  info.serialNumber = fallback.serialNumber;
  info.dacBits = fallback.dacBits;
  info.minFrequency = fallback.minFrequency;
  info.maxFrequency = fallback.maxFrequency;
  info.memorySize = fallback.memorySize;
  info.outputRange = fallback.outputRange;
  // Emptied before the early return further down, so that a board without a frequency list leaves
  // no base of the earlier board for ConnectDevice to use.
  info.baseList.Clear();
  ReadText(device, QOR_GET_CORE_LIBRARY_FILE_NAME, info.coreLibraryFile);
  ReadText(device, QOR_GET_CORE_LIBRARY_VERSION_TEXT, info.coreLibraryVersion);
  ReadText(device, QOR_GET_LIBRARY_FILE_NAME, info.driverFile);
  ReadText(device, QOR_GET_LIBRARY_VERSION_TEXT, info.driverVersion);
  QorU32 u;
  if (device->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &u) == 0) info.serialNumber = u.data;
  if (device->Get(QOR_GET_DEVICE_DATA_BITS, &u) == 0) info.dacBits = u.data;
  QorDouble f;
  if (device->Get(QOR_GET_DEVICE_MIN_FREQUENCY, &f) == 0) info.minFrequency = static_cast<float>(f.data);
  if (device->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &f) == 0) info.maxFrequency = static_cast<float>(f.data);
  if (device->Get(QOR_GET_DEVICE_MEMORY_SIZE, &u) == 0) info.memorySize = static_cast<std::int32_t>(u.data);
  if (device->Get(QOR_GET_DEVICE_OUTPUT_RANGE, &f) == 0) info.outputRange = static_cast<float>(f.data);
  // Has to follow the output range query, whose answer or fallback it uses.
  info.amplitudeAtLoad = AmplitudeAtLoad(info.outputRange, settings.RLoad);
  info.attenuationList.Allocate(8);
  // Halving factors 1, 0.5, 0.25 down to 1/128. ChooseAttenuator and ChooseFileAttenuator stop at
  // the first entry that is too small, so the list must stay in falling order.
  for (int i = 0; i < 8; ++i) info.attenuationList[i] = 1.0 / std::ldexp(1.0, i);
  info.attenuationList.SetLength(8);
  info.frequencyList.Clear();
  device->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &info.frequencyList);
  info.hasSynthesizer = Capable(device, QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER);
  if (!info.hasSynthesizer) {
    // Pointers let the loop change the caller's settings in place; values other than 3 stay.
    for (int* q : {&settings.SinQuality, &settings.ImpulseQuality, &settings.MeandrQuality, &settings.TriangleQuality,
                   &settings.SawQuality}) {
      if (*q == 3) *q = 0;
    }
  }
  // Without clocks the reading ends here, before the base list and the USB capabilities are
  // queried.
  if (info.frequencyList.Length() == 0) {
    reading.frequencyListEmpty = true;
    return reading;
  }
  info.baseList.Clear();
  device->Get(QOR_GET_DEVICE_BASE_LIST, &info.baseList);
  reading.baseListEmpty = info.baseList.Length() == 0;
  // The queries run from left to right and stop at the first yes.
  info.isUsb = Capable(device, QOR_CAPS_DEVICE_USB1_1) || Capable(device, QOR_CAPS_DEVICE_USB2_0) ||
               Capable(device, QOR_CAPS_DEVICE_USB3_0);
  return reading;
}

int ConnectDevice(IQorDevice* device, GeneratorSettings& settings, GeneratorDeviceInfo& info,
                  std::uint32_t* connectResult) {
  // Reset before the checks, so a return without a board leaves the info not ready and with a
  // count of 0. That return does not write `connectResult`.
  info.ready = false;
  info.boardCount = 0;
  if (device == nullptr || info.baseList.Length() == 0) return 0;
  info.boardCount = static_cast<std::int32_t>(info.baseList.Length());
  // The corrected index goes back into the settings: with 2 boards a BaseAddress of 2 becomes 0.
  if (settings.BaseAddress < 0 || settings.BaseAddress >= info.boardCount) settings.BaseAddress = 0;
  info.selectedBase = info.baseList[static_cast<std::uint32_t>(settings.BaseAddress)];
  QorDeviceKey key(info.selectedBase);
  const std::uint32_t result = device->Connect(&key, 0);
  if (connectResult != nullptr) *connectResult = result;
  info.connected = result == 0;
  info.ready = result == 0;
  return result == 0 ? 1 : 0;
}

}  // namespace generator
