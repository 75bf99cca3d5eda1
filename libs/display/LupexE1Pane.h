// One pane of the bitmap renderer. It lives as long as its display object:
// the pane bitmap and the pixel surface are kept from drawing to drawing while
// the sizes stay; each drawing lays the pane out again, draws the grid into
// the surface and the texts with the drawing layer, and Finish shows the
// surface, the queued markers, the cursor and the zoom frame.
#pragma once

#include <vector>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexE1Surface.h"
#include "libs/display/LupexLayout.h"

namespace lupex {

class LupexE1Pane {
 public:
  LupexE1Pane() { surface_.mmx = DetectMmx(); }
  ~LupexE1Pane();
  LupexE1Pane(const LupexE1Pane&) = delete;
  LupexE1Pane& operator=(const LupexE1Pane&) = delete;

  // Lays the pane out for a new drawing: level 0 starts from a clean plot,
  // 1..100 fades the previous picture by that much, -1 keeps it.
  bool Prepare(const PaneRequest& request, int fadeLevel);
  bool Valid() const { return valid_; }
  const PaneLayout& Layout() const { return layout_; }
  RECT Inner() const { return layout_.Interior(); }
  HDC MemoryDC() const { return memoryDC_; }
  const CursorState& Cursor() const { return cursor_; }
  PixelSurface& Surface() { return surface_; }
  const PixelSurface& Surface() const { return surface_; }

  // What a drawing puts into the surface, so that the next one can restore
  // the surface's picture without traces: rows top..bottom of column x, or
  // anything anywhere.
  void NoteColumn(int x, int top, int bottom) {
    if (surfaceDirtyAll_) return;
    surfaceDirty_.push_back(DirtyColumn{x, top, bottom});
    if (top <= bottom) surfaceDirtyPixels_ += static_cast<std::size_t>(bottom - top) + 1;
  }
  // Before anything else is drawn into the surface: draws the trace columns
  // kept out of it (DeferColumns) first.
  void NoteAnything() {
    DrawDeferred();
    surfaceDirtyAll_ = true;
  }

  // Trace columns of one colour kept out of the surface: rows from[i] up to,
  // not including, to[i] of column i. When nothing else goes over the surface
  // they are drawn onto the host over the surface's copy there, so that the
  // surface keeps its picture without traces; otherwise, and before a drawing
  // that fades or keeps the picture, they are drawn into the surface. False
  // when the surface must take them now.
  bool DeferColumns(std::uint32_t pixel, std::vector<int>&& from, std::vector<int>&& to);
  // Draws the trace columns kept out of the surface into it.
  void DrawDeferred();

  // Something was drawn into the pane bitmap around the plot (the readout):
  // the next drawing paints that picture again.
  void ForgetFrame() { frameKept_ = false; }

  // A marker drawn after the surface is shown (pane pixels).
  void QueueMarker(int shape, int x, int y, COLORREF colour, COLORREF fill);
  std::size_t QueuedMarkers() const { return markers_.size(); }

  // The zoom frame to draw at every finish (until dropped).
  void SetZoomFrame(const ZoomFrame& frame, HBRUSH brush);
  void DropZoomFrame() { frameBrush_ = nullptr; }

  // Shows the drawing on the host and ends it; the memory device context
  // stays until the next drawing.
  void Finish();
  // Frees everything the pane holds.
  void Destroy();

 private:
  // With `labels` the labels into the pane bitmap, with `lines` the grid
  // lines into the surface.
  void DrawGrid(const PaneRequest& r, Divisions divisions, bool lines, bool labels);
  // Puts the kept surface without traces back; false when there is none.
  bool RestoreSurface(const PlainKey& key, int displayClass);
  void DeleteMemoryDC();

  struct QueuedMarker {
    int shape;
    int x;
    int y;
    COLORREF colour;
    COLORREF fill;
  };

  bool valid_ = false;
  HDC hostDC_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  HDC memoryDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  int bitmapClass_ = 0;
  // The bitmap holds the picture around the plot (background, bevels, texts
  // and labels) of frameKey_, and nothing else was drawn there.
  bool frameKept_ = false;
  PlainKey frameKey_;
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  PaneLayout layout_;
  CursorState cursor_;
  PixelSurface surface_;
  SurfaceHeader header_{};
  std::vector<QueuedMarker> markers_;
  // The surface as the plot colour and the grid left it (kept from the second
  // clean drawing of a kind on), and what was drawn into the surface since.
  struct DirtyColumn {
    int x;
    int top;
    int bottom;
  };
  std::vector<std::uint32_t> plainSurface_;
  bool plainValid_ = false;
  PlainKey plainKey_;
  int plainClass_ = 0;
  PlainKey lastKey_;
  bool lastClean_ = false;  // the last drawing started from a clean plot
  std::vector<DirtyColumn> surfaceDirty_;
  std::size_t surfaceDirtyPixels_ = 0;
  bool surfaceDirtyAll_ = true;
  struct ColumnRuns {
    std::uint32_t pixel;
    std::vector<int> from;
    std::vector<int> to;
  };
  std::vector<ColumnRuns> deferred_;
  ZoomFrame frame_{};
  HBRUSH frameBrush_ = nullptr;
};

}  // namespace lupex
