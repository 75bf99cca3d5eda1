// The main window's markers and mouse, view options, tool bar and keyboard on
// the simulated boards: synthetic mouse and key events over the plot, the
// buttons' clicks, the badge, the colour schemes and the picture of the plot.
#include <gtest/gtest.h>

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

#include "apps/workstation/forms/AboutWindow.h"
#include "apps/workstation/forms/DebugWindow.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/MarkersWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/forms/VerSlider.h"
#include "apps/workstation/tests/PlotFixture.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinShell.h"

using namespace vandrel;
using namespace vandrel::test;

namespace {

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
  // The picture in Russian (the switch lets the block go: it comes again).
  s->RadioRussian->SetChecked(true);
  form->RadioLanguage(nullptr);
  ASSERT_NO_FATAL_FAILURE(Block());
  EXPECT_EQ(form->Marker1Sample, 30);
  form->FormMarkersWindow->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(form->SaveToPng("Vandrel-main-markers-ru.png"));
  ASSERT_TRUE(form->FormMarkersWindow->SaveToPng("Vandrel-main-markers-window-ru.png"));
  // No block: the place buttons do not stay down.
  form->DataValid = 0;
  s->SpdBtnPlaceMarker2->Click();
  EXPECT_FALSE(s->SpdBtnPlaceMarker2->Down());
}

// The columns of the plot in which a vertical line of `colour` is drawn (half the plot high).
std::vector<int> LineColumns(TMainWindowForm* form, COLORREF colour) {
  std::unique_ptr<TBitmap> image(form->GetFormImage());
  const QImage& picture = image->ImageRef();
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  const RECT a = form->PlotArea();
  std::vector<int> columns;
  for (int x = a.left; x < a.right && x < picture.width(); ++x) {
    int n = 0;
    for (int y = a.top; y < a.bottom && y < picture.height(); ++y) n += (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    if (n >= (a.bottom - a.top) / 2) columns.push_back(x);
  }
  return columns;
}

TEST_F(PlotTest, PlacedMarkersReachTheDrawnPictureAndTheReadouts) {
  ASSERT_NO_FATAL_FAILURE(Create());
  TSettingsWindowForm* s = form->SettingsWindow;
  // Both markers as vertical lines in colours of their own, snapping off.
  s->marker1Type = s->marker2Type = 1;
  form->MarkerRecords[0].colour = form->MarkerRecords[1].colour = 0xFF00FF;
  form->MarkerRecords[2].colour = form->MarkerRecords[3].colour = 0xFFFF00;
  s->TrackBarM1SnapWd->SetPosition(0);
  s->TrackBarM2SnapWd->SetPosition(0);
  ASSERT_NO_FATAL_FAILURE(Block());
  EXPECT_TRUE(LineColumns(form, 0xFF00FF).empty()) << "no marker before one is put";
  EXPECT_EQ(form->FormMarkersWindow->StringGrid1->Cells(1, 0), "N/A");
  s->SpdBtnPlaceMarker1->Click();
  MoveTo(20, -8000.0f);
  s->CBSnapMkr2->SetItemIndex(1);
  s->SpdBtnPlaceMarker2->Click();
  MoveTo(50, 8000.0f);
  s->SpdBtnPlaceMarker2->Click();  // placing ends
  form->Repaint();
  Application->ProcessMessages();
  const std::vector<int> line1 = LineColumns(form, 0xFF00FF), line2 = LineColumns(form, 0xFFFF00);
  ASSERT_FALSE(line1.empty());
  ASSERT_FALSE(line2.empty());
  EXPECT_LT(line1.back(), line2.front());
  const auto rows = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < 9; ++i) r.push_back(form->FormMarkersWindow->StringGrid1->Cells(1, i));
    return r;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"20.0000", "-8000.0000", "50.0000", "8000.0000", "30.0000", "0.0333",
                                               "16000.0000", "533.3333", "0.0019"}));
  // Snapping marker 1 to the maximum of its channel within 1024 samples: the peak at 42, in the
  // picture and in the readout.
  s->TrackBarM1SnapWd->SetPosition(1);
  s->SpdBtnM1Snap2Max->SetDown(true);
  form->Repaint();
  Application->ProcessMessages();
  const std::vector<int> snapped = LineColumns(form, 0xFF00FF);
  ASSERT_FALSE(snapped.empty());
  EXPECT_GT(snapped.front(), line1.back());
  EXPECT_LT(snapped.back(), line2.front());
  EXPECT_EQ(rows()[0], "42.0000");
  EXPECT_EQ(rows()[1], "-6000.0000");
  // The spectrum of the stopped block: the FFT button processes it again; the markers are read
  // from the bins, and a marker at bin 0 reads "N/A".
  ASSERT_TRUE(form->SpeedButtonFFT->Enabled());
  form->SpeedButtonFFT->Click();
  ASSERT_TRUE(form->SpeedButtonFFT->Down());
  form->Repaint();
  Application->ProcessMessages();
  ASSERT_EQ(form->Processor.view.drawKind, 1);
  ASSERT_GT(form->DrawnPoints, 20);
  EXPECT_NE(rows()[2], "N/A");
  EXPECT_FALSE(LineColumns(form, 0xFFFF00).empty());
  form->Marker2Sample = 0;
  form->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(rows()[2], "N/A");
  EXPECT_EQ(rows()[4], "N/A");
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

// The level mode while blocks arrive: the press and every move with the left button down set
// the prehistory from the pointer and restart the board once, the parameters applied once; a
// move without the button and the release change nothing. Stopped, the FFT button shows the
// spectrum of the last block without asking the board for another.
TEST_F(PlotTest, TheLevelModeRestartsTheBoardOncePerMove) {
  ASSERT_NO_FATAL_FAILURE(StartOn("QSB-1614U"));
  form->ButtonRunClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return form->DataValid == 1 && Count("GetData") >= 2; }));
  form->SpdBtnSetLvl->Click();
  ASSERT_EQ(form->SetLevelMode, 1);
  const auto applied = [&] {
    int n = 0;
    for (const auto& r : Calls()) n += r.call == "Init" && r.Arg(1) == "1";
    return n;
  };
  const RECT a = form->PlotArea();
  const int row = a.top + (a.bottom - a.top) / 4;
  const int x = (a.left + a.right) / 2;
  const int before = applied();
  Mouse(QEvent::MouseMove, x, row, Qt::NoButton);
  EXPECT_EQ(applied(), before) << "a move without the button";
  Mouse(QEvent::MouseButtonPress, x, row, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(applied(), before + 1) << "the press";
  // The prehistory follows the pointer to the right. Each restart empties the view until its
  // block comes, and the pointer is read from the drawn block, so each move waits for one.
  int prehistory = form->Prehistory;
  for (int move = 1; move <= 2; ++move) {
    ASSERT_TRUE(PumpUntil([&] { return form->DataValid == 1; }));
    Mouse(QEvent::MouseMove, x + 15 * move, row, Qt::LeftButton);
    EXPECT_EQ(applied(), before + 1 + move) << "move " << move;
    EXPECT_GT(form->Prehistory, prehistory) << "move " << move;
    prehistory = form->Prehistory;
  }
  Mouse(QEvent::MouseButtonRelease, x + 30, row, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(applied(), before + 3) << "the release";
  EXPECT_TRUE(form->Running());
  ASSERT_TRUE(PumpUntil([&] { return form->DataValid == 1; })) << "blocks come again after the restarts";
  form->ButtonRunClick(nullptr);
  ASSERT_FALSE(form->Running());
  ASSERT_TRUE(PumpUntil([&] { return form->DataValid == 1; }));

  const int blocks = Count("GetData");
  form->SpeedButtonFFT->Click();
  EXPECT_EQ(form->Processor.view.drawKind, 1);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(Count("GetData"), blocks) << "the stopped block itself is shown as a spectrum";
  EXPECT_EQ(form->SetLevelMode, 0) << "the spectrum has no level mode";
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

// The pixels of the plot in `colour`.
int PixelsOf(TMainWindowForm* form, COLORREF colour) {
  std::unique_ptr<TBitmap> image(form->GetFormImage());
  const QImage& picture = image->ImageRef();
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) & 0xFFFFFF;
  const RECT a = form->PlotArea();
  int n = 0;
  for (int y = a.top; y < a.bottom && y < picture.height(); ++y)
    for (int x = a.left; x < a.right && x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == wanted;
  return n;
}

TEST_F(PlotTest, ASchemeRecoloursTheDrawnTraces) {
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_NO_FATAL_FAILURE(Block());
  const RECT a = form->PlotArea();
  ASSERT_GT(PixelsOf(form, 0x00FF00), (a.right - a.left) / 2) << "channel 0 in its default colour";
  ColourScheme& scheme = form->SettingsWindow->colourSchemes[4];
  scheme[8] = 0x00FFFF;
  scheme[9] = 0xFF8000;
  form->SettingsWindow->CBClrScheme->SetItemIndex(4);
  form->SettingsWindow->BitBtnApplyClrs->Click();
  form->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(form->Processor.view.colours, (std::vector<COLORREF>{0x00FFFF, 0xFF8000}));
  EXPECT_GT(PixelsOf(form, 0x00FFFF), (a.right - a.left) / 2);
  EXPECT_GT(PixelsOf(form, 0xFF8000), (a.right - a.left) / 2);
  EXPECT_EQ(PixelsOf(form, 0x0000FF), 0) << "nothing left in channel 1's old colour";
  // The next block keeps the scheme's colours.
  ASSERT_TRUE(form->ProcessBlock());
  EXPECT_EQ(form->Processor.view.colours, (std::vector<COLORREF>{0x00FFFF, 0xFF8000}));
}

TEST_F(PlotTest, F1OpensTheHelpBesideTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Create());
  form->Show();
  Application->ProcessMessages();
  std::vector<std::string> opened;
  win32::SetDesktopLauncher([&](const std::vector<std::string>& arguments) {
    opened.push_back(arguments.back());
    return true;
  });
  form->AboutWindow->helpFolder = root_ + "/program/";
  fs::create_directories(form->AboutWindow->helpFolder);
  const std::string help = form->AboutWindow->helpFolder + "Vandrel.chm";
  Key(Qt::Key_F1);
  auto boxes = qortest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Help file not found:\n" + help);
  std::ofstream(help) << "help";
  Key(Qt::Key_F1);
  EXPECT_EQ(opened, std::vector<std::string>{help});
  EXPECT_EQ(qortest::Boxes().size(), 1u);
  // With Ctrl and Shift held F1 shows the debug window instead.
  Key(Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(form->DebugWindow->Visible());
  win32::SetDesktopLauncher(nullptr);
}

TEST_F(PlotTest, TheInfoViewInTheParameterWindowInRussian) {
  ASSERT_NO_FATAL_FAILURE(Create());
  TSettingsWindowForm* s = form->SettingsWindow;
  s->RadioRussian->SetChecked(true);
  form->RadioLanguage(nullptr);
  form->CalculateParameters = 1;
  s->CheckBoxIVCalc->SetChecked(true);
  for (int c : {0, 1}) s->infoChannelBoxes[static_cast<std::size_t>(c)]->SetChecked(true);
  for (TCheckBox* box : s->infoParameterBoxes) box->SetChecked(true);
  s->checkedInfoParameterCount = s->CountCheckedInfoParameters();
  s->RadioGroupShowAt->SetItemIndex(1);
  form->ParamWindow->ComboBox1->SetItemIndex(1);  // two columns
  form->ParamWindow->ComboBox1->OnChange(form->ParamWindow->ComboBox1);
  ASSERT_NO_FATAL_FAILURE(Block());
  ASSERT_NE(form->ParamWindow->Picture, nullptr);
  // Both channels' blocks side by side; the statistics of the block.
  EXPECT_GT(form->ParamWindow->Picture->Width(), 2 * form->ParamWindow->Picture->Height() / 3);
  EXPECT_EQ(form->Processor.stats[0].minimum, 8000);
  EXPECT_EQ(form->Processor.stats[1].maximum, -6000);
  form->ParamWindow->Show();
  form->ParamWindow->FormResize(nullptr);
  Application->ProcessMessages();
  ASSERT_TRUE(form->ParamWindow->SaveToPng("Vandrel-parameters-of-the-block-ru.png"));
  // Without data the plot shows its grid and labels only: no trace.
  form->DataValid = 0;
  form->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(PixelsOf(form, 0x00FF00), 0);
  EXPECT_EQ(PixelsOf(form, 0x0000FF), 0);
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
  ASSERT_NO_FATAL_FAILURE(MainWindowTest::Create());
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
  // Ranges that leave 0 outside (as after each paint here) clamp the marker into them.
  const TNotifyEvent paint = form->OnPaint;
  form->OnPaint = [&](TObject* sender) {
    paint(sender);
    form->PlotRanges.x0 = 10.0f;
    form->PlotRanges.y0 = 5.0f;
  };
  MoveTo(41, 8000.0f);
  EXPECT_EQ(form->FreeMarker1.x, 10.0f);
  EXPECT_EQ(form->FreeMarker1.y, 5.0f);
  form->OnPaint = paint;
  form->Repaint();
  // The nearest trace exists only for drawn samples.
  EXPECT_EQ(form->PlotRanges.x1, 100.0f);
  EXPECT_EQ(form->PlotRanges.y1, 32768.0f);
  EXPECT_EQ(form->NearestChannel(99, -8000.0f), 1);
  EXPECT_EQ(form->NearestChannel(100, -8000.0f), -1);
  EXPECT_EQ(form->NearestChannel(-1, -8000.0f), -1);
  form->DataValid = 0;
  EXPECT_EQ(form->NearestChannel(10, -8000.0f), -1);
}

}  // namespace
