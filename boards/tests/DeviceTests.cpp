// The simulated boards as the programs see them: loaded through the loader
// from a temporary registry and steered by a temporary control file.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "boards/SimCallLog.h"
#include "boards/SimDevice.h"
#include "boards/tests/SignalMeasures.h"
#include "boards/tests/SimTestEnv.h"
#include "platform/win32/QorVersion.h"
#include "platform/win32/WinString.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

using namespace std::chrono_literals;
using namespace simboard;

namespace {

// Passed as the wait time for a wait with no limit. PendingWaitEndsOnStopCancelOrUnplug depends on
// it not running out, so that only the stop, cancel or unplug can end the wait.
constexpr std::uint32_t kForever = 0xFFFFFFFFu;

// One channel to switch on in Fill. The default control of 1 acquires the channel; the trigger
// test passes 3, which acquires it and makes it the trigger source as well.
struct Selected {
  unsigned channel;
  std::uint32_t gain;
  std::uint32_t control = 1;
};

// Sets the fields that the DMA and memory records share. The channels are first set to gain 1 and
// control 0, so those not in `channels` stay off, then the selected ones get their values. A
// selected channel must be below channelCount, the length of the list. Other fields, such as
// prehistory or dmaMode, are left alone.
void Fill(QorInitADC& init, double rate, std::uint32_t size, unsigned channelCount,
          std::initializer_list<Selected> channels) {
  init.frequency = rate;
  init.bufferSize = size;
  init.channels.SetLength(channelCount);
  for (unsigned i = 0; i < channelCount; ++i) {
    init.channels[i].gain = 1;
    init.channels[i].control = 0;
  }
  for (const Selected& s : channels) {
    init.channels[s.channel].gain = s.gain;
    init.channels[s.channel].control = s.control;
  }
}

// Takes the k-th of `count` interleaved channels out of a block and turns its codes back into
// volts at the input. k counts the acquired channels, not the board's channel numbers. The codes
// are left-aligned, so 32768 is full scale whatever the converter's bits: 16384 at range 10 and
// gain 2 is 2.5 V.
std::vector<double> Trace(const QorBufferTypeS16& b, std::size_t count, std::size_t k, double range,
                            std::uint32_t gain) {
  std::vector<double> v;
  for (std::size_t i = k; i < b.Length(); i += count) v.push_back(b[i] / 32768.0 * range / gain);
  return v;
}

// Leaves a pure sine with no offset, so that its RMS and crossing frequency can be compared with
// the amplitude and frequency a test sets.
const char* kCleanSignal =
    "timescale = 0.001\n"
    "channel.*.noise = 0\nchannel.*.harmonic2 = 0\nchannel.*.harmonic3 = 0\nchannel.*.dc = 0\n";

}  // namespace

// Gives each test registered drivers, a control file and a client to load devices with. Control
// replaces the whole text, so a key set by one call is gone after the next unless it is repeated;
// tests use this to clear a failure.
class DeviceTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    for (const char* path : {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_SIMBOARD_QSBDIO8A, QOR_MODULE_SIMBOARD_QSB8254T,
                             QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSBDIO8F}) {
      RegisterDriver(path);
    }
    Control("timescale = 0.001\n");
  }
  void TearDown() override {
    // The drivers are freed before the base class takes down the environment they run in.
    client_.FreeAll();
    SimTestEnv::TearDown();
  }
  // Uses EXPECT because ASSERT needs a function returning void; a failed load is reported and
  // leaves the pointer null. The client keeps the loaded devices until FreeAll, so tests do not
  // release them.
  IQorDevice* Load(const char* name) {
    IQorDevice* device = nullptr;
    QorDllInterfaceKey key(name, reinterpret_cast<void**>(&device));
    EXPECT_EQ(client_.GetDeviceInterface(&key), 0u) << name;
    return device;
  }
  // `board` is an entry of the driver's base list: a number such as 0 or 1 for some models, a base
  // address such as 0x2A0 for others.
  IQorDevice* Connected(const char* name, std::uint32_t board) {
    IQorDevice* device = Load(name);
    QorDeviceKey key(board);
    EXPECT_EQ(device->Connect(&key, 0), 0u) << name;
    return device;
  }
  // Returns 0 when the board has the capability and another value when it does not, so callers
  // compare with 0 rather than take the result as a truth value.
  static std::uint32_t Caps(IQorDevice* d, std::uint32_t code) {
    QorU32 q(code);
    return d->Get(QOR_GET_DEVICE_IS_CAPABLE, &q);
  }

  QorDllClient client_;
};

TEST_F(DeviceTest, CapabilitiesAndListsAnswerBeforeConnect) {
  struct Case {
    const char* board;
    std::uint32_t cap;
    bool present;
  };
  const Case cases[] = {
      {"QSB-1614U", QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE, true},
      {"QSB-1614U", QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE, true},
      {"QSB-1614U", QOR_CAPS_SOFT_INIT_DMA, true},
      {"QSB-1614U", QOR_CAPS_SOFT_INIT_MEMORY, false},
      {"QSB-1614U", QOR_CAPS_DEVICE_USB2_0, true},
      {"QSB-1614U", QOR_CAPS_DEVICE_SYNCHRO_INTERNAL, false},
      {"QSB-1614U", QOR_CAPS_DEVICE_FREQUENCY_LIST, true},
      {"QSB-1614U", QOR_CAPS_SOFT_INIT_DAC, true},
      {"QSB-0412M", QOR_CAPS_SOFT_INIT_MEMORY, true},
      {"QSB-0412M", QOR_CAPS_SOFT_INIT_DMA, false},
      {"QSB-0412M", QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE, false},
      {"QSB-0412M", QOR_CAPS_DEVICE_PREHISTORY, true},
      {"QSB-0412M", QOR_CAPS_DEVICE_SIZE_LIST, true},
      {"QSB-0412M", QOR_CAPS_DEVICE_PCI, true},
      {"QSB-DIO8A", QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, true},
      {"QSB-DIO8A", QOR_CAPS_SOFT_INIT_PORT, true},
      {"QSB-DIO8A", QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, true},
      {"QSB-DIO8A", QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE, false},
      {"QSB-DAC2", QOR_CAPS_DEVICE_HAS_DAC_INSTALLED, true},
      {"QSB-DAC2", QOR_CAPS_SOFT_INIT_DAC, true},
      {"QSB-DAC2", QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE, false},
      {"QSB-DAC2", QOR_CAPS_SOFT_INIT_PORT, false},
      {"QSB-DIO8F", QOR_CAPS_SOFT_INIT_PORT, true},
      // The workstation's probe: gathering, and one of the two init records.
      {"QSB-8254T", QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE, false},
      {"QSB-8254T", QOR_CAPS_SOFT_INIT_MEMORY, false},
      {"QSB-8254T", QOR_CAPS_SOFT_INIT_DMA, false},
      {"QSB-8254T", QOR_CAPS_DEVICE_TIMER_8254, true},
  };
  for (const Case& c : cases) {
    IQorDevice* d = Load(c.board);
    EXPECT_EQ(Caps(d, c.cap) == 0, c.present) << c.board << " " << c.cap;
  }
  IQorDevice* d = Load("QSB-1614U");
  QorBufferTypeU32 bases(32);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
  // The buffer has room for 32 entries; the driver sets the length to the two it wrote, one for
  // each board that other tests connect to.
  EXPECT_EQ(bases.Length(), 2u);
  QorBufferTypeDouble rates(32);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &rates), 0u);
  EXPECT_EQ(rates[0], 500000.0);
  QorU32 bits;
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_DATA_BITS, &bits), 0u);
  EXPECT_EQ(bits.data, 14u);
  QorS8P name;
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_NAME, &name), 0u);
  EXPECT_STREQ(name.data, "QSB-1614U USB 2.0 ADC board, 16 channels, 14 bit");
}

TEST_F(DeviceTest, TextsBelongToTheDriverAndStayValid) {
  IQorDevice* d = Load("QSB-1614U");
  const std::string file = std::filesystem::path(QOR_MODULE_SIMBOARD_QSB1614U).filename().string();
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  const Case cases[] = {
      {QOR_GET_LIBRARY_NAME, "QSB-1614U"},          {QOR_GET_LIBRARY_NAME_UTF16, "QSB-1614U"},
      {QOR_GET_LIBRARY_INTERFACE_NAME, "IQorDevice"}, {QOR_GET_LIBRARY_FILE_NAME, file},
      {QOR_GET_LIBRARY_FILE_NAME_UTF16, file},      {QOR_GET_CORE_LIBRARY_FILE_NAME_UTF16, file},
      {QOR_GET_LIBRARY_PATH, QOR_MODULE_SIMBOARD_QSB1614U},     {QOR_GET_LIBRARY_VERSION_TEXT, QOR_VERSION_TEXT},
      {QOR_GET_CORE_LIBRARY_VERSION_TEXT_UTF16, QOR_VERSION_TEXT},
  };
  // Pointers are kept here, not copies. A driver that reused one buffer for its answers would have
  // changed the earlier ones by the time they are read.
  std::vector<std::pair<const void*, std::string>> answers;
  for (const Case& c : cases) {
    // The codes in the table follow a rule: odd ones take an 8-bit text record and even ones a
    // UTF-16 record. A new row must keep to it, or the query passes the wrong record and is
    // refused.
    if (c.code % 2 == 1) {
      QorS8P text;
      ASSERT_EQ(d->Get(c.code, &text), 0u) << std::hex << c.code;
      answers.emplace_back(text.data, c.text);
    } else {
      QorU16P text;
      ASSERT_EQ(d->Get(c.code, &text), 0u) << std::hex << c.code;
      answers.emplace_back(text.data, c.text);
    }
  }
  // Read after all the queries: every text is still the driver's own.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const std::string got = cases[i].code % 2 == 1
                                ? std::string(static_cast<const char*>(answers[i].first))
                                : win32::Utf16ToUtf8(static_cast<const char16_t*>(answers[i].first));
    EXPECT_EQ(got, answers[i].second) << std::hex << cases[i].code;
  }
}

TEST_F(DeviceTest, RecordsOfTheWrongSizeOrTypeAreRefused) {
  IQorDevice* d = Connected("QSB-1614U", 0);
  QorU32 u32;
  QorU32 longU32;
  longU32.size = 16;
  QorDouble dbl;
  QorS8P s8;
  QorU16P u16;
  struct Case {
    std::uint32_t code;
    QorBaseType* record;
    std::uint32_t result;
  };
  // An accepted record is followed by refused ones for the same code: wrong size, wrong type or
  // null. The last three codes are ones this board does not know, which gives a result of its own
  // instead of the one for a bad record.
  const Case cases[] = {
      {QOR_GET_DEVICE_CHANNEL_COUNT, &u32, 0},
      {QOR_GET_DEVICE_CHANNEL_COUNT, &longU32, QOR_API_PARAMETER_INVALID},
      {QOR_GET_DEVICE_CHANNEL_COUNT, &dbl, QOR_API_PARAMETER_INVALID},
      {QOR_GET_DEVICE_CHANNEL_COUNT, nullptr, QOR_API_PARAMETER_INVALID},
      {QOR_GET_DEVICE_NAME, &s8, 0},
      {QOR_GET_DEVICE_NAME, &u16, QOR_API_PARAMETER_INVALID},
      {QOR_GET_DEVICE_NAME_UTF16, &u16, 0},
      {QOR_GET_DEVICE_NAME_UTF16, &s8, QOR_API_PARAMETER_INVALID},
      {QOR_GET_DEVICE_IS_CAPABLE, &dbl, QOR_API_PARAMETER_INVALID},
      {QOR_GET_WAIT_BUFFER_READY, &longU32, QOR_API_PARAMETER_INVALID},
      {0x30099, &u32, QOR_API_FUNCTION_GETCODENOTDEFINED},
      {QOR_GET_GATHERING_DATA_SIZE, &u32, QOR_API_FUNCTION_GETCODENOTDEFINED},  // no on-board memory
      {QOR_GET_DEVICE_SIZE_LIST, &u32, QOR_API_FUNCTION_GETCODENOTDEFINED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d->Get(c.code, c.record), c.result) << std::hex << c.code;
  }

  QorInitDMA dma;
  Fill(dma, 1000, 1024, 16, {{0, 1}});
  dma.size += 8;
  EXPECT_EQ(d->Init(&dma, 0), QOR_API_PARAMETER_INVALID);
  QorInitMemory memory;
  Fill(memory, 1000, 1024, 4, {{0, 1}});
  // A well-formed record for the other kind of board has its own result, distinct from that of a
  // malformed one.
  EXPECT_EQ(d->Init(&memory, 0), kNotSupportedByBoard);
  QorDeviceKey key(0);
  key.size = 20;
  EXPECT_EQ(d->Connect(&key, 0), QOR_API_PARAMETER_INVALID);
  QorBufferTypeU32 wrongBuffer(1024);
  // No Init has succeeded yet, still the answer is about the record: its type is checked before
  // the device's state. StopAndWaitWhenIdle gets kDeviceNotInitialised with a buffer of the right
  // type.
  EXPECT_EQ(d->GetData(&wrongBuffer, 0), QOR_API_PARAMETER_INVALID);
}

TEST_F(DeviceTest, InitCorrectsTheRecordInTrialModeAndAppliesInApplyMode) {
  IQorDevice* d = Connected("QSB-1614U", 1);
  struct DmaCase {
    double rate;
    std::uint32_t size, gain;
    double rateOut;
    std::uint32_t sizeOut, gainOut;
  };
  // Init's second argument of 0 asks for a trial, which writes the values the board would use back
  // into the record. 300000 comes down to 250000, 10 samples rise to the minimum of 64 and gain 3
  // falls to 2. The third case goes past the limits: 1 Hz becomes 1000, 2^21 samples become 2^20
  // and gain 100 becomes 32.
  for (const DmaCase& c : {DmaCase{300000, 10, 3, 250000, 64, 2}, DmaCase{210000, 4096, 1, 200000, 4096, 1},
                           DmaCase{1, 1u << 21, 100, 1000, 1u << 20, 32}, DmaCase{1e9, 1000, 8, 500000, 1000, 8}}) {
    QorInitDMA dma;
    Fill(dma, c.rate, c.size, 16, {{5, c.gain}});
    ASSERT_EQ(d->Init(&dma, 0), 0u);
    EXPECT_EQ(dma.frequency, c.rateOut) << c.rate;
    EXPECT_EQ(dma.bufferSize, c.sizeOut) << c.size;
    EXPECT_EQ(dma.channels[5].gain, c.gainOut) << c.gain;
  }
  // A trial applies nothing.
  EXPECT_EQ(d->Start(), kDeviceNotInitialised);
  QorInitDMA none;
  Fill(none, 1000, 1024, 16, {});
  EXPECT_EQ(d->Init(&none, 1), QOR_API_PARAMETER_INVALID);  // no channel selected
  QorInitDMA dma;
  Fill(dma, 1000, 1024, 16, {{0, 1}});
  EXPECT_EQ(d->Init(&dma, 1), 0u);
  EXPECT_EQ(d->Start(), 0u);
  EXPECT_EQ(d->Stop(), 0u);

  IQorDevice* m = Connected("QSB-0412M", 1);
  struct MemoryCase {
    double rate;
    std::uint32_t size, prehistory, blocks;
    double rateOut;
    std::uint32_t sizeOut, prehistoryOut, blocksOut;
  };
  // The rates are 10 MHz divided by a whole number: 1e7 / 300000 is 33.3, so the divisor is 33 and
  // the rate about 303030; 150 gives 66667. A request of 2 MHz is held at 1 MHz. Prehistory counts
  // sixteenths and stops at 15, a block count of 0 becomes 1, and five blocks of 131072 are cut to
  // two.
  for (const MemoryCase& c : {MemoryCase{300000, 5000, 20, 1, 1e7 / 33, 4096, 15, 1},
                              MemoryCase{150, 1024, 3, 0, 1e7 / 66667, 1024, 3, 1},
                              MemoryCase{2e6, 131072, 0, 5, 1e6, 131072, 0, 2}}) {
    QorInitMemory mem;
    Fill(mem, c.rate, c.size, 4, {{0, 1}});
    mem.prehistory = c.prehistory;
    mem.blockCount = c.blocks;
    ASSERT_EQ(m->Init(&mem, 0), 0u);
    EXPECT_DOUBLE_EQ(mem.frequency, c.rateOut) << c.rate;
    EXPECT_EQ(mem.bufferSize, c.sizeOut);
    EXPECT_EQ(mem.prehistory, c.prehistoryOut);
    EXPECT_EQ(mem.blockCount, c.blocksOut);
  }
}

TEST_F(DeviceTest, BlockOfEachAdcBoardHasItsFramesChannelOrderAndSignal) {
  struct Channel {
    unsigned channel;
    std::uint32_t gain;
    double amplitude, frequency;
  };
  struct Case {
    const char* board;
    std::uint32_t base;
    bool memory;
    unsigned channelCount;
    double rate, range;
    std::uint32_t size;
    std::vector<Channel> channels;
  };
  // Each amplitude stays below range / gain, so nothing is clipped: channel 12 at gain 8 spans
  // 1.25 V and gets 0.5 V. The channels differ in amplitude and frequency, so a swapped order in
  // the frames shows up in both measurements.
  const Case cases[] = {
      {"QSB-1614U", 1, false, 16, 50000, 10.0, 8192, {{1, 1, 3.0, 1000}, {4, 2, 1.5, 2500}, {12, 8, 0.5, 625}}},
      {"QSB-0412M", 1, true, 4, 100000, 5.0, 16384, {{0, 1, 2.0, 500}, {3, 5, 0.4, 1250}}},
  };
  for (const Case& c : cases) {
    std::string control = kCleanSignal;
    for (const Channel& ch : c.channels) {
      control += "channel." + std::to_string(ch.channel) + ".amplitude = " + std::to_string(ch.amplitude) + "\n";
      control += "channel." + std::to_string(ch.channel) + ".frequency = " + std::to_string(ch.frequency) + "\n";
    }
    Control(control);
    IQorDevice* d = Connected(c.board, c.base);
    QorInitDMA dma;
    QorInitMemory mem;
    // The cast gives both branches the type QorInitADC, so the reference binds to the chosen
    // record itself and not to a copy of its base part.
    QorInitADC& init = c.memory ? static_cast<QorInitADC&>(mem) : dma;
    Fill(init, c.rate, c.size, c.channelCount, {});
    for (const Channel& ch : c.channels) {
      init.channels[ch.channel].gain = ch.gain;
      init.channels[ch.channel].control = 1;
    }
    ASSERT_EQ(d->Init(&init, 1), 0u) << c.board;
    ASSERT_EQ(init.frequency, c.rate);
    ASSERT_EQ(d->Start(), 0u);
    QorU32 wait(kForever);
    ASSERT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
    // GetData comes after this stop: a finished block stays readable on a stopped board.
    EXPECT_EQ(d->Stop(), 0u);
    QorBufferTypeS16 samples(c.size * 16);
    ASSERT_EQ(d->GetData(&samples, 0), 0u);
    // The length counts samples over the acquired channels: 8192 frames of three channels give
    // 24576, less than the room for 16.
    ASSERT_EQ(samples.Length(), c.size * c.channels.size()) << c.board;
    for (std::size_t k = 0; k < c.channels.size(); ++k) {
      const Channel& ch = c.channels[k];
      const auto v = Trace(samples, c.channels.size(), k, c.range, ch.gain);
      // A sine's RMS is its peak over the root of 2, so 3 V gives about 2.121 V. The tolerance
      // covers a block that does not hold whole periods.
      EXPECT_NEAR(Rms(v), ch.amplitude / std::sqrt(2.0), ch.amplitude * 0.01) << c.board << " channel " << ch.channel;
      EXPECT_NEAR(CrossingFrequency(v, c.rate), ch.frequency, ch.frequency * 0.005)
          << c.board << " channel " << ch.channel;
    }
  }
}

TEST_F(DeviceTest, MemoryBoardTriggersOnALevelWithPrehistory) {
  Control(std::string(kCleanSignal) + "channel.1.amplitude = 2\nchannel.1.frequency = 400\n");
  IQorDevice* d = Connected("QSB-0412M", 1);
  // One step of a converter with 2048 codes per polarity on a 5 V range, about 2.4 mV. The
  // comparisons below allow this much because samples are rounded to codes.
  const double lsb = 5.0 / 2048;
  for (const bool falling : {false, true}) {
    QorInitMemory mem;
    Fill(mem, 100000, 4096, 4, {{0, 1}, {1, 1, 3}});  // channel 1 acquired and the source
    mem.startType = 8;
    mem.threshold = falling ? -0.5 : 0.5;
    mem.synchroFlags = falling ? 2 : 0;
    mem.prehistory = 4;
    mem.blockCount = 2;
    ASSERT_EQ(d->Init(&mem, 1), 0u);
    ASSERT_EQ(d->Start(), 0u);
    QorU32 wait(kForever);
    ASSERT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
    QorBufferTypeS16 samples(2 * 4096 * 2);
    ASSERT_EQ(d->GetData(&samples, 0), 0u);
    ASSERT_EQ(samples.Length(), 2u * 4096 * 2);
    QorU32 trigger;
    // This query gives the trigger's frame within a record: 4096 x 4 / 16 = 1024.
    ASSERT_EQ(d->Get(QOR_GET_GATHERING_DATA_SIZE, &trigger), 0u);
    EXPECT_EQ(trigger.data, 1024u);  // 4 sixteenths of the record
    const auto v = Trace(samples, 2, 1, 5.0, 1);
    for (std::size_t record = 0; record < 2; ++record) {
      // The trigger sits at the same place in both records, so the second one's is at frame 4096 +
      // 1024 = 5120. The frame before must still be on the near side of the level and the frame
      // itself at or past it, within one step.
      const double before = v[record * 4096 + 1023], at = v[record * 4096 + 1024];
      // Neighbours can be compared strictly: near 0.5 V a 2 V sine of 400 Hz moves about 0.049 V
      // per sample at 100 kHz, some 20 steps.
      if (falling) {
        EXPECT_GT(before, -0.5 - lsb);
        EXPECT_LE(at, -0.5 + lsb);
        EXPECT_GT(before, at);
      } else {
        EXPECT_LT(before, 0.5 + lsb);
        EXPECT_GE(at, 0.5 - lsb);
        EXPECT_LT(before, at);
      }
    }
  }
}

// A wait for a block that never comes ends on Stop, on a cancel and on an
// unplug, with the result that says which, instead of waiting forever.
TEST_F(DeviceTest, PendingWaitEndsOnStopCancelOrUnplug) {
  enum class How { Stop, Cancel, Unplug };
  struct Case {
    const char* board;
    std::uint32_t base;
    How how;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"QSB-1614U", 0, How::Stop, QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM},
      {"QSB-1614U", 0, How::Cancel, kGatheringStopped},
      {"QSB-1614U", 0, How::Unplug, kDeviceNotFound},
      {"QSB-0412M", 1, How::Stop, QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM},
      {"QSB-0412M", 1, How::Cancel, kGatheringStopped},
  };
  for (const Case& c : cases) {
    // The wait cannot be seen from here: the stop or cancel may come before
    // the waiting thread got into it on a loaded machine. A stop then makes
    // the wait find the board stopped, and a cancel misses it (the stop that
    // follows ends it). Such a round proves nothing and is run again, with
    // more time for the thread; a real fault fails every round.
    bool decided = false;
    // Gives the thread 100, 400, 1600 and at last 6400 ms to get into its wait.
    for (auto head = 100ms; !decided && head <= 6400ms; head *= 4) {
      // Written anew in each round, which also brings the board back after an unplug, so that
      // Connected succeeds.
      Control("trigger = never\n");
      IQorDevice* d = Connected(c.board, c.base);
      QorInitDMA dma;
      QorInitMemory mem;
      QorInitADC& init = std::string(c.board) == "QSB-0412M" ? static_cast<QorInitADC&>(mem) : dma;
      Fill(init, 10000, 1024, std::string(c.board) == "QSB-0412M" ? 4 : 16, {{0, 1}});
      ASSERT_EQ(d->Init(&init, 1), 0u);
      ASSERT_EQ(d->Start(), 0u);
      // Says that the thread runs, so that the head time is not spent on starting it. It is
      // declared before the waiter because the thread uses it by reference: if an ASSERT leaves
      // the test early, the waiter's future is destroyed first, and that waits for the thread.
      std::promise<void> running;
      auto waiter = std::async(std::launch::async, [d, &running] {
        running.set_value();
        QorU32 wait(kForever);
        return d->Get(QOR_GET_WAIT_BUFFER_READY, &wait);
      });
      running.get_future().wait();
      EXPECT_EQ(waiter.wait_for(head), std::future_status::timeout) << "the block never comes";
      if (c.how == How::Stop) d->Stop();
      if (c.how == How::Cancel) d->Get(QOR_GET_GATHERING_CANCEL_WAIT, nullptr);
      if (c.how == How::Unplug) Control("trigger = never\npresent = 0\n");
      // Taken before the Stop below, which ends the wait in its own way. A cancel that did nothing
      // would otherwise look as if it had worked.
      const bool ended = waiter.wait_for(10s) == std::future_status::ready;
      // Lets the thread finish when the cancel came too early or had no effect; without it the get
      // below could block for good.
      d->Stop();
      ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready) << c.board << ": a stop ends every wait";
      const std::uint32_t result = waiter.get();
      // Tells a round in which the signal came too early: a stop before the wait makes it find the
      // board not started, and a cancel before it leaves the wait running until the Stop above. An
      // unplug round is not counted as late.
      const bool late = c.how == How::Stop ? result == kNotStarted
                                           : c.how == How::Cancel && !ended && result == QOR_API_DEVICE_ADCSTOPPEDBYPROGRAM;
      if (late) continue;
      decided = true;
      EXPECT_TRUE(ended) << c.board;
      EXPECT_EQ(result, c.result) << c.board;
    }
    EXPECT_TRUE(decided) << c.board << ": the wait never began before the " << (c.how == How::Stop ? "stop" : "cancel");
  }
}

TEST_F(DeviceTest, StopAndWaitWhenIdle) {
  IQorDevice* d = Load("QSB-1614U");
  // The device is loaded but not connected. A stop with nothing running succeeds, also when
  // repeated, so a program may call it without keeping track.
  EXPECT_EQ(d->Stop(), 0u);
  EXPECT_EQ(d->Stop(), 0u);
  QorU32 wait(kForever);
  // Must come back at once: with no time limit, a wait on an idle board would hang.
  EXPECT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), kNotStarted);
  QorBufferTypeS16 samples(16);
  EXPECT_EQ(d->GetData(&samples, 0), kDeviceNotInitialised);
  EXPECT_EQ(d->Get(QOR_GET_GATHERING_CANCEL_WAIT, nullptr), 0u);
}

TEST_F(DeviceTest, ContinuousBoardDeliversBlockAfterBlockAndLogsEachCall) {
  const std::string log = root_ + "/calls.log";
  Control("timescale = 0.001\ncalllog = " + log + "\n");
  IQorDevice* d = Connected("QSB-1614U", 0);
  QorInitDMA dma;
  Fill(dma, 20000, 2048, 16, {{0, 1}, {15, 4}});
  // Mode 1 runs on after a block, so one Start serves the three waits below.
  dma.dmaMode = 1;
  ASSERT_EQ(d->Init(&dma, 1), 0u);
  ASSERT_EQ(d->Start(), 0u);
  std::vector<std::string> hashes;
  for (int block = 0; block < 3; ++block) {
    QorU32 wait(10000);
    ASSERT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
    QorBufferTypeS16 samples(4096);
    ASSERT_EQ(d->GetData(&samples, 0), 0u);
    // The hash is taken from what the program received, and the log must show the same one for
    // that block. This ties the logged line to the delivered data.
    hashes.push_back(HashText(HashSamples(samples.data, samples.Length())));
  }
  d->Stop();
  // Equal hashes here would mean that the same block was handed out twice.
  EXPECT_NE(hashes[0], hashes[1]);
  EXPECT_NE(hashes[1], hashes[2]);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int block = 0; block < 3; ++block) {
    // Lines start with the driver's name and the device's number.
    const std::string line = " GetData() block=" + std::to_string(block) +
                             " frames=2048 channels=0,15 hash=" + hashes[block] + " -> 0x00000000";
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.rfind("QSB-1614U#", 0), 0u);
  EXPECT_NE(text.find(" Connect(0) -> 0x00000000"), std::string::npos);
  EXPECT_NE(text.find(" Stop() -> 0x00000000"), std::string::npos);
}

// A program that starts and stops for every block gets each block from a new
// place of the signal; the places follow from the seed.
TEST_F(DeviceTest, EachStartOfAContinuousTransferTakesANewPlace) {
  Control("timescale = 0.001\nseed = 7\n");
  auto blocks = [this] {
    IQorDevice* d = Connected("QSB-1614U", 0);
    QorInitDMA dma;
    Fill(dma, 20000, 1024, 16, {{0, 1}});
    EXPECT_EQ(d->Init(&dma, 1), 0u);
    std::vector<std::string> hashes;
    for (int start = 0; start < 3; ++start) {
      EXPECT_EQ(d->Start(), 0u);
      QorU32 wait(10000);
      EXPECT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
      d->Stop();
      QorBufferTypeS16 samples(1024);
      EXPECT_EQ(d->GetData(&samples, 0), 0u);
      hashes.push_back(HashText(HashSamples(samples.data, samples.Length())));
    }
    return hashes;
  };
  const std::vector<std::string> first = blocks();
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  // Another connect and Init go through the same three places, so these depend on the seed and the
  // number of starts, not on the time or on the earlier run.
  EXPECT_EQ(blocks(), first);
}

TEST_F(DeviceTest, TrialAndApplyFailOnDemandAndTheInitLineListsTheFields) {
  const std::string log = root_ + "/calls.log";
  const struct {
    const char* fail;
    std::uint32_t trial, apply;
  } cases[] = {{"trial", kCannotInit, 0}, {"apply", 0, kCannotInit}, {"trial, apply", kCannotInit, kCannotInit}};
  for (const auto& c : cases) {
    Control(std::string("calllog = ") + log + "\nfail = " + c.fail + "\n");
    IQorDevice* d = Connected("QSB-0412M", 1);
    QorInitMemory mem;
    Fill(mem, 100000, 4096, 4, {{0, 2}, {1, 5, 3}});
    mem.channels[1].adjustment = 0.25;
    mem.startType = 8;
    mem.threshold = 0.5;
    mem.synchroFlags = 2;
    mem.prehistory = 4;
    mem.memoryFlags = 1;
    mem.delay = 30;
    mem.synchroChannel.gain = 10;
    mem.synchroChannel.control = 9;
    EXPECT_EQ(d->Init(&mem, 0), c.trial) << c.fail;
    EXPECT_EQ(d->Init(&mem, 1), c.apply) << c.fail;
  }
  std::vector<CallRecord> inits;
  for (CallRecord& r : ReadCallLog(log)) {
    if (r.call == "Init" && r.result == 0) inits.push_back(std::move(r));
  }
  // The log grows across the three cases, as they share one path. The first adds a successful
  // apply, the second a successful trial and the third none, so two remain and the first is the
  // apply.
  ASSERT_EQ(inits.size(), 2u);
  const CallRecord& r = inits[0];
  EXPECT_EQ(r.Number("startType"), 8u);
  EXPECT_EQ(r.Real("threshold"), 0.5);
  EXPECT_EQ(r.Number("synchroFlags"), 2u);
  EXPECT_EQ(r.Number("prehistory"), 4u);
  EXPECT_EQ(r.Number("memoryFlags"), 1u);
  EXPECT_EQ(r.Number("delay"), 30u);
  EXPECT_EQ(r.Number("hysteresis"), 0u);
  EXPECT_EQ(r.Number("blockCount"), 1u);
  EXPECT_EQ(r.Number("syncGain"), 10u);
  EXPECT_EQ(r.Number("syncControl"), 9u);
  // Counts the channels in the record, not the acquired ones, so the two that are off have entries
  // too, such as control.2.
  EXPECT_EQ(r.Number("listed"), 4u);
  EXPECT_EQ(r.Number("gain.0"), 2u);
  EXPECT_EQ(r.Number("control.1"), 3u);
  EXPECT_EQ(r.Real("adjustment.1"), 0.25);
  EXPECT_EQ(r.Number("control.2"), 0u);

  Control(std::string("calllog = ") + log + "\n");
  IQorDevice* d = Connected("QSB-1614U", 0);
  QorInitDMA dma;
  Fill(dma, 20000, 1024, 16, {{0, 1}});
  dma.control = 3;
  dma.frameFrequency = 25000;
  ASSERT_EQ(d->Init(&dma, 0), 0u);
  const CallRecord last = ReadCallLog(log).back();
  EXPECT_EQ(last.Number("control"), 3u);
  EXPECT_EQ(last.Real("frameFrequency"), 25000.0);
  EXPECT_EQ(last.Number("dmaMode"), 0u);
  // A field the DMA record does not have is absent from the line rather than logged as zero.
  EXPECT_FALSE(last.Has("memoryFlags"));
}

TEST_F(DeviceTest, GetDataRefusesABufferThatIsTooSmall) {
  IQorDevice* d = Connected("QSB-1614U", 0);
  QorInitDMA dma;
  Fill(dma, 100000, 1024, 16, {{2, 1}, {3, 1}});
  ASSERT_EQ(d->Init(&dma, 1), 0u);
  ASSERT_EQ(d->Start(), 0u);
  QorU32 wait(kForever);
  ASSERT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
  // Two channels of 1024 frames need 2048 samples; this buffer is one short. The length of 5 and
  // the 77 are marks that show whether the refused call touched the buffer.
  QorBufferTypeS16 small(2047);
  small.SetLength(5);
  small[0] = 77;
  EXPECT_EQ(d->GetData(&small, 0), QOR_API_BUFFER_TOOSMALL);
  EXPECT_EQ(small.Length(), 5u);
  EXPECT_EQ(small[0], 77);
  QorBufferTypeS16 exact(2048);
  // The refusal did not use up the block: a second call with enough room still gets it.
  EXPECT_EQ(d->GetData(&exact, 0), 0u);
  EXPECT_EQ(exact.Length(), 2048u);
}

TEST_F(DeviceTest, UnplugAndReplug) {
  IQorDevice* usb = Connected("QSB-1614U", 0);
  IQorDevice* pci = Connected("QSB-0412M", 1);
  EXPECT_EQ(usb->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), 0u);
  EXPECT_EQ(pci->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), QOR_API_FUNCTION_GETCODENOTDEFINED);

  Control("present = 0\n");
  EXPECT_NE(usb->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), 0u);
  QorBufferTypeU32 bases(32);
  EXPECT_EQ(usb->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
  // With the board gone the list is still a successful answer, only empty, unlike the failure that
  // fail = baselist brings.
  EXPECT_EQ(bases.Length(), 0u);
  QorDeviceKey key(0);
  EXPECT_EQ(usb->Connect(&key, 0), kDeviceNotFound);

  // A key with a driver's name in front applies to that driver alone. This text also replaces the
  // earlier present = 0, so the USB board is back.
  Control("QSB-0412M.present = 0\n");  // another driver's board
  EXPECT_EQ(usb->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), 0u);

  Control("present = 1\n");
  EXPECT_EQ(usb->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), 0u);
  EXPECT_EQ(usb->Connect(&key, 0), 0u);
}

TEST_F(DeviceTest, FailuresAndTextsOnDemand) {
  IQorDevice* d = Connected("QSB-1614U", 1);
  QorU32 serial;
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial), 0u);
  EXPECT_EQ(serial.data, 16140002u);  // the second board

  QorInitDMA dma;
  Fill(dma, 1000, 64, 16, {{0, 1}});
  QorDeviceKey key(1);
  QorBufferTypeU32 bases(32);
  QorS8P name;
  struct Case {
    const char* control;
    // A closure, since the call must run after the control text is written; the records are
    // captured by reference and shared between rows.
    std::function<std::uint32_t()> call;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"fail = connect", [&] { return d->Connect(&key, 0); }, kDeviceNotFound},
      {"fail = init", [&] { return d->Init(&dma, 0); }, kCannotInit},
      {"fail = baselist", [&] { return d->Get(QOR_GET_DEVICE_BASE_LIST, &bases); }, kNoUsbDevice},
      {"fail = start", [&] { return d->Init(&dma, 1) | d->Start(); }, kCannotStart},
      {"fail = getdata", [&] {
         // The results of the steps before GetData are ignored; they only provide a finished
         // block, so that the result returned is that of GetData.
         d->Init(&dma, 1);
         d->Start();
         QorU32 wait(kForever);
         d->Get(QOR_GET_WAIT_BUFFER_READY, &wait);
         QorBufferTypeS16 samples(64);
         return d->GetData(&samples, 0);
       }, kCannotGetData},
      {"serial = fail", [&] { return d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial); }, kCannotGetData},
      {"texts = fail", [&] { return d->Get(QOR_GET_DEVICE_NAME, &name); }, kCannotGetData},
  };
  for (const Case& c : cases) {
    Control(std::string("timescale = 0\n") + c.control + "\n");
    EXPECT_EQ(c.call(), c.result) << c.control;
    // The failure is cleared and the connect must work again, which shows that a failure lasts
    // only as long as its key. The next row starts from a connected board.
    Control("timescale = 0\n");
    EXPECT_EQ(d->Connect(&key, 0), 0u);
  }
  Control("serial = 0\ntexts = empty\n");
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial), 0u);
  EXPECT_EQ(serial.data, 0u);
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_NAME, &name), 0u);
  // The pointer is still valid and points at the terminator; texts = null in the 48-line board's
  // test gives a null pointer instead.
  EXPECT_STREQ(name.data, "");
  QorU16P file;
  ASSERT_EQ(d->Get(QOR_GET_LIBRARY_FILE_NAME_UTF16, &file), 0u);
  EXPECT_EQ(file.data[0], 0);
}

TEST_F(DeviceTest, PortsWithAndWithoutLoopbackAndDacs) {
  IQorDevice* d = Connected("QSB-DIO8A", 0x2A0);
  QorBoardPortInfo info;
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_PORT_INFO, &info), 0u);
  ASSERT_EQ(info.ports.Length(), 2u);
  EXPECT_STREQ(info.ports[0].name, "Port A");
  EXPECT_EQ(info.ports[1].address, 1u);
  QorDouble range;
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_OUTPUT_RANGE, &range), 0u);

  // Runs one port operation in apply mode: 0 reads, 1 writes. The driver puts a read's answer in
  // the record's value, which is copied to `read` if given. The device is a parameter because
  // several boards are used below.
  auto port = [](IQorDevice* dev, std::uint32_t op, std::uint32_t address, std::uint32_t value, std::uint32_t* read) {
    QorInitPort p;
    p.operation = op;
    p.address = address;
    p.value = value;
    const std::uint32_t r = dev->Init(&p, 1);
    if (read) *read = p.value;
    return r;
  };
  std::uint32_t read = 0;
  EXPECT_EQ(port(d, 1, 0, 0xA5, nullptr), 0u);
  EXPECT_EQ(port(d, 0, 0, 0, &read), 0u);
  EXPECT_EQ(read, 0xA5u);
  EXPECT_EQ(port(d, 0, 1, 0, &read), 0u);
  EXPECT_EQ(read, 0u);  // the other port keeps its own latch
  EXPECT_EQ(port(d, 1, 1, 0x1FF, nullptr), 0u);
  EXPECT_EQ(port(d, 0, 1, 0, &read), 0u);
  EXPECT_EQ(read, 0xFFu);  // 8 lines
  // An address without a port and an operation other than 0 and 1 are refused as bad parameters,
  // while a board that has no ports answers kNotSupportedByBoard.
  EXPECT_EQ(port(d, 1, 5, 1, nullptr), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(port(d, 2, 0, 1, nullptr), QOR_API_PARAMETER_INVALID);
  // A second device object on the same board sees the same lines.
  IQorDevice* other = Connected("QSB-DIO8A", 0x2A0);
  EXPECT_EQ(port(other, 0, 0, 0, &read), 0u);
  EXPECT_EQ(read, 0xA5u);

  auto dac = [](IQorDevice* dev, std::uint32_t id, double value) {
    QorInitDAC p;
    p.id = id;
    p.value = value;
    return dev->Init(&p, 1);
  };
  EXPECT_EQ(dac(d, 0, -5000.0), 0u);
  EXPECT_EQ(dac(d, 1, 4997.56), 0u);
  EXPECT_EQ(dac(d, 2, 0.0), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(dac(d, 0, std::nan("")), QOR_API_PARAMETER_INVALID);

  // A stuck line of a damaged wire reads its fixed level.
  IQorDevice* damaged = Connected("QSB-DIO8F", 0x2A0);
  EXPECT_EQ(port(damaged, 1, 0, 0xF0, nullptr), 0u);
  EXPECT_EQ(port(damaged, 0, 0, 0, &read), 0u);
  EXPECT_EQ(read, 0xF8u);
  EXPECT_EQ(port(damaged, 1, 1, 0xF0, nullptr), 0u);
  EXPECT_EQ(port(damaged, 0, 1, 0, &read), 0u);
  EXPECT_EQ(read, 0xF0u);
  IQorDevice* dacOnly = Connected("QSB-DAC2", 0x300);
  EXPECT_EQ(port(dacOnly, 1, 0, 1, nullptr), simboard::kNotSupportedByBoard);
  EXPECT_EQ(dac(dacOnly, 1, 1000.0), 0u);

  IQorDevice* adc = Connected("QSB-1614U", 0);
  EXPECT_EQ(port(adc, 1, 0, 0x0F, nullptr), 0u);
  EXPECT_EQ(port(adc, 0, 0, 0, &read), 0u);
  EXPECT_EQ(read, 0xFFu);  // no wire: the pull-ups
  IQorDevice* memory = Connected("QSB-0412M", 1);
  EXPECT_EQ(port(memory, 0, 0, 0, &read), kNotSupportedByBoard);
  EXPECT_EQ(dac(memory, 0, 1.0), kNotSupportedByBoard);
}

// The 48-line board: its two base addresses, its name and serial, and its
// eight registers, steered and logged through the control file.
TEST_F(DeviceTest, FortyEightLineBoardRegisters) {
  RegisterDriver(QOR_MODULE_SIMBOARD_TRB16X);
  const std::string log = root_ + "/trb.log";
  Control("calllog = " + log + "\n");
  IQorDevice* d = Load("TRB16X");
  ASSERT_NE(d, nullptr);
  // The capability is not announced, yet the port operations below work: a program must know this
  // board to use its registers.
  EXPECT_NE(Caps(d, QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE), 0u) << "no port for the port tester";
  QorBufferTypeU32 bases(32);
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_BASE_LIST, &bases), 0u);
  ASSERT_EQ(bases.Length(), 2u);
  EXPECT_EQ(bases[0], 768u);
  EXPECT_EQ(bases[1], 784u);
  QorU16P name;
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_NAME_UTF16, &name), 0u);
  EXPECT_EQ(std::u16string(name.data), u"TRB-16X sim");
  QorDeviceKey wrong(700), first(768);
  EXPECT_EQ(d->Connect(&wrong, 0), kDeviceNotFound);
  ASSERT_EQ(d->Connect(&first, 0), 0u);
  QorU32 serial;
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial), 0u);
  EXPECT_EQ(serial.data, 160001u);

  auto port = [d](std::uint32_t op, std::uint32_t address, std::uint32_t value, std::uint32_t* read = nullptr) {
    QorInitPort p;
    p.operation = op;
    p.address = address;
    p.value = value;
    const std::uint32_t r = d->Init(&p, 1);
    if (read) *read = p.value;
    return r;
  };
  std::uint32_t read = 0;
  EXPECT_EQ(port(0, 7, 0, &read), 0u);
  EXPECT_EQ(read, 0x9Bu) << "after reset every port is an input";
  // Register 3 is set before registers 0 and 1 are used, so that these act as outputs and read
  // back what was written.
  EXPECT_EQ(port(1, 3, 0x80), 0u);
  EXPECT_EQ(port(1, 1, 0x1F), 0u);
  EXPECT_EQ(port(0, 1, 0, &read), 0u);
  EXPECT_EQ(read, 0x1Fu);
  EXPECT_EQ(port(1, 0, 0x1A5), 0u);
  EXPECT_EQ(port(0, 0, 0, &read), 0u);
  EXPECT_EQ(read, 0xA5u) << "the low 8 bits";
  // The registers are 0 to 7, so 8 is the first address past them. 0x100 has a low byte of 0 and
  // must not be taken for register 0.
  EXPECT_EQ(port(1, 8, 1), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(port(0, 0x100, 0), QOR_API_PARAMETER_INVALID);
  EXPECT_EQ(port(2, 0, 0), QOR_API_PARAMETER_INVALID);
  // Group 2's inputs read the file's lines, or group 1's outputs over the wire.
  Control("calllog = " + log + "\nlines.4 = 0x3C\n");
  EXPECT_EQ(port(0, 4, 0, &read), 0u);
  EXPECT_EQ(read, 0x3Cu);
  Control("calllog = " + log + "\nloopback = 1\n");
  // Over the wire register 5 reads register 1 of the other group, which still holds the 0x1F
  // written earlier: a new control text does not reset the registers.
  EXPECT_EQ(port(0, 5, 0, &read), 0u);
  EXPECT_EQ(read, 0x1Fu);

  std::ifstream in(log);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("TRB16X#0 Connect(768) -> 0x00000000"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Init(QorInitPort, op=1 address=1 value=0x0000001F) -> 0x00000000"), std::string::npos);
  EXPECT_NE(lines.find("Init(QorInitPort, op=1 address=0 value=0x000001A5) -> 0x00000000"), std::string::npos)
      << "the value as sent";
  EXPECT_NE(lines.find("Init(QorInitPort, op=0 address=7 value=0x00000000) read=0x0000009B -> 0x00000000"),
            std::string::npos);

  // Failures and answers on demand.
  const struct {
    const char* control;
    std::function<std::uint32_t()> call;
    std::uint32_t result;
  } cases[] = {
      {"fail = baselist", [&] { return d->Get(QOR_GET_DEVICE_BASE_LIST, &bases); }, kNoPciDevice},
      {"fail = connect", [&] { return d->Connect(&first, 0); }, kDeviceNotFound},
      {"fail = init", [&] { return port(0, 0, 0); }, kCannotInit},
      {"fail = read", [&] { return port(0, 0, 0); }, kCannotInit},
      {"fail = read", [&] { return port(1, 0, 0); }, 0},  // writes still work
      {"fail = write", [&] { return port(1, 0, 0); }, kCannotInit},
      {"fail = write", [&] { return port(0, 0, 0); }, 0},
      {"serial = 0", [&] { return d->Get(QOR_GET_DEVICE_SERIAL_NUMBER, &serial) | serial.data; }, 0},
      {"texts = fail", [&] { return d->Get(QOR_GET_DEVICE_NAME_UTF16, &name); }, kCannotGetData},
      {"texts = null", [&] { return d->Get(QOR_GET_DEVICE_NAME_UTF16, &name) | (name.data != nullptr); }, 0},
  };
  // Nothing is cleared between rows, because each text replaces the last. Rows that join the
  // result with a value using | expect 0, which holds only if the call succeeds and the serial is
  // zero or the pointer null.
  for (const auto& c : cases) {
    Control(std::string(c.control) + "\n");
    EXPECT_EQ(c.call(), c.result) << c.control;
  }
}

namespace {
// Collects what the driver sends. The calls come from the driver's thread while the test reads
// from its own, so the mutex guards the members, and a test that reads them must hold it.
class Receiver final : public IQorDebug {
 public:
  std::uint32_t OnMessage(std::uint8_t flags, const char* text) override {
    std::lock_guard lock(mutex);
    messages.emplace_back(flags, text);
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
    return 0;
  }
  std::uint32_t OnPlotData(const void*, std::uint32_t) override {
    std::lock_guard lock(mutex);
    ++plots;
    changed.notify_all();
    return 0;
  }
  // Waits up to 2 s until at least so many messages and plots have come, and returns false if they
  // have not. More may have arrived by then, so callers must not expect exact counts.
  bool WaitFor(std::size_t count, std::size_t plotCount = 0) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 2s, [&] { return messages.size() >= count && plots >= plotCount; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::uint8_t, std::string>> messages;
  std::vector<std::thread::id> threads;
  std::size_t plots = 0;
};
}  // namespace

// The flood control key: the kinds asked for by both the key and the
// receiver, from the driver's thread, until the driver goes.
TEST_F(DeviceTest, DebugFloodSendsTheWantedKinds) {
  Control("debugflood = 0x107 5000\n");
  IQorDevice* d = Load("QSB-1614U");
  Receiver receiver;
  QorIDebug registration;
  registration.receiver = &receiver;
  registration.flags = QOR_DEBUG_DEBUG | QOR_DEBUG_PLOT;
  ASSERT_EQ(d->Get(QOR_GET_SET_DEBUG_RECEIVER, &registration), 0u);
  ASSERT_TRUE(receiver.WaitFor(100, 100));
  // Freed before the lock is taken and while the receiver still exists. The driver's thread may be
  // in OnMessage and needs the mutex to get out; holding it here could block the unload.
  client_.FreeAll();
  std::lock_guard lock(receiver.mutex);
  for (const auto& [kind, text] : receiver.messages) {
    EXPECT_EQ(kind, QOR_DEBUG_DEBUG);
    EXPECT_EQ(text.rfind("flood ", 0), 0u);
  }
  for (const auto& id : receiver.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(DeviceTest, DebugReceiverIsCalledFromTheDriversOwnThread) {
  IQorDevice* d = Load("QSB-1614U");
  Receiver receiver;
  QorIDebug registration;
  registration.receiver = &receiver;
  registration.flags = QOR_DEBUG_INFO;
  ASSERT_EQ(d->Get(QOR_GET_SET_DEBUG_RECEIVER, &registration), 0u);
  QorDeviceKey key(0);
  ASSERT_EQ(d->Connect(&key, 0), 0u);
  // Two messages are awaited before Init, so the positions checked at the end are settled: index 1
  // is the connect.
  ASSERT_TRUE(receiver.WaitFor(2));
  QorInitDMA dma;
  Fill(dma, 1000, 64, 16, {{0, 1}});
  ASSERT_EQ(d->Init(&dma, 1), 0u);  // a debug message: not wanted
  registration.flags = QOR_DEBUG_INFO | QOR_DEBUG_DEBUG;
  ASSERT_EQ(d->Get(QOR_GET_SET_DEBUG_RECEIVER, &registration), 0u);
  ASSERT_EQ(d->Start(), 0u);
  // If the message from Init had been sent, it would have taken a place and moved the one about
  // the start away from index 3.
  ASSERT_TRUE(receiver.WaitFor(4));
  d->Stop();
  client_.FreeAll();  // the driver stops calling before it goes
  std::lock_guard lock(receiver.mutex);
  EXPECT_EQ(receiver.messages[0].first, QOR_DEBUG_INFO);
  EXPECT_NE(receiver.messages[1].second.find("connected to board 0"), std::string::npos);
  EXPECT_EQ(receiver.messages[3].first, QOR_DEBUG_DEBUG);
  EXPECT_NE(receiver.messages[3].second.find("started"), std::string::npos);
  for (const auto& id : receiver.threads) {
    EXPECT_NE(id, std::this_thread::get_id());
  }
}
