// Showing a pixel surface of the bitmap renderer through the drawing layer:
// the device-independent header, the blit and the palette shared by the
// library on displays of 8 bits per pixel or fewer.
#pragma once

#include "libs/display/LupexPixels.h"
#include "platform/gdi/WinGdi.h"

namespace lupex {

// The header of a surface's blit: 32 bits with bit-field masks, or 8 bits with
// a table of the palette indices 0..255.
struct SurfaceHeader {
  BITMAPINFOHEADER header;
  union {
    WORD indices[256];
    DWORD masks[3];
  };
};

// Sizes the surface (see SetupSurface) and sets its header.
bool SetupSurface(PixelSurface& s, SurfaceHeader& h, int width, int height, int bits, std::uint32_t colour);

// The library's palette: the system colours with entries 10..225 replaced by
// the 6 x 6 x 6 colour cube. Null until the first blit in 8-bit mode.
HPALETTE SharedPalette();

// Selects the shared palette (when there is one; otherwise the device
// context's own) into dc as a background palette, realises it and selects the
// previous palette back.
void RealizeSharedPalette(HDC dc);

// Shows the surface's width x height pixels at (x, y) of dc; in 8-bit mode
// through the shared palette with the dithered conversion.
void BlitSurface(PixelSurface& s, const SurfaceHeader& h, HDC dc, int x, int y);

// Deletes the shared palette: when the library is unloaded, and in tests,
// which start from a library without one.
void ReleaseSharedPalette();

}  // namespace lupex
