// The streaming board QSB-0824P: 4-byte samples, the pattern mode, the
// external start, the driver ring and the answers no other board gives.
#include <thread>

#include "boards/SimDevice.h"
#include "boards/SimPattern.h"
#include "boards/tests/SimTestEnv.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorCaps.h"
#include "sdk/QorDllClient.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

using namespace std::chrono_literals;
using namespace simboard;

namespace {

class StreamDeviceTest : public SimTestEnv {
 protected:
  // The base class prepares the registry first, because the driver is registered into it.
  void SetUp() override {
    SimTestEnv::SetUp();
    RegisterDriver(QOR_MODULE_SIMBOARD_QSB0824P);
  }
  // The client lets go of its drivers before the base class takes down the environment they run
  // in.
  void TearDown() override {
    client_.FreeAll();
    SimTestEnv::TearDown();
  }
  // Connected and applied: channels 1 and 6, 1000 frames per block.
  IQorDevice* Applied(std::uint32_t startType = 1) {
    IQorDevice* device = nullptr;
    // The key carries the address of the local pointer, and the client stores the interface
    // through it.
    QorDllInterfaceKey key("QSB-0824P", reinterpret_cast<void**>(&device));
    // EXPECT is used throughout, since the ASSERT macros return without a value and do not compile
    // in a function that returns a pointer.
    EXPECT_EQ(client_.GetDeviceInterface(&key), 0u);
    QorDeviceKey board(1);
    EXPECT_EQ(device->Connect(&board, 0), 0u);
    QorInitDMA init;
    init.startType = startType;
    init.frequency = 100000.0;
    init.bufferSize = 1000;
    init.channels.SetLength(32);
    init.channels[1].control = 1;
    init.channels[6].control = 1;
    EXPECT_EQ(device->Init(&init, 1), 0u);
    return device;
  }
  // The result is the driver's own code: 0 when a block is ready, kWaitTimedOut when the time is
  // over.
  static std::uint32_t Wait(IQorDevice* d, std::uint32_t ms) {
    QorU32 timeout(ms);
    return d->Get(QOR_GET_WAIT_BUFFER_READY, &timeout);
  }

  QorDllClient client_;
};

TEST_F(StreamDeviceTest, PatternBlocksOf4ByteSamplesFollowEachOther) {
  Control("timescale = 0\npattern = 1\n");
  IQorDevice* d = Applied();
  QorU32 bits, average(0);
  ASSERT_EQ(d->Get(QOR_GET_DEVICE_DATA_BITS, &bits), 0u);
  EXPECT_EQ(bits.data, 24u);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_HARDWARE_AVERAGE, &average), 0u);
  QorU32 cap(QOR_CAPS_DEVICE_SYNCHRO_CHANNELS);
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_CAPABLE, &cap), 0u);
  ASSERT_EQ(d->Start(), 0u);
  // Two channels of 1000 frames make 2000 samples per block.
  QorBufferTypeS32 samples(2000);
  QorBufferTypeS16 narrow(2000);
  for (std::uint64_t block = 0; block < 3; ++block) {
    ASSERT_EQ(Wait(d, 1000), 0u);
    ASSERT_EQ(d->GetData(&samples, 0), 0u);
    ASSERT_EQ(samples.Length(), 2000u);
    EXPECT_EQ(static_cast<std::uint32_t>(samples[0]), PatternWord(1, block * 1000, 1));
    // Samples are interleaved by frame, so index 1999 is 999 * 2 + 1: the second channel, 6, of
    // the last frame. The frame number runs on over the blocks, from 999 to 1999 and 2999.
    EXPECT_EQ(static_cast<std::uint32_t>(samples[1999]), PatternWord(1, block * 1000 + 999, 6));
  }
  EXPECT_EQ(d->GetData(&narrow, 0), QOR_API_PARAMETER_INVALID) << "4-byte samples only";
  d->Stop();
}

TEST_F(StreamDeviceTest, ExternalStartDeliversNothingUntilTheTriggerFires) {
  Control("timescale = 0\n");
  // Start type 4 selects the external start, so starting the device succeeds but completes no
  // block yet.
  IQorDevice* d = Applied(4);
  ASSERT_EQ(d->Start(), 0u);
  EXPECT_EQ(Wait(d, 100), kWaitTimedOut);
  // The control file is rewritten while the main thread already waits without a limit. The pending
  // wait must notice the change itself, or it would never return.
  std::thread fire([this] {
    std::this_thread::sleep_for(50ms);
    Control("timescale = 0\ntrigger = fire\n");
  });
  EXPECT_EQ(Wait(d, 0xFFFFFFFFu), 0u);
  fire.join();
  d->Stop();
}

TEST_F(StreamDeviceTest, FaultsFromABlockAndTheirAnswers) {
  // Blocks are counted from 0: block 0 is whole, block 1 is short and reading fails from block 2,
  // with the error code given in the file.
  Control("timescale = 0\nfail = getdata@2\ngetdata.error = 0x07040000\nshort = 1\npresent = undefined\n");
  IQorDevice* d = Applied();
  EXPECT_EQ(d->Get(QOR_GET_DEVICE_IS_PRESENT, nullptr), QOR_API_FUNCTION_GETCODENOTDEFINED);
  ASSERT_EQ(d->Start(), 0u);
  QorBufferTypeS32 samples(2000);
  ASSERT_EQ(Wait(d, 1000), 0u);
  ASSERT_EQ(d->GetData(&samples, 0), 0u);
  EXPECT_EQ(samples.Length(), 2000u);
  ASSERT_EQ(Wait(d, 1000), 0u);
  ASSERT_EQ(d->GetData(&samples, 0), 0u);
  EXPECT_EQ(samples.Length(), 1000u) << "block 1 is short";
  // The fault concerns reading the data alone, so the wait for block 2 still succeeds.
  ASSERT_EQ(Wait(d, 1000), 0u);
  EXPECT_EQ(d->GetData(&samples, 0), QOR_API_PARAMETER_INVALID) << "from block 2 on";
  d->Stop();
}

TEST_F(StreamDeviceTest, RingCountsTheBlocksASlowConsumerLost) {
  // A block lasts 1000 frames / 100 kHz at the real time scale.
  Control("timescale = 1\nring = 2\n");  // blocks of 10 ms
  IQorDevice* d = Applied();
  ASSERT_EQ(d->Start(), 0u);
  ASSERT_EQ(Wait(d, 1000), 0u);
  // About 10 blocks complete in this time and the ring holds 2, so some 8 are lost. Asking for at
  // least 5 allows for inexact timing.
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(Wait(d, 1000), 0u);
  QorU32 overruns;
  ASSERT_EQ(d->Get(kSimGetOverruns, &overruns), 0u);
  EXPECT_GE(overruns.data, 5u);
  d->Stop();
}

}  // namespace
