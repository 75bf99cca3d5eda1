// The acquisition session on the simulated boards, without any window: the
// board's road, the blocks and the stop handshake, the records built from the
// controls as they stand at each call, what may arrive inside the handshake's
// message loop, the hot-plug check and a recording shown instead of a board.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/workstation/logic/AcquisitionSession.h"
#include "apps/workstation/tests/BoardFixture.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorErrors.h"

using namespace vandrel;

namespace {

// The window's side: the controls it would show, the blocks posted to it and what it heard.
class FakeWindow : public AcquisitionListener {
 public:
  AcquisitionControls controls;
  int controlReads = 0;
  std::vector<std::string> heard;
  // Runs inside the stop handshake's message rounds (the window's handlers).
  std::function<void()> duringMessages;
  AcquisitionSession* session = nullptr;
  QorBufferTypeS16 samples{32};
  int blocksHandled = 0;

  AcquisitionControls ReadControls() override {
    ++controlReads;
    return controls;
  }
  void HandleMessages() override {
    if (duringMessages) duringMessages();
    HandleBlocks();
  }
  void DeviceConnected(IQorDevice* device) override { heard.push_back(device != nullptr ? "connected" : "null"); }
  void DeviceGone() override {
    heard.push_back(session != nullptr && session->Device() != nullptr ? "gone" : "gone (no board)");
  }
  void PrehistoryTried(std::uint32_t) override { heard.push_back("prehistory"); }

  // The thread's posted message: counted here, handled on the "main thread".
  void Post() {
    {
      std::lock_guard lock(mutex_);
      ++posted_;
    }
    arrived_.notify_all();
  }
  // The data-ready handler for every block posted so far.
  void HandleBlocks() {
    int pending = 0;
    {
      std::lock_guard lock(mutex_);
      pending = posted_ - blocksHandled;
    }
    for (; pending > 0; --pending) {
      session->SetHandlerIdle(false);
      session->Device()->GetData(&samples, 0);
      ++blocksHandled;
      session->SetHandlerIdle(true);
    }
  }
  bool WaitForPosted(int n) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return posted_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  int posted_ = 0;
};

class SessionTest : public boardtest::BoardFixture {
 protected:
  SessionTest() : BoardFixture("vandrel-session") {}
  void SetUp() override {
    BoardFixture::SetUp();
    Control("");
    window_.controls.frequency = 100000.0f;
    window_.controls.bufferSize = 1024;
    window_.controls.selected[0] = true;
  }
  void TearDown() override {
    session_.reset();
    BoardFixture::TearDown();
  }
  void Control(const std::string& text) { BoardFixture::Control("timescale = 0.01\n" + text); }

  void Make() {
    session_ = std::make_unique<AcquisitionSession>(std::make_unique<QorInstalledDrivers>(), [this] { window_.Post(); });
    session_->SetListener(&window_);
    window_.session = session_.get();
  }
  // The road of a driver chosen in the settings: loaded, its boards listed, the first connected
  // and described, the thread given the board.
  void Connect(const char* board) {
    Make();
    ASSERT_EQ(session_->LoadDriver(board), 0u) << board;
    ASSERT_EQ(session_->ReadBaseList(), 0u);
    ASSERT_EQ(session_->ConnectBase(0), 0u);
    session_->MarkConnected();
    ASSERT_EQ(session_->FillInformation(), 0u);
    session_->AttachThread();
  }
  // Run: the trial, the apply due, the first block released.
  void Run() {
    session_->SetRunning(true);
    ASSERT_EQ(session_->InitDevice(true, nullptr).code, 0u);
    session_->RequestApply();
    const InitReport applied = session_->InitDevice(false, &window_.samples);
    ASSERT_EQ(applied.code, 0u);
    ASSERT_TRUE(applied.sent);
    ASSERT_TRUE(session_->Release(applied.fill.bufferSize, window_.controls.frequency));
  }
  std::vector<std::string> CallsFrom(std::size_t from) const {
    std::vector<std::string> calls;
    const auto all = Calls();
    for (std::size_t i = from; i < all.size(); ++i)
      calls.push_back(all[i].call == "Init" ? all[i].call + all[i].Arg(1) : all[i].call);
    return calls;
  }
  static int CountOf(const std::vector<std::string>& calls, const std::string& call) {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  FakeWindow window_;
  std::unique_ptr<AcquisitionSession> session_;
};

TEST_F(SessionTest, TheBoardsRoadTellsTheListenerAndUnloadLetsTheBoardGo) {
  for (const char* board : {"QSB-1614U", "QSB-0412M"}) {
    SCOPED_TRACE(board);
    window_.heard.clear();
    ASSERT_NO_FATAL_FAILURE(Connect(board));
    EXPECT_TRUE(session_->Connected());
    EXPECT_NE(session_->Device(), nullptr);
    EXPECT_EQ(session_->Thread().Device(), session_->Device());
    EXPECT_GT(session_->Info().channelCount, 0u);
    EXPECT_EQ(session_->ConnectBase(-1), QOR_API_DEVICE_NOINSTANCE);
    EXPECT_EQ(session_->ConnectBase(static_cast<int>(session_->Info().baseList.Length())), QOR_API_DEVICE_NOINSTANCE);
    session_->UnloadDrivers();
    EXPECT_EQ(window_.heard, (std::vector<std::string>{"connected", "gone"})) << "told while the board still existed";
    EXPECT_EQ(session_->Device(), nullptr);
    EXPECT_EQ(session_->Thread().Device(), nullptr);
    EXPECT_FALSE(session_->Connected());
    session_.reset();
  }
}

TEST_F(SessionTest, BlocksFlowUntilTheHandshakeStopsThemAndNothingStartsAfter) {
  for (const char* board : {"QSB-1614U", "QSB-0412M"}) {
    SCOPED_TRACE(board);
    ASSERT_NO_FATAL_FAILURE(Connect(board));
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_TRUE(window_.WaitForPosted(1));
    window_.HandleBlocks();
    // The next block, as the paint of the first one starts it.
    ASSERT_EQ(session_->InitDevice(false, &window_.samples).sent, false) << "no apply due: nothing sent again";
    ASSERT_TRUE(session_->Release(1024, window_.controls.frequency));
    const std::size_t mark = Calls().size();
    session_->ResetStart();
    EXPECT_TRUE(session_->StopDevice());
    session_->SetRunning(false);
    EXPECT_TRUE(session_->Thread().acquisitionIdle);
    EXPECT_TRUE(session_->Thread().handlerIdle);
    EXPECT_FALSE(session_->Stopping());
    const auto after = CallsFrom(mark);
    // A block already in hand may still be fetched, but the board is stopped after its last start.
    const auto lastOf = [&](const std::string& call) {
      return std::find(after.rbegin(), after.rend(), call) - after.rbegin();
    };
    ASSERT_LT(lastOf("Stop"), static_cast<long>(after.size()));
    EXPECT_LT(lastOf("Stop"), lastOf("Start"));
    EXPECT_LE(CountOf(after, "Start"), 1) << "at most the block released before the stop";
    const std::size_t stopped = Calls().size();
    EXPECT_FALSE(session_->Release(1024, window_.controls.frequency)) << "not running: nothing starts";
    EXPECT_EQ(CountOf(CallsFrom(stopped), "Start"), 0);
    session_.reset();
  }
}

// The parameter application moves controls between its device calls: every record is built from
// the controls as they stand at that call.
TEST_F(SessionTest, EachRecordIsBuiltFromTheControlsAsTheyStandThen) {
  ASSERT_NO_FATAL_FAILURE(Connect("QSB-1614U"));
  session_->SetRunning(true);
  window_.controlReads = 0;
  const InitReport trial = session_->InitDevice(true, nullptr);
  EXPECT_TRUE(trial.sent);
  EXPECT_EQ(trial.fill.bufferSize, 1024u);
  // The size bar moved after the trial (a mode change moves it), and a second channel chosen.
  window_.controls.bufferSize = 2048;
  window_.controls.selected[1] = true;
  session_->RequestApply();
  const InitReport applied = session_->InitDevice(false, &window_.samples);
  EXPECT_EQ(window_.controlReads, 2) << "read at each call";
  EXPECT_EQ(applied.code, 0u);
  EXPECT_EQ(applied.fill.bufferSize, 2048u);
  EXPECT_TRUE(applied.bufferReplaced);
  EXPECT_GE(window_.samples.capacity, 2048u * 2);
  EXPECT_FALSE(session_->NeedApply());
  EXPECT_EQ(Last("Init").Arg(1), "1");
}

// The handshake handles the window's messages: Run/Stop, a parameter change, a hot-plug tick and
// the close can all arrive inside it. None of them touches the board or starts a block there,
// and the close's unload waits until the handshake has let go of the board.
TEST_F(SessionTest, RequestsInsideTheStopHandshakeWaitForItsEnd) {
  Control("trigger = never\n");
  ASSERT_NO_FATAL_FAILURE(Connect("QSB-1614U"));
  ASSERT_NO_FATAL_FAILURE(Run());
  // The thread has started the board and waits for a trigger that never comes.
  for (int i = 0; i < 20000 && (session_->Thread().acquisitionIdle || CountOf(CallsFrom(0), "Start") == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(session_->Thread().acquisitionIdle);
  ASSERT_GE(CountOf(CallsFrom(0), "Start"), 1);
  session_->ExpireBlockWait();
  struct Inside {
    bool nestedStop = true, sent = true, released = true, due = true;
    Presence presence = Presence::Present;
    int rounds = 0;
  } inside;
  std::size_t mark = 0;
  window_.duringMessages = [&] {
    if (inside.rounds++ != 0) return;
    mark = Calls().size();
    inside.nestedStop = session_->StopDevice();
    session_->RequestApply();
    inside.sent = session_->InitDevice(true, nullptr).sent || session_->InitDevice(false, &window_.samples).sent;
    inside.released = session_->Release(1024, window_.controls.frequency);
    inside.due = session_->PresenceDue(static_cast<std::uint32_t>(GetTickCount()));
    inside.presence = session_->CheckPresence().presence;
    session_->UnloadDrivers();  // the close
  };
  window_.heard.clear();
  session_->ResetStart();
  EXPECT_TRUE(session_->StopDevice());
  session_->SetRunning(false);
  EXPECT_FALSE(inside.nestedStop);
  EXPECT_FALSE(inside.sent);
  EXPECT_FALSE(inside.released);
  EXPECT_FALSE(inside.due);
  EXPECT_EQ(inside.presence, Presence::Skipped);
  EXPECT_TRUE(session_->NeedApply()) << "the change is applied by the next start";
  EXPECT_EQ(window_.heard, (std::vector<std::string>{"gone"})) << "the debug window forgets the board at once";
  EXPECT_GE(inside.rounds, 1);
  EXPECT_EQ(session_->Device(), nullptr) << "unloaded once the handshake let go";
  EXPECT_EQ(session_->Thread().Device(), nullptr);
  EXPECT_TRUE(session_->Thread().acquisitionIdle);
  const auto calls = CallsFrom(mark);
  for (const char* none : {"Init0", "Init1", "Start", "Connect"}) {
    EXPECT_EQ(CountOf(calls, none), 0) << none;
  }
}

TEST_F(SessionTest, HotPlugGoneAndBackKeepsTheRestartMark) {
  const struct {
    bool running;
  } rows[] = {{true}, {false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.running ? "running" : "stopped");
    Control("trigger = never\n");
    ASSERT_NO_FATAL_FAILURE(Connect("QSB-1614U"));
    if (row.running) {
      ASSERT_NO_FATAL_FAILURE(Run());
    }
    session_->ExpireBlockWait();
    ASSERT_TRUE(session_->PresenceDue(static_cast<std::uint32_t>(GetTickCount())));
    EXPECT_EQ(session_->CheckPresence().presence, Presence::Present);
    Control("trigger = never\npresent = 0\n");
    const std::size_t mark = Calls().size();
    const PresenceCheck gone = session_->CheckPresence();
    EXPECT_EQ(gone.presence, Presence::Gone);
    EXPECT_NE(gone.code, 0u);
    EXPECT_EQ(session_->RestartMark(), row.running);
    bool cancelled = false;
    const auto all = Calls();
    for (std::size_t i = mark; i < all.size(); ++i)
      cancelled = cancelled || all[i].line.find("Get(0x10070003)") != std::string::npos;
    EXPECT_EQ(cancelled, row.running) << "the wait for a buffer is cancelled only while running";
    // The window stops as Run/Stop does, then marks the board missing.
    if (row.running) {
      EXPECT_TRUE(session_->StopDevice());
      session_->SetRunning(false);
    }
    session_->MarkMissing();
    EXPECT_EQ(session_->CheckPresence().presence, Presence::Missing);
    Control("trigger = never\n");
    EXPECT_EQ(session_->CheckPresence().presence, Presence::Back);
    EXPECT_TRUE(session_->Connected());
    EXPECT_EQ(session_->ConnectBase(0), 0u);
    EXPECT_EQ(session_->RestartMark(), row.running) << "the window presses Run by it";
    session_.reset();
  }
}

TEST_F(SessionTest, ARecordingShownUnloadsTheDriversAndTellsTheListener) {
  ASSERT_NO_FATAL_FAILURE(Connect("QSB-0412M"));
  window_.heard.clear();
  session_->ShowRecording(3, 12);
  EXPECT_EQ(window_.heard, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(session_->Device(), nullptr);
  EXPECT_FALSE(session_->Connected());
  EXPECT_FALSE(session_->Running());
  EXPECT_TRUE(session_->RecordingShown());
  EXPECT_EQ(session_->Info().channelCount, 3u);
  EXPECT_EQ(session_->Info().dataBits, 12u);
  EXPECT_EQ(session_->InitDevice(true, nullptr).code, QOR_API_DEVICE_NOINSTANCE);
  EXPECT_FALSE(session_->PresenceDue(static_cast<std::uint32_t>(GetTickCount())));
}

}  // namespace
