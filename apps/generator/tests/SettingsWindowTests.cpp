// The settings window over the main window on the simulated boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/forms/MainWindow.h"
#include "apps/generator/forms/SettingsWindow.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "apps/generator/tests/GeneratorWindowFixture.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinLocale.h"

namespace generator {
namespace {

// Fixture for a real settings window opened over a real main window. Whatever the settings window
// would ask of the rest of the program goes through callbacks, and here these write to the fields
// below, so a test can read what was requested. The tests mostly call the event handlers directly
// instead of simulating input.
class SettingsWindow : public GeneratorWindow {
 protected:
  // The settings window was built on a reference to the main window, so it must go before the base
  // teardown. The decimal separator and the language strings outlive the windows. Restoring them
  // here keeps a test that stops halfway, say while in English, from changing the next one.
  void TearDown() override {
    settingsWindow.reset();
    win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    GeneratorWindow::TearDown();
  }
  // The main window and the settings window over it, with the rest of the
  // program seen through the settings window's links.
  void CreateSettings() {
    Create();
    main = form;
    // The callbacks capture this fixture, so the settings window must not outlive it.
    SettingsHost host;
    host.restart = [this] { ++restarts; };
    // The getter and setter share one field, so the window reads back the mode it last set, and a
    // test can plant a starting value.
    host.generationMode = [this] { return generationMode; };
    host.setGenerationMode = [this](std::uint32_t m) { generationMode = m; };
    // Each callback appends its own name, so the list records the order of the calls as well as
    // the fact that they came.
    host.localizeKeypad = [this] { localized.push_back("keypad"); };
    host.localizeAdditional = [this] { localized.push_back("additional"); };
    host.localizePresets = [this] { localized.push_back("presets"); };
    host.localizeFileSettings = [this] { localized.push_back("file settings"); };
    host.makerAddress = "https://kelmar-osten.example/";
    settingsWindow = std::make_unique<TForm3>(nullptr, *main, std::move(host));
  }
  // For tests that build the windows more than once. The settings window goes first because it
  // refers to the main one; both pointers to the main window are then cleared, since they name the
  // same deleted object.
  void Destroy() {
    settingsWindow.reset();
    delete form;
    form = main = nullptr;
  }
  static void ClearBoxes() { TDialogService::Instance().ClearRecords(); }
  // Setting the text alone commits nothing: the value is taken when the Enter key reaches the
  // box's key-press event.
  void Type(TEdit* edit, const std::string& text) {
    edit->SetText(text);
    WCHAR enter = 13;
    edit->OnKeyPress(edit, enter);
  }
  // The load box takes Enter through its key-down handler, so it needs a virtual key code, not a
  // character.
  void TypeLoad(const std::string& text) {
    settingsWindow->Edit3->SetText(text);
    WORD enter = VK_RETURN;
    settingsWindow->Edit3KeyDown(settingsWindow->Edit3, enter, {});
  }
  std::vector<std::string> Calls(const std::string& part) { return CallsWith(part); }

  TForm1* main = nullptr;
  std::unique_ptr<TForm3> settingsWindow;
  std::uint32_t generationMode = 0;
  int restarts = 0;
  std::vector<std::string> localized;
};

TEST_F(SettingsWindow, TheBoardPage) {
  // The saved board and base go in; the expected base list and selected index come out. In the
  // last row the saved base 5 lies outside the two entries, so the selection falls back to index
  // 0.
  struct Case {
    const char* device;
    int baseAddress;
    std::vector<std::string> bases;
    int selected;
  };
  const Case cases[] = {
      {"VLTR3ISA", 1, {"0x300", "0x1A0"}, 1},
      {"KVON7PCI", 0, {"0", "1"}, 0},
      {"KVON7PCI", 5, {"0", "1"}, 0},
  };
  for (const Case& c : cases) {
    // The settings must be written before the windows are created. Removing the log makes the
    // connection count below belong to this pass alone.
    Config(std::string("DeviceName=") + c.device + "\r\nBaseAddress=" + std::to_string(c.baseAddress) + "\r\n");
    std::filesystem::remove(log_);
    CreateSettings();
    EXPECT_EQ(qortest::Texts(settingsWindow->ComboBox4->Items()), c.bases) << c.device;
    EXPECT_EQ(settingsWindow->ComboBox4->ItemIndex(), c.selected) << c.device;
    EXPECT_EQ(settingsWindow->CBDeviceSelect->ItemIndex(), 0) << c.device;
    // A ready board is connected by the main window and once more here.
    EXPECT_EQ(Calls(" Connect(").size(), 2u) << c.device;
    EXPECT_TRUE(Boxes().empty()) << c.device;
    Destroy();
  }
}

TEST_F(SettingsWindow, BaseAndBoardChanges) {
  CreateSettings();
  EXPECT_EQ(settingsWindow->CBDeviceSelect->ItemIndex(), 1);
  EXPECT_EQ(settingsWindow->PageControl1->ActivePageIndex(), 2);
  EXPECT_FALSE(settingsWindow->Label5->Caption().empty());
  EXPECT_EQ(settingsWindow->Label5->Caption().find_first_not_of("0123456789"), std::string::npos) << settingsWindow->Label5->Caption();
  // A base change connects again; a failing one says so and leaves the board
  // not ready on base 0.
  std::filesystem::remove(log_);
  // The selection has not changed here: the handler connects again each time it is called, even
  // for the same base.
  settingsWindow->ComboBox4Change(settingsWindow->ComboBox4);
  EXPECT_EQ(Calls(" Connect(").size(), 1u);
  EXPECT_TRUE(main->deviceInfo.ready);
  // From here connecting and reading the serial number both fail, which gives the single error box
  // and the text in place of the digits checked earlier.
  Control("fail = connect\nserial = fail\n");
  settingsWindow->ComboBox4Change(settingsWindow->ComboBox4);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка");
  EXPECT_FALSE(main->deviceInfo.ready);
  EXPECT_FALSE(main->deviceInfo.connected);
  EXPECT_EQ(main->settings.BaseAddress, 0);
  EXPECT_EQ(settingsWindow->Label5->Caption(), "недоступно");
  EXPECT_FALSE(main->StartButton->Enabled());
  // The USB board to the PCI board: the running output stops, the PCI driver
  // is loaded and the pages show its boards.
  Control("");
  // The failure left the start button disabled, so the board has to be selected again before an
  // output can run. Without a running output, the later check that the switch stops it would prove
  // nothing.
  ClearBoxes();
  ASSERT_EQ(main->ReselectDevice(), 0);
  main->StartButtonClick(main->StartButton);
  ASSERT_TRUE(main->outputRunning);
  std::filesystem::remove(log_);
  settingsWindow->CBDeviceSelect->SetItemIndex(0);
  settingsWindow->CBDeviceSelectChange(settingsWindow->CBDeviceSelect);
  EXPECT_FALSE(main->outputRunning);
  EXPECT_EQ(main->settings.DeviceName, "KVON7PCI");
  EXPECT_EQ(main->deviceInfo.kind, kBoardPci);
  // The log was removed just before the switch, so its first connection must already name the new
  // driver.
  const std::vector<std::string> connects = Calls(" Connect(");
  ASSERT_FALSE(connects.empty());
  EXPECT_EQ(connects[0].rfind("KVON7PCI", 0), 0u) << connects[0];
  EXPECT_EQ(qortest::Texts(settingsWindow->ComboBox4->Items()), (std::vector<std::string>{"0", "1"}));
  EXPECT_NE(settingsWindow->Memo1->Lines()->Strings(2).find(main->deviceInfo.driverFile), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsWindow, VoltageAndLoadBoxes) {
  win32::SetLocaleOverride(',', std::nullopt, std::nullopt);
  CreateSettings();
  struct Case {
    const char* text;
    bool refused;
    double minVolts;
  };
  // The rows run in order on one window, and minVolts is the value after each. The first sets
  // -3.5; the next two must leave it there, one with a message and one silently.
  const Case commaCases[] = {
      {"-3,5", false, -3.5},
      {"3.5", true, -3.5},
      {"1,2,3", false, -3.5},  // no number: ignored without a word
  };
  for (const Case& c : commaCases) {
    ClearBoxes();
    Type(settingsWindow->Edit1, c.text);
    EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u) << c.text;
    if (c.refused) {
      EXPECT_EQ(Boxes()[0].Text, "Введите число");
    }
    EXPECT_EQ(main->settings.MinVolts, c.minVolts) << c.text;
  }
  // The limits are not compared with each other.
  Type(settingsWindow->Edit2, "-5");
  // A maximum of -5 is accepted although the minimum is -3.5.
  EXPECT_EQ(main->settings.MaxVolts, -5);
  // The window is still open, yet the text refused above is now accepted: the separator is looked
  // up when the text is read, not when the window is created.
  win32::SetLocaleOverride('.', std::nullopt, std::nullopt);
  ClearBoxes();
  Type(settingsWindow->Edit1, "3.5");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(main->settings.MinVolts, 3.5);

  // The load: negative and zero are refused; "+" takes a negative value into
  // the list, and choosing it is refused too.
  const double rLoad = main->settings.RLoad;
  for (const char* text : {"-50", "0", "0.0"}) {
    ClearBoxes();
    TypeLoad(text);
    EXPECT_EQ(Boxes().size(), 1u) << text;
    EXPECT_EQ(main->settings.RLoad, rLoad) << text;
  }
  ClearBoxes();
  settingsWindow->Edit3->SetText("-50");
  // The button puts the text first in the list without checking its sign and leaves the load in
  // use alone. The check comes when an entry is chosen, as the click below shows.
  settingsWindow->Button1->Click();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_GE(settingsWindow->Edit3->Items()->Count(), 1);
  EXPECT_EQ(settingsWindow->Edit3->Items()->Strings(0), "-50");
  EXPECT_EQ(main->settings.RLoad, rLoad);
  settingsWindow->Edit3->SetItemIndex(0);
  settingsWindow->Edit3Click(settingsWindow->Edit3);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(main->settings.RLoad, rLoad);
  // A valid load recomputes the amplitude at the load and its limits.
  ClearBoxes();
  TypeLoad("150");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(main->settings.RLoad, 150);
  // Exact comparison of floats works because the expected value comes from the same function with
  // the same inputs. The lower limit is its negative.
  const float expected = AmplitudeAtLoad(main->deviceInfo.outputRange, 150);
  EXPECT_EQ(main->deviceInfo.amplitudeAtLoad, expected);
  EXPECT_EQ(main->limits.current.AmpMax, expected);
  EXPECT_EQ(main->limits.current.AmpMin, -expected);
  EXPECT_EQ(main->limits.tables[3].AmpMax, expected);
}

TEST_F(SettingsWindow, GenerationModesAndLanguage) {
  // Both the settings and the board's abilities must be in place before the windows exist. Quality
  // 1 is what checks the second radio button below, and the absent synthesizer disables the
  // fourth.
  Config("SignalType=6\r\nSawQuality=1\r\n");
  Control("synthesizer = 0\n");
  CreateSettings();
  EXPECT_FALSE(settingsWindow->RadioButton4->Enabled());
  // Starting from 1 makes the later 100 proof that the setter was called.
  generationMode = 1;
  // The falling saw plays: "Использовать всю память" for "Пила" takes effect at once.
  settingsWindow->ListBox1->SetItemIndex(4);
  settingsWindow->ListBox1Click(settingsWindow->ListBox1);
  EXPECT_TRUE(settingsWindow->RadioButton2->Checked());
  settingsWindow->RadioButton3->SetChecked(true);
  EXPECT_EQ(main->settings.SawQuality, 100);
  EXPECT_EQ(generationMode, 100u);
  EXPECT_EQ(restarts, 1);
  // With the sine playing only the setting changes.
  main->settings.SignalType = kSignalSine;
  // The list still points at the saw while the sine plays, so the saw's stored quality drops to 0,
  // but the mode stays 100 and no second restart is requested.
  settingsWindow->RadioButton1->SetChecked(true);
  EXPECT_EQ(main->settings.SawQuality, 0);
  EXPECT_EQ(generationMode, 100u);
  EXPECT_EQ(restarts, 1);

  // English re-captions every window in order; Russian brings them back.
  settingsWindow->ListBox2->SetItemIndex(1);
  settingsWindow->ListBox2Click(settingsWindow->ListBox2);
  EXPECT_EQ(main->settings.Language, 1);
  EXPECT_EQ(localized, (std::vector<std::string>{"keypad", "additional", "presets", "file settings"}));
  EXPECT_EQ(settingsWindow->TabSheet1->Caption(), languages::GetLanguageString(35));
  // D0 and D1 are the lead bytes of Russian letters in UTF-8, so finding neither means no Russian
  // text is left in the caption.
  EXPECT_EQ(settingsWindow->TabSheet1->Caption().find_first_of("\xD0\xD1"), std::string::npos) << settingsWindow->TabSheet1->Caption();
  EXPECT_EQ(main->Caption().find_first_of("\xD0\xD1"), std::string::npos) << main->Caption();
  EXPECT_EQ(settingsWindow->ListBox1->Items()->Strings(4).find_first_of("\xD0\xD1"), std::string::npos);
  settingsWindow->ListBox2->SetItemIndex(0);
  settingsWindow->ListBox2Click(settingsWindow->ListBox2);
  EXPECT_EQ(main->settings.Language, 0);
  EXPECT_EQ(settingsWindow->TabSheet1->Caption(), "Сигналы");
  EXPECT_EQ(settingsWindow->Caption(), "Настройки");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsWindow, Pages) {
  CreateSettings();
  // The window has to be visible, and its page laid out by the message pass below, before the
  // pointer can be moved over it.
  settingsWindow->Show();
  // The maker's link turns blue under the pointer and back off it.
  settingsWindow->ShowPage(3);
  Application->ProcessMessages();
  ASSERT_EQ(Steps("move Form3.Label13 1 1\n"), "");
  EXPECT_EQ(settingsWindow->Label13->Font()->Color(), clBlue);
  ASSERT_EQ(Steps("move Form3.TabSheet5 300 210\n"), "");
  EXPECT_EQ(settingsWindow->Label13->Font()->Color(), clBlack);
  // Pending messages are handled before each picture so that it shows the page just selected; page
  // 3, for example, goes to generator-settings-3.png.
  for (int page = 0; page < 6; ++page) {
    settingsWindow->ShowPage(page);
    Application->ProcessMessages();
    SavePicture(settingsWindow.get(), "generator-settings-" + std::to_string(page) + ".png");
  }
}

}  // namespace
}  // namespace generator
