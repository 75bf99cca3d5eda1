// The settings window over the main window on the simulated boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/MainWindow.h"
#include "apps/generator/SettingsWindow.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"
#include "apps/generator/tests/FormsTestSupport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinLocale.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

namespace generator {
namespace {

class SettingsWindow : public qortest::SimBoardsTest {
 public:
  SettingsWindow() : SimBoardsTest("generator-settings") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    log_ = root_ + "/calls.log";
    Control("");
    qortest::InstallModules(root_ + "/install.log");
    if (HasFatalFailure()) return;
    languages::SetLanguageTable(GeneratorTextTable());
    qortest::StartApplication();
    startupFailed = false;
    configFile_ = root_ + "/config/JSC Kelmar-Osten/generator.cfg";
  }
  void TearDown() override {
    form.reset();
    delete main;
    main = nullptr;
    win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
    languages::LoadLanguageStrings(languages::kLanguageRussian);
    qortest::EndApplication();
    SimBoardsTest::TearDown();
  }
  void Control(const std::string& text) {
    std::ofstream(control_, std::ios::trunc) << "calllog = " << log_ << "\n" << text;
  }
  void Config(const std::string& lines) {
    std::filesystem::create_directories(std::filesystem::path(configFile_).parent_path());
    std::ofstream(configFile_, std::ios::binary) << "[Application]\r\n" << lines;
  }
  std::vector<std::string> Calls(const std::string& part) {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  void Create() {
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    services.appData = root_ + "/config";
    services.errorBoxes.terminate = [] {};
    main = new TForm1(nullptr, std::move(services));
    SettingsHost host;
    host.restart = [this] { ++restarts; };
    host.generationMode = [this] { return generationMode; };
    host.setGenerationMode = [this](std::uint32_t m) { generationMode = m; };
    host.localizeKeypad = [this] { localized.push_back("keypad"); };
    host.localizeAdditional = [this] { localized.push_back("additional"); };
    host.localizePresets = [this] { localized.push_back("presets"); };
    host.localizeFileSettings = [this] { localized.push_back("file settings"); };
    host.makerAddress = "https://kelmar-osten.example/";
    form = std::make_unique<TForm3>(nullptr, *main, std::move(host));
  }
  static std::vector<TDialogRecord> Boxes() { return qortest::Boxes(); }
  static void ClearBoxes() { TDialogService::Instance().ClearRecords(); }
  void Type(TEdit* edit, const std::string& text) {
    edit->SetText(text);
    WCHAR enter = 13;
    edit->OnKeyPress(edit, enter);
  }
  void TypeLoad(const std::string& text) {
    form->Edit3->SetText(text);
    WORD enter = VK_RETURN;
    form->Edit3KeyDown(form->Edit3, enter, {});
  }

  TForm1* main = nullptr;
  std::unique_ptr<TForm3> form;
  std::uint32_t generationMode = 0;
  int restarts = 0;
  std::vector<std::string> localized;
  std::string log_, configFile_;
};

TEST_F(SettingsWindow, TheBoardPage) {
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
    Config(std::string("DeviceName=") + c.device + "\r\nBaseAddress=" + std::to_string(c.baseAddress) + "\r\n");
    std::filesystem::remove(log_);
    Create();
    EXPECT_EQ(qortest::Texts(form->ComboBox4->Items()), c.bases) << c.device;
    EXPECT_EQ(form->ComboBox4->ItemIndex(), c.selected) << c.device;
    EXPECT_EQ(form->CBDeviceSelect->ItemIndex(), 0) << c.device;
    // A ready board is connected by the main window and once more here.
    EXPECT_EQ(Calls(" Connect(").size(), 2u) << c.device;
    EXPECT_TRUE(Boxes().empty()) << c.device;
    form.reset();
    delete main;
    main = nullptr;
  }
}

TEST_F(SettingsWindow, BaseAndBoardChanges) {
  Create();
  EXPECT_EQ(form->CBDeviceSelect->ItemIndex(), 1);
  EXPECT_EQ(form->PageControl1->ActivePageIndex(), 2);
  EXPECT_FALSE(form->Label5->Caption().empty());
  EXPECT_EQ(form->Label5->Caption().find_first_not_of("0123456789"), std::string::npos) << form->Label5->Caption();
  // A base change connects again; a failing one says so and leaves the board
  // not ready on base 0.
  std::filesystem::remove(log_);
  form->ComboBox4Change(form->ComboBox4);
  EXPECT_EQ(Calls(" Connect(").size(), 1u);
  EXPECT_TRUE(main->deviceInfo.ready);
  Control("fail = connect\nserial = fail\n");
  form->ComboBox4Change(form->ComboBox4);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Ошибка");
  EXPECT_FALSE(main->deviceInfo.ready);
  EXPECT_FALSE(main->deviceInfo.connected);
  EXPECT_EQ(main->settings.BaseAddress, 0);
  EXPECT_EQ(form->Label5->Caption(), "недоступно");
  EXPECT_FALSE(main->StartButton->Enabled());
  // The USB board to the PCI board: the running output stops, the PCI driver
  // is loaded and the pages show its boards.
  Control("");
  ClearBoxes();
  ASSERT_EQ(main->ReselectDevice(), 0);
  main->StartButtonClick(main->StartButton);
  ASSERT_TRUE(main->outputRunning);
  std::filesystem::remove(log_);
  form->CBDeviceSelect->SetItemIndex(0);
  form->CBDeviceSelectChange(form->CBDeviceSelect);
  EXPECT_FALSE(main->outputRunning);
  EXPECT_EQ(main->settings.DeviceName, "KVON7PCI");
  EXPECT_EQ(main->deviceInfo.kind, kBoardPci);
  const std::vector<std::string> connects = Calls(" Connect(");
  ASSERT_FALSE(connects.empty());
  EXPECT_EQ(connects[0].rfind("KVON7PCI", 0), 0u) << connects[0];
  EXPECT_EQ(qortest::Texts(form->ComboBox4->Items()), (std::vector<std::string>{"0", "1"}));
  EXPECT_NE(form->Memo1->Lines()->Strings(2).find(main->deviceInfo.driverFile), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsWindow, VoltageAndLoadBoxes) {
  win32::SetLocaleOverride(',', std::nullopt, std::nullopt);
  Create();
  struct Case {
    const char* text;
    bool refused;
    double minVolts;
  };
  const Case commaCases[] = {
      {"-3,5", false, -3.5},
      {"3.5", true, -3.5},
      {"1,2,3", false, -3.5},  // no number: ignored without a word
  };
  for (const Case& c : commaCases) {
    ClearBoxes();
    Type(form->Edit1, c.text);
    EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u) << c.text;
    if (c.refused) {
      EXPECT_EQ(Boxes()[0].Text, "Введите число");
    }
    EXPECT_EQ(main->settings.MinVolts, c.minVolts) << c.text;
  }
  // The limits are not compared with each other.
  Type(form->Edit2, "-5");
  EXPECT_EQ(main->settings.MaxVolts, -5);
  win32::SetLocaleOverride('.', std::nullopt, std::nullopt);
  ClearBoxes();
  Type(form->Edit1, "3.5");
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
  form->Edit3->SetText("-50");
  form->Button1->Click();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_GE(form->Edit3->Items()->Count(), 1);
  EXPECT_EQ(form->Edit3->Items()->Strings(0), "-50");
  EXPECT_EQ(main->settings.RLoad, rLoad);
  form->Edit3->SetItemIndex(0);
  form->Edit3Click(form->Edit3);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(main->settings.RLoad, rLoad);
  // A valid load recomputes the amplitude at the load and its limits.
  ClearBoxes();
  TypeLoad("150");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(main->settings.RLoad, 150);
  const float expected = AmplitudeAtLoad(main->deviceInfo.outputRange, 150);
  EXPECT_EQ(main->deviceInfo.amplitudeAtLoad, expected);
  EXPECT_EQ(main->limits.current.AmpMax, expected);
  EXPECT_EQ(main->limits.current.AmpMin, -expected);
  EXPECT_EQ(main->limits.tables[3].AmpMax, expected);
}

TEST_F(SettingsWindow, GenerationModesAndLanguage) {
  Config("SignalType=6\r\nSawQuality=1\r\n");
  Control("synthesizer = 0\n");
  Create();
  EXPECT_FALSE(form->RadioButton4->Enabled());
  generationMode = 1;
  // The falling saw plays: "Использовать всю память" for "Пила" takes effect at once.
  form->ListBox1->SetItemIndex(4);
  form->ListBox1Click(form->ListBox1);
  EXPECT_TRUE(form->RadioButton2->Checked());
  form->RadioButton3->SetChecked(true);
  EXPECT_EQ(main->settings.SawQuality, 100);
  EXPECT_EQ(generationMode, 100u);
  EXPECT_EQ(restarts, 1);
  // With the sine playing only the setting changes.
  main->settings.SignalType = kSignalSine;
  form->RadioButton1->SetChecked(true);
  EXPECT_EQ(main->settings.SawQuality, 0);
  EXPECT_EQ(generationMode, 100u);
  EXPECT_EQ(restarts, 1);

  // English re-captions every window in order; Russian brings them back.
  form->ListBox2->SetItemIndex(1);
  form->ListBox2Click(form->ListBox2);
  EXPECT_EQ(main->settings.Language, 1);
  EXPECT_EQ(localized, (std::vector<std::string>{"keypad", "additional", "presets", "file settings"}));
  EXPECT_EQ(form->TabSheet1->Caption(), languages::GetLanguageString(35));
  EXPECT_EQ(form->TabSheet1->Caption().find_first_of("\xD0\xD1"), std::string::npos) << form->TabSheet1->Caption();
  EXPECT_EQ(main->Caption().find_first_of("\xD0\xD1"), std::string::npos) << main->Caption();
  EXPECT_EQ(form->ListBox1->Items()->Strings(4).find_first_of("\xD0\xD1"), std::string::npos);
  form->ListBox2->SetItemIndex(0);
  form->ListBox2Click(form->ListBox2);
  EXPECT_EQ(main->settings.Language, 0);
  EXPECT_EQ(form->TabSheet1->Caption(), "Сигналы");
  EXPECT_EQ(form->Caption(), "Настройки");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsWindow, Pages) {
  Create();
  form->Label13->OnMouseMove(form->Label13, {}, 1, 1);
  EXPECT_EQ(form->Label13->Font()->Color(), clBlue);
  form->TabSheet5->OnMouseMove(form->TabSheet5, {}, 1, 1);
  EXPECT_EQ(form->Label13->Font()->Color(), clBlack);
  form->Show();
  for (int page = 0; page < 6; ++page) {
    form->ShowPage(page);
    Application->ProcessMessages();
    SavePicture(form.get(), "generator-settings-" + std::to_string(page) + ".png");
  }
}

}  // namespace
}  // namespace generator
