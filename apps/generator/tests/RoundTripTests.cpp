// Every setting the generator keeps, and its presets, changed through its windows, survive a
// restart of the real program: the windows show them again, generator.cfg holds each under its
// key and generator.sav holds the preset. Every key of the file has a row in one of the round
// trips below or a reason why no user change round-trips it. What the board hears is checked
// too: the output started after the restart is the one started before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/RoundTrip.h"

namespace fs = std::filesystem;

namespace {

class GeneratorRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("generator-roundtrip");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }
};

// Section "Application" of generator.cfg and the presets file, in the order a user would set
// them: the signal before its parameters (a pulse has all three), the digits of each parameter
// stepped with the arrow keys (and shown again in the digit row when it is chosen), then the
// windows of the menus.
const std::vector<qortest::KeptSetting> kGeneratorKeys = {
    {"Application/SignalType", "select Form1.SignalButton #2", "expect Form1.SignalButton.ItemIndex 2", "2"},
    {"Application/Frequency", "click Form1.IsFreqChoose\nkey Form1.Num3 Down\nkey Form1.NumPower Down",
     "click Form1.IsFreqChoose\nexpect Form1.Num2 0\nexpect Form1.Num3 4\nexpect Form1.Num4 0\nexpect Form1.NumPower 5", "400000"},
    {"Application/Amplitude", "click Form1.IsAmpChoose\nkey Form1.Num3 Up\nkey Form1.Num3 Up",
     "click Form1.IsAmpChoose\nexpect Form1.Num2 0\nexpect Form1.Num3 2\nexpect Form1.Num4 0\nexpect Form1.NumPower 0", "2"},
    {"Application/Duration", "click Form1.IsDurChoose\nkey Form1.Num3 Down", "click Form1.IsDurChoose\nexpect Form1.Num2 0\nexpect Form1.Num3 1\nexpect Form1.Num4 0\nexpect Form1.NumPower 1",
     "10"},
    {"Application/PlayLoop", "click Form1.ButtonHand", "expect Form1.ButtonHand.Down true", "true"},
    {"Application/Main_X", "place Form1 120 80 348 265", "expect Form1.Form1.Left 120", "120"},
    {"Application/Main_Y", "", "expect Form1.Form1.Top 80", "80"},
    // The additional window: offset, polarity and filter.
    {"Application/Offset",
     "click Form1.IsAdditionalChoose\nkey Form1.Num3 Up",
     "click Form1.IsAdditionalChoose\nexpect Form1.Num2 0\nexpect Form1.Num3 1\nexpect Form1.Num4 0\nexpect Form1.NumPower 0", "1"},
    {"Application/Polarity", "click Form4.ButtonPlusPolar", "expect Form4.ButtonPlusPolar.Down true", "0"},
    {"Application/FilterActive", "click Form4.SpeedButton1", "expect Form4.SpeedButton1.Down true", "true"},
    {"Application/Additional_X", "place Form4 400 60 236 150", "expect Form4.Form4.Left 400", "400"},
    {"Application/Additional_Y", "", "expect Form4.Form4.Top 60", "60"},
    // The keypad window's place.
    {"Application/Keyboard_X", "click Form1.N1\nplace Form2 420 300 164 204", "click Form1.N1\nexpect Form2.Form2.Left 420",
     "420"},
    {"Application/Keyboard_Y", "", "expect Form2.Form2.Top 300", "300"},
    // The presets window: a preset of the signal above, renamed, and the window's place.
    {"Application/Save_X", "click Form1.N4\nplace Form5 500 100 348 235", "click Form1.N4\nexpect Form5.Form5.Left 500",
     "500"},
    {"Application/Save_Y", "", "expect Form5.Form5.Top 100", "100"},
    {"generator.sav", "click Form5.SaveButton\ntext Form5.SaveName tone1\nkey Form5.SaveName Enter",
     "expect Form5.SaveList.Items tone1\nexpect Form5.AmpMain \"2.00000 В\"", "tone1"},
    // The settings window, page by page.
    {"Application/Options_X", "click Form1.N11\nplace Form3 30 330 760 232", "click Form1.N11\nexpect Form3.Form3.Left 30",
     "30"},
    {"Application/Options_Y", "", "expect Form3.Form3.Top 330", "330"},
    {"Application/Information", "click Form3.CheckBox4", "expect Form3.CheckBox4.Checked true", "true"},
    {"Application/AutoStart", "click Form3.AutoStartBox", "expect Form3.AutoStartBox.Checked true", "true"},
    {"Application/AutoView", "click Form3.AutoViewBox", "expect Form3.AutoViewBox.Checked false", "false"},
    {"Application/MinVolts", "click Form1.N9\ntext Form3.Edit1 -5\nkey Form3.Edit1 Enter",
     "click Form1.N9\nexpect Form3.Edit1 -5", "-5"},
    {"Application/MaxVolts", "text Form3.Edit2 5\nkey Form3.Edit2 Enter", "expect Form3.Edit2 5", "5"},
    // The load list: each value added goes first (the file first holds one entry, 0).
    {"Application/ResistList_0",
     "text Form3.Edit3 75\nclick Form3.Button1\ntext Form3.Edit3 120\nclick Form3.Button1\n"
     "text Form3.Edit3 600\nclick Form3.Button1",
     "expect Form3.Edit3.Items 600|120|75", "600"},
    {"Application/ResistList_1", "", "", "120"},
    {"Application/ResistList_2", "", "", "75"},
    {"Application/ResistCount", "", "", "3"},
    {"Application/RLoad", "text Form3.Edit3 120\nkey Form3.Edit3 Enter", "expect Form3.Edit3 120", "120"},
    // The generation mode of each kind of signal: 0, 1, 100 or 3 by the radio button.
    {"Application/SinQuality", "click Form1.N8\nselect Form3.ListBox1 #0\nclick Form3.RadioButton2",
     "click Form1.N8\nselect Form3.ListBox1 #0\nexpect Form3.RadioButton2.Checked true", "1"},
    {"Application/ImpulseQuality", "select Form3.ListBox1 #1\nclick Form3.RadioButton3",
     "select Form3.ListBox1 #1\nexpect Form3.RadioButton3.Checked true", "100"},
    {"Application/MeandrQuality", "select Form3.ListBox1 #2\nclick Form3.RadioButton1",
     "select Form3.ListBox1 #2\nexpect Form3.RadioButton1.Checked true", "0"},
    {"Application/TriangleQuality", "select Form3.ListBox1 #3\nclick Form3.RadioButton2",
     "select Form3.ListBox1 #3\nexpect Form3.RadioButton2.Checked true", "1"},
    {"Application/SawQuality", "select Form3.ListBox1 #4\nclick Form3.RadioButton3",
     "select Form3.ListBox1 #4\nexpect Form3.RadioButton3.Checked true", "100"},
    {"Application/DACUseExt", "click Form1.N10\nclick Form3.CheckBox3", "click Form1.N10\nexpect Form3.CheckBox3.Checked true",
     "4"},
    {"Application/DACStartMode", "select Form3.ComboBox3 #1", "expect Form3.ComboBox3.ItemIndex 1", "0"},
    {"Application/Language", "click Form1.N11\nselect Form3.ListBox2 English", "expect Form1.StartButton Start",
     "1"},
    // No window sets these two: the file's values are kept as they stand.
    {"Application/ImpulseOptimize", "", "", "0"},
    {"Application/DebugInformation", "", "", "true"},
};

// The other board, in a round trip of its own: the sine quality and the DAC options of the main
// round trip follow the board's abilities, so they are set on the board chosen at the first start.
// The board page's list names the other board first; that driver has two boards, and the second
// is chosen.
const std::vector<qortest::KeptSetting> kBoardKeys = {
    {"Application/DeviceName", "click Form1.N10\nselect Form3.CBDeviceSelect #0",
     "click Form1.N10\nexpect Form3.CBDeviceSelect.ItemIndex 0", "KVON7PCI"},
    {"Application/BaseAddress", "select Form3.ComboBox4 #1", "expect Form3.ComboBox4.ItemIndex 1", "1"},
};

// A played file's settings, in a round trip of their own: the file is loaded through the file
// menu, its settings window shows how its samples are read, the preview window (shown after the
// settings are agreed) is placed, and the block played is chosen on the digit row. After the
// restart the block shows before the same file is loaded again and stays when it is. Agreeing to
// a file's settings makes the block run from its start to the file's end (unless the block size
// is the parameter being edited), so the size kept is the rest of the file from the start kept.
std::vector<qortest::KeptSetting> FileKeys(const std::string& file) {
  const std::string load = "answer OK " + file + "\nclick Form1.N6\n";
  return {
      {"(the block before the file is loaded again)", "",
       "expect Form1.StartBlockMain 100\nexpect Form1.SizeBlockMain 1948", ""},
      {"Application/NonSigned", load + "click Form7.IsNonSigned", load + "expect Form7.IsNonSigned.Checked true", "true"},
      {"Application/NullBits", "click Form7.IsNullBits", "expect Form7.IsNullBits.Checked true", "true"},
      {"(the file settings are agreed)", "click Form7.Agree", "click Form7.Agree", ""},
      {"Application/View_X", "expect Form6.Form6.Visible true\nplace Form6 300 200 400 250",
       "expect Form6.Form6.Visible true\nexpect Form6.Form6.Left 300", "300"},
      {"Application/View_Y", "", "expect Form6.Form6.Top 200", "200"},
      {"Application/View_DX", "", "expect Form6.Form6.Width 400", "400"},
      {"Application/View_DY", "", "expect Form6.Form6.Height 250", "250"},
      // Block start 100 on a file of 2048 words: the size becomes the 1948 words after it.
      {"Application/BlockStart",
       "click Form1.BlockStart\nkey Form1.Num5 Up\nkey Form1.NumPower Up\nkey Form1.NumPower Up",
       "expect Form1.StartBlockMain 100\nclick Form1.BlockStart\nexpect Form1.Num5 1\nexpect Form1.NumPower 2", "100"},
      {"Application/BlockSize", "expect Form1.SizeBlockMain 1948", "expect Form1.SizeBlockMain 1948", "1948"},
      // The file's frequency is the DAC's sampling frequency, stepped down a decade.
      {"Application/FrequencyD", "click Form1.IsFreqChoose\nkey Form1.NumPower Down",
       "click Form1.IsFreqChoose\nexpect Form1.FreqMain \"5.00030 МГц\"", "5000300"},
  };
}

// Every round trip of the generator by its test's name (the played file's by its path).
std::map<std::string, std::vector<qortest::KeptSetting>> AllRoundTrips(const std::string& file) {
  return {
      {"EveryKeptSettingAndPresetSurvivesARestart", kGeneratorKeys},
      {"TheOtherBoardSurvivesARestart", kBoardKeys},
      {"APlayedFilesSettingsSurviveARestart", FileKeys(file)},
  };
}

// The reasons of the round trip `name`: the keys no user change round-trips, and the keys that
// another round trip keeps, unless a row of this one does.
std::vector<qortest::NotKept> ReasonsOf(const std::string& name, const std::string& file) {
  const auto trips = AllRoundTrips(file);
  std::set<std::string> own;
  for (const qortest::KeptSetting& row : trips.at(name)) own.insert(row.key);
  std::vector<qortest::NotKept> reasons = {
      {"Application/Data16", "no user change: the file settings window offers one sample width (16 bits)"},
  };
  std::set<std::string> named;
  for (const auto& [other, rows] : trips) {
    if (other == name) continue;
    for (const qortest::KeptSetting& row : rows) {
      if (row.key.find('/') == std::string::npos || own.count(row.key)) continue;
      // The load list has as many keys as it has entries: one reason covers the family.
      const std::string key = row.key.rfind("Application/ResistList_", 0) == 0 ? "Application/ResistList_*" : row.key;
      if (named.insert(key).second) reasons.push_back({key, "kept: round trip " + other});
    }
  }
  return reasons;
}

// What the board is told for an output: its set-up and its block.
struct BoardOutput {
  std::string init;   // the fields of the last Init of a generator record
  std::string block;  // the length and hash of the last block sent
};

std::optional<BoardOutput> LastOutput(const std::string& log) {
  std::optional<BoardOutput> out;
  BoardOutput last;
  for (const simboard::CallRecord& call : simboard::ReadCallLog(log)) {
    if (call.call == "Init" && call.Arg(0) == "QorInitKVON") {
      last.init.clear();
      for (const auto& [key, value] : call.fields) last.init += key + "=" + value + " ";
    } else if (call.call == "GetData" && call.result == 0) {
      last.block = call.line.substr(call.line.find("GetData"));
    } else if (call.call == "Start" && call.result == 0) {
      out = last;
    }
  }
  return out;
}

class GeneratorTrip : public GeneratorRoundTrip {
 protected:
  std::string TestName() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  std::string PlayedFile() const { return dir_ + "/signal.dat"; }

  // The round trip of this test, covering every key: `seed` is put into the file before the first
  // run, and `closing` ends both runs. The board calls of the first run go to first-calls.log.
  void Run(const std::string& seed = {}, const std::string& closing = {}) {
    if (!seed.empty()) {
      fs::create_directories(fs::path(ConfigFile("generator.cfg")).parent_path());
      std::ofstream(ConfigFile("generator.cfg"), std::ios::binary) << seed;
    }
    qortest::RoundTrip trip(AllRoundTrips(PlayedFile()).at(TestName()), ReasonsOf(TestName(), PlayedFile()), {});
    trip.CoverEveryKey();
    if (!closing.empty()) trip.SetClosingSteps(closing, closing);
    RunRoundTrip(trip, ConfigFile("generator.cfg"), [this](const std::string& script, const std::string& run) {
      if (run == "second" && fs::exists(dir_ + "/calls.log"))
        fs::rename(dir_ + "/calls.log", dir_ + "/first-calls.log");
      StartProgram({QOR_MODULE_GENERATOR}, script);
    });
  }

  // The output started at the end of each run set the board up alike and sent it the same block.
  void ExpectTheSameOutputInBothRuns() {
    const std::optional<BoardOutput> before = LastOutput(dir_ + "/first-calls.log");
    const std::optional<BoardOutput> after = LastOutput(dir_ + "/calls.log");
    ASSERT_TRUE(before) << qortest::ReadFile(dir_ + "/first-calls.log");
    ASSERT_TRUE(after) << qortest::ReadFile(dir_ + "/calls.log");
    EXPECT_FALSE(before->init.empty());
    EXPECT_FALSE(before->block.empty());
    EXPECT_EQ(after->init, before->init);
    EXPECT_EQ(after->block, before->block);
  }
};

// The output started and stopped at the end of each run, the Start button's captions being
// `stop` while it plays and `start` after.
std::string PlayAndStop(const std::string& stop, const std::string& start) {
  return "click Form1.StartButton\n"
         "waitfor Form1.StartButton " + stop + "\n"
         "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
         "click Form1.StartButton\n"
         "waitfor Form1.StartButton " + start + "\n";
}

TEST_F(GeneratorTrip, EveryKeptSettingAndPresetSurvivesARestart) {
  // In English, the language row's.
  Run("[Application]\r\nImpulseOptimize=0\r\nDebugInformation=true\r\n", PlayAndStop("Stop", "Start"));
  ExpectTheSameOutputInBothRuns();
  // Started from outside, with the filter, as a single shot, on a rising edge, through the
  // synthesizer of this board.
  const std::optional<BoardOutput> after = LastOutput(dir_ + "/calls.log");
  ASSERT_TRUE(after);
  EXPECT_NE(after->init.find("start=4 "), std::string::npos) << after->init;
  EXPECT_NE(after->init.find("control=3 "), std::string::npos) << after->init;
}

TEST_F(GeneratorTrip, TheOtherBoardSurvivesARestart) {
  Run();
  // After the restart the program connects to the second board of that driver.
  std::string connected;
  for (const simboard::CallRecord& call : simboard::ReadCallLog(dir_ + "/calls.log"))
    if (call.call == "Connect") connected = call.driver + " " + call.Arg(0);
  EXPECT_EQ(connected, "KVON7PCI 1") << qortest::ReadFile(dir_ + "/calls.log");
}

TEST_F(GeneratorTrip, APlayedFilesSettingsSurviveARestart) {
  {
    std::ofstream out(PlayedFile(), std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i * 7));
  }
  // The file's block is played as the first run left it.
  Run({}, PlayAndStop("Стоп", "Старт"));
  ExpectTheSameOutputInBothRuns();
}

}  // namespace
