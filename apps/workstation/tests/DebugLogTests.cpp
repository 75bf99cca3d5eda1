/*
 * Checks the debug log from a driver's message to the shown line and the line in the file.
 * Messages are filtered and stamped, wait in a queue, and leave it through WriteNext, which the
 * tests call themselves where the result must be exact. The later tests start the writer thread
 * instead and let other threads or a simulated board flood the queue while it is cleared and
 * closed. The show callback collects lines under a lock, because it then runs beside the test's
 * own thread.
 */
#include "apps/workstation/logic/DebugLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <set>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "apps/workstation/tests/BoardFixture.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/FakeDrivers.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace vandrel {
namespace {

// Only the time of day varies; the date is fixed and the fields not set here stay zero.
SYSTEMTIME At(int hour, int minute, int second, int ms) {
  SYSTEMTIME t{};
  t.wYear = 2015;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

TEST(DebugMessages, KindFollowsTheFlagsAndTheTickedBoxes) {
  struct Case {
    std::uint8_t flags;
    std::uint32_t allowed;
    const char* text;
    std::uint32_t kind;
    std::u16string stored;
  };
  const std::uint32_t all = QOR_DEBUG_DEBUG | QOR_DEBUG_ALERT | QOR_DEBUG_INFO | QOR_DEBUG_PLOT;
  // Where several flags are set, alert wins over info and info over debug, so 0x7 is an alert and
  // 0x5 an info message. A kind whose box is not ticked gives kind 0 and no text. Null text
  // becomes an empty message, and UTF-8 becomes UTF-16: the last row's eight bytes are four
  // characters.
  const Case cases[] = {
      {0x7, all, "fault", QOR_DEBUG_ALERT, u"fault"},
      {0x1, QOR_DEBUG_INFO, "hidden", 0, u""},
      {0x5, QOR_DEBUG_DEBUG | QOR_DEBUG_INFO, "both", QOR_DEBUG_INFO, u"both"},
      {0x1, all, nullptr, QOR_DEBUG_DEBUG, u""},
      {0x4, all, "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA", QOR_DEBUG_INFO, u"Пуск"},
  };
  for (const Case& c : cases) {
    const LogMessage m = ReceivedMessage(c.flags, c.text, c.allowed, At(1, 2, 3, 4));
    EXPECT_EQ(m.kind, c.kind) << int(c.flags);
    EXPECT_EQ(m.text, c.stored) << int(c.flags);
  }
  struct Colour {
    std::uint32_t kind, colour;
  };
  // Red is in the low byte, so 0xFF0000 is blue. A value with two kinds in it matches neither and
  // takes the black of an unknown kind.
  for (const Colour& c : {Colour{QOR_DEBUG_DEBUG, 0xFF0000}, Colour{QOR_DEBUG_ALERT, 0x0000FF},
                          Colour{QOR_DEBUG_INFO, 0}, Colour{QOR_DEBUG_PLOT, 0x8B008B}, Colour{0, 0},
                          Colour{QOR_DEBUG_ALERT | QOR_DEBUG_INFO, 0}}) {
    EXPECT_EQ(KindColour(c.kind), c.colour) << c.kind;
  }
}

TEST(DebugMessages, FileLineAndFileName) {
  // White space is trimmed at both ends only; the tags inside the text are kept, and a single \n
  // is added. Times are padded, so 42 ms is written as 042.
  const LogMessage m{QOR_DEBUG_INFO, At(9, 5, 7, 42), u" \t started <b>x</b>\r\n"};
  EXPECT_EQ(LogFileLine(m), "[09:05:07:042]started <b>x</b>\n");
  EXPECT_EQ(LogFileLine(LogMessage{0, At(23, 59, 59, 999), u""}), "[23:59:59:999]\n");
  EXPECT_EQ(LogFileName(2015, 3, 5), "logVandrel_2015_03_05.txt");
  EXPECT_EQ(KindSwitchText(QOR_DEBUG_PLOT, false), u"AllowPlotData is now OFF");
  EXPECT_EQ(KindSwitchText(QOR_DEBUG_ALERT, true), u"AllowAlertMessages is now ON");
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = qortest::MakeScratchFolder("vandrel-log");
    ASSERT_FALSE(folder_.empty());
    // The writer thread may be in this callback while a test looks at shown_, hence the lock.
    log_.show = [this](const ShownLine& line) {
      std::lock_guard<std::mutex> hold(shownLock_);
      shown_.push_back(line);
    };
    log_.showCount = [this](std::size_t n) { counts_.push_back(n); };
  }
  void TearDown() override {
    // The writer has to be finished before its folder is removed. This also runs after tests that
    // never started it or have already stopped it, so Stop must bear both.
    log_.Stop();
    qortest::RemoveScratch(folder_);
  }
  std::string File(const std::string& name) const { return (fs::path(folder_) / name).string(); }
  std::vector<std::string> Lines(const std::string& name) const {
    std::ifstream in(File(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string folder_;
  std::mutex shownLock_;
  std::vector<ShownLine> shown_;
  std::vector<std::size_t> counts_;
  // Declared last and so destroyed first: the callbacks use the lock and the lists above, which
  // must outlive the log.
  DebugLog log_;
};

TEST_F(DebugLogTest, DrainShowsAndWritesEachMessageOnce) {
  log_.SetOutput({true, true, File("log.txt")});
  log_.Enqueue({QOR_DEBUG_DEBUG, At(1, 2, 3, 4), u"first "});
  log_.Enqueue({QOR_DEBUG_PLOT, At(1, 2, 3, 5), u"second"});
  EXPECT_TRUE(log_.WriteNext());
  EXPECT_TRUE(log_.WriteNext());
  EXPECT_FALSE(log_.WriteNext());
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].prefix, u"[01:02:03:004]");
  EXPECT_EQ(shown_[0].text, u"first");
  EXPECT_EQ(shown_[0].colour, 0xFF0000u);
  EXPECT_EQ(shown_[1].colour, 0x8B008Bu);
  EXPECT_EQ(Lines("log.txt"), (std::vector<std::string>{"[01:02:03:004]first", "[01:02:03:005]second"}));
  // The count left in the queue is reported after each message taken. The third call finds nothing
  // and reports nothing.
  EXPECT_EQ(counts_, (std::vector<std::size_t>{1, 0}));
}

TEST_F(DebugLogTest, UnwritableFileLosesTheLineQuietly) {
  // A read-only file (refused unless running with rights over every file) and
  // a name that is a folder (refused to anyone).
  std::ofstream(File("ro.txt")) << "kept\n";
  fs::permissions(File("ro.txt"), fs::perms::owner_read);
  fs::create_directory(File("folder.txt"));
  // A named pipe, here with a reader (held by the test, so that nothing waits): no line goes
  // into it either.
  ASSERT_EQ(::mkfifo(File("pipe.txt").c_str(), 0600), 0);
  // Opening for both reading and writing does not wait for a partner on Linux, and gives a writer
  // on the pipe a reader, so the log cannot be refused merely for lack of one.
  const int reader = ::open(File("pipe.txt").c_str(), O_RDWR | O_NONBLOCK);
  std::vector<std::string> refused = {File("folder.txt"), File("pipe.txt")};
  // With rights over every file the read-only one is writable after all, so it is left out of the
  // list then.
  if (::access(File("ro.txt").c_str(), W_OK) != 0) refused.push_back(File("ro.txt"));
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    shown_.clear();
    log_.SetOutput({true, true, path});
    log_.Enqueue({QOR_DEBUG_INFO, At(1, 2, 3, 4), u"line"});
    // The message still counts as handled and is still shown; only its file line is lost.
    EXPECT_TRUE(log_.WriteNext());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, u"line");
    EXPECT_FALSE(AppendLogLine(path, "x\n"));
  }
  EXPECT_EQ(Lines("ro.txt"), (std::vector<std::string>{"kept"}));
  char byte = 0;
  // The test holds a write end itself, so an empty pipe gives -1 rather than the 0 of an end of
  // file.
  EXPECT_EQ(::read(reader, &byte, 1), -1) << "a line went into the pipe";
  ::close(reader);
}

TEST_F(DebugLogTest, OverflowDumpsToTheFileWithOneNotice) {
  struct Case {
    bool file;
    std::size_t fileLines, left;
  };
  // With a file, the first message is written and 1499 remain; 1000 of them go straight to the
  // file, which makes 1001 lines and leaves 499. Without a file nothing is dumped and all 1499
  // stay queued. The notice is shown in both cases but is not a line of the file.
  for (const Case& c : {Case{true, 1001, 499}, Case{false, 0, 1499}}) {
    SCOPED_TRACE(c.file);
    shown_.clear();
    counts_.clear();
    const std::string name = c.file ? "flood.txt" : "none.txt";
    log_.SetOutput({true, c.file, File(name)});
    for (int i = 0; i < 1500; ++i) log_.Enqueue({QOR_DEBUG_DEBUG, At(0, 0, 0, 0), u"flood"});
    EXPECT_TRUE(log_.WriteNext());
    ASSERT_EQ(shown_.size(), 2u);  // the message and the notice
    EXPECT_EQ(shown_[1].text, DebugLog::kOverflowText);
    EXPECT_EQ(shown_[1].colour, 0x0000FFu);
    EXPECT_EQ(Lines(name).size(), c.fileLines);
    // One count for the whole dump, not one for each line moved.
    EXPECT_EQ(counts_, (std::vector<std::size_t>{c.left}));
    log_.Clear();
  }
}

TEST_F(DebugLogTest, KindBoxesRegisterAgainAndQueueTheirMessage) {
  std::vector<std::string> calls;
  qortest::FakeDevice device;
  std::vector<std::pair<std::uint32_t, IQorDebug*>> registrations;
  device.onGet = [&](std::uint32_t code, QorBaseType* parameter) -> std::uint32_t {
    // Keeps the flags and receiver of each registration, so the test can check them in order and
    // later call the receiver as a driver would.
    if (code == QOR_GET_SET_DEBUG_RECEIVER) {
      const auto* record = static_cast<QorIDebug*>(parameter);
      EXPECT_EQ(record->size, sizeof(QorIDebug));
      registrations.emplace_back(record->flags, record->receiver);
    }
    calls.push_back(std::to_string(code));
    return 0;
  };
  log_.SetKind(QOR_DEBUG_INFO, true);  // no device yet: only the message
  EXPECT_TRUE(registrations.empty());
  log_.RegisterReceiver(&device);
  log_.SetKind(QOR_DEBUG_ALERT, true);
  log_.SetKind(QOR_DEBUG_INFO, false);
  log_.ResetDevice();
  // Each change of a box registers again with the full set of ticked kinds, not just the changed
  // one. The reset adds no registration.
  EXPECT_EQ(registrations, (std::vector<std::pair<std::uint32_t, IQorDebug*>>{
                               {QOR_DEBUG_INFO, &log_}, {QOR_DEBUG_INFO | QOR_DEBUG_ALERT, &log_},
                               {QOR_DEBUG_ALERT, &log_}}));
  EXPECT_EQ(calls.back(), std::to_string(QOR_GET_DEVICE_RESET));
  log_.SetOutput({true, false, ""});
  while (log_.WriteNext()) {
  }
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[0].text, u"AllowInfoMessages is now ON");
  // Switching info messages off is itself announced as an info message, so this text does not pass
  // through the boxes.
  EXPECT_EQ(shown_[2].text, u"AllowInfoMessages is now OFF");
  EXPECT_EQ(shown_[2].colour, KindColour(QOR_DEBUG_INFO));
  // The driver's calls through the registered receiver.
  IQorDebug* receiver = registrations.back().second;
  receiver->OnMessage(0x7, "alarm");
  // The plot box was never ticked, yet the request is queued. Null data of length 0 is accepted.
  receiver->OnPlotData(nullptr, 0);
  while (log_.WriteNext()) {
  }
  ASSERT_EQ(shown_.size(), 5u);
  EXPECT_EQ(shown_[3].text, u"alarm");
  EXPECT_EQ(shown_[4].text, u"GraphPlot request");
}

TEST_F(DebugLogTest, RelativeNameGoesToThePrivateStateFolder) {
  const char* saved = ::getenv("XDG_STATE_HOME");
  // Copied at once, because setenv may make the pointer from getenv invalid.
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("XDG_STATE_HOME", File("state").c_str(), 1);
  const std::string path = LogFilePath("log.txt");
  // The environment belongs to the whole process, so it is put back before the first assertion can
  // end the test.
  if (saved != nullptr)
    ::setenv("XDG_STATE_HOME", before.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(path, File("state") + "/JSC Kelmar-Osten/log.txt");
  struct stat info {};
  // Asking for the path has already created the folder, before any line is written.
  ASSERT_EQ(::stat(File("state/JSC Kelmar-Osten").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // An absolute name is used as it stands.
  EXPECT_EQ(LogFilePath("/var/tmp/x.txt"), "/var/tmp/x.txt");
}

// Drivers flooding from their threads while the window clears the log and
// then closes: nothing crashes, nothing hangs, every queued message is freed.
TEST_F(DebugLogTest, ClearAndCloseDuringAFlood) {
  log_.SetOutput({true, true, File("flood.txt")});
  // Without this box OnMessage would have its messages filtered out and only the plot requests
  // would reach the queue.
  log_.SetKind(QOR_DEBUG_DEBUG, true);
  log_.Start();
  std::atomic<bool> stop{false};
  std::vector<std::thread> drivers;
  for (int t = 0; t < 3; ++t) {
    drivers.emplace_back([this, &stop] {
      while (!stop.load()) {
        log_.OnMessage(QOR_DEBUG_DEBUG, "flood");
        log_.OnPlotData(nullptr, 0);
      }
    });
  }
  // The writer drains while the drivers report (bounded wait for its first line).
  for (int i = 0; i < 10000; ++i) {
    {
      // Held for the look only: sleeping with the lock would keep the writer waiting in show.
      std::lock_guard<std::mutex> hold(shownLock_);
      if (!shown_.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 200; ++i) {
    log_.Clear();
    std::this_thread::yield();
  }
  // Stops the writer while the drivers are still reporting, as happens when the window closes.
  log_.Stop();
  stop = true;
  for (auto& d : drivers) d.join();
  // Messages may have arrived between the first Stop and the join. This second call has to empty
  // the queue of them, now that no thread can add more.
  log_.Stop();
  EXPECT_EQ(log_.Queued(), 0u);
  std::lock_guard<std::mutex> hold(shownLock_);
  EXPECT_FALSE(shown_.empty());
}

// A simulated board floods the log from its own thread at every kind; the
// log is cleared while it drains and closed (writer stopped, board unloaded)
// in the middle of the flood.
class DebugLogBoardTest : public boardtest::BoardFixture {
 protected:
  DebugLogBoardTest() : BoardFixture("vandrel-debuglog") {}
};

TEST_F(DebugLogBoardTest, BoardFloodClearAndClose) {
  Control("debugflood = 0x107 20000\n");
  DeviceInformation info;
  IQorDevice* device = Connect("QSB-1614U", info);
  ASSERT_NE(device, nullptr);
  const std::string file = root_ + "/board.txt";
  std::mutex lock;
  std::condition_variable arrived;
  std::map<std::uint32_t, std::size_t> floodByColour;
  {
    DebugLog log;
    log.show = [&](const ShownLine& line) {
      std::lock_guard<std::mutex> hold(lock);
      // The switch messages go through the same callback in the same colours, so only the board's
      // own texts are counted.
      if (line.text.rfind(u"flood ", 0) == 0 || line.text == u"GraphPlot request") ++floodByColour[line.colour];
      arrived.notify_all();
    };
    log.SetOutput({true, true, file});
    // Done before registering, so that the board gets all four kinds at once and the switch
    // messages are first in the queue.
    for (std::uint32_t kind : {QOR_DEBUG_DEBUG, QOR_DEBUG_ALERT, QOR_DEBUG_INFO, QOR_DEBUG_PLOT}) log.SetKind(kind, true);
    log.Start();
    log.RegisterReceiver(device);
    {
      // The wait gives up the lock while it sleeps, and the block ends before Clear and Unload, so
      // the writer is not held up in show while the log is closed.
      std::unique_lock<std::mutex> hold(lock);
      ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(20), [&] { return floodByColour.size() >= 4; }));
    }
    log.Clear();
    drivers_.Unload();  // the driver stops calling before the log goes
  }
  EXPECT_EQ(floodByColour.size(), 4u);  // blue, red, black and the plot colour
  std::ifstream in(file);
  std::string first;
  ASSERT_TRUE(std::getline(in, first));
  // The stamp [hh:mm:ss:mmm] takes 14 characters. The first box ticked gives the first line of the
  // file, ahead of anything from the board.
  EXPECT_EQ(first.substr(14), "AllowDebugMessages is now ON");
}

}  // namespace
}  // namespace vandrel
