/*
 * Runs each picture as a sequence of BeginDraw, one of the DrawData calls and EndDraw, while the
 * renderer's hooks do the actual pane work. BeginDraw stores the ranges, splits the area, opens
 * the upper pane and, when zoom is on, derives the zoom window from the pointer selection.
 * DrawData relies on that stored state to fill the open panes, and EndDraw finishes them. Mouse
 * calls change the pointer and zoom state that the next BeginDraw reads.
 */
#include "libs/display/LupexViewBase.h"

#include <algorithm>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/win32/WinFloat.h"

namespace lupex {

namespace {
AppearanceFontMaker fontMaker = MakeAppearanceFont;
}  // namespace

// Fixed pitch gives every digit the same width, so a readout keeps its width while its value
// changes.
HFONT MakeAppearanceFont(int height, const char* face) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     PROOF_QUALITY, FIXED_PITCH | FF_MODERN, face);
}

// The pointer is shared by all views and is never null. A new maker takes effect at a view's next
// ApplyAppearance; fonts already made stay as they are.
void SetAppearanceFontMaker(AppearanceFontMaker maker) { fontMaker = maker ? maker : MakeAppearanceFont; }

LupexViewBase::LupexViewBase(const LupexAppearance* appearance, HBITMAP dotBitmap, bool fullHeightZoom)
    : fullHeightZoom_(fullHeightZoom) {
  InitializeCriticalSection(&lock_);
  if (dotBitmap) frameBrush_ = CreatePatternBrush(dotBitmap);
  // Has to be recorded before the stock brush is substituted: the destructor deletes only a brush
  // created here. A failed pattern brush ends up with the gray one too.
  ownBrush_ = frameBrush_ != nullptr;
  if (!frameBrush_) frameBrush_ = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  ApplyAppearance(appearance ? *appearance : kLupexDefaultAppearance);
}

LupexViewBase::~LupexViewBase() {
  if (ownBrush_ && frameBrush_) DeleteObject(frameBrush_);
  if (font_) DeleteObject(font_);
  DeleteCriticalSection(&lock_);
}

LONG LupexViewBase::AddRef() { return InterlockedIncrement(&refs_); }

LONG LupexViewBase::Release() {
  // The count is kept in a local because the object, refs_ included, is gone after the delete.
  const LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return count;
}

// Takes no lock itself: SetAppearance already holds it, and in the constructor no other caller
// knows the object yet.
void LupexViewBase::ApplyAppearance(const LupexAppearance& appearance) {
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
  // Points become pixels at 72 points per inch, in integer arithmetic: 10 points at 96 pixels per
  // inch give 960 / 72 = 13, passed as -13. Only the low byte of fontSize counts as the size.
  font_ = fontMaker(-(points * pixelsPerInch / 72), appearance.faceName);
  // Without a font or a device context the previous digit size stays in force.
  if (font_ && dc) digitSize_ = MeasureDigits(dc, font_, state_.Digits());
  if (dc) ReleaseDC(appearance.window, dc);
  // Host fonts are dropped only once a replacement exists. If creation failed, BeginDraw can still
  // draw with them, provided both the text and the label font are set.
  if (font_) state_.ForgetHostFonts();
}

void LupexViewBase::MeasureDigitSize(HFONT font) {
  HWND window = state_.Appearance().window;
  HDC dc = GetDC(window);
  if (!dc) return;
  digitSize_ = MeasureDigits(dc, font, state_.Digits());
  ReleaseDC(window, dc);
}

void LupexViewBase::SetAppearance(const LupexAppearance* appearance) {
  if (!appearance) return;
  CriticalSectionLock hold(lock_);
  ApplyAppearance(*appearance);
}

DWORD LupexViewBase::SetParameter(DWORD code, void* data) {
  CriticalSectionLock hold(lock_);
  // The renderer is asked first, so a code it claims never reaches the shared state.
  if (OwnParameter(code, data)) return 1;
  const DWORD handled = state_.SetParameter(code, data);
  // digitSize_ has to follow the label font, because BeginDraw derives the smallest pane height
  // from it and the mouse handlers receive its width.
  if (handled && code == LUPEX_PARAM_LABEL_FONT && data && state_.LabelFont()) MeasureDigitSize(state_.LabelFont());
  return handled;
}

// Turns the pointer selection into value ranges and sample indexes. It needs the upper pane open,
// since it uses that pane's layout and memory context. Any failure returns before the zoom window
// is marked valid, and BeginDraw then switches zoom off.
bool LupexViewBase::ComputeZoom(int samples, bool secondScale, float zoomSecond[2]) {
  const float* ranges = ranges_;
  float* zoomRanges = zoomRanges_;
  float step = 0;
  if (!ZoomStep(ranges[0], ranges[1], samples, &step)) return false;
  std::copy(ranges, ranges + 6, zoomRanges);
  if (secondScale) std::copy(state_.SecondScale(), state_.SecondScale() + 2, zoomSecond);
  if (!PaneMemoryDC(0) || !frameBrush_) return false;
  const PaneLayout& l = UpperLayout();
  const LupexPointer::Selection& s = pointer_.selection;
  // Right and bottom are one past the selection's size: x 100 with width 32 gives 133.
  const ZoomFrame frame = ClampZoomFrame(l, s.x, s.y, s.x + s.width + 1, s.y + s.height + 1,
                                         fullHeightZoom_ && (state_.Flags() & LUPEX_FLAG_FULL_HEIGHT_ZOOM) != 0);
  ShowZoomFrame(frame);
  if (!ZoomRanges(l, frame, zoomRanges, secondScale ? zoomSecond : nullptr)) return false;
  const ZoomSamples window = ZoomWindowSamples(ranges[0], step, zoomRanges[0], zoomRanges[1]);
  // The horizontal range is replaced by the one returned along with the sample indexes, so axis
  // and traces describe the same window.
  zoomRanges[0] = window.x0;
  zoomRanges[1] = window.x1;
  LupexState::ZoomWindow& zoom = state_.Zoom();
  zoom.valid = true;
  std::copy(zoomRanges, zoomRanges + 6, zoom.ranges);
  zoom.first = window.first;
  zoom.last = window.last;
  return true;
}

bool LupexViewBase::BeginDraw(HDC dc, const RECT* area, const float ranges[6], int samples, LupexDrawInfo* info,
                           int /*reserved*/) {
  // A picture that was never ended is finished first, so no pane is opened twice.
  if (PaneOpen(0) || PaneOpen(1)) EndDraw();
  if (info) info->valid = 0;
  // A host font wins over the view's own. Both roles need a font, otherwise nothing is opened.
  HFONT scaleFont = state_.TextFont() ? state_.TextFont() : font_;
  HFONT cornerFont = state_.LabelFont() ? state_.LabelFont() : font_;
  if (!scaleFont || !cornerFont || !dc || !area || !ranges) return false;

  win32::FloatExceptionGuard guard;
  CriticalSectionLock hold(lock_);

  RECT upper = *area;
  RECT lower{};
  bool lowerShown = false;
  if (state_.ZoomOn() && state_.ZoomPercent() != 0) {
    // Computed in 64 bits so that height times percent cannot overflow. With height 600, 50
    // percent and digits 16 high, u is 300 and least is 64, so the area splits at top + 300. At 10
    // percent u is only 60, and the upper pane keeps the whole area.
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
  // Works on the member copy, leaving the caller's array untouched. The pane request, ComputeZoom
  // and DrawData all use this copy.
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
  // A count of 0 goes to the pane the pointer was not last in.
  request.pointerSamples = pointer_.pane == LupexPointer::Pane::Upper ? samples : 0;
  request.secondScale = secondScale ? state_.SecondScale() : nullptr;
  request.scaleFont = scaleFont;
  request.digits = state_.Digits();
  request.cornerFont = cornerFont;
  request.cursor = &cursor;
  request.gridFlags = (flags & (LUPEX_FLAG_MAIN_HEADER1 | LUPEX_FLAG_MAIN_HEADER2)) |
                      ((flags & LUPEX_FLAG_MAIN_ROUND_GRID) ? kGridRounded : 0);
  for (int i = 0; i < 3; ++i) request.texts[i] = state_.Text(i);
  if (!OpenPane(0, request, false)) return false;
  if (info) {
    info->memoryDC = PaneMemoryDC(0);
    info->valid |= LUPEX_INFO_MEMORY_DC;
  }
  upperDrawn_ = true;
  // Plus signs take precedence over dots when both flags are set; lines are the fallback.
  traceMode_[0] = (flags & LUPEX_FLAG_MAIN_PLUS) ? LUPEX_TRACE_PLUS
                  : (flags & LUPEX_FLAG_MAIN_DOTS) ? LUPEX_TRACE_DOTS
                                                    : LUPEX_TRACE_LINES;

  // This false differs from the earlier ones: the upper pane is already open, so EndDraw is still
  // needed to finish it.
  if (samples < 1) {
    DropZoomFrame();  // no zoom window is computed for this picture
    return false;
  }
  // A lower pane whose selection is unchanged may keep fading.
  const bool zoomKept = state_.Zoom().valid;
  // zoomKept must be read before this line. ComputeZoom sets the flag again on success, so a later
  // read could not tell a kept window from a new one.
  state_.Zoom().valid = false;
  if (!state_.ZoomOn()) {
    DropZoomFrame();
    return true;
  }

  float zoomSecond[2] = {0, 0};
  if (!ComputeZoom(samples, secondScale, zoomSecond)) {
    // Zoom stays off for later pictures as well, until something turns it on again. The upper pane
    // is unaffected, hence the true result.
    state_.SetZoomOn(false);
    DropZoomFrame();
    return true;
  }
  const LupexState::ZoomWindow& zoom = state_.Zoom();
  if (lowerShown) {
    cursor.x = pointer_.at[1].x;
    cursor.y = pointer_.at[1].y;
    request.pane = lower;
    request.ranges = zoomRanges_;
    // Counts only the samples inside the window, so a pointer index found there is relative to
    // zoom.first.
    request.pointerSamples = pointer_.pane == LupexPointer::Pane::Lower ? zoom.last - zoom.first : 0;
    request.secondScale = secondScale ? zoomSecond : nullptr;
    // Relies on the zoom header flags lying two bits above the main ones: the shift gives both
    // panes the same header bits.
    request.gridFlags = ((flags & (LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_ZOOM_HEADER2)) >> 2) |
                        ((flags & LUPEX_FLAG_ZOOM_ROUND_GRID) ? kGridRounded : 0);
    // The request is reused from the upper pane, so its second and third text must be cleared; the
    // first is shown in both panes.
    request.texts[1] = request.texts[2] = nullptr;
    if (!OpenPane(1, request, zoomKept)) return false;
    traceMode_[1] = (flags & LUPEX_FLAG_ZOOM_PLUS) ? LUPEX_TRACE_PLUS
                    : (flags & LUPEX_FLAG_ZOOM_DOTS) ? LUPEX_TRACE_DOTS
                                                      : LUPEX_TRACE_LINES;
  }

  // The zoom window goes to the host whenever the pointer was last in the
  // lower pane, also when that pane has no room this time.
  if (pointer_.pane == LupexPointer::Pane::Lower && info) {
    // Word 1 is the caller's when no pane wrote it: added as 32-bit words are.
    info->pointerIndex = static_cast<INT>(static_cast<std::uint32_t>(info->pointerIndex) + static_cast<std::uint32_t>(zoom.first));
    std::copy(zoom.ranges, zoom.ranges + 6, info->zoomRanges);
    info->zoomFirst = zoom.first;
    info->zoomLast = zoom.last;
    info->valid |= LUPEX_INFO_ZOOM;
  }
  return true;
}

template <typename T>
int LupexViewBase::DrawData(const T* data, int samples, int channels, int selected, const COLORREF* colours,
                         const float* offsets, const LupexMarker* markers) {
  if (!PaneOpen(0) || !PaneValid(0)) {
    CriticalSectionLock hold(lock_);
    state_.SetLastResult(0);  // code 9 reports this call's result too
    return 0;
  }
  channels = std::clamp(channels, 1, 1000);
  // Must follow the channel clamp: with at least one channel the upper bound is 0 or more, as
  // std::clamp requires. For 4 channels, 9 becomes 3 and -7 becomes -1, no selection.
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
  const int result = DrawPane(0, pane);
  // The zoom window was computed from BeginDraw's count: the lower pane shows
  // only what this call has, and nothing when its window starts beyond that.
  const LupexState::ZoomWindow& zoom = state_.Zoom();
  if (PaneOpen(1) && PaneValid(1) && zoom.valid && zoom.first >= 0 && zoom.first < samples) {
    pane.ranges = zoom.ranges;
    pane.pointerX = pointer_.at[1].x;
    pane.traceMode = traceMode_[1];
    pane.first = zoom.first;
    // A window of 800 to 1200 with 1000 samples draws min(400, 200) = 200 of them. With only 700
    // samples the condition above skips the pane.
    pane.n = std::min(zoom.last - zoom.first, samples - zoom.first);
    // The lower pane's result is dropped; callers and the stored last result get the upper pane's.
    DrawPane(1, pane);
  }
  state_.SetLastResult(result);
  return result;
}

int LupexViewBase::DrawData16(const std::int16_t* data, int samples, int channels, int selected,
                           const COLORREF* colours, const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexViewBase::DrawData32(const std::int32_t* data, int samples, int channels, int selected,
                           const COLORREF* colours, const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexViewBase::DrawDataFloat(const float* data, int samples, int channels, int selected, const COLORREF* colours,
                              const float* offsets, const LupexMarker* markers, int) {
  return DrawData(data, samples, channels, selected, colours, offsets, markers);
}

int LupexViewBase::EndDraw() {
  // Only open panes are finished, so the call does no harm when BeginDraw failed early or opened
  // just one.
  for (int i = 0; i < 2; ++i)
    if (PaneOpen(i)) FinishPane(i);
  return 0;
}

bool LupexViewBase::OnMouseMove(const RECT* area, DWORD keys, DWORD position) {
  if (!area) return false;
  CriticalSectionLock hold(lock_);
  return pointer_.Move(state_, area, digitSize_.cx, keys, position);
}

bool LupexViewBase::OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) {
  CriticalSectionLock hold(lock_);
  // upperDrawn_ stays true once any BeginDraw has opened the upper pane, which tells clicks before
  // the first picture from later ones.
  return pointer_.Button(state_, area, digitSize_.cx, keys, position, command, upperDrawn_);
}

}  // namespace lupex
