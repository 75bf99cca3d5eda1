// The keyboard and the mouse on a real display server (tests/support/RealDesktop.h): real key
// presses and pointer clicks reach a program on the X11 platform as a person's do. A small
// program of the tests' own holds the forms layer's rules (DesktopFixtureProgram.cpp); each
// program is then walked with the keyboard from its windows' first control, and the keys and
// clicks its windows name are tried on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ProgramSuite.h"
#include "tests/support/RealDesktop.h"

namespace {

using qortest::DesktopProgram;

class Desktop : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("desktop");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }

  void SetUp() override {
    ProgramSuite::SetUp();
    display_ = screen_.Start(dir_, 1280, 1024);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start: " << qortest::ReadFile(dir_ + "/xvfb.txt");
    ASSERT_TRUE(input_.Open(display_)) << "no test extension on " << display_;
  }

  // Starts a program on the display as a user's session starts it, with `config` as the text of
  // its configuration file `configName`; false (and the test fails) when it does not show.
  bool Start(const std::string& binary, const std::string& configName = {}, const std::string& config = {}) {
    MakeUserFolders();
    if (!configName.empty()) {
      std::filesystem::create_directories(dir_ + "/config/JSC Kelmar-Osten");
      std::ofstream(ConfigFile(configName), std::ios::binary) << config;
    }
    const std::string failure = program_.Start(binary, dir_ + "/program", display_,
                                               {{"QOR_UNATTENDED", "1"},
                                                {"QOR_REGISTRY_DIR", OwnStore()},
                                                {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
                                                {"QOR_DIALOG_LOG", dir_ + "/dialogs.log"},
                                                {"HOME", dir_ + "/home"},
                                                {"XDG_CONFIG_HOME", dir_ + "/config"},
                                                {"XDG_STATE_HOME", dir_ + "/state"},
                                                {"XDG_RUNTIME_DIR", dir_ + "/run"}});
    EXPECT_EQ(failure, "");
    return failure.empty();
  }

  // Clicks the row of a list box with the real pointer.
  void ClickRow(const std::string& list, int row, unsigned button = 1, bool twice = false,
                std::initializer_list<KeySym> held = {}) {
    const DesktopProgram::Rect r = program_.Where(list, "#" + std::to_string(row));
    input_.Click(r.X(10), r.CentreY(), button, twice, held);
  }

  // Clicks the control (at a point of it, its centre by default) with the real pointer.
  void ClickOn(const std::string& control, int dx = -1, int dy = -1, unsigned button = 1, bool twice = false,
               std::initializer_list<KeySym> held = {}) {
    const DesktopProgram::Rect r = program_.Where(control);
    input_.Click(dx < 0 ? r.CentreX() : r.X(dx), dy < 0 ? r.CentreY() : r.Y(dy), button, twice, held);
  }

  // The window's tab stops, the way round them with Tab from its first control, and back with
  // Shift+Tab: each press moves the focus on, every shown, enabled tab stop is reached, and the
  // focus comes back where it started. The way round; empty when it failed (the test fails).
  std::vector<std::string> TabRound(const std::string& window) {
    std::vector<std::string> stops;
    std::string start = program_.Focus(&stops);
    if (start != window && start.rfind(window + ".", 0) != 0) {
      // The window shown is not the active one yet: a click on it makes it so.
      ClickOn(window + "." + window, 2, 2);
      stops.clear();
      start = program_.Focus(&stops);
    }
    if (start != window && start.rfind(window + ".", 0) != 0) {
      ADD_FAILURE() << window << " does not take the keyboard (" << start << ")";
      return {};
    }
    if (stops.empty()) return {};  // a window without tab stops: Tab has nowhere to go
    if (std::find(stops.begin(), stops.end(), start) == stops.end()) {
      input_.Tab();
      stops.clear();
      start = program_.Focus(&stops);
    }
    if (std::find(stops.begin(), stops.end(), start) == stops.end()) {
      ADD_FAILURE() << window << ": Tab does not bring the focus to a tab stop (" << start << ")";
      return {};
    }
    std::vector<std::string> way{start};
    for (std::size_t i = 0; i <= stops.size(); ++i) {
      input_.Tab();
      const std::string now = program_.Focus();
      if (now == start) break;
      if (now == way.back()) {
        ADD_FAILURE() << window << ": Tab stays in " << now;
        return {};
      }
      way.push_back(now);
    }
    EXPECT_EQ(program_.Focus(), start) << window << ": Tab does not come back to " << start;
    EXPECT_EQ(std::set<std::string>(way.begin(), way.end()), std::set<std::string>(stops.begin(), stops.end()))
        << window << ": Tab does not reach every tab stop, or reaches what is none";
    std::vector<std::string> back{start};
    for (std::size_t i = 0; i <= stops.size(); ++i) {
      input_.BackTab();
      const std::string now = program_.Focus();
      if (now == start) break;
      if (now == back.back()) {
        ADD_FAILURE() << window << ": Shift+Tab stays in " << now;
        return {};
      }
      back.push_back(now);
    }
    EXPECT_EQ(program_.Focus(), start) << window << ": Shift+Tab does not come back to " << start;
    std::vector<std::string> reversed{start};
    reversed.insert(reversed.end(), way.rbegin(), way.rend() - 1);
    EXPECT_EQ(back, reversed) << window << ": Shift+Tab does not go the way of Tab backwards";
    return way;
  }

  // Opens each window with its opener (a run-script click), walks it with the keyboard and closes
  // it again.
  void WalkWindows(const std::vector<std::pair<std::string, std::string>>& windows) {
    for (const auto& [opener, window] : windows) {
      program_.Must("click " + opener);
      program_.Must("waitfor " + window + "." + window + ".Visible true");
      program_.Must("wait 200");
      TabRound(window);
      program_.Must("close " + window);
    }
  }

  // What the focus listing says of the window's Enter and Esc buttons ("default", "cancel").
  std::string DialogButton(const std::string& which) {
    std::istringstream in(program_.Must("focus"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(which + "\t", 0) == 0) return line.substr(which.size() + 1);
    return {};
  }

  qortest::VirtualDisplay screen_;
  std::string display_;
  qortest::RealInput input_;
  DesktopProgram program_;
};

// ---------------------------------------------------------------------------------------------
// The forms layer's rules, on the tests' own program.

class DesktopRules : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Start(QOR_MODULE_DESKTOP_FIXTURE_PROGRAM));
  }
  void TearDown() override {
    EXPECT_EQ(program_.End(), 0) << program_.Stderr();
    Desktop::TearDown();
  }
  std::string Log() { return program_.Value("Desk.Log"); }
};

TEST_F(DesktopRules, RightClickInAListKeepsItsSelectionAndDoubleClicksCountOnceAnywhere) {
  ClickRow("Desk.List", 0);
  ClickRow("Desk.List", 2, 1, false, {XK_Control_L});
  ASSERT_EQ(program_.Value("Desk.List.Selected"), "0,2");
  // The right button below the rows, and on a row not chosen, opens the menu and chooses nothing.
  ClickOn("Desk.List", 20, 180, 3);
  EXPECT_EQ(program_.Value("Desk.List.Selected"), "0,2");
  ClickRow("Desk.List", 1, 3);
  EXPECT_EQ(program_.Value("Desk.List.Selected"), "0,2");
  EXPECT_NE(program_.Must("list").find("popped\tDesk.ListMenu"), std::string::npos);
  // The run script's way to the menu meets the same rule.
  program_.Must("choose Desk.List Обратить");
  EXPECT_EQ(program_.Value("Desk.List.Selected"), "1,3,4");
  // A double click below the rows, and one on a row: the handler runs once for each.
  ClickOn("Desk.List", 20, 180, 1, true);
  EXPECT_EQ(Log(), "dbl list");
  ClickRow("Desk.List", 0, 1, true);
  EXPECT_EQ(Log(), "dbl list dbl list");
  // A double click in the text field of an editable combo box is the combo box's.
  ClickOn("Desk.Rate", 20, -1, 1, true);
  EXPECT_EQ(Log(), "dbl list dbl list dbl rate");
}

TEST_F(DesktopRules, MenuKeysActWhereTheFormHearsThem) {
  ClickOn("Desk.Edit1");
  ASSERT_EQ(program_.Focus(), "Desk.Edit1");
  // A hidden item of the main menu; a pop-up menu no control holds is not heard; the pad's menu is
  // heard only while the focus is inside the pad.
  input_.Key(XK_F2, {XK_Control_L});
  input_.Key(XK_F7);
  input_.Key(XK_F6);
  EXPECT_EQ(Log(), "hidden down 118 down 117");
  ClickOn("Desk.Edit2");
  ASSERT_EQ(program_.Focus(), "Desk.Edit2");
  input_.Key(XK_F6);
  input_.Key(XK_F2, {XK_Control_L});
  EXPECT_EQ(Log(), "hidden down 118 down 117 pad hidden");
}

TEST_F(DesktopRules, AltWithALetterTypesNothingAndF10SelectsTheMenuBar) {
  ClickOn("Desk.Edit1");
  ASSERT_EQ(program_.Focus(), "Desk.Edit1");
  input_.Key(XK_f, {XK_Alt_L});
  input_.Key(XK_g);
  EXPECT_EQ(program_.Value("Desk.Edit1"), "g");
  EXPECT_EQ(Log(), "down 70+alt down 71 press g");
  // F10 opens the first menu of the bar for the keyboard; Esc closes it, and the keys go to the
  // edit again.
  input_.Key(XK_F10);
  EXPECT_EQ(Log(), "down 70+alt down 71 press g down 121 file");
  input_.Key(XK_Escape);
  input_.Key(XK_Escape);
  input_.Key(XK_h);
  EXPECT_EQ(program_.Value("Desk.Edit1"), "gh");
  EXPECT_EQ(Log(), "down 70+alt down 71 press g down 121 file down 72 press h");
}

TEST_F(DesktopRules, TabGoesRoundTheTabStopsOnly) {
  ClickOn("Desk.Edit1");
  const std::vector<std::string> way = TabRound("Desk");
  // Speed and tool buttons take no focus, an up-down is no tab stop, and of the radio buttons
  // only the checked one is; the grid (without goTabs) is left by Tab.
  EXPECT_EQ(std::set<std::string>(way.begin(), way.end()),
            (std::set<std::string>{"Desk.Edit1", "Desk.Edit2", "Desk.List", "Desk.Rate", "Desk.Grid", "Desk.Count",
                                   "Desk.RadioA", "Desk.Choice", "Desk.OkButton", "Desk.CancelButton", "Desk.Retry"}));
  // Another radio button checked: it becomes the group's tab stop.
  ClickOn("Desk.RadioB", 8, -1);
  std::vector<std::string> stops;
  program_.Focus(&stops);
  EXPECT_NE(std::find(stops.begin(), stops.end(), "Desk.RadioB"), stops.end());
  EXPECT_EQ(std::find(stops.begin(), stops.end(), "Desk.RadioA"), stops.end());
}

TEST_F(DesktopRules, FixedCellsOfAGridTakeNoFocus) {
  ClickOn("Desk.Grid", 100, 10);   // a fixed cell of the top row
  ClickOn("Desk.Grid", 20, 40);    // a fixed cell of the left column
  EXPECT_EQ(Log(), "-");
  ClickOn("Desk.Grid", 100, 40);
  EXPECT_EQ(Log(), "cell 1,1");
  input_.Key(XK_Up);
  input_.Key(XK_Left);
  EXPECT_EQ(Log(), "cell 1,1");
}

TEST_F(DesktopRules, OkAndCancelBitButtonsAreTheFormsEnterAndEscButtons) {
  ClickOn("Desk.Edit1");
  EXPECT_EQ(DialogButton("default"), "Desk.OkButton");
  EXPECT_EQ(DialogButton("cancel"), "Desk.CancelButton");
  input_.Key(XK_Return);
  input_.Key(XK_Escape);
  EXPECT_EQ(Log(), "down 13 ok down 27 cancel");
  // Made a Retry button, it is no cancel button any more.
  program_.Must("click Desk.Retry");
  ClickOn("Desk.Edit1");
  EXPECT_EQ(DialogButton("cancel"), "");
  input_.Key(XK_Escape);
  EXPECT_EQ(Log(), "down 13 ok down 27 cancel down 27");
}

// ---------------------------------------------------------------------------------------------
// The programs: a keyboard walk of the main window, and the keys and clicks their windows name.

class DesktopPrograms : public Desktop {
 protected:
  void TearDown() override {
    if (program_.Running()) {
      EXPECT_EQ(program_.End(), 0) << program_.Stderr();
    }
    Desktop::TearDown();
  }
};

TEST_F(DesktopPrograms, RecorderChannelListKeepsItsSelectionUnderTheRightButton) {
  ASSERT_TRUE(Start(QOR_MODULE_STROMMEL2, "Strommel2.cfg", "[Strommel]\r\nLanguage=0\r\n"));
  TabRound("MainForm");
  WalkWindows({{"MainForm.About1", "AboutForm"}});
  // The channels' panel, and in its list the channels 0 and 2 chosen with the mouse.
  program_.Must("click MainForm.ShannelSettingEnabDis");
  program_.Must("click MainForm.ExtendedChannelButton");
  program_.Must("waitfor MainForm.ChannelListBox.Visible true");
  ClickRow("MainForm.ChannelListBox", 0);
  ClickRow("MainForm.ChannelListBox", 2, 1, false, {XK_Control_L});
  ASSERT_EQ(program_.Value("MainForm.ChannelListBox.Selected"), "0,2");
  // The right button on a channel not chosen: the menu opens, the choice stays.
  ClickRow("MainForm.ChannelListBox", 1, 3);
  EXPECT_EQ(program_.Value("MainForm.ChannelListBox.Selected"), "0,2");
  EXPECT_NE(program_.Must("list").find("popped\tMainForm.SelectAllMenu"), std::string::npos);
  // Inverting the selection inverts the channels the user chose.
  program_.Must("click MainForm.Invertselection1");
  const std::string inverted = program_.Value("MainForm.ChannelListBox.Selected");
  EXPECT_EQ(inverted.rfind("1,3,4,", 0), 0u) << inverted;
}

TEST_F(DesktopPrograms, RecorderPanelKeysAndTheHiddenMenusArrangeKey) {
  ASSERT_TRUE(Start(QOR_MODULE_STROMMEL2, "Strommel2.cfg", "[Strommel]\r\nLanguage=0\r\n"));
  // Ctrl+Q ... Ctrl+Y turn the panels' buttons over.
  const std::pair<KeySym, const char*> panels[] = {
      {XK_q, "BoardSettingEnabDis"},  {XK_w, "MeasuringSettingEnabDis"}, {XK_e, "FileSettingsEnabDis"},
      {XK_r, "ShannelSettingEnabDis"}, {XK_t, "ProgramSettingEnabDis"},  {XK_y, "ShowWindowEnabDis"}};
  for (const auto& [key, button] : panels) {
    const std::string name = std::string("MainForm.") + button;
    if (program_.Value(name + ".Enabled") != "true") continue;
    const std::string before = program_.Value(name + ".Down");
    input_.Key(key, {XK_Control_L});
    EXPECT_NE(program_.Value(name + ".Down"), before) << "Ctrl+" << static_cast<char>(key) << " on " << button;
    // (The live view, once shown, is the active window.)
    if (key == XK_y) break;
    input_.Key(key, {XK_Control_L});
    EXPECT_EQ(program_.Value(name + ".Down"), before) << "Ctrl+" << static_cast<char>(key) << " on " << button;
  }
  // Ctrl+F2 puts the main window at the top left of the screen.
  const std::string width = program_.Value("MainForm.MainForm.Width");
  const std::string height = program_.Value("MainForm.MainForm.Height");
  program_.Must("place MainForm 200 120 " + width + " " + height);
  ClickOn("MainForm.MainForm", 4, 4);
  input_.Key(XK_F2, {XK_Control_L});
  program_.Must("waitfor MainForm.MainForm.Left 0 5000");
  program_.Must("waitfor MainForm.MainForm.Top 0 5000");
  // F1: the help, which a build does not have beside the program.
  input_.Key(XK_F1);
  program_.Must("wait 300");
  EXPECT_NE(qortest::ReadFile(dir_ + "/dialogs.log").find("Strommel2.chm"), std::string::npos);
}

TEST_F(DesktopPrograms, WorkstationEnterEscAndTheRateBox) {
  ASSERT_TRUE(Start(QOR_MODULE_VANDREL, "vandrel.cfg", "[Application]\r\nLanguage=0\r\n"));
  TabRound("MainWindowForm");
  WalkWindows({{"MainWindowForm.ButtonSetup", "SettingsWindowForm"},
               {"MainWindowForm.SpeedButtonGains", "FormGains"},
               {"MainWindowForm.spbChannels", "FormChannelSelection"},
               {"MainWindowForm.ToolButtonAbout", "AboutWindow"}});
  ClickOn("MainWindowForm.MainWindowForm", 2, 2);
  // F5 runs; while running, Run is the window's cancel button, and Esc stops it.
  input_.Key(XK_F5);
  program_.Must("waitfor MainWindowForm.ButtonRun Stop 10000");
  EXPECT_EQ(DialogButton("cancel"), "MainWindowForm.ButtonRun");
  input_.Key(XK_Escape);
  program_.Must("waitfor MainWindowForm.ButtonRun Run 10000");
  EXPECT_EQ(DialogButton("cancel"), "");
  input_.Key(XK_Escape);
  program_.Must("wait 300");
  EXPECT_EQ(program_.Value("MainWindowForm.ButtonRun"), "Run");
  // F9 runs and stops as F5 does; F2 shows About; F1 the help, which a build does not have;
  // Ctrl+Shift+F1 the debug window.
  input_.Key(XK_F9);
  program_.Must("waitfor MainWindowForm.ButtonRun Stop 10000");
  input_.Key(XK_F9);
  program_.Must("waitfor MainWindowForm.ButtonRun Run 10000");
  input_.Key(XK_F2);
  program_.Must("waitfor AboutWindow.AboutWindow.Visible true");
  program_.Must("close AboutWindow");
  program_.Must("waitfor AboutWindow.AboutWindow.Visible false");
  ClickOn("MainWindowForm.MainWindowForm", 2, 2);
  input_.Key(XK_F1);
  program_.Must("wait 500");
  EXPECT_NE(qortest::ReadFile(dir_ + "/dialogs.log").find("Help file not found"), std::string::npos);
  ClickOn("MainWindowForm.MainWindowForm", 2, 2);
  input_.Key(XK_F1, {XK_Control_L, XK_Shift_L});
  program_.Must("waitfor DebugWindowForm.DebugWindowForm.Visible true");
  program_.Must("close DebugWindowForm");
  ClickOn("MainWindowForm.MainWindowForm", 2, 2);
  // A rate typed into the rate box is taken by a double click on its text.
  program_.Must("dblclick MainWindowForm.GroupBoxFreq 6 4");
  program_.Must("waitfor MainWindowForm.ComboBoxFreq.Visible true");
  program_.Must("text MainWindowForm.ComboBoxFreq 1000");
  program_.Must("wait 300");
  const std::size_t before = Calls("Init(");
  ClickOn("MainWindowForm.ComboBoxFreq", 12, -1, 1, true);
  program_.Must("wait 300");
  EXPECT_GT(Calls("Init("), before) << "the rate typed was not taken";
}

TEST_F(DesktopPrograms, WorkstationOpenDataTakesEnter) {
  ASSERT_TRUE(Start(QOR_MODULE_VANDREL, "vandrel.cfg", "[Application]\r\nLanguage=0\r\n"));
  const std::string data = dir_ + "/raw.dat";
  {
    std::ofstream out(data, std::ios::binary);
    for (int i = 0; i < 8000; ++i) out.put(static_cast<char>(i % 200));
  }
  program_.Must("click MainWindowForm.ButtonSetup");
  program_.Must("waitfor SettingsWindowForm.BitBtnOpen.Visible true");
  program_.Must("answer OK \"" + data + "\"");
  program_.Must("click SettingsWindowForm.BitBtnOpen");
  program_.Must("waitfor OpenDataWindowForm.BitBtn2.Visible true");
  EXPECT_EQ(DialogButton("default"), "OpenDataWindowForm.BitBtn2");
  TabRound("OpenDataWindowForm");
  ClickOn("OpenDataWindowForm.Edit2");
  ASSERT_EQ(program_.Focus(), "OpenDataWindowForm.Edit2");
  input_.Key(XK_Return);
  program_.Must("waitfor OpenDataWindowForm.OpenDataWindowForm.Visible false");
  program_.Must("waitmatch MainWindowForm.StatusBar1 \".*Data has been read succesfully.*\"");
}

TEST_F(DesktopPrograms, ConverterTabLeavesTheRangeTableAndAltTypesNothing) {
  ASSERT_TRUE(Start(QOR_MODULE_CONVERTERNX));
  const std::vector<std::string> way = TabRound("Form1");
  EXPECT_NE(std::find(way.begin(), way.end(), "Form1.RangeTable"), way.end());
  WalkWindows({{"Form1.N5", "About"}});
  ClickOn("Form1.editInputFile");
  const std::string before = program_.Value("Form1.editInputFile");
  input_.Key(XK_f, {XK_Alt_L});
  program_.Must("wait 200");
  EXPECT_EQ(program_.Value("Form1.editInputFile"), before);
}

TEST_F(DesktopPrograms, GeneratorPresetTakenByADoubleClickAnywhereInTheList) {
  ASSERT_TRUE(Start(QOR_MODULE_GENERATOR, "generator.cfg", "[Application]\r\nLanguage=0\r\n"));
  TabRound("Form1");
  WalkWindows({{"Form1.N1", "Form2"}});
  program_.Must("click Form1.N4");
  program_.Must("waitfor Form5.SaveList.Visible true");
  TabRound("Form5");
  // The signal shown saved as a preset.
  program_.Must("click Form5.SaveButton");
  program_.Must("waitmatch Form5.SaveList.Items .+");
  // A double click on the first preset applies it; another signal chosen, a double click below
  // the presets applies the chosen one again.
  ClickRow("Form5.SaveList", 0, 1, true);
  program_.Must("wait 300");
  const std::string preset = program_.Value("Form1.SignalButton.ItemIndex");
  program_.Must("select Form1.SignalButton #" + std::string(preset == "1" ? "2" : "1"));
  ASSERT_NE(program_.Value("Form1.SignalButton.ItemIndex"), preset);
  const DesktopProgram::Rect rows = program_.Where("Form5.SaveList", "#0");
  const DesktopProgram::Rect list = program_.Where("Form5.SaveList");
  ASSERT_GT(list.top + list.height - (rows.top + rows.height), 30) << "no room below the presets";
  input_.Click(list.X(20), list.top + list.height - 12, 1, true);
  program_.Must("waitfor Form1.SignalButton.ItemIndex " + preset + " 3000");
}

TEST_F(DesktopPrograms, PortToolsKeyboardWalks) {
  ASSERT_TRUE(Start(QOR_MODULE_VIVERURAVIZNX));
  TabRound("Form1");
  EXPECT_EQ(program_.End(), 0) << program_.Stderr();
  ASSERT_TRUE(Start(QOR_MODULE_KRUNDLE));
  TabRound("MainFormUI");
}

}  // namespace
