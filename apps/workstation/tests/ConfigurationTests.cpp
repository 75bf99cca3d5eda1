/*
 * Checks that a workstation configuration survives the trip to a text file and back, and that
 * stored values are brought into range for a given screen and device. The file tests work in a
 * scratch folder: they write a record or raw text, then compare what is read, or the text itself,
 * with what they expect. Reading takes a record of defaults beside the record it fills, so a
 * default can be told from a value left over. The limit tests need no file and run tables of
 * stored and limited values through LimitConfiguration.
 */
#include "apps/workstation/logic/Configuration.h"

#include "apps/workstation/logic/InitStructures.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "libs/settings/QorSimpleConfig.h"
#include "sdk/QorErrors.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace vandrel {
namespace {

// GoogleTest builds a new fixture for every test, so each starts with its own config_ and folder
// and no file of one test is left for the next.
class ConfigurationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = qortest::MakeScratchFolder("vandrel-cfg");
    // A fatal failure here keeps the test body from running. With an empty folder_, File() would
    // give names relative to the working directory.
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { qortest::RemoveScratch(folder_); }

  // The name may hold subfolders; they are only joined to the path here, not created.
  std::string File(const std::string& name) const { return (fs::path(folder_) / name).string(); }
  // The temporary stream closes at the end of the statement, so the text can be read by name as
  // soon as this returns.
  void WriteText(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
  std::string ReadText(const std::string& name) const {
    // Copies the stream buffer whole, so the \r of each line end reaches the tests that look for
    // it. A file that did not open gives an empty string.
    std::ifstream in(File(name));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  QorSimpleConfig config_;
  std::string folder_;
};

// A record in which every key holds something other than its default.
WorkstationConfiguration EveryKeyChanged() {
  WorkstationConfiguration c;
  c.Language = 1;
  c.IsRunning = true;
  c.SingleMode = true;
  c.BufferSize = 4096;
  // Nine significant digits: written with the six digits a stream uses by default, this would come
  // back as 1234570. The fraction is exact in binary, so the tests can compare with plain
  // equality.
  c.Frequency = 1234567.25;
  c.MultiFreqMode = 2;
  c.SyncrhoEdgeButton = 2;
  c.ParametersFormVisible = true;
  c.CBViewChannel = 3;
  c.FFTmodeActive = true;
  c.PointsModeActive = true;
  c.AntiAliasing = true;
  c.Fading = 7;
  c.MarkersFormVisible = true;
  c.ActiveChannel = 1;
  // A window partly off the left edge has a negative position, so the sign has to survive the file
  // as well.
  c.MainWindow = {-30, 40, 800, 600};
  c.IsMaximized = false;
  c.ParametersForm = {11, 12, 313, 214};
  c.MarkersForm = {21, 22, 323, 224};
  c.SettingsLeft = 31;
  c.SettingsTop = 32;
  c.CalculateParameters = false;
  c.WhereToShowParameters = 1;
  c.ParametersColumnsNumber = 3;
  c.TimerMode = {1, 2, 6};
  c.TimerValue = {100, 65535, 7};
  c.UseTimer = true;
  c.UserFrequency = 0.125;
  c.SnapMarkerMax = {false, false};
  c.MarkerWindowWidth = {5, 9};
  c.MarkerType = {3, 6};
  c.MarkersAreConnected = true;
  c.DeviceName = "QSB-1614U";
  c.BaseAddressIndex = 2;
  c.PrehistorySwitch = true;
  c.SynchroChannelInput = 1;
  c.FrameFreqMode = true;
  c.FrequencyFrame = 2.5e6;
  c.ExternalStart = true;
  c.Threshold = -64;
  c.Source = 127;
  c.Prehistory = 9;
  c.Hysteresis = 300;
  c.FontSize = 12;
  c.CellNumX = 12;
  c.CellNumY = 6;
  c.FFTLevelDb = -90;
  c.ZoomPercent = 70;
  c.AxisXScale = 1;
  c.AxisYScale = 2;
  c.FFTWindow = 4;
  c.FFTAveraging = 8;
  c.MultiRecordActive = true;
  c.PacketSizeIndex = 3;
  c.PacketNumber = 16;
  c.ShowLamp = false;
  c.LampInterval = 450;
  c.ColorScheme = 9;
  // Gives each slot its own value, so that swapped schemes or colours show up in the comparison.
  // Scheme 2, colour 5 gets 0x010203 * 3 + 5 = 0x03060E. The added index stays below 40 and never
  // carries into the next byte.
  for (int i = 0; i < kColourSchemes; ++i)
    for (int j = 0; j < kSchemeColours; ++j) c.ColourSchemes[i][j] = 0x010203u * static_cast<std::uint32_t>(i + 1) + j;
  // The last slot of the last scheme takes the largest 24-bit value, which checks the end of the
  // table and the full colour range together.
  c.ColourSchemes[9][39] = 0xFFFFFF;
  for (int k = 0; k < kConfigChannels; ++k) {
    // The remainders differ so that neighbouring channels and neighbouring flags do not look
    // alike. Channel 3 becomes {-70, 0, 1, 16, 1, 0, 1}: the gain is 1 << (3 % 4 + 1), and the
    // second and third values are always opposite.
    c.Channels[k] = {k * 10 - 100, (k + 1) % 2, k % 2, 1 << (k % 4 + 1), k % 3 == 0, k % 5 == 0, k % 2};
  }
  return c;
}

// Compares whole records, so a key that is written under one name and read under another fails
// here without a check of its own.
TEST_F(ConfigurationFileTest, EveryReadKeyRoundTripsAndWrittenOnlyKeysChangeNothing) {
  const WorkstationConfiguration written = EveryKeyChanged();
  ASSERT_EQ(WriteConfigurationFile(&config_, File("all.cfg"), written), 0u);

  const WorkstationConfiguration defaults;
  WorkstationConfiguration read;
  read.BufferSize = 1;  // replaced whole by what was read
  ASSERT_EQ(ReadConfigurationFile(&config_, File("all.cfg"), defaults, read), 0u);

  WorkstationConfiguration expected = written;
  // These three keys are written but not taken back on reading, so the record read must hold the
  // defaults for them although the file says otherwise.
  expected.IsRunning = defaults.IsRunning;
  expected.SingleMode = defaults.SingleMode;
  expected.ActiveChannel = defaults.ActiveChannel;
  EXPECT_TRUE(read == expected);
  // Member by member for a readable failure where it matters most.
  EXPECT_EQ(read.Frequency, written.Frequency);
  EXPECT_EQ(read.ColourSchemes, written.ColourSchemes);
  EXPECT_EQ(read.Channels, written.Channels);
  EXPECT_EQ(read.MainWindow, written.MainWindow);
  EXPECT_EQ(read.FontSize, 12);
  EXPECT_FALSE(read.IsRunning);
}

// Pins the file's layout: the order of sections, the key names of the first section, the number of
// keys and the exact text of two sections. Other readers of the format depend on these, and a
// round trip alone would not notice a renamed key.
TEST_F(ConfigurationFileTest, FileHoldsTheSectionsInOrderWithTheirKeyNames) {
  ASSERT_EQ(WriteConfigurationFile(&config_, File("order.cfg"), WorkstationConfiguration{}), 0u);
  std::istringstream text(ReadText("order.cfg"));
  std::vector<std::string> sections;
  std::vector<std::string> application;
  int keys = 0;
  for (std::string line; std::getline(text, line);) {
    // getline removes only the \n; without this the \r would stay on the section names and they
    // would not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) {
      sections.push_back(line);
      continue;
    }
    // Every line that is not a section header counts as a key, so an added blank line would break
    // the total as well.
    ++keys;
    // While only one header has been seen, the line belongs to [Application]; the part before the
    // equals sign is its key.
    if (sections.size() == 1) application.push_back(line.substr(0, line.find('=')));
  }
  std::vector<std::string> expected = {"[Application]", "[MainWindow]", "[ParametersForm]", "[MarkersForm]",
                                       "[SettingsForm]", "[Info]", "[Timers]", "[Markers]", "[Device]",
                                       "[Synchronization]", "[Grid]", "[Axes]", "[FFT]", "[MultiRecord]",
                                       "[Interface]"};
  for (int i = 0; i < kColourSchemes; ++i) expected.push_back("[ColorScheme" + std::to_string(i) + "]");
  expected.push_back("[Colors]");
  for (int k = 0; k < kConfigChannels; ++k) expected.push_back("[Channel" + std::to_string(k) + "]");
  EXPECT_EQ(sections, expected);
  EXPECT_EQ(application, (std::vector<std::string>{"Language", "IsRunning", "SingleMode", "BufferSize", "Frequency",
                                                   "MultiFreqMode", "SyncrhoEdgeButton", "ParametersFormVisible",
                                                   "CBViewChannel", "FFTmodeActive", "PointsModeActive",
                                                   "AntiAliasing", "Fading", "MarkersFormVisible",
                                                   "ActiveChannel"}));
  // The terms follow the sections in their order: 15 keys for [Application], 5 for [MainWindow]
  // and so on, then 10 schemes of 40 colours, 1 key in [Colors] and 7 for each of the 32 channels,
  // 698 in all.
  EXPECT_EQ(keys, 15 + 5 + 4 + 4 + 2 + 3 + 8 + 7 + 2 + 9 + 5 + 2 + 2 + 3 + 2 + 400 + 1 + 32 * 7);
  const std::string all = ReadText("order.cfg");
  // Colours are stored in decimal: 8421504 is 0x808080. The search text also fixes the \r\n line
  // ends.
  EXPECT_NE(all.find("[ColorScheme3]\r\nColor0=8421504\r\n"), std::string::npos);
  EXPECT_NE(all.find("[Channel1]\r\nDelta=0\r\nInput=0\r\nResist=0\r\nGain=0\r\nEnabledSingle=1\r\n"
                     "EnabledDouble=0\r\nEnabledQuadro=0\r\n"),
            std::string::npos);
}

// Reads a short handwritten file with bare \n line ends, which the reader has to accept as well as
// the \r\n it writes.
TEST_F(ConfigurationFileTest, MissingKeysTakeTheDefaultsAndBadValuesAreHandled) {
  WriteText("part.cfg",
            "[Application]\nBufferSize=abc\nLanguage=2\n"
            "[Channel0]\nResist=5\nInput=-1\nGain=8\n"
            "[Channel1]\nResist=1\nInput=1\n");
  WorkstationConfiguration defaults;
  defaults.MultiFreqMode = 1;  // the mode in use
  defaults.MarkersForm = {5, 6, 300, 400};
  defaults.FrequencyFrame = 5e7;
  // Starts from a record full of other values, so a field that reading leaves alone shows up:
  // MultiFreqMode would stay 2 instead of taking the default 1.
  WorkstationConfiguration read = EveryKeyChanged();
  ASSERT_EQ(ReadConfigurationFile(&config_, File("part.cfg"), defaults, read), 0u);
  // Text that is no number ends as 256, not as the 4096 that the record held before.
  EXPECT_EQ(read.BufferSize, 256);
  EXPECT_EQ(read.Language, 2);  // handed on; the window leaves its language then
  EXPECT_EQ(read.MultiFreqMode, 1);
  EXPECT_EQ(read.MarkersForm, (WindowBounds{5, 6, 300, 400}));
  EXPECT_EQ(read.FrequencyFrame, 5e7);
  // Resist=5 and Input=-1 are outside 0 to 1 and become 0, while Gain=8 is kept as stored. The
  // three enabled flags are not in the file and come from the defaults.
  EXPECT_EQ(read.Channels[0], (ChannelConfiguration{0, 0, 0, 8, 1, 1, 1}));
  EXPECT_EQ(read.Channels[1], (ChannelConfiguration{0, 1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(read.Channels[31].Gain, 0);  // no gain stored: the frames select their first entry
  EXPECT_EQ(read.ColourSchemes[4], kDefaultColours);
}

// Covers each way a read or write can fail here: no configuration object, no such file, a
// malformed line and a target that cannot be written.
TEST_F(ConfigurationFileTest, FailuresLeaveTheRecordAndReportTheirCode) {
  WorkstationConfiguration values = EveryKeyChanged();
  const WorkstationConfiguration before = values;
  EXPECT_EQ(WriteConfigurationFile(nullptr, File("x.cfg"), values), QOR_API_DLL_NOTLOADED);
  EXPECT_EQ(ReadConfigurationFile(nullptr, File("x.cfg"), WorkstationConfiguration{}, values), QOR_API_DLL_NOTLOADED);
  EXPECT_EQ(ReadConfigurationFile(&config_, File("missing.cfg"), WorkstationConfiguration{}, values),
            QOR_API_FILE_CANTREAD);
  // One line without an equals sign fails the whole read, even though the section and the key
  // before it are well formed.
  WriteText("broken.cfg", "[Application]\nLanguage=1\nno equals sign\n");
  EXPECT_EQ(ReadConfigurationFile(&config_, File("broken.cfg"), WorkstationConfiguration{}, values),
            QOR_API_FILE_CANTREAD);
  // None of the failed reads may leave half a record behind, so the window can go on with the
  // values it had.
  EXPECT_TRUE(values == before);
  // A file name that is a folder cannot be written.
  fs::create_directory(File("folder.cfg"));
  EXPECT_EQ(WriteConfigurationFile(&config_, File("folder.cfg"), values), QOR_API_FILE_CANTWRITE);
}

TEST_F(ConfigurationFileTest, FirstSaveCreatesThePrivateFolder) {
  // Neither of the two folders in this path exists yet; the write has to create both.
  const std::string file = File("config/JSC Kelmar-Osten/vandrel.cfg");
  ASSERT_EQ(WriteConfigurationFile(&config_, file, WorkstationConfiguration{}), 0u);
  EXPECT_TRUE(fs::is_regular_file(file));
  struct stat info {};
  ASSERT_EQ(::stat(File("config/JSC Kelmar-Osten").c_str(), &info), 0);
  // The mask drops the file type bits. The usual umasks clear group and other bits only, which
  // 0700 lacks, so the result does not depend on them.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Each frequency mode has its own enabled flag per channel, and storing the boxes of one mode must
// not touch the flags of the other two.
TEST_F(ConfigurationFileTest, DoubleModeSelectionLeavesTheSingleModeOne) {
  WorkstationConfiguration values;
  std::array<bool, kConfigChannels> boxes{};
  boxes[1] = true;
  StoreChannelSelection(values, kModeDouble, boxes);
  ASSERT_EQ(WriteConfigurationFile(&config_, File("double.cfg"), values), 0u);
  WorkstationConfiguration read;
  ASSERT_EQ(ReadConfigurationFile(&config_, File("double.cfg"), WorkstationConfiguration{}, read), 0u);
  for (int k = 0; k < kConfigChannels; ++k) {
    EXPECT_EQ(read.Channels[k].EnabledSingle, 1) << k;
    // The double flags are replaced as a whole: channel 1 is set, and channel 0, which is on by
    // default, is cleared.
    EXPECT_EQ(read.Channels[k].EnabledDouble, k == 1 ? 1 : 0) << k;
    EXPECT_EQ(read.Channels[k].EnabledQuadro, k % 4 == 0 ? 1 : 0) << k;
  }
}

TEST(ConfigurationLimits, WindowsStayOnTheScreen) {
  ConfigurationLimits limits;
  limits.screenWidth = 1280;
  limits.screenHeight = 1024;
  limits.mainMinWidth = 600;
  limits.mainMinHeight = 400;
  limits.settingsWidth = 300;
  limits.settingsHeight = 500;
  struct Case {
    WindowBounds main, mainLimited;
    WindowBounds param, paramLimited;
    int settingsLeft, settingsTop, settingsLeftLimited, settingsTopLimited;
  };
  // Sizes are limited first, then positions, so that a strip stays visible. A main window 1024
  // wide at -5000 moves to 20 - 1024 = -1004, and one at 5000 to 1280 - 20 = 1260. Its size runs
  // from the minimum to twice the screen, 2560 by 2048. The smaller forms keep 20 across but 10
  // down: a height of 10 grows to 20, so the lowest top is 10 - 20 = -10. The settings window has
  // a fixed size and keeps 20 both ways.
  const Case cases[] = {
      {{-5000, 0, 1024, 768}, {-1004, 0, 1024, 768}, {0, 0, 200, 200}, {0, 0, 200, 200}, 0, 0, 0, 0},
      {{5000, 5000, 100, 100}, {1260, 1004, 600, 400}, {5000, -5000, 10, 10}, {1260, -10, 40, 20}, 5000, -5000, 1260,
       -480},
      {{0, -900, 9000, 9000}, {0, -900, 2560, 2048}, {-400, 2000, 300, 100}, {-280, 1014, 300, 100}, -400, 2000,
       -280, 1004},
  };
  for (const Case& c : cases) {
    WorkstationConfiguration v;
    v.MainWindow = c.main;
    v.ParametersForm = c.param;
    v.MarkersForm = c.param;
    v.SettingsLeft = c.settingsLeft;
    v.SettingsTop = c.settingsTop;
    LimitConfiguration(v, limits);
    EXPECT_EQ(v.MainWindow, c.mainLimited) << c.main.Left;
    EXPECT_EQ(v.ParametersForm, c.paramLimited) << c.main.Left;
    EXPECT_EQ(v.MarkersForm, c.paramLimited) << c.main.Left;
    EXPECT_EQ(v.SettingsLeft, c.settingsLeftLimited) << c.main.Left;
    EXPECT_EQ(v.SettingsTop, c.settingsTopLimited) << c.main.Left;
  }
  // The width is what remains to the right edge of the screen: 1280 - 300 = 980.
  EXPECT_EQ(DebugWindowBounds(30, 300, 500, 1280), (WindowBounds{300, 30, 980, 500}));
}

TEST(ConfigurationLimits, ValuesFitTheListsAndTheDevice) {
  ConfigurationLimits limits;
  limits.viewItems = 5;
  limits.bufferSizes = {128, 1024, 65536};
  limits.minRate = 1000.0;
  limits.maxRate = 5e7;
  struct Case {
    int view, viewLimited;
    int prehistory, prehistoryLimited;
    int syncInput, syncInputLimited;
    int size, sizeLimited;
    double rate, rateLimited;
  };
  // The first row is in range and stays. The others pass each bound: the view stops at the last of
  // 5 items, index 4, prehistory at 0 and 15, the input at 0 and 1, and size and rate at the ends
  // of what the device offers.
  const Case cases[] = {
      {3, 3, 7, 7, 1, 1, 1024, 1024, 2e6, 2e6},
      {9, 4, 40, 15, 5, 1, 10, 128, 10.0, 1000.0},
      {-2, 0, -3, 0, -1, 0, 1 << 20, 65536, 1e9, 5e7},
  };
  for (const Case& c : cases) {
    WorkstationConfiguration v;
    v.CBViewChannel = c.view;
    v.Prehistory = c.prehistory;
    v.SynchroChannelInput = c.syncInput;
    v.BufferSize = c.size;
    v.Frequency = c.rate;
    LimitConfiguration(v, limits);
    EXPECT_EQ(v.CBViewChannel, c.viewLimited) << c.view;
    EXPECT_EQ(v.Prehistory, c.prehistoryLimited) << c.prehistory;
    EXPECT_EQ(v.SynchroChannelInput, c.syncInputLimited) << c.syncInput;
    EXPECT_EQ(v.BufferSize, c.sizeLimited) << c.size;
    EXPECT_EQ(v.Frequency, c.rateLimited) << c.rate;
  }
  // Without a device nothing limits the size and the rate.
  WorkstationConfiguration v;
  v.BufferSize = 3;
  v.Frequency = 1e12;
  LimitConfiguration(v, ConfigurationLimits{});
  EXPECT_EQ(v.BufferSize, 3);
  EXPECT_EQ(v.Frequency, 1e12);
}

TEST(ConfigurationLimits, FrequencyModeAndResistanceFollowTheDevice) {
  struct Case {
    bool doubleRate, quadroRate;
    int mode, modeLimited;
  };
  // Mode 2 needs the quadruple rate, while mode 1 is accepted with either rate. A mode that is
  // refused falls to 0, not to the next lower one: mode 2 on a board with only the double rate
  // gives 0. Values outside 0 to 2 also give 0.
  const Case modes[] = {
      {true, false, 1, 1},  {true, false, 2, 0},  {true, true, 2, 2},   {true, true, 1, 1},
      {false, true, 2, 2},  {false, true, 1, 1},  {false, true, 3, 0},  {false, false, 1, 0},
      {false, true, -1, 0},
  };
  for (const Case& c : modes) {
    ConfigurationLimits limits;
    limits.doubleRate = c.doubleRate;
    limits.quadroRate = c.quadroRate;
    WorkstationConfiguration v;
    v.MultiFreqMode = c.mode;
    LimitConfiguration(v, limits);
    EXPECT_EQ(v.MultiFreqMode, c.modeLimited) << c.doubleRate << c.quadroRate << c.mode;
  }

  // A block of the double or quadruple rate is limited by that mode's sizes.
  struct Size {
    int mode, size, sizeLimited;
  };
  // The same 4096 is cut to 2048 in mode 0 but stays in modes 1 and 2, whose lists reach 4096 and
  // 8192.
  const Size sizes[] = {{0, 4096, 2048}, {1, 4096, 4096}, {1, 100, 256}, {2, 1 << 20, 8192}, {2, 4096, 4096}};
  for (const Size& c : sizes) {
    ConfigurationLimits limits;
    limits.doubleRate = limits.quadroRate = true;
    limits.bufferSizes = {128, 2048};
    limits.bufferSizesDouble = {256, 4096};
    limits.bufferSizesQuadro = {512, 8192};
    WorkstationConfiguration v;
    v.MultiFreqMode = c.mode;
    v.BufferSize = c.size;
    LimitConfiguration(v, limits);
    EXPECT_EQ(v.BufferSize, c.sizeLimited) << c.mode << " " << c.size;
  }

  struct Resistance {
    bool has50, has1M;
    int resist, input;  // channel 5 after limiting, stored 1 MOhm AC
  };
  // Only a device with exactly one of the two resistances changes the setting. Moving channel 5 to
  // 50 Ohm also clears its Input. With both or neither, the stored pair stays as it is.
  const Resistance resistances[] = {{true, false, 1, 0}, {false, true, 0, 1}, {true, true, 0, 1}, {false, false, 0, 1}};
  for (const Resistance& r : resistances) {
    ConfigurationLimits limits;
    limits.resist50 = r.has50;
    limits.resist1M = r.has1M;
    WorkstationConfiguration v;
    v.Channels[5].Input = 1;
    v.Channels[6].Resist = 1;
    LimitConfiguration(v, limits);
    EXPECT_EQ(v.Channels[5].Resist, r.resist) << r.has50 << r.has1M;
    EXPECT_EQ(v.Channels[5].Input, r.input) << r.has50 << r.has1M;
    // Channel 6 is stored as 50 Ohm and covers the other direction: it changes only where 1 MOhm
    // is the sole choice.
    EXPECT_EQ(v.Channels[6].Resist, r.has1M && !r.has50 ? 0 : 1) << r.has50 << r.has1M;
  }
}

TEST(ConfigurationLists, PacketCountAndGainEntry) {
  struct Packet {
    int sizes, index, count;
  };
  // The count doubles for each larger size left in the list: 5 sizes and index 2 give 1 << (5 - 1
  // - 2) = 4. An empty list or an index past the end gives 1, and 40 sizes stop at 1 << 30, which
  // still fits an int.
  for (const Packet& p : {Packet{5, 0, 16}, Packet{5, 4, 1}, Packet{5, 2, 4}, Packet{0, 0, 1}, Packet{3, 7, 1},
                          Packet{40, 0, 1 << 30}}) {
    EXPECT_EQ(LargestPacketCount(p.sizes, p.index), p.count) << p.sizes << " " << p.index;
  }
  const std::vector<int> gains = {1, 2, 4, 2};
  // A gain listed twice gives its first place. A gain that is not in the list, or an empty list,
  // gives entry 0.
  EXPECT_EQ(GainListIndex(gains, 2), 1);
  EXPECT_EQ(GainListIndex(gains, 0), 0);
  EXPECT_EQ(GainListIndex(gains, 3), 0);
  EXPECT_EQ(GainListIndex({}, 3), 0);
}

}  // namespace
}  // namespace vandrel
