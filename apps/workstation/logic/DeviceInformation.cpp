/*
 * Asks a device, through numbered Get queries, what it can do, and keeps the answers in one record
 * for the rest of the program. A result of 0 means the query was answered; most failures fall back
 * to a default, so a device that answers little still gives a usable record. Fill runs the queries
 * in a fixed order because later ones build on earlier answers, such as the double and quadro
 * sizes on the plain size list. It sets isValid only at its end. GetCapsText stands apart and
 * looks up the text of a capability code in the shared table.
 */
#include "apps/workstation/logic/DeviceInformation.h"

#include <algorithm>

#include "platform/win32/WinString.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

namespace {

// Table entries asked for and searched: all but the closing QOR_CAPS_MAX.
std::size_t AskedCapsCount() { return QorCapsTableSize - 1; }

// Fills a list from a list query: the buffer is cleared first and keeps its
// capacity; the driver writes the elements and the length.
template <class Buffer>
std::uint32_t AskList(IQorDevice* device, std::uint32_t code, Buffer& list) {
  list.Clear();
  const std::uint32_t rc = device->Get(code, &list);
  // The length comes from the driver, while later loops index up to it, so it is cut to what the
  // buffer holds.
  if (list.length > list.capacity) list.length = list.capacity;
  return rc;
}

// A text answered by address, copied at once (the driver owns it).
std::u16string AskWideText(IQorDevice* device, std::uint32_t code, QorU16P& text, bool& asked) {
  // The same text record serves several questions in a row; nulling it keeps an earlier answer's
  // address from being taken for this one.
  text.data = nullptr;
  asked = device->Get(code, &text) == 0;
  return asked ? win32::WideString(reinterpret_cast<LPCWSTR>(text.data)) : std::u16string();
}

}  // namespace

DeviceInformation::DeviceInformation() = default;

// A result of 0 means yes, and any other result counts as no. The query record is a member
// rewritten by each call, so two threads must not ask through one object at once.
bool DeviceInformation::Capable(IQorDevice* device, std::uint32_t code) {
  capsQuery_.data = code;
  return device->Get(QOR_GET_DEVICE_IS_CAPABLE, &capsQuery_) == 0;
}

// A null device or a failing base list returns early with isValid at 0. In the second case the
// fields filled further down still hold what they had before the call, so check isValid before
// using the record.
std::uint32_t DeviceInformation::Fill(IQorDevice* device) {
  isValid = 0;
  if (device == nullptr) return QOR_API_PARAMETER_ZEROADDRESS;

  capabilities.Allocate(128);
  capabilities.Clear();
  for (std::size_t i = 0; i < AskedCapsCount(); ++i) {
    if (Capable(device, QorCapsTable[i].code)) capabilities.PushBack(QorCapsTable[i].code);
  }

  hasInitMemory = Capable(device, QOR_CAPS_SOFT_INIT_MEMORY) ? 1 : 0;
  // Needs both the timer on the board and a driver able to set it up.
  hasTimer = (Capable(device, QOR_CAPS_DEVICE_TIMER_8254) && Capable(device, QOR_CAPS_SOFT_INIT_TIMER)) ? 1 : 0;
  const struct {
    std::uint8_t DeviceInformation::*flag;
    std::uint32_t code;
  } single[] = {
      {&DeviceInformation::hasSynchroInternal, QOR_CAPS_DEVICE_SYNCHRO_INTERNAL},
      {&DeviceInformation::hasSynchroExternal, QOR_CAPS_DEVICE_SYNCHRO_EXTERNAL},
      {&DeviceInformation::hasExternalFrequency, QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY},
      {&DeviceInformation::hasExternalStart, QOR_CAPS_DEVICE_EXTERNAL_START},
      {&DeviceInformation::hasPrehistory, QOR_CAPS_DEVICE_PREHISTORY},
      {&DeviceInformation::hasFrameFrequency, QOR_CAPS_DEVICE_FRAME_FREQUENCY_MODE},
      {&DeviceInformation::hasPacketMode, QOR_CAPS_DEVICE_PACKET_MODE},
      {&DeviceInformation::hasInputCouplingAcDc, QOR_CAPS_DEVICE_INPUT_COUPLING_AC_DC},
      {&DeviceInformation::hasExtSyncCouplingAcDc, QOR_CAPS_DEVICE_EXT_SYNC_COUPLING_AC_DC},
      {&DeviceInformation::hasInputResist50Ohm, QOR_CAPS_DEVICE_INPUT_RESIST_50_OHM},
      {&DeviceInformation::hasExtSyncResist50Ohm, QOR_CAPS_DEVICE_EXT_SYNC_INPUT_RESIST_50_OHM},
      {&DeviceInformation::hasInputResist1MOhm, QOR_CAPS_DEVICE_INPUT_RESIST_1_MOHM},
      {&DeviceInformation::hasExtSyncResist1MOhm, QOR_CAPS_DEVICE_EXT_SYNC_INPUT_RESIST_1_MOHM},
      {&DeviceInformation::hasInputLevelAdjustment, QOR_CAPS_DEVICE_INPUT_LEVEL_ADJUSTMENT},
      {&DeviceInformation::hasFrequencySwitchPrehistory, QOR_CAPS_DEVICE_FREQUENCY_SWITCH_PREHISTORY},
      {&DeviceInformation::hasExtSyncFilterLow, QOR_CAPS_DEVICE_EXT_SYNC_FILTER_LOW},
      {&DeviceInformation::hasExtSyncFilterHigh, QOR_CAPS_DEVICE_EXT_SYNC_FILTER_HIGH},
      {&DeviceInformation::hasExtSyncGainList, QOR_CAPS_DEVICE_EXT_SYNC_GAIN_LIST},
      {&DeviceInformation::hasHysteresis, QOR_CAPS_DEVICE_HYSTERESIS},
      {&DeviceInformation::hasStartDelay, QOR_CAPS_DEVICE_START_DELAY},
      {&DeviceInformation::hasSynchroChannels, QOR_CAPS_DEVICE_SYNCHRO_CHANNELS},
  };
  // Each flag in the table is written as 0 or 1, so a second Fill leaves none of them from the
  // previous device. A new plain flag needs only a row above.
  for (const auto& s : single) this->*s.flag = Capable(device, s.code) ? 1 : 0;

  isUsb = 0;
  const struct {
    std::uint32_t code;
    const char16_t* name;
    bool usb;
  } kinds[] = {{QOR_CAPS_DEVICE_PCI, u"PCI", false},         {QOR_CAPS_DEVICE_PCI_EXPRESS, u"PCI-E", false},
               {QOR_CAPS_DEVICE_USB1_1, u"USB 1.1", true},   {QOR_CAPS_DEVICE_USB2_0, u"USB 2.0", true},
               {QOR_CAPS_DEVICE_USB3_0, u"USB 3.0", true},   {QOR_CAPS_DEVICE_ETHERNET, u"ETH", false}};
  interfaceName = u"Unknown";
  // The first kind the device confirms wins, so the order matters: one that confirms both USB 1.1
  // and USB 2.0 is named "USB 1.1".
  for (const auto& k : kinds) {
    if (Capable(device, k.code)) {
      interfaceName = k.name;
      if (k.usb) isUsb = 1;
      break;
    }
  }

  // The only query whose failure ends Fill; its code goes back to the caller.
  if (const std::uint32_t rc = AskList(device, QOR_GET_DEVICE_BASE_LIST, baseList); rc != 0) return rc;

  deviceName = u"Unknown device";
  QorS8P name;
  if (device->Get(QOR_GET_DEVICE_NAME, &name) == 0 && name.data != nullptr) {
    deviceName = win32::Utf8ToUtf16(name.data);
  }

  FillLibraryInfo(device);

  // Every per-channel array holds kMaxChannels, and samples are shifted by
  // 16 - bits: out-of-range answers are clamped.
  QorU32 value;
  dataBits = 8;
  // An answer of 0 becomes 1, and no answer leaves 8.
  if (device->Get(QOR_GET_DEVICE_DATA_BITS, &value) == 0) dataBits = std::clamp(value.data, 1u, kMaxDataBits);

  maxFrequency = 1000.0;
  minFrequency = 100.0;
  frequencyList.Clear();
  if (!Capable(device, QOR_CAPS_DEVICE_FREQUENCY_LIST)) {
    QorDouble rate;
    if (device->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &rate) == 0) maxFrequency = rate.data;
    if (device->Get(QOR_GET_DEVICE_MIN_FREQUENCY, &rate) == 0) minFrequency = rate.data;
  } else {
    AskList(device, QOR_GET_DEVICE_FREQUENCY_LIST, frequencyList);
    // The list is taken to run from the highest rate to the lowest: its first entry becomes the
    // maximum and its last the minimum, with no sorting. An empty list keeps the defaults of 1000
    // and 100.
    if (frequencyList.length > 0) {
      maxFrequency = frequencyList[0];
      minFrequency = frequencyList[frequencyList.length - 1];
    }
  }

  sizeList.Clear();
  if (!Capable(device, QOR_CAPS_DEVICE_SIZE_LIST)) {
    QorU32 maxSize, minSize;
    device->Get(QOR_GET_DEVICE_MAX_BUFFER_SIZE, &maxSize);
    device->Get(QOR_GET_DEVICE_MIN_BUFFER_SIZE, &minSize);
    // Without a size list, the powers of two between the two limits are offered, limits included:
    // a minimum of 200 and a maximum of 1000 give 256 and 512. The count stops at 31, the highest
    // shift a 32-bit value allows.
    for (std::uint32_t j = 0; j < 32; ++j) {
      const std::uint32_t size = 1u << j;
      if (minSize.data <= size && size <= maxSize.data) sizeList.PushBack(size);
    }
  } else {
    AskList(device, QOR_GET_DEVICE_SIZE_LIST, sizeList);
  }

  hasGainsPerChannel = Capable(device, QOR_CAPS_DEVICE_GAINS_PER_CHANNEL) ? 1 : 0;

  // A refused query may have left entries behind, so the list is cleared and gets the single gain
  // 1, which leaves callers something to select. The external trigger's list below is left empty
  // instead.
  if (AskList(device, QOR_GET_DEVICE_GAIN_LIST, gainList) != 0) {
    gainList.Clear();
    gainList.PushBack(1);
  }
  if (AskList(device, QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST, extSyncGainList) != 0) extSyncGainList.Clear();

  QorDouble range;
  inputRange = 10.0;
  if (device->Get(QOR_GET_DEVICE_INPUT_RANGE, &range) == 0) inputRange = range.data;
  extSyncRange = 10.0;
  // `range` still holds the input range here, so it is used only when this query succeeds;
  // otherwise 10.0 stays.
  if (device->Get(QOR_GET_DEVICE_EXT_SYNC_RANGE, &range) == 0) extSyncRange = range.data;
  channelCount = 1;
  if (device->Get(QOR_GET_DEVICE_CHANNEL_COUNT, &value) == 0) channelCount = std::clamp(value.data, 1u, kMaxChannels);
  syncChannelCount = 2;
  if (device->Get(QOR_GET_DEVICE_SYNC_CHANNEL_COUNT, &value) == 0) syncChannelCount = value.data;

  hasSlaveMasterSwitch = Capable(device, QOR_CAPS_DEVICE_SLAVE_MASTER_SWITCH) ? 1 : 0;
  hasFreeChannelSelect = Capable(device, QOR_CAPS_DEVICE_FREE_CHANNEL_SELECT_IN_EXT_MODE) ? 1 : 0;
  hasDifferentialInput = Capable(device, QOR_CAPS_DEVICE_DIFFERENTIAL_INPUT_MODE) ? 1 : 0;

  // The double and quadro size lists: the driver's own, else the plain sizes
  // multiplied.
  const auto derived = [&](std::uint32_t code, QorBufferTypeU32& list, std::uint32_t factor) {
    // The driver's own list is used unchanged, even when empty. Otherwise sizes of 256 and 512
    // become 512 and 1024 for factor 2, or 1024 and 2048 for factor 4, which is why sizeList must
    // be complete before this runs.
    if (AskList(device, code, list) == 0) return;
    list.Clear();
    for (std::uint32_t i = 0; i < sizeList.length; ++i) list.PushBack(sizeList[i] * factor);
  };
  hasDoubleFrequency = Capable(device, QOR_CAPS_DEVICE_DOUBLE_FREQUENCY_MODE) ? 1 : 0;
  // The list is filled only for a device with this mode, so hasDoubleFrequency has to be checked
  // before reading it; the quadro list follows the same rule.
  if (hasDoubleFrequency) derived(QOR_GET_DEVICE_SIZE_LIST_DOUBLE, sizeListDouble, 2);
  hasQuadroFrequency = Capable(device, QOR_CAPS_DEVICE_QUADRO_FREQUENCY_MODE) ? 1 : 0;
  if (hasQuadroFrequency) derived(QOR_GET_DEVICE_SIZE_LIST_QUADRO, sizeListQuadro, 4);

  hasFlashInfo = Capable(device, QOR_CAPS_DEVICE_FLASH_INFO_ONBOARD) ? 1 : 0;

  hasDigitalPort = (Capable(device, QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE) &&
                    Capable(device, QOR_CAPS_DEVICE_HAS_DIGITAL_PORT))
                       ? 1
                       : 0;
  // The capability alone is not enough: without the port's description the port counts as absent.
  if (hasDigitalPort && device->Get(QOR_GET_DEVICE_PORT_INFO, &portInfo) != 0) hasDigitalPort = 0;

  hasDac = (Capable(device, QOR_CAPS_DEVICE_HAS_DAC_INSTALLED) && Capable(device, QOR_CAPS_SOFT_INIT_DAC)) ? 1 : 0;
  if (hasDac) {
    dacOutputRange = 1.0;
    QorDouble out;
    if (device->Get(QOR_GET_DEVICE_OUTPUT_RANGE, &out) == 0) {
      dacOutputRange = out.data;
    } else {
      // A converter whose output range is unknown is treated as not there, so hasDac at 1 means
      // dacOutputRange came from the driver.
      hasDac = 0;
    }
  }

  isValid = 1;
  return 0;
}

// All texts are emptied first, so one the driver does not answer stays empty instead of showing
// the previous device's. The result is 0 in every case, as these details are optional, and Fill
// does not look at it.
std::uint32_t DeviceInformation::FillLibraryInfo(IQorDevice* device) {
  coreLibraryFileName.clear();
  libraryVersion.clear();
  coreLibraryVersion.clear();
  libraryFileName.clear();
  libraryPath.clear();
  coreLibraryPath.clear();
  serialNumber = 0;
  if (device == nullptr) return 0;

  QorU16P text;
  bool asked = false;
  try {
    const struct {
      std::uint32_t code;
      std::u16string DeviceInformation::*field;
    } texts[] = {{QOR_GET_LIBRARY_VERSION_TEXT_UTF16, &DeviceInformation::libraryVersion},
                 {QOR_GET_CORE_LIBRARY_VERSION_TEXT_UTF16, &DeviceInformation::coreLibraryVersion},
                 {QOR_GET_CORE_LIBRARY_FILE_NAME_UTF16, &DeviceInformation::coreLibraryFileName},
                 {QOR_GET_LIBRARY_FILE_NAME_UTF16, &DeviceInformation::libraryFileName},
                 {QOR_GET_LIBRARY_PATH_UTF16, &DeviceInformation::libraryPath},
                 {QOR_GET_CORE_LIBRARY_PATH_UTF16, &DeviceInformation::coreLibraryPath}};
    for (const auto& t : texts) {
      std::u16string answer = AskWideText(device, t.code, text, asked);
      if (asked) this->*t.field = std::move(answer);
    }
  } catch (...) {
    coreLibraryFileName.clear();
    libraryVersion.clear();
    coreLibraryVersion.clear();
    libraryFileName.clear();
  }
  QorU32 serial;
  if (device->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial) == 0) serialNumber = serial.data;
  return 0;
}

// The table's closing entry is not searched, so its code gets the same "wrong code" text as an
// unknown one. Language 1 picks Russian and any other value English.
std::u16string GetCapsText(std::uint32_t code, int language) {
  for (std::size_t i = 0; i < AskedCapsCount(); ++i) {
    if (QorCapsTable[i].code == code) return language == 1 ? QorCapsTable[i].ru : QorCapsTable[i].en;
  }
  return language == 1 ? u"Задан неверный CAPS-код!" : u"Wrong CAPS-code specified!";
}

}  // namespace vandrel
