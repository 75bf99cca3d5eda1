// Conversions between a block's samples and the display object's view
// coordinates, and small helpers of the plot and its badges.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

namespace vandrel {

// The six ranges handed to the display object's BeginDraw: X at the first
// sample and at the end of the data, Y at the bottom and top of the plot, and
// the sample values drawn at the bottom and the top.
struct PlotRanges {
  float x0 = 0.0f;
  float x1 = 1.0f;
  float y0 = 0.0f;
  float y1 = 1.0f;
  float s0 = 0.0f;
  float s1 = 1.0f;
};
static_assert(sizeof(PlotRanges) == 6 * sizeof(float));

struct ViewPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// Y of sample value v: q = (v * 65536) / d in 32-bit arithmetic (truncating),
// Y = (q - k + o) * W / S + W / 2 + y0.
float SampleToViewY(int value, int divisor, float offset, int shift, const PlotRanges& r);
// The inverse, scaled by m / 65536 and truncated toward zero.
int ViewYToSample(int scale, const PlotRanges& r, float offset, int shift, float y);
// X of sample index i of a block of n from the first sample f.
float IndexToViewX(int index, int count, int first, const PlotRanges& r);
// Both; a divisor of 0 counts as 1.
ViewPoint SampleToViewPoint(int index, int first, int count, int value, int divisor, float offset, int shift,
                            const PlotRanges& r);
// Whether the point lies inside the rectangle; a point on an edge is outside.
bool PointStrictlyInside(const RECT& rect, int x, int y);
// Black (0x000000) or white (0xFFFFFF), whichever reads on the background.
COLORREF ContrastTextColor(COLORREF background);

}  // namespace vandrel
