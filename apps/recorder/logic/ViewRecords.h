// The records the recorder hands the display library: its appearance, its
// pointer cursor, the range record of a drawing and the zero-level marker of
// a digital trace.
#pragma once

#include "libs/display/LupexTypes.h"

namespace strommel {

// The four system colours the view takes (button face, shadow, face, text).
struct ViewColours {
  COLORREF background;
  COLORREF plot;
  COLORREF grid;
  COLORREF text;
};

// Flags 0xC0002101, 8 by 8 divisions with grid options 10, no fill, a solid
// grid, the axis font (face, points), 6 digits and the owner window.
LupexAppearance RecorderAppearance(const ViewColours& colours, const char* face, int points, HWND window);

// The light-green crosshair of the pointer (parameter code 12).
LupexPointerCursor RecorderPointerCursor();

// The range record: X from xStart to xEnd; the Y axis labelled from
// axisBottom to axisTop in the chosen unit; the sample codes codeBottom and
// codeTop at the bottom and top of the pane. An axis range of 0 to 0 (which
// the library would take for "no ranges") becomes the code range.
void FillRanges(float ranges[6], double xStart, double xEnd, double axisBottom, double axisTop, double codeBottom,
                double codeTop);

// A dash-dot horizontal line across the pane at `level` (axis units).
LupexMarker ZeroLevelMarker(COLORREF colour, float level);

}  // namespace strommel
