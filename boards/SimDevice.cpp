/*
 * Plays one acquisition, port or DAC board behind the driver's calls, and delivers debug messages
 * from threads of its own. Connect picks the board, Init with mode 1 stores a corrected setup in
 * applied_, Start copies it to run_ and starts clock_, WaitBuffer waits for a block of that clock
 * and GetData computes the block's samples. Start and GetData refuse to work before a connect and
 * an applied Init. Calls load the control settings anew and end in Finish, which logs the result.
 * mutex_ guards the device's setup, outputsMutex the outputs shared between devices.
 */
#include "boards/SimDevice.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "boards/SimAnswers.h"
#include "boards/SimCallLog.h"
#include "boards/SimDigitalLineBoard.h"
#include "boards/SimPattern.h"
#include "boards/SimPpi.h"
#include "platform/win32/QorVersion.h"
#include "platform/win32/WinString.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace simboard {
namespace {

// Port latches and DAC outputs belong to the board, not to a device object:
// every object of the module connected to the same board sees them.
struct BoardOutputs {
  // Keyed by port address. Reading a port that was never written creates its latch as 0.
  std::map<std::uint32_t, std::uint32_t> latches;
  std::map<std::uint32_t, double> dacs;
  PpiBoard ppi;
};
// Guards the map and the entries in it. Where both locks are needed this one is taken before a
// device's mutex_; the opposite order in one place could deadlock two threads.
std::mutex outputsMutex;
// The key holds the profile's address, so devices share outputs only when they were built from the
// same BoardProfile object and are connected to the same board number. A map keeps references to
// its entries valid while others are added.
std::map<std::pair<const BoardProfile*, std::uint32_t>, BoardOutputs>& Outputs() {
  static std::map<std::pair<const BoardProfile*, std::uint32_t>, BoardOutputs> outputs;
  return outputs;
}

// The fields of an acquisition record as the program filled them, before
// the board corrects anything: " startType=0x... threshold=... gain.0=..."
// and so on, for the call log.
std::string SentFields(const QorInitADC& init, const QorInitDMA* dma, const QorInitMemory* mem) {
  std::string f = " startType=" + Hex(init.startType) + " bufferSize=" + std::to_string(init.bufferSize) +
                  " threshold=" + Num(init.threshold) + " synchroFlags=" + Hex(init.synchroFlags);
  if (mem != nullptr) {
    f += " memoryFlags=" + std::to_string(mem->memoryFlags) + " prehistory=" + std::to_string(mem->prehistory) +
         " delay=" + std::to_string(mem->delay) + " hysteresis=" + std::to_string(mem->hysteresis) +
         " blockCount=" + std::to_string(mem->blockCount) + " syncGain=" + std::to_string(mem->synchroChannel.gain) +
         " syncControl=" + Hex(mem->synchroChannel.control);
  }
  if (dma != nullptr) {
    f += " dmaMode=" + std::to_string(dma->dmaMode) + " control=" + Hex(dma->control) +
         " frameFrequency=" + Num(dma->frameFrequency);
  }
  // The full length of the program's list, which can exceed the board's channel count; the extra
  // entries are logged too although InitAcquisition ignores them.
  f += " listed=" + std::to_string(init.channels.Length());
  for (std::uint32_t i = 0; i < init.channels.Length(); ++i) {
    const QorChannel& ch = init.channels[i];
    const std::string n = std::to_string(i);
    f += " gain." + n + "=" + std::to_string(ch.gain) + " control." + n + "=" + Hex(ch.control) + " adjustment." + n +
         "=" + Num(ch.adjustment);
  }
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// DebugPump

void DebugPump::SetReceiver(IQorDebug* receiver, std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  receiver_ = receiver;
  flags_ = flags;
  // The thread starts with the first receiver that is not null and then stays; later calls only
  // swap receiver and flags. Messages still in the queue go to whichever receiver is set when Run
  // takes them out.
  if (receiver_ != nullptr && !thread_.joinable() && !stop_) {
    thread_ = std::thread([this] { Run(); });
  }
}

void DebugPump::Post(std::uint32_t kind, std::string text) {
  {
    std::lock_guard lock(mutex_);
    // Messages nobody asked for are dropped here, so the queue does not grow while there is no
    // receiver.
    if (receiver_ == nullptr || (flags_ & kind) == 0 || stop_) {
      return;
    }
    queue_.emplace_back(kind, std::move(text));
  }
  changed_.notify_one();
}

// Ends both threads and discards what is still queued. The flag is set under the lock, but the
// joins happen outside it, because the threads need the mutex to see the flag and leave. Must not
// be called from a receiver's callback: that would be a thread joining itself. A second call finds
// nothing to join.
void DebugPump::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
  if (flood_.joinable()) {
    flood_.join();
  }
}

void DebugPump::Flood(std::uint32_t kinds, double perSecond) {
  std::lock_guard lock(mutex_);
  // One flood per pump: while it runs, later calls with other kinds or rates change nothing. The
  // negated comparison also refuses a NaN rate.
  if (flood_.joinable() || stop_ || kinds == 0 || !(perSecond > 0.0)) {
    return;
  }
  flood_ = std::thread([this, kinds, perSecond] { RunFlood(kinds, perSecond); });
}

void DebugPump::RunFlood(std::uint32_t kinds, double perSecond) {
  const auto begin = std::chrono::steady_clock::now();
  std::uint64_t sent = 0;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The due count comes from the total time since the start, so late wake-ups are made up for:
    // at 50 a second, 5 rounds are due after 0.1 s, and with 3 sent the next two follow without a
    // wait. A round sends one message of each wanted kind, which makes the rate hold per kind.
    const auto due = static_cast<std::uint64_t>(elapsed * perSecond);
    if (sent >= due) {
      changed_.wait_for(lock, std::chrono::milliseconds(1));
      continue;
    }
    ++sent;
    const std::string text = "flood " + std::to_string(sent);
    for (std::uint32_t kind : {QOR_DEBUG_DEBUG, QOR_DEBUG_ALERT, QOR_DEBUG_INFO, QOR_DEBUG_PLOT}) {
      // Read again for each kind, since the lock is released during a callback and receiver, flags
      // or stop_ may have changed meanwhile.
      IQorDebug* receiver = receiver_;
      if ((kinds & kind) == 0 || (flags_ & kind) == 0 || receiver == nullptr || stop_) continue;
      // The callback runs without the lock, so a receiver may call SetReceiver or cause a Post
      // without blocking itself.
      lock.unlock();
      if (kind == QOR_DEBUG_PLOT) {
        receiver->OnPlotData(nullptr, 0);
      } else {
        receiver->OnMessage(static_cast<std::uint8_t>(kind), text.c_str());
      }
      lock.lock();
    }
  }
}

void DebugPump::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // stop_ is part of the condition so that Stop can wake the thread with an empty queue; it is
    // checked first, so queued messages do not delay the end.
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) {
      return;
    }
    auto [kind, text] = std::move(queue_.front());
    queue_.pop_front();
    IQorDebug* receiver = receiver_;
    // Message and receiver are taken out under the lock and used after it is released: a slow
    // receiver does not hold up the driver calls that post messages.
    lock.unlock();
    if (receiver != nullptr) {
      receiver->OnMessage(static_cast<std::uint8_t>(kind), text.c_str());
    }
    lock.lock();
  }
}

// ---------------------------------------------------------------------------
// SimDevice

SimDevice::SimDevice(const BoardProfile& profile, int ordinal, const ModuleTexts& module)
    : profile_(profile),
      ordinal_(ordinal),
      caps_(Capabilities(profile)),
      texts_(profile.fullName, profile.registryName, module.path, module.fileName, module.version) {}

// The debug threads must be joined before the members go, since destroying a std::thread that is
// still joinable terminates the process.
SimDevice::~SimDevice() { Shutdown(); }

void SimDevice::Shutdown() {
  clock_.Stop();
  debug_.Stop();
}

// An entry point loads the settings once and passes them on, so a file rewritten in the middle of
// a call does not mix two states. WaitBuffer is the exception: it loads them again while it waits.
ControlSettings SimDevice::Control() const { return LoadControl(profile_.registryName); }

void SimDevice::Log(const ControlSettings& control, const std::string& line) const {
  if (!control.callLog.empty()) {
    AppendLogLine(control.callLog, std::string(profile_.registryName) + "#" + std::to_string(ordinal_) + " " + line);
  }
}

// Returns the result unchanged, so that a call can log and leave in one statement.
std::uint32_t SimDevice::Finish(const ControlSettings& control, const std::string& call, std::uint32_t result) const {
  Log(control, call + " -> " + Hex(result));
  return result;
}

// A board that is not USB is always present, whatever the file says. With unplugAt = 5 a USB board
// is there for blocks 0 to 4 and gone from block 5 on; without a current block the plain setting
// decides. Takes no lock, since Start and GetData call it while they hold mutex_.
bool SimDevice::Present(const ControlSettings& control) const {
  if (!profile_.usb) return true;
  if (control.unplugAt) {
    const auto block = clock_.CurrentBlock();
    if (block && *block >= *control.unplugAt) return false;
  }
  return control.present;
}

// With a rate list the nearest entry wins, the earlier one on a tie. Without one the rate is first
// clamped to the board's limits, and a rate that is not finite becomes the minimum. A board with a
// clock then gets a whole divider: a clock of 1000000 Hz and a request of 300000 give divider 3
// and 333333.3 Hz.
double SimDevice::NearestRate(double rate) const {
  if (!profile_.rateList.empty()) {
    double best = profile_.rateList.front();
    for (double r : profile_.rateList) {
      if (std::fabs(r - rate) < std::fabs(best - rate)) {
        best = r;
      }
    }
    return best;
  }
  double r = std::isfinite(rate) ? std::clamp(rate, profile_.minRate, profile_.maxRate) : profile_.minRate;
  if (profile_.clock > 0.0) {
    // The board divides its clock by a whole number.
    const double divider = std::max(1.0, std::round(profile_.clock / r));
    r = profile_.clock / divider;
    // Rounding the divider can step over a limit. With a clock of 1000000 and a maximum of 420000,
    // a request of 420000 gives divider 2 and 500000 Hz, so divider 3 with 333333.3 Hz is taken
    // instead.
    if (r > profile_.maxRate) {
      r = profile_.clock / (divider + 1.0);
    } else if (r < profile_.minRate) {
      r = profile_.clock / std::max(1.0, divider - 1.0);
    }
  }
  return r;
}

// List entries are multiplied by factor before the comparison, so the result is a multiple of
// factor times an entry of the list: 1024 counts as 2048 in double mode. Without a list the size
// is only clamped and factor plays no part.
std::uint32_t SimDevice::NearestSize(std::uint32_t size, std::uint32_t factor) const {
  if (!profile_.sizeList.empty()) {
    std::uint32_t best = profile_.sizeList.front() * factor;
    for (std::uint32_t entry : profile_.sizeList) {
      const std::uint32_t s = entry * factor;
      // The sizes are unsigned, so the smaller one is subtracted from the larger; a plain
      // difference would wrap round.
      const auto d = [size](std::uint32_t v) { return v > size ? v - size : size - v; };
      if (d(s) < d(best)) {
        best = s;
      }
    }
    return best;
  }
  return std::clamp(size, profile_.minBuffer, profile_.maxBuffer);
}

// The control file can only lower the count: on a board of 16 channels a setting of 4 gives 4 and
// one of 32 gives 16.
unsigned SimDevice::ChannelCount(const ControlSettings& control) const {
  return control.channels ? std::min(*control.channels, profile_.channels) : profile_.channels;
}

// Never empty, which InitAcquisition relies on when it takes the first gain. The static list keeps
// the returned reference valid.
const std::vector<std::uint32_t>& SimDevice::GainList() const {
  static const std::vector<std::uint32_t> unity{1};
  return profile_.gains.empty() ? unity : profile_.gains;
}

std::uint32_t SimDevice::Connect(QorDeviceKey* key, std::uint32_t mode) {
  const ControlSettings control = Control();
  std::uint32_t error = 0;
  QorDeviceKey* k = Record<QorDeviceKey>(key, error);
  const std::string call = "Connect(" + (k ? std::to_string(k->value) : std::string("?")) + ")";
  if (k == nullptr) {
    return Finish(control, call, error);
  }
  if (!Present(control) || control.Fails("connect")) {
    return Finish(control, call, kDeviceNotFound);
  }
  // The board number must be in the profile's list. Its position there becomes boardIndex_, which
  // sets the serial number and the seed of the signal. A refused connect leaves an earlier
  // connection as it was.
  const auto it = std::find(profile_.baseList.begin(), profile_.baseList.end(), k->value);
  if (it == profile_.baseList.end()) {
    return Finish(control, call, kDeviceNotFound);
  }
  clock_.Stop();
  {
    std::lock_guard lock(mutex_);
    connected_ = true;
    board_ = k->value;
    boardIndex_ = static_cast<std::uint32_t>(it - profile_.baseList.begin());
    // A setup belongs to the connection it was made for: after connecting again, Start is refused
    // until Init has been applied anew.
    applied_.reset();
  }
  debug_.Post(QOR_DEBUG_INFO, std::string(profile_.registryName) + ": connected to board " + std::to_string(k->value));
  return Finish(control, call, 0);
}

std::uint32_t SimDevice::Init(QorBaseType* structure, std::uint32_t mode) {
  const ControlSettings control = Control();
  const std::string call = "Init(" + (structure ? Hex(structure->type) : std::string("null")) + ", " +
                           std::to_string(mode) + ")";
  if (structure == nullptr) {
    return Finish(control, call, QOR_API_PARAMETER_ZEROADDRESS);
  }
  {
    // The lock ends with this block, because the functions called below lock mutex_ themselves,
    // and InitPort, InitPpi and InitDac must take outputsMutex first.
    std::lock_guard lock(mutex_);
    if (!connected_) {
      return Finish(control, call, kDeviceNotInitialised);
    }
  }
  if (!Present(control)) {
    return Finish(control, call, kDeviceNotFound);
  }
  switch (structure->type) {
    case QorInitDMA::kType:
    case QorInitMemory::kType:
      return InitAcquisition(structure, mode, control);
    case QorInitPort::kType:
      return InitPort(structure, control);
    case QorInitDAC::kType:
      return InitDac(structure, control);
    default:
      return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
}

// Mode 0 is a trial: it writes the values the board would use into the program's record and
// changes nothing in the device. Mode 1 does the same, then stops a running transfer and stores
// the setup for the next Start.
std::uint32_t SimDevice::InitAcquisition(QorBaseType* structure, std::uint32_t mode, const ControlSettings& control) {
  const bool memory = structure->type == QorInitMemory::kType;
  std::string call = std::string("Init(") + (memory ? "QorInitMemory" : "QorInitDMA") + ", " + std::to_string(mode) + ")";
  std::uint32_t error = 0;
  QorInitADC* init = memory ? static_cast<QorInitADC*>(Record<QorInitMemory>(structure, error))
                            : static_cast<QorInitADC*>(Record<QorInitDMA>(structure, error));
  if (init == nullptr) {
    return Finish(control, call, error);
  }
  if ((memory && profile_.init != InitKind::Memory) || (!memory && profile_.init != InitKind::Dma)) {
    return Finish(control, call, kNotSupportedByBoard);
  }
  if (mode > 1) {
    return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
  // Nothing in the record has been corrected yet, so after a refusal up to this point the program
  // still has its own values.
  if (control.Fails("init") || control.Fails(mode == 0 ? "trial" : "apply")) {
    return Finish(control, call, kCannotInit);
  }
  auto* dma = memory ? nullptr : static_cast<QorInitDMA*>(init);
  auto* mem = memory ? static_cast<QorInitMemory*>(init) : nullptr;
  // Has to be built here: the lines below overwrite the frequency, the size and the gains it
  // reports.
  const std::string sent = SentFields(*init, dma, mem);

  // Corrections in place, in both modes: what the board will really do.
  init->frequency = control.pinnedRate > 0.0 ? control.pinnedRate : NearestRate(init->frequency);
  // Double and quadro modes of a memory board: one channel of each pair or
  // four, sampled at twice or four times the rate.
  std::uint32_t factor = 1;
  // A mode the board lacks leaves factor at 1, so it is ignored and not refused.
  if (mem != nullptr && mem->memoryFlags == 1 && caps_.count(QOR_CAPS_DEVICE_DOUBLE_FREQUENCY_MODE)) factor = 2;
  if (mem != nullptr && mem->memoryFlags == 2 && caps_.count(QOR_CAPS_DEVICE_QUADRO_FREQUENCY_MODE)) factor = 4;
  init->bufferSize = NearestSize(init->bufferSize, factor);
  // A differential channel uses two inputs, so 16 channels become 8.
  const bool differential = dma != nullptr && profile_.differential && (dma->control & 1u) != 0;
  const unsigned boardChannels = ChannelCount(control);
  const unsigned channelCount = differential ? boardChannels / 2 : boardChannels;
  const std::uint32_t listed = std::min<std::uint32_t>(init->channels.Length(), channelCount);
  Applied applied;
  applied.memory = memory;
  AcquisitionSetup& setup = applied.setup;
  // The record keeps the rate before the factor: in double mode a frequency of 50000000 stays in
  // the record while the samples are computed at 100000000.
  setup.rate = init->frequency * factor;
  if ((dma != nullptr || caps_.count(QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY)) && (init->startType & 0x10u) != 0) {
    // An external clock sets the rate; the control file says which.
    setup.rate = control.externalClock > 0.0 ? control.externalClock : profile_.maxRate;
  }
  applied.externalStart = dma != nullptr && (init->startType & 4u) != 0 && !profile_.startAtOnce;
  setup.bits = profile_.bits;
  setup.inputRange = profile_.inputRange;
  const auto& gains = GainList();
  int source = -1;
  for (std::uint32_t i = 0; i < listed; ++i) {
    QorChannel& ch = init->channels[i];
    // A gain the board lacks becomes the largest listed one that is not above it, starting from
    // the first entry: with gains 1, 2, 5 and 10 a request of 7 becomes 5 and one of 0 becomes 1.
    if (std::find(gains.begin(), gains.end(), ch.gain) == gains.end()) {
      std::uint32_t best = gains.front();
      for (std::uint32_t g : gains) {
        if (g <= ch.gain && g > best) best = g;
      }
      ch.gain = best;
    }
    // The first marked channel is the trigger source, provided that the board can trigger on it.
    // It need not be switched on for acquisition.
    if ((ch.control & 2u) != 0 && source < 0 && i < profile_.syncChannels) {
      source = static_cast<int>(i);
    }
    // Comparing with the last channel is enough because i only rises. With factor 2, channels 0
    // and 1 both give group 0, so channel 1 is left out when 0 is on; channel 2 opens group 1.
    const bool groupTaken = factor > 1 && !setup.channels.empty() && setup.channels.back().channel / factor == i / factor;
    if ((ch.control & 1u) != 0 && !groupTaken) {
      setup.channels.push_back({i, ch.gain, std::isfinite(ch.adjustment) ? ch.adjustment : 0.0, (ch.control & 4u) != 0});
    }
  }
  std::uint32_t packets = 1;
  if (mem != nullptr) {
    // Prehistory counts sixteenths of the block: the trigger lands on frame
    // prehistory x bufferSize / 16.
    mem->prehistory = std::min<std::uint32_t>(mem->prehistory, 15);
    // Uses the corrected size: with maxBuffer 4096 and blocks of 1024, at most 4 fit. In double or
    // quadro mode one block can exceed maxBuffer and the quotient becomes 0; the inner max keeps
    // the upper bound at 1, since clamp needs bounds in order.
    mem->blockCount = std::clamp<std::uint32_t>(mem->blockCount, 1, std::max<std::uint32_t>(1, profile_.maxBuffer / init->bufferSize));
    packets = mem->blockCount;
    // Both the start bit and a source channel are needed; without a source the bit has no effect.
    if ((init->startType & 8u) != 0 && source >= 0) {
      setup.levelTrigger = true;
      setup.triggerChannel = static_cast<unsigned>(source);
      setup.threshold = std::isfinite(init->threshold) ? init->threshold : 0.0;
      setup.falling = (init->synchroFlags & 2u) != 0;
      // Prehistory 4 with a size of 4096 puts the trigger on frame 1024. The product is formed in
      // 64 bits, since 15 times a large size would overflow 32.
      setup.pretrigger = static_cast<std::uint32_t>(std::uint64_t{mem->prehistory} * init->bufferSize / 16);
    }
  }
  call += " rate=" + Num(init->frequency) + " size=" + std::to_string(init->bufferSize) + " channels=" +
          std::to_string(setup.channels.size()) + sent;
  // Checked in both modes, after the corrections, so the program sees the corrected record even
  // with this error. An earlier applied setup stays in force.
  if (setup.channels.empty()) {
    return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
  if (mode == 0) {
    return Finish(control, call, 0);
  }
  applied.packets = packets;
  applied.packetFrames = init->bufferSize;
  applied.frames = init->bufferSize * packets;
  // The running transfer ends before the setup is replaced. run_ keeps the old setup until the
  // next Start copies the new one.
  clock_.Stop();
  {
    std::lock_guard lock(mutex_);
    applied_ = applied;
  }
  debug_.Post(QOR_DEBUG_DEBUG, std::string(profile_.registryName) + ": init applied, rate " +
                                   Num(init->frequency) + " Hz, block " + std::to_string(applied.frames));
  return Finish(control, call, 0);
}

std::uint32_t SimDevice::InitPort(QorBaseType* structure, const ControlSettings& control) {
  std::uint32_t error = 0;
  QorInitPort* op = Record<QorInitPort>(structure, error);
  if (op == nullptr) {
    return Finish(control, "Init(QorInitPort)", error);
  }
  const std::string call = "Init(QorInitPort, op=" + std::to_string(op->operation) + " address=" +
                           std::to_string(op->address) + " value=" + Hex(op->value) + ")";
  if (profile_.ports.empty() && !profile_.ppi) {
    return Finish(control, call, kNotSupportedByBoard);
  }
  // Operations other than 1 count as reads here; unknown ones are refused further down.
  if (control.Fails("init") || control.Fails(op->operation == 1 ? "write" : "read")) {
    return Finish(control, call, kCannotInit);
  }
  if (profile_.ppi) {
    return InitPpi(op, control, call);
  }
  const PortProfile* port = nullptr;
  for (const PortProfile& p : profile_.ports) {
    if (p.address == op->address) port = &p;
  }
  if (port == nullptr || op->operation > 1) {
    return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
  // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width. 8 bits
  // give 0xFF.
  const std::uint32_t mask = port->bits >= 32 ? 0xFFFFFFFFu : ((1u << port->bits) - 1u);
  std::lock_guard outputs(outputsMutex);
  std::uint32_t board;
  {
    std::lock_guard lock(mutex_);
    board = board_;
  }
  BoardOutputs& out = Outputs()[{&profile_, board}];
  if (op->operation == 1) {
    out.latches[port->address] = op->value & mask;
  } else {
    const std::uint32_t latch = out.latches[port->address];
    // A loopback port reads its own latch except for the stuck bits: latch 0x0F, stuckMask 0x03
    // and stuckValue 0x01 give 0x0C | 0x01 = 0x0D. Other ports read their idle level and ignore
    // the latch.
    op->value = port->loopback ? ((latch & ~port->stuckMask) | (port->stuckValue & port->stuckMask)) & mask
                               : port->idleInput & mask;
    return Finish(control, call + " read=" + Hex(op->value), 0);
  }
  return Finish(control, call, 0);
}

std::uint32_t SimDevice::InitPpi(QorInitPort* op, const ControlSettings& control, const std::string& call) {
  // The address is checked before the register functions are used, since the result of PpiRead is
  // dereferenced below without a test.
  if (op->operation > 1 || op->address >= kPpiRegisters) {
    return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
  std::lock_guard outputs(outputsMutex);
  std::uint32_t board;
  {
    std::lock_guard lock(mutex_);
    board = board_;
  }
  PpiBoard& ppi = Outputs()[{&profile_, board}].ppi;
  if (op->operation == 1) {
    PpiWrite(ppi, op->address, op->value);  // the register keeps the low 8 bits
    return Finish(control, call, 0);
  }
  // The outside lines come from the settings loaded for this call, so a test changes an input by
  // rewriting the control file between two reads.
  op->value = *PpiRead(ppi, op->address, PpiLines{control.lines, control.loopback});
  return Finish(control, call + " read=" + Hex(op->value), 0);
}

std::uint32_t SimDevice::InitDac(QorBaseType* structure, const ControlSettings& control) {
  std::uint32_t error = 0;
  QorInitDAC* op = Record<QorInitDAC>(structure, error);
  if (op == nullptr) {
    return Finish(control, "Init(QorInitDAC)", error);
  }
  const std::string call = "Init(QorInitDAC, id=" + std::to_string(op->id) + " value=" + Num(op->value) + ")";
  if (profile_.dacCount == 0) {
    return Finish(control, call, kNotSupportedByBoard);
  }
  if (control.Fails("init") || control.Fails("write")) {
    return Finish(control, call, kCannotInit);
  }
  // With a dacCount of 2 the ids 0 and 1 pass. Infinity and NaN are refused; a finite value is
  // stored as sent.
  if (op->id >= profile_.dacCount || !std::isfinite(op->value)) {
    return Finish(control, call, QOR_API_PARAMETER_INVALID);
  }
  std::lock_guard outputs(outputsMutex);
  std::lock_guard lock(mutex_);
  Outputs()[{&profile_, board_}].dacs[op->id] = op->value;
  return Finish(control, call, 0);
}

std::uint32_t SimDevice::Start() {
  const ControlSettings control = Control();
  std::unique_lock lock(mutex_);
  if (!connected_ || !applied_) {
    // The lock is released before Finish so that writing the log file does not hold up other
    // calls.
    lock.unlock();
    return Finish(control, "Start()", kDeviceNotInitialised);
  }
  if (!Present(control)) {
    lock.unlock();
    return Finish(control, "Start()", kDeviceNotFound);
  }
  if (control.Fails("start")) {
    lock.unlock();
    return Finish(control, "Start()", kCannotStart);
  }
  // The run works on a copy, so a later Init changes only applied_ and GetData goes on describing
  // the run that was started.
  run_ = *applied_;
  // Each start of a continuous transfer begins at a new place of the signal,
  // as a free-running board would; a run's blocks follow each other.
  // The first start of a device begins at the signal's start.
  runOffset_ = run_.memory || starts_++ == 0 ? 0 : MixKey(MixKey(control.seed.value_or(1), boardIndex_), starts_) % kStartSpan;
  // The seed mixes the file's seed with the board's position: boards of one list get different
  // signals, while one board gets the same model at each start as long as the settings stay the
  // same. The signals cover all channels of the profile, also when the control file lowers the
  // count.
  runModel_ = SignalModel(MixKey(control.seed.value_or(1), boardIndex_),
                          control.ApplySignal(DefaultSignals(profile_.channels, profile_.inputRange)));
  bool never = control.triggerNever;
  packetStarts_.clear();
  triggerFrame_ = run_.setup.pretrigger;
  if (run_.memory) {
    // Finds the first frame of each packet in the signal. GetData needs these places to fill the
    // packets.
    auto starts = PlacePackets(runModel_, run_.setup, run_.packets, run_.packetFrames);
    if (starts) {
      packetStarts_ = std::move(*starts);
    } else {
      never = true;  // the level is never crossed: the trigger never comes
    }
  }
  // Counts memory runs as well, unlike starts_, whose increment is skipped for them.
  ++runs_;
  // The duration uses the real sampling rate, factor included: 4096 frames at 1000000 Hz last
  // 4.096 ms, or 2.048 ms with a timescale of 0.5.
  const double seconds = run_.frames / run_.setup.rate * control.timeScale;
  const auto blockTime = std::chrono::duration_cast<BlockClock::Clock::duration>(std::chrono::duration<double>(seconds));
  // Kept for WaitBuffer, which starts the clock again with it when the external start comes.
  blockTime_ = blockTime;
  waitingForTrigger_ = run_.externalStart && !control.triggerFired;
  clock_.SetRing(control.ring);
  // The last argument holds the blocks back, both for a trigger that never comes and for an
  // external start that WaitBuffer will release.
  clock_.Start(blockTime, !run_.memory, never || waitingForTrigger_);
  lock.unlock();
  debug_.Post(QOR_DEBUG_DEBUG, std::string(profile_.registryName) + ": started");
  return Finish(control, "Start()", 0);
}

// Succeeds without a run or a connection too. applied_ is kept, so Start can follow without
// another Init.
std::uint32_t SimDevice::Stop() {
  clock_.Stop();
  const ControlSettings control = Control();
  return Finish(control, "Stop()", 0);
}

// Waits without holding mutex_, so that a stop, a cancel or a reset from another thread can get
// through. The outcome of the wait is translated into a driver code at the end.
std::uint32_t SimDevice::WaitBuffer(QorBaseType* parameter, const ControlSettings& control) {
  std::uint32_t error = 0;
  QorU32* timeout = Record<QorU32>(parameter, error);
  if (timeout == nullptr) {
    return Finish(control, "Get(WAIT_BUFFER_READY)", error);
  }
  const std::string call = "Get(WAIT_BUFFER_READY, " + std::to_string(timeout->data) + ")";
  if (!Present(control)) {
    return Finish(control, call, kDeviceNotFound);
  }
  if (control.Fails("wait")) {
    return Finish(control, call, kCannotGetData);
  }
  std::uint64_t index = 0;
  bool fired = false;
  // Handed to the clock's wait; returning false aborts it. The control file is read again here, so
  // an unplugged board or an external start takes effect during the wait. fired tells the two
  // reasons apart.
  auto poll = [this, &fired] {
    const ControlSettings now = Control();
    if (waitingForTrigger_ && now.triggerFired) {
      fired = true;
      return false;
    }
    return Present(now);
  };
  auto result = clock_.WaitNext(timeout->data, &index, poll);
  if (result == BlockClock::Wait::Aborted && fired) {
    // The external start: blocks come from now on.
    waitingForTrigger_ = false;
    clock_.Start(blockTime_, true, false);
    Log(control, "external start");
    // The second wait gets the full timeout again. waitingForTrigger_ is now false, so from here
    // poll aborts only for a missing board.
    result = clock_.WaitNext(timeout->data, &index, poll);
  }
  // Can be tested only now, when the block's number is known: wait@3 lets blocks 0 to 2 through
  // and fails from block 3 on.
  if (result == BlockClock::Wait::Ready && control.FailsAt("wait", index)) {
    return Finish(control, call + " block=" + std::to_string(index), kCannotGetData);
  }
  std::uint32_t code = 0;
  switch (result) {
    case BlockClock::Wait::Ready: code = 0; break;
    case BlockClock::Wait::Stopped: code = QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM; break;
    case BlockClock::Wait::Cancelled: code = kGatheringStopped; break;
    case BlockClock::Wait::TimedOut: code = kWaitTimedOut; break;
    case BlockClock::Wait::NotRunning: code = kNotStarted; break;
    // An abort by the external start was handled above, so what is left here means the board is
    // gone.
    case BlockClock::Wait::Aborted: code = kDeviceNotFound; break;
  }
  if (code == 0) {
    debug_.Post(QOR_DEBUG_DEBUG, std::string(profile_.registryName) + ": block " + std::to_string(index) + " ready");
  }
  std::string line = call + (code == 0 ? " block=" + std::to_string(index) : std::string());
  if (control.ring > 0) line += " overruns=" + std::to_string(clock_.Overruns());
  // The settings are loaded again for the log, since the file may have been rewritten during a
  // long wait.
  return Finish(Control(), line, code);
}

// Does not wait: it computes the samples of the block the clock stands at. mutex_ is held while
// the buffer is filled, so a Start from another thread cannot replace run_ halfway.
std::uint32_t SimDevice::GetData(QorBaseType* buffer, std::uint32_t mode) {
  const ControlSettings control = Control();
  std::uint32_t error = 0;
  // Boards of more than 16 bits deliver 4-byte samples.
  const bool wide = profile_.bits > 16;
  // Only the record type that fits the board's sample width is tried, so at most one of the two
  // pointers is set and error belongs to that attempt.
  QorBufferTypeS16* samples16 = wide ? nullptr : Record<QorBufferTypeS16>(buffer, error);
  QorBufferTypeS32* samples32 = wide ? Record<QorBufferTypeS32>(buffer, error) : nullptr;
  if (samples16 == nullptr && samples32 == nullptr) {
    return Finish(control, "GetData()", error);
  }
  std::unique_lock lock(mutex_);
  if (!connected_ || !applied_) {
    lock.unlock();
    return Finish(control, "GetData()", kDeviceNotInitialised);
  }
  if (!Present(control)) {
    lock.unlock();
    return Finish(control, "GetData()", kDeviceNotFound);
  }
  // Read once and used throughout, because the clock may move on to the next block while this one
  // is filled.
  const auto block = clock_.CurrentBlock();
  // A general failure is answered even before the first block exists; a failure from a block on
  // needs the block number.
  if (control.Fails("getdata") || (block && control.FailsAt("getdata", *block))) {
    lock.unlock();
    return Finish(control, "GetData()", control.getDataError.value_or(kCannotGetData));
  }
  if (!block || run_.frames == 0) {
    lock.unlock();
    return Finish(control, "GetData()", kCannotGetData);
  }
  const std::size_t perFrame = run_.setup.channels.size();
  // Counted in samples, in 64 bits: 4096 frames of 3 channels need 12288. A buffer that is too
  // small is refused before anything is written to it.
  const std::uint64_t need = std::uint64_t{run_.frames} * perFrame;
  const std::uint32_t capacity = wide ? samples32->Capacity() : samples16->Capacity();
  if (capacity < need) {
    lock.unlock();
    return Finish(control, "GetData() capacity=" + std::to_string(capacity) + " need=" + std::to_string(need),
                  QOR_API_BUFFER_TOOSMALL);
  }
  std::vector<unsigned> channelNumbers;
  for (const ChannelSetup& c : run_.setup.channels) channelNumbers.push_back(c.channel);
  auto fill = [&](auto* data) {
    if (control.pattern) {
      FillPattern(data, runs_, *block * run_.frames, run_.frames, channelNumbers);
    } else if (run_.memory) {
      // Packets lie one behind the other: with 1024 frames and 2 channels, packet 2 starts at
      // sample 4096. The second condition keeps the index within the places Start found.
      for (std::uint32_t p = 0; p < run_.packets && p < packetStarts_.size(); ++p) {
        FillFrames(runModel_, run_.setup, packetStarts_[p], run_.packetFrames,
                   data + std::size_t{p} * run_.packetFrames * perFrame);
      }
    } else {
      // Block 3 of 1000 frames starts 3000 frames after the run's offset, so consecutive blocks
      // join without a gap.
      FillFrames(runModel_, run_.setup, runOffset_ + *block * run_.frames, run_.frames, data);
    }
  };
  // A short block: half of its frames.
  const bool isShort = control.shortBlock && *control.shortBlock == *block;
  // The buffer is filled completely, but its length covers half the frames. Halving the frames and
  // not the samples keeps frames whole: 1001 frames give 500.
  const std::uint32_t length = static_cast<std::uint32_t>(isShort ? (run_.frames / 2) * perFrame : need);
  // The block's hash is for the call log only: a fast stream keeps no log.
  std::uint64_t hash = 0;
  const bool logged = !control.callLog.empty();
  if (wide) {
    fill(samples32->data);
    samples32->SetLength(length);
    // Each 4-byte sample is hashed as two 16-bit halves, hence twice the length.
    if (logged) hash = HashSamples(reinterpret_cast<const std::int16_t*>(samples32->data), std::size_t{length} * 2);
  } else {
    fill(samples16->data);
    // Comes after the fill and before the hash, so the logged hash covers the samples as
    // delivered. Pattern blocks are left alone, so that they still match the pattern.
    if (profile_.digitalLines > 0 && !control.pattern && !run_.memory) {
      StampDigitalLines(samples16->data, runOffset_ + *block * run_.frames, run_.frames, perFrame,
                        profile_.digitalLines);
    }
    samples16->SetLength(length);
    if (logged) hash = HashSamples(samples16->data, length);
  }
  std::string channels;
  for (const ChannelSetup& c : run_.setup.channels) {
    channels += (channels.empty() ? "" : ",") + std::to_string(c.channel);
  }
  const std::string line = "GetData() block=" + std::to_string(*block) + " frames=" + std::to_string(run_.frames) +
                           " channels=" + channels + (isShort ? " short" : "") + " hash=" + HashText(hash);
  lock.unlock();
  return Finish(control, line, 0);
}

std::uint32_t SimDevice::AnswerText(std::uint32_t code, QorBaseType* parameter, const ControlSettings& control) {
  return texts_.Answer(code, parameter, control.texts, kCannotGetData);
}

// Tries the groups of codes in turn: general ones, those of boards with inputs, then DAC range and
// port list. r starts as "not defined", and a code that still has this answer at the end is passed
// to AnswerText.
std::uint32_t SimDevice::Get(std::uint32_t code, QorBaseType* p) {
  const ControlSettings control = Control();
  // Handled apart because WaitBuffer writes its own log line with timeout and block number.
  if (code == QOR_GET_WAIT_BUFFER_READY) {
    return WaitBuffer(p, control);
  }
  const std::string call = "Get(" + Hex(code) + ")";
  const BoardProfile& b = profile_;
  const bool analog = b.channels > 0;
  std::uint32_t r = QOR_API_FUNCTION_GETCODENOTDEFINED;
  switch (code) {
    case QOR_GET_DEVICE_IS_CAPABLE: {
      std::uint32_t error = 0;
      QorU32* q = Record<QorU32>(p, error);
      if (q == nullptr) return Finish(control, call, error);
      return Finish(control, "Get(IS_CAPABLE, " + Hex(q->data) + ")", caps_.count(q->data) ? 0 : kNotSupportedByBoard);
    }
    case QOR_GET_DEVICE_BASE_LIST: {
      std::uint32_t error = 0;
      if (Record<QorBufferTypeU32>(p, error) == nullptr) return Finish(control, call, error);
      if (control.Fails("baselist")) return Finish(control, "Get(BASE_LIST)", b.usb ? kNoUsbDevice : kNoPciDevice);
      // An unplugged USB board is not found by the enumeration.
      return Finish(control, "Get(BASE_LIST)",
                    FillList<QorBufferTypeU32>(p, Present(control) ? b.baseList : std::vector<std::uint32_t>{}));
    }
    case QOR_GET_DEVICE_IS_PRESENT:
      // Leaves r undefined, as for a board that is not USB.
      if (control.presenceUndefined) break;
      if (b.usb) r = Present(control) ? 0 : kDeviceNotFound;
      break;
    case kSimGetOverruns:
      r = AnswerU32(p, static_cast<std::uint32_t>(clock_.Overruns()));
      break;
    case QOR_GET_DEVICE_HARDWARE_AVERAGE:
      if (b.hardwareAverage) {
        std::uint32_t error = 0;
        const QorU32* average = Record<QorU32>(p, error);
        r = average != nullptr ? 0 : error;
        // The log says what the program asked for.
        if (average != nullptr) return Finish(control, call + " average=" + std::to_string(average->data), r);
      }
      break;
    case QOR_GET_GATHERING_CANCEL_WAIT:
      // Meant for another thread: a WaitBuffer in progress then answers kGatheringStopped.
      clock_.Cancel();
      r = 0;
      break;
    case QOR_GET_SET_DEBUG_RECEIVER: {
      std::uint32_t error = 0;
      QorIDebug* d = Record<QorIDebug>(p, error);
      if (d == nullptr) return Finish(control, call, error);
      // The receiver is set before the message is posted, otherwise Post would drop it.
      debug_.SetReceiver(d->receiver, d->flags);
      debug_.Post(QOR_DEBUG_INFO, std::string(b.registryName) + ": debug receiver registered");
      if (d->receiver != nullptr) debug_.Flood(control.debugFloodKinds, control.debugFloodRate);
      r = 0;
      break;
    }
    case QOR_GET_DEVICE_RESET:
      // Ends the run only; the connection and the applied setup stay.
      clock_.Stop();
      r = 0;
      break;
    case QOR_GET_DEVICE_SERIAL_NUMBER: {
      std::lock_guard lock(mutex_);
      // Boards of one profile get consecutive numbers: the second one in the base list answers
      // serialBase + 1. The lock covers connected_ and boardIndex_ together.
      r = AnswerSerial(p, connected_, control, b.serialBase + boardIndex_);
      break;
    }
    case QOR_GET_LIBRARY_VERSION_MAJOR:
    case QOR_GET_LIBRARY_VERSION_MINOR:
    case QOR_GET_LIBRARY_VERSION_BUILD:
    case QOR_GET_LIBRARY_VERSION_REVISION:
      r = AnswerVersionNumber(code, p);
      break;
    default:
      break;
  }
  if (analog) {
    switch (code) {
      case QOR_GET_DEVICE_MIN_FREQUENCY: r = AnswerDouble(p, b.minRate); break;
      case QOR_GET_DEVICE_MAX_FREQUENCY: r = AnswerDouble(p, b.maxRate); break;
      case QOR_GET_DEVICE_DATA_SIGNED: r = AnswerU32(p, 1); break;
      case QOR_GET_DEVICE_DATA_BITS: r = AnswerU32(p, b.bits); break;
      case QOR_GET_DEVICE_CHANNEL_COUNT: r = AnswerU32(p, ChannelCount(control)); break;
      case QOR_GET_DEVICE_INPUT_RANGE: r = AnswerDouble(p, b.inputRange); break;
      case QOR_GET_DEVICE_MIN_BUFFER_SIZE: r = AnswerU32(p, b.minBuffer); break;
      case QOR_GET_DEVICE_MAX_BUFFER_SIZE: r = AnswerU32(p, b.maxBuffer); break;
      case QOR_GET_DEVICE_GAIN_LIST: r = FillList<QorBufferTypeU32>(p, GainList()); break;
      case QOR_GET_DEVICE_FREQUENCY_LIST:
        // A board without the list does not answer with an empty one: the code stays undefined and
        // goes on to AnswerText. The optional lists below work the same way.
        if (!b.rateList.empty()) r = FillList<QorBufferTypeDouble>(p, b.rateList);
        break;
      case QOR_GET_DEVICE_SIZE_LIST:
        if (!b.sizeList.empty()) r = FillList<QorBufferTypeU32>(p, b.sizeList);
        break;
      case QOR_GET_DEVICE_SYNC_CHANNEL_COUNT:
        if (b.syncChannels > 0) r = AnswerU32(p, b.syncChannels);
        break;
      case QOR_GET_DEVICE_GAIN_LIST_50_OHM:
        if (!b.gains50Ohm.empty()) r = FillList<QorBufferTypeU32>(p, b.gains50Ohm);
        break;
      case QOR_GET_DEVICE_GAIN_LIST_1_MOHM:
        if (!b.gains1MOhm.empty()) r = FillList<QorBufferTypeU32>(p, b.gains1MOhm);
        break;
      case QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST:
      case QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_50_OHM:
      case QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_1_MOHM:
        if (!b.extSyncGains.empty()) r = FillList<QorBufferTypeU32>(p, b.extSyncGains);
        break;
      case QOR_GET_DEVICE_EXT_SYNC_RANGE:
        if (b.extSyncRange > 0.0) r = AnswerDouble(p, b.extSyncRange);
        break;
      case QOR_GET_GATHERING_DATA_SIZE:
        if (b.init == InitKind::Memory) {
          std::lock_guard lock(mutex_);
          // The frame of the trigger within the block, as Start took it from the setup; a later
          // Init does not change it until the next Start.
          r = AnswerU32(p, triggerFrame_);
        }
        break;
      default:
        break;
    }
  }
  if (code == QOR_GET_DEVICE_OUTPUT_RANGE && b.dacCount > 0) {
    r = AnswerDouble(p, b.dacRange);
  }
  if (code == QOR_GET_DEVICE_PORT_INFO && !b.ports.empty()) {
    std::uint32_t error = 0;
    QorBoardPortInfo* info = Record<QorBoardPortInfo>(p, error);
    r = error;
    if (info != nullptr) {
      // Emptied first, so that asking twice with the same record does not list the ports twice.
      info->ports.Clear();
      for (const PortProfile& port : b.ports) {
        QorPortInfo entry;
        entry.address = port.address;
        entry.bitSize = port.bits;
        entry.name = port.name;
        // The record is full: the ports that fitted stay in it and the answer says that it was too
        // small.
        if (info->ports.PushBack(entry) != 0) {
          r = QOR_API_BUFFER_TOOSMALL;
          break;
        }
      }
    }
  }
  // Has to come last, since the blocks above may still replace the undefined answer.
  if (r == QOR_API_FUNCTION_GETCODENOTDEFINED) {
    r = AnswerText(code, p, control);
  }
  return Finish(control, call, r);
}

}  // namespace simboard
