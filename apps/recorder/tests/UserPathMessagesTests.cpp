// The real Strommel2 program on the simulated boards, used as a person uses
// it: channels switched on and off together, a time limit in cut mode, the
// reason a board did not connect (kept while it is not), the texts of both
// languages and an unattended run without its log.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "apps/recorder/tests/RecorderProgramSuite.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

std::string Value(const std::map<std::string, std::string>& values, const std::string& key) {
  const auto found = values.find(key);
  return found != values.end() ? found->second : "<none>";
}

class RecorderUserPath : public recordertest::RecorderProgramSuite {
 protected:
  static void SetUpTestSuite() {
    RegisterRecorder("strommel2-path", {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0816H});
  }
  std::string Data() const { return dir_ + "/rec.dat"; }
  // The settings file as "Section.Key" -> value.
  std::map<std::string, std::string> Kept() const { return recordertest::IniValues(Settings()); }
};

// Where the synchronisation value's unit button stands in the additional-mode window.
constexpr int kUnitLeft = 309;
constexpr int kUnitTop = 98;

// The steps that show the mass settings of the QSB-0816H's channels and select every channel.
const std::string kSelectEveryChannel =
    "select MainForm.DriverBox QSB-0816H\n"
    "click MainForm.ShannelSettingEnabDis\n"
    "click MainForm.ExtendedChannelButton\n"
    "choose MainForm.ChannelListBox \"Выделить все\"\n"
    "expect MainForm.MassChannelCountVar 8\n";

TEST_F(RecorderUserPath, ActivateAndDeactivateChangeEverySelectedChannel) {
  std::string script = kSelectEveryChannel + "click MainForm.ActivateChannelButton\n";
  for (int i = 0; i < 8; ++i) script += "expect MainForm.ChannelButton" + std::to_string(i) + ".Down true\n";
  Start(script + "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  auto kept = Kept();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(kept, "Channels.Active" + std::to_string(i)), "true") << i;

  // The mass settings are kept shown across the restart.
  script = "expect MainForm.MassChannelSettings.Visible true\n"
           "click MainForm.ShannelSettingEnabDis\n"
           "choose MainForm.ChannelListBox \"Выделить все\"\n"
           "expect MainForm.MassChannelCountVar 8\n";
  for (int i = 0; i < 8; ++i) script += "expect MainForm.ChannelButton" + std::to_string(i) + ".Down true\n";
  script += "click MainForm.DeactivateChannelButton\n";
  for (int i = 0; i < 8; ++i) script += "expect MainForm.ChannelButton" + std::to_string(i) + ".Down false\n";
  Start(script + "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  kept = Kept();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(kept, "Channels.Active" + std::to_string(i)), "false") << i;
}

// Three channels of the multiplexing QSB-0816H at 10 kHz in total, every
// second frame kept: a cut factor that is not a number cuts by 2 in the
// recording, and the time limit counts with the same factor.
TEST_F(RecorderUserPath, ACutFactorThatIsNoNumberGivesTheLimitThePreviewAndTheRecordingOneFactor) {
  Start("select MainForm.DriverBox QSB-0816H\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "click MainForm.ChannelButton2\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "text MainForm.FreqBox 10000\n"
        "click MainForm.CutModeCheckBox\n"
        "text MainForm.CutModeEdit x\n"
        "expect MainForm.RealCutFreqEdit 1666,66667\n"
        "click MainForm.FileSettingsEnabDis\n"
        "text MainForm.FileNameEdit " + Data() + "\n"
        "click MainForm.TimeButton\n"
        "text MainForm.StopAfterEdit 3\n"
        "expect MainForm.TimeLabelVar 0:0:3\n"
        "click MainForm.StartButton\n"
        "waitfor MainForm.LabelStart Ожидание 60000\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  // 3 s of 1666.67 kept frames a second, of 3 channels of 2 bytes.
  ASSERT_TRUE(fs::exists(Data()));
  EXPECT_EQ(fs::file_size(Data()), 30000u);
  const auto description = recordertest::IniValues(ReadFile(Data() + ".txt"));
  EXPECT_EQ(Value(description, "Signal.ChannelNumberInFile"), "3");
}

// The attention line scrolls its text: some turn of it shows the reason whole.
const std::string kReasonShown = "waitmatch MainForm.AttentionEdit \".*Ошибка подключения.*\" 10000\n";

TEST_F(RecorderUserPath, TheReasonABoardDidNotConnectAtStartUpStaysOnTheAttentionLine) {
  // Once as the program starts first, once with the disk-speed test ticked
  // (the measured speed is enough for the rate).
  Start("select MainForm.DriverBox QSB-0816H\n"
        "click MainForm.ProgramSettingEnabDis\n"
        "expect MainForm.HDDSpeedTestCheck.Checked false\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  Control("fail = connect\n");
  Start(kReasonShown + "wait 1000\n" + kReasonShown + "png " + dir_ + "/failed.png\nclose\n");
  ASSERT_EQ(Wait(), 0) << Stderr();

  Control();
  Start("click MainForm.ProgramSettingEnabDis\n"
        "click MainForm.HDDSpeedTestCheck\n"
        "waitmatch MainForm.HddSpeedLabelVar \".* Mb\" 20000\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Value(Kept(), "Strommel.HDDSpeedTest"), "true") << Settings();
  EXPECT_EQ(Value(Kept(), "Strommel.DriverName"), "QSB-0816H") << Settings();
  Control("fail = connect\n");
  Start(kReasonShown + "wait 1000\n" + kReasonShown + "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();

  // The same failure after the start: the board chosen in the window.
  Control("qsb-0816h.fail = connect\n");
  Start("select MainForm.DriverBox QSB-1614U\n"
        "select MainForm.DriverBox QSB-0816H\n" + kReasonShown + "wait 1000\n" + kReasonShown + "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
}

// The reason is kept only while the board is not connected: when the board
// connects by itself (the one-second timer finds it) the line empties, and a
// parameter check after that leaves it empty.
TEST_F(RecorderUserPath, TheReasonABoardDidNotConnectGoesWhenItConnects) {
  // The second board of the QSB-1614U, which the timer connects again.
  Start("select MainForm.DriverBox QSB-1614U\n"
        "select MainForm.BaseBox #1\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  Control("fail = connect\n");
  Start(kReasonShown + "png " + dir_ + "/failed.png\n" +
        "waitfor MainForm.LabelStart Ожидание 30000\n"
        "expect MainForm.StartButton.Enabled true\n"
        "expect MainForm.AttentionEdit \"\"\n"
        "wait 1500\n"
        "expect MainForm.AttentionEdit \"\"\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "text MainForm.FreqBox 5000\n"
        "wait 300\n"
        "expect MainForm.AttentionEdit \"\"\n"
        "png " + dir_ + "/connected.png\n"
        "close\n");
  // The board comes once the reason has been seen.
  EXPECT_TRUE(WaitForFile(dir_ + "/failed.png")) << Stderr();
  Control();
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

// The part of `picture` that `area` covers.
QImage Part(const std::string& picture, const QRect& area) { return QImage(QString::fromStdString(picture)).copy(area); }

TEST_F(RecorderUserPath, EveryTextFollowsTheLanguage) {
  // The synchronisation panel of the additional-mode window, with its unit button.
  const auto additionalMode = [this](const std::string& png) {
    return "click MainForm.AdditionalFileMode\n"
           "click AdditionalModeWindow.SynchroButton\n"
           "png AdditionalModeWindow " + dir_ + "/" + png + "\n"
           "click AdditionalModeWindow.OffButton\n"
           "click AdditionalModeWindow.AcceptButton\n";
  };
  Start("select MainForm.DriverBox QSB-0816H\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.FileSettingsEnabDis\n" +
        additionalMode("russian.png") + "click MainForm.English1\n" + additionalMode("english.png") +
        "click MainForm.Russian1\n" + additionalMode("again.png") +
        // No channel recorded: the rate is not known.
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ExtendedChannelButton\n"
        "choose MainForm.ChannelListBox \"Выделить все\"\n"
        "click MainForm.DeactivateChannelButton\n"
        "expect MainForm.RealFreqEdit \"Не определено\"\n"
        "expect MainForm.ToChannelFreq \"Не определено\"\n"
        "expect MainForm.MaxFreqLabel \"Частота, Гц:\"\n"
        "click MainForm.English1\n"
        "expect MainForm.RealFreqEdit Unknown\n"
        "expect MainForm.ToChannelFreq Unknown\n"
        "expect MainForm.MaxFreqLabel \"Rate, Hz:\"\n"
        "expect MainForm.ChannelCountL Channels:\n"
        "click MainForm.BoardSettingEnabDis\n"
        "png " + dir_ + "/board.png\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  // The unit button reads volts in the language of the window.
  const QRect unit(kUnitLeft, kUnitTop, 30, 22);
  const QImage russian = Part(dir_ + "/russian.png", unit);
  ASSERT_FALSE(russian.isNull());
  EXPECT_NE(Part(dir_ + "/english.png", unit), russian);
  EXPECT_EQ(Part(dir_ + "/again.png", unit), russian);
}

TEST_F(RecorderUserPath, AnUnattendedRunWhoseLogCannotBeOpenedRecordsAndSaysWhyNoLogIsKept) {
  // The log's folder cannot be made: a file stands where it would be.
  std::ofstream(dir_ + "/state") << "a file\n";
  Start("", {"/c", AutoSettings("DriverName=QSB-1614U\r\nBaseNumber=0\r\nFileName=" + Data() +
                                "\r\nChannelCount=2\r\nFrequency=10000\r\nWorkMode=1\r\nTimeNeed=1\r\n")});
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Stderr(), "Strommel2: no log is kept: " + dir_ +
                          "/state/JSC Kelmar-Osten/AutoLog.txt cannot be opened: its folder cannot be made\n");
  ASSERT_TRUE(fs::exists(Data()));
  EXPECT_GT(fs::file_size(Data()), 0u);
}

}  // namespace
