// The main window's plot: the paint that draws the processed block through the
// display object and then starts the next one, the hardware trigger's sample,
// and the blocks written to recordings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/workstation/forms/ChannelSelection.h"
#include "apps/workstation/logic/DynamicMetrics.h"
#include "apps/workstation/forms/MainWindow.h"
#include "apps/workstation/forms/OpenDataWindow.h"
#include "apps/workstation/forms/ParamWindow.h"
#include "apps/workstation/logic/SiNumbers.h"
#include "platform/vcl/FormBuilder.h"
#include "apps/workstation/logic/Recordings.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinFloat.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinString.h"
#include "sdk/QorGetCodes.h"

namespace vandrel {

// Display1 is chosen when the SpdBtnHiQuol button is down or when Display is missing; in the other
// cases Display is returned, which can itself be null. FormPaint therefore checks the result
// before drawing, and compares it with Display1 to handle that renderer's fading and info view
// separately.
ILUPEXE* TMainWindowForm::ActiveDisplay() const {
  ILUPEXE* d1 = Libraries.Display1;
  if (d1 != nullptr && (SpdBtnHiQuol->Down() || Libraries.Display == nullptr)) return d1;
  return Libraries.Display;
}

InfoContent TMainWindowForm::InfoViewContent() const {
  InfoContent c;
  for (std::size_t i = 0; i < c.parameters.size(); ++i)
    c.parameters[i] = SettingsWindow->infoParameterBoxes[i] != nullptr && SettingsWindow->infoParameterBoxes[i]->Checked();
  // Metrics belong to the spectrum: a time block (drawKind 0) turns them off here even while
  // MetricsOn is set.
  c.metricsShown = Processor.view.drawKind == 1 && MetricsOn != 0;
  // A radio group with nothing chosen has ItemIndex -1, which is taken as the first scale, 0.
  c.yScale = std::max(0, SettingsWindow->RadioGroupYScale->ItemIndex());
  c.dataBits = static_cast<int>(DeviceInfo.dataBits);
  c.inputRange = static_cast<float>(InputRange);
  c.language = Language;
  c.decimalSeparator = win32::DecimalSeparator();
  return c;
}

namespace {

// The info view's font and the sizes of one line and one block's width.
struct InfoMetrics {
  int lineHeight = 0;
  int blockWidth = 0;
};
// Measures with the font it sets and leaves that font on the canvas, so DrawInfoBlocks can call
// TextOut straight after it. The added 0.5 rounds the spacing to the nearest pixel: a text height
// of 14 gives 14 + int(1.9) = 15, and a width of 120 gives 120 + int(30.5) = 150.
InfoMetrics InfoFont(TCanvas* canvas, const char* widest) {
  canvas->Font()->SetName("Courier");
  canvas->Font()->SetPitch(fpFixed);  // the face is a typewriter one wherever it is served from
  canvas->Font()->SetSize(8);
  int h = canvas->TextHeight("1j");
  int w = canvas->TextWidth(widest);
  h += static_cast<int>(0.1 * h + 0.5);
  w += static_cast<int>(0.25 * w + 0.5);
  return {h, w};
}

}  // namespace

// Places one block of text for each channel and writes its lines downwards. The block height is
// worked out once, from InfoBlockLines and the line height, so the text made by ChannelInfoLines
// has to keep to that line count or blocks would run into each other. With no parameter checked it
// returns before it touches the canvas.
void TMainWindowForm::DrawInfoBlocks(const RECT& area, TCanvas* canvas, int columns, bool inWindow) {
  const InfoContent content = InfoViewContent();
  if (content.checkedCount() == 0) return;
  const InfoMetrics m = InfoFont(canvas, "Avg = -00000,000");
  const int lines = InfoBlockLines(content);
  std::vector<int> channels;
  const BlockView& v = Processor.view;
  // A single shown channel takes precedence over the info checkboxes: its block is drawn whether
  // or not its box is checked.
  if (v.singleChannel >= 0) {
    channels.push_back(v.singleChannel);
  } else {
    for (std::size_t j = 0; j < kMaxChannels; ++j)
      if (SettingsWindow->infoChannelBoxes[j] != nullptr && SettingsWindow->infoChannelBoxes[j]->Checked())
        channels.push_back(static_cast<int>(j));
  }
  const std::vector<InfoPlace> places = PlaceInfoBlocks(area, channels, m.blockWidth, lines * m.lineHeight, columns, inWindow);
  const double scale = InfoScale(content);
  // With a clear brush TextOut paints the letters without a background, so the curves stay visible
  // behind them.
  canvas->Brush()->Style = bsClear;
  for (const InfoPlace& place : places) {
    const std::uint32_t gain = static_cast<std::uint32_t>(ChannelGains[static_cast<std::size_t>(place.channel)]);
    const std::vector<std::string> text =
        ChannelInfoLines(content, place.channel, Processor.stats[static_cast<std::size_t>(place.channel)], scale, gain);
    for (std::size_t i = 0; i < text.size(); ++i)
      canvas->TextOut(place.x, place.y + static_cast<int>(i) * m.lineHeight, text[i]);
  }
}

// Nothing is drawn here: the canvas serves to measure text, though InfoFont does change its font.
// The block count is 1 for a single shown channel and otherwise the number of selected channels.
RECT TMainWindowForm::MeasureInfoBlocks(TCanvas* canvas, int columns) {
  const InfoMetrics m = InfoFont(canvas, "SINAD = -00000,000");
  const int blocks = Processor.view.singleChannel >= 0 ? 1 : static_cast<int>(ChannelSelection->CountSelected());
  return MeasureInfoArea(blocks, columns, m.blockWidth, m.lineHeight, InfoBlockLines(InfoViewContent()));
}

// Builds the separate window's picture from scratch. The old picture is dropped first, so with no
// parameter checked the window is left without one, and the resize and repaint at the end run in
// either case.
void TMainWindowForm::UpdateParamWindow() {
  if (ParamWindow == nullptr) return;
  ParamWindow->Picture.reset();
  if (InfoViewContent().checkedCount() != 0) {
    auto picture = std::make_unique<TBitmap>();
    // Both sides at once: a bitmap with one side 0 has no picture to draw on.
    picture->SetSize(1, 1);
    // The needed size depends on font measures, and those need a canvas; the one-pixel bitmap
    // supplies it before the real size is known.
    const RECT area = MeasureInfoBlocks(picture->Canvas(), ParamWindow->ColumnCount);
    picture->SetSize(std::max(1, static_cast<int>(area.right)), std::max(1, static_cast<int>(area.bottom)));
    picture->Canvas()->Brush()->Color = clBtnFace;
    // The background has to be filled before DrawInfoBlocks, which switches the brush to clear and
    // writes text only.
    picture->Canvas()->FillRect(RECT{0, 0, picture->Width(), picture->Height()});
    DrawInfoBlocks(RECT{0, 0, picture->Width(), picture->Height()}, picture->Canvas(), ParamWindow->ColumnCount, true);
    ParamWindow->Picture = std::move(picture);
  }
  ParamWindow->FormResize(nullptr);
  ParamWindow->PaintBox1->Invalidate();
}

void TMainWindowForm::ShowFps() {
  Fps.averaging = FrameAveraging;
  // Shown from the plot's paint: the status bar repaints in its own turn, never inside this paint.
  StatusBar1->Panels()->Items(0)->SetText(FpsText(Fps, win32::DecimalSeparator()));
}

// Runs one frame on Display1 at fade level 0, with the ranges and point count of the last drawn
// block but no curve. The level is not restored here: FormPaint sets it again whenever it draws
// with Display1.
void TMainWindowForm::ResetFading() {
  ILUPEXE* d1 = Libraries.Display1;
  if (d1 == nullptr) return;
  int level = 0;
  d1->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &level);
  const RECT area = PlotArea();
  d1->BeginDraw(Canvas()->Handle(), &area, &PlotRanges.x0, DrawnPoints, nullptr, 0);
  d1->EndDraw();
  _clearfp();
}

// One frame runs from BeginDraw through the data calls to the single EndDraw near the end, so the
// branches for no data, time view and spectrum each open the frame themselves. The info view is
// placed before or after EndDraw depending on the renderer. A missing display ends the paint
// early, before NextBlockAfterPaint.
void TMainWindowForm::FormPaint(TObject*) {
  // The tick count is read only while the frame rate is shown; the 0 is never used, because
  // Fps.Painted is guarded by the same flag.
  const DWORD paintStart = ShowFpsOn ? GetTickCount() : 0;
  ILUPEXE* d = ActiveDisplay();
  if (d == nullptr) return;
  if (d == Libraries.Display1) {
    // Fading applies only while running; a stopped plot is drawn at level 0.
    int level = Running() ? Fading : 0;
    d->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &level);
  }
  const RECT area = PlotArea();
  HDC dc = Canvas()->Handle();
  const BlockView& v = Processor.view;
  if (DataValid == 0 || v.drawData == nullptr) {
    // Zero points open an empty frame, which still needs the shared EndDraw below.
    d->BeginDraw(dc, &area, &PlotRanges.x0, 0, nullptr, 0);
    // The display's calls can leave floating-point status flags set. On the x87 an unmasked
    // exception that is still pending is raised by a later, unrelated floating-point instruction,
    // so the flags are cleared after drawing calls throughout this paint.
    _clearfp();
  } else if (v.drawKind == 0) {
    std::array<std::uint32_t, kMaxChannels> gains{};
    for (std::size_t i = 0; i < kMaxChannels; ++i) gains[i] = static_cast<std::uint32_t>(ChannelGains[i]);
    TimeAxesInput in;
    in.points = v.drawPoints;
    in.rate = Frequency;
    in.frequencyMode = FrequencyMode;
    in.xScale = std::max(0, SettingsWindow->RadioGroupScale->ItemIndex());
    in.yScale = std::max(0, SettingsWindow->RadioGroupYScale->ItemIndex());
    in.dataBits = static_cast<int>(DeviceInfo.dataBits);
    in.inputRange = static_cast<float>(InputRange);
    in.yFullScale = static_cast<float>(YFullScale);
    in.gains = gains.data();
    in.displayChannel = DisplayChannel;
    in.verticalShift = VerticalShift;
    in.language = Language;
    const TimeAxes axes = TimeViewAxes(in);
    SpeedButtonGains->SetEnabled(true);
    FirstSample = 0;
    PlotRanges = axes.ranges;
    d->SetParameter(LUPEX_PARAM_TEXT1, const_cast<char*>(axes.xUnit.c_str()));
    d->SetParameter(LUPEX_PARAM_TEXT2, const_cast<char*>(axes.yUnit.c_str()));
    // Kept beyond this paint because ResetFading opens its frame with the same point count and
    // PlotRanges.
    DrawnPoints = v.drawPoints;
    // The fixed bits are set whatever DisplayFlags holds, and the spectrum branch does the same;
    // DisplayFlags itself is not changed.
    DWORD flags = DisplayFlags | 0x40000200u;
    d->SetParameter(LUPEX_PARAM_SET_FLAGS, &flags);
    _clearfp();
    // DrawInfo is handed over by address, and its memoryDC is used further down to write the info
    // view into the frame before EndDraw.
    d->BeginDraw(dc, &area, &PlotRanges.x0, v.drawPoints, &DrawInfo, 0);
    _clearfp();
    // The markers, zero lines, level marks and trigger marker of this block; the list always
    // ends with its terminator.
    const std::vector<LupexMarker> markers = TimeViewMarkers(v);
    std::array<float, kMaxChannels> offsets{};
    for (std::size_t i = 0; i < kMaxChannels; ++i) offsets[i] = static_cast<float>(ChannelOffsets[i]);
    const auto* data = static_cast<const std::int16_t*>(v.drawData);
    // A working copy: the padding and the ShowOnly and ShowAll calls below need a list they can
    // change, while the view is read through a const reference.
    std::vector<COLORREF> colours = v.colours;
    // The data the markers are read from: none when nothing of the block was drawn.
    const std::int16_t* drawn = nullptr;
    if (v.singleChannel >= 0) {
      // The shown channel's own colour and offset, without markers.
      const COLORREF colour = v.singleColumn < colours.size() ? colours[v.singleColumn]
                                                              : ChannelColourTable[static_cast<std::size_t>(v.singleChannel)];
      // The data is passed as one channel at index 0, whereas the offset is looked up by the real
      // channel number: for channel 3 it is offsets[3]. Since drawn stays null on this path,
      // ShowMarkerValues gets no data to read.
      d->DrawData16(data, v.drawPoints, 1, 0, &colour, &offsets[static_cast<std::size_t>(v.singleChannel)], nullptr, 0);
      _clearfp();
    } else {
      // The channels of the block being drawn: a channel chosen since it came in belongs to
      // the next block.
      const int channels = v.drawChannels;
      const bool fits = FitsDrawBuffer(channels, v.drawPoints, SampleBuffer.capacity);
      // DrawData16 gets no length for the colour list, so the list must hold at least one entry
      // per channel. With 2 colours and 4 channels, two entries of LUPEX_NO_COLOUR are added; a
      // longer list is never cut.
      colours.resize(std::max<std::size_t>(colours.size(), static_cast<std::size_t>(std::max(channels, 1))),
                     LUPEX_NO_COLOUR);
      // Without SoftSync the block is drawn whether or not it fits. With SoftSync a block that
      // does not fit is skipped, and the marker values then have no data either.
      if (SoftSync == 0 || fits) drawn = data;
      if (SoftSync == 0) {
        d->DrawData16(data, v.drawPoints, channels, DisplayChannel, colours.data(), offsets.data(), markers.data(), 0);
        _clearfp();
      } else if (SoftSyncMode == 0) {
        if (fits) d->DrawData16(data, v.drawPoints, channels, DisplayChannel, colours.data(), offsets.data(), markers.data(), 0);
        _clearfp();
      } else {
        // One pass per channel: each hands over the whole block again, with ShowOnly called for
        // channel b beforehand, so 4 channels take 4 calls. ShowAll follows once the passes are
        // done.
        for (int b = 0; b < channels; ++b) {
          ShowOnly(colours, static_cast<std::size_t>(b));
          if (fits)
            d->DrawData16(data, v.drawPoints, channels, DisplayChannel, colours.data(), offsets.data(), markers.data(), 0);
          _clearfp();
        }
        ShowAll(colours);
      }
    }
    ShowMarkerValues(drawn, drawn, markers);
  } else if (v.drawKind == 1) {
    // The spectrum's corner texts, on both display objects.
    for (ILUPEXE* display : {Libraries.Display, Libraries.Display1}) {
      if (display == nullptr) continue;
      display->SetParameter(LUPEX_PARAM_TEXT1, const_cast<char*>(v.xUnit.c_str()));
      display->SetParameter(LUPEX_PARAM_TEXT2, const_cast<char*>(v.yUnit.c_str()));
    }
    DrawnPoints = v.drawPoints;
    PlotRanges = v.ranges;
    DWORD flags = DisplayFlags | 0x40000200u;
    d->SetParameter(LUPEX_PARAM_SET_FLAGS, &flags);
    d->BeginDraw(dc, &area, &PlotRanges.x0, v.drawPoints, &DrawInfo, 0);
    const std::vector<LupexMarker> markers = SpectrumViewMarkers(v);
    const auto* spectrum = static_cast<const float*>(v.drawData);
    d->DrawDataFloat(spectrum, v.drawPoints, v.drawChannels, DisplayChannel, v.colours.data(), nullptr, markers.data(), 0);
    _clearfp();
    // markers[2] is read without a check, so SpectrumViewMarkers has to return at least three
    // entries, with the one needed here in third place.
    ShowSpectrumMarkerValues(spectrum, v.drawPoints, PlotRanges, markers[2], markers, v.drawChannels);
  }
  Fps.averaging = FrameAveraging;  // F11 and F12 change it
  if (ShowFpsOn && Fps.Painted(paintStart, GetTickCount())) ShowFps();
  const bool infoView = CalculateParameters != 0 && DataValid != 0;
  // Only item 1 sends the info view to the separate window; any other index, including -1 for no
  // choice, keeps it on the plot.
  const bool infoOnPlot = infoView && SettingsWindow->RadioGroupShowAt->ItemIndex() != 1;
  // The bitmap renderer covers the plot interior of its memory context with its own picture
  // when it finishes: with it the info view goes onto the finished picture instead.
  const bool infoAfterEnd = infoOnPlot && d == Libraries.Display1;
  if (infoView && !infoOnPlot) {
    UpdateParamWindow();
  } else if (infoOnPlot && !infoAfterEnd && DrawInfo.memoryDC != nullptr) {
    // Coordinates in the memory context start at the plot's own corner, so the area's left and top
    // are subtracted. The left margin grows with the font: size 8 gives (8 - 6) * 5 + 5 = 15
    // pixels.
    const RECT plot{(FontSize - 6) * 5 + 5, 0, area.right - area.left, area.bottom - area.top};
    TCanvas canvas;
    canvas.SetHandle(DrawInfo.memoryDC);
    DrawInfoBlocks(plot, &canvas, 0, false);
    // The context is only borrowed from the display, so the canvas lets go of it before it is
    // destroyed and before EndDraw finishes the frame.
    canvas.SetHandle(nullptr);
  }
  d->EndDraw();
  _clearfp();
  // This draws on the window's own canvas, so the same margin is now added to the area's left edge
  // and the top is the area's top.
  if (infoAfterEnd) DrawInfoBlocks(RECT{area.left + (FontSize - 6) * 5 + 5, area.top, area.right, area.bottom}, Canvas(), 0, false);
  // Has to stay behind EndDraw and the info view: until then the paint still reads the view, the
  // samples and the statistics of the current block.
  NextBlockAfterPaint();
  _clearfp();  // the paint leaves no flag pending, whatever the next start computed
}

void TMainWindowForm::ReadTriggerSample() {
  if (CurrentDevice == nullptr) {
    TriggerSample = 0;
    return;
  }
  QorU32 size;
  const std::uint32_t r = CurrentDevice->Get(QOR_GET_GATHERING_DATA_SIZE, &size);
  // A negative Prehistory is raised to 0 before the conversion, since -1 would otherwise become
  // 4294967295. The success of the Get call is passed along with the size, so TriggerSampleFrom
  // can tell a failed query from a real value.
  TriggerSample = TriggerSampleFrom(r == 0, size.data, BufferSize, static_cast<std::uint32_t>(std::max(0, Prehistory)));
}

// An empty name makes SaveBlock take its automatic route, with the file chosen through the
// settings window.
void TMainWindowForm::AutoSaveBlock() { SaveBlock(std::string()); }

// The description is collected first, then the block goes one of two ways. A given name writes
// that file and reports a failure in a message box; an empty name writes to the next automatic
// file and reports in the status bar. In both, dataFile is set before FillDescription, because the
// description is filled from the block.
void TMainWindowForm::SaveBlock(const std::string& name) {
  SaveDataAsReadyStruct target;
  SettingsWindow->GetSaveTarget(target);
  const std::uint32_t channels = ChannelSelection->CountSelected();
  AcquiredSize = BufferSize;
  BlockDescription block;
  block.versionText = VersionText;
  // The date and time are the session's StartTime(), not the clock at the moment of saving.
  block.year = session_->StartTime().wYear;
  block.month = static_cast<std::uint8_t>(session_->StartTime().wMonth);
  block.day = static_cast<std::uint8_t>(session_->StartTime().wDay);
  block.hour = static_cast<std::uint8_t>(session_->StartTime().wHour);
  block.minute = static_cast<std::uint8_t>(session_->StartTime().wMinute);
  block.second = static_cast<std::uint8_t>(session_->StartTime().wSecond);
  block.deviceName = DeviceInfo.deviceName;
  block.dataBits = DeviceInfo.dataBits;
  block.shownRate = ShownRate;
  block.inputRange = DeviceInfo.inputRange;
  block.channelCount = DeviceInfo.channelCount;
  block.selected = SelectedChannels();
  for (std::size_t i = 0; i < kMaxChannels; ++i) block.gains[i] = static_cast<std::uint32_t>(ChannelGains[i]);
  if (session_->RecordingShown()) {
    // A recording shown again is described by its own device and range (the range it is shown
    // with, at gain 1), never by the board let go for it.
    block.deviceName = win32::Utf8ToUtf16(RecordingDevice);
    block.inputRange = RecordingRange;
    block.gains.fill(1);
  }
  // Counts samples over all channels, so 1024 per channel on 4 channels gives 4096. The limit
  // keeps the write within the buffer's capacity.
  const std::size_t count = std::min<std::size_t>(std::size_t{AcquiredSize} * channels, SampleBuffer.capacity);
  if (!name.empty()) {
    block.dataFile = DataFileName(name);
    FillDescription(*InfoFile, block);
    const SaveOutcome outcome = SaveBlockAs(block.dataFile, SampleBuffer.data, count, *InfoFile, Config);
    if (!outcome.ok)
      Application->MessageBox(win32::Utf16ToUtf8(SaveFailureText(outcome, Language)), MessageBoxCaption, MB_ICONERROR);
    return;
  }
  // Must come before the name is used: the file name is read from Edit1 only after this call, and
  // target.handle tells whether the opening worked.
  SettingsWindow->OpenNextAutoSaveFile(target);
  SaveOutcome outcome;
  if (target.handle == INVALID_HANDLE_VALUE) {
    // A file that could not be opened is turned into an ordinary failed outcome, so the reporting
    // below handles it like a failed write.
    outcome.ok = false;
    outcome.file = SettingsWindow->Edit1->Text();
    outcome.reason = win32::Utf8ToUtf16(target.failure);
  } else {
    block.dataFile = SettingsWindow->Edit1->Text();
    FillDescription(*InfoFile, block);
    outcome = SaveBlockToFile(target.handle, block.dataFile, SampleBuffer.data, count, *InfoFile, Config);
    // With toOneFile equal to 1 the handle stays open for the following blocks. Otherwise it is
    // closed here, and ResetSaveHandle tells the settings window, which must not go on using a
    // closed handle.
    if (target.toOneFile != 1) {
      CloseHandle(target.handle);
      SettingsWindow->ResetSaveHandle();
      // A block's own file that could not take the block is not left behind empty.
      if (!outcome.ok && outcome.file == block.dataFile) DeleteFileA(block.dataFile.c_str());
    }
  }
  // Automatic saving reports once for each run of failures, in the status bar.
  if (!outcome.ok && !AutoSaveFailing) {
    TStatusPanel* panel = StatusBar1->Panels()->Items(1);
    std::string text = win32::Utf16ToUtf8(SaveFailureText(outcome, Language));
    std::replace(text.begin(), text.end(), '\n', ' ');
    panel->SetText(text);
    StatusPanels();
  }
  // A success clears the flag, so the next failure is reported again: fail, fail, succeed, fail
  // gives two messages.
  AutoSaveFailing = !outcome.ok;
}

// ----- recordings: the Save and Open buttons -----

void TMainWindowForm::BitBtnSaveClick(TObject*) {
  if (DataValid == 0) {
    Application->MessageBox(RecordingMessage(RecordingText::NoValidData, Language), MessageBoxCaption, MB_ICONINFORMATION);
    return;
  }
  if (!SaveDialog1->Execute()) return;
  // Repaint paints at once, so the plot the dialog covered is restored before the writing begins.
  Repaint();
  SaveBlock(SaveDialog1->FileName());
}

void TMainWindowForm::OpenDataClick(TObject*) {
  // Clearing the flag first makes the repaint show an empty plot, and the plot stays empty if the
  // dialog is cancelled.
  DataValid = 0;
  Repaint();
  if (!OpenDialog1->Execute()) return;
  // The dialog runs its own message loop, so other handlers may have run since the first reset;
  // the flag is cleared again before the buffer is refilled.
  DataValid = 0;
  OpenRecording(OpenDialog1);
}

void TMainWindowForm::ShowBoardReleased() {
  // No board from now on, whatever the opening gives: the lists, Run, the title and the status
  // bar say so, and choosing a board in the list connects it again.
  SettingsWindow->ComboBoxDevice->SetItemIndex(-1);
  ClearBaseList();
  ButtonRun->SetEnabled(false);
  TitleText = MessageBoxCaption;
  SetCaption(TitleText);
  StatusBar1->Panels()->Items(1)->SetText("");
  StatusBar1->Panels()->Items(2)->SetText("");
  StatusPanels();
}

// Lets the board go, reads the file into SampleBuffer, proposes a format from the description and
// asks the user to confirm it; only then are the view's settings changed and the block processed.
// Each early return comes after the board is released and does not connect it again, and DataValid
// is not set on those paths.
void TMainWindowForm::OpenRecording(TOpenDialog* dialog) {
  if (CurrentDevice != nullptr) {
    // The debug window hears that the board goes with its driver.
    StopDevice();
    UnloadDrivers();
    if (HotPlugTimer != 0) KillTimer(Handle(), HotPlugTimer);
    HotPlugTimer = 0;
    ShowBoardReleased();
  }
  const std::string file = dialog->FileName();
  std::uint32_t words = 0;
  switch (ReadRecording(file, SampleBuffer, &words)) {
    case ReadStatus::CannotOpen:
      Application->MessageBox(RecordingMessage(RecordingText::CannotOpen, Language), MessageBoxCaption, MB_ICONERROR);
      return;
    case ReadStatus::CannotRead:
      Application->MessageBox(RecordingMessage(RecordingText::CannotRead, Language), MessageBoxCaption, MB_ICONERROR);
      return;
    case ReadStatus::TooLarge:
      Application->MessageBox(RecordingMessage(RecordingText::TooLarge, Language), MessageBoxCaption, MB_ICONERROR);
      return;
    case ReadStatus::Ok:
      break;
  }
  // The "Open Data" window centred over this one, kept on the screen.
  TOpenDataWindowForm* w = OpenDataWindow;
  {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    int left = Left() + (Width() - w->Width()) / 2, top = Top() + (Height() - w->Height()) / 2;
    // The upper limit is applied before the lower one, so a window larger than the screen still
    // starts at 1. On a 1920 pixel screen a window 400 wide and wanted at 1700 moves to 1920 - 1 -
    // 400 = 1519.
    left = std::max(1, std::min(left, screenW - 1 - w->Width()));
    top = std::max(1, std::min(top, screenH - 1 - w->Height()));
    w->SetBounds(left, top, w->Width(), w->Height());
  }
  w->SetInputsEnabled(true, 6);
  // A description that is no regular file, or far larger than any, counts as missing.
  const std::string description = file + ".txt";
  InfoFile->Load(Config, DescriptionReadable(description) ? description.c_str() : "");
  OpenDataProposal proposal;
  if (!ProposalFromDescription(*InfoFile, proposal)) {
    // A description this program cannot show (sample size, bits or LSB): the format box.
    Application->MessageBox(RecordingMessage(RecordingText::CannotOpen, Language), MessageBoxCaption, MB_ICONERROR);
    return;
  }
  w->Edit1->SetText(std::to_string(proposal.channels));
  const char separator = win32::DecimalSeparator();
  w->Edit2->SetText(FormatNumberPicture(proposal.rate, "###0.###", separator));
  // The up-down and its text box are set separately, here and for the shift, so that both start
  // from the same number. The text is what is read back for the bits.
  w->UpDownBitNumber->SetPosition(proposal.bits);
  w->EditBitNumber->SetText(std::to_string(proposal.bits));
  w->UpDownShift->SetPosition(proposal.shift);
  w->EditShift->SetText(std::to_string(proposal.shift));
  w->ComboBoxRange->SetText(FormatNumberPicture(proposal.range, "###0.###", separator));
  w->IsSignedBox->SetChecked(proposal.isSigned);
  w->IsSignedBox->SetCaption(Language == 1 ? "Знаковые" : "Signed");
  if (w->ShowModal() != mrOk) return;
  RecordingDevice = InfoFile->fullDeviceName;
  double shownRange = 0.0;
  // The range typed by the user counts only if it parses and is positive; otherwise the proposal's
  // stands. SaveBlock later writes this value as the recording's range.
  RecordingRange = win32::TryStrToFloat(w->ComboBoxRange->Text(), shownRange) && shownRange > 0.0 ? shownRange
                                                                                                  : proposal.range;
  // The lower limit keeps n from being 0 when the words are shared out over channels, and the
  // upper one keeps the selection array below within its size. Bits are limited likewise: an entry
  // of 24 becomes 16.
  const std::uint32_t n = std::clamp<std::uint32_t>(NumberOr(w->Edit1->Text(), 1), 1, kMaxChannels);
  const bool isSigned = w->IsSignedBox->Checked();
  const std::uint32_t bits = std::clamp<std::uint32_t>(NumberOr(w->EditBitNumber->Text(), 16), 1, 16);
  double rate = ParseValueWithUnit(w->Edit2->Text().c_str(), 0);
  // Written as a negated comparison so that NaN is caught as well as zero and negative rates.
  if (!(rate > 0.0)) rate = 1000.0;
  // The view of a recording.
  SpdBtnSingle->SetDown(false);
  SetRunning(false);
  SettingsWindow->ComboBoxDevice->SetItemIndex(-1);
  spbChannels->SetEnabled(false);
  ButtonRun->SetEnabled(false);
  SpeedButtonFFT->SetDown(false);
  // Recording shown, drivers unloaded: the session's record describes the recording.
  session_->ShowRecording(n, bits);
  ChannelSelection->SetLayout(n, 0);
  FrequencyMode = 0;
  std::array<std::int32_t, kMaxChannels> all{};
  for (std::uint32_t c = 0; c < n; ++c) all[c] = 1;
  // The whole array is passed: the first n entries are 1 and the rest 0, so exactly the
  // recording's channels are selected.
  ChannelSelection->SetSelection(all.data(), kMaxChannels);
  ComboBoxView->Items()->Clear();
  ComboBoxView->Items()->Add(Language == 1 ? "все" : "all");
  // Item 0 means all channels, so channel c sits at item c + 1.
  for (std::uint32_t c = 0; c < n; ++c) ComboBoxView->Items()->Add(std::to_string(c));
  ComboBoxView->SetItemIndex(0);
  const std::uint32_t frames = RecordingFrames(words, n);
  AcquiredSize = BufferSize = frames;
  Frequency = static_cast<float>(rate);
  SettingsWindow->RadioGroupScale->SetItemIndex(0);
  SettingsWindow->RadioGroupYScale->SetItemIndex(0);
  // Half of the full code range, as for signed samples: 14 bits give 2^13 = 8192, and 16 bits give
  // 32768.
  YFullScale = std::ldexp(1.0, static_cast<int>(bits) - 1);
  ShowSizeAndRate(frames, static_cast<float>(rate));
  TrackBarFreq->SetEnabled(false);
  TrackBarSize->SetEnabled(false);
  SettingsWindow->RefreshChannelLists();
  // The samples are converted in place, so this must run exactly once for each file read, and
  // before ProcessBlock uses them.
  ConvertRecordingSamples(SampleBuffer.data, std::size_t{frames} * n, InfoFile->analogDataBits, InfoFile->analogDataLSB,
                          isSigned);
  // The per-channel marker state of the view belongs to the block it was set on.
  ChannelOffsets.fill(0.0);
  ChannelLevels.fill(0.0);
  // Set only now, when size, rate, scale, selection and samples all describe the recording; a
  // paint run earlier would have mixed old and new settings.
  DataValid = 1;
  if (ProcessBlock()) {
    InvalidatePlot();
    if (Language != 2) ShowStatus("Data has been read succesfully", "Данные успешно считаны");
  }
}

// ----- the spectrum's settings -----

void TMainWindowForm::ParametersChanged() {
  if (SettingsHost::TrackBarFreqChange) {
    SettingsHost::TrackBarFreqChange();
    return;
  }
  ApplyParameters(true);
  session_->RequestApply();
}

void TMainWindowForm::ComboBoxWindowChange(TObject*) {
  AcquiredSize = BufferSize;
  ParametersChanged();
}

// SpectrumFloorDb is the value that counts. The up-down's own position is overwritten from it
// after each click, so the control cannot drift from the stored level. Parameters are applied
// again only for a real click while the spectrum is on.
void TMainWindowForm::UpDownDBClick(TObject* Sender, TUDBtnType button) {
  // Without a sender (initialisation) the up-down only shows the level.
  if (Sender != nullptr) SpectrumFloorDb = StepFloorDb(SpectrumFloorDb, button == btNext);
  SettingsWindow->UpDownDB->SetPosition(SpectrumFloorDb);
  SettingsWindow->LabelDB->SetCaption(FloorDbLabel(SpectrumFloorDb));
  if (Sender != nullptr && SpeedButtonFFT->Down()) ParametersChanged();
}

// Averaging accepts 1 to 32. Any other entry changes no parameter and puts the last accepted value
// back in the box.
void TMainWindowForm::UpDownAVClick(TObject*) {
  TCSpinEdit* box = SettingsWindow->se_FFTAveraging;
  const int value = box->Value();
  if (value >= 1 && value <= 32) {
    FftAveraging = value;
    ParametersChanged();
    return;
  }
  const TNotifyEvent handler = box->OnChange;
  // Setting the value in code can fire OnChange and enter this method again, so the handler is
  // taken off for the moment and put back afterwards.
  box->OnChange = nullptr;
  box->SetValue(FftAveraging);
  box->OnChange = handler;
}

// The handlers keep a pointer to this form, so it has to live as long as the settings and
// open-data windows can raise these events.
void TMainWindowForm::ConnectPlotEvents() {
  TSettingsWindowForm* s = SettingsWindow;
  s->BitBtnSave->OnClick = vcl::Handler(this, &TMainWindowForm::BitBtnSaveClick);
  s->BitBtnOpen->OnClick = vcl::Handler(this, &TMainWindowForm::OpenDataClick);
  s->ComboBoxWindow->OnChange = vcl::Handler(this, &TMainWindowForm::ComboBoxWindowChange);
  s->UpDownDB->OnClick = [this](TObject* sender, TUDBtnType button) { UpDownDBClick(sender, button); };
  s->se_FFTAveraging->OnChange = vcl::Handler(this, &TMainWindowForm::UpDownAVClick);
  // The range of a recording being opened becomes item 0 of the settings window's range list.
  OpenDataWindow->onRangeChanged = [this](const std::string& text) {
    TComboBox* list = SettingsWindow->ComboBoxSencivity;
    double range = 0.0;
    // Text that is no number, or not above zero, leaves the list's texts unchanged, selects item 0
    // if there is one and returns false to the caller.
    if (!win32::TryStrToFloat(text, range) || !(range > 0.0)) {
      if (list->Items()->Count() > 0) list->SetItemIndex(0);
      return false;
    }
    if (list->Items()->Count() == 0)
      list->Items()->Add(text);
    else
      list->Items()->SetString(0, text);
    list->SetItemIndex(0);
    return true;
  };
}

}  // namespace vandrel
