// One pane of the GDI renderer: laid out, painted with background, frame,
// corner texts, grid, labels and pointer cursor into an off-screen bitmap,
// then copied to the host's device context by FinishPane.
#pragma once

#include "libs/display/LupexLayout.h"
#include "platform/gdi/WinGdi.h"

namespace lupex {

struct PaneRequest {
  HDC hostDC = nullptr;
  RECT pane{};  // right and bottom inclusive
  const LupexAppearance* appearance = nullptr;
  const float* ranges = nullptr;  // six floats, ends never equal
  LupexDrawInfo* info = nullptr;
  int pointerSamples = 0;  // 0: no pointer values
  const float* secondScale = nullptr;
  HFONT scaleFont = nullptr;
  int digits = 7;
  HFONT cornerFont = nullptr;
  const LupexPointerCursor* cursor = nullptr;
  DWORD gridFlags = 0;
  const char* texts[3] = {nullptr, nullptr, nullptr};
  // Where the object keeps the pane's bitmap between drawings, or null: a kept
  // bitmap of the right size is drawn into again instead of making a new one.
  HBITMAP* keptBitmap = nullptr;
};

class LupexDrawContext {
 public:
  // Lays the pane out and paints it; Valid() tells whether that worked.
  explicit LupexDrawContext(const PaneRequest& request);
  // Frees what is left without copying anything to the host.
  ~LupexDrawContext();
  LupexDrawContext(const LupexDrawContext&) = delete;
  LupexDrawContext& operator=(const LupexDrawContext&) = delete;

  bool Valid() const { return valid_; }
  const PaneLayout& Layout() const { return layout_; }
  // The plot interior relative to the pane (right and bottom excluded).
  RECT Inner() const { return layout_.Interior(); }
  HDC MemoryDC() const { return memoryDC_; }
  HRGN ClipRegion() const { return clip_; }
  COLORREF FillWord() const { return fill_; }
  const CursorState& Cursor() const { return cursor_; }
  int Left() const { return left_; }
  int Top() const { return top_; }

  // Draws a deferred cursor, copies the pane to the host and frees the
  // pane's drawing objects.
  void FinishPane();

 private:
  void Create(const PaneRequest& request);
  void DrawGrid(const PaneRequest& request, Divisions divisions);
  void Release();

  bool valid_ = false;
  HDC hostDC_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  HDC memoryDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  bool ownBitmap_ = true;  // false: the object keeps it
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  HRGN clip_ = nullptr;
  PaneLayout layout_;
  COLORREF fill_ = 0;
  CursorState cursor_;
};

}  // namespace lupex
