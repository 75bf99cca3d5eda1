// Every setting the recorder keeps, changed through its window, survives a restart of the real
// program: the window shows it again and Strommel2.cfg holds it under its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RoundTrip.h"

namespace {

class RecorderRoundTrip : public qortest::RoundTripSuite {
 protected:
  // Two boards: the first listed is chosen at the first start; the user switches to the other,
  // which can start externally, record packets and take any rate.
  static void SetUpTestSuite() {
    MakeRoot("strommel2-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB0412M,
                     QOR_MODULE_SIMBOARD_QSB0816H},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
  void SetUp() override {
    RoundTripSuite::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir_ + "/config");
  }
};

// Section "Strommel" and one channel of "Channels", in the order a user would set them: the
// board first, the rate and the cut before the packet mode that bounds them, the axis unit
// before its value, the language last.
const std::vector<qortest::KeptSetting> kRecorderKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H", "expect MainForm.DriverBox QSB-0816H",
     "QSB-0816H"},
    {"Strommel/Frequency", "click MainForm.MeasuringSettingEnabDis\nkey MainForm.FreqBar Home",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.FreqBox 1000", "1000"},
    {"Strommel/CutModeActive", "click MainForm.CutModeCheckBox", "expect MainForm.CutModeCheckBox.Checked true",
     "true"},
    {"Strommel/CutModeValue", "text MainForm.CutModeEdit 5\nkey MainForm.CutModeEdit Enter",
     "expect MainForm.CutModeEdit 5", "5"},
    {"Strommel/ExternalStart", "click MainForm.ExternalStartCheck", "expect MainForm.ExternalStartCheck.Checked true",
     "true"},
    {"Strommel/PacketMode", "click MainForm.PacketModeCheck", "expect MainForm.PacketModeCheck.Checked true", "true"},
    {"Strommel/PacketFrequency", "text MainForm.PacketFreqBox 250000", "expect MainForm.PacketFreqBox 250000",
     "250000"},
    {"Strommel/StopMode", "click MainForm.FileSettingsEnabDis\nclick MainForm.TimeButton",
     "click MainForm.FileSettingsEnabDis\nexpect MainForm.TimeButton.Down true", "1"},
    {"Strommel/StopValue", "text MainForm.StopAfterEdit 25", "expect MainForm.StopAfterEdit 25", "25"},
    {"Strommel/StopPower", "click MainForm.RadioButton2", "expect MainForm.RadioButton2.Checked true", "1"},
    {"Strommel/CycleStart", "click MainForm.btnAutoStart", "expect MainForm.btnAutoStart.Down true", "true"},
    {"Strommel/AutoStartOnRun", "click MainForm.chkUseAutoStartOnRun",
     "expect MainForm.chkUseAutoStartOnRun.Checked true", "true"},
    {"Strommel/SetMainTop", "click MainForm.ProgramSettingEnabDis\nclick MainForm.SetMainFormTopCheck",
     "click MainForm.ProgramSettingEnabDis\nexpect MainForm.SetMainFormTopCheck.Checked true", "true"},
    {"Strommel/HDDSpeedTest", "click MainForm.HDDSpeedTestCheck", "expect MainForm.HDDSpeedTestCheck.Checked true",
     "true"},
    {"Strommel/ShowSettingMember", "click MainForm.SetAxisParams", "expect MainForm.SetAxisParamsBox.Visible true",
     "1"},
    {"Strommel/AxisXValueUnit", "click MainForm.Milisecond1",
     "expect MainForm.Milisecond1.Checked true\nexpect MainForm.AxisXButton ms", "2"},
    {"Strommel/AxisXValue", "text MainForm.AxisXEdit 250\nkey MainForm.AxisXEdit Enter",
     "expect MainForm.AxisXEdit 250", "250"},
    {"Strommel/AxisYAutoMode", "click MainForm.Auto1", "expect MainForm.Auto1.Checked false", "false"},
    {"Strommel/AxisYValueUnit", "click MainForm.Millivolts1",
     "expect MainForm.Millivolts1.Checked true\nexpect MainForm.AxisYButton Millivolts", "1"},
    {"Strommel/AxisYValue", "text MainForm.AxisYEdit 3\nkey MainForm.AxisYEdit Enter", "expect MainForm.AxisYEdit 3",
     "3"},
    {"Channels/Active1", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton1",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton1.Down true", "true"},
    {"Strommel/ExtendedChannel", "click MainForm.ExtendedChannelButton",
     "expect MainForm.MassChannelSettings.Visible true", "true"},
    // The gains of several channels at once: every channel of the list chosen from its pop-up
    // menu (in Russian until the language row) and given one gain. A channel not recorded goes
    // back to gain 1 when the board is set up: after the restart the recorded channel 1 shows it.
    {"Channels/Gain1", "choose MainForm.ChannelListBox \"Выделить все\"\nselect MainForm.SetChannelGainButton 8",
     "select MainForm.ChannelListBox #1\nexpect MainForm.MassChannelCountVar 1\nexpect MainForm.SetChannelGainButton 8",
     "8"},
    // Their colour, from the colour dialog: the swatch beside the list shows the chosen channel's.
    {"Channels/Color1", "answer OK #FF8000\nclick MainForm.SetChannelColorButton",
     "expect MainForm.ChannelColorImage.Visible true\nexpect MainForm.ChannelColorImage.Color #FF8000", "33023"},
    {"Strommel/ShowFormVisible", "click MainForm.ShowWindowEnabDis",
     "expect MainForm.ShowWindowEnabDis.Down true\nexpect ShowForm.ShowForm.Visible true", "true"},
    // The follow mode shows as the mode button's picture and a scroll bar that only the still view has.
    {"Strommel/FollowToData", "click ShowForm.LoggerMode", "expect ShowForm.ScrollBar1.Enabled false", "1"},
    {"Strommel/IsUsePixelModeSave", "click ShowForm.PixelMode", "expect ShowForm.PixelMode.Down true", "true"},
    {"Strommel/MainFormLeft", "place MainForm 40 30 621 521", "expect MainForm.MainForm.Left 40", "40"},
    {"Strommel/MainFormTop", "", "expect MainForm.MainForm.Top 30", "30"},
    {"Strommel/Language", "click MainForm.English1", "expect MainForm.SelectLanguageButton English", "1"},
};

// The additional-mode window, in a round trip of its own: while a mode is on, the X axis counts
// samples (the time units are disabled), so the axis unit of the main round trip cannot be kept
// beside it. Synchronisation on a rising edge of a recorded analog channel, the record's size and
// the stop after the trigger.
const std::vector<qortest::KeptSetting> kAdditionalModeKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H", "expect MainForm.DriverBox QSB-0816H",
     "QSB-0816H"},
    {"Channels/Active1", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton1",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton1.Down true", "true"},
    {"Strommel/SynchroAnalyzeMode", "click MainForm.FileSettingsEnabDis\nclick MainForm.AdditionalFileMode\nclick AdditionalModeWindow.SynchroButton\n"
     "click AdditionalModeWindow.SynchroAnalogRadio\nclick AdditionalModeWindow.AnalogSynchroModeButton\n"
     "click AdditionalModeWindow.N8",
     "click MainForm.FileSettingsEnabDis\nclick MainForm.AdditionalFileMode\nexpect AdditionalModeWindow.SynchroButton.Checked true", "2"},
    {"Strommel/SynchroAllSize", "text AdditionalModeWindow.SynchroBufferSizeEdit 2000",
     "expect AdditionalModeWindow.SynchroBufferSizeEdit 2000", "2000"},
    {"Strommel/SynchroPrehistorySize", "text AdditionalModeWindow.SynchroPrehistoryLevelEdit 300",
     "expect AdditionalModeWindow.SynchroPrehistoryLevelEdit 300", "300"},
    {"Strommel/SynchroAnalogValue", "text AdditionalModeWindow.SynchroValueEdit 0.5",
     "expect AdditionalModeWindow.SynchroValueEdit 0.5", "0.5"},
    {"Strommel/StopAfterTrigged", "click AdditionalModeWindow.StopAfterTrigged",
     "expect AdditionalModeWindow.StopAfterTrigged.Checked true", "true"},
    {"(the additional-mode window closes)", "click AdditionalModeWindow.AcceptButton",
     "click AdditionalModeWindow.AcceptButton", ""},
};

// The external clock, in a round trip of its own: it turns the packet mode of the main round trip
// off. Beside it the automatic cut (the cut mode on, its rate chosen by the program) and the
// settings panel left closed at the close: the program then starts with no panel open.
const std::vector<qortest::KeptSetting> kExternalClockKeys = {
    {"Strommel/ChannelFormVisible", "",
     "expect MainForm.BoardSettingEnabDis.Down false\nexpect MainForm.MeasuringSettingEnabDis.Down false", "false"},
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H",
     "click MainForm.BoardSettingEnabDis\nexpect MainForm.DriverBox QSB-0816H", "QSB-0816H"},
    {"Strommel/ExternalFreq", "click MainForm.MeasuringSettingEnabDis\nclick MainForm.ExternalFreqModeCheck",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.ExternalFreqModeCheck.Checked true\n"
     "expect MainForm.PacketModeCheck.Checked false", "true"},
    {"Strommel/AutoModeCut", "click MainForm.CutModeCheckBox\nclick MainForm.AutoCutModeCheck",
     "expect MainForm.CutModeCheckBox.Checked true\nexpect MainForm.AutoCutModeCheck.Checked true\n"
     "expect MainForm.CutModeEdit.Enabled false", "true"},
    {"(the settings panel closes)", "click MainForm.MeasuringSettingEnabDis", "click MainForm.MeasuringSettingEnabDis", ""},
};

TEST_F(RecorderRoundTrip, EveryKeptSettingSurvivesARestart) {
  const std::vector<qortest::NotKept> notKept = {
      {"Strommel/FileName", "written only: the next run makes a new name in its folder"},
      {"Strommel/AxisFontName", "written only"},
      {"Strommel/AxisFontSize", "written only"},
      {"Strommel/ShowFormLeft", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormTop", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormWidth", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormHeight", "written only: the live view is placed anew at each start"},
      {"Strommel/BaseAddress", "taken from the board: the simulated boards have one board each"},
      {"Strommel/DiffMode", "taken from the board: this board has no differential input (the box is disabled)"},
      {"Strommel/UseHardwareAverageSave", "taken from the board: this board does not average (the box is disabled)"},
      {"Strommel/DebugMode", "no window sets it: the debug log's flag is read and written as the file holds it"},
  };
  qortest::RoundTrip trip(kRecorderKeys, notKept, {});
  RunRoundTrip(trip, ConfigFile("Strommel2.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_STROMMEL2}, script, {},
                 {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
                 {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  });
}

TEST_F(RecorderRoundTrip, TheAdditionalModeSurvivesARestart) {
  qortest::RoundTrip trip(kAdditionalModeKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("Strommel2.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_STROMMEL2}, script, {},
                 {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
                 {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  });
}

TEST_F(RecorderRoundTrip, TheExternalClockSurvivesARestart) {
  qortest::RoundTrip trip(kExternalClockKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("Strommel2.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_STROMMEL2}, script, {},
                 {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
                 {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  });
}

// The digital lines of a board that carries them in its analog words (QSB-1612D), in a round
// trip of their own: recorded beside the analog channels, shown in the live view as traces, and
// a line's zero level, amplitude and colour set in the digital-line settings window (line 2 stands
// for the 32 lines of section "Digital").
class RecorderDigitalRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-digital-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB0412M,
                     QOR_MODULE_SIMBOARD_QSB1612D},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
  void SetUp() override {
    RoundTripSuite::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir_ + "/config");
  }
};

const std::vector<qortest::KeptSetting> kDigitalLineKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-1612D", "expect MainForm.DriverBox QSB-1612D",
     "QSB-1612D"},
    {"Strommel/IsUseDigitalPortSave", "click MainForm.FileSettingsEnabDis\nclick MainForm.IsUseDigitalPortCheck",
     "click MainForm.FileSettingsEnabDis\nexpect MainForm.IsUseDigitalPortCheck.Checked true", "true"},
    {"Strommel/ShowFormVisible", "click MainForm.ShowWindowEnabDis", "expect ShowForm.ShowForm.Visible true", "true"},
    // The signal mode shows as the picture of its tool button (the mode's image, 3 + the mode).
    {"Strommel/ShowSignalMode", "choose ShowForm.ShowDigital \"Аналоговые и цифровые\"",
     "expect ShowForm.ShowDigital.ImageIndex 4\nexpect ShowForm.AnalogAndDigitalData.Enabled true", "1"},
    {"Digital/ZeroLevel2",
     "click ShowForm.DigitalSignalSettings\nselect DigitalSignalSettings.DigitalLineList 2\n"
     "key DigitalSignalSettings.ZeroLevelTrack Home\nkey DigitalSignalSettings.ZeroLevelTrack PageUp",
     "click ShowForm.DigitalSignalSettings\nselect DigitalSignalSettings.DigitalLineList 2\n"
     "expect DigitalSignalSettings.ZeroLevelTrack.Position -998",
     "-998"},
    {"Digital/AmplLevel2", "key DigitalSignalSettings.AmpLevelTrack End\nkey DigitalSignalSettings.AmpLevelTrack Left",
     "expect DigitalSignalSettings.AmpLevelTrack.Position 999", "999"},
    {"Digital/Color2", "answer OK #00C040\nclick DigitalSignalSettings.ChooseColorButton",
     "expect DigitalSignalSettings.DigitalColorImage.Color #00C040", "4243456"},
    {"(the digital-line settings window closes)", "close DigitalSignalSettings", "close DigitalSignalSettings", ""},
};

TEST_F(RecorderDigitalRoundTrip, TheDigitalLinesSurviveARestart) {
  qortest::RoundTrip trip(kDigitalLineKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("Strommel2.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_STROMMEL2}, script, {},
                 {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
                 {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  });
}

}  // namespace
