// Recordings of the simulated 24-bit board in pattern mode through the whole
// chain (board record, gathering thread, writer, file), checked sample by
// sample.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "boards/SimDevice.h"
#include "boards/SimPattern.h"
#include "sdk/QorDriverAccess.h"
#include "tests/support/SimBoards.h"

namespace strommel {
namespace {

class StreamTest : public qortest::SimBoardsSuite {
 protected:
  static void SetUpTestSuite() { RegisterBoards({QOR_MODULE_SIMBOARD_QSB0824P}); }

  void SetUp() override {
    qortest::SimBoardsSuite::SetUp();
    driver = std::make_unique<T_Driver>(std::make_unique<QorInstalledDrivers>());
    ASSERT_EQ(driver->loader->Device("QSB-0824P", &driver->device), 0u);
    QorDeviceKey key(1);
    ASSERT_EQ(driver->device->Connect(&key, 0), 0u);
    ASSERT_TRUE(board.Attach(driver.get()));
  }
  void TearDown() override {
    data.reset();
    board.StopDevice();
    board.attached = false;  // the device goes with its driver
    board.device = nullptr;
    driver.reset();
    qortest::SimBoardsSuite::TearDown();
  }

  // Records all 8 channels at 10 kHz (blocks of 5000 frames) until `blocks`
  // blocks are in the file or the thread ends otherwise; returns its exit code.
  std::int32_t Record(std::uint32_t blocks, GatherViewCallback view = nullptr) {
    data = std::make_unique<T_Data>();
    data->device = driver->device;
    data->board = &board;
    data->recordedCount = 8;
    for (int c = 0; c < 8; ++c) {
      data->recordedChannels[c] = c;
      data->recordedGains[c] = 1;
    }
    data->frequency = 10000.0f;
    EXPECT_TRUE(writer.Setup(10000.0f, 1, 8, 4, false, data.get(), driver->device, nullptr, nullptr));
    EXPECT_TRUE(data->Start(view, &writer, nullptr));
    EXPECT_EQ(writer.CreateFiles(path.c_str(), 1ull << 40, std::uint64_t{blocks} * 5000 * 32), 0);
    data->startEvent.Set();
    while (!data->Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    data->Shutdown();
    QorU32 overruns;
    driver->device->Get(simboard::kSimGetOverruns, &overruns);
    lost = overruns.data;
    EXPECT_TRUE(writer.CloseFiles().Ok());
    return data->exitCode.load();
  }

  test::ScratchFolder folder;
  std::string path = folder.File("stream.dat");
  std::unique_ptr<T_Driver> driver;
  T_Board board;
  T_MySwapClass writer;
  std::unique_ptr<T_Data> data;
  std::uint32_t lost = 0;
  const std::vector<unsigned> channels{0, 1, 2, 3, 4, 5, 6, 7};
};

// The ring holds more blocks than the recording takes, so that no pause of
// a loaded machine can lose one: the count of lost blocks must stay 0.
TEST_F(StreamTest, EverySampleArrivesInOrder) {
  Control("pattern = 1\ntimescale = 0.01\nring = 64\n");
  EXPECT_EQ(Record(40), kExitByLimit);
  EXPECT_EQ(lost, 0u);
  const auto check = simboard::VerifyPatternFile(path, 1, channels, 4);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.frames, 40u * 5000);
}

TEST_F(StreamTest, ASlowConsumerLosesBlocksAndTheVerifierFindsTheGap) {
  Control("pattern = 1\ntimescale = 0.01\nring = 2\n");  // a block every 5 ms
  const std::int32_t code =
      Record(12, [](const void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      });
  EXPECT_EQ(code, kExitByLimit);
  EXPECT_GT(lost, 0u);
  const auto check = simboard::VerifyPatternFile(path, 1, channels, 4);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.problem.rfind("gap at frame ", 0), 0u) << check.problem;
}

}  // namespace
}  // namespace strommel
