// The two fast acquisition boards: what they answer, the paired rate modes of
// the memory board, the starts that begin at once and the channel-count key.
#include <string>

#include "boards/SimCallLog.h"
#include "boards/SimDevice.h"
#include "boards/tests/SimTestEnv.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

using namespace simboard;

namespace {

// Drives two simulated acquisition boards through the component loader and checks both their
// answers and what the call log records. The fixture registers both drivers and writes a control
// text that names the log. Most tests then take a connected device, fill a start record with
// Select and pass it to OneBlock, which goes through Init, Start, the wait, Stop and GetData in
// that order. Results are read from the log and from the record itself, which Init may change.
// Devices belong to the shared loader, so none may be used after TearDown.
constexpr std::uint32_t kWaitMs = 5000;

class FastBoardTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    for (const char* path : {QOR_MODULE_SIMBOARD_QSB0408Q, QOR_MODULE_SIMBOARD_QSB0816H}) RegisterDriver(path);
    // The path must be set before Set runs, because Set writes it into the control text.
    log_ = root_ + "/calls.log";
    Set("");
  }
  void TearDown() override {
    // FreeAll unloads the driver modules, so it comes before the base class takes its environment
    // down.
    client_.FreeAll();
    SimTestEnv::TearDown();
  }
  // The test's own keys follow the two fixed ones, so a test that changes a setting keeps its log
  // and its time scale.
  void Set(const std::string& text) { Control("timescale = 0.001\ncalllog = " + log_ + "\n" + text); }
  // Gives a device connected at key 0, or null when the loader hands none out, so callers check
  // with ASSERT_NE. A failed Connect is reported but the device is still returned. EXPECT is used
  // because ASSERT cannot leave a function that returns a value.
  IQorDevice* Connected(const char* name) {
    IQorDevice* device = nullptr;
    QorDllInterfaceKey key(name, reinterpret_cast<void**>(&device));
    EXPECT_EQ(client_.GetDeviceInterface(&key), 0u) << name;
    if (device == nullptr) return nullptr;
    QorDeviceKey board(0);
    EXPECT_EQ(device->Connect(&board, 0), 0u) << name;
    return device;
  }
  // Every listed entry is reset first, then the chosen ones get control 1, so nothing is left from
  // an earlier use of the record. Each chosen index must be below listed: with 8 listed and {0,
  // 5}, entries 0 and 5 are on and the other six keep their defaults.
  static void Select(QorInitADC& init, double rate, std::uint32_t size, unsigned listed,
                     std::initializer_list<unsigned> channels) {
    init.frequency = rate;
    init.bufferSize = size;
    init.channels.SetLength(listed);
    for (unsigned i = 0; i < listed; ++i) init.channels[i] = QorChannel();
    for (unsigned c : channels) init.channels[c].control = 1;
  }
  // Runs one block and returns its GetData line of the call log.
  CallRecord OneBlock(IQorDevice* d, QorInitADC& init) {
    EXPECT_EQ(d->Init(&init, 1), 0u);
    EXPECT_EQ(d->Start(), 0u);
    QorU32 wait(kWaitMs);
    // The wait has to end before Stop, otherwise the block could be cut short. The value passed in
    // is the time limit.
    EXPECT_EQ(d->Get(QOR_GET_WAIT_BUFFER_READY, &wait), 0u);
    d->Stop();
    // Room for 1,048,576 samples, twice the largest block these tests ask for, which is 524288
    // frames of one channel.
    QorBufferTypeS16 samples(1u << 20);
    EXPECT_EQ(d->GetData(&samples, 0), 0u);
    // GetData must stay the last call made here, since the caller receives whatever line ends the
    // log.
    return ReadCallLog(log_).back();
  }

  // The log grows with each block of a test, so the whole of it is walked and the latest Init
  // wins. Without an Init line the result is an empty record.
  CallRecord LastInit() const {
    CallRecord init;
    for (CallRecord& r : ReadCallLog(log_))
      if (r.call == "Init") init = std::move(r);
    return init;
  }

  QorDllClient client_;
  std::string log_;
};

TEST_F(FastBoardTest, CapabilitiesListsAndTexts) {
  struct Case {
    const char* board;
    std::uint32_t cap;
    bool present;
  };
  const Case cases[] = {
      {"QSB-0408Q", QOR_CAPS_DEVICE_PCI_EXPRESS, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_PCI, false},
      {"QSB-0408Q", QOR_CAPS_SOFT_INIT_MEMORY, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_FREQUENCY_LIST, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_SIZE_LIST, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_QUADRO_FREQUENCY_MODE, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_FREE_CHANNEL_SELECT_IN_EXT_MODE, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_EXT_SYNC_GAIN_LIST, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_INPUT_RESIST_50_OHM, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_INPUT_RESIST_1_MOHM, false},
      {"QSB-0408Q", QOR_CAPS_DEVICE_HYSTERESIS, true},
      {"QSB-0408Q", QOR_CAPS_DEVICE_START_DELAY, false},
      {"QSB-0816H", QOR_CAPS_DEVICE_USB1_1, true},
      {"QSB-0816H", QOR_CAPS_DEVICE_USB2_0, false},
      {"QSB-0816H", QOR_CAPS_SOFT_INIT_DMA, true},
      {"QSB-0816H", QOR_CAPS_DEVICE_FREQUENCY_LIST, false},
      {"QSB-0816H", QOR_CAPS_DEVICE_SYNCHRO_CHANNELS, false},
      {"QSB-0816H", QOR_CAPS_DEVICE_START_DELAY, true},
      {"QSB-0816H", QOR_CAPS_DEVICE_TIMER_8254, true},
      {"QSB-0816H", QOR_CAPS_SOFT_INIT_TIMER, true},
      {"QSB-0816H", QOR_CAPS_DEVICE_FLASH_INFO_ONBOARD, true},
      {"QSB-0816H", QOR_CAPS_DEVICE_HYSTERESIS, false},
  };
  for (const Case& c : cases) {
    IQorDevice* d = Connected(c.board);
    ASSERT_NE(d, nullptr);
    QorU32 q(c.cap);
    // A capability is present when Get answers 0. Comparing that with the flag checks the absent
    // ones as strictly as the present ones.
    EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &q) == 0, c.present) << c.board << " " << std::hex << c.cap;
  }
  IQorDevice* q = Connected("QSB-0408Q");
  QorBufferTypeDouble rates(32);
  ASSERT_EQ(q->Get(QOR_GET_DEVICE_FREQUENCY_LIST, &rates), 0u);
  ASSERT_EQ(rates.Length(), 5u);
  EXPECT_EQ(rates[0], 50e6);
  QorU32 value;
  ASSERT_EQ(q->Get(QOR_GET_DEVICE_SYNC_CHANNEL_COUNT, &value), 0u);
  EXPECT_EQ(value.data, 4u);
  ASSERT_EQ(q->Get(QOR_GET_DEVICE_DATA_BITS, &value), 0u);
  EXPECT_EQ(value.data, 8u);
  QorBufferTypeU32 gains(32);
  // The refusal agrees with the table above, where this board lacks the 1 MOhm input.
  EXPECT_NE(q->Get(QOR_GET_DEVICE_GAIN_LIST_1_MOHM, &gains), 0u);
  ASSERT_EQ(q->Get(QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_50_OHM, &gains), 0u);
  EXPECT_EQ(gains.Length(), 3u);

  IQorDevice* h = Connected("QSB-0816H");
  QorDouble rate;
  ASSERT_EQ(h->Get(QOR_GET_DEVICE_MAX_FREQUENCY, &rate), 0u);
  EXPECT_EQ(rate.data, 500000.0);
  ASSERT_EQ(h->Get(QOR_GET_DEVICE_MIN_FREQUENCY, &rate), 0u);
  EXPECT_EQ(rate.data, 1000.0);
  ASSERT_EQ(h->Get(QOR_GET_DEVICE_GAIN_LIST_50_OHM, &gains), 0u);
  EXPECT_EQ(gains.Length(), 3u);
  ASSERT_EQ(h->Get(QOR_GET_DEVICE_GAIN_LIST_1_MOHM, &gains), 0u);
  // The same buffer has now been filled three times with lengths 3, 3 and 5, so each answer
  // replaces the list instead of adding to it.
  EXPECT_EQ(gains.Length(), 5u);
  EXPECT_EQ(h->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), 0u) << "a USB board answers its presence";
}

// Double and quadro modes take one channel of each pair or four at twice or
// four times the rate; the normal mode takes every chosen channel.
TEST_F(FastBoardTest, PairedModesSampleOneChannelOfEachGroupFaster) {
  IQorDevice* d = Connected("QSB-0408Q");
  ASSERT_NE(d, nullptr);
  struct Case {
    std::uint32_t flags;
    // The array behind this list lives as long as the cases table because the entries are written
    // in braces in place. A Case copied out of the table would not keep it alive.
    std::initializer_list<unsigned> chosen;
    std::uint32_t size;
    double rate;
    const char* channels;
    std::uint32_t sizeOut;
  };
  // In the last row one channel of the four is kept, the first chosen, so {1, 3} gives "1". Its
  // size 400000 is raised to 524288, which is 4 x 131072.
  const Case cases[] = {
      {0, {0, 1, 3}, 4096, 25e6, "0,1,3", 4096},
      {1, {1, 2}, 8192, 50e6, "1,2", 8192},
      {1, {0, 1, 3}, 8192, 50e6, "0,3", 8192},  // one of each pair: the first chosen
      {2, {2}, 16384, 100e6, "2", 16384},
      {2, {1, 3}, 400000, 100e6, "1", 524288},  // the quadro list is the list x 4
  };
  for (const Case& c : cases) {
    QorInitMemory mem;
    Select(mem, 25e6, c.size, 4, c.chosen);
    mem.memoryFlags = c.flags;
    const CallRecord data = OneBlock(d, mem);
    EXPECT_EQ(data.Field("channels"), c.channels) << c.flags;
    // Init writes the size it settled on back into the record, and the log must show the same
    // number of frames.
    EXPECT_EQ(mem.bufferSize, c.sizeOut) << c.flags;
    EXPECT_EQ(data.Number("frames"), c.sizeOut) << c.flags;
    const CallRecord init = LastInit();
    EXPECT_EQ(init.Real("rate"), 25e6) << "the driver keeps the base rate: " << c.flags;
  }
}

// External start, external clock and master start begin the block at once;
// the delay and hysteresis fields are taken and logged.
TEST_F(FastBoardTest, StartsBeginAtOnceAndDelaysAreLogged) {
  IQorDevice* h = Connected("QSB-0816H");
  ASSERT_NE(h, nullptr);
  QorInitDMA dma;
  // Two channels that are not neighbours show that the choice is kept as given and not turned into
  // a run from 0.
  Select(dma, 100000, 1024, 8, {0, 5});
  dma.startType = 4 | 0x10;
  dma.control = 2;
  dma.frameFrequency = 200000;
  EXPECT_EQ(OneBlock(h, dma).Field("channels"), "0,5") << "no trigger file needed";
  IQorDevice* q = Connected("QSB-0408Q");
  ASSERT_NE(q, nullptr);
  for (std::uint32_t start : {4u, 32u, 1u | 0x10u}) {
    QorInitMemory mem;
    Select(mem, 50e6, 1024, 4, {0});
    mem.startType = start;
    // Hysteresis and delay get different values so that a mix-up of the two fields would show.
    mem.hysteresis = 12;
    mem.delay = 7;
    EXPECT_EQ(OneBlock(q, mem).Number("frames"), 1024u) << start;
    // These fields appear in the Init line of the log, while OneBlock returns the GetData line.
    const CallRecord init = LastInit();
    EXPECT_EQ(init.Number("hysteresis"), 12u);
    EXPECT_EQ(init.Number("delay"), 7u);
  }
}

TEST_F(FastBoardTest, ChannelsKeyLimitsWhatABoardAnswersAndAcquires) {
  const struct {
    const char* board;
    const char* control;
    std::uint32_t count;
    // What is left of the channels asked for. With {0, 1, 7} chosen and a count of 2, channel 7
    // falls away and "0,1" remains; a count of 20 is held to the board's 8, so all three stay. A
    // key with a board's name in front leaves the other board alone.
    const char* acquired;
  } cases[] = {{"QSB-0816H", "channels = 2\n", 2, "0,1"},
               {"QSB-0816H", "channels = 20\n", 8, "0,1,7"},
               {"QSB-0816H", "QSB-0408Q.channels = 1\n", 8, "0,1,7"},
               {"QSB-0408Q", "QSB-0408Q.channels = 1\n", 1, "0"}};
  for (const auto& c : cases) {
    // The control text is in place before the device is created and asked for its count.
    Set(c.control);
    IQorDevice* d = Connected(c.board);
    ASSERT_NE(d, nullptr);
    QorU32 count;
    ASSERT_EQ(d->Get(QOR_GET_DEVICE_CHANNEL_COUNT, &count), 0u);
    EXPECT_EQ(count.data, c.count) << c.board << " " << c.control;
    const bool memory = std::string(c.board) == "QSB-0408Q";
    QorInitDMA dma;
    QorInitMemory mem;
    // The cast gives both branches one base reference. Without it the two record types have no
    // common type, and the reference must reach the real record because Init gets it through this
    // name.
    QorInitADC& init = memory ? static_cast<QorInitADC&>(mem) : dma;
    // Bare braces cannot be operands of a conditional, so the list type is spelled out. The lists
    // last until the call to Select ends, which is as long as they are needed.
    Select(init, memory ? 50e6 : 100000, 1024, memory ? 4 : 8, memory ? std::initializer_list<unsigned>{0, 1}
                                                                      : std::initializer_list<unsigned>{0, 1, 7});
    EXPECT_EQ(OneBlock(d, init).Field("channels"), c.acquired) << c.board << " " << c.control;
  }
  std::vector<std::string> warnings;
  // Zero and a word that is no number are each reported once, which makes two warnings. The parser
  // is called directly, so no device takes part.
  ParseControl("channels = 0\nchannels = x\n", "QSB-0816H", &warnings);
  EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
