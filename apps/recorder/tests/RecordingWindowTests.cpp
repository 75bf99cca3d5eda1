// Recording from the main window on the simulated boards: Start and Stop,
// the refusals of a start, the stop timer, the end of a recording as the
// gathering thread reports it, the one-second timer and the minimise command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/recorder/logic/FileNaming.h"
#include "apps/recorder/tests/RecorderWindowFixture.h"
#include "boards/SimPattern.h"
#include "tests/support/ApplicationTest.h"

namespace strommel {
namespace {

namespace fs = std::filesystem;
using languages::GetLanguageString;

// Drives the recorder's main form inside the test process and checks the form's state, the files
// it leaves and the calls the simulated board logged. A test first writes the board's control
// text, creates the form and sets channels, rate and file name, then starts a recording. While the
// gathering thread writes, the test pumps the message loop until enough bytes, frames or the end
// have arrived, and then stops or checks the end. The form and the temporary folder come from the
// fixture, so a test that loops over cases deletes the form and sets it to null before preparing
// the next one.
class RecordingWindow : public test::RecorderWindow {
 public:
  // QSB-0824P (synchronous channels, 4-byte samples) recording two channels
  // at 10 kHz, a hundred times faster than real time, into rec.dat.
  void Prepare(const std::string& control = {}, int channels = 2) {
    // Written before Create, so that the form meets the board with these settings from its first
    // call on. At 10 kHz, two channels of 4 bytes give 80000 bytes per second of board time, which
    // is about 8 MB per real second at this time scale.
    Control("timescale = 0.01\npattern = 1\n" + control);
    Create();
    UseChannels(channels);
    form->FreqBox->SetText("10000");
    form->FileNameEdit->SetText(folder.File("rec.dat"));
  }
  // Waits by processing messages, not by sleeping: the form learns of a recording's end through a
  // message, so conditions such as a null gatheringThread could not come true otherwise. The wait
  // is bounded, and callers assert the result.
  bool WaitFor(const std::function<bool()>& condition) {
    return Application->ProcessMessagesUntil(condition, 20000);
  }
  // Reads through form->writer, so call it only after a start. The comparison is "at least",
  // because the count may jump past the wanted number between two looks.
  bool WaitBytes(std::uint64_t bytes) {
    return WaitFor([&] { return form->writer->BytesWritten() >= bytes; });
  }
  // The name the recorder gives to the file of running number `n` today.
  std::string Named(int n) const {
    const FileDate d = LocalDate();
    char name[64];
    // Number 1 on 5 March 2024 gives file_2024_03_05_n00001.dat.
    std::snprintf(name, sizeof name, "file_%04d_%02d_%02d_n%05d.dat", d.year, d.month, d.day, n);
    return folder.File(name);
  }
  std::string Attention() const { return form->attentionBox->Text(); }
  // An empty result means that every step went through, which is why callers compare it with "".
  static std::string Steps(const std::string& text) { return qortest::Steps(text); }
  // The main window shown, two channels of the QSB-0824P at 10 kHz in real
  // time recorded into rec.dat, chosen in its panels.
  void ShowRecordingOfTwoChannels() {
    // There is no timescale here, so a second of recording takes a real second and brings 10000
    // frames. The live view test relies on this pace.
    Control("pattern = 1\n");
    Create();
    form->Show();
    // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to end the test as well.
    ASSERT_EQ(Steps("click MainForm.ShannelSettingEnabDis\n"
                    "click MainForm.ChannelButton0\n"
                    "click MainForm.ChannelButton1\n"
                    "click MainForm.MeasuringSettingEnabDis\n"
                    "text MainForm.FreqBox 10000\n"
                    "click MainForm.FileSettingsEnabDis\n"
                    "text MainForm.FileNameEdit " + folder.File("rec.dat") + "\n"),
              "");
  }
  // Searching backwards from position 0 can match only at the beginning, so this is a prefix test.
  // An empty start matches any text.
  static bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
  unsigned SampleSize() const { return static_cast<unsigned>(form->board->sampleSize); }
};

TEST_F(RecordingWindow, StartRecordsTheBoardsPatternAndStopClosesTheFileAndNamesTheNext) {
  Prepare();
  ClearCalls();
  form->StartButton->Click();
  ASSERT_TRUE(form->recordingActive) << Attention();
  EXPECT_EQ(form->boardState, kStateGet);
  EXPECT_FALSE(form->BoardSettingEnabDis->Enabled());
  EXPECT_FALSE(form->settingsEditable);
  // 200000 bytes are 25000 frames of two 4-byte samples: 2.5 s of board time, about 25 ms of real
  // time.
  ASSERT_TRUE(WaitBytes(200000));
  // Stop finishes within the click: the checks below process no messages, yet the thread is gone
  // and the file is closed.
  form->StopButton->Click();
  EXPECT_FALSE(form->recordingActive);
  EXPECT_EQ(form->gatheringThread, nullptr);
  EXPECT_EQ(form->boardState, kStateWaiting);
  EXPECT_TRUE(form->settingsEditable);
  const std::string first = folder.File("rec.dat");
  const simboard::PatternCheck check = simboard::VerifyPatternFile(first, 1, {0, 1}, SampleSize());
  EXPECT_TRUE(check.ok) << check.problem;
  // Turns the verified frames back into bytes (frames x 2 channels x sample size), so that a file
  // with a correct beginning but missing data fails too.
  EXPECT_GE(check.frames * 2 * SampleSize(), 200000u);
  const std::string description = test::ReadAll(first + ".txt");
  EXPECT_NE(description.find("BinaryFileOriginalPath=" + first), std::string::npos) << description;
  // The typed name is used once; after the stop the box holds a generated name with running number
  // 1.
  EXPECT_EQ(form->FileNameEdit->Text(), Named(1));

  // A second press does nothing.
  ClearCalls();
  form->StopButton->Click();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(form->FileNameEdit->Text(), Named(1));

  // Start while recording: the running file is closed, the next one starts.
  form->StartButton->Click();
  ASSERT_TRUE(WaitBytes(50000));
  // The running file takes number 1 and this press moves on to number 2, so the stop below must
  // offer number 3.
  form->StartButton->Click();
  ASSERT_TRUE(form->recordingActive) << Attention();
  EXPECT_EQ(form->writer->CurrentFileName(), Named(2));
  EXPECT_TRUE(fs::exists(Named(1) + ".txt"));
  EXPECT_GT(fs::file_size(Named(1)), 0u);
  ASSERT_TRUE(WaitBytes(50000));
  form->StopButtonClick(nullptr);
  EXPECT_TRUE(fs::exists(Named(2) + ".txt"));
  EXPECT_EQ(form->FileNameEdit->Text(), Named(3));
}

// One way to make a start fail, with what the user and the board should then see.
struct Refusal {
  const char* name;
  // Runs after Prepare and before the call log is cleared, so board calls caused by the arranging
  // itself do not count as part of the start.
  std::function<void(RecordingWindow&)> arrange;
  // Number of the language string with which the attention line must begin.
  int text;
  bool boardTouched;  // the board was initialised for the start
  std::string driverText;  // what follows the text
};

// The boardTouched column also fixes the order of the checks: packet mode, channels and rate are
// refused before the board is initialised, while the stop value, the write condition and the
// folder are refused only after Init. Moving a check across Init changes the expected value of its
// row.
TEST_F(RecordingWindow, EachRefusalShowsItsTextAndLeavesNothingRunningOrOpen) {
  const Refusal cases[] = {
      {"packet mode with one channel",
       [](RecordingWindow& t) {
         t.UseChannels(1);
         t.form->PacketModeCheck->SetChecked(true);
       },
       385, false, {}},
      {"a packet rate that is no number",
       [](RecordingWindow& t) {
         // The two channels from Prepare stay chosen, so the refusal for a single channel cannot
         // come first.
         t.form->PacketModeCheck->SetChecked(true);
         t.form->PacketFreqBox->SetText("x");
       },
       126, false, {}},
      {"no channel", [](RecordingWindow& t) { t.UseChannels(0); }, 67, false, {}},
      {"a rate that is no number", [](RecordingWindow& t) { t.form->FreqBox->SetText("fast"); }, 68, false, {}},
      {"the board refuses its settings", [](RecordingWindow&) { Control("fail = init\n"); }, 123, true, "; [0x"},
      {"a stop value that is no number",
       [](RecordingWindow& t) {
         t.form->TimeButton->SetDown(true);
         t.form->TimeButtonClick(t.form->TimeButton);
         t.form->StopAfterEdit->SetText("abc");
       },
       303, true, {}},
      {"a write condition on a channel not recorded",
       [](RecordingWindow& t) {
         // Only channels 0 and 1 are recorded, so a condition on channel 5 has no data to look at.
         S_AdditionalModeSettings& a = t.form->additionalMode;
         a.mode = kModeAnalyse;
         a.analogSelected = true;
         a.write.used = true;
         a.write.mode = kConditionAbove;
         a.write.channel = 5;
       },
       302, true, {}},
      {"a folder that cannot be made",
       [](RecordingWindow& t) {
         // A regular file named "plain" stands where the folder would have to be, so no folder of
         // that name can be made.
         std::ofstream(t.folder.File("plain")) << "x";
         t.form->FileNameEdit->SetText(t.folder.File("plain/rec.dat"));
       },
       187, true, {}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new form and a newly written control text, so the "fail = init" of one case
    // does not reach the next.
    Prepare();
    c.arrange(*this);
    ClearCalls();
    form->StartButtonClick(nullptr);
    EXPECT_FALSE(form->recordingActive);
    EXPECT_EQ(form->gatheringThread, nullptr);
    EXPECT_EQ(form->boardState, kStateError);
    // Only the beginning is compared. For the board's refusal the text goes on with "; [0x" and a
    // code that the test leaves open.
    EXPECT_TRUE(StartsWith(Attention(), GetLanguageString(c.text) + c.driverText)) << Attention();
    EXPECT_EQ(!Calls("Init").empty(), c.boardTouched);
    EXPECT_TRUE(Calls("Start").empty());
    EXPECT_FALSE(fs::exists(folder.File("rec.dat")));
    EXPECT_TRUE(form->settingsEditable);
    // Prepare creates another form for the next case; the pointer is cleared so that nothing uses
    // the deleted one.
    delete form;
    form = nullptr;
  }
}

TEST_F(RecordingWindow, AStopValueThatIsNoNumberPutsTheCursorIntoItsBox) {
  Prepare();
  // The window is shown and the file panel opened first, because a box that is not visible cannot
  // take the cursor.
  form->SetVisible(true);
  form->FileSettingsEnabDis->Click();
  form->SizeButton->SetDown(true);
  form->SizeButtonClick(form->SizeButton);
  // The size must be a whole number, so 1.5 is refused just as letters are.
  form->StopAfterEdit->SetText("1.5");
  form->StartButtonClick(nullptr);
  Application->ProcessMessages();
  EXPECT_FALSE(form->recordingActive);
  EXPECT_EQ(form->ActiveControl(), form->StopAfterEdit);
  EXPECT_EQ(form->TimeLabelVar->Caption(), std::string(kDashText));
}

TEST_F(RecordingWindow, AnExternalClockRecordingOfFiveSecondsStopsAtTheFifthTick) {
  Prepare("extclock = 1000\n");
  form->ExternalFreqModeCheck->SetChecked(true);
  form->TimeButton->SetDown(true);
  form->TimeButtonClick(form->TimeButton);
  form->StopAfterEdit->SetText("5");
  form->StartButtonClick(nullptr);
  ASSERT_TRUE(form->recordingActive) << Attention();
  EXPECT_TRUE(form->stopByTimer);
  // With the external clock the time limit is counted in ticks of the stop timer: 5 seconds become
  // a limit of 5 ticks.
  EXPECT_EQ(form->tickLimit, 5u);
  EXPECT_NE(form->stopTimer, 0u);
  // The test calls the timer procedure itself and processes no messages in between, so the count
  // does not depend on how fast the test runs.
  for (int tick = 1; tick <= 4; ++tick) form->StopTimerProc();
  EXPECT_TRUE(form->recordingActive);
  // The progress is brought up to date here: 4 of 5 ticks give 80 percent, in the bar and in the
  // caption.
  form->BoardTimerProc();
  EXPECT_EQ(form->ProgressBarSave->Position(), 80);
  EXPECT_EQ(form->Caption(), "StrommelNX 80%");
  // The fifth tick reaches the limit, stops the recording, clears the timer and sets the progress
  // to 100 without another call of BoardTimerProc.
  form->StopTimerProc();
  EXPECT_FALSE(form->recordingActive);
  EXPECT_EQ(form->stopTimer, 0u);
  EXPECT_EQ(form->ProgressBarSave->Position(), 100);
  EXPECT_EQ(form->Caption(), "StrommelNX 100%");
  EXPECT_EQ(form->FileNameEdit->Text(), Named(1));
  EXPECT_TRUE(fs::exists(folder.File("rec.dat.txt")));
}

TEST_F(RecordingWindow, ASizeLimitStartsTheNextFileWithCyclicStartAndEndsLikeStopWithout) {
  for (const bool cyclic : {true, false}) {
    SCOPED_TRACE(cyclic ? "cyclic" : "once");
    Prepare();
    form->SizeButton->SetDown(true);
    form->SizeButtonClick(form->SizeButton);
    // 100000 bytes are exactly 12500 frames of 8 bytes, so the limit falls on a frame boundary.
    form->StopAfterEdit->SetText("100000");
    // The button and the flag are set together, since the test does not go through a click here.
    form->btnAutoStart->SetDown(cyclic);
    form->cycleStart = cyclic;
    form->StartButtonClick(nullptr);
    ASSERT_TRUE(form->recordingActive) << Attention();
    if (cyclic) {
      // With cyclic start the first generated name appears as the current file while the recording
      // stays active; the settings must remain locked across the change of files.
      ASSERT_TRUE(WaitFor([&] { return form->writer->CurrentFileName() == Named(1); }));
      EXPECT_TRUE(form->recordingActive);
      EXPECT_FALSE(form->settingsEditable);
      EXPECT_EQ(form->boardState, kStateGet);
      form->StopButtonClick(nullptr);
    } else {
      ASSERT_TRUE(WaitFor([&] { return !form->recordingActive; }));
      EXPECT_EQ(form->boardState, kStateWaiting);
      EXPECT_TRUE(form->settingsEditable);
      EXPECT_EQ(form->FileNameEdit->Text(), Named(1));
    }
    // The file is cut exactly at the limit in both modes, although the thread may have fetched
    // more by then.
    EXPECT_EQ(fs::file_size(folder.File("rec.dat")), 100000u);
    EXPECT_TRUE(fs::exists(folder.File("rec.dat.txt")));
    delete form;
    form = nullptr;
    // The folder is emptied after the form is gone, so the second run cannot pass its checks on
    // files left by the first.
    fs::remove_all(folder.Path());
    fs::create_directory(folder.Path());
  }
}

// An end message can arrive when it no longer matches the thread's state. It is sent once while
// the thread still runs and once after a stop, and the form must keep its state both times.
TEST_F(RecordingWindow, AStaleEndMessageChangesNothing) {
  Prepare();
  form->StartButtonClick(nullptr);
  ASSERT_TRUE(WaitBytes(10000));
  // Perform handles the message before it returns, so the checks can follow directly.
  form->Perform(WM_RECORDER_THREAD_ENDED, 0, 0);
  EXPECT_TRUE(form->recordingActive);
  EXPECT_NE(form->gatheringThread, nullptr);
  EXPECT_FALSE(form->settingsEditable);
  EXPECT_EQ(form->boardState, kStateGet);
  form->StopButtonClick(nullptr);
  form->Perform(WM_RECORDER_THREAD_ENDED, 0, 0);
  EXPECT_EQ(form->boardState, kStateWaiting);
}

// One way in which the board ends a recording by itself.
struct EndCase {
  const char* name;
  const char* driver;
  std::string control;
  int state;
  std::string text;  // the attention line's start; empty: none
};

TEST_F(RecordingWindow, AnEndByTheBoardClosesTheFileWithItsDescriptionAtOnce) {
  const EndCase cases[] = {
      {"the board unplugged", "QSB-1614U", "present = 0@20\n", kStateUnplugged, ""},
      {"a failed fetch", "QSB-0824P", "fail = getdata@20\n", kStateError, GetLanguageString(392)},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    // Choosing another driver after Prepare changes the board, so channels and rate are set again
    // for it.
    ChooseDriver(c.driver);
    UseChannels(2);
    form->FreqBox->SetText(c.driver == std::string("QSB-1614U") ? "" : "10000");
    // Where the rate box is a pure drop-down list, text cannot be typed and the first rate of the
    // list is taken.
    if (form->FreqBox->Style() == csDropDownList) form->FreqBox->SetItemIndex(0);
    // The fault is put in only after the board has been chosen and set up, so that it strikes
    // during the recording and not before.
    Control("timescale = 0.01\n" + c.control);
    form->StartButtonClick(nullptr);
    ASSERT_TRUE(form->recordingActive) << Attention();
    // The pointer becomes null once the form has dealt with the thread's end, so the file and the
    // state can be checked from here on.
    ASSERT_TRUE(WaitFor([&] { return form->gatheringThread == nullptr; }));
    EXPECT_TRUE(fs::exists(folder.File("rec.dat.txt")));
    EXPECT_GT(fs::file_size(folder.File("rec.dat")), 0u);
    EXPECT_EQ(form->boardState, c.state) << Attention();
    if (!c.text.empty()) {
      EXPECT_TRUE(StartsWith(Attention(), c.text)) << Attention();
    }
    EXPECT_TRUE(form->settingsEditable);
    EXPECT_EQ(form->FileNameEdit->Text(), Named(1));
    // Stop then finds nothing left to close.
    form->StopButtonClick(nullptr);
    // The name still has number 1: a stop with nothing running must not use up another number.
    EXPECT_FALSE(form->recordingActive);
    EXPECT_EQ(form->FileNameEdit->Text(), Named(1));
    delete form;
    form = nullptr;
    fs::remove_all(folder.Path());
    fs::create_directory(folder.Path());
  }
}

TEST_F(RecordingWindow, AFailedWriteShowsItsReasonAndClosesTheFile) {
  Prepare();
  // Files of this process may not grow beyond 1 MiB.
  ::signal(SIGXFSZ, SIG_IGN);
  // The limit holds for the whole process, so the old one is kept and put back before anything
  // after the start can leave the test. With SIGXFSZ ignored, a write beyond the limit returns an
  // error instead of killing the process.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered, because an ordinary process can raise it again up to the hard
  // limit. 1 << 20 bytes are 131072 frames of 8 bytes, about 13 s of board time.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  form->StartButtonClick(nullptr);
  // The result is stored and asserted only after the limit is restored; an ASSERT here would leave
  // the limit on for the tests that follow.
  const bool ended = WaitFor([&] { return form->gatheringThread == nullptr; });
  ::setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(ended);
  const std::string text = Attention();
  const std::string format = GetLanguageString(kTextFileWriteError);
  // The part before "%s" is fixed and must match. Being longer than the format, the text must hold
  // a reason of more than the two characters of "%s" itself.
  EXPECT_TRUE(StartsWith(text, format.substr(0, format.find("%s")))) << text;
  EXPECT_GT(text.size(), format.size()) << text;
  EXPECT_EQ(form->boardState, kStateError);
  EXPECT_TRUE(fs::exists(folder.File("rec.dat.txt")));
  // The file is filled right up to the limit: the part of the last block that still fitted is
  // kept.
  EXPECT_EQ(fs::file_size(folder.File("rec.dat")), 1u << 20);
}

TEST_F(RecordingWindow, TheOneSecondTimerShowsFileElapsedTimeAndSize) {
  Prepare();
  form->StartButtonClick(nullptr);
  ASSERT_TRUE(WaitBytes(2000));
  struct Case {
    std::chrono::seconds ago;
    const char* shown;
  };
  // Past midnight or a month's end the clock counts on.
  for (const Case& c : {Case{std::chrono::seconds(20), "0:0:20"}, Case{std::chrono::seconds(86405), "24:0:5"},
                        Case{std::chrono::seconds(36000000), "9999:0:0"}}) {
    // Moving the start back replaces the waiting. 86405 s are 24 h and 5 s, shown as 24:0:5
    // without leading zeros; 36000000 s would be 10000 h and are shown as 9999:0:0, the largest
    // value.
    form->startTicks = std::chrono::steady_clock::now() - c.ago;
    form->BoardTimerProc();
    EXPECT_EQ(form->CurTimeLabelVar->Caption(), c.shown);
  }
  EXPECT_EQ(form->CurrentFileWrite->Caption(), "rec.dat");
  EXPECT_NE(form->SizeLabelVar->Caption(), "0");
  // No stop limit is set, so there is nothing to measure progress against and the bar stays at 0.
  EXPECT_EQ(form->ProgressBarSave->Position(), 0);
  form->StopButtonClick(nullptr);
}

TEST_F(RecordingWindow, AUsbBoardPulledWhileIdleShowsUnplugAndComesBack) {
  Prepare();
  ChooseDriver("QSB-1614U");
  form->BoardTimerProc();
  EXPECT_EQ(form->boardState, kStateWaiting);
  // Each call of BoardTimerProc looks again whether the board is present, so pulling it and
  // putting it back each show after one call.
  Control("present = 0\n");
  form->BoardTimerProc();
  EXPECT_EQ(form->boardState, kStateUnplugged);
  EXPECT_FALSE(form->boardReady);
  EXPECT_FALSE(form->StartButton->Enabled());
  Control("");
  form->BoardTimerProc();
  EXPECT_EQ(form->boardState, kStateWaiting);
  EXPECT_TRUE(form->StartButton->Enabled());
}

TEST_F(RecordingWindow, MinimisingWhileTheLiveViewShowsHidesTheWindow) {
  Prepare();
  form->SetVisible(true);
  ASSERT_NE(form->showForm, nullptr);
  // With the live view hidden, minimising works in the ordinary way; this is the case to compare
  // the next one with.
  form->showForm->SetVisible(false);
  form->SetWindowState(wsMinimized);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsMinimized);
  form->SetWindowState(wsNormal);
  // With the live view visible, the same command hides the main window and does not leave it
  // minimised, so the view can stay on the screen.
  form->showForm->SetVisible(true);
  form->SetWindowState(wsMinimized);
  EXPECT_FALSE(form->Visible());
  EXPECT_NE(form->WindowState(), wsMinimized);
  form->showForm->SetVisible(false);
}

TEST_F(RecordingWindow, TheLiveViewFollowsTheRecordingBlockByBlock) {
  Prepare();
  // The live view exists as soon as the main form does; showing it is a separate step.
  ASSERT_NE(form->showForm, nullptr);
  form->showForm->Show();
  form->StartButtonClick(nullptr);
  ASSERT_TRUE(form->recordingActive) << Attention();
  // Only the gathering thread's requests repaint the view while it records.
  EXPECT_TRUE(WaitFor([&] { return form->showForm->totalFrames >= 10000; })) << form->showForm->totalFrames;
  EXPECT_EQ(form->showForm->sampleSize.load(), static_cast<std::int32_t>(SampleSize()));
  form->StopButtonClick(nullptr);
  form->showForm->Hide();
}

// The live view restarts from the newest frame each time it is full; a new
// recording's frames are counted from 0 again, so that its view starts at
// its first frame and not where the last recording's view ended.
TEST_F(RecordingWindow, EachStartCountsTheLiveViewsFramesFromZero) {
  ASSERT_NO_FATAL_FAILURE(ShowRecordingOfTwoChannels());
  ASSERT_EQ(Steps("click MainForm.ProgramSettingEnabDis\n"
                  "text MainForm.AxisXEdit 100\n"
                  "key MainForm.AxisXEdit Enter\n"
                  "click MainForm.ShowWindowEnabDis\n"
                  "choose ShowForm.ShowModeButton \"Режим самописца с обнулением\"\n"
                  "click MainForm.StartButton\n"
                  "expect MainForm.LabelStart Сбор\n"),
            "");
  T_ShowForm* view = form->showForm;
  ASSERT_NE(view, nullptr);
  // A view of 100 frames fills in 10 ms, so after about 0.1 s its start has moved well away from
  // 0. Without this the check for 0 below would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return view->viewStart >= 1000; })) << view->viewStart;
  // The next recording with a view of 50000 frames (5 s): it fills the
  // first view from its own frame 0.
  ASSERT_EQ(Steps("click MainForm.StopButton\n"
                  "text MainForm.AxisXEdit 50000\n"
                  "key MainForm.AxisXEdit Enter\n"
                  "click MainForm.StartButton\n"
                  "expect MainForm.LabelStart Сбор\n"),
            "");
  // Waits until the new recording has frames and the view has drawn markers, so that the start
  // read below belongs to this recording.
  ASSERT_TRUE(WaitFor([&] { return view->totalFrames > 0 && !view->markers.empty(); }));
  EXPECT_EQ(view->viewStart, 0u);
  // Below 50000 frames the first view is not yet full, so a start of 0 cannot come from a later
  // restart of the view.
  EXPECT_LT(view->totalFrames, 50000u);
  EXPECT_EQ(Steps("click MainForm.StopButton\n"), "");
}

// A cut factor that is not a whole number is taken as 2 at the start, and
// the debug log says so (it is written when the debug log is open, as in
// the unattended mode with "DebugMode").
TEST_F(RecordingWindow, ACutFactorThatIsNoNumberIsSaidInTheDebugLogAtTheStart) {
  struct Case {
    const char* typed;
    bool ticked;
    bool said;
  } cases[] = {{"abc", true, true}, {"1.5", true, true}, {"5", true, false}, {"abc", false, false}};
  ASSERT_NO_FATAL_FAILURE(ShowRecordingOfTwoChannels());
  const std::string debugLog = folder.File("AutoLog.dbg");
  ProcessDebugLog().file.Open(debugLog);
  ProcessDebugLog().enabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.ticked ? " ticked" : " not ticked"));
    // The log is removed and opened anew for each case, so a line found in it can only come from
    // that case.
    fs::remove(debugLog);
    ProcessDebugLog().file.Close();
    ProcessDebugLog().file.Open(debugLog);
    std::string steps = "click MainForm.MeasuringSettingEnabDis\n";
    // A click toggles the box, so it is clicked only when its state differs from the wanted one.
    if (form->CutModeCheckBox->Checked() != c.ticked) steps += "click MainForm.CutModeCheckBox\n";
    if (c.ticked) steps += "text MainForm.CutModeEdit " + std::string(c.typed) + "\n";
    steps += "click MainForm.StartButton\nexpect MainForm.LabelStart Сбор\nclick MainForm.StopButton\n";
    ASSERT_EQ(Steps(steps), "") << Attention();
    const std::string log = test::ReadAll(debugLog);
    // Shows that the log was really being written, so that a missing cut line in the cases that
    // expect none means something.
    EXPECT_NE(log.find("StopButtonClick"), std::string::npos) << log;
    EXPECT_EQ(log.find("!!!! CutNumber catching= 2\r\n") != std::string::npos, c.said) << log;
  }
}

TEST_F(RecordingWindow, TheMainWindowDuringARecording) {
  Prepare();
  form->SizeButton->SetDown(true);
  form->SizeButtonClick(form->SizeButton);
  form->RadioButton3->SetChecked(true);
  form->StopAfterEdit->SetText("50");
  form->SetVisible(true);
  form->StartButtonClick(nullptr);
  // 3000000 bytes are 375000 frames, or 37.5 s of board time, reached in about 0.4 s; enough for
  // the progress to rise above 0.
  ASSERT_TRUE(WaitBytes(3000000));
  // Gives the saved picture a steady elapsed time of 0:1:23, whatever the recording really took.
  form->startTicks = std::chrono::steady_clock::now() - std::chrono::seconds(83);
  form->BoardTimerProc();
  Application->ProcessMessages();
  EXPECT_FALSE(form->FileSettingsEnabDis->Enabled());
  EXPECT_GT(form->ProgressBarSave->Position(), 0);
  ASSERT_TRUE(form->SaveToPng("Strommel2-recording.png"));
  form->StopButtonClick(nullptr);
}

}  // namespace
}  // namespace strommel
