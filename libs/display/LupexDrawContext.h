// One pane of the GDI renderer: laid out, painted with background, frame,
// corner texts, grid, labels and pointer cursor into an off-screen bitmap,
// then copied to the host's device context by FinishPane.
#pragma once

#include <string>
#include <vector>

#include "libs/display/LupexLayout.h"
#include "platform/gdi/WinGdi.h"

namespace lupex {

// What the picture of a pane without traces is drawn from.
struct PlainKey {
  int width = 0;
  int height = 0;
  LupexAppearance appearance{};
  float ranges[6] = {};
  int digits = 0;
  HFONT scaleFont = nullptr;
  HFONT cornerFont = nullptr;
  LOGFONTA scaleLog{};
  LOGFONTA cornerLog{};
  bool secondScale = false;
  float second[2] = {};
  DWORD gridFlags = 0;
  bool hasText[3] = {};
  std::string texts[3];
  bool hasCursor = false;
  LupexPointerCursor cursor{};

  bool operator==(const PlainKey& other) const;
};

struct PaneRequest;

// Everything of a request that the picture without traces is drawn from. A
// font counts by its handle and its description, so that a new font that got
// a deleted one's handle is not taken for it.
PlainKey MakePlainKey(const PaneRequest& request, int width, int height);

// The picture of a pane without traces, kept by the display object so that a
// drawing like the last one starts from it instead of painting it again: a
// copy of the pane's bitmap, and what was drawn over that bitmap since.
struct PlainPicture {
  ~PlainPicture();
  void Forget() { valid = false; }

  HBITMAP copy = nullptr;    // the pane's bitmap as the picture without traces left it
  HBITMAP of = nullptr;      // the pane bitmap it is the copy of
  bool valid = false;        // copy holds the picture of `key`
  PlainKey key;              // of the copy
  PlainKey last;             // of the last drawing
  bool lastSeen = false;
  // Drawn over the bitmap since it was the plain picture: column spans
  // (rows top..bottom of column x + i), or anything at all.
  struct Columns {
    int x = 0;
    std::vector<int> top;
    std::vector<int> bottom;
  };
  std::vector<Columns> columns;
  std::size_t columnsUsed = 0;
  std::size_t columnPixels = 0;  // in those spans
  bool anything = false;
};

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
  // Where the object keeps the pane's picture without traces, or null.
  PlainPicture* plain = nullptr;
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

  // What is drawn over the picture without traces, so that the next drawing
  // can restore it: column spans (rows top[i]..bottom[i] of column x + i, in
  // pane pixels), or anything anywhere.
  void NoteColumns(int x, const int* top, const int* bottom, int count);
  // Before anything else is drawn into the memory DC: draws the lines kept
  // back (DeferColumnLines) into it first.
  void NoteAnything();

  // Traces of a pane that keeps its picture without traces: column lines
  // (as QorDrawColumnLines draws them with a solid copy pen of `colour`, within
  // the plot interior) that go straight onto the host after the picture is
  // copied there, so that the kept bitmap stays without them and the next
  // drawing has nothing to put back. False when they cannot wait: nothing is
  // kept then, or something else was drawn. Drawn into the memory DC after all
  // when anything else is drawn over them.
  bool DeferColumnLines(COLORREF colour, int x, std::vector<int>&& from, std::vector<int>&& to);

 private:
  void Create(const PaneRequest& request);
  // Puts the kept picture without traces back; false when there is none for `key`.
  bool RestorePlain(const PlainKey& key);
  void KeepPlain(const PlainKey& key);
  void DrawGrid(const PaneRequest& request, Divisions divisions);
  // Draws the lines kept back into the memory DC (clip region: the plot interior).
  void DrawDeferred();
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
  PlainPicture* plain_ = nullptr;
  struct ColumnLines {
    COLORREF colour;
    int x;
    std::vector<int> from;
    std::vector<int> to;
  };
  std::vector<ColumnLines> deferred_;
};

}  // namespace lupex
