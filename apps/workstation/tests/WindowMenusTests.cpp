// The real Vandrel program, started headless on the simulated boards: the menus of the tool
// bar's buttons, the sliders they open, the satellite windows' pop-up menu and the question
// before a recording is replaced, each reached as a user reaches it.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

class WorkstationMenus : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("vandrel-menus");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER,
                    {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_QORSETTINGS,
                     QOR_MODULE_SIGMORK, QOR_MODULE_LUPEXE, QOR_MODULE_LUPEXE1},
                    QOR_MODULE_QOR_REGISTRY, {"LUPEXE", "LUPEXE1"});
  }

  void SetUp() override {
    ProgramSuite::SetUp();
    if (HasFatalFailure()) return;
    OwnStore();
    MakeUserFolders();
    std::ofstream(dir_ + "/control.txt") << "timescale = 0.01\n";
  }

  // Runs the program with a run script to its end; its exit status.
  int Run(const std::string& script) {
    std::ofstream(dir_ + "/run.script") << script;
    qortest::ProgramRun run;
    EXPECT_TRUE(run.Start({QOR_MODULE_VANDREL},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"QOR_UNATTENDED", "1"},
                           {"QOR_REGISTRY_DIR", dir_ + "/registry"},
                           {"QOR_SIMBOARD_CONTROL", dir_ + "/control.txt"},
                           {"QOR_RUN_SCRIPT", dir_ + "/run.script"},
                           {"QOR_DIALOG_LOG", dir_ + "/run.dialogs"},
                           {"HOME", dir_ + "/home"},
                           {"XDG_CONFIG_HOME", dir_ + "/config"},
                           {"XDG_STATE_HOME", dir_ + "/state"},
                           {"XDG_RUNTIME_DIR", dir_ + "/run"}},
                          {}, "/dev/null", dir_ + "/run.stderr"));
    return run.Wait(std::chrono::seconds(90));
  }
  // The board of the next run: the QSB-1614U has no synchronisation of its own, so the
  // software synchronisation's buttons serve it.
  void SoftSyncBoard() const {
    fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
    std::ofstream(dir_ + "/config/JSC Kelmar-Osten/vandrel.cfg", std::ios::binary)
        << "[Application]\r\nLanguage=0\r\n[Device]\r\nDeviceName=QSB-1614U\r\n";
  }
  std::string Dialogs() const { return ReadFile(dir_ + "/run.dialogs"); }
  // Steps that acquire a block, stop, and open the settings window on its File page.
  static constexpr const char* kAcquireThenFilePage = "click MainWindowForm.ButtonRun\n"
                                                      "waitfor MainWindowForm.ButtonRun Stop\n"
                                                      "wait 300\n"
                                                      "click MainWindowForm.ButtonRun\n"
                                                      "waitfor MainWindowForm.ButtonRun Run\n"
                                                      "click MainWindowForm.ButtonSetup\n"
                                                      "select SettingsWindowForm.PageControl1 File\n";
  std::string Errors() const { return ReadFile(dir_ + "/run.stderr"); }
  void Keep(const std::string& picture, const std::string& name) const {
    if (const char* keep = std::getenv("QOR_KEEP_PICTURES"))
      fs::copy_file(picture, std::string(keep) + "/" + name, fs::copy_options::overwrite_existing);
  }
};

// The pixels of the main window's picture in the rectangle of a tool-bar button.
QImage ButtonPixels(const std::string& picture, int left, int width) {
  const QImage image(QString::fromStdString(picture));
  return image.copy(left, 0, width, image.height()).copy();
}

TEST_F(WorkstationMenus, EachToolBarMenuChoosesWhatItsButtonCycles) {
  const std::string pictures = dir_ + "/";
  SoftSyncBoard();
  EXPECT_EQ(Run("expect MainWindowForm.TBSoftSyncMode.Enabled true\n"
                // The modes: chosen from the menu, and cycled by a click on the button.
                "choose MainWindowForm.TBSoftSyncMode \"Syncronize all together\"\n"
                "expect MainWindowForm.MISyncAllTog.Checked true\n"
                "expect MainWindowForm.MISyncSingle.Checked false\n"
                "choose MainWindowForm.TBSoftSyncMode \"Syncronize all separatly\"\n"
                "expect MainWindowForm.MISyncAllSep.Checked true\n"
                "click MainWindowForm.TBSoftSyncMode\n"
                "expect MainWindowForm.MISyncSingle.Checked true\n"
                "expect MainWindowForm.MISyncAllSep.Checked false\n"
                // The roles likewise.
                "choose MainWindowForm.TBChanType \"Choose channel to display data of\"\n"
                "expect MainWindowForm.MI_CCTDD.Checked true\n"
                "expect MainWindowForm.MI_CCTN.Checked false\n"
                "click MainWindowForm.TBChanType\n"
                "expect MainWindowForm.MI_CCTN.Checked true\n"
                "choose MainWindowForm.TBChanType \"Choose channel to drag\"\n"
                "expect MainWindowForm.MI_CCTD.Checked true\n"
                // The channels: the badge takes the colour of the channel chosen.
                "png MainWindowForm " + pictures + "channel0.png\n"
                "choose MainWindowForm.ToolButton8 3\n"
                "png MainWindowForm " + pictures + "channel3.png\n"
                "choose MainWindowForm.ToolButton8 0\n"
                "png MainWindowForm " + pictures + "channel0again.png\n"
                "close\n"),
            0)
      << Errors();
  EXPECT_EQ(Dialogs(), "");
  Keep(pictures + "channel3.png", "vandrel-toolbar-menus.png");
  // ToolButton8 lies at 33..75 of the tool bar.
  const QImage zero = ButtonPixels(pictures + "channel0.png", 33, 42);
  EXPECT_NE(ButtonPixels(pictures + "channel3.png", 33, 42), zero);
  EXPECT_EQ(ButtonPixels(pictures + "channel0again.png", 33, 42), zero);
}

TEST_F(WorkstationMenus, TheSensitivityAndFaderButtonsStayDownWhileTheirSliderIsOpen) {
  // The sensitivity from 4 to 32: the slider's top is 32 (its position counts from the top).
  SoftSyncBoard();
  EXPECT_EQ(Run("expect MainWindowForm.TBSoftSyncSnc.Enabled true\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down false\n"
                "click MainWindowForm.TBSoftSyncSnc\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down true\n"
                "waitfor FormVerSlider.FormVerSlider.Visible true\n"
                "png FormVerSlider " + dir_ + "/slider.png\n"
                "key FormVerSlider.TrackBar Home\n"
                "expect FormVerSlider.TrackBar.Position 4\n"
                "key FormVerSlider.TrackBar Down\n"
                "key FormVerSlider.TrackBar Down\n"
                "expect FormVerSlider.TrackBar.Position 6\n"
                "close FormVerSlider\n"
                "expect FormVerSlider.FormVerSlider.Visible false\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down false\n"
                // Opened again, it shows the sensitivity taken; pressed again, it closes.
                "click MainWindowForm.TBSoftSyncSnc\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down true\n"
                "expect FormVerSlider.TrackBar.Position 6\n"
                "click MainWindowForm.TBSoftSyncSnc\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down false\n"
                "expect FormVerSlider.FormVerSlider.Visible false\n"
                // The fader's button (the antialiasing renderer on).
                "click MainWindowForm.SpdBtnHiQuol\n"
                "expect MainWindowForm.TBFader.Enabled true\n"
                "click MainWindowForm.TBFader\n"
                "expect MainWindowForm.TBFader.Down true\n"
                "waitfor FormVerSlider.FormVerSlider.Visible true\n"
                "click MainWindowForm.TBSoftSyncSnc\n"
                "expect MainWindowForm.TBFader.Down false\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down true\n"
                "close FormVerSlider\n"
                "expect MainWindowForm.TBSoftSyncSnc.Down false\n"
                "close\n"),
            0)
      << Errors();
  Keep(dir_ + "/slider.png", "vandrel-sensitivity-slider.png");
}

TEST_F(WorkstationMenus, TheSatelliteWindowsMenuActsOnTheWindowItOpenedOver) {
  // Each window opened by a right click on the control that fills it; each keeps a flag of
  // its own.
  EXPECT_EQ(Run("click MainWindowForm.ButtonArrange\n"
                "select SettingsWindowForm.PageControl1 Markers\n"
                "click SettingsWindowForm.BitBtnShowMrksInfo\n"
                "expect FormMarkersWindow.FormMarkersWindow.Visible true\n"
                "expect ParamForm.ParamForm.Visible true\n"
                "choose SettingsWindowForm.PageControl1 \"Stay on top\"\n"
                "rclick FormMarkersWindow.StringGrid1\n"
                "expect MainWindowForm.Satyontop1.Checked false\n"
                "rclick ParamForm.PaintBox1\n"
                "expect MainWindowForm.Satyontop1.Checked false\n"
                "rclick SettingsWindowForm.PageControl1\n"
                "expect MainWindowForm.Satyontop1.Checked true\n"
                "choose ParamForm.PaintBox1 \"Stay on top\"\n"
                "rclick ParamForm.PaintBox1\n"
                "expect MainWindowForm.Satyontop1.Checked true\n"
                "rclick FormMarkersWindow.StringGrid1\n"
                "expect MainWindowForm.Satyontop1.Checked false\n"
                "choose SettingsWindowForm.PageControl1 \"Stay on top\"\n"
                "rclick SettingsWindowForm.PageControl1\n"
                "expect MainWindowForm.Satyontop1.Checked false\n"
                "rclick ParamForm.PaintBox1\n"
                "expect MainWindowForm.Satyontop1.Checked true\n"
                // Hide and Arrange.
                "choose FormMarkersWindow.StringGrid1 Hide\n"
                "expect FormMarkersWindow.FormMarkersWindow.Visible false\n"
                "expect ParamForm.ParamForm.Visible true\n"
                "place ParamForm 5 5 300 200\n"
                "expect ParamForm.ParamForm.Left 5\n"
                "choose ParamForm.PaintBox1 Arrange\n"
                "waitmatch ParamForm.ParamForm.Left \"([6-9]|[1-9][0-9]+)\"\n"
                "choose ParamForm.PaintBox1 Hide\n"
                "expect ParamForm.ParamForm.Visible false\n"
                "expect SettingsWindowForm.SettingsWindowForm.Visible true\n"
                "close\n"),
            0)
      << Errors();
}

TEST_F(WorkstationMenus, SavingOverARecordingAsksFirst) {
  const std::string rec = dir_ + "/rec.dat";
  const std::string acquire = kAcquireThenFilePage;
  EXPECT_EQ(Run(acquire + "answer OK " + rec + "\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0) << Errors();
  ASSERT_TRUE(fs::exists(rec));
  EXPECT_EQ(Dialogs().find("Confirm Save As"), std::string::npos) << Dialogs();
  const auto size = fs::file_size(rec);
  ASSERT_GT(size, 4u);
  // Said No: the recording stays; said Yes: it is replaced.
  std::ofstream(rec, std::ios::binary) << "kept";
  EXPECT_EQ(Run(acquire + "answer OK " + rec + "\nanswer No\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0)
      << Errors();
  const std::string question = "MessageBox\tConfirm Save As\trec.dat already exists.\\nDo you want to replace it?\t";
  EXPECT_NE(Dialogs().find(question + "No\n"), std::string::npos) << Dialogs();
  EXPECT_EQ(ReadFile(rec), "kept");
  EXPECT_EQ(Run(acquire + "answer OK " + rec + "\nanswer Yes\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0)
      << Errors();
  EXPECT_NE(Dialogs().find(question + "Yes\n"), std::string::npos) << Dialogs();
  EXPECT_EQ(fs::file_size(rec), size);
}

// The block goes to the chosen name with ".dat" added: the question is about that file, once,
// and comes only when that file exists, whatever else goes by the chosen name. No leaves both
// files as they were.
TEST_F(WorkstationMenus, SavingAsksAboutTheFileTheBlockGoesTo) {
  const std::string chosen = dir_ + "/UP.DAT";
  const std::string written = chosen + ".dat";
  const std::string acquire = kAcquireThenFilePage;
  const std::string question = "MessageBox\tConfirm Save As\tUP.DAT.dat already exists.\\nDo you want to replace it?\t";
  const auto questions = [this] {
    const std::string log = Dialogs();
    std::size_t n = 0;
    for (auto at = log.find("Confirm Save As"); at != std::string::npos; at = log.find("Confirm Save As", at + 1)) ++n;
    return n;
  };
  std::ofstream(chosen, std::ios::binary) << "another file";
  std::ofstream(written, std::ios::binary) << "kept";
  EXPECT_EQ(Run(acquire + "answer OK " + chosen + "\nanswer No\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0)
      << Errors();
  EXPECT_NE(Dialogs().find(question + "No\n"), std::string::npos) << Dialogs();
  EXPECT_EQ(questions(), 1u) << Dialogs();
  EXPECT_EQ(ReadFile(written), "kept");
  EXPECT_FALSE(fs::exists(written + ".txt"));
  EXPECT_EQ(ReadFile(chosen), "another file");

  fs::remove(dir_ + "/run.dialogs");
  EXPECT_EQ(Run(acquire + "answer OK " + chosen + "\nanswer Yes\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0)
      << Errors();
  EXPECT_NE(Dialogs().find(question + "Yes\n"), std::string::npos) << Dialogs();
  EXPECT_EQ(questions(), 1u) << Dialogs();
  EXPECT_GT(fs::file_size(written), 4u);
  EXPECT_TRUE(fs::exists(written + ".txt"));
  EXPECT_EQ(ReadFile(chosen), "another file");

  // The chosen name alone exists: nothing is asked, the block goes beside it.
  fs::remove(written);
  fs::remove(written + ".txt");
  fs::remove(dir_ + "/run.dialogs");
  EXPECT_EQ(Run(acquire + "answer OK " + chosen + "\nclick SettingsWindowForm.BitBtnSave\nclose\n"), 0) << Errors();
  EXPECT_EQ(questions(), 0u) << Dialogs();
  EXPECT_GT(fs::file_size(written), 4u);
  EXPECT_EQ(ReadFile(chosen), "another file");
}

// The file dialogs and the question before a recording is replaced speak the program's language,
// and switch with it.
TEST_F(WorkstationMenus, TheFileDialogsSpeakTheProgramsLanguage) {
  const std::string rec = dir_ + "/rec.dat";
  std::ofstream(rec, std::ios::binary) << "kept";
  fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
  std::ofstream(dir_ + "/config/JSC Kelmar-Osten/vandrel.cfg", std::ios::binary)
      << "[Application]\r\nLanguage=1\r\n[Device]\r\nDeviceName=QSB-1614U\r\n";
  // Each language: a block, Save onto the recording (the question, No), Open cancelled.
  const auto block = [&](const char* running, const char* stopped) {
    return std::string("click MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun ") + running +
           "\nwait 300\nclick MainWindowForm.ButtonRun\nwaitfor MainWindowForm.ButtonRun " + stopped + "\n" +
           "answer OK " + rec + "\nanswer No\nclick SettingsWindowForm.BitBtnSave\n"
           "answer Cancel\nclick SettingsWindowForm.BitBtnOpen\n";
  };
  EXPECT_EQ(Run("click MainWindowForm.ButtonSetup\n" + block("Выкл", "Вкл") +
                "select SettingsWindowForm.PageControl1 Интерфейс\nclick SettingsWindowForm.RadioEnglish\n" +
                block("Stop", "Run") + "close\n"),
            0)
      << Errors();
  EXPECT_EQ(Dialogs(),
            "SaveDialog\tСохранить как\t\taccepted " + rec + "\n"
            "MessageBox\tПодтвердить сохранение в виде\trec.dat уже существует.\\nЗаменить его?\tNo\n"
            "OpenDialog\tОткрыть\t\tcancelled\n"
            "SaveDialog\tSave As\t\taccepted " + rec + "\n"
            "MessageBox\tConfirm Save As\trec.dat already exists.\\nDo you want to replace it?\tNo\n"
            "OpenDialog\tOpen\t\tcancelled\n");
  EXPECT_EQ(ReadFile(rec), "kept");
}

}  // namespace
