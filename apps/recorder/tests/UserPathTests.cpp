// The real Strommel2 program on the simulated boards, used as a person uses
// it: recordings started and stopped in the window and unattended, the
// additional mode chosen in its window and kept across a restart, and
// recordings that end on a full disk or by another fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/recorder/tests/RecorderProgramSuite.h"
#include "boards/SimCallLog.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> Ini(const std::string& text) { return recordertest::IniValues(text); }

std::string Value(const std::map<std::string, std::string>& values, const std::string& key) {
  const auto found = values.find(key);
  return found != values.end() ? found->second : "<none>";
}

// The strength of the tone `hz` in channel `channel` of 16-bit frames of
// `channels` channels sampled at `rate`.
double ToneStrength(const std::string& words, int channels, int channel, double rate, double hz) {
  const std::size_t frames = words.size() / (2 * static_cast<std::size_t>(channels));
  double re = 0.0, im = 0.0;
  for (std::size_t f = 0; f < frames; ++f) {
    std::int16_t v = 0;
    std::memcpy(&v, words.data() + (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)) * 2, 2);
    const double angle = 2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate;
    re += v * std::cos(angle);
    im += v * std::sin(angle);
  }
  return std::hypot(re, im) / static_cast<double>(frames > 0 ? frames : 1);
}

class RecorderUse : public recordertest::RecorderProgramSuite {
 protected:
  static void SetUpTestSuite() {
    RegisterRecorder("strommel2-use", {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0824P,
                                       QOR_MODULE_SIMBOARD_QSB1612D, QOR_MODULE_SIMBOARD_QSB0816H});
  }

  // Waits while the program runs until `path` exists; the moment it was seen.
  std::optional<Clock::time_point> SeenAt(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && run_ && run_->Running()) {
      if (fs::exists(path)) return Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fs::exists(path)) return Clock::now();
    return std::nullopt;
  }

  std::string Data() const { return dir_ + "/rec.dat"; }
  // The recording's Init calls with `channels` channels.
  std::vector<simboard::CallRecord> Inits(const std::string& channels) const {
    std::vector<simboard::CallRecord> inits;
    for (const simboard::CallRecord& call : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (call.call == "Init" && call.Field("channels") == channels) inits.push_back(call);
    return inits;
  }

  // The three channels' tones, 100, 200 and 300 Hz, read at the rate the
  // description gives, and that rate.
  void ExpectTonesAt(double rate) const {
    const auto description = Ini(ReadFile(Data() + ".txt"));
    const std::string described = Value(description, "Signal.SamplingRatePerChannel");
    EXPECT_NEAR(std::strtod(described.c_str(), nullptr), rate, 0.01) << described;
    EXPECT_EQ(Value(description, "Signal.ChannelNumberInFile"), "3");
    const std::string words = ReadFile(Data());
    for (int c = 0; c < 3; ++c) {
      const double tone = 100.0 * (c + 1);
      const double at = ToneStrength(words, 3, c, rate, tone);
      // The same data read as if the frames came three times as fast.
      const double third = ToneStrength(words, 3, c, rate, tone / 3.0);
      EXPECT_GT(at, 20.0 * third) << "channel " << c;
      EXPECT_GT(at, 1000.0) << "channel " << c;
    }
  }

};

// The steps that choose synchronisation on an analog channel's rising edge
// in the additional-mode window (the window stays open for more steps).
std::string ChooseSynchronisation(int channel, const std::string& level, int buffer) {
  return "click MainForm.FileSettingsEnabDis\n"
         "click MainForm.AdditionalFileMode\n"
         "click AdditionalModeWindow.SynchroButton\n"
         "click AdditionalModeWindow.SynchroAnalogRadio\n"
         "select AdditionalModeWindow.SynchroChannelBox " + std::to_string(channel) + "\n"
         "click AdditionalModeWindow.AnalogSynchroModeButton\n"
         "click AdditionalModeWindow.N8\n"
         "text AdditionalModeWindow.SynchroValueEdit " + level + "\n"
         "text AdditionalModeWindow.SynchroBufferSizeEdit " + std::to_string(buffer) + "\n"
         "key AdditionalModeWindow.SynchroBufferSizeEdit Enter\n";
}

TEST_F(RecorderUse, TheAdditionalModeChosenInItsWindowIsKeptAcrossARestart) {
  Start("select MainForm.DriverBox QSB-0824P\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "expect MainForm.ChannelButton1.Down true\n" +
        ChooseSynchronisation(1, "0.5", 2000) +
        "click AdditionalModeWindow.StopAfterTrigged\n"
        "png AdditionalModeWindow " + dir_ + "/additional.png\n"
        "click AdditionalModeWindow.AcceptButton\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  const auto written = Ini(Settings());
  const std::map<std::string, std::string> kept{
      {"Strommel.SynchroAnalyzeMode", "2"},       {"Strommel.SynchroMode", "0"},
      {"Strommel.SynchroAnalogMode", "0"},        {"Strommel.SynchroAnalogChannelNumber", "1"},
      {"Strommel.SynchroAnalogValue", "0.5"},     {"Strommel.SynchroAllSize", "2000"},
      {"Strommel.StopAfterTrigged", "true"},
  };
  for (const auto& [key, value] : kept) EXPECT_EQ(Value(written, key), value) << key << "\n" << Settings();

  // The next start shows them in the window and keeps them in the file.
  Start("click MainForm.FileSettingsEnabDis\n"
        "click MainForm.AdditionalFileMode\n"
        "expect AdditionalModeWindow.SynchroButton.Checked true\n"
        "expect AdditionalModeWindow.SynchroAnalogRadio.Checked true\n"
        "expect AdditionalModeWindow.SynchroChannelBox 1\n"
        "expect AdditionalModeWindow.SynchroBufferSizeEdit 2000\n"
        "expect AdditionalModeWindow.StopAfterTrigged.Checked true\n"
        "click AdditionalModeWindow.AcceptButton\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  const auto again = Ini(Settings());
  for (const auto& [key, value] : kept) EXPECT_EQ(Value(again, key), value) << key << "\n" << Settings();
}

TEST_F(RecorderUse, AStopAfterTriggeredWrittenInTheFileReachesTheWindowAndStays) {
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  std::string settings = Settings();
  const auto at = settings.find("StopAfterTrigged=false");
  ASSERT_NE(at, std::string::npos) << settings;
  settings.replace(at, 22, "StopAfterTrigged=true");
  std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary) << settings;

  Start("click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.FileSettingsEnabDis\n"
        "click MainForm.AdditionalFileMode\n"
        "click AdditionalModeWindow.SynchroButton\n"
        "expect AdditionalModeWindow.StopAfterTrigged.Checked true\n"
        "click AdditionalModeWindow.OffButton\n"
        "click AdditionalModeWindow.AcceptButton\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Value(Ini(Settings()), "Strommel.StopAfterTrigged"), "true") << Settings();
}

TEST_F(RecorderUse, StartAndStopRepeatedInSynchronisationModeKeepEveryRecording) {
  // A fast board, so that records of the trigger are pending when Stop comes.
  Control("timescale = 0.01\n");
  // Records of 200000 frames at 100 kHz: the thread is still filling one
  // when Stop comes.
  std::string script = "select MainForm.DriverBox QSB-0824P\n"
                       "click MainForm.MeasuringSettingEnabDis\n"
                       "text MainForm.FreqBox 100000\n"
                       "click MainForm.ShannelSettingEnabDis\n"
                       "click MainForm.ChannelButton0\n"
                       "click MainForm.ChannelButton1\n" +
                       ChooseSynchronisation(0, "0", 200000) +
                       "click AdditionalModeWindow.AcceptButton\n";
  for (int i = 0; i < 40; ++i) {
    // The last recording runs long enough to take records even on a loaded machine, so that
    // there are files to check.
    script += "click MainForm.StartButton\n"
              "expect MainForm.LabelStart Сбор\n"
              "wait " + std::string(i == 39 ? "1500" : "100") + "\n"
              "click MainForm.StopButton\n"
              "expect MainForm.LabelStart Ожидание\n";
  }
  script += "close\n";
  Start(script);
  ASSERT_EQ(Wait(std::chrono::seconds(180)), 0) << Stderr();
  EXPECT_EQ(Stderr().find("AddressSanitizer"), std::string::npos) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  // Every file that got data is whole frames of the two channels (3 bytes
  // each, 4 in the file) with its description.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().extension() != ".dat") continue;
    ++files;
    const std::string data = entry.path().string();
    EXPECT_GT(fs::file_size(data), 0u) << data;
    EXPECT_EQ(fs::file_size(data) % 8, 0u) << data;
    const auto description = Ini(ReadFile(data + ".txt"));
    EXPECT_EQ(Value(description, "Info.BinaryFileOriginalPath"), data);
  }
  EXPECT_GT(files, 0);
}

// A multiplexing board (QSB-0816H, no synchronous channels) recording three
// channels at 10 kHz in total: each channel at 3333.33 Hz.
class MultiplexedRate : public RecorderUse {
 protected:
  // The recording's two Init calls (the check and the setting) and the
  // parameter check's before them.
  void ExpectInitsAt(double rate) const {
    const std::vector<simboard::CallRecord> inits = Inits("3");
    ASSERT_GE(inits.size(), 3u) << CallLog().substr(0, 4000);
    for (std::size_t i = inits.size() - 3; i < inits.size(); ++i) {
      const std::optional<double> asked = inits[i].Real("rate");
      ASSERT_TRUE(asked) << inits[i].line;
      EXPECT_NEAR(*asked, rate, 0.01) << inits[i].line;
    }
  }
};

TEST_F(MultiplexedRate, InTheWindowATimeLimitTakesItsTimeAndTheFileItsRate) {
  Start("select MainForm.DriverBox QSB-0816H\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.ChannelButton1\n"
        "click MainForm.ChannelButton2\n"
        "click MainForm.MeasuringSettingEnabDis\n"
        "text MainForm.FreqBox 10000\n"
        "click MainForm.FileSettingsEnabDis\n"
        "text MainForm.FileNameEdit " + Data() + "\n"
        "click MainForm.TimeButton\n"
        "text MainForm.StopAfterEdit 3\n"
        "click MainForm.StartButton\n"
        "waitfor MainForm.LabelStart Ожидание 60000\n"
        "png " + dir_ + "/ended.png\n"
        "close\n");
  const std::optional<Clock::time_point> created = SeenAt(Data());
  const std::optional<Clock::time_point> ended = SeenAt(dir_ + "/ended.png");
  ASSERT_EQ(Wait(), 0) << Stderr();
  ASSERT_TRUE(created && ended);
  const double seconds = std::chrono::duration<double>(*ended - *created).count();
  EXPECT_GE(seconds, 2.5);
  EXPECT_LE(seconds, 20.0);
  ExpectInitsAt(10000.0 / 3.0);
  // 3 s of frames of 3 channels of 2 bytes at 3333.33 Hz.
  EXPECT_EQ(fs::file_size(Data()), 60000u);
  ExpectTonesAt(10000.0 / 3.0);
}

TEST_F(MultiplexedRate, UnattendedATimeLimitTakesItsTimeAndTheFileItsRate) {
  const std::string settings = AutoSettings("DriverName=QSB-0816H\r\nBaseNumber=0\r\nFileName=" + Data() +
                                            "\r\nChannelCount=3\r\nFrequency=10000\r\nWorkMode=1\r\nTimeNeed=3\r\n");
  const Clock::time_point started = Clock::now();
  Start("", {"/c", settings});
  const std::optional<Clock::time_point> created = SeenAt(Data());
  ASSERT_EQ(Wait(), 0) << Stderr() << AutoLog();
  const double seconds = std::chrono::duration<double>(Clock::now() - (created ? *created : started)).count();
  EXPECT_GE(seconds, 2.5);
  ExpectInitsAt(10000.0 / 3.0);
  EXPECT_EQ(fs::file_size(Data()), 60000u);
  ExpectTonesAt(10000.0 / 3.0);
}

// ---------------------------------------------------------------- the end of a recording

// Unattended recordings of channels 0 to 2 of the QSB-1614U (6-byte frames)
// at 10 kHz in total: the board takes 2 kHz, the rate of its list nearest to
// 3333.33 Hz, for each.
class RecordingEndOnDisk : public RecorderUse {
 protected:
  std::string Recording(const std::string& stop) const {
    return AutoSettings("DriverName=QSB-1614U\r\nBaseNumber=0\r\nFileName=" + Data() +
                        "\r\nChannelCount=3\r\nFrequency=10000\r\n" + stop);
  }
  void ExpectDescription() const {
    const auto description = Ini(ReadFile(Data() + ".txt"));
    EXPECT_EQ(Value(description, "Info.BinaryFileOriginalPath"), Data());
    EXPECT_EQ(Value(description, "Signal.ChannelNumberInFile"), "3");
  }
};

TEST_F(RecordingEndOnDisk, AFileAtTheLargestSizeTheProcessMayWriteEndsWithWholeFramesAndSaysWhy) {
  Control("timescale = 0.01\n");
  // Not a multiple of the 6-byte frame.
  fileSizeLimit_ = 100001;
  Start("", {"/c", Recording("WorkMode=0\r\n")}, {{"LANG", "C"}});
  ASSERT_EQ(Wait(), 2) << Stderr() << AutoLog();
  const std::uintmax_t size = fs::file_size(Data());
  EXPECT_EQ(size % 6, 0u) << size;
  EXPECT_GT(size, 100001u - 6u);
  ExpectDescription();
  EXPECT_NE(AutoLog().find("Attention: File write error: file too large\r\n"), std::string::npos) << AutoLog();
}

TEST_F(RecordingEndOnDisk, AFailedFinalWriteOrDescriptionEndsAnUnattendedRunWithStatusTwoAndItsReason) {
  struct Case {
    const char* name;
    rlim_t fileSizeLimit;
    bool descriptionBlocked;
    std::map<std::string, std::string> language;
    std::string logged;
  } cases[] = {
      // One second is 12000 bytes, all still in the writer's buffer at the
      // end; three quarters of it fit (and a byte of the next frame).
      {"the final write", 9001, false, {{"LANG", "C"}}, "Attention: File write error: file too large"},
      {"the description", 0, true, {{"LANG", "C"}},
       "Attention: File write error: description: Couldn't write data to the file"},
      {"the description in Russian", 0, true, {},
       "Attention: Ошибка записи файла: описание: Не удалось записать данные в файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Data() + ".txt");
    fs::remove(Data());
    fs::remove_all(dir_ + "/state");
    // Nothing can be saved under the description's name.
    if (c.descriptionBlocked) fs::create_directories(Data() + ".txt/held");
    Control("timescale = 0.1\n");
    fileSizeLimit_ = c.fileSizeLimit;
    Start("", {"/c", Recording("WorkMode=1\r\nTimeNeed=1\r\nTimeMode=0\r\n")}, c.language);
    ASSERT_EQ(Wait(), 2) << Stderr() << AutoLog();
    EXPECT_NE(AutoLog().find(c.logged + "\r\n"), std::string::npos) << AutoLog();
    if (c.fileSizeLimit != 0) {
      EXPECT_EQ(fs::file_size(Data()), 9000u);
      ExpectDescription();
    } else {
      EXPECT_EQ(fs::file_size(Data()), 12000u) << AutoLog();
    }
  }
  fs::remove_all(Data() + ".txt");
}

// SIGTERM ends an unattended recording with no stop: the program's end
// closes the file, and the last write of what the writer still holds fails
// at the process's size limit. That close is logged like any other failed
// write and ends the run with status 2.
TEST_F(RecordingEndOnDisk, AFailedCloseAtTheProgramsEndIsLoggedAndEndsWithStatusTwo) {
  // 120000 bytes a second: the writer's buffer holds the first 26 s.
  Control("timescale = 0.1\n");
  Start("", {"/c", Recording("WorkMode=0\r\n")}, {{"LANG", "C"}});
  const auto fetched = [this] {
    std::uint64_t frames = 0;
    for (const simboard::CallRecord& call : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (call.call == "GetData") frames += call.Number("frames").value_or(0);
    return frames * 6;
  };
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (fetched() < 200000 && Clock::now() < end && run_->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(fetched(), 200000u) << AutoLog();
  ASSERT_EQ(fs::file_size(Data()), 0u) << "written before the end";
  // From now on no file of the program grows beyond 100001 bytes (not a
  // multiple of the 6-byte frame).
  const rlimit limit{100001, 100001};
  ASSERT_EQ(::prlimit(run_->Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  ::kill(run_->Pid(), SIGTERM);
  ASSERT_EQ(Wait(), 2) << Stderr() << AutoLog();
  const std::string log = AutoLog();
  const auto attention = log.find("Attention: File write error: file too large\r\n");
  EXPECT_NE(attention, std::string::npos) << log;
  EXPECT_LT(attention, log.find("Program exit at")) << log;
  EXPECT_EQ(fs::file_size(Data()), 99996u);
  ExpectDescription();
}

TEST_F(RecordingEndOnDisk, AFullDiskLeavesWholeFramesAndTheDescriptionSavedWithTheFile) {
  // The program runs with a file system of 1 MiB of its own (a mount
  // namespace); what it holds is copied out when the program has ended.
  const std::string disk = dir_ + "/disk";
  const std::string out = dir_ + "/out";
  fs::create_directories(disk);
  fs::create_directories(out);
  if (std::system(("unshare -m sh -c \"mount -t tmpfs -o size=1m tmpfs '" + disk + "'\" 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no file system of the test's own can be mounted here";
  }
  std::ofstream(dir_ + "/run.sh") << "mount -t tmpfs -o size=1m tmpfs \"$DISK\" || exit 99\n"
                                  << "\"$@\"\nstatus=$?\ncp -a \"$DISK\"/. \"$OUT\"/\nexit $status\n";
  const std::string settings = AutoSettings("DriverName=QSB-1614U\r\nBaseNumber=0\r\nFileName=" + disk +
                                            "/rec.dat\r\nChannelCount=3\r\nFrequency=10000\r\n");
  Control("timescale = 0.01\n");
  StartProgram({"/usr/bin/unshare", "-m", "/bin/sh", dir_ + "/run.sh", QOR_MODULE_STROMMEL2, "/c", settings}, "", {},
               {{"LANG", "C"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_ + "/state"}, {"DISK", disk}, {"OUT", out}},
               {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  ASSERT_EQ(Wait(), 2) << Stderr() << AutoLog();
  const std::string log = AutoLog();
  EXPECT_NE(log.find("Attention: File write error: not enough space on the disk"), std::string::npos) << log;
  const std::string data = out + "/rec.dat";
  ASSERT_TRUE(fs::exists(data)) << log;
  EXPECT_GT(fs::file_size(data), 500000u);
  EXPECT_EQ(fs::file_size(data) % 6, 0u) << fs::file_size(data);
  const auto description = Ini(ReadFile(data + ".txt"));
  EXPECT_EQ(Value(description, "Info.BinaryFileOriginalPath"), disk + "/rec.dat");
  EXPECT_EQ(Value(description, "Signal.ChannelNumberInFile"), "3");
}

TEST_F(RecorderUse, UnattendedRunsThatFailEndWithTheirStatus) {
  struct Case {
    const char* name;
    std::string control;
    std::string lines;
    int status;
    std::string logged;
  } cases[] = {
      {"the board refuses to start", "fail = start\n", "WorkMode=0\r\n", 2,
       "Set error code = -1: Ошибка . Program aborted."},
      // 2^56 + 1 Mbytes do not fit in 64 bits.
      {"a size beyond 64 bits", "", "WorkMode=2\r\nSizeNeedHi=16777216\r\nSizeNeedLow=1\r\nSizeMode=2\r\n", 1,
       "Attention: Недопустимый формат."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Data());
    fs::remove_all(dir_ + "/state");
    Control(c.control);
    Start("", {"/c", AutoSettings("DriverName=QSB-1614U\r\nBaseNumber=0\r\nFileName=" + Data() +
                                  "\r\nChannelCount=2\r\nFrequency=10000\r\n" + c.lines)});
    ASSERT_EQ(Wait(), c.status) << Stderr() << AutoLog();
    EXPECT_NE(AutoLog().find(c.logged + "\r\n"), std::string::npos) << AutoLog();
    EXPECT_FALSE(fs::exists(Data()) && fs::file_size(Data()) > 0);
  }
}

// ---------------------------------------------------------------- the window

// What "Записано" shows, "585.9 Kb", as bytes (nothing when it shows no
// amount), from the state listing of the program's run.
std::optional<double> RecordedShown(const std::string& listing) {
  const std::string key = "state\tMainForm.SizeLabelVar\t";
  const auto at = listing.rfind(key);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream line(listing.substr(at + key.size(), listing.find('\n', at) - at - key.size()));
  std::string shown, enabled, number, unit;
  int left = 0, top = 0, width = 0, height = 0;
  line >> shown >> enabled >> left >> top >> width >> height >> number >> unit;
  if (!number.empty() && number.front() == '"') number.erase(0, 1);
  if (!unit.empty() && unit.back() == '"') unit.pop_back();
  for (char& c : number)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0') return std::nullopt;
  const std::map<std::string, double> units{{"b", 1.0}, {"Kb", 1024.0}, {"Mb", 1048576.0}, {"Gb", 1073741824.0}};
  const auto u = units.find(unit);
  if (u == units.end()) return std::nullopt;
  return value * u->second;
}

// A recording in the window that a fault ends: "Записано" shows what the file
// holds (to the label's four digits), not nothing.
TEST_F(RecorderUse, ARecordingEndedByAFaultShowsWhatItsFileHolds) {
  struct Case {
    const char* name;
    std::string control;
    rlim_t fileSizeLimit;
    const char* state;
  } cases[] = {
      // The writer's buffer (3 MB) does not fit: the write stops at the limit.
      {"the disk is full", "timescale = 0.01\n", 600000, "Ошибка"},
      {"the board is unplugged", "timescale = 0.1\npresent = 0@4\n", 0, "Отключено"},
      {"no data comes", "timescale = 0.1\nfail = wait@4\n", 0, "Ошибка"},
      {"GetData fails", "timescale = 0.1\nfail = getdata@4\n", 0, "Ошибка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Data());
    fs::remove(ConfigFile("Strommel2.cfg"));
    Control(c.control);
    fileSizeLimit_ = c.fileSizeLimit;
    Start("select MainForm.DriverBox QSB-1614U\n"
          "click MainForm.ShannelSettingEnabDis\n"
          "click MainForm.ChannelButton0\n"
          "click MainForm.ChannelButton1\n"
          "click MainForm.ChannelButton2\n"
          "click MainForm.MeasuringSettingEnabDis\n"
          "text MainForm.FreqBox 10000\n"
          "click MainForm.FileSettingsEnabDis\n"
          "text MainForm.FileNameEdit " + Data() + "\n"
          "click MainForm.StartButton\n"
          "waitfor MainForm.LabelStart " + c.state + " 60000\n"
          // The one-second timer has run since.
          "wait 1500\n"
          "state\n"
          "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    fileSizeLimit_ = 0;
    ASSERT_TRUE(fs::exists(Data()));
    const auto size = static_cast<double>(fs::file_size(Data()));
    EXPECT_GT(size, 0.0);
    const std::optional<double> shown = RecordedShown(Stderr());
    ASSERT_TRUE(shown) << Stderr().substr(0, 2000);
    EXPECT_NEAR(*shown, size, size * 0.0005) << size;
  }
}


TEST_F(RecorderUse, TheLanguageSwitchShowsTheBoardStateAndItsLabelsInTheNewLanguage) {
  Start("select MainForm.DriverBox QSB-1614U\n"
        "png " + dir_ + "/russian.png\n"
        "waitfor MainForm.LabelStart Отключено 20000\n"
        "click MainForm.English1\n"
        "expect MainForm.LabelStart Unplug\n"
        "expect MainForm.ErrorLabel Unplug\n"
        "expect MainForm.lblSerialNumber \"Serial number: \"\n"
        "expect MainForm.lblLibFile \"Library: \"\n"
        "expect MainForm.HddSpeedLabelVar Unknown\n"
        "png " + dir_ + "/english.png\n"
        "close\n");
  ASSERT_TRUE(SeenAt(dir_ + "/russian.png")) << Stderr();
  Control("present = 0\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
}

TEST_F(RecorderUse, TheDigitalLineSettingsListTheBoardsLines) {
  Start("select MainForm.DriverBox QSB-1612D\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ChannelButton0\n"
        "click MainForm.FileSettingsEnabDis\n"
        "click MainForm.IsUseDigitalPortCheck\n"
        "click MainForm.ShowWindowEnabDis\n"
        "click ShowForm.AnalogAndDigitalData\n"
        "click ShowForm.DigitalSignalSettings\n"
        "expect DigitalSignalSettings.DigitalLineList.Items 0|1|2|3\n"
        "select DigitalSignalSettings.DigitalLineList 2\n"
        "png DigitalSignalSettings " + dir_ + "/lines.png\n"
        "close DigitalSignalSettings\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

TEST_F(RecorderUse, ABoardChangeKeepsOnlyTheGainsTheNewBoardHas) {
  Start("select MainForm.DriverBox QSB-1614U\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "click MainForm.ExtendedChannelButton\n"
        "click MainForm.SelectAll1\n"
        "select MainForm.SetChannelGainButton 32\n"
        "expect MainForm.GainItem5 32\n"
        "click MainForm.BoardSettingEnabDis\n"
        "select MainForm.DriverBox QSB-1612D\n"
        "click MainForm.ShannelSettingEnabDis\n"
        "expect MainForm.GainItem3 8\n"
        "click MainForm.SelectAll1\n"
        "expect MainForm.SetChannelGainButton.Items 1|2|4|8\n"
        "expect MainForm.SetChannelGainButton 1\n"
        "png " + dir_ + "/gains.png\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  const auto settings = Ini(Settings());
  for (const char* key : {"Channels.Gain0", "Channels.Gain15"}) EXPECT_EQ(Value(settings, key), "1") << Settings();
}

TEST_F(RecorderUse, TheColourBoxIsNotOffered) {
  Start("click MainForm.ProgramSettingEnabDis\n"
        "expect MainForm.SetInterfaceColor.Enabled false\n"
        "expect MainForm.SetAxisParamsBox.Visible true\n"
        "png " + dir_ + "/program.png\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  std::string settings = Settings();
  const auto at = settings.find("ShowSettingMember=1");
  ASSERT_NE(at, std::string::npos) << settings;
  settings.replace(at, 19, "ShowSettingMember=0");
  std::ofstream(ConfigFile("Strommel2.cfg"), std::ios::binary) << settings;
  Start("click MainForm.ProgramSettingEnabDis\n"
        "expect MainForm.SetInterfaceColorBox.Visible false\n"
        "expect MainForm.SetAxisParamsBox.Visible true\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
}

}  // namespace
