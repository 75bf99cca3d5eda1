// The real Vandrel program, started headless on the simulated boards with the
// registered modules: what a user sees at the start, the starts that end
// early, a second copy, and the close.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/workstation/tests/ConfigKey.h"
#include "tests/support/DamagedSettings.h"
#include "tests/support/OffscreenScreens.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"
#include "tests/support/UnusualFiles.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;
using qortest::ReadFile;
using vandrel::test::Key;

namespace {

class WorkstationProgram : public qortest::ProgramSuite {
 protected:
  // The six boards and the libraries, registered once; each test works on its
  // own copy of the store.
  static void SetUpTestSuite() {
    MakeRoot("vandrel-e2e");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_SIMBOARD_QSBDIO8A,
                     QOR_MODULE_SIMBOARD_QSBDIO8F, QOR_MODULE_SIMBOARD_QSBDAC2, QOR_MODULE_SIMBOARD_QSB8254T,
                     QOR_MODULE_QORSETTINGS, QOR_MODULE_SIGMORK, QOR_MODULE_LUPEXE, QOR_MODULE_LUPEXE1},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE", "LUPEXE1"});
  }

  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    OwnStore();
    MakeUserFolders();
    std::ofstream(dir_ + "/control.txt") << "";
    configFile_ = dir_ + "/config/JSC Kelmar-Osten/vandrel.cfg";
  }

  // Starts the program (or its copy at `program`) with a run script; `name` tells the files of
  // this run apart.
  std::unique_ptr<qortest::ProgramRun> Start(const std::string& script, const std::string& name = "run",
                                             const std::string& program = QOR_MODULE_VANDREL) {
    std::ofstream(dir_ + "/" + name + ".script") << script;
    auto run = std::make_unique<qortest::ProgramRun>();
    std::vector<std::string> argv = argvBefore_;
    argv.push_back(program);
    std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", platform_},
                                                      {"QOR_UNATTENDED", "1"},
                                                      {"QOR_REGISTRY_DIR", dir_ + "/registry"},
                                                      {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
                                                      {"QOR_RUN_SCRIPT", dir_ + "/" + name + ".script"},
                                                      {"QOR_DIALOG_LOG", dir_ + "/" + name + ".dialogs"},
                                                      {"HOME", dir_ + "/home"},
                                                      {"XDG_CONFIG_HOME", dir_ + "/config"},
                                                      {"XDG_STATE_HOME", dir_ + "/state"},
                                                      {"XDG_RUNTIME_DIR", dir_ + "/run"}};
    for (const auto& [key, value] : display_) environment[key] = value;
    for (const std::string& variable : withoutVariables_) environment.erase(variable);
    EXPECT_TRUE(run->Start(argv, environment, withoutVariables_, "/dev/null", dir_ + "/" + name + ".stderr"));
    return run;
  }
  // What runs the program (before its path), and the variables its runs go without.
  std::vector<std::string> argvBefore_;
  std::vector<std::string> withoutVariables_;
  // The headless platform of the runs, or the display server's (display_).
  std::string platform_ = "offscreen";
  std::map<std::string, std::string> display_;
  std::string Dialogs(const std::string& name = "run") const { return ReadFile(dir_ + "/" + name + ".dialogs"); }
  std::string Stderr(const std::string& name = "run") const { return ReadFile(dir_ + "/" + name + ".stderr"); }
  void RemoveKey(const std::string& key) {
    const std::string command = "QOR_REGISTRY_DIR='" + dir_ + "/registry' '" + QOR_MODULE_QOR_REGISTRY + "' delete 'HKLM\\" +
                                key + "' >> '" + dir_ + "/registry.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir_ + "/registry.log");
  }
  bool WaitForFile(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
  }

  std::string configFile_;
};

const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
// The name the settings window shows while a block after the first is saved as it comes.
const std::string kLaterBlock = "\".*/data_0*[1-9][0-9]*[.]dat\"";

TEST_F(WorkstationProgram, ARunInRussianShowsTheMainWindowAndKeepsItsConfiguration) {
  fs::create_directories(fs::path(configFile_).parent_path());
  std::ofstream(configFile_, std::ios::binary) << "[Application]\r\nLanguage=1\r\n";
  std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\ncalllog = " << dir_ << "/calls.log\n";
  auto run = Start("expect MainWindowForm.GroupBoxSize \"Размер:  1024\"\n"
                   "expect MainWindowForm.ButtonRun Вкл\n"
                   "expect MainWindowForm.ButtonRun.Enabled true\n"
                   "click MainWindowForm.ButtonRun\n"
                   "expect MainWindowForm.ButtonRun Выкл\n"
                   "wait 500\n"
                   "png " + dir_ + "/main.png\n"
                   "click MainWindowForm.ButtonRun\n"
                   "expect MainWindowForm.ButtonRun Вкл\n"
                   "click MainWindowForm.ButtonSetup\n"
                   "expect SettingsWindowForm.ComboBoxDevice.Items QSB-0412M|QSB-1614U\n"
                   "close\n");
  EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  const QImage picture(QString::fromStdString(dir_ + "/main.png"));
  EXPECT_GE(picture.width(), 513);
  EXPECT_GE(picture.height(), 276);
  const std::string config = ReadFile(configFile_);
  EXPECT_NE(config.find("Language=1"), std::string::npos) << config;
  EXPECT_NE(config.find("DeviceName=QSB-0412M"), std::string::npos) << config;
  const std::string calls = ReadFile(dir_ + "/calls.log");
  EXPECT_NE(calls.find("Connect("), std::string::npos) << "the configured board is connected at the start";
  EXPECT_NE(calls.find("GetData("), std::string::npos) << "Run brings blocks";
}

TEST_F(WorkstationProgram, StartsWithoutALibraryEndWithTheirBoxesAndWriteNothing) {
  struct Row {
    const char* what;
    std::vector<std::string> removed;
    std::vector<std::string> boxes;  // the start of each logged box, in order
  } rows[] = {
      {"neither display library",
       {"LUPEXE", "LUPEXE1"},
       {"MessageBox\t!\tФайл LupexE.dll или LupexE1.dll не найден\\nDie Datei ist LupexE.dll/LupexE1.dll nicht "
        "gefunden\\nCan not load neither LupexE.dll nor LupexE1.dll\tOK",
        "MessageBox\tVandrel NX\tФайлы LupexE.dll и LupexE1.dll не найдены\\nDie Datei ist "
        "LupexE.dll/LupexE1.dll nicht gefunden\\nCan not load neither LupexE.dll nor LupexE1.dll\tOK"}},
      {"only LupexE1",
       {"LUPEXE"},
       {"MessageBox\t!\tФайл LupexE.dll или LupexE1.dll не найден\\nDie Datei ist LupexE.dll/LupexE1.dll nicht "
        "gefunden\\nCan not load neither LupexE.dll nor LupexE1.dll\tOK"}},
      {"no settings library",
       {"QorSimpleConfig"},
       {"MessageBox\tVandrel NX\tНе удалось загрузить библиотеку QorSettings.dll\tOK"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_ + "/registry");
    fs::copy(root_ + "/registry", dir_ + "/registry", fs::copy_options::recursive);
    fs::permissions(dir_ + "/registry", fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& key : row.removed) ASSERT_NO_FATAL_FAILURE(RemoveKey(kLibraries + key));
    fs::remove(dir_ + "/run.dialogs");
    auto run = Start("close\n");
    EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
    std::string expected;
    for (const std::string& box : row.boxes) expected += box + "\n";
    EXPECT_EQ(Dialogs(), expected) << Stderr();
    EXPECT_FALSE(fs::exists(configFile_));
  }
}

TEST_F(WorkstationProgram, ASecondCopyFromTheSameFolderAsksAndFromAnotherAsksNothing) {
  auto first = Start("png " + dir_ + "/first.png\nwait 600000\n", "first");
  ASSERT_TRUE(WaitForFile(dir_ + "/first.png")) << Stderr("first");

  // The same program: the question (answered Yes, its default, in an unattended run).
  auto same = Start("close\n", "same");
  EXPECT_EQ(same->Wait(std::chrono::seconds(90)), 0) << Stderr("same");
  const std::string asked = Dialogs("same");
  EXPECT_EQ(asked.rfind("MessageBox\tVandrel NX\tПо крайней мере одна копия Vandrel уже загружена,", 0), 0u) << asked;
  EXPECT_NE(asked.find("Continue loading program?\tYes\n"), std::string::npos) << asked;

  // A copy of the program in another folder.
  fs::create_directories(dir_ + "/elsewhere");
  fs::copy_file(QOR_MODULE_VANDREL, dir_ + "/elsewhere/Vandrel");
  fs::permissions(dir_ + "/elsewhere/Vandrel", fs::perms::owner_all, fs::perm_options::replace);
  auto other = Start("close\n", "other", dir_ + "/elsewhere/Vandrel");
  EXPECT_EQ(other->Wait(std::chrono::seconds(90)), 0) << Stderr("other");
  EXPECT_EQ(Dialogs("other"), "");

  kill(first->Pid(), SIGTERM);
  EXPECT_EQ(first->Wait(std::chrono::seconds(30)), 0) << Stderr("first");
}

TEST_F(WorkstationProgram, SigtermClosesAsTheUserWould) {
  auto run = Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  EXPECT_FALSE(fs::exists(configFile_));
  kill(run->Pid(), SIGTERM);
  EXPECT_EQ(run->Wait(std::chrono::seconds(30)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  EXPECT_NE(ReadFile(configFile_).find("Language=0"), std::string::npos);
}

// The files of a folder whose names start with `prefix`, sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Where the pictures of the runs are kept for a person to look at.
std::string Picture(const std::string& name) { return (fs::current_path() / ("vandrel-e2e-" + name + ".png")).string(); }

// The black pixels inside the plot of a main-window picture: the spectrum's traces are coloured
// and its grid light, so only the info view's text is black there.
int BlackPixelsOnThePlot(const std::string& file) {
  const QImage picture(QString::fromStdString(file));
  int count = 0;
  for (int y = 100; y < picture.height() - 60; ++y)
    for (int x = 100; x < picture.width() - 20; ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++count;
    }
  return count;
}

// A first start without a configuration: the board found by itself, blocks
// with the spectrum and its metrics saved as they come, the first file opened
// again, Russian chosen and the window closed. A second run ends by SIGTERM;
// the third comes up as the second left it.
TEST_F(WorkstationProgram, AWholeSessionAndTheNextStarts) {
  // Each channel a tone of its own well inside the spectrum, so the metrics have a line to measure.
  std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\n"
                                          "channel.0.frequency = 97656.25\n"
                                          "channel.1.frequency = 146484.375\n"
                                          "channel.2.frequency = 48828.125\n"
                                          "channel.3.frequency = 195312.5\n";
  // The dated folder of today's automatic files.
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  char dated[16];
  std::strftime(dated, sizeof dated, "%Y_%m_%d", &day);
  const std::string folder = dir_ + "/home/Documents/Data/" + dated;
  const std::string first = folder + "/data_000000.dat";
  const std::string board = "\"Vandrel NX [QSB-0412M PCI ADC board with memory, 4 channels, 12 bit № 4120001]\"";

  auto run = Start("waitfor MainWindowForm.MainWindowForm " + board + "\n"
                   "click MainWindowForm.ButtonSetup\n"
                   "expect SettingsWindowForm.Edit1 \"" + first + "\"\n"
                   "select SettingsWindowForm.PageControl1 \"Info View\"\n"
                   "expect SettingsWindowForm.CheckBoxIVCalc.Checked false\n"
                   "click SettingsWindowForm.CheckBoxIVCalc\n"
                   "expect SettingsWindowForm.RadioGroupShowAt.ItemIndex 1\n"
                   "select SettingsWindowForm.RadioGroupShowAt Oscilloscope\n"
                   "select SettingsWindowForm.PageControl1 File\n"
                   "click SettingsWindowForm.CheckBox6\n"
                   "click MainWindowForm.SpeedButtonFFT\n"
                   "click MainWindowForm.SpdBtnHiQuol\n"
                   "key MainWindowForm.ButtonRun F7\n"
                   "key MainWindowForm.ButtonRun F5\n"
                   "waitfor MainWindowForm.ButtonRun Stop\n"
                   // The second block is being saved: the first has been processed.
                   "waitmatch SettingsWindowForm.Edit1 " + kLaterBlock + " 60000\n"
                   "png " + Picture("main-en") + "\n"
                   "png SettingsWindowForm " + Picture("settings-en") + "\n"
                   "key MainWindowForm.ButtonRun F5\n"
                   "waitfor MainWindowForm.ButtonRun Run\n"
                   "answer OK \"" + first + "\"\n"
                   "click SettingsWindowForm.BitBtnOpen\n"
                   "waitfor OpenDataWindowForm.BitBtn2.Visible true\n"
                   "expect OpenDataWindowForm.Edit1 4\n"
                   "click OpenDataWindowForm.BitBtn2\n"
                   // The board was let go: the status bar names no interface any more.
                   "waitfor MainWindowForm.StatusBar1 \" | Data has been read succesfully | \"\n"
                   "png " + Picture("opened") + "\n"
                   "click MainWindowForm.SpeedButtonFFT\n"
                   "select SettingsWindowForm.PageControl1 Interface\n"
                   "click SettingsWindowForm.RadioRussian\n"
                   "expect MainWindowForm.ButtonRun Вкл\n"
                   "close\n",
                   "first");
  EXPECT_EQ(run->Wait(std::chrono::seconds(120)), 0) << Stderr("first");
  EXPECT_EQ(Dialogs("first"), "OpenDialog\tOpen\t\taccepted " + first + "\n");
  EXPECT_GT(BlackPixelsOnThePlot(Picture("main-en")), 1000) << "the info view is drawn on the plot";
  // Block after block saved, each with its description.
  const auto saved = FilesIn(folder, "data_");
  ASSERT_GE(saved.size(), 4u) << folder;
  EXPECT_EQ(saved[0], "data_000000.dat");
  EXPECT_EQ(saved[1], "data_000000.dat.txt");
  EXPECT_EQ(saved[2], "data_000001.dat");
  std::string config = ReadFile(configFile_);
  EXPECT_EQ(Key(config, "Application", "Language"), "1");
  EXPECT_EQ(Key(config, "Info", "CalculateParameters"), "true");
  EXPECT_EQ(Key(config, "Application", "FFTmodeActive"), "true");

  // The second run: bounds of its own, channels 0 and 2 chosen, then SIGTERM.
  std::string bounded;
  {
    std::istringstream in(config);
    std::string section;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') section = line;
      if (section == "[MainWindow]" && line.find('=') != std::string::npos) continue;
      bounded += line + "\r\n";
      if (line == "[MainWindow]") bounded += "Left=40\r\nTop=30\r\nWidth=700\r\nHeight=520\r\nIsMaximized=0\r\n";
    }
  }
  std::ofstream(configFile_, std::ios::binary) << bounded;
  run = Start("expect MainWindowForm.ButtonRun Вкл\n"
              "click MainWindowForm.spbChannels\n"
              "click FormChannelSelection.CheckBox1\n"
              "click FormChannelSelection.CheckBox3\n"
              "png " + dir_ + "/second.png\n"
              "wait 600000\n",
              "second");
  ASSERT_TRUE(WaitForFile(dir_ + "/second.png")) << Stderr("second");
  kill(run->Pid(), SIGTERM);
  EXPECT_EQ(run->Wait(std::chrono::seconds(60)), 0) << Stderr("second");
  EXPECT_EQ(Dialogs("second"), "");
  config = ReadFile(configFile_);
  for (const auto& [key, value] : {std::pair{"Left", "40"}, std::pair{"Top", "30"}, std::pair{"Width", "700"},
                                   std::pair{"Height", "520"}, std::pair{"IsMaximized", "false"}})
    EXPECT_EQ(Key(config, "MainWindow", key), value) << key;

  // The third start comes up as the second left it.
  run = Start("expect MainWindowForm.ButtonRun Вкл\n"
              "expect MainWindowForm.SpeedButtonFFT.Down true\n"
              "expect FormChannelSelection.CheckBox0.Checked true\n"
              "expect FormChannelSelection.CheckBox1.Checked false\n"
              "expect FormChannelSelection.CheckBox2.Checked true\n"
              "expect FormChannelSelection.CheckBox3.Checked false\n"
              "key MainWindowForm.ButtonRun F7\n"
              "click MainWindowForm.ButtonSetup\n"
              "select SettingsWindowForm.PageControl1 Файл\n"
              "click SettingsWindowForm.CheckBox6\n"
              "key MainWindowForm.ButtonRun F5\n"
              "waitfor MainWindowForm.ButtonRun Выкл\n"
              "waitmatch SettingsWindowForm.Edit1 " + kLaterBlock + " 60000\n"
              "png " + Picture("main-ru") + "\n"
              "png SettingsWindowForm " + Picture("settings-ru") + "\n"
              "key MainWindowForm.ButtonRun F5\n"
              "waitfor MainWindowForm.ButtonRun Вкл\n"
              "close\n",
              "third");
  EXPECT_EQ(run->Wait(std::chrono::seconds(60)), 0) << Stderr("third");
  EXPECT_EQ(Dialogs("third"), "");
  EXPECT_GT(BlackPixelsOnThePlot(Picture("main-ru")), 1000) << "the info view is drawn on the plot";
  const std::string third = ReadFile(configFile_);
  for (const char* key : {"Left", "Top", "Width", "Height", "IsMaximized"})
    EXPECT_EQ(Key(third, "MainWindow", key), Key(config, "MainWindow", key)) << key;
}

// A configuration that cannot be written is said on stderr, with the file and
// the reason, and the program still ends as asked.
TEST_F(WorkstationProgram, AConfigurationThatCannotBeWrittenIsSaidOnStderr) {
  fs::create_directories(configFile_);
  auto run = Start("close\n");
  EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_NE(Stderr().find("Vandrel: the settings were not saved to " + configFile_ + ": Is a directory\n"),
            std::string::npos)
      << Stderr();
  EXPECT_TRUE(fs::is_directory(configFile_));
}

// Window places in a configuration far outside any screen (the largest and
// the smallest 32-bit numbers, as a damaged or hand-edited file holds them):
// the program starts, shows its window and closes as usual.
TEST_F(WorkstationProgram, WindowPlacesFarOutsideTheScreenAreHeldWithin) {
  for (const char* value : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(value);
    fs::create_directories(fs::path(configFile_).parent_path());
    std::ofstream settings(configFile_, std::ios::binary);
    settings << "[Application]\r\nParametersFormVisible=1\r\nMarkersFormVisible=1\r\n";
    for (const char* section : {"MainWindow", "ParametersForm", "MarkersForm", "SettingsForm"}) {
      settings << "[" << section << "]\r\n";
      for (const char* key : {"Left", "Top", "Width", "Height"}) settings << key << "=" << value << "\r\n";
    }
    settings.close();
    auto run = Start("png " + dir_ + "/window.png\nclick MainWindowForm.ButtonSetup\nclose\n");
    EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
    EXPECT_EQ(Stderr().find("runtime error"), std::string::npos) << Stderr();
    EXPECT_TRUE(fs::exists(dir_ + "/window.png"));
  }
}

// Windows kept off every screen come up where they show on the screen (800 x
// 600); a window of which a part shows stays where it was kept.
TEST_F(WorkstationProgram, WindowsKeptOffEveryScreenShowOnTheScreen) {
  fs::create_directories(fs::path(configFile_).parent_path());
  std::ofstream(configFile_, std::ios::binary)
      << "[Application]\r\nParametersFormVisible=1\r\nMarkersFormVisible=1\r\n"
         "[MainWindow]\r\nLeft=16777215\r\nTop=16777215\r\nWidth=700\r\nHeight=500\r\nIsMaximized=false\r\n"
         "[ParametersForm]\r\nLeft=-16777215\r\nTop=100\r\nWidth=200\r\nHeight=150\r\n"
         "[MarkersForm]\r\nLeft=-50\r\nTop=-40\r\nWidth=300\r\nHeight=200\r\n"
         "[SettingsForm]\r\nLeft=40\r\nTop=-16777215\r\n";
  platform_ = qortest::OffscreenWithScreens(dir_ + "/screens.json", {{0, 0, 800, 600}});
  auto run = Start("png " + dir_ + "/window.png\nclose\n");
  EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  const std::string config = ReadFile(configFile_);
  const auto shows = [&config](const char* section, int width, int height) {
    const int left = std::atoi(Key(config, section, "Left").c_str());
    const int top = std::atoi(Key(config, section, "Top").c_str());
    return left < 800 && left + width > 0 && top < 600 && top + height > 0;
  };
  EXPECT_TRUE(shows("MainWindow", 700, 500)) << config;
  EXPECT_EQ(Key(config, "MainWindow", "Width"), "700");
  EXPECT_TRUE(shows("ParametersForm", 200, 150)) << config;
  EXPECT_TRUE(shows("SettingsForm", 1, 200)) << config;
  EXPECT_EQ(Key(config, "MarkersForm", "Left"), "-50") << config;
  EXPECT_EQ(Key(config, "MarkersForm", "Top"), "-40") << config;
}

TEST_F(WorkstationProgram, ARefusedSettingsFileIsKeptAsideAndTheUserIsTold) {
  fs::create_directories(fs::path(configFile_).parent_path());
  std::vector<std::pair<std::string, std::string>> asides;
  for (const qortest::DamagedSettings& kind : qortest::DamagedSettingsKinds("Grid", "CellNumX", "20")) {
    SCOPED_TRACE(kind.what);
    std::ofstream(configFile_, std::ios::binary) << kind.text;
    fs::remove(dir_ + "/run.dialogs");
    auto run = Start("close\n");
    EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
    const std::string aside = configFile_ + ".bad" + (asides.empty() ? std::string() : "." + std::to_string(asides.size() + 1));
    asides.emplace_back(aside, kind.text);
    // Told once, in English (the language of the defaults).
    EXPECT_EQ(Dialogs(), qortest::RefusedSettingsBox("Vandrel NX", configFile_, aside, kind, true));
    for (const auto& [path, bytes] : asides) EXPECT_EQ(ReadFile(path), bytes) << path;
    const std::string config = ReadFile(configFile_);
    EXPECT_EQ(Key(config, "Grid", "CellNumX"), "10") << config;
    EXPECT_EQ(Key(config, "Application", "Language"), "0") << config;
  }
  fs::remove(dir_ + "/run.dialogs");
  auto run = Start("close\n");
  EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
}

// A named pipe or an endless device in the configuration's place never keeps the program
// waiting: it is refused at once, said, and left as it is; a device that ends at once reads as
// an empty file and is written where it stands.
TEST_F(WorkstationProgram, AConfigurationThatIsNoPlainFileIsNeverWaitedForNorWrittenOver) {
  fs::create_directories(fs::path(configFile_).parent_path());
  const auto run = [this] {
    fs::remove(dir_ + "/run.dialogs");
    return Start("expect MainWindowForm.ButtonRun Run\nclose\n")->Wait(std::chrono::seconds(90));
  };
  ASSERT_TRUE(qortest::MakeFifo(configFile_));
  ASSERT_EQ(run(), 0) << Stderr();
  EXPECT_EQ(Dialogs(), qortest::LeftAsItIsBox("Vandrel NX", configFile_,
                                              qortest::UnreadableReason("it is a named pipe or a socket", true), "",
                                              true));
  EXPECT_TRUE(fs::is_fifo(configFile_));

  fs::remove(configFile_);
  fs::create_symlink("/dev/zero", configFile_);
  ASSERT_EQ(run(), 0) << Stderr();
  EXPECT_EQ(Dialogs(), qortest::LeftAsItIsBox("Vandrel NX", configFile_,
                                              qortest::UnreadableReason("it is longer than 16 MiB", true), "", true));
  EXPECT_TRUE(qortest::IsLinkTo(configFile_, "/dev/zero"));

  if (!qortest::MakeNullDevice(dir_ + "/null")) GTEST_SKIP() << "no device node can be made here";
  fs::remove(configFile_);
  fs::create_symlink(dir_ + "/null", configFile_);
  ASSERT_EQ(run(), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  EXPECT_TRUE(qortest::IsLinkTo(configFile_, dir_ + "/null"));
  EXPECT_TRUE(fs::is_character_file(dir_ + "/null"));
  EXPECT_EQ(Stderr().find("the settings were not saved"), std::string::npos) << Stderr();
}

// A named pipe chosen in "Restore Cfg", as the debug log's file or as the next automatic file
// never freezes the window: the restore fails with its box, the log loses its lines, the
// automatic saving says its failure in the status bar, and the close ends the program.
TEST_F(WorkstationProgram, ANamedPipeChosenForAFileNeverFreezesTheWindow) {
  std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\n";
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  char dated[16];
  std::strftime(dated, sizeof dated, "%Y_%m_%d", &day);
  const std::string folder = dir_ + "/home/Documents/Data/" + dated;
  fs::create_directories(folder);
  ASSERT_TRUE(qortest::MakeFifo(folder + "/data_000000.dat"));
  ASSERT_TRUE(qortest::MakeFifo(dir_ + "/pipe.cfg"));
  ASSERT_TRUE(qortest::MakeFifo(dir_ + "/pipe.log"));
  auto run = Start("waitmatch MainWindowForm.MainWindowForm \"Vandrel NX .*QSB.*\" 30000\n"
                   "click MainWindowForm.ButtonSetup\n"
                   "select SettingsWindowForm.PageControl1 File\n"
                   "answer OK \"" + dir_ + "/pipe.cfg\"\n"
                   "click SettingsWindowForm.BitBtnLoadCfg\n"
                   "chord MainWindowForm Ctrl+Shift+F1\n"
                   "text DebugWindowForm.edFileName \"" + dir_ + "/pipe.log\"\n"
                   "click DebugWindowForm.cbWriteFile\n"
                   "click DebugWindowForm.cbDebugInfo\n"
                   "click DebugWindowForm.cbDebugInfo\n"
                   "click SettingsWindowForm.CheckBox6\n"
                   "key MainWindowForm.ButtonRun F5\n"
                   "waitmatch MainWindowForm.StatusBar1 \".*data_000000.dat.*it is a named pipe or a socket.*\" 60000\n"
                   "png " + dir_ + "/pipe.png\n"
                   "key MainWindowForm.ButtonRun F5\n"
                   "waitfor MainWindowForm.ButtonRun Run\n"
                   "close\n");
  ASSERT_EQ(run->Wait(std::chrono::seconds(120)), 0) << Stderr();
  const std::string dialogs = Dialogs();
  EXPECT_EQ(dialogs.rfind("OpenDialog\t", 0), 0u) << dialogs;
  const std::size_t box = dialogs.find("\nMessageBox\tVandrel NX\t");
  ASSERT_NE(box, std::string::npos) << dialogs;
  EXPECT_EQ(dialogs.find("restored"), std::string::npos) << dialogs;
  EXPECT_EQ(dialogs.find('\n', box + 1), dialogs.size() - 1) << "one box: " << dialogs;
  for (const char* pipe : {"/pipe.cfg", "/pipe.log"}) EXPECT_TRUE(fs::is_fifo(dir_ + pipe)) << pipe;
  EXPECT_TRUE(fs::is_fifo(folder + "/data_000000.dat"));
}

// A file that reads as empty although it holds something (old CR line ends) is set aside and
// said; one that gives some of the program's keys is read as before.
TEST_F(WorkstationProgram, AConfigurationThatHoldsNoneOfTheProgramsKeysIsSetAside) {
  fs::create_directories(fs::path(configFile_).parent_path());
  const std::string kept = "[Application]\r\nLanguage=1\r\n[Grid]\r\nCellNumX=12\r\n";
  std::ofstream(configFile_, std::ios::binary) << qortest::WithCrLineEnds(kept);
  auto run = Start("expect MainWindowForm.ButtonRun Run\nclose\n");
  ASSERT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), qortest::SetAsideBox("Vandrel NX", configFile_, qortest::NoneOfTheProgramsSettings(true),
                                            configFile_ + ".bad", true));
  EXPECT_EQ(ReadFile(configFile_ + ".bad"), qortest::WithCrLineEnds(kept));
  EXPECT_EQ(Key(ReadFile(configFile_), "Grid", "CellNumX"), "10");
  // With some of its keys (a section of another name beside them): read as before.
  std::ofstream(configFile_, std::ios::binary) << kept << "[Gr\xFFid]\r\nCellNumX=30\r\n";
  fs::remove(dir_ + "/run.dialogs");
  run = Start("expect MainWindowForm.ButtonRun Вкл\nclose\n");
  ASSERT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  EXPECT_EQ(Key(ReadFile(configFile_), "Application", "Language"), "1");
  EXPECT_FALSE(fs::exists(configFile_ + ".bad.2"));
}

// A refused configuration whose folder does not let it be moved aside is never written over.
TEST_F(WorkstationProgram, ARefusedConfigurationThatCannotBeSetAsideIsLeftAsItIs) {
  const std::string folder = fs::path(configFile_).parent_path().string();
  fs::create_directories(folder);
  const qortest::DamagedSettings kind = qortest::DamagedSettingsKinds("Grid", "CellNumX", "20").front();
  std::ofstream(configFile_, std::ios::binary) << kind.text;
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  argvBefore_ = qortest::AsOrdinaryUser({});
  const int status = Start("expect MainWindowForm.ButtonRun Run\nclose\n")->Wait(std::chrono::seconds(90));
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(status, 0) << Stderr();
  EXPECT_EQ(Dialogs(), qortest::LeftAsItIsBox("Vandrel NX", configFile_, kind.reasonEnglish, "Permission denied", true));
  EXPECT_EQ(ReadFile(configFile_), kind.text);
  EXPECT_EQ(Stderr().find("the settings were not saved"), std::string::npos) << Stderr();
}

// Settings that cannot be saved at the close are shown to the person who closed the window;
// a close asked by SIGTERM keeps the line on stderr alone.
TEST_F(WorkstationProgram, SettingsNotSavedAtTheCloseAreShownToWhoClosedTheWindow) {
  fs::create_directories(dir_ + "/config");
  std::ofstream(dir_ + "/config/JSC Kelmar-Osten") << "x";  // a file where the folder belongs
  const std::string reason = "Not a directory";
  const std::string line = "Vandrel: the settings were not saved to " + configFile_ + ": " + reason + "\n";
  withoutVariables_ = {"QOR_UNATTENDED"};
  auto run = Start("expect MainWindowForm.ButtonRun Run\nclose\n");
  ASSERT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), qortest::NotSavedBox("Vandrel NX", configFile_, reason, true));
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();

  fs::remove(dir_ + "/run.dialogs");
  run = Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run->Pid(), SIGTERM);
  ASSERT_EQ(run->Wait(std::chrono::seconds(60)), 0) << Stderr();
  EXPECT_EQ(Dialogs(), "");
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();
}

// A recording far larger than the view takes: refused at once in the interface language, and
// the program still answers its close and SIGTERM without delay.
TEST_F(WorkstationProgram, AHugeRecordingIsRefusedAtOnce) {
  const std::string huge = dir_ + "/home/huge.dat";
  std::ofstream(huge, std::ios::binary).close();
  fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: nothing is written
  fs::create_directories(fs::path(configFile_).parent_path());
  std::ofstream(configFile_, std::ios::binary) << "[Application]\r\nLanguage=1\r\n";
  std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\n";
  auto run = Start("expect MainWindowForm.ButtonRun Вкл\n"
                   "click MainWindowForm.ButtonSetup\n"
                   "answer OK \"" + huge + "\"\n"
                   "click SettingsWindowForm.BitBtnOpen\n"
                   "png " + dir_ + "/refused.png\n"
                   "wait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/refused.png")) << Stderr();
  const auto asked = std::chrono::steady_clock::now();
  kill(run->Pid(), SIGTERM);
  EXPECT_EQ(run->Wait(std::chrono::seconds(30)), 0) << Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
  const std::string dialogs = Dialogs();
  EXPECT_NE(dialogs.find("OpenDialog\tОткрыть\t\taccepted " + huge), std::string::npos) << dialogs;
  EXPECT_NE(dialogs.find("Файл слишком велик: показать можно не более 256 МБ данных"), std::string::npos) << dialogs;
}

// Another channel chosen while the board runs gives the samples a new buffer: the plot never
// draws the block of the buffer it replaced (the ready lamp's repaint comes before the next
// block is processed).
TEST_F(WorkstationProgram, AChannelAddedWhileRunningNeverDrawsTheReplacedBuffer) {
  std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\ncalllog = " << dir_ << "/calls.log\n";
  std::string script = "click MainWindowForm.ButtonRun\nwait 300\nclick MainWindowForm.spbChannels\n";
  for (int i = 0; i < 6; ++i)
    script += "click FormChannelSelection.CheckBox" + std::to_string(i % 3 + 1) + "\nwait 150\n";
  script += "wait 1000\npng " + Picture("channels") + "\nclick MainWindowForm.ButtonRun\nclose\n";
  auto run = Start(script);
  EXPECT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr();
  EXPECT_EQ(Stderr().find("AddressSanitizer"), std::string::npos) << Stderr();
  EXPECT_TRUE(fs::exists(Picture("channels")));
}

// On a real display server of each size (no window manager), "A" and the satellite windows'
// "Arrange" share the screen out: the main window and the parameter window at the top, the
// settings window below them, its bottom where a maximised window's would be (its frame below the
// screen's edge), every other bound on the screen.
TEST_F(WorkstationProgram, ArrangingTheWindowsFitsThemToTheScreen) {
  struct Size {
    int width, height;
  };
  const int frame = 4;  // a maximised window's frame, outside the screen
  for (const Size size : {Size{1366, 768}, Size{1600, 1000}, Size{2560, 1440}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    const qortest::XDisplay display(dir_, size.width, size.height);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start: " << display.Log();
    display_ = display.Environment();
    platform_ = display_["QT_QPA_PLATFORM"];
    auto run = Start("click MainWindowForm.ButtonArrange\n"
                     "wait 300\n"
                     "state\n"
                     "png " + dir_ + "/main-" + name + ".png\n"
                     "png SettingsWindowForm " + dir_ + "/settings-" + name + ".png\n"
                     "place ParamForm 5 5 300 200\n"
                     "choose ParamForm.PaintBox1 Arrange\n"
                     "wait 300\n"
                     "state\n"
                     "close\n",
                     name);
    ASSERT_EQ(run->Wait(std::chrono::seconds(90)), 0) << Stderr(name);
    const auto states = qortest::StatedPlacesEach(Stderr(name));
    ASSERT_EQ(states.size(), 2u) << Stderr(name);
    for (const auto& places : states) {
      ASSERT_TRUE(places.count("MainWindowForm") && places.count("SettingsWindowForm") && places.count("ParamForm"))
          << Stderr(name);
      const qortest::WindowPlace main = places.at("MainWindowForm"), settings = places.at("SettingsWindowForm"),
                                 param = places.at("ParamForm");
      for (const auto& [form, p] : places) {
        SCOPED_TRACE(form);
        EXPECT_GE(p.left, 0);
        EXPECT_GE(p.top, 0);
        EXPECT_LE(p.Right(), size.width);
        EXPECT_LE(p.Bottom(), size.height + (form == "SettingsWindowForm" ? 2 * frame : 0));
      }
      EXPECT_EQ(settings.Bottom(), size.height + 2 * frame) << "the settings window follows the screen's height";
      EXPECT_EQ(settings.left, 0);
      EXPECT_EQ(main.left, 0);
      EXPECT_EQ(main.top, 0);
      EXPECT_EQ(main.Bottom(), settings.top);
      EXPECT_EQ(param.left, main.width);
      EXPECT_EQ(param.top, 0);
      EXPECT_EQ(param.Right(), size.width);
    }
    qortest::KeepPicture(dir_ + "/main-" + name + ".png", "vandrel-arranged-" + name + ".png");
    qortest::KeepPicture(dir_ + "/settings-" + name + ".png", "vandrel-arranged-settings-" + name + ".png");
  }
}

}  // namespace
