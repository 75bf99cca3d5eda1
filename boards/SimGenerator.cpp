/*
 * Simulates signal generator boards: a fixed table of models, the choice of a DAC frequency each
 * can play, and the device object that answers the driver calls. Connect, Init, GetData, Start,
 * Stop and Get each load the control settings once, test their arguments and the board's state,
 * and leave through Finish, which logs the call. A client has to Connect and then load a block
 * with GetData before Start succeeds; connecting again drops the block. One mutex guards the
 * state, and a counter raised by Stop and Shutdown breaks off a transfer that is waiting in
 * GetData.
 */
#include "boards/SimGenerator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "boards/SimCallLog.h"
#include "boards/SimClocks.h"
#include "boards/SimDevice.h"
#include "platform/win32/QorVersion.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace simboard {
namespace {

// Halves 100 MHz seven times, highest first: 1e8, 5e7, 2.5e7 and so on down to 1e8 / 128 = 781250
// Hz.
std::vector<double> EightClocks() {
  std::vector<double> clocks;
  for (int i = 0; i < 8; ++i) clocks.push_back(1e8 / std::ldexp(1.0, i));
  return clocks;
}

}  // namespace

// Built at the first call and constant from then on. Devices keep references to its entries, so
// the vector must never grow or be rebuilt. Fields a model leaves out take the defaults of
// GeneratorProfile, such as 14 bits.
const std::vector<GeneratorProfile>& GeneratorProfiles() {
  static const std::vector<GeneratorProfile> profiles = {
      // A PCI generator without synthesizer, two boards in the machine.
      {.registryName = "KVON7PCI",
       .fullName = "KVON-7 PCI arbitrary signal generator",
       .bus = GeneratorBus::Pci,
       .baseList = {0, 1},
       .serialBase = 70001,
       .clocks = EightClocks(),
       .memory = 262144},
      // A USB 2.0 generator with a frequency synthesizer; it can be unplugged
      // and lose its power supply.
      {.registryName = "KVON8USB",
       .fullName = "KVON-8 USB arbitrary signal generator",
       .bus = GeneratorBus::Usb,
       .baseList = {0},
       .serialBase = 80001,
       .synthesizer = true,
       .clocks = EightClocks(),
       .memory = 131072},
      // An ISA DAC board at one of two base addresses.
      {.registryName = "VLTR3ISA",
       .fullName = "VLTR-3 ISA DAC board",
       .bus = GeneratorBus::Isa,
       .baseList = {768, 416},
       .serialBase = 30001,
       .clocks = EightClocks(),
       .memory = 65536},
  };
  return profiles;
}

// The match is exact, case included. The pointer leads into the static table, so the caller does
// not own it; an unknown name gives null.
const GeneratorProfile* FindGeneratorProfile(std::string_view name) {
  for (const GeneratorProfile& p : GeneratorProfiles()) {
    if (name == p.registryName) return &p;
  }
  return nullptr;
}

// An ISA board gets no bus capability, as only PCI and USB are tested. The control file can take
// the synthesizer away from a model but cannot give it to one without.
std::set<std::uint32_t> GeneratorCapabilities(const GeneratorProfile& p, const ControlSettings& control) {
  std::set<std::uint32_t> caps{QOR_CAPS_DEVICE_FREQUENCY_LIST};
  if (p.bus == GeneratorBus::Pci) caps.insert(QOR_CAPS_DEVICE_PCI);
  if (p.bus == GeneratorBus::Usb) caps.insert(QOR_CAPS_DEVICE_USB2_0);
  if (p.synthesizer && !control.noSynthesizer) caps.insert(QOR_CAPS_DEVICE_FREQUENCY_SYNTHESIZER);
  return caps;
}

double PlayableFrequency(const GeneratorProfile& p, double maxFrequency, bool synthesizer, double requested) {
  std::vector<double> candidates = DividedClocks(p.clocks.data(), p.clocks.size(), p.minFrequency, maxFrequency);
  if (synthesizer) {
    // The grid is filtered here to the limits the divided clocks were given, so a maximum changed
    // by the control file holds for the synthesizer too.
    for (double f : SynthesizerGrid(p.clocks.size())) {
      if (f >= p.minFrequency && f <= maxFrequency) candidates.push_back(f);
    }
  }
  return Nearest(candidates, requested);
}

// Acquisition models are searched first, so a name found in both tables would make an acquisition
// board. Null for an unknown model becomes the factory's "cannot create" answer.
std::unique_ptr<SimBoardDevice> CreateSimDevice(const char* model, int ordinal, const ModuleTexts& module) {
  if (const BoardProfile* p = FindProfile(model)) return std::make_unique<SimDevice>(*p, ordinal, module);
  if (const GeneratorProfile* g = FindGeneratorProfile(model)) {
    return std::make_unique<SimGeneratorDevice>(*g, ordinal, module);
  }
  return nullptr;
}

// The profile is kept by reference and must outlive the device; CreateSimDevice passes an entry of
// the static table.
SimGeneratorDevice::SimGeneratorDevice(const GeneratorProfile& profile, int ordinal, const ModuleTexts& module)
    : profile_(profile),
      ordinal_(ordinal),
      texts_(profile.fullName, profile.registryName, module.path, module.fileName, module.version) {}

// After FreeAllInstances this is the second Shutdown of the device, which merely raises the
// counter and notifies again.
SimGeneratorDevice::~SimGeneratorDevice() { Shutdown(); }

void SimGeneratorDevice::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    // Counts like a Stop, so the condition GetData waits on becomes true. The change is made under
    // the mutex, so a waiter cannot miss it between testing the condition and going to sleep.
    ++stops_;
  }
  stopped_.notify_all();
}

ControlSettings SimGeneratorDevice::Control() const { return LoadControl(profile_.registryName); }

// Passes the result through unchanged, so callers can return it directly. Start calls it with
// mutex_ held, so it must not lock that mutex itself. A log line begins with model and ordinal, as
// in "KVON7PCI#0 Stop() -> ", and an empty log path turns logging off.
std::uint32_t SimGeneratorDevice::Finish(const ControlSettings& control, const std::string& call,
                                         std::uint32_t result) const {
  if (!control.callLog.empty()) {
    AppendLogLine(control.callLog, std::string(profile_.registryName) + "#" + std::to_string(ordinal_) + " " + call +
                                       " -> " + Hex(result));
  }
  return result;
}

// Locks mutex_ itself, so callers must not hold it. A device that was never connected gets that
// error even when its board is also unplugged.
std::uint32_t SimGeneratorDevice::Ready(const ControlSettings& control) const {
  {
    std::lock_guard lock(mutex_);
    if (!connected_) return kDeviceNotInitialised;
  }
  if (profile_.bus == GeneratorBus::Usb && !control.present) return kDeviceNotFound;
  return 0;
}

std::uint32_t SimGeneratorDevice::Connect(QorDeviceKey* key, std::uint32_t) {
  const ControlSettings control = Control();
  std::uint32_t error = 0;
  QorDeviceKey* k = Record<QorDeviceKey>(key, error);
  const std::string call = "Connect(" + (k ? std::to_string(k->value) : std::string("?")) + ")";
  if (k == nullptr) return Finish(control, call, error);
  if ((profile_.bus == GeneratorBus::Usb && !control.present) || control.Fails("connect")) {
    return Finish(control, call, kDeviceNotFound);
  }
  // The key must be one of the model's listed board numbers or base addresses. Its position in the
  // list becomes the board index: 416 on VLTR3ISA is index 1, which gives serial 30001 + 1 =
  // 30002.
  const auto it = std::find(profile_.baseList.begin(), profile_.baseList.end(), k->value);
  if (it == profile_.baseList.end()) return Finish(control, call, kDeviceNotFound);
  {
    std::lock_guard lock(mutex_);
    connected_ = true;
    boardIndex_ = static_cast<std::uint32_t>(it - profile_.baseList.begin());
    // A new connection starts without a block, so Start fails until GetData succeeds again.
    blockLoaded_ = false;
    running_ = false;
  }
  return Finish(control, call, 0);
}

std::uint32_t SimGeneratorDevice::Init(QorBaseType* structure, std::uint32_t mode) {
  const ControlSettings control = Control();
  std::uint32_t error = 0;
  QorInitKVON* init = Record<QorInitKVON>(structure, error);
  if (init == nullptr) return Finish(control, "Init(?)", error);
  std::string call = "Init(QorInitKVON, " + std::to_string(mode) + ") start=" + std::to_string(init->startType) +
                     " frequency=" + Num(init->frequency) + " attenuator=" + std::to_string(init->attenuator) +
                     " control=" + std::to_string(init->control);
  if (const std::uint32_t r = Ready(control); r != 0) return Finish(control, call, r);
  // The finite test keeps out NaN and infinity before the search for the nearest frequency. A
  // control value up to 15 allows just the four kKvon bits.
  const bool fieldsOk = mode <= 1 && (init->startType == 1 || init->startType == 4) &&
                        std::isfinite(init->frequency) && init->frequency > 0.0 && init->attenuator <= 7 &&
                        init->control <= 15;
  if (!fieldsOk) return Finish(control, call, QOR_API_PARAMETER_INVALID);
  if (control.Fails("init")) return Finish(control, call, kCannotInit);
  const double maxFrequency = control.maxFrequency.value_or(profile_.maxFrequency);
  // Asking for a synthesizer the board lacks is no error: the frequency then comes from the
  // divided clocks alone.
  const bool synthesizer = HasSynthesizer(control) && (init->control & kKvonSynthesizer) != 0;
  // The caller's record is overwritten with the frequency really played. The call text was made
  // earlier, so the log shows both the requested and the played value.
  init->frequency = PlayableFrequency(profile_, maxFrequency, synthesizer, init->frequency);
  return Finish(control, call + " played=" + Num(init->frequency), 0);
}

// The samples are hashed for the log but not stored; all the device remembers is that a block was
// loaded.
std::uint32_t SimGeneratorDevice::GetData(QorBaseType* buffer, std::uint32_t mode) {
  const ControlSettings control = Control();
  std::uint32_t error = 0;
  QorBufferTypeS16* block = Record<QorBufferTypeS16>(buffer, error);
  if (block == nullptr) return Finish(control, "GetData(?)", error);
  const std::uint32_t length = block->Length();
  char modeText[16];
  std::snprintf(modeText, sizeof modeText, "0x%X", mode);
  std::string call = "GetData(length=" + std::to_string(length) + " mode=" + modeText;
  if (const std::uint32_t r = Ready(control); r != 0) return Finish(control, call + ")", r);
  if ((mode != 0 && mode != kKeepLowBits) || length < 2 || length > profile_.memory || block->data == nullptr) {
    return Finish(control, call + ")", QOR_API_PARAMETER_INVALID);
  }
  if (control.Fails("getdata")) return Finish(control, call + ")", kCannotGetData);
  // Hashing reads the whole block, so it comes after the tests of pointer and length, and before
  // the lock so that Stop is not held up by it.
  call += " hash=" + HashText(HashSamples(block->data, length)) + ")";
  std::unique_lock lock(mutex_);
  if (control.transferMs > 0.0) {
    // The transfer takes its time; a Stop meanwhile ends it.
    const std::uint64_t stops = stops_;
    const auto span = std::chrono::duration<double, std::milli>(control.transferMs);
    // The wait releases the mutex, which lets Stop get in and raise the counter. Comparing with
    // the value taken at the start ignores earlier stops and spurious wake-ups: with 3 at the
    // start, a Stop makes it 4 and ends the transfer. A broken-off transfer leaves blockLoaded_ as
    // it was, so a block loaded before still counts.
    if (stopped_.wait_for(lock, span, [&] { return stops_ != stops; })) {
      lock.unlock();
      return Finish(control, call, QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM);
    }
  }
  blockLoaded_ = true;
  lock.unlock();
  return Finish(control, call, 0);
}

std::uint32_t SimGeneratorDevice::Start() {
  const ControlSettings control = Control();
  if (const std::uint32_t r = Ready(control); r != 0) return Finish(control, "Start()", r);
  // A USB board without power still passes Ready and takes data; only the start fails.
  if (control.Fails("start") || (profile_.bus == GeneratorBus::Usb && !control.power)) {
    return Finish(control, "Start()", kCannotStart);
  }
  std::lock_guard lock(mutex_);
  if (!blockLoaded_) return Finish(control, "Start()", kCannotStart);
  running_ = true;
  return Finish(control, "Start()", 0);
}

// Succeeds even when nothing is connected or running. The loaded block is kept, so Start can
// follow without another GetData.
std::uint32_t SimGeneratorDevice::Stop() {
  const ControlSettings control = Control();
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    ++stops_;
  }
  stopped_.notify_all();
  return Finish(control, "Stop()", 0);
}

std::uint32_t SimGeneratorDevice::Get(std::uint32_t code, QorBaseType* p) {
  const ControlSettings control = Control();
  const GeneratorProfile& b = profile_;
  const bool usb = b.bus == GeneratorBus::Usb;
  // Presence and power codes on a PCI or ISA board leave this value in place, so they are answered
  // as undefined.
  std::uint32_t r = QOR_API_FUNCTION_GETCODENOTDEFINED;
  std::string call = "Get(" + Hex(code) + ")";
  switch (code) {
    case QOR_GET_DEVICE_IS_CAPABLE: {
      std::uint32_t error = 0;
      QorU32* q = Record<QorU32>(p, error);
      if (q == nullptr) return Finish(control, call, error);
      call = "Get(IS_CAPABLE, " + Hex(q->data) + ")";
      // The record carries the capability asked about, and the answer lies in the return code
      // alone.
      r = GeneratorCapabilities(b, control).count(q->data) ? 0 : kNotSupportedByBoard;
      break;
    }
    case QOR_GET_DEVICE_BASE_LIST:
      call = "Get(BASE_LIST)";
      if (control.Fails("baselist")) {
        std::uint32_t error = 0;
        // A bad record is reported as such before the simulated enumeration failure. ISA boards
        // share the PCI error here.
        r = Record<QorBufferTypeU32>(p, error) == nullptr ? error : (usb ? kNoUsbDevice : kNoPciDevice);
      } else {
        // An unplugged USB board is not found by the enumeration.
        r = FillList<QorBufferTypeU32>(p, usb && !control.present ? std::vector<std::uint32_t>{} : b.baseList);
      }
      break;
    case QOR_GET_DEVICE_IS_PRESENT:
      call = "Get(IS_PRESENT)";
      if (usb) r = control.presenceUndefined ? QOR_API_FUNCTION_GETCODENOTDEFINED : control.present ? 0 : kDeviceNotFound;
      break;
    case QOR_GET_DEVICE_POWER_STATE:
      call = "Get(POWER_STATE)";
      if (usb) {
        r = control.powerUndefined ? QOR_API_FUNCTION_GETCODENOTDEFINED
                                   : (control.present && control.power) ? 0 : kDeviceNotFound;
      }
      break;
    case QOR_GET_DEVICE_SERIAL_NUMBER: {
      // The lock keeps the connection flag and the board index from one and the same Connect.
      std::lock_guard lock(mutex_);
      r = AnswerSerial(p, connected_, control, b.serialBase + boardIndex_);
      break;
    }
    case QOR_GET_DEVICE_DATA_BITS: r = AnswerU32(p, b.bits); break;
    case QOR_GET_DEVICE_DATA_SIGNED: r = AnswerU32(p, 1); break;
    case QOR_GET_DEVICE_MEMORY_SIZE: r = AnswerU32(p, b.memory); break;
    case QOR_GET_DEVICE_MIN_FREQUENCY: r = AnswerDouble(p, b.minFrequency); break;
    // Takes the same override as Init, so the announced limit is the one applied to the played
    // frequency.
    case QOR_GET_DEVICE_MAX_FREQUENCY: r = AnswerDouble(p, control.maxFrequency.value_or(b.maxFrequency)); break;
    case QOR_GET_DEVICE_OUTPUT_RANGE: r = AnswerDouble(p, b.outputRange); break;
    case QOR_GET_DEVICE_FREQUENCY_LIST:
      // Lists the undivided clocks only; frequencies from dividers or the synthesizer are not
      // included.
      r = FillList<QorBufferTypeDouble>(p, control.emptyFrequencies ? std::vector<double>{} : b.clocks);
      break;
    case QOR_GET_LIBRARY_VERSION_MAJOR:
    case QOR_GET_LIBRARY_VERSION_MINOR:
    case QOR_GET_LIBRARY_VERSION_BUILD:
    case QOR_GET_LIBRARY_VERSION_REVISION:
      r = AnswerVersionNumber(code, p);
      break;
    default:
      r = texts_.Answer(code, p, control.texts, kCannotGetData);
      break;
  }
  return Finish(control, call, r);
}

}  // namespace simboard
