/*
 * Draws into a 32-bit pixel buffer in memory and converts it to palette indices for displays of 8
 * bits or fewer. SetupSurface must size the buffer before anything is drawn, and it also sets the
 * clip rectangle that AntialiasedLine uses. Colours hold red, green and blue from the third byte
 * down to the lowest. The drawing functions check coordinates against the surface, so shapes may
 * reach beyond it. PaletteIndex and CubeColour must agree on the layout of the colour cube.
 */
#include "libs/display/LupexPixels.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/WinCpu.h"

namespace lupex {

// The order matters: the feature query runs only where CPUID is available.
bool DetectMmx() { return win32::CpuidAvailable() && win32::CpuHasMMX(); }

// Reallocates only when size or depth changes and returns true just then; otherwise the old pixels
// stay and `colour` is not used. The clip rectangle is reset on every call.
bool SetupSurface(PixelSurface& s, int width, int height, int bits, std::uint32_t colour) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Rounds up to a multiple of four, so a width of 13 gives 16. ConvertToPalette relies on this
  // when it handles four pixels at a time.
  const int stride = (width + 3) & ~3;
  bool made = false;
  if (stride != s.stride || width != s.width || height != s.height || bits != s.bits) {
    s.pixels.clear();
    s.pixels.shrink_to_fit();
    s.indices.clear();
    s.indices.shrink_to_fit();
    // One spare row is allocated below the visible ones, which ConvertToPalette also walks
    // through.
    const std::size_t count = static_cast<std::size_t>(height + 1) * static_cast<std::size_t>(stride);
    s.pixels.assign(count, colour);
    if (bits <= 8) s.indices.assign(count, 0);
    s.stride = stride;
    s.width = width;
    s.height = height;
    s.bits = bits;
    made = true;
  }
  s.clip = RECT{0, 0, width - 1, height - 1};
  return made;
}

void FillSurface(PixelSurface& s, std::uint32_t colour) {
  std::fill_n(s.pixels.begin(), static_cast<std::size_t>(s.height) * s.stride, colour);
}

// Darkens each channel by `level` but never below that of `colour`: 100 less 30 with a floor of 80
// gives 80. Channels already under the floor are raised to it.
void FadeSurface(PixelSurface& s, int level, std::uint32_t colour) {
  const int floorR = (colour >> 16) & 0xFF, floorG = (colour >> 8) & 0xFF, floorB = colour & 0xFF;
  const std::size_t count = static_cast<std::size_t>(s.height) * s.stride;
  std::uint32_t* p = s.pixels.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = p[i];
    const int r = std::max(static_cast<int>((v >> 16) & 0xFF) - level, floorR);
    const int g = std::max(static_cast<int>((v >> 8) & 0xFF) - level, floorG);
    const int b = std::max(static_cast<int>(v & 0xFF) - level, floorB);
    p[i] = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
  }
}

void PutPixel(PixelSurface& s, int x, int y, std::uint32_t colour) {
  if (s.Inside(x, y)) s.Row(y)[x] = colour;
}

// Both ends are included and may come in either order.
void HorizontalLine(PixelSurface& s, int x0, int y, int x1, std::uint32_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y < 0 || y >= s.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, s.width - 1);
  if (x0 > x1) return;
  std::fill(s.Row(y) + x0, s.Row(y) + x1 + 1, colour);
}

void VerticalLine(PixelSurface& s, int x, int y0, int y1, std::uint32_t colour) {
  if (y0 > y1) std::swap(y0, y1);
  if (x < 0 || x >= s.width) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, s.height - 1);
  for (int y = y0; y <= y1; ++y) s.Row(y)[x] = colour;
}

namespace {

// One bit for each side the point lies beyond; points on the edges count as inside.
int Outcode(const RECT& c, long long x, long long y) {
  int code = 0;
  if (x < c.left) code |= 1;
  if (y < c.top) code |= 2;
  if (x > c.right) code |= 4;
  if (y > c.bottom) code |= 8;
  return code;
}

}  // namespace

// Moves outside ends onto the clip edges until both are inside or share an outside side. With a
// left edge of 0, the segment from (-10, 0) to (10, 20) starts at (0, 10) afterwards. Returns
// false for a segment that misses the rectangle and leaves a and b unchanged.
bool ClipSegment(const RECT& clip, POINT& a, POINT& b) {
  long long ax = a.x, ay = a.y, bx = b.x, by = b.y;
  int ca = Outcode(clip, ax, ay), cb = Outcode(clip, bx, by);
  for (;;) {
    if ((ca | cb) == 0) break;
    if (ca & cb) return false;
    // Move the end that lies outside onto the edge it crosses.
    const bool first = ca != 0;
    long long& x = first ? ax : bx;
    long long& y = first ? ay : by;
    const long long x2 = first ? bx : ax, y2 = first ? by : ay;
    const int code = first ? ca : cb;
    if (code & 1) {
      // Cannot divide by zero: ends sharing an outside side were rejected above, so the other end
      // lies on the far side of this edge. The same holds for the three cases below.
      y = y + (y2 - y) * (clip.left - x) / (x2 - x);
      x = clip.left;
    } else if (code & 2) {
      x = x + (x2 - x) * (clip.top - y) / (y2 - y);
      y = clip.top;
    } else if (code & 4) {
      y = y + (y2 - y) * (clip.right - x) / (x2 - x);
      x = clip.right;
    } else {
      x = x + (x2 - x) * (clip.bottom - y) / (y2 - y);
      y = clip.bottom;
    }
    (first ? ca : cb) = Outcode(clip, x, y);
  }
  a = POINT{static_cast<LONG>(ax), static_cast<LONG>(ay)};
  b = POINT{static_cast<LONG>(bx), static_cast<LONG>(by)};
  return true;
}

// Mixes with k/256 of e and the rest of c: 200 and 100 with k = 64 give 150 + 25 = 175. Red and
// blue share one multiplication because the empty byte between them takes up the product's extra
// bits.
std::uint32_t BlendPixel(std::uint32_t c, std::uint32_t e, int k) {
  if (k == 0) return c;
  const std::uint32_t ck = static_cast<std::uint32_t>(256 - k), ek = static_cast<std::uint32_t>(k);
  const std::uint32_t rb = ((((c & 0xFF00FF) * ck) >> 8) & 0xFF00FF) + ((((e & 0xFF00FF) * ek) >> 8) & 0xFF00FF);
  const std::uint32_t g = ((((c & 0x00FF00) * ck) >> 8) & 0x00FF00) + ((((e & 0x00FF00) * ek) >> 8) & 0x00FF00);
  return rb | g;
}

namespace {

// Here k is the share of the existing pixel that remains, so 0 paints the full colour.
void Blend(PixelSurface& s, int x, int y, std::uint32_t colour, int k) {
  // The neighbour of a pixel on the surface's last row or column lies outside.
  if (!s.Inside(x, y)) return;
  std::uint32_t& p = s.Row(y)[x];
  p = BlendPixel(colour, p, k);
}

}  // namespace

// Clips first, then steps along the longer axis, sharing the colour between the two pixels nearest
// the line. Horizontal, vertical and exactly diagonal lines need no blending and are drawn
// directly.
void AntialiasedLine(PixelSurface& s, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  if (s.width <= 0 || s.height <= 0) return;
  POINT a{x0, y0}, b{x1, y1};
  if (!ClipSegment(s.clip, a, b)) return;
  // Running from top to bottom means that only x needs a direction.
  if (a.y > b.y) std::swap(a, b);
  int x = a.x, y = a.y;
  const int dy = b.y - a.y;
  const int adx = std::abs(b.x - a.x);
  const int xdir = b.x < a.x ? -1 : 1;
  PutPixel(s, x, y, colour);
  if (dy == 0) {
    for (int i = 0; i < adx; ++i) PutPixel(s, x += xdir, y, colour);
    return;
  }
  if (adx == 0) {
    for (int i = 0; i < dy; ++i) PutPixel(s, x, ++y, colour);
    return;
  }
  if (adx == dy) {
    for (int i = 0; i < dy; ++i) PutPixel(s, x += xdir, ++y, colour);
    return;
  }
  std::uint32_t acc = 0;
  if (dy > adx) {
    // The slope as a 16-bit fraction: one column over four rows gives 16384, so the weights w run
    // 64, 128, 192.
    const std::uint32_t step = static_cast<std::uint32_t>((static_cast<long long>(adx) << 16) / dy);
    for (int i = 0; i < dy - 1; ++i) {
      ++y;
      const std::uint32_t next = (acc + step) & 0xFFFF;
      // A sum no larger than before has wrapped past one whole pixel, so the line moves to the
      // next column: 49152 + 32768 wraps to 16384.
      if (next <= acc) x += xdir;
      acc = next;
      const int w = static_cast<int>(acc >> 8);
      Blend(s, x, y, colour, w);
      Blend(s, x + xdir, y, colour, 255 - w);
    }
  } else {
    const std::uint32_t step = static_cast<std::uint32_t>((static_cast<long long>(dy) << 16) / adx);
    for (int i = 0; i < adx - 1; ++i) {
      x += xdir;
      const std::uint32_t next = (acc + step) & 0xFFFF;
      if (next <= acc) ++y;
      acc = next;
      const int w = static_cast<int>(acc >> 8);
      Blend(s, x, y, colour, w);
      Blend(s, x, y + 1, colour, 255 - w);
    }
  }
}

namespace {

// Dither values (blue, green, red) by buffer row mod 4 and column mod 4.
constexpr std::uint8_t kDither[4][4][3] = {
    {{16, 24, 0}, {4, 8, 16}, {20, 28, 4}, {0, 12, 20}},
    {{8, 6, 24}, {28, 22, 8}, {12, 2, 28}, {24, 18, 12}},
    {{22, 30, 6}, {2, 14, 22}, {18, 26, 2}, {6, 10, 18}},
    {{14, 0, 30}, {26, 16, 14}, {10, 4, 26}, {30, 20, 10}},
};

// Scales 0..255 down to the levels 0..5, with d deciding borderline values: 40 becomes 25, which
// reaches level 1 only when d is at least 7. At 255 the result is 5 for every table entry, so the
// cube is not exceeded.
constexpr int Level(int v, int d) { return (v - v / 4 - v / 8 + d) / 32; }

}  // namespace

std::uint8_t PaletteIndex(std::uint32_t pixel, int x, int r) {
  const std::uint8_t* d = kDither[r & 3][x & 3];
  const int red = Level((pixel >> 16) & 0xFF, d[2]);
  const int green = Level((pixel >> 8) & 0xFF, d[1]);
  const int blue = Level(pixel & 0xFF, d[0]);
  return static_cast<std::uint8_t>(kCubeFirst + 36 * red + 6 * green + blue);
}

// The loop includes row `height`, so both buffers need height + 1 rows, as SetupSurface allocates
// them. The stride must be a multiple of four.
void ConvertToPalette(std::uint8_t* out, const std::uint32_t* in, int stride, int height) {
  for (int r = 0; r <= height; ++r) {
    const std::uint32_t* row = in + static_cast<std::size_t>(r) * stride;
    std::uint8_t* dest = out + static_cast<std::size_t>(r) * stride;
    for (int x = 0; x < stride; x += 4) {
      dest[x] = PaletteIndex(row[x], x, r);
      dest[x + 1] = PaletteIndex(row[x + 1], x + 1, r);
      dest[x + 2] = PaletteIndex(row[x + 2], x + 2, r);
      dest[x + 3] = PaletteIndex(row[x + 3], x + 3, r);
    }
  }
}

// Reverses the cube numbering of PaletteIndex, with 50 per level: offset 100 splits into levels 2,
// 4, 4 and gives 100, 200, 200.
std::uint32_t CubeColour(int index) {
  const int a = index - kCubeFirst;
  const std::uint32_t r = static_cast<std::uint32_t>(a / 36 * 50), g = static_cast<std::uint32_t>(a / 6 % 6 * 50),
                      b = static_cast<std::uint32_t>(a % 6 * 50);
  return (r << 16) | (g << 8) | b;
}

}  // namespace lupex
