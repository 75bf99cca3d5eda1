// A walk through each program's windows, as a person trying every corner of
// it would (tests/support/ProgramWalk.h): on the simulated boards of a store
// filled as scripts/install fills a user's, in Russian and in English where
// the program speaks both. QOR_WALK_SEED chooses another order of steps;
// QOR_WALK_KNOWN_FAULTS=1 takes in the controls of the known faults.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ProgramSuite.h"
#include "tests/support/ProgramWalk.h"
#include "tests/support/RecordingDescription.h"
#include "tests/support/RoundTrip.h"

namespace fs = std::filesystem;

namespace {

class ProgramWalks : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("program-walks");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }

  static unsigned Seed() {
    const char* s = std::getenv("QOR_WALK_SEED");
    return s && *s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 1u;
  }

  // Walks the program; the test fails with the walk's message.
  void Walk(qortest::WalkPlan plan) {
    const std::string failure = WalkFailure(std::move(plan));
    if (!failure.empty()) ADD_FAILURE() << failure;
  }

  // The walk's failure, empty when it passed.
  // QOR_WALK_KNOWN_FAULTS=1 walks through the known faults too (to see them, or whether their
  // mending has come in).
  std::string WalkFailure(qortest::WalkPlan plan) {
    if (const char* k = std::getenv("QOR_WALK_KNOWN_FAULTS"); k && std::string(k) == "1") plan.knownFaults.clear();
    const std::string config = dir_ + "/config";
    if (!plan.configFile.empty()) plan.configFile = config + "/JSC Kelmar-Osten/" + plan.configFile;
    fs::create_directories(dir_ + "/home/Documents");
    fs::create_directories(dir_ + "/run");
    fs::permissions(dir_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    const std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", "offscreen"},
                                                             {"QOR_UNATTENDED", "1"},
                                                             {"QOR_REGISTRY_DIR", OwnStore()},
                                                             {"HOME", dir_ + "/home"},
                                                             {"XDG_CONFIG_HOME", config},
                                                             {"XDG_STATE_HOME", dir_ + "/state"},
                                                             {"XDG_RUNTIME_DIR", dir_ + "/run"},
                                                             {"QOR_DESKTOP_OPEN_LOG", dir_ + "/launches.log"}};
    qortest::ProgramWalk walk(std::move(plan), dir_ + "/walk", environment, Seed());
    return walk.Run();
  }
};

// ---------------------------------------------------------------------------------------------
// The files a person picks in the programs' open dialogs.

// Signed 16-bit words, a slow ramp in each channel.
void WriteWords(const std::string& path, int words) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < words; ++i) {
    const auto word = static_cast<std::int16_t>((i * 523) % 65536 - 32768);
    out.write(reinterpret_cast<const char*>(&word), 2);
  }
}

// A small recording in two channels with its description, as the recorder leaves one.
std::string Recording(const std::string& folder) {
  fs::create_directories(folder);
  const std::string path = folder + "/rec.dat";
  fs::remove(path + "_converted.txt");  // a walk before left its output
  WriteWords(path, 2 * 2000);
  qortest::WriteTwoChannelDescription(path);
  return path;
}

// The walker's own program: a menu item and a button that open a window, a button that asks.
qortest::WalkPlan Fixture() {
  qortest::WalkPlan p;
  p.name = "walk_fixture";
  p.binary = QOR_MODULE_WALK_FIXTURE_PROGRAM;
  p.expectedBoxes = {"Продолжить?"};
  p.steps = 40;
  return p;
}

TEST_F(ProgramWalks, AWalkThroughSoundWindowsPasses) { Walk(Fixture()); }

TEST_F(ProgramWalks, ABrokenControlOrAnUnexpectedBoxFailsTheWalkNamingIt) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> expectedBoxes;
    std::vector<std::string> leaveAlone;
    std::string failure;  // a part of the walk's message
  };
  const std::vector<Case> cases = {
      {"a menu item whose window stays hidden", {{"QOR_WALK_FIXTURE_BREAK", "window"}}, {"Продолжить?"},
       {"FixtureForm.OpenButton"}, "click FixtureForm.OpenWindowItem: \"Окно...\" showed no window"},
      {"a box nobody expects", {}, {}, {}, "after \"click FixtureForm.AskButton\" an unexpected box: MessageBox "
       "\"Вопрос\": Продолжить?"},
  };
  for (const Case& c : cases) {
    qortest::WalkPlan plan = Fixture();
    plan.name += "-broken";
    plan.environment = c.environment;
    plan.expectedBoxes = c.expectedBoxes;
    plan.leaveAlone = c.leaveAlone;
    const std::string failure = WalkFailure(plan);
    EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << "\n" << failure;
    EXPECT_NE(failure.find("(seed "), std::string::npos) << "the seed is named";
  }
}

// The round trip of the walker's own program: its one kept setting, a check box of the second
// window, survives a restart; read but not shown, it fails the round trip naming the key and the
// control.
class FixtureRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() { MakeRoot("walk-fixture-roundtrip"); }

  void Run(const std::map<std::string, std::string>& environment) {
    qortest::RoundTrip trip({{"Second/Option", "click FixtureForm.OpenButton\nclick SecondForm.Option",
                              "click FixtureForm.OpenButton\nexpect SecondForm.Option.Checked true", "true"}},
                            {}, {});
    RunRoundTrip(trip, ConfigFile("walk_fixture.cfg"), [this, &environment](const std::string& script, const std::string&) {
      StartProgram({QOR_MODULE_WALK_FIXTURE_PROGRAM}, script, {}, environment);
    }, std::chrono::seconds(60));
  }
};

TEST_F(FixtureRoundTrip, AKeptSettingSurvivesARestart) { Run({}); }

TEST_F(FixtureRoundTrip, ASettingReadButNotShownFailsTheRoundTripNamingItsControl) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    Run({{"QOR_WALK_FIXTURE_BREAK", "setting"}});
  }
  std::string said;
  for (int i = 0; i < failures.size(); ++i) said += failures.GetTestPartResult(i).message() + std::string("\n");
  EXPECT_NE(said.find("after the restart, key Second/Option is not shown"), std::string::npos) << said;
  EXPECT_NE(said.find("SecondForm.Option"), std::string::npos) << said;
}

// ---------------------------------------------------------------------------------------------
// The programs. `leaveAlone` names what a walk must not touch and why; `knownFaults` names the
// controls of faults that are known and not yet mended, so that the walk leaves them out.

qortest::WalkPlan Workstation(bool russian) {
  qortest::WalkPlan p;
  p.name = russian ? "Vandrel-ru" : "Vandrel-en";
  p.binary = QOR_MODULE_VANDREL;
  p.configFile = "vandrel.cfg";
  p.configText = std::string("[Application]\r\nLanguage=") + (russian ? "1" : "0") + "\r\n";
  p.boardKeys = "timescale = 0.01";
  p.boardEvents = {"present = 0", "fail = getdata"};
  p.expectedBoxes = {
      // Multi-record ticked, or an edge button released, without a trigger edge
      "с выключенной синхронизацией не поддерживается", "because synhro off",
      // Save with no block acquired yet
      "корректные данные отсутствуют", "lack of the correct data",
      // The settings saved to a file chosen in the save dialog
      "Конфигурация сохранена успешно", "Configuration has been saved successfully",
      // Run pressed while the board is unplugged
      "Устройство отключено", "Device is disconnected",
  };
  p.leaveAlone = {};
  p.knownFaults = {};
  p.prepareFiles = [](const std::string& folder, bool) { return std::vector<std::string>{Recording(folder)}; };
  return p;
}

qortest::WalkPlan Recorder(bool russian) {
  qortest::WalkPlan p;
  p.name = russian ? "Strommel2-ru" : "Strommel2-en";
  p.binary = QOR_MODULE_STROMMEL2;
  p.configFile = "Strommel2.cfg";
  p.configText = std::string("[Strommel]\r\nLanguage=") + (russian ? "0" : "1") + "\r\n";
  p.boardEvents = {"present = 0", "fail = getdata"};
  p.expectedBoxes = {
      "Strommel2.chm",  // Help: no help file is installed beside a build
  };
  p.leaveAlone = {};
  p.knownFaults = {};
  return p;
}

qortest::WalkPlan Generator(bool russian) {
  qortest::WalkPlan p;
  p.name = russian ? "generator-ru" : "generator-en";
  p.binary = QOR_MODULE_GENERATOR;
  p.configFile = "generator.cfg";
  p.configText = std::string("[Application]\r\nLanguage=") + (russian ? "0" : "1") + "\r\n";
  p.boardEvents = {"present = 0", "power = 0"};
  p.expectedBoxes = {
      "Ошибка старта", "Start error",  // the output started on a board unplugged or without power
      // The flash items ask first, and say that the board's flash is neither written nor erased.
      "записать во флэш", "write on flash", "стереть флэш", "erase flash", "Запись не выполнена", "Write error",
      "Ошибка при стирании", "Erase error",
      "Файл не загружен", "File not downloaded",  // Start with the file signal chosen and no file loaded
      // A loaded file of one word pair: the block of it is shortened to one word, which the
      // board refuses (the loader's rule, FilePlayback.h).
      "Ошибка при отправке данных в устройство", "Error occurred when transferring data to the board",
  };
  p.leaveAlone = {
      "Form1.N7",  // Exit ends the program; the walk ends it with SIGTERM
      // So does closing the main window (another of the program's windows may be listed first)
      "close:Form1",
  };
  // The keypad, parameters, presets and preview toggles, the settings pages and About.
  p.opensWindow = {"Form1.N1", "Form1.N3", "Form1.N4", "Form1.N18", "Form1.N8",
                   "Form1.N9", "Form1.N10", "Form1.N11", "Form1.N12"};
  p.knownFaults = {};
  // The file's settings, shown once a file is loaded, close by their buttons alone.
  p.closeWith = {{"Form7", "Form7.Cancel"}};
  // A file of 16-bit words to play back, and one too short to hold a word.
  p.prepareFiles = [](const std::string& folder, bool) {
    fs::create_directories(folder);
    WriteWords(folder + "/signal.dat", 4096);
    std::ofstream(folder + "/odd.dat", std::ios::binary) << "x";
    return std::vector<std::string>{folder + "/signal.dat", folder + "/odd.dat"};
  };
  return p;
}

qortest::WalkPlan Converter() {
  qortest::WalkPlan p;
  p.name = "ConverterNX";
  p.binary = QOR_MODULE_CONVERTERNX;
  p.configFile = "converter.cfg";
  p.expectedBoxes = {
      "Не удалось открыть входной файл",  // Convert with no input file chosen
      "Не удалось прочитать информационный файл",  // an input file typed that has no description
  };
  p.leaveAlone = {
      "Form1.btnExit", "Form1.N6",  // Exit ends the program; the walk ends it with SIGTERM
  };
  p.knownFaults = {};
  // A recording; in the FIFO walks its default output is a FIFO that nobody reads, as are the
  // names given in the save dialog.
  p.fifoOutputs = true;
  p.prepareFiles = [](const std::string& folder, bool fifo) {
    const std::string input = Recording(folder);
    if (fifo) ::mkfifo((input + "_converted.txt").c_str(), 0600);
    return std::vector<std::string>{input};
  };
  return p;
}

qortest::WalkPlan PortTester() {
  qortest::WalkPlan p;
  p.name = "ViveRuraVizNX";
  p.binary = QOR_MODULE_VIVERURAVIZNX;
  p.boardEvents = {"present = 0", "fail = getdata"};
  p.expectedBoxes = {
      // "Тест" on a port that does not read back what it wrote (no loopback, a failing board)
      "Ошибка сравнения", "Ошибка при записи в порт", "Ошибка при чтении из порта",
      "Ошибок нет",  // ... and on one that does
  };
  p.leaveAlone = {};
  p.knownFaults = {};
  return p;
}

qortest::WalkPlan LineBoardUtility() {
  qortest::WalkPlan p;
  p.name = "Krundle";
  p.binary = QOR_MODULE_KRUNDLE;
  p.boardEvents = {"present = 0"};
  p.expectedBoxes = {};
  p.leaveAlone = {};
  p.knownFaults = {};
  return p;
}

TEST_F(ProgramWalks, WorkstationInRussian) { Walk(Workstation(true)); }
TEST_F(ProgramWalks, WorkstationInEnglish) { Walk(Workstation(false)); }
TEST_F(ProgramWalks, RecorderInRussian) { Walk(Recorder(true)); }
TEST_F(ProgramWalks, RecorderInEnglish) { Walk(Recorder(false)); }
TEST_F(ProgramWalks, GeneratorInRussian) { Walk(Generator(true)); }
TEST_F(ProgramWalks, GeneratorInEnglish) { Walk(Generator(false)); }
TEST_F(ProgramWalks, Converter) { Walk(Converter()); }
TEST_F(ProgramWalks, PortTester) { Walk(PortTester()); }
TEST_F(ProgramWalks, LineBoardUtility) { Walk(LineBoardUtility()); }

}  // namespace
