// The unattended mode's settings file and its log.
#include "apps/recorder/logic/AutoSettings.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "libs/settings/QorSimpleConfig.h"

namespace strommel {
namespace {

// Checks how the unattended mode's settings are loaded, using real files in a scratch folder. Load
// writes a settings text, passes it to LoadAutoSettings and leaves the result in the fixture's
// settings member; LogLines then reads the log back from disk, so a test can check both the values
// and the report. The folder, the settings and the log last for a whole test: repeated loads add
// to one log and fill the same record. The log objects are shared by the whole process and have to
// be closed after each test.
class AutoSettingsFile : public ::testing::Test {
 protected:
  // GoogleTest calls this before the fixture's members are destroyed, so the logs are closed while
  // the scratch folder still exists. Without it an open log or a set enabled flag would carry over
  // into the next test.
  void TearDown() override {
    ProcessConsoleLog().Close();
    ProcessDebugLog().file.Close();
    ProcessDebugLog().enabled = false;
  }
  // Writes the file's lines under "[Strommel]" (and any further sections
  // they hold) and reads it.
  bool Load(const std::string& lines) {
    // The stream is a temporary, flushed and closed at the end of this statement, so the loader
    // below finds the complete text. Opening it also empties the file, so nothing of an earlier
    // Load remains.
    std::ofstream(folder.File("auto.cfg"), std::ios::binary) << "[Strommel]\r\n" << lines;
    const std::string path = folder.File("auto.cfg");
    return LoadAutoSettings(&config, path.c_str(), LogFolder(), "2.1.0.17", settings);
  }
  std::string LogFolder() const { return folder.Path() + "/state/JSC Kelmar-Osten"; }
  std::vector<std::string> LogLines() const {
    std::istringstream in(test::ReadAll(AutoLogPath(LogFolder())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // std::getline removes only the LF of a CR LF ending. Dropping the CR lets the tests compare
      // with plain strings.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  test::ScratchFolder folder;
  QorSimpleConfig config;
  S_AutoSettings settings;
};

TEST_F(AutoSettingsFile, AFullFileIsReadAndLoggedInOrder) {
  ASSERT_TRUE(Load("DriverName=QSB-1614U\r\nBaseNumber=17\r\nFileName=/tmp/x.dat\r\nChannelCount=3\r\n"
                   "Frequency=2500.5\r\nCutMode=4\r\nWorkMode=1\r\nTimeNeed=2\r\nTimeMode=2\r\nBoardMode=6\r\n"
                   "PacketFreq=12.5\r\n[Channels]\r\nNumber=5\r\nGain=2\r\n"));
  EXPECT_EQ(settings.driverName, "QSB-1614U");
  EXPECT_EQ(settings.baseNumber, 17);
  EXPECT_EQ(settings.fileName, "/tmp/x.dat");
  EXPECT_TRUE(settings.fileNameGiven);
  // "Number" and "Gain" carry no index: every entry takes the same value.
  EXPECT_EQ(settings.channelNumbers, (std::vector<std::int32_t>{5, 5, 5}));
  EXPECT_EQ(settings.channelGains, (std::vector<std::int32_t>{2, 2, 2}));
  EXPECT_DOUBLE_EQ(settings.frequency, 2500.5);
  EXPECT_EQ(settings.cutMode, 4);
  EXPECT_EQ(settings.workMode, 1);
  // TimeMode=2 counts in hours: 2 * 3600 = 7200 seconds.
  EXPECT_DOUBLE_EQ(settings.timeNeed, 7200.0);
  EXPECT_EQ(settings.boardMode, 6);
  EXPECT_DOUBLE_EQ(settings.packetFrequency, 12.5);
  const std::vector<std::string> lines = LogLines();
  // Two heading lines and seven report lines. The ASSERT guards the indexing below, which would
  // run past the end of a shorter log.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string(65, '*'));
  EXPECT_EQ(lines[1].rfind("Console start at: ", 0), 0u);
  // The clock text changes from run to run, so only the heading and the total length are checked:
  // 18 characters of heading plus 20 of time and date.
  EXPECT_EQ(lines[1].size(), std::string("Console start at: 12:00:00  17.12.2026").size());
  // Base number and board mode are logged in hex (17 becomes 0x11), the frequencies with six
  // decimals. The valid cut mode, work mode and time keys add no line.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"Config read OK...", "Driver = \"QSB-1614U\"", "Base number = 0x11",
                                      "Channel count = 3", "Frequency = 2500.500000", "Board mode = 0x6",
                                      "Packet frequency = 12.500000"}));
  EXPECT_FALSE(ProcessDebugLog().file.IsOpen());
}

TEST_F(AutoSettingsFile, DefaultsAndTheKeysOfEachWorkMode) {
  ASSERT_TRUE(Load("DriverName=D\r\nChannelCount=4\r\n"));
  // Without a [Channels] section each entry takes its own index, for numbers and gains alike.
  EXPECT_EQ(settings.channelNumbers, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(settings.channelGains, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(settings.baseNumber, 1);
  EXPECT_DOUBLE_EQ(settings.frequency, 1000.0);
  EXPECT_EQ(settings.workMode, 0);
  EXPECT_DOUBLE_EQ(settings.timeNeed, 10.0);

  struct Case {
    const char* lines;
    std::int32_t workMode;
    double timeNeed;
    // The two halves form one 64-bit count: Hi=1 and Low=0 give 2^32 = 4294967296. Low=-1 counts
    // as the unsigned 4294967295. SizeMode then scales the count, 1 by 1024 and 2 by 1024 * 1024,
    // so 3 becomes 3145728.
    std::uint64_t sizeNeed;
    const char* logged;  // a line the log holds, or ""
  } cases[] = {
      {"WorkMode=2\r\nSizeNeedHi=1\r\nSizeNeedLow=0\r\nSizeMode=0\r\n", 2, 10.0, 4294967296ull, ""},
      {"WorkMode=2\r\nSizeNeedLow=-1\r\nSizeMode=1\r\n", 2, 10.0, 4294967295ull * 1024, ""},
      {"WorkMode=2\r\nSizeNeedLow=3\r\nSizeMode=2\r\n", 2, 10.0, 3ull << 20, ""},
      {"WorkMode=2\r\nSizeNeedLow=3\r\nSizeMode=3\r\n", 2, 10.0, 3, "Value SizeMode invalid... Use 0(Byte)"},
      {"WorkMode=1\r\nTimeNeed=1.5\r\nTimeMode=1\r\n", 1, 90.0, 0, ""},
      {"WorkMode=1\r\nTimeNeed=3\r\nTimeMode=7\r\n", 1, 3.0, 0, "Value TimeMode invalid... Use 0(Second)"},
      {"WorkMode=0\r\nTimeNeed=3\r\nSizeNeedLow=5\r\n", 0, 10.0, 0, ""},
      {"WorkMode=5\r\n", 0, 10.0, 0, "Invalid value for \"MeasureFileMode\" ... MeasureFileMode = 0(Manual mode)"},
      {"CutMode=-3\r\n", 0, 10.0, 0, "Cut mode <0... Cut mode disable"},
  };
  for (const Case& c : cases) {
    // Clears what the previous row left, so that a default expected below cannot be hidden by an
    // older value. The WorkMode=0 row relies on this: it gives both a time and a size and still
    // expects 10 and 0.
    settings = {};
    ASSERT_TRUE(Load(std::string("DriverName=D\r\n") + c.lines)) << c.lines;
    EXPECT_EQ(settings.workMode, c.workMode) << c.lines;
    EXPECT_DOUBLE_EQ(settings.timeNeed, c.timeNeed) << c.lines;
    EXPECT_EQ(settings.sizeNeed, c.sizeNeed) << c.lines;
    EXPECT_GE(settings.cutMode, 0);
    if (*c.logged != '\0') {
      const auto lines = LogLines();
      // The log also holds the lines of earlier rows, so all of it is searched. The expected texts
      // differ from row to row, so no row can pass on another's line.
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << c.logged;
    }
  }
  // "PacketFreq" only with the packet mode's bit.
  settings = {};
  // 9 is binary 1001 and shares no bit with the 6 (0110) of the full file, where PacketFreq was
  // taken.
  ASSERT_TRUE(Load("DriverName=D\r\nBoardMode=9\r\nPacketFreq=5\r\n"));
  EXPECT_DOUBLE_EQ(settings.packetFrequency, 0.0);
}

TEST_F(AutoSettingsFile, FailuresLeaveTheirLineInTheLog) {
  struct Case {
    const char* lines;  // nullptr: no file at all
    const char* logged;
  } cases[] = {
      {"BaseNumber=2\r\n", "Required parameters \"DriverName\" is absent... Program aborted"},
      {"DriverName=D\r\nChannelCount=0\r\n", "Parameters \"ChannelCount\" <= 0 (ChannelCount = 0)... Program aborted"},
      {"DriverName=D\r\nChannelCount=-7\r\n",
       "Parameters \"ChannelCount\" <= 0 (ChannelCount = -7)... Program aborted"},
      {"DriverName=D\r\nChannelCount=1025\r\n",
       "Parameters \"ChannelCount\" > 1024 (ChannelCount = 1025)... Program aborted"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.lines)) << c.lines;
    // A failed load ends its report with the reason, so the last line is the one to compare. The
    // rejected channel count is repeated in it.
    EXPECT_EQ(LogLines().back(), c.logged);
  }
  // A file the settings library refuses is said to be refused, not to lack
  // its keys.
  EXPECT_FALSE(Load("DriverName=D\r\nnot a key\r\n"));
  EXPECT_EQ(LogLines().back(), "Config file \"" + folder.File("auto.cfg") +
                                   "\" refused: it cannot be read as a settings file (error 0x03060000)... "
                                   "Program aborted");
  const std::string missing = folder.File("none.cfg");
  EXPECT_FALSE(LoadAutoSettings(&config, missing.c_str(), LogFolder(), "v", settings));
  EXPECT_EQ(LogLines().back(), "Config file \"" + missing + "\" not founded... Program aborted");
  EXPECT_FALSE(LoadAutoSettings(&config, "", LogFolder(), "v", settings));
  EXPECT_EQ(LogLines().back(), "Invalid file name for autosettings: Path[0] = 0... Program aborted");
  EXPECT_FALSE(LoadAutoSettings(&config, nullptr, LogFolder(), "v", settings));
  EXPECT_EQ(LogLines().back(), "Invalid file name for autosettings: Path = NULL... Program aborted");
  // Runs append; nothing is cut.
  const std::vector<std::string> lines = LogLines();
  // Each load so far began its report with this line: four rows, the refused file, the absent
  // file, the empty path and the null path make 8.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(65, '*')), 8);
  // Without a log folder nothing is written.
  EXPECT_FALSE(LoadAutoSettings(&config, missing.c_str(), "", "v", settings));
}

TEST_F(AutoSettingsFile, DebugModeOpensTheDebugLogBesideIt) {
  ASSERT_TRUE(Load("DriverName=D\r\nDebugMode=1\r\n"));
  EXPECT_TRUE(ProcessDebugLog().enabled);
  EXPECT_EQ(ProcessDebugLog().file.Path(), LogFolder() + "/AutoLog.dbg");
  const std::string debug = test::ReadAll(LogFolder() + "/AutoLog.dbg");
  EXPECT_NE(debug.find("Debug start Strommel2 version = 2.1.0.17"), std::string::npos);
}

TEST_F(AutoSettingsFile, ALogHeldByAnotherRunStaysClosedAndTheReadingGoesOn) {
  ASSERT_TRUE(Load("DriverName=D\r\n"));
  // A flock lock belongs to one opening of the file, so a second opening conflicts even within the
  // same process. The logger has to let go before the test can take the lock.
  ProcessConsoleLog().Close();
  const int fd = ::open(AutoLogPath(LogFolder()).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes a conflict fail at once instead of hanging the test.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // flock is advisory, so the log can still be read while locked. The count is taken here to show
  // that the next load adds no line.
  const auto before = LogLines().size();
  EXPECT_TRUE(Load("DriverName=E\r\n"));
  EXPECT_EQ(settings.driverName, "E");
  EXPECT_FALSE(ProcessConsoleLog().IsOpen());
  EXPECT_EQ(LogLines().size(), before);
  ::close(fd);
}

}  // namespace
}  // namespace strommel
