/*
 * Turns mouse coordinates and key bits into a pane position and a zoom selection, both relative to
 * the area's top left corner. Move follows the pointer and drags the selection, while Button
 * switches the zoom pane or places a selection. Both take the border between the panes from the
 * zoom share in LupexState, and changing the selection marks the state's zoom window invalid, so
 * its old ranges are not reported as current.
 */
#include "libs/display/LupexPointer.h"

#include "libs/display/LupexLayout.h"

namespace lupex {

namespace {

// A height of 400 at 30 percent splits at row 120; with the zoom off the upper pane takes all 400
// unless evenWhenOff is set.
int SplitRow(const LupexState& state, const RECT& area, bool evenWhenOff) {
  const long long height = static_cast<long long>(area.bottom) - area.top;
  if (!state.ZoomOn() && !evenWhenOff) return static_cast<int>(height);
  return static_cast<int>(height * state.ZoomPercent() / 100);
}

}  // namespace

bool LupexPointer::Move(LupexState& state, const RECT* area, int digitWidth, DWORD keys, DWORD position) {
  if (!area) return false;
  const int x = LOWORD(position), y = HIWORD(position);
  if (!HitTestPlot(*area, digitWidth, x, y)) return false;
  const int px = x - area->left, py = y - area->top;
  const int split = SplitRow(state, *area, false);
  if (state.ZoomOn() && py <= split) {
    if (keys & 2) {
      selection.width = px - selection.x;
      selection.height = py - selection.y;
      // Keeps the extents nonzero when the drag returns to its starting column or row; negative
      // extents stay.
      if (selection.width == 0) selection.width = 1;
      if (selection.height == 0) selection.height = 1;
      state.Zoom().valid = false;
      return true;
    }
    if (keys & 1) {
      at[0] = POINT{px, py};
      selection.x = px - selection.width / 2;
      selection.y = py - selection.height / 2;
      pane = Pane::Upper;
      state.Zoom().valid = false;
      return true;
    }
  }
  if (py <= split) {
    at[0] = POINT{px, py};
    pane = Pane::Upper;
  } else {
    at[1] = POINT{px, py - split};
    pane = Pane::Lower;
  }
  return true;
}

bool LupexPointer::Button(LupexState& state, const RECT* area, int digitWidth, DWORD keys, DWORD position,
                          int command, bool upperDrawn) {
  switch (command & 0xFF) {
    case 1: state.SetZoomOn(false); return true;
    case 2: state.SetZoomOn(true); return true;
    case 3: state.SetZoomOn(!state.ZoomOn()); return true;
    default: break;
  }
  if (!area || !upperDrawn) return false;
  const int x = LOWORD(position), y = HIWORD(position);
  if (!HitTestPlot(*area, digitWidth, x, y)) return false;
  if (!state.ZoomOn() && !(command & 0x100)) return true;
  const int px = x - area->left, py = y - area->top;
  // Bit 0x100 lets a click get here with the zoom off, so the split must be the one the zoom would
  // have.
  if (py <= SplitRow(state, *area, true)) {
    if (keys & 2) {
      selection = Selection{px, py, 1, 1};
      state.Zoom().valid = false;
      return true;
    }
    if (keys & 1) {
      selection.x = px - selection.width / 2;
      selection.y = py - selection.height / 2;
    }
  }
  state.Zoom().valid = false;
  return true;
}

}  // namespace lupex
