// The additional-mode window on its own, with the main window's state given
// by a small session: its modes and lists, the size controls, the store on
// closing with its input errors, the silent reload from the settings file
// and its pictures.
#include "apps/recorder/forms/AdditionalModeWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "tests/support/ApplicationTest.h"

namespace strommel {
namespace {

using languages::GetLanguageString;
using qortest::Boxes;
using qortest::Texts;

// The session's callbacks read the fixture's members when they are called, not when the window is
// made. A test can therefore change the channels, the lines or their use after Make and see the
// effect at the next FormShow.
class AdditionalWindow : public qortest::ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    languages::SetLanguageTable(RecorderTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
  }
  void TearDown() override {
    // The window goes first, while the application set up by the base class still exists.
    form.reset();
    ApplicationTest::TearDown();
  }

  // The window writes its result straight into the fixture's settings. Assigning to form destroys
  // the previous window, so a loop over cases can call this again for a fresh one.
  void Make() {
    AdditionalModeSession s;
    s.settings = &settings;
    s.synchroSizes = [this](std::uint32_t p, std::uint32_t q) { sizes.push_back({p, q}); };
    s.channelCount = [this] { return channelCount; };
    s.sampleSize = [this] { return sampleSize; };
    s.lineMask = [this] { return lineMask; };
    // The bound comes first so that an index of 32 or more is never looked up in the array.
    s.channelActive = [this](int i) { return i < 32 && active[i]; };
    s.useDigitalLines = [this] { return useLines; };
    form = std::make_unique<T_AdditionalModeWindow>(nullptr, std::move(s));
  }
  // Chooses an item of a button's menu as a user does.
  void Choose(TSpeedButton* button, TMenuItem* item) {
    button->Click();
    item->Click();
  }
  // The return key makes the window read the number, bring it into range and move the bar. A test
  // that sets only the text leaves it to be read on closing.
  static void Enter(TEdit* edit, const std::string& text) {
    edit->SetText(text);
    WCHAR key = VK_RETURN;
    edit->OnKeyPress(edit, key);
  }
  // Shows the window modally, lets `act` work in it, and returns the result.
  TModalResult Modal(const std::function<void()>& act) {
    // The handler stands in for the user while ShowModal runs. It holds act by reference, so it is
    // set anew for each showing that goes through here.
    TDialogService::Instance().SetModalHandler([&](TForm*) { act(); });
    return form->ShowModal();
  }

  S_AdditionalModeSettings settings;
  // Prehistory and remaining size of each call, in the order of the calls.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  int channelCount = 16;
  int sampleSize = 2;
  std::uint32_t lineMask = 0;
  // The entries not listed are false, so channels 0, 1 and 3 are recorded.
  bool active[32] = {true, true, false, true};
  bool useLines = false;
  std::unique_ptr<T_AdditionalModeWindow> form;
};

TEST_F(AdditionalWindow, StartsOffWithEveryConditionUnusedAndTheRussianTexts) {
  Make();
  EXPECT_EQ(form->Caption(), "Дополнительные настройки");
  EXPECT_TRUE(form->OffButton->Checked());
  EXPECT_FALSE(form->Panel1->Visible());
  EXPECT_FALSE(form->Panel2->Visible());
  EXPECT_EQ(form->Panel1->Left(), 115);
  EXPECT_EQ(form->Panel2->Left(), 115);
  // Both panels start at 115 and lie over each other, as one at most is shown at a time; the width
  // is therefore that of one panel and a margin of 10.
  EXPECT_EQ(form->ClientWidth(), form->Panel1->Left() + form->Panel1->Width() + 10);
  EXPECT_EQ(form->Height(), 333);
  // The tag of a mode button holds the number of the mode; 2 stands for not used.
  EXPECT_EQ(form->AnalogStartModeButton->Tag(), 2);
  EXPECT_EQ(form->AnalogStartModeButton->Caption(), "Не используется");
  EXPECT_EQ(form->PortStopModeButton->Caption(), "Не используется");
  EXPECT_EQ(form->StopValueUnit->Tag(), 2);
  EXPECT_EQ(form->StartValueEdit->Text(), "0");
  EXPECT_EQ(form->BufferBar->Position(), 1000);
  EXPECT_EQ(form->PrehistoryBar->Position(), 50);
  EXPECT_EQ(form->HistoryBox->Caption(), "");
  EXPECT_EQ(form->StopAfterTrigged->Caption(), "Остановиться после срабатывания");
  EXPECT_FALSE(form->AnalogDataBox->Enabled());
  EXPECT_FALSE(form->SynchroPortBox->Enabled());

  languages::LoadLanguageStrings(languages::kLanguageEnglish);
  // Loading the strings is followed by this call so that a window that already exists takes its
  // captions and hints again.
  form->Localize();
  EXPECT_EQ(form->Caption(), "Additional settings");
  EXPECT_EQ(form->AnalogStartModeButton->Caption(), "Not use");
  EXPECT_EQ(form->SynchroButton->Caption(), "Synchronization");
  EXPECT_EQ(form->SynchroButton->Hint(), "Enable program synchronization");
}

TEST_F(AdditionalWindow, ListsTheRecordedChannelsAndTheBoardsLines) {
  lineMask = 0x0F00;  // four lines, wherever they sit in the word
  useLines = true;
  Make();
  form->FormShow(form.get());
  EXPECT_EQ(Texts(form->StartChannelBox->Items()), (std::vector<std::string>{"0", "1", "3"}));
  EXPECT_EQ(Texts(form->SynchroChannelBox->Items()), (std::vector<std::string>{"0", "1", "3"}));
  // 5242880 divided by the 2 bytes of a sample: 2621440.
  EXPECT_EQ(form->BufferBar->Max(), 5242880 / 2);
  EXPECT_EQ(form->BufferBar->Min(), 20);
  form->AnalyzeButton->SetChecked(true);
  EXPECT_TRUE(form->Panel1->Visible());
  EXPECT_FALSE(form->Panel2->Visible());
  // The four set bits of 0x0F00 are counted and the lines numbered from 0, so the list does not
  // show bits 8 to 11.
  EXPECT_EQ(Texts(form->PortWriteChannelBox->Items()), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_TRUE(form->AnalogRadio->Checked());
  EXPECT_TRUE(form->AnalogDataBox->Enabled());
  EXPECT_FALSE(form->PortDataBox->Enabled());
  // The box of the side not chosen is closed, but its radio button stays open so that the user can
  // change over.
  EXPECT_TRUE(form->PortRadio->Enabled());
  form->PortRadio->SetChecked(true);
  EXPECT_TRUE(form->PortDataBox->Enabled());
  EXPECT_FALSE(form->AnalogDataBox->Enabled());
  EXPECT_TRUE(form->AnalogRadio->Enabled());

  // A choice that is still listed stays; the list follows the channels.
  form->StartChannelBox->SetItemIndex(2);
  active[1] = false;
  form->FormShow(form.get());
  EXPECT_EQ(form->StartChannelBox->Text(), "3");
  active[3] = false;
  form->FormShow(form.get());
  EXPECT_EQ(form->StartChannelBox->Text(), "0");

  // Without the digital lines in use the port side is closed.
  useLines = false;
  // The mode is already checked, so its handler is called directly to look at the lines again. The
  // port side was chosen before and has to give way to the analog one.
  form->AnalyzeButtonClick(form->AnalyzeButton);
  EXPECT_FALSE(form->PortRadio->Enabled());
  EXPECT_TRUE(form->AnalogRadio->Checked());
}

TEST_F(AdditionalWindow, WithoutChannelsAndLinesOnlyOffIsLeft) {
  for (bool& a : active) a = false;
  Make();
  // Chosen before the window is shown, so that FormShow has a mode to take back.
  form->AnalyzeButton->SetChecked(true);
  form->FormShow(form.get());
  EXPECT_FALSE(form->AnalyzeButton->Enabled());
  EXPECT_FALSE(form->SynchroButton->Enabled());
  EXPECT_TRUE(form->OffButton->Checked());
  EXPECT_FALSE(form->Panel1->Visible());

  // With lines the analysis goes to the port side.
  useLines = true;
  lineMask = 0x3;
  form->FormShow(form.get());
  EXPECT_TRUE(form->AnalyzeButton->Enabled());
  form->AnalyzeButton->SetChecked(true);
  EXPECT_TRUE(form->PortRadio->Checked());
  EXPECT_FALSE(form->AnalogDataBox->Enabled());
  EXPECT_TRUE(form->PortDataBox->Enabled());
}

TEST_F(AdditionalWindow, MenusSetTheButtonsAndAcceptStoresTheConditions) {
  Make();
  form->FormShow(form.get());
  EXPECT_EQ(Modal([&] {
              form->AnalyzeButton->SetChecked(true);
              Choose(form->AnalogStartModeButton, form->N4);
              Choose(form->AnalogStopModeButton, form->N5);
              Choose(form->StartValueUnit, form->N2);  // millivolts
              Choose(form->StopValueUnit, form->N1);   // microvolts
              form->StartChannelBox->SetItemIndex(2);
              // A decimal comma is read like the point that the trigger test uses in 0.25.
              form->StartValueEdit->SetText("1,5");
              form->StopValueEdit->SetText("-250");
              form->AcceptButton->Click();
            }),
            mrOk);
  EXPECT_EQ(form->AnalogStartModeButton->Caption(), "Если выше");
  EXPECT_EQ(form->AnalogStopModeButton->Caption(), "Если ниже");
  EXPECT_EQ(settings.mode, kModeAnalyse);
  EXPECT_TRUE(settings.analogSelected);
  EXPECT_FALSE(settings.portSelected);
  EXPECT_TRUE(settings.start.used);
  EXPECT_EQ(settings.start.mode, kConditionAbove);
  EXPECT_EQ(settings.start.channel, 3);
  EXPECT_DOUBLE_EQ(settings.start.value, 1.5);
  EXPECT_EQ(settings.start.unit, 1);
  EXPECT_FALSE(settings.write.used);
  EXPECT_EQ(settings.stop.mode, kConditionBelow);
  EXPECT_EQ(settings.stop.unit, 2);
  EXPECT_DOUBLE_EQ(settings.stop.value, -250.0);
  EXPECT_TRUE(Boxes().empty());
  // The configuration keeps the menu numbers in the order start, write, stop: 0 is above, 2 is not
  // used and 1 is below. The settings hold the condition constants instead, and the channel in
  // both is the board's number 3, not the list's item 2.
  const S_AdditionalModeConfig c = form->ControlsConfig();
  EXPECT_EQ(c.mode, 1);
  EXPECT_EQ(c.analogMode, (std::array<std::int32_t, 3>{0, 2, 1}));
  EXPECT_EQ(c.analogUnit, (std::array<std::int32_t, 3>{1, 0, 2}));
  EXPECT_EQ(c.analogChannel[0], 3);
}

TEST_F(AdditionalWindow, EveryConditionUnusedOrAnUnusedTriggerSwitchesOff) {
  struct Case {
    const char* name;
    std::function<void(T_AdditionalModeWindow&)> arrange;
  } cases[] = {
      {"analysis, analog", [](T_AdditionalModeWindow& f) { f.AnalyzeButton->SetChecked(true); }},
      {"analysis, lines",
       [](T_AdditionalModeWindow& f) {
         f.AnalyzeButton->SetChecked(true);
         f.PortRadio->SetChecked(true);
       }},
      {"analog trigger", [](T_AdditionalModeWindow& f) { f.SynchroButton->SetChecked(true); }},
      {"line trigger",
       [](T_AdditionalModeWindow& f) {
         f.SynchroButton->SetChecked(true);
         f.SynchroPortRadio->SetChecked(true);
       }},
  };
  useLines = true;
  lineMask = 0xF;
  for (const Case& c : cases) {
    // The settings start as if an analysis were chosen, so the test passes only if accepting
    // clears the mode and both selections.
    settings = {};
    settings.mode = kModeAnalyse;
    settings.analogSelected = settings.portSelected = true;
    Make();
    form->FormShow(form.get());
    EXPECT_EQ(Modal([&] {
                c.arrange(*form);
                form->AcceptButton->Click();
              }),
              mrOk)
        << c.name;
    EXPECT_EQ(settings.mode, kModeOff) << c.name;
    EXPECT_FALSE(settings.analogSelected) << c.name;
    EXPECT_FALSE(settings.portSelected) << c.name;
    EXPECT_TRUE(form->OffButton->Checked()) << c.name;
    EXPECT_FALSE(form->Panel1->Visible() || form->Panel2->Visible()) << c.name;
  }
}

TEST_F(AdditionalWindow, TheBufferAndPrehistoryEditsFollowTheirBars) {
  Make();
  form->FormShow(form.get());
  Enter(form->SynchroBufferSizeEdit, "50");
  EXPECT_EQ(form->SynchroBufferSizeEdit->Text(), "50");
  EXPECT_EQ(form->BufferBar->Position(), 50);
  // Numbers below 20 and text that is no number both become the smallest size, and a number above
  // the bar's end becomes 2621440.
  Enter(form->SynchroBufferSizeEdit, "5");
  EXPECT_EQ(form->SynchroBufferSizeEdit->Text(), "20");
  Enter(form->SynchroBufferSizeEdit, "9999999");
  EXPECT_EQ(form->SynchroBufferSizeEdit->Text(), "2621440");
  Enter(form->SynchroBufferSizeEdit, "x");
  EXPECT_EQ(form->SynchroBufferSizeEdit->Text(), "20");

  Enter(form->SynchroBufferSizeEdit, "1000");
  // The prehistory bar is a percentage of the buffer: 25 of 1000 gives 250.
  form->PrehistoryBar->SetPosition(25);
  EXPECT_EQ(form->SynchroPrehistoryLevelEdit->Text(), "250");
  Enter(form->SynchroPrehistoryLevelEdit, "2000");
  EXPECT_EQ(form->PrehistoryBar->Position(), 100);
  EXPECT_EQ(form->SynchroPrehistoryLevelEdit->Text(), "1000");
  Enter(form->SynchroPrehistoryLevelEdit, "-3");
  EXPECT_EQ(form->PrehistoryBar->Position(), 0);
  EXPECT_EQ(form->SynchroPrehistoryLevelEdit->Text(), "0");
  // 333 of 1000 is 33.3 percent, so the bar takes 33 while the edit keeps the number entered.
  Enter(form->SynchroPrehistoryLevelEdit, "333");
  EXPECT_EQ(form->PrehistoryBar->Position(), 33);
  EXPECT_EQ(form->SynchroPrehistoryLevelEdit->Text(), "333");
  // A new buffer size computes the prehistory from the bar and not from the edit: 400 * 33 / 100 =
  // 132, where the entered 333 would have given 133.
  form->BufferBar->SetPosition(400);
  EXPECT_EQ(form->SynchroBufferSizeEdit->Text(), "400");
  EXPECT_EQ(form->SynchroPrehistoryLevelEdit->Text(), "132");
}

TEST_F(AdditionalWindow, AcceptStoresTheSizesForTheNextRecording) {
  Make();
  form->FormShow(form.get());
  EXPECT_EQ(Modal([&] {
              form->SynchroButton->SetChecked(true);
              Choose(form->AnalogSynchroModeButton, form->N9);
              form->SynchroChannelBox->SetItemIndex(1);
              form->SynchroValueEdit->SetText("0.25");
              Enter(form->SynchroBufferSizeEdit, "1000");
              form->PrehistoryBar->SetPosition(25);
              form->StopAfterTrigged->SetChecked(true);
              form->AcceptButton->Click();
            }),
            mrOk);
  ASSERT_EQ(sizes.size(), 1u);
  // The first number is the prehistory, 25 percent of 1000, and the second is what is left of the
  // buffer.
  EXPECT_EQ(sizes[0], (std::pair<std::uint32_t, std::uint32_t>{250, 750}));
  EXPECT_EQ(settings.mode, kModeSynchro);
  EXPECT_TRUE(settings.synchroAnalog.used);
  EXPECT_FALSE(settings.synchroPort.used);
  EXPECT_EQ(settings.synchroAnalog.mode, kConditionFalling);
  EXPECT_EQ(settings.synchroAnalog.channel, 1);
  EXPECT_EQ(settings.synchroAnalog.unit, 0);
  EXPECT_TRUE(settings.stopAfterTrigged);
  EXPECT_EQ(form->AnalogSynchroModeButton->Caption(), "По спаду");
}

TEST_F(AdditionalWindow, ABadNumberIsReportedAndKeepsTheWindowOpen) {
  struct Case {
    const char* name;
    bool synchro;
    // A pointer to the member, since the window it belongs to is made anew in each case.
    TEdit* T_AdditionalModeWindow::*edit;
  } cases[] = {
      {"write level", false, &T_AdditionalModeWindow::WriteValueEdit},
      {"trigger level", true, &T_AdditionalModeWindow::SynchroValueEdit},
      {"buffer size", true, &T_AdditionalModeWindow::SynchroBufferSizeEdit},
      {"prehistory", true, &T_AdditionalModeWindow::SynchroPrehistoryLevelEdit},
  };
  for (const Case& c : cases) {
    // Drops the boxes of the case before, so that the count of one below holds for this case
    // alone.
    TDialogService::Instance().Reset();
    settings = {};
    Make();
    form->FormShow(form.get());
    TEdit* edit = (*form).*c.edit;
    // Shown for real, because ActiveControl is checked below and the focus goes to a window that
    // is visible.
    form->Show();
    Application->ProcessMessages();
    (c.synchro ? form->SynchroButton : form->AnalyzeButton)->SetChecked(true);
    // Both modes get a used condition, whichever the case needs; otherwise closing would switch
    // the mode off and the last check would fail.
    Choose(form->AnalogSynchroModeButton, form->N8);
    Choose(form->AnalogStartModeButton, form->N4);
    // The write condition itself stays unused in the first case, yet its level is still read and
    // refused.
    edit->SetText("1.2.3");
    EXPECT_FALSE(form->CloseQuery()) << c.name;
    Application->ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), edit) << c.name;
    EXPECT_EQ(settings.mode, kModeOff) << c.name;
    edit->SetText("12");
    EXPECT_TRUE(form->CloseQuery()) << c.name;
    form->Hide();
    // One box in all: the corrected number closes without a second one.
    ASSERT_EQ(Boxes().size(), 1u) << c.name;
    EXPECT_EQ(Boxes()[0].Text, "Ошибка при вводе значения");
    EXPECT_EQ(Boxes()[0].Caption, "Error");
    EXPECT_EQ(settings.mode, c.synchro ? kModeSynchro : kModeAnalyse) << c.name;
  }
}

TEST_F(AdditionalWindow, AReloadBringsTheFilesValuesIntoRangeAndStoresSilently) {
  useLines = true;
  lineMask = 0xF;
  Make();
  S_AdditionalModeConfig c;
  c.mode = 1;
  c.analyzeMode = 0;
  // 9 and -1 lie outside 0 to 2 and become not used; the port trigger below reads -1 as rising
  // instead.
  c.analogMode = {0, 9, -1};
  c.analogChannel = {3, 7, 1};
  c.analogValue = {2.5, 0, 1};
  c.analogUnit = {1, 5, 2};
  form->ReloadControls(c);
  EXPECT_TRUE(form->AnalyzeButton->Checked());
  // The reload stores at once, without a click on the accept button.
  EXPECT_EQ(settings.mode, kModeAnalyse);
  EXPECT_EQ(settings.start.channel, 3);
  EXPECT_DOUBLE_EQ(settings.start.value, 2.5);
  EXPECT_EQ(settings.start.unit, 1);
  EXPECT_EQ(form->WriteChannelBox->Text(), "0");  // channel 7 is not recorded
  EXPECT_FALSE(settings.write.used);
  EXPECT_FALSE(settings.stop.used);
  EXPECT_EQ(settings.stop.unit, 2);
  EXPECT_EQ(form->ControlsConfig().analogUnit[1], 0);  // 5: volts

  struct Case {
    std::int32_t mode, synchroMode, portMode, expectedTag;
    std::uint32_t expectedSettingsMode;
  } cases[] = {
      {7, 0, 0, 0, kModeOff},              // a mode out of range: Off
      {2, 1, -1, 0, kModeSynchro},         // -1: rising
      {2, 1, -4, 2, kModeOff},             // other negative modes: not used
      {2, 1, 9, 2, kModeOff},              // above 2: not used
      {2, 1, 1, 1, kModeSynchro},
  };
  for (const Case& k : cases) {
    S_AdditionalModeConfig s;
    s.mode = k.mode;
    s.synchroMode = k.synchroMode;
    s.synchroPortMode = k.portMode;
    s.synchroPortLine = 2;
    s.synchroAllSize = 1000;
    s.synchroPrehistorySize = 300;
    // Emptied so that the count below belongs to this reload.
    sizes.clear();
    form->ReloadControls(s);
    EXPECT_EQ(form->PortSynchroModeButton->Tag(), k.expectedTag) << k.portMode;
    EXPECT_EQ(settings.mode, k.expectedSettingsMode) << k.mode << " " << k.portMode;
    EXPECT_EQ(form->OffButton->Checked(), k.expectedSettingsMode == kModeOff);
    // The sizes are handed on even where the unused trigger then switches the mode off.
    if (k.mode == 2) {
      ASSERT_EQ(sizes.size(), 1u);
      EXPECT_EQ(sizes[0], (std::pair<std::uint32_t, std::uint32_t>{300, 700}));
    }
  }
  EXPECT_EQ(settings.synchroPort.line, 2u);
  EXPECT_TRUE(Boxes().empty());

  // A faulty field of a reload switches off without a word.
  S_AdditionalModeConfig bad;
  bad.mode = 1;
  // The start condition is used, but the loop below leaves no channel it could listen to.
  bad.analogMode = {0, 2, 2};
  for (bool& a : active) a = false;
  form->ReloadControls(bad);
  EXPECT_EQ(settings.mode, kModeOff);
  EXPECT_TRUE(form->OffButton->Checked());
  EXPECT_TRUE(Boxes().empty());

  // A mode switched off elsewhere switches the window off.
  form->ReloadControls(S_AdditionalModeConfig{.mode = 2, .synchroMode = 1, .synchroPortMode = 0});
  // The port trigger can run without a recorded channel, which is why the mode holds here.
  ASSERT_TRUE(form->SynchroButton->Checked());
  // Settings gives the present state, so only the mode differs when Apply gets it back.
  S_AdditionalModeSettings off = form->Settings();
  off.mode = kModeOff;
  form->Apply(off);
  EXPECT_TRUE(form->OffButton->Checked());
  EXPECT_EQ(settings.mode, kModeOff);

  // The sizes come back as the controls keep them.
  for (int i = 0; i < 4; ++i) active[i] = true;
  S_AdditionalModeConfig sized;
  sized.synchroAllSize = 5;
  sized.synchroPrehistorySize = 500;
  form->ReloadControls(sized);
  // 5 is raised to 20, and 500 is cut to the whole of that buffer, 100 percent. LimitSynchroSizes
  // would give half of it, 10, for the same pair.
  EXPECT_EQ(form->ControlsConfig().synchroAllSize, 20);
  EXPECT_EQ(form->ControlsConfig().synchroPrehistorySize, 20);
}

TEST_F(AdditionalWindow, Pictures) {
  useLines = true;
  lineMask = 0xF;
  Make();
  const std::string root = ".";
  form->FormShow(form.get());
  form->AnalyzeButton->SetChecked(true);
  Choose(form->AnalogStartModeButton, form->N4);
  Choose(form->StartValueUnit, form->N2);
  Choose(form->PortWriteModeButton, form->N01);
  form->Show();
  ASSERT_TRUE(form->SaveToPng(root + "/strommel2-additional-analysis.png"));
  // Switching the mode while the window is shown changes the panel that the second picture holds.
  form->SynchroButton->SetChecked(true);
  Choose(form->AnalogSynchroModeButton, form->N8);
  ASSERT_TRUE(form->SaveToPng(root + "/strommel2-additional-synchro.png"));
  form->Hide();
}

}  // namespace
}  // namespace strommel
