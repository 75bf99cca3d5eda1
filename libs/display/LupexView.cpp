/*
 * Holds the state of a two-pane sample view and draws it: the upper pane shows all samples, the
 * lower one the part framed by a selection rectangle. Setters and mouse handlers only store state
 * under the lock; Draw turns it into panes, deriving the zoom window afresh each time from the
 * selection, the ranges and the stretch factor. Sample, colour and offset arrays are kept as
 * pointers, so the caller must keep them alive for as long as drawing may use them. GetZoomInfo
 * reports what the last drawing worked out.
 */
#include "libs/display/LupexView.h"

#include <algorithm>
#include <cstring>

#include "libs/display/LupexViewBase.h"
#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/win32/WinFloat.h"

namespace lupex {

// The lock has to exist before SetFont, which enters it. The frame brush is a pattern made from
// the bitmap or, failing that, a stock brush; ownBrush_ remembers which, because only the made one
// is to be deleted. The starting font is 6 points with 7 digits.
LupexView::LupexView(const LupexStyle* style, HBITMAP dotBitmap) : style_(style ? *style : kLupexDefaultStyle) {
  InitializeCriticalSection(&lock_);
  if (dotBitmap) frameBrush_ = CreatePatternBrush(dotBitmap);
  ownBrush_ = frameBrush_ != nullptr;
  if (!frameBrush_) frameBrush_ = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  SetFont(nullptr, 6, nullptr);
}

// Frees only what the view made itself. Label and text fonts given through SetParameter stay with
// the caller.
LupexView::~LupexView() {
  if (ownBrush_ && frameBrush_) DeleteObject(frameBrush_);
  if (font_) DeleteObject(font_);
  DeleteCriticalSection(&lock_);
}

LONG LupexView::AddRef() { return InterlockedIncrement(&refs_); }

// The count is kept in a local because the object may be gone by the time it is returned.
LONG LupexView::Release() {
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return count;
}

// A null style keeps the current one. The share is the upper pane's percentage of the height; at 0
// DrawLocked shows no lower pane.
void LupexView::SetAppearance(int share, const LupexStyle* style) {
  CriticalSectionLock hold(lock_);
  if (style) style_ = *style;
  share_ = std::clamp(share, 0, 100);
}

// The low byte holds the point size and the bits above it the digit count: 0x0906 means 6 points
// and 9 digits. Values below 512, which would give 0 or 1 digits, select 7.
void LupexView::SetFont(HWND window, int sizeAndDigits, const char* face) {
  CriticalSectionLock hold(lock_);
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  fontPoints_ = sizeAndDigits & 0xFF;
  HDC dc = GetDC(window);
  int pixelsPerInch = 96;
  if (dc) {
    const int previousMode = SetMapMode(dc, MM_TEXT);
    pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    if (previousMode) SetMapMode(dc, previousMode);
  }
  // A negative height asks GDI for character height rather than cell height: 6 points at 96 pixels
  // per inch give 96 * 6 / -72 = -8.
  font_ = MakeAppearanceFont(pixelsPerInch * fontPoints_ / -72, face);
  digits_ = sizeAndDigits < 512 ? 7 : sizeAndDigits >> 8;
  digitsMeasured_ = false;
  if (font_ && dc) {
    digitSize_ = MeasureDigits(dc, font_, digits_);
    digitsMeasured_ = true;
  }
  if (dc) ReleaseDC(window, dc);
  // A new font replaces any label and text fonts set earlier, so drawing falls back to font_ for
  // both. If no font could be made, those earlier fonts stay in force.
  if (font_) labelFont_ = textFont_ = nullptr;
}

void LupexView::SetParameter(DWORD code, void* data) {
  CriticalSectionLock hold(lock_);
  switch (code) {
    case LUPEX1_PARAM_TEXT1:
    case LUPEX1_PARAM_TEXT2:
    // Indexing by code - 1 relies on the three text codes being 1, 2 and 3; texts_ is read with
    // indices 0 to 2 when drawing.
    case LUPEX1_PARAM_TEXT3: CopyCornerText(texts_[code - 1], static_cast<const char*>(data)); break;
    case LUPEX1_PARAM_SECOND_SCALE:
      hasSecondScale_ = data != nullptr;
      if (data) std::memcpy(secondScale_, data, sizeof secondScale_);
      break;
    // The data points to a font handle and is not the handle itself. Null returns to the view's
    // own font.
    case LUPEX1_PARAM_LABEL_FONT: labelFont_ = data ? *static_cast<HFONT*>(data) : nullptr; break;
    case LUPEX1_PARAM_TEXT_FONT: textFont_ = data ? *static_cast<HFONT*>(data) : nullptr; break;
    case LUPEX1_PARAM_DIGITS:
      if (data) digits_ = std::clamp(*static_cast<const int*>(data), 2, 15);
      break;
    case LUPEX1_PARAM_OFFSETS16:
    case LUPEX1_PARAM_OFFSETS32:
    case LUPEX1_PARAM_OFFSETS_FLOAT:
      // The offsets keep the sample type their code names; data of another
      // type is drawn without them.
      offsets_ = data;
      offsetType_ = code == LUPEX1_PARAM_OFFSETS16   ? SampleType::Int16
                    : code == LUPEX1_PARAM_OFFSETS32 ? SampleType::Int32
                                                     : SampleType::Float;
      break;
    default: break;
  }
}

// Ranges are copied, and null stands for -1 to 1 on all three pairs; samples and colours are not
// copied. Channels are clamped before the selection, since the selection's upper limit is the
// clamped count. hasData_ is set even for a null data pointer, which DrawLocked tests separately.
void LupexView::SetData(SampleType type, const void* data, int samples, int channels, int selected,
                        const float ranges[6], const COLORREF* colours) {
  CriticalSectionLock hold(lock_);
  static const float kDefault[6] = {-1, 1, -1, 1, -1, 1};
  std::copy(ranges ? ranges : kDefault, (ranges ? ranges : kDefault) + 6, ranges_);
  colours_ = colours;
  data_ = data;
  samples_ = samples;
  type_ = type;
  channels_ = std::clamp(channels, 1, 1000);
  selected_ = std::clamp(selected, -1, channels_ - 1);
  hasData_ = true;
}

void LupexView::SetData16(const std::int16_t* data, int samples, int channels, int selected, const float ranges[6],
                          const COLORREF* colours) {
  SetData(SampleType::Int16, data, samples, channels, selected, ranges, colours);
}

void LupexView::SetData32(const std::int32_t* data, int samples, int channels, int selected, const float ranges[6],
                          const COLORREF* colours) {
  SetData(SampleType::Int32, data, samples, channels, selected, ranges, colours);
}

void LupexView::SetDataFloat(const float* data, int samples, int channels, int selected, const float ranges[6],
                             const COLORREF* colours) {
  SetData(SampleType::Float, data, samples, channels, selected, ranges, colours);
}

int LupexView::GetZoomInfo(LupexZoomRecord* record) {
  if (!record || !hasData_ || samples_ <= 0) return 0;
  *record = LupexZoomRecord{};
  record->readoutIndex = readoutIndex_;
  // Mouse handlers clear zoom_.valid but leave zoomComputed_ alone, so the record keeps reporting
  // the window last drawn until the next drawing. Without one, its window fields stay zero.
  if (zoomComputed_) {
    record->first = zoom_.first;
    record->last = zoom_.last;
    std::copy(zoom_.ranges, zoom_.ranges + 6, record->ranges);
  }
  return 1;
}

int LupexView::Draw(HDC dc, const RECT* area, DWORD flags) {
  // The fonts chosen here serve only the early exit; DrawLocked chooses again under the lock.
  HFONT labelFont = labelFont_ ? labelFont_ : font_;
  HFONT textFont = textFont_ ? textFont_ : font_;
  if (!labelFont || !textFont || !dc || !area) return 0;
  win32::FloatExceptionGuard guard;
  CriticalSectionLock hold(lock_);
  return DrawLocked(dc, *area, flags);
}

int LupexView::DrawLocked(HDC dc, const RECT& area, DWORD flags) {
  HFONT labelFont = labelFont_ ? labelFont_ : font_;
  HFONT textFont = textFont_ ? textFont_ : font_;
  RECT upper{area.left, area.top, area.right, area.bottom};
  RECT lower{};
  bool lowerShown = false;
  if (hasData_ && zoomOn_ && share_ != 0) {
    const long long h = static_cast<long long>(area.bottom) - area.top;
    const long long u = h * share_ / 100;
    const long long least = 4LL * digitSize_.cy;
    // Both parts must be taller than four digit rows, or the upper pane takes the whole area. With
    // height 400, digit height 16 and share 60 the parts are 240 and 160, both above 64, so both
    // show; share 95 leaves 20 and hides the lower pane.
    if (u > least && h - u > least) {
      upper.bottom = static_cast<LONG>(area.top + u);
      lower = RECT{area.left, static_cast<LONG>(area.top + u), area.right, area.bottom};
      lowerShown = true;
    }
  }
  // One empty pair resets all three to -1 to 1, since the scales divide by the width of a range.
  // The stored ranges themselves change, so the reset lasts until the next SetData.
  if (ranges_[1] == ranges_[0] || ranges_[3] == ranges_[2] || ranges_[5] == ranges_[4]) {
    for (int i = 0; i < 6; i += 2) ranges_[i] = -1, ranges_[i + 1] = 1;
  }
  SanitizeRanges(ranges_);
  const bool secondScale = hasSecondScale_ && (flags & LUPEX_FLAG_SECOND_SCALE);
  zoomComputed_ = false;

  OldPaneRequest request;
  request.hostDC = dc;
  request.pane = upper;
  request.style = &style_;
  request.ranges = ranges_;
  request.secondScale = secondScale ? secondScale_ : nullptr;
  request.labelFont = labelFont;
  request.digits = digits_;
  request.textFont = textFont;
  request.cursorX = cursorX_[0];
  request.headerRows = (flags & LUPEX_FLAG_MAIN_HEADER2) ? 2 : (flags & LUPEX_FLAG_MAIN_HEADER1) ? 1 : 0;
  request.rounded = (flags & LUPEX_FLAG_MAIN_ROUND_GRID) != 0;
  for (int i = 0; i < 3; ++i) request.texts[i] = texts_[i];
  LupexPane upperPane(request);
  // Fewer than two samples make no trace. Finish is still called here, as on every other way out
  // once a pane exists.
  if (!upperPane.HasSurface() || !hasData_ || samples_ < 2 || !data_ || !upperPane.PlotUsable()) {
    upperPane.Finish();
    return 0;
  }

  OldChannelData data;
  data.type = type_;
  data.data = data_;
  data.first = 0;
  data.count = samples_;
  data.channels = channels_;
  data.selected = selected_;
  data.colours = colours_;
  data.offsets = offsetType_ == type_ ? offsets_ : nullptr;
  const int upperMode = (flags & LUPEX_FLAG_MAIN_PLUS) ? LUPEX_TRACE_PLUS
                        : (flags & LUPEX_FLAG_MAIN_DOTS) ? LUPEX_TRACE_DOTS
                                                          : LUPEX_TRACE_LINES;
  readoutIndex_ = upperPane.DrawChannels(data, ranges_, upperMode);

  if (!lowerShown) {
    zoom_.valid = false;
    upperPane.Finish();
    return 1;
  }

  // DrawZoomFrame gets writable copies, so the upper pane's ranges_ and secondScale_ keep their
  // values while the copies go on to describe the lower pane.
  float zoomRanges[6];
  std::copy(ranges_, ranges_ + 6, zoomRanges);
  float zoomSecond[2] = {secondScale_[0], secondScale_[1]};
  const Selection& s = selection_;
  upperPane.DrawZoomFrame(frameBrush_, s.x, s.y, s.x + s.width + 1, s.y + s.height + 1, zoomRanges,
                          secondScale ? zoomSecond : nullptr);
  // The step is the X distance of one sample. With X from 0 to 10 over 1000 samples it is 0.01, so
  // a frame from 2 to 4 covers samples 200 to 400. Stretch divides only the last index: 1.25 gives
  // 320, narrowing the window from the right while its left edge stays.
  const float step = (ranges_[1] - ranges_[0]) / static_cast<float>(samples_);
  int first = RoundToInt((static_cast<double>(zoomRanges[0]) - ranges_[0]) / step);
  int last = RoundToInt((static_cast<double>(zoomRanges[1]) - ranges_[0]) / (stretch_ * step));
  // A window that is empty or reversed becomes two neighbouring samples: 200 and 200 turn into 199
  // and 200, and at the very start 0 and 0 turn into 0 and 1.
  if (first >= last) {
    last = first;
    if (first > 0)
      first = first - 1;
    else
      last = first + 1;
  }
  // The window never reaches past the last sample (sample n does not exist).
  first = std::max(first, 0);
  // The order matters: last is limited first, then first is pulled below it. Of 1000 samples, 1200
  // to 1300 becomes 998 to 999. The earlier exit for fewer than two samples keeps the clamp's
  // limits in order.
  last = std::clamp(last, 1, samples_ - 1);
  first = std::min(first, last - 1);
  zoom_.valid = true;
  // The X range is rebuilt from whole samples so that scale and trace agree. It ends where the
  // sample after last would begin: 200 to 400 at step 0.01 gives 2.00 to 4.01.
  zoomRanges[0] = static_cast<float>(ranges_[0] + static_cast<double>(first) * step);
  zoomRanges[1] = static_cast<float>(ranges_[0] + (static_cast<double>(last) + 1) * step);
  std::copy(zoomRanges, zoomRanges + 6, zoom_.ranges);
  zoom_.first = first;
  zoom_.last = last;
  zoomComputed_ = true;

  // The request is reused for the lower pane, so everything not set here, such as style, fonts and
  // digits, carries over. The second and third texts appear only in the upper pane.
  request.pane = lower;
  request.ranges = zoomRanges;
  request.secondScale = secondScale ? zoomSecond : nullptr;
  request.cursorX = cursorX_[1];
  request.headerRows = (flags & LUPEX_FLAG_ZOOM_HEADER2) ? 2 : (flags & LUPEX_FLAG_ZOOM_HEADER1) ? 1 : 0;
  request.rounded = (flags & LUPEX_FLAG_ZOOM_ROUND_GRID) != 0;
  request.texts[1] = request.texts[2] = nullptr;
  LupexPane lowerPane(request);
  if (!lowerPane.HasSurface()) {
    lowerPane.Finish();
    upperPane.Finish();
    return 0;
  }
  data.first = first;
  // Both ends belong to the window, so 200 to 400 is 201 samples.
  data.count = last - first + 1;
  const int lowerMode = (flags & LUPEX_FLAG_ZOOM_PLUS) ? LUPEX_TRACE_PLUS
                        : (flags & LUPEX_FLAG_ZOOM_DOTS) ? LUPEX_TRACE_DOTS
                                                          : LUPEX_TRACE_LINES;
  // The returned readout index is dropped; GetZoomInfo reports the upper pane's.
  lowerPane.DrawChannels(data, zoomRanges, lowerMode);
  lowerPane.Finish();
  upperPane.Finish();
  return 1;
}

// Row, relative to the area's top, that divides the panes. With zoom off it is the full height, so
// pointer rows inside the area count as the upper pane.
int LupexView::SplitRow(const RECT& area) const {
  const long long height = static_cast<long long>(area.bottom) - area.top;
  return static_cast<int>(zoomOn_ ? height * share_ / 100 : height);
}

bool LupexView::OnMouseMove(const RECT* area, DWORD keys, DWORD position) {
  if (!area) return false;
  CriticalSectionLock hold(lock_);
  const int x = LOWORD(position), y = HIWORD(position);
  if (!HitTestPlot(*area, digitSize_.cx, x, y)) return false;
  const int px = x - area->left, py = y - area->top;
  const int split = SplitRow(*area);
  if (zoomOn_) {
    if (py > split) {
      cursorX_[1] = px;
      return true;
    }
    // Dragging with the right button resizes the selection from its fixed corner. Width and height
    // turn negative when dragging left or up; zero becomes 1 so that the frame never loses its
    // extent. The right button wins when both are down.
    if (keys & 2) {
      selection_.width = px - selection_.x;
      selection_.height = py - selection_.y;
      if (selection_.width == 0) selection_.width = 1;
      if (selection_.height == 0) selection_.height = 1;
      stretch_ = 1.0;
      zoom_.valid = false;
      return true;
    }
    if (keys & 1) {
      cursorX_[0] = px;
      // Dragging with the left button centres the selection on the pointer: at column 250 a width
      // of 100 puts its corner at 200. Size and stretch are kept.
      selection_.x = px - selection_.width / 2;
      selection_.y = py - selection_.height / 2;
      zoom_.valid = false;
      return true;
    }
  }
  cursorX_[py > split ? 1 : 0] = px;
  return true;
}

bool LupexView::OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) {
  CriticalSectionLock hold(lock_);
  // Commands other than 0 and below 255 switch the zoom and need neither an area nor a position,
  // so they come before those tests. Negative toggles; otherwise bit 0 decides, so 1 is on and 2
  // is off.
  if (command != 0 && command < 255) {
    if (command < 0)
      zoomOn_ = !zoomOn_;
    else
      zoomOn_ = (command & 1) != 0;
    stretch_ = 1.0;
    return true;
  }
  if (!area) return false;
  const int x = LOWORD(position), y = HIWORD(position);
  if (!HitTestPlot(*area, digitSize_.cx, x, y)) return false;
  if (!zoomOn_) return true;
  const int px = x - area->left, py = y - area->top;
  if (py <= SplitRow(*area)) {
    if (keys & 2) {
      // A right press starts a new selection of one pixel, which OnMouseMove then enlarges while
      // the button stays down.
      selection_ = Selection{px, py, 1, 1};
    } else if (keys & 1) {
      selection_.x = px - selection_.width / 2;
      selection_.y = py - selection_.height / 2;
    }
    stretch_ = 1.0;
    zoom_.valid = false;
    return true;
  }
  if (command >= 255 && !(keys & 2)) {
    // In the lower pane the bits above the low byte are ten-thousandths of growth: 25600 >> 8 is
    // 100, a factor of 1.01. Repeated commands multiply. Without the left button the stretch is
    // unchanged, while a plain click or the right button resets it to 1 below.
    if (keys & 1) stretch_ *= 1.0 + (command >> 8) * 0.0001;
    zoom_.valid = false;
    return true;
  }
  stretch_ = 1.0;
  zoom_.valid = false;
  return true;
}

void LupexView::GetMinMaxInfo(HWND window, MINMAXINFO* info) {
  if (!info) return;
  CriticalSectionLock hold(lock_);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  int bx, by;
  if (style & WS_THICKFRAME) {
    // The frame counts on both sides, hence the doubling; a caption adds its height once.
    bx = 2 * GetSystemMetrics(SM_CXFRAME);
    by = 2 * GetSystemMetrics(SM_CYFRAME);
  } else {
    bx = 2 * GetSystemMetrics(SM_CXBORDER);
    by = 2 * GetSystemMetrics(SM_CYBORDER);
  }
  if (style & WS_CAPTION) by += GetSystemMetrics(SM_CYCAPTION);
  // The smallest window leaves room for two digit widths and four digit heights inside its frame,
  // or 100 by 100 pixels while no digit size is known.
  if (digitSize_.cx > 0 && digitSize_.cy > 0)
    info->ptMinTrackSize = POINT{bx + 2 * digitSize_.cx, by + 4 * digitSize_.cy};
  else
    info->ptMinTrackSize = POINT{bx + 100, by + 100};
  HWND parent = GetParent(window);
  RECT client{};
  // Only a child window is limited, to its parent's client area plus its own frame: 800 pixels of
  // client width and 8 of frame allow 808. For other windows the maximum passed in stays as it
  // was.
  if (parent && (style & WS_CHILD) && GetClientRect(parent, &client))
    info->ptMaxTrackSize = POINT{bx + client.right - client.left, by + client.bottom - client.top};
}

}  // namespace lupex
