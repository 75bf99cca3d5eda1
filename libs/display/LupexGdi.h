// Drawing helpers shared by the display renderers: bevels, marker shapes,
// digit measuring and label text output through the GDI layer.
#pragma once

#include <string>

#include "libs/display/LupexLayout.h"
#include "platform/gdi/WinGdi.h"

namespace lupex {

bool HasText(const char* text);

// Fills left..right-1 x top..bottom-1 with a solid colour.
void FillArea(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// A one-pixel frame: top and left edges in colour a, bottom and right in b.
void DrawBevel(HDC dc, int x0, int y0, int x1, int y1, COLORREF a, COLORREF b);

// Pen style of a marker word or grid style: 1 dashed (grid: dotted), 2
// dotted, 3 dash-dot, 4 dash-dot-dot, anything else solid.
int MarkerPenStyle(int style);
int GridPenStyle(int style);

// One marker or cursor shape at (x, y) (Part of the marker list drawing).
void DrawMarkerShape(HDC dc, int flags, const PaneLayout& layout, int x, int y, COLORREF colour, COLORREF fill);

// Text extent of n zero characters (n clamped to 2..29) in `font`, which is
// selected for the measure and the previous font restored.
Size MeasureDigits(HDC dc, HFONT font, int n);

// Extent of a text in the font selected in dc.
Size TextExtent(HDC dc, const std::string& text);
void DrawText(HDC dc, POINT at, const std::string& text);

// The sunken frame around the plot and, with a header of more than two
// rows, the raised one around the header.
void DrawPaneBevels(HDC dc, const PaneLayout& layout);

// The corner texts of a pane in the font selected in dc; the third only with
// a second scale.
void DrawCornerTexts(HDC dc, const PaneLayout& layout, const char* const texts[3], bool secondScale);

// Draws the pointer cursor shape and its "X=..., Y=..." readout in the
// cursor colour on a transparent background; restores the text colour and
// background mode.
void DrawPointerCursor(HDC dc, const PaneLayout& layout, const CursorState& cursor);

}  // namespace lupex
