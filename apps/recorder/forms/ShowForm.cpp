/*
 * Shows a running recording as a live graph: frames are read back through the session's writer,
 * converted to traces and drawn by the display library into picture_, which is then copied to the
 * paint box. The gathering thread comes in through ShowDataCallback, which stores the sample size
 * and posts a paint message; FormPaint does the work later. Scrolling, keys and the follow modes
 * all act on viewStart, the first frame in view, and scrollFromCode and skipScrollSync stop the
 * scroll bar and viewStart from answering each other's changes. Menus must be built before the
 * controls that refer to them.
 */
#include "apps/recorder/forms/ShowForm.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sys/time.h>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/recorder/forms/DigitalSignalSettings.h"
#include "apps/recorder/logic/RecorderLogs.h"
#include "apps/recorder/logic/ViewRecords.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "platform/vcl/FormBuilder.h"

namespace strommel {

using languages::GetLanguageString;
using vcl::Handler;
using vcl::Make;

namespace {

constexpr int kThrottleMs = 40;
// The bar holds a share of the recording, not a frame number, because its position is an int and
// frame counts have 64 bits. With 2000000 frames written, position 250000 stands for frame 500000.
constexpr int kScrollRange = 1000000;
// Both bits are set and cleared together by PixelModeClick; the display's other flags are kept.
constexpr DWORD kPixelFlags = 0xA0;
constexpr DWORD kNewestFrameMarker = 2;
// A COLORREF has red in its lowest byte, so this is pure red.
constexpr COLORREF kNewestFrameColour = 255;

// The view that the gathering thread's callback reaches, and its window.
std::atomic<T_ShowForm*> gView{nullptr};
// Kept beside the view so that the callback can post without asking the form for its handle.
std::atomic<HWND> gViewWindow{nullptr};

}  // namespace

// The value drops back to 0 at midnight, so a difference of two readings can be negative.
// 01:02:03.004 gives 3723 * 1000 + 4 = 3723004, and a whole day fits easily in an int.
int LocalClockMs() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm t{};
  const std::time_t seconds = now.tv_sec;
  // The _r form fills the local t instead of a buffer shared between threads.
  localtime_r(&seconds, &t);
  return ((t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec) * 1000 + static_cast<int>(now.tv_usec / 1000);
}

// The order counts: the tool buttons take the menus and the image list, SetDigitalLinesUsed
// touches both items and buttons, and the form is made known to the callback last, when everything
// it may lead to exists.
T_ShowForm::T_ShowForm(TComponent* AOwner, ShowSession session) : TForm(AOwner), session_(std::move(session)) {
  SetName("ShowForm");
  SetClientWidth(480);
  SetClientHeight(320);
  if (!session_.clock) session_.clock = LocalClockMs;
  BuildMenus();
  BuildControls();
  SetDigitalLinesUsed(false);
  OnShow = Handler(this, &T_ShowForm::FormShow);
  OnHide = Handler(this, &T_ShowForm::FormHide);
  OnClose = Handler(this, &T_ShowForm::FormClose);
  OnResize = Handler(this, &T_ShowForm::FormResize);
  viewStart = 0;
  TSizeConstraints limits = Constraints();
  // Height less ClientHeight is the window's own frame. The minimum is that frame, the tool bar,
  // the scroll bar and 4 pixels left over for the graph.
  limits.MinHeight = Height() + ToolBar1->Height() + ScrollBar1->Height() - ClientHeight() + 4;
  limits.MinWidth = Width() + ShowSettings->Width() - ClientWidth() + 5;
  SetConstraints(limits);
  isVisible = Visible();
  showMode = 0;
  signalMode = 0;
  Localize();
  // A paint request repaints the graph (once for the requests waiting).
  SetMessageHandler(WM_PAINT, [this](TMessage& message) {
    Repaint();
    message.Result = 0;
  });
  // The handle goes in before the view, so a callback that finds a view also finds its window.
  gViewWindow = Handle();
  gView = this;
}

T_ShowForm::~T_ShowForm() {
  T_ShowForm* self = this;
  // Clears the pair only while this form is still the registered one; a view made later keeps its
  // registration. A failed exchange overwrites its first argument, hence the copy of this.
  if (gView.compare_exchange_strong(self, nullptr)) gViewWindow = nullptr;
}

// An item's tag serves twice: as its picture index and as its mode number. Show modes use 0 to 2
// directly, signal modes use 3 to 5 and subtract 3 when clicked.
void T_ShowForm::BuildMenus() {
  ToolBarImageList = new TImageList(this);
  ToolBarImageList->SetName("ToolBarImageList");
  // Pictures by index: the three show modes, then the three signal modes.
  const COLORREF tints[6] = {0x808080, 0x008000, 0x0000C0, 0xC00000, 0xC000C0, 0x008080};
  for (int i = 0; i < 6; ++i) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(16, 16);
    TCanvas* c = b.Canvas();
    // Fuchsia is the mask colour given to AddMasked below, so the background turns transparent.
    // None of the tints may equal it.
    c->Brush()->Color = clFuchsia;
    c->FillRect(RECT{0, 0, 16, 16});
    c->Pen()->Color = static_cast<TColor>(tints[i]);
    c->Pen()->Width = 2;
    // The first three share a jagged curve; picture 1 adds an upright line on the right, picture 2
    // one on each side.
    if (i < 3) {
      c->MoveTo(1, 12);
      c->LineTo(6, 4);
      c->LineTo(10, 10);
      c->LineTo(15, 3);
      if (i > 0) {
        c->MoveTo(13, 1);
        c->LineTo(13, 15);
      }
      if (i == 2) {
        c->MoveTo(3, 1);
        c->LineTo(3, 15);
      }
    } else {
      // Picture 3 has the jagged trace alone, 5 the square wave alone, and 4 fails neither test
      // and gets both.
      if (i != 5) {
        c->MoveTo(1, 8);
        c->LineTo(5, 2);
        c->LineTo(9, 8);
        c->LineTo(15, 4);
      }
      if (i != 3) {
        c->MoveTo(1, 14);
        c->LineTo(5, 14);
        c->LineTo(5, 10);
        c->LineTo(11, 10);
        c->LineTo(11, 14);
        c->LineTo(15, 14);
      }
    }
    ToolBarImageList->AddMasked(&b, clFuchsia);
  }
  // The item is taken by reference to the form's own pointer, so the call also fills in that
  // member.
  const auto item = [this](TPopupMenu* menu, TMenuItem*& it, const char* name, int tag, TNotifyEvent click) {
    it = new TMenuItem(this);
    it->SetName(name);
    it->SetTag(tag);
    it->SetImageIndex(tag);
    it->OnClick = std::move(click);
    menu->Items()->Add(it);
  };
  ShowModeMenu = new TPopupMenu(this);
  ShowModeMenu->SetName("ShowModeMenu");
  ShowModeMenu->SetImages(ToolBarImageList);
  // One handler serves all three items and tells them apart by tag.
  const TNotifyEvent showMode = Handler(this, &T_ShowForm::DoNotFolowForDataClick);
  item(ShowModeMenu, DoNotFolowForData, "DoNotFolowForData", 0, showMode);
  item(ShowModeMenu, LoggerMode, "LoggerMode", 1, showMode);
  item(ShowModeMenu, LoggerModeWithZero, "LoggerModeWithZero", 2, showMode);
  ShowSignalModePopup = new TPopupMenu(this);
  ShowSignalModePopup->SetName("ShowSignalModePopup");
  ShowSignalModePopup->SetImages(ToolBarImageList);
  const TNotifyEvent signal = Handler(this, &T_ShowForm::OnlyDigitalDataClick);
  item(ShowSignalModePopup, OnlyAnalogData, "OnlyAnalogData", 3, signal);
  item(ShowSignalModePopup, AnalogAndDigitalData, "AnalogAndDigitalData", 4, signal);
  item(ShowSignalModePopup, OnlyDigitalData, "OnlyDigitalData", 5, signal);
  DigitalSettingsPopup = new TPopupMenu(this);
  DigitalSettingsPopup->SetName("DigitalSettingsPopup");
  item(DigitalSettingsPopup, DigitalSignalSettings, "DigitalSignalSettings", 0,
       Handler(this, &T_ShowForm::DigitalSignalSettingsClick));
  // The helper gave it picture 0 from its tag; this entry is to have none.
  DigitalSignalSettings->SetImageIndex(-1);
}

void T_ShowForm::BuildControls() {
  ToolBar1 = Make<TToolBar>(this, this, "ToolBar1", {0, 0, 480, 26});
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetImages(ToolBarImageList);
  ToolBar1->SetShowHint(true);
  // An image index of -1 means no picture; those buttons get a caption instead.
  const auto button = [this](TToolButton*& b, const char* name, TToolButtonStyle style, int image) {
    b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(ToolBar1);
    b->SetStyle(style);
    b->SetImageIndex(image);
    b->SetTop(2);
  };
  button(ShowSettings, "ShowSettings", tbsButton, -1);
  ShowSettings->SetCaption("...");
  button(ShowModeButton, "ShowModeButton", tbsDropDown, 0);
  ShowModeButton->SetDropdownMenu(ShowModeMenu);
  button(PixelMode, "PixelMode", tbsCheck, -1);
  PixelMode->SetCaption("·");
  button(ShowDigital, "ShowDigital", tbsDropDown, 3);
  ShowDigital->SetDropdownMenu(ShowSignalModePopup);
  ShowDigital->SetPopupMenu(DigitalSettingsPopup);  // the right button: the digital lines' settings
  ShowSettings->OnClick = Handler(this, &T_ShowForm::ShowSettingsClick);
  ShowModeButton->OnClick = Handler(this, &T_ShowForm::ShowModeButtonClick);
  PixelMode->OnClick = Handler(this, &T_ShowForm::PixelModeClick);
  ShowDigital->OnClick = Handler(this, &T_ShowForm::ShowDigitalClick);

  ScrollBar1 = Make<TScrollBar>(this, this, "ScrollBar1", {0, 300, 480, 17});
  ScrollBar1->SetAlign(alBottom);
  // Position, minimum and maximum, in that order.
  ScrollBar1->SetParams(0, 0, kScrollRange);
  ScrollBar1->SetPageSize(0);
  ScrollBar1->OnChange = Handler(this, &T_ShowForm::ScrollBar1Change);
  ScrollBar1->OnKeyDown = Handler(this, &T_ShowForm::ScrollBar1KeyDown);
  DigitalPaint = Make<TPaintBox>(this, this, "DigitalPaint", {0, 240, 480, 60});
  DigitalPaint->SetAlign(alBottom);
  DigitalPaint->SetVisible(false);
  Splitter1 = Make<TSplitter>(this, this, "Splitter1", {0, 236, 480, 4});
  Splitter1->SetAlign(alBottom);
  // Its height again: a new splitter stands at the left side, as tall as
  // the form, until it is aligned.
  Splitter1->SetHeight(4);
  Splitter1->SetVisible(false);
  Splitter1->OnMoved = Handler(this, &T_ShowForm::Splitter1Moved);
  PaintBox1 = Make<TPaintBox>(this, this, "PaintBox1", {0, 26, 480, 274});
  // Takes the area that the controls aligned to the top and bottom leave free.
  PaintBox1->SetAlign(alClient);
  PaintBox1->OnPaint = Handler(this, &T_ShowForm::PaintBox1Paint);
  PaintBox1->OnDblClick = Handler(this, &T_ShowForm::PaintBox1DblClick);
  PaintBox1->OnMouseDown = Handler(this, &T_ShowForm::PaintBox1MouseDown);
  PaintBox1->OnMouseMove = Handler(this, &T_ShowForm::PaintBox1MouseMove);
  RepaintTimer = new TTimer(this);
  RepaintTimer->SetName("RepaintTimer");
  RepaintTimer->SetEnabled(false);
  // Switches itself off first, so it fires once for each time FormPaint arms it. It only
  // invalidates; the paint itself arrives through PaintBox1Paint.
  RepaintTimer->OnTimer = [this](TObject*) {
    RepaintTimer->SetEnabled(false);
    Repaint();
  };
}

void T_ShowForm::Localize() {
  SetCaption(GetLanguageString(196));
  DoNotFolowForData->SetCaption(GetLanguageString(246));
  LoggerMode->SetCaption(GetLanguageString(247));
  LoggerModeWithZero->SetCaption(GetLanguageString(248));
  PixelMode->SetHint(GetLanguageString(261));
  ShowModeButton->SetHint(GetLanguageString(262));
  ShowSettings->SetHint(GetLanguageString(195));
  ShowDigital->SetHint(GetLanguageString(401));
  OnlyAnalogData->SetCaption(GetLanguageString(402));
  AnalogAndDigitalData->SetCaption(GetLanguageString(403));
  OnlyDigitalData->SetCaption(GetLanguageString(404));
  DigitalSignalSettings->SetCaption(GetLanguageString(409));
  // Sets the mode already held, to bring the button's picture and the scroll bar's state in line
  // with it. The constructor relies on this, since it assigns showMode directly.
  SetShowMode(showMode);
}

// The line count stays as it is. FormPaint copies the lines into looks at each paint with data, so
// the reset shows from the next one.
void T_ShowForm::ResetDigitalLines() {
  for (DigitalLine& line : digitalLines) line = DigitalLine{};
}

// Switching the lines on leaves the signal mode alone; switching them off forces mode 0, so no
// mode that needs lines stays selected behind a disabled item.
void T_ShowForm::SetDigitalLinesUsed(bool used) {
  digitalUsed_ = used;
  AnalogAndDigitalData->SetEnabled(used);
  OnlyDigitalData->SetEnabled(used);
  if (!used) SetSignalMode(0);
}

void T_ShowForm::SetSignalMode(int mode) {
  // Out-of-range values are pulled to the nearest mode, which also keeps the picture index within
  // 3 to 5.
  signalMode = std::clamp(mode, 0, 2);
  ShowDigital->SetImageIndex(signalMode + 3);
}

void T_ShowForm::SetShowMode(int mode) {
  showMode = std::clamp(mode, 0, 2);
  ShowModeButton->SetImageIndex(showMode);
  // Modes 1 and 2 move viewStart themselves, so the bar works only in mode 0. FormPaint also stops
  // updating the bar while it is disabled.
  ScrollBar1->SetEnabled(showMode == 0);
}

// ------------------------------------------------------------------ painting

void T_ShowForm::ShowDataCallback(const void*, std::uint32_t, std::uint32_t, std::uint32_t bytesPerSample,
                                  std::uint32_t) {
  // Loaded once, so that the null test and the uses below see the same pointer.
  T_ShowForm* view = gView.load();
  if (view == nullptr) return;
  // Stored even while the view is hidden, because FramesWritten cannot count frames without it.
  view->sampleSize = static_cast<std::int32_t>(bytesPerSample);
  // Posting queues the message and returns, so the gathering thread does not wait for the drawing.
  if (view->isVisible) PostMessage(gViewWindow.load(), WM_PAINT, 0, 0);
}

RECT T_ShowForm::PaintArea() const { return RECT{0, 0, PaintBox1->Width(), PaintBox1->Height()}; }

void T_ShowForm::Repaint() { PaintBox1->Invalidate(); }

// The picture is drawn even when FormPaint skipped its turn, so a throttled paint shows the last
// graph instead of an empty box.
void T_ShowForm::PaintBox1Paint(TObject*) {
  FormPaint();
  if (!picture_.Empty()) PaintBox1->Canvas()->Draw(0, 0, picture_);
}

// Works in a fixed order: throttle, scroll bar, follow modes, axis ranges, then drawing. True
// means the turn was taken, even if a missing display or an empty area left nothing to draw.
bool T_ShowForm::FormPaint() {
  // At most one paint every 40 ms; a skipped one is made up at the mark.
  const int now = session_.clock();
  const int elapsed = now - lastPaintTime;
  // A negative difference means the clock passed midnight; the paint then runs at once. With the
  // last paint at 1000 and now at 1015, the timer is set to the remaining 25 ms.
  if (elapsed >= 0 && elapsed < kThrottleMs) {
    // A timer already running was set for the same mark and is left alone.
    if (!RepaintTimer->Enabled()) {
      RepaintTimer->SetInterval(static_cast<UINT>(kThrottleMs - elapsed));
      RepaintTimer->SetEnabled(true);
    }
    return false;
  }
  lastPaintTime = now;
  // This paint covers whatever the pending one would have shown.
  RepaintTimer->SetEnabled(false);

  T_MySwapClass* writer = session_.writer;
  const std::uint64_t written = writer != nullptr ? writer->BytesWritten() : 0;
  const std::uint32_t n = writer != nullptr ? writer->ChannelCount() : 0;
  // A negative size would become a huge unsigned number, so it counts as 0.
  const auto size = static_cast<std::uint32_t>(std::max(sampleSize.load(), 0));
  const std::uint64_t framesWritten = FramesWritten().value_or(0);

  // After the user moved the bar, one paint leaves it where it was put; otherwise rounding and
  // newly written frames would shift it at once.
  if (skipScrollSync) {
    skipScrollSync = false;
  } else if (ScrollBar1->Enabled()) {
    // Moving the bar here can raise its change event, and the flag tells ScrollBar1Change to
    // ignore it. It is cleared again below in case no event came.
    scrollFromCode = true;
    if (framesWritten == 0) {
      viewStart = 0;
    } else {
      const std::uint64_t position =
          std::min<std::uint64_t>(viewStart, framesWritten) * kScrollRange / framesWritten;
      ScrollBar1->SetPosition(static_cast<int>(std::min<std::uint64_t>(position, kScrollRange)));
    }
    scrollFromCode = false;
  }

  const std::uint32_t N = session_.viewFrames ? session_.viewFrames() : 0;
  // The newest frame and the follow modes, before the X range is taken, so
  // that the axis names the frames drawn.
  markers.clear();
  if (N != 0 && writer != nullptr) {
    totalFrames = framesWritten;
    // Where the end of the recording lies, counted from the view's first frame. Signed, because
    // viewStart may lie beyond the end.
    const auto rel = static_cast<std::int64_t>(totalFrames) - static_cast<std::int64_t>(viewStart);
    // An end to the left of the view gets no marker.
    const auto newest = [this](std::int64_t at) {
      if (at >= 0) markers.push_back({kNewestFrameMarker, kNewestFrameColour, 0, static_cast<DWORD>(at), 0});
    };
    // While the end is still inside the view, nothing moves in any mode and only the marker
    // advances.
    if (rel < static_cast<std::int64_t>(N)) {
      newest(rel);
    } else if (showMode == 1) {
      // Puts the end at nine tenths of the width: 10000 frames written and N = 1000 give viewStart
      // 9100 and the marker at 900. The result cannot be negative, since this branch needs at
      // least N frames written.
      viewStart = static_cast<std::uint64_t>(std::trunc(static_cast<double>(totalFrames) - 0.9 * N));
      newest(static_cast<std::int64_t>(totalFrames) - static_cast<std::int64_t>(viewStart));
    } else if (showMode == 2) {
      // Starts the view at the end itself, so the graph begins empty and fills from the left.
      viewStart = totalFrames;
      newest(0);
    }
  }
  float localRanges[6] = {};
  // Without a record from the session a local one takes its place, so the code below need not test
  // for it. It starts at zero in each paint, so the previous top then reads 0.
  float* ranges = session_.ranges != nullptr ? session_.ranges : localRanges;
  // The X range.
  const std::uint64_t viewEnd =
      N == 0 || viewStart > std::numeric_limits<std::uint64_t>::max() - (N - 1) ? viewStart : viewStart + N - 1;
  const int unit = session_.xUnit ? session_.xUnit() : 0;
  // A null writer also gives 0 written bytes, so the branches below that use the writer can rely
  // on it.
  if (written == 0) {
    ranges[0] = ranges[1] = 0.0f;
  } else if (unit == 0) {
    ranges[0] = static_cast<float>(viewStart);
    ranges[1] = static_cast<float>(viewEnd);
  } else {
    double r = writer->SamplingRate();
    // Cutting leaves fewer frames per second, so the rate shrinks with it. At 1000 frames per
    // second and a factor of 10, frame 500 lies at 500 / 100 = 5 s, or 5000 in milliseconds.
    if (writer->CutEnabled() && writer->CutFactor() > 0) r /= writer->CutFactor();
    static constexpr double kPerSecond[6] = {1.0, 1000000.0, 1000.0, 1.0, 1.0 / 60.0, 1.0 / 3600.0};
    // The clamp keeps the index inside the table; a unit above 5 is shown in hours.
    const double f = kPerSecond[std::clamp(unit, 0, 5)];
    ranges[0] = r > 0.0 ? static_cast<float>(static_cast<double>(viewStart) / r * f) : 0.0f;
    ranges[1] = r > 0.0 ? static_cast<float>(static_cast<double>(viewEnd) / r * f) : 0.0f;
  }
  // The Y range: the traces of the lines are drawn against the previous
  // paint's top.
  looks.yMaximum = static_cast<std::int32_t>(ranges[5]);
  const std::int32_t maxCode = session_.maxCode ? session_.maxCode() : 32767;
  const std::int32_t minCode = session_.minCode ? session_.minCode() : -32767;
  const bool lines = session_.useDigitalLines && session_.useDigitalLines();
  // A typed Y range draws that share of the codes, so that traces and labels agree.
  const double codeScale = session_.codeScale ? session_.codeScale() : 1.0;
  // With digital lines or a nonzero lowest code, the axis takes the code limits as they are.
  // Otherwise it is centred on 0 with half the span each way: maxCode 4095 gives -2047 to 2047 at
  // scale 1, the half being an integer division.
  if (lines || minCode != 0) {
    ranges[4] = static_cast<float>(minCode * codeScale);
    ranges[5] = static_cast<float>(maxCode * codeScale);
  } else {
    ranges[4] = static_cast<float>(-(maxCode / 2) * codeScale);
    ranges[5] = static_cast<float>(maxCode / 2 * codeScale);
  }

  ILUPEXE* display = session_.display;
  if (display == nullptr) return true;
  const RECT area = PaintArea();
  if (area.right <= 0 || area.bottom <= 0) return true;
  // Resized only when the box changed, so an unchanged picture keeps its contents for
  // PaintBox1Paint.
  if (picture_.Width() != area.right || picture_.Height() != area.bottom) {
    picture_.SetPixelFormat(pf32bit);
    picture_.SetSize(area.right, area.bottom);
  }
  try {
    display->BeginDraw(picture_.Canvas()->Handle(), &area, ranges, static_cast<int>(N), nullptr, 0);
    if (N != 0 && writer != nullptr) {
      const void* data = nullptr;
      if (writer->ReadBack(&data, viewStart) == 0 && data != nullptr && n != 0) {
        for (int j = 0; j < kDigitalLines; ++j) {
          looks.zeroLevel[j] = digitalLines[j].zeroLevel;
          looks.ampLevel[j] = digitalLines[j].amplitude;
          looks.lineColour[j] = static_cast<COLORREF>(digitalLines[j].colour);
        }
        SampleLayout layout;
        layout.useDigitalLines = writer->analyser.useDigitalLines.load();
        layout.codeInLowBits = (writer->analyser.AdcMask() & 1u) != 0;
        layout.digitalShift = writer->analyser.DigitalShift();
        layout.adcShift = writer->analyser.AdcShift();
        // The samples also count as signed as long as DataSignedAnswered() is false.
        layout.dataSigned = writer->analyser.DataSigned() != 0 || !writer->analyser.DataSignedAnswered();
        const std::vector<COLORREF> analog = session_.channelColours ? session_.channelColours()
                                                                     : std::vector<COLORREF>{};
        // The conversion gets a bare pointer, so there must be one entry for each of the n
        // channels. Channels without a colour stay black, and surplus colours are dropped.
        std::vector<COLORREF> analogColours(n, 0);
        std::copy_n(analog.begin(), std::min<std::size_t>(analog.size(), n), analogColours.begin());
        // Counted in samples, not frames: 1000 frames of 4 channels are 4000. The session's N and
        // the writer's own view length may differ, and the smaller one is used.
        const std::uint32_t count = std::min(writer->ViewFrames(), N) * n;
        std::uint32_t outCount = 0, channels = 0;
        // Runs after a conversion and sees its channel count by reference. False means nothing is
        // to be drawn; refusing 0 channels also protects the divisions in the draw calls.
        const auto finish = [&](int result) {
          if (result != 1 || channels == 0) return false;
          for (int j = 0; j < looks.traceCount; ++j) {
            // Zero levels are thousandths of the axis top: level 250 with a top of 32767 puts the
            // marker at 8191.75.
            markers.push_back(ZeroLevelMarker(looks.lineColour[j],
                                              static_cast<float>(looks.zeroLevel[j] * 0.001 * looks.yMaximum)));
          }
          // The markers are handed over without a count, so a default one closes the list and must
          // come last.
          markers.push_back(LupexMarker{});
          return true;
        };
        // Only samples of 2 or 4 bytes give traces; with any other size the drawing is begun and
        // ended without data.
        if (size == 2) {
          const std::int16_t* out = nullptr;
          const int result = ConvertForView(static_cast<const std::int16_t*>(data), count, &out, &outCount, n,
                                            &channels, signalMode, looks, analogColours.data(), colours, layout,
                                            viewBuffer_, viewCapacity_);
          if (finish(result)) {
            // outCount covers all channels together, so 3000 values in 3 channels are 1000 frames.
            display->DrawData16(out, static_cast<int>(outCount / channels), static_cast<int>(channels), 0,
                                colours.data(), nullptr, markers.data(), 0);
          }
        } else if (size == 4) {
          const std::int32_t* out = nullptr;
          const int result = ConvertForView(static_cast<const std::int32_t*>(data), count, &out, &outCount, n,
                                            &channels, signalMode, looks, analogColours.data(), colours, layout,
                                            viewBuffer_, viewCapacity_);
          if (finish(result)) {
            display->DrawData32(out, static_cast<int>(outCount / channels), static_cast<int>(channels), 0,
                                colours.data(), nullptr, markers.data(), 0);
          }
        }
      }
    }
    display->EndDraw();
  } catch (...) {
    // An error ends the drawing as well and goes no further, so it does not escape into the paint
    // handler.
    display->EndDraw();
  }
  return true;
}

// ------------------------------------------------------------------ scrolling and the mouse

std::optional<std::uint64_t> T_ShowForm::FramesWritten() const {
  // No value and 0 mean different things: no value says that the frame size is unknown, 0 that no
  // whole frame has been written yet. A part frame is not counted: 20 bytes at 8 bytes a frame
  // make 2.
  const T_MySwapClass* writer = session_.writer;
  const std::uint64_t frameBytes =
      writer != nullptr ? std::uint64_t{writer->ChannelCount()} * static_cast<std::uint32_t>(std::max(sampleSize.load(), 0))
                        : 0;
  if (frameBytes == 0) return std::nullopt;
  // A nonzero frame size implies a writer, so the pointer needs no second test.
  return writer->BytesWritten() / frameBytes;
}

void T_ShowForm::ScrollBar1Change(TObject*) {
  const std::optional<std::uint64_t> frames = FramesWritten();
  if (!frames) {
    viewStart = 0;
    return;
  }
  // The bar following the view (a paint, or a key the bar also takes)
  // moves nothing and paints nothing more.
  if (scrollFromCode) {
    // Cleared by the first change it covers, so the user's next move counts again.
    scrollFromCode = false;
    return;
  }
  // The fraction is cut off: position 500000 of 5 frames gives 2.5 and so frame 2.
  viewStart = static_cast<std::uint64_t>(std::trunc(static_cast<double>(*frames) * ScrollBar1->Position() / kScrollRange));
  skipScrollSync = true;
  Repaint();
}

// Moves by parts of the view instead of the bar's own steps: with N = 900 an arrow key goes 300
// frames and a page key 900. Other keys leave the view and the flag untouched.
void T_ShowForm::ScrollBar1KeyDown(TObject*, WORD& Key, TShiftState) {
  const std::optional<std::uint64_t> frames = FramesWritten();
  if (!frames) {
    viewStart = 0;
    return;
  }
  const std::uint64_t N = session_.viewFrames ? session_.viewFrames() : 0;
  std::uint64_t step = 0;
  bool back = false;
  switch (Key) {
    case VK_LEFT: step = N / 3; back = true; break;
    case VK_RIGHT: step = N / 3; break;
    case VK_PRIOR: step = N; back = true; break;
    case VK_NEXT: step = N; break;
    default: return;
  }
  // Tested before subtracting, because the unsigned difference would wrap: back 300 from frame 200
  // stops at 0. Forward stops at the number of frames written.
  viewStart = back ? (viewStart > step ? viewStart - step : 0) : std::min(viewStart + step, *frames);
  // The bar handles the same key afterwards; its change event must not replace the viewStart just
  // set.
  scrollFromCode = true;
}

void T_ShowForm::PaintBox1DblClick(TObject*) {
  // totalFrames comes from the last paint, so the mouse does nothing until a paint has found
  // frames.
  if (session_.display == nullptr || totalFrames == 0) return;
  const RECT area = PaintArea();
  if (session_.display->OnMouseButton(&area, 1, 0, 3)) Repaint();
}

void T_ShowForm::PaintBox1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (session_.display == nullptr || totalFrames == 0) return;
  const RECT area = PaintArea();
  // The same bits as in PaintBox1MouseMove: 1 for left, 2 for right. A press names one button,
  // while a move can report both as 3.
  const DWORD keys = Button == mbLeft ? 1 : Button == mbRight ? 2 : 0;
  // X fills the low 16 bits and Y the high ones: (100, 50) becomes 50 * 65536 + 100 = 3276900. The
  // mask keeps a negative X from spilling into Y.
  const DWORD position = (static_cast<DWORD>(X) & 0xFFFF) | (static_cast<DWORD>(Y) << 16);
  if (session_.display->OnMouseButton(&area, keys, position, 0)) Repaint();
}

void T_ShowForm::PaintBox1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (session_.display == nullptr || totalFrames == 0) return;
  const RECT area = PaintArea();
  const DWORD keys = (Shift.Contains(ssLeft) ? 1u : 0u) | (Shift.Contains(ssRight) ? 2u : 0u);
  const DWORD position = (static_cast<DWORD>(X) & 0xFFFF) | (static_cast<DWORD>(Y) << 16);
  if (session_.display->OnMouseMove(&area, keys, position)) Repaint();
}

// ------------------------------------------------------------------ modes

void T_ShowForm::DoNotFolowForDataClick(TObject* Sender) {
  // A sender that is not a menu item is ignored.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetShowMode(static_cast<int>(item->Tag()));
}

void T_ShowForm::ShowModeButtonClick(TObject*) { SetShowMode((showMode + 1) % 3); }

// Calls the click handler itself, so that the display's flags follow the button when it is set
// from code.
void T_ShowForm::SetPixelMode(bool on) {
  PixelMode->SetDown(on);
  PixelModeClick(PixelMode);
}

void T_ShowForm::PixelModeClick(TObject*) {
  if (session_.display == nullptr) return;
  DWORD flags = 0;
  // The current flags are read first so that only the two pixel bits change: 0x0F becomes 0xAF
  // when pressed and 0x0F again when released.
  session_.display->SetParameter(LUPEX_PARAM_GET_FLAGS, &flags);
  flags = PixelMode->Down() ? (flags | kPixelFlags) : (flags & ~kPixelFlags);
  session_.display->SetParameter(LUPEX_PARAM_SET_FLAGS, &flags);
  Repaint();
}

void T_ShowForm::ShowDigitalClick(TObject*) {
  // The button itself stays enabled without digital lines, so the step to a mode that needs them
  // is stopped here.
  if (!digitalUsed_) return;
  SetSignalMode((signalMode + 1) % 3);
}

void T_ShowForm::OnlyDigitalDataClick(TObject* Sender) {
  // Serves all three signal items; tags 3 to 5 become modes 0 to 2.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetSignalMode(static_cast<int>(item->Tag()) - 3);
}

void T_ShowForm::ShowSettingsClick(TObject*) {
  if (session_.openSettings) session_.openSettings();
}

// The window is built anew for each call and freed on return, after the modal loop has ended. If
// memory runs out, a message is shown and the view goes on.
void T_ShowForm::DigitalSignalSettingsClick(TObject*) {
  std::unique_ptr<T_DigitalSignalSettings> window;
  try {
    window = std::make_unique<T_DigitalSignalSettings>(this);
  } catch (const std::bad_alloc&) {
    MessageBox(session_.mainWindow ? session_.mainWindow() : nullptr, GetLanguageString(124).c_str(), nullptr,
               MB_OK | MB_ICONWARNING);
    return;
  }
  window->Localize();
  window->ShowModal();
}

// Keeps an atomic copy of the visibility, which the gathering thread reads instead of asking the
// window.
void T_ShowForm::FormShow(TObject*) { isVisible = true; }

void T_ShowForm::FormHide(TObject*) { isVisible = false; }

void T_ShowForm::FormClose(TObject*, TCloseAction&) {
  if (session_.viewClosed) session_.viewClosed();
}

void T_ShowForm::FormResize(TObject*) {
  for (TToolButton* b : {ShowSettings, ShowModeButton, PixelMode, ShowDigital}) b->SetTop(0);
}

void T_ShowForm::Splitter1Moved(TObject*) {
  // Hidden and shown again, the bottom pane and its splitter are laid out
  // anew at the splitter's place.
  for (TControl* c : std::initializer_list<TControl*>{Splitter1, DigitalPaint}) c->SetVisible(false);
  for (TControl* c : std::initializer_list<TControl*>{DigitalPaint, Splitter1}) c->SetVisible(true);
}

}  // namespace strommel
