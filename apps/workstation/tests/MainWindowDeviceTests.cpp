// The main window's device road and acquisition on the simulated boards: the
// connection behind the splash and its failures, Run and Stop, block after
// block through the paint, the single shot, the failures at start and at
// fetch, the hot-plug notice, and each frequency mode's channel choice.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/logic/InitStructures.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "platform/win32/WinFloat.h"
#include "apps/workstation/tests/MainWindowFixture.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinTime.h"

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Both descriptions go into window titles that are compared whole, so every character counts. A
// board with a serial number adds " № " and the number inside the brackets; one without closes the
// bracket right after this text.
const std::string k0412 = "QSB-0412M PCI ADC board with memory, 4 channels, 12 bit";
const std::string k1614 = "QSB-1614U USB 2.0 ADC board, 16 channels, 14 bit";

// Handles the application's messages for `ms`.
void PumpFor(int ms) {
  // The condition is never true, so the pump runs for its full time. Tests use it before claiming
  // that something did not happen, giving a late message the chance to arrive.
  MainWindowTest::PumpUntil([] { return false; }, ms);
}

// Start creates the window, and Run and Stop press its one button. A test that starts several
// windows must delete the form, clear the pointer and call EndAcquisitionThreads before the next
// Start, since each window brings its own board session.
class DeviceRoadTest : public MainWindowTest {
 public:
  // A started window on the board `device` (its driver chosen by the configuration), shown.
  void Start(const std::string& device, const std::string& control = "", const std::string& language = "0") {
    // Settings are written before Create because the window connects while it is being built. The
    // caller's text comes after the default time scale, so a test can follow it with a time scale
    // of its own, as the one with 4 does.
    Control("timescale = 0.01\n" + control);
    Config("[Application]\r\nLanguage=" + language + "\r\n[Device]\r\nDeviceName=" + device + "\r\n");
    Create();
    // A fatal assertion leaves only this helper, not the test that called it. That is why callers
    // wrap Start in ASSERT_NO_FATAL_FAILURE; without it they would go on with an aborted window.
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
    form->Show();
    Application->ProcessMessages();
    // The rate of a board without a rate list is the track bar's position in kHz.
    if (form->Connected() && form->DeviceInfo.frequencyList.Length() == 0) {
      // The maximum is raised first so that position 100, meaning 100 kHz, lies inside the track
      // bar's range when it is set.
      form->TrackBarFreq->SetMax(1000);
      form->TrackBarFreq->SetPosition(100);
    }
  }
  // The same click starts and stops, so a call on a running window would stop it. The assertion
  // catches that mix-up instead of letting the test go on with the opposite state.
  void Run() {
    ASSERT_FALSE(form->Running());
    form->ButtonRunClick(nullptr);
  }
  void Stop() {
    // Guarded because the click toggles: on a window that has already stopped, an unguarded click
    // would start a new acquisition. Tests can therefore call Stop at the end whatever happened
    // before.
    if (form->Running()) form->ButtonRunClick(nullptr);
  }
  // Panel 1 carries the state of the driver or the last operation, panel 2 the name of the board's
  // interface.
  std::string Panel(int i) { return form->StatusBar1->Panels()->Items(i)->Text(); }
};

TEST_F(DeviceRoadTest, ConnectionBehindTheSplashAndItsFailures) {
  // An empty box text marks a start that must succeed and selects the first branch of the checks.
  // Otherwise the text is the beginning of the first error box and boxes is the exact number
  // expected.
  struct Row {
    const char* device;
    const char* control;
    const char* language;
    std::string title;  // the window title after the start
    const char* box;    // the start of the first box shown, or empty
    bool run;
    unsigned boxes = 1;  // without a board to choose the start's own connection fails as well
  } rows[] = {
      {"QSB-0412M", "", "0", "Vandrel NX [" + k0412 + " № 4120001]", "", true},
      {"QSB-0412M", "serial = 0", "0", "Vandrel NX [" + k0412 + "]", "", true},
      {"QSB-0412M", "serial = fail", "0", "Vandrel NX [" + k0412 + "]", "", true},
      {"QSB-1614U", "present = 0", "0", "Vandrel NX", "Base address list is empty!", false, 2},
      {"QSB-1614U", "present = 0", "1", "Vandrel NX", "Список базовых адресов пуст!", false, 2},
      {"QSB-0412M", "fail = connect", "0", "Vandrel NX", "Couldn't connect to device!:\n[0x1", false},
      {"QSB-0412M", "fail = connect", "1", "Vandrel NX", "Не удалось подключиться к устройству!:\n[0x1", false},
      {"QSB-0412M", "fail = baselist", "0", "Vandrel NX", "Couldn't get base address list!:\n[0x1060000] - ", false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.control) + " / " + row.language);
    // Cleared before Start, not after it, because the boxes under test are shown during the start
    // itself. Those of the previous row would otherwise be counted again.
    TDialogService::Instance().ClearRecords();
    ASSERT_NO_FATAL_FAILURE(Start(row.device, row.control, row.language));
    EXPECT_EQ(form->Caption(), row.title);
    EXPECT_EQ(form->ButtonRun->Enabled(), row.run);
    EXPECT_EQ(form->Connected(), row.run);
    const auto boxes = qortest::Boxes();
    if (row.box[0] == '\0') {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(Panel(1), "Device driver loaded successfully");
      EXPECT_EQ(Panel(2), win32::Utf16ToUtf8(form->DeviceInfo.interfaceName));
      EXPECT_FALSE(Panel(2).empty());
      EXPECT_EQ(form->HotPlugTimer, 0u) << "a PCI board is not watched";
    } else {
      ASSERT_EQ(boxes.size(), row.boxes);
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test. The message goes on with an error code or its text, which the table leaves open.
      EXPECT_EQ(boxes[0].Text.rfind(row.box, 0), 0u) << boxes[0].Text;
      EXPECT_EQ(boxes[0].Caption, "Vandrel NX");
      EXPECT_EQ(boxes[0].Flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    }
    // The pointer is cleared after the delete so that nothing later in the fixture can reach the
    // destroyed window, and the threads are ended before the next row sets up its own board.
    delete form;
    form = nullptr;
    EndAcquisitionThreads();
  }
}

TEST_F(DeviceRoadTest, ADriverThatDoesNotLoadShowsTheWindowsForm) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  TComboBox* devices = form->SettingsWindow->ComboBoxDevice;
  // A name with no driver behind it is put at the end of the list, then selected by its index. The
  // change handler is called directly, as if the user had picked the entry.
  devices->Items()->Add("QSB-GONE");
  TDialogService::Instance().ClearRecords();
  devices->SetItemIndex(devices->Items()->Count() - 1);
  form->ComboBoxDeviceChange(nullptr);
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.rfind("Couldn't load driver", 0), 0u) << boxes[0].Text;
  EXPECT_EQ(Panel(1), "Can not load driver!");
  // After the failure no device object may remain, or Run would act on a board whose driver is not
  // there.
  EXPECT_EQ(form->CurrentDevice, nullptr);
  EXPECT_FALSE(form->ButtonRun->Enabled());
  // Back to a real board: the road starts again from the beginning.
  devices->SetItemIndex(1);
  form->ComboBoxDeviceChange(nullptr);
  // The title must be rebuilt in full, serial number included, which shows that the failed load
  // left nothing behind that blocks a later connection.
  EXPECT_EQ(form->Caption(), "Vandrel NX [" + k1614 + " № 16140001]");
  EXPECT_NE(form->HotPlugTimer, 0u) << "a USB board is watched";
  EXPECT_EQ(form->SettingsWindow->ComboBoxBase->Items()->ToVector(), (std::vector<std::string>{"0", "1"}));
}

// A parameter changed while blocks arrive stops the board, tries the new parameters, applies
// them and starts again; stopped, the change is only tried.
TEST_F(DeviceRoadTest, AParameterChangeRestartsTheRunningBoard) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  Run();
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
  // Reduces the call log from an index onward to the calls that matter here. Init gets its
  // argument appended, so a trial reads "Init0" and an applied setting "Init1"; other calls are
  // dropped, which lets the order be compared as plain strings.
  const auto since = [&](std::size_t from) {
    std::vector<std::string> calls;
    const auto all = Calls();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].call == "Init") calls.push_back(all[i].call + all[i].Arg(1));
      else if (all[i].call == "Start" || all[i].call == "Stop" || all[i].call == "GetData") calls.push_back(all[i].call);
    return calls;
  };
  // The log only grows, so its present size marks where the calls caused by the next step begin.
  std::size_t mark = Calls().size();
  // One step to a neighbouring rate (the configuration's rate may be the lowest).
  const int first = form->TrackBarFreq->Position();
  // Steps down unless the bar is already at its minimum, then up. With a minimum of 0, position 3
  // goes to 2 and position 0 goes to 1, so the value really changes and the change handler has
  // work to do.
  const int next = first > form->TrackBarFreq->Min() ? first - 1 : first + 1;
  form->TrackBarFreq->SetPosition(next);
  std::vector<std::string> road = since(mark);
  const auto init = std::find(road.begin(), road.end(), "Init0");
  ASSERT_NE(init, road.end()) << "the new rate is tried: " << ::testing::PrintToString(road) << " at "
                              << form->TrackBarFreq->Position() << " of " << form->TrackBarFreq->Max();
  // Equal counts before the trial and over the whole road mean that no fetch comes after the
  // trial. Fetches before it are allowed, since a block already reported is taken in while the
  // board stops.
  EXPECT_EQ(std::count(road.begin(), init, "GetData"), std::count(road.begin(), road.end(), "GetData"))
      << "no block is fetched between the stop and the start";
  // The search ends at the trial and returns that end when it finds nothing, so inequality proves
  // that a Stop came earlier.
  EXPECT_NE(std::find(road.begin(), init, "Stop"), init) << "the board is stopped before the trial";
  EXPECT_EQ(std::count(road.begin(), road.end(), "Init1"), 1) << "and the parameters applied once: " << ::testing::PrintToString(road);
  const int blocks = Count("GetData");
  EXPECT_TRUE(PumpUntil([&] { return Count("GetData") >= blocks + 2; })) << "blocks flow again";
  Stop();
  // Taken again after Stop, so that the calls made by the stop itself do not appear in the road
  // compared below.
  mark = Calls().size();
  form->TrackBarFreq->SetPosition(first);
  // The whole road is compared with a single entry, so the pump gives a restart queued by mistake
  // the time to show up in the log.
  PumpFor(50);
  road = since(mark);
  EXPECT_EQ(road, (std::vector<std::string>{"Init0"})) << "stopped, a change is only tried";
}

TEST_F(DeviceRoadTest, RunGivesBlockAfterBlockUntilStop) {
  for (const char* device : {"QSB-0412M", "QSB-1614U"}) {
    SCOPED_TRACE(device);
    ASSERT_NO_FATAL_FAILURE(Start(device));
    Run();
    EXPECT_EQ(form->ButtonRun->Caption(), "Stop");
    EXPECT_FALSE(form->SettingsWindow->BitBtnSave->Enabled());
    EXPECT_FALSE(form->SettingsWindow->BitBtnOpen->Enabled());
    // A third fetch needs the earlier blocks to have gone through the window's own messages, so
    // this fails if the cycle ends after the first block.
    ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 3; })) << "blocks follow each other through the paint";
    EXPECT_EQ(form->GroupBoxSize->Caption(), "Size:  " + std::to_string(form->BufferSize));
    EXPECT_EQ(form->GroupBoxFreq->Caption().rfind("Freq: ", 0), 0u);
    Stop();
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->ButtonRun->Caption(), "Run");
    EXPECT_TRUE(form->SettingsWindow->BitBtnSave->Enabled());
    EXPECT_TRUE(form->Session().Thread().acquisitionIdle);
    EXPECT_EQ(form->AcquiredSize, form->BufferSize);
    // Counted after the stop has returned, because the stop may still fetch a block that was
    // waiting. From here on the number must stand still.
    const int blocks = Count("GetData");
    PumpFor(100);
    EXPECT_EQ(Count("GetData"), blocks) << "nothing after the stop";
    EXPECT_TRUE(qortest::Boxes().empty());
    // The size and rate captions follow the language with their values.
    const std::uint8_t shown = form->DataValid;
    // Switching the language rebuilds captions that hold values, so they are compared with the
    // values kept in the form. The last argument of RateCaption, 1, is the same language number
    // that the configuration uses for Russian.
    form->SettingsWindow->RadioRussian->SetChecked(true);
    EXPECT_EQ(form->GroupBoxSize->Caption(), "Размер:  " + std::to_string(form->BufferSize));
    EXPECT_EQ(form->GroupBoxFreq->Caption(), RateCaption(form->ShownRate, form->FrequencyMode, 1));
    EXPECT_EQ(form->DataValid, shown) << "the stopped view stays as it was";
    if (std::string(device) == "QSB-1614U") {
      EXPECT_TRUE(form->SaveToPng("vandrel-stopped-ru.png"));
    }
    delete form;
    form = nullptr;
    EndAcquisitionThreads();
  }
}

TEST_F(DeviceRoadTest, ASingleShotStopsAfterOneBlock) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  form->SpdBtnSingle->SetDown(true);
  Run();
  // Stop is not called: the window has to leave the running state by itself. The pump that follows
  // would reveal a second block.
  ASSERT_TRUE(PumpUntil([&] { return !form->Running(); }));
  PumpFor(100);
  EXPECT_EQ(Count("GetData"), 1);
  EXPECT_EQ(form->DataValid, 1);
  EXPECT_EQ(form->ButtonRun->Caption(), "Run");
}

// A block whose message is still queued when the board is stopped (by Stop or by a parameter
// change): it is fetched before the stop completes, from the stopped board, and never after a
// later start, when the board holds no block yet.
TEST_F(DeviceRoadTest, ABlockQueuedAtTheStopIsTakenInBeforeTheStopCompletes) {
  for (const bool byRateChange : {false, true}) {
    SCOPED_TRACE(byRateChange ? "a rate change" : "Stop");
    // Blocks of a second, so the thread is seen at work: with shorter ones a window that paints
    // slowly (the sanitizers on a loaded machine) always finds the next block due and the thread
    // waiting for its message.
    ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "timescale = 4\n"));
    Run();
    // Waits until one block is fetched and the thread is busy with the next. Reading the counter
    // while the thread is idle could take a block already reported for the one that is still to
    // come.
    ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 1 && !form->Session().Thread().acquisitionIdle; }));
    // The thread reports its block and turns idle; its message waits in the queue.
    const unsigned long reported = form->Session().Thread().blocksReported;
    // Waits without handling messages. PumpUntil would deliver the block's message and fetch it,
    // and the case of a block still queued at the stop would never arise.
    ASSERT_TRUE(WaitUntil([&] {
      return form->Session().Thread().blocksReported > reported && form->Session().Thread().acquisitionIdle;
    }));
    const int starts = Count("Start");
    if (byRateChange) {
      const int position = form->TrackBarFreq->Position();
      form->TrackBarFreq->SetPosition(position > form->TrackBarFreq->Min() ? position - 1 : position + 1);
      // The board is started again before any message is handled.
      EXPECT_TRUE(WaitUntil([&] { return Count("Start") > starts; }));
    } else {
      Stop();
      // Each reported block must have been fetched by the time Stop returns: with two reported and
      // one fetched before the stop, the stop has to bring the second fetch.
      EXPECT_EQ(Count("GetData"), static_cast<int>(form->Session().Thread().blocksReported.load()))
          << "the last block is fetched before the stop completes";
    }
    PumpFor(50);
    // Ends the run that the rate change restarted. After the plain stop the window is already idle
    // and this does nothing.
    Stop();
    EXPECT_EQ(form->DataValid, 1);
    // Every fetch follows a finished wait, with no start in between, and succeeds.
    bool ready = false;
    // Replays the log with one flag: a start clears it and a successful wait for a ready buffer
    // sets it. Start, wait, fetch passes; start, wait, start, fetch fails, because the second
    // start discarded the block that the wait had announced.
    for (const simboard::CallRecord& r : Calls()) {
      if (r.call == "Start") ready = false;
      if (r.call == "Get" && r.line.find("WAIT_BUFFER_READY") != std::string::npos && r.result == 0) ready = true;
      if (r.call == "GetData") {
        EXPECT_TRUE(ready) << r.line;
        EXPECT_EQ(r.result, 0u) << r.line;
      }
    }
    delete form;
    form = nullptr;
    EndAcquisitionThreads();
  }
}

TEST_F(DeviceRoadTest, StopWhileTheTriggerNeverComesReturnsPromptly) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M", "trigger = never\n"));
  Run();
  // Gives the thread time to enter its wait, so that the stop has to break off a wait in progress.
  PumpFor(50);
  const auto before = std::chrono::steady_clock::now();
  Stop();
  // No block will ever end the wait, so a stop that merely waited for the thread would hang. The
  // bound is generous to allow for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(form->Session().Thread().acquisitionIdle);
  EXPECT_EQ(form->Session().Thread().blocksReported, 0u) << "the thread sends no message for the ended wait";
  PumpFor(50);
  EXPECT_EQ(Count("GetData"), 0);
  EXPECT_EQ(form->Fps.frameCount, 0);
}

TEST_F(DeviceRoadTest, InitFailuresAtTheStart) {
  // The two rows separate the kinds of Init call: a failure when parameters are applied is
  // reported and no block comes, while a failed trial stays silent and the acquisition runs.
  struct Row {
    const char* control;
    bool box;     // the Init failure is reported
    bool blocks;  // blocks come
  } rows[] = {{"fail = apply", true, false}, {"fail = trial", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M", row.control));
    // Cleared after the start, so that only boxes raised by Run are counted.
    TDialogService::Instance().ClearRecords();
    Run();
    // Even with Init failed the window counts as running, so the user ends this state with the
    // same button, as Stop does below.
    EXPECT_TRUE(form->Running());
    EXPECT_EQ(form->ButtonRun->Caption(), "Stop") << "the button stays as the start left it";
    const auto boxes = qortest::Boxes();
    if (row.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text.rfind("Init method failure!:\n[0x10B0000] - ", 0), 0u) << boxes[0].Text;
      EXPECT_EQ(Panel(1), "Init method failure!");
      PumpFor(100);
      EXPECT_EQ(Count("GetData"), 0);
      EXPECT_EQ(form->Session().Thread().blocksReported, 0u);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
    }
    Stop();
    delete form;
    form = nullptr;
    EndAcquisitionThreads();
  }
}

TEST_F(DeviceRoadTest, AFailedFetchLeavesNothingStaleAndTheNextBlockComes) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "fail = getdata\n"));
  Run();
  // Failed fetches are logged too, so two calls show that the thread was released for another
  // block after the first failure.
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; })) << "the cycle goes on after a failed fetch";
  EXPECT_EQ(form->DataValid, 0);
  EXPECT_TRUE(qortest::Boxes().empty());
  // Writing the control text again without the failure line lifts the fault while the board runs;
  // the same acquisition then has to deliver a valid block without a restart.
  Control("timescale = 0.01\n");
  ASSERT_TRUE(PumpUntil([&] { return form->DataValid == 1; }));
  Stop();
}

// The notice window shown modal by the hot-plug check: `inside` runs while it is shown, then it is
// closed as its gauge or its button would close it.
class HotPlugTest : public DeviceRoadTest {
 public:
  void SetUp() override {
    DeviceRoadTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked before
    // anything is built on it.
    if (HasFatalFailure()) return;
    if (FormHotPlug == nullptr) FormHotPlug = new TFormHotPlug(nullptr);
  }
  void TearDown() override {
    // The notice goes before the base fixture is torn down, and the pointer is cleared so that the
    // next SetUp creates a new window instead of keeping a deleted one.
    delete FormHotPlug;
    FormHotPlug = nullptr;
    DeviceRoadTest::TearDown();
  }
  // The handler takes the place of the user while a modal window is open, so OnNotice must be
  // called before the check that shows the notice. Other modal windows are ignored and not
  // counted.
  void OnNotice(std::function<void()> inside) {
    TDialogService::Instance().SetModalHandler([this, inside](TForm* shown) {
      if (shown != FormHotPlug) return;
      ++notices;
      inside();
      // Plays the gauge's timer by hand, at most ten ticks, while the gauge is visible. If the
      // notice is still open afterwards it is closed with OK; without that the modal call would
      // not return and the test would hang.
      for (int i = 0; i < 10 && FormHotPlug->Modal() && FormHotPlug->CGauge1->Visible(); ++i)
        FormHotPlug->Timer1Timer(FormHotPlug->Timer1);
      if (FormHotPlug->Modal()) FormHotPlug->SetModalResult(mrOk);
    });
  }
  // The check as the timer makes it once no block is due any more.
  void Check() {
    // The wait for a due block is ended first, since the presence check is held back while one is
    // expected. Tests need not let the block time pass.
    form->Session().ExpireBlockWait();
    form->CheckHotPlug();
  }
  std::string Line(int i) { return (i == 1 ? FormHotPlug->Label1 : FormHotPlug->Label2)->Caption(); }
  int notices = 0;
};

TEST_F(HotPlugTest, UnpluggedWhileRunningAndBackAgain) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  ASSERT_NE(form->HotPlugTimer, 0u);
  Run();
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
  Control("timescale = 0.01\npresent = 0\n");
  // This body runs inside the Check at the end of the test, while the notice is open. The checks
  // it makes itself are therefore nested, as timer ticks under a modal window are.
  OnNotice([&] {
    EXPECT_EQ(Line(1), "Device is disconnected");
    EXPECT_EQ(Line(2).rfind("[0x1010000] ", 0), 0u) << Line(2);
    EXPECT_GT(Line(2).size(), std::string("[0x1010000] ").size()) << "the code's text follows";
    EXPECT_TRUE(FormHotPlug->Timer2->Enabled()) << "the lines blink";
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(form->Connected());
    // Still missing: the timer's checks change nothing.
    Check();
    EXPECT_EQ(Line(1), "Device is disconnected");
    // Plugged in again: the check under the notice connects it.
    Control("timescale = 0.01\n");
    // The count is taken before the reconnecting check, so that blocks from before the unplugging
    // cannot satisfy the wait below.
    const int before = Count("GetData");
    Check();
    EXPECT_EQ(Line(1), "Device is connected now");
    EXPECT_FALSE(FormHotPlug->Timer2->Enabled());
    EXPECT_TRUE(FormHotPlug->Timer1->Enabled()) << "the gauge closes the notice";
    EXPECT_TRUE(form->Connected());
    EXPECT_NE(form->HotPlugTimer, 0u);
    EXPECT_TRUE(form->Running()) << "the acquisition that ran starts again";
    EXPECT_TRUE(PumpUntil([&] { return Count("GetData") > before; }));
  });
  Check();
  EXPECT_EQ(notices, 1) << "the reconnection runs under the one notice";
  EXPECT_FALSE(FormHotPlug->Showing());
  EXPECT_FALSE(FormHotPlug->Timer2->Enabled());
  // The notice is closed now, so a fresh count shows that the flow continues in the main window
  // and not only under the modal one.
  const int now = Count("GetData");
  EXPECT_TRUE(PumpUntil([&] { return Count("GetData") > now; })) << "blocks flow again";
  Stop();
}

TEST_F(HotPlugTest, UnpluggedWhileStoppedStaysStopped) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  Control("timescale = 0.01\npresent = 0\n");
  OnNotice([&] {
    Control("timescale = 0.01\n");
    Check();
    EXPECT_EQ(Line(1), "Device is connected now");
  });
  // No acquisition ran before the unplugging, so the reconnection must not begin one; the total of
  // fetches stays at zero to the end.
  Check();
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(form->Connected());
  EXPECT_FALSE(form->Running());
  PumpFor(100);
  EXPECT_EQ(Count("GetData"), 0);
}

TEST_F(HotPlugTest, NoCheckWhileABlockIsStillDue) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "trigger = never\n"));
  Run();
  Control("timescale = 0.01\ntrigger = never\npresent = 0\n");
  // Right after the start a block is still due: no check until three block durations passed.
  const std::uint32_t start = form->Session().StartTick(), due = form->Session().BlockTimeout();
  ASSERT_GT(due, 0u);
  EXPECT_FALSE(form->Session().PresenceDue(start));
  EXPECT_FALSE(form->Session().PresenceDue(start + due - 1));
  EXPECT_TRUE(form->Session().PresenceDue(start + due));
  // The board is already missing, but no check has been made, so the window still holds its
  // connection.
  EXPECT_TRUE(form->Connected());
  EXPECT_TRUE(form->Running());
  Stop();
}

TEST_F(HotPlugTest, AFailedReconnectionLeavesTheTimerOff) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "", "1"));
  Control("timescale = 0.01\npresent = 0\n");
  OnNotice([&] {
    EXPECT_EQ(Line(1), "Устройство отключено");
    // The board is present again but refuses the connection, which separates this case from one
    // that is still unplugged.
    Control("timescale = 0.01\nfail = connect\n");
    Check();
    EXPECT_EQ(Line(1), "Не удалось инициализировать");
    EXPECT_EQ(Line(2), "заново подключенное устройство");
    // With the gauge hidden the handler makes no timer ticks and closes the notice with OK, as a
    // user would have to.
    EXPECT_FALSE(FormHotPlug->CGauge1->Visible());
  });
  Check();
  EXPECT_EQ(form->HotPlugTimer, 0u);
  EXPECT_FALSE(form->Running());
}

TEST_F(DeviceRoadTest, EachFrequencyModeKeepsItsChannelChoice) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  const int n = static_cast<int>(form->DeviceInfo.frequencyList.Length());
  ASSERT_GT(n, 0);
  // The list's rates take positions 0 to n - 1, and position n lies one past them and selects the
  // doubled mode. The maximum is raised so that this position can be reached.
  form->TrackBarFreq->SetMax(n + 1);
  auto choose = [&](std::vector<int> channels) {
    // The selection is a full array of flags, one per channel: {0, 2} sets entries 0 and 2 to 1
    // and leaves the rest at 0, so a new choice replaces the old one entirely.
    std::array<std::int32_t, kMaxChannels> list{};
    for (int c : channels) list[static_cast<std::size_t>(c)] = 1;
    form->ChannelSelection->SetSelection(list.data(), kMaxChannels);
  };
  auto chosen = [&] {
    std::vector<int> out;
    // Only the channels on show are asked, so the result can be compared with a plain list.
    for (int c = 0; c < form->ChannelSelection->shownCount; ++c)
      if (form->ChannelSelection->Selected(c)) out.push_back(c);
    return out;
  };
  auto mode = [&](int position) {
    form->TrackBarFreq->SetPosition(position);
    form->ApplyParameters(false);
  };
  mode(0);
  choose({0, 1, 2, 5});
  mode(n);
  EXPECT_EQ(form->FrequencyMode, 1);
  EXPECT_EQ(chosen(), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14})) << "one channel of each pair";
  mode(0);
  EXPECT_EQ(form->FrequencyMode, 0);
  EXPECT_EQ(chosen(), (std::vector<int>{0, 1, 2, 5}));
  // A second, different choice shows that the normal mode remembers the latest selection and not
  // the first one it ever saved.
  choose({3});
  mode(n);
  EXPECT_EQ(chosen(), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
  EXPECT_NE(form->GroupBoxFreq->Caption().find("(double freq mode)"), std::string::npos) << form->GroupBoxFreq->Caption();
  mode(0);
  EXPECT_EQ(chosen(), (std::vector<int>{3}));
}

TEST_F(DeviceRoadTest, PictureOfARunningWindow) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  form->ShowLamp = 1;
  form->LampReadyShape->SetVisible(true);
  Run();
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 1; }));
  ASSERT_TRUE(form->SaveToPng("vandrel-running.png"));
  Stop();
}

// ----- the drawn plot -----

class PaintTest : public DeviceRoadTest {
 public:
  // Every channel acquired and described in the info view, with every parameter.
  void InfoViewOn(int channels) {
    // Flags beyond the requested channels stay 0, so the board acquires exactly those that the
    // info view describes.
    std::array<std::int32_t, kMaxChannels> all{};
    for (int c = 0; c < channels; ++c) all[static_cast<std::size_t>(c)] = 1;
    form->ChannelSelection->SetSelection(all.data(), kMaxChannels);
    form->SettingsWindow->CheckBoxIVCalc->SetChecked(true);
    form->CalculateParameters = 1;
    for (int c = 0; c < channels; ++c) form->SettingsWindow->infoChannelBoxes[static_cast<std::size_t>(c)]->SetChecked(true);
    for (TCheckBox* box : form->SettingsWindow->infoParameterBoxes) box->SetChecked(true);
    // The count is kept apart from the boxes, so it is brought up to date after the last of them
    // is set.
    form->SettingsWindow->checkedInfoParameterCount = form->SettingsWindow->CountCheckedInfoParameters();
  }
  // A few blocks, then the stop and a paint of the last one; `pending` gets the floating-point
  // flags left pending at the end of each paint.
  void Blocks() {
    // The form's own paint handler is kept and called inside the new one. _clearfp returns the
    // pending flags and resets them, so every paint is judged by itself while pending collects the
    // flags of all of them.
    const TNotifyEvent paint = form->OnPaint;
    form->OnPaint = [this, paint](TObject* sender) {
      paint(sender);
      pending |= _clearfp();
    };
    Run();
    ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 3 && form->DataValid == 1; }));
    Stop();
    // Run and Stop may leave the last block undrawn, so a paint is forced before tests look at the
    // drawn state.
    form->Repaint();
  }
  unsigned pending = 0;
};

TEST_F(PaintTest, TheTimeViewWithItsInfoViewInRussian) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M", "", "1"));
  InfoViewOn(4);
  ASSERT_NO_FATAL_FAILURE(Blocks());
  EXPECT_EQ(pending, 0u) << "no floating-point flag is left pending by a paint";
  EXPECT_EQ(form->Processor.view.drawKind, 0);
  // The time view draws one point per acquired sample, so a shorter count would mean that part of
  // the block was left out.
  EXPECT_EQ(form->DrawnPoints, static_cast<int>(form->AcquiredSize));
  EXPECT_GT(form->Processor.stats[3].rms, 0.0f);
  ASSERT_TRUE(form->SaveToPng("vandrel-time-info.png"));
}

// The info view shows on the plot with either renderer: the bitmap one covers its memory
// context's plot with its own picture when it finishes.
TEST_F(PaintTest, TheInfoViewShowsWithEitherRenderer) {
  for (const bool antialiased : {false, true}) {
    SCOPED_TRACE(antialiased);
    ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
    InfoViewOn(1);
    form->SpdBtnHiQuol->SetDown(antialiased);
    ASSERT_EQ(form->ActiveDisplay(), antialiased ? form->Libraries.Display1 : form->Libraries.Display);
    ASSERT_NO_FATAL_FAILURE(Blocks());
    ASSERT_EQ(form->DataValid, 1u);
    const std::string file = std::string("vandrel-info-") + (antialiased ? "bitmap" : "gdi") + ".png";
    ASSERT_TRUE(form->SaveToPng(file));
    const QImage picture(QString::fromStdString(file));
    // The first block's text: black on the plot where nothing else is black.
    const RECT plot = form->PlotArea();
    // The text's place depends on the font: with a size of 8 it is 2 * 5 + 5 + 70 = 85 pixels
    // right of the plot's edge. Changing the info view's layout means changing this too.
    const int left = plot.left + (form->FontSize - 6) * 5 + 5 + 70, top = plot.top + 30;
    int black = 0;
    for (int y = top; y < top + 60 && y < picture.height(); ++y)
      for (int x = left; x < left + 100 && x < picture.width(); ++x) black += qGray(picture.pixel(x, y)) < 40;
    EXPECT_GT(black, 50);
    delete form;
    form = nullptr;
  }
}

TEST_F(PaintTest, TheSpectrumWithItsMetrics) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M", "", "1"));
  InfoViewOn(2);
  form->TrackBarFreq->SetPosition(10);  // 10 kHz: the lines of 100 Hz and 200 Hz well apart
  form->SpeedButtonFFT->SetDown(true);
  form->MetricsOn = 1;
  ASSERT_NO_FATAL_FAILURE(Blocks());
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(form->Processor.view.drawKind, 1);
  EXPECT_EQ(form->Processor.view.xUnit, "кГц");
  EXPECT_GT(form->Processor.stats[0].frequency, 0.0f);
  ASSERT_TRUE(form->SaveToPng("vandrel-spectrum.png"));
  // The floor is set by hand to give the click a known start: one step up from -120 gives -110.
  form->SpectrumFloorDb = -120;
  form->SettingsWindow->UpDownDB->ClickButton(btNext);
  EXPECT_EQ(form->SettingsWindow->LabelDB->Caption(), "-110db");
}

TEST_F(PaintTest, FadingReachesOnlyTheBitmapRendererAndOnlyWhileRunning) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  ILUPEXE* bitmap = form->Libraries.Display1;
  ASSERT_NE(bitmap, nullptr);
  form->SpdBtnHiQuol->SetDown(true);
  form->Fading = 40;
  // The renderer writes its level into the variable. Starting at -2 keeps an unanswered query
  // apart from both expected values, 0 and 40.
  auto level = [&] {
    int l = -2;
    bitmap->SetParameter(LUPEX_PARAM_GET_FADE_LEVEL, &l);
    return l;
  };
  Run();
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
  EXPECT_EQ(level(), 40);
  Stop();
  form->Repaint();
  EXPECT_EQ(level(), 0);
  // Fading is still 40 here, so only the choice of renderer can keep the level at 0 during the
  // second run.
  form->SpdBtnHiQuol->SetDown(false);
  Run();
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 4; }));
  Stop();
  EXPECT_EQ(level(), 0) << "the GDI renderer draws; nothing reaches the other";
}

// ----- recordings through the Save and Open buttons -----

TEST_F(PaintTest, ASavedBlockOpensAgainWithTheSameStatistics) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  InfoViewOn(2);
  ASSERT_NO_FATAL_FAILURE(Blocks());
  form->ProcessBlock();  // stopped: the records hold this block alone
  // A copy, not a reference: opening the recording computes new statistics in the same place, and
  // the comparison would then be of one object with itself.
  const ChannelStats saved = form->Processor.stats[1];
  const std::string name = root_ + "/rec";
  TDialogAnswer save(1);
  save.FileName = name;
  // The answer is queued before the click, because the file dialog takes it at the moment it would
  // open.
  TDialogService::Instance().PushAnswer(save);
  form->SettingsWindow->BitBtnSave->Click();
  ASSERT_TRUE(fs::exists(name + ".dat"));
  ASSERT_TRUE(fs::exists(name + ".dat.txt"));
  // Two channels at two bytes per sample: a block of 1000 samples per channel makes a file of 4000
  // bytes.
  EXPECT_EQ(fs::file_size(name + ".dat"), std::uintmax_t{form->AcquiredSize} * 2 * 2);

  TDialogAnswer open(1);
  open.FileName = name + ".dat";
  TDialogService::Instance().PushAnswer(open);
  TDialogService::Instance().SetModalHandler([](TForm* shown) { shown->SetModalResult(mrOk); });
  form->SettingsWindow->BitBtnOpen->Click();
  EXPECT_EQ(form->CurrentDevice, nullptr) << "the board is let go";
  EXPECT_EQ(form->DataValid, 1);
  // The modal handler only confirms the window and types nothing, so the 2 was filled in by the
  // program.
  EXPECT_EQ(form->OpenDataWindow->Edit1->Text(), "2");
  EXPECT_EQ(form->DeviceInfo.hasInitMemory, 2u);
  EXPECT_EQ(Panel(1), "Data has been read succesfully");
  const ChannelStats& opened = form->Processor.stats[1];
  EXPECT_EQ(opened.minimum, saved.minimum);
  EXPECT_EQ(opened.maximum, saved.maximum);
  // Minimum and maximum must match exactly, while the rms value is compared with the small
  // tolerance of a float calculation.
  EXPECT_FLOAT_EQ(opened.rms, saved.rms);
  form->Repaint();
  ASSERT_TRUE(form->SaveToPng("vandrel-recording.png"));
}

TEST_F(PaintTest, OpeningARecordingOfThreeChannels) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  const std::string name = root_ + "/raw.dat";
  // The stream is a temporary, closed at the end of this statement, so all 10000 bytes are on disk
  // before the window opens the file.
  std::ofstream(name, std::ios::binary) << std::string(10000, '\x01');
  TDialogAnswer open(1);
  open.FileName = name;
  TDialogService::Instance().PushAnswer(open);
  TDialogService::Instance().SetModalHandler([](TForm* shown) {
    // The channel count is typed before the result closes the window, so the program reads 3 when
    // the modal call returns.
    if (auto* w = dynamic_cast<TOpenDataWindowForm*>(shown)) w->Edit1->SetText("3");
    shown->SetModalResult(mrOk);
  });
  form->SettingsWindow->BitBtnOpen->Click();
  // 10000 bytes are 5000 samples of two bytes; divided among three channels that is 1666 each, and
  // the two samples left over are dropped.
  EXPECT_EQ(form->AcquiredSize, 1666u);
  EXPECT_EQ(form->DeviceInfo.channelCount, 3u);
  EXPECT_EQ(form->ComboBoxView->Items()->Count(), 4);
  EXPECT_EQ(form->GroupBoxSize->Caption(), "Size:  1666");

  // A file that cannot be opened.
  TDialogService::Instance().ClearRecords();
  open.FileName = root_ + "/missing.dat";
  TDialogService::Instance().PushAnswer(open);
  form->SettingsWindow->BitBtnOpen->Click();
  const auto boxes = qortest::Boxes();
  // Fatal, because taking the last element of an empty list is undefined.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().Text, "Can not open the file or its fomat is incorrect");
}

}  // namespace
