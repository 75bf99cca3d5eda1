#include "libs/display/LupexE1View.h"

#include <algorithm>
#include <new>

#include "libs/display/LupexE1Traces.h"
#include "libs/display/LupexEView.h"
#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/win32/WinFloat.h"

namespace lupex {

LupexE1View::LupexE1View(const LupexAppearance* appearance, HBITMAP dotBitmap) {
  InitializeCriticalSection(&lock_);
  if (dotBitmap) frameBrush_ = CreatePatternBrush(dotBitmap);
  ownBrush_ = frameBrush_ != nullptr;
  if (!frameBrush_) frameBrush_ = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  ApplyAppearance(appearance ? *appearance : kLupexDefaultAppearance);
}

LupexE1View::~LupexE1View() {
  panes_[0].Destroy();
  panes_[1].Destroy();
  if (ownBrush_ && frameBrush_) DeleteObject(frameBrush_);
  if (font_) DeleteObject(font_);
  DeleteCriticalSection(&lock_);
}

LONG LupexE1View::AddRef() { return InterlockedIncrement(&refs_); }

LONG LupexE1View::Release() {
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return count;
}

void LupexE1View::ApplyAppearance(const LupexAppearance& appearance) {
  state_.ApplyAppearance(appearance);
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  HDC dc = GetDC(appearance.window);
  int pixelsPerInch = 96;
  if (dc) {
    const int previousMode = SetMapMode(dc, MM_TEXT);
    pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    if (previousMode) SetMapMode(dc, previousMode);
  }
  const int points = appearance.fontSize & 0xFF;
  font_ = MakeAppearanceFont(-(points * pixelsPerInch / 72), appearance.faceName);
  if (font_ && dc) digitSize_ = MeasureDigits(dc, font_, state_.Digits());
  if (dc) ReleaseDC(appearance.window, dc);
  if (font_) state_.ForgetHostFonts();
}

void LupexE1View::MeasureDigitSize(HFONT font) {
  HWND window = state_.Appearance().window;
  HDC dc = GetDC(window);
  if (!dc) return;
  digitSize_ = MeasureDigits(dc, font, state_.Digits());
  ReleaseDC(window, dc);
}

void LupexE1View::SetAppearance(const LupexAppearance* appearance) {
  if (!appearance) return;
  CriticalSectionLock hold(lock_);
  ApplyAppearance(*appearance);
}

DWORD LupexE1View::SetParameter(DWORD code, void* data) {
  CriticalSectionLock hold(lock_);
  switch (code) {
    case LUPEX_PARAM_GET_FADE_LEVEL:
      if (data) *static_cast<int*>(data) = fade_;
      return 1;
    case LUPEX_PARAM_SET_FADE_LEVEL:
      if (data) fade_ = std::clamp(*static_cast<const int*>(data), -1, 100);
      return 1;
    case LUPEX_PARAM_REALIZE_PALETTE:
    case LUPEX_PARAM_REALIZE_PALETTE2:
      // Only palette displays: not once the upper surface was set up for more
      // than 8 bits per pixel.
      if (data && panes_[0].Surface().bits <= 8) RealizeSharedPalette(*static_cast<HDC*>(data));
      return 1;
    default: break;
  }
  const DWORD handled = state_.SetParameter(code, data);
  if (handled && code == LUPEX_PARAM_LABEL_FONT && data && state_.LabelFont()) MeasureDigitSize(state_.LabelFont());
  return handled;
}

bool LupexE1View::ComputeZoom(int samples, const float ranges[6], bool secondScale, float zoomRanges[6],
                              float zoomSecond[2]) {
  float step = 0;
  if (!ZoomStep(ranges[0], ranges[1], samples, &step)) return false;
  std::copy(ranges, ranges + 6, zoomRanges);
  if (secondScale) std::copy(state_.SecondScale(), state_.SecondScale() + 2, zoomSecond);
  LupexE1Pane& upper = panes_[0];
  if (!upper.MemoryDC() || !frameBrush_) return false;
  const PaneLayout& l = upper.Layout();
  const LupexPointer::Selection& s = pointer_.selection;
  // The frame is stored in the upper pane and drawn when it is finished.
  const ZoomFrame frame = ClampZoomFrame(l, s.x, s.y, s.x + s.width + 1, s.y + s.height + 1, false);
  upper.SetZoomFrame(frame, frameBrush_);
  if (!ZoomRanges(l, frame, zoomRanges, secondScale ? zoomSecond : nullptr)) return false;
  const ZoomSamples window = ZoomWindowSamples(ranges[0], step, zoomRanges[0], zoomRanges[1]);
  zoomRanges[0] = window.x0;
  zoomRanges[1] = window.x1;
  LupexState::ZoomWindow& zoom = state_.Zoom();
  zoom.valid = true;
  std::copy(zoomRanges, zoomRanges + 6, zoom.ranges);
  zoom.first = window.first;
  zoom.last = window.last;
  return true;
}

bool LupexE1View::BeginDraw(HDC dc, const RECT* area, const float ranges[6], int samples, LupexDrawInfo* info,
                            int /*reserved*/) {
  if (prepared_[0] || prepared_[1]) EndDraw();
  if (info) info->valid = 0;
  HFONT scaleFont = state_.TextFont() ? state_.TextFont() : font_;
  HFONT cornerFont = state_.LabelFont() ? state_.LabelFont() : font_;
  if (!scaleFont || !cornerFont || !dc || !area || !ranges) return false;

  win32::FloatExceptionGuard guard;
  CriticalSectionLock hold(lock_);

  RECT upper = *area;
  RECT lower{};
  bool lowerShown = false;
  if (state_.ZoomOn() && state_.ZoomPercent() != 0) {
    const long long h = static_cast<long long>(area->bottom) - area->top;
    const long long u = h * state_.ZoomPercent() / 100;
    const long long least = 4LL * digitSize_.cy;
    if (u > least && h - u > least) {
      upper = RECT{area->left, area->top, area->right, static_cast<LONG>(area->top + u)};
      lower = RECT{area->left, static_cast<LONG>(area->top + u), area->right, area->bottom};
      lowerShown = true;
    }
  }

  std::copy(ranges, ranges + 6, ranges_);
  SanitizeRanges(ranges_);
  const DWORD flags = state_.Flags();
  const bool secondScale = state_.HasSecondScale() && (flags & LUPEX_FLAG_SECOND_SCALE);

  LupexPointerCursor& cursor = state_.Cursor();
  cursor.x = pointer_.at[0].x;
  cursor.y = pointer_.at[0].y;
  PaneRequest request;
  request.hostDC = dc;
  request.pane = upper;
  request.appearance = &state_.Appearance();
  request.ranges = ranges_;
  request.info = info;
  request.pointerSamples = pointer_.pane == LupexPointer::Pane::Upper ? samples : 0;
  request.secondScale = secondScale ? state_.SecondScale() : nullptr;
  request.scaleFont = scaleFont;
  request.digits = state_.Digits();
  request.cornerFont = cornerFont;
  request.cursor = &cursor;
  request.gridFlags = (flags & (LUPEX_FLAG_MAIN_HEADER1 | LUPEX_FLAG_MAIN_HEADER2)) |
                      ((flags & LUPEX_FLAG_MAIN_ROUND_GRID) ? kGridRounded : 0);
  for (int i = 0; i < 3; ++i) request.texts[i] = state_.Text(i);
  if (!panes_[0].Prepare(request, fade_)) return false;
  prepared_[0] = true;
  if (info) {
    info->memoryDC = panes_[0].MemoryDC();
    info->valid |= LUPEX_INFO_MEMORY_DC;
  }
  upperDrawn_ = true;
  traceMode_[0] = (flags & LUPEX_FLAG_MAIN_PLUS) ? LUPEX_TRACE_PLUS
                  : (flags & LUPEX_FLAG_MAIN_DOTS) ? LUPEX_TRACE_DOTS
                                                    : LUPEX_TRACE_LINES;

  if (samples < 1) return false;
  // A lower pane whose selection is unchanged keeps fading; a new selection
  // starts it from a clean plot.
  const bool zoomKept = state_.Zoom().valid;
  state_.Zoom().valid = false;
  if (!state_.ZoomOn()) {
    panes_[0].DropZoomFrame();
    return true;
  }

  float zoomSecond[2] = {0, 0};
  if (!ComputeZoom(samples, ranges_, secondScale, zoomRanges_, zoomSecond)) {
    state_.SetZoomOn(false);
    panes_[0].DropZoomFrame();
    return true;
  }
  if (!lowerShown) return true;

  const LupexState::ZoomWindow& zoom = state_.Zoom();
  cursor.x = pointer_.at[1].x;
  cursor.y = pointer_.at[1].y;
  request.pane = lower;
  request.ranges = zoomRanges_;
  request.pointerSamples = pointer_.pane == LupexPointer::Pane::Lower ? zoom.last - zoom.first : 0;
  request.secondScale = secondScale ? zoomSecond : nullptr;
  request.gridFlags = ((flags & (LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_ZOOM_HEADER2)) >> 2) |
                      ((flags & LUPEX_FLAG_ZOOM_ROUND_GRID) ? kGridRounded : 0);
  request.texts[1] = request.texts[2] = nullptr;
  if (!panes_[1].Prepare(request, zoomKept ? fade_ : 0)) return false;
  prepared_[1] = true;
  traceMode_[1] = (flags & LUPEX_FLAG_ZOOM_PLUS) ? LUPEX_TRACE_PLUS
                  : (flags & LUPEX_FLAG_ZOOM_DOTS) ? LUPEX_TRACE_DOTS
                                                    : LUPEX_TRACE_LINES;
  if (pointer_.pane == LupexPointer::Pane::Lower && info) {
    info->pointerIndex += zoom.first;
    std::copy(zoom.ranges, zoom.ranges + 6, info->zoomRanges);
    info->zoomFirst = zoom.first;
    info->zoomLast = zoom.last;
    info->valid |= LUPEX_INFO_ZOOM;
  }
  return true;
}

template <typename T>
int LupexE1View::DrawData(const T* data, int samples, int channels, int selected, const COLORREF* colours,
                          const float* offsets, const LupexMarker* markers) {
  if (!prepared_[0] || !panes_[0].Valid()) return 0;
  channels = std::clamp(channels, 1, 1000);
  selected = std::clamp(selected, -1, channels - 1);
  win32::FloatExceptionGuard guard;
  CriticalSectionLock hold(lock_);
  samples = std::max(samples, 0);
  PaneSamples<T> pane;
  pane.ranges = ranges_;
  pane.pointerX = pointer_.at[0].x;
  pane.traceMode = traceMode_[0];
  pane.data = data;
  pane.n = samples;
  pane.first = 0;
  pane.channels = channels;
  pane.offsets = offsets;
  pane.selected = selected;
  pane.colours = colours;
  pane.markers = markers;
  const int result = DrawChannels(panes_[0], pane);
  // As in the GDI renderer: the lower pane shows only samples this call has.
  const LupexState::ZoomWindow& zoom = state_.Zoom();
  if (prepared_[1] && panes_[1].Valid() && zoom.valid && zoom.first >= 0 && zoom.first < samples) {
    pane.ranges = zoom.ranges;
    pane.pointerX = pointer_.at[1].x;
    pane.traceMode = traceMode_[1];
    pane.first = zoom.first;
    pane.n = std::min(zoom.last - zoom.first, samples - zoom.first);
    DrawChannels(panes_[1], pane);
  }
  state_.SetLastResult(result);
  return result;
}

int LupexE1View::DrawData16(const std::int16_t* data, int samples, int channels, int selected,
                            const COLORREF* colours, const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexE1View::DrawData32(const std::int32_t* data, int samples, int channels, int selected,
                            const COLORREF* colours, const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexE1View::DrawDataFloat(const float* data, int samples, int channels, int selected, const COLORREF* colours,
                               const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexE1View::EndDraw() {
  for (int i = 0; i < 2; ++i) {
    if (!prepared_[i]) continue;
    panes_[i].Finish();
    prepared_[i] = false;
  }
  return 0;
}

bool LupexE1View::OnMouseMove(const RECT* area, DWORD keys, DWORD position) {
  if (!area) return false;
  CriticalSectionLock hold(lock_);
  return pointer_.Move(state_, area, digitSize_.cx, keys, position);
}

bool LupexE1View::OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) {
  CriticalSectionLock hold(lock_);
  return pointer_.Button(state_, area, digitSize_.cx, keys, position, command, upperDrawn_);
}

}  // namespace lupex
