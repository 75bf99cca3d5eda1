// The main window's settings kept between runs and its interface and view
// settings on the simulated boards: the settings file, the axes, the colour
// schemes, the panel commands, help, the font of the view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/recorder/logic/ViewAxes.h"
#include "apps/recorder/tests/RecorderWindowFixture.h"
#include "libs/display/LupexTypes.h"
#include "platform/win32/WinFolders.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;
using languages::GetLanguageString;

// Drives a real main window through its controls and handlers, then checks its fields, the
// settings file and what it hands to the display. Tests build the window with Create, change
// settings, and then read fields directly or let the window go. The settings file is the link
// between two windows: what one leaves there by the time it is deleted, the next one loads.
// Recreate makes that round trip in one call, and Written gives the file's text for checks on
// single keys. Tests that write the file by hand must do so before Create.
class SettingsWindow : public test::RecorderWindow {
 public:
  void Recreate() {
    // The old window has to be gone before the new one is built, because its last changes are sure
    // to be in the file only once its destructor has finished.
    delete form;
    form = nullptr;
    Create();
  }
  std::string Written() const { return test::ReadAll(ConfigFile()); }
};

TEST_F(SettingsWindow, AFirstRunStartsFromTheDefaultsAndMakesTheSettingsFolder) {
  // Checked before Create, so the folder found at the end can only come from this run.
  ASSERT_FALSE(fs::exists(fs::path(ConfigFile()).parent_path()));
  Create();
  EXPECT_EQ(languages::CurrentLanguage(), languages::kLanguageRussian);
  EXPECT_EQ(form->DriverBox->ItemIndex(), 0);
  EXPECT_EQ(form->BaseBox->ItemIndex(), 0);
  EXPECT_TRUE(form->ManualButton->Down());
  EXPECT_EQ(form->CutModeEdit->Text(), "2");
  EXPECT_EQ(form->additionalConfig.synchroAllSize, 1000);
  EXPECT_EQ(form->additionalConfig.synchroPrehistorySize, 500);
  delete form;
  form = nullptr;
  // The mask keeps the permission bits alone, and the equality is exact: any right for the group
  // or for others fails the test, not just a missing owner right.
  EXPECT_EQ(fs::status(fs::path(ConfigFile()).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(ConfigFile()));
}

TEST_F(SettingsWindow, WhatTheWindowWritesItReadsBack) {
  Create();
  ChooseDriver("QSB-1614U");
  UseChannels(3);
  form->channelGains[1] = 4;
  form->channelColors[2] = 0x123456;
  // The rate is picked by its text, so the test does not depend on where it stands in the list.
  form->FreqBox->SetItemIndex(form->FreqBox->Items()->IndexOf("100000"));
  form->DiffModeCheck->SetChecked(true);
  form->TimeButton->SetDown(true);
  // The handler is run by hand after the button's state is set, with the button as its sender.
  form->TimeButtonClick(form->TimeButton);
  form->RadioButton2->SetChecked(true);
  form->StopAfterEdit->SetText("2.5");
  form->btnAutoStart->Click();
  form->SetMainFormTopCheck->SetChecked(true);
  form->CutModeCheckBox->SetChecked(true);
  form->CutModeEdit->SetText("7");
  // One handler serves the X units, and the menu item passed as sender picks the unit.
  // ADCCodes1Click does the same for Y.
  form->Samples1Click(form->Milisecond1);
  form->ADCCodes1Click(form->Millivolts1);
  form->SetAxisParamsClick(form->SetAxisParams);
  // The additional-mode window's controls are what the file keeps.
  T_AdditionalModeWindow* additional = form->additionalModeWindow;
  additional->FormShow(additional);
  additional->SynchroBufferSizeEdit->SetText("4096");
  WCHAR enter = VK_RETURN;
  // The size is typed first and Enter follows through the key handler. The recreated window must
  // then show 4096 in place of the default 1000.
  additional->SynchroBufferSizeEditKeyPress(additional->SynchroBufferSizeEdit, enter);
  additional->WriteChannelBox->SetItemIndex(additional->WriteChannelBox->Items()->IndexOf("2"));
  form->FileNameEdit->SetText(folder.File("data/run.dat"));
  Recreate();
  EXPECT_EQ(form->DriverBox->Text(), "QSB-1614U");
  EXPECT_EQ(form->FreqBox->Text(), "100000");
  // The fourth entry is compared too, to show that UseChannels(3) leaves the next channel off.
  EXPECT_EQ(std::vector<int>(form->channelActive, form->channelActive + 4), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(form->channelGains[1], 4);
  EXPECT_EQ(form->channelColors[2], 0x123456);
  EXPECT_TRUE(form->DiffModeCheck->Checked());
  EXPECT_TRUE(form->TimeButton->Down());
  EXPECT_TRUE(form->RadioButton2->Checked());
  EXPECT_EQ(form->StopAfterEdit->Text(), "2.5");
  EXPECT_TRUE(form->cycleStart);
  EXPECT_TRUE(form->btnAutoStart->Down());
  EXPECT_TRUE(form->SetMainFormTopCheck->Checked());
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(form->CutModeCheckBox->Checked());
  EXPECT_EQ(form->CutModeEdit->Text(), "7");
  EXPECT_EQ(form->AxisXButton->Tag(), kAxisMilliseconds);
  EXPECT_EQ(form->AxisYButton->Tag(), kAxisMillivolts);
  EXPECT_TRUE(form->SetAxisParamsBox->Visible());
  EXPECT_EQ(form->additionalConfig.synchroAllSize, 4096);
  EXPECT_EQ(form->additionalConfig.analogChannel[1], 2);
  // The file name is written, and only the first name of a run takes its folder.
  EXPECT_NE(Written().find("FileName=" + folder.File("data/run.dat")), std::string::npos) << Written();
  EXPECT_EQ(form->FileNameEdit->Text(), "");
}

TEST_F(SettingsWindow, TheLiveViewsModesAreKeptAndItsLineModesNeedTheLines) {
  Create();
  ChooseDriver("QSB-1614U");
  ASSERT_NE(form->showForm, nullptr);
  form->showForm->PixelMode->Click();
  form->showForm->LoggerModeWithZero->Click();
  Recreate();
  EXPECT_TRUE(form->showForm->PixelMode->Down());
  // Mode 2 is what the click on LoggerModeWithZero left behind. The file holds it as
  // FollowToData=2.
  EXPECT_EQ(form->showForm->ShowMode(), 2);
  EXPECT_EQ(form->showForm->SignalMode(), 0);
  // Deleted here for two reasons: the file is complete when its keys are searched, and this window
  // can no longer write over the text prepared below.
  delete form;
  form = nullptr;
  for (const char* kept : {"IsUsePixelModeSave=true", "FollowToData=2", "ShowSignalMode=0"})
    EXPECT_NE(Written().find(kept), std::string::npos) << kept << " in\n" << Written();

  // A board without digital lines in its data shows the analog data only,
  // whatever the file says.
  WriteConfig("DriverName=QSB-1614U\r\nIsUseDigitalPortSave=true\r\nShowSignalMode=2\r\n");
  Create();
  EXPECT_EQ(form->showForm->SignalMode(), 0);
  EXPECT_FALSE(form->showForm->OnlyDigitalData->Enabled());
}

TEST_F(SettingsWindow, OutOfRangeValuesReadAsTheirDefaults) {
  // The first three values lie outside their ranges and must be dropped, not clamped: 1500 reads
  // as 2, not as some upper limit. Language=1 is valid and shows that the bad lines do not spoil a
  // good one.
  WriteConfig("CutModeValue=1500\r\nAxisXValueUnit=7\r\nAxisYValueUnit=-1\r\nLanguage=1\r\n");
  Create();
  EXPECT_EQ(form->CutModeEdit->Text(), "2");
  EXPECT_EQ(form->AxisXButton->Tag(), kAxisSamples);
  EXPECT_EQ(form->AxisYButton->Tag(), kAxisVolts);
  EXPECT_EQ(languages::CurrentLanguage(), languages::kLanguageEnglish);
  // The current language is kept outside the window, so it is put back to Russian before the test
  // ends.
  form->LanguageClick(form->Russian1);
}

struct AxisCase {
  const char* name;
  const char* driver;
  int channels;
  const char* rate;
  // A pointer to member lets the table name a menu item without a window. It is resolved with
  // form->*c.unit when the case runs.
  TMenuItem* T_MainForm::*unit;
  const char* typed;
  std::uint32_t frames;
  const char* shown;
};

TEST_F(SettingsWindow, TheXWidthBecomesTheViewsFramesAndIsShownInItsUnit) {
  Create();
  // 100000 samples a second shared by 4 channels are 25000 frames a second, so 10 ms is 250
  // frames. On one channel 10 s would be 1000000 frames. The limit cuts that to 100000, and the
  // box then shows 1 s. A width of 0 is raised to 1 frame.
  const AxisCase cases[] = {
      {"10 ms on 4 multiplexed channels", "QSB-1614U", 4, "100000", &T_MainForm::Milisecond1, "10", 250, "10"},
      {"10 s limited to 100000 frames", "QSB-0824P", 1, "100000", &T_MainForm::Second1, "10", 100000, "1"},
      {"0 samples", "QSB-0824P", 1, "100000", &T_MainForm::Samples1, "0", 1, "1"},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseDriver(c.driver);
    UseChannels(c.channels);
    // A pure drop-down list takes only its own entries, so the rate is selected there and typed
    // elsewhere.
    if (form->FreqBox->Style() == csDropDownList) {
      form->FreqBox->SetItemIndex(form->FreqBox->Items()->IndexOf(c.rate));
    } else {
      form->FreqBox->SetText(c.rate);
    }
    form->CheckParameters();
    form->AxisXEdit->SetText(c.typed);
    // The unit is clicked after the number is typed, and the number counts in the new unit: 10
    // left by the milliseconds case becomes 10 s, not 0.01 s.
    form->Samples1Click(form->*c.unit);
    EXPECT_EQ(form->writer->ViewFrames(), c.frames);
    EXPECT_EQ(form->AxisXEdit->Text(), c.shown);
  }
}

TEST_F(SettingsWindow, TheAutomaticYRangeFollowsTheSmallestGainInUse) {
  Create();
  ChooseDriver("QSB-1614U");
  form->board->inputRange = 10.0f;
  form->ADCCodes1Click(form->Millivolts1);
  // Clicking Auto1 toggles it, so it is clicked only when off.
  if (!form->Auto1->Checked()) form->ADCCodes1Click(form->Auto1);
  UseChannels(2);
  form->CheckParameters();
  form->channelGains[0] = 1;
  form->channelGains[1] = 4;
  // This handler works out the Y range as well as the X width, so it is called after each change
  // of gain or channel.
  form->AxisXEditKeyDown();
  // The smallest gain gives the widest span: 10 V at gain 1 is 10000 mV, at gain 4 only 2500 mV.
  // Channel 0 sets the range until it is switched off.
  EXPECT_FLOAT_EQ(form->viewRanges[3], 10000.0f);
  EXPECT_FLOAT_EQ(form->viewRanges[2], -10000.0f);
  form->channelActive[0] = 0;
  form->AxisXEditKeyDown();
  EXPECT_FLOAT_EQ(form->viewRanges[3], 2500.0f);
  EXPECT_EQ(form->AxisYEdit->Text(), "2500");
  form->ADCCodes1Click(form->ADCCodes1);
  EXPECT_FLOAT_EQ(form->viewRanges[3], static_cast<float>(form->board->maxCode - 1));
  EXPECT_FALSE(form->AxisYEdit->Enabled());
}

TEST_F(SettingsWindow, ATypedYRangeDrawsTheSameShareOfTheCodes) {
  Create();
  ChooseDriver("QSB-1614U");
  form->board->inputRange = 10.0f;
  form->ADCCodes1Click(form->Volts1);
  if (form->Auto1->Checked()) form->ADCCodes1Click(form->Auto1);
  UseChannels(1);
  form->CheckParameters();
  // A comma is accepted as the decimal sign.
  form->AxisYEdit->SetText("2,5");
  form->AxisXEditKeyDown();
  EXPECT_FLOAT_EQ(form->viewRanges[3], 2.5f);
  // 2.5 V is a quarter of the 10 V range, so the lower code limit is a quarter of minCode.
  const float low = static_cast<float>(form->board->minCode) / 4;
  EXPECT_FLOAT_EQ(form->viewRanges[4], low);
  // The view's paint keeps the share.
  ASSERT_NE(form->showForm, nullptr);
  form->showForm->FormPaint();
  EXPECT_FLOAT_EQ(form->viewRanges[4], low);
  // Automatic again: the whole span.
  form->ADCCodes1Click(form->Auto1);
  form->AxisXEditKeyDown();
  EXPECT_FLOAT_EQ(form->viewRanges[3], 10.0f);
  EXPECT_FLOAT_EQ(form->viewRanges[4], static_cast<float>(form->board->minCode));
}

TEST_F(SettingsWindow, TheGreySchemeShadesTheChannelsInUse) {
  Create();
  ChooseDriver("QSB-1614U");
  // Three scattered channels show that shades go by order among the channels in use, not by
  // channel number.
  for (int i = 0; i < 32; ++i) form->channelActive[i] = i == 1 || i == 4 || i == 9 ? 1 : 0;
  form->SyncChannelButtons();
  const TColor before = form->channelColors[0];
  form->SetShowForPrint->Click();
  EXPECT_EQ(form->channelColors[1], 0);
  // The step is 255 / 3 = 85, giving 0, 85 and 170. Multiplying by 0x010101 puts the same value in
  // all three colour bytes, which makes a grey.
  EXPECT_EQ(form->channelColors[4], 85 * 0x010101);
  EXPECT_EQ(form->channelColors[9], 170 * 0x010101);
  EXPECT_EQ(form->channelColors[0], before);
  form->SetShowStandartButton->Click();
  EXPECT_EQ(form->channelColors[4], DefaultChannelColour(4));
}

TEST_F(SettingsWindow, HotKeysOpenThePanelsButNotWhileTheirButtonIsDisabled) {
  Create();
  form->BoardSettingEnabDis->SetDown(false);
  form->SetWindowVisible(form->BoardSettingEnabDis);
  form->FileSettingsMenu->Click();
  EXPECT_EQ(form->openPanel, 5);
  EXPECT_EQ(form->FileSettingsMenu->ShortCut(), ShortCut('E', {ssCtrl}));
  form->SetSettingsEditable(false);
  form->MeasuringSettingMenu->Click();
  // Panel 5 was open before, so 0 shows both that it is closed and that panel 2 did not open.
  EXPECT_EQ(form->openPanel, 0);
  EXPECT_FALSE(form->MeasuringSettingEnabDis->Down());
  form->SetSettingsEditable(true);
  form->MeasuringSettingMenu->Click();
  EXPECT_EQ(form->openPanel, 2);
}

TEST_F(SettingsWindow, HelpWithoutItsFileNamesTheFullExpectedPath) {
  Create();
  form->Help2->Click();
  const auto boxes = qortest::Boxes();
  // Asserted, because the lines below read the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, GetLanguageString(389));
  EXPECT_EQ(boxes[0].Text,
            GetLanguageString(387) + " " + win32::ProgramFolder() + "/Strommel2.chm " + GetLanguageString(388));
}

// Keeps what the window hands the display library.
class RecordingDisplay : public ILUPEXE {
 public:
  LONG AddRef() override { return 1; }
  // The object lives on the test's stack, so releasing it must not delete it.
  LONG Release() override { return 0; }
  void SetAppearance(const LupexAppearance* a) override {
    appearance = *a;
    // The name is copied into a string of its own, since the copied structure still holds the
    // caller's pointer. A null name is kept as empty text.
    face = a->faceName != nullptr ? a->faceName : "";
  }
  DWORD SetParameter(DWORD, void*) override { return 0; }
  bool BeginDraw(HDC, const RECT*, const float[6], int, LupexDrawInfo*, int) override { return false; }
  int DrawData16(const std::int16_t*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 0;
  }
  int DrawData32(const std::int32_t*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 0;
  }
  int DrawDataFloat(const float*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 0;
  }
  int EndDraw() override { return 0; }
  bool OnMouseMove(const RECT*, DWORD, DWORD) override { return false; }
  bool OnMouseButton(const RECT*, DWORD, DWORD, int) override { return false; }

  LupexAppearance appearance{};
  std::string face;
};

TEST_F(SettingsWindow, AChosenFontReachesTheDisplayAndTheLabel) {
  Create();
  RecordingDisplay recording;
  ILUPEXE* real = form->display;
  form->display = &recording;
  TDialogAnswer answer(IDOK);
  answer.FontName = "DejaVu Sans";
  answer.FontSize = 11;
  // The answer is queued before the click, which opens the font dialog and takes it from there.
  TDialogService::Instance().PushAnswer(answer);
  form->btnFontSelect->Click();
  // The real display goes back before the window is deleted, so the window never keeps a pointer
  // to this local object.
  form->display = real;
  EXPECT_EQ(recording.face, "DejaVu Sans");
  EXPECT_EQ(recording.appearance.fontSize, 11);
  EXPECT_EQ(recording.appearance.flags, 0xC0002101u);
  EXPECT_EQ(recording.appearance.window, form->Handle());
  EXPECT_EQ(form->Label7->Caption(), GetLanguageString(484) + "\nDejaVu Sans, 11");
  EXPECT_EQ(form->axisFontName, "DejaVu Sans");
  delete form;
  form = nullptr;
  EXPECT_NE(Written().find("AxisFontName=DejaVu Sans"), std::string::npos);
}

TEST_F(SettingsWindow, TheProgramSettingsPanel) {
  Create();
  form->SetVisible(true);
  form->ProgramSettingEnabDis->Click();
  for (const auto& [button, name] : {std::pair{form->SetInterfaceColor, "colours"}, std::pair{form->SetAxisParams, "axes"},
                                     std::pair{form->SetFontParam, "font"}}) {
    button->Click();
    // Pending messages are handled first, so the picture shows the panel after the click. Only the
    // saving is checked; the pictures are not compared with anything.
    Application->ProcessMessages();
    ASSERT_TRUE(form->SaveToPng(std::string("Strommel2-program-") + name + ".png"));
  }
}

}  // namespace
}  // namespace strommel
