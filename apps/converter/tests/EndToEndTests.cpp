// The real ConverterNX program, started headless with the settings library
// registered in a scratch store and driven by run scripts, as a person would
// use it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/converter/logic/ConversionEngine.h"
#include "tests/support/DamagedSettings.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"
#include "tests/support/RecordingDescription.h"
#include "tests/support/UnusualFiles.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

class ConverterProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("converternx-e2e");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER, {QOR_MODULE_QORSETTINGS});
  }
  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ + "/config");
  }

  // A recording of signed 16-bit words in two channels, with its description.
  std::string Recording(int frames) {
    const std::string path = dir_ + "/rec.dat";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < frames * 2; ++i) {
      const std::int16_t word = static_cast<std::int16_t>((static_cast<std::int64_t>(i) * 1237) % 65536 - 32768);
      out.write(reinterpret_cast<const char*>(&word), 2);
    }
    out.close();
    EXPECT_EQ(qortest::WriteTwoChannelDescription(path), 0u);
    return path;
  }

  void Start(const std::string& script, const std::string& store = {}) {
    StartProgram({QOR_MODULE_CONVERTERNX}, script, store);
  }
  int Wait(std::chrono::seconds limit = std::chrono::seconds(90)) { return ProgramSuite::Wait(limit); }
  std::string Config() const { return ReadFile(ConfigFile("converter.cfg")); }
};

TEST_F(ConverterProgram, ConvertsAChosenRecordingAsTheEngineDoes) {
  const std::string input = Recording(3000);
  Start("answer OK " + input + "\n"
        "click Form1.SpeedButton1\n"
        "expect Form1.editOutputFile " + input + "_converted.txt\n"
        "expect Form1.editChCnt 2\n"
        "click Form1.btnConvert\n"
        "waitfor Form1.sbMain \"Конвертация завершена |  |  |  | \" 60000\n"
        "expect Form1.btnConvert Конвертировать\n"
        "png " + dir_ + "/done.png\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();

  converter::ConversionSettings expected;
  expected.inputFileName = input;
  expected.outputFileName = dir_ + "/expected.txt";
  expected.channelCount = 2;
  expected.channelRange[0] = 10.0;
  expected.channelRange[1] = 5.0;
  expected.samplePeriod = 1.0 / 1000;
  expected.firstColumnTitle = "Отсчеты";
  converter::StopEvent stop;
  ASSERT_EQ(converter::Convert(expected, stop).status, converter::ConversionStatus::Finished);
  const std::string written = ReadFile(input + "_converted.txt");
  EXPECT_EQ(written, ReadFile(expected.outputFileName));
  EXPECT_EQ(written.rfind("Отсчеты;Канал 0, В;Канал 1, В;\r\n0;", 0), 0u) << written.substr(0, 80);

  // The one dialog is the open dialog the script answered; no box was shown.
  EXPECT_EQ(DialogLog().rfind("OpenDialog\t", 0), 0u) << DialogLog();
  EXPECT_EQ(DialogLog().find('\n'), DialogLog().size() - 1) << DialogLog();
  EXPECT_EQ(Stderr().find("ConverterNX: MessageBox"), std::string::npos) << Stderr();
  EXPECT_EQ(Config(),
            "[General]\r\nSplitFiles=false\r\nLinesInFile=10000\r\nDataBits=16\r\nIsSigned=true\r\nLSB=0\r\n"
            "BitNumber=16\r\nChannels=2\r\nFrequency=1000\r\nTableHeader=true\r\nFirstColumn=true\r\n"
            "TimeIndex=0\r\nPrecision=3\r\nDecimalSeparator=0\r\nColumnDiv=;\r\n");
  QImage picture(QString::fromStdString(dir_ + "/done.png"));
  EXPECT_EQ(picture.width(), 760);
}

TEST_F(ConverterProgram, SigtermDuringAConversionStopsItAtAWholeRow) {
  const std::string input = Recording(4 << 20);
  Start("answer OK " + input + "\n"
        "click Form1.SpeedButton1\n"
        "click Form1.btnConvert\n"
        "png " + dir_ + "/started.png\n"
        "wait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/started.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << Stderr();
  const std::string written = ReadFile(input + "_converted.txt");
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_NE(Config().find("Channels=2\r\n"), std::string::npos) << Config();
  EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
}

// An output on a pipe that nobody reads: the worker hangs in its opening and
// never sees its stop. Exit, the close button and SIGTERM each end the program
// after the bounded stop wait, with the configuration saved.
TEST_F(ConverterProgram, AConversionThatCannotEndDoesNotKeepTheProgramFromClosing) {
  const struct {
    const char* name;
    const char* closing;  // the script's last step; empty: SIGTERM
  } ways[] = {{"exit", "click Form1.btnExit\n"}, {"close", "close\n"}, {"sigterm", ""}};
  const std::string input = Recording(3000);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string fifo = dir_ + "/" + way.name + ".pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::remove(ConfigFile("converter.cfg"));
    const std::string converting = "\"Конвертация | Строки: [0/3 000] |  | Примерное время: 00:00 | 0%\"";
    Start("answer OK " + input + "\n"
          "click Form1.SpeedButton1\n"
          "text Form1.editOutputFile " + fifo + "\n"
          "select Form1.cbPrecision \"5 -  [3.14159]\"\n"
          "click Form1.btnConvert\n"
          "waitfor Form1.sbMain " + converting + " 60000\n"
          "png " + dir_ + "/" + way.name + ".png\n" +
          (*way.closing ? std::string(way.closing) : "wait 600000\n"));
    auto asked = std::chrono::steady_clock::now();
    if (!*way.closing) {
      ASSERT_TRUE(WaitForFile(dir_ + "/" + way.name + ".png", std::chrono::seconds(60))) << Stderr();
      asked = std::chrono::steady_clock::now();
      kill(run_->Pid(), SIGTERM);
    }
    ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << Stderr();
    std::fprintf(stderr, "%s: ended %.1f s after the start or the signal\n", way.name,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    EXPECT_NE(Stderr().find("ConverterNX: the conversion has not ended 3000 ms after it was told to stop"),
              std::string::npos)
        << Stderr();
    EXPECT_NE(Config().find("Precision=5\r\n"), std::string::npos) << Config();
    EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
  }
}

// A frequency in the configuration that the field would refuse when typed is
// refused when read: the field shows 1000 and the next save keeps 1000.
TEST_F(ConverterProgram, AFrequencyTheFieldRefusesIsRefusedFromTheFileToo) {
  const struct {
    const char* kept;
    const char* shown;
  } cases[] = {{"0", "1000"}, {"-5", "1000"}, {"1e-17", "1000"}, {"-0", "1000"}, {"2500", "2500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    fs::create_directories(fs::path(ConfigFile("converter.cfg")).parent_path());
    std::ofstream(ConfigFile("converter.cfg"), std::ios::binary)
        << "[General]\r\nChannels=3\r\nFrequency=" << c.kept << "\r\n";
    Start(std::string("expect Form1.editFreq ") + c.shown + "\nexpect Form1.editChCnt 3\nclose\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_NE(Config().find(std::string("Frequency=") + c.shown + "\r\n"),
              std::string::npos)
        << Config();
  }
}

// A divider of blanks is kept in quotes, so that the settings file, which
// drops blanks at the ends of a value, gives it back at every start.
TEST_F(ConverterProgram, AColumnDividerOfBlanksSurvivesRestarts) {
  const std::string input = Recording(20);
  Start("text Form1.editDiv \" \"\nclose\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Config().find("\r\nColumnDiv=\" \"\r\n"), std::string::npos) << Config();
  // The next start shows it and the table's columns stand apart.
  Start("expect Form1.editDiv \" \"\n"
        "answer OK " + input + "\n"
        "click Form1.SpeedButton1\n"
        "click Form1.btnConvert\n"
        "waitfor Form1.sbMain \"Конвертация завершена |  |  |  | \" 60000\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  const std::string written = ReadFile(input + "_converted.txt");
  EXPECT_EQ(written.rfind("Отсчеты Канал 0, В Канал 1, В \r\n0 ", 0), 0u) << written.substr(0, 80);
  EXPECT_NE(Config().find("\r\nColumnDiv=\" \"\r\n"), std::string::npos) << Config();
  // And the one after; then a tab, with a blank before it.
  Start("expect Form1.editDiv \" \"\ntext Form1.editDiv \" \t\"\nclose\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  Start("expect Form1.editDiv \" \t\"\nclose\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Config().find("\r\nColumnDiv=\" \t\"\r\n"), std::string::npos) << Config();
  // Files written before read as they did: a plain divider, and one in quotes.
  for (const char* kept : {";", "\"x\"", ", "}) {
    SCOPED_TRACE(kept);
    std::ofstream(ConfigFile("converter.cfg"), std::ios::binary) << "[General]\r\nColumnDiv=" << kept << "\r\n";
    const std::string read = std::string(kept) == ", " ? "," : kept;
    Start("expect Form1.editDiv \"" + (read == "\"x\"" ? std::string("\\\"x\\\"") : read) + "\"\nclose\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    // Written back in the form that reads back: a divider in quotes is quoted once more.
    const std::string stored = read == "\"x\"" ? "\"\"x\"\"" : read;
    EXPECT_NE(Config().find("\r\nColumnDiv=" + stored + "\r\n"), std::string::npos) << Config();
  }
  EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
}

TEST_F(ConverterProgram, ARefusedSettingsFileIsKeptAsideAndTheUserIsTold) {
  fs::create_directories(fs::path(ConfigFile("converter.cfg")).parent_path());
  std::vector<std::pair<std::string, std::string>> asides;
  for (const qortest::DamagedSettings& kind : qortest::DamagedSettingsKinds("General", "Channels", "7")) {
    SCOPED_TRACE(kind.what);
    std::ofstream(ConfigFile("converter.cfg"), std::ios::binary) << kind.text;
    fs::remove(dir_ + "/dialogs.log");
    Start("expect Form1.editChCnt 1\npng " + dir_ + "/refused.png\nclose\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    const std::string aside =
        ConfigFile("converter.cfg.bad") + (asides.empty() ? std::string() : "." + std::to_string(asides.size() + 1));
    asides.emplace_back(aside, kind.text);
    EXPECT_EQ(DialogLog(), qortest::RefusedSettingsBox("Ошибка", ConfigFile("converter.cfg"), aside, kind, false));
    for (const auto& [path, bytes] : asides) EXPECT_EQ(ReadFile(path), bytes) << path;
    EXPECT_EQ(Config().rfind("[General]\r\nSplitFiles=false\r\n", 0), 0u) << Config();
    EXPECT_NE(Config().find("\r\nChannels=1\r\n"), std::string::npos) << Config();
  }
  fs::remove(dir_ + "/dialogs.log");
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

// A configuration that cannot be written is said on stderr, with the file and
// the reason, and the program still ends as asked.
TEST_F(ConverterProgram, AConfigurationThatCannotBeWrittenIsSaidOnStderr) {
  // The file's name is taken by a folder.
  fs::create_directories(ConfigFile("converter.cfg"));
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Stderr().find("ConverterNX: the settings were not saved to " + ConfigFile("converter.cfg") +
                          ": Is a directory\n"),
            std::string::npos)
      << Stderr();
  // The configuration folder cannot be made: a file stands in its way.
  const std::string blocked = dir_ + "/not-a-folder";
  std::ofstream(blocked) << "x";
  StartProgram({QOR_MODULE_CONVERTERNX}, "close\n", {}, {{"XDG_CONFIG_HOME", blocked}});
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Stderr().find("ConverterNX: the settings were not saved to " + blocked +
                          "/JSC Kelmar-Osten/converter.cfg: the folder " + blocked +
                          "/JSC Kelmar-Osten cannot be created: Not a directory\n"),
            std::string::npos)
      << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

// A named pipe or an endless device in the settings file's place never keeps the program
// waiting: it is refused at once, said, and left as it is; a device that ends at once reads as
// an empty file and is written where it stands.
TEST_F(ConverterProgram, ASettingsFileThatIsNoPlainFileIsNeverWaitedForNorWrittenOver) {
  const std::string file = ConfigFile("converter.cfg");
  const auto run = [&] {
    fs::remove(dir_ + "/dialogs.log");
    Start("expect Form1.editChCnt 1\nclose\n");
    return Wait();
  };
  qortest::ExpectNoPlainSettingsFileLeftAsItIs(file, "Ошибка", false, dir_, true, run, [&] { return DialogLog(); },
                                             [&] { return Stderr(); });
}

// A file that reads as empty although it holds something (old CR line ends, a damaged section
// name) is set aside and said; one that gives some of the program's keys is read as before.
TEST_F(ConverterProgram, ASettingsFileThatHoldsNoneOfTheProgramsKeysIsSetAside) {
  const std::string file = ConfigFile("converter.cfg");
  fs::create_directories(fs::path(file).parent_path());
  const std::string kept = "[General]\r\nChannels=7\r\nFrequency=500\r\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {{"CR line ends", qortest::WithCrLineEnds(kept)},
                        {"damaged section name", "[Gen\xC3\xA9ral]\r\nChannels=7\r\nFrequency=500\r\n"}};
  std::string aside = file + ".bad";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary) << c.text;
    fs::remove(dir_ + "/dialogs.log");
    Start("expect Form1.editChCnt 1\nclose\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog(),
              qortest::SetAsideBox("Ошибка", file, qortest::NoneOfTheProgramsSettings(false), aside, false));
    EXPECT_EQ(ReadFile(aside), c.text);
    EXPECT_EQ(Config().rfind("[General]\r\nSplitFiles=false\r\n", 0), 0u) << Config();
    aside = file + ".bad.2";
  }
  // Some of its keys, or comments alone: read as before, without a word.
  for (const std::string& text : {kept + "[Gen\xC3\xA9ral]\r\nOther=1\r\n", std::string("; nothing yet\r\n\r\n")}) {
    std::ofstream(file, std::ios::binary) << text;
    fs::remove(dir_ + "/dialogs.log");
    Start(std::string("expect Form1.editChCnt ") + (text[0] == '[' ? "7" : "1") + "\nclose\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog(), "");
  }
  EXPECT_FALSE(fs::exists(file + ".bad.3"));
}

// A refused file whose folder does not let it be moved aside is never written over: the box
// says so, and the close leaves the file as it was.
TEST_F(ConverterProgram, ARefusedFileThatCannotBeSetAsideIsLeftAsItIs) {
  const std::string file = ConfigFile("converter.cfg");
  const std::string folder = fs::path(file).parent_path().string();
  fs::create_directories(folder);
  const qortest::DamagedSettings kind = qortest::DamagedSettingsKinds("General", "Channels", "7").front();
  std::ofstream(file, std::ios::binary) << kind.text;
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  StartProgram(qortest::AsOrdinaryUser({QOR_MODULE_CONVERTERNX}), "expect Form1.editChCnt 1\nclose\n");
  const int status = Wait();
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(status, 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::LeftAsItIsBox("Ошибка", file, kind.reasonRussian, "Permission denied", false));
  EXPECT_EQ(ReadFile(file), kind.text);
  EXPECT_FALSE(fs::exists(file + ".bad"));
  EXPECT_EQ(Stderr().find("the settings were not saved"), std::string::npos) << Stderr();
}

// Settings that cannot be saved at the close are shown to the person who closed the window;
// a close asked by a signal, and an unattended run, keep the line on stderr alone.
// (QOR_UNATTENDED empty: not unattended, and the boxes still answered on the headless screen)
TEST_F(ConverterProgram, SettingsNotSavedAtTheCloseAreShownToWhoClosedTheWindow) {
  const std::string blocked = dir_ + "/not-a-folder";
  std::ofstream(blocked) << "x";
  const std::string file = blocked + "/JSC Kelmar-Osten/converter.cfg";
  const std::string reason = "the folder " + blocked + "/JSC Kelmar-Osten cannot be created: Not a directory";
  const std::string line = "ConverterNX: the settings were not saved to " + file + ": " + reason + "\n";
  StartProgram({QOR_MODULE_CONVERTERNX}, "close\n", {}, {{"XDG_CONFIG_HOME", blocked}, {"QOR_UNATTENDED", ""}});
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::NotSavedBox("Ошибка", file, reason, false));
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();

  fs::remove(dir_ + "/dialogs.log");
  StartProgram({QOR_MODULE_CONVERTERNX}, "png " + dir_ + "/shown.png\nwait 600000\n", {},
               {{"XDG_CONFIG_HOME", blocked}, {"QOR_UNATTENDED", ""}});
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();
}

TEST_F(ConverterProgram, WithoutTheSettingsLibraryTheProgramSaysSoAndEnds) {
  const std::string store = dir_ + "/empty-store";
  MakeStore(store);
  Start("close\n", store);
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "MessageBox\tConverterNX\tНе удалось загрузить библиотеку QorSettings.dll\tOK\n");
  EXPECT_FALSE(fs::exists(ConfigFile("converter.cfg")));
}

TEST_F(ConverterProgram, EnterClosesTheAboutBoxFromItsFocusedButton) {
  // The box opens with the focus on "Закрыть", and Enter presses it. While it is open the main
  // window cannot be reached.
  Start("choose Form1.N2 \"О программе...\"\n"
        "waitfor About.About.Visible true\n"
        "png About " + dir_ + "/about.png\n"
        "click Form1.N5\n");
  EXPECT_EQ(Wait(), 3) << Stderr();
  EXPECT_NE(Stderr().find("click Form1.N5: Form1 is behind the modal window About"), std::string::npos) << Stderr();
  Start("choose Form1.N2 \"О программе...\"\n"
        "waitfor About.About.Visible true\n"
        "chord About Enter\n"
        "wait 300\n"
        // Closed: the main window's menu is reached again.
        "choose Form1.N2 \"О программе...\"\n"
        "waitfor About.About.Visible true\n"
        "close About\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
}

// "Остановить" while the worker hangs on an output nobody reads: the stop
// wait keeps the window alive (its picture, saved every second by the
// window system's timer, keeps coming) and ends within its 3000 ms; the
// close button works while it runs.
TEST_F(ConverterProgram, AStopOfAWorkerThatCannotEndKeepsTheWindowAliveAndEndsInTime) {
  using Clock = std::chrono::steady_clock;
  const std::string input = Recording(3000);
  const std::string converting = "\"Конвертация | Строки: [0/3 000] |  | Примерное время: 00:00 | 0%\"";
  for (const bool closeDuringTheWait : {false, true}) {
    SCOPED_TRACE(closeDuringTheWait ? "closed during the stop wait" : "stopped");
    const std::string way = closeDuringTheWait ? "close" : "stop";
    const std::string fifo = dir_ + "/" + way + ".pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string live = dir_ + "/" + way + "-live.png";
    const std::string before = dir_ + "/" + way + "-before.png";
    const std::string after = dir_ + "/" + way + "-after.png";
    StartProgram({QOR_MODULE_CONVERTERNX},
                 "answer OK " + input + "\n"
                 "click Form1.SpeedButton1\n"
                 "text Form1.editOutputFile " + fifo + "\n"
                 "click Form1.btnConvert\n"
                 "waitfor Form1.sbMain " + converting + " 60000\n"
                 "png " + before + "\n"
                 "click Form1.btnConvert\n"
                 "png " + after + "\n"
                 "expect Form1.btnConvert Конвертировать\n"
                 "close\n",
                 {}, {{"QOR_WINDOW_PICTURE", live}, {"QOR_WINDOW_PICTURE_SECONDS", "1"}});
    ASSERT_TRUE(WaitForFile(before, std::chrono::seconds(60))) << Stderr();
    const Clock::time_point stopped = Clock::now();
    // The moments the window's picture was saved again, until the stop wait ended.
    std::vector<Clock::time_point> saved{stopped};
    fs::file_time_type last = fs::last_write_time(live);
    bool signalled = false;
    while (Clock::now() - stopped < std::chrono::seconds(10) && !fs::exists(after) && run_->Running()) {
      std::error_code ec;
      const fs::file_time_type now = fs::last_write_time(live, ec);
      if (!ec && now != last) {
        last = now;
        saved.push_back(Clock::now());
      }
      if (closeDuringTheWait && !signalled && Clock::now() - stopped > std::chrono::milliseconds(1500)) {
        // As the close button does: the window is asked to close (and has no
        // picture from then on).
        kill(run_->Pid(), SIGTERM);
        signalled = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Clock::time_point ended = Clock::now();
    saved.push_back(ended);
    double longest = 0;
    for (std::size_t i = 1; i < saved.size(); ++i)
      longest = std::max(longest, std::chrono::duration<double>(saved[i] - saved[i - 1]).count());
    const double took = std::chrono::duration<double>(ended - stopped).count();
    std::fprintf(stderr, "%s: the stop wait took %.2f s; the longest time without a picture %.2f s\n", way.c_str(),
                 took, longest);
    EXPECT_LT(longest, 2.5);
    if (!closeDuringTheWait) {
      EXPECT_TRUE(fs::exists(after));
      EXPECT_LT(took, 3.6);
    }
    ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << Stderr();
    EXPECT_NE(Stderr().find("ConverterNX: the conversion has not ended 3000 ms after it was told to stop"),
              std::string::npos)
        << Stderr();
    EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
  }
}

// A description that the settings library refuses is said as a missing one
// is, and the fields take the defaults (one channel); an empty description
// is read without a word.
TEST_F(ConverterProgram, ADescriptionThatCannotBeReadIsSaidAndItsDefaultsTaken) {
  const std::string input = Recording(3000);
  // The warnings the choice of the file shows.
  const auto warnings = [this, &input] {
    fs::remove(dir_ + "/dialogs.log");
    Start("answer OK " + input + "\n"
          "click Form1.SpeedButton1\n"
          "expect Form1.editChCnt 1\n"
          "expect Form1.editFreq 1000\n"
          "close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    const std::string log = DialogLog();
    const std::string warning =
        "MessageBox\tError\tНе удалось прочитать информационный файл.\\nНеобходимо ввести параметры конвертации "
        "вручную.\t";
    std::size_t n = 0;
    for (std::size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++n;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(n) + 1) << log;
    return n;
  };
  fs::remove(input + ".txt");
  const std::size_t missing = warnings();
  EXPECT_GT(missing, 0u);
  const struct {
    const char* name;
    std::string text;
    std::size_t said;
  } cases[] = {
      {"refused: a line that is no setting", "[Signal]\r\nChannelNumberInFile=2\r\nnot a setting\r\n", missing},
      {"refused: a key twice", "[Signal]\r\nChannelNumberInFile=2\r\nChannelNumberInFile=3\r\n", missing},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(input + ".txt", std::ios::binary) << c.text;
    EXPECT_EQ(warnings(), c.said);
  }
}

}  // namespace
