// Every setting the generator keeps, and its presets, changed through its windows, survive a
// restart of the real program: the windows show them again, generator.cfg holds each under its
// key and generator.sav holds the preset.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RoundTrip.h"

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
    {"Application/ResistList_0", "text Form3.Edit3 75\nclick Form3.Button1", "expect Form3.Edit3.Items 75", "75"},
    {"Application/SinQuality", "click Form1.N8\nselect Form3.ListBox1 #0\nclick Form3.RadioButton2",
     "click Form1.N8\nselect Form3.ListBox1 #0\nexpect Form3.RadioButton2.Checked true", "1"},
    {"Application/DACUseExt", "click Form1.N10\nclick Form3.CheckBox3", "click Form1.N10\nexpect Form3.CheckBox3.Checked true",
     "4"},
    {"Application/DACStartMode", "select Form3.ComboBox3 #1", "expect Form3.ComboBox3.ItemIndex 1", "0"},
    {"Application/Language", "click Form1.N11\nselect Form3.ListBox2 English", "expect Form1.StartButton Start",
     "1"},
};

TEST_F(GeneratorRoundTrip, EveryKeptSettingAndPresetSurvivesARestart) {
  const std::vector<qortest::NotKept> notKept = {
      {"Application/BaseAddress", "taken from the board: the one board of its driver"},
      {"Application/FrequencyD", "set by a played file's rate, not by a window"},
      {"Application/ImpulseOptimize", "no window sets it: read and written, handed to the synthesis module"},
      {"Application/DebugInformation", "no window sets it: read and written, nothing else uses it"},
  };
  qortest::RoundTrip trip(kGeneratorKeys, notKept, {});
  RunRoundTrip(trip, ConfigFile("generator.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_GENERATOR}, script);
  });
}

// The other board, in a round trip of its own: the sine quality and the DAC options of the main
// round trip follow the board's abilities, so they are set on the board chosen at the first start.
// The board page's list names the other board first.
const std::vector<qortest::KeptSetting> kBoardKeys = {
    {"Application/DeviceName", "click Form1.N10\nselect Form3.CBDeviceSelect #0",
     "click Form1.N10\nexpect Form3.CBDeviceSelect.ItemIndex 0", "KVON7PCI"},
};

TEST_F(GeneratorRoundTrip, TheOtherBoardSurvivesARestart) {
  qortest::RoundTrip trip(kBoardKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("generator.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_GENERATOR}, script);
  });
}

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
  };
}

TEST_F(GeneratorRoundTrip, APlayedFilesSettingsSurviveARestart) {
  const std::string file = dir_ + "/signal.dat";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i * 7));
  }
  const std::vector<qortest::NotKept> notKept = {
      {"Application/Data16", "no user change: the file settings window offers one sample width (16 bits)"},
  };
  qortest::RoundTrip trip(FileKeys(file), notKept, {});
  RunRoundTrip(trip, ConfigFile("generator.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_GENERATOR}, script);
  });
}

}  // namespace
