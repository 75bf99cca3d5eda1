/*
 * Paints one pane into an off-screen bitmap during construction and copies it to the host in
 * FinishPane; traces are added between the two. If the display object keeps both the bitmap and a
 * PlainPicture, the picture without traces is stored with a key of its inputs, and a later drawing
 * with an equal key restores it instead of painting. This works only if whatever is drawn over it
 * is reported through NoteColumns or NoteAnything, or handed to DeferColumnLines. When Create
 * gives up early, valid_ stays false and FinishPane only frees.
 */
#include "libs/display/LupexDrawContext.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/gdi/GdiColumnLines.h"

namespace lupex {

namespace {

// An appearance field that changes the picture has to be compared here, or a change to it would
// bring back the old picture.
bool SameAppearance(const LupexAppearance& a, const LupexAppearance& b) {
  return a.flags == b.flags && a.xDivisions == b.xDivisions && a.yDivisions == b.yDivisions &&
         a.gridOptions == b.gridOptions && a.backgroundColour == b.backgroundColour &&
         a.plotColour == b.plotColour && a.gridColour == b.gridColour && a.textColour == b.textColour &&
         a.fillColour == b.fillColour && a.gridStyle == b.gridStyle && a.faceName == b.faceName &&
         a.fontSize == b.fontSize && a.digits == b.digits && a.window == b.window;
}

}  // namespace

PlainKey MakePlainKey(const PaneRequest& r, int width, int height) {
  // Starts from zeroed members, so parts that the request leaves out compare equal between two
  // keys.
  PlainKey k;
  k.width = width;
  k.height = height;
  k.appearance = *r.appearance;
  std::memcpy(k.ranges, r.ranges, sizeof k.ranges);
  k.digits = r.digits;
  k.scaleFont = r.scaleFont;
  k.cornerFont = r.cornerFont;
  if (r.scaleFont) GetObjectA(r.scaleFont, sizeof k.scaleLog, &k.scaleLog);
  if (r.cornerFont) GetObjectA(r.cornerFont, sizeof k.cornerLog, &k.cornerLog);
  k.secondScale = r.secondScale != nullptr;
  if (r.secondScale) std::memcpy(k.second, r.secondScale, sizeof k.second);
  k.gridFlags = r.gridFlags;
  for (int i = 0; i < 3; ++i) {
    // Kept apart from the text, since a null text and an empty one would both leave an empty
    // string in the key.
    k.hasText[i] = r.texts[i] != nullptr;
    if (r.texts[i]) k.texts[i] = r.texts[i];
  }
  k.hasCursor = r.cursor != nullptr;
  if (r.cursor) k.cursor = *r.cursor;
  return k;
}

namespace {

// Runs `use` with a memory device context that has `bitmap` selected; false
// when there was none.
template <typename Use>
bool WithBitmapDC(HDC like, HBITMAP bitmap, Use use) {
  // A bitmap can be selected into only one device context at a time. It is therefore taken out
  // again before the context is deleted, which leaves it free for the next use.
  HDC dc = CreateCompatibleDC(like);
  if (!dc) return false;
  HGDIOBJ previous = SelectObject(dc, bitmap);
  if (previous) {
    use(dc);
    SelectObject(dc, previous);
  }
  DeleteDC(dc);
  return previous != nullptr;
}

// The bitmap the object kept from an earlier drawing, when it has the pane's
// size and the host draws on a colour surface.
HBITMAP KeptBitmap(const PaneRequest& r, int width, int height) {
  // Bitmaps compatible with a memory DC take the format of the bitmap selected there, so one kept
  // from another host might not fit.
  if (!r.keptBitmap || !*r.keptBitmap || GetObjectType(r.hostDC) == OBJ_MEMDC) return nullptr;
  BITMAP info{};
  if (!GetObjectA(*r.keptBitmap, sizeof info, &info)) return nullptr;
  if (info.bmWidth != width || info.bmHeight != height) return nullptr;
  return *r.keptBitmap;
}

}  // namespace

bool PlainKey::operator==(const PlainKey& o) const {
  // Compares bytes, not values: 0.0f and -0.0f count as different. Such a false difference costs a
  // repaint but never shows a wrong picture.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  return width == o.width && height == o.height && SameAppearance(appearance, o.appearance) &&
         same(ranges, o.ranges) && digits == o.digits && scaleFont == o.scaleFont && cornerFont == o.cornerFont &&
         same(scaleLog, o.scaleLog) && same(cornerLog, o.cornerLog) && secondScale == o.secondScale &&
         same(second, o.second) && gridFlags == o.gridFlags && hasText[0] == o.hasText[0] &&
         hasText[1] == o.hasText[1] && hasText[2] == o.hasText[2] && texts[0] == o.texts[0] &&
         texts[1] == o.texts[1] && texts[2] == o.texts[2] && hasCursor == o.hasCursor && same(cursor, o.cursor);
}

PlainPicture::~PlainPicture() {
  // Only the copy belongs to this object; `of` merely identifies the pane bitmap and is not
  // deleted here.
  if (copy) DeleteObject(copy);
}

LupexDrawContext::LupexDrawContext(const PaneRequest& request) { Create(request); }

void LupexDrawContext::NoteColumns(int x, const int* top, const int* bottom, int count) {
  // Once anything else was drawn, the whole picture is copied back, so single spans no longer
  // matter.
  if (!plain_ || plain_->anything || count <= 0) return;
  // Entries beyond columnsUsed are left over from earlier drawings and are filled again, which
  // reuses the storage of their vectors.
  if (plain_->columnsUsed == plain_->columns.size()) plain_->columns.emplace_back();
  PlainPicture::Columns& c = plain_->columns[plain_->columnsUsed++];
  c.x = x;
  c.top.assign(top, top + count);
  c.bottom.assign(bottom, bottom + count);
  // Rows 3 to 7 add 5 pixels; a column whose top lies below its bottom is empty and adds none.
  for (int i = 0; i < count; ++i)
    if (top[i] <= bottom[i]) plain_->columnPixels += static_cast<std::size_t>(bottom[i] - top[i]) + 1;
}

void LupexDrawContext::NoteAnything() {
  // The lines kept back come first, so that what the caller draws next lies over them.
  if (!deferred_.empty()) DrawDeferred();
  if (plain_) plain_->anything = true;
}

bool LupexDrawContext::DeferColumnLines(COLORREF colour, int x, std::vector<int>&& from, std::vector<int>&& to) {
  // After something else was drawn, waiting lines would wrongly end up on top of it, and a raster
  // operation other than copy would not survive the move to the host. The vectors are moved from
  // only on success, so after false the caller still has its data.
  if (!valid_ || !plain_ || plain_->anything || !clip_ || GetROP2(memoryDC_) != R2_COPYPEN ||
      from.size() != to.size())
    return false;
  deferred_.push_back(ColumnLines{colour, x, std::move(from), std::move(to)});
  return true;
}

void LupexDrawContext::DrawDeferred() {
  // Emptied before drawing, so FinishPane does not draw the same lines onto the host again.
  std::vector<ColumnLines> lines = std::move(deferred_);
  deferred_.clear();
  // The clip region stays selected afterwards; FinishPane takes it off.
  SelectClipRgn(memoryDC_, clip_);
  std::vector<int> top, bottom;
  for (const ColumnLines& c : lines) {
    HPEN pen = CreatePen(PS_SOLID, 1, c.colour);
    if (!pen) continue;
    HGDIOBJ previous = SelectObject(memoryDC_, pen);
    if (previous) {
      const int n = static_cast<int>(c.from.size());
      QorDrawColumnLines(memoryDC_, c.x, c.from.data(), c.to.data(), n);
      top.resize(c.from.size());
      bottom.resize(c.from.size());
      for (std::size_t i = 0; i < c.from.size(); ++i) {
        // A column with equal ends is noted as the empty span 1..0. Otherwise the ends are put in
        // order and both included: from 9 to 4 becomes rows 4..9.
        top[i] = c.from[i] == c.to[i] ? 1 : std::min(c.from[i], c.to[i]);
        bottom[i] = c.from[i] == c.to[i] ? 0 : std::max(c.from[i], c.to[i]);
      }
      NoteColumns(c.x, top.data(), bottom.data(), n);
      SelectObject(memoryDC_, previous);
    }
    DeleteObject(pen);
  }
}

bool LupexDrawContext::RestorePlain(const PlainKey& key) {
  PlainPicture& p = *plain_;
  // The noted spans describe changes to one particular bitmap, so the copy is of use only for that
  // bitmap and an equal key.
  if (!p.valid || p.of != bitmap_ || !(p.key == key)) return false;
  // Put back column by column a pixel costs many times what it costs in a
  // copy of whole rows: after dense traces the whole picture is copied back.
  const std::size_t area = static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height);
  const bool restored = WithBitmapDC(memoryDC_, p.copy, [&](HDC copy) {
    // A pane of 320 x 200 has 64000 pixels, so more than 4000 noted pixels lead to the whole copy.
    // Overlapping spans count more than once.
    if (p.anything || p.columnPixels > area / 16) {
      BitBlt(memoryDC_, 0, 0, key.width, key.height, copy, 0, 0, SRCCOPY);
      return;
    }
    for (std::size_t i = 0; i < p.columnsUsed; ++i) {
      const PlainPicture::Columns& c = p.columns[i];
      QorCopyColumnSpans(memoryDC_, copy, c.x, c.top.data(), c.bottom.data(), static_cast<int>(c.top.size()));
    }
  });
  // The copy could not be selected. It is given up, and Create goes on to paint the pane in full.
  if (!restored) {
    p.valid = false;
    return false;
  }
  // The bitmap is the plain picture again, so the record of what lies over it starts anew.
  p.columnsUsed = 0;
  p.columnPixels = 0;
  p.anything = false;
  return true;
}

void LupexDrawContext::KeepPlain(const PlainKey& key) {
  // Must run while the bitmap holds no traces, as its present content becomes the plain picture.
  PlainPicture& p = *plain_;
  p.columnsUsed = 0;
  p.columnPixels = 0;
  p.anything = false;
  // Kept from the second drawing of a kind on, so that pictures that change
  // every time cost no copy.
  const bool again = p.lastSeen && p.last == key;
  p.last = key;
  p.lastSeen = true;
  // Stays false through the early returns below, and turns true only when the pixels have really
  // been copied.
  p.valid = false;
  if (!again) return;
  BITMAP info{};
  // A copy of the same size is written over; another size needs a new bitmap.
  if (p.copy && (!GetObjectA(p.copy, sizeof info, &info) || info.bmWidth != key.width || info.bmHeight != key.height)) {
    DeleteObject(p.copy);
    p.copy = nullptr;
  }
  if (!p.copy) p.copy = CreateCompatibleBitmap(hostDC_, key.width, key.height);
  if (!p.copy) return;
  bool copied = false;
  // WithBitmapDC only tells whether the bitmap could be selected, so the result of the copying is
  // taken separately.
  WithBitmapDC(memoryDC_, p.copy, [&](HDC copy) {
    copied = BitBlt(copy, 0, 0, key.width, key.height, memoryDC_, 0, 0, SRCCOPY) != FALSE;
  });
  if (!copied) return;
  p.valid = true;
  p.of = bitmap_;
  p.key = key;
}

LupexDrawContext::~LupexDrawContext() { Release(); }

void LupexDrawContext::Create(const PaneRequest& r) {
  const LupexAppearance& a = *r.appearance;
  // The pane's right and bottom are inclusive: left 10 and right 109 give a width of 100.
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
  const bool reused = bitmap_ != nullptr;
  ownBitmap_ = bitmap_ == nullptr;
  if (!bitmap_) bitmap_ = CreateCompatibleBitmap(r.hostDC, width, height);
  if (!bitmap_) return;
  // Hands the new bitmap to the display object in place of its old one. From here Release must not
  // delete it, which ownBitmap_ = false ensures. For a memory DC host the bitmap stays this
  // object's own.
  if (ownBitmap_ && r.keptBitmap && GetObjectType(r.hostDC) != OBJ_MEMDC) {
    if (*r.keptBitmap) DeleteObject(*r.keptBitmap);
    *r.keptBitmap = bitmap_;
    ownBitmap_ = false;
  }
  previousBitmap_ = SelectObject(memoryDC_, bitmap_);
  if (!previousBitmap_) return;
  previousFont_ = SelectObject(memoryDC_, r.scaleFont);

  const float* ranges = r.ranges;
  // The digits and the label size are needed first, because the layout is computed from them.
  const int digits = NumberDigits(ranges[2], ranges[3], r.digits);
  const Size label = LabelSize(MeasureDigits(memoryDC_, r.scaleFont, digits));

  layout_ = ComputeLayout(width, height, digits, label, HeaderRows(r.gridFlags), r.secondScale != nullptr);
  const PaneLayout& l = layout_;

  // A bitmap the object keeps may start from its kept picture without traces.
  PlainKey key;
  if (r.plain && !ownBitmap_) {
    plain_ = r.plain;
    key = MakePlainKey(r, width, height);
    // Only a reused bitmap qualifies: a new one may have received the handle of the deleted one
    // and would then match `of` without holding its pixels.
    if (reused && RestorePlain(key)) {
      // KeepPlain is skipped on this path, so the last key, the cursor and the fill word are set
      // here, and the clip region is made as on the full path.
      plain_->last = key;
      cursor_ = PlaceCursor(l, r.cursor, ranges);
      fill_ = a.fillColour;
      const RECT inner = l.Interior();
      clip_ = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
      if (!clip_) return;
      valid_ = true;
      ReportPointer(l, cursor_, r.pointerSamples, r.info);
      return;
    }
  } else if (r.plain) {
    // Without a kept bitmap nothing can be restored next time, and the next drawing that has one
    // counts as the first of its kind.
    r.plain->Forget();
    r.plain->lastSeen = false;
  }
  // Until it is kept again, the picture without traces is gone.
  if (plain_) plain_->Forget();

  // The background around the plot, then the plot: every pixel is painted once.
  const int plotLeft = l.leftMargin + 1, plotTop = l.headerHeight + 1;
  const int plotRight = l.leftMargin + l.plotWidth - 1, plotBottom = l.headerHeight + l.plotHeight - 1;
  // The right and bottom edges are exclusive. With a left margin of 40 and a plot width of 200 the
  // plot takes columns 41 to 238, and the right strip starts at 239. If the plot is empty or
  // reaches outside the pane, the whole pane is filled instead.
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
  // DrawGrid measures and draws its labels in the font selected here.
  SelectObject(memoryDC_, r.scaleFont);

  // Leaving here or below keeps valid_ false, so the half-painted pane never reaches the host.
  if (!l.PlotUsable()) return;
  const Divisions divisions = DivisionCounts(l, a.xDivisions, a.yDivisions, a.gridOptions);
  if (!divisions.ok) return;
  DrawGrid(r, divisions);

  cursor_ = PlaceCursor(l, r.cursor, ranges);
  fill_ = a.fillColour;
  // With a zero top byte in the fill word the cursor is drawn now, under the traces, and becomes
  // part of the plain picture. Otherwise FinishPane draws it over them.
  if (cursor_.kind != 0 && (fill_ >> 24) == 0) DrawPointerCursor(memoryDC_, l, cursor_);

  // Comes after the grid and the cursor and before valid_ is set, so the copy has all of the plain
  // picture and no trace.
  if (plain_) KeepPlain(key);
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
  // Follows from the texts and the layout, so the key can do with the flags of the request itself.
  if (HasText(r.texts[1]) && l.headerHeight < 2) gridFlags |= kGridSkipMark;

  HPEN pen = CreatePen(GridPenStyle(a.gridStyle), 1, a.gridColour);
  // Without a pen the grid and its labels are left out, but the pane still goes on to be valid.
  if (!pen) return;
  HGDIOBJ previousPen = SelectObject(memoryDC_, pen);

  const GridPlan plan = PlanGrid(l, r.ranges, divisions, a.gridOptions, gridFlags, r.secondScale);
  // Unlike the edges in Create, these are the last row and column inside the plot. LineTo leaves
  // out its end pixel, so grid lines stop one pixel before them.
  const int plotTop = l.headerHeight + 1, plotBottom = l.headerHeight + l.plotHeight - 2;
  const int plotLeft = l.leftMargin + 1, plotRight = l.leftMargin + l.plotWidth - 2;
  for (const GridMark& m : plan.x) {
    if (!XMarkShown(l, m.offset)) continue;
    // The line has a condition of its own: a mark can get its label without a line.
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
    // The label of the second scale shares the row of the first and differs only in its left edge.
    if (m.second) DrawText(memoryDC_, POINT{SecondLabelLeft(l), at.y},
                           FormatScaleNumber(*m.second, plan.yDecimals, l.digits));
  }
  // The ticks rise from the bottom of the plot. With a header of 20 and a plot height of 100 they
  // run from row 117 towards 112, which is left out, so they are 5 pixels long; the y ticks below
  // have the same length.
  for (int x : plan.xTicks) {
    MoveToEx(memoryDC_, x, l.headerHeight + l.plotHeight - 3, nullptr);
    LineTo(memoryDC_, x, l.headerHeight + l.plotHeight - 8);
  }
  for (int y : plan.yTicks) {
    MoveToEx(memoryDC_, plotLeft, y, nullptr);
    LineTo(memoryDC_, l.leftMargin + 6, y);
  }

  // The pen has to be out of the device context before it can be deleted.
  SelectObject(memoryDC_, previousPen);
  DeleteObject(pen);
}

void LupexDrawContext::FinishPane() {
  const bool cursor = valid_ && cursor_.kind != 0 && (fill_ >> 24) != 0 && cursor_.x >= 0 && cursor_.y >= 0;
  // Has to precede the deletion of clip_, which drawing the deferred lines needs. It also empties
  // the deferred list, so those traces reach the host with the bitmap, under the cursor.
  if (cursor) NoteAnything();  // the cursor goes over the traces
  // The cursor drawn below must not be cut off at the plot interior.
  if (memoryDC_) SelectClipRgn(memoryDC_, nullptr);
  if (clip_) {
    DeleteObject(clip_);
    clip_ = nullptr;
  }
  if (valid_) {
    if (cursor) DrawPointerCursor(memoryDC_, layout_, cursor_);
    BitBlt(hostDC_, left_, top_, layout_.width, layout_.height, memoryDC_, 0, 0, SRCCOPY);
    // The traces kept back go over the copy, within the plot interior.
    const RECT inner = layout_.Interior();
    // Layout and line coordinates are relative to the pane, so the pane's position on the host is
    // added.
    const RECT onHost{left_ + inner.left, top_ + inner.top, left_ + inner.right, top_ + inner.bottom};
    for (const ColumnLines& c : deferred_)
      QorDrawColumnLinesIn(hostDC_, &onHost, c.colour, left_ + c.x, top_, c.from.data(), c.to.data(),
                           static_cast<int>(c.from.size()));
  }
  deferred_.clear();
  // Also clears valid_, so a second FinishPane copies nothing.
  Release();
}

void LupexDrawContext::Release() {
  // Runs again from the destructor after FinishPane; each handle is cleared once freed, so the
  // second run finds nothing to do.
  valid_ = false;
  if (memoryDC_) SelectClipRgn(memoryDC_, nullptr);
  if (clip_) DeleteObject(clip_);
  clip_ = nullptr;
  if (memoryDC_) {
    // Font and bitmap leave the device context first: a selected bitmap cannot be deleted, and a
    // kept one must be free for the next drawing to select.
    if (previousFont_) SelectObject(memoryDC_, previousFont_);
    if (previousBitmap_) SelectObject(memoryDC_, previousBitmap_);
  }
  previousFont_ = previousBitmap_ = nullptr;
  // A kept bitmap stays with the display object, which finds it again through keptBitmap.
  if (bitmap_ && ownBitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  if (memoryDC_) DeleteDC(memoryDC_);
  memoryDC_ = nullptr;
}

}  // namespace lupex
