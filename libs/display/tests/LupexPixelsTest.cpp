// The pixel primitives of the bitmap renderer: lines, antialiased lines,
// clipping, fading and the dithered palette conversion.
#include <gtest/gtest.h>

#include <set>

#include "libs/display/LupexPixels.h"

namespace {

using namespace lupex;

constexpr std::uint32_t kWhite = 0xFFFFFF;

PixelSurface Surface(int width, int height, std::uint32_t colour = 0) {
  PixelSurface s;
  SetupSurface(s, width, height, 32, colour);
  return s;
}

// Paired with checks of single pixels, this count shows that nothing else on the surface was
// touched.
int CountNot(const PixelSurface& s, std::uint32_t colour) {
  int n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) n += s.At(x, y) != colour;
  return n;
}

// White over black with weight k: each channel 255 * (256 - k) / 256, truncated.
std::uint32_t WhiteWeight(int k) {
  // For k = 76 this is 255 * 180 / 256 = 179.3, so each channel is 179.
  const std::uint32_t v = k == 0 ? 255u : static_cast<std::uint32_t>(255 * (256 - k) / 256);
  return v << 16 | v << 8 | v;
}

// The stride is the width rounded up to a multiple of 4, so 10 gives 12, and the buffer has one
// row more than the height. A change of width or depth makes the buffer again and clears it; the
// return value tells the caller that the old picture is gone.
TEST(LupexPixels, SurfaceShapeAndReuse) {
  PixelSurface s;
  EXPECT_TRUE(SetupSurface(s, 10, 5, 32, 0x123456));
  EXPECT_EQ(s.stride, 12);
  EXPECT_EQ(s.pixels.size(), 6u * 12u) << "one spare row";
  EXPECT_TRUE(s.indices.empty());
  EXPECT_EQ(s.clip.right, 9);
  EXPECT_EQ(s.clip.bottom, 4);
  PutPixel(s, 2, 0, kWhite);
  EXPECT_EQ(s.pixels[4 * 12 + 2], kWhite) << "row 0 is the top row, the last of the buffer";
  EXPECT_FALSE(SetupSurface(s, 10, 5, 32, 0)) << "same size: kept";
  EXPECT_EQ(s.At(2, 0), kWhite);
  EXPECT_TRUE(SetupSurface(s, 11, 5, 32, 0x123456)) << "new width: made again";
  EXPECT_EQ(s.At(2, 0), 0x123456u);
  EXPECT_TRUE(SetupSurface(s, 11, 5, 8, 0));
  EXPECT_EQ(s.indices.size(), s.pixels.size()) << "8-bit displays get the index buffer";
  EXPECT_FALSE(SetupSurface(s, 11, 5, 8, 0));
}

// The weight is the top byte of a 16-bit accumulator and belongs to the background: at x = 1,
// 19660 / 256 gives 76. The pixel below takes 255 - 76 = 179, so the two share the line's colour.
// At x = 4 the sum 78640 wraps to 13104, the line moves down a row and the weight is 51.
TEST(LupexPixels, SlantedLineSharesEachStepBetweenTwoPixels) {
  PixelSurface s = Surface(16, 8);
  AntialiasedLine(s, 0, 0, 10, 3, kWhite);
  // step = 3 * 65536 / 10 = 19660; the accumulator wraps at x = 4 and 7.
  const struct {
    int x, y, w;
  } steps[] = {{1, 0, 76}, {2, 0, 153}, {3, 0, 230}, {4, 1, 51}, {5, 1, 127},
               {6, 1, 204}, {7, 2, 25}, {8, 2, 102}, {9, 2, 179}};
  EXPECT_EQ(s.At(0, 0), kWhite) << "the first end is set in full";
  for (const auto& p : steps) {
    EXPECT_EQ(s.At(p.x, p.y), WhiteWeight(p.w)) << p.x;
    EXPECT_EQ(s.At(p.x, p.y + 1), WhiteWeight(255 - p.w)) << p.x;
  }
  EXPECT_EQ(s.At(10, 3), 0u) << "the last end is not set";
  EXPECT_EQ(CountNot(s, 0), 1 + 2 * 9);

  // Given from the other end the line is the same.
  PixelSurface t = Surface(16, 8);
  // Holds because the ends are put in order before drawing, so the end left unset is the same one
  // in both calls.
  AntialiasedLine(t, 10, 3, 0, 0, kWhite);
  EXPECT_EQ(t.pixels, s.pixels);
}

// The third argument is the weight of the second colour out of 256. At 128 each side gives 255 *
// 128 / 256 = 127, or 0x7F. White on white at 200 gives 55 + 199 = 254, so blending equal colours
// can darken them by one.
TEST(LupexPixels, BlendKeepsChannelsApart) {
  EXPECT_EQ(BlendPixel(0xFF0000, 0x0000FF, 0), 0xFF0000u);
  EXPECT_EQ(BlendPixel(0xFF0000, 0x0000FF, 128), 0x7F007Fu);
  EXPECT_EQ(BlendPixel(0x00FF00, 0x000000, 255), 0x000000u);
  EXPECT_EQ(BlendPixel(0xFFFFFF, 0xFFFFFF, 200), 0xFEFEFEu) << "each term truncated";
}

// Horizontal, vertical and exact diagonal lines pass through pixel centres and need no blending.
// Unlike slanted lines they set the last end too.
TEST(LupexPixels, StraightLinesSetBothEnds) {
  const struct {
    const char* what;
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      {"horizontal", 5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {"vertical", 3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {"diagonal", 4, 0, 1, 3, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
      {"a point", 2, 2, 2, 2, {{2, 2}}},
  };
  for (const auto& c : cases) {
    PixelSurface s = Surface(8, 8);
    AntialiasedLine(s, c.x0, c.y0, c.x1, c.y1, kWhite);
    for (const auto& [x, y] : c.pixels) EXPECT_EQ(s.At(x, y), kWhite) << c.what << " " << x << "," << y;
    EXPECT_EQ(CountNot(s, 0), static_cast<int>(c.pixels.size())) << c.what;
  }
}

TEST(LupexPixels, LinesAreClippedFirst) {
  const RECT clip{0, 0, 9, 9};
  const struct {
    POINT a, b;
    bool inside;
    POINT ca, cb;
  } cases[] = {
      {{-5, -5}, {20, 20}, true, {0, 0}, {9, 9}},
      {{-10, 3}, {30, 3}, true, {0, 3}, {9, 3}},
      {{4, -7}, {4, 100}, true, {4, 0}, {4, 9}},
      {{2, 2}, {5, 6}, true, {2, 2}, {5, 6}},
      {{-5, 0}, {-1, 9}, false, {}, {}},
      {{10, 20}, {20, 10}, false, {}, {}},
      {{-3, 5}, {5, -3}, true, {0, 2}, {2, 0}},
  };
  for (const auto& c : cases) {
    // ClipSegment moves the ends in place, so the table entries are copied first.
    POINT a = c.a, b = c.b;
    ASSERT_EQ(ClipSegment(clip, a, b), c.inside) << c.a.x << "," << c.a.y;
    if (!c.inside) continue;
    EXPECT_EQ(a.x, c.ca.x);
    EXPECT_EQ(a.y, c.ca.y);
    EXPECT_EQ(b.x, c.cb.x);
    EXPECT_EQ(b.y, c.cb.y);
  }

  PixelSurface s = Surface(10, 10);
  // The first line stays at negative x, and the second starts at column 10, one past the last
  // column of the surface.
  AntialiasedLine(s, -20, 30, -1, -4, kWhite);
  AntialiasedLine(s, 10, 0, 30, 7, kWhite);
  EXPECT_EQ(CountNot(s, 0), 0) << "outside: nothing changes";
  AntialiasedLine(s, -5, -5, 20, 20, kWhite);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.At(i, i), kWhite);
  EXPECT_EQ(CountNot(s, 0), 10);
  // A steep line along the right edge blends no pixel beyond the surface.
  PixelSurface edge = Surface(10, 10);
  // Each blended step writes a second pixel beside the first, which at column 9 or row 9 would
  // fall outside the surface.
  AntialiasedLine(edge, 9, 0, 8, 9, kWhite);
  AntialiasedLine(edge, 0, 9, 9, 8, kWhite);
  EXPECT_GT(CountNot(edge, 0), 0);
}

TEST(LupexPixels, HorizontalAndVerticalLinesClip) {
  PixelSurface s = Surface(6, 4);
  HorizontalLine(s, 8, 1, -3, kWhite);
  VerticalLine(s, 2, 10, -10, 0x00FF00);
  HorizontalLine(s, 0, 7, 5, kWhite);
  VerticalLine(s, -1, 0, 3, kWhite);
  // The row gives 6 pixels and the column 4, but they cross at 2, 1, so 9 differ. The reversed
  // ends are accepted, and the lines at row 7 and column -1 draw nothing.
  EXPECT_EQ(CountNot(s, 0), 6 + 3);
  PutPixel(s, 6, 0, kWhite);
  PutPixel(s, 0, -1, kWhite);
  EXPECT_EQ(CountNot(s, 0), 9);
}

// Each channel drops by the level and stops at the plot colour's own channel: 0xFF - 100 = 0x9B,
// then 0x37, then the floor. A channel that starts below the floor is raised to it at once, as red
// 0x00 becomes 0x80 in the last case.
TEST(LupexPixels, FadeLowersEachChannelToThePlotColour) {
  const struct {
    int level;
    std::uint32_t plot, start;
    std::vector<std::uint32_t> after;
  } cases[] = {
      {100, 0x000000, 0xFFFFFF, {0x9B9B9B, 0x373737, 0x000000}},
      {100, 0x202020, 0xFFFFFF, {0x9B9B9B, 0x373737, 0x202020}},
      {1, 0x000000, 0x010203, {0x000102, 0x000001, 0x000000}},
      {50, 0x804020, 0x00FF00, {0x80CD20, 0x809B20, 0x806920}},
  };
  for (const auto& c : cases) {
    PixelSurface s = Surface(5, 3, c.plot);
    PutPixel(s, 1, 1, c.start);
    for (std::uint32_t expected : c.after) {
      FadeSurface(s, c.level, c.plot);
      EXPECT_EQ(s.At(1, 1), expected) << c.level;
      // Pixels already at the plot colour must stay there however often the fade runs.
      EXPECT_EQ(s.At(0, 0), c.plot);
    }
  }
}

// An index is 10 + 36 * red + 6 * green + blue with levels 0..5, so the cube fills 10..225. A
// pixel between two levels takes the lower or higher one depending on its column and row, and each
// channel uses its own pattern.
TEST(LupexPixels, DitherIndicesAndCube) {
  // Black and white are single cube entries; gray 0x80 lies between levels 2 and 3.
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(PaletteIndex(0x000000, x, r), 10);
      EXPECT_EQ(PaletteIndex(0xFFFFFF, x, r), 225);
    }
  const struct {
    std::uint32_t pixel;
    int x, r, index;
  } cases[] = {
      // gray: red level by the red dither, green and blue by theirs (2 below 16, 3 from 16)
      {0x808080, 0, 0, 10 + 36 * 2 + 6 * 3 + 3},  // d = 16, 24, 0 (blue, green, red)
      {0x808080, 1, 0, 10 + 36 * 3 + 6 * 2 + 2},  // d = 4, 8, 16
      {0x808080, 2, 1, 10 + 36 * 3 + 6 * 2 + 2},  // d = 12, 2, 28
      {0x808080, 3, 3, 10 + 36 * 2 + 6 * 3 + 3},  // d = 30, 20, 10
      {0x808080, 4, 4, 10 + 36 * 2 + 6 * 3 + 3},  // rows and columns repeat every 4
      {0xFF0000, 1, 2, 10 + 36 * 5},
      {0x0000FF, 0, 0, 10 + 5},
      {0x00FF00, 3, 1, 10 + 30},
  };
  for (const auto& c : cases) EXPECT_EQ(PaletteIndex(c.pixel, c.x, c.r), c.index) << std::hex << c.pixel;

  const struct {
    int index;
    std::uint32_t colour;
  } cube[] = {{10, 0x000000}, {225, 0xFAFAFA}, {11, 0x000032}, {16, 0x003200}, {46, 0x320000}, {190, 0xFA0000}};
  // Each level is worth 50, so the top level is 250, or 0xFA, and white comes back slightly
  // darker. Index 46 is 10 + 36, red level 1, or 0x320000.
  for (const auto& c : cube) EXPECT_EQ(CubeColour(c.index), c.colour) << c.index;

  // The conversion covers the whole padded stride and the spare row.
  PixelSurface s;
  SetupSurface(s, 5, 3, 8, 0x808080);
  ConvertToPalette(s.indices.data(), s.pixels.data(), s.stride, s.height);
  // The loop includes r == height for the spare row. With a width of 5 the stride is 8, so 4 x 8
  // entries are checked.
  for (int r = 0; r <= s.height; ++r)
    for (int x = 0; x < s.stride; ++x)
      EXPECT_EQ(s.indices[static_cast<std::size_t>(r) * s.stride + x], PaletteIndex(0x808080, x, r));
}

}  // namespace
