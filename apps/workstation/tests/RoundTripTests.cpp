// Every setting the workstation keeps, changed through its windows, survives a restart of the
// real program: the windows show it again and vandrel.cfg holds it under its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    namespace fs = std::filesystem;
    fs::create_directories(dir_ + "/run");
    fs::permissions(dir_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ + "/home/Documents");
  }
};

// Presses and releases an up-down button of the settings window's grid page.
std::string Up(const std::string& updown) {
  return "press SettingsWindowForm." + updown + " 8 6\nrelease SettingsWindowForm." + updown + " 8 6";
}
std::string Down(const std::string& updown) {
  return "press SettingsWindowForm." + updown + " 8 23\nrelease SettingsWindowForm." + updown + " 8 23";
}

// The keys in the order a user would set them: the board first (the other keys follow its
// abilities), then the main window's tool bars, the settings window page by page, the windows'
// places, and the language last.
const std::vector<qortest::KeptSetting> kWorkstationKeys = {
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
     "expect SettingsWindowForm.PMMarker1TypeVLINE.Checked true", "1"},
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
    {"Timers/Timer0Mode", "select SettingsWindowForm.CBMode0 #2", "expect SettingsWindowForm.CBMode0.ItemIndex 2", "2"},
    {"Timers/Timer0Value", "text SettingsWindowForm.EditDev0 50\nkey SettingsWindowForm.EditDev0 Enter",
     "expect SettingsWindowForm.EditDev0 50", "50"},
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
    {"Synchronization/FrequencyFrame",
     "click SettingsWindowForm.SpeedButtonBirstFreq\nkey FormVerSlider.TrackBar Down\nkey FormVerSlider.TrackBar Down\n"
     "close FormVerSlider",
     "click SettingsWindowForm.SpeedButtonBirstFreq\nexpect FormVerSlider.TrackBar.Position 500000\nclose FormVerSlider", "434000"},
    {"Channel0/Resist", "select SettingsWindowForm.PageControl1 Input\nselect SettingsWindowForm.RadioGroupInResistance #1",
     "expect SettingsWindowForm.RadioGroupInResistance.ItemIndex 1", "1"},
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
     "expect SettingsWindowForm.RadioRussian.Checked true", "1"},
};

TEST_F(WorkstationRoundTrip, EveryKeptSettingSurvivesARestart) {
  // Keys QSB-0816H does not offer round-trip on the boards that have them (the tests below).
  const std::vector<qortest::NotKept> notKept = {
      {"Application/IsRunning", "written only"},
      {"Application/SingleMode", "written only"},
      {"Application/ActiveChannel", "written only"},
      {"Device/BaseAddressIndex", "taken from the board: each simulated driver has one board"},
      {"Application/MultiFreqMode", "QSB-0816H has no double or quadruple rate: kept on QSB-0408Q, below"},
      {"Synchronization/PrehistorySwitch", "QSB-0816H has no rate switch: kept on QSB-0408Q, below"},
      {"Synchronization/SynchroChannelInput", "QSB-0816H has no trigger input: kept on QSB-0408Q, below"},
      {"Synchronization/Prehistory", "QSB-0816H has no prehistory: kept on QSB-0408Q, below"},
      {"Synchronization/Source", "QSB-0816H shows no source boxes: kept on QSB-0408Q, below"},
      {"MultiRecord/IsActive", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
      {"MultiRecord/PacketSizeIndex", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
      {"MultiRecord/PacketNumber", "QSB-0816H has no packet mode: kept on QSB-0412M, below"},
      {"Channel0/Delta", "QSB-0816H has no input offsets: kept on QSB-0408Q, below"},
      {"Channel0/Input", "QSB-0816H has no AC coupling: kept on QSB-0412M, below"},
  };
  qortest::RoundTrip trip(kWorkstationKeys, notKept, {});
  RunRoundTrip(trip, ConfigFile("vandrel.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_VANDREL}, script, {},
                 {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
  });
}

// The double and quadruple rates, in a round trip of their own on a board that has them: the rate
// bar's last two places (End: quadruple, one step back: double). Each mode keeps its own choice
// of channels: the second run goes to each mode again and finds the channels chosen there. Both
// runs end in the mode under test with the size bar at the end of that mode's sizes, and the
// next start comes back there.
std::vector<qortest::KeptSetting> MultiRateKeys(const std::string& mode, const std::string& ratePlace,
                                                 const std::string& bufferSize) {
  return {
      {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0408Q",
       "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0408Q", "QSB-0408Q"},
      // Set by the closing steps: back at the start.
      {"Application/MultiFreqMode", "", "expect MainWindowForm.TrackBarFreq.Position " + ratePlace, mode},
      {"Application/BufferSize", "", "expect MainWindowForm.TrackBarSize.Position 7", bufferSize},
      {"Channel1/EnabledDouble",
       "key MainWindowForm.TrackBarFreq End\nkey MainWindowForm.TrackBarFreq Left\nclick MainWindowForm.spbChannels\n"
       "expect FormChannelSelection.CheckBox1.Checked false\nclick FormChannelSelection.CheckBox1\n"
       "expect FormChannelSelection.CheckBox1.Checked true\nclose FormChannelSelection",
       "key MainWindowForm.TrackBarFreq End\nkey MainWindowForm.TrackBarFreq Left\nclick MainWindowForm.spbChannels\n"
       "expect FormChannelSelection.CheckBox1.Checked true\nclose FormChannelSelection",
       "1"},
      {"Channel2/EnabledQuadro",
       "key MainWindowForm.TrackBarFreq Right\nclick MainWindowForm.spbChannels\n"
       "expect FormChannelSelection.CheckBox2.Checked false\nclick FormChannelSelection.CheckBox2\nclose FormChannelSelection",
       "key MainWindowForm.TrackBarFreq End\nclick MainWindowForm.spbChannels\nexpect FormChannelSelection.CheckBox2.Checked true\n"
       "close FormChannelSelection",
       "1"},
  };
}

TEST_F(WorkstationRoundTrip, TheDoubleAndQuadrupleRatesSurviveARestart) {
  struct Mode {
    std::string name, value, toMode, ratePlace, bufferSize;
  };
  // QSB-0408Q: five rates (places 0..4), the double rate at place 5 and the quadruple at 6; the
  // largest block of 131072 samples a channel doubles and quadruples with the rate.
  const Mode modes[] = {
      {"double", "1", "key MainWindowForm.TrackBarFreq End\nkey MainWindowForm.TrackBarFreq Left", "5", "262144"},
      {"quadruple", "2", "key MainWindowForm.TrackBarFreq End", "6", "524288"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name + " rate");
    std::filesystem::remove_all(dir_ + "/config");  // each mode from a first start
    qortest::RoundTrip trip(MultiRateKeys(m.value, m.ratePlace, m.bufferSize), {}, {});
    const std::string closing = m.toMode + "\nkey MainWindowForm.TrackBarSize End";
    trip.SetClosingSteps(closing, closing);
    RunRoundTrip(trip, ConfigFile("vandrel.cfg"), [this](const std::string& script, const std::string&) {
      StartProgram({QOR_MODULE_VANDREL}, script, {},
                   {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
    });
    if (HasFailure()) return;
  }
}

// The settings that QSB-0816H does not offer, on the boards that have them. QSB-0408Q: the
// rate switch after the trigger, the external trigger input and its coupling, the prehistory and
// the input offsets (its inputs are 50 Ohm and DC only).
const std::vector<qortest::KeptSetting> kTriggerBoardKeys = {
    {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0408Q",
     "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0408Q", "QSB-0408Q"},
    {"Synchronization/PrehistorySwitch", "select SettingsWindowForm.PageControl1 Sync\nselect SettingsWindowForm.RadioGroupFSW #1",
     "select SettingsWindowForm.PageControl1 Sync\nexpect SettingsWindowForm.RadioGroupFSW.ItemIndex 1", "true"},
    {"Synchronization/Source", "click SettingsWindowForm.cbSyncSourceExternal",
     "expect SettingsWindowForm.cbSyncSourceExternal.Checked true", "127"},
    // The coupling of the external input, shown while that input is the source.
    {"Synchronization/SynchroChannelInput", "select SettingsWindowForm.RGISSync #1",
     "expect SettingsWindowForm.RGISSync.ItemIndex 1", "1"},
    {"Synchronization/Prehistory", "text SettingsWindowForm.EditPrehist 7\nkey SettingsWindowForm.EditPrehist Enter",
     "expect SettingsWindowForm.EditPrehist 7", "7"},
    {"Channel0/Delta",
     "select SettingsWindowForm.PageControl1 Input\ntext SettingsWindowForm.EditOfs0 -5\nkey SettingsWindowForm.EditOfs0 Enter",
     "select SettingsWindowForm.PageControl1 Input\nexpect SettingsWindowForm.EditOfs0 -5", "-5"},
};

TEST_F(WorkstationRoundTrip, TheTriggerInputAndOffsetsSurviveARestart) {
  qortest::RoundTrip trip(kTriggerBoardKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("vandrel.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_VANDREL}, script, {},
                 {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
  });
}

// QSB-0412M: AC coupling of its 1 MOhm inputs and the multi-record mode (offered while a trigger
// edge is chosen).
const std::vector<qortest::KeptSetting> kMultiRecordBoardKeys = {
    {"Device/DeviceName", "click MainWindowForm.ButtonSetup\nselect SettingsWindowForm.ComboBoxDevice QSB-0412M",
     "click MainWindowForm.ButtonSetup\nexpect SettingsWindowForm.ComboBoxDevice QSB-0412M", "QSB-0412M"},
    {"Channel0/Input", "select SettingsWindowForm.PageControl1 Input\nselect SettingsWindowForm.RGISCh0 #1",
     "select SettingsWindowForm.PageControl1 Input\nexpect SettingsWindowForm.RGISCh0.ItemIndex 1", "1"},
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
  RunRoundTrip(trip, ConfigFile("vandrel.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_VANDREL}, script, {},
                 {{"HOME", dir_ + "/home"}, {"XDG_STATE_HOME", dir_ + "/state"}, {"XDG_RUNTIME_DIR", dir_ + "/run"}});
  });
}

}  // namespace
