// The live view over a recording written through the writer: the throttle
// and its deferred paint, the follow modes and the newest-frame marker, the
// keys, the X axis in time units, and the picture with digital lines drawn
// by the display library.
#include "apps/recorder/forms/ShowForm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/logic/Board.h"
#include "apps/recorder/forms/DigitalSignalSettings.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/logic/RecorderTexts.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "libs/settings/QorSimpleConfig.h"
#include "platform/vcl/RunScript.h"
#include "platform/win32/WinRegistry.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorInfoFile.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

namespace strommel {
namespace {

// A display that keeps what it was handed.
class RecordingDisplay : public ILUPEXE {
 public:
  // The fixture owns the display as a plain member, so the reference counts stay fixed at 1 and
  // Release frees nothing.
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }
  void SetAppearance(const LupexAppearance*) override {}
  // The flags are really stored, so a caller that reads them, changes some bits and writes them
  // back can be checked. Other codes are accepted and leave no trace.
  DWORD SetParameter(DWORD code, void* data) override {
    if (code == LUPEX_PARAM_GET_FLAGS) *static_cast<DWORD*>(data) = flags;
    if (code == LUPEX_PARAM_SET_FLAGS) flags = *static_cast<DWORD*>(data);
    return 1;
  }
  // A paint starts by clearing what the previous one left, so markers and channels describe the
  // latest paint alone. If no 16-bit data follow, channels stays 0.
  bool BeginDraw(HDC, const RECT*, const float r[6], int samples, LupexDrawInfo*, int) override {
    ++paints;
    ranges.assign(r, r + 6);
    drawnSamples = samples;
    channels = 0;
    markers.clear();
    return true;
  }
  // Reads d[0] unconditionally, so at least one sample must be handed over. The marker list has no
  // count: it ends at the first entry whose flags are 0, and a null pointer means no markers.
  int DrawData16(const std::int16_t* d, int samples, int n, int, const COLORREF*, const float*,
                 const LupexMarker* m, int) override {
    channels = n;
    first = d[0];
    for (; m != nullptr && m->flags != 0; ++m) markers.push_back(*m);
    dataSamples = samples;
    return 1;
  }
  int DrawData32(const std::int32_t*, int, int, int, const COLORREF*, const float*, const LupexMarker*,
                 int) override {
    return 1;
  }
  int DrawDataFloat(const float*, int, int, int, const COLORREF*, const float*, const LupexMarker*, int) override {
    return 1;
  }
  int EndDraw() override { return 1; }
  bool OnMouseMove(const RECT*, DWORD keys, DWORD position) override {
    // Moves and button events share one list in order of arrival; command -1 marks a move.
    mouse.push_back({keys, position, -1});
    return false;
  }
  bool OnMouseButton(const RECT*, DWORD keys, DWORD position, int command) override {
    mouse.push_back({keys, position, command});
    return false;
  }

  struct Mouse {
    DWORD keys, position;
    int command;
    bool operator==(const Mouse&) const = default;
  };
  int paints = 0;
  std::vector<float> ranges;
  int drawnSamples = 0, dataSamples = 0, channels = 0;
  std::int16_t first = 0;
  std::vector<LupexMarker> markers;
  std::vector<Mouse> mouse;
  // The two low bits are set from the start to show that switching pixel mode leaves bits it does
  // not own alone.
  DWORD flags = 0x3;
};

// Tests call Record to fill the writer and Make to put a view over it. The session callbacks read
// the fixture's fields when they are called, so changing now or xUnit after Make takes effect at
// the next paint.
class LiveView : public qortest::ApplicationTest {
 protected:
  // The strings are loaded before a form exists, because the tests compare Russian captions.
  void SetUp() override {
    ApplicationTest::SetUp();
    languages::SetLanguageTable(RecorderTextTable());
    languages::LoadLanguageStrings(languages::kLanguageRussian);
  }
  // The view goes first, since its session points at the writer, the display and this fixture. The
  // files are closed next, while the scratch folder still exists.
  void TearDown() override {
    view.reset();
    writer.CloseFiles();
    ApplicationTest::TearDown();
  }
  // A recording of `frames` frames of `channels` 16-bit channels at `rate`,
  // sample k of the file holding k; the view spans `span` frames.
  void Record(std::uint32_t frames, std::uint32_t channels = 1, float rate = 1000.0f, std::uint32_t span = 100,
              IQorDevice* device = nullptr) {
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with an
    // incomplete recording.
    ASSERT_TRUE(writer.Setup(rate, 1, channels, 2, false, &data, device, &info, &settings));
    writer.SetViewFrames(span);
    ASSERT_TRUE(writer.AllocViewBuffer());
    ASSERT_EQ(writer.CreateFiles(folder.File("rec.dat").c_str(), 1ull << 40, 0), 0);
    // Samples are 16-bit, so the counting holds only while frames times channels is at most 32768.
    // Write takes bytes: 1000 one-channel frames are 2000 bytes.
    const auto words = test::Counting<std::int16_t>(0, std::size_t{frames} * channels);
    ASSERT_EQ(writer.Write(words.data(), static_cast<std::uint32_t>(words.size() * 2)), 0);
  }
  // May be called without Record, for tests that need the window but no data. The callbacks
  // capture this, so the view must not outlive the fixture.
  void Make(ILUPEXE* display) {
    ShowSession s;
    s.display = display;
    s.writer = &writer;
    s.viewFrames = [this] { return writer.ViewFrames(); };
    s.xUnit = [this] { return xUnit; };
    s.maxCode = [] { return 2047; };
    s.minCode = [] { return -2047; };
    s.useDigitalLines = [this] { return lines; };
    s.channelColours = [] { return std::vector<COLORREF>{0x0000FF, 0x008000, 0xFF0000}; };
    s.ranges = ranges;
    s.viewClosed = [this] { ++closings; };
    // Time stands still until a test changes now, which makes the throttle's decisions repeatable.
    s.clock = [this] { return now; };
    view = std::make_unique<T_ShowForm>(nullptr, std::move(s));
    // Two bytes a sample matches the width Record gives to Setup, and the data then reach the
    // display through DrawData16.
    view->sampleSize = 2;
  }
  // The position counts from the view's left edge: with 1000 frames recorded and the view at 950,
  // the marker is at 50.
  LupexMarker Newest(DWORD at) const { return {2, 255, 0, at, 0}; }
  // Runs run-script steps on the shown view as a person does; the failure, empty when every
  // step passed.
  static std::string Steps(const std::string& text) {
    std::string error;
    auto script = TRunScript::Parse(text, "steps", error);
    // A parse error comes back the same way as a failed step, so comparing the result with an
    // empty string covers both.
    if (!script) return error;
    bool done = false;
    std::string failure;
    script->Start([&](const std::string& f) {
      failure = f;
      done = true;
    });
    // The script advances through the message loop, so the loop must be pumped here until the
    // callback reports the end or the wait runs out.
    if (!Application->ProcessMessagesUntil([&] { return done; }, 20000)) failure = "the steps did not end";
    // The callback refers to done and failure, which are locals, so the script is stopped before
    // they go out of scope, also after a timeout.
    script->Stop();
    return failure;
  }
  // A press and release of the left button on the arrow of a drop-down tool button.
  static std::string Arrow(TToolButton* button) {
    // The point lies 3 pixels inside the right edge at half height: a button 40 wide and 22 high
    // gives "37 11".
    const std::string at = std::to_string(button->Width() - 3) + " " + std::to_string(button->Height() / 2);
    return "press ShowForm." + button->Name() + " " + at + "\nrelease ShowForm." + button->Name() + " " + at + "\n";
  }

  test::ScratchFolder folder;
  // Setup is handed pointers to data, info and settings, so they are declared before the writer
  // and destroyed after it. The view is declared last and goes first.
  T_Data data;
  QorInfoFile info;
  QorSimpleConfig settings;
  T_MySwapClass writer;
  RecordingDisplay display;
  float ranges[6] = {};
  int xUnit = 0;
  bool lines = false;
  int now = 1000;
  int closings = 0;
  std::unique_ptr<T_ShowForm> view;
};

TEST_F(LiveView, BlocksTenMillisecondsApartPaintOnceAndThenTheDeferredPaint) {
  Record(50);
  Make(&display);
  view->Show();
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return display.paints == 1; }, 5000));
  // A paint request from the gathering thread paints once.
  now = 5000;
  // The thread is joined before the main thread pumps messages again, so the callback may only
  // leave a request behind. One that waited for the main thread would hang here.
  std::thread([] { T_ShowForm::ShowDataCallback(nullptr, 0, 1, 2, 0); }).join();
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return display.paints == 2; }, 5000));
  // The next, 10 ms later, is put off to the 40 ms mark.
  now = 5010;
  T_ShowForm::ShowDataCallback(nullptr, 0, 1, 2, 0);
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return view->RepaintTimer->Enabled(); }, 5000));
  EXPECT_EQ(display.paints, 2);
  // The last paint was at 5000 and the request came at 5010, so 40 - 10 = 30 ms remain.
  EXPECT_EQ(view->RepaintTimer->Interval(), 30u);
  now = 5040;
  // The handler is called by hand because the fixture's clock does not follow real time. At 5040
  // the full 40 ms have passed and the paint is let through.
  view->RepaintTimer->OnTimer(view->RepaintTimer);
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return display.paints == 3; }, 5000));
  EXPECT_FALSE(view->RepaintTimer->Enabled());
  // A clock that went past midnight counts as a long time.
  now = 3;
  // The difference 3 - 5040 is negative; a bare comparison with 40 ms would refuse this paint and
  // those after it.
  EXPECT_TRUE(view->FormPaint());
  EXPECT_EQ(view->sampleSize, 2);
}

TEST_F(LiveView, TheFollowModesAndTheNewestFrameMarker) {
  Record(1000);  // N = 100
  Make(&display);
  struct Case {
    int mode;
    std::uint64_t start, expectedStart;
    std::vector<LupexMarker> markers;
  } cases[] = {
      {0, 950, 950, {Newest(50)}},    // the data end inside the view
      {0, 0, 0, {}},                  // beyond the view: no marker
      {0, 1200, 1200, {}},            // the view lies past the data
      {1, 0, 910, {Newest(90)}},      // the newest frame at 90 % of the width
      {2, 0, 1000, {Newest(0)}},      // the view restarts at the newest frame
      {1, 960, 960, {Newest(40)}},
  };
  // Mode 0 leaves the start alone. Mode 1 moves it only when the newest frame lies beyond 90 % of
  // the width: from 0 it goes to 1000 - 90 = 910, but from 960 the newest frame is at 40 and the
  // view stays. Mode 2 goes to 1000.
  for (const Case& c : cases) {
    view->SetShowMode(c.mode);
    view->viewStart = c.start;
    // A step of 100 ms is longer than the 40 ms throttle, so the paint happens within the call and
    // the display holds this case's result.
    now += 100;
    ASSERT_TRUE(view->FormPaint());
    EXPECT_EQ(view->viewStart, c.expectedStart) << c.mode << " " << c.start;
    // The sizes must agree before the loop below indexes both lists.
    ASSERT_EQ(display.markers.size(), c.markers.size()) << c.mode << " " << c.start;
    for (std::size_t i = 0; i < c.markers.size(); ++i) {
      EXPECT_EQ(display.markers[i].flags, c.markers[i].flags);
      EXPECT_EQ(display.markers[i].position, c.markers[i].position) << c.mode << " " << c.start;
    }
    // The bar is usable only in mode 0, where the view does not follow the data.
    EXPECT_EQ(view->ScrollBar1->Enabled(), c.mode == 0);
    EXPECT_EQ(display.drawnSamples, 100);
    EXPECT_EQ(display.ranges[0], static_cast<float>(c.expectedStart));
    // The right end is the last visible frame, inclusive: 100 frames from 910 end at 1009.
    EXPECT_EQ(display.ranges[1], static_cast<float>(c.expectedStart + 99));
    EXPECT_EQ(view->totalFrames, 1000u);
  }
  // The drawn data start at the view's first frame; past the data, zeros.
  view->SetShowMode(0);
  view->viewStart = 300;
  now += 100;
  view->FormPaint();
  // With one channel, sample k is frame k, so the first value drawn is also the frame number.
  EXPECT_EQ(display.first, 300);
  EXPECT_EQ(display.channels, 1);
  // The Y limits are those of minCode and maxCode, although the fixture's own ranges start as
  // zeros.
  EXPECT_EQ(display.ranges[4], -2047.0f);
  EXPECT_EQ(display.ranges[5], 2047.0f);
}

TEST_F(LiveView, KeysMoveTheViewWithinTheData) {
  Record(1000, 1, 1000.0f, 600);
  Make(&display);
  struct Case {
    std::uint64_t start;
    WORD key;
    std::uint64_t expected;
  } cases[] = {
      {100, VK_LEFT, 0}, {100, VK_RIGHT, 300}, {900, VK_RIGHT, 1000}, {700, VK_PRIOR, 100},
      {100, VK_NEXT, 700}, {500, VK_NEXT, 1000}, {500, VK_UP, 500},
  };
  // The view is 600 frames wide. Right moves it by 200, a third of the width, and the page keys by
  // 600. Starts are clamped to 0 and to the data length, not to the last full page: 500 + 600
  // gives 1000. Up changes nothing.
  for (const Case& c : cases) {
    view->viewStart = c.start;
    WORD key = c.key;
    view->ScrollBar1KeyDown(view->ScrollBar1, key, TShiftState{});
    EXPECT_EQ(view->viewStart, c.expected) << c.start << " " << c.key;
  }
  // The bar moves the view by its share of the data.
  view->scrollFromCode = false;
  // The bar has a scale of its own: position 250000 gives frame 250 of 1000, a quarter, so the
  // full scale stands for 1000000.
  view->ScrollBar1->SetPosition(250000);
  EXPECT_EQ(view->viewStart, 250u);
}

TEST_F(LiveView, TheXAxisInTimeUnitsAndTheMouse) {
  Record(1000);
  Make(&display);
  xUnit = 2;  // milliseconds: frame 500 of a 1000 Hz channel is at 500
  view->viewStart = 500;
  ASSERT_TRUE(view->FormPaint());
  EXPECT_FLOAT_EQ(display.ranges[0], 500.0f);
  EXPECT_FLOAT_EQ(display.ranges[1], 599.0f);
  // Unit 3 is seconds: frame 500 at 1000 Hz is at 0.5.
  xUnit = 3;
  now += 100;
  ASSERT_TRUE(view->FormPaint());
  EXPECT_FLOAT_EQ(display.ranges[0], 0.5f);

  // The handlers translate form events for the display. Coordinates are packed with x in the low
  // word and y in the high word, so (12, 34) becomes 12 + 34 * 65536 = 2228236. The double click
  // is passed as the left button with command 3 at position 0.
  view->PaintBox1DblClick(view->PaintBox1);
  view->PaintBox1MouseDown(view->PaintBox1, mbRight, TShiftState{}, 12, 34);
  view->PaintBox1MouseMove(view->PaintBox1, TShiftState{ssLeft}, 5, 6);
  EXPECT_EQ(display.mouse, (std::vector<RecordingDisplay::Mouse>{
                               {1, 0, 3}, {2, 12u | (34u << 16), 0}, {1, 5u | (6u << 16), -1}}));
  view->SetPixelMode(true);
  // Pixel mode adds 0xA0 to the flags already there, and switching it off takes away just those
  // bits.
  EXPECT_EQ(display.flags, 0xA3u);
  view->SetPixelMode(false);
  EXPECT_EQ(display.flags, 0x3u);
}

TEST_F(LiveView, SignalModesFollowTheDigitalLinesAndClosingTellsTheMainWindow) {
  Make(&display);
  view->Show();
  Application->ProcessMessages();
  EXPECT_EQ(view->Caption(), "Сигнал");
  EXPECT_FALSE(view->OnlyDigitalData->Enabled());
  // Menu items are chosen by caption, so the text is taken from the item itself and follows the
  // loaded language.
  const std::string onlyDigital = "choose ShowForm.ShowDigital \"" + view->OnlyDigitalData->Caption() + "\"\n";
  // A click on a drop-down button runs its click alone; its arrow opens the menu alone.
  ASSERT_EQ(Steps("click ShowForm.ShowDigital\n"), "");
  EXPECT_EQ(view->SignalMode(), 0);
  // Until lines are in use a click leaves mode 0. From here a click goes from 0 to 1, the menu
  // sets 2, and the next click goes back to 0.
  view->SetDigitalLinesUsed(true);
  EXPECT_TRUE(view->OnlyDigitalData->Enabled());
  ASSERT_EQ(Steps("click ShowForm.ShowDigital\n"), "");
  EXPECT_EQ(view->SignalMode(), 1);
  EXPECT_EQ(view->ShowDigital->ImageIndex(), 4);
  ASSERT_EQ(Steps(onlyDigital), "");
  EXPECT_EQ(view->SignalMode(), 2);
  ASSERT_EQ(Steps("click ShowForm.ShowDigital\n"), "");
  EXPECT_EQ(view->SignalMode(), 0);
  // Clearing the popup component first makes the later check prove that this press opened the
  // menu, not an earlier choice.
  view->ShowSignalModePopup->SetPopupComponent(nullptr);
  ASSERT_EQ(Steps(Arrow(view->ShowDigital)), "");
  EXPECT_EQ(view->SignalMode(), 0) << "the arrow does not click";
  EXPECT_EQ(view->ShowSignalModePopup->PopupComponent(), view->ShowDigital) << "the arrow opens the menu";
  ASSERT_EQ(Steps(onlyDigital), "");
  // The mode is 2 at this point, so dropping the lines has to bring both the mode and the button
  // image back.
  view->SetDigitalLinesUsed(false);
  EXPECT_EQ(view->SignalMode(), 0);
  EXPECT_EQ(view->ShowDigital->ImageIndex(), 3);

  // Clicks cycle through the modes 0, 1, 2 and back to 0, so two clicks give 2 and a third gives
  // 0.
  ASSERT_EQ(Steps("click ShowForm.ShowModeButton\nclick ShowForm.ShowModeButton\n"), "");
  EXPECT_EQ(view->ShowMode(), 2);
  ASSERT_EQ(Steps("click ShowForm.ShowModeButton\n"), "");
  EXPECT_EQ(view->ShowMode(), 0);
  ASSERT_EQ(Steps("choose ShowForm.ShowModeButton \"" + view->LoggerMode->Caption() + "\"\n"), "");
  EXPECT_EQ(view->ShowMode(), 1);
  view->ShowModeMenu->SetPopupComponent(nullptr);
  ASSERT_EQ(Steps(Arrow(view->ShowModeButton)), "");
  EXPECT_EQ(view->ShowMode(), 1) << "the arrow does not click";
  EXPECT_EQ(view->ShowModeMenu->PopupComponent(), view->ShowModeButton) << "the arrow opens the menu";
  int popups = 0;
  view->ShowModeMenu->OnPopup = [&](TObject*) { ++popups; };
  // The point (4, 8) is near the left edge, away from the arrow, so the press counts as a click
  // and moves mode 1 on to 2.
  ASSERT_EQ(Steps("press ShowForm.ShowModeButton 4 8\nrelease ShowForm.ShowModeButton 4 8\n"), "");
  EXPECT_EQ(view->ShowMode(), 2) << "a press on the button itself clicks";
  EXPECT_EQ(popups, 0) << "and opens no menu";
  const test::ScratchFolder pictures;
  view->SaveToPng(pictures.File("live-view-toolbar.png"));
  // The scratch picture is temporary; setting the variable to a folder writes another copy there
  // for a person to look at.
  if (const char* keep = std::getenv("QOR_KEEP_PICTURES")) view->SaveToPng(std::string(keep) + "/live-view-toolbar.png");

  // Closing hides the window and reports once through viewClosed; the form object itself lives on
  // until TearDown.
  ASSERT_EQ(Steps("close ShowForm\n"), "");
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(view->isVisible);
}

TEST_F(LiveView, MovingTheSplitterLaysTheLinePaneOutAgainBelowIt) {
  Make(&display);
  view->SetBounds(0, 0, 480, 400);
  view->Show();
  view->DigitalPaint->SetVisible(true);
  view->Splitter1->SetVisible(true);
  view->DigitalPaint->SetHeight(90);
  // Raises the event a drag would end with. The handler has to stack the paint box, the splitter
  // and the line pane without gaps, whatever height the pane was given.
  view->Splitter1->OnMoved(view->Splitter1);
  EXPECT_TRUE(view->Splitter1->Visible());
  EXPECT_TRUE(view->DigitalPaint->Visible());
  EXPECT_EQ(view->Splitter1->Top() + view->Splitter1->Height(), view->DigitalPaint->Top());
  EXPECT_EQ(view->PaintBox1->Top() + view->PaintBox1->Height(), view->Splitter1->Top());
  view->Hide();
}

TEST_F(LiveView, TheDigitalLineSettingsWindowChangesTheChosenLine) {
  Make(&display);
  view->digitalLineCount = 4;
  view->digitalLines[2] = {300, 400, 0x00FF00};
  T_DigitalSignalSettings window(view.get());
  EXPECT_EQ(window.Caption(), "Настройки цифровых линий");
  EXPECT_EQ(window.ZeroLevelBox->Caption(), "Уровень ноля");
  EXPECT_EQ(qortest::Texts(window.DigitalLineList->Items()), (std::vector<std::string>{"0", "1", "2", "3"}));
  // With no line chosen there is nothing to edit, so the controls start disabled and the colour
  // sample hidden.
  EXPECT_FALSE(window.ZeroLevelTrack->Enabled());
  EXPECT_FALSE(window.ChooseColorButton->Enabled());
  EXPECT_FALSE(window.DigitalColorImage->Visible());

  window.DigitalLineList->SetItemIndex(2);
  // The handler works from the selected index, so the index is set before the call.
  window.DigitalLineListClick(window.DigitalLineList);
  EXPECT_TRUE(window.AmpLevelTrack->Enabled());
  EXPECT_TRUE(window.DigitalColorImage->Visible());
  EXPECT_EQ(window.ZeroLevelTrack->Position(), 300);
  EXPECT_EQ(window.AmpLevelTrack->Position(), 400);
  EXPECT_EQ(window.ZeroLevelTrack->Min(), -1000);
  // The tracks write straight into the view's line settings; there is no separate step to apply
  // them.
  window.ZeroLevelTrack->SetPosition(-250);
  window.AmpLevelTrack->SetPosition(900);
  EXPECT_EQ(view->digitalLines[2].zeroLevel, -250);
  EXPECT_EQ(view->digitalLines[2].amplitude, 900);
  TDialogAnswer colour(1);
  colour.Color = static_cast<TColor>(0x123456);
  // The answer is queued before the click, because the click opens the colour dialog and needs its
  // reply at once.
  TDialogService::Instance().PushAnswer(colour);
  window.ChooseColorButton->Click();
  EXPECT_EQ(view->digitalLines[2].colour, 0x123456);
  // A neighbouring line still at 0 shows that the edits reached the chosen line alone.
  EXPECT_EQ(view->digitalLines[1].zeroLevel, 0);
  window.Show();
  ASSERT_TRUE(window.SaveToPng("strommel2-digital-lines.png"));
  window.Hide();

  // Without a view the window ends at once.
  T_DigitalSignalSettings alone(nullptr);
  EXPECT_EQ(alone.ShowModal(), static_cast<TModalResult>(-1));
}

// The registered display library draws a recording of a board with four
// digital lines below its 12-bit codes.
class LiveViewPicture : public qortest::ScratchRegistryTest {
 protected:
  LiveViewPicture() : ScratchRegistryTest("strommel-live") {}
};

TEST_F(LiveViewPicture, AnalogAndDigitalTraces) {
  Application->Initialize();
  languages::SetLanguageTable(RecorderTextTable());
  languages::LoadLanguageStrings(languages::kLanguageRussian);
  ASSERT_TRUE(test::RegisterDisplayLibrary());
  ComponentLibraryHandle library;
  auto* display = static_cast<ILUPEXE*>(LoadComponentInterface(&library, u"LUPEXE", "ILUPEXE"));
  ASSERT_NE(display, nullptr);
  {
    // The inner block ends the view and the writer before the display they use is released.
    test::ScratchFolder folder;
    test::AnsweringDevice device;
    device.u32[QOR_GET_DEVICE_DATA_BITS] = 12;
    device.u32[QOR_GET_DEVICE_DATA_SIGNED] = 1;
    T_Board board;
    board.digitalInAnalog = true;
    board.digitalLineMask = 0xF;
    T_Data data;
    data.board = &board;
    QorInfoFile info;
    QorSimpleConfig settings;
    T_MySwapClass writer;
    constexpr std::uint32_t kFrames = 2000, kChannels = 2;
    ASSERT_TRUE(writer.Setup(1000.0f, 1, kChannels, 2, false, &data, &device, &info, &settings));
    std::uint32_t span = kFrames;
    writer.SetViewFrames(span);
    ASSERT_TRUE(writer.AllocViewBuffer());
    ASSERT_EQ(writer.CreateFiles(folder.File("rec.dat").c_str(), 1ull << 40, 0), 0);
    writer.analyser.useDigitalLines = true;
    std::vector<std::int16_t> words(std::size_t{kFrames} * kChannels);
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      std::uint16_t state = 0;
      for (unsigned j = 0; j < 4; ++j) state |= static_cast<std::uint16_t>(((f >> (j + 6)) & 1u) << j);
      for (std::uint32_t k = 0; k < kChannels; ++k) {
        const double v = std::sin(f * 0.01 * (k + 1)) * (1500 - 600 * k);
        // The code is moved up by four bits and the line states fill the freed low bits: code 100
        // with state 5 is 100 * 16 + 5 = 1605. The largest amplitude, 1500, becomes 24000 and
        // still fits 16 bits.
        words[f * kChannels + k] = static_cast<std::int16_t>((static_cast<int>(v) * 16) | state);
      }
    }
    ASSERT_EQ(writer.Write(words.data(), static_cast<std::uint32_t>(words.size() * 2)), 0);
    float ranges[6] = {0, 0, -10, 10, -2048, 2047};
    ShowSession s;
    s.display = display;
    s.writer = &writer;
    s.viewFrames = [&] { return writer.ViewFrames(); };
    s.xUnit = [] { return 0; };
    s.maxCode = [] { return 2047; };
    s.minCode = [] { return -2048; };
    s.useDigitalLines = [] { return true; };
    s.channelColours = [] { return std::vector<COLORREF>{0x0000FF, 0x008000}; };
    s.ranges = ranges;
    T_ShowForm view(nullptr, std::move(s));
    view.sampleSize = 2;
    // The lines are put in use before the mode is chosen, since the modes that show them depend on
    // it.
    view.SetDigitalLinesUsed(true);
    view.SetSignalMode(kSignalAnalogAndDigital);
    const COLORREF lineColours[4] = {0x800080, 0x008080, 0x808000, 0x000000};
    for (int j = 0; j < 4; ++j) {
      // The zero levels are -900, -750, -600 and -450 thousandths of full scale. The step of 150
      // exceeds the amplitude of 100, which keeps the traces apart.
      view.digitalLines[j] = {-900 + 150 * j, 100, static_cast<int>(lineColours[j])};
    }
    view.SetBounds(0, 0, 720, 460);
    view.Show();
    // The first paint learns the Y maximum, the second draws the lines by it.
    view.FormPaint();
    // This session has no clock of its own to step, so the last paint is pushed far into the past
    // to get the second one through the throttle.
    view.lastPaintTime = -1000000;
    view.PaintBox1->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(view.looks.traceCount, 4);
    // Two channel colours are followed by four line colours.
    EXPECT_EQ(view.colours.size(), 6u);
    ASSERT_EQ(view.markers.size(), 5u);  // four zero levels and the end
    EXPECT_EQ(view.markers[0].flags, 0x40000301u);
    EXPECT_EQ(std::bit_cast<float>(view.markers[0].channel), static_cast<float>(-900 * 0.001 * 2047));
    ASSERT_TRUE(view.SaveToPng("strommel2-live-view.png"));
    view.Hide();
    writer.CloseFiles();
  }
  // Release runs code inside the library, so it must come before the unload.
  display->Release();
  UnloadComponentLibrary(&library);
}

}  // namespace
}  // namespace strommel
