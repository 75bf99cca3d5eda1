#include "libs/display/LupexDrawContext.h"

#include <string>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"

namespace lupex {

namespace {

// The bitmap the object kept from an earlier drawing, when it has the pane's
// size and the host draws on a colour surface.
HBITMAP KeptBitmap(const PaneRequest& r, int width, int height) {
  if (!r.keptBitmap || !*r.keptBitmap || GetObjectType(r.hostDC) == OBJ_MEMDC) return nullptr;
  BITMAP info{};
  if (!GetObjectA(*r.keptBitmap, sizeof info, &info)) return nullptr;
  if (info.bmWidth != width || info.bmHeight != height) return nullptr;
  return *r.keptBitmap;
}

}  // namespace

LupexDrawContext::LupexDrawContext(const PaneRequest& request) { Create(request); }

LupexDrawContext::~LupexDrawContext() { Release(); }

void LupexDrawContext::Create(const PaneRequest& r) {
  const LupexAppearance& a = *r.appearance;
  const int width = r.pane.right - r.pane.left + 1;
  const int height = r.pane.bottom - r.pane.top + 1;
  if (a.xDivisions <= 0 || a.yDivisions <= 0 || width < kMinPaneSize || height < kMinPaneSize) return;
  hostDC_ = r.hostDC;
  left_ = r.pane.left;
  top_ = r.pane.top;

  memoryDC_ = CreateCompatibleDC(r.hostDC);
  if (!memoryDC_) return;
  SetMapMode(memoryDC_, MM_TEXT);
  SetROP2(memoryDC_, R2_COPYPEN);
  SetBkColor(memoryDC_, 0xFFFFFF);
  SetBkMode(memoryDC_, TRANSPARENT);
  SetTextColor(memoryDC_, a.textColour);
  bitmap_ = KeptBitmap(r, width, height);
  ownBitmap_ = bitmap_ == nullptr;
  if (!bitmap_) bitmap_ = CreateCompatibleBitmap(r.hostDC, width, height);
  if (!bitmap_) return;
  if (ownBitmap_ && r.keptBitmap && GetObjectType(r.hostDC) != OBJ_MEMDC) {
    if (*r.keptBitmap) DeleteObject(*r.keptBitmap);
    *r.keptBitmap = bitmap_;
    ownBitmap_ = false;
  }
  previousBitmap_ = SelectObject(memoryDC_, bitmap_);
  if (!previousBitmap_) return;
  previousFont_ = SelectObject(memoryDC_, r.scaleFont);

  const float* ranges = r.ranges;
  const int digits = NumberDigits(ranges[2], ranges[3], r.digits);
  const Size label = LabelSize(MeasureDigits(memoryDC_, r.scaleFont, digits));

  layout_ = ComputeLayout(width, height, digits, label, HeaderRows(r.gridFlags), r.secondScale != nullptr);
  const PaneLayout& l = layout_;

  // The background around the plot, then the plot: every pixel is painted once.
  const int plotLeft = l.leftMargin + 1, plotTop = l.headerHeight + 1;
  const int plotRight = l.leftMargin + l.plotWidth - 1, plotBottom = l.headerHeight + l.plotHeight - 1;
  if (plotLeft < plotRight && plotTop < plotBottom && plotLeft >= 0 && plotTop >= 0 && plotRight <= width &&
      plotBottom <= height) {
    FillArea(memoryDC_, 0, 0, width, plotTop, a.backgroundColour);
    FillArea(memoryDC_, 0, plotBottom, width, height, a.backgroundColour);
    FillArea(memoryDC_, 0, plotTop, plotLeft, plotBottom, a.backgroundColour);
    FillArea(memoryDC_, plotRight, plotTop, width, plotBottom, a.backgroundColour);
  } else {
    FillArea(memoryDC_, 0, 0, width, height, a.backgroundColour);
  }
  if (r.cornerFont) SelectObject(memoryDC_, r.cornerFont);

  FillArea(memoryDC_, plotLeft, plotTop, plotRight, plotBottom, a.plotColour);
  DrawPaneBevels(memoryDC_, l);

  DrawCornerTexts(memoryDC_, l, r.texts, r.secondScale != nullptr);
  SelectObject(memoryDC_, r.scaleFont);

  if (!l.PlotUsable()) return;
  const Divisions divisions = DivisionCounts(l, a.xDivisions, a.yDivisions, a.gridOptions);
  if (!divisions.ok) return;
  DrawGrid(r, divisions);

  cursor_ = PlaceCursor(l, r.cursor, ranges);
  fill_ = a.fillColour;
  if (cursor_.kind != 0 && (fill_ >> 24) == 0) DrawPointerCursor(memoryDC_, l, cursor_);

  const RECT inner = l.Interior();
  clip_ = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
  if (!clip_) return;
  valid_ = true;

  ReportPointer(l, cursor_, r.pointerSamples, r.info);
}

void LupexDrawContext::DrawGrid(const PaneRequest& r, Divisions divisions) {
  const LupexAppearance& a = *r.appearance;
  const PaneLayout& l = layout_;
  DWORD gridFlags = r.gridFlags;
  if (HasText(r.texts[1]) && l.headerHeight < 2) gridFlags |= kGridSkipMark;

  HPEN pen = CreatePen(GridPenStyle(a.gridStyle), 1, a.gridColour);
  if (!pen) return;
  HGDIOBJ previousPen = SelectObject(memoryDC_, pen);

  const GridPlan plan = PlanGrid(l, r.ranges, divisions, a.gridOptions, gridFlags, r.secondScale);
  const int plotTop = l.headerHeight + 1, plotBottom = l.headerHeight + l.plotHeight - 2;
  const int plotLeft = l.leftMargin + 1, plotRight = l.leftMargin + l.plotWidth - 2;
  for (const GridMark& m : plan.x) {
    if (!XMarkShown(l, m.offset)) continue;
    if (XLineShown(l, m.offset)) {
      MoveToEx(memoryDC_, plotLeft + m.offset, plotTop, nullptr);
      LineTo(memoryDC_, plotLeft + m.offset, plotBottom);
    }
    const std::string text = FormatScaleNumber(m.value, plan.xDecimals, l.digits);
    DrawText(memoryDC_, XLabelOrigin(l, m.offset, TextExtent(memoryDC_, text)), text);
  }
  for (const GridMark& m : plan.y) {
    if (!YMarkShown(l, m.offset)) continue;
    const int row = l.headerHeight + 2 + m.offset;
    if (YLineShown(l, m.offset)) {
      MoveToEx(memoryDC_, plotLeft, row, nullptr);
      LineTo(memoryDC_, plotRight, row);
    }
    const std::string text = FormatScaleNumber(m.value, plan.yDecimals, l.digits);
    const POINT at = YLabelOrigin(l, m.offset, TextExtent(memoryDC_, text));
    DrawText(memoryDC_, at, text);
    if (m.second) DrawText(memoryDC_, POINT{SecondLabelLeft(l), at.y},
                           FormatScaleNumber(*m.second, plan.yDecimals, l.digits));
  }
  for (int x : plan.xTicks) {
    MoveToEx(memoryDC_, x, l.headerHeight + l.plotHeight - 3, nullptr);
    LineTo(memoryDC_, x, l.headerHeight + l.plotHeight - 8);
  }
  for (int y : plan.yTicks) {
    MoveToEx(memoryDC_, plotLeft, y, nullptr);
    LineTo(memoryDC_, l.leftMargin + 6, y);
  }

  SelectObject(memoryDC_, previousPen);
  DeleteObject(pen);
}

void LupexDrawContext::FinishPane() {
  if (memoryDC_) SelectClipRgn(memoryDC_, nullptr);
  if (clip_) {
    DeleteObject(clip_);
    clip_ = nullptr;
  }
  if (valid_) {
    if (cursor_.kind != 0 && (fill_ >> 24) != 0 && cursor_.x >= 0 && cursor_.y >= 0)
      DrawPointerCursor(memoryDC_, layout_, cursor_);
    BitBlt(hostDC_, left_, top_, layout_.width, layout_.height, memoryDC_, 0, 0, SRCCOPY);
  }
  Release();
}

void LupexDrawContext::Release() {
  valid_ = false;
  if (memoryDC_) SelectClipRgn(memoryDC_, nullptr);
  if (clip_) DeleteObject(clip_);
  clip_ = nullptr;
  if (memoryDC_) {
    if (previousFont_) SelectObject(memoryDC_, previousFont_);
    if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
  }
  previousFont_ = previousBitmap_ = nullptr;
  if (bitmap_ && ownBitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  if (memoryDC_) DeleteDC(memoryDC_);
  memoryDC_ = nullptr;
}

}  // namespace lupex
