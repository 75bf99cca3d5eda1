// The recorder's main window on the simulated boards, registered once for the
// suite in a scratch registry store with the settings and display libraries:
// start-up and its failures, shut-down with a running gathering thread, the
// panels, the driver and board choice, and the parameter check.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/MainWindow.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "apps/recorder/tests/RecorderWindowFixture.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/SimBoards.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;
using qortest::Boxes;
using languages::GetLanguageString;

using test::kDrivers;
using test::kLibraries;
using test::RecorderWindow;

// ------------------------------------------------------------------ start-up

TEST_F(RecorderWindow, AStartOnTheSimulatedBoardsChoosesTheFirstDriverAndOpensTheBoardPanel) {
  Create();
  EXPECT_TRUE(quits.empty());
  EXPECT_EQ(terminations, 0);
  // The streamed text is evaluated only when the expectation fails, so front() is never called on
  // an empty list of boxes.
  EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text;
  // Only the drivers that offer continuous acquisition, and no driver but the
  // chosen one stays loaded.
  EXPECT_EQ(Items(form->DriverBox->Items()), (std::vector<std::string>{"QSB-0824P", "QSB-1614U"}));
  EXPECT_EQ(form->DriverBox->Text(), "QSB-0824P");
  EXPECT_TRUE(ModuleMapped("simboard_qsb0824p"));
  for (const char* other : {"simboard_qsb1614u", "simboard_qsb0412m", "simboard_qsbdio8a"}) {
    EXPECT_FALSE(ModuleMapped(other)) << other;
  }
  EXPECT_EQ(Items(form->BaseBox->Items()), std::vector<std::string>{"001"});
  EXPECT_TRUE(form->setupOk);
  EXPECT_EQ(form->Caption(), "StrommelNX Board: QSB-0824P");
  EXPECT_TRUE(form->ShowWindowEnabDis->Enabled());
  EXPECT_NE(form->display, nullptr);
  // openPanel holds the number of the panel on show: 1 is the board panel, and 0 stands for none
  // open.
  EXPECT_EQ(form->openPanel, 1);
  EXPECT_TRUE(form->BoardSettingEnabDis->Down());
  EXPECT_EQ(form->edSerialNumber->Caption(), "8240001");
  EXPECT_EQ(form->LabelStart->Caption(), GetLanguageString(kTextStateWaiting));
}

struct StartFailure {
  const char* name;
  // Runs after the registry has been set up again and before the window is created, so what it
  // removes is already missing when start-up looks for it.
  std::function<void(RecorderWindow&)> arrange;
  const char* commandLine;
  std::string box;      // text of the one box
  std::string caption;  // its caption
  // No row sets both quit and terminated: a start ends either through the quit message, with an
  // exit code, or at once without one.
  bool quit;            // ends through the quit message
  bool terminated;      // ends the application at once
};

TEST_F(RecorderWindow, StartUpFailuresShowTheirBoxAndEndWithoutWritingTheSettings) {
  const StartFailure cases[] = {
      {"no driver offers continuous acquisition",
       [](RecorderWindow& t) {
         t.RemoveKey(kDrivers + "QSB-1614U");
         t.RemoveKey(kDrivers + "QSB-0824P");
       },
       "", GetLanguageString(362), "Error", true, false},
      {"the settings library is missing", [](RecorderWindow& t) { t.RemoveKey(kLibraries + "QorSimpleConfig"); }, "",
       "Не удалось загрузить библиотеку QorSettings.dll", "Error", false, true},
      {"a command line without /c", [](RecorderWindow&) {}, "-record now", GetLanguageString(264),
       GetLanguageString(263), true, false},
      {"a command line starting with /cx", [](RecorderWindow&) {}, "/cx file", GetLanguageString(264),
       GetLanguageString(263), true, false},
  };
  for (const StartFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows take keys out of the scratch registry, so registration is repeated on each pass;
    // otherwise the drivers removed by the first row could still be missing in the second and
    // bring up the wrong box.
    SimBoardsSuite::SetUp();
    qortest::SetValue(kLibraries + "LUPEXE", "path", QOR_MODULE_LUPEXE);
    // Boxes, quit codes and terminations pile up over the whole test. Without this reset the
    // second row would find two boxes and fail the check for exactly one.
    TDialogService::Instance().Reset();
    quits.clear();
    terminations = 0;
    c.arrange(*this);
    Create(c.commandLine);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.box);
    EXPECT_EQ(boxes[0].Caption, c.caption);
    // The expected exit code follows from the command line: the row without drivers has an empty
    // one and quits with 0, the two rejected command lines quit with 1, and the missing settings
    // library posts no quit message at all.
    EXPECT_EQ(quits, c.quit ? std::vector<int>{*c.commandLine != '\0' ? 1 : 0} : std::vector<int>{});
    EXPECT_EQ(terminations, c.terminated ? 1 : 0);
    EXPECT_TRUE(form->quitRequested);
    // The window writes its settings when it is destroyed, so the absence of the file proves
    // something only after the delete.
    delete form;
    form = nullptr;
    EXPECT_FALSE(fs::exists(ConfigFile()));
  }
}

TEST_F(RecorderWindow, WithoutTheDisplayLibraryOneWarningAndTheProgramRunsWithoutItsView) {
  RemoveKey(kLibraries + "LUPEXE");
  Create();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, GetLanguageString(kTextNoDisplayLibrary));
  EXPECT_EQ(boxes[0].Caption, "Error");
  // Unlike the settings library, a missing display library does not end the program: the box is
  // shown, but there is neither a quit message nor a termination, and the board set-up still
  // succeeds.
  EXPECT_TRUE(quits.empty());
  EXPECT_EQ(terminations, 0);
  EXPECT_FALSE(form->viewAvailable);
  EXPECT_EQ(form->showForm, nullptr);
  EXPECT_FALSE(form->ShowWindowEnabDis->Enabled());
  EXPECT_TRUE(form->setupOk);
  delete form;
  form = nullptr;
  // The counterpart of the failed starts: the settings are written here, because the start went
  // through in spite of the warning.
  EXPECT_TRUE(fs::exists(ConfigFile()));
}

TEST_F(RecorderWindow, TheSettingsChooseDriverBoardAndRateAndAreWrittenAtTheEnd) {
  // BaseAddress=1 has to come up as the list entry "001", and channel 3 differs from its
  // neighbours in use and gain, so a shifted index would show.
  WriteConfig("DriverName=QSB-1614U\r\nBaseAddress=1\r\nFrequency=50000\r\n[Channels]\r\nActive3=1\r\nGain3=4\r\n");
  Create();
  EXPECT_EQ(form->DriverBox->Text(), "QSB-1614U");
  EXPECT_EQ(form->BaseBox->Text(), "001");
  EXPECT_EQ(form->FreqBox->Text(), "50000");
  EXPECT_EQ(form->channelActive[3], 1);
  EXPECT_EQ(form->channelGains[3], 4);
  EXPECT_TRUE(form->channelButtons[3]->Down());
  delete form;
  form = nullptr;
  const std::string written = test::ReadAll(ConfigFile());
  EXPECT_NE(written.find("DriverName=QSB-1614U"), std::string::npos) << written;
  // The file said Active3=1, and the window writes the flag back as a word. No colour was given
  // for the channel, so the one found next has to come from the defaults.
  EXPECT_NE(written.find("Active3=true"), std::string::npos) << written;
  EXPECT_NE(written.find("Color3=8519755"), std::string::npos) << written;  // the default colour of channel 3
}

TEST_F(RecorderWindow, ADriverOrRateNoLongerThereGivesTheFirstOne) {
  WriteConfig("DriverName=QSB-9999X\r\n");
  Create();
  EXPECT_EQ(form->DriverBox->Text(), "QSB-0824P");
  EXPECT_TRUE(form->setupOk);

  const std::string log = folder.File("debug.log");
  // The log has to be open and enabled before the choice is made, since the message about the
  // missing rate is written during that call.
  ASSERT_TRUE(ProcessDebugLog().file.Open(log));
  ProcessDebugLog().enabled = true;
  // 12345 is not among the rates of this driver. The call still succeeds and falls back to the
  // first entry of the list, index 0, which reads 500000.
  ASSERT_TRUE(form->SelectDeviceFromConfig("QSB-1614U", 1, 12345.0));
  EXPECT_EQ(form->DriverBox->Text(), "QSB-1614U");
  EXPECT_EQ(form->FreqBox->ItemIndex(), 0);
  EXPECT_EQ(form->FreqBox->Text(), "500000");
  EXPECT_NE(test::ReadAll(log).find("Frequency not founded"), std::string::npos);
}

TEST_F(RecorderWindow, TheLastResortExitAndThePointTest) {
  Create();
  // The call returns here because the fixture counts terminations, which lets the test go on to
  // the point check with the window still alive.
  form->ExitWithCriticalError(6);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Unrecognize error.\nCode = 6");
  EXPECT_EQ(Boxes()[0].Caption, "Error");
  EXPECT_EQ(terminations, 1);
  TControl* button = form->StartButton;
  // PointInControl takes screen coordinates, so the cases are written as offsets from the button's
  // corner and moved by its place on the screen.
  const POINT origin = button->ClientToScreen(POINT{0, 0});
  struct Case {
    int x, y;
    bool inside;
  };
  // The far edges count as inside: an offset of exactly Width and Height still hits, while one
  // pixel past the height or one left of the corner misses.
  for (const Case& c : {Case{0, 0, true}, Case{button->Width(), button->Height(), true}, Case{-1, 0, false},
                        Case{0, button->Height() + 1, false}}) {
    EXPECT_EQ(T_MainForm::PointInControl(button, POINT{origin.x + c.x, origin.y + c.y}), c.inside) << c.x << "," << c.y;
  }
}

// ------------------------------------------------------------------ shut-down

TEST_F(RecorderWindow, ClosingWithARunningRecordingStopsTheBoardBeforeTheFileIsClosed) {
  // One way for a recording to end: the control text steers the simulated board, and end brings
  // the recording down and returns once the thread is gone.
  struct Ending {
    const char* name;
    const char* control;
    std::function<void(RecorderWindow&)> end;
  };
  const Ending endings[] = {
      {"the window is closed", "timescale = 0.01\n",
       [](RecorderWindow& t) {
         delete t.form;
         t.form = nullptr;
       }},
      {"the thread's end message after a failed fetch", "timescale = 0.01\nfail = getdata@6\n",
       [](RecorderWindow& t) {
         // The thread only posts its end message; the window drops the thread object when that
         // message is handled. The queue therefore has to be run here, and an empty
         // gatheringThread shows that the handler has finished.
         ASSERT_TRUE(Application->ProcessMessagesUntil([&t] { return !t.form->gatheringThread; }, 10000));
       }},
  };
  for (const auto& [name, control, end] : endings) {
    SCOPED_TRACE(name);
    // The control text is in place before the window connects to the board. A failing fetch is
    // part of it in the second row only.
    Control(control);
    Create();
    ASSERT_TRUE(form->setupOk);
    // The thread is put together by hand instead of through the start button, which gives the test
    // fixed values: channels 0 and 1, gain 1, 10000 Hz. The window owns the thread, while device
    // and board are plain pointers to what the window holds.
    form->gatheringThread = std::make_unique<T_Data>();
    T_Data& data = *form->gatheringThread;
    data.device = form->board->device;
    data.board = form->board.get();
    data.recordedCount = 2;
    data.recordedChannels[0] = 0;
    data.recordedChannels[1] = 1;
    data.recordedGains[0] = data.recordedGains[1] = 1;
    data.frequency = 10000.0f;
    // These three fields are how the thread reports its end to the window; the second row waits
    // for exactly this message.
    data.notifyWindow = form->Handle();
    data.notifyMessage = WM_RECORDER_THREAD_ENDED;
    data.postMessage = &PostMessage;
    const auto sampleSize = static_cast<std::uint32_t>(form->board->sampleSize);
    ASSERT_TRUE(form->writer->Setup(10000.0f, 1, 2, sampleSize, false, &data, form->board->device,
                                    form->infoFile.get(), form->config));
    // The thread is started first and set going later through startEvent. By then the file has
    // been created and the call log emptied, so the blocks counted in the log are the same ones
    // that go into the file.
    ASSERT_TRUE(data.Start(nullptr, form->writer.get(), nullptr));
    const std::string file = folder.File("closing.dat");
    ASSERT_EQ(form->writer->CreateFiles(file.c_str(), 1ull << 40, 0), 0);
    ClearCalls();
    data.startEvent.Set();
    // Waits for three fetches, so that the ending meets a recording in full flow. The loop gives
    // up after 5000 rounds of 2 ms, a little over ten seconds, and the assertion below then
    // reports it.
    for (int i = 0; i < 5000 && Calls("GetData").size() < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(Calls("GetData").size(), 3u);

    // After this call the thread object that data refers to is gone, and in the first row the
    // window as well. What follows uses only the call log, the file and the copied sampleSize.
    end(*this);

    // Every block the board handed over is in the file: the thread ended, with
    // the board stopped, before the file was closed.
    std::uint64_t bytes = 0;
    std::size_t lastGetData = 0, lastStop = 0;
    const auto calls = Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // A failed fetch hands over nothing, so it adds no bytes and does not count as the last
      // fetch.
      if (calls[i].call == "GetData" && calls[i].result == 0) {
        // A frame holds one sample for each of the two channels: 100 frames of 2-byte samples
        // would make 100 * 2 * 2 = 400 bytes.
        bytes += std::stoull(calls[i].fields.at("frames")) * 2 * sampleSize;
        lastGetData = i;
      }
      if (calls[i].call == "Stop") lastStop = i;
    }
    // Both indexes start at 0, so a log without any Stop fails here too, because the comparison is
    // strict.
    EXPECT_GT(lastStop, lastGetData);
    EXPECT_EQ(fs::file_size(file), bytes);
    const std::string description = test::ReadAll(file + ".txt");
    EXPECT_NE(description.find("[Info]"), std::string::npos) << description;
    EXPECT_NE(description.find("BinaryFileOriginalPath=" + file), std::string::npos) << description;
    // In the first row form is already null and the delete does nothing; in the second it removes
    // the window that outlived its thread.
    delete form;
    form = nullptr;
  }
}

// ------------------------------------------------------------------ panels

TEST_F(RecorderWindow, PanelButtonsWidenNarrowAndSwitchThePanels) {
  Create();
  // The panels sit at the right of the window. Closed, the client area ends 5 pixels past their
  // left edge; open, 5 pixels past their right edge. With a left edge at 200 and a width of 300
  // that gives 205 and 505.
  const int narrow = form->BoardsPanel->Left() + 5;
  const int wide = form->BoardsPanel->Left() + form->BoardsPanel->Width() + 5;
  ASSERT_EQ(form->ClientWidth(), wide);  // the start opened the board panel
  // A click on the button of the open panel closes it, and a second click opens it again.
  form->BoardSettingEnabDis->Click();
  EXPECT_EQ(form->ClientWidth(), narrow);
  EXPECT_EQ(form->openPanel, 0);
  EXPECT_FALSE(form->BoardsPanel->Visible());
  form->BoardSettingEnabDis->Click();
  EXPECT_EQ(form->ClientWidth(), wide);
  EXPECT_EQ(form->openPanel, 1);
  struct Step {
    TSpeedButton* button;
    TPanel* panel;
    int number;
  };
  const Step steps[] = {{form->MeasuringSettingEnabDis, form->MeasurePanel, 2},
                        {form->ShannelSettingEnabDis, form->Panel1, 3},
                        {form->ProgramSettingEnabDis, form->ProgramSettingsPanel, 4},
                        {form->FileSettingsEnabDis, form->FileSettingsPanel, 5}};
  // No panel is closed between the steps: a click on another button swaps the panels directly,
  // with the width unchanged and exactly one of the five visible.
  for (const Step& s : steps) {
    s.button->Click();
    EXPECT_EQ(form->ClientWidth(), wide) << s.number;
    EXPECT_EQ(form->openPanel, s.number);
    for (TPanel* p : {form->BoardsPanel, form->MeasurePanel, form->Panel1, form->ProgramSettingsPanel,
                      form->FileSettingsPanel}) {
      EXPECT_EQ(p->Visible(), p == s.panel) << s.number << " " << p->Name();
    }
  }
  // The file panel is the one the last step left open, so this click closes it.
  form->FileSettingsEnabDis->Click();
  EXPECT_EQ(form->ClientWidth(), narrow);
}

TEST_F(RecorderWindow, TheMainWindowWithEachPanelOpen) {
  Create();
  ChooseDriver("QSB-1614U");
  UseChannels(4);
  form->CheckParameters();
  form->SetVisible(true);
  const std::pair<TSpeedButton*, const char*> panels[] = {{form->BoardSettingEnabDis, "board"},
                                                          {form->MeasuringSettingEnabDis, "measuring"},
                                                          {form->ShannelSettingEnabDis, "channels"},
                                                          {form->FileSettingsEnabDis, "file"},
                                                          {form->ProgramSettingEnabDis, "program"}};
  for (const auto& [button, name] : panels) {
    // The start has already opened the board panel, and a click on a button that is down would
    // close it and give a picture of the narrow window.
    if (!button->Down()) button->Click();
    Application->ProcessMessages();
    const std::string png = std::string("Strommel2-") + name + ".png";
    ASSERT_TRUE(form->SaveToPng(png)) << png;
    const QImage picture(QString::fromStdString(png));
    // The picture covers the whole window with its frame, hence Width and not ClientWidth.
    EXPECT_EQ(picture.width(), form->Width()) << name;
  }
  // Switches the channel panel to its view for several channels. The loop ended on the program
  // panel, so the click that follows opens the channel panel rather than closing it.
  form->ExtendedChannelButtonClick(nullptr);
  form->ShannelSettingEnabDis->Click();
  Application->ProcessMessages();
  ASSERT_TRUE(form->SaveToPng("Strommel2-channels-mass.png"));
}

TEST_F(RecorderWindow, DriverChoiceConnectsTwiceAndFillsTheMeasuringPanel) {
  Create();
  // Drops the connections made during start-up, so that the two counted below belong to the driver
  // choice alone.
  ClearCalls();
  ChooseDriver("QSB-1614U");
  EXPECT_EQ(Calls("Connect").size(), 2u);
  // A rate list: a drop-down list and the bar over its indexes.
  EXPECT_EQ(form->FreqBox->Style(), csDropDownList);
  EXPECT_EQ(form->FreqBox->Items()->Count(), 11);
  // The bar runs over list indexes, so eleven rates give positions 0 to 10.
  EXPECT_EQ(form->FreqBar->Max(), 10);
  EXPECT_TRUE(form->DiffModeCheck->Enabled());
  EXPECT_FALSE(form->PacketModeCheck->Enabled());
  EXPECT_EQ(form->gainItems.size(), 6u);
  EXPECT_EQ(form->ChannelNumberEdit->Caption(), "16");

  // No rate list: an editable box and a bar of 100000 steps over the range.
  ChooseDriver("QSB-0824P");
  EXPECT_EQ(form->FreqBox->Style(), csDropDown);
  EXPECT_EQ(form->FreqBar->Min(), 0);
  EXPECT_EQ(form->FreqBar->Max(), 100000);
  // One step is (2500000 - 10) / 100000 = 24.9999 Hz. Position 1000 is therefore 10 + 1000 *
  // 24.9999 = 25009.9 Hz, which the box has to show.
  EXPECT_FLOAT_EQ(form->frequencyStep, (2500000.0f - 10.0f) * 0.00001f);
  form->FreqBar->SetPosition(1000);
  EXPECT_EQ(form->FreqBox->Text(), "25009.9");
  EXPECT_TRUE(form->PacketModeCheck->Enabled());
  EXPECT_TRUE(form->IsUsageAverageCheck->Enabled());
}

TEST_F(RecorderWindow, ARefusedConnectionShowsTheErrorAndLeavesTheBoardChoiceOpen) {
  Create();
  Control("fail = connect\n");
  ChooseDriver("QSB-1614U");
  EXPECT_EQ(form->boardState, kStateError);
  EXPECT_FALSE(form->setupOk);
  const std::string text = form->attentionBox->Text();
  // rfind from position 0 tests for a prefix. The error code after it is left open, and the length
  // check makes sure that more follows than the opening words.
  EXPECT_EQ(text.rfind("Ошибка подключения; [0x", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("Ошибка подключения; [0x1] - ").size()) << text;
  // Both board fields stay enabled so that another board can be tried, while starting and the rate
  // are locked.
  EXPECT_TRUE(form->BaseBox->Enabled());
  EXPECT_TRUE(form->BaseAddressBox->Enabled());
  EXPECT_FALSE(form->StartButton->Enabled());
  EXPECT_FALSE(form->FreqBox->Enabled());
  EXPECT_EQ(form->ErrorLabel->Caption(), GetLanguageString(kTextError));
  EXPECT_EQ(form->edSerialNumber->Caption(), GetLanguageString(kTextUnknown));

  // With the failure lifted, choosing the board again is enough to connect; the driver need not be
  // chosen anew.
  Control("");
  form->BaseBoxChange(form->BaseBox);
  EXPECT_TRUE(form->setupOk);
  EXPECT_TRUE(form->StartButton->Enabled());
}

TEST_F(RecorderWindow, ChannelButtonsFollowTheBoardAndTheDifferentialInputs) {
  Create();
  ChooseDriver("QSB-1614U");
  struct Case {
    bool differential;
    std::size_t buttons;
    int rows;
  };
  // Differential inputs take two lines each, so 16 inputs become 8 channels. The buttons stand
  // eight to a row, which makes one row or two.
  for (const Case& c : {Case{true, 8, 1}, Case{false, 16, 2}}) {
    form->DiffModeCheck->SetChecked(c.differential);  // runs its handler
    ASSERT_EQ(form->channelButtons.size(), c.buttons);
    EXPECT_EQ(form->ChannelListBox->Items()->Count(), static_cast<int>(c.buttons));
    const int firstTop = form->channelButtons.front()->Top();
    // The distance between the first and last button in cell heights, plus one, is the number of
    // rows: button 15 lies one cell lower, so 1 + 1 = 2.
    EXPECT_EQ((form->channelButtons.back()->Top() - firstTop) / form->cellHeight + 1, c.rows);
    EXPECT_EQ(form->channelButtons[7]->Left(), 7 * form->cellWidth + 5);
  }
  // The count is capped at 32, however many are asked for.
  form->SetChannelButtonCount(40);
  EXPECT_EQ(form->channelButtons.size(), 32u);
  EXPECT_EQ(form->channelCount, 32);
}

TEST_F(RecorderWindow, TheFrequencyBarAndBoxMirrorEachOther) {
  Create();  // QSB-0824P: no rate list
  // The limits are replaced to get round numbers: a range of 100000 Hz over 100000 positions makes
  // 1 Hz a step, so position 50000 reads 1000 + 50000 = 51000.
  form->board->minFrequency = 1000.0f;
  form->board->maxFrequency = 101000.0f;
  form->FreqBar->SetPosition(50000);
  EXPECT_EQ(form->FreqBox->Text(), "51000");
  // Moves the bar away first; otherwise it would already stand at 50000 and the typed rate would
  // prove nothing. The box must also keep its text when the bar follows it.
  form->FreqBar->SetPosition(10);
  form->FreqBox->SetText("51000");
  EXPECT_EQ(form->FreqBar->Position(), 50000);
  EXPECT_EQ(form->FreqBox->Text(), "51000");
  // Automatic cut: the bar's negative half divides the minimum down to a thousandth.
  form->CutModeCheckBox->SetChecked(true);
  form->AutoCutModeCheck->SetChecked(true);
  EXPECT_EQ(form->FreqBar->Min(), -50000);
  // At the far end of the negative half the minimum of 1000 Hz is divided by 1000, which leaves 1
  // Hz.
  form->FreqBar->SetPosition(-50000);
  EXPECT_EQ(form->FreqBox->Text(), "1");
  EXPECT_FALSE(form->CutModeEdit->Enabled());
}

TEST_F(RecorderWindow, TheUsersRatesAreKeptNewestFirstWithoutRepeats) {
  Create();
  // The list grows from 2000 to 3000, 2000. The third entry is a repeat and changes nothing, not
  // even the order.
  for (const char* rate : {"2000", "3000", "2000"}) {
    form->FreqBox->SetText(rate);
    form->AddFreqButtonClick(form->AddFreqButton);
  }
  EXPECT_EQ(Items(form->FreqBox->Items()), (std::vector<std::string>{"3000", "2000"}));
  EXPECT_EQ(form->userFrequencies, (std::vector<double>{3000.0, 2000.0}));
  // Text that is not a number brings up a message and leaves the stored rates as they were.
  form->FreqBox->SetText("12,5,0");
  form->AddFreqButtonClick(form->AddFreqButton);
  EXPECT_EQ(form->attentionBox->Text().rfind(GetLanguageString(126), 0), 0u);
  EXPECT_EQ(form->userFrequencies.size(), 2u);
}

TEST_F(RecorderWindow, PacketModeAndTheExternalClockExcludeEachOther) {
  Create();  // QSB-0824P offers both
  form->ExternalFreqModeCheck->SetChecked(true);
  EXPECT_FALSE(form->Second1->Enabled());
  // Switching packet mode on clears the external clock and gives back the control that the clock
  // had disabled; the reverse is tried below.
  form->PacketModeCheck->SetChecked(true);
  EXPECT_FALSE(form->ExternalFreqModeCheck->Checked());
  EXPECT_TRUE(form->Second1->Enabled());
  EXPECT_TRUE(form->PacketFreqBox->Visible());
  form->ExternalFreqModeCheck->SetChecked(true);
  EXPECT_FALSE(form->PacketModeCheck->Checked());
  EXPECT_FALSE(form->PacketFreqBox->Visible());
}

TEST_F(RecorderWindow, ChannelUseAndGainsDuringARecordingAndForASelection) {
  Create();
  ChooseDriver("QSB-1614U");
  UseChannels(0);
  // During a recording a click springs back.
  form->settingsEditable = false;
  form->channelButtons[2]->Click();
  EXPECT_FALSE(form->channelButtons[2]->Down());
  EXPECT_EQ(form->channelActive[2], 0);
  form->settingsEditable = true;
  form->channelButtons[2]->Click();
  EXPECT_TRUE(form->channelButtons[2]->Down());
  EXPECT_EQ(form->channelActive[2], 1);

  // A selection of channels with different gains: no gain shown; a chosen one reaches each of them.
  form->channelGains[0] = 1;
  form->channelGains[1] = 2;
  form->channelGains[2] = 8;
  for (int i = 0; i < 3; ++i) form->ChannelListBox->SetSelected(i, true);
  form->ChannelListBoxClick(nullptr);
  EXPECT_EQ(form->MassChannelCountVar->Caption(), "3");
  EXPECT_EQ(form->SetChannelGainButton->ItemIndex(), -1);
  EXPECT_TRUE(form->SetChannelGainButton->Enabled());
  // The entry is looked up by its text, and the handler is then called directly to apply it.
  // Channel 3 is not selected and must keep its gain of 1.
  form->SetChannelGainButton->SetItemIndex(form->SetChannelGainButton->Items()->IndexOf("4"));
  form->SetChannelGainButtonChange(form->SetChannelGainButton);
  EXPECT_EQ(std::vector<int>(form->channelGains, form->channelGains + 4), (std::vector<int>{4, 4, 4, 1}));

  // The colour menu's gain items carry the board's gains; one sets the channel's gain.
  form->ColorPopupMenu->SetPopupComponent(form->channelButtons[5]);
  form->ColorPopupMenuPopup(nullptr);
  ASSERT_EQ(form->colorMenuChannel, 5);
  EXPECT_EQ(form->SetPowerButton->Caption(), GetLanguageString(64) + " 1");
  form->gainItems[3]->Click();
  EXPECT_EQ(form->channelGains[5], 8);
}

// ------------------------------------------------------------------ parameter check

TEST_F(RecorderWindow, TheParameterCheckAsksTheDriverAndShowsWhatItSet) {
  Create();  // QSB-0824P, 10 Hz to 2.5 MHz, synchronous channels
  UseChannels(2);
  struct Case {
    const char* typed;
    const char* rate;
  };
  // A typed rate is brought into the board's range before the driver is asked: an empty box gives
  // the minimum of 10, 1e9 the maximum of 2500000. With synchronous channels the rate per channel
  // is the same number.
  for (const Case& c : {Case{"", "10"}, Case{"1e9", "2500000"}, Case{"40000", "40000"}}) {
    form->FreqBox->SetText(c.typed);
    form->CheckParameters();
    EXPECT_EQ(form->RealFreqEdit->Text(), c.rate) << c.typed;
    EXPECT_EQ(form->ToChannelFreq->Text(), c.rate) << c.typed;
    EXPECT_EQ(LastInitRate(), c.rate) << c.typed;
  }
  // Without a channel nothing is asked.
  UseChannels(0);
  form->CheckParameters();
  EXPECT_EQ(form->RealFreqEdit->Text(), "Не определено");
  EXPECT_EQ(form->ToChannelFreq->Text(), "Не определено");
}

TEST_F(RecorderWindow, AMultiplexedBoardIsAskedForTheRatePerChannel) {
  Create();
  ChooseDriver("QSB-1614U");
  UseChannels(4);
  ClearCalls();
  form->FreqBox->SetItemIndex(form->FreqBox->Items()->IndexOf("100000"));
  form->CheckParameters();
  // The channels share one converter, so the chosen rate is divided among them: 100000 / 4 =
  // 25000.
  EXPECT_EQ(LastInitRate(), "25000");
  EXPECT_EQ(form->RealFreqEdit->Text(), "25000");
  // The driver's answer is what the channel panel then shows: all four in use, gains it accepted.
  EXPECT_EQ(std::count(form->channelActive, form->channelActive + 32, 1), 4);
}

TEST_F(RecorderWindow, TheCutFactorIsSearchedOrKeptWithinItsLimits) {
  Create();
  UseChannels(1);
  form->CutModeCheckBox->SetChecked(true);
  struct Typed {
    const char* typed;
    const char* shown;
  };
  // The factor is held between 1 and 1000: 0 rises to 1, 5000 falls to 1000, and 7 stays.
  for (const Typed& c : {Typed{"0", "1"}, Typed{"1", "1"}, Typed{"5000", "1000"}, Typed{"7", "7"}}) {
    form->CutModeEdit->SetText(c.typed);
    form->CheckParameters();
    EXPECT_EQ(form->CutModeEdit->Text(), c.shown) << c.typed;
  }
  // A driver that sets 1000 Hz whatever it is asked: for 300 Hz, k = 3 comes nearest.
  Control("initrate = 1000\n");
  // With k = 3 the result is 1000 / 3 = 333.33 Hz, about 33 off the wanted 300; k = 4 gives 250
  // and misses by 50. The board's own rate and the rate after the cut are shown in separate
  // fields.
  form->AutoCutModeCheck->SetChecked(true);
  form->FreqBox->SetText("300");
  form->CheckParameters();
  EXPECT_EQ(form->CutModeEdit->Text(), "3");
  EXPECT_EQ(form->RealFreqEdit->Text(), "1000");
  EXPECT_EQ(form->RealCutFreqEdit->Text(), "333.333333");
}

TEST_F(RecorderWindow, TheSpeedWarningAppearsAndClears) {
  Create();
  UseChannels(8);
  form->HDDSpeedTestCheck->SetChecked(true);
  // Eight channels at 1000000 Hz give at least 8 million bytes per second even with one-byte
  // samples, far above this disk speed. It is set by hand and marked as known, so the result does
  // not hang on the machine's disk.
  form->diskSpeed = 1.0;  // 10^6 bytes per second
  form->diskSpeedUnknown = false;
  form->FreqBox->SetText("1000000");
  form->CheckParameters();
  EXPECT_EQ(form->attentionBox->Text().rfind(GetLanguageString(419), 0), 0u) << form->attentionBox->Text();
  EXPECT_EQ(form->HddSpeedLabelVar->Font()->Color(), clRed);
  form->diskSpeed = 1000.0;
  // Nothing but the disk speed has changed, so the second check itself has to take back both the
  // message and the red colour.
  form->CheckParameters();
  EXPECT_FALSE(form->attentionBox->HasText());
  EXPECT_EQ(form->HddSpeedLabelVar->Font()->Color(), clBlue);
}

}  // namespace
}  // namespace strommel
