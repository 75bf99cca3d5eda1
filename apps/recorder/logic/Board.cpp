/*
 * Keeps the recorder's picture of one acquisition board and controls its start and stop. Attach
 * takes the device from a driver record and queries it for limits, lists and capabilities, from
 * which it derives the sample size, code range and digital line mask. The board only borrows the
 * device pointer, so the driver record must outlive an attached board, whose destructor still
 * calls the device. StartDevice needs the initialised mark, and every stop of an attached device
 * clears it, so the board has to be initialised again before the next start.
 */
#include "apps/recorder/logic/Board.h"

#include "platform/win32/WinString.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace strommel {

// A null device counts as absent. An answer that the query is not defined counts as present, so
// that a driver without this query is not taken for an unplugged board.
bool BoardPresent(IQorDevice* device) {
  if (device == nullptr) return false;
  const std::uint32_t answer = device->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr);
  return answer == 0 || answer == QOR_API_FUNCTION_GETCODENOTDEFINED;
}

// The device belongs to the loaded driver library, so it is stopped and its pointer dropped before
// Unload; afterwards a call through it would run into unloaded code.
T_Driver::~T_Driver() {
  if (device != nullptr) device->Stop();
  device = nullptr;
  if (loader) loader->Unload();
}

T_Board::T_Board() = default;

T_Board::~T_Board() {
  if (attached && device != nullptr) StopDevice();
  device = nullptr;
  attached = false;
}

// 14 or 16 bits give 2 bytes, 24 bits give 4. A count of 0 or above 32 also falls back to 2.
std::int32_t T_Board::SampleSizeOfBits(std::uint32_t bits) { return bits > 16 && bits <= 32 ? 4 : 2; }

// The device answers through its return code: 0 means the capability is there, and any other code
// is taken as absent.
bool T_Board::Capable(std::uint32_t capability) const {
  if (device == nullptr) return false;
  QorU32 code(capability);
  return device->Get(QOR_GET_DEVICE_IS_CAPABLE, &code) == 0;
}

bool T_Board::Attach(T_Driver* driverRecord) {
  if (driverRecord != nullptr) {
    // The old device is stopped while its pointer is still held. Only then are the marks and
    // digital fields reset for the new one.
    if (attached) {
      if (device != nullptr) StopDevice();
      device = nullptr;
      attached = false;
    }
    digitalInAnalog = false;
    digitalLineMask = 0;
    hasHardwareAverage = false;
    needsSetup = true;
    driver = driverRecord;
    // The board is left detached here, though `driver` already points to the new record.
    if (driverRecord->device == nullptr) return false;
    device = driverRecord->device;
    attached = true;
  } else if (!attached || device == nullptr) {
    return false;
  }

  device->Get(QOR_GET_DEVICE_BASE_LIST, &baseList);
  QorU32 channels;
  device->Get(QOR_GET_DEVICE_CHANNEL_COUNT, &channels);
  channelCount = static_cast<std::int32_t>(channels.data);

  isUsb = Capable(QOR_CAPS_DEVICE_USB1_1) || Capable(QOR_CAPS_DEVICE_USB2_0) || Capable(QOR_CAPS_DEVICE_USB3_0);
  synchroChannels = Capable(QOR_CAPS_DEVICE_SYNCHRO_CHANNELS);

  frequencyList.Clear();
  device->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &frequencyList);
  // The first entry is taken as the highest rate and the last as the lowest, which relies on a
  // list in descending order. With an empty list the two limits are asked for one by one.
  if (frequencyList.Length() > 0) {
    maxFrequency = static_cast<float>(frequencyList[0]);
    minFrequency = static_cast<float>(frequencyList[frequencyList.Length() - 1]);
  } else {
    QorDouble highest, lowest;
    device->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &highest);
    device->Get(QOR_GET_DEVICE_MIN_FREQUENCY, &lowest);
    maxFrequency = static_cast<float>(highest.data);
    minFrequency = static_cast<float>(lowest.data);
  }

  QorU32 bits;
  device->Get(QOR_GET_DEVICE_DATA_BITS, &bits);
  sampleSize = SampleSizeOfBits(bits.data);
  // The limits follow the sample word, not the converter's bits: 2 bytes give 1 << 15 less 1, so
  // 32767, and 4 bytes give 2147483647. The shift is done unsigned because bit 31 does not fit a
  // signed 32-bit value. minCode mirrors maxCode, which leaves out -32768.
  maxCode = static_cast<std::int32_t>((std::uint32_t{1} << (8 * sampleSize - 1)) - 1);
  minCode = -maxCode;

  QorDouble range;
  device->Get(QOR_GET_DEVICE_INPUT_RANGE, &range);
  inputRange = static_cast<float>(range.data);

  // A board that reports no gains gets a list with the single gain 1. Storage is allocated only if
  // the list has none.
  if (device->Get(QOR_GET_DEVICE_GAIN_LIST, &gainList) != 0) {
    gainList.Clear();
    if (gainList.Capacity() == 0) gainList.Allocate(32);
    gainList.PushBack(1);
  }

  QorU32 largest;
  device->Get(QOR_GET_DEVICE_MAX_BUFFER_SIZE, &largest);
  maxBufferSize = largest.data == 0 ? 0x800000u : largest.data;

  hasDifferential = Capable(QOR_CAPS_DEVICE_DIFFERENTIAL_INPUT_MODE);
  hasExternalStart = Capable(QOR_CAPS_DEVICE_EXTERNAL_START);
  hasFrameFrequency = Capable(QOR_CAPS_DEVICE_FRAME_FREQUENCY_MODE);
  hasExternalFrequency = Capable(QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY);

  QorU32 average(0);
  // Only the return code counts; the value written to `average` is not used.
  hasHardwareAverage = device->Get(QOR_GET_DEVICE_HARDWARE_AVERAGE, &average) == 0;

  // Digital lines travel in the bits below the converter's code.
  digitalInAnalog = Capable(QOR_CAPS_DEVICE_DIGITAL_PORT_DATA_WITH_ANALOG_DATA);
  // The bits the converter leaves free in the word carry the lines: 14 bits in a 16-bit word leave
  // 2 and the mask 0x3, 24 bits in a 32-bit word leave 8 and 0xFF. A 16-bit converter leaves none,
  // so the mask is 0 and digitalInAnalog is withdrawn below.
  const std::uint32_t wordBits = 8u * static_cast<std::uint32_t>(sampleSize);
  const std::uint32_t lineBits = bits.data < wordBits ? wordBits - bits.data : 0;
  digitalLineMask = digitalInAnalog && lineBits > 0 ? (std::uint32_t{1} << lineBits) - 1 : 0;
  if (digitalLineMask == 0) digitalInAnalog = false;
  return attached;
}

// Targets and codes are paired by index, so a new text must be added at the same place in both
// arrays. A text the device does not supply stays empty and the result is still true. If a
// conversion throws, all texts are cleared, so that no half-read set remains.
bool T_Board::ReadInfoTexts() {
  std::string* const targets[] = {&fullName,        &libraryVersion,  &libraryFile,    &libraryPath,
                                  &coreLibraryVersion, &coreLibraryFile, &coreLibraryPath};
  const std::uint32_t codes[] = {QOR_GET_DEVICE_NAME_UTF16,
                                 QOR_GET_LIBRARY_VERSION_TEXT_UTF16,
                                 QOR_GET_LIBRARY_FILE_NAME_UTF16,
                                 QOR_GET_LIBRARY_PATH_UTF16,
                                 QOR_GET_CORE_LIBRARY_VERSION_TEXT_UTF16,
                                 QOR_GET_CORE_LIBRARY_FILE_NAME_UTF16,
                                 QOR_GET_CORE_LIBRARY_PATH_UTF16};
  for (std::string* t : targets) t->clear();
  if (device == nullptr) return false;
  try {
    for (std::size_t i = 0; i < std::size(codes); ++i) {
      QorU16P text;
      if (device->Get(codes[i], &text) == 0 && text.data != nullptr) *targets[i] = win32::Utf16ToUtf8(text.data);
    }
  } catch (...) {
    for (std::string* t : targets) t->clear();
    return false;
  }
  return true;
}

bool T_Board::StartDevice() {
  if (running || !attached || !initialised || device == nullptr) return false;
  // The running mark is set only after the device has accepted the start, so a refused start
  // leaves the state as it was.
  if (device->Start() != 0) return false;
  running = true;
  return true;
}

void T_Board::StopDevice() {
  // Cleared ahead of Stop, so a thread whose buffer wait is ended by Stop already finds the board
  // marked as not running.
  running = false;
  if (attached && device != nullptr) {
    device->Stop();
    initialised = false;
  }
}

}  // namespace strommel
