// The main window as a user drives it on the simulated boards: buttons and
// boxes clicked through their widgets, keys and chords sent to the window,
// recordings saved and opened through the dialogs, the hot-plug notices
// closed with their button or their gauge.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/HotPlug.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/logic/Recordings.h"
#include "apps/workstation/logic/SiNumbers.h"
#include "apps/workstation/tests/PlotFixture.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinTime.h"
#include "sdk/QorInfoFile.h"

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Each test starts a window on a simulated board, prepares the answers its dialogs will need,
// clicks, and then compares the window's state with the calls the board logged. Dialog answers and
// the modal handler live in a shared service, so they must be set before the click that opens the
// dialog.
class UserPath : public PlotTest {
 public:
  void SetUp() override {
    PlotTest::SetUp();
    if (HasFatalFailure()) return;
    // Two further boards are made known here, before a test creates its window, so that Start can
    // name them as the configured device.
    ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIMBOARD_QSB0816H));
    ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(QOR_MODULE_SIMBOARD_QSB0408Q));
  }
  void TearDown() override {
    // The handler goes first because it may hold references to locals of a test that has ended.
    // The locale override is global too and would otherwise reach the next test. The notice form
    // is deleted and its pointer cleared before the base class takes down the rest.
    TDialogService::Instance().SetModalHandler(nullptr);
    win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
    delete FormHotPlug;
    FormHotPlug = nullptr;
    PlotTest::TearDown();
  }
  // A started and shown window on `device` in `language`.
  void Start(const std::string& device, const std::string& control = "", const std::string& language = "0",
             const std::string& more = "") {
    // The board's control text and the configuration must be in place before Create, since the
    // window reads its device and language while it starts. `more` is appended after the device
    // name, so it has to open a section of its own.
    Control("timescale = 0.01\n" + control);
    Config("[Application]\r\nLanguage=" + language + "\r\n[Device]\r\nDeviceName=" + device + "\r\n" + more);
    ASSERT_NO_FATAL_FAILURE(PlotTest::Create());
    form->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(form->Connected()) << device;
  }
  // The click a person makes: a button's or box's own widget click (a check box toggles, a
  // disabled control does nothing).
  static void UserClick(TControl* control) {
    // QAbstractButton::click() respects the enabled state and toggles a checkable button, which
    // makes a wrongly disabled control show up as a failed test. Controls whose widget is no such
    // button fall back to their own Click.
    if (auto* button = qobject_cast<QAbstractButton*>(control->Widget()))
      button->click();
    else
      control->Click();
    Application->ProcessMessages();
  }
  static void UserSelect(TComboBox* box, int index) {
    // Qt sends `activated` for a choice made by the user and not for setCurrentIndex, so the
    // signal is emitted by hand after the index is in place.
    box->Combo()->setCurrentIndex(index);
    emit box->Combo()->activated(index);
    Application->ProcessMessages();
  }
  void Run() {
    // The same button starts and stops the acquisition; clicking it while running would stop it,
    // so the state is checked first.
    ASSERT_FALSE(form->Running());
    UserClick(form->ButtonRun);
    ASSERT_TRUE(form->Running());
  }
  void Stop() {
    if (form->Running()) UserClick(form->ButtonRun);
  }
  // Save: the dialog answered with `name`.
  void Save(const std::string& name) {
    // The answer is queued before the click because the click does not return until the dialog has
    // been answered.
    TDialogAnswer answer(1);
    answer.FileName = name;
    TDialogService::Instance().PushAnswer(answer);
    UserClick(form->SettingsWindow->BitBtnSave);
  }
  // Open: the dialog answered with `name`; `inside` sees the open-data window before its Ok.
  void Open(const std::string& name, std::function<void(TOpenDataWindowForm*)> inside = nullptr) {
    TDialogAnswer answer(1);
    answer.FileName = name;
    TDialogService::Instance().PushAnswer(answer);
    // The handler runs while the form is modal. Forms other than the open-data window are passed
    // over, and `inside` gets its look before BitBtn2 closes the window. The handler is removed
    // after the click so that a later modal form does not run a stale callback.
    TDialogService::Instance().SetModalHandler([inside](TForm* shown) {
      auto* w = dynamic_cast<TOpenDataWindowForm*>(shown);
      if (w == nullptr) return;
      if (inside) inside(w);
      UserClick(w->BitBtn2);
    });
    UserClick(form->SettingsWindow->BitBtnOpen);
    TDialogService::Instance().SetModalHandler(nullptr);
  }
  // The hot-plug check as its timer makes it once no block is due any more.
  void Check() {
    form->Session().ExpireBlockWait();
    form->CheckHotPlug();
  }
  std::string Line(int i) { return (i == 1 ? FormHotPlug->Label1 : FormHotPlug->Label2)->Caption(); }
  std::string Panel(int i) { return form->StatusBar1->Panels()->Items(i)->Text(); }
};

// ----- the debug window after the drivers were let go -----

TEST_F(UserPath, TheDebugWindowCallsNoDriverAfterARecordingWasOpened) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  const std::string name = root_ + "/raw.dat";
  // Raw bytes with no description file beside them, so the recording has to open from the
  // open-data window's own values.
  std::ofstream(name, std::ios::binary) << std::string(400, '\x01');
  Open(name);
  ASSERT_EQ(form->CurrentDevice, nullptr) << "the board is let go";
  ASSERT_EQ(form->DataValid, 1);
  // Counted after the opening, so the calls that let the board go are not mistaken for calls made
  // by the debug window.
  const std::size_t calls = Calls().size();
  // Ctrl+Shift+F1 shows the debug window; its reset and a kind box reach no driver.
  Key(Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(form->DebugWindow->Visible());
  UserClick(form->DebugWindow->btnReset);
  UserClick(form->DebugWindow->cbDebugInfo);
  EXPECT_TRUE(form->DebugWindow->cbDebugInfo->Checked());
  UserClick(form->DebugWindow->cbDebugAlert);
  EXPECT_EQ(Calls().size(), calls);

  // A driver chosen again: the receiver is registered with the new board, and the reset reaches it.
  form->DebugWindow->Hide();
  UserSelect(form->SettingsWindow->ComboBoxDevice, form->SettingsWindow->ComboBoxDevice->Items()->IndexOf("QSB-1614U"));
  ASSERT_NE(form->CurrentDevice, nullptr);
  // The baseline is taken after the board is chosen, so any "Get" made by the selection itself
  // does not count as the reset.
  const int resets = Count("Get");
  form->DebugWindow->Show();
  UserClick(form->DebugWindow->btnReset);
  EXPECT_GT(Count("Get"), resets);
}

// ----- the hot-plug notices when the user closed the first one -----

TEST_F(UserPath, TheBoardComesBackAfterTheUserClosedTheNotice) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  ASSERT_NE(form->HotPlugTimer, 0u);
  ASSERT_NO_FATAL_FAILURE(Run());
  // Two blocks must have arrived before the board is pulled, so that the loss hits an acquisition
  // that is really under way.
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
  // The control text is given whole each time: the board is plugged in again below simply by
  // leaving `present = 0` out.
  Control("timescale = 0.01\npresent = 0\n");
  std::vector<std::string> shown;
  bool runningInside = false;
  // Called for each notice while it is modal. The text is stored before the size is tested, so
  // size 1 means the first notice, and `runningInside` ends up with the state seen in the last
  // one.
  TDialogService::Instance().SetModalHandler([&](TForm* f) {
    if (f != FormHotPlug) return;
    shown.push_back(Line(1));
    runningInside = form->Running();
    // The disconnection: the user closes it with Ok. The reconnection: its gauge closes it.
    if (shown.size() == 1) UserClick(FormHotPlug->Button1);
  });
  Check();
  ASSERT_EQ(shown, std::vector<std::string>{"Device is disconnected"});
  EXPECT_FALSE(FormHotPlug->Showing());
  EXPECT_FALSE(form->Running());

  Control("timescale = 0.01\n");
  // Blocks are counted before the reconnection, so the wait at the end can be met by new blocks
  // alone.
  const int before = Count("GetData");
  Check();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "Device is connected now");
  EXPECT_FALSE(runningInside) << "Run is pressed once the notice has closed";
  EXPECT_FALSE(FormHotPlug->Showing()) << "the gauge closed the notice";
  // The timer must be off once the notice has closed, or it would go on ticking for a form that is
  // no longer shown.
  EXPECT_FALSE(FormHotPlug->Timer1->Enabled());
  EXPECT_TRUE(form->Running()) << "the acquisition that ran starts again";
  EXPECT_TRUE(PumpUntil([&] { return Count("GetData") > before; }));
  Stop();
}

TEST_F(UserPath, AFailedReconnectionClosesWithOkAndTheNoticeSpeaksTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "", "1"));
  Control("timescale = 0.01\npresent = 0\n");
  std::vector<std::string> shown;
  std::vector<std::string> captions;
  // Starts as true so that the final check fails if the handler never ran; afterwards it holds
  // what the last notice showed.
  bool gauge = true;
  TDialogService::Instance().SetModalHandler([&](TForm* f) {
    if (f != FormHotPlug) return;
    shown.push_back(Line(1));
    captions.push_back(FormHotPlug->Caption());
    gauge = FormHotPlug->CGauge1->Visible();
    EXPECT_TRUE(FormHotPlug->SaveToPng("vandrel-hotplug-ru-" + std::to_string(shown.size()) + ".png"));
    UserClick(FormHotPlug->Button1);
  });
  Check();
  // The board is present again but refuses to connect, so the second notice reports a failure. It
  // has no gauge to close it and waits for Ok.
  Control("timescale = 0.01\nfail = connect\n");
  Check();
  EXPECT_EQ(shown, (std::vector<std::string>{"Устройство отключено", "Не удалось инициализировать"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Подключение внешнего устройства", "Подключение внешнего устройства"}));
  EXPECT_FALSE(gauge);
  EXPECT_FALSE(FormHotPlug->Showing()) << "Ok closed it";
  // After the failed connection the periodic check is off and the acquisition is not resumed.
  EXPECT_EQ(form->HotPlugTimer, 0u);
  EXPECT_FALSE(form->Running());
}

// ----- saving a block -----

TEST_F(UserPath, SaveAsksThroughItsOwnDialog) {
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_NO_FATAL_FAILURE(Block());
  // Earlier boxes are forgotten here, so the single record expected below can come from the saving
  // alone.
  TDialogService::Instance().ClearRecords();
  // The name is given without an extension: the block must land in "rec.dat" and its description
  // in "rec.dat.txt".
  Save(root_ + "/rec");
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Kind, "SaveDialog");
  EXPECT_TRUE(fs::exists(root_ + "/rec.dat"));
  EXPECT_TRUE(fs::exists(root_ + "/rec.dat.txt"));
  TSaveDialog* dialog = form->SaveDialog1;
  EXPECT_EQ(dialog->FileName(), root_ + "/rec.dat") << "the block's own dialog took the name";
  EXPECT_TRUE(dialog->Options().Contains(ofOverwritePrompt)) << "an existing recording is replaced only when confirmed";
  EXPECT_EQ(dialog->Filter(), "RAW normalized (*.dat)|*.dat|");
  EXPECT_EQ(dialog->DefaultExt(), "dat");
  // The main window and the settings window each have a dialog called SaveDialog1; a name
  // appearing in this one would mean that the block was saved through the wrong dialog.
  EXPECT_EQ(form->SettingsWindow->SaveDialog1->FileName(), "") << "the automatic saving's dialog is left alone";
  // The filter text has to follow a language change made while the window is open, and change back
  // again.
  UserClick(form->SettingsWindow->RadioRussian);
  EXPECT_EQ(dialog->Filter(), "Нормализованный бинарный (*.dat)|*.dat|");
  UserClick(form->SettingsWindow->RadioEnglish);
  EXPECT_EQ(dialog->Filter(), "RAW normalized (*.dat)|*.dat|");
}

// ----- the frame box -----

TEST_F(UserPath, TheFrameBoxEnablesItsRateButtonAndAppliesWhileRunning) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0816H"));
  TSettingsWindowForm* s = form->SettingsWindow;
  ASSERT_TRUE(s->CheckBoxPack->Enabled());
  EXPECT_FALSE(s->SpeedButtonBirstFreq->Enabled());
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2; }));
  // The fallbacks are picked to fail when the field is missing: 99 has the bit of value 2 set, so
  // it breaks a check for 0, and 0 breaks the later check for 2.
  EXPECT_EQ(Last("Init").Number("control").value_or(99) & 2u, 0u);
  // Clicked during the acquisition: the new mode must reach the board in a fresh "Init" without
  // the user having to stop and start.
  UserClick(s->CheckBoxPack);
  EXPECT_TRUE(s->SpeedButtonBirstFreq->Enabled());
  EXPECT_EQ(Last("Init").Number("control").value_or(0) & 2u, 2u) << "the running board takes the frame mode";
  EXPECT_TRUE(form->Running());
  // The board was initialised again, so running is not enough: a further block must arrive after
  // the switch.
  const int blocks = Count("GetData");
  EXPECT_TRUE(PumpUntil([&] { return Count("GetData") > blocks; })) << "blocks flow on";
  UserClick(s->CheckBoxPack);
  EXPECT_FALSE(s->SpeedButtonBirstFreq->Enabled());
  EXPECT_EQ(Last("Init").Number("control").value_or(99) & 2u, 0u);
  Stop();
}

TEST_F(UserPath, TheFrameModeOfAConfigurationFile) {
  // The mode is already in the file when the window is created, so the box and its rate button
  // must both be set without a click.
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0816H", "", "0", "[Synchronization]\r\nFrameFreqMode=1\r\n"));
  EXPECT_TRUE(form->SettingsWindow->CheckBoxPack->Checked());
  EXPECT_TRUE(form->SettingsWindow->SpeedButtonBirstFreq->Enabled());
}

// ----- "Calculate" and the flag behind it -----

TEST_F(UserPath, CalculateIsOffUntilTheBoxOrAFileTurnsItOn) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  // The configuration's default turns it on: box and flag together.
  TSettingsWindowForm* s = form->SettingsWindow;
  EXPECT_TRUE(s->CheckBoxIVCalc->Checked());
  EXPECT_EQ(form->CalculateParameters, 1);
  // The box starts checked, so 0, 1, 0 makes each load change the state: off, on, off. It ends
  // off, which lets the click after the loop turn it on.
  for (const char* value : {"0", "1", "0"}) {
    SCOPED_TRACE(value);
    const std::string file = root_ + "/calc" + value + ".cfg";
    std::ofstream(file, std::ios::binary) << "[Info]\r\nCalculateParameters=" << value << "\r\n";
    TDialogAnswer answer(1);
    answer.FileName = file;
    TDialogService::Instance().PushAnswer(answer);
    UserClick(s->BitBtnLoadCfg);
    EXPECT_EQ(s->CheckBoxIVCalc->Checked(), value[0] == '1');
    EXPECT_EQ(form->CalculateParameters, value[0] == '1' ? 1 : 0);
  }
  UserClick(s->CheckBoxIVCalc);
  EXPECT_EQ(form->CalculateParameters, 1);
}

TEST_F(UserPath, CalculateOffFromTheStartShowsNoStatistics) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U", "", "0", "[Info]\r\nCalculateParameters=0\r\n"));
  EXPECT_FALSE(form->SettingsWindow->CheckBoxIVCalc->Checked());
  EXPECT_EQ(form->CalculateParameters, 0);
}

// ----- a recording opened -----

TEST_F(UserPath, OpeningShowsTheRecordedRangeAndRateInTheUsersNotation) {
  // Set before the window is created, so that the comma is in force for all the numbers it shows.
  // The other two locale settings are left as they are.
  win32::SetLocaleOverride(',', std::nullopt, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  ASSERT_NO_FATAL_FAILURE(Run());
  // A block has to be valid before the stop, as it is the one dragged and saved below.
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 2 && form->DataValid == 1; }));
  Stop();
  // A view offset dragged onto channel 0 before the recording is opened.
  UserClick(form->SpdBtnDrag);
  ASSERT_EQ(form->DragMode, 1);
  const RECT a = form->PlotArea();
  const int x = (a.left + a.right) / 2;
  // Three quarters of the way from y0 to y1: with a range of 0 to 4 this is the row of 3. It is
  // well off the middle, so the press gives the channel an offset.
  const int row = PointerRow((form->PlotRanges.y0 + 3 * form->PlotRanges.y1) / 4);
  // Press and release fall on the same point, so the press alone has to set the offset. The
  // release reports no button held any more, as Qt does for a real mouse.
  Mouse(QEvent::MouseButtonPress, x, row, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, x, row, Qt::NoButton, Qt::LeftButton);
  // Without an offset here, the check below that opening clears the offsets would pass for
  // nothing.
  ASSERT_NE(form->ChannelOffsets[0], 0.0);
  UserClick(form->SpdBtnDrag);

  Save(root_ + "/rec");
  ASSERT_TRUE(fs::exists(root_ + "/rec.dat.txt"));
  // The expected texts come from the description file itself, read apart from the window. Range
  // and rate must be positive, or the comparison would say nothing about real values.
  QorInfoFile described;
  described.Load(form->Config, (root_ + "/rec.dat.txt").c_str());
  OpenDataProposal proposal;
  ASSERT_TRUE(ProposalFromDescription(described, proposal));
  ASSERT_GT(proposal.range, 0.0);
  ASSERT_GT(proposal.rate, 0.0);
  const std::string range = FormatNumberPicture(proposal.range, "###0.###", ',');
  const std::string rate = FormatNumberPicture(proposal.rate, "###0.###", ',');
  std::string shownRange, shownRate, listed;
  Open(root_ + "/rec.dat", [&](TOpenDataWindowForm* w) {
    shownRange = w->ComboBoxRange->Text();
    shownRate = w->Edit2->Text();
    // Read before Ok is clicked, so the range must be in the settings window's list while the
    // open-data window is still up.
    listed = form->SettingsWindow->ComboBoxSencivity->Items()->Strings(0);
  });
  EXPECT_EQ(shownRange, range);
  // "1,0" is what the box falls back to when it gets no number, so seeing it would mean the
  // recorded range was lost.
  EXPECT_NE(shownRange, "1,0");
  EXPECT_EQ(shownRate, rate);
  EXPECT_EQ(listed, range) << "the range reaches the settings window's range list";
  EXPECT_EQ(form->SettingsWindow->ComboBoxSencivity->ItemIndex(), 0);
  EXPECT_EQ(form->DataValid, 1);
  EXPECT_EQ(form->ChannelOffsets, (std::array<double, kMaxChannels>{})) << "the view's offsets are cleared";
  EXPECT_EQ(form->ChannelLevels, (std::array<double, kMaxChannels>{}));
  // The list's range becomes the view's range.
  UserClick(form->SettingsWindow->ButtonSetAxis);
  // Formatting first rounds the range to three decimals, as the list shows it. The point is used
  // because std::stod under the C locale stops at a comma and would read "2,048" as 2.
  EXPECT_DOUBLE_EQ(form->InputRange, std::stod(FormatNumberPicture(proposal.range, "###0.###", '.')));

  // A description with fractions: both come in the user's notation.
  {
    std::ifstream in(root_ + "/rec.dat.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), edited;
    std::istringstream lines(text);
    // getline removes the line feed but leaves the carriage return, so the replaced lines bring
    // their own and the loop adds the line feed. The file keeps its CRLF ends and its other lines
    // are unchanged.
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("SamplingRatePerChannel=", 0) == 0) line = "SamplingRatePerChannel=1234.5\r";
      if (line.rfind("MaxInputRange=", 0) == 0) line = "MaxInputRange=2.048\r";
      edited += line + "\n";
    }
    // Closed before the same file is opened for writing, which empties it; the text is already in
    // memory.
    in.close();
    std::ofstream(root_ + "/rec.dat.txt", std::ios::binary) << edited;
  }
  Open(root_ + "/rec.dat", [&](TOpenDataWindowForm* w) {
    shownRange = w->ComboBoxRange->Text();
    shownRate = w->Edit2->Text();
    EXPECT_TRUE(w->SaveToPng("vandrel-opendata-comma.png"));
  });
  EXPECT_EQ(shownRate, "1234,5");
  EXPECT_EQ(shownRange, "2,048");
  EXPECT_EQ(form->SettingsWindow->ComboBoxSencivity->Items()->Strings(0), "2,048");
  EXPECT_FLOAT_EQ(form->Frequency, 1234.5f);

  // A range that is no number: the list keeps its first item chosen and the box says "1,0".
  form->OpenDataWindow->ComboBoxRange->SetText("abc");
  EXPECT_EQ(form->OpenDataWindow->ComboBoxRange->Text(), "1,0");
}

// ----- the frame-rate text -----

TEST_F(UserPath, F12SmoothsTheFrameRateAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  Key(Qt::Key_F8);
  ASSERT_EQ(form->ShowFpsOn, 1);
  // Pressed twice before the run, which must give "exp.avg. = 3 times" in the status bar; two
  // presses of F11 later must take the note away again.
  Key(Qt::Key_F12);
  Key(Qt::Key_F12);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(PumpUntil([&] { return Panel(0).find("exp.avg. = 3 times") != std::string::npos; })) << Panel(0);
  Key(Qt::Key_F11);
  Key(Qt::Key_F11);
  EXPECT_TRUE(PumpUntil([&] {
    // Both halves are needed: an empty panel also lacks "exp.avg.", so the rate itself must still
    // be there.
    return Panel(0).find("fps") != std::string::npos && Panel(0).find("exp.avg.") == std::string::npos;
  })) << Panel(0);
  Stop();
}

// ----- multi-record and the edge buttons -----

TEST_F(UserPath, ReleasingTheEdgeTurnsMultiRecordOffAndKeepsTheShownRate) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0412M"));
  TSettingsWindowForm* s = form->SettingsWindow;
  ASSERT_TRUE(s->CheckBoxUseMult->Enabled());
  // The edge is pressed before multi-record is turned on, because multi-record cannot stay on
  // without it, as the release further down shows.
  UserClick(form->SpdBtnSyncFront);
  ASSERT_TRUE(form->SpdBtnSyncFront->Down());
  UserClick(s->CheckBoxUseMult);
  ASSERT_TRUE(s->CheckBoxUseMult->Checked());
  EXPECT_TRUE(s->ButtonPacketNumber->Enabled());
  // Number and caption are kept from before the size change, to be compared exactly: multi-record
  // must not recompute the rate.
  const double rate = form->ShownRate;
  ASSERT_GT(rate, 0.0);
  const std::string rateCaption = form->GroupBoxFreq->Caption();
  // A size change under multi-record: its box, and the rate shown and kept as it was.
  TDialogService::Instance().ClearRecords();
  // The target always differs from the present position, 0 becoming 1 and anything else 0, so that
  // a change is really reported.
  form->TrackBarSize->SetPosition(form->TrackBarSize->Position() == 0 ? 1 : 0);
  Application->ProcessMessages();
  ASSERT_FALSE(qortest::Boxes().empty());
  EXPECT_EQ(qortest::Boxes()[0].Text, "Multirecord mode. Use \"Multirecord \" tab to set parameters");
  EXPECT_EQ(form->ShownRate, rate);
  EXPECT_EQ(form->GroupBoxFreq->Caption(), rateCaption);
  // The edge released: multi-record goes off with its three controls.
  TDialogService::Instance().ClearRecords();
  UserClick(form->SpdBtnSyncFront);
  EXPECT_FALSE(form->SpdBtnSyncFront->Down());
  const auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Multirecord mode off, because synhro off.\nCurrent mode not supported.");
  EXPECT_FALSE(s->CheckBoxUseMult->Checked());
  EXPECT_FALSE(s->ComboBoxPacketSizeList->Enabled());
  EXPECT_FALSE(s->EditPacketNumber->Enabled());
  EXPECT_FALSE(s->ButtonPacketNumber->Enabled());
  // A block saved now says the rate that was shown.
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_TRUE(PumpUntil([&] { return Count("GetData") >= 1 && form->DataValid == 1; }));
  Stop();
  Save(root_ + "/mr");
  std::ifstream in(root_ + "/mr.dat.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The line end is part of the search, so a rate such as 0.5 is not taken for 0. Both endings are
  // tried because the stream is opened in text mode and may keep the carriage return.
  EXPECT_EQ(text.find("SamplingRatePerChannel=0\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("SamplingRatePerChannel=0\n"), std::string::npos) << text;
}

// ----- the parameter window's columns -----

TEST_F(UserPath, TheParameterWindowTakesItsNewColumnsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Create());
  TSettingsWindowForm* s = form->SettingsWindow;
  UserClick(s->CheckBoxIVCalc);
  ASSERT_EQ(form->CalculateParameters, 1);
  // The boxes are set directly, so the count of checked parameters is refreshed by hand once they
  // are all set. All of this comes before the block, whose arrival draws the picture.
  for (int c : {0, 1}) s->infoChannelBoxes[static_cast<std::size_t>(c)]->SetChecked(true);
  for (TCheckBox* box : s->infoParameterBoxes) box->SetChecked(true);
  s->checkedInfoParameterCount = s->CountCheckedInfoParameters();
  s->RadioGroupShowAt->SetItemIndex(1);
  ASSERT_NO_FATAL_FAILURE(Block());
  ASSERT_NE(form->ParamWindow->Picture, nullptr);
  const int oneColumn = form->ParamWindow->Picture->Width();
  // No block is delivered between this choice and the check, so the wider picture must come from
  // the choice itself.
  UserSelect(form->ParamWindow->ComboBox1, 1);  // two columns
  ASSERT_NE(form->ParamWindow->Picture, nullptr);
  EXPECT_GT(form->ParamWindow->Picture->Width(), oneColumn) << "without waiting for the next block";
}

// ----- the DAC value in the user's notation -----

TEST_F(UserPath, TheDacValueIsShownInTheUsersNotation) {
  // Each round needs a window of its own, created after the separator is set. The form is deleted
  // and cleared at the end so that the next Start begins without one.
  for (const char separator : {',', '.'}) {
    win32::SetLocaleOverride(separator, std::nullopt, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
    TSettingsWindowForm* s = form->SettingsWindow;
    // Typed with a point in both rounds: under a comma locale the text must still be read as 2.5
    // and then shown as "2,5".
    s->edDACValue->SetText("2.5");
    UserClick(s->btnWriteDAC);
    EXPECT_EQ(s->edDACValue->Text(), std::string("2") + separator + "5");
    delete form;
    form = nullptr;
    Application->ProcessMessages();
  }
}

// ----- configuration files and the base list -----

TEST_F(UserPath, AFileWithoutTheFrequencyModeKeepsTheCurrentOne) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-0408Q"));
  // The frequency mode means something only on a board with a doubled or quadrupled rate, so the
  // test stops if this one has neither.
  ASSERT_TRUE(form->DeviceInfo.hasDoubleFrequency != 0 || form->DeviceInfo.hasQuadroFrequency != 0);
  // The typed rate (the combo box shown instead of the track bar) keeps the mode a file gives.
  const std::string withMode = root_ + "/mode.cfg";
  std::ofstream(withMode, std::ios::binary) << "[Application]\r\nMultiFreqMode=1\r\n";
  const std::string without = root_ + "/none.cfg";
  std::ofstream(without, std::ios::binary) << "[Info]\r\nCalculateParameters=0\r\n";
  QWidget* group = form->GroupBoxFreq->Widget();
  // A double click on the group swaps the track bar for the combo box. sendEvent delivers at once
  // and does not take ownership, so the event can live on the stack.
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), group->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(group, &twice);
  Application->ProcessMessages();
  ASSERT_TRUE(form->ComboBoxFreq->Visible());
  // The order matters: the first file sets mode 1, and the second, which lacks the key, must leave
  // it at 1.
  for (const std::string& file : {withMode, without}) {
    SCOPED_TRACE(file);
    TDialogAnswer answer(1);
    answer.FileName = file;
    TDialogService::Instance().PushAnswer(answer);
    UserClick(form->SettingsWindow->BitBtnLoadCfg);
    EXPECT_EQ(form->FrequencyMode, 1);
  }
}

TEST_F(UserPath, AnotherBaseLetsTheNextTrackBarChangeApply) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  // -1 stands for no position applied yet. Both positions going back to it is the point of the
  // test, so the rate's must hold something else first.
  ASSERT_NE(form->LastRatePosition, -1);
  UserSelect(form->SettingsWindow->ComboBoxBase, 0);
  EXPECT_TRUE(form->Connected());
  EXPECT_EQ(form->LastRatePosition, -1);
  EXPECT_EQ(form->LastSizePosition, -1);
  // The same position once more goes through to the parameters-changed path.
  form->DataValid = 1;
  // The handler is called directly because the track bar has not moved. With the old position
  // still remembered, the call would be taken for no change.
  form->TrackBarFreq->OnChange(form->TrackBarFreq);
  EXPECT_EQ(form->LastRatePosition, form->TrackBarFreq->Position());
  EXPECT_EQ(form->DataValid, 0);
}

// ----- the tool bar's pictures -----

TEST_F(UserPath, EveryToolBarButtonShowsAPictureAndAHint) {
  ASSERT_NO_FATAL_FAILURE(Start("QSB-1614U"));
  const auto check = [&](const std::string& language) {
    SCOPED_TRACE(language);
    for (TSpeedButton* b : {form->ToolButtonAbout, form->TBChanType, form->TBSavePic2Clpbrd, form->TBSavePic2File,
                            form->SpdBtnSyncFront, form->SpdBtnSyncDecl, form->SpdBtnSetLvl, form->TBSoftSyncMode,
                            form->TBSoftSyncSnc, form->SpeedButtonFFT, form->SpdBtnDrag, form->SpdBtnDragAll,
                            form->SpeedButton5, form->SpdBtnZero, form->SpeedButton1, form->SpdBtnHiQuol, form->TBFader,
                            form->ToolButtonCursorOnOff}) {
      EXPECT_EQ(b->Caption(), "") << b->Name();
      EXPECT_EQ(b->Glyph()->Width(), 16) << b->Name();
      EXPECT_EQ(b->Glyph()->Height(), 16) << b->Name();
      EXPECT_FALSE(b->Hint().empty()) << b->Name();
    }
    const std::string name = "vandrel-toolbar-" + language + ".png";
    // Stops the check on failure, since the enlarged picture is cut from the file written here.
    ASSERT_TRUE(form->SaveToPng(name));
    // The bar alone, three times as large, for a person to look at.
    const QImage whole(QString::fromStdString(name));
    const QWidget* bar = form->ToolBar3->Widget();
    // The bar's corner in the window's coordinates, which are also those of the saved picture.
    const QPoint at = bar->mapTo(form->Widget(), QPoint(0, 0));
    // The cut is limited to 600 pixels across, so the enlarged picture is at most 1800 wide.
    whole.copy(at.x(), at.y(), std::min(bar->width(), 600), bar->height())
        .scaled(3 * std::min(bar->width(), 600), 3 * bar->height())
        .save(QString::fromStdString("vandrel-toolbar-" + language + "-x3.png"));
  };
  check("en");
  // The role and the mode buttons show the picture of the role and the mode chosen.
  TBitmap before;
  // The picture is kept aside before the click, because the click changes the button's own glyph.
  before.Assign(*form->TBChanType->Glyph());
  UserClick(form->TBChanType);
  EXPECT_EQ(form->ChannelRole, 1);
  // One pixel is enough to tell the two role pictures apart; the mode pictures below are compared
  // over all 16 by 16 pixels.
  EXPECT_NE(form->TBChanType->Glyph()->Canvas()->Pixel(7, 1), before.Canvas()->Pixel(7, 1));
  before.Assign(*form->TBSoftSyncMode->Glyph());
  UserClick(form->TBSoftSyncMode);
  EXPECT_EQ(form->SoftSyncMode, 1);
  bool differs = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) differs |= form->TBSoftSyncMode->Glyph()->Canvas()->Pixel(x, y) != before.Canvas()->Pixel(x, y);
  EXPECT_TRUE(differs);
  // The language is switched on the open window, so pictures and hints must survive the change and
  // not just a fresh start.
  UserClick(form->SettingsWindow->RadioRussian);
  check("ru");
}

}  // namespace
