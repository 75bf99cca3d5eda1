// The main window's markers and mouse, view options, tool bar and keyboard on
// the simulated boards: synthetic mouse and key events over the plot, the
// buttons' clicks, the badge, the colour schemes and the picture of the plot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cmath>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/workstation/MainWindow.h"
#include "apps/workstation/MarkersWindow.h"
#include "apps/workstation/VerSlider.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/ScratchRegistry.h"

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

const std::string kLibraries = "SOFTWARE\\Ostwind LTD\\Base library\\2.0\\";

// The main window over the registered modules with a block of two channels in
// its view: channel 0 at +8000, channel 1 at -8000, 100 samples, channel 1
// peaking at sample 42.
class PlotTest : public qortest::SimBoardsTest {
 public:
  PlotTest() : SimBoardsTest("vandrel-plot") {}
  void SetUp() override {
    SimBoardsTest::SetUp();
    if (HasFatalFailure()) return;
    std::ofstream(control_) << "";
    for (const char* module : {QOR_MODULE_SIMBOARD_QSB1614U, QOR_MODULE_SIMBOARD_QSB0412M, QOR_MODULE_QORSETTINGS,
                               QOR_MODULE_SIGMORK})
      ASSERT_NO_FATAL_FAILURE(qortest::RegisterModule(module));
    qortest::SetValue(kLibraries + "LUPEXE", "path", QOR_MODULE_LUPEXE);
    qortest::SetValue(kLibraries + "LUPEXE1", "path", QOR_MODULE_LUPEXE1);
    fs::create_directories(root_ + "/config");
    fs::create_directories(root_ + "/run");
    fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    qortest::StartApplication();
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    Application->ProcessMessages();
    EndAcquisitionThreads();
    qortest::EndApplication();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    SimBoardsTest::TearDown();
  }

  void Create() {
    MainWindowServices services;
    services.drivers = std::make_unique<QorInstalledDrivers>();
    form = new TMainWindowForm(nullptr, std::move(services));
    ASSERT_FALSE(form->Aborted()) << form->abortReason;
    form->SettingsWindow->Hide();
    form->ShowSetupAtFirstResize = 0;
  }
  // A block in the view, as the processing leaves it.
  void Block() {
    samples_.clear();
    for (int i = 0; i < 100; ++i) {
      samples_.push_back(8000);
      samples_.push_back(static_cast<std::int16_t>(i == 42 ? -6000 : -8000));
    }
    BlockView& view = form->Processor.view;
    view.drawKind = 0;
    view.drawData = samples_.data();
    view.drawChannels = 2;
    view.drawPoints = 100;
    view.colours = {0x00FF00, 0x0000FF};
    form->DataValid = 1;
    form->DrawnPoints = 100;
    form->PlotRanges = vandrel::PlotRanges{0.0f, 100.0f, -32768.0f, 32768.0f, -32767.0f, 32768.0f};
    form->DeviceInfo.channelCount = 2;
    // The plot's paint as the drawing road makes it: the display object fills DrawInfo, takes
    // the marker list and draws the block; the markers window shows the readings.
    form->TForm::OnPaint = [this](TObject*) {
      ILUPEXE* display = form->Libraries.Display;
      const RECT area = form->PlotArea();
      if (!display->BeginDraw(form->Canvas()->Handle(), &area, &form->PlotRanges.x0, form->DrawnPoints,
                              &form->DrawInfo, 0))
        return;
      const std::vector<LupexMarker> list = form->TimeViewMarkers(form->Processor.view);
      const float offsets[2] = {static_cast<float>(form->ChannelOffsets[0]), static_cast<float>(form->ChannelOffsets[1])};
      display->DrawData16(samples_.data(), 100, 2, 0, form->Processor.view.colours.data(), offsets, list.data(), 0);
      display->EndDraw();
      form->ShowMarkerValues(samples_.data(), samples_.data(), list);
    };
    form->Show();
    form->Repaint();
    Application->ProcessMessages();
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton) {
    QWidget* w = form->ClientWidget();
    QMouseEvent event(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
    Application->ProcessMessages();
    last_ = POINT{x, y};
  }
  // Moves the pointer to the client point whose sample is `index` and whose view Y is `y`
  // (the display's answers are linear in the pointer's place: two probes find it).
  void MoveTo(int index, float y, Qt::MouseButtons buttons = Qt::NoButton) {
    const int row = PointerRow(y);
    const RECT a = form->PlotArea();
    const int x1 = a.left + (a.right - a.left) / 4, x2 = a.left + (a.right - a.left) / 2;
    Mouse(QEvent::MouseMove, x1, row, buttons);
    const int i1 = form->DrawInfo.pointerIndex;
    Mouse(QEvent::MouseMove, x2, row, buttons);
    const int i2 = form->DrawInfo.pointerIndex;
    int x = i2 != i1 ? x1 + (index - i1) * (x2 - x1) / (i2 - i1) : x1;
    Mouse(QEvent::MouseMove, x, row, buttons);
    for (int step = 0; step < 20 && form->DrawInfo.pointerIndex < index; ++step) Mouse(QEvent::MouseMove, ++x, row, buttons);
    for (int step = 0; step < 20 && form->DrawInfo.pointerIndex > index; ++step) Mouse(QEvent::MouseMove, --x, row, buttons);
  }
  // The client row of the upper pane where the view's Y is y.
  int PointerRow(float y) {
    const RECT a = form->PlotArea();
    const int x = (a.left + a.right) / 2;
    const int r1 = a.top + (a.bottom - a.top) / 8, r2 = a.top + 3 * (a.bottom - a.top) / 8;
    Mouse(QEvent::MouseMove, x, r1, Qt::NoButton);
    const float y1 = form->DrawInfo.pointerY;
    Mouse(QEvent::MouseMove, x, r2, Qt::NoButton);
    const float y2 = form->DrawInfo.pointerY;
    return y2 != y1 ? r1 + static_cast<int>(std::lround((y - y1) * (r2 - r1) / (y2 - y1))) : r1;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(form->Widget(), &release);
    Application->ProcessMessages();
  }

  TMainWindowForm* form = nullptr;
  std::vector<std::int16_t> samples_;
  POINT last_{0, 0};  // where the pointer was moved last
};

TEST_F(PlotTest, PlacingLinkingAndTheNearestTrace) {
  ASSERT_NO_FATAL_FAILURE(Create());
  Block();
  TSettingsWindowForm* s = form->SettingsWindow;
  // Marker 1 on "auto": the trace nearest to the pointer, here channel 1 below the middle.
  s->SpdBtnPlaceMarker1->Click();
  EXPECT_EQ(form->PlaceMarkerMode, 1);
  MoveTo(20, -8000.0f);
  EXPECT_EQ(form->Marker1Sample, form->DrawInfo.pointerIndex);
  EXPECT_EQ(form->Marker1Sample, 20);
  EXPECT_EQ(form->MarkerRecords[0].channel, 1u);
  EXPECT_EQ(form->MarkerRecords[1].channel, 1u);
  // Marker 2 at sample 50 on channel 0 (chosen in its list); the first place button goes up.
  s->CBSnapMkr2->SetItemIndex(1);
  s->SpdBtnPlaceMarker2->Click();
  EXPECT_FALSE(s->SpdBtnPlaceMarker1->Down());
  EXPECT_EQ(form->ActiveMarker & 0xFF, 1u);
  MoveTo(50, 8000.0f);
  EXPECT_EQ(form->MarkerRecords[2].channel, 0u);
  EXPECT_EQ(form->Marker2Sample, 50);
  EXPECT_EQ(form->MarkerDistance, 30);
  const int distance = 30;
  // Linked: moving marker 1 carries marker 2 along at the same distance.
  s->SpdBtnLinkMarkers->Click();
  EXPECT_EQ(form->ActiveMarker & 0x100, 0x100u);
  s->SpdBtnPlaceMarker1->Click();
  MoveTo(30, -8000.0f);
  EXPECT_EQ(form->Marker1Sample, 30);
  EXPECT_EQ(form->Marker2Sample - form->Marker1Sample, distance);
  // Pressing and releasing the left button inside the plot ends placing.
  const POINT p = last_;
  Mouse(QEvent::MouseButtonPress, p.x, p.y, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(form->MarkerDragged, 1);
  Mouse(QEvent::MouseButtonRelease, p.x, p.y, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(form->PlaceMarkerMode, 0);
  EXPECT_FALSE(s->SpdBtnPlaceMarker1->Down());
  // Both markers read in the markers window; snapping to the maximum finds channel 1's peak.
  form->Repaint();
  Application->ProcessMessages();
  EXPECT_NE(form->FormMarkersWindow->StringGrid1->Cells(1, 0), "N/A");
  EXPECT_NE(form->FormMarkersWindow->StringGrid1->Cells(1, 2), "N/A");
  s->RadioRussian->SetChecked(true);
  form->RadioLanguage(nullptr);
  form->FormMarkersWindow->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(form->SaveToPng("Vandrel-main-markers-ru.png"));
  ASSERT_TRUE(form->FormMarkersWindow->SaveToPng("Vandrel-main-markers-window-ru.png"));
  // No block: the place buttons do not stay down.
  form->DataValid = 0;
  s->SpdBtnPlaceMarker2->Click();
  EXPECT_FALSE(s->SpdBtnPlaceMarker2->Down());
}

TEST_F(PlotTest, DraggingOneOrAllChannels) {
  ASSERT_NO_FATAL_FAILURE(Create());
  Block();
  form->SpdBtnDrag->Click();
  ASSERT_EQ(form->DragMode, 1);
  form->DragChannel = 1;
  // One channel: its zero jumps to the pointer's height.
  const RECT a = form->PlotArea();
  const int x = (a.left + a.right) / 2;
  const int row = PointerRow(4000.0f);
  Mouse(QEvent::MouseButtonPress, x, row, Qt::LeftButton, Qt::LeftButton);
  const int v = ViewYToSample(65536, form->PlotRanges, 0.0f, 0, form->DrawInfo.pointerY);
  EXPECT_NEAR(form->ChannelOffsets[1], v, 1.0);
  EXPECT_EQ(form->ChannelOffsets[0], 0.0);
  Mouse(QEvent::MouseButtonRelease, x, row, Qt::NoButton, Qt::LeftButton);
  // All channels: each moves by the pointer's movement.
  form->SpdBtnDragAll->Click();
  ASSERT_EQ(form->DragAll, 1);
  const std::array<double, 32> before = form->ChannelOffsets;
  const int last = form->DragLast;
  Mouse(QEvent::MouseMove, x, row + 20, Qt::LeftButton);
  const int moved = form->DragLast - last;
  EXPECT_NE(moved, 0);
  for (std::size_t i = 0; i < 32; ++i) EXPECT_NEAR(form->ChannelOffsets[i], before[i] + moved, 1e-9) << i;
  // The level mode switches dragging off.
  form->SpdBtnSetLvl->Click();
  EXPECT_EQ(form->SetLevelMode, 1);
  EXPECT_EQ(form->DragMode, 0);
  EXPECT_FALSE(form->SpdBtnDrag->Down());
  EXPECT_EQ(form->TriggerMarker.flags, kTriggerMarkerFlags);
}

TEST_F(PlotTest, ViewOptionButtons) {
  ASSERT_NO_FATAL_FAILURE(Create());
  TSettingsWindowForm* s = form->SettingsWindow;
  // Releasing the edge button with multi-record on: unchecked, warned once in the language.
  for (int language : {0, 1}) {
    TDialogService::Instance().ClearRecords();
    form->Language = language;
    form->SpdBtnSyncFront->Click();
    s->CheckBoxUseMult->SetChecked(true);  // multi-record needs an edge, so it comes second
    EXPECT_TRUE(s->CheckBoxUseMult->Checked());
    EXPECT_EQ(form->HardwareSync, 1);
    EXPECT_EQ(form->TriggerMarker.flags, kTriggerMarkerFlags);
    EXPECT_TRUE(qortest::Boxes().empty());
    form->SpdBtnSyncFront->Click();
    EXPECT_EQ(form->HardwareSync, 0);
    EXPECT_EQ(form->TriggerMarker.flags, 0u);
    EXPECT_FALSE(s->CheckBoxUseMult->Checked());
    EXPECT_FALSE(s->EditPacketNumber->Enabled());
    const auto boxes = qortest::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, language == 1 ? "Предупреждение" : "Attention");
  }
  form->SpdBtnSyncDecl->Click();
  EXPECT_EQ(form->SyncEdgeRising, 0);
  // The soft-sync mode cycles single, together, separately, single.
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    form->TBSoftSyncMode->Click();
    modes.push_back(form->SoftSyncMode);
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));
  form->PopupMenu2->Items()->Items(2)->Click();
  EXPECT_EQ(form->SoftSyncMode, 2);
  // Points mode.
  form->SpeedButton1->Click();
  EXPECT_EQ(form->DisplayFlags, 0xA0u);
  form->SpeedButton1->Click();
  EXPECT_EQ(form->DisplayFlags, 0u);
  // Fading through the slider: 0 off, 1 the strongest, 100 the weakest.
  FormVerSlider = new TFormVerSlider(nullptr);
  form->SpdBtnHiQuol->Click();
  EXPECT_TRUE(form->TBFader->Enabled());
  form->TBFader->Click();
  ASSERT_TRUE(FormVerSlider->onChange);
  for (auto [value, fading] : {std::pair{0, 0}, std::pair{1, 100}, std::pair{100, 1}}) {
    FormVerSlider->value = value;
    FormVerSlider->onChange(FormVerSlider);
    EXPECT_EQ(form->Fading, fading) << value;
  }
  FormVerSlider->onHide(FormVerSlider);
  EXPECT_FALSE(form->TBFader->Down());
  delete FormVerSlider;
  FormVerSlider = nullptr;
  // No block: the level and drag buttons do not stay down.
  form->DataValid = 0;
  form->SpdBtnSetLvl->Click();
  EXPECT_FALSE(form->SpdBtnSetLvl->Down());
  form->SpdBtnDrag->Click();
  EXPECT_FALSE(form->SpdBtnDrag->Down());
}

TEST_F(PlotTest, FftNeedsTheSpectrumLibrary) {
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kLibraries + "SIGMORK").c_str()), ERROR_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_FALSE(form->SpeedButtonFFT->Enabled());
  form->SpeedButtonFFT->SetDown(true);
  form->SpeedButtonFFTClick(form->SpeedButtonFFT);
  EXPECT_EQ(form->FftView, 0);
  EXPECT_TRUE(form->SpdBtnDrag->Enabled());
}

TEST_F(PlotTest, BadgeMenusAndColourSchemes) {
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_EQ(form->PopupMenu3->Items()->Count(), 32);
  EXPECT_EQ(form->PopupMenu3->Items()->Items(31)->Caption(), "31");
  EXPECT_EQ(form->PopupMenu3->Items()->Items(5)->Bitmap()->Width(), 16);
  form->ShowChannelItems(4, 2);
  EXPECT_FALSE(form->PopupMenu3->Items()->Items(1)->Visible());
  EXPECT_TRUE(form->PopupMenu3->Items()->Items(5)->Visible());
  EXPECT_FALSE(form->PopupMenu3->Items()->Items(6)->Visible());
  // Digits: 12 pixels high for one digit, 10 for two; black on a light colour.
  struct Badge {
    int number, height;
  };
  for (const Badge& b : {Badge{3, 12}, Badge{12, 10}}) {
    form->DrawChannelBadge(b.number);
    EXPECT_EQ(form->BadgeFontHeight, b.height) << b.number;
  }
  form->DrawChannelBadge(18);  // channel 18 is white: black digits
  TBitmap badge;
  ASSERT_TRUE(form->ImageList1->GetBitmap(3, &badge));
  bool black = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) black = black || badge.Canvas()->Pixel(x, y) == clBlack;
  EXPECT_TRUE(black);
  // Roles and channels: the menu's tag is clamped to the board's channels.
  form->DeviceInfo.channelCount = 4;
  form->TBChanTypeClick(nullptr);
  EXPECT_EQ(form->ChannelRole, 1);
  form->ChannelItemClick(form->PopupMenu3->Items()->Items(31));
  EXPECT_EQ(form->DragChannel, 3);
  form->ToolButton8Click(nullptr);
  EXPECT_EQ(form->DragChannel, 0);
  form->MI_CC_Click(form->PopupMenu4->Items()->Items(2));
  EXPECT_EQ(form->ChannelRole, 2);
  EXPECT_EQ(&form->RoleChannel(), &form->DisplayChannel);
  // A scheme moves its colours to the view.
  ColourScheme& scheme = form->SettingsWindow->colourSchemes[2];
  for (std::size_t i = 0; i < scheme.size(); ++i) scheme[i] = 0x010101 * static_cast<COLORREF>(i + 1);
  form->SettingsWindow->CBClrScheme->SetItemIndex(2);
  form->ApplyColourSchemeClick(nullptr);
  EXPECT_EQ(form->Appearance.plotColour, scheme[0]);
  EXPECT_EQ(form->Appearance.backgroundColour, scheme[1]);
  EXPECT_EQ(form->Appearance.gridColour, scheme[3]);
  EXPECT_EQ(form->MarkerRecords[1].colour, scheme[5]);
  EXPECT_EQ(form->MarkerRecords[3].colour, scheme[6]);
  EXPECT_EQ(form->TriggerMarker.colour, scheme[7]);
  EXPECT_EQ(form->ChannelColourTable[0], scheme[8]);
  EXPECT_EQ(form->ChannelColourTable[31], scheme[39]);
}

TEST_F(PlotTest, KeysAndTheTypedSize) {
  ASSERT_NO_FATAL_FAILURE(Create());
  form->Show();
  Application->ProcessMessages();
  // F12 without the frame-rate display: nothing; with it, up to 100.
  Key(Qt::Key_F12);
  EXPECT_EQ(form->FrameAveraging, 1);
  Key(Qt::Key_F8);
  EXPECT_EQ(form->ShowFpsOn, 1);
  EXPECT_FALSE(form->StatusBar1->AutoHint());
  form->FrameAveraging = 99;
  Key(Qt::Key_F12);
  Key(Qt::Key_F12);
  EXPECT_EQ(form->FrameAveraging, 100);
  Key(Qt::Key_F11);
  EXPECT_EQ(form->FrameAveraging, 99);
  Key(Qt::Key_F8);
  EXPECT_EQ(form->ShowFpsOn, 0);
  EXPECT_TRUE(form->StatusBar1->AutoHint());
  Key(Qt::Key_F7);
  EXPECT_EQ(form->MetricsOn, 1);
  // A typed size below 257 changes nothing.
  const std::uint32_t size = form->BufferSize;
  form->ComboBoxSize->SetText("200");
  WCHAR enter = 13;
  form->ComboBoxSizeKeyPress(form->ComboBoxSize, enter);
  EXPECT_EQ(form->TypedSize, 200);
  EXPECT_TRUE(form->SizeHistory.empty());
  EXPECT_EQ(form->BufferSize, size);
  EXPECT_EQ(form->ComboBoxSize->Items()->Count(), 0);
}

TEST_F(PlotTest, PictureOfThePlot) {
  ASSERT_NO_FATAL_FAILURE(Create());
  form->Show();
  Application->ProcessMessages();
  const std::string file = root_ + "/plot.bmp";
  TDialogAnswer save(1);
  save.FileName = file;
  // Without data: "No valid data", no question and no file.
  form->TBSavePic2FileClick(nullptr);
  EXPECT_EQ(form->StatusBar1->Panels()->Items(1)->Text(), "No valid data");
  EXPECT_TRUE(qortest::Boxes().empty());
  EXPECT_FALSE(fs::exists(file));
  Block();
  const RECT a = form->PlotArea();
  // On the clipboard: the plot area's size with a black frame.
  Clipboard()->Clear();
  form->TBSavePic2ClpbrdClick(nullptr);
  TBitmap copy;
  ASSERT_TRUE(Clipboard()->GetBitmap(copy));
  EXPECT_EQ(copy.Width(), a.right - a.left);
  EXPECT_EQ(copy.Height(), a.bottom - a.top);
  for (POINT p : {POINT{0, 0}, POINT{copy.Width() - 1, 5}, POINT{7, copy.Height() - 1}, POINT{0, copy.Height() / 2}})
    EXPECT_EQ(copy.Canvas()->Pixel(p.x, p.y), clBlack) << p.x << "," << p.y;
  // In a bitmap file that a decoder reads.
  TDialogService::Instance().PushAnswer(save);
  form->TBSavePic2FileClick(nullptr);
  ASSERT_TRUE(fs::exists(file));
  const QImage read(QString::fromStdString(file), "BMP");
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.width(), copy.Width());
  EXPECT_EQ(read.pixelColor(0, 0), QColor(Qt::black));
}


TEST_F(PlotTest, TheFirstResizeShowsTheSettingsAndWidensFreqAndSize) {
  MainWindowServices services;
  services.drivers = std::make_unique<QorInstalledDrivers>();
  form = new TMainWindowForm(nullptr, std::move(services));
  ASSERT_FALSE(form->Aborted());
  const int free = form->ClientWidth() - (form->GroupBoxStart->Left() + form->GroupBoxStart->Width());
  const int freq = form->GroupBoxFreq->Width();
  const int size = form->GroupBoxSize->Width();
  form->LayoutUpperToolBar();
  EXPECT_EQ(form->ShowSetupAtFirstResize, 0);
  EXPECT_TRUE(form->SettingsWindow->Visible());
  EXPECT_EQ(form->GroupBoxFreq->Width(), freq + free * 2 / 3);
  EXPECT_EQ(form->GroupBoxSize->Width(), size + free / 3);
  EXPECT_EQ(form->GroupBoxFreq->Left(), form->GroupBoxSize->Left() + form->GroupBoxSize->Width());
  EXPECT_LE(form->GroupBoxStart->Left() + form->GroupBoxStart->Width(), form->ToolBar1->ClientWidth());
  EXPECT_EQ(form->TrackBarFreq->Width(), form->GroupBoxFreq->ClientWidth() - 2 * form->TrackBarFreq->Left());
  EXPECT_EQ(form->ComboBoxSize->Width(), form->TrackBarSize->Width());
  // The settings window shows only at the first resize.
  form->SettingsWindow->Hide();
  form->LayoutUpperToolBar();
  EXPECT_FALSE(form->SettingsWindow->Visible());
}

TEST_F(PlotTest, FreeMarkersAndTheEdgesOfTheData) {
  ASSERT_NO_FATAL_FAILURE(Create());
  Block();
  TSettingsWindowForm* s = form->SettingsWindow;
  // No display object answers the cursor's value: a free marker stays at (0, 0), within the ranges.
  s->CheckBoxSnapToChannel1->SetChecked(false);
  EXPECT_FALSE(s->CheckBoxSnapToChannel2->Checked());
  s->SpdBtnPlaceMarker1->Click();
  MoveTo(40, 8000.0f);
  EXPECT_EQ(form->FreeMarker1.placed, 1);
  EXPECT_EQ(form->FreeMarker1.x, 0.0f);
  EXPECT_EQ(form->FreeMarker1.y, 0.0f);
  EXPECT_EQ(form->FormMarkersWindow->StringGrid1->Cells(1, 0), "0.0000");
  EXPECT_EQ(form->FormMarkersWindow->StringGrid1->Cells(1, 2), "N/A");
  // Ranges that leave 0 outside clamp the marker into them.
  form->PlotRanges.x0 = 10.0f;
  form->PlotRanges.y0 = 5.0f;
  MoveTo(41, 8000.0f);
  EXPECT_EQ(form->FreeMarker1.x, 10.0f);
  EXPECT_EQ(form->FreeMarker1.y, 5.0f);
  // The nearest trace exists only for drawn samples.
  form->PlotRanges = vandrel::PlotRanges{0.0f, 100.0f, -32768.0f, 32768.0f, -32767.0f, 32768.0f};
  EXPECT_EQ(form->NearestChannel(99, -8000.0f), 1);
  EXPECT_EQ(form->NearestChannel(100, -8000.0f), -1);
  EXPECT_EQ(form->NearestChannel(-1, -8000.0f), -1);
  form->DataValid = 0;
  EXPECT_EQ(form->NearestChannel(10, -8000.0f), -1);
}

}  // namespace
