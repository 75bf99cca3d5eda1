// The settings file: its keys in order, defaults and quirks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/generator/logic/C_Rezist.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "libs/settings/QorSimpleConfig.h"
#include "tests/support/ScratchFolder.h"

namespace generator {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qortest::MakeScratchFolder("generator-config");
    // An empty root would turn path_ into a bare file name in the working folder; the fatal check
    // keeps the test body from running then.
    ASSERT_FALSE(root_.empty());
    path_ = GeneratorConfigPath(root_);
  }
  void TearDown() override { qortest::RemoveScratch(root_); }
  std::string Read() const {
    // Binary mode keeps the CR LF line ends that the tests compare. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& text) {
    // An output stream creates no folders, so the folder has to exist first. The stream below is a
    // temporary, closed at the end of its statement, so the text is on disk before the next load.
    EnsureConfigFolder(path_);
    std::ofstream(path_, std::ios::binary) << text;
  }
  // The callbacks capture the fixture, so what LoadConfig asks for can be read from language_ and
  // place_ afterwards. Moving changes only left and top; mainWindow then reports the new place
  // with the old size.
  ConfigHost Host() {
    ConfigHost host;
    host.loadLanguage = [this](WORD l) { language_ = l; };
    host.moveMainWindow = [this](int x, int y) { place_.left = x, place_.top = y; };
    host.mainWindow = [this] { return place_; };
    return host;
  }

  std::string root_, path_;
  QorSimpleConfig config_;
  C_Rezist loads_;
  WORD language_ = 0;
  WindowPlace place_{0, 0, 348, 265};
};

// Saves untouched settings and checks the result in three passes: key order, selected lines, then
// the whole text. The first two name the key or line at fault, which the full comparison does not.
TEST_F(ConfigTest, WrittenFileHoldsEveryKeyInOrder) {
  GeneratorSettings s;
  ASSERT_EQ(SaveConfig(&config_, path_, s, loads_, {12, 34, 348, 265}), 0);
  const std::string text = Read();
  // A fresh application-data folder gets the maker's folder, private.
  struct stat st {};
  ASSERT_EQ(::stat((root_ + "/JSC Kelmar-Osten").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const char* keys[] = {"Language",     "DeviceName",    "BaseAddress",    "DACStartMode", "DACUseExt",
                        "MinVolts",     "MaxVolts",      "RLoad",          "AutoStart",    "Information",
                        "FilterActive", "SignalType",    "Amplitude",      "Frequency",    "FrequencyD",
                        "Duration",     "Offset",        "BlockStart",     "BlockSize",    "PlayLoop",
                        "Polarity",     "ImpulseOptimize", "SinQuality",   "ImpulseQuality", "MeandrQuality",
                        "TriangleQuality", "SawQuality", "NullBits",       "Data16",       "NonSigned",
                        "DebugInformation", "AutoView",  "Main_X",         "Main_Y",       "Keyboard_X",
                        "Keyboard_Y",   "Options_X",     "Options_Y",      "Additional_X", "Additional_Y",
                        "Save_X",       "Save_Y",        "View_X",         "View_Y",       "View_DX",
                        "View_DY",      "ResistCount",   "ResistList_0"};
  std::size_t at = text.find("[Application]\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* key : keys) {
    // Searching on from the previous match proves the order. The leading line end and the trailing
    // "=" make the match a whole key, so "Frequency" is not found in "FrequencyD".
    const std::size_t next = text.find(std::string("\r\n") + key + "=", at);
    ASSERT_NE(next, std::string::npos) << key << "\n" << text;
    // One step past the match is enough to keep the next search from finding the same line again.
    at = next + 1;
  }
  for (const char* line : {"DeviceName=KVON8USB\r\n", "Frequency=5000000.0125\r\n", "FrequencyD=50003051.7578125\r\n",
                           "Duration=20\r\n", "Main_X=12\r\n", "ResistCount=1\r\n", "ResistList_0=0\r\n",
                           "Polarity=2\r\n", "AutoView=true\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The whole file, pinned: every key in its order with its built-in value,
  // CR LF line ends.
  std::string expected = "[Application]\r\n";
  // Main_X and Main_Y show the window place passed to SaveConfig, 12 and 34. The load list was
  // never filled, and is still expected to write one entry of 0.
  for (const char* line :
       {"Language=0", "DeviceName=KVON8USB", "BaseAddress=0", "DACStartMode=0", "DACUseExt=0", "MinVolts=-10",
        "MaxVolts=10", "RLoad=50", "AutoStart=false", "Information=false", "FilterActive=false", "SignalType=0",
        "Amplitude=0", "Frequency=5000000.0125", "FrequencyD=50003051.7578125", "Duration=20", "Offset=0",
        "BlockStart=0", "BlockSize=2", "PlayLoop=false", "Polarity=2", "ImpulseOptimize=1", "SinQuality=3",
        "ImpulseQuality=3", "MeandrQuality=3", "TriangleQuality=3", "SawQuality=3", "NullBits=false", "Data16=false",
        "NonSigned=false", "DebugInformation=false", "AutoView=true", "Main_X=12", "Main_Y=34", "Keyboard_X=0",
        "Keyboard_Y=0", "Options_X=0", "Options_Y=0", "Additional_X=0", "Additional_Y=0", "Save_X=0", "Save_Y=0",
        "View_X=0", "View_Y=0", "View_DX=0", "View_DY=0", "ResistCount=1", "ResistList_0=0"}) {
    expected += std::string(line) + "\r\n";
  }
  EXPECT_EQ(text, expected);
}

// What is written reads back as it was; a key the file lacks reads as the
// setting's default, whatever the settings held before.
TEST_F(ConfigTest, SettingsReadBackAsWrittenAndMissingKeysAsTheirDefaults) {
  GeneratorSettings changed;
  changed.DACUseExt = 4;
  changed.RLoad = 75.5;
  changed.AutoStart = true;
  changed.Frequency = 1234.5;
  changed.Polarity = 1;
  changed.SawQuality = 7;
  changed.AutoView = false;
  changed.Save_Y = 21;
  ASSERT_EQ(SaveConfig(&config_, path_, changed, loads_, place_), 0);
  const std::string written = Read();
  GeneratorSettings read;
  ASSERT_EQ(LoadConfig(&config_, path_, read, loads_, Host()), 0);
  EXPECT_EQ(read.DACUseExt, 4);
  EXPECT_EQ(read.RLoad, 75.5);
  EXPECT_TRUE(read.AutoStart);
  EXPECT_EQ(read.Frequency, 1234.5);
  EXPECT_EQ(read.Save_Y, 21);
  ASSERT_EQ(SaveConfig(&config_, path_, read, loads_, place_), 0);
  // Comparing the rewritten file with the first one also covers the fields not checked one by one,
  // such as Polarity and SawQuality.
  EXPECT_EQ(Read(), written);

  // The file now has a section but no keys, while `changed` still holds 75.5, 1234.5 and the other
  // altered values. If loading skipped missing keys, these would show up in the next save.
  Write("[Application]\r\n");
  ASSERT_EQ(LoadConfig(&config_, path_, changed, loads_, Host()), 0);
  ASSERT_EQ(SaveConfig(&config_, path_, changed, loads_, place_), 0);
  const std::string defaults = Read();
  GeneratorSettings fresh;
  // These three defaults depend on the main window rather than being fixed, so they are copied
  // before the two files are compared.
  fresh.View_X = changed.View_X;  // beside the main window, as read
  fresh.View_DX = changed.View_DX;
  fresh.View_DY = changed.View_DY;
  ASSERT_EQ(SaveConfig(&config_, path_, fresh, loads_, place_), 0);
  EXPECT_EQ(defaults, Read());
}

TEST_F(ConfigTest, ReadingAppliesItsQuirks) {
  // Longer than the name can be: 60 bytes, of which 49 are kept.
  const std::string longName(60, 'N');
  Write("[Application]\r\nLanguage=1\r\nDeviceName=" + longName +
        "\r\nMinVolts=0\r\nMain_X=100\r\nMain_Y=50\r\nResistCount=3\r\nResistList_0=75\r\nResistList_1=50\r\n"
        "ResistList_2=100\r\n");
  GeneratorSettings s;
  ASSERT_EQ(LoadConfig(&config_, path_, s, loads_, Host()), 0);
  // 1033 is the Windows language identifier of US English, chosen by Language=1 in the file.
  EXPECT_EQ(language_, 1033);
  EXPECT_EQ(s.DeviceName, std::string(49, 'N'));
  EXPECT_EQ(place_.left, 100);
  // The view window's default place is beside the moved main window.
  EXPECT_EQ(s.View_X, 448);
  // The left edge is 100 + 348 = 448, the moved window's left plus its width; the top and the size
  // are the main window's own. This works only if loading moves the window before it asks for its
  // place.
  EXPECT_EQ(s.View_Y, 50);
  EXPECT_EQ(s.View_DX, 348);
  EXPECT_EQ(s.View_DY, 265);
  // The three loads are deliberately unsorted, so reading 75 first and writing 75, 50, 100 back
  // shows that the file's order is kept.
  EXPECT_EQ(loads_.Count(), 3u);
  float v = 0;
  loads_.First(&v);
  EXPECT_EQ(v, 75.0f);
  // MinVolts 0 is written back as -10 and 10.
  EXPECT_EQ(s.MinVolts, 0.0);
  // The replacement belongs to saving: the loaded settings still hold 0.
  ASSERT_EQ(SaveConfig(&config_, path_, s, loads_, place_), 0);
  const std::string text = Read();
  EXPECT_NE(text.find("MinVolts=-10\r\n"), std::string::npos);
  EXPECT_NE(text.find("MaxVolts=10\r\n"), std::string::npos);
  EXPECT_NE(text.find("ResistCount=3\r\nResistList_0=75\r\nResistList_1=50\r\nResistList_2=100\r\n"), std::string::npos)
      << text;

  // Any other language value is Russian; a multibyte name is cut whole.
  std::string cyrillic;
  for (int i = 0; i < 30; ++i) cyrillic += "Ж";
  Write("[Application]\r\nLanguage=2\r\nDeviceName=" + cyrillic + "\r\n");
  ASSERT_EQ(LoadConfig(&config_, path_, s, loads_, Host()), 0);
  EXPECT_EQ(language_, 1049);
  // The 30 letters take 60 bytes. A cut at 49 would split the 25th letter, so 24 whole letters
  // remain, 48 bytes.
  EXPECT_EQ(s.DeviceName.size(), 48u);
  // Without a config object both directions report -1.
  EXPECT_EQ(LoadConfig(nullptr, path_, s, loads_, Host()), -1);
  EXPECT_EQ(SaveConfig(nullptr, path_, s, loads_, place_), -1);
}

// The count in the file is not taken at its word: it is limited before the list is filled, and
// entries without a line of their own get the default load.
TEST_F(ConfigTest, AHugeResistanceCountIsCutToTheListsLimit) {
  for (const char* count : {"2147483647", "1001"}) {
    SCOPED_TRACE(count);
    // Both rounds share one fixture, so the list is emptied to keep the first round's entries out
    // of the second.
    loads_.Clear();
    Write(std::string("[Application]\r\nResistCount=") + count + "\r\nResistList_0=75\r\nResistList_1=20\r\n");
    GeneratorSettings s;
    ASSERT_EQ(LoadConfig(&config_, path_, s, loads_, Host()), 0);
    ASSERT_EQ(loads_.Count(), static_cast<std::uint32_t>(MaxLoadResistances));
    float v = 0;
    ASSERT_EQ(loads_.First(&v), 0);
    EXPECT_EQ(v, 75.0f);
    ASSERT_EQ(loads_.Next(&v), 0);
    EXPECT_EQ(v, 20.0f);
    // The file names only two loads, so the third entry must be the default. The cast matches the
    // float the list hands out.
    ASSERT_EQ(loads_.Next(&v), 0);
    EXPECT_EQ(v, static_cast<float>(DefaultLoadResistance));
  }
}

TEST_F(ConfigTest, WithoutAnApplicationDataFolderTheFileIsInTheWorkingFolder) {
  EXPECT_EQ(GeneratorConfigPath(std::nullopt), "generator.cfg");
  EXPECT_EQ(GeneratorConfigPath(std::string()), "generator.cfg");
  EXPECT_EQ(GeneratorConfigPath(std::string("/home/u/.config")), "/home/u/.config/JSC Kelmar-Osten/generator.cfg");
  const auto cwd = std::filesystem::current_path();
  // The working folder belongs to the whole process and has to be restored before TearDown removes
  // root_. The checks in between are EXPECT, not ASSERT, because a fatal one would return before
  // the restoring line.
  std::filesystem::current_path(root_);
  GeneratorSettings s;
  EXPECT_EQ(SaveConfig(&config_, GeneratorConfigPath(std::nullopt), s, loads_, place_), 0);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/generator.cfg"));
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace generator
