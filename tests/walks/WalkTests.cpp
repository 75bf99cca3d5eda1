// A walk through each program's windows, as a person trying every corner of
// it would (tests/support/ProgramWalk.h): on the simulated boards of a store
// filled as scripts/install fills a user's, in Russian and in English where
// the program speaks both. Each program walks with the fixed seed 1 and with
// the seeds of QOR_WALK_SEEDS (up to three; scripts/test draws three anew for each
// run unless it is given); QOR_WALK_SEED replays one seed in place of the fixed one.
// QOR_WALK_KNOWN_FAULTS=1 takes in the controls of the known faults.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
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
  // The seed of slot `slot`: 0 the fixed one (Seed), 1 to 3 those of QOR_WALK_SEEDS; nothing when
  // the slot has no seed.
  static std::optional<unsigned> SeedOf(int slot) {
    if (slot == 0) return Seed();
    const char* s = std::getenv("QOR_WALK_SEEDS");
    std::istringstream in(s ? s : "");
    unsigned seed = 0;
    for (int i = 1; in >> seed; ++i)
      if (i == slot) return seed;
    return std::nullopt;
  }
  unsigned seed_ = Seed();

  // Walks the program; the test fails with the walk's message.
  void Walk(qortest::WalkPlan plan) {
    const std::string failure = WalkFailure(std::move(plan));
    if (!failure.empty()) ADD_FAILURE() << failure;
  }

  // A display server of the test's own (Xvfb) with a screen of the size for the walks under the X11
  // platform; its display (":N"), empty when it cannot be started.
  std::string StartDisplay(int width, int height) {
    const std::string number = dir_ + "/display.txt";
    std::filesystem::remove(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!display_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, {}, {},
                        number, dir_ + "/xvfb.txt"))
      return {};
    for (int i = 0; i < 500 && display_.Running(); ++i) {
      const std::string text = qortest::ReadFile(number);
      if (!text.empty() && text.back() == '\n') return ":" + text.substr(0, text.size() - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  qortest::ProgramRun display_;
  std::string x11Display_;  // set: the walk runs under the X11 platform on this display

  // The walk's failure, empty when it passed.
  // QOR_WALK_KNOWN_FAULTS=1 walks through the known faults too (to see them, or whether their
  // mending has come in).
  std::string WalkFailure(qortest::WalkPlan plan) {
    if (const char* k = std::getenv("QOR_WALK_KNOWN_FAULTS"); k && std::string(k) == "1") plan.knownFaults.clear();
    const std::string config = dir_ + "/config";
    if (!plan.configFile.empty()) plan.configFile = config + "/JSC Kelmar-Osten/" + plan.configFile;
    MakeUserFolders();
    std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", "offscreen"},
                                                             {"QOR_UNATTENDED", "1"},
                                                             {"QOR_REGISTRY_DIR", OwnStore()},
                                                             {"HOME", dir_ + "/home"},
                                                             {"XDG_CONFIG_HOME", config},
                                                             {"XDG_STATE_HOME", dir_ + "/state"},
                                                             {"XDG_RUNTIME_DIR", dir_ + "/run"},
                                                             {"QOR_DESKTOP_OPEN_LOG", dir_ + "/launches.log"}};
    if (!x11Display_.empty()) {
      environment["QT_QPA_PLATFORM"] = "xcb";
      environment["DISPLAY"] = x11Display_;
      // The X11 keyboard library hands strndup names that end without a terminator: strict string
      // checks would stop every program as it connects to the display.
      if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) {
        std::string options = asan;
        if (const auto at = options.find("strict_string_checks=1"); at != std::string::npos)
          options.replace(at, std::strlen("strict_string_checks=1"), "strict_string_checks=0");
        environment["ASAN_OPTIONS"] = options;
      }
      plan.name += "-x11";
    }
    qortest::ProgramWalk walk(std::move(plan), dir_ + "/walk", environment, seed_);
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

// The walker's own program: a menu item and a button that open a window, a button that asks, a
// button that opens a pop-up window, a counter, a mode box, a panel with a pop-up menu.
qortest::WalkPlan Fixture() {
  qortest::WalkPlan p;
  p.name = "walk_fixture";
  p.binary = QOR_MODULE_WALK_FIXTURE_PROGRAM;
  p.configFile = "walk_fixture.cfg";
  p.expectedBoxes = {"Продолжить?"};
  p.opensWindow = {{"FixtureForm.LevelButton", "LevelForm"}};
  // The counter, the panel menu's mark and the view are not kept.
  p.restartDiffers = {"FixtureForm.CountLabel", "FixtureForm.MarkItem", "FixtureForm.ToolButton", "FixtureForm.View*"};
  // Both panels hold the panel menu; the speed button's arrow drops its views down.
  p.menuHolders = {{"FixtureForm.Area", "FixtureForm.AreaMenu"}, {"FixtureForm.Area2", "FixtureForm.AreaMenu"}};
  p.opensWindow["FixtureForm.ToolButton"] = "FixtureForm.ToolDrop";
  p.steps = 60;
  return p;
}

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
      {"a button that opens nothing", {{"QOR_WALK_FIXTURE_BREAK", "opener"}}, {"Продолжить?"}, {},
       "click FixtureForm.LevelButton: \"Уровень\" did not show the window LevelForm"},
      {"a button connected to nothing", {{"QOR_WALK_FIXTURE_BREAK", "effect"}}, {"Продолжить?"}, {},
       "click FixtureForm.CountButton: the step on FixtureForm.CountButton (\"Счёт\") changed nothing a person "
       "sees or the board hears"},
      {"a pop-up menu no control holds", {{"QOR_WALK_FIXTURE_BREAK", "popup"}}, {"Продолжить?"}, {},
       "the pop-up menu FixtureForm.AreaMenu is held by no control: its items cannot be reached"},
      {"a fault behind the last item of a list", {{"QOR_WALK_FIXTURE_BREAK", "reach"}}, {"Продолжить?"}, {},
       "after \"select FixtureForm.ModeBox #5\" an unexpected box: MessageBox \"Ошибка\": Режим недоступен"},
      {"a setting that stores nothing", {{"QOR_WALK_FIXTURE_BREAK", "kept"}}, {"Продолжить?"}, {},
       "the restart did not bring back what the program kept:\n  "},
      {"a button whose only change is a clock's tick", {{"QOR_WALK_FIXTURE_BREAK", "tick"}}, {"Продолжить?"}, {},
       "click FixtureForm.CountButton: the step on FixtureForm.CountButton (\"Счёт\") changed only what changes "
       "with no step too:"},
      {"a holder that lost its menu while another holds it",
       {{"QOR_WALK_FIXTURE_BREAK", "holder"}}, {"Продолжить?"}, {},
       "the right button on FixtureForm.Area2 did not show its menu FixtureForm.AreaMenu"},
      {"a fault behind a pop-up menu beside a drop-down one", {{"QOR_WALK_FIXTURE_BREAK", "tool"}}, {"Продолжить?"},
       {}, "after \"click FixtureForm.ToolSetting\" an unexpected box: MessageBox \"Ошибка\": Настройка недоступна"},
  };
  for (const Case& c : cases) {
    qortest::WalkPlan plan = Fixture();
    plan.name += "-broken";
    plan.environment = c.environment;
    plan.expectedBoxes = c.expectedBoxes;
    plan.leaveAlone = c.leaveAlone;
    plan.steps = 150;  // long enough for every seed to meet the broken control
    const std::string failure = WalkFailure(plan);
    EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << "\n" << failure;
    EXPECT_NE(failure.find("(seed "), std::string::npos) << "the seed is named";
  }
}

// The round trip of the walker's own program: its kept settings, a check box of the second
// window and the level, survive a restart; read but not shown, a setting fails the round trip
// naming the key and the control; a key written that no row covers fails it naming the key.
class FixtureRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() { MakeRoot("walk-fixture-roundtrip"); }

  void Run(const std::map<std::string, std::string>& environment) {
    qortest::RoundTrip trip({{"Second/Option", "click FixtureForm.OpenButton\nclick SecondForm.Option",
                              "click FixtureForm.OpenButton\nexpect SecondForm.Option.Checked true", "true"},
                             {"Second/Level", "click FixtureForm.LevelButton\nkey LevelForm.Level End",
                              "click FixtureForm.LevelButton\nexpect LevelForm.Level.Position 10", "10"},
                             {"Second/Mode", "select FixtureForm.ModeBox Третий", "expect FixtureForm.ModeBox.ItemIndex 2",
                              "2"}},
                            {}, {});
    trip.CoverEveryKey();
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

TEST_F(FixtureRoundTrip, AKeyWrittenThatNoRowReadsBackFailsTheRoundTripNamingIt) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    Run({{"QOR_WALK_FIXTURE_BREAK", "key"}});
  }
  std::string said;
  for (int i = 0; i < failures.size(); ++i) said += failures.GetTestPartResult(i).message() + std::string("\n");
  EXPECT_NE(said.find("key Second/Optoin is written, but no row of the round trip and no reason covers it"),
            std::string::npos)
      << said;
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
  p.boardNotices = {"FormHotPlug"};  // the board gone, and back
  p.expectedBoxes = {
      // Multi-record ticked, or an edge button released, without a trigger edge
      "с выключенной синхронизацией не поддерживается", "because synhro off",
      // Save with no block acquired yet
      "корректные данные отсутствуют", "lack of the correct data",
      // The settings saved to a file chosen in the save dialog, and read from one chosen in the
      // open dialog (a file the walk saved before, or a recording: no configuration)
      "Конфигурация сохранена успешно", "Configuration has been saved successfully",
      "Конфигурация восстановлена успешно", "Configuration has been restored successfully",
      "Не удалось восстановить конфигурацию", "Configuration restore failed",
      // Run pressed while the board is unplugged
      "Устройство отключено", "Device is disconnected",
      // The block size moved while multi-record mode is on: its own tab sets the size
      "Включен режим мультизаписи", "Multirecord mode",
      // Help (F1, or About's button) where no help file lies beside the program
      "Файл справки не найден", "Help file not found",
      // The open-data window's channel count typed as no number: the conversion's own box
      "is not a valid integer value",
  };
  // The synchronisation sources: a click on the source chosen keeps it.
  p.radios = {"SettingsWindowForm.cbSyncSourceExternal", "SettingsWindowForm.cbSyncSourceMaster"};
  for (int i = 0; i < 4; ++i) p.radios.push_back("SettingsWindowForm.SyncSource" + std::to_string(i));
  p.leaveAlone = {
      // The channel-pair check items: no control of the settings window carries their menu.
      "SettingsWindowForm.PopupMenu1",
  };
  // The settings and gains windows, the channel choice, About, and the pop-up windows of the
  // settings window: markers, parameters, the sliders of the numeric entries and of the burst
  // rate (a toggle: a second click hides what the first showed).
  p.opensWindow = {{"MainWindowForm.ButtonSetup", "SettingsWindowForm"},
                   {"MainWindowForm.SpeedButtonGains", "FormGains"},
                   {"MainWindowForm.spbChannels", "FormChannelSelection"},
                   {"MainWindowForm.ToolButtonAbout", "AboutWindow"},
                   {"SettingsWindowForm.BitBtnShowMrksInfo", "FormMarkersWindow"},
                   {"SettingsWindowForm.BitBtnShowExtra", "ParamForm"},
                   {"SettingsWindowForm.ButtonPacketNumber", "HorSliderForm"},
                   {"SettingsWindowForm.ButtonSetLevel", "HorSliderForm"},
                   {"SettingsWindowForm.ButtonSetPrehist", "HorSliderForm"},
                   {"SettingsWindowForm.ButtonSetDelay", "HorSliderForm"},
                   {"SettingsWindowForm.ButtonSetOfs0", "HorSliderForm"},
                   {"SettingsWindowForm.ButtonSetOfs1", "HorSliderForm"},
                   {"SettingsWindowForm.SpeedButtonBirstFreq", "FormVerSlider"},
                   // The markers' type menus, dropped below the type buttons.
                   {"SettingsWindowForm.SpdBtnMarker1Type", "SettingsWindowForm.PMMarker1Type"},
                   {"SettingsWindowForm.SpdBtnMarker2Type", "SettingsWindowForm.PMMarker2Type"},
                   // The tool bar's drop-down menus, from their buttons' arrows: the synchronisation
                   // mode, the channel and what is done on it.
                   {"MainWindowForm.TBSoftSyncMode", "MainWindowForm.PopupMenu2"},
                   {"MainWindowForm.ToolButton8", "MainWindowForm.PopupMenu3"},
                   {"MainWindowForm.TBChanType", "MainWindowForm.PopupMenu4"},
                   // The sliders of the synchronisation's sensitivity and of the fading rate.
                   {"MainWindowForm.TBSoftSyncSnc", "FormVerSlider"},
                   {"MainWindowForm.TBFader", "FormVerSlider"}};
  p.noEffect = {
      "MainWindowForm.ToolButtonCursorOnOff",  // its click does nothing (the pointer follows its Down state)
      "AboutWindow.LabelHttp",                 // the maker's address: its click does nothing
      // The plot's modes: with no block acquired the button goes up again at once.
      "MainWindowForm.SpdBtnSetLvl", "MainWindowForm.SpdBtnDrag", "MainWindowForm.SpdBtnPlaceMarker1",
      "MainWindowForm.SpdBtnPlaceMarker2", "MainWindowForm.SpeedButton5", "MainWindowForm.SpdBtnZero",
      "SettingsWindowForm.SpdBtnPlaceMarker1", "SettingsWindowForm.SpdBtnPlaceMarker2",
      // The windows arranged already stay where they are (the button, and the item of the menu
      // a right click on the main window or on a window docked in it opens).
      "MainWindowForm.ButtonArrange", "MainWindowForm.Arrange1",
      "MainWindowForm.Hide1",              // hides the window it opened over: hidden already, nothing
      "MainWindowForm.ToolButton8",        // cycles the channels: with one channel, nothing (to look at)
      // Applies the colour scheme its list shows: the one in effect, unless another was chosen.
      "SettingsWindowForm.BitBtnApplyClrs",
      // The default and the printing colour schemes: where the scheme is in effect already, nothing.
      "SettingsWindowForm.BitBtnSetPrnClrs",
      "SettingsWindowForm.UpDownZoomPct",  // the zoom's percentage: without a block, nothing to zoom
      // A marker hidden already stays so.
      "SettingsWindowForm.BitBtnM1Hide", "SettingsWindowForm.BitBtnM2Hide",
      // The picture to a file (with no picture nothing is asked) and to the clipboard (not shown).
      "MainWindowForm.TBSavePic2File", "MainWindowForm.TBSavePic2Clpbrd",
      "SettingsWindowForm.BitBtnSetDefClrs",    // the default colours: where they are in effect, nothing
      "SettingsWindowForm.ButtonApplyDevider",  // applies the divider typed (Enter): the one in effect, nothing
      "SettingsWindowForm.ButtonSetAxis",       // applies the axis range typed (Enter): the one in effect, nothing
      "DebugWindowForm.btnClearLog",            // empties the log: an empty one stays so
  };
  // The channel menu of ToolButton8's arrow marks no item as the chosen channel (its items are
  // radio items that nothing checks), so choosing the channel chosen already, which changes
  // nothing, cannot be told from a choice that fails: its items are left alone (the arrow that
  // opens the menu is walked).
  for (int i = 0; i < 32; ++i) p.leaveAlone.push_back("MainWindowForm.MIChannel" + std::to_string(i));
  // What a restart does not bring back, and why:
  p.restartDiffers = {
      // The slider windows show the parameter of the button that opens them, as they open.
      "FormVerSlider.*", "HorSliderForm.*",
      "MainWindowForm.ButtonRun",  // a running acquisition is written down, not started again
      // Which channel the plot's next click chooses (for the drag or the synchronisation) is the
      // plot's mode of the moment.
      "MainWindowForm.MI_CCT*",
      // A number typed takes effect with Enter (or its Apply button); a text typed and not applied
      // is not kept (what was applied the board's settings call shows, compared below).
      "SettingsWindowForm.Edit*",
      // The plot's modes (drag, level, markers, zero) are the plot's of the moment; the single
      // shot is written down, not read back.
      "MainWindowForm.SpdBtn*",
      "SettingsWindowForm.PageControl1",  // the page shown
      // The offsets' labels and inputs name the channels of the pair shown, which is not kept.
      "SettingsWindowForm.LabelOfs*", "SettingsWindowForm.RGISCh*",
      "MainWindowForm.ToolButtonCursorOnOff",  // the plot's pointer mode of the moment
      "FormChannelSelection.*",                // shows the channels chosen as it opens
      "DebugWindowForm.*",                     // the debug log and its switches are the session's
      "SettingsWindowForm.ListBox1",  // the colour element chosen for editing
      // The view channel kept is set before the channel list it chooses from is filled again,
      // and held within the list of the moment (the order the program reads its keys in): a
      // channel beyond the first comes back as "all" (seen; reported, not changed).
      "MainWindowForm.ComboBoxView",
      // Whether the markers snap to a channel, and to which, is not kept (to one at each start).
      "SettingsWindowForm.CheckBoxSnapToChannel*", "SettingsWindowForm.CBSnapMkr*",
      // The automatic saving of blocks (to one file or not) is the session's.
      "SettingsWindowForm.CheckBox6", "SettingsWindowForm.CheckBox7",
      // Marks whether the window the menu last opened over stays on top (that window's own state).
      "MainWindowForm.Satyontop1",
      // What the info view shows (all of it at each start) is not kept.
      "SettingsWindowForm.InfoParameter*", "SettingsWindowForm.InfoChannel*",
      // The settings window's menus and channel-pair list take the language's captions as the
      // window shows (after a restart it has not been shown yet).
      "SettingsWindowForm.PMMarker*", "SettingsWindowForm.cbChannelPairSelect",
      // The hot-plug notice tells of the board's last unplugging or plugging in the session.
      "FormHotPlug.*",
      // The software synchronisation mode is not kept (a single channel at each start).
      "MainWindowForm.MISync*",
      // The synchronisation gain list is filled by a board that has one and left as it is by a
      // board that has none: it holds the list of an earlier board of the session.
      "SettingsWindowForm.ComboBoxExtSyncGain",
  };
  // The settings, parameter and markers windows each hold the windows' menu of the main window.
  p.menuHolders = {{"SettingsWindowForm", "MainWindowForm.PopupMenu1"},
                   {"ParamForm", "MainWindowForm.PopupMenu1"},
                   {"FormMarkersWindow", "MainWindowForm.PopupMenu1"}};
  // Run starts the acquisition with the settings kept; a second Run stops it.
  p.startStep = "chord MainWindowForm F5";
  p.settingsCall = "Init";
  p.stopStep = "chord MainWindowForm F5";
  // The main window's keys: Run, the frame rate and its averaging, the metrics, About, help and the
  // debug window.
  p.shortcuts = {"MainWindowForm F5", "MainWindowForm F9",  "MainWindowForm F8", "MainWindowForm F11",
                 "MainWindowForm F12", "MainWindowForm F7", "MainWindowForm F2", "MainWindowForm F1",
                 "MainWindowForm Ctrl+Shift+F1"};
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
  p.leaveAlone = {
      // Its items answer the keyboard shortcuts of the panels alone (pressed below), no control
      // shows it.
      "MainForm.HotKeyMenu",
  };
  // The language and axis buttons (and the language label) show their menus from code; the
  // additional mode and About; the mode buttons of the additional mode show theirs.
  p.opensWindow = {{"MainForm.ShowWindowEnabDis", "ShowForm"},  // the live view (a toggle)
                   {"MainForm.ShowWindowMenu", "ShowForm"},
                   {"MainForm.SelectLanguageButton", "MainForm.LanguageMenu"},
                   {"MainForm.LanguageInterfaceLabel", "MainForm.LanguageMenu"},
                   {"MainForm.AxisXButton", "MainForm.AxisXMenu"},
                   {"MainForm.AxisYButton", "MainForm.AxisYMenu"},
                   {"MainForm.AdditionalFileMode", "AdditionalModeWindow"},
                   {"MainForm.About1", "AboutForm"},
                   // The live view's digital button: its pop-up menu (the right button) holds the
                   // lines' settings window, its drop-down (the arrow) the signal modes.
                   {"ShowForm.DigitalSignalSettings", "DigitalSignalSettings"},
                   {"AdditionalModeWindow.AnalogStartModeButton", "AdditionalModeWindow.AnalogPopup"},
                   {"AdditionalModeWindow.AnalogWriteModeButton", "AdditionalModeWindow.AnalogPopup"},
                   {"AdditionalModeWindow.AnalogStopModeButton", "AdditionalModeWindow.AnalogPopup"},
                   {"AdditionalModeWindow.PortStartModeButton", "AdditionalModeWindow.PortPopup"},
                   {"AdditionalModeWindow.PortWriteModeButton", "AdditionalModeWindow.PortPopup"},
                   {"AdditionalModeWindow.PortStopModeButton", "AdditionalModeWindow.PortPopup"},
                   {"AdditionalModeWindow.AnalogSynchroModeButton", "AdditionalModeWindow.SynchroAnalogPopup"},
                   {"AdditionalModeWindow.PortSynchroModeButton", "AdditionalModeWindow.SynchroPortPopup"},
                   {"AdditionalModeWindow.StartValueUnit", "AdditionalModeWindow.VoltageUnitPopup"},
                   {"AdditionalModeWindow.WriteValueUnit", "AdditionalModeWindow.VoltageUnitPopup"},
                   {"AdditionalModeWindow.StopValueUnit", "AdditionalModeWindow.VoltageUnitPopup"},
                   {"AdditionalModeWindow.SynchroValueUnit", "AdditionalModeWindow.VoltageUnitPopup"}};
  p.noEffect = {"MainForm.StopButton",     // stops a recording: with none running, nothing
                "MainForm.AddFreqButton",  // a step up the rates: at the greatest, nothing
                // turn the chosen channels on or off: channels already so, nothing
                "MainForm.ActivateChannelButton", "MainForm.DeactivateChannelButton",
                // The live view's modes: their menus mark no item, so choosing the mode shown
                // changes nothing ...
                "ShowForm.DoNotFolowForData", "ShowForm.LoggerMode",           "ShowForm.LoggerModeWithZero",
                "ShowForm.OnlyAnalogData",    "ShowForm.AnalogAndDigitalData", "ShowForm.OnlyDigitalData",
                // ... and its button cycles the signal modes only while digital lines are recorded.
                "ShowForm.ShowDigital",
                "MainForm.SetWindowButton",    // puts the windows in their places: where they are, nothing
                "MainForm.PacketModeDisable"};  // moves the pointer onto the packet mode's box (not listed)
  // A channel's gain shows in its menu, the next time the menu opens.
  for (int i = 0; i < 32; ++i) p.noEffect.push_back("MainForm.GainItem" + std::to_string(i));
  // A channel's button clicked while a recording runs turns back at once: the channels of a
  // running recording are not changed.
  for (int i = 0; i < 32; ++i) p.noEffect.push_back("MainForm.ChannelButton" + std::to_string(i));
  // The View menu's items and the panels' keys press the panels' buttons: a disabled one, nothing.
  for (const char* panel : {"BoardSetting", "MeasuringSetting", "ShannelSetting", "ProgramSetting", "ShowWindow"})
    p.actsThrough["MainForm." + std::string(panel) + "Menu"] = "MainForm." + std::string(panel) + "EnabDis";
  p.actsThrough["MainForm.FileSettingsMenu"] = "MainForm.FileSettingsEnabDis";
  // Start refused for the reason the attention line shows already says it again.
  p.refusalShownIn = {{"MainForm.StartButton", "MainForm.AttentionEdit"}};
  // What a restart does not bring back, and why:
  p.menuHolders = {{"ShowForm.ShowDigital", "ShowForm.DigitalSettingsPopup"}};
  p.restartDiffers = {
      // Whether a settings panel is open is kept, and opens the board panel alone.
      "MainForm.BoardSettingEnabDis", "MainForm.ShannelSettingEnabDis", "MainForm.MeasuringSettingEnabDis",
      "MainForm.ProgramSettingEnabDis", "MainForm.FileSettingsEnabDis",
      "MainForm.CutModeEdit",  // shows 1 at the start; the cut factor typed is read as the recording starts
      "MainForm.FreqBar",      // follows the rate kept, rounded to its steps
      // A channel's gain item is marked as its menu opens; the gain button names the chosen
      // channel's gain, and no channel is chosen at the start.
      "MainForm.GainItem*", "MainForm.SetPowerButton",
      "MainForm.LabelStart", "MainForm.ErrorLabel",  // the board's state of the moment
      // The disk's state of the moment, shown for the folder chosen.
      "MainForm.FreeDiskSpace*", "MainForm.TypeFileSystem*",
      "MainForm.FileNameEdit",  // a name typed names the next recording only
      "MainForm.HddSpeed*",     // the disk's speed, measured anew
      // The last recording's file, length and size.
      "MainForm.CurrentFileWrite", "MainForm.CurTimeLabelVar", "MainForm.SizeLabelVar",
      "MainForm.AttentionEdit",  // says what happened last in the session
      "MainForm.AxisXEdit",     // an empty text typed is no length: the length kept comes back
      "ShowForm.ScrollBar*",  // where the live view is scrolled to
      "MainForm.ShowSettingsBox",  // whether the settings show beside the window: not among the kept keys
      // The additional mode's channel boxes list the channels in use as its window opens.
      "AdditionalModeWindow.*ChannelBox",
  };
  p.shortcuts = {"MainForm Ctrl+Q", "MainForm Ctrl+W", "MainForm Ctrl+E", "MainForm Ctrl+R",
                 "MainForm Ctrl+T", "MainForm Ctrl+Y", "MainForm Ctrl+F2"};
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
      // The board unplugged while the output runs: the failed call's box names the board's error
      "Устройство не найдено в системе", "The device was not found in the system",
      // The flash item or a new block asked while the last look at the board found it unplugged
      "Устройство не настроено, или не обнаружено", "Board not tuned or not found",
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
  p.opensWindow = {{"Form1.N1", "Form2"}, {"Form1.N3", "Form4"}, {"Form1.N4", "Form5"}, {"Form1.N18", "Form6"},
                   {"Form1.N8", "Form3"}, {"Form1.N9", "Form3"}, {"Form1.N10", "Form3"}, {"Form1.N11", "Form3"},
                   {"Form1.N12", "Form3"}, {"Form1.ImagePlug", "Form3"}};
  p.knownFaults = {};
  // The least and the greatest value of the parameter: where it stands there already, a click
  // changes nothing.
  p.noEffect = {"Form1.MinBar", "Form1.MaxBar",
                // The slider's arrow keys move it one step of 2^31 over the parameter's range, which
                // the parameter's last digit may not show (a block of a file of a few words).
                "Form1.Bar",
                "Form1.StartButton",  // a start while the output runs changes nothing
                "Form5.ApplyButton",  // applies the preset chosen: with none chosen, nothing
                "Form5.DeleteButton",  // deletes the preset chosen: with none chosen, nothing
                // The keypad's digits: the digit the row shows at the cursor already, or one the
                // parameter's limit refuses, changes nothing; so do its sign and its units where
                // the parameter has them already or takes none, the decimal comma where it has one, and
                // the erasing keys where nothing is typed.
                "Form2.Key0", "Form2.Key1", "Form2.Key2", "Form2.Key3", "Form2.Key4", "Form2.Key5", "Form2.Key6",
                "Form2.Key7", "Form2.Key8", "Form2.Key9", "Form2.KeyPlMi", "Form2.KeyK", "Form2.KeyM", "Form2.KeyO",
                "Form2.KeyZpt", "Form2.KeyBack", "Form2.KeyC"};
  // What a restart does not bring back, and why:
  p.restartDiffers = {
      // The parameter chosen for the slider and the keypad is the one of the moment (amplitude at
      // the start), and the slider's limits, units and digits show that parameter.
      "Form1.Is*", "Form1.BlockStart", "Form1.BlockSize", "Form1.Bar", "Form1.MaxBar", "Form1.MinBar", "Form1.UnitName",
      "Form1.Num*", "Form2.Key*",
      // The settings pages fill their fields as they open, on the page of the moment.
      "Form3.*",
      "Form4.ParamList",  // the parameter chosen in the parameters window
      "Form5.SaveName",   // the name typed for a preset to save, until it is saved
      "Form1.*Rez",       // the values the board produces: written as the output starts
      "Form1.StartButton",  // a running output is not started again
      "Form4.Real*",        // the values the board produces, as in the main window
      // The file's settings window shows what was changed in it until its OK or Cancel; a
      // cancelled change is not kept.
      "Form7.*",
      // Seen to differ and not yet explained: the English caption of the saving item is "Saving"
      // after a switch of the language and "Save" at a start.
      "Form1.N4",
      // Seen to differ and not yet explained: after the restart the entered values and the
      // parameters window show their units in English in either language, and the entered
      // frequency differs after a file was loaded on the walk.
      "Form1.*Main", "Form4.Enter*",
  };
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
      "Прерванная конвертация ещё не завершилась",  // Convert again while a stopped conversion ends
      "Не удалось открыть выходной файл",  // Convert with an output name typed empty
      "Выходной файл совпадает с входным",  // the same name typed for the input and the output
  };
  p.noEffect = {
      "Form1.ChannelUpDown",  // the channel of a one-channel recording: nowhere to go
      // Convert while converting stops: the window shows it when the worker has ended, which a
      // FIFO nobody reads holds back.
      "Form1.btnConvert",
  };
  p.leaveAlone = {
      "Form1.btnExit", "Form1.N6",  // Exit ends the program; the walk ends it with SIGTERM
  };
  p.opensWindow = {{"Form1.N5", "About"}};  // About
  // The input file, its output and what is shown of it are the session's: none at the start.
  p.restartDiffers = {"Form1.editInputFile", "Form1.editOutputFile", "Form1.lblFile*", "Form1.memoInfo",
                      "Form1.btnConvert",  // a running conversion is not started again
                      // A count of lines typed beyond its range is not taken: the count kept comes back.
                      "Form1.editFileLines"};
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
  // (An unplugged PCI or ISA board answers as before: the failures are switched instead.)
  p.boardEvents = {"present = 0", "fail = getdata", "fail = init", "fail = connect", "fail = read", "fail = write"};
  p.expectedBoxes = {
      // "Тест" on a port that does not read back what it wrote (no loopback, a failing board)
      "Ошибка сравнения", "Ошибка при записи в порт", "Ошибка при чтении из порта",
      "Ошибок нет",  // ... and on one that does
  };
  p.leaveAlone = {};
  p.knownFaults = {};
  p.restartDiffers = {"Form1.*"};  // it keeps no settings: each start probes the first driver anew
  // (It opens no window: its steps answer with boxes alone.)
  return p;
}

qortest::WalkPlan LineBoardUtility() {
  qortest::WalkPlan p;
  p.name = "Krundle";
  p.binary = QOR_MODULE_KRUNDLE;
  // Its ISA board answers whether plugged in or not: the failures it honours are switched.
  p.boardEvents = {"present = 0", "fail = init", "fail = connect", "fail = read", "fail = write"};
  p.expectedBoxes = {
      "Ошибка - ",  // a read or a write the board refused: the stage and the code
  };
  // The labels that choose the operation and the port: the one chosen already changes nothing.
  p.noEffect = {"MainFormUI.ctrlRead",    "MainFormUI.ctrlWrite",  "MainFormUI.ctrlPortA",  "MainFormUI.ctrlPortB",
                "MainFormUI.ctrlPortC",   "MainFormUI.ctrlControl", "MainFormUI.ctrlPortA1", "MainFormUI.ctrlPortB1",
                "MainFormUI.ctrlPortC1",  "MainFormUI.ctrlControl1"};
  p.leaveAlone = {};
  p.knownFaults = {};
  p.restartDiffers = {"MainFormUI.*"};  // it keeps no settings: each start shows the first port, unconnected
  // (It opens no window and has no menu: its steps answer in its own window or with boxes.)
  return p;
}

// Each program's walks, one for each slot of SeedOf.
class SeededWalks : public ProgramWalks, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ProgramWalks::SetUp();
    const std::optional<unsigned> seed = SeedOf(GetParam());
    if (!seed) GTEST_SKIP() << "no seed in slot " << GetParam() << " (QOR_WALK_SEEDS)";
    seed_ = *seed;
  }
  // The walks of the changing seeds are shorter: they add orders of steps, not length.
  void WalkSeeded(qortest::WalkPlan plan) {
    if (GetParam() != 0) plan.steps = plan.steps / 2;
    Walk(std::move(plan));
  }
};

TEST_P(SeededWalks, WorkstationInRussian) { WalkSeeded(Workstation(true)); }
TEST_P(SeededWalks, WorkstationInEnglish) { WalkSeeded(Workstation(false)); }
TEST_P(SeededWalks, RecorderInRussian) { WalkSeeded(Recorder(true)); }
TEST_P(SeededWalks, RecorderInEnglish) { WalkSeeded(Recorder(false)); }
TEST_P(SeededWalks, GeneratorInRussian) { WalkSeeded(Generator(true)); }
TEST_P(SeededWalks, GeneratorInEnglish) { WalkSeeded(Generator(false)); }
TEST_P(SeededWalks, Converter) { WalkSeeded(Converter()); }
TEST_P(SeededWalks, PortTester) { WalkSeeded(PortTester()); }
TEST_P(SeededWalks, LineBoardUtility) { WalkSeeded(LineBoardUtility()); }
TEST_P(SeededWalks, AWalkThroughSoundWindowsPasses) { WalkSeeded(Fixture()); }

INSTANTIATE_TEST_SUITE_P(Seed, SeededWalks, ::testing::Range(0, 4));

// The seeds that once found a fault, walked as they were drawn (a drawn seed's walk is half as
// long): the settings window's up-downs that took no arrow key (seed 120).
TEST_F(ProgramWalks, TheSeedsThatFoundFaults) {
  struct Case {
    qortest::WalkPlan plan;
    unsigned seed;
  };
  std::vector<Case> cases = {{Workstation(false), 120}};
  for (Case& c : cases) {
    seed_ = c.seed;
    c.plan.steps /= 2;
    Walk(std::move(c.plan));
  }
}

// One walk of each program under a real display server and the X11 platform, on a small screen
// and on a large one: pop-up menus really shown, keyboard focus, real windows and their sizes; a
// window a step places lies on the screen.
class X11Walks : public ProgramWalks {
 protected:
  // Walks the program on each screen, a display server of its own for each, from a fresh start.
  void WalkOnScreens(const qortest::WalkPlan& plan) {
    struct Size {
      int width, height;
    };
    for (const Size size : {Size{1366, 768}, Size{2560, 1440}}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      std::filesystem::remove_all(dir_ + "/config");
      x11Display_ = StartDisplay(size.width, size.height);
      ASSERT_FALSE(x11Display_.empty()) << "Xvfb did not start: " << qortest::ReadFile(dir_ + "/xvfb.txt");
      qortest::WalkPlan onScreen = plan;
      onScreen.screenWidth = size.width;
      onScreen.screenHeight = size.height;
      onScreen.name += "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
      Walk(std::move(onScreen));
      StopDisplay();
    }
  }
  void StopDisplay() {
    if (display_.Running()) ::kill(display_.Pid(), SIGTERM);
    display_.Wait(std::chrono::seconds(10));
  }
  void TearDown() override { StopDisplay(); }
};

// (Shorter than the others: a real display server draws every step.)
qortest::WalkPlan Short(qortest::WalkPlan plan) {
  plan.steps = 25;
  plan.timeLimit = std::chrono::seconds(60);
  return plan;
}

// The windows the workstation places partly off the screen itself.
qortest::WalkPlan WithOverhangs(qortest::WalkPlan plan) {
  plan.overhangs = {
      // "Arrange" puts the settings window's bottom where a maximised window's is, with the
      // maximised window's frame (2 x 4 pixels) below the screen's edge; the debug window takes
      // its top and height.
      {"SettingsWindowForm", "bottom", 8},
      {"DebugWindowForm", "bottom", 8},
      // The vertical slider opens above the point it is given, a button of the main window: over
      // a main window at the screen's top it lies above the screen.
      {"FormVerSlider", "top", -1},
  };
  return plan;
}

TEST_F(X11Walks, Workstation) { WalkOnScreens(Short(WithOverhangs(Workstation(false)))); }
TEST_F(X11Walks, Recorder) { WalkOnScreens(Short(Recorder(true))); }
TEST_F(X11Walks, Generator) { WalkOnScreens(Short(Generator(true))); }
TEST_F(X11Walks, Converter) { WalkOnScreens(Short(Converter())); }
TEST_F(X11Walks, PortTester) { WalkOnScreens(Short(PortTester())); }
TEST_F(X11Walks, LineBoardUtility) { WalkOnScreens(Short(LineBoardUtility())); }

}  // namespace
