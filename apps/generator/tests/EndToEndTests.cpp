// The real generator program, started headless on the simulated boards and
// driven by run scripts, as a person would use it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/DamagedSettings.h"
#include "tests/support/OffscreenScreens.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"
#include "tests/support/UnusualFiles.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

// Every module of the build installed once into a scratch registry store for
// every test here.
class GeneratorProgram : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("generator-e2e");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }

  // Starts the program with a run script; its settings live in a fresh
  // configuration folder of the test's own.
  void Start(const std::string& script, const std::string& registry = {}) {
    StartProgram({QOR_MODULE_GENERATOR}, script, registry);
  }
  std::string Settings() const { return ReadFile(ConfigFile("generator.cfg")); }

  // The board calls that start and stop the output, in order.
  std::vector<std::string> OutputCalls() const {
    std::vector<std::string> out;
    for (const simboard::CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log")) {
      if (r.call == "Connect" || r.call == "Init" || r.call == "GetData" || r.call == "Start" || r.call == "Stop") {
        out.push_back(r.call);
      }
    }
    return out;
  }
};

TEST_F(GeneratorProgram, StartsOnTheUsbBoardAndSavesItsSettingsOnClosing) {
  Start("expect Form1.StartButton.Enabled true\n"
        "expect Form1.FreqMain \"5.00000 МГц\"\n"
        "expect Form1.PerMain \"200.000 нс\"\n"
        "expect Form1.DurMain \"20.0000 с\"\n"
        "expect Form1.SignalButton.ItemIndex 0\n"
        "expect Form1.IsAmpChoose.Checked true\n"
        "expect Form1.ImgLoadingIndicator.Visible false\n"
        "png " + dir_ + "/window.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_EQ(Stderr().find("generator:"), std::string::npos) << Stderr();
  QImage picture(QString::fromStdString(dir_ + "/window.png"));
  EXPECT_GE(picture.width(), 348);
  EXPECT_GE(picture.height(), 265);
  // A fresh configuration folder gets the maker's folder and the file.
  const std::string settings = Settings();
  EXPECT_EQ(settings.rfind("[Application]\r\nLanguage=0\r\nDeviceName=KVON8USB\r\n", 0), 0u) << settings;
  EXPECT_NE(settings.find("\r\nResistCount=1\r\nResistList_0=0\r\n"), std::string::npos) << settings;
  // The board was asked whether it is there, and left stopped.
  EXPECT_GE(Calls("IS_PRESENT"), 1u);
  EXPECT_GE(Calls("Stop()"), 1u);
}

TEST_F(GeneratorProgram, ClosingWhileTheOutputRunsAsksWhetherToKeepIt) {
  struct Case {
    const char* answer;
    bool stopped;
  };
  for (const Case& c : {Case{"No", true}, Case{"Yes", false}}) {
    SCOPED_TRACE(c.answer);
    fs::remove(dir_ + "/calls.log");
    fs::remove(dir_ + "/dialogs.log");
    Start("click Form1.StartButton\n"
          "expect Form1.StartButton \"Стоп\"\n"
          "answer " + std::string(c.answer) + "\n"
          "close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    const std::string log = DialogLog();
    EXPECT_NE(log.find("MessageBox\tВнимание!\tВ данный момент сигнал проигрывается.\\nВы хотите оставить сигнал "
                       "после выхода?\t" + std::string(c.answer) + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Calls("Stop()") != 0, c.stopped) << CallLog();
  }
}

TEST_F(GeneratorProgram, AFatalStartUpStepEndsTheProgramAfterItsBox) {
  Control("frequencies = empty\n");
  Start("wait 600000\n");  // never reached: no message loop runs
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе могу загрузить таблицу частот"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(Stderr().find("generator: MessageBox"), std::string::npos) << Stderr();
  EXPECT_NE(Settings().find("DeviceName=KVON8USB\r\n"), std::string::npos) << "the settings are saved";
}

TEST_F(GeneratorProgram, SigtermClosesTheProgramAsTheUserWould) {
  Start("png " + dir_ + "/shown.png\nwait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png")) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_NE(Settings().find("DeviceName=KVON8USB\r\n"), std::string::npos) << "the settings are saved";
}

TEST_F(GeneratorProgram, PlaysASineAndStopsIt) {
  Start("select Form1.SignalButton #1\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "wait 300\n"
        "png " + dir_ + "/playing.png\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Старт\"\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_TRUE(fs::exists(dir_ + "/playing.png"));
  // Connected by the main window and by the settings window, then the
  // output's two records, its block and its start, and the stop.
  const std::vector<std::string> calls = OutputCalls();
  const std::vector<std::string> expected = {"Connect", "Connect", "Init", "Init", "GetData", "Start", "Stop"};
  ASSERT_GE(calls.size(), expected.size()) << CallLog();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
      << CallLog();
  EXPECT_NE(Settings().find("\r\nSignalType=1\r\n"), std::string::npos) << Settings();
}

TEST_F(GeneratorProgram, WithoutTheSynthesisModuleItSaysSoAndEnds) {
  // A store of the test's own without the module's key.
  const std::string registry = OwnStore();
  ASSERT_NO_FATAL_FAILURE(InStore(registry, std::string("'") + QOR_MODULE_QOR_REGISTRY +
                                            "' delete 'HKLM\\SOFTWARE\\Ostwind LTD\\Base library\\2.0\\KPX\\KPX_Wavesmith'"));
  Start("wait 600000\n", registry);
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе могу загрузить библиотеку Wavesmith.dll"), std::string::npos) << log;
}

TEST_F(GeneratorProgram, SigtermWhileTheOutputRunsClosesInOrder) {
  Start("select Form1.SignalButton #1\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "png " + dir_ + "/playing.png\n"
        "wait 600000\n");
  ASSERT_TRUE(WaitForFile(dir_ + "/playing.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << Stderr();
  // The close asks whether the signal is to stay; the settings are written.
  EXPECT_NE(DialogLog().find("В данный момент сигнал проигрывается"), std::string::npos) << DialogLog();
  EXPECT_NE(Settings().find("\r\nSignalType=1\r\n"), std::string::npos) << Settings();
}

// A configuration that cannot be written is said on stderr, with the file and
// the reason, and the program still ends as asked.
TEST_F(GeneratorProgram, AConfigurationThatCannotBeWrittenIsSaidOnStderr) {
  fs::create_directories(ConfigFile("generator.cfg"));
  Start("close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Stderr().find("generator: the settings were not saved to " + ConfigFile("generator.cfg") +
                          ": Is a directory\n"),
            std::string::npos)
      << Stderr();
  EXPECT_TRUE(fs::is_directory(ConfigFile("generator.cfg")));
}

// Window places in a configuration far outside any screen (the largest and
// the smallest 32-bit numbers, as a damaged or hand-edited file holds them):
// the program starts, shows its window and closes as usual.
TEST_F(GeneratorProgram, WindowPlacesFarOutsideTheScreenAreHeldWithin) {
  for (const char* value : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(value);
    fs::create_directories(fs::path(ConfigFile("generator.cfg")).parent_path());
    std::ofstream settings(ConfigFile("generator.cfg"), std::ios::binary);
    settings << "[Application]\r\nDeviceName=KVON8USB\r\n";
    for (const char* key : {"Main_X", "Main_Y", "Keyboard_X", "Keyboard_Y", "Options_X", "Options_Y", "Additional_X",
                            "Additional_Y", "Save_X", "Save_Y", "View_X", "View_Y", "View_DX", "View_DY"})
      settings << key << "=" << value << "\r\n";
    settings.close();
    Start("png " + dir_ + "/window.png\nclose\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(Stderr().find("runtime error"), std::string::npos) << Stderr();
    EXPECT_TRUE(fs::exists(dir_ + "/window.png"));
    EXPECT_NE(Settings().find("Main_X="), std::string::npos) << Settings();
  }
}

TEST_F(GeneratorProgram, EveryWindowOpensAtTheFirstClickAndClosesAtTheSecond) {
  // The preview is opened by hand here, not after the file is accepted.
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  std::ofstream(ConfigFile("generator.cfg"), std::ios::binary) << "[Application]\r\nAutoView=0\r\n";
  {
    std::ofstream file(dir_ + "/signal.dat", std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
      const auto word = static_cast<std::int16_t>(i * 13 - 4000);
      file.write(reinterpret_cast<const char*>(&word), sizeof word);
    }
  }
  const std::string pictures = dir_ + "/";
  std::string script;
  // The four windows of the view menu, and the settings window from each of
  // its menu items and from the board picture, each on its page.
  for (const char* form : {"Form2", "Form3", "Form4", "Form5", "Form6", "Form7"}) {
    script += "expect " + std::string(form) + "." + form + ".Visible false\n";
  }
  for (const auto& [item, form] : std::vector<std::pair<std::string, std::string>>{
           {"N1", "Form2"}, {"N3", "Form4"}, {"N4", "Form5"}}) {
    script += "click Form1." + item + "\n"
              "expect " + form + "." + form + ".Visible true\n"
              "png " + form + " " + pictures + form + ".png\n"
              "click Form1." + item + "\n"
              "expect " + form + "." + form + ".Visible false\n";
  }
  for (const auto& [item, page] : std::vector<std::pair<std::string, int>>{
           {"N8", 0}, {"N11", 1}, {"N9", 2}, {"N12", 3}, {"N10", 4}, {"ImagePlug", 4}}) {
    script += "click Form1." + item + "\n"
              "expect Form3.Form3.Visible true\n"
              "expect Form3.PageControl1.ItemIndex " + std::to_string(page) + "\n";
    if (item == "N8") script += "png Form3 " + pictures + "Form3.png\n";
    script += "close Form3\n"
              "expect Form3.Form3.Visible false\n";
  }
  // The additional choice opens its window.
  script += "select Form1.SignalButton #1\n"
            "click Form1.IsAdditionalChoose\n"
            "expect Form4.Form4.Visible true\n"
            "expect Form1.IsAdditionalChoose.Checked true\n"
            "close Form4\n"
            // A file: its settings window, and after it is accepted the
            // windows as they were (all hidden); then the preview.
            "answer OK " + dir_ + "/signal.dat\n"
            "click Form1.N6\n"
            "waitfor Form7.Form7.Visible true\n"
            "png Form7 " + pictures + "Form7.png\n"
            "click Form7.Agree\n"
            "waitfor Form1.Form1.Visible true\n";
  for (const char* form : {"Form2", "Form3", "Form4", "Form5", "Form6", "Form7"}) {
    script += "expect " + std::string(form) + "." + form + ".Visible false\n";
  }
  script += "expect Form1.N18.Enabled true\n"
            "click Form1.N18\n"
            "expect Form6.Form6.Visible true\n"
            "wait 200\n"
            "png Form6 " + pictures + "Form6.png\n"
            "click Form1.N18\n"
            "expect Form6.Form6.Visible false\n"
            "close\n";
  Start(script);
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(Stderr().find("run script"), std::string::npos) << Stderr();
  EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
  for (const char* form : {"Form2", "Form3", "Form4", "Form5", "Form6", "Form7"}) {
    QImage picture(QString::fromStdString(pictures + form + ".png"));
    EXPECT_FALSE(picture.isNull()) << form;
    if (const char* keep = std::getenv("QOR_KEEP_PICTURES")) {
      fs::copy_file(pictures + form + ".png", std::string(keep) + "/" + form + ".png",
                    fs::copy_options::overwrite_existing);
    }
  }
}

TEST_F(GeneratorProgram, ALowerLoadLimitsWhatTheRowTakesAndWhatTheBoardGets) {
  // 10 ohms: 20 V * 10 / 60 = 3.33 V at the load. 8 V typed on the keypad
  // is held at that limit (as far as the row's five digits go), and the
  // block sent is the limit's.
  Start("select Form1.SignalButton #0\n"
        "click Form1.N9\n"
        "text Form3.Edit3 10\n"
        "key Form3.Edit3 Enter\n"
        "expect Form3.Form3.Visible true\n"
        "expect Form4.Form4.Visible false\n"
        "expect Form1.IsAmpChoose.Checked true\n"
        "expect Form1.MaxBar \"3.33333 В\"\n"
        "click Form1.N1\n"
        "click Form2.KeyC\n"
        "click Form2.Key0\n"
        "click Form2.Key0\n"
        "click Form2.Key8\n"
        "expect Form1.AmpMain \"3.33330 В\"\n"
        "png " + dir_ + "/limited.png\n"
        "click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "click Form1.StartButton\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  const std::string settings = Settings();
  EXPECT_NE(settings.find("\r\nRLoad=10\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\r\nAmplitude=3.3333\r\n"), std::string::npos) << settings;
  const auto blocks = [this] {
    std::vector<std::string> out;
    for (const simboard::CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log")) {
      if (r.call == "GetData") out.push_back(r.Field("hash"));
    }
    return out;
  };
  const std::vector<std::string> played = blocks();
  ASSERT_EQ(played.size(), 1u) << CallLog();
  // The same block as a start with the limit already stored.
  fs::remove(dir_ + "/calls.log");
  Start("click Form1.StartButton\n"
        "waitfor Form1.StartButton \"Стоп\"\n"
        "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
        "expect Form1.AmpMain \"3.33330 В\"\n"
        "click Form1.StartButton\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(blocks(), played) << CallLog();
}

TEST_F(GeneratorProgram, APresetSavedInTheFirstRunIsThereInTheNext) {
  // A fresh system: no maker's folder yet.
  ASSERT_FALSE(fs::exists(dir_ + "/config"));
  Start("click Form1.N4\n"
        "click Form5.SaveButton\n"
        "expect Form5.SaveList.Items signal0\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  std::error_code ec;
  EXPECT_EQ(fs::file_size(ConfigFile("generator.sav"), ec), 88u);
  Start("click Form1.N4\n"
        "expect Form5.SaveList.Items signal0\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
}

TEST_F(GeneratorProgram, APresetsFileThatCannotBeWrittenIsReported) {
  // The presets file is a link into a folder that is not there (a disk that
  // is not mounted): nothing can be written.
  fs::create_directories(fs::path(ConfigFile("generator.sav")).parent_path());
  fs::create_symlink(dir_ + "/unmounted/generator.sav", ConfigFile("generator.sav"));
  Start("click Form1.N4\n"
        "click Form5.SaveButton\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе удалось записать файл сохранений \"" + ConfigFile("generator.sav") +
                     "\":\\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// A presets file that is a named pipe is never replaced by a file: the save is refused and
// said; one that is a device is written where it stands.
TEST_F(GeneratorProgram, APresetsFileThatIsNoRegularFileIsNeverReplaced) {
  const std::string file = ConfigFile("generator.sav");
  fs::create_directories(fs::path(file).parent_path());
  ASSERT_TRUE(qortest::MakeFifo(file));
  Start("click Form1.N4\n"
        "click Form5.SaveButton\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "MessageBox\tОшибка\tНе удалось записать файл сохранений \"" + file +
                             "\":\\nit is a named pipe or a socket\tOK\n");
  EXPECT_TRUE(fs::is_fifo(file));

  if (!qortest::MakeNullDevice(dir_ + "/null")) GTEST_SKIP() << "no device node can be made here";
  fs::remove(file);
  fs::create_symlink(dir_ + "/null", file);
  fs::remove(dir_ + "/dialogs.log");
  Start("click Form1.N4\n"
        "click Form5.SaveButton\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_TRUE(qortest::IsLinkTo(file, dir_ + "/null"));
  EXPECT_TRUE(fs::is_character_file(dir_ + "/null"));
}

// A named pipe or an endless device in the settings file's place is refused at once, said,
// and left as it is.
TEST_F(GeneratorProgram, ASettingsFileThatIsNoPlainFileIsNeverWaitedForNorWrittenOver) {
  const std::string file = ConfigFile("generator.cfg");
  const auto run = [&] {
    fs::remove(dir_ + "/dialogs.log");
    Start("close\n");
    return Wait();
  };
  qortest::ExpectNoPlainSettingsFileLeftAsItIs(file, "Ошибка", false, dir_, false, run, [&] { return DialogLog(); },
                                             [&] { return Stderr(); });
}

// A file that reads as empty although it holds something (old CR line ends, a damaged section
// name) is set aside and said; a refused one whose folder does not let it be moved aside is
// left as it is.
TEST_F(GeneratorProgram, ASettingsFileReadAsEmptyIsSetAsideAndOneThatCannotBeIsLeftAsItIs) {
  const std::string file = ConfigFile("generator.cfg");
  const std::string folder = fs::path(file).parent_path().string();
  fs::create_directories(folder);
  const std::string texts[] = {qortest::WithCrLineEnds("[Application]\r\nRLoad=75\r\n"),
                               "[Applic\x01tion]\r\nRLoad=75\r\n"};
  std::string aside = file + ".bad";
  for (const std::string& text : texts) {
    std::ofstream(file, std::ios::binary) << text;
    fs::remove(dir_ + "/dialogs.log");
    Start("close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog(),
              qortest::SetAsideBox("Ошибка", file, qortest::NoneOfTheProgramsSettings(false), aside, false));
    EXPECT_EQ(ReadFile(aside), text);
    EXPECT_NE(Settings().find("\r\nRLoad=50\r\n"), std::string::npos) << Settings();
    EXPECT_EQ(Settings().find("Applic\x01tion"), std::string::npos) << Settings();
    aside = file + ".bad.2";
  }

  const qortest::DamagedSettings kind = qortest::DamagedSettingsKinds("Application", "RLoad", "75").front();
  std::ofstream(file, std::ios::binary) << kind.text;
  fs::remove(dir_ + "/dialogs.log");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  StartProgram(qortest::AsOrdinaryUser({QOR_MODULE_GENERATOR}), "close\n");
  const int status = Wait();
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(status, 0) << Stderr();
  EXPECT_EQ(DialogLog(), qortest::LeftAsItIsBox("Ошибка", file, kind.reasonRussian, "Permission denied", false));
  EXPECT_EQ(ReadFile(file), kind.text);
  EXPECT_EQ(Stderr().find("generator: the settings were not saved"), std::string::npos) << Stderr();
}

// Settings that cannot be saved at the close are shown to the person who closed the window;
// a close asked by SIGTERM keeps the line on stderr alone.
// (QOR_UNATTENDED empty: not unattended, and the boxes still answered on the headless screen)
TEST_F(GeneratorProgram, SettingsNotSavedAtTheCloseAreShownToWhoClosedTheWindow) {
  fs::create_directories(dir_ + "/config");
  std::ofstream(dir_ + "/config/JSC Kelmar-Osten") << "x";  // a file where the folder belongs
  const std::string file = ConfigFile("generator.cfg");
  const std::string reason = "the folder " + dir_ + "/config/JSC Kelmar-Osten cannot be created: Not a directory";
  const std::string line = "generator: the settings were not saved to " + file + ": " + reason + "\n";
  StartProgram({QOR_MODULE_GENERATOR}, "close\n", {}, {{"QOR_UNATTENDED", ""}});
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(DialogLog().find(qortest::NotSavedBox("Ошибка", file, reason, false)), std::string::npos) << DialogLog();
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();

  fs::remove(dir_ + "/dialogs.log");
  StartProgram({QOR_MODULE_GENERATOR}, "png " + dir_ + "/shown.png\nwait 600000\n", {}, {{"QOR_UNATTENDED", ""}});
  ASSERT_TRUE(WaitForFile(dir_ + "/shown.png", std::chrono::seconds(60))) << Stderr();
  kill(run_->Pid(), SIGTERM);
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog().find("Настройки не сохранены"), std::string::npos) << DialogLog();
  EXPECT_NE(Stderr().find(line), std::string::npos) << Stderr();
}

TEST_F(GeneratorProgram, APresetsFileWithAPartOfARecordIsKeptAside) {
  const std::string whole(88, '\0');
  for (const std::string& bytes : {std::string(87, 'x'), whole + whole + std::string(24, 'y')}) {
    SCOPED_TRACE(bytes.size());
    fs::remove_all(dir_ + "/config");
    fs::remove(dir_ + "/dialogs.log");
    fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
    std::ofstream(ConfigFile("generator.sav"), std::ios::binary) << bytes;
    Start("click Form1.N4\n"
          "expect Form5.SaveList.Items \"\"\n"
          "close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    EXPECT_NE(DialogLog().find("MessageBox\tОшибка\tПовреждённые сохранения отложены в файл \"" +
                               ConfigFile("generator.sav.bad") + "\""),
              std::string::npos)
        << DialogLog();
    EXPECT_EQ(ReadFile(ConfigFile("generator.sav.bad")), bytes);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(ConfigFile("generator.sav"), ec), 0u);
  }
}

// One preset record as the presets file holds it: the name, the signal type,
// amplitude, frequency, duration, offset, filter, polarity, single shot.
std::string PresetBytes(const std::string& name, std::int32_t type, double amplitude, double frequency,
                        std::int32_t polarity = 2) {
  std::string r(88, '\0');
  r.replace(0, name.size(), name);
  const auto put = [&r](std::size_t at, const void* value, std::size_t size) {
    r.replace(at, size, static_cast<const char*>(value), size);
  };
  put(32, &type, 4);
  put(40, &amplitude, 8);
  put(48, &frequency, 8);
  const double duration = 0.001;
  put(56, &duration, 8);
  put(76, &polarity, 4);
  return r;
}

TEST_F(GeneratorProgram, DamagedPresetsAreSetAsideBesideAnEarlierCopyAndTheGoodOnesStay) {
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  // A copy set aside by an earlier run stays as it is.
  const std::string earlier = "an earlier copy";
  std::ofstream(ConfigFile("generator.sav.bad"), std::ios::binary) << earlier;
  const std::string good1 = PresetBytes("sine", 1, 2.5, 1000);
  const std::string bad = PresetBytes("broken", 1, 99, 1000);
  const std::string good2 = PresetBytes("pulse", 2, 1, 50, 0);
  const std::string bytes = good1 + bad + good2;
  std::ofstream(ConfigFile("generator.sav"), std::ios::binary) << bytes;
  Start("click Form1.N4\n"
        "expect Form5.SaveList.Items \"sine|pulse\"\n"
        "expect Form5.AmpMain \"2.50000 В\"\n"
        "png Form5 " + dir_ + "/presets.png\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "MessageBox\tОшибка\tПовреждённые сохранения отложены в файл \"" +
                             ConfigFile("generator.sav.bad.2") + "\"\tOK\n");
  EXPECT_EQ(ReadFile(ConfigFile("generator.sav.bad")), earlier);
  EXPECT_EQ(ReadFile(ConfigFile("generator.sav.bad.2")), bytes);
  EXPECT_EQ(ReadFile(ConfigFile("generator.sav")), good1 + good2);
  // The next start lists them without a word.
  fs::remove(dir_ + "/dialogs.log");
  Start("click Form1.N4\n"
        "expect Form5.SaveList.Items \"sine|pulse\"\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_FALSE(fs::exists(ConfigFile("generator.sav.bad.3")));
}

TEST_F(GeneratorProgram, ARefusedSettingsFileIsKeptAsideAndTheUserIsTold) {
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  // Each damaged file goes to a name of its own: none overwrites the one before.
  std::vector<std::pair<std::string, std::string>> asides;
  for (const qortest::DamagedSettings& kind : qortest::DamagedSettingsKinds("Application", "RLoad", "75")) {
    SCOPED_TRACE(kind.what);
    std::ofstream(ConfigFile("generator.cfg"), std::ios::binary) << kind.text;
    fs::remove(dir_ + "/dialogs.log");
    Start("close\n");
    EXPECT_EQ(Wait(), 0) << Stderr();
    const std::string aside =
        ConfigFile("generator.cfg.bad") + (asides.empty() ? std::string() : "." + std::to_string(asides.size() + 1));
    asides.emplace_back(aside, kind.text);
    // Told once, in the language of the defaults (Russian).
    EXPECT_EQ(DialogLog(), qortest::RefusedSettingsBox("Ошибка", ConfigFile("generator.cfg"), aside, kind, false));
    for (const auto& [path, bytes] : asides) EXPECT_EQ(ReadFile(path), bytes) << path;
    // The defaults are written at the end.
    EXPECT_EQ(Settings().rfind("[Application]\r\nLanguage=0\r\nDeviceName=KVON8USB\r\n", 0), 0u) << Settings();
    EXPECT_NE(Settings().find("\r\nRLoad=50\r\n"), std::string::npos) << Settings();
  }
  // A file that reads is read without a word.
  fs::remove(dir_ + "/dialogs.log");
  Start("close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  EXPECT_FALSE(fs::exists(ConfigFile("generator.cfg.bad.5")));
}

TEST_F(GeneratorProgram, WindowsKeptOffEveryScreenComeBackOntoTheScreen) {
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  // Two screens side by side: 800 x 600, and 640 x 480 to its right.
  const std::string platform = qortest::OffscreenWithScreens(dir_ + "/screens.json", {{0, 0, 800, 600}, {800, 0, 640, 480}});
  // The main window far off below and to the right; the keypad partly on the
  // first screen; the settings window far to the left; the additional window
  // on the second screen; the presets window right of both; the preview
  // wider than any screen, below the first.
  std::ofstream(ConfigFile("generator.cfg"), std::ios::binary)
      << "[Application]\r\nMain_X=16777215\r\nMain_Y=16777215\r\nKeyboard_X=-100\r\nKeyboard_Y=590\r\n"
         "Options_X=-5000\r\nOptions_Y=40\r\nAdditional_X=1000\r\nAdditional_Y=300\r\nSave_X=3000\r\nSave_Y=10\r\n"
         "View_X=20\r\nView_Y=5000\r\nView_DX=2000\r\nView_DY=300\r\n";
  StartProgram({QOR_MODULE_GENERATOR}, "png " + dir_ + "/main.png\nclose\n", {}, {{"QT_QPA_PLATFORM", platform}});
  EXPECT_EQ(Wait(), 0) << Stderr();
  EXPECT_EQ(DialogLog(), "");
  const std::string s = Settings();
  const auto value = [&s](const std::string& key) {
    const std::size_t at = s.find("\r\n" + key + "=");
    return at == std::string::npos ? -999999 : std::atoi(s.c_str() + at + key.size() + 3);
  };
  // Into the nearest corner of the second screen (the main window is 265 high).
  EXPECT_GT(value("Main_X"), 800) << s;
  EXPECT_LE(value("Main_X"), 800 + 640 - 300) << s;
  EXPECT_EQ(value("Main_Y"), 480 - 265) << s;
  // Shown in part, or on the second screen: kept exactly.
  EXPECT_EQ(value("Keyboard_X"), -100);
  EXPECT_EQ(value("Keyboard_Y"), 590);
  EXPECT_EQ(value("Additional_X"), 1000);
  EXPECT_EQ(value("Additional_Y"), 300);
  // To the near edge of the nearest screen.
  EXPECT_EQ(value("Options_X"), 0);
  EXPECT_EQ(value("Options_Y"), 40);
  EXPECT_GT(value("Save_X"), 800);
  EXPECT_LT(value("Save_X"), 800 + 640);
  EXPECT_EQ(value("Save_Y"), 10);
  // Wider than the screen: as wide as the screen, at its bottom.
  EXPECT_EQ(value("View_X"), 0);
  EXPECT_EQ(value("View_DX"), 800);
  EXPECT_EQ(value("View_DY"), 300);
  EXPECT_EQ(value("View_Y"), 600 - 300);
}

TEST_F(GeneratorProgram, AHugeResistanceCountStartsAndEnds) {
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  std::ofstream(ConfigFile("generator.cfg"), std::ios::binary)
      << "[Application]\r\nResistCount=2147483647\r\nResistList_0=75\r\n";
  Start("png " + dir_ + "/shown.png\nclose\n");
  EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << Stderr();
  const std::string settings = Settings();
  EXPECT_NE(settings.find("\r\nResistCount=1000\r\nResistList_0=75\r\nResistList_1=50\r\n"), std::string::npos)
      << settings.substr(0, 2000);
  EXPECT_NE(settings.find("\r\nResistList_999=50\r\n"), std::string::npos);
  EXPECT_EQ(settings.find("\r\nResistList_1000="), std::string::npos);
}

// A file of 1000 words, loaded and accepted; the preview is opened by hand.
std::string LoadFileAndOpenThePreview(const std::string& dir) {
  fs::create_directories(dir + "/config/JSC Kelmar-Osten");
  std::ofstream(dir + "/config/JSC Kelmar-Osten/generator.cfg", std::ios::binary) << "[Application]\r\nAutoView=0\r\n";
  std::ofstream file(dir + "/signal.dat", std::ios::binary);
  for (int i = 0; i < 1000; ++i) {
    const auto word = static_cast<std::int16_t>(i * 13 - 4000);
    file.write(reinterpret_cast<const char*>(&word), sizeof word);
  }
  return "answer OK " + dir + "/signal.dat\n"
         "click Form1.N6\n"
         "waitfor Form7.Form7.Visible true\n"
         "click Form7.Agree\n"
         "waitfor Form1.Form1.Visible true\n"
         "click Form1.N18\n"
         "expect Form6.Form6.Visible true\n"
         "wait 200\n";
}

// The block's start in the settings saved at the end.
long BlockStartSaved(const std::string& settings) {
  const std::size_t at = settings.find("\r\nBlockStart=");
  return at == std::string::npos ? -1 : std::strtol(settings.c_str() + at + 13, nullptr, 10);
}

TEST_F(GeneratorProgram, ThePreviewCursorFollowsThePointerAndAClickTakesTheSampleUnderIt) {
  // The same move and click at two points: the block starts at the sample under the pointer,
  // further right for the point further right.
  std::vector<long> starts;
  for (int x : {100, 250}) {  // the preview is 348 pixels wide
    const std::string at = std::to_string(x) + " 150";
    Start(LoadFileAndOpenThePreview(dir_) +
          "move Form6.PaintBox1 " + at + "\n"
          "png Form6 " + dir_ + "/cursor.png\n"
          "press Form6.PaintBox1 " + at + "\n"
          "release Form6.PaintBox1 " + at + "\n"
          "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    starts.push_back(BlockStartSaved(Settings()));
    if (const char* keep = std::getenv("QOR_KEEP_PICTURES"))
      fs::copy_file(dir_ + "/cursor.png", std::string(keep) + "/generator-preview-cursor-" + std::to_string(x) + ".png",
                    fs::copy_options::overwrite_existing);
  }
  EXPECT_GT(starts[0], 50) << Settings();
  EXPECT_GT(starts[1], starts[0] + 200) << Settings();
  EXPECT_LT(starts[1], 999) << Settings();
}

TEST_F(GeneratorProgram, TheAboutLinkTurnsBlueUnderThePointerAndBackOffIt) {
  Start("click Form1.N12\n"
        "expect Form3.PageControl1.ItemIndex 3\n"
        "move Form3.Label13 5 5\n"
        "expect Form3.Label13.FontColor #0000FF\n"
        "move Form3.TabSheet5 300 210\n"
        "expect Form3.Label13.FontColor #000000\n"
        "close Form3\n"
        "close\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
}

TEST_F(GeneratorProgram, OpeningTheFlashMenuWithTheUsbBoardDisablesErasing) {
  // Before the menu opens the item looks enabled; opening it runs its preparation.
  Start("expect Form1.N17.Enabled true\n"
        "choose Form1.N15 Стереть\n"
        "close\n");
  EXPECT_EQ(Wait(), 3) << Stderr();
  EXPECT_NE(Stderr().find("choose Form1.N15 Стереть: N15: the item Стереть is disabled"), std::string::npos)
      << Stderr();
  EXPECT_EQ(DialogLog(), "") << "nothing was asked";
}

}  // namespace
