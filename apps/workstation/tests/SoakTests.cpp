// A bounded soak of the main window: a streaming board acquiring fast blocks
// while it is unplugged and plugged in again every few seconds and floods the
// debug log, then the close. Nothing may crash, hang or leak.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/tests/MainWindowFixture.h"

namespace vandrel::test {
namespace {

// The sanitizer build is slow: a minute there, less in the optimised one.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSoakSeconds = 60;
#else
constexpr int kSoakSeconds = 20;
#endif
constexpr int kPlugSeconds = 3;

// Ends the process when the soak has not ended long after its time: a hang
// must not wait for the test runner's limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "the soak hangs: still running after %lld s\n", static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

class SoakTest : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ::setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    if (FormHotPlug == nullptr) FormHotPlug = new TFormHotPlug(nullptr);
  }
  void TearDown() override {
    delete FormHotPlug;
    FormHotPlug = nullptr;
    ::unsetenv("XDG_STATE_HOME");
    MainWindowTest::TearDown();
  }
  // The control file replaced whole, so that the board never reads half of it.
  void Board(bool present) {
    const std::string next = control_ + ".next";
    std::ofstream(next) << "calllog = " << log_ << "\nQSB-1614U.timescale = 0.01\ndebugflood = 0x107 100\n"
                        << (present ? "" : "present = 0\n");
    std::filesystem::rename(next, control_);
  }
};

TEST_F(SoakTest, UnplugReplugAndADebugFloodWhileAcquiring) {
  Watchdog watchdog(std::chrono::seconds(kSoakSeconds * 4 + 60));
  Board(true);
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-1614U\r\n");
  Create();
  ASSERT_FALSE(form->Aborted()) << form->abortReason;
  form->Show();
  ASSERT_TRUE(form->Connected());
  ASSERT_NE(form->HotPlugTimer, 0u);
  // Every kind asked of the driver, shown in the window and written to the file.
  TDebugWindowForm* debug = form->DebugWindow;
  for (TCheckBox* box : {debug->cbDebugDebug, debug->cbDebugInfo, debug->cbDebugAlert, debug->cbDebugPlot, debug->cbWriteFile})
    box->SetChecked(true);
  form->ButtonRunClick(nullptr);
  ASSERT_TRUE(form->Running());

  // The board goes and comes back from a thread of its own, as a person's
  // hand would; the notice of the window runs its own modal loop meanwhile.
  std::atomic<bool> stop{false};
  std::atomic<int> unplugged{0};
  std::thread hand([&] {
    bool present = true;
    while (!stop) {
      for (int i = 0; i < kPlugSeconds * 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (stop) break;
      present = !present;
      if (!present) ++unplugged;
      Board(present);
    }
    Board(true);
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSoakSeconds);
  bool cleared = false;
  while (std::chrono::steady_clock::now() < end) {
    Application->ProcessMessages();
    // The log cleared once in the middle of the flood.
    if (!cleared && std::chrono::steady_clock::now() > end - std::chrono::seconds(kSoakSeconds / 2)) {
      debug->btnClearLog->Click();
      cleared = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  hand.join();
  EXPECT_GE(unplugged.load(), kSoakSeconds / (2 * kPlugSeconds) - 1);

  // Plugged in for good: the acquisition that ran comes back and blocks flow.
  const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(form->Connected() && form->Running()) && std::chrono::steady_clock::now() < back) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(form->Connected());
  EXPECT_TRUE(form->Running());
  const int before = Count("GetData");
  const auto flow = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Count("GetData") <= before && std::chrono::steady_clock::now() < flow) {
    for (int i = 0; i < 50; ++i) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  EXPECT_GT(Count("GetData"), before) << "blocks flow after the last replug";

  // Closed in the middle of the flood and the acquisition.
  form->Close();
  form = nullptr;
  Application->ProcessMessages();
  bool logged = false;
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/state/JSC Kelmar-Osten"))
    logged = logged || std::filesystem::file_size(e.path()) > 0;
  EXPECT_TRUE(logged) << "the flood reached the log file";
}

}  // namespace
}  // namespace vandrel::test
