/*
 * Draws through the layer's public calls into a small memory bitmap and reads the pixels back, or
 * compares whole pictures made by two different routes. Canvas owns the bitmap and its context,
 * and Pen selects a pen for the length of a scope, so a Pen has to be declared after its Canvas
 * and end before it. The application object, the screen depth and the window providers belong to
 * the process rather than to one test: text needs the first, and tests that change the others set
 * them back or remove them before they end.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/GdiColumnLines.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinWindow.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinModule.h"
#include "tests/support/ScratchFolder.h"

// Stands outside the unnamed namespace because GoogleTest's templates find it through the
// namespace of RECT, by argument-dependent lookup.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Text needs an application object; programs have one, the tests make their own.
void ensureApplication() {
  // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
  // like the object itself.
  static int argc = 1;
  static char name[] = "gdi_tests";
  static char* argv[] = {name, nullptr};
  // Runs once per process. An application that exists already is used as it is, and one made here
  // is not deleted, so later tests find it too.
  static QGuiApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}

// A memory context with a white colour bitmap of the given size selected.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int width, height;

  Canvas(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The screen context decides the format: made from the new memory context, the bitmap would be
    // monochrome.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    oldBitmap = SelectObject(dc, bitmap);
    clear();
  }
  // The first bitmap has to go back before the delete, since DeleteObject refuses a bitmap that is
  // still selected.
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Removes the clip region first, so the whole bitmap is filled. A test that wants a clip has to
  // select it after this call. Pen, raster operation and text colours stay as they were.
  void clear(COLORREF colour = kWhite) {
    SelectClipRgn(dc, nullptr);
    HBRUSH b = CreateSolidBrush(colour);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // Pixels that differ from `background`.
  std::vector<POINT> marked(COLORREF background = kWhite) const {
    // Reads with GetPixel, which gives CLR_INVALID outside the clip. With a clip in force those
    // pixels would all count as marked, so tests remove it before they look.
    std::vector<POINT> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != background) out.push_back({x, y});
    return out;
  }
  RECT extent(COLORREF background = kWhite) const {
    // Starts inside out, (20,20)-(-1,-1) for a 20 x 20 canvas, so that the first marked pixel sets
    // all four sides.
    RECT r{width, height, -1, -1};
    for (const POINT& p : marked(background)) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    return r;  // inclusive; right < left when nothing was drawn
  }
};

struct Pen {
  HDC dc;
  HPEN pen;
  HGDIOBJ old;
  // The members are initialised in the order of their declaration, and old is set by selecting
  // pen, so pen has to be declared before it.
  Pen(HDC d, int style, int width, COLORREF c) : dc(d), pen(CreatePen(style, width, c)), old(SelectObject(d, pen)) {}
  // Puts back the pen that was selected before, which makes nested pens work: the inner one ends
  // first and restores the outer one.
  ~Pen() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
};

TEST(GdiLines, LinesExcludeTheirEndPoint) {
  struct Case {
    POINT from, to;
  } cases[] = {
      {{2, 5}, {12, 5}},   // right
      {{12, 6}, {2, 6}},   // left
      {{4, 2}, {4, 14}},   // down
      {{2, 2}, {12, 12}},  // diagonal down-right
      {{14, 2}, {4, 12}},  // diagonal down-left
      {{3, 15}, {13, 5}},  // diagonal up-right
      {{1, 1}, {15, 6}},   // shallow
  };
  Canvas c(20, 20);
  Pen pen(c.dc, PS_SOLID, 1, 0);
  for (const Case& k : cases) {
    c.clear();
    MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
    ASSERT_TRUE(LineTo(c.dc, k.to.x, k.to.y));
    // A line has one pixel for each step along its longer axis. From (1,1) to (15,6) the steps are
    // 14 and 5, so 14 pixels are lit and the end point is not among them.
    const int n = std::max(std::abs(k.to.x - k.from.x), std::abs(k.to.y - k.from.y));
    EXPECT_EQ(c.at(k.from.x, k.from.y), 0u);
    EXPECT_EQ(c.at(k.to.x, k.to.y), kWhite) << k.to.x << "," << k.to.y;
    EXPECT_EQ(static_cast<int>(c.marked().size()), n);
    // The current position moves to the end point although that pixel stays unlit, so a following
    // LineTo starts there and lights it.
    POINT pos;
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(pos.x, k.to.x);
    EXPECT_EQ(pos.y, k.to.y);
  }
  // A polyline draws every point but the last.
  c.clear();
  const POINT pts[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
  Polyline(c.dc, pts, 4);
  // Three sides of 7 pixels each. Each corner is lit once, as the start of the next side, and only
  // the final point (1,8) stays white.
  EXPECT_EQ(c.marked().size(), 21u);
  EXPECT_EQ(c.at(1, 8), kWhite);
  EXPECT_EQ(c.at(2, 8), 0u);
}

TEST(GdiLines, FastPathMatchesThePixelByPixelPath) {
  // A copy pen takes the direct path; an XOR pen on black gives the same pixels
  // through the general one. Ends far outside the picture and the clip included.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(-60, 100), far(-100000, 100000);
  Canvas copy(40, 30), general(40, 30);
  HRGN clip = CreateRectRgn(5, 3, 33, 27);
  for (HRGN region : {HRGN(nullptr), clip}) {
    for (int i = 0; i < 400; ++i) {
      // One line in ten ends up to 100000 pixels away, where clipping has to keep the slope exact
      // for the visible part to match.
      const bool distant = i % 10 == 0;
      const int x0 = coord(rng), y0 = coord(rng);
      const int x1 = distant ? far(rng) : coord(rng), y1 = distant ? far(rng) : coord(rng);
      copy.clear(0);
      general.clear(0);
      for (Canvas* c : {&copy, &general}) {
        // Selected after clear(), which removed the clip of the round before. A null region means
        // no clip.
        SelectClipRgn(c->dc, region);
        // Black XOR red is red, so both operations have to leave identical pictures.
        SetROP2(c->dc, c == &copy ? R2_COPYPEN : R2_XORPEN);
        Pen pen(c->dc, PS_SOLID, 1, kRed);
        MoveToEx(c->dc, x0, y0, nullptr);
        LineTo(c->dc, x1, y1);
        SelectClipRgn(c->dc, nullptr);
      }
      ASSERT_EQ(QorDCImage(copy.dc), QorDCImage(general.dc))
          << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
  }
  DeleteObject(clip);
}

TEST(GdiLines, ColumnLinesMatchOnePolylinePerColumn) {
  // Every pen and clip the traces may meet: the direct path (solid copy pen, one
  // clip rectangle) and the general one must both give Polyline's pixels, ends
  // outside the picture and equal ends included.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> row(-20, 50), far(-100000, 100000);
  Canvas columns(40, 30), polylines(40, 30);
  HRGN rect = CreateRectRgn(5, 3, 33, 27);
  // Sticks out of the 40 x 30 picture on the left and at the bottom, so the clip itself has to be
  // cut to the bitmap.
  HRGN beyond = CreateRectRgn(-10, 12, 18, 60);
  struct Case {
    int style, rop, x;
  };
  // With 40 columns, x = -7 covers -7 to 32 and x = 25 covers 25 to 64, so the run crosses the
  // left edge in one case and the right edge in the other.
  const Case cases[] = {{PS_SOLID, R2_COPYPEN, 0},  {PS_SOLID, R2_COPYPEN, -7}, {PS_SOLID, R2_COPYPEN, 25},
                        {PS_SOLID, R2_XORPEN, 2},   {PS_DOT, R2_COPYPEN, 1},    {PS_NULL, R2_COPYPEN, 0}};
  for (HRGN region : {HRGN(nullptr), rect, beyond}) {
    for (const Case& k : cases) {
      constexpr int kCount = 40;
      std::vector<int> from(kCount), to(kCount);
      for (int i = 0; i < kCount; ++i) {
        // Columns 0, 9, 18 and so on start far outside. Every seventh column has equal ends,
        // column 0 even with both far away, and columns 11, 22 and 33 end far outside.
        from[i] = i % 9 == 0 ? far(rng) : row(rng);
        to[i] = i % 7 == 0 ? from[i] : (i % 11 == 0 ? far(rng) : row(rng));
      }
      for (Canvas* c : {&columns, &polylines}) {
        // A background that is neither black nor white tells the operations apart: red 0x0000FF
        // copied over it stays 0x0000FF, while XOR gives 0x336666.
        c->clear(0x336699);
        SelectClipRgn(c->dc, region);
        SetROP2(c->dc, k.rop);
        Pen pen(c->dc, k.style, 1, kRed);
        if (c == &columns) {
          ASSERT_TRUE(QorDrawColumnLines(c->dc, k.x, from.data(), to.data(), kCount));
        } else {
          for (int i = 0; i < kCount; ++i) {
            // The reference: column x + i as a polyline of its own, so the end row stays unlit
            // here and has to stay unlit in the joined call too.
            const POINT line[2] = {{k.x + i, from[i]}, {k.x + i, to[i]}};
            Polyline(c->dc, line, 2);
          }
        }
        // The canvases outlive the case, so raster operation and clip are put back rather than
        // left to the next one.
        SetROP2(c->dc, R2_COPYPEN);
        SelectClipRgn(c->dc, nullptr);
      }
      ASSERT_EQ(QorDCImage(columns.dc), QorDCImage(polylines.dc)) << "style " << k.style << " rop " << k.rop
                                                                  << " x " << k.x;
    }
  }
  const int one = 0;
  // A count of 0 succeeds even without arrays. With lines to draw, a null array fails, and so do a
  // negative count and a null context.
  EXPECT_TRUE(QorDrawColumnLines(columns.dc, 0, nullptr, nullptr, 0));
  EXPECT_FALSE(QorDrawColumnLines(columns.dc, 0, nullptr, &one, 1));
  EXPECT_FALSE(QorDrawColumnLines(columns.dc, 0, &one, &one, -1));
  EXPECT_FALSE(QorDrawColumnLines(nullptr, 0, &one, &one, 1));
  for (HRGN r : {rect, beyond}) DeleteObject(r);
}

TEST(GdiLines, ColumnLinesInAColourAreThoseOfASolidCopyPen) {
  // Drawn over a picture in place: the context's pen and raster operation are
  // neither used nor changed, its clip region limits the lines besides the
  // given rectangle.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> row(-20, 50), far(-100000, 100000);
  Canvas in(40, 30), pen(40, 30);
  const RECT region{2, 2, 36, 24};
  struct Case {
    RECT clip;
    int x, y;
  };
  // The last rectangle has equal left and right sides and so is empty: nothing may be drawn. The
  // third sticks out of the picture on the left and at the bottom.
  const Case cases[] = {{{0, 0, 40, 30}, 0, 0}, {{5, 3, 33, 27}, -7, 4}, {{-9, 12, 18, 60}, 25, -6}, {{8, 8, 8, 20}, 0, 0}};
  for (bool clipped : {false, true}) {
    for (const Case& k : cases) {
      constexpr int kCount = 40;
      std::vector<int> from(kCount), to(kCount);
      for (int i = 0; i < kCount; ++i) {
        from[i] = i % 9 == 0 ? far(rng) : row(rng);
        to[i] = i % 7 == 0 ? from[i] : (i % 11 == 0 ? far(rng) : row(rng));
      }
      in.clear(0x336699);
      pen.clear(0x336699);
      // Null when the case has no clip region of its own, which is why the deletes below test for
      // it.
      HRGN own = clipped ? CreateRectRgn(region.left, region.top, region.right, region.bottom) : nullptr;
      SelectClipRgn(in.dc, own);
      // This operation and the dotted white pen below are deliberately unlike the wanted result:
      // if the call used either, the pictures would differ.
      SetROP2(in.dc, R2_XORPEN);
      {
        Pen other(in.dc, PS_DOT, 1, kWhite);
        ASSERT_TRUE(QorDrawColumnLinesIn(in.dc, &k.clip, kRed, k.x, k.y, from.data(), to.data(), kCount));
        EXPECT_EQ(GetROP2(in.dc), R2_XORPEN);
        EXPECT_EQ(GetCurrentObject(in.dc, OBJ_PEN), other.pen);
      }
      SetROP2(in.dc, R2_COPYPEN);
      // The reference picture gets one clip, the overlap of both limits. For (5,3)-(33,27) within
      // (2,2)-(36,24) that is (5,3)-(33,24).
      RECT both = k.clip;
      if (clipped) {
        both.left = std::max(both.left, region.left);
        both.top = std::max(both.top, region.top);
        both.right = std::min(both.right, region.right);
        both.bottom = std::min(both.bottom, region.bottom);
      }
      // Limits that do not meet would give a right side left of the left one; the maximum turns
      // that into an empty rectangle.
      HRGN limit = CreateRectRgn(both.left, both.top, std::max(both.left, both.right), std::max(both.top, both.bottom));
      SelectClipRgn(pen.dc, limit);
      {
        Pen solid(pen.dc, PS_SOLID, 1, kRed);
        // QorDrawColumnLines has no row offset, so the rows are moved by y here. This has to
        // follow the call under test, which takes the unmoved rows and the offset.
        for (int& f : from) f += k.y;
        for (int& t : to) t += k.y;
        ASSERT_TRUE(QorDrawColumnLines(pen.dc, k.x, from.data(), to.data(), kCount));
      }
      SelectClipRgn(in.dc, nullptr);
      SelectClipRgn(pen.dc, nullptr);
      for (HRGN r : {own, limit})
        if (r) DeleteObject(r);
      ASSERT_EQ(QorDCImage(in.dc), QorDCImage(pen.dc)) << "x " << k.x << " y " << k.y << " clip " << k.clip.left;
    }
  }
  const int one = 0;
  const RECT all{0, 0, 40, 30};
  // The same argument rules as for QorDrawColumnLines, with one more: a null clip rectangle is
  // refused.
  EXPECT_TRUE(QorDrawColumnLinesIn(in.dc, &all, kRed, 0, 0, nullptr, nullptr, 0));
  EXPECT_FALSE(QorDrawColumnLinesIn(in.dc, nullptr, kRed, 0, 0, &one, &one, 1));
  EXPECT_FALSE(QorDrawColumnLinesIn(in.dc, &all, kRed, 0, 0, nullptr, &one, 1));
  EXPECT_FALSE(QorDrawColumnLinesIn(in.dc, &all, kRed, 0, 0, &one, &one, -1));
  EXPECT_FALSE(QorDrawColumnLinesIn(nullptr, &all, kRed, 0, 0, &one, &one, 1));
}

// Run lengths (on, off, on, ...) along a horizontal line.
std::vector<int> runs(const Canvas& c, int y, int from, int to, COLORREF on) {
  std::vector<int> out;
  // The first run counts lit pixels even if there are none, so off, off, on gives 0, 2, 1. Even
  // positions in the result are therefore lit runs and odd ones gaps.
  bool state = true;
  int length = 0;
  for (int x = from; x < to; ++x) {
    const bool lit = c.at(x, y) == on;
    if (lit == state) {
      ++length;
    } else {
      out.push_back(length);
      state = lit;
      length = 1;
    }
  }
  // The last run has no change of state after it to record it. An empty range gives a single 0.
  out.push_back(length);
  return out;
}

TEST(GdiLines, DashPatternsHaveTheirRunLengths) {
  struct Case {
    int style;
    std::vector<int> period;
  } cases[] = {
      {PS_DASH, {18, 6}},
      {PS_DOT, {3, 3}},
      {PS_DASHDOT, {9, 6, 3, 6}},
      {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}},
  };
  Canvas c(200, 4);
  // Transparent gaps leave the white canvas alone, and runs() counts whatever is not red as a gap.
  SetBkMode(c.dc, TRANSPARENT);
  for (const Case& k : cases) {
    c.clear();
    Pen pen(c.dc, k.style, 1, kRed);
    int total = 0;
    for (int r : k.period) total += r;
    MoveToEx(c.dc, 0, 1, nullptr);
    // Two full periods, to show that the pattern repeats. A dashed line is 2 x 24 = 48 pixels
    // long, and as the end point is left out it covers exactly columns 0 to 47.
    LineTo(c.dc, 2 * total, 1);
    std::vector<int> expected = k.period;
    expected.insert(expected.end(), k.period.begin(), k.period.end());
    EXPECT_EQ(runs(c, 1, 0, 2 * total, kRed), expected) << "style " << k.style;
  }
  // Opaque background: the gaps take the background colour.
  c.clear();
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, kBlue);
  Pen pen(c.dc, PS_DOT, 1, kRed);
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 12, 1);
  // With runs of 3 and 3, columns 0 to 2 are red, 3 to 5 are gaps and 6 starts the next dot.
  EXPECT_EQ(c.at(3, 1), kBlue);
  EXPECT_EQ(c.at(6, 1), kRed);
  // A wide pen is solid whatever its style.
  c.clear();
  Pen wide(c.dc, PS_DASH, 2, kRed);
  MoveToEx(c.dc, 5, 1, nullptr);
  LineTo(c.dc, 100, 1);
  EXPECT_EQ(c.at(30, 1), kRed);
}

TEST(GdiShapes, ShapesAndFillsExcludeRightAndBottom) {
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    // One less than the right and bottom passed in. Without a pen the rectangle loses a further
    // row and column, as the border it would have there is not drawn.
    RECT extent;  // inclusive
  } cases[] = {
      {"Rectangle", [](HDC dc) { Rectangle(dc, 3, 4, 13, 10); }, {3, 4, 12, 9}},
      {"Rectangle without pen",
       [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 3, 4, 13, 10);
         SelectObject(dc, old);
         // The cases share one canvas, so each puts back what it selected; a black brush left
         // behind would fill the shapes that follow.
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
       },
       {3, 4, 11, 8}},
      {"Ellipse", [](HDC dc) { Ellipse(dc, 2, 2, 12, 9); }, {2, 2, 11, 8}},
      {"RoundRect", [](HDC dc) { RoundRect(dc, 5, 1, 16, 12, 2, 2); }, {5, 1, 15, 11}},
      {"FillRect",
       [](HDC dc) {
         RECT r{1, 2, 7, 9};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {1, 2, 6, 8}},
      {"FrameRect",
       [](HDC dc) {
         RECT r{4, 4, 10, 15};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {4, 4, 9, 14}},
      {"PatBlt",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // Takes a size instead of a second corner: 5 columns from 2 and 4 rows from 3 end at
         // column 6 and row 6.
         PatBlt(dc, 2, 3, 5, 4, PATCOPY);
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
       },
       {2, 3, 6, 6}},
  };
  Canvas c(20, 20);
  for (const Case& k : cases) {
    c.clear();
    k.draw(c.dc);
    EXPECT_EQ(c.extent(), k.extent) << k.name;
  }
  // The frame leaves the inside alone; the rectangle fills it with the brush.
  c.clear();
  RECT r{4, 4, 10, 15};
  FrameRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The frame is 6 wide and 11 high: two rows of 6, and two sides of 9 between them, 30 pixels in
  // all.
  EXPECT_EQ(c.marked().size(), 2u * 6 + 2u * 9);
  c.clear();
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(c.dc, red);
  Rectangle(c.dc, 3, 4, 13, 10);
  // The outline keeps the black pen in all its corners, and the brush starts one pixel further in.
  EXPECT_EQ(c.at(3, 4), 0u);
  EXPECT_EQ(c.at(4, 5), kRed);
  EXPECT_EQ(c.at(11, 8), kRed);
  EXPECT_EQ(c.at(12, 9), 0u);
  SelectObject(c.dc, old);
  DeleteObject(red);
}

// The checkerboard of 2 x 2 squares that the displays frame their zoom selection with.
HBITMAP checkerboard() {
  WORD rows[16];
  for (int y = 0; y < 16; ++y) {
    // Two rows of 0011 0011 alternate with two rows of 1100 1100, which makes the squares 2 x 2.
    const WORD v = (y % 4) < 2 ? 0x3333 : 0xCCCC;
    // A bitmap row is read byte by byte from the left, while a little-endian WORD stores its low
    // byte first. Both bytes of these two values are equal, so the swap would show only with other
    // patterns.
    rows[y] = static_cast<WORD>((v >> 8) | (v << 8));  // bytes in row order
  }
  return CreateBitmap(16, 16, 1, 1, rows);
}

TEST(GdiBrushes, MonochromePatternUsesTextAndBackgroundAlignedToOrigin) {
  Canvas c(40, 40);
  HBITMAP bits = checkerboard();
  HBRUSH brush = CreatePatternBrush(bits);
  ASSERT_NE(brush, nullptr);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  RECT r{3, 5, 30, 33};  // odd origin: the pattern still starts at the context's origin
  FillRect(c.dc, &r, brush);
  for (int y = 5; y < 33; ++y) {
    for (int x = 3; x < 30; ++x) {
      // In rows 0 and 1 of each four the set bits are columns 2 and 3, in the other two rows
      // columns 0 and 1. Set bits take the background colour and clear bits the text colour.
      const bool bitSet = ((y % 4) < 2) == ((x % 4) >= 2);  // 0x3333 = 0011 0011 ...
      ASSERT_EQ(c.at(x, y), bitSet ? kBlue : kRed) << x << "," << y;
    }
  }
  EXPECT_EQ(c.at(2, 5), kWhite);
  // A frame with it, as the zoom selection is drawn.
  c.clear();
  SetBkColor(c.dc, kWhite);
  SetTextColor(c.dc, 0);
  RECT f{10, 10, 20, 20};
  FrameRect(c.dc, &f, brush);
  // Row 10 is row 2 of the pattern, 1100: column 10 is its column 2, a clear bit and so black;
  // column 12 is its column 0, a set bit and so white.
  EXPECT_EQ(c.at(10, 10), 0u);
  EXPECT_EQ(c.at(12, 10), kWhite);
  EXPECT_EQ(c.at(15, 15), kWhite);
  DeleteObject(brush);
  DeleteObject(bits);
}

TEST(GdiShapes, WindingPolygonFillsTheOverlap) {
  // A five-pointed star: its centre is enclosed twice.
  const POINT star[] = {{30, 2}, {47, 56}, {2, 22}, {58, 22}, {13, 56}};
  struct Case {
    int mode;
    COLORREF centre;
  } cases[] = {{WINDING, kRed}, {ALTERNATE, kWhite}};
  Canvas c(60, 60);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(c.dc, red);
  // Without a pen only the fill is seen, so the outline cannot hide which pixels the fill rule
  // picked.
  HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
  for (const Case& k : cases) {
    c.clear();
    SetPolyFillMode(c.dc, k.mode);
    Polygon(c.dc, star, 5);
    // The outline winds twice round the centre. WINDING fills any count but 0, ALTERNATE only odd
    // counts, so the second mode leaves the centre white.
    EXPECT_EQ(c.at(30, 32), k.centre) << k.mode;
    EXPECT_EQ(c.at(30, 8), kRed);    // a point of the star
    EXPECT_EQ(c.at(5, 50), kWhite);  // outside
  }
  // A square polygon covers its left and top edges but not the right and bottom.
  c.clear();
  const POINT square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  Polygon(c.dc, square, 4);
  EXPECT_EQ(c.extent(), (RECT{10, 10, 19, 19}));
  SelectObject(c.dc, oldPen);
  SelectObject(c.dc, oldBrush);
  DeleteObject(red);
}

TEST(GdiClip, EveryOutputIsClipped) {
  ensureApplication();
  Canvas source(40, 40);
  source.clear(kRed);
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
  } cases[] = {
      {"line",
       [](HDC dc) {
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 39, 39);
         MoveToEx(dc, 0, 20, nullptr);
         LineTo(dc, 40, 20);
       }},
      {"dashed line",
       [](HDC dc) {
         HPEN p = CreatePen(PS_DASHDOT, 1, 0);
         HGDIOBJ old = SelectObject(dc, p);
         MoveToEx(dc, 0, 15, nullptr);
         LineTo(dc, 40, 15);
         SelectObject(dc, old);
         DeleteObject(p);
       }},
      {"wide line",
       [](HDC dc) {
         HPEN p = CreatePen(PS_SOLID, 5, 0);
         HGDIOBJ old = SelectObject(dc, p);
         MoveToEx(dc, 0, 25, nullptr);
         LineTo(dc, 40, 25);
         SelectObject(dc, old);
         DeleteObject(p);
       }},
      {"fill",
       [](HDC dc) {
         RECT r{0, 0, 40, 40};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"ellipse",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Ellipse(dc, 0, 0, 40, 40);
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
       }},
      {"text", [](HDC dc) { TextOutA(dc, 0, 12, "MMMMMMMMMMMM", 12); }},
      {"pixel", [](HDC dc) { EXPECT_EQ(SetPixel(dc, 2, 2, 0), CLR_INVALID); }},
      {"blit", [&source](HDC dc) { BitBlt(dc, 0, 0, 40, 40, source.dc, 0, 0, SRCCOPY); }},
  };
  Canvas c(40, 40);
  HRGN clip = CreateRectRgn(10, 10, 30, 30);
  for (const Case& k : cases) {
    c.clear();
    // Has to follow clear(), which removes any clip.
    EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
    k.draw(c.dc);
    SelectClipRgn(c.dc, nullptr);
    const RECT e = c.extent();
    if (std::string(k.name) == "pixel") {
      // The extent is still inside out, which is how it reports that no pixel was marked.
      EXPECT_LT(e.right, e.left);
      continue;
    }
    EXPECT_GE(e.left, 10) << k.name;
    EXPECT_GE(e.top, 10) << k.name;
    EXPECT_LE(e.right, 29) << k.name;
    EXPECT_LE(e.bottom, 29) << k.name;
    // Without this check a call that draws nothing at all would pass the four limits above.
    EXPECT_GE(e.right, e.left) << k.name << ": nothing drawn inside";
  }
  // The context keeps its own copy: deleting the region leaves the clip in force.
  SelectClipRgn(c.dc, clip);
  EXPECT_TRUE(DeleteObject(clip));
  c.clear();  // clear() removes the clip first
  HRGN again = CreateRectRgn(0, 0, 5, 5);
  // Selecting a region sets the clip just as SelectClipRgn does, and again by copy, so it can be
  // deleted at once.
  SelectObject(c.dc, again);
  DeleteObject(again);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 5, 5}));
  RECT all{0, 0, 40, 40};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc, 6, 6), CLR_INVALID);  // outside the clip
  SelectClipRgn(c.dc, nullptr);
  // The clip (0,0)-(5,5) let 5 x 5 pixels through. The count waits until the clip is gone, because
  // GetPixel does not read outside it.
  EXPECT_EQ(c.marked().size(), 25u);
}

TEST(GdiBlit, BitBltBetweenMemoryContexts) {
  Canvas a(30, 30), b(30, 30);
  SetPixel(a.dc, 3, 4, kRed);
  SetPixel(a.dc, 10, 12, kBlue);
  ASSERT_TRUE(BitBlt(b.dc, 5, 6, 20, 20, a.dc, 2, 3, SRCCOPY));
  // Source (2,3) lands on (5,6), a shift of 3 both ways: (3,4) goes to (6,7) and (10,12) to
  // (13,15).
  EXPECT_EQ(b.at(6, 7), kRed);
  EXPECT_EQ(b.at(13, 15), kBlue);
  EXPECT_EQ(b.marked().size(), 2u);
  // A source area beyond the source picture copies nothing from outside it.
  b.clear(0);
  // From (20,20) only 10 x 10 pixels of the source remain, so columns and rows 0 to 9 turn white
  // and (10,10) keeps its black.
  BitBlt(b.dc, 0, 0, 30, 30, a.dc, 20, 20, SRCCOPY);
  EXPECT_EQ(b.at(9, 9), kWhite);
  EXPECT_EQ(b.at(10, 10), 0u);
  // XOR twice restores the destination.
  b.clear();
  SetPixel(b.dc, 6, 7, kBlue);
  BitBlt(b.dc, 0, 0, 30, 30, a.dc, 0, 0, SRCINVERT);
  BitBlt(b.dc, 0, 0, 30, 30, a.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(b.at(6, 7), kBlue);
  EXPECT_EQ(b.marked().size(), 1u);
  // Overlapping copy within one bitmap.
  a.clear();
  for (int x = 0; x < 10; ++x) SetPixel(a.dc, x, 0, RGB(x, 0, 0));
  // Source columns 0 to 9 and destination columns 3 to 12 overlap. A plain copy from the left
  // would overwrite column 3 before reading it; ten different reds make such a mistake visible.
  BitBlt(a.dc, 3, 0, 10, 1, a.dc, 0, 0, SRCCOPY);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(a.at(x + 3, 0), RGB(x, 0, 0));
  // A monochrome source: 1-bits take the background colour, 0-bits the text colour.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bits = checkerboard();
  HGDIOBJ old = SelectObject(mono, bits);
  SetTextColor(b.dc, kRed);
  SetBkColor(b.dc, kBlue);
  BitBlt(b.dc, 0, 0, 4, 4, mono, 0, 0, SRCCOPY);
  // The first row of the pattern begins 0011: column 0 is a clear bit and takes the text colour,
  // column 2 is set and takes the background.
  EXPECT_EQ(b.at(0, 0), kRed);
  EXPECT_EQ(b.at(2, 0), kBlue);
  SelectObject(mono, old);
  DeleteObject(bits);
  DeleteDC(mono);
}

TEST(GdiDib, EightBitDibShowsThePaletteColours) {
  // LOGPALETTE ends in its entry array, so header and entries need one block of memory.
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    lp->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), PC_NOCOLLAPSE};
  HPALETTE palette = CreatePalette(lp);
  ASSERT_NE(palette, nullptr);

  Canvas c(8, 4);
  HPALETTE previous = SelectPalette(c.dc, palette, TRUE);
  ASSERT_NE(previous, nullptr);
  RealizePalette(c.dc);

  struct Header {
    BITMAPINFOHEADER h;
    // With DIB_PAL_COLORS the table behind the header holds indices into the selected palette, not
    // colours. Here entry i refers to palette entry i, so a pixel value is also its palette index.
    WORD indices[256];
  } info{};
  info.h = {sizeof(BITMAPINFOHEADER), 8, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i) info.indices[i] = static_cast<WORD>(i);
  // Rows of a DIB are padded to 4 bytes; at 8 bytes these need no padding.
  BYTE pixels[4][8];  // bottom-up: pixels[0] is the bottom row
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 8; ++x) pixels[r][x] = static_cast<BYTE>(r * 60 + x);
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 8, 4, 0, 0, 0, 4, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_PAL_COLORS),
            4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The top line of the canvas shows the last row in memory: y = 0 uses r = 3, indices 180 to
      // 187.
      const int index = (3 - y) * 60 + x;
      EXPECT_EQ(c.at(x, y), RGB(index, 255 - index, index / 2)) << x << "," << y;
    }
  }
  EXPECT_FALSE(DeleteObject(palette));  // still selected
  SelectPalette(c.dc, previous, TRUE);
  EXPECT_TRUE(DeleteObject(palette));
}

TEST(GdiDib, ThirtyTwoBitDibWithBitFields) {
  struct Header {
    BITMAPINFOHEADER h;
    // BI_BITFIELDS expects the red, green and blue masks directly behind the header.
    DWORD masks[3];
  } info{};
  info.h = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
  info.masks[0] = 0xFF0000;
  info.masks[1] = 0x00FF00;
  info.masks[2] = 0x0000FF;
  const DWORD pixels[2][4] = {{0x112233, 0x445566, 0x778899, 0xAABBCC},  // bottom row
                              {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}};
  Canvas c(8, 4);
  // Each source pixel becomes a 2 x 2 block, so (5,0) shows column 2 of the upper row. The result
  // counts the 2 source rows, not the 4 rows drawn.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 8, 4, 0, 0, 4, 2, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            2);
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(3, 1), RGB(0, 255, 0));
  EXPECT_EQ(c.at(5, 0), kBlue);
  // The pixels hold red in the high byte, 0xRRGGBB, while a COLORREF holds it in the low one, so
  // the expected values go through RGB().
  EXPECT_EQ(c.at(0, 3), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(c.at(7, 2), RGB(0xAA, 0xBB, 0xCC));
  // Plain copy of the bottom-right pixel only.
  c.clear();
  // Source rows are counted from the bottom, so column 3 of row 0 is the last pixel of the first
  // row in memory, 0xAABBCC.
  SetDIBitsToDevice(c.dc, 1, 1, 1, 1, 3, 0, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  EXPECT_EQ(c.at(1, 1), RGB(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(c.marked().size(), 1u);
}

// Rows of 32-bit pixels of every length the row copy splits into vector
// blocks and a rest, bottom-up and top-down, at odd source and destination
// columns, with top bytes that are not 0: each pixel lands where it belongs,
// opaque and with its colour.
TEST(GdiDib, WideThirtyTwoBitRowsLandPixelForPixel) {
  struct Header {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  };
  struct Case {
    // The widths lie just below, at and just above 8 and 32, where a copy in blocks passes to its
    // rest, with longer ones that need several blocks.
    int width, sourceX, destX;
  } cases[] = {{1, 0, 0}, {7, 0, 3}, {8, 1, 0}, {9, 2, 5}, {31, 0, 1}, {32, 0, 0}, {33, 3, 2}, {40, 1, 7}, {71, 5, 0}, {96, 0, 3}};
  std::mt19937 rng(3);
  // Wide enough for the source columns used, 96 at most; the canvas of 112 leaves untouched
  // columns to the right of each destination.
  constexpr int kRows = 3, kPicture = 104;
  for (bool bottomUp : {true, false}) {
    for (const Case& k : cases) {
      std::vector<DWORD> pixels(static_cast<std::size_t>(kRows) * kPicture);
      for (DWORD& p : pixels) p = static_cast<DWORD>(rng());
      Header info{};
      // A negative height marks a DIB whose first row in memory is the top one.
      info.h = {sizeof(BITMAPINFOHEADER), kPicture, bottomUp ? kRows : -kRows, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
      info.masks[0] = 0xFF0000;
      info.masks[1] = 0x00FF00;
      info.masks[2] = 0x0000FF;
      Canvas c(112, kRows + 2);
      ASSERT_EQ(SetDIBitsToDevice(c.dc, k.destX, 1, static_cast<DWORD>(k.width), kRows, k.sourceX, 0, 0, kRows,
                                  pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                kRows);
      const QImage image = QorDCImage(c.dc);
      for (int y = 0; y < kRows + 2; ++y)
        for (int x = 0; x < 112; ++x) {
          const bool inside = y >= 1 && y <= kRows && x >= k.destX && x < k.destX + k.width;
          // The picture starts at canvas row 1. Bottom-up, row 1 shows memory row 2 and row 3
          // shows memory row 0; top-down, row 1 shows memory row 0.
          const int memoryRow = bottomUp ? kRows - y : y - 1;
          // The low 24 bits already have QRgb's order. The random top byte must not get through:
          // each copied pixel has to be opaque, and its surroundings have to stay white.
          const QRgb expected = inside ? 0xFF000000u | (pixels[static_cast<std::size_t>(memoryRow) * kPicture +
                                                               (x - k.destX + k.sourceX)] & 0xFFFFFFu)
                                       : 0xFFFFFFFFu;
          ASSERT_EQ(image.pixel(x, y), expected) << "width " << k.width << " at " << x << "," << y
                                                 << (bottomUp ? " bottom-up" : " top-down");
        }
    }
  }
}

TEST(GdiText, FixedPitchExtentsAreEqualAndGrowWithHeight) {
  ensureApplication();
  HDC dc = GetDC(nullptr);
  SIZE previous{0, 0};
  for (int points : {6, 8, 10, 14, 20}) {
    // A negative height asks for a character height rather than a cell height. At 96 dots per
    // inch, 6 points give -8 and 20 points give -26, rounded towards zero.
    const int height = -(points * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE zero;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "0", 1, &zero));
    for (const char* ch : {"1", "W", "i", ".", " ", "-", "Ж", "я"}) {
      SIZE s;
      // The length is in bytes. A Cyrillic letter takes two in UTF-8 and still has to measure one
      // cell.
      GetTextExtentPoint32A(dc, ch, static_cast<int>(std::strlen(ch)), &s);
      EXPECT_EQ(s.cx, zero.cx) << ch << " at " << points;
      EXPECT_EQ(s.cy, zero.cy);
    }
    SIZE seven;
    GetTextExtentPoint32A(dc, "0000000", 7, &seven);
    EXPECT_EQ(seven.cx, 7 * zero.cx);
    // Neighbouring sizes may round to the same width, so an equal width passes; the height has to
    // grow at each step.
    EXPECT_GT(zero.cx, previous.cx - 1);
    EXPECT_GT(zero.cy, previous.cy);
    previous = zero;
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, zero.cy);
    EXPECT_EQ(tm.tmAveCharWidth, zero.cx);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // set only for variable pitch
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
  EXPECT_GT(previous.cx, 8);
  ReleaseDC(nullptr, dc);
}

TEST(GdiText, OpaqueAndTransparentTextWithAlignment) {
  ensureApplication();
  Canvas c(120, 40);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, nullptr);
  HGDIOBJ old = SelectObject(c.dc, font);
  SIZE s;
  GetTextExtentPoint32A(c.dc, "Abc", 3, &s);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  SetBkMode(c.dc, OPAQUE);
  TextOutA(c.dc, 10, 5, "Abc", 3);
  // The opaque background fills the whole text cell, so the marked area has to be exactly the
  // measured size, whatever the glyphs cover.
  EXPECT_EQ(c.extent(), (RECT{10, 5, 10 + s.cx - 1, 5 + s.cy - 1}));
  c.clear();
  SetBkMode(c.dc, TRANSPARENT);
  // The reference point becomes the lower right corner of the cell and is itself left out, so the
  // cell ends at column 99 and row 29.
  SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
  TextOutA(c.dc, 100, 30, "Abc", 3);
  const RECT e = c.extent();
  // Only the glyphs are drawn now, and they may leave margins in their cell, hence limits instead
  // of equal sides.
  EXPECT_LE(e.right, 99);
  EXPECT_GE(e.left, 100 - s.cx);
  EXPECT_LE(e.bottom, 29);
  EXPECT_GE(e.top, 30 - s.cy);
  for (const POINT& p : c.marked()) EXPECT_NE(c.at(p.x, p.y), kBlue);
  SelectObject(c.dc, old);
  DeleteObject(font);
}

TEST(GdiClip, ExtremeCoordinatesAreSafe) {
  // The distance from lo to hi is 4294967295, which does not fit an int, so widths, slopes and
  // clip limits computed from these values need wider arithmetic.
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  Canvas source(4, 4);
  source.clear(kRed);
  const DWORD dibPixels[1] = {0x0000FF};
  BITMAPINFO dib{};
  dib.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    POINT probe;  // a pixel the call must have drawn
  } cases[] = {
      {"diagonal line",
       [](HDC dc) {
         // lo + 1 is -hi, so the line runs at exactly 45 degrees through the origin and has to
         // light (10,10).
         MoveToEx(dc, lo + 1, lo + 1, nullptr);
         LineTo(dc, hi, hi);
       },
       {10, 10}},
      {"steep line", [](HDC dc) {
         MoveToEx(dc, 7, lo, nullptr);
         LineTo(dc, 7, hi);
       }, {7, 12}},
      {"fill",
       [](HDC dc) {
         RECT r{lo, lo, hi, hi};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {0, 0}},
      {"frame",
       [](HDC dc) {
         RECT r{lo, 3, hi, hi};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {5, 3}},
      {"pattern blit", [](HDC dc) { PatBlt(dc, hi, hi, lo, lo, BLACKNESS); }, {1, 1}},
      {"rectangle", [](HDC dc) { Rectangle(dc, lo, 2, hi, hi); }, {4, 2}},
      {"blit", [&source](HDC dc) { BitBlt(dc, 1, 1, hi, hi, source.dc, 0, 0, SRCCOPY); }, {2, 2}},
      {"far blit", [&source](HDC dc) { BitBlt(dc, lo, lo, hi, hi, source.dc, lo, lo, SRCCOPY); }, {-1, -1}},
      {"stretched DIB",
       [&](HDC dc) { StretchDIBits(dc, -5, -5, hi, hi, 0, 0, 1, 1, dibPixels, &dib, DIB_RGB_COLORS, SRCCOPY); },
       {19, 19}},
      {"DIB", [&](HDC dc) { SetDIBitsToDevice(dc, lo, hi, 1, 1, 0, 0, 0, 1, dibPixels, &dib, DIB_RGB_COLORS); },
       {-1, -1}},
  };
  Canvas c(20, 20);
  HRGN huge = CreateRectRgn(lo, lo, hi, hi);
  for (const Case& k : cases) {
    c.clear();
    // The clip is as extreme as the shapes, so cutting it to the bitmap is put to the test as
    // well.
    SelectClipRgn(c.dc, huge);
    k.draw(c.dc);
    SelectClipRgn(c.dc, nullptr);
    // A negative probe marks the two cases that lie wholly off the canvas, which have to leave it
    // blank.
    if (k.probe.x >= 0)
      EXPECT_NE(c.at(k.probe.x, k.probe.y), kWhite) << k.name;
    else
      EXPECT_TRUE(c.marked().empty()) << k.name;
  }
  DeleteObject(huge);
}

TEST(GdiObjects, SelectedAndStockObjectsAreNotDeleted) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ oldPen = SelectObject(c.dc, pen);
  HGDIOBJ oldBrush = SelectObject(c.dc, brush);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(c.bitmap));
  for (int stock : {WHITE_BRUSH, GRAY_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_PALETTE})
    EXPECT_FALSE(DeleteObject(GetStockObject(stock))) << stock;
  // SelectObject returns the object it replaces, which shows that the refused deletes left the pen
  // and the brush in place.
  EXPECT_EQ(SelectObject(c.dc, oldPen), pen);
  EXPECT_EQ(SelectObject(c.dc, oldBrush), brush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  // A deleted handle is refused, not used.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
  // A bitmap sits in one context at a time.
  HDC other = CreateCompatibleDC(c.dc);
  // The canvas still holds this bitmap, so the second context refuses it and keeps its own.
  EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);
  EXPECT_EQ(GetObjectType(other), OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(c.bitmap), OBJ_BITMAP);
  DeleteDC(other);
  // A fresh memory context holds a monochrome bitmap, so its compatible bitmaps are too.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
  BITMAP info;
  // The result is the number of bytes written, so it also tells that the whole structure was
  // filled.
  ASSERT_EQ(GetObjectA(mono, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 8);
  DeleteObject(mono);
  DeleteDC(fresh);
}

TEST(GdiObjects, MonochromeBitmapFromAModuleResource) {
  // The fixture module of the loader tests carries the 2 x 2 checkerboard.
  HMODULE module = LoadLibraryA(QOR_MODULE_FIXTURE_MODULE);
  ASSERT_NE(module, nullptr);
  HBITMAP bitmap = LoadBitmapA(module, "TESTBITMAP");
  ASSERT_NE(bitmap, nullptr);
  BITMAP info;
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 16);
  // Its rows from the top repeat 0x3333, 0x3333, 0xCCCC, 0xCCCC.
  Canvas c(16, 16);
  HBRUSH brush = CreatePatternBrush(bitmap);
  SetTextColor(c.dc, 0);
  // Set bits take the background colour, so with these two colours a 1 shows white and a 0 black.
  SetBkColor(c.dc, kWhite);
  RECT all{0, 0, 16, 16};
  FillRect(c.dc, &all, brush);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(c.at(x, y), (((y % 4) < 2) == ((x % 4) >= 2)) ? kWhite : 0u) << x << "," << y;
  DeleteObject(brush);
  EXPECT_TRUE(DeleteObject(bitmap));
  // Cleared first, so that an error code found afterwards comes from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(module, "DOTBITMAP"), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  FreeLibrary(module);
}

TEST(GdiObjects, RegisteredBitmapResources) {
  // Two made-up handles with no module behind them; the test needs only that they differ.
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
  const HINSTANCE other = reinterpret_cast<HINSTANCE>(0x2000);
  // At one bit per pixel, 16 columns take 2 bytes, so two rows are 4 bytes.
  const BYTE ones[2 * 2] = {0xFF, 0xFF, 0xFF, 0xFF};
  const BYTE zeros[2 * 2] = {};
  EXPECT_EQ(LoadBitmapA(module, "DOTBITMAP"), nullptr);
  ASSERT_TRUE(QorAddBitmapResource(module, "DOTBITMAP", 16, 2, ones));
  ASSERT_TRUE(QorAddBitmapResource(nullptr, "DOTBITMAP", 16, 2, zeros));  // of every module
  struct Case {
    HINSTANCE module;
    const char* name;
    COLORREF pixel;
  } cases[] = {{module, "DOTBITMAP", kWhite}, {module, "dotbitmap", kWhite}, {other, "DOTBITMAP", 0}};
  Canvas c(16, 2);
  for (const Case& k : cases) {
    HBITMAP b = LoadBitmapA(k.module, k.name);
    ASSERT_NE(b, nullptr) << k.name;
    EXPECT_EQ(QorBitmapImage(b).pixel(15, 1) & 0xFFFFFF, k.pixel == kWhite ? 0xFFFFFFu : 0u);
    EXPECT_TRUE(DeleteObject(b));
  }
  EXPECT_EQ(LoadBitmapA(module, "OTHER"), nullptr);
}


TEST(GdiText, WithoutAnApplicationTextFails) {
  // The failure can be seen only while no earlier test in the process has called
  // ensureApplication().
  if (QCoreApplication::instance()) GTEST_SKIP() << "an application object exists already";
  HDC dc = GetDC(nullptr);
  SIZE s;
  EXPECT_FALSE(GetTextExtentPoint32A(dc, "0", 1, &s));
  EXPECT_FALSE(TextOutA(dc, 0, 0, "0", 1));
  ReleaseDC(nullptr, dc);
}

TEST(GdiDevice, CapsPalettesAndRasterOperations) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetMapMode(screen), MM_TEXT);
  EXPECT_EQ(SetMapMode(screen, MM_TEXT), MM_TEXT);
  ReleaseDC(nullptr, screen);
  // The context is released and fetched again around this call, so that the new depth is read from
  // a context obtained after the change.
  QorSetScreenBitsPerPixel(8);
  screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
  PALETTEENTRY system[256];
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
  // The first and last entries of the system palette are its fixed colours: black at 0, grey 192
  // at 7, red at 249 and white at 255.
  EXPECT_EQ(system[0].peRed + system[0].peGreen + system[0].peBlue, 0);
  EXPECT_EQ(system[7].peRed, 192);
  EXPECT_EQ(system[249].peRed, 255);
  EXPECT_EQ(system[249].peGreen, 0);
  EXPECT_EQ(system[255].peBlue, 255);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 8);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Has to come before the Canvas below, whose bitmap takes its format from the screen.
  QorSetScreenBitsPerPixel(32);

  // An XOR pen drawn twice leaves no trace.
  Canvas c(20, 20);
  SetPixel(c.dc, 5, 5, kBlue);
  SetROP2(c.dc, R2_XORPEN);
  Pen pen(c.dc, PS_SOLID, 1, kRed);
  for (int i = 0; i < 2; ++i) {
    MoveToEx(c.dc, 0, 5, nullptr);
    LineTo(c.dc, 20, 5);
  }
  EXPECT_EQ(c.marked().size(), 1u);
  EXPECT_EQ(c.at(5, 5), kBlue);
  MoveToEx(c.dc, 0, 5, nullptr);
  LineTo(c.dc, 20, 5);
  // One pass changes blue 0xFF0000 to 0xFF00FF and white 0xFFFFFF to 0xFFFF00; the second pass
  // above had undone the first in the same way.
  EXPECT_EQ(c.at(5, 5), kRed ^ kBlue);
  EXPECT_EQ(c.at(6, 5), kRed ^ kWhite);
}

TEST(GdiPng, WritesThePictureOfAContext) {
  ensureApplication();
  Canvas c(240, 160);
  // A small plot: background, bevelled plot area, grid, a trace and labels.
  c.clear(0xC0C0C0);
  HBRUSH plot = CreateSolidBrush(0x808080);
  RECT area{30, 10, 230, 130};
  FillRect(c.dc, &area, plot);
  DeleteObject(plot);
  HPEN grid = CreatePen(PS_DOT, 1, 0xC0C0C0);
  HGDIOBJ oldPen = SelectObject(c.dc, grid);
  SetBkMode(c.dc, TRANSPARENT);
  for (int x = 30; x < 230; x += 25) {
    MoveToEx(c.dc, x, 10, nullptr);
    LineTo(c.dc, x, 130);
  }
  for (int y = 10; y < 130; y += 20) {
    MoveToEx(c.dc, 30, y, nullptr);
    LineTo(c.dc, 230, y);
  }
  SelectObject(c.dc, oldPen);
  DeleteObject(grid);
  // One pixel inside the plot area on each side. The trace runs from x = 20 to 238 and would
  // otherwise cross the border at both ends.
  HRGN clip = CreateRectRgn(31, 11, 229, 129);
  SelectClipRgn(c.dc, clip);
  DeleteObject(clip);
  HPEN trace = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  oldPen = SelectObject(c.dc, trace);
  std::vector<POINT> pts;
  for (int x = 20; x < 240; x += 2) pts.push_back({x, 70 + static_cast<int>(50 * std::sin(x / 15.0))});
  Polyline(c.dc, pts.data(), static_cast<int>(pts.size()));
  SelectObject(c.dc, oldPen);
  DeleteObject(trace);
  HBRUSH marker = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(c.dc, marker);
  Ellipse(c.dc, 100, 60, 110, 70);
  SelectObject(c.dc, oldBrush);
  DeleteObject(marker);
  HBITMAP bits = checkerboard();
  HBRUSH dots = CreatePatternBrush(bits);
  // The checkerboard has no colours of its own: the brush takes the context's two colours when it
  // draws.
  SetBkColor(c.dc, kWhite);
  SetTextColor(c.dc, 0);
  RECT zoom{150, 30, 200, 100};
  FrameRect(c.dc, &zoom, dots);
  DeleteObject(dots);
  DeleteObject(bits);
  // The labels lie outside the plot area, so the clip has to go before they are drawn.
  SelectClipRgn(c.dc, nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, nullptr);
  HGDIOBJ oldFont = SelectObject(c.dc, font);
  SetTextColor(c.dc, 0);
  TextOutA(c.dc, 30, 135, "0.25  Время, с", static_cast<int>(std::strlen("0.25  Время, с")));
  SetTextAlign(c.dc, TA_RIGHT);
  TextOutA(c.dc, 28, 10, "1.0", 3);
  SelectObject(c.dc, oldFont);
  DeleteObject(font);

  const qortest::ScratchFolder scratch("qor-gdi-tests");
  ASSERT_TRUE(scratch.Made());
  const std::filesystem::path dir = scratch.Path();
  const std::string path = (dir / "plot.png").string();
  ASSERT_TRUE(QorSaveDCAsPng(c.dc, path.c_str()));
  QImage loaded(QString::fromStdString(path));
  ASSERT_FALSE(loaded.isNull());
  // Images of different formats compare as unequal, so the loaded one is converted first.
  EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), QorDCImage(c.dc));
  EXPECT_EQ(loaded.pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
  // A missing folder is not created, and the call fails; so does saving the screen context below.
  EXPECT_FALSE(QorSaveDCAsPng(c.dc, (dir / "missing" / "x.png").string().c_str()));
  HDC screen = GetDC(nullptr);
  EXPECT_FALSE(QorSaveDCAsPng(screen, path.c_str()));
  ReleaseDC(nullptr, screen);
}

TEST(GdiWindow, MetricsComeFromTheProvider) {
  const HWND window = reinterpret_cast<HWND>(0x1234);
  const HWND parent = reinterpret_cast<HWND>(0x5678);
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), 0);
  RECT r;
  EXPECT_FALSE(GetClientRect(window, &r));
  EXPECT_EQ(GetDC(window), nullptr);
  QorWindowMetricsProvider provider{
      [](HWND) -> LONG { return WS_CHILD | WS_CAPTION; },
      [](HWND w) -> HWND { return w == reinterpret_cast<HWND>(0x1234) ? reinterpret_cast<HWND>(0x5678) : nullptr; },
      [](HWND, RECT* rect) -> BOOL {
        *rect = {0, 0, 300, 200};
        return TRUE;
      }};
  QorSetWindowMetricsProvider(&provider);
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), WS_CHILD | WS_CAPTION);
  EXPECT_EQ(GetParent(window), parent);
  ASSERT_TRUE(GetClientRect(window, &r));
  EXPECT_EQ(r.right, 300);
  EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
  QorSetSystemMetric(SM_CYCAPTION, 23);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  QorSetWindowMetricsProvider(nullptr);

  // A window's context draws into the forms layer's image.
  static QImage backBuffer(50, 50, QImage::Format_RGB32);
  backBuffer.fill(Qt::white);
  QorWindowDCProvider dcs{[](HWND w) { return QorCreateImageDC(&backBuffer, w); },
                          [](HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }};
  QorSetWindowDCProvider(&dcs);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), window);
  SetPixel(dc, 7, 8, kRed);
  // ReleaseDC passes on the result of the provider's release function, which is 1 when the context
  // was deleted.
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  // Red is 0x0000FF as a COLORREF but 0xFFFF0000 in the image, with the alpha byte on top.
  EXPECT_EQ(backBuffer.pixel(7, 8), 0xFFFF0000u);
  QorSetWindowDCProvider(nullptr);
}

}  // namespace


namespace {

TEST(GdiText, DrawTextMeasuresCentresClipsAndStripsPrefixes) {
  ensureApplication();
  Canvas c(160, 60);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, nullptr);
  HGDIOBJ old = SelectObject(c.dc, font);
  SIZE s;
  GetTextExtentPoint32A(c.dc, "Abc", 3, &s);

  RECT calc{5, 7, 5, 7};
  // Length -1 means that the text ends at its null character. The left and top corner stays, and
  // right and bottom are moved to fit the text.
  EXPECT_EQ(DrawTextA(c.dc, "Abc", -1, &calc, DT_CALCRECT | DT_SINGLELINE), s.cy);
  EXPECT_EQ(calc.right - calc.left, s.cx);
  EXPECT_EQ(calc.bottom - calc.top, s.cy);
  EXPECT_TRUE(c.marked().empty()) << "measuring draws nothing";
  RECT prefixed{0, 0, 0, 0};
  DrawTextA(c.dc, "&Abc", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(prefixed.right, s.cx) << "the mark takes no room";
  RECT literal{0, 0, 0, 0};
  DrawTextA(c.dc, "&Abc", -1, &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(literal.right, s.cx);
  RECT twoLines{0, 0, 0, 0};
  EXPECT_EQ(DrawTextA(c.dc, "Abc\nAbcAbc", -1, &twoLines, DT_CALCRECT), 2 * s.cy);

  // Centred both ways in the rectangle, background filled behind the text only.
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  SetBkMode(c.dc, OPAQUE);
  RECT box{20, 10, 140, 50};
  DrawTextA(c.dc, "Abc", 3, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const RECT e = c.extent();
  // Half of the free space goes to each side. The division rounds down, so an odd pixel falls to
  // the right, and vertically to the bottom.
  EXPECT_EQ(e.left, 20 + (120 - s.cx) / 2);
  EXPECT_EQ(e.right, e.left + s.cx - 1);
  EXPECT_EQ(e.top, 10 + (40 - s.cy) / 2);
  EXPECT_EQ(e.bottom, e.top + s.cy - 1);

  // Clipped to the rectangle unless DT_NOCLIP.
  c.clear();
  // Only 4 columns wide, 10 to 13, which is less than the text needs, so the rest of it has to be
  // cut off.
  RECT narrow{10, 10, 14, 40};
  DrawTextA(c.dc, "Abc", 3, &narrow, DT_SINGLELINE);
  EXPECT_LE(c.extent().right, 13);
  c.clear();
  DrawTextA(c.dc, "Abc", 3, &narrow, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.extent().right, 13);

  EXPECT_EQ(DrawTextA(c.dc, "Abc", 3, nullptr, 0), 0);
  SelectObject(c.dc, old);
  DeleteObject(font);
}

TEST(GdiShapes, ArcRunsCounterClockwiseBetweenItsRays) {
  ensureApplication();
  Canvas c(60, 60);
  Pen pen(c.dc, PS_SOLID, 1, kRed);
  // From 3 o'clock to 12 o'clock: the top-right quarter.
  Arc(c.dc, 10, 10, 51, 51, 60, 30, 30, 0);
  const RECT quarter = c.extent();
  // The box (10,10)-(51,51) has its centre at about (30,30) and a radius of about 20. The limits
  // leave a pixel or two for rounding.
  EXPECT_GE(quarter.left, 29);
  EXPECT_LE(quarter.bottom, 31);
  EXPECT_GE(quarter.right, 48);
  EXPECT_LE(quarter.top, 11);
  // The same rays the other way round: three quarters, all but the top-right.
  c.clear();
  // The arc now starts at the upper ray and runs counter-clockwise through the left and the bottom
  // to the right-hand ray.
  Arc(c.dc, 10, 10, 51, 51, 30, 0, 60, 30);
  const RECT most = c.extent();
  EXPECT_LE(most.left, 11);
  EXPECT_GE(most.bottom, 48);
  EXPECT_EQ(c.at(45, 15), kWhite);
  // Equal rays: the whole ellipse, drawn with the pen only.
  c.clear();
  Arc(c.dc, 10, 10, 51, 51, 60, 30, 60, 30);
  const RECT full = c.extent();
  EXPECT_LE(full.left, 11);
  EXPECT_GE(full.right, 48);
  // Unlike Ellipse, Arc has no inside to fill, so the centre keeps the canvas colour.
  EXPECT_EQ(c.at(30, 30), kWhite);
  EXPECT_FALSE(Arc(nullptr, 0, 0, 10, 10, 0, 0, 0, 0));
}

}  // namespace
