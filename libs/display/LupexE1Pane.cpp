/*
 * Paints one pane from two stores: a bitmap in a memory device context holds the frame, corner
 * texts and labels, and a pixel surface holds the plot with its grid and traces. Prepare opens a
 * drawing and sets valid_, callers then draw into the surface, defer trace columns or queue
 * markers, and Finish closes it by copying the result to the host. Both stores are reused between
 * drawings: a key tells whether the frame still fits, and a list of touched columns lets the
 * surface be restored instead of repainted. Whoever changes either store has to report it, or the
 * next drawing shows stale pixels.
 */
#include "libs/display/LupexE1Pane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/gdi/GdiColumnLines.h"

namespace lupex {

namespace {

// Marker records are kept in blocks of this many.
constexpr std::size_t kMarkerBlock = 64;

}  // namespace

LupexE1Pane::~LupexE1Pane() { Destroy(); }

// The objects the context came with go back in first, because GDI does not delete a bitmap that is
// still selected into a context; Destroy and Prepare rely on this before they delete bitmap_.
// After Finish both handles are null already and only the context is left to delete.
void LupexE1Pane::DeleteMemoryDC() {
  if (!memoryDC_) return;
  SelectClipRgn(memoryDC_, nullptr);
  if (previousFont_) SelectObject(memoryDC_, previousFont_);
  if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
  previousFont_ = previousBitmap_ = nullptr;
  DeleteDC(memoryDC_);
  memoryDC_ = nullptr;
}

void LupexE1Pane::Destroy() {
  valid_ = false;
  DeleteMemoryDC();
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bitmapWidth_ = bitmapHeight_ = bitmapClass_ = 0;
  frameKept_ = false;
  markers_.clear();
  markers_.shrink_to_fit();
  deferred_.clear();
  surface_ = PixelSurface{};
  surface_.mmx = DetectMmx();
  frameBrush_ = nullptr;
}

bool LupexE1Pane::DeferColumns(std::uint32_t pixel, std::vector<int>&& from, std::vector<int>&& to) {
  // Each refusal comes before the vectors are moved from, so a caller that gets false still has
  // its runs and can draw them itself, as DrawChannels does. Surfaces of 8 bits and memory device
  // contexts as host are refused because Finish does not take its direct path for them.
  if (!valid_ || surface_.bits <= 8 || from.size() != to.size() || GetObjectType(hostDC_) == OBJ_MEMDC) return false;
  deferred_.push_back(ColumnRuns{pixel, std::move(from), std::move(to)});
  return true;
}

void LupexE1Pane::DrawDeferred() {
  for (const ColumnRuns& c : deferred_) {
    for (std::size_t i = 0; i < c.from.size(); ++i) {
      if (c.from[i] >= c.to[i]) continue;
      const int x = static_cast<int>(i);
      // The end row is exclusive: a run from 3 to 7 draws rows 3 to 6, and the same rows are noted
      // so that RestoreSurface can take them out again.
      VerticalLine(surface_, x, c.from[i], c.to[i] - 1, c.pixel);
      NoteColumn(x, c.from[i], c.to[i] - 1);
    }
  }
  deferred_.clear();
}

bool LupexE1Pane::Prepare(const PaneRequest& r, int fadeLevel) {
  // A picture that fades or stays is the last one with its traces.
  if (fadeLevel != 0) DrawDeferred();
  // At level 0 the waiting columns are dropped undrawn: they went onto the host only, so the
  // surface does not have to be cleaned of them.
  deferred_.clear();
  // Stays false through every early return, so after a failed preparation Finish shows nothing and
  // DeferColumns refuses.
  valid_ = false;
  markers_.clear();
  DeleteMemoryDC();
  const LupexAppearance& a = *r.appearance;
  const int width = r.pane.right - r.pane.left + 1;
  const int height = r.pane.bottom - r.pane.top + 1;
  if (a.xDivisions <= 0 || a.yDivisions <= 0 || width < kMinPaneSize || height < kMinPaneSize) return false;
  hostDC_ = r.hostDC;
  left_ = r.pane.left;
  top_ = r.pane.top;

  memoryDC_ = CreateCompatibleDC(r.hostDC);
  if (!memoryDC_) return false;
  const int displayClass = GetDeviceCaps(r.hostDC, BITSPIXEL) <= 8 ? 8 : 32;
  // The pane bitmap keeps the picture around the plot from the last drawing
  // when nothing else was drawn over it: a drawing of the same kind leaves it.
  const PlainKey key = MakePlainKey(r, width, height);
  bool frameAgain = frameKept_ && frameKey_ == key;
  // Cleared until the preparation succeeds, so a drawing that stops halfway is not mistaken for a
  // finished frame.
  frameKept_ = false;
  if (!bitmap_ || bitmapWidth_ != width || bitmapHeight_ != height || bitmapClass_ != displayClass) {
    frameAgain = false;
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = CreateCompatibleBitmap(r.hostDC, width, height);
    bitmapWidth_ = bitmap_ ? width : 0;
    bitmapHeight_ = bitmap_ ? height : 0;
    bitmapClass_ = bitmap_ ? displayClass : 0;
  }
  if (!bitmap_) return false;
  SetMapMode(memoryDC_, MM_TEXT);
  SetROP2(memoryDC_, R2_COPYPEN);
  SetBkColor(memoryDC_, 0xFFFFFF);
  SetBkMode(memoryDC_, TRANSPARENT);
  SetTextColor(memoryDC_, a.textColour);
  previousBitmap_ = SelectObject(memoryDC_, bitmap_);
  if (!previousBitmap_) return false;
  previousFont_ = SelectObject(memoryDC_, r.scaleFont);

  const float* ranges = r.ranges;
  const int digits = NumberDigits(ranges[2], ranges[3], r.digits);
  const Size label = LabelSize(MeasureDigits(memoryDC_, r.scaleFont, digits));
  layout_ = ComputeLayout(width, height, digits, label, HeaderRows(r.gridFlags), r.secondScale != nullptr);
  const PaneLayout& l = layout_;
  // The plot interior shows the surface, blitted over it when the pane is
  // finished: only the background around it is painted.
  const RECT in = l.Interior();
  if (frameAgain) {
    // Background, bevels, corner texts and labels are those of the last drawing.
  } else if (l.PlotUsable() && in.left < in.right && in.top < in.bottom && in.left >= 0 && in.top >= 0 &&
             in.right <= width && in.bottom <= height) {
    FillArea(memoryDC_, 0, 0, width, in.top, a.backgroundColour);
    FillArea(memoryDC_, 0, in.bottom, width, height, a.backgroundColour);
    FillArea(memoryDC_, 0, in.top, in.left, in.bottom, a.backgroundColour);
    FillArea(memoryDC_, in.right, in.top, width, in.bottom, a.backgroundColour);
  } else {
    FillArea(memoryDC_, 0, 0, width, height, a.backgroundColour);
  }

  if (!frameAgain) {
    if (r.cornerFont) SelectObject(memoryDC_, r.cornerFont);
    DrawPaneBevels(memoryDC_, l);
    DrawCornerTexts(memoryDC_, l, r.texts, r.secondScale != nullptr);
    SelectObject(memoryDC_, r.scaleFont);
  }

  if (!l.PlotUsable()) return false;
  const Divisions divisions = DivisionCounts(l, a.xDivisions, a.yDivisions, a.gridOptions);
  if (!divisions.ok) return false;

  const std::uint32_t plot = ToPixel(a.plotColour);
  const bool made = SetupSurface(surface_, header_, l.plotWidth - 3, l.plotHeight - 3, displayClass, plot);
  // A clean plot like the last one starts from the kept surface.
  if (fadeLevel == 0 && !made && RestoreSurface(key, displayClass)) {
    // The restored picture already has its grid lines; only the labels are missing, and only when
    // the frame was repainted.
    if (!frameAgain) DrawGrid(r, divisions, false, true);
  } else {
    // Level 0 fills, a positive level fades by at most 100, and a negative one leaves the pixels
    // as they are. The grid lines are then drawn afresh in all three cases.
    if (fadeLevel == 0)
      FillSurface(surface_, plot);
    else if (fadeLevel > 0)
      FadeSurface(surface_, std::min(fadeLevel, 100), plot);
    DrawGrid(r, divisions, true, !frameAgain);
    plainValid_ = false;
    // The copy is taken only when the previous drawing was clean and had the same key, so a pane
    // whose key changes each time never pays for it. It must happen here, after the grid and
    // before the traces.
    if (fadeLevel == 0 && lastClean_ && lastKey_ == key) {
      plainSurface_ = surface_.pixels;
      plainValid_ = true;
      plainKey_ = key;
      plainClass_ = displayClass;
    }
  }
  lastKey_ = key;
  lastClean_ = fadeLevel == 0;
  // If a plain copy is valid, the surface equals it at this point, so the record of changes starts
  // empty.
  surfaceDirty_.clear();
  surfaceDirtyPixels_ = 0;
  surfaceDirtyAll_ = false;

  cursor_ = PlaceCursor(l, r.cursor, ranges);
  valid_ = true;
  // A host given the memory DC may draw anywhere in the pane.
  frameKept_ = r.info == nullptr;
  frameKey_ = key;
  ReportPointer(l, cursor_, r.pointerSamples, r.info);
  return true;
}

bool LupexE1Pane::RestoreSurface(const PlainKey& key, int displayClass) {
  if (!plainValid_ || !(plainKey_ == key) || plainClass_ != displayClass ||
      plainSurface_.size() != surface_.pixels.size())
    return false;
  // Put back column by column a pixel costs many times what it costs in a
  // fill of whole rows: after dense traces (or anything else) the surface is
  // painted again.
  const std::size_t area = static_cast<std::size_t>(surface_.width) * static_cast<std::size_t>(surface_.height);
  // A 400 by 200 surface has 80000 pixels, so more than 5000 noted ones mean a repaint. Rows noted
  // twice count twice.
  if (surfaceDirtyAll_ || surfaceDirtyPixels_ > area / 16) return false;
  const std::size_t stride = static_cast<std::size_t>(surface_.stride);
  for (const DirtyColumn& d : surfaceDirty_) {
    if (d.x < 0 || d.x >= surface_.width) continue;
    const int top = std::max(d.top, 0), bottom = std::min(d.bottom, surface_.height - 1);
    for (int y = top; y <= bottom; ++y) {
      // Rows are kept bottom-up (PixelSurface::Row).
      const std::size_t at = static_cast<std::size_t>(surface_.height - 1 - y) * stride + static_cast<std::size_t>(d.x);
      surface_.pixels[at] = plainSurface_[at];
    }
  }
  return true;
}

void LupexE1Pane::DrawGrid(const PaneRequest& r, Divisions divisions, bool lines, bool labels) {
  const LupexAppearance& a = *r.appearance;
  const PaneLayout& l = layout_;
  DWORD gridFlags = r.gridFlags;
  if (HasText(r.texts[1]) && l.headerHeight < 2) gridFlags |= kGridSkipMark;
  const GridPlan plan = PlanGrid(l, r.ranges, divisions, a.gridOptions, gridFlags, r.secondScale);
  const std::uint32_t grid = ToPixel(a.gridColour);

  // Labels that would run into each other are left out.
  bool xLabels = true, yLabels = true;
  // With kGridRounded the gap between the first two y marks decides, and x labels are not tested.
  // Otherwise the mean gap counts: a plotWidth of 402 with 10 divisions gives 40 pixels, so a
  // label 39 wide is drawn and one 40 wide is not.
  if (gridFlags & kGridRounded) {
    if (plan.y.size() >= 2) yLabels = std::abs(plan.y[1].offset - plan.y[0].offset) > l.labelHeight;
  } else {
    xLabels = l.labelWidth < static_cast<double>(l.plotWidth - 2) / divisions.nx;
    yLabels = l.labelHeight < static_cast<double>(l.plotHeight - 2) / divisions.ny;
  }

  for (const GridMark& m : plan.x) {
    if (!XMarkShown(l, m.offset)) continue;
    if (lines && XLineShown(l, m.offset)) VerticalLine(surface_, m.offset, 0, l.plotHeight - 2, grid);
    if (!labels || !xLabels) continue;
    const std::string text = FormatScaleNumber(m.value, plan.xDecimals, l.digits);
    DrawText(memoryDC_, XLabelOrigin(l, m.offset, TextExtent(memoryDC_, text)), text);
  }
  for (const GridMark& m : plan.y) {
    if (!YMarkShown(l, m.offset)) continue;
    if (lines && YLineShown(l, m.offset)) HorizontalLine(surface_, 0, m.offset, l.plotWidth - 2, grid);
    if (!labels || !yLabels) continue;
    const std::string text = FormatScaleNumber(m.value, plan.yDecimals, l.digits);
    const POINT at = YLabelOrigin(l, m.offset, TextExtent(memoryDC_, text));
    DrawText(memoryDC_, at, text);
    if (m.second)
      DrawText(memoryDC_, POINT{SecondLabelLeft(l), at.y}, FormatScaleNumber(*m.second, plan.yDecimals, l.digits));
  }
  if (!lines) return;
  // The x ticks are in pane pixels while the surface begins at leftMargin + 1: with a margin of
  // 40, a tick at 61 lands in column 20.
  for (int x : plan.xTicks) VerticalLine(surface_, x - l.leftMargin - 1, l.plotHeight - 3, l.plotHeight - 8, grid);
  for (int y : plan.yTicks) HorizontalLine(surface_, 0, y - l.headerHeight - 2, 5, grid);
}

void LupexE1Pane::QueueMarker(int shape, int x, int y, COLORREF colour, COLORREF fill) {
  if (markers_.size() == markers_.capacity()) markers_.reserve(markers_.size() + kMarkerBlock);
  markers_.push_back(QueuedMarker{shape, x, y, colour, fill});
}

// The brush is borrowed: the pane does not delete it, and it has to stay alive while Finish uses
// it, until DropZoomFrame or Destroy forgets it.
void LupexE1Pane::SetZoomFrame(const ZoomFrame& frame, HBRUSH brush) {
  frame_ = frame;
  frameBrush_ = brush;
}

void LupexE1Pane::Finish() {
  // A second call after one drawing ends here too, since valid_ is cleared below.
  if (!valid_ || !memoryDC_) {
    valid_ = false;
    return;
  }
  valid_ = false;
  const PaneLayout& l = layout_;
  const RECT inner = l.Interior();
  const bool cursor = cursor_.kind != 0 && cursor_.x >= 0 && cursor_.y >= 0;
  // The direct path needs a plot with nothing on top, pixels that need no palette, and a surface
  // exactly as large as the interior, since otherwise the four strips and the surface would
  // overlap or leave a gap.
  if (markers_.empty() && !cursor && !frameBrush_ && surface_.bits > 8 && !surface_.pixels.empty() &&
      surface_.width == inner.right - inner.left && surface_.height == inner.bottom - inner.top &&
      GetObjectType(hostDC_) != OBJ_MEMDC) {
    // Nothing goes over the surface: the host gets the frame around it from
    // the pane bitmap and the surface itself, each pixel copied once.
    const int w = l.width, h = l.height;
    BitBlt(hostDC_, left_, top_, w, inner.top, memoryDC_, 0, 0, SRCCOPY);
    BitBlt(hostDC_, left_, top_ + inner.bottom, w, h - inner.bottom, memoryDC_, 0, inner.bottom, SRCCOPY);
    BitBlt(hostDC_, left_, top_ + inner.top, inner.left, inner.bottom - inner.top, memoryDC_, 0, inner.top, SRCCOPY);
    BitBlt(hostDC_, left_ + inner.right, top_ + inner.top, w - inner.right, inner.bottom - inner.top, memoryDC_,
           inner.right, inner.top, SRCCOPY);
    SetDIBitsToDevice(hostDC_, left_ + inner.left, top_ + inner.top, static_cast<DWORD>(surface_.width),
                      static_cast<DWORD>(surface_.height), 0, 0, 0, static_cast<UINT>(surface_.height),
                      surface_.pixels.data(), reinterpret_cast<const BITMAPINFO*>(&header_), DIB_RGB_COLORS);
    // The traces kept out of the surface go over its copy.
    const RECT onHost{left_ + inner.left, top_ + inner.top, left_ + inner.left + surface_.width,
                      top_ + inner.top + surface_.height};
    // They stay in deferred_ afterwards: a next drawing that fades or keeps the picture has to put
    // them into the surface first, while a clean one drops them.
    for (const ColumnRuns& c : deferred_)
      QorDrawColumnLinesIn(hostDC_, &onHost, ToColorRef(c.pixel), onHost.left, onHost.top, c.from.data(),
                           c.to.data(), static_cast<int>(c.from.size()));
    if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
    if (previousFont_) SelectObject(memoryDC_, previousFont_);
    previousBitmap_ = previousFont_ = nullptr;
    return;
  }
  DrawDeferred();
  // The clip keeps markers, cursor and zoom frame inside the plot, so that the frame around it can
  // be reused by the next drawing.
  HRGN clip = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
  if (clip)
    SelectClipRgn(memoryDC_, clip);
  else
    frameKept_ = false;  // what goes over the surface is not kept within the plot
  BlitSurface(surface_, header_, memoryDC_, l.leftMargin + 1, l.headerHeight + 1);
  for (const QueuedMarker& m : markers_) DrawMarkerShape(memoryDC_, m.shape, l, m.x, m.y, m.colour, m.fill);
  markers_.clear();
  if (cursor) DrawPointerCursor(memoryDC_, l, cursor_);
  if (frameBrush_) {
    SetBkColor(memoryDC_, 0xFFFFFF);
    SetTextColor(memoryDC_, 0x000000);
    // FrameRect leaves out the right and bottom edge, hence the added 1: a frame from 10 to 50 is
    // passed as 10 to 51.
    const RECT rect{frame_.left, frame_.top, frame_.right + 1, frame_.bottom + 1};
    FrameRect(memoryDC_, &rect, frameBrush_);
  }
  SelectClipRgn(memoryDC_, nullptr);
  if (clip) DeleteObject(clip);
  BitBlt(hostDC_, left_, top_, l.width, l.height, memoryDC_, 0, 0, SRCCOPY);
  if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
  if (previousFont_) SelectObject(memoryDC_, previousFont_);
  previousBitmap_ = previousFont_ = nullptr;
}

}  // namespace lupex
