// Every setting the recorder keeps, changed through its window, survives a restart of the real
// program: the window shows it again and Strommel2.cfg holds it under its key. Every key of the
// file has a row in one of the round trips below or a reason why no user change round-trips it;
// each round trip names the keys that another one keeps. What the recorder applies is checked
// after the restart too: the board's calls of a recording and the data the recording writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

using qortest::KeptSetting;
using qortest::NotKept;

// A colour as the run script gives it ("#RRGGBB") and as the file keeps it (0x00BBGGRR).
struct Colour {
  int r, g, b;
  std::string Script() const {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    return text;
  }
  std::string Held() const { return std::to_string(b << 16 | g << 8 | r); }
};

// The steps that record until the recording ends by itself (the additional mode stops it), into
// `file`; the file panel is open.
std::string RecordUntilItEnds(const std::string& file) {
  return "text MainForm.FileNameEdit " + file +
         "\n"
         "click MainForm.StartButton\n"
         "waitfor MainForm.LabelStart Ожидание 60000\n";
}

// The steps that record for a moment into `file` (the file panel is open), or into the name the
// program made when `file` is empty, and stop.
std::string RecordAMoment(const std::string& file) {
  return (file.empty() ? std::string() : "text MainForm.FileNameEdit " + file + "\n") +
         "click MainForm.StartButton\n"
         "waitfor MainForm.LabelStart Сбор\n"
         "wait 300\n"
         "click MainForm.StopButton\n"
         "waitfor MainForm.LabelStart Ожидание 30000\n";
}

// The 16-bit words of a recording.
std::vector<std::int16_t> Words(const std::string& path) {
  const std::string bytes = qortest::ReadFile(path);
  std::vector<std::int16_t> words(bytes.size() / 2);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 2);
  return words;
}

// ------------------------------------------------------------------------------------------------
// The round trips' tables.

// Section "Strommel" and two channels of "Channels", in the order a user would set them: the
// board first, the rate and the cut before the packet mode that bounds them, the axis unit
// before its value, the language last. The recording folder is typed into the file name: the
// next run takes its first name (and its recording, which starts at once) from that folder.
std::vector<KeptSetting> RecorderKeys(const std::string& takes) {
  return {
      // The recording the program starts at once after the restart is stopped, so that its
      // settings can be looked at.
      {"(the recording started at the start stops)", "",
       "waitfor MainForm.StopButton.Enabled true\nwait 500\nclick MainForm.StopButton\n"
       "waitfor MainForm.StartButton.Enabled true",
       ""},
      {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H", "expect MainForm.DriverBox QSB-0816H",
       "QSB-0816H"},
      {"Strommel/Frequency", "click MainForm.MeasuringSettingEnabDis\nkey MainForm.FreqBar Home",
       "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.FreqBox 1000", "1000"},
      {"Strommel/CutModeActive", "click MainForm.CutModeCheckBox", "expect MainForm.CutModeCheckBox.Checked true",
       "true"},
      {"Strommel/CutModeValue", "text MainForm.CutModeEdit 5\nkey MainForm.CutModeEdit Enter",
       "expect MainForm.CutModeEdit 5", "5"},
      {"Strommel/ExternalStart", "click MainForm.ExternalStartCheck",
       "expect MainForm.ExternalStartCheck.Checked true", "true"},
      {"Strommel/PacketMode", "click MainForm.PacketModeCheck", "expect MainForm.PacketModeCheck.Checked true",
       "true"},
      {"Strommel/PacketFrequency", "text MainForm.PacketFreqBox 250000", "expect MainForm.PacketFreqBox 250000",
       "250000"},
      {"Strommel/StopMode", "click MainForm.FileSettingsEnabDis\nclick MainForm.TimeButton",
       "click MainForm.FileSettingsEnabDis\nexpect MainForm.TimeButton.Down true", "1"},
      // After the restart the name is the next one made in that folder (the file then keeps it).
      {"Strommel/FileName", "text MainForm.FileNameEdit " + takes + "/first.dat",
       "waitmatch MainForm.FileNameEdit \"" + takes + "/[^/]+\"", ""},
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
      {"Strommel/AxisYValue", "text MainForm.AxisYEdit 3\nkey MainForm.AxisYEdit Enter",
       "expect MainForm.AxisYEdit 3", "3"},
      // Two channels: a recording in packets needs more than one.
      {"Channels/Active0", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton0",
       "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton0.Down true", "true"},
      {"Channels/Active1", "click MainForm.ChannelButton1", "expect MainForm.ChannelButton1.Down true", "true"},
      {"Strommel/ExtendedChannel", "click MainForm.ExtendedChannelButton",
       "expect MainForm.MassChannelSettings.Visible true", "true"},
      // The gains of several channels at once: every channel of the list chosen from its pop-up
      // menu (in Russian until the language row) and given one gain. A channel not recorded goes
      // back to gain 1 when the board is set up: after the restart the recorded channel 1 shows it.
      {"Channels/Gain1",
       "choose MainForm.ChannelListBox \"Выделить все\"\nselect MainForm.SetChannelGainButton 8",
       "select MainForm.ChannelListBox #1\nexpect MainForm.MassChannelCountVar 1\n"
       "expect MainForm.SetChannelGainButton 8",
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
      // No window sets the debug log's flag: the file's value is kept as it stands.
      {"Strommel/DebugMode", "", "", "true"},
  };
}

// The steps that open the additional-mode window from the file panel.
const char* const kOpenAdditionalMode = "click MainForm.FileSettingsEnabDis\nclick MainForm.AdditionalFileMode";

// Synchronisation with prehistory on a rising edge of recorded channel 1 at 500 millivolts, the
// record's size and the stop after the trigger, on a fast rate: while a mode is on, the X axis
// counts samples (the time units are disabled), so the axis unit of the main round trip cannot be
// kept beside it. After the restart a recording takes one record and ends.
const std::vector<KeptSetting> kSynchronisationKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H", "expect MainForm.DriverBox QSB-0816H",
     "QSB-0816H"},
    {"Strommel/Frequency", "click MainForm.MeasuringSettingEnabDis\ntext MainForm.FreqBox 100000",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.FreqBox 100000", "100000"},
    {"Channels/Active1", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton1",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton1.Down true", "true"},
    {"Strommel/SynchroAnalyzeMode",
     std::string(kOpenAdditionalMode) + "\nclick AdditionalModeWindow.SynchroButton\n"
                                        "click AdditionalModeWindow.SynchroAnalogRadio",
     std::string(kOpenAdditionalMode) + "\nexpect AdditionalModeWindow.SynchroButton.Checked true", "2"},
    {"Strommel/SynchroMode", "", "expect AdditionalModeWindow.SynchroAnalogRadio.Checked true", "0"},
    {"Strommel/SynchroAnalogMode", "click AdditionalModeWindow.AnalogSynchroModeButton\nclick AdditionalModeWindow.N8",
     "expect AdditionalModeWindow.AnalogSynchroModeButton \"По фронту\"", "0"},
    {"Strommel/SynchroAnalogChannelNumber", "select AdditionalModeWindow.SynchroChannelBox 1",
     "expect AdditionalModeWindow.SynchroChannelBox 1", "1"},
    {"Strommel/SynchroAnalogValue", "text AdditionalModeWindow.SynchroValueEdit 500",
     "expect AdditionalModeWindow.SynchroValueEdit 500", "500"},
    // The unit shows as the unit button's picture; the recording after the restart shows it applied.
    {"Strommel/SynchroAnalogUnit", "click AdditionalModeWindow.SynchroValueUnit\nclick AdditionalModeWindow.N2", "",
     "1"},
    {"Strommel/SynchroAllSize",
     "text AdditionalModeWindow.SynchroBufferSizeEdit 2000\nkey AdditionalModeWindow.SynchroBufferSizeEdit Enter",
     "expect AdditionalModeWindow.SynchroBufferSizeEdit 2000", "2000"},
    {"Strommel/SynchroPrehistorySize",
     "text AdditionalModeWindow.SynchroPrehistoryLevelEdit 300\n"
     "key AdditionalModeWindow.SynchroPrehistoryLevelEdit Enter",
     "expect AdditionalModeWindow.SynchroPrehistoryLevelEdit 300", "300"},
    {"Strommel/StopAfterTrigged", "click AdditionalModeWindow.StopAfterTrigged",
     "expect AdditionalModeWindow.StopAfterTrigged.Checked true", "true"},
    {"(the additional-mode window closes)", "click AdditionalModeWindow.AcceptButton",
     "click AdditionalModeWindow.AcceptButton", ""},
};

// Analysis on analog channels: the three conditions, each with its own mode, channel, level and
// unit, on a fast rate; after the restart a recording starts, writes and ends by them.
const std::vector<KeptSetting> kAnalogAnalysisKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H", "expect MainForm.DriverBox QSB-0816H",
     "QSB-0816H"},
    {"Strommel/Frequency", "click MainForm.MeasuringSettingEnabDis\ntext MainForm.FreqBox 100000",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.FreqBox 100000", "100000"},
    {"Channels/Active0", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton0",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton0.Down true", "true"},
    {"Channels/Active1", "click MainForm.ChannelButton1", "expect MainForm.ChannelButton1.Down true", "true"},
    {"Strommel/SynchroAnalyzeMode",
     std::string(kOpenAdditionalMode) + "\nclick AdditionalModeWindow.AnalyzeButton",
     std::string(kOpenAdditionalMode) + "\nexpect AdditionalModeWindow.AnalyzeButton.Checked true", "1"},
    {"Strommel/AnalyzeMode", "click AdditionalModeWindow.AnalogRadio",
     "expect AdditionalModeWindow.AnalogRadio.Checked true", "0"},
    // Start when channel 0 rises above 100000 microvolts.
    {"Strommel/AnalyzeModeAnalogStartMode",
     "click AdditionalModeWindow.AnalogStartModeButton\nclick AdditionalModeWindow.N4",
     "expect AdditionalModeWindow.AnalogStartModeButton \"Если выше\"", "0"},
    {"Strommel/AnalyzeAnalogStartChannel", "select AdditionalModeWindow.StartChannelBox 0",
     "expect AdditionalModeWindow.StartChannelBox 0", "0"},
    {"Strommel/AnalyzeAnalogStartValue", "text AdditionalModeWindow.StartValueEdit 100000",
     "expect AdditionalModeWindow.StartValueEdit 100000", "100000"},
    {"Strommel/AnalyzeAnalogStartUnit", "click AdditionalModeWindow.StartValueUnit\nclick AdditionalModeWindow.N1",
     "", "2"},
    // Write the frames in which channel 1 is above 0.2 volts.
    {"Strommel/AnalyzeModeAnalogWriteMode",
     "click AdditionalModeWindow.AnalogWriteModeButton\nclick AdditionalModeWindow.N4",
     "expect AdditionalModeWindow.AnalogWriteModeButton \"Если выше\"", "0"},
    {"Strommel/AnalyzeAnalogWriteChannel", "select AdditionalModeWindow.WriteChannelBox 1",
     "expect AdditionalModeWindow.WriteChannelBox 1", "1"},
    {"Strommel/AnalyzeAnalogWriteValue", "text AdditionalModeWindow.WriteValueEdit 0.2",
     "expect AdditionalModeWindow.WriteValueEdit 0.2", "0.2"},
    {"Strommel/AnalyzeAnalogWriteUnit", "click AdditionalModeWindow.WriteValueUnit\nclick AdditionalModeWindow.N3",
     "", "0"},
    // Stop when channel 0 falls below -300 millivolts.
    {"Strommel/AnalyzeModeAnalogStopMode",
     "click AdditionalModeWindow.AnalogStopModeButton\nclick AdditionalModeWindow.N5",
     "expect AdditionalModeWindow.AnalogStopModeButton \"Если ниже\"", "1"},
    {"Strommel/AnalyzeAnalogStopChannel", "select AdditionalModeWindow.StopChannelBox 0",
     "expect AdditionalModeWindow.StopChannelBox 0", "0"},
    {"Strommel/AnalyzeAnalogStopValue", "text AdditionalModeWindow.StopValueEdit -300",
     "expect AdditionalModeWindow.StopValueEdit -300", "-300"},
    {"Strommel/AnalyzeAnalogStopUnit", "click AdditionalModeWindow.StopValueUnit\nclick AdditionalModeWindow.N2", "",
     "1"},
    {"(the additional-mode window closes)", "click AdditionalModeWindow.AcceptButton",
     "click AdditionalModeWindow.AcceptButton", ""},
};

// Analysis on the digital lines of a board that carries them in its analog words (QSB-1612D),
// and synchronisation on a falling edge of a line set up beside it (the window keeps both):
// start when line 3 is 1, write the frames in which line 1 is 0, stop when line 3 is 0.
const std::vector<KeptSetting> kLineAnalysisKeys = {
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-1612D", "expect MainForm.DriverBox QSB-1612D",
     "QSB-1612D"},
    {"Channels/Active0", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton0",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton0.Down true", "true"},
    {"Strommel/IsUseDigitalPortSave", "click MainForm.FileSettingsEnabDis\nclick MainForm.IsUseDigitalPortCheck",
     "click MainForm.FileSettingsEnabDis\nexpect MainForm.IsUseDigitalPortCheck.Checked true", "true"},
    {"Strommel/SynchroMode",
     "click MainForm.AdditionalFileMode\nclick AdditionalModeWindow.SynchroButton\n"
     "click AdditionalModeWindow.SynchroPortRadio",
     "click MainForm.AdditionalFileMode\nexpect AdditionalModeWindow.SynchroPortRadio.Checked true", "1"},
    {"Strommel/SynchroPortMode",
     "click AdditionalModeWindow.PortSynchroModeButton\nclick AdditionalModeWindow.MenuItem2",
     "expect AdditionalModeWindow.PortSynchroModeButton \"По спаду\"", "1"},
    {"Strommel/SynchroPortBitNumber", "select AdditionalModeWindow.PortSynchroBitBox 2",
     "expect AdditionalModeWindow.PortSynchroBitBox 2", "2"},
    {"Strommel/SynchroAnalyzeMode", "click AdditionalModeWindow.AnalyzeButton",
     "expect AdditionalModeWindow.AnalyzeButton.Checked true", "1"},
    {"Strommel/AnalyzeMode", "click AdditionalModeWindow.PortRadio",
     "expect AdditionalModeWindow.PortRadio.Checked true",
     "1"},
    {"Strommel/AnalyzeModePortStart", "click AdditionalModeWindow.PortStartModeButton\nclick AdditionalModeWindow.N11",
     "expect AdditionalModeWindow.PortStartModeButton \"Если 1\"", "0"},
    {"Strommel/AnalyzePortStartBit", "select AdditionalModeWindow.PortStartChannelBox 3",
     "expect AdditionalModeWindow.PortStartChannelBox 3", "3"},
    {"Strommel/AnalyzeModePortWrite", "click AdditionalModeWindow.PortWriteModeButton\nclick AdditionalModeWindow.N01",
     "expect AdditionalModeWindow.PortWriteModeButton \"Если 0\"", "1"},
    {"Strommel/AnalyzePortWriteBit", "select AdditionalModeWindow.PortWriteChannelBox 1",
     "expect AdditionalModeWindow.PortWriteChannelBox 1", "1"},
    {"Strommel/AnalyzeModePortStop", "click AdditionalModeWindow.PortStopModeButton\nclick AdditionalModeWindow.N01",
     "expect AdditionalModeWindow.PortStopModeButton \"Если 0\"", "1"},
    {"Strommel/AnalyzePortStopBit", "select AdditionalModeWindow.PortStopChannelBox 3",
     "expect AdditionalModeWindow.PortStopChannelBox 3", "3"},
    {"(the additional-mode window closes)", "click AdditionalModeWindow.AcceptButton",
     "click AdditionalModeWindow.AcceptButton", ""},
};

// The external clock: it turns the packet mode of the main round trip off. Beside it the
// automatic cut (the cut mode on, its rate chosen by the program) and the settings panel left
// closed at the close: the program then starts with no panel open.
const std::vector<KeptSetting> kExternalClockKeys = {
    {"Strommel/ChannelFormVisible", "",
     "expect MainForm.BoardSettingEnabDis.Down false\nexpect MainForm.MeasuringSettingEnabDis.Down false", "false"},
    {"Strommel/DriverName", "select MainForm.DriverBox QSB-0816H",
     "click MainForm.BoardSettingEnabDis\nexpect MainForm.DriverBox QSB-0816H", "QSB-0816H"},
    {"Channels/Active0", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton0",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton0.Down true", "true"},
    {"Strommel/ExternalFreq", "click MainForm.MeasuringSettingEnabDis\nclick MainForm.ExternalFreqModeCheck",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.ExternalFreqModeCheck.Checked true\n"
     "expect MainForm.PacketModeCheck.Checked false",
     "true"},
    {"Strommel/AutoModeCut", "click MainForm.CutModeCheckBox\nclick MainForm.AutoCutModeCheck",
     "expect MainForm.CutModeCheckBox.Checked true\nexpect MainForm.AutoCutModeCheck.Checked true\n"
     "expect MainForm.CutModeEdit.Enabled false",
     "true"},
    {"(the settings panel closes)", "click MainForm.MeasuringSettingEnabDis", "click MainForm.MeasuringSettingEnabDis",
     ""},
};

// The second board of a driver with two (QSB-1614U) and its differential inputs.
const std::vector<KeptSetting> kBoardKeys = {
    {"Strommel/BaseAddress", "select MainForm.BaseBox #1", "expect MainForm.BaseBox.ItemIndex 1", "1"},
    {"Strommel/DiffMode", "click MainForm.MeasuringSettingEnabDis\nclick MainForm.DiffModeCheck",
     "click MainForm.MeasuringSettingEnabDis\nexpect MainForm.DiffModeCheck.Checked true", "true"},
    {"Channels/Active0", "click MainForm.ShannelSettingEnabDis\nclick MainForm.ChannelButton0",
     "click MainForm.ShannelSettingEnabDis\nexpect MainForm.ChannelButton0.Down true", "true"},
    {"(the file panel opens)", "click MainForm.FileSettingsEnabDis", "click MainForm.FileSettingsEnabDis", ""},
};

// Hardware averaging, on the board that averages (QSB-0824P).
const std::vector<KeptSetting> kAveragingKeys = {
    {"Strommel/UseHardwareAverageSave", "click MainForm.FileSettingsEnabDis\nclick MainForm.IsUsageAverageCheck",
     "click MainForm.FileSettingsEnabDis\nexpect MainForm.IsUsageAverageCheck.Checked true", "true"},
};

// The channels of the recorder's largest boards (16, QSB-1614U) in two round trips: every channel
// recorded with a gain and a colour of its own, and every channel's use in a pattern of used and
// unused ones. The channels the boards do not have (16 to 31) keep the gains and colours the file
// gives them.
constexpr int kBoardChannels = 16;
const int kGains[] = {2, 4, 8, 16, 32};

int ChannelGain(int i) { return kGains[i % 5]; }
Colour ChannelColour(int i) { return {16 * (i % 16), 250 - 7 * i, 40 + 6 * i}; }
// The channels beyond the board's, as the file gives them before the first start (a gain of the
// board's list: a gain the board lacks becomes its first one when the board is chosen).
int FarGain(int i) { return kGains[(i + 2) % 5]; }
Colour FarColour(int i) { return {i, 2 * i, 3 * i}; }

std::vector<KeptSetting> ChannelLookKeys() {
  std::vector<KeptSetting> rows;
  std::string useChange = "click MainForm.ShannelSettingEnabDis", useShows = "click MainForm.ShannelSettingEnabDis";
  for (int i = 0; i < kBoardChannels; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"Channels/Active" + n, useChange + "\nclick MainForm.ChannelButton" + n,
                    useShows + "\nexpect MainForm.ChannelButton" + n + ".Down true", "true"});
    useChange = useShows = "";
  }
  rows.push_back({"Strommel/ExtendedChannel", "click MainForm.ExtendedChannelButton",
                  "expect MainForm.MassChannelSettings.Visible true", "true"});
  for (int i = 0; i < kBoardChannels; ++i) {
    const std::string n = std::to_string(i);
    const std::string choose = "select MainForm.ChannelListBox #" + n + "\n";
    rows.push_back({"Channels/Gain" + n,
                    choose + "select MainForm.SetChannelGainButton " + std::to_string(ChannelGain(i)),
                    choose + "expect MainForm.SetChannelGainButton " + std::to_string(ChannelGain(i)),
                    std::to_string(ChannelGain(i))});
    rows.push_back({"Channels/Color" + n,
                    "answer OK " + ChannelColour(i).Script() + "\nclick MainForm.SetChannelColorButton",
                    "expect MainForm.ChannelColorImage.Color " + ChannelColour(i).Script(), ChannelColour(i).Held()});
  }
  for (int i = kBoardChannels; i < 32; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"Channels/Gain" + n, "", "", std::to_string(FarGain(i))});
    rows.push_back({"Channels/Color" + n, "", "", FarColour(i).Held()});
  }
  rows.push_back(
      {"(the file panel opens)", "click MainForm.FileSettingsEnabDis", "click MainForm.FileSettingsEnabDis", ""});
  return rows;
}

// Channels 2, 5, 8, ... recorded, the others not.
bool ChannelUsed(int i) { return i % 3 == 2; }

std::vector<KeptSetting> ChannelUseKeys() {
  std::vector<KeptSetting> rows;
  std::string change = "click MainForm.ShannelSettingEnabDis", shows = "click MainForm.ShannelSettingEnabDis";
  for (int i = 0; i < kBoardChannels; ++i) {
    const std::string n = std::to_string(i);
    const std::string used = ChannelUsed(i) ? "true" : "false";
    rows.push_back({"Channels/Active" + n, change + (ChannelUsed(i) ? "\nclick MainForm.ChannelButton" + n : ""),
                    shows + "\nexpect MainForm.ChannelButton" + n + ".Down " + used, used});
    change = shows = "";
  }
  rows.push_back(
      {"(the file panel opens)", "click MainForm.FileSettingsEnabDis", "click MainForm.FileSettingsEnabDis", ""});
  return rows;
}

// The digital lines (QSB-1612D has 4): recorded beside the analog channels, shown in the live view
// as traces, and each line's zero level, amplitude and colour set in the digital-line settings
// window. The lines the board does not have (4 to 31) keep what the file gives them.
constexpr int kBoardLines = 4;
int LineZero(int i) { return -1000 + 3 * (i + 1); }
int LineAmplitude(int i) { return 1000 - 2 * (i + 1); }
Colour LineColour(int i) { return {60 * i, 192 - 20 * i, 64 + 30 * i}; }

std::vector<KeptSetting> DigitalLineKeys() {
  std::vector<KeptSetting> rows = {
      {"Strommel/DriverName", "select MainForm.DriverBox QSB-1612D", "expect MainForm.DriverBox QSB-1612D",
       "QSB-1612D"},
      {"Strommel/IsUseDigitalPortSave", "click MainForm.FileSettingsEnabDis\nclick MainForm.IsUseDigitalPortCheck",
       "click MainForm.FileSettingsEnabDis\nexpect MainForm.IsUseDigitalPortCheck.Checked true", "true"},
      {"Strommel/ShowFormVisible", "click MainForm.ShowWindowEnabDis", "expect ShowForm.ShowForm.Visible true",
       "true"},
      // The signal mode shows as the picture of its tool button (the mode's image, 3 + the mode).
      {"Strommel/ShowSignalMode", "choose ShowForm.ShowDigital \"Аналоговые и цифровые\"",
       "expect ShowForm.ShowDigital.ImageIndex 4\nexpect ShowForm.AnalogAndDigitalData.Enabled true", "1"},
  };
  std::string open = "click ShowForm.DigitalSignalSettings\n";
  for (int i = 0; i < kBoardLines; ++i) {
    const std::string n = std::to_string(i);
    const std::string choose = open + "select DigitalSignalSettings.DigitalLineList " + n + "\n";
    open.clear();
    std::string zero = choose + "key DigitalSignalSettings.ZeroLevelTrack Home";
    for (int k = 0; k < 3 * (i + 1); ++k) zero += "\nkey DigitalSignalSettings.ZeroLevelTrack Right";
    std::string amplitude = "key DigitalSignalSettings.AmpLevelTrack End";
    for (int k = 0; k < 2 * (i + 1); ++k) amplitude += "\nkey DigitalSignalSettings.AmpLevelTrack Left";
    rows.push_back({"Digital/ZeroLevel" + n, zero,
                    choose + "expect DigitalSignalSettings.ZeroLevelTrack.Position " + std::to_string(LineZero(i)),
                    std::to_string(LineZero(i))});
    rows.push_back({"Digital/AmplLevel" + n, amplitude,
                    "expect DigitalSignalSettings.AmpLevelTrack.Position " + std::to_string(LineAmplitude(i)),
                    std::to_string(LineAmplitude(i))});
    rows.push_back({"Digital/Color" + n,
                    "answer OK " + LineColour(i).Script() + "\nclick DigitalSignalSettings.ChooseColorButton",
                    "expect DigitalSignalSettings.DigitalColorImage.Color " + LineColour(i).Script(),
                    LineColour(i).Held()});
  }
  rows.push_back({"(the digital-line settings window closes)", "close DigitalSignalSettings",
                  "close DigitalSignalSettings", ""});
  for (int i = kBoardLines; i < 32; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"Digital/ZeroLevel" + n, "", "", std::to_string(-500 + i)});
    rows.push_back({"Digital/AmplLevel" + n, "", "", std::to_string(500 + i)});
    rows.push_back({"Digital/Color" + n, "", "", std::to_string(1000 + i)});
  }
  return rows;
}

// Every round trip of the recorder by its test's name.
std::map<std::string, std::vector<KeptSetting>> AllRoundTrips(const std::string& takes) {
  return {
      {"EveryKeptSettingSurvivesARestart", RecorderKeys(takes)},
      {"TheSynchronisationSurvivesARestartAndTakesItsRecord", kSynchronisationKeys},
      {"TheAnalogAnalysisSurvivesARestartAndDecidesTheRecording", kAnalogAnalysisKeys},
      {"TheLineAnalysisSurvivesARestartAndDecidesTheRecording", kLineAnalysisKeys},
      {"TheExternalClockSurvivesARestartAndClocksTheBoard", kExternalClockKeys},
      {"TheSecondBoardAndItsDifferentialInputsSurviveARestart", kBoardKeys},
      {"TheHardwareAveragingSurvivesARestart", kAveragingKeys},
      {"EveryChannelsGainAndColourSurviveARestart", ChannelLookKeys()},
      {"EveryChannelsUseSurvivesARestart", ChannelUseKeys()},
      {"TheDigitalLinesSurviveARestart", DigitalLineKeys()},
  };
}

// The keys no user change round-trips, the same in every round trip.
std::vector<NotKept> NotKeptKeys() {
  std::vector<NotKept> keys = {
      {"Strommel/AxisFontName", "written, never read: the axis font is not kept between runs"},
      {"Strommel/AxisFontSize", "written, never read: the axis font is not kept between runs"},
      {"Strommel/ShowFormLeft", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormTop", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormWidth", "written only: the live view is placed anew at each start"},
      {"Strommel/ShowFormHeight", "written only: the live view is placed anew at each start"},
  };
  for (int i = kBoardChannels; i < 32; ++i)
    keys.push_back({"Channels/Active" + std::to_string(i),
                    "cleared by the parameter check: no board of the set has channel " + std::to_string(i)});
  return keys;
}

// The reasons of the round trip `name`: the keys no user change round-trips, and the keys that
// another round trip keeps, unless a row of this one does.
std::vector<NotKept> ReasonsOf(const std::string& name, const std::string& takes) {
  const auto trips = AllRoundTrips(takes);
  std::set<std::string> own;
  for (const KeptSetting& row : trips.at(name)) own.insert(row.key);
  std::vector<NotKept> reasons = NotKeptKeys();
  std::set<std::string> named;
  for (const auto& [other, rows] : trips) {
    if (other == name) continue;
    for (const KeptSetting& row : rows)
      if (row.key.find('/') != std::string::npos && !own.count(row.key) && named.insert(row.key).second)
        reasons.push_back({row.key, "kept: round trip " + other});
  }
  return reasons;
}

// ------------------------------------------------------------------------------------------------
// The suites.

// Round trips of the real program, each on the test's own configuration folder. The board calls
// of the first run are kept apart, so that the call log after a round trip is the second run's.
class RecorderTripSuite : public qortest::RoundTripSuite {
 protected:
  void SetUp() override {
    RoundTripSuite::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  }

  std::string Takes() const { return dir_ + "/takes"; }
  std::string TestName() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // The round trip of this test, covering every key: `seed` is put into the file before the first
  // run, and `afterRestart` ends the second run (before its close).
  void Run(const std::string& seed = {}, const std::string& afterRestart = {}) {
    if (!seed.empty()) std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary) << seed;
    qortest::RoundTrip trip(AllRoundTrips(Takes()).at(TestName()), ReasonsOf(TestName(), Takes()), {});
    trip.CoverEveryKey();
    if (!afterRestart.empty()) trip.SetClosingSteps("", afterRestart);
    RunRoundTrip(trip, ConfigFile("Strommel2.cfg"), [this](const std::string& script, const std::string& run) {
      if (run == "second" && fs::exists(dir_ + "/calls.log"))
        fs::rename(dir_ + "/calls.log", dir_ + "/first-calls.log");
      StartProgram({QOR_MODULE_STROMMEL2}, script, {},
                   {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
                   {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
    });
  }

  // The second run's board calls.
  std::vector<simboard::CallRecord> SecondCalls() const { return simboard::ReadCallLog(dir_ + "/calls.log"); }
  // The second run's calls, one short line each, and what the program said, for a failure.
  std::string SecondCallsSaid() const {
    std::string said;
    for (const simboard::CallRecord& call : SecondCalls())
      said += call.driver + " " + call.call + "(" + call.Arg(0) + ") -> " + std::to_string(call.result) + "\n";
    return said + Stderr() + DialogLog();
  }

  // The Init that set the board up for the second run's first recording: the last one before
  // its start.
  std::optional<simboard::CallRecord> RecordingInit() const {
    std::optional<simboard::CallRecord> init;
    for (const simboard::CallRecord& call : SecondCalls()) {
      if (call.call == "Start") return init;
      if (call.call == "Init" && call.Arg(0).rfind("QorInit", 0) == 0) init = call;
    }
    return std::nullopt;
  }
};

// A board the boards before it in the list are chosen over at the first start.
class RecorderRoundTrip : public RecorderTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB0412M,
                     QOR_MODULE_SIMBOARD_QSB0816H},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
};

TEST_F(RecorderRoundTrip, EveryKeptSettingSurvivesARestart) {
  fs::create_directories(Takes());
  Run("[Strommel]\r\nDebugMode=true\r\n");
  // The recording the second run starts at once is set up as the first run left the board:
  // started from outside, in packets at 250 kHz, channels 0 and 1 at gain 8, into the folder typed.
  const std::optional<simboard::CallRecord> init = RecordingInit();
  ASSERT_TRUE(init) << SecondCallsSaid();
  EXPECT_TRUE(init->Number("startType").value_or(0) & 4u) << init->line;
  EXPECT_TRUE(init->Number("control").value_or(0) & 2u) << init->line;
  EXPECT_EQ(init->Real("frameFrequency"), 250000.0) << init->line;
  for (const char* channel : {"0", "1"}) {
    EXPECT_EQ(init->Field(std::string("gain.") + channel), "8") << init->line;
    EXPECT_TRUE(init->Number(std::string("control.") + channel).value_or(0) & 1u) << init->line;
  }
  EXPECT_FALSE(init->Number("control.2").value_or(0) & 1u) << init->line;
  bool recorded = false;
  for (const auto& entry : fs::directory_iterator(Takes())) recorded |= entry.path().extension() == ".dat";
  EXPECT_TRUE(recorded) << "no recording in " << Takes() << "\n" << SecondCallsSaid();
}

// Records of 2000 frames of channel 1 alone, each with 300 frames before the frame at which the
// channel rose to 500 millivolts or beyond (code 1638 of the board's 10 volts); the recording
// ends with the block in which the first record was complete (with every record of that block).
TEST_F(RecorderRoundTrip, TheSynchronisationSurvivesARestartAndTakesItsRecord) {
  const std::string data = dir_ + "/sync.dat";
  Run({}, RecordUntilItEnds(data));
  const std::vector<std::int16_t> words = Words(data);
  ASSERT_GE(words.size(), 2000u) << data;
  ASSERT_EQ(words.size() % 2000, 0u) << data;
  for (std::size_t record = 0; record < words.size() / 2000; ++record) {
    const std::int16_t* r = words.data() + record * 2000;
    EXPECT_LT(r[299], 1638) << "record " << record;
    EXPECT_GE(r[300], 1638) << "record " << record;
  }
}

// Channel 0 at 5 Hz and channel 1 at 20 Hz: the frames written lie between the start (channel 0
// above 0.1 V) and the stop (channel 0 below -0.3 V), within one period of channel 0 (10000
// frames at 50 kHz), and in each channel 1 is above 0.2 V (code 655 of the board's 10 volts). At
// 50 kHz channel 1 moves some 40 codes a frame (and its noise some 16): the lowest written comes
// close above 655.
TEST_F(RecorderRoundTrip, TheAnalogAnalysisSurvivesARestartAndDecidesTheRecording) {
  Control("channel.0.frequency = 5\nchannel.1.frequency = 20\n");
  const std::string data = dir_ + "/analysis.dat";
  Run({}, RecordUntilItEnds(data));
  const std::vector<std::int16_t> words = Words(data);
  ASSERT_GE(words.size(), 20u) << data;
  ASSERT_EQ(words.size() % 2, 0u);
  EXPECT_LT(words.size() / 2, 10000u);
  std::int16_t lowest = 32767;
  for (std::size_t f = 0; f < words.size() / 2; ++f) lowest = std::min(lowest, words[2 * f + 1]);
  EXPECT_GT(lowest, 655);
  EXPECT_LT(lowest, 760);
}

// A board clocked from outside is set up so for the recording after the restart.
TEST_F(RecorderRoundTrip, TheExternalClockSurvivesARestartAndClocksTheBoard) {
  Run({}, RecordAMoment(""));
  const std::optional<simboard::CallRecord> init = RecordingInit();
  ASSERT_TRUE(init) << SecondCallsSaid();
  EXPECT_TRUE(init->Number("startType").value_or(0) & 0x10u) << init->line;
}

// The board that carries digital lines in its analog words (QSB-1612D), listed after another.
class RecorderDigitalRoundTrip : public RecorderTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-digital-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB0412M,
                     QOR_MODULE_SIMBOARD_QSB1612D},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
};

// The lines beyond the board's four keep what the file gives them.
TEST_F(RecorderDigitalRoundTrip, TheDigitalLinesSurviveARestart) {
  std::string seed = "[Digital]\r\n";
  for (int i = kBoardLines; i < 32; ++i) {
    const std::string n = std::to_string(i);
    seed += "ZeroLevel" + n + "=" + std::to_string(-500 + i) + "\r\nAmplLevel" + n + "=" + std::to_string(500 + i) +
            "\r\nColor" + n + "=" + std::to_string(1000 + i) + "\r\n";
  }
  Run(seed);
}

// Every frame written lies between the start (line 3 at 1) and the stop (line 3 at 0), so line 3
// is 1 in each, and line 1 is 0 in each (the write condition); the lines travel in the low bits
// of the first word of a frame. Line 3 changes every 128 frames.
TEST_F(RecorderDigitalRoundTrip, TheLineAnalysisSurvivesARestartAndDecidesTheRecording) {
  const std::string data = dir_ + "/lines.dat";
  Run({}, RecordUntilItEnds(data));
  const std::vector<std::int16_t> words = Words(data);
  ASSERT_GE(words.size(), 1u) << data;
  // A recording longer than the lines allow is wrong as a whole: its frames need no look each.
  ASSERT_LE(words.size(), 128u);
  for (std::size_t f = 0; f < words.size(); ++f) {
    EXPECT_TRUE(words[f] & 8) << "frame " << f;
    EXPECT_FALSE(words[f] & 2) << "frame " << f;
  }
}

// The driver with two boards and 16 channels (QSB-1614U), alone.
class RecorderWideBoardRoundTrip : public RecorderTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-wide-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB1614U},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
};

// The recording after the restart is made on the second board, with differential inputs.
TEST_F(RecorderWideBoardRoundTrip, TheSecondBoardAndItsDifferentialInputsSurviveARestart) {
  Run({}, RecordAMoment(dir_ + "/second.dat"));
  const std::optional<simboard::CallRecord> init = RecordingInit();
  ASSERT_TRUE(init) << SecondCallsSaid();
  EXPECT_TRUE(init->Number("control").value_or(0) & 1u) << init->line;
  std::string connected;
  for (const simboard::CallRecord& call : SecondCalls()) {
    if (call.call == "Start") break;
    if (call.call == "Connect") connected = call.Arg(0);
  }
  EXPECT_EQ(connected, "1");
}

// The recording after the restart asks the board for every channel with its gain.
TEST_F(RecorderWideBoardRoundTrip, EveryChannelsGainAndColourSurviveARestart) {
  std::string seed = "[Channels]\r\n";
  for (int i = kBoardChannels; i < 32; ++i) {
    const std::string n = std::to_string(i);
    seed += "Gain" + n + "=" + std::to_string(FarGain(i)) + "\r\nColor" + n + "=" + FarColour(i).Held() + "\r\n";
  }
  Run(seed, RecordAMoment(dir_ + "/channels.dat"));
  const std::optional<simboard::CallRecord> init = RecordingInit();
  ASSERT_TRUE(init) << SecondCallsSaid();
  for (int i = 0; i < kBoardChannels; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(init->Field("gain." + n), std::to_string(ChannelGain(i))) << init->line;
    EXPECT_TRUE(init->Number("control." + n).value_or(0) & 1u) << "channel " << n << ": " << init->line;
  }
}

// The recording after the restart asks the board for the channels used, and for no other.
TEST_F(RecorderWideBoardRoundTrip, EveryChannelsUseSurvivesARestart) {
  Run({}, RecordAMoment(dir_ + "/used.dat"));
  const std::optional<simboard::CallRecord> init = RecordingInit();
  ASSERT_TRUE(init) << SecondCallsSaid();
  for (int i = 0; i < kBoardChannels; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ((init->Number("control." + n).value_or(0) & 1u) != 0, ChannelUsed(i)) << "channel " << n << ": "
                                                                                    << init->line;
  }
}

// The board that averages in hardware (QSB-0824P), alone.
class RecorderAveragingRoundTrip : public RecorderTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("strommel2-averaging-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_QORSETTINGS, QOR_MODULE_LUPEXE, QOR_MODULE_SIMBOARD_QSB0824P},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE"});
  }
};

// After the restart the board is asked to average before anything is recorded.
TEST_F(RecorderAveragingRoundTrip, TheHardwareAveragingSurvivesARestart) {
  Run();
  std::string asked;
  for (const simboard::CallRecord& call : SecondCalls())
    if (call.call == "Get" && call.Has("average")) asked = call.Field("average");
  EXPECT_EQ(asked, "1") << SecondCallsSaid();
}

}  // namespace
