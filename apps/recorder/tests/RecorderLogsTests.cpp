/*
 * Writes lines through the process-wide debug and console logs into files of a scratch folder and
 * compares the raw bytes that arrive there. The files are read while the logs are still open, so a
 * line has to be in the file by the time the logging call returns. Because both logs outlive a
 * single test, the fixture closes them and switches the debug log off after each one. The last
 * tests cover a file that is already held and two threads writing at once.
 */
#include "apps/recorder/logic/RecorderLogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/WinTime.h"
#include "tests/support/ScratchFolder.h"

namespace strommel {
namespace {

class RecorderLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = qortest::MakeScratchFolder("strommel-logs");
    ASSERT_FALSE(folder_.empty());
  }
  // The logs are closed before the folder goes, and the cleared flag keeps the next test from
  // starting with debug output on.
  void TearDown() override {
    ProcessDebugLog().file.Close();
    ProcessDebugLog().enabled = false;
    ProcessConsoleLog().Close();
    qortest::RemoveScratch(folder_);
  }
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  // Binary mode keeps the "\r\n" line ends visible to the comparisons.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opens the debug log at "debug.dbg", enabled.
  std::string OpenDebugLog() {
    const std::string path = Path("debug.dbg");
    EXPECT_TRUE(ProcessDebugLog().file.Open(path));
    ProcessDebugLog().enabled = true;
    return path;
  }

  std::string folder_;
};

TEST_F(RecorderLogs, DebugLinesCarryTimeAndSiteUnlessTheyStartWithAnAsterisk) {
  const std::string path = OpenDebugLog();
  // The clock is read on both sides of the calls, so a run that crosses an hour or midnight still
  // matches one of the two. Minutes and seconds are checked for their shape alone.
  SYSTEMTIME before{};
  GetLocalTime(&before);
  DebugPrint(42, "Start %s = %d", "value", 7);
  DebugPrint(43, "*%s", "**********");
  SYSTEMTIME after{};
  GetLocalTime(&after);

  const std::string log = Read(path);
  std::smatch match;
  // The whole file has to match, so nothing may stand besides these two lines. The second is the
  // asterisk of the format plus the ten of the argument, eleven in all, with no time or site in
  // front.
  ASSERT_TRUE(std::regex_match(log, match,
                               std::regex("(\\d\\d):(\\d\\d):(\\d\\d) (\\d\\d)\\.(\\d\\d)\\.(\\d{4}) line = 42 --- "
                                          "Start value = 7\r\n\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\r\n")))
      << log;
  const int hour = std::stoi(match[1]), day = std::stoi(match[4]), month = std::stoi(match[5]);
  EXPECT_TRUE(hour == before.wHour || hour == after.wHour);
  EXPECT_TRUE(day == before.wDay || day == after.wDay);
  EXPECT_TRUE(month == before.wMonth || month == after.wMonth);
  EXPECT_TRUE(std::stoi(match[6]) == before.wYear || std::stoi(match[6]) == after.wYear);
}

TEST_F(RecorderLogs, NothingIsWrittenWhenClosedOrDisabled) {
  DebugPrint(1, "closed");  // no file: nothing, no failure
  ConsoleLog("closed");
  const std::string path = OpenDebugLog();
  // The file is open here, so the flag alone has to hold the line back.
  ProcessDebugLog().enabled = false;
  DebugPrint(2, "disabled");
  EXPECT_EQ(Read(path), "");
}

TEST_F(RecorderLogs, ConsoleLinesArePlainAndAppended) {
  const std::string path = Path("AutoLog.txt");
  { std::ofstream(path, std::ios::binary) << "earlier run\r\n"; }
  // Opening keeps the text that is already in the file, and new lines go after it.
  ASSERT_TRUE(ProcessConsoleLog().Open(path));
  ConsoleLog("Set error code = %d: %s . Program aborted.", -2, "Unplug");
  EXPECT_EQ(Read(path), "earlier run\r\nSet error code = -2: Unplug . Program aborted.\r\n");
}

TEST_F(RecorderLogs, LongTextsAreCutOnACharacterBoundary) {
  const std::string path = Path("AutoLog.txt");
  ASSERT_TRUE(ProcessConsoleLog().Open(path));
  std::string cyrillic;
  for (int i = 0; i < 2000; ++i) cyrillic += "Ж";  // 4000 bytes
  ConsoleLog("%s", cyrillic.c_str());
  ConsoleLog("%s", std::string(5000, 'a').c_str());
  // Each "Ж" takes two bytes in UTF-8, so 2998 bytes are 1499 whole characters. Plain ASCII fills
  // the limit exactly, and the line end is added after the cut in both cases.
  EXPECT_EQ(Read(path), cyrillic.substr(0, 2998) + "\r\n" + std::string(kMaxLogText, 'a') + "\r\n");
}

TEST_F(RecorderLogs, ALogHeldByAnotherOpeningIsNotOpened) {
  const std::string path = Path("AutoLog.txt");
  ASSERT_TRUE(ProcessConsoleLog().Open(path));
  LogFile second;
  // The second opening is refused even though both come from the same process.
  EXPECT_FALSE(second.Open(path));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(second.Open(Path("missing/AutoLog.txt")));
  ProcessConsoleLog().Close();
  // Closing the first log releases the file, and the object that failed twice can still open it.
  EXPECT_TRUE(second.Open(path));
}

TEST_F(RecorderLogs, LinesOfTwoThreadsNeverMix) {
  const std::string path = OpenDebugLog();
  constexpr int kLines = 10000;
  auto writer = [](int site) {
    for (int i = 0; i < kLines; ++i) DebugPrint(site, "thread %d writes line %05d of a log under load", site, i);
  };
  std::thread a(writer, 1), b(writer, 2);
  // Both threads must have ended before the file is read, or the counts below would fall short.
  a.join();
  b.join();

  std::istringstream log(Read(path));
  // The back reference \1 demands that the thread number in the text equals the site number, so a
  // line pieced together from both threads fails. The closing \r is there because getline removes
  // just the \n.
  const std::regex whole("\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} line = ([12]) --- thread \\1 writes line "
                         "(\\d{5}) of a log under load\r");
  int count[3] = {0, 0, 0};
  int expected[3] = {0, 0, 0};
  std::string line;
  std::smatch match;
  while (std::getline(log, line)) {
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    const int site = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[2]), expected[site]++);  // each thread's lines in order
    ++count[site];
  }
  // The order check runs on the lines found, so lines missing at the end show up here.
  EXPECT_EQ(count[1], kLines);
  EXPECT_EQ(count[2], kLines);
}

}  // namespace
}  // namespace strommel
