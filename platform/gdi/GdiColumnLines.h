// Column lines drawn over a picture that is already shown, for traces that
// go onto a host's picture after the copy of the rest.
#pragma once

#include "platform/gdi/WinGdi.h"

// QorDrawColumnLines in one colour without the context's pen: line i goes from
// (x + i, y + from[i]) up to, not including, (x + i, y + to[i]) as a solid
// one-pixel copy pen of `colour` draws it, limited to `clip` (right and bottom
// excluded) within the context's clip region. The context's pen, raster
// operation and clip region are neither used nor changed, so that a picture
// shown on a host can be drawn over in place. FALSE for a bad context or
// arguments.
QOR_PLATFORM_API BOOL QorDrawColumnLinesIn(HDC dc, const RECT* clip, COLORREF colour, int x, int y, const int* from,
                                           const int* to, int count);
