// The board record, the board's initialisation and the gathering thread, on
// fake boards that give the answers a test needs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "sdk/QorCaps.h"
#include "sdk/QorErrors.h"
#include "sdk/QorGetCodes.h"

namespace strommel {
namespace {

using test::AnsweringDevice;

// A board that streams counting samples: every Init answers the next of
// `initResults` (then 0), the buffer wait returns at once (or, with
// `holdWaits`, when the board is stopped), and faults start at chosen blocks.
class StreamDevice : public AnsweringDevice {
 public:
  StreamDevice() {
    u32[QOR_GET_DEVICE_DATA_BITS] = 16;
    u32[QOR_GET_DEVICE_CHANNEL_COUNT] = 4;
    u32[QOR_GET_DEVICE_MAX_BUFFER_SIZE] = 65536;
    onInit = [this](QorBaseType* s, std::uint32_t) {
      std::lock_guard lock(mutex_);
      // The caller's structure may be gone or changed by the time a test looks, so each Init keeps
      // its own copy, for the checking call as well as the applying one.
      inits.push_back(std::make_unique<QorInitDMA>());
      *inits.back() = *static_cast<QorInitDMA*>(s);
      const std::uint32_t r = next < initResults.size() ? initResults[next] : 0;
      ++next;
      return r;
    };
    onGetData = [this](QorBaseType* b, std::uint32_t) -> std::uint32_t {
      // Blocks count from 0, and a block that is made to fail is counted too. With getDataFailAt =
      // 1, one block is delivered and the second fetch returns the error.
      const int block = blocksServed++;
      if (block == getDataFailAt) return getDataError;
      std::uint32_t n = 0;
      if (b->type == QorBufferTypeS16::kType) {
        auto* buffer = static_cast<QorBufferTypeS16*>(b);
        for (std::uint32_t i = 0; i < buffer->Capacity(); ++i) buffer->data[i] = static_cast<std::int16_t>(i);
        n = buffer->Capacity();
        // A short block still reports success; only its length tells. With room for 500 samples it
        // announces 250, which the gathering thread has to notice by itself.
        buffer->SetLength(block == shortAt ? n / 2 : n);
      }
      return 0;
    };
  }

  std::uint32_t Get(std::uint32_t code, QorBaseType* p) override {
    if (code == QOR_GET_WAIT_BUFFER_READY) {
      std::unique_lock lock(mutex_);
      // Noted before the wait can block, so a test can tell from the list that the thread has
      // arrived here.
      waits.push_back(static_cast<QorU32*>(p)->data);
      if (holdWaits) {
        changed_.wait(lock, [this] { return stopped_; });
        return 0x02040000u;
      }
      // The wait just noted has index size - 1, so failWaitAt = 2 fails the third wait. The
      // default -1 matches none, as the list holds at least one entry here.
      if (static_cast<int>(waits.size()) - 1 == failWaitAt) return 0x09020000u | 258u;
      return 0;
    }
    // Releases a held wait as Stop does, but without adding to the count of stops.
    if (code == QOR_GET_GATHERING_CANCEL_WAIT) {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      changed_.notify_all();
      return 0;
    }
    if (code == QOR_GET_DEVICE_IS_PRESENT) {
      ++presenceQueries;
      return presentAnswer;
    }
    return AnsweringDevice::Get(code, p);
  }
  std::uint32_t Stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      ++stops;
    }
    // Notifies after the lock is released, so the woken wait can take the mutex at once.
    changed_.notify_all();
    return 0;
  }
  std::uint32_t Start() override {
    std::lock_guard lock(mutex_);
    // Clears the mark of an earlier stop; otherwise a held wait in the next run would return
    // immediately.
    stopped_ = false;
    ++starts;
    return startResult;
  }

  std::vector<std::uint32_t> initResults;
  std::vector<std::unique_ptr<QorInitDMA>> inits;
  std::vector<std::uint32_t> waits;
  bool holdWaits = false;
  // For the three block and wait positions, -1 means that the fault does not occur.
  int failWaitAt = -1;
  int getDataFailAt = -1;
  std::uint32_t getDataError = QOR_API_PARAMETER_INVALID;
  int shortAt = -1;
  std::uint32_t presentAnswer = 0;
  std::atomic<int> blocksServed{0};
  std::atomic<int> presenceQueries{0};
  int starts = 0, stops = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next = 0;
  bool stopped_ = false;
};

std::vector<std::pair<HWND, UINT>> gPosted;
std::mutex gPostedMutex;
// A free function has no fixture to record into, so the posts go to globals. The mutex lets a post
// made on another thread be counted from the test.
BOOL RecordPost(HWND window, UINT message, WPARAM, LPARAM) {
  std::lock_guard lock(gPostedMutex);
  gPosted.emplace_back(window, message);
  return TRUE;
}

class GatheringTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The list is global and outlives each fixture, so posts from an earlier test must not be
    // counted here.
    gPosted.clear();
    driver.device = &device;
  }
  void TearDown() override { driver.device = nullptr; }

  // Attaches the board and fills a recording of channels 0 and 2.
  void Prepare(float frequency = 1000.0f) {
    // Attach comes first because it sets board.sampleSize, which the writer's Setup needs below.
    // Device answers that Attach reads must therefore be in place before Prepare is called.
    ASSERT_TRUE(board.Attach(&driver));
    // A fresh record clears the error flags and exit code of the previous run. The writer was
    // given a pointer to the old record, so its Setup has to follow with the new one.
    data = std::make_unique<T_Data>();
    data->device = &device;
    data->board = &board;
    data->recordedCount = 2;
    data->recordedChannels[0] = 0;
    data->recordedChannels[1] = 2;
    data->recordedGains[0] = 4;
    data->recordedGains[1] = 8;
    data->frequency = frequency;
    // Not a real window: RecordPost only stores the handle, so nothing is sent to it.
    data->notifyWindow = reinterpret_cast<HWND>(0x1234);
    data->notifyMessage = WM_RECORDER_THREAD_ENDED;
    data->postMessage = RecordPost;
    ASSERT_TRUE(writer.Setup(frequency, 1, 2, static_cast<std::uint32_t>(board.sampleSize), false, data.get(),
                             &device, nullptr, nullptr));
  }
  // Starts, releases the thread and waits until it has ended by itself.
  void RunToEnd() {
    ASSERT_TRUE(data->Start(nullptr, &writer, nullptr));
    data->startEvent.Set();
    while (!data->Ended()) Sleep(1);
  }
  std::size_t Posted() {
    std::lock_guard lock(gPostedMutex);
    return gPosted.size();
  }

  // Members are destroyed in reverse order, so the recording goes first, while the writer, board
  // and device it points to still exist.
  StreamDevice device;
  T_Driver driver;
  T_Board board;
  T_MySwapClass writer;
  std::unique_ptr<T_Data> data;
};

TEST_F(GatheringTest, AttachReadsTheBoardsProperties) {
  // An answer of 0 is no usable size, so the board falls back to 0x800000. The failed gain list
  // below likewise falls back to the single gain 1.
  device.u32[QOR_GET_DEVICE_MAX_BUFFER_SIZE] = 0;
  device.u32Lists[QOR_GET_DEVICE_BASE_LIST] = {1, 2};
  device.doubles[QOR_GET_DEVICE_MAX_FREQUENCY] = 500000.0;
  device.doubles[QOR_GET_DEVICE_MIN_FREQUENCY] = 10.0;
  device.getResults[QOR_GET_DEVICE_GAIN_LIST] = 0x09040000u;
  device.caps = {QOR_CAPS_DEVICE_USB2_0, QOR_CAPS_DEVICE_EXTERNAL_START};
  ASSERT_TRUE(board.Attach(&driver));
  EXPECT_EQ(board.maxBufferSize.load(), 0x800000u);
  EXPECT_EQ(board.baseList.Length(), 2u);
  EXPECT_EQ(board.maxFrequency, 500000.0f);
  EXPECT_EQ(board.minFrequency, 10.0f);
  ASSERT_EQ(board.gainList.Length(), 1u);
  EXPECT_EQ(board.gainList[0], 1u);
  EXPECT_TRUE(board.isUsb);
  EXPECT_TRUE(board.hasExternalStart);
  EXPECT_FALSE(board.hasDifferential);
  EXPECT_FALSE(board.digitalInAnalog);

  // The doubles set above still answer 500000 and 10, so these expectations show that a frequency
  // list takes precedence. Attaching with a null driver reads the device already held once more.
  device.doubleLists[QOR_GET_DEVICE_FREQUENCY_LIST] = {100000.0, 50000.0, 1000.0};
  ASSERT_TRUE(board.Attach(nullptr));
  EXPECT_EQ(board.maxFrequency, 100000.0f);
  EXPECT_EQ(board.minFrequency, 1000.0f);

  // Sample width, code range and digital lines follow from the data bits. 12 bits sit in 2 bytes
  // and leave 16 - 12 = 4 low bits for digital lines, mask 0xF; 24 bits in 4 bytes leave 8, mask
  // 0xFF. A width of 40 is handled as 2-byte samples without digital lines, even though the
  // capability is reported.
  const std::tuple<std::uint32_t, int, int> widths[] = {{12u, 2, 32767}, {24u, 4, 2147483647}, {40u, 2, 32767}};
  for (auto [bits, size, maxCode] : widths) {
    device.u32[QOR_GET_DEVICE_DATA_BITS] = bits;
    device.caps = {QOR_CAPS_DEVICE_DIGITAL_PORT_DATA_WITH_ANALOG_DATA};
    ASSERT_TRUE(board.Attach(&driver));
    EXPECT_EQ(board.sampleSize, size) << bits;
    EXPECT_EQ(board.maxCode, maxCode) << bits;
    EXPECT_EQ(board.minCode, -maxCode) << bits;
    EXPECT_EQ(board.digitalInAnalog, bits == 12 || bits == 24) << bits;
    EXPECT_EQ(board.digitalLineMask, bits == 12 ? 0xFu : bits == 24 ? 0xFFu : 0u) << bits;
  }
}

TEST_F(GatheringTest, BufferSizeRule) {
  struct Case {
    float frequency;
    bool synchro;
    std::uint32_t largest;
    bool largestFails;
    std::uint32_t bufferSize;
  };
  // The size per channel is a quarter of a second, held between limits: 1000 Hz gives 250. At 10
  // Hz the minimum applies, 32 with synchronous channels, or 32 / 2 = 16 when two channels share
  // it. At 1 MHz, 250000 is cut to 65536, or to 32768 when shared. At 1e10 Hz with no answer for
  // the largest buffer, 2.5e9 is held to 0x7FFFFFFF, so that twice it still fits 32 bits.
  const Case cases[] = {
      {10.0f, true, 65536, false, 32},          {10.0f, false, 65536, false, 16},
      {1.0e6f, true, 65536, false, 65536},      {1.0e6f, false, 65536, false, 32768},
      {1.0e10f, true, 0, true, 0x7FFFFFFFu},    {1000.0f, false, 65536, false, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    device.caps = c.synchro ? std::set<std::uint32_t>{QOR_CAPS_DEVICE_SYNCHRO_CHANNELS} : std::set<std::uint32_t>{};
    device.u32[QOR_GET_DEVICE_MAX_BUFFER_SIZE] = c.largest;
    // The device is shared by the cases, so a failure set for one has to be erased for the next.
    if (c.largestFails) device.getResults[QOR_GET_DEVICE_MAX_BUFFER_SIZE] = 0x09040000u;
    else device.getResults.erase(QOR_GET_DEVICE_MAX_BUFFER_SIZE);
    Prepare(c.frequency);
    std::uint32_t n = 0;
    float inForce = 0;
    ASSERT_TRUE(data->InitBoard(&n, &inForce));
    ASSERT_FALSE(device.inits.empty());
    EXPECT_EQ(device.inits.back()->bufferSize, c.bufferSize);
    EXPECT_EQ(n, c.bufferSize * 2);
    // Prepare does not empty this list; without clearing it, the check for an Init could pass on
    // an earlier case's entry.
    device.inits.clear();
  }
}

TEST_F(GatheringTest, InitSendsAll32ChannelEntriesWithTheRecordedGains) {
  Prepare();
  data->differential = true;
  data->externalStart = true;
  std::uint32_t n = 0;
  float inForce = 0;
  ASSERT_TRUE(data->InitBoard(&n, &inForce));
  ASSERT_EQ(device.inits.size(), 2u) << "checked and applied, both in mode 1";
  for (const auto& seen : device.inits) {
    // Recorded gains are stored by position in the recording, but channel entries by board
    // channel: the second gain, 8, belongs in entry 2, not 1. Entries not recorded get gain 1 and
    // control 0, also beyond the board's four channels.
    const QorInitDMA& init = *seen;
    ASSERT_EQ(init.channels.Length(), 32u);
    EXPECT_EQ(init.channels[0].gain, 4u);
    EXPECT_EQ(init.channels[0].control, 1u);
    EXPECT_EQ(init.channels[1].gain, 1u);
    EXPECT_EQ(init.channels[1].control, 0u);
    EXPECT_EQ(init.channels[2].gain, 8u);
    EXPECT_EQ(init.channels[2].control, 1u);
    for (std::uint32_t i = 3; i < 32; ++i) EXPECT_EQ(init.channels[i].gain, 1u);
    EXPECT_EQ(init.startType, 4u);
    EXPECT_EQ(init.control, 1u);
    EXPECT_EQ(init.dmaMode, 1u);
  }
  EXPECT_TRUE(board.initialised);
}

TEST_F(GatheringTest, FailedCheckOrApplyEndsBeforeTheLoop) {
  for (std::vector<std::uint32_t> results : {std::vector<std::uint32_t>{0x010B0000u},
                                             std::vector<std::uint32_t>{0, 0x010B0000u}}) {
    SCOPED_TRACE(results.size() == 1 ? "check" : "apply");
    gPosted.clear();
    device.inits.clear();
    device.initResults = results;
    Prepare();
    EXPECT_FALSE(data->Start(nullptr, &writer, nullptr));
    EXPECT_TRUE(data->initError);
    EXPECT_EQ(data->initErrorCode.load(), 0x010B0000u);
    EXPECT_EQ(data->exitCode.load(), kExitBeforeLoop);
    data->Shutdown();
    // A run that never reached the loop still gives one notice, and Shutdown does not add a
    // second.
    EXPECT_EQ(Posted(), 1u);
    device.initResults.clear();
  }
}

TEST_F(GatheringTest, ShutdownAtTheStartEventStartsAndStopsTheBoard) {
  Prepare();
  ASSERT_TRUE(data->Start(nullptr, &writer, nullptr));
  // The start event has not been set, so the thread is still waiting for it and Shutdown has to
  // release it. The board is nevertheless started once and then stopped, and the window gets its
  // notice.
  data->Shutdown();
  EXPECT_EQ(data->exitCode.load(), kExitByUser);
  EXPECT_EQ(device.starts, 1);
  // At least one, because how often the board is told to stop does not matter here.
  EXPECT_GE(device.stops, 1);
  EXPECT_FALSE(board.running);
  EXPECT_EQ(Posted(), 1u);
  EXPECT_FALSE(data->priorityGranted.empty());
}

TEST_F(GatheringTest, StopDuringTheBufferWaitEndsSilently) {
  // Keeps the thread inside the wait until the board is stopped, so the stop cannot arrive during
  // a fetch.
  device.holdWaits = true;
  Prepare();
  ASSERT_TRUE(data->Start(nullptr, &writer, nullptr));
  data->startEvent.Set();
  while (device.waits.empty()) Sleep(1);
  // The flag must be set before the board stops: stopping releases the wait, and the woken thread
  // has to find the request there to end with code 0 and no notice.
  data->stopRequested = true;
  board.StopDevice();
  data->Shutdown();
  EXPECT_EQ(data->exitCode.load(), 0);
  EXPECT_EQ(Posted(), 0u);
  EXPECT_EQ(device.blocksServed.load(), 0) << "no further fetch or write";
}

TEST_F(GatheringTest, ExitCodes) {
  struct Case {
    const char* name;
    std::function<void(GatheringTest&)> arrange;
    std::int32_t exitCode;
    bool running;  // the board is left running
  };
  // Each arrangement runs after Prepare and before Start, so it can override what Prepare set. In
  // the limit case 1ull << 40 is out of reach for so short a run, and the 1000 ends it. Cases
  // without a file can still end on a fault at block 1 or wait 2, because the first flush comes
  // later.
  const Case cases[] = {
      {"limit", [](GatheringTest& t) { ASSERT_EQ(t.writer.CreateFiles("/dev/null", 1ull << 40, 1000), 0); },
       kExitByLimit, false},
      {"write error", [](GatheringTest&) {}, kExitByWriteError, false},  // no file: the first flush fails
      {"unplugged USB board",
       [](GatheringTest& t) {
         t.device.caps = {QOR_CAPS_DEVICE_USB2_0};
         t.device.presentAnswer = 0x01010000u;
         // The capabilities changed after Prepare had attached the board, so it must be attached
         // again for isUsb to become true.
         ASSERT_TRUE(t.board.Attach(nullptr));
       },
       kExitByUnplug, false},
      {"USB board whose driver does not define the presence query",
       [](GatheringTest& t) {
         t.device.caps = {QOR_CAPS_DEVICE_USB2_0};
         t.device.presentAnswer = QOR_API_FUNCTION_GETCODENOTDEFINED;  // counts as present
         ASSERT_TRUE(t.board.Attach(nullptr));
       },
       kExitByWriteError, false},
      {"no buffer", [](GatheringTest& t) { t.device.failWaitAt = 2; }, kExitByNoData, true},
      {"analysis error",
       [](GatheringTest& t) {
         t.data->analysis.mode = kModeSynchro;
         t.data->analysis.synchroAnalog.used = true;
         t.writer.analyser.SetSynchroSizes(0x80000000u, 0x7FFFFFFFu);
         // Setup is repeated because the analysis settings were changed after the one in Prepare.
         t.writer.Setup(1000.0f, 1, 2, 2, false, t.data.get(), &t.device, nullptr, nullptr);
       },
       kExitByAnalyseError, false},
      {"get error", [](GatheringTest& t) { t.device.getDataFailAt = 1; }, kExitByGetError, false},
      {"other get error",
       [](GatheringTest& t) {
         t.device.getDataFailAt = 1;
         // A different error from the fetch leads to the same exit code; the code does not depend
         // on which error it was.
         t.device.getDataError = 0x01090000u;
       },
       kExitByGetError, false},
      {"short block",
       [](GatheringTest& t) {
         t.device.shortAt = 1;
         ASSERT_EQ(t.writer.CreateFiles("/dev/null", 1ull << 40, 0), 0);
       },
       kExitByGetError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPosted.clear();
    device.caps.clear();
    device.presentAnswer = 0;
    // One device serves all the cases, so a leftover fault would end the next run too early. The
    // block and wait counts restart as well, since fault positions are measured against them.
    device.failWaitAt = device.getDataFailAt = device.shortAt = -1;
    device.getDataError = QOR_API_PARAMETER_INVALID;
    device.blocksServed = 0;
    device.waits.clear();
    device.presenceQueries = 0;
    Prepare();
    c.arrange(*this);
    RunToEnd();
    EXPECT_EQ(data->exitCode.load(), c.exitCode);
    // After a missing buffer the thread leaves the board running, while the other endings here
    // stop it.
    EXPECT_EQ(board.running.load(), c.running);
    EXPECT_EQ(Posted(), 1u);
    if (!board.isUsb) {
      EXPECT_EQ(device.presenceQueries.load(), 0) << "a PCI board is never asked";
    }
    for (std::uint32_t w : device.waits) EXPECT_EQ(w, 10000u);
    // Shut down before the files are closed and before the next Prepare destroys this record.
    data->Shutdown();
    writer.CloseFiles();
  }
}

TEST_F(GatheringTest, FailuresBeforeTheLoopSetTheirFlag) {
  Prepare();
  device.startResult = 0x010C0000u;
  // The initialisation succeeds, so Start returns true; the board itself is started only after the
  // start event, and its failure shows in startError.
  RunToEnd();
  EXPECT_TRUE(data->startError);
  EXPECT_EQ(data->exitCode.load(), kExitBeforeLoop);

  device.startResult = 0;
  device.u32[QOR_GET_DEVICE_CHANNEL_COUNT] = 0;  // no recorded channel on the board: no buffer
  Prepare();
  // Here Start itself returns false, because the buffer is made before it returns.
  EXPECT_FALSE(data->Start(nullptr, &writer, nullptr));
  EXPECT_TRUE(data->memoryError);
  EXPECT_EQ(data->exitCode.load(), kExitBeforeLoop);
}

TEST_F(GatheringTest, ExternalStartWaitsWithoutLimitAndCutGroupsSpanBuffers) {
  Prepare(64.0f);  // 16 frames of 2 channels per buffer
  data->externalStart = true;
  // Replaces the Setup from Prepare, to cut groups of 100 instead of 1.
  ASSERT_TRUE(writer.Setup(64.0f, 100, 2, 2, true, data.get(), &device, nullptr, nullptr));
  ASSERT_EQ(writer.CreateFiles("/dev/null", 1ull << 40, 0), 0);
  // Blocks 0, 1 and 2 arrive and the fourth fetch ends the run. At 64 / 4 = 16 frames each, that
  // makes 48 frames, less than one group.
  device.getDataFailAt = 3;
  // Static, so that the lambda can count without a capture; it is set to 0 because it would keep
  // its value if the test ran again.
  static std::atomic<int> views;
  views = 0;
  ASSERT_TRUE(data->Start([](const void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { ++views; },
                          &writer, nullptr));
  data->startEvent.Set();
  while (!data->Ended()) Sleep(1);
  ASSERT_FALSE(device.waits.empty());
  for (std::uint32_t w : device.waits) EXPECT_EQ(w, 0xFFFFFFFFu);
  EXPECT_EQ(views.load(), 0) << "three buffers of 32 frames never complete a group of 100";
  // The incomplete group is not written out when the run ends.
  EXPECT_EQ(writer.BytesWritten(), 0u);
  data->Shutdown();
  writer.CloseFiles();
}

}  // namespace
}  // namespace strommel
