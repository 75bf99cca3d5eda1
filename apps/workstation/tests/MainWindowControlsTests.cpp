// The acquisition parameter controls on the simulated boards: the main window
// made over a registry store of each test's own, a board connected and
// described as the device selection does it, and the controls rebuilt for it.
// The device road's stop, trial Init and apply-mode Init (the start) are read
// from the board's call log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/workstation/forms/Gains.h"
#include "apps/workstation/forms/HorSlider.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/VerSlider.h"
#include "boards/SimCallLog.h"
#include "sdk/QorGetCodes.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";
using Road = std::vector<std::string>;

class ControlsTest : public qortest::SimBoardsTest {
 public:
  ControlsTest() : SimBoardsTest("vandrel-controls") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    std::ofstream(control_) << "";
    ASSERT_NO_FATAL_FAILURE(qortest::RegisterInStore(
        {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_SIMBOARD_QSB0408Q,
         QOR_MODULE_SIMBOARD_QSB0816H, QOR_MODULE_QORSETTINGS, QOR_MODULE_SIGMORK},
        {{kLibraries + "LUPEXE", "path", QOR_MODULE_LUPEXE}, {kLibraries + "LUPEXE1", "path", QOR_MODULE_LUPEXE1}},
        root_ + "/install.log"));
    for (const char* folder : {"/config", "/run"}) fs::create_directories(root_ + folder);
    fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    qortest::StartApplication();
    HorSliderForm = new THorSliderForm(nullptr);
    FormVerSlider = new TFormVerSlider(nullptr);
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    form = new TMainWindowForm(nullptr, std::move(services));
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
    s = form->SettingsWindow;
  }
  void TearDown() override {
    delete form;
    delete HorSliderForm;
    delete FormVerSlider;
    HorSliderForm = nullptr;
    FormVerSlider = nullptr;
    Application->ProcessMessages();
    EndAcquisitionThreads();
    qortest::EndApplication();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    SimBoardsTest::TearDown();
  }

  // Connects the first board of a driver and rebuilds the controls for it, as the
  // device selection does.
  void Board(const char* name, const std::string& control = "") {
    std::ofstream(control_) << "calllog = " << root_ << "/calls.log\n" << control;
    // No acquisition thread at work: the road's own calls are all the log holds.
    AcquisitionSession& session = form->Session();
    session.ReleaseBoard();
    ASSERT_EQ(session.LoadDriver(name), 0u) << name;
    ASSERT_EQ(session.ReadBaseList(), 0u);
    ASSERT_EQ(session.ConnectBase(0), 0u);
    session.MarkConnected();
    ASSERT_EQ(session.FillInformation(), 0u);
    form->ResetParameterControls();
    Clear();
  }
  // Selects exactly these channels, as a user does in the selection window.
  void Select(std::initializer_list<int> channels) {
    std::vector<std::int32_t> list(kMaxChannels, 0);
    for (int c : channels) list[static_cast<std::size_t>(c)] = 1;
    form->ChannelSelection->SetSelection(list.data(), kMaxChannels);
    form->ComboBoxChChange(nullptr);
    Clear();
  }
  static void Enter(TEdit* edit, const std::string& text) {
    edit->SetText(text);
    WCHAR key = 13;
    edit->OnKeyPress(edit, key);
  }
  TCheckBox* SourceBox(int i) const { return s->syncSourceBoxes[static_cast<std::size_t>(i)]; }

  // What the device road asked of the board since the last `Clear`: "stop", "trial" (Init in
  // test mode) and "start" (Init in apply mode, sent only with the apply flag set).
  Road Calls() const {
    Road calls;
    const auto records = simboard::ReadCallLog(root_ + "/calls.log");
    for (std::size_t i = seen_; i < records.size(); ++i) {
      const simboard::CallRecord& r = records[i];
      if (r.call == "Stop") calls.push_back("stop");
      if (r.call == "Init" && r.Arg(0) != "QorInitPort") calls.push_back(r.Arg(1) == "0" ? "trial" : "start");
    }
    return calls;
  }
  void Clear() { seen_ = simboard::ReadCallLog(root_ + "/calls.log").size(); }

  TMainWindowForm* form = nullptr;
  TSettingsWindowForm* s = nullptr;
  std::size_t seen_ = 0;
};

const Road kStopped = {"trial"};
const Road kRunning = {"stop", "trial", "start"};

// Every change of a parameter ends in one stop, apply and start while running, and in one
// apply when stopped.
TEST_F(ControlsTest, EveryChangeEndsInOneRestartWhenRunningAndOneApplyWhenStopped) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0408Q"));
  struct Change {
    const char* name;
    std::function<void(int round)> make;
  };
  const Change changes[] = {
      {"rate bar", [&](int r) { form->TrackBarFreq->SetPosition(r + 1); }},
      {"size bar", [&](int r) { form->TrackBarSize->SetPosition(r + 2); }},
      {"level typed", [&](int r) { Enter(s->EditSyncLevel, std::to_string(20 + r)); }},
      {"FSW", [&](int r) { s->RadioGroupFSW->SetItemIndex(r + 1); }},
      {"filter", [&](int r) {
         s->ComboBoxExCb1->SetItemIndex(r + 1);
         s->ComboBoxExCb1->OnChange(s->ComboBoxExCb1);
       }},
      {"source box", [&](int r) { SourceBox(r + 1)->SetChecked(true); }},
      {"gain frame", [&](int r) {
         TComboBox* box = form->GainsWindow->rows[0]->ComboBox1;
         box->SetItemIndex(r + 1);
         box->OnChange(box);
       }},
      {"offset typed", [&](int r) { Enter(s->EditOfs0, std::to_string(r - 3)); }},
  };
  for (int round = 0; round < 2; ++round) {
    form->Session().SetRunning(round == 1);
    for (const Change& c : changes) {
      Clear();
      c.make(round);
      EXPECT_EQ(Calls(), round == 1 ? kRunning : kStopped) << c.name;
    }
  }
  // The same position again is no change.
  Clear();
  form->TrackBarFreqChange(form->TrackBarFreq);
  EXPECT_TRUE(Calls().empty());
  form->Session().SetRunning(false);
}

TEST_F(ControlsTest, RateBarRangeFollowsTheBoardAndTheSelectedChannels) {
  const struct {
    const char* board;
    std::initializer_list<int> selected;
    int minimum, maximum;
  } cases[] = {{"QSB-1614U", {0}, 0, 10},          // 11 rates, no paired modes
               {"QSB-0408Q", {0}, 0, 6},           // 5 rates, then double and quadro
               {"QSB-0412M", {0, 1, 2, 3}, 1, 1000},  // kHz; memory boards share nothing
               {"QSB-0816H", {0}, 1, 500},
               {"QSB-0816H", {0, 1, 2, 3}, 1, 125}};  // one converter for the channels
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Board(c.board));
    Select(c.selected);
    EXPECT_EQ(form->TrackBarFreq->Min(), c.minimum) << c.board;
    EXPECT_EQ(form->TrackBarFreq->Max(), c.maximum) << c.board << " " << c.selected.size();
    EXPECT_TRUE(form->TrackBarFreq->Enabled());
  }
}

TEST_F(ControlsTest, TypedRates) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-1614U"));
  form->ComboBoxFreq->SetText("2 MHz");
  WCHAR enter = 13;
  form->ComboBoxFreq->OnKeyPress(form->ComboBoxFreq, enter);
  EXPECT_FLOAT_EQ(form->TypedRate, 1999999.9f) << "a rate of a list is asked a little below";
  EXPECT_EQ(Calls(), (Road{"trial", "trial"}));
  for (const char* text : {"abc", "0", "-0"}) {
    Clear();
    form->ComboBoxFreq->SetText(text);
    form->ComboBoxFreqDblClick(form->ComboBoxFreq);
    EXPECT_TRUE(Calls().empty()) << text;
  }
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0816H"));
  form->ComboBoxFreq->SetText("250,5 kHz");
  form->ComboBoxFreqDblClick(form->ComboBoxFreq);
  EXPECT_FLOAT_EQ(form->TypedRate, 250500.0f) << "without a list as typed, with either separator";
  // The rate shown for typing, shared by the selected channels.
  Select({0, 1});
  form->TrackBarFreq->SetPosition(200);
  form->GroupBoxFreqDblClick(nullptr);
  EXPECT_TRUE(form->ComboBoxFreq->Visible());
  EXPECT_FALSE(form->TrackBarFreq->Visible());
  EXPECT_EQ(form->ComboBoxFreq->Text(), "100 kHz");
  form->GroupBoxFreqDblClick(nullptr);
  EXPECT_TRUE(form->TrackBarFreq->Visible());
}

TEST_F(ControlsTest, ChannelPairsCaptionsAndTheirSettings) {
  const struct {
    const char* board;
    const char* control;
    std::vector<std::string> pairs;
    bool enabled;
  } cases[] = {{"QSB-0816H", "channels = 2\n", {"Channels: 0-1"}, false},
               {"QSB-0816H", "", {"Channels: 0-1", "Channels: 2-3", "Channels: 4-5", "Channels: 6-7"}, true}};
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Board(c.board, c.control));
    EXPECT_EQ(qortest::Texts(s->cbChannelPairSelect->Items()), c.pairs) << c.control;
    EXPECT_EQ(s->cbChannelPairSelect->ItemIndex(), 0);
    EXPECT_EQ(s->cbChannelPairSelect->Enabled(), c.enabled) << c.control;
  }
  // The pair's settings come back when it is shown again; the captions name its channels.
  form->Delta[4] = 17;
  form->Delta[5] = -3;
  s->cbChannelPairSelect->SetItemIndex(2);
  s->cbChannelPairSelect->OnChange(s->cbChannelPairSelect);
  EXPECT_EQ(s->EditOfs0->Text(), "17");
  EXPECT_EQ(s->EditOfs1->Text(), "-3");
  EXPECT_EQ(s->LabelOfs1->Caption(), "Offset5");
  EXPECT_EQ(s->RGISCh0->Caption(), "Chn4");
  s->EditOfs1->SetText("x");
  EXPECT_EQ(form->Delta[5], 0) << "no number reads 0";
}

TEST_F(ControlsTest, FiftyOhmSetsDcDisablesCouplingAndTakesItsGains) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0412M"));
  ASSERT_TRUE(s->RadioGroupInResistance->Enabled());
  form->Input.fill(1);
  s->RGISCh0->SetItemIndex(1);
  s->RadioGroupInResistance->SetItemIndex(1);
  EXPECT_EQ(s->RGISCh0->ItemIndex(), 0);
  EXPECT_EQ(s->RGISCh1->ItemIndex(), 0);
  EXPECT_FALSE(s->RGISCh0->Enabled());
  EXPECT_FALSE(s->RGISCh1->Enabled());
  EXPECT_EQ(form->Input[3], 0);
  EXPECT_EQ(form->Resist[3], 1);
  EXPECT_EQ(s->RadioGroupInResistance->Hint(), "Low Impendance Channel 50 Ohm");
  EXPECT_EQ(qortest::Texts(form->GainsWindow->rows[3]->ComboBox1->Items()), (std::vector<std::string>{"1", "2", "5", "10"}));
  EXPECT_EQ(Calls().back(), "trial");
  s->RadioGroupInResistance->SetItemIndex(0);
  EXPECT_TRUE(s->RGISCh0->Enabled());
  EXPECT_EQ(form->DeviceInfo.gainList.Length(), 6u);

  // Without the coupling capability 1 MOhm does not offer the coupling either.
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0816H"));
  EXPECT_TRUE(s->RadioGroupInResistance->Enabled());
  s->RadioGroupInResistance->SetItemIndex(1);
  EXPECT_EQ(form->DeviceInfo.gainList.Length(), 3u);
  s->RadioGroupInResistance->SetItemIndex(0);
  EXPECT_FALSE(s->RGISCh0->Enabled());
  EXPECT_EQ(form->DeviceInfo.gainList.Length(), 5u);
}

TEST_F(ControlsTest, MultiRecord) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0412M"));
  // Without a trigger edge the mode is refused.
  s->CheckBoxUseMult->SetChecked(true);
  EXPECT_FALSE(s->CheckBoxUseMult->Checked());
  EXPECT_FALSE(s->EditPacketNumber->Enabled());
  ASSERT_EQ(qortest::Boxes().size(), 1u);
  EXPECT_EQ(qortest::Boxes()[0].Text, "This mode not supported, because synhro off.");
  EXPECT_EQ(qortest::Boxes()[0].Caption, "Attention");

  form->SpdBtnSyncFront->SetDown(true);
  s->CheckBoxUseMult->SetChecked(true);
  ASSERT_TRUE(s->CheckBoxUseMult->Checked());
  EXPECT_TRUE(s->EditPacketNumber->Enabled());
  s->ComboBoxPacketSizeList->SetItemIndex(0);  // 1024
  s->ComboBoxPacketSizeList->OnChange(s->ComboBoxPacketSizeList);
  s->EditPacketNumber->SetText("3");
  s->ComboBoxPacketSizeList->OnChange(s->ComboBoxPacketSizeList);
  EXPECT_EQ(form->TrackBarSize->Position(), 2) << "4096: the first size of at least 3072";
  EXPECT_EQ(s->maxPacketNumber, 256);
  s->EditPacketNumber->SetText("1000");
  EXPECT_EQ(s->EditPacketNumber->Text(), "256");
  s->EditPacketNumber->SetText("-4");
  EXPECT_EQ(s->EditPacketNumber->Text(), "1");

  // The size bar under multi-record opens the multi-record tab and keeps packet size x count.
  s->EditPacketNumber->SetText("3");
  s->PageControl1->SetActivePage(s->TabSheetDevice);
  form->TrackBarSize->SetPosition(6);
  EXPECT_EQ(s->PageControl1->ActivePage(), s->TabSheetMultiRecord);
  EXPECT_EQ(form->TrackBarSize->Position(), 2);
  EXPECT_EQ(qortest::Boxes().back().Text, "Multirecord mode. Use \"Multirecord \" tab to set parameters");

  // A packet count of 0 stays as typed and is taken as one packet.
  s->EditPacketNumber->SetText("0");
  EXPECT_EQ(s->EditPacketNumber->Text(), "0");
  AcquisitionControls controls;
  controls.multiRecord = true;
  controls.packetSizeText = "1024";
  controls.packetCountText = s->EditPacketNumber->Text();
  controls.selected[0] = true;
  QorInitMemory init;
  const FillOutcome outcome = FillInitMemory(controls, form->DeviceInfo, init);
  EXPECT_EQ(init.blockCount, 1u);
  EXPECT_EQ(outcome.bufferSize, 1024u);
}

// The enabling of the four acquisition boards, in the table's order.
TEST_F(ControlsTest, CapabilitiesEnableTheSettings) {
  struct Row {
    const char* board;
    bool syncTab, timerTab, softSync, extStart, extFreq, prehistory, multiTab, pack, coupling;
    int resistItem;
    bool resistEnabled, offsets, fsw, filter, syncInput, syncGains, syncCoupling, delay, hysteresisLabel, inputTab;
  };
  // A board without a resistance choice leaves the group's item as the board before left it
  // (the window's first board is the first of the list, QSB-0408Q, which chooses 50 Ohm).
  const Row rows[] = {
      {"QSB-0412M", true, false, false, true, false, true, true, false, true, 0, true, false, false, false, false, true,
       false, false, true, true},
      {"QSB-1614U", false, false, true, false, false, false, false, false, false, 0, false, false, false, false, false,
       false, false, false, true, true},
      {"QSB-0408Q", true, false, false, false, true, true, false, false, false, 1, false, true, true, true, true, true,
       true, true, true, true},
      {"QSB-0816H", true, true, false, true, true, false, false, true, false, 0, true, false, false, false, false, false,
       false, true, false, true},
  };
  for (const Row& r : rows) {
    ASSERT_NO_FATAL_FAILURE(Board(r.board));
    const std::string b = r.board;
    EXPECT_EQ(s->TabSheetSync->TabVisible(), r.syncTab) << b;
    EXPECT_EQ(s->TabSheetTimer->TabVisible(), r.timerTab) << b;
    EXPECT_EQ(form->TBSoftSyncMode->Enabled(), r.softSync) << b;
    EXPECT_EQ(form->TBSoftSyncSnc->Enabled(), r.softSync) << b;
    EXPECT_EQ(s->CBExtStart->Enabled(), r.extStart) << b;
    EXPECT_EQ(s->CBExtFreq->Enabled(), r.extFreq) << b;
    EXPECT_EQ(s->EditPrehist->Enabled(), r.prehistory) << b;
    EXPECT_EQ(s->TabSheetMultiRecord->TabVisible(), r.multiTab) << b;
    EXPECT_EQ(s->CheckBoxPack->Enabled(), r.pack) << b;
    EXPECT_EQ(s->RGISCh0->Enabled(), r.coupling) << b;
    EXPECT_EQ(s->RadioGroupInResistance->ItemIndex(), r.resistItem) << b;
    EXPECT_EQ(s->RadioGroupInResistance->Enabled(), r.resistEnabled) << b;
    EXPECT_EQ(s->EditOfs0->Enabled(), r.offsets) << b;
    EXPECT_EQ(s->RadioGroupFSW->Enabled(), r.fsw) << b;
    EXPECT_EQ(s->ComboBoxExCb1->Visible(), r.filter) << b;
    EXPECT_EQ(s->SyncroInputBox->Visible(), r.syncInput) << b;
    EXPECT_EQ(s->ComboBoxExtSyncGain->Visible(), r.syncGains) << b;
    EXPECT_EQ(s->RGISSync->Enabled(), r.syncCoupling) << b;
    EXPECT_EQ(s->EditDelay->Enabled(), r.delay) << b;
    EXPECT_EQ(s->LabelHysteresis->Visible(), r.hysteresisLabel) << b;
    EXPECT_EQ(s->LabelSyncDelay->Visible(), !r.hysteresisLabel) << b;
    EXPECT_EQ(s->TabSheetInput->TabVisible(), r.inputTab) << b;
  }
  // The last board: its rate switch names its rates, its filters keep their codes.
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0408Q"));
  EXPECT_EQ(qortest::Texts(s->RadioGroupFSW->Items()), (std::vector<std::string>{"OFF", "50 MHz", "6.25 MHz"}));
  EXPECT_EQ(qortest::Texts(s->ComboBoxExtSyncGain->Items()), (std::vector<std::string>{"1", "2", "5"}));
  EXPECT_EQ(qortest::Texts(s->ComboBoxExCb1->Items()), (std::vector<std::string>{"OFF", "High Pass", "Low Pass"}));
  s->ComboBoxExCb1->SetItemIndex(2);
  s->RadioRussian->SetChecked(true);
  EXPECT_EQ(s->ComboBoxExCb1->Text(), "ФВЧ");
  form->EnableControlsByCapabilities();
  EXPECT_EQ(reinterpret_cast<INT_PTR>(s->ComboBoxExCb1->Items()->Objects(s->ComboBoxExCb1->ItemIndex())), 2);
  EXPECT_EQ(s->ComboBoxExCb1->Text(), "ФВЧ");
}

TEST_F(ControlsTest, TriggerSourceBoxes) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0412M"));  // triggers on channels 0 and 1
  Select({0, 1, 2, 3});
  EXPECT_TRUE(SourceBox(0)->Checked());
  EXPECT_TRUE(SourceBox(1)->Visible());
  EXPECT_FALSE(SourceBox(2)->Visible()) << "only the trigger-capable channels offer a box";
  EXPECT_TRUE(s->cbSyncSourceExternal->Visible());
  EXPECT_FALSE(s->cbSyncSourceMaster->Visible());

  // Clicking the checked box keeps it and applies again.
  SourceBox(0)->SetChecked(false);
  EXPECT_TRUE(SourceBox(0)->Checked());
  EXPECT_EQ(Calls(), kStopped);
  // Another box takes the choice alone.
  SourceBox(1)->SetChecked(true);
  EXPECT_FALSE(SourceBox(0)->Checked());
  EXPECT_EQ(form->TriggerChannel, 1);
  EXPECT_FALSE(s->GroupBoxInputSync->Visible());
  s->cbSyncSourceExternal->SetChecked(true);
  EXPECT_FALSE(SourceBox(1)->Checked());
  EXPECT_TRUE(s->GroupBoxInputSync->Visible());
  SourceBox(1)->SetChecked(true);

  // Deselecting the trigger channel moves the trigger to the lowest selected channel 0..3, also
  // onto a hidden box.
  Select({2, 3});
  EXPECT_TRUE(SourceBox(2)->Checked());
  EXPECT_FALSE(SourceBox(2)->Visible());
  EXPECT_FALSE(SourceBox(1)->Checked());
  EXPECT_EQ(form->TriggerChannel, 2);
  int checked = 0;
  for (int i = 0; i < 4; ++i) checked += SourceBox(i)->Checked();
  EXPECT_EQ(checked + s->cbSyncSourceExternal->Checked() + s->cbSyncSourceMaster->Checked(), 1);
}

TEST_F(ControlsTest, NumericEntriesTypedAndBySlider) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0408Q"));
  Enter(s->EditSyncLevel, "200");
  EXPECT_EQ(s->EditSyncLevel->Text(), "127");
  EXPECT_EQ(form->Threshold, 127);
  Enter(s->EditPrehist, "40");
  EXPECT_EQ(s->EditPrehist->Text(), "15");
  EXPECT_EQ(form->Prehistory, 15);
  Enter(s->EditSyncLevel, "junk");
  EXPECT_EQ(s->EditSyncLevel->Text(), "0");

  // The level slider still offers 128; a jump of five from 10 lands on 11.
  Enter(s->EditSyncLevel, "10");
  s->ButtonSetLevel->Click();
  TTrackBar* bar = HorSliderForm->TrackBar1;
  ASSERT_TRUE(HorSliderForm->Showing());
  EXPECT_EQ(bar->Min(), -128);
  EXPECT_EQ(bar->Max(), 128);
  EXPECT_EQ(bar->Position(), 10);
  Clear();
  bar->SetPosition(15);
  EXPECT_EQ(bar->Position(), 11);
  EXPECT_EQ(form->Threshold, 11);
  EXPECT_EQ(s->EditSyncLevel->Text(), "11");
  EXPECT_EQ(Calls(), kStopped);
  s->ButtonSetLevel->Click();
  EXPECT_FALSE(HorSliderForm->Showing()) << "a second click closes it";

  // The delay slider: 0..20 with a hysteresis, 0..65536 with a start delay.
  const struct {
    const char* board;
    int maximum;
  } delays[] = {{"QSB-0408Q", 20}, {"QSB-0816H", 65536}};
  for (const auto& d : delays) {
    ASSERT_NO_FATAL_FAILURE(Board(d.board));
    s->ButtonSetDelay->Click();
    EXPECT_EQ(bar->Min(), 0) << d.board;
    EXPECT_EQ(bar->Max(), d.maximum) << d.board;
    bar->SetPosition(7);
    EXPECT_EQ(s->EditDelay->Text(), "7") << d.board;
    s->ButtonSetDelay->Click();
  }
}

TEST_F(ControlsTest, TimerValuesAreClamped) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0816H"));
  s->EditDev0->SetText("70000");
  s->EditDev1->SetText("-1");
  s->EditDev2->SetText("12");
  s->EditSR->SetText("2000000000");
  s->ButtonApplyDevider->Click();
  EXPECT_EQ(form->TimerValue, (std::array<int, 3>{65535, 65535, 12}));
  EXPECT_EQ(s->EditDev0->Text(), "65535");
  EXPECT_FLOAT_EQ(form->UserFrequency, 1e9f);
  EXPECT_EQ(s->EditSR->Text(), "1000000000");
  EXPECT_TRUE(Calls().empty()) << "the timer values are read when the parameters are applied";
}

TEST_F(ControlsTest, PicturesOfTheSyncAndInputTabsOfTheFastMemoryBoard) {
  ASSERT_NO_FATAL_FAILURE(Board("QSB-0408Q"));
  s->cbSyncSourceExternal->SetChecked(true);  // shows the external input's settings
  s->Show();
  for (TTabSheet* tab : {s->TabSheetSync, s->TabSheetInput}) {
    s->PageControl1->SetActivePage(tab);
    Application->ProcessMessages();
    const std::string name = "vandrel-controls-" + tab->Name() + ".png";
    ASSERT_TRUE(s->SaveToPng(name));
    EXPECT_FALSE(QImage(QString::fromStdString(name)).isNull());
  }
}

}  // namespace
