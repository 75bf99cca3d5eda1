// The mouse side of a display object: the pointer position in each pane, the
// zoom selection and the zoom pane switch, moved by the host's mouse events.
// Shared by both renderers of ILUPEXE.
#pragma once

#include "libs/display/LupexState.h"

namespace lupex {

class LupexPointer {
 public:
  enum class Pane { None, Upper, Lower };
  // The selection rectangle in the upper pane; width and height are never 0
  // and negative after a drag up or to the left.
  struct Selection {
    int x, y, width, height;
  };

  // OnMouseMove: true when the host should repaint.
  bool Move(LupexState& state, const RECT* area, int digitWidth, DWORD keys, DWORD position);
  // OnMouseButton; upperDrawn tells whether an upper pane was drawn yet.
  bool Button(LupexState& state, const RECT* area, int digitWidth, DWORD keys, DWORD position, int command,
              bool upperDrawn);

  Pane pane = Pane::None;
  POINT at[2] = {{-1, -1}, {-1, -1}};  // last position in each pane, relative to it
  Selection selection = {0, 0, 32, 32};
};

}  // namespace lupex
