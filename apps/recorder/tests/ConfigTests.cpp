// The settings file: every key kept between runs, its defaults, the values
// that read as defaults, the live view's keys, and where and when it is saved.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/recorder/logic/RecorderConfig.h"
#include "libs/settings/QorSimpleConfig.h"
#include "tests/support/ScratchFolder.h"

namespace strommel {
namespace {

// Checks how the recorder's settings are written to a file and read back, and the small rules
// around that: the window place and the texts of the edit fields. Most fixture tests go through
// Write and Read, which share one settings object, one path and one error stream; WriteText and
// Text bypass them to plant a raw file or look at the saved one. SetUp only works out the path and
// leaves its folder unmade, because some tests check whether a save creates it. Tests that need no
// folder stand outside the fixture.
class RecorderConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qortest::MakeScratchFolder("strommel-config");
    ASSERT_FALSE(root_.empty());
    path_ = RecorderSettingsFile(root_);
  }
  void TearDown() override { qortest::RemoveScratch(root_); }

  // A file that cannot be opened gives an empty string, so a test that looks for absent keys has
  // to assert the save first.
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteText(const std::string& text) {
    // Only a successful save would otherwise make this folder, and std::ofstream does not create
    // folders.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  ConfigSave Write(const RecorderConfig& values, bool liveView = true, bool unattended = false) {
    return WriteRecorderConfig(&config_, path_, values, liveView, unattended, errors_);
  }
  // The record is taken by value and serves as the starting point: keys that the reader does not
  // take keep what the caller passed in. The read has to succeed even when there is no file, as on
  // a first run.
  RecorderConfig Read(bool liveView = true, RecorderConfig values = {}) {
    EXPECT_TRUE(ReadRecorderConfig(&config_, path_, liveView, values));
    return values;
  }

  // The path may be pointed elsewhere by a test, while the root stays as it is, since TearDown
  // removes the tree by it.
  std::string root_, path_;
  QorSimpleConfig config_;
  std::ostringstream errors_;
};

// A record in which every member differs from its default.
RecorderConfig Changed() {
  RecorderConfig v;
  v.language = 1;
  v.driverName = "QSB-0412M";
  v.baseAddress = 3;
  v.frequency = 12345.5;
  v.diffMode = v.externalStart = v.hddSpeedTest = v.packetMode = v.externalFreq = true;
  v.packetFrequency = 250.25;
  v.fileName = "/data/run/rec_001.dat";
  v.stopMode = 2;
  v.cycleStart = v.autoStartOnRun = true;
  v.axisFontName = "DejaVu Sans";
  v.axisFontSize = 11;
  v.stopValue = 7.5;
  v.stopPower = 1;
  v.setMainTop = true;
  v.followToData = 1;
  v.axisXValue = 20.5;
  // The highest unit that is accepted for this axis; 7 would read back as 0 and break the round
  // trip. The Y axis unit below is likewise at its highest, 3.
  v.axisXValueUnit = 5;
  v.axisYValue = 2500;
  v.axisYValueUnit = 3;
  v.axisYAutoMode = false;
  v.cutModeActive = true;
  // The upper end of the accepted range, so the round trip also covers the limit.
  v.cutModeValue = 1000;
  v.autoModeCut = true;
  v.showSettingMember = 2;
  v.extendedChannel = true;
  // Negative on purpose for the test: a window can stand partly off the screen, and the sign has
  // to survive.
  v.mainFormLeft = -40;
  v.mainFormTop = 77;
  v.channelFormVisible = true;
  v.showFormLeft = 600, v.showFormTop = 10, v.showFormWidth = 700, v.showFormHeight = 500;
  v.showFormVisible = true;
  // The values vary with the index, so entries stored under a wrong number show up. Colours run
  // from 0 to 0x1F1F1F at index 31, every third channel is active, and the gains repeat 1, 2, 4,
  // 8.
  for (int i = 0; i < kConfigChannels; ++i) {
    v.channelColour[i] = 0x010101 * i;
    v.channelActive[i] = i % 3 == 0;
    v.channelGain[i] = 1 << (i % 4);
  }
  S_AdditionalModeConfig& a = v.additional;
  a.mode = 2;
  a.analyzeMode = 1;
  // Each slot gets its own values: the analog values are -1.25, -2.5 and -3.75, the units 2, 1, 0
  // and the port modes 1, 2, 0. A mix-up of two slots would therefore fail the comparison.
  for (int i = 0; i < 3; ++i) {
    a.analogMode[i] = i;
    a.analogChannel[i] = 10 + i;
    a.analogValue[i] = -1.25 * (i + 1);
    a.analogUnit[i] = 2 - i;
    a.portMode[i] = (i + 1) % 3;
    a.portLine[i] = 20 + i;
  }
  a.synchroMode = 1;
  a.synchroAnalogMode = 1;
  a.synchroAnalogChannel = 31;
  a.synchroAnalogValue = 0.003;
  a.synchroAnalogUnit = 1;
  a.synchroPortMode = 0;
  a.synchroPortLine = 17;
  a.synchroAllSize = 4096;
  a.synchroPrehistorySize = 1024;
  v.stopAfterTrigged = v.useDigitalPort = v.useHardwareAverage = v.pixelMode = true;
  v.showSignalMode = 2;
  for (int i = 0; i < kConfigLines; ++i) v.digital[i] = {i, i + 2, 0x100 * i};
  v.debugMode = true;
  return v;
}

TEST_F(RecorderConfigTest, EveryKeyReadSurvivesAWriteAndARead) {
  const RecorderConfig written = Changed();
  ASSERT_EQ(Write(written), ConfigSave::Saved);
  EXPECT_EQ(errors_.str(), "");

  // The keys that are written only keep what the reading window has.
  RecorderConfig expected = written;
  const RecorderConfig fresh;
  // Read() starts from a default record, so these members come back with their defaults although
  // the file holds other values.
  expected.fileName = fresh.fileName;
  expected.axisFontName = fresh.axisFontName;
  expected.axisFontSize = fresh.axisFontSize;
  expected.showFormLeft = fresh.showFormLeft, expected.showFormTop = fresh.showFormTop;
  expected.showFormWidth = fresh.showFormWidth, expected.showFormHeight = fresh.showFormHeight;
  EXPECT_TRUE(Read() == expected);

  // ... though they are in the file, in the file's order.
  const std::string text = Text();
  // The keys that are not read back are listed with their values, as the text is the only proof
  // that they were written correctly. The "=" keeps AxisXValue from matching AxisXValueUnit.
  const char* order[] = {"Language=", "DriverName=QSB-0412M", "BaseAddress=", "Frequency=", "DiffMode=",
                         "ExternalStart=", "HDDSpeedTest=", "PacketMode=", "ExternalFreq=", "PacketFrequency=",
                         "FileName=/data/run/rec_001.dat", "StopMode=", "CycleStart=", "AutoStartOnRun=",
                         "AxisFontName=DejaVu Sans", "AxisFontSize=11", "StopValue=", "StopPower=", "SetMainTop=",
                         "FollowToData=", "AxisXValue=", "AxisXValueUnit=", "AxisYValue=", "AxisYValueUnit=",
                         "AxisYAutoMode=", "CutModeActive=", "CutModeValue=", "AutoModeCut=", "ShowSettingMember=",
                         "ExtendedChannel=", "MainFormLeft=", "MainFormTop=", "ChannelFormVisible=",
                         "ShowFormLeft=600", "ShowFormTop=10", "ShowFormWidth=700", "ShowFormHeight=500",
                         "ShowFormVisible=", "SynchroAnalyzeMode=", "AnalyzeMode=", "AnalyzeModeAnalogStartMode=",
                         "AnalyzeModeAnalogStopMode=", "AnalyzeAnalogStartChannel=", "AnalyzeAnalogStopValue=",
                         "AnalyzeAnalogStopUnit=", "AnalyzeModePortStart=", "AnalyzeModePortStop=",
                         "AnalyzePortStopBit=", "SynchroMode=", "SynchroAnalogMode=", "SynchroAnalogChannelNumber=",
                         "SynchroAnalogValue=", "SynchroAnalogUnit=", "SynchroPortMode=", "SynchroPortBitNumber=",
                         "SynchroAllSize=", "SynchroPrehistorySize=", "StopAfterTrigged=", "IsUseDigitalPortSave=",
                         "UseHardwareAverageSave=", "IsUsePixelModeSave=", "ShowSignalMode=", "DebugMode=",
                         "[Channels]", "Color0=", "Active0=", "Gain0=", "Gain31=", "[Digital]", "ZeroLevel0=",
                         "AmplLevel0=", "Color31="};
  // Each search starts where the last key was found, so a key that stands earlier in the file
  // counts as out of order. The last entry is thus looked for after [Digital], and a Color31 under
  // [Channels] cannot satisfy it.
  std::size_t at = 0;
  for (const char* key : order) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found;
  }
}

TEST_F(RecorderConfigTest, FirstRunWithoutAFileReadsTheDefaults) {
  const RecorderConfig v = Read();
  EXPECT_TRUE(v == RecorderConfig());
  EXPECT_EQ(v.language, 0);           // Russian
  EXPECT_EQ(v.driverName, "");        // the first listed driver
  EXPECT_EQ(v.baseAddress, 1);        // its first board
  EXPECT_EQ(v.stopMode, 0);           // manual stop
  EXPECT_EQ(v.cutModeValue, 2);
  EXPECT_EQ(v.additional.synchroAllSize, 1000);
  EXPECT_EQ(v.additional.synchroPrehistorySize, 500);
  EXPECT_EQ(v.additional.analogMode[1], 2);  // not used
  EXPECT_EQ(v.channelColour[0], 0x0000FF);
  // Channel 13 has the colour of channel 0 again, as a table of 13 colours used in turn would
  // give: 13 % 13 = 0, while 12 % 13 = 12.
  EXPECT_EQ(v.channelColour[13], 0x0000FF);
  EXPECT_EQ(v.channelColour[12], 0x00FF7F);
  EXPECT_EQ(v.channelGain[31], 1);
  EXPECT_TRUE(v.axisYAutoMode);
  EXPECT_FALSE(std::filesystem::exists(path_));  // reading creates nothing
}

TEST_F(RecorderConfigTest, OutOfRangeAndUnreadableValuesReadAsDefaults) {
  struct Case {
    const char* line;
    // A pointer to member lets one loop check different fields of the record.
    std::int32_t RecorderConfig::*member;
    std::int32_t expected;
  };
  // The rows show the limits from both sides: a cut value is kept from 0 to 1000, an X unit up to
  // 5 and a Y unit up to 3. A value outside is replaced by the default and not moved to the
  // nearest limit: 1500 gives 2, not 1000.
  const Case cases[] = {
      {"CutModeValue=1500", &RecorderConfig::cutModeValue, 2},
      {"CutModeValue=-1", &RecorderConfig::cutModeValue, 2},
      {"CutModeValue=1000", &RecorderConfig::cutModeValue, 1000},
      {"CutModeValue=0", &RecorderConfig::cutModeValue, 0},
      {"CutModeValue=many", &RecorderConfig::cutModeValue, 2},
      {"AxisXValueUnit=7", &RecorderConfig::axisXValueUnit, 0},
      {"AxisXValueUnit=5", &RecorderConfig::axisXValueUnit, 5},
      {"AxisXValueUnit=-2", &RecorderConfig::axisXValueUnit, 0},
      {"AxisYValueUnit=4", &RecorderConfig::axisYValueUnit, 0},
      {"AxisYValueUnit=3", &RecorderConfig::axisYValueUnit, 3},
      {"BaseAddress=two", &RecorderConfig::baseAddress, 1},
  };
  for (const Case& c : cases) {
    // Each row replaces the whole file with a single key, so no other key can affect the result.
    WriteText(std::string("[Strommel]\r\n") + c.line + "\r\n");
    EXPECT_EQ(Read().*c.member, c.expected) << c.line;
  }
  WriteText("[Strommel]\r\nFrequency=fast\r\nAxisYAutoMode=perhaps\r\n");
  const RecorderConfig v = Read();
  EXPECT_EQ(v.frequency, 1000.0);
  EXPECT_TRUE(v.axisYAutoMode);
}

TEST_F(RecorderConfigTest, LongDriverNameIsCutAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "Я";  // 400 bytes
  RecorderConfig v;
  v.driverName = name;
  ASSERT_EQ(Write(v), ConfigSave::Saved);
  // Each letter takes two bytes in UTF-8, so 254 bytes are 127 whole letters. A cut at 255 would
  // split the 128th and leave invalid text.
  EXPECT_EQ(Read().driverName, name.substr(0, 254));
}

TEST_F(RecorderConfigTest, WithoutTheLiveViewItsKeysAreLeftOut) {
  ASSERT_EQ(Write(Changed(), /*liveView=*/false), ConfigSave::Saved);
  const std::string text = Text();
  for (const char* absent : {"ShowSignalMode", "[Digital]", "ZeroLevel", "ShowFormLeft", "ShowFormHeight"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  // Changed() sets these view members to other values, so the defaults found here show that what
  // it held did not reach the file, even for keys not searched for above.
  const RecorderConfig v = Read();
  EXPECT_EQ(v.followToData, 0);
  EXPECT_FALSE(v.showFormVisible);
  EXPECT_FALSE(v.pixelMode);
  EXPECT_EQ(v.showSignalMode, 0);
  for (int i = 0; i < kConfigLines; ++i) {
    EXPECT_EQ(v.digital[i], DigitalLineLook({0, 1, 255})) << i;
  }
  // Read without the view, the view's keys of a file keep the window's values.
  ASSERT_EQ(Write(Changed()), ConfigSave::Saved);
  RecorderConfig mine;
  mine.showSignalMode = 1;
  const RecorderConfig w = Read(/*liveView=*/false, mine);
  EXPECT_EQ(w.showSignalMode, 1);
  EXPECT_FALSE(w.pixelMode);
  EXPECT_EQ(w.digital[5], DigitalLineLook());
}

TEST_F(RecorderConfigTest, SavingMakesThePrivateMakerFolder) {
  EXPECT_EQ(path_, root_ + "/JSC Kelmar-Osten/Strommel2.cfg");
  ASSERT_EQ(Write(RecorderConfig()), ConfigSave::Saved);
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(::stat((root_ + "/JSC Kelmar-Osten").c_str(), &st), 0);
  // st_mode also carries the file type, which the mask removes. 0700 leaves the folder to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_regular_file(path_));
}

TEST(RecorderConfigPath, WithoutAnApplicationDataFolderTheFileIsInTheWorkingFolder) {
  // No folder and an empty folder name are treated alike, and the result is a relative path. Its
  // name begins with a small letter, unlike the one in the data folder, so the two differ where
  // file names are case-sensitive.
  EXPECT_EQ(RecorderSettingsFile(std::nullopt), "strommel2.cfg");
  EXPECT_EQ(RecorderSettingsFile(std::string()), "strommel2.cfg");
}

TEST_F(RecorderConfigTest, UnattendedModeWritesNothing) {
  EXPECT_EQ(Write(Changed(), true, /*unattended=*/true), ConfigSave::Skipped);
  // A skipped save must not even create the folder. The second half starts from an existing file
  // and expects its text unchanged.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path_).parent_path()));
  WriteText("[Strommel]\r\nLanguage=1\r\n");
  EXPECT_EQ(Write(RecorderConfig(), true, /*unattended=*/true), ConfigSave::Skipped);
  EXPECT_EQ(Text(), "[Strommel]\r\nLanguage=1\r\n");
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(RecorderConfigTest, AFailedSaveIsReportedWithItsReason) {
  std::ofstream(root_ + "/blocked") << "x";
  // This makes a folder with the settings file's own name, so the parent exists and only opening
  // or replacing the file can fail.
  std::filesystem::create_directories(root_ + "/taken/JSC Kelmar-Osten/Strommel2.cfg");
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      // The application-data folder is a file: the maker's folder cannot be made.
      {RecorderSettingsFile(root_ + "/blocked"), "Not a directory"},
      // A folder stands where the file goes.
      {RecorderSettingsFile(root_ + "/taken"), "directory"},
  };
  for (const Case& c : cases) {
    // The stream collects text over all saves, so it is emptied to keep one row's report from
    // satisfying the next.
    errors_.str("");
    path_ = c.path;
    EXPECT_EQ(Write(Changed()), ConfigSave::Failed) << c.path;
    const std::string report = errors_.str();
    EXPECT_NE(report.find(c.path), std::string::npos) << report;
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
  }
}

TEST(RecorderConfigAbsent, NoSettingsObjectReadsAndWritesNothing) {
  RecorderConfig v;
  v.language = 1;
  // Without a settings object the read reports failure and leaves the caller's record alone, while
  // the write counts as skipped, not failed.
  EXPECT_FALSE(ReadRecorderConfig(nullptr, "unused.cfg", true, v));
  EXPECT_EQ(v.language, 1);
  std::ostringstream errors;
  EXPECT_EQ(WriteRecorderConfig(nullptr, "unused.cfg", v, true, false, errors), ConfigSave::Skipped);
  EXPECT_FALSE(std::filesystem::exists("unused.cfg"));
}

TEST(RecorderConfigView, LiveViewGoesBesideTheMainWindow) {
  struct Case {
    int mainWidth, screenWidth, maximisedHeight;
    ViewPlace expected;
  };
  // The view takes the width that is left, 1920 - 400 = 1520, and 8 less than the maximised
  // height, 1050 - 8 = 1042. Only a main window wider than the screen sends the view to the left
  // edge at full width; at equal width it starts at 1920 with width 0.
  const Case cases[] = {
      {400, 1920, 1050, {400, 0, 1520, 1042}},
      {1920, 1920, 1050, {1920, 0, 0, 1042}},  // as wide as the screen: still beside it
      {2000, 1920, 1050, {0, 0, 1920, 1042}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiveViewPlace(c.mainWidth, c.screenWidth, c.maximisedHeight), c.expected) << c.mainWidth;
  }
}

TEST(RecorderConfigEdits, BadTextsBecomeTheFilesFallbacks) {
  // A text has to be a number as a whole: "3x" is not taken as 3, nor "2.5.1" as 2.5. A comma
  // serves as a decimal point, so "12,5" gives 12.5.
  ConfigEditTexts texts;
  texts.frequency = "12,5";
  texts.packetFrequency = "";
  texts.stopValue = "ten";
  texts.axisXValue = "";
  texts.axisYValue = "2.5.1";
  texts.cutModeValue = "3x";
  texts.analogChannel = {"4", "", "x"};
  texts.analogValue = {"-0,5", "v", ""};
  texts.portLine = {"", "31", "?"};
  // Starting from changed values shows that a bad text overwrites the old value with a fallback:
  // stopValue goes from 7.5 to 1000, not back to 7.5.
  RecorderConfig v = Changed();
  TakeEditTexts(texts, 400000.0, v);
  EXPECT_EQ(v.frequency, 12.5);
  // The two frequencies have no fixed fallback but take the one passed in the call, here 400000.
  EXPECT_EQ(v.packetFrequency, 400000.0);
  EXPECT_EQ(v.stopValue, 1000.0);
  EXPECT_EQ(v.axisXValue, 10000.0);
  EXPECT_EQ(v.axisYValue, 10.0);
  EXPECT_EQ(v.cutModeValue, 2);
  // Each slot is judged alone, so a bad text beside it does not spoil the good 4.
  EXPECT_EQ(v.additional.analogChannel, (std::array<std::int32_t, 3>{4, 0, 0}));
  EXPECT_EQ(v.additional.analogValue, (std::array<double, 3>{-0.5, 0.0, 0.0}));
  EXPECT_EQ(v.additional.portLine, (std::array<std::int32_t, 3>{0, 31, 0}));

  texts.frequency = "bad";
  texts.stopValue = "2,25";
  texts.axisXValue = "10";
  texts.cutModeValue = "17";
  // The second pass works on the same record: a frequency that was good before is replaced once
  // its text turns bad, and the earlier fallbacks give way to good texts.
  TakeEditTexts(texts, 400000.0, v);
  EXPECT_EQ(v.frequency, 400000.0);
  EXPECT_EQ(v.stopValue, 2.25);
  EXPECT_EQ(v.axisXValue, 10.0);
  EXPECT_EQ(v.cutModeValue, 17);
}

}  // namespace
}  // namespace strommel
