// Every setting the workstation keeps, changed through its windows, survives a restart of the
// real program: the windows show it again and vandrel.cfg holds it under its key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/RoundTrip.h"

namespace {

class WorkstationRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("vandrel-roundtrip");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }
  void SetUp() override {
    RoundTripSuite::SetUp();
    if (HasFatalFailure()) return;
    MakeUserFolders();
    // The blocks of a Run come at once.
    Control("timescale = 0.01\n");
  }

  // Runs the round trip on the real program; the board's call log holds the calls of the second
  // run only (after the restart).
  void RunTrip(qortest::RoundTrip& trip) {
    RunRoundTrip(trip, ConfigFile("vandrel.cfg"), [this](const std::string& script, const std::string& run) {
      if (run == "second") std::filesystem::remove(dir_ + "/calls.log");
      StartProgram({QOR_MODULE_VANDREL}, script, {},
                   {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
    });
  }

  // The acquisition record the board was last set to after the restart (the Init of a Run), or
  // nothing, with a failure.
  std::optional<simboard::CallRecord> Applied() const {
    std::optional<simboard::CallRecord> last;
    for (const simboard::CallRecord& call : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (call.call == "Init" && call.Arg(1) == "1" && call.result == 0) last = call;
    if (!last) ADD_FAILURE() << "after the restart the board was never set for a Run:\n" << CallLog();
    return last;
  }

  // Each field of the applied record holds its value (as the call log writes it).
  static void ExpectFields(const simboard::CallRecord& applied,
                           const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [name, value] : fields)
      EXPECT_EQ(applied.Field(name), value) << "the board heard " << name << "=" << applied.Field(name) << ", not "
                                            << value << ":\n" << applied.line;
  }

  // The channels the board was set to acquire (bit 0 of each channel's control), and each chosen
  // channel's gain, input (bit 4: AC coupled, bit 8: the 50 Ohm input) and offset.
  struct ChannelHeard {
    bool chosen = false;
    std::string gain;            // empty: not looked at
    std::uint64_t flags = 0xFF;  // 0xFF: not looked at
    std::string adjustment;      // empty: not looked at
  };
  static void ExpectChannels(const simboard::CallRecord& applied, const std::vector<ChannelHeard>& channels) {
    EXPECT_EQ(applied.Field("listed"), std::to_string(channels.size())) << applied.line;
    for (std::size_t k = 0; k < channels.size(); ++k) {
      const std::string n = std::to_string(k);
      const ChannelHeard& c = channels[k];
      const std::uint64_t control = applied.Number("control." + n).value_or(0xFFFFFFFFu);
      EXPECT_EQ((control & 1u) != 0, c.chosen) << "channel " << k << " chosen: " << applied.line;
      if (!c.chosen) continue;
      if (!c.gain.empty()) {
        EXPECT_EQ(applied.Field("gain." + n), c.gain) << "gain of channel " << k << ": " << applied.line;
      }
      if (c.flags != 0xFF) {
        EXPECT_EQ(control & 0xCu, c.flags) << "input of channel " << k << ": " << applied.line;
      }
      if (!c.adjustment.empty()) {
        EXPECT_EQ(applied.Field("adjustment." + n), c.adjustment) << "offset of channel " << k << ": " << applied.line;
      }
    }
  }
};

// The steps that start an acquisition after the restart and stop it: the board is set as the
// restored settings say (the buttons' captions in English, or in Russian).
std::string RunAndStop(bool russian = false) {
  const std::string run = russian ? "Вкл" : "Run", stop = russian ? "Выкл" : "Stop";
  return "click MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun " + stop +
         " 5000\nclick MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun " + run + " 5000";
}

std::string Channel(int k, const std::string& key) { return "Channel" + std::to_string(k) + "/" + key; }
std::string Text(int value) { return std::to_string(value); }

// Presses and releases an up-down button of the settings window's grid page.
std::string Up(const std::string& updown) {
  return "press SettingsWindowForm." + updown + " 8 6\nrelease SettingsWindowForm." + updown + " 8 6";
}
std::string Down(const std::string& updown) {
  return "press SettingsWindowForm." + updown + " 8 23\nrelease SettingsWindowForm." + updown + " 8 23";
}

// The channels after the first, each taken out of the choice (QSB-0816H has 8; one stays chosen):
// the window stays open from the first to the last.
std::vector<qortest::KeptSetting> ChannelChoiceRows() {
  std::vector<qortest::KeptSetting> rows;
  for (int k = 2; k < 8; ++k) {
    const std::string box = "FormChannelSelection.CheckBox" + Text(k);
    const std::string open = k == 2 ? "click MainWindowForm.spbChannels\n" : "";
    const std::string close = k == 7 ? "\nclose FormChannelSelection" : "";
    rows.push_back({Channel(k, "EnabledSingle"), open + "click " + box + "\nexpect " + box + ".Checked false" + close,
                    open + "expect " + box + ".Checked false" + close, "0"});
  }
  return rows;
}

// The second marker, as the first.
const std::vector<qortest::KeptSetting> kSecondMarkerKeys = {
    {"Markers/Marker2WindowWidth",
     "key SettingsWindowForm.TrackBarM2SnapWd Right\nkey SettingsWindowForm.TrackBarM2SnapWd Right",
     "expect SettingsWindowForm.TrackBarM2SnapWd.Position 2", "2"},
    {"Markers/SnapMarker2Max", "click SettingsWindowForm.SpdBtnM2Snap2Min",
     "expect SettingsWindowForm.SpdBtnM2Snap2Max.Down false\nexpect SettingsWindowForm.SpdBtnM2Snap2Min.Down true",
     "false"},
    {"Markers/Marker2Type", "click SettingsWindowForm.PMMarker2TypeRECT",
     "expect SettingsWindowForm.PMMarker2TypeRECT.Checked true", "4"},
};

// Timers 1 and 2, as timer 0: a mode and a divider each.
std::vector<qortest::KeptSetting> TimerRows() {
  std::vector<qortest::KeptSetting> rows;
  for (int t = 1; t < 3; ++t) {
    const std::string mode = "SettingsWindowForm.CBMode" + Text(t), divider = "SettingsWindowForm.EditDev" + Text(t);
    rows.push_back({"Timers/Timer" + Text(t) + "Mode", "select " + mode + " #" + Text(3 + t),
                    "expect " + mode + ".ItemIndex " + Text(3 + t), Text(3 + t)});
    rows.push_back({"Timers/Timer" + Text(t) + "Value", "text " + divider + " " + Text(50 + 10 * t) + "\nkey " + divider + " Enter",
                    "expect " + divider + " " + Text(50 + 10 * t), Text(50 + 10 * t)});
  }
  return rows;
}

// The input resistance is one for every channel: the 50 Ohm input chosen for channel 0 is every
// channel's, shown for each pair of QSB-0816H's 8 channels and kept for all 32.
std::vector<qortest::KeptSetting> ResistanceRows() {
  std::vector<qortest::KeptSetting> rows;
  for (int k = 1; k < 32; ++k) {
    std::string shows;
    if (k < 8 && k % 2 == 0)
      shows = "select SettingsWindowForm.cbChannelPairSelect #" + Text(k / 2) +
              "\nexpect SettingsWindowForm.RadioGroupInResistance.ItemIndex 1";
    if (k == 7) shows = "select SettingsWindowForm.cbChannelPairSelect #0";
    rows.push_back({Channel(k, "Resist"), "", shows, "1"});
  }
  return rows;
}

// The keys in the order a user would set them: the board first (the other keys follow its
// abilities), then the main window's tool bars, the settings window page by page, the windows'
// places, and the language last.
std::vector<qortest::KeptSetting> WorkstationKeys() {
  std::vector<qortest::KeptSetting> rows = {
    {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0816H",
     "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0816H", "QSB-0816H"},
    {"Application/BufferSize", "key MainWindowForm.TrackBarSize Right", "expect MainWindowForm.GroupBoxSize \"Размер:  512\"",
     "512"},
    {"Application/Frequency", "key MainWindowForm.TrackBarFreq Left", "expect MainWindowForm.GroupBoxFreq \"Частота: 62 кГц\"",
     "62000"},
    {"Application/SyncrhoEdgeButton", "click MainWindowForm.SpdBtnSyncFront",
     "expect MainWindowForm.SpdBtnSyncFront.Down true", "1"},
    {"Application/CBViewChannel", "select MainWindowForm.ComboBoxView #1", "expect MainWindowForm.ComboBoxView.ItemIndex 1",
     "1"},
    {"Application/PointsModeActive", "click MainWindowForm.SpeedButton1", "expect MainWindowForm.SpeedButton1.Down true",
     "true"},
    {"Application/AntiAliasing", "click MainWindowForm.SpdBtnHiQuol", "expect MainWindowForm.SpdBtnHiQuol.Down true",
     "true"},
    {"Application/FFTmodeActive", "click MainWindowForm.SpeedButtonFFT", "expect MainWindowForm.SpeedButtonFFT.Down true",
     "true"},
    // The fading slider opens under its tool button; its track bar runs upside down, from the
    // fading off (at the bottom) to the slowest fading (at the top).
    {"Application/Fading",
     "click MainWindowForm.TBFader\nexpect FormVerSlider.TrackBar.Position 100\nkey FormVerSlider.TrackBar Up\n"
     "key FormVerSlider.TrackBar Up\nclose FormVerSlider",
     "click MainWindowForm.TBFader\nexpect FormVerSlider.TrackBar.Position 98\nclose FormVerSlider", "99"},
    {"Channel1/EnabledSingle", "click MainWindowForm.spbChannels\nclick FormChannelSelection.CheckBox1\nclose FormChannelSelection",
     "click MainWindowForm.spbChannels\nexpect FormChannelSelection.CheckBox1.Checked false\nclose FormChannelSelection",
     "0"},
    {"Axes/AxisXScale", "select SettingsWindowForm.PageControl1 Axis\nselect SettingsWindowForm.RadioGroupScale #1",
     "expect SettingsWindowForm.RadioGroupScale.ItemIndex 1", "1"},
    {"Axes/AxisYScale", "select SettingsWindowForm.RadioGroupYScale #1",
     "expect SettingsWindowForm.RadioGroupYScale.ItemIndex 1", "1"},
    {"FFT/Window", "select SettingsWindowForm.PageControl1 FFT\nselect SettingsWindowForm.ComboBoxWindow #1",
     "expect SettingsWindowForm.ComboBoxWindow.ItemIndex 1", "1"},
    {"FFT/Averaging", "key SettingsWindowForm.se_FFTAveraging Up", "expect SettingsWindowForm.se_FFTAveraging.Position 2",
     "2"},
    {"Markers/Marker1WindowWidth",
     "select SettingsWindowForm.PageControl1 Markers\nkey SettingsWindowForm.TrackBarM1SnapWd Right",
     "expect SettingsWindowForm.TrackBarM1SnapWd.Position 1", "1"},
    {"Markers/SnapMarker1Max", "click SettingsWindowForm.SpdBtnM1Snap2Min",
     "expect SettingsWindowForm.SpdBtnM1Snap2Max.Down false\nexpect SettingsWindowForm.SpdBtnM1Snap2Min.Down true",
     "false"},
    {"Markers/Marker1Type", "click SettingsWindowForm.PMMarker1TypeVLINE",
     "expect SettingsWindowForm.PMMarker1TypeVLINE.Checked true", "1"}};
  for (auto& row : kSecondMarkerKeys) rows.push_back(row);
  for (auto& row : std::vector<qortest::KeptSetting>{
    {"Markers/MarkersAreConnected", "click SettingsWindowForm.SpdBtnLinkMarkers",
     "expect SettingsWindowForm.SpdBtnLinkMarkers.Down true", "true"},
    // The grid's up-down buttons (upper half: up, lower half: down).
    {"Grid/FontSize", "select SettingsWindowForm.PageControl1 #12\n" + Up("UpDownFont"),
     "select SettingsWindowForm.PageControl1 #12\nexpect SettingsWindowForm.LabelFont 11\n"
     "expect SettingsWindowForm.UpDownFont.Position 11", "11"},
    {"Grid/CellNumX", Down("UpDownXCells"),
     "expect SettingsWindowForm.LabelXCells 9\nexpect SettingsWindowForm.UpDownXCells.Position 9", "9"},
    {"Grid/CellNumY", Up("UpDownYCells"),
     "expect SettingsWindowForm.LabelYCells 9\nexpect SettingsWindowForm.UpDownYCells.Position 9", "9"},
    {"Grid/FFTLevelDb", Up("UpDownDB") + "\n" + Up("UpDownDB"),
     "expect SettingsWindowForm.LabelDB -100db\nexpect SettingsWindowForm.UpDownDB.Position -100", "-100"},
    {"Grid/ZoomPercent", Up("UpDownZoomPct"),
     "expect SettingsWindowForm.LabelZoomPct 45%\nexpect SettingsWindowForm.UpDownZoomPct.Position 55", "55"},
    {"Interface/ShowLamp", "select SettingsWindowForm.PageControl1 #13\nclick SettingsWindowForm.ShowLampCheck",
     "expect SettingsWindowForm.ShowLampCheck.Checked true", "true"},
    {"Interface/LampInterval", "text SettingsWindowForm.LampTimeEdit 300",
     "expect SettingsWindowForm.LampTimeEdit 300", "300"},
    {"Colors/ColorScheme",
     "select SettingsWindowForm.PageControl1 #7\nselect SettingsWindowForm.CBClrScheme #1\nclick SettingsWindowForm.BitBtnApplyClrs",
     "expect SettingsWindowForm.CBClrScheme.ItemIndex 1", "1"},
    // A colour of the scheme, from the colour dialog: after the restart the dialog opens with it.
    {"ColorScheme1/Color2", "select SettingsWindowForm.ListBox1 #2\nanswer OK #102030\nclick SettingsWindowForm.BitBtnChangeClrs",
     "select SettingsWindowForm.PageControl1 #7\nselect SettingsWindowForm.ListBox1 #2\nbox #102030\nanswer Cancel\nclick SettingsWindowForm.BitBtnChangeClrs",
     "3153936"},
    {"Timers/UseTimer", "select SettingsWindowForm.PageControl1 #8\nclick SettingsWindowForm.CheckBoxUseTimer",
     "expect SettingsWindowForm.CheckBoxUseTimer.Checked true", "true"},
    {"Timers/UserFrequency", "text SettingsWindowForm.EditSR 2000", "expect SettingsWindowForm.EditSR 2000", "2000"},
    // Not the mode the list starts on (item 2).
    {"Timers/Timer0Mode", "select SettingsWindowForm.CBMode0 #3", "expect SettingsWindowForm.CBMode0.ItemIndex 3", "3"},
    {"Timers/Timer0Value", "text SettingsWindowForm.EditDev0 50\nkey SettingsWindowForm.EditDev0 Enter",
     "expect SettingsWindowForm.EditDev0 50", "50"}})
    rows.push_back(row);
  for (auto& row : TimerRows()) rows.push_back(row);
  for (auto& row : std::vector<qortest::KeptSetting>{
    {"Synchronization/ExternalStart", "select SettingsWindowForm.PageControl1 #9\nclick SettingsWindowForm.CBExtStart",
     "expect SettingsWindowForm.CBExtStart.Checked true", "true"},
    {"Synchronization/Threshold", "text SettingsWindowForm.EditSyncLevel 100\nkey SettingsWindowForm.EditSyncLevel Enter",
     "expect SettingsWindowForm.EditSyncLevel 100", "100"},
    {"Synchronization/Hysteresis", "text SettingsWindowForm.EditDelay 7\nkey SettingsWindowForm.EditDelay Enter",
     "expect SettingsWindowForm.EditDelay 7", "7"},
    {"Synchronization/FrameFreqMode", "select SettingsWindowForm.PageControl1 Input\nclick SettingsWindowForm.CheckBoxPack",
     "expect SettingsWindowForm.CheckBoxPack.Checked true\nexpect SettingsWindowForm.SpeedButtonBirstFreq.Enabled true",
     "true"},
    // The frame rate's slider opens beside its button; like the fading slider it runs upside
    // down, from the board's highest rate (500 kHz, at the top) to the lowest frame rate the
    // channels allow (7 channels at 62 kHz: 434 kHz, at the bottom, where the key moves it).
    // After the restart the one channel left chosen (below) allows 62 kHz: 434 kHz stands at
    // 62 + 500 - 434 = 128 kHz of the upside-down bar.
    {"Synchronization/FrequencyFrame",
     "click SettingsWindowForm.SpeedButtonBirstFreq\nkey FormVerSlider.TrackBar Down\nkey FormVerSlider.TrackBar Down\n"
     "close FormVerSlider",
     "click SettingsWindowForm.SpeedButtonBirstFreq\nexpect FormVerSlider.TrackBar.Position 128000\nclose FormVerSlider", "434000"}})
    rows.push_back(row);
  for (auto& row : ChannelChoiceRows()) rows.push_back(row);
  for (auto& row : std::vector<qortest::KeptSetting>{
    {"Channel0/Resist", "select SettingsWindowForm.PageControl1 Input\nselect SettingsWindowForm.RadioGroupInResistance #1",
     "expect SettingsWindowForm.RadioGroupInResistance.ItemIndex 1", "1"}})
    rows.push_back(row);
  for (auto& row : ResistanceRows()) rows.push_back(row);
  for (auto& row : std::vector<qortest::KeptSetting>{
    // The gains pop-up under its tool button: QSB-0816H has one gain for all channels, in the row
    // of channel 0 (after the 50 Ohm input above, whose gains are 1, 2 and 4).
    {"Channel0/Gain", "click MainWindowForm.SpeedButtonGains\nselect FormGains.FrameGains0.ComboBox1 4\nclose FormGains",
     "click MainWindowForm.SpeedButtonGains\nexpect FormGains.FrameGains0.ComboBox1 4\nclose FormGains", "4"},
    {"Info/WhereToShowParameters",
     "select SettingsWindowForm.PageControl1 #5\nselect SettingsWindowForm.RadioGroupShowAt #1",
     "expect SettingsWindowForm.RadioGroupShowAt.ItemIndex 1", "1"},
    {"Info/CalculateParameters", "click SettingsWindowForm.CheckBoxIVCalc",
     "expect SettingsWindowForm.CheckBoxIVCalc.Checked true", "true"},
    {"Application/ParametersFormVisible", "click SettingsWindowForm.BitBtnShowExtra",
     "expect ParamForm.ParamForm.Visible true\nexpect ParamForm.ComboBox1.Visible true", "true"},
    {"Info/ParametersColumnsNumber", "select ParamForm.ComboBox1 2", "expect ParamForm.ComboBox1.ItemIndex 1", "2"},
    {"ParametersForm/Left", "place ParamForm 500 400 360 260", "expect ParamForm.ParamForm.Left 500", "500"},
    {"ParametersForm/Top", "", "expect ParamForm.ParamForm.Top 400", "400"},
    {"ParametersForm/Width", "", "expect ParamForm.ParamForm.Width 360", "360"},
    {"ParametersForm/Height", "", "expect ParamForm.ParamForm.Height 260", "260"},
    {"Application/MarkersFormVisible",
     "select SettingsWindowForm.PageControl1 Markers\nclick SettingsWindowForm.BitBtnShowMrksInfo",
     "expect FormMarkersWindow.FormMarkersWindow.Visible true", "true"},
    {"MarkersForm/Left", "place FormMarkersWindow 600 100 260 196", "waitfor FormMarkersWindow.FormMarkersWindow.Left 600 3000",
     "600"},
    {"MarkersForm/Top", "", "expect FormMarkersWindow.FormMarkersWindow.Top 100", "100"},
    {"MarkersForm/Width", "", "expect FormMarkersWindow.FormMarkersWindow.Width 260", "260"},
    {"MarkersForm/Height", "", "expect FormMarkersWindow.FormMarkersWindow.Height 196", "196"},
    {"SettingsForm/Left", "place SettingsWindowForm 60 420 614 200", "expect SettingsWindowForm.SettingsWindowForm.Left 60",
     "60"},
    {"SettingsForm/Top", "", "expect SettingsWindowForm.SettingsWindowForm.Top 420", "420"},
    {"MainWindow/IsMaximized", "place MainWindowForm 30 20 800 650", "expect MainWindowForm.MainWindowForm.Left 30",
     "false"},
    {"MainWindow/Left", "", "", "30"},
    {"MainWindow/Top", "", "expect MainWindowForm.MainWindowForm.Top 20", "20"},
    {"MainWindow/Width", "", "expect MainWindowForm.MainWindowForm.Width 800", "800"},
    {"MainWindow/Height", "", "expect MainWindowForm.MainWindowForm.Height 650", "650"},
    {"Application/Language", "select SettingsWindowForm.PageControl1 #13\nclick SettingsWindowForm.RadioRussian",
     "expect SettingsWindowForm.RadioRussian.Checked true", "1"}})
    rows.push_back(row);
  return rows;
}

// What no user change on QSB-0816H round-trips, and why: the keys written only, and the keys of
// abilities QSB-0816H does not have, kept on the boards that have them (the tests below), or of
// channels no board has (each member of a family by its own name).
std::vector<qortest::NotKept> WorkstationNotKept() {
  std::vector<qortest::NotKept> notKept = {
      {"Application/IsRunning", "written only"},
      {"Application/SingleMode", "written only"},
      {"Application/ActiveChannel", "written only"},
      {"Device/BaseAddressIndex", "QSB-0816H has one base address: kept on QSB-1614U, below"},
      {"Application/MultiFreqMode", "QSB-0816H has no double or quadruple rate: kept on QSB-0408Q, below"},
      {"Synchronization/PrehistorySwitch", "QSB-0816H has no rate switch: kept on QSB-0408Q, below"},
      {"Synchronization/SynchroChannelInput", "QSB-0816H has no trigger input: kept on QSB-0408Q, below"},
      {"Synchronization/Prehistory", "QSB-0816H has no prehistory: kept on QSB-0408Q, below"},
      {"Synchronization/Source", "QSB-0816H shows no source boxes: kept on QSB-0408Q, below"},
      {"MultiRecord/IsActive", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
      {"MultiRecord/PacketSizeIndex", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
      {"MultiRecord/PacketNumber", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
  };
  for (int k = 0; k < 32; ++k) {
    const std::string n = Text(k);
    notKept.push_back({Channel(k, "Delta"), k < 4 ? "QSB-0816H has no input offsets: kept on QSB-0408Q, below"
                                                  : "no board with input offsets has channel " + n +
                                                        " (QSB-0408Q has 4)"});
    notKept.push_back({Channel(k, "Input"), k < 4 ? "QSB-0816H has no AC coupling: kept on QSB-0412M, below"
                                                  : "no board with AC coupling has channel " + n +
                                                        " (QSB-0412M has 4)"});
    if (k > 0)
      notKept.push_back({Channel(k, "Gain"), k < 16 ? "QSB-0816H has one gain, in the frame of channel 0, and writes 1 "
                                                      "for the other channels: kept per channel on QSB-1614U, below"
                                                    : "no board has channel " + n + ": written as 1"});
    if (k == 0)
      notKept.push_back({Channel(k, "EnabledSingle"), "one channel stays chosen: channel 0 is taken out on QSB-1614U, below"});
    else if (k >= 8)
      notKept.push_back({Channel(k, "EnabledSingle"), k < 16 ? "QSB-0816H has 8 channels: kept on QSB-1614U, below"
                                                             : "no board has channel " + n});
    for (const char* key : {"EnabledDouble", "EnabledQuadro"})
      notKept.push_back({Channel(k, key), k < 4 ? "QSB-0816H has no double or quadruple rate: kept on QSB-0408Q, below"
                                                : "no board with the double or quadruple rate has channel " + n +
                                                      " (QSB-0408Q has 4)"});
  }
  // The colours of the schemes, each changed in the round trips of the colours (below); one of
  // them here too.
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 40; ++j)
      if (i != 1 || j != 2)
        notKept.push_back({"ColorScheme" + Text(i) + "/Color" + Text(j), "kept in the round trips of the colours, below"});
  return notKept;
}

TEST_F(WorkstationRoundTrip, EveryKeptSettingSurvivesARestart) {
  qortest::RoundTrip trip(WorkstationKeys(), WorkstationNotKept(), {});
  trip.CoverEveryKey();
  trip.SetClosingSteps("", RunAndStop(true));
  RunTrip(trip);
  if (HasFailure()) return;
  // What the board was set to after the restart: the rate and size, the frame mode and its rate,
  // the external start, channel 0 alone, on its 50 Ohm input, at the gain of 4, and the trigger
  // level of 100 (in 1/128 of its range, 10 V at the gain of 4).
  const std::optional<simboard::CallRecord> applied = Applied();
  if (!applied) return;
  EXPECT_EQ(applied->Arg(0), "QorInitDMA") << applied->line;
  ExpectFields(*applied, {{"rate", "62000"},
                          {"bufferSize", "512"},
                          {"control", "0x00000002"},
                          {"frameFrequency", "434000"},
                          {"startType", "0x00000004"},
                          {"threshold", "1.953125"}});
  std::vector<ChannelHeard> channels(8);
  channels[0] = {true, "4", 8, ""};
  ExpectChannels(*applied, channels);
}

// The double and quadruple rates, in a round trip of their own on a board that has them: the rate
// bar's last two places (End: quadruple, one step back: double). Each mode keeps its own choice
// of channels: the second run goes to each mode again and finds the channels chosen there. Both
// runs end in the mode under test with the size bar at the end of that mode's sizes, and the
// next start comes back there. QSB-0408Q's 4 channels pair up in the double rate (one of 0-1 and
// one of 2-3: channels 1 and 3 are chosen) and make one group of four in the quadruple rate
// (channel `quadro` is chosen).
std::vector<qortest::KeptSetting> MultiRateKeys(const std::string& mode, const std::string& ratePlace,
                                                 const std::string& bufferSize, int quadro) {
  std::vector<qortest::KeptSetting> rows = {
      {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0408Q",
       "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0408Q", "QSB-0408Q"},
      // Set by the closing steps: back at the start.
      {"Application/MultiFreqMode", "", "expect MainWindowForm.TrackBarFreq.Position " + ratePlace, mode},
      {"Application/BufferSize", "", "expect MainWindowForm.TrackBarSize.Position 7", bufferSize},
  };
  const std::string toDouble = "key MainWindowForm.TrackBarFreq End\nkey MainWindowForm.TrackBarFreq Left\n";
  for (int k = 0; k < 4; ++k) {
    const std::string box = "FormChannelSelection.CheckBox" + Text(k);
    const bool chosen = k % 2 == 1;
    const std::string expect = "expect " + box + ".Checked " + (chosen ? "true" : "false");
    std::string change, shows;
    if (k == 0) {
      change = toDouble + "click MainWindowForm.spbChannels\n";
      shows = toDouble + "click MainWindowForm.spbChannels\n";
    }
    // The first start chose the even channel of each pair: choosing the odd one takes it out.
    if (!chosen) change += "expect " + box + ".Checked true\nclick FormChannelSelection.CheckBox" + Text(k + 1) + "\n";
    change += expect;
    shows += expect;
    if (k == 3) {
      change += "\nclose FormChannelSelection";
      shows += "\nclose FormChannelSelection";
    }
    rows.push_back({Channel(k, "EnabledDouble"), change, shows, chosen ? "1" : "0"});
  }
  for (int k = 0; k < 4; ++k) {
    const std::string box = "FormChannelSelection.CheckBox" + Text(k);
    const std::string expect = "expect " + box + ".Checked " + (k == quadro ? "true" : "false");
    std::string change, shows;
    if (k == 0) {
      change = "key MainWindowForm.TrackBarFreq Right\nclick MainWindowForm.spbChannels\nexpect " + box +
               ".Checked true\nclick FormChannelSelection.CheckBox" + Text(quadro) + "\n";
      shows = "key MainWindowForm.TrackBarFreq End\nclick MainWindowForm.spbChannels\n";
    }
    change += expect;
    shows += expect;
    if (k == 3) {
      change += "\nclose FormChannelSelection";
      shows += "\nclose FormChannelSelection";
    }
    rows.push_back({Channel(k, "EnabledQuadro"), change, shows, k == quadro ? "1" : "0"});
  }
  return rows;
}

struct RateMode {
  std::string name, value, toMode, ratePlace, bufferSize;
  unsigned memoryFlags;
};
// QSB-0408Q: five rates (places 0..4), the double rate at place 5 and the quadruple at 6; the
// largest block of 131072 samples a channel doubles and quadruples with the rate.
const RateMode kDoubleRate = {"double", "1", "key MainWindowForm.TrackBarFreq End\nkey MainWindowForm.TrackBarFreq Left",
                              "5", "262144", 1};
const RateMode kQuadrupleRate = {"quadruple", "2", "key MainWindowForm.TrackBarFreq End", "6", "524288", 2};

class WorkstationRateRoundTrip : public WorkstationRoundTrip {
 protected:
  // The round trip ending in `m`, from a first start, with channel `quadro` chosen in the
  // quadruple rate; after the restart the board is set to that mode and its channels.
  void RunMode(const RateMode& m, int quadro) {
    SCOPED_TRACE(m.name + " rate, channel " + Text(quadro) + " in the quadruple rate");
    std::filesystem::remove_all(dir_ + "/config");
    qortest::RoundTrip trip(MultiRateKeys(m.value, m.ratePlace, m.bufferSize, quadro), {}, {});
    const std::string closing = m.toMode + "\nkey MainWindowForm.TrackBarSize End";
    trip.SetClosingSteps(closing, closing + "\n" + RunAndStop());
    RunTrip(trip);
    if (HasFailure()) return;
    const std::optional<simboard::CallRecord> applied = Applied();
    if (!applied) return;
    ExpectFields(*applied, {{"memoryFlags", Text(static_cast<int>(m.memoryFlags))}});
    std::vector<ChannelHeard> channels(4);
    for (int k = 0; k < 4; ++k) channels[k].chosen = m.memoryFlags == 1 ? k % 2 == 1 : k == quadro;
    ExpectChannels(*applied, channels);
  }
};

TEST_F(WorkstationRateRoundTrip, TheDoubleAndQuadrupleRatesSurviveARestart) {
  for (const RateMode& m : {kDoubleRate, kQuadrupleRate}) {
    RunMode(m, 2);
    if (HasFailure()) return;
  }
}

// The other channels of the group of four, each chosen in the quadruple rate (channel 0, the
// first start's choice, is taken out by each), in round trips of their own.
TEST_F(WorkstationRateRoundTrip, ChannelOneOfTheQuadrupleRateSurvivesARestart) { RunMode(kQuadrupleRate, 1); }

TEST_F(WorkstationRateRoundTrip, ChannelThreeOfTheQuadrupleRateSurvivesARestart) { RunMode(kQuadrupleRate, 3); }

// The settings that QSB-0816H does not offer, on the boards that have them. QSB-0408Q: the
// rate switch after the trigger, the external trigger input and its coupling, the prehistory and
// the input offsets of its 4 channels, two pairs (its inputs are 50 Ohm and DC only), the trigger
// level and the hysteresis. The falling edge is chosen first, so that the board hears the trigger
// settings.
const std::vector<qortest::KeptSetting> kTriggerBoardKeys = {
    {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0408Q",
     "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0408Q", "QSB-0408Q"},
    {"Application/SyncrhoEdgeButton", "click MainWindowForm.SpdBtnSyncDecl",
     "expect MainWindowForm.SpdBtnSyncDecl.Down true\nexpect MainWindowForm.SpdBtnSyncFront.Down false", "2"},
    {"Synchronization/PrehistorySwitch", "select SettingsWindowForm.PageControl1 Sync\nselect SettingsWindowForm.RadioGroupFSW #1",
     "select SettingsWindowForm.PageControl1 Sync\nexpect SettingsWindowForm.RadioGroupFSW.ItemIndex 1", "true"},
    {"Synchronization/Source", "click SettingsWindowForm.cbSyncSourceExternal",
     "expect SettingsWindowForm.cbSyncSourceExternal.Checked true", "127"},
    // The coupling of the external input, shown while that input is the source.
    {"Synchronization/SynchroChannelInput", "select SettingsWindowForm.RGISSync #1",
     "expect SettingsWindowForm.RGISSync.ItemIndex 1", "1"},
    {"Synchronization/Prehistory", "text SettingsWindowForm.EditPrehist 7\nkey SettingsWindowForm.EditPrehist Enter",
     "expect SettingsWindowForm.EditPrehist 7", "7"},
    {"Synchronization/Threshold", "text SettingsWindowForm.EditSyncLevel 64\nkey SettingsWindowForm.EditSyncLevel Enter",
     "expect SettingsWindowForm.EditSyncLevel 64", "64"},
    {"Synchronization/Hysteresis", "text SettingsWindowForm.EditDelay 5\nkey SettingsWindowForm.EditDelay Enter",
     "expect SettingsWindowForm.EditDelay 5", "5"},
    {"Channel0/Delta",
     "select SettingsWindowForm.PageControl1 Input\ntext SettingsWindowForm.EditOfs0 -5\nkey SettingsWindowForm.EditOfs0 Enter",
     "select SettingsWindowForm.PageControl1 Input\nexpect SettingsWindowForm.EditOfs0 -5", "-5"},
    {"Channel1/Delta", "text SettingsWindowForm.EditOfs1 6\nkey SettingsWindowForm.EditOfs1 Enter",
     "expect SettingsWindowForm.EditOfs1 6", "6"},
    {"Channel2/Delta",
     "select SettingsWindowForm.cbChannelPairSelect #1\ntext SettingsWindowForm.EditOfs0 -7\nkey SettingsWindowForm.EditOfs0 Enter",
     "select SettingsWindowForm.cbChannelPairSelect #1\nexpect SettingsWindowForm.EditOfs0 -7", "-7"},
    {"Channel3/Delta", "text SettingsWindowForm.EditOfs1 8\nkey SettingsWindowForm.EditOfs1 Enter",
     "expect SettingsWindowForm.EditOfs1 8", "8"},
};

TEST_F(WorkstationRoundTrip, TheTriggerInputAndOffsetsSurviveARestart) {
  qortest::RoundTrip trip(kTriggerBoardKeys, {}, {});
  trip.SetClosingSteps("", RunAndStop());
  RunTrip(trip);
  if (HasFailure()) return;
  // The board heard the external trigger (start type 4) on its AC coupled input (bit 4 of the
  // trigger channel's control), the falling edge (flag 2) with the rate switch (flag 8), the
  // level of 64 (in 1/128 of the trigger input's 1 V range at its gain of 1), the hysteresis, the
  // prehistory, and each channel's offset (in 1/128 of the 1 V range at the gain of 1).
  const std::optional<simboard::CallRecord> applied = Applied();
  if (!applied) return;
  EXPECT_EQ(applied->Arg(0), "QorInitMemory") << applied->line;
  ExpectFields(*applied, {{"startType", "0x00000004"},
                          {"synchroFlags", "0x0000000A"},
                          {"threshold", "0.5"},
                          {"hysteresis", "5"},
                          {"prehistory", "7"}});
  EXPECT_EQ(applied->Number("syncControl").value_or(0) & 4u, 4u) << applied->line;
  std::vector<ChannelHeard> channels(4);
  const int offsets[4] = {-5, 6, -7, 8};
  for (int k = 0; k < 4; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", offsets[k] / 128.0);
    channels[k] = {true, "1", 8, text};
  }
  ExpectChannels(*applied, channels);
}

// QSB-0412M: AC coupling of its 1 MOhm inputs, each of its 4 channels in two pairs, and the
// multi-record mode (offered while a trigger edge is chosen).
const std::vector<qortest::KeptSetting> kMultiRecordBoardKeys = {
    {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0412M",
     "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0412M", "QSB-0412M"},
    {"Channel0/Input", "select SettingsWindowForm.PageControl1 Input\nselect SettingsWindowForm.RGISCh0 #1",
     "select SettingsWindowForm.PageControl1 Input\nexpect SettingsWindowForm.RGISCh0.ItemIndex 1", "1"},
    {"Channel1/Input", "select SettingsWindowForm.RGISCh1 #1", "expect SettingsWindowForm.RGISCh1.ItemIndex 1", "1"},
    {"Channel2/Input", "select SettingsWindowForm.cbChannelPairSelect #1\nselect SettingsWindowForm.RGISCh0 #1",
     "select SettingsWindowForm.cbChannelPairSelect #1\nexpect SettingsWindowForm.RGISCh0.ItemIndex 1", "1"},
    {"Channel3/Input", "select SettingsWindowForm.RGISCh1 #1", "expect SettingsWindowForm.RGISCh1.ItemIndex 1", "1"},
    {"MultiRecord/IsActive",
     "click MainWindowForm.SpdBtnSyncFront\nselect SettingsWindowForm.PageControl1 \"Multi record\"\n"
     "click SettingsWindowForm.CheckBoxUseMult",
     "select SettingsWindowForm.PageControl1 \"Multi record\"\nexpect SettingsWindowForm.CheckBoxUseMult.Checked true",
     "true"},
    {"MultiRecord/PacketSizeIndex", "select SettingsWindowForm.ComboBoxPacketSizeList #2",
     "expect SettingsWindowForm.ComboBoxPacketSizeList.ItemIndex 2", "2"},
    {"MultiRecord/PacketNumber", "text SettingsWindowForm.EditPacketNumber 3", "expect SettingsWindowForm.EditPacketNumber 3",
     "3"},
};

TEST_F(WorkstationRoundTrip, TheInputCouplingAndMultiRecordSurviveARestart) {
  qortest::RoundTrip trip(kMultiRecordBoardKeys, {}, {});
  trip.SetClosingSteps("", RunAndStop());
  RunTrip(trip);
  if (HasFailure()) return;
  // The board heard three packets of the third size (4096 samples) and every channel AC coupled.
  const std::optional<simboard::CallRecord> applied = Applied();
  if (!applied) return;
  ExpectFields(*applied, {{"bufferSize", "4096"}, {"blockCount", "3"}});
  std::vector<ChannelHeard> channels(4);
  for (ChannelHeard& c : channels) c = {true, "", 4, ""};
  ExpectChannels(*applied, channels);
}

// A gain of QSB-1614U's list (1, 2, 4, 8, 16, 32) for channel k, other than the first start's 1.
int QsbGain(int k) { return 2 << (k % 5); }

// QSB-1614U: its second base address, and a gain for each of its 16 channels; channel 0 and
// channels 8 to 15 are taken out of the choice (the only board with more than 8 channels).
std::vector<qortest::KeptSetting> GainBoardKeys() {
  std::vector<qortest::KeptSetting> rows = {
      {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-1614U",
       "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-1614U", "QSB-1614U"},
      {"Device/BaseAddressIndex", "select SettingsWindowForm.ComboBoxBase #1",
       "expect SettingsWindowForm.ComboBoxBase.ItemIndex 1", "1"},
  };
  for (int k = 0; k < 16; ++k) {
    const std::string box = "FormGains.FrameGains" + Text(k) + ".ComboBox1";
    const std::string gain = Text(QsbGain(k));
    const std::string open = k == 0 ? "click MainWindowForm.SpeedButtonGains\n" : "";
    const std::string close = k == 15 ? "\nclose FormGains" : "";
    rows.push_back({Channel(k, "Gain"), open + "select " + box + " " + gain + close,
                    open + "expect " + box + " " + gain + close, gain});
  }
  for (int k = 0; k < 16; ++k) {
    const std::string box = "FormChannelSelection.CheckBox" + Text(k);
    const bool chosen = k >= 1 && k <= 7;
    const std::string open = k == 0 ? "click MainWindowForm.spbChannels\n" : "";
    const std::string close = k == 15 ? "\nclose FormChannelSelection" : "";
    const std::string expect = "expect " + box + ".Checked " + (chosen ? "true" : "false");
    rows.push_back({Channel(k, "EnabledSingle"), open + (chosen ? "" : "click " + box + "\n") + expect + close,
                    open + expect + close, chosen ? "1" : "0"});
  }
  return rows;
}

TEST_F(WorkstationRoundTrip, TheBaseAddressAndEachChannelsGainSurviveARestart) {
  qortest::RoundTrip trip(GainBoardKeys(), {}, {});
  trip.SetClosingSteps("", RunAndStop());
  RunTrip(trip);
  if (HasFailure()) return;
  // The board was connected at its second base address, and set to channels 1 to 7, each at
  // its own gain.
  std::string connected;
  for (const simboard::CallRecord& call : simboard::ReadCallLog(dir_ + "/calls.log"))
    if (call.call == "Connect" && call.result == 0) connected = call.Arg(0);
  EXPECT_EQ(connected, "1") << CallLog();
  const std::optional<simboard::CallRecord> applied = Applied();
  if (!applied) return;
  std::vector<ChannelHeard> channels(16);
  for (int k = 1; k <= 7; ++k) channels[k] = {true, Text(QsbGain(k)), 0xFF, ""};
  ExpectChannels(*applied, channels);
}

// Every colour of every scheme, from the colour dialog of the colours' page: after the restart
// the dialog opens on each. The schemes `first` to `last`, each element a colour of its own.
std::vector<qortest::KeptSetting> ColourKeys(int first, int last) {
  std::vector<qortest::KeptSetting> rows;
  for (int i = first; i <= last; ++i)
    for (int j = 0; j < 40; ++j) {
      char rgb[8];
      std::snprintf(rgb, sizeof rgb, "#%02X%02X5A", 0x10 + i, 0x20 + j);
      const int stored = 0x5A0000 | ((0x20 + j) << 8) | (0x10 + i);  // 0x00BBGGRR
      std::string open = i == first && j == 0 ? "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.PageControl1 #7\n" : "";
      if (j == 0) open += "select SettingsWindowForm.CBClrScheme #" + Text(i) + "\n";
      const std::string element = "select SettingsWindowForm.ListBox1 #" + Text(j) + "\n";
      rows.push_back({"ColorScheme" + Text(i) + "/Color" + Text(j),
                      open + element + "answer OK " + rgb + "\nclick SettingsWindowForm.BitBtnChangeClrs",
                      open + element + "box " + rgb + "\nanswer Cancel\nclick SettingsWindowForm.BitBtnChangeClrs",
                      Text(stored)});
    }
  return rows;
}

TEST_F(WorkstationRoundTrip, TheColoursOfTheFirstFiveSchemesSurviveARestart) {
  qortest::RoundTrip trip(ColourKeys(0, 4), {}, {});
  RunTrip(trip);
}

TEST_F(WorkstationRoundTrip, TheColoursOfTheLastFiveSchemesSurviveARestart) {
  qortest::RoundTrip trip(ColourKeys(5, 9), {}, {});
  RunTrip(trip);
}

}  // namespace
