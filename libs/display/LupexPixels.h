// The pixel surface of the bitmap renderer and its primitives: fill, fade,
// pixels, lines, antialiased lines and the conversion to the 256-colour
// palette. Plain integer arithmetic that defines every pixel; no drawing layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace lupex {

// 0x00RRGGBB from a COLORREF (0x00BBGGRR).
constexpr std::uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ToColorRef(std::uint32_t p) { return ToPixel(p); }

// A 32-bit picture whose rows are padded to a multiple of 4 pixels, with one
// spare row. Buffer row 0 is the bottom row of the picture: row y of the
// picture lies at buffer row height - 1 - y.
struct PixelSurface {
  bool mmx = false;  // the processor has MMX (the integer forms serve either way)
  std::vector<std::uint32_t> pixels;  // (height + 1) * stride
  std::vector<std::uint8_t> indices;  // same shape; only for 8-bit displays
  int width = 0;
  int height = 0;
  int stride = 0;  // width rounded up to a multiple of 4
  int bits = 0;    // display class: 8 or 32
  RECT clip{};     // inclusive

  std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride; }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x)];
  }
  bool Inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
};

// True when the processor has MMX.
bool DetectMmx();

// Sizes the surface; the buffers are made anew (and the pixels set to colour)
// only when the stride, width, height or class changed. Returns true then.
bool SetupSurface(PixelSurface& s, int width, int height, int bits, std::uint32_t colour);

void FillSurface(PixelSurface& s, std::uint32_t colour);
// Each channel of every pixel becomes the larger of (channel - level) and the
// same channel of colour.
void FadeSurface(PixelSurface& s, int level, std::uint32_t colour);

void PutPixel(PixelSurface& s, int x, int y, std::uint32_t colour);
// Both ends included, in any order, clipped to the surface.
void HorizontalLine(PixelSurface& s, int x0, int y, int x1, std::uint32_t colour);
void VerticalLine(PixelSurface& s, int x, int y0, int y1, std::uint32_t colour);

// Cohen-Sutherland clipping of the segment a-b to the inclusive rectangle.
// False when it lies wholly outside.
bool ClipSegment(const RECT& clip, POINT& a, POINT& b);

// Weight k of colour c over the pixel e: each channel c * (256 - k) / 256 +
// e * k / 256 (each term truncated); k = 0 gives c.
std::uint32_t BlendPixel(std::uint32_t c, std::uint32_t e, int k);

// A line whose steps between the ends are shared by two neighbouring pixels
// by the fraction of the step. The first end is set; the last end is set only
// for horizontal, vertical and diagonal lines.
void AntialiasedLine(PixelSurface& s, int x0, int y0, int x1, int y1, std::uint32_t colour);

// The palette index of a pixel at column x of buffer row r: a colour-cube
// entry chosen with a 4 x 4 ordered dither.
std::uint8_t PaletteIndex(std::uint32_t pixel, int x, int r);
// Converts rows 0..height (the spare row too) across the whole stride.
void ConvertToPalette(std::uint8_t* out, const std::uint32_t* in, int stride, int height);

// First palette entry of the colour cube and its size.
constexpr int kCubeFirst = 10;
constexpr int kCubeEntries = 216;
// Red, green and blue of a cube entry (index 10..225) as 0x00RRGGBB.
std::uint32_t CubeColour(int index);

}  // namespace lupex
