#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "apps/workstation/logic/AcquisitionThread.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/tests/BoardFixture.h"

using namespace vandrel;

namespace {

// Waits until `done` holds, at most a minute (a bound that only keeps a fault
// from hanging the test); whether it does.
template <class Done>
bool WaitUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The main thread's side: blocks the acquisition thread reported, as the
// posted messages would bring them.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable arrived;
  int posted = 0;

  void Post() {
    {
      std::lock_guard lock(mutex);
      ++posted;
    }
    arrived.notify_all();
  }
  // Waits (bounded) for the n-th block.
  bool WaitFor(int n) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return posted >= n; });
  }
};

class AcquisitionThreadTest : public boardtest::BoardFixture {
 protected:
  AcquisitionThreadTest() : BoardFixture("vandrel-thread") {}
  void SetUp() override {
    BoardFixture::SetUp();
    Control("");
  }
  void TearDown() override {
    thread_.reset();
    BoardFixture::TearDown();
  }
  void Control(const std::string& text) { BoardFixture::Control("timescale = 0.01\n" + text); }

  // Connects the board and applies one channel's block of `size` frames.
  IQorDevice* Prepare(const char* name, std::uint32_t size) {
    IQorDevice* device = Connect(name, info_);
    if (device == nullptr) return nullptr;
    AcquisitionControls c;
    c.frequency = 100000.0f;
    c.bufferSize = size;
    c.selected[0] = true;
    std::uint32_t r = 0;
    if (info_.hasInitMemory) {
      FillInitMemory(c, info_, memory_);
      r = device->Init(&memory_, 1);
    } else {
      FillInitDMA(c, info_, dma_);
      r = device->Init(&dma_, 1);
    }
    if (r != 0) return nullptr;
    thread_ = std::make_unique<AcquisitionThread>([this] { mail_.Post(); });
    thread_->SetDevice(device);
    return device;
  }

  DeviceInformation info_;
  QorInitMemory memory_;
  QorInitDMA dma_;
  Mailbox mail_;
  std::unique_ptr<AcquisitionThread> thread_;
};

TEST_F(AcquisitionThreadTest, BlockAfterBlock) {
  for (const char* board : {"QSB-1614U", "QSB-0412M"}) {
    SCOPED_TRACE(board);
    mail_.posted = 0;
    IQorDevice* device = Prepare(board, 2048);
    ASSERT_NE(device, nullptr);
    thread_->running = true;
    QorBufferTypeS16 samples(0);
    ASSERT_EQ(AllocateSampleBuffer(samples, 2048, 1, false), 0u);
    for (int block = 1; block <= 3; ++block) {
      thread_->Release();
      ASSERT_TRUE(mail_.WaitFor(block));
      thread_->handlerIdle = false;  // the main thread handles the block
      EXPECT_EQ(device->GetData(&samples, 0), 0u);
      thread_->handlerIdle = true;
    }
    EXPECT_TRUE(thread_->StopDevice(nullptr));
    EXPECT_EQ(thread_->blocksReported.load(), 3u);
    thread_.reset();
    drivers_.Unload();
  }
  EXPECT_EQ(Count("GetData"), 6);
}

TEST_F(AcquisitionThreadTest, StopWhileTheTriggerNeverComes) {
  Control("trigger = never\n");
  IQorDevice* device = Prepare("QSB-1614U", 1024);
  ASSERT_NE(device, nullptr);
  thread_->running = true;
  thread_->Release();
  // The thread goes to work and waits for a buffer that never comes.
  WaitUntil([&] { return !thread_->acquisitionIdle.load(); });
  ASSERT_FALSE(thread_->acquisitionIdle.load());
  // A block message still in hand keeps the stop pumping until a handler
  // run by the pump has tried to stop again; the thread itself may already
  // have left its wait by then.
  thread_->handlerIdle = false;
  int pumped = 0;
  bool inner = true;
  EXPECT_TRUE(thread_->StopDevice([&] {
    ++pumped;
    inner = thread_->StopDevice(nullptr);
    thread_->handlerIdle = true;
  }));
  EXPECT_GE(pumped, 1);
  EXPECT_FALSE(inner);
  EXPECT_TRUE(thread_->acquisitionIdle.load());
  EXPECT_FALSE(thread_->stopRequested.load());
  EXPECT_FALSE(thread_->Stopping());
  EXPECT_EQ(thread_->blocksReported.load(), 0u);
  EXPECT_EQ(mail_.posted, 0);
  // Released again after the stop, the thread serves the next start.
  Control("");
  thread_->Release();
  EXPECT_TRUE(mail_.WaitFor(1));
}

TEST_F(AcquisitionThreadTest, TheStopWaitsForTheBlockInHand) {
  IQorDevice* device = Prepare("QSB-0412M", 1024);
  ASSERT_NE(device, nullptr);
  // Not running: one Stop and nothing else.
  const int before = Count("Stop");
  EXPECT_TRUE(thread_->StopDevice([] { FAIL() << "no pumping while stopped"; }));
  EXPECT_EQ(Count("Stop"), before + 1);

  // Running, both sides idle: a block message may still be queued, so the
  // messages are handled once before the stop completes.
  thread_->running = true;
  int pumped = 0;
  EXPECT_TRUE(thread_->StopDevice([&] { ++pumped; }));
  EXPECT_EQ(pumped, 1);
  // With a block message still being handled: the loop pumps until the
  // handler is idle again, and once more after that.
  thread_->handlerIdle = false;
  pumped = 0;
  EXPECT_TRUE(thread_->StopDevice([&] {
    if (++pumped == 3) thread_->handlerIdle = true;
  }));
  EXPECT_EQ(pumped, 4);
  // Not running: the block comes and the device stops, but nothing is reported.
  thread_->running = false;
  const int stops = Count("Stop");
  thread_->Release();
  WaitUntil([&] { return Count("Stop") > stops; });
  EXPECT_EQ(Count("Stop"), stops + 1);
  EXPECT_EQ(mail_.posted, 0);

  // The thread ends even while it waits for a buffer that never comes.
  Control("trigger = never\n");
  thread_->running = true;
  thread_->Release();
  WaitUntil([&] { return !thread_->acquisitionIdle.load(); });
  thread_.reset();
  EXPECT_EQ(mail_.posted, 0);
}

}  // namespace
