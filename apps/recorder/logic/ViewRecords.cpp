/*
 * Builds the small records passed to the display library from colours, ranges and levels supplied
 * by the caller. The functions keep no state and can be called in any order.
 */
#include "apps/recorder/logic/ViewRecords.h"

#include <bit>

namespace strommel {

LupexAppearance RecorderAppearance(const ViewColours& colours, const char* face, int points, HWND window) {
  LupexAppearance appearance{};
  appearance.flags = 0xC0002101;
  appearance.xDivisions = 8;
  appearance.yDivisions = 8;
  appearance.gridOptions = 10;
  appearance.backgroundColour = colours.background;
  appearance.plotColour = colours.plot;
  appearance.gridColour = colours.grid;
  appearance.textColour = colours.text;
  appearance.fillColour = 0x640000;  // top byte 0: no fill
  // The constant has its top bit set, so it reaches the signed field through a cast that keeps the
  // bit pattern.
  appearance.gridStyle = static_cast<INT>(0xC0000000u);
  appearance.faceName = face;
  appearance.fontSize = points;
  appearance.digits = 6;
  appearance.window = window;
  return appearance;
}

LupexPointerCursor RecorderPointerCursor() { return {LUPEX_SHAPE_CROSSHAIR, 0x80FF80, 0, 0, 0}; }

void FillRanges(float ranges[6], double xStart, double xEnd, double axisBottom, double axisTop, double codeBottom,
                double codeTop) {
  // Only an exact 0 to 0 pair is replaced; an axis of 0 to 5 stays as given.
  if (axisBottom == 0.0 && axisTop == 0.0) {
    axisBottom = codeBottom;
    axisTop = codeTop;
  }
  ranges[0] = static_cast<float>(xStart);
  ranges[1] = static_cast<float>(xEnd);
  ranges[2] = static_cast<float>(axisBottom);
  ranges[3] = static_cast<float>(axisTop);
  ranges[4] = static_cast<float>(codeBottom);
  ranges[5] = static_cast<float>(codeTop);
}

LupexMarker ZeroLevelMarker(COLORREF colour, float level) {
  // The float's bits travel unchanged in an integer field: 1.0f arrives as 0x3F800000, where a
  // numeric cast would drop fractions.
  return {LUPEX_MARKER_FREE | 0x300 | LUPEX_SHAPE_HLINE, colour, colour, 0, std::bit_cast<DWORD>(level)};
}

}  // namespace strommel
