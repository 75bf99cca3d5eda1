/*
 * Brings a pixel surface to a device context, either directly as 32-bit pixels or, for 8-bit
 * surfaces, converted to indices into one palette shared by all of them. SetupSurface must have
 * filled the header before BlitSurface uses it. The palette is made by the first 8-bit blit and
 * its handle is guarded by a mutex; until then the other functions cope with a null handle.
 */
#include "libs/display/LupexE1Surface.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace lupex {

namespace {

std::mutex paletteLock;
HPALETTE sharedPalette = nullptr;  // lives until the process ends

HPALETTE MakeSharedPalette(HDC dc) {
  // LOGPALETTE already has room for one entry, so 255 more make 256.
  std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  PALETTEENTRY* entries = log->palPalEntry;
  if (GetSystemPaletteEntries(dc, 0, 256, entries) != 256) std::memset(entries, 0, 256 * sizeof(PALETTEENTRY));
  for (int i = 0; i < 256; ++i) entries[i].peFlags = 0;
  for (int i = kCubeFirst; i < kCubeFirst + kCubeEntries; ++i) {
    const std::uint32_t c = CubeColour(i);
    entries[i] = PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c),
                              PC_NOCOLLAPSE};
  }
  return CreatePalette(log);
}

}  // namespace

bool SetupSurface(PixelSurface& s, SurfaceHeader& h, int width, int height, int bits, std::uint32_t colour) {
  const bool made = SetupSurface(s, width, height, bits, colour);
  std::memset(&h, 0, sizeof h);
  h.header.biSize = sizeof(BITMAPINFOHEADER);
  // The width is the stride, so that rows stored wider than the picture are still stepped through
  // correctly; BlitSurface limits the output to s.width.
  h.header.biWidth = s.stride;
  h.header.biHeight = s.height;
  h.header.biPlanes = 1;
  if (s.bits <= 8) {
    h.header.biBitCount = 8;
    h.header.biCompression = BI_RGB;
    // With DIB_PAL_COLORS the table holds palette indices, not colours, and this identity table
    // makes each pixel value the number of its palette entry.
    for (int i = 0; i < 256; ++i) h.indices[i] = static_cast<WORD>(i);
  } else {
    h.header.biBitCount = 32;
    h.header.biCompression = BI_BITFIELDS;
    h.masks[0] = 0xFF0000;
    h.masks[1] = 0x00FF00;
    h.masks[2] = 0x0000FF;
  }
  return made;
}

HPALETTE SharedPalette() {
  std::lock_guard<std::mutex> hold(paletteLock);
  return sharedPalette;
}

void ReleaseSharedPalette() {
  std::lock_guard<std::mutex> hold(paletteLock);
  if (sharedPalette) DeleteObject(sharedPalette);
  sharedPalette = nullptr;
}

void RealizeSharedPalette(HDC dc) {
  if (!dc) return;
  HPALETTE palette = SharedPalette();
  if (!palette) {
    RealizePalette(dc);
    return;
  }
  HPALETTE previous = SelectPalette(dc, palette, TRUE);
  RealizePalette(dc);
  if (previous) SelectPalette(dc, previous, TRUE);
}

void BlitSurface(PixelSurface& s, const SurfaceHeader& h, HDC dc, int x, int y) {
  if (s.pixels.empty() || !dc) return;
  const void* bits = s.pixels.data();
  UINT usage = DIB_RGB_COLORS;
  if (s.bits <= 8 && !s.indices.empty()) {
    {
      // Making the palette under the lock keeps two threads from creating one each. The lock has
      // to end with this block, because SharedPalette below takes the same non-recursive mutex. If
      // creation fails, the handle stays null and the next 8-bit blit tries again.
      std::lock_guard<std::mutex> hold(paletteLock);
      if (!sharedPalette) {
        sharedPalette = MakeSharedPalette(dc);
        if (sharedPalette) {
          HPALETTE previous = SelectPalette(dc, sharedPalette, TRUE);
          RealizePalette(dc);
          if (previous) SelectPalette(dc, previous, TRUE);
        }
      }
    }
    ConvertToPalette(s.indices.data(), s.pixels.data(), s.stride, s.height);
    bits = s.indices.data();
    usage = DIB_PAL_COLORS;
  }
  HPALETTE palette = SharedPalette();
  HPALETTE previous = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
  if (palette) RealizePalette(dc);
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(s.width), static_cast<DWORD>(s.height), 0, 0, 0,
                    static_cast<UINT>(s.height), bits, reinterpret_cast<const BITMAPINFO*>(&h), usage);
  if (previous) SelectPalette(dc, previous, TRUE);
}

}  // namespace lupex
