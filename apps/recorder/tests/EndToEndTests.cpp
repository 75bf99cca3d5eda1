// The real Strommel2 program, started headless on the simulated boards and
// driven by run scripts, as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/recorder/tests/RecorderProgramSuite.h"
#include "boards/SimPattern.h"
#include "tests/support/DamagedSettings.h"
#include "tests/support/OffscreenScreens.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"
#include "tests/support/UnusualFiles.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

// The boards and libraries registered once into a scratch registry store for
// every test here.
class RecorderProgram : public recordertest::RecorderProgramSuite {
 protected:
  static void SetUpTestSuite() {
    RegisterRecorder("strommel2-e2e",
                     {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0824P, QOR_MODULE_SIMBOARD_QSB1612D});
  }

  // Waits while the program runs until `path` holds at least `bytes` bytes,
  // at most 30 s.
  bool WaitForBytes(const std::string& path, std::uintmax_t bytes) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < end && run_->Running()) {
      if (fs::file_size(path, ec) >= bytes && !ec) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::file_size(path, ec) >= bytes && !ec;
  }

  bool SettingsWritten() const { return fs::exists(ConfigFile("Strommel2.cfg")); }

  // The environment of a Russian user: LANG, and where the system has no
  // Russian locale, one made for the test (LOCPATH), so that the C library
  // writes numbers with a decimal comma as it would for that user.
  static std::map<std::string, std::string> Russian() {
    static const std::string made = [] {
      const std::string folder = root_ + "/locales";
      const std::string command = "localedef -i ru_RU -f UTF-8 '" + folder + "/ru_RU.UTF-8' >> '" + root_ +
                                  "/install.log' 2>&1";
      fs::create_directories(folder);
      return std::system(command.c_str()) == 0 ? folder : std::string();
    }();
    if (made.empty()) return {{"LANG", "ru_RU.UTF-8"}};
    return {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", made}};
  }

};

using recordertest::IniValues;

// The lines of a log without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether every entry of `wanted` starts a line of `lines`, in this order.
::testing::AssertionResult LinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.rfind(w, 0) == 0; });
    if (at == lines.end()) return ::testing::AssertionFailure() << "no line \"" << w << "\" in its place";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Unattended recordings of channels 0 and 1 of the QSB-1614U (2-byte
// samples) at 10 kHz, ten times faster than real time, into rec.dat.
class UnattendedRecording : public RecorderProgram {
 protected:
  static constexpr unsigned kFrameBytes = 4;

  void SetUp() override {
    RecorderProgram::SetUp();
    if (HasFatalFailure()) return;
    Pattern("");
  }
  // The board's control file: the pattern, ten times faster than real time
  // unless `keys` say otherwise.
  void Pattern(const std::string& keys) const { Control("pattern = 1\ntimescale = 0.1\n" + keys); }
  // The settings file of such a recording with the stop condition `stop`.
  std::string Recording(const std::string& stop) const {
    return AutoSettings("DriverName=QSB-1614U\r\nBaseNumber=0\r\nFileName=" + Data() +
                        "\r\nChannelCount=2\r\nFrequency=10000\r\n" + stop);
  }
  std::string Data() const { return dir_ + "/rec.dat"; }
  // Every frame in the file is the board's, from the first on, without a gap
  // or a repeat; the number of whole frames.
  std::uint64_t VerifiedFrames() const {
    const simboard::PatternCheck check = simboard::VerifyPatternFile(Data(), 1, {0, 1}, 2);
    EXPECT_TRUE(check.ok) << check.problem;
    return check.frames;
  }
  // The description beside the data file names it and the recording.
  void ExpectDescription() const {
    const std::string text = ReadFile(Data() + ".txt");
    const auto values = IniValues(text);
    const std::map<std::string, std::string> wanted{
        {"Info.BinaryFileOriginalPath", Data()},
        {"Info.FullDeviceName", "QSB-1614U USB 2.0 ADC board, 16 channels, 14 bit"},
        {"Signal.SampleSizeBytes", "2"},
        {"Signal.SamplingRatePerChannel", "5000"},  // 10 kHz in total: the board was asked for 5 kHz
        {"Signal.ChannelNumberInFile", "2"},
        {"Signal.ChannelNumberDevice", "16"},
        {"Channel_0.Used", "true"},
        {"Channel_0.Gain", "1"},  // the file's gain 0 counts as 1
        {"Channel_1.Used", "true"},
        {"Channel_1.Gain", "1"},
        {"Channel_2.Used", "false"},
    };
    for (const auto& [key, value] : wanted) {
      const auto found = values.find(key);
      EXPECT_TRUE(found != values.end() && found->second == value) << key << " in\n" << text;
    }
  }
};

TEST_F(UnattendedRecording, ALimitedRecordingReplacesTheFileAndEndsWithItsLimitInWholeFrames) {
  // The log's texts and numbers are the same in every language.
  struct Case {
    const char* name;
    std::string stop;
    std::uint64_t bytes;
    std::map<std::string, std::string> language;
  } cases[] = {
      // One second at 10 kHz in total: the board (it converts one channel
      // after the other) takes each channel at 5 kHz.
      {"time", "WorkMode=1\r\nTimeNeed=1\r\nTimeMode=0\r\n", 20000, {{"LANG", "C"}}},
      // 30002 bytes are rounded up to whole frames.
      {"size", "WorkMode=2\r\nSizeNeedHi=0\r\nSizeNeedLow=30002\r\nSizeMode=0\r\n", 30004, Russian()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A longer file of that name is there already.
    std::ofstream(Data(), std::ios::binary) << std::string(100000, 'x');
    fs::remove_all(dir_ + "/state");
    Start("", {"/c", Recording(c.stop)}, c.language);
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(fs::file_size(Data()), c.bytes);
    EXPECT_EQ(VerifiedFrames(), c.bytes / kFrameBytes);
    ExpectDescription();
    EXPECT_TRUE(LinesInOrder(Lines(AutoLog()), {std::string(65, '*'), "Console start at: ", "Config read OK...",
                                                "Driver = \"QSB-1614U\"", "Base number = 0x0", "Channel count = 2",
                                                "Frequency = 10000.000000", "Board mode = 0x0",
                                                "Console mode ENABLED Strommel2 version ",
                                                "Save to file \"" + Data() + "\"", "Active channel = 0, gain = 1",
                                                "Active channel = 1, gain = 1", "Set parameters: ",
                                                "Freq = 5000.000000", "Resume start",
                                                "Stop - By stop measuring", "Program exit at "}))
        << AutoLog();
    EXPECT_EQ(DialogLog(), "");
    EXPECT_FALSE(SettingsWritten());
  }
}

TEST_F(UnattendedRecording, AFaultDuringTheRecordingEndsWithStatusTwoAndLeavesAClosedFileWithItsDescription) {
  struct Case {
    const char* name;
    std::string control;
    rlim_t fileSizeLimit;
    std::map<std::string, std::string> language;
    std::vector<std::string> logged;
  } cases[] = {
      {"GetData fails", "fail = getdata@4\n", 0, {{"LANG", "C"}},
       {"Stop - By get error", "Set error code = -1: Error . Program aborted.", "Attention: Error in metod GET"}},
      {"the board is unplugged", "present = 0@4\n", 0, Russian(),
       {"Stop - By device unplug", "Set error code = -2: Отключено . Program aborted."}},
      {"the disk is full", "", 60000, {{"LANG", "C"}},
       {"Stop - By error", "Set error code = -1: Error . Program aborted.", "Attention: File write error: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Data());
    fs::remove_all(dir_ + "/state");
    Pattern(c.control);
    fileSizeLimit_ = c.fileSizeLimit;
    Start("", {"/c", Recording("WorkMode=0\r\n")}, c.language);
    ASSERT_EQ(Wait(), 2) << Stderr();
    const std::vector<std::string> lines = Lines(AutoLog());
    std::vector<std::string> wanted{"Resume start"};
    wanted.insert(wanted.end(), c.logged.begin(), c.logged.end());
    wanted.push_back("Program exit at ");
    EXPECT_TRUE(LinesInOrder(lines, wanted)) << AutoLog();
    EXPECT_GT(VerifiedFrames(), 0u);
    if (c.fileSizeLimit != 0) {
      EXPECT_LE(fs::file_size(Data()), c.fileSizeLimit);
    }
    ExpectDescription();
    EXPECT_EQ(DialogLog(), "");
  }
}

TEST_F(UnattendedRecording, SigtermDuringAManualRecordingClosesTheFileAndItsDescription) {
  // Fast enough that the writer soon has data on disk.
  Pattern("timescale = 0.01\n");
  Start("", {"/c", Recording("WorkMode=0\r\n")});
  ASSERT_TRUE(WaitForBytes(Data(), 20000)) << Stderr() << AutoLog();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_GE(VerifiedFrames() * kFrameBytes, 20000u);
  EXPECT_EQ(fs::file_size(Data()) % kFrameBytes, 0u);
  ExpectDescription();
  EXPECT_TRUE(LinesInOrder(Lines(AutoLog()), {"Resume start", "Program exit at "})) << AutoLog();
  EXPECT_FALSE(SettingsWritten());
}

TEST_F(RecorderProgram, AUserChoosesABoardAndARateAndTheSettingsAreKept) {
  Start("expect MainForm.DriverBox QSB-0824P\n"
        "expect MainForm.BoardsPanel.Visible true\n"
        "select MainForm.DriverBox QSB-1614U\n"
        "expect MainForm.BaseBox 000\n"
        "expect MainForm.edSerialNumber 16140001\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "select MainForm.FreqBox 100000\n"
        "expect MainForm.RealFreqEdit 50000\n"
        "expect MainForm.FrequencyLabelVar 50000\n"
        "png " + dir_ + "/measuring.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  const std::string settings = Settings();
  EXPECT_NE(settings.find("DriverName=QSB-1614U"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Frequency=100000"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Active1=true"), std::string::npos) << settings;
  EXPECT_TRUE(fs::exists(dir_ + "/measuring.png"));

  // The next start takes them up again.
  Start("expect MainForm.DriverBox QSB-1614U\n"
        "expect MainForm.FreqBox 100000\n"
        "expect MainForm.ChannelButton1.Down true\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
}

TEST_F(RecorderProgram, SigtermClosesTheProgramInOrder) {
  Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Settings().find("DriverName=QSB-0824P"), std::string::npos) << Settings();
  // The board was stopped before its driver went.
  const std::string calls = ReadFile(dir_ + "/calls.log");
  EXPECT_NE(calls.rfind("Stop("), std::string::npos) << calls;
}

TEST_F(RecorderProgram, ARecordingStartedWithTheProgramShowsInTheLiveViewAndEndsWithSigterm) {
  // The user asks for a recording of two channels and the digital lines at
  // every start, and for the lines and single pixels in the live view.
  Start("select MainForm.DriverBox QSB-1612D\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "select MainForm.FreqBox 10000\n"
        "click MainForm.FileSettingsEnabDis\n"
        "click MainForm.IsUseDigitalPortCheck\n"
        "click MainForm.chkUseAutoStartOnRun\n"
        "click MainForm.ShowWindowEnabDis\n"
        "click ShowForm.AnalogAndDigitalData\n"
        "click ShowForm.PixelMode\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  Control("timescale = 0.1\n");

  Start("waitfor MainForm.StopButton.Enabled true\n"
        "waitfor ShowForm.PaintBox1.Visible true\n"
        "expect ShowForm.PixelMode.Down true\n"
        "wait 1500\n"
        "png ShowForm " + dir_ + "/view.png\n"
        "wait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/view.png")) << Stderr();
  // The recording has begun once its data file holds words.
  const auto recording = [&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec))
      if (entry.path().extension() == ".dat" && fs::file_size(entry.path(), ec) > 0) return true;
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!recording() && std::chrono::steady_clock::now() < end && run_->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  for (const char* kept : {"AutoStartOnRun=true", "IsUsePixelModeSave=true", "ShowSignalMode=1"})
    EXPECT_NE(Settings().find(kept), std::string::npos) << kept << " in\n" << Settings();

  // The recording went to the next made name in the home folder, with its
  // description; the lines in the low bits of its words follow the frames
  // from the first on.
  std::string data;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().extension() == ".dat") data = entry.path().string();
  ASSERT_FALSE(data.empty()) << Settings() << ReadFile(dir_ + "/calls.log").substr(0, 3000);
  const auto description = IniValues(ReadFile(data + ".txt"));
  ASSERT_EQ(description.count("Info.BinaryFileOriginalPath"), 1u);
  EXPECT_EQ(description.at("Info.BinaryFileOriginalPath"), data);
  const int channels = std::stoi(description.at("Signal.ChannelNumberInFile"));
  ASSERT_GT(channels, 0);
  const std::string words = ReadFile(data);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
  ASSERT_GT(words.size(), 0u);
  EXPECT_EQ(words.size() % frameBytes, 0u);
  for (std::size_t f = 0; f < words.size() / frameBytes; ++f) {
    for (int k = 0; k < channels; ++k) {
      const std::size_t low = f * frameBytes + 2 * static_cast<std::size_t>(k);
      const unsigned lines = static_cast<unsigned char>(words[low]) & 0xFu;
      ASSERT_EQ(lines, (f >> 4) & 0xFu) << "frame " << f << ", channel " << k;
    }
  }
}

// Window places in a configuration far outside any screen (the largest and
// the smallest 32-bit numbers, as a damaged or hand-edited file holds them):
// the program starts, shows its window and closes as usual.
TEST_F(RecorderProgram, WindowPlacesFarOutsideTheScreenAreHeldWithin) {
  for (const char* value : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(value);
    fs::create_directories(fs::path(ConfigFile("Strommel2.cfg")).parent_path());
    std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary)
        << "[Strommel]\r\nMainFormLeft=" << value << "\r\nMainFormTop=" << value << "\r\nShowFormLeft=" << value
        << "\r\nShowFormTop=" << value << "\r\nShowFormWidth=" << value << "\r\nShowFormHeight=" << value
        << "\r\nShowFormVisible=true\r\n";
    Start("png " + dir_ + "/window.png\nclose\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(Stderr().find("runtime error"), std::string::npos) << Stderr();
    EXPECT_TRUE(fs::exists(dir_ + "/window.png"));
    EXPECT_NE(Settings().find("MainFormLeft="), std::string::npos) << Settings();
  }
}

TEST_F(RecorderProgram, WindowsKeptOffEveryScreenComeBackOntoTheScreenAndShownOnesStayPut) {
  const auto value = [](const std::string& settings, const std::string& key) {
    const std::map<std::string, std::string> values = recordertest::IniValues(settings);
    const auto at = values.find("Strommel." + key);
    return at == values.end() ? -999999 : std::atoi(at->second.c_str());
  };
  fs::create_directories(fs::path(ConfigFile("Strommel2.cfg")).parent_path());
  // Far below and to the right of the screen (800 x 600): onto its nearest corner.
  std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary)
      << "[Strommel]\r\nMainFormLeft=16777215\r\nMainFormTop=16777215\r\nShowFormVisible=true\r\n";
  const std::map<std::string, std::string> screen{
      {"QT_QPA_PLATFORM", qortest::OffscreenWithScreens(dir_ + "/screens.json", {{0, 0, 800, 600}})}};
  Start("png " + dir_ + "/window.png\nclose\n", {}, screen);
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  std::string settings = Settings();
  const int left = value(settings, "MainFormLeft");
  const int top = value(settings, "MainFormTop");
  EXPECT_GE(left, 0) << settings;
  EXPECT_LT(left, 800) << settings;
  EXPECT_GE(top, 0) << settings;
  EXPECT_LT(top, 600) << settings;
  // The live view shows on the screen too.
  EXPECT_LT(value(settings, "ShowFormLeft"), 800) << settings;
  EXPECT_GT(value(settings, "ShowFormLeft") + value(settings, "ShowFormWidth"), 0) << settings;
  EXPECT_LT(value(settings, "ShowFormTop"), 600) << settings;
  // A place of which a part shows stays exactly, across a restart.
  std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary)
      << "[Strommel]\r\nMainFormLeft=-150\r\nMainFormTop=560\r\n";
  Start("close\n", {}, screen);
  EXPECT_EQ(Wait(), 0) << Stderr();
  settings = Settings();
  EXPECT_EQ(value(settings, "MainFormLeft"), -150) << settings;
  EXPECT_EQ(value(settings, "MainFormTop"), 560) << settings;
}

// A control's or a window's place in a state listing of the run script:
// left, top, width, height; nothing when the listing does not name it.
std::optional<std::array<int, 4>> PlaceIn(const std::string& listing, const std::string& name) {
  const std::string key = "state\t" + name + "\t";
  const auto at = listing.rfind(key);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream line(listing.substr(at + key.size(), listing.find('\n', at) - at - key.size()));
  std::array<int, 4> place{};
  if (name.find('.') != std::string::npos) {
    std::string shown, enabled;
    line >> shown >> enabled;
  }
  line >> place[0] >> place[1] >> place[2] >> place[3];
  if (!line) return std::nullopt;
  return place;
}

// An X server of the test's own (Xvfb) with one screen; its display (":N"),
// empty when it cannot be started.
std::string StartXServer(qortest::ProgramRun& server, const std::string& dir, int width, int height) {
  const std::string number = dir + "/display.txt";
  fs::remove(number);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  if (!server.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, {}, {}, number,
                    dir + "/xvfb.txt"))
    return {};
  for (int i = 0; i < 500 && server.Running(); ++i) {
    const std::string text = ReadFile(number);
    if (!text.empty() && text.back() == '\n') return ":" + text.substr(0, text.size() - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// A main window kept off every screen, closed with its board panel open,
// comes back whole: onto the screen with the width the panel gives it.
// Offscreen and under an X server, on two screen sizes.
TEST_F(RecorderProgram, AWindowKeptOffEveryScreenWithItsPanelOpenComesBackWhole) {
  struct Screen {
    int width, height;
  };
  for (const bool x11 : {false, true}) {
    for (const Screen screen : {Screen{1600, 1200}, Screen{1024, 768}}) {
      SCOPED_TRACE(std::string(x11 ? "xcb " : "offscreen ") + std::to_string(screen.width));
      fs::create_directories(fs::path(ConfigFile("Strommel2.cfg")).parent_path());
      std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary)
          << "[Strommel]\r\nMainFormLeft=5000\r\nMainFormTop=100\r\nChannelFormVisible=true\r\n";
      std::map<std::string, std::string> environment;
      qortest::ProgramRun server;
      if (x11) {
        const std::string display = StartXServer(server, dir_, screen.width, screen.height);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << ReadFile(dir_ + "/xvfb.txt");
        environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}};
        // The X11 keyboard library hands strndup names that end without a
        // terminator: strict string checks would stop the program as it
        // connects to the display.
        if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) {
          std::string options = asan;
          if (const auto at = options.find("strict_string_checks=1"); at != std::string::npos)
            options.replace(at, std::strlen("strict_string_checks=1"), "strict_string_checks=0");
          environment["ASAN_OPTIONS"] = options;
        }
      } else {
        environment = {{"QT_QPA_PLATFORM", qortest::OffscreenWithScreens(dir_ + "/screens.json",
                                                                         {{0, 0, screen.width, screen.height}})}};
      }
      Start("expect MainForm.BoardsPanel.Visible true\n"
            "wait 300\n"
            "state\n"
            "close\n",
            {}, environment);
      ASSERT_EQ(Wait(), 0) << Stderr();
      const std::string listing = Stderr();
      const std::optional<std::array<int, 4>> window = PlaceIn(listing, "MainForm");
      const std::optional<std::array<int, 4>> panel = PlaceIn(listing, "MainForm.BoardsPanel");
      ASSERT_TRUE(window && panel) << listing.substr(0, 2000);
      const auto [left, top, width, height] = *window;
      // The panel shows whole within the window, and the window within the screen.
      EXPECT_GE(width, (*panel)[0] + (*panel)[2]) << listing.substr(0, 2000);
      EXPECT_GE(left, 0);
      EXPECT_LE(left + width, screen.width) << left << " + " << width;
      EXPECT_GE(top, 0);
      EXPECT_LE(top + height, screen.height) << top << " + " << height;
      // The place comes back so.
      EXPECT_NE(Settings().find("\r\nMainFormLeft=" + std::to_string(left) + "\r\n"), std::string::npos)
          << Settings();
    }
  }
}

TEST_F(RecorderProgram, ARefusedSettingsFileIsKeptAsideAndTheUserIsTold) {
  fs::create_directories(fs::path(ConfigFile("Strommel2.cfg")).parent_path());
  std::vector<std::pair<std::string, std::string>> asides;
  for (const qortest::DamagedSettings& kind : qortest::DamagedSettingsKinds("Strommel", "CutModeValue", "7")) {
    SCOPED_TRACE(kind.what);
    std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary) << kind.text;
    fs::remove(dir_ + "/dialogs.log");
    Start("close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    const std::string aside =
        ConfigFile("Strommel2.cfg.bad") + (asides.empty() ? std::string() : "." + std::to_string(asides.size() + 1));
    asides.emplace_back(aside, kind.text);
    EXPECT_EQ(DialogLog(), qortest::RefusedSettingsBox("Error", ConfigFile("Strommel2.cfg"), aside, kind, false));
    for (const auto& [path, bytes] : asides) EXPECT_EQ(qortest::ReadFile(path), bytes) << path;
    // The file is written anew, with the defaults.
    EXPECT_EQ(Settings().rfind("[Strommel]\r\nLanguage=0\r\n", 0), 0u) << Settings();
    EXPECT_NE(Settings().find("\r\nCutModeValue=2\r\n"), std::string::npos) << Settings();
  }
  fs::remove(dir_ + "/dialogs.log");
  Start("close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_FALSE(fs::exists(ConfigFile("Strommel2.cfg.bad.5")));
}

TEST_F(RecorderProgram, AnUnknownCommandLineShowsHowToStartTheProgram) {
  Start("close\n", {"--record", "now"});
  EXPECT_EQ(Wait(), 1) << Stderr();
  const std::string log = DialogLog();
  EXPECT_EQ(log.rfind("MessageBox\tИнформация\tИспользование программы:", 0), 0u) << log;
  EXPECT_FALSE(SettingsWritten());
}

// A settings file that an editor started with a UTF-8 byte-order mark is read
// (its driver is looked for); one that is no INI text is said to be refused.
TEST_F(RecorderProgram, UnattendedSettingsWithAByteOrderMarkAreReadAndRefusedOnesSaidSo) {
  const std::string path = dir_ + "/auto.cfg";
  const struct {
    const char* name;
    std::string text;
    int status;
    std::string logged;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[Strommel]\r\nDriverName=QSB-9999\r\nChannelCount=2\r\n", 2,
       "Driver not founded"},
      {"no INI text", "[Strommel]\r\nDriverName=QSB-1614U\r\nnot a key\r\n", 1,
       "Config file \"" + path +
           "\" refused: it cannot be read as a settings file (error 0x03060000)... Program aborted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ + "/state");
    std::ofstream(path, std::ios::binary) << c.text;
    Start("wait 60000\n", {"/c", path});
    EXPECT_EQ(Wait(), c.status) << Stderr();
    const std::string log = AutoLog();
    EXPECT_NE(log.find(c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("is absent"), std::string::npos) << log;
    EXPECT_FALSE(SettingsWritten());
  }
}

// An unattended settings file that is a named pipe or an endless device never keeps the
// program waiting: refused in the log, and the run ends.
TEST_F(RecorderProgram, UnattendedSettingsThatAreNoPlainFileAreRefusedAtOnce) {
  const std::string path = dir_ + "/auto.cfg";
  struct Case {
    const char* name;
    bool pipe;
    std::string logged;
  } cases[] = {
      {"named pipe", true, "Config file \"" + path + "\" refused: it is a named pipe or a socket... Program aborted"},
      {"link to an endless device", false,
       "Config file \"" + path + "\" refused: it is longer than 16 MiB... Program aborted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ + "/state");
    fs::remove(path);
    if (c.pipe) {
      ASSERT_TRUE(qortest::MakeFifo(path));
    } else {
      fs::create_symlink("/dev/zero", path);
    }
    Start("wait 60000\n", {"/c", path});
    EXPECT_EQ(Wait(), 1) << Stderr();
    const std::string log = AutoLog();
    EXPECT_NE(log.find(c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_FALSE(SettingsWritten());
    EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
  }
}

// A named pipe or an endless device in the settings file's place is refused at once, said,
// and left as it is; a device that ends at once reads as an empty file and is written where it
// stands.
TEST_F(RecorderProgram, ASettingsFileThatIsNoPlainFileIsNeverWaitedForNorWrittenOver) {
  const std::string file = ConfigFile("Strommel2.cfg");
  const auto run = [&] {
    fs::remove(dir_ + "/dialogs.log");
    Start("close\n");
    return Wait();
  };
  qortest::ExpectNoPlainSettingsFileLeftAsItIs(file, "Error", false, dir_, true, run, [&] { return DialogLog(); },
                                             [&] { return Stderr(); });
}

// A file that reads as empty although it holds something (old CR line ends) is set aside and
// said; a refused one whose folder does not let it be moved aside is left as it is.
TEST_F(RecorderProgram, ASettingsFileReadAsEmptyIsSetAsideAndOneThatCannotBeIsLeftAsItIs) {
  const std::string file = ConfigFile("Strommel2.cfg");
  const std::string folder = fs::path(file).parent_path().string();
  fs::create_directories(folder);
  const std::string crOnly = qortest::WithCrLineEnds("[Strommel]\r\nLanguage=1\r\nCutModeValue=7\r\n");
  std::ofstream(file, std::ios::binary) << crOnly;
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::SetAsideBox("Error", file, qortest::NoneOfTheProgramsSettings(false),
                                              file + ".bad", false));
  EXPECT_EQ(qortest::ReadFile(file + ".bad"), crOnly);
  EXPECT_EQ(Settings().rfind("[Strommel]\r\nLanguage=0\r\n", 0), 0u) << Settings();

  const qortest::DamagedSettings kind = qortest::DamagedSettingsKinds("Strommel", "CutModeValue", "7").front();
  std::ofstream(file, std::ios::binary) << kind.text;
  fs::remove(dir_ + "/dialogs.log");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  StartProgram(qortest::AsOrdinaryUser({QOR_MODULE_STROMMEL2}), "close\n", {},
               {{"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}},
               {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  const int status = Wait();
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(status, 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::LeftAsItIsBox("Error", file, kind.reasonRussian, "Permission denied", false));
  EXPECT_EQ(qortest::ReadFile(file), kind.text);
  EXPECT_EQ(Stderr().find("the settings were not saved"), std::string::npos) << Stderr();
}

// Settings that cannot be saved at the close are shown to the person who closed the window;
// a close asked by SIGTERM keeps the line on stderr alone.
// (QOR_UNATTENDED empty: not unattended, and the boxes still answered on the headless screen)
TEST_F(RecorderProgram, SettingsNotSavedAtTheCloseAreShownToWhoClosedTheWindow) {
  std::ofstream(dir_ + "/config/JSC Kelmar-Osten") << "x";  // a file where the folder belongs
  const std::string file = ConfigFile("Strommel2.cfg");
  const std::string reason = "the folder " + dir_ + "/config/JSC Kelmar-Osten cannot be created: Not a directory";
  const std::string line = "Strommel2: the settings were not saved to " + file + ": " + reason + "\n";
  const std::map<std::string, std::string> more = {
      {"LANG", "ru_RU.UTF-8"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}, {"QOR_UNATTENDED", ""}};
  const std::vector<std::string> without = {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"};
  StartProgram({QOR_MODULE_STROMMEL2}, "close\n", {}, more, without);
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::NotSavedBox("Error", file, reason, false));
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();

  fs::remove(dir_ + "/dialogs.log");
  StartProgram({QOR_MODULE_STROMMEL2}, "png " + dir_ + "/shown.png\nwait 600000\n", {}, more, without);
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();
}

TEST_F(RecorderProgram, UnattendedRunsThatCannotStartEndWithTheirStatusAndLogLine) {
  struct Case {
    const char* name;
    const char* lines;  // nullptr: no settings file
    int status;
    std::string logged;
  } cases[] = {
      {"no settings file", nullptr, 1, "Config file \"" + dir_ + "/auto.cfg\" not founded... Program aborted"},
      {"no driver", "BaseNumber=1\r\n", 1, "Required parameters \"DriverName\" is absent... Program aborted"},
      {"no channels", "DriverName=QSB-1614U\r\nChannelCount=0\r\n", 1,
       "Parameters \"ChannelCount\" <= 0 (ChannelCount = 0)... Program aborted"},
      {"a driver not installed", "DriverName=QSB-9999\r\nChannelCount=2\r\n", 2, "Driver not founded"},
      {"a start refused: no channel of the board",
       "DriverName=QSB-1614U\r\nBaseNumber=0\r\n[Channels]\r\nNumber=20\r\n", 2,
       "Attention: Старт не выполнен: число каналов = 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ + "/auto.cfg");
    fs::remove_all(dir_ + "/state");
    if (c.lines != nullptr) AutoSettings(c.lines);
    Start("wait 60000\n", {"/c", dir_ + "/auto.cfg"});
    EXPECT_EQ(Wait(), c.status) << Stderr();
    const std::string log = AutoLog();
    EXPECT_NE(log.find(c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.rfind(std::string(65, '*'), 0), 0u) << log;
    EXPECT_FALSE(SettingsWritten());
  }
}

TEST_F(RecorderProgram, ChoosingAFileThatExistsAsksBeforeItIsTaken) {
  const std::string there = dir_ + "/there.dat";
  std::ofstream(there) << "kept";
  // No: the choice is cancelled and the name stays; Yes: the file is taken (and kept as it is
  // until a recording replaces it).
  Start("click MainForm.FileSettingsEnabDis\n"
        "text MainForm.FileNameEdit " + dir_ + "/first.dat\n"
        "answer OK " + there + "\n"
        "answer No\n"
        "click MainForm.ButtonSetFileName\n"
        "expect MainForm.FileNameEdit " + dir_ + "/first.dat\n"
        "click MainForm.English1\n"
        "answer OK " + there + "\n"
        "answer Yes\n"
        "click MainForm.ButtonSetFileName\n"
        "expect MainForm.FileNameEdit " + there + "\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  // The question speaks the program's language: Russian at the start, English once chosen.
  const std::string log = DialogLog();
  const std::string russian = "MessageBox\tПодтвердить сохранение в виде\tthere.dat уже существует.\\nЗаменить его?\t";
  const std::string english = "MessageBox\tConfirm Save As\tthere.dat already exists.\\nDo you want to replace it?\t";
  EXPECT_NE(log.find("SaveDialog\tСохранить как\t"), std::string::npos) << log;
  EXPECT_NE(log.find(russian + "No\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SaveDialog\tSave As\t"), std::string::npos) << log;
  EXPECT_NE(log.find(english + "Yes\n"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(there), "kept");
}

// A name typed without an extension is recorded with ".dat" added: the question is about that
// file, once, and comes only when that file exists, whatever else goes by the typed name.
TEST_F(RecorderProgram, ChoosingANameAsksAboutTheFileItRecordsInto) {
  const std::string there = dir_ + "/there";
  const std::string alone = dir_ + "/alone";
  std::ofstream(there + ".dat") << "kept";
  std::ofstream(alone) << "another file";
  Start("click MainForm.English1\n"
        "click MainForm.FileSettingsEnabDis\n"
        "text MainForm.FileNameEdit " + dir_ + "/first.dat\n"
        "answer OK " + there + "\n"
        "answer No\n"
        "click MainForm.ButtonSetFileName\n"
        "expect MainForm.FileNameEdit " + dir_ + "/first.dat\n"
        "answer OK " + there + "\n"
        "answer Yes\n"
        "click MainForm.ButtonSetFileName\n"
        "expect MainForm.FileNameEdit " + there + ".dat\n"
        "answer OK " + alone + "\n"
        "click MainForm.ButtonSetFileName\n"
        "expect MainForm.FileNameEdit " + alone + ".dat\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  const std::string question = "MessageBox\tConfirm Save As\tthere.dat already exists.\\nDo you want to replace it?\t";
  EXPECT_NE(log.find(question + "No\n"), std::string::npos) << log;
  EXPECT_NE(log.find(question + "Yes\n"), std::string::npos) << log;
  std::size_t questions = 0;
  for (auto at = log.find("MessageBox\tConfirm Save As"); at != std::string::npos;
       at = log.find("MessageBox\tConfirm Save As", at + 1))
    ++questions;
  EXPECT_EQ(questions, 2u) << log;
  EXPECT_EQ(ReadFile(there + ".dat"), "kept");
  EXPECT_EQ(ReadFile(alone), "another file");
}

// On a real display server of each size (no window manager), "Расположить окна" puts the main
// window at the screen's top left and the live view beside it, as high as the screen: every
// bound lies on the screen, and the view's scroll bar can be reached.
TEST_F(RecorderProgram, ArrangingTheWindowsFitsTheLiveViewToTheScreen) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1366, 768}, Size{1600, 1000}, Size{2560, 1440}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    const qortest::XDisplay display(dir_, size.width, size.height);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start: " << display.Log();
    fs::create_directories(fs::path(ConfigFile("Strommel2.cfg")).parent_path());
    std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary) << "[Strommel]\r\nShowFormVisible=true\r\n";
    const std::string picture = dir_ + "/view-" + name + ".png";
    Start("waitfor ShowForm.ShowForm.Visible true\n"
          "place ShowForm 300 200 400 300\n"
          "click MainForm.ProgramSettingEnabDis\n"
          "click MainForm.SetWindowButton\n"
          "wait 300\n"
          "state\n"
          "png ShowForm " + picture + "\n"
          "close\n",
          {}, display.Environment());
    ASSERT_EQ(Wait(std::chrono::seconds(90)), 0) << Stderr();
    const std::map<std::string, qortest::WindowPlace> places = qortest::StatedPlaces(Stderr());
    ASSERT_TRUE(places.count("MainForm") && places.count("ShowForm")) << Stderr();
    const qortest::WindowPlace main = places.at("MainForm"), view = places.at("ShowForm");
    EXPECT_EQ(main.left, 0);
    EXPECT_EQ(main.top, 0);
    EXPECT_LE(main.Bottom(), size.height);
    EXPECT_EQ(view.left, main.width);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.Right(), size.width);
    // A maximised window less its frame: the screen's height, whatever it is.
    EXPECT_EQ(view.Bottom(), size.height);
    qortest::KeepPicture(picture, "strommel2-arranged-" + name + ".png");
  }
}

}  // namespace
