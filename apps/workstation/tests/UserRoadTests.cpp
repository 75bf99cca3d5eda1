// The real Vandrel program on the user's roads: rates typed with their units,
// single blocks with the spectrum while blocks arrive, the board unplugged and
// plugged in again, recordings opened and saved again, and what the
// configuration keeps. Every step goes through the run script, and the board's
// call log and the saved vandrel.cfg say what happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "apps/workstation/tests/ConfigKey.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;
using vandrel::test::Key;

namespace {

class WorkstationRoad : public qortest::ProgramSuite {
 protected:
  // Two boards (one over USB, whose unplugging is noticed) and the libraries, registered once;
  // each test works on its own copy of the store.
  static void SetUpTestSuite() {
    MakeRoot("vandrel-road");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0816H, QOR_MODULE_QORSETTINGS,
                     QOR_MODULE_SIGMORK, QOR_MODULE_LUPEXE, QOR_MODULE_LUPEXE1},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE", "LUPEXE1"});
  }
  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    MakeUserFolders();
    Control("timescale = 0.01\n");
  }
  // A configuration to start with.
  void Config(const std::string& lines) const {
    fs::create_directories(fs::path(ConfigFile("vandrel.cfg")).parent_path());
    std::ofstream(ConfigFile("vandrel.cfg"), std::ios::binary) << lines;
  }
  std::string Saved() const { return ReadFile(ConfigFile("vandrel.cfg")); }
  // Starts the program with `script` on the test's own store, home and folders.
  void Start(const std::string& script, const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> environment = {
        {"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}};
    for (const auto& [k, v] : more) environment[k] = v;
    StartProgram({QOR_MODULE_VANDREL}, script, OwnStore(), environment);
  }
  // The rates of the board's Init calls of `mode` (0 trial, 1 apply), in order.
  std::vector<double> InitRates(int mode) const {
    std::vector<double> rates;
    const std::string log = CallLog();
    const std::regex call("Init\\(QorInit(DMA|Memory), " + std::to_string(mode) + "\\) rate=([^ ]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), call); it != std::sregex_iterator(); ++it)
      rates.push_back(std::stod((*it)[2]));
    return rates;
  }
};

// ----- rates typed with their units -----

// A rate typed into the rate box with Enter is the rate the board is set to and the rate kept,
// whatever unit it carries (none, Hz, kHz, MHz, a period in s, ms or us; a decimal comma or
// point).
TEST_F(WorkstationRoad, ARateTypedWithItsUnitIsTheRateUsedAndKept) {
  struct Row {
    const char* typed;
    double rate;          // the board's Init rate and the saved Frequency
    const char* caption;  // the rate group's caption
  } rows[] = {
      {"20000", 20000, "Freq: 20 kHz"},
      {"10000 Hz", 10000, "Freq: 10 kHz"},
      {"10 kHz", 10000, "Freq: 10 kHz"},
      {"10kHz", 10000, "Freq: 10 kHz"},
      {"100kHz", 100000, "Freq: 100 kHz"},
      {"12.5 kHz", 12500, "Freq: 12.5 kHz"},
      {"12,5 kHz", 12500, "Freq: 12.5 kHz"},
      {"0,25 MHz", 250000, "Freq: 250 kHz"},
      {"0.2 mhz", 200000, "Freq: 200 kHz"},
      {"20 us", 50000, "Freq: 50 kHz"},
      {"0,04 ms", 25000, "Freq: 25 kHz"},
      {"0.0001 s", 10000, "Freq: 10 kHz"},
      // Blanks around the text count for nothing.
      {"7 kHz ", 7000, "Freq: 7 kHz"},
      {"  25 kHz   ", 25000, "Freq: 25 kHz"},
      {"0,2 MHz ", 200000, "Freq: 200 kHz"},
      {"40000  ", 40000, "Freq: 40 kHz"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    Config("[Application]\r\nLanguage=0\r\nFrequency=50000\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
    Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
    fs::remove(dir_ + "/calls.log");
    Start(std::string("dblclick MainWindowForm.GroupBoxFreq 2 10\n"
                      "expect MainWindowForm.ComboBoxFreq.Visible true\n"
                      "text MainWindowForm.ComboBoxFreq \"") + row.typed + "\"\n"
          "key MainWindowForm.ComboBoxFreq Enter\n"
          "expect MainWindowForm.GroupBoxFreq \"" + row.caption + "\"\n"
          "click MainWindowForm.ButtonRun\n"
          "waitfor MainWindowForm.ButtonRun Stop\n"
          "wait 200\n"
          "click MainWindowForm.ButtonRun\n"
          "waitfor MainWindowForm.ButtonRun Run\n"
          "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(InitRates(1), std::vector<double>{row.rate});
    EXPECT_EQ(std::stod(Key(Saved(), "Application", "Frequency")), row.rate) << Saved();
  }
}

// The rate box opened on the rate in force and Run pressed without typing: the rate stays.
TEST_F(WorkstationRoad, TheRateBoxOpenedWithoutTypingKeepsTheRate) {
  Config("[Application]\r\nLanguage=0\r\nFrequency=50000\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  Start("expect MainWindowForm.GroupBoxFreq \"Freq: 50 kHz\"\n"
        "dblclick MainWindowForm.GroupBoxFreq 2 10\n"
        "expect MainWindowForm.ComboBoxFreq \"6.25 kHz\"\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Stop\n"
        "wait 200\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Run\n"
        "expect MainWindowForm.GroupBoxFreq \"Freq: 50 kHz\"\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(InitRates(1), std::vector<double>{50000});
  EXPECT_EQ(std::stod(Key(Saved(), "Application", "Frequency")), 50000.0) << Saved();
}

// A typed rate between whole kHz, which the rate bar of a board without a rate list cannot hold,
// comes back at the next start as it was typed: the box shows it and the board runs at it. The
// bar, shown again, stands at its nearest place; a rate of whole kHz comes back on the bar.
TEST_F(WorkstationRoad, ARateBetweenWholeKilohertzComesBackAsTyped) {
  Config("[Application]\r\nLanguage=0\r\nFrequency=50000\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  const std::string runAndStop = "click MainWindowForm.ButtonRun\n"
                                 "waitfor MainWindowForm.ButtonRun Stop\n"
                                 "wait 200\n"
                                 "click MainWindowForm.ButtonRun\n"
                                 "waitfor MainWindowForm.ButtonRun Run\n";
  Start("dblclick MainWindowForm.GroupBoxFreq 2 10\n"
        "text MainWindowForm.ComboBoxFreq \"12.7 kHz\"\n"
        "key MainWindowForm.ComboBoxFreq Enter\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(std::stod(Key(Saved(), "Application", "Frequency")), 12700.0) << Saved();
  fs::remove(dir_ + "/calls.log");
  Start("expect MainWindowForm.GroupBoxFreq \"Freq: 12.7 kHz\"\n"
        "expect MainWindowForm.ComboBoxFreq.Visible true\n"
        "expect MainWindowForm.TrackBarFreq.Visible false\n"
        "expect MainWindowForm.ComboBoxFreq \"12.7 kHz\"\n"
        "png " + dir_ + "/restored.png\n" + runAndStop +
        "expect MainWindowForm.GroupBoxFreq \"Freq: 12.7 kHz\"\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(InitRates(1), std::vector<double>{12700});
  EXPECT_EQ(std::stod(Key(Saved(), "Application", "Frequency")), 12700.0) << Saved();
  // Back on the bar: its nearest place, 13 kHz.
  fs::remove(dir_ + "/calls.log");
  Start("dblclick MainWindowForm.GroupBoxFreq 2 10\n"
        "expect MainWindowForm.TrackBarFreq.Visible true\n" + runAndStop +
        "expect MainWindowForm.GroupBoxFreq \"Freq: 13 kHz\"\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(InitRates(1), std::vector<double>{13000});
  // A rate of whole kHz comes back on the bar.
  fs::remove(dir_ + "/calls.log");
  Start("expect MainWindowForm.TrackBarFreq.Visible true\n"
        "expect MainWindowForm.ComboBoxFreq.Visible false\n" + runAndStop + "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(InitRates(1), std::vector<double>{13000});
}

// ----- single blocks and the spectrum while blocks arrive -----

// Run, Single and the spectrum pressed again and again while blocks arrive, with the ready lamp
// shown (its repaint paints the window while a block is handled): no stop runs inside a paint or
// inside the block handler (the platform never warns of a repaint inside a paint), the program
// keeps answering, and SIGTERM ends it as a close would.
TEST_F(WorkstationRoad, SingleAndTheSpectrumWhileBlocksArriveNeverHang) {
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-1614U\r\n"
         "[Interface]\r\nShowLamp=true\r\nLampInterval=1\r\n");
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  std::string script = "click MainWindowForm.SpdBtnSingle\n";
  for (int i = 0; i < 96; ++i) {
    script += "click MainWindowForm.ButtonRun\n";
    if (i % 16 != 0) script += "wait " + std::to_string(i % 16) + "\n";
    script += "click MainWindowForm.SpeedButtonFFT\n";
  }
  script += "png " + dir_ + "/after.png\nwait 600000\n";
  Start(script);
  // The limit only keeps a fault from hanging the test: it holds under the sanitizers on a loaded
  // machine.
  ASSERT_TRUE(WaitForFile(dir_ + "/after.png", std::chrono::seconds(400))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << Stderr();
  EXPECT_GE(Calls("GetData("), 10u);
  EXPECT_EQ(Stderr().find("Recursive repaint"), std::string::npos) << Stderr().substr(0, 2000);
  EXPECT_NE(Key(Saved(), "Application", "Language"), "<none>") << "the close kept the configuration";
}

// ----- the board unplugged and plugged in again -----

// A Russian start: the hot-plug notice made by the program's start speaks Russian. Run pressed
// while the board is unplugged is refused with the notice's text and claims nothing; when the
// board comes back, the acquisition that ran when it went starts again and stays running.
TEST_F(WorkstationRoad, RunWhileUnpluggedIsRefusedAndTheReturnRestartsWhatRan) {
  Config("[Application]\r\nLanguage=1\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  Start("click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Выкл\n"
        "png " + dir_ + "/running.png\n"
        "waitfor FormHotPlug.Label1 \"Устройство отключено\" 30000\n"
        "expect FormHotPlug.FormHotPlug \"Подключение внешнего устройства\"\n"
        "png FormHotPlug " + dir_ + "/notice.png\n"
        "click FormHotPlug.Button1\n"
        "waitfor FormHotPlug.FormHotPlug.Visible false\n"
        "expect MainWindowForm.ButtonRun Вкл\n"
        "box \"Устройство отключено\"\n"
        "click MainWindowForm.ButtonRun\n"
        "expect MainWindowForm.ButtonRun Вкл\n"
        "key MainWindowForm.ButtonRun F5\n"
        "expect MainWindowForm.ButtonRun Вкл\n"
        "png " + dir_ + "/refused.png\n"
        "waitfor FormHotPlug.Label1 \"Устройство снова подключено\" 30000\n"
        "expect FormHotPlug.FormHotPlug \"Подключение внешнего устройства\"\n"
        "waitfor FormHotPlug.FormHotPlug.Visible false 30000\n"
        "waitfor MainWindowForm.ButtonRun Выкл\n"
        "png " + dir_ + "/back.png\n"
        "wait 1500\n"
        "expect MainWindowForm.ButtonRun Выкл\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Вкл\n"
        "close\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/running.png")) << Stderr();
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\npresent = 0\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/refused.png", std::chrono::seconds(60))) << Stderr();
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/back.png", std::chrono::seconds(60))) << Stderr();
  const std::size_t returned = Calls("GetData(");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_GT(Calls("GetData("), returned) << "blocks come after the return";
  const std::string dialogs = DialogLog();
  EXPECT_NE(dialogs.find("MessageBox\tVandrel NX\tУстройство отключено\tOK"), std::string::npos) << dialogs;
}

// ----- recordings -----

// A recording of another board with its own description: 2 channels, 2.048 V.
void WriteRecording(const std::string& name, const std::string& device, const std::string& range) {
  std::ofstream(name, std::ios::binary) << std::string(4000, '\x10');
  std::ofstream(name + ".txt", std::ios::binary)
      << "[Info]\r\nApplication=Strommel2\r\nFullDeviceName=" << device
      << "\r\n[Signal]\r\nSampleSizeBytes=2\r\nIsSigned=1\r\nAnalogDataBits=16\r\nAnalogDataLSB=0\r\n"
         "SamplingRatePerChannel=1234.5\r\nMaxInputRange="
      << range
      << "\r\nChannelNumberInFile=2\r\nChannelNumberDevice=2\r\n[Channel_0]\r\nUsed=1\r\nGain=1\r\n"
         "[Channel_1]\r\nUsed=1\r\nGain=1\r\n";
}

// The board let go for a recording: whether the Open Data window is closed without Ok or with
// it, the lists, the title, the status bar and Run say there is no board, and choosing the board
// again in the list connects it.
TEST_F(WorkstationRoad, AfterARecordingIsOpenedNoBoardIsNamedUntilOneIsChosen) {
  const std::string recording = dir_ + "/home/rec.dat";
  WriteRecording(recording, "QSB-9999 recorder", "2.048");
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Control("timescale = 0.01\ncalllog = " + dir_ + "/calls.log\n");
  const std::string board = "\"Vandrel NX [QSB-0816H USB 1.1 ADC board, 8 channels, 16 bit № 8160001]\"";
  Start("expect MainWindowForm.MainWindowForm " + board + "\n"
        "click MainWindowForm.ButtonSetup\n"
        "expect SettingsWindowForm.ComboBoxBase.Items 0\n"
        // Open, then the Open Data window closed without Ok.
        "answer OK \"" + recording + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
        "close OpenDataWindowForm\n"
        "waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n"
        "expect MainWindowForm.ButtonRun.Enabled false\n"
        "expect MainWindowForm.MainWindowForm \"Vandrel NX\"\n"
        "expect SettingsWindowForm.ComboBoxDevice \"\"\n"
        "expect SettingsWindowForm.ComboBoxBase.Items \"\"\n"
        "expect SettingsWindowForm.ComboBoxBase.Enabled false\n"
        "waitmatch MainWindowForm.StatusBar1 \".* [|]  [|] $\"\n"
        "png " + dir_ + "/cancelled.png\n"
        // The board chosen again: connected, Run works.
        "select SettingsWindowForm.ComboBoxDevice QSB-0816H\n"
        "waitfor MainWindowForm.MainWindowForm " + board + "\n"
        "waitmatch MainWindowForm.StatusBar1 \".* [|] Device driver loaded successfully [|] .+\"\n"
        "expect MainWindowForm.ButtonRun.Enabled true\n"
        "expect SettingsWindowForm.ComboBoxBase.Items 0\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Stop\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Run\n"
        // Open with Ok: the recording is shown and no board is named.
        "answer OK \"" + recording + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
        "click OpenDataWindowForm.BitBtn2\n"
        "waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n"
        "expect MainWindowForm.ButtonRun.Enabled false\n"
        "expect MainWindowForm.MainWindowForm \"Vandrel NX\"\n"
        "expect SettingsWindowForm.ComboBoxBase.Items \"\"\n"
        "select SettingsWindowForm.ComboBoxDevice QSB-0816H\n"
        "waitfor MainWindowForm.MainWindowForm " + board + "\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Stop\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Run\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Calls("Connect("), 3u);
}

// A file that cannot be read, or a recording that cannot be opened, lets the board go as well: no
// driver is said to be loaded, and the board chosen again is connected and said so.
TEST_F(WorkstationRoad, AFailedOpeningLeavesNoDriverInTheStatusBar) {
  const std::string recording = dir_ + "/home/rec.dat";
  const std::string empty = dir_ + "/home/empty.dat";
  WriteRecording(recording, "QSB-9999 recorder", "2.048");
  std::ofstream(empty, std::ios::binary) << "";
  Config("[Application]\r\nLanguage=1\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  // A recording looked at and left, the board chosen again; then a file that cannot be read.
  Start("click MainWindowForm.ButtonSetup\n"
        "answer OK \"" + recording + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
        "close OpenDataWindowForm\n"
        "waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n"
        "select SettingsWindowForm.ComboBoxDevice QSB-0816H\n"
        "waitmatch MainWindowForm.StatusBar1 \".* [|] Драйвер настроен успешно [|] .+\"\n"
        "answer OK \"" + empty + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "expect MainWindowForm.ButtonRun.Enabled false\n"
        "waitmatch MainWindowForm.StatusBar1 \".* [|]  [|] $\"\n"
        "png " + dir_ + "/released.png\n"
        "select SettingsWindowForm.ComboBoxDevice QSB-0816H\n"
        "waitmatch MainWindowForm.StatusBar1 \".* [|] Драйвер настроен успешно [|] .+\"\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(DialogLog().find("\tНе удалось считать данные\tOK\n"), std::string::npos) << DialogLog();
}

// A recording shown and saved again keeps its own description's device and range (not the 10 V
// board let go for it): opened again, it shows the same range.
TEST_F(WorkstationRoad, ARecordingSavedAgainKeepsItsOwnRangeAndDevice) {
  const std::string recording = dir_ + "/home/rec.dat";
  const std::string again = dir_ + "/home/again.dat";
  WriteRecording(recording, "QSB-9999 recorder", "2.048");
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Start("click MainWindowForm.ButtonSetup\n"
        "answer OK \"" + recording + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
        "expect OpenDataWindowForm.ComboBoxRange 2.048\n"
        "click OpenDataWindowForm.BitBtn2\n"
        "waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n"
        "answer OK \"" + again + "\"\n"
        "click SettingsWindowForm.BitBtnSave\n"
        "answer OK \"" + again + "\"\n"
        "click SettingsWindowForm.BitBtnOpen\n"
        "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
        "expect OpenDataWindowForm.ComboBoxRange 2.048\n"
        "expect OpenDataWindowForm.Edit1 2\n"
        "click OpenDataWindowForm.BitBtn2\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string description = ReadFile(again + ".txt");
  EXPECT_EQ(Key(description, "Info", "FullDeviceName"), "QSB-9999 recorder") << description;
  EXPECT_EQ(std::stod(Key(description, "Signal", "MaxInputRange")), 2.048) << description;
  EXPECT_EQ(Key(description, "Signal", "ChannelNumberInFile"), "2") << description;
}

// A FIFO or a device file chosen as the recording gets the box of a file that cannot be opened;
// a description that is a FIFO, a device file or far too large counts as missing (the defaults:
// one channel at 1000 Hz). The window keeps answering: SIGTERM ends the program at once.
TEST_F(WorkstationRoad, RecordingsThatAreNoRegularFilesNeverBlockTheWindow) {
  const std::string home = dir_ + "/home/";
  ASSERT_EQ(mkfifo((home + "pipe.dat").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", home + "zero.dat");
  struct Description {
    const char* name;
    std::function<void(const std::string&)> make;
  } descriptions[] = {
      {"fifo.dat", [](const std::string& d) { ASSERT_EQ(mkfifo(d.c_str(), 0600), 0); }},
      {"device.dat", [](const std::string& d) { fs::create_symlink("/dev/zero", d); }},
      {"large.dat",
       [](const std::string& d) {
         std::ofstream out(d, std::ios::binary);
         out << "[Signal]\r\nChannelNumberInFile=2\r\nSamplingRatePerChannel=5000\r\n;"
             << std::string((1 << 20) + 16, 'x') << "\r\n";
       }},
  };
  for (const Description& d : descriptions) {
    std::ofstream(home + d.name, std::ios::binary) << std::string(4000, '\x10');
    ASSERT_NO_FATAL_FAILURE(d.make(home + d.name + ".txt"));
  }
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  std::string script = "click MainWindowForm.ButtonSetup\n";
  for (const char* name : {"pipe.dat", "zero.dat"})
    script += "answer OK \"" + home + name + "\"\nclick SettingsWindowForm.BitBtnOpen\n"
              "expect MainWindowForm.ButtonRun.Enabled false\n";
  for (const Description& d : descriptions)
    script += "answer OK \"" + home + d.name + "\"\nclick SettingsWindowForm.BitBtnOpen\n"
              "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
              "expect OpenDataWindowForm.Edit1 1\nexpect OpenDataWindowForm.Edit2 1000\n"
              "click OpenDataWindowForm.BitBtn2\nwaitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n";
  script += "png " + dir_ + "/done.png\nwait 600000\n";
  Start(script);
  ASSERT_TRUE(WaitForFile(dir_ + "/done.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << Stderr();
  EXPECT_EQ(Stderr().find("run script"), std::string::npos) << Stderr();
  const std::string dialogs = DialogLog();
  std::size_t boxes = 0;
  for (auto at = dialogs.find("Can not open the file"); at != std::string::npos;
       at = dialogs.find("Can not open the file", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 2u) << dialogs;
}

// ----- numbers and settings -----

// Under a locale with a decimal comma every number shown has the comma: the rate caption and
// the Open Data window alike.
TEST_F(WorkstationRoad, NumbersShowTheUsersDecimalSeparator) {
  const std::string recording = dir_ + "/home/rec.dat";
  WriteRecording(recording, "QSB-9999 recorder", "2.048");
  Config("[Application]\r\nLanguage=0\r\nFrequency=50000\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  const std::string script = "dblclick MainWindowForm.GroupBoxFreq 2 10\n"
                             "expect MainWindowForm.ComboBoxFreq \"6,25 kHz\"\n"
                             "text MainWindowForm.ComboBoxFreq \"12.5 kHz\"\n"
                             "key MainWindowForm.ComboBoxFreq Enter\n"
                             "expect MainWindowForm.GroupBoxFreq \"Freq: 12,5 kHz\"\n"
                             "click MainWindowForm.ButtonSetup\n"
                             "answer OK \"" + recording + "\"\n"
                             "click SettingsWindowForm.BitBtnOpen\n"
                             "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
                             "expect OpenDataWindowForm.Edit2 1234,5\n"
                             "expect OpenDataWindowForm.ComboBoxRange 2,048\n"
                             "click OpenDataWindowForm.BitBtn2\n"
                             "waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false\n"
                             "expect MainWindowForm.GroupBoxFreq \"Freq: 1,23 kHz\"\n"
                             "close\n";
  StartProgram({QOR_MODULE_VANDREL}, script, OwnStore(),
               {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"},
                {"LC_NUMERIC", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}},
               {"LC_ALL", "QOR_DECIMAL_SEPARATOR"});
  EXPECT_EQ(Wait(), 0) << Stderr();
}

// The axis labels' font size stays within 6..12: a configuration far outside shows and keeps
// 12, and the up-down's buttons stop at both ends.
TEST_F(WorkstationRoad, TheAxisFontSizeStaysInItsRange) {
  const std::string up = "press SettingsWindowForm.UpDownFont 8 6\nrelease SettingsWindowForm.UpDownFont 8 6\n";
  const std::string down = "press SettingsWindowForm.UpDownFont 8 23\nrelease SettingsWindowForm.UpDownFont 8 23\n";
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n[Grid]\r\nFontSize=400\r\n");
  Start("click MainWindowForm.ButtonSetup\n"
        "select SettingsWindowForm.PageControl1 Grid\n"
        "expect SettingsWindowForm.LabelFont 12\n"
        "expect SettingsWindowForm.UpDownFont.Position 12\n"
        "click MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun Stop\nwait 300\n"
        "png " + (fs::current_path() / "vandrel-road-font400.png").string() + "\n"
        "click MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun Run\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Key(Saved(), "Grid", "FontSize"), "12");

  std::string script = "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.PageControl1 Grid\n";
  for (int i = 0; i < 3; ++i) script += up;
  script += "expect SettingsWindowForm.LabelFont 12\nexpect SettingsWindowForm.UpDownFont.Position 12\n";
  for (int i = 0; i < 9; ++i) script += down;
  script += "expect SettingsWindowForm.LabelFont 6\nexpect SettingsWindowForm.UpDownFont.Position 6\nclose\n";
  Start(script);
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Key(Saved(), "Grid", "FontSize"), "6");
}

// With the frame rate shown (F8) no paint asks for a paint: the platform never warns of a
// recursive repaint while blocks come.
TEST_F(WorkstationRoad, TheFrameRateShownRepaintsNothingInsideAPaint) {
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  Start("key MainWindowForm.ButtonRun F8\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Stop\n"
        "waitmatch MainWindowForm.StatusBar1 \".* fps; .*\" 240000\n"
        "wait 500\n"
        "click MainWindowForm.ButtonRun\n"
        "waitfor MainWindowForm.ButtonRun Run 60000\n"
        "close\n");
  EXPECT_EQ(Wait(std::chrono::seconds(400)), 0) << Stderr();
  EXPECT_EQ(Stderr().find("Recursive repaint"), std::string::npos) << Stderr();
  EXPECT_EQ(Stderr().find("QPainter::begin"), std::string::npos) << Stderr();
}

// The registry store's user file cannot be read: the configuration and the recordings still go
// to the user's folders, never beside the program.
TEST_F(WorkstationRoad, AnUnreadableUserStoreKeepsTheUsersFolders) {
  fs::create_directories(dir_ + "/elsewhere");
  fs::copy_file(QOR_MODULE_VANDREL, dir_ + "/elsewhere/Vandrel");
  fs::permissions(dir_ + "/elsewhere/Vandrel", fs::perms::owner_all, fs::perm_options::replace);
  const std::string store = OwnStore();
  // A hive file that others may write is refused as a whole.
  const std::string user = store + "/HKEY_CURRENT_USER.reg";
  if (!fs::exists(user)) std::ofstream(user) << "";
  fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::replace);
  Config("[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  const std::string script = "click MainWindowForm.ButtonSetup\n"
                             "waitmatch SettingsWindowForm.Edit1 \"" + dir_ + "/home/Documents/Data/.*\"\n"
                             "close\n";
  StartProgram({dir_ + "/elsewhere/Vandrel"}, script, store,
               {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/JSC Kelmar-Osten")) << "nothing beside the program";
  EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/Data"));
  EXPECT_EQ(Key(Saved(), "Device", "DeviceName"), "QSB-0816H") << "the user's configuration was read and kept";
}

// The markers window fits its table: no scroll bar it does not need (the picture is kept for a
// person to look at).
TEST_F(WorkstationRoad, TheMarkersWindowFitsItsTable) {
  Config("[Application]\r\nLanguage=0\r\nMarkersFormVisible=1\r\n[Device]\r\nDeviceName=QSB-0816H\r\n");
  const std::string picture = (fs::current_path() / "vandrel-road-markers.png").string();
  Start("waitfor FormMarkersWindow.FormMarkersWindow.Visible true\npng FormMarkersWindow " + picture + "\nclose\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_TRUE(fs::exists(picture));
}

}  // namespace
