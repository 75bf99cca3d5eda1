// The bitmap renderer: its parameter codes, the layout it shares with the GDI
// renderer, fading surfaces, the palette path on 8-bit displays and pictures.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexE1Traces.h"
#include "libs/display/LupexE1View.h"
#include "libs/display/LupexEView.h"
#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "libs/display/tests/LupexViewFixture.h"
#include "platform/gdi/GdiQt.h"

namespace {

using namespace lupex;
using lupex_test::Canvas;
using lupex_test::EnsureApplication;
using lupex_test::kSentinel;

template <class Object>
struct Held {
  Object* object;
  explicit Held(const LupexAppearance* appearance = nullptr) : object(new Object(appearance, nullptr)) {
    object->AddRef();
  }
  ~Held() { object->Release(); }
  Object* operator->() const { return object; }
};
using View = Held<LupexE1View>;

// A pane request over the appearance font of a view (made here the same way).
struct Request {
  LupexAppearance appearance = kLupexDefaultAppearance;
  float ranges[6] = {0, 1, -1, 1, -1, 1};
  float second[2] = {0, 100};
  LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 120, 60};
  HFONT font = nullptr;
  PaneRequest r;
  Request(HDC dc, RECT pane, DWORD gridFlags, bool secondScale) {
    HDC screen = GetDC(nullptr);
    font = MakeAppearanceFont(-(6 * GetDeviceCaps(screen, LOGPIXELSY) / 72), nullptr);
    ReleaseDC(nullptr, screen);
    r.hostDC = dc;
    r.pane = pane;
    r.appearance = &appearance;
    r.ranges = ranges;
    r.pointerSamples = 1000;
    r.secondScale = secondScale ? second : nullptr;
    r.scaleFont = r.cornerFont = font;
    r.digits = 7;
    r.cursor = &cursor;
    r.gridFlags = gridFlags;
  }
  ~Request() { DeleteObject(font); }
};

class LupexE1ViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(LupexE1ViewTest, ParameterCodesOfTheBitmapRenderer) {
  View view;
  const struct {
    int set, stored;
  } fades[] = {{-7, -1}, {300, 100}, {0, 0}, {55, 55}, {-1, -1}, {100, 100}};
  for (const auto& c : fades) {
    int value = c.set;
    EXPECT_EQ(view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &value), 1u);
    int read = 12345;
    EXPECT_EQ(view->SetParameter(LUPEX_PARAM_GET_FADE_LEVEL, &read), 1u);
    EXPECT_EQ(read, c.stored) << c.set;
  }
  for (DWORD code : {LUPEX_PARAM_GET_FADE_LEVEL, LUPEX_PARAM_SET_FADE_LEVEL, LUPEX_PARAM_REALIZE_PALETTE,
                     LUPEX_PARAM_REALIZE_PALETTE2})
    EXPECT_EQ(view->SetParameter(code, nullptr), 1u) << code;
  EXPECT_EQ(view->FadeLevel(), 100) << "null changes nothing";
  Canvas canvas(50, 50);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_REALIZE_PALETTE, &canvas.dc), 1u);
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_REALIZE_PALETTE2, &canvas.dc), 1u);
  int buffer = 77;
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_GET_CURSOR_VALUE, &buffer), 0u);
  EXPECT_EQ(buffer, 77);
  // The GDI renderer knows none of them.
  Held<LupexEView> gdi;
  int level = 5;
  EXPECT_EQ(gdi->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &level), 0u);
  EXPECT_EQ(gdi->SetParameter(LUPEX_PARAM_REALIZE_PALETTE, &canvas.dc), 0u);
}

TEST_F(LupexE1ViewTest, SameLayoutAsTheGdiRenderer) {
  const struct {
    RECT pane;
    DWORD gridFlags;
    bool second;
    float y0, y1;
  } cases[] = {
      {{0, 0, 399, 299}, 0, false, -1, 1},
      {{10, 20, 310, 220}, kGridHeader1, true, -1000, 1000},
      {{0, 0, 639, 199}, kGridHeader2 | kGridRounded, false, 0, 5},
      {{0, 0, 99, 59}, kGridHeader1, true, -3e6f, 3e6f},  // numbers too wide: neither is valid
  };
  Canvas canvas(700, 400);
  for (const auto& c : cases) {
    Request a(canvas.dc, c.pane, c.gridFlags, c.second), b(canvas.dc, c.pane, c.gridFlags, c.second);
    a.ranges[2] = b.ranges[2] = c.y0;
    a.ranges[3] = b.ranges[3] = c.y1;
    LupexDrawInfo infoA{}, infoB{};
    a.r.info = &infoA;
    b.r.info = &infoB;
    LupexDrawContext gdi(a.r);
    LupexE1Pane bitmap;
    ASSERT_EQ(bitmap.Prepare(b.r, 0), gdi.Valid());
    const PaneLayout &x = gdi.Layout(), &y = bitmap.Layout();
    EXPECT_EQ(x.labelWidth, y.labelWidth);
    EXPECT_EQ(x.labelHeight, y.labelHeight);
    EXPECT_EQ(x.leftMargin, y.leftMargin);
    EXPECT_EQ(x.headerHeight, y.headerHeight);
    EXPECT_EQ(x.plotWidth, y.plotWidth);
    EXPECT_EQ(x.plotHeight, y.plotHeight);
    EXPECT_EQ(x.digits, y.digits);
    const RECT i = gdi.Inner(), j = bitmap.Inner();
    EXPECT_EQ(std::vector<LONG>({i.left, i.top, i.right, i.bottom}), std::vector<LONG>({j.left, j.top, j.right, j.bottom}));
    EXPECT_EQ(infoA.valid, infoB.valid);
    EXPECT_EQ(infoA.pointerIndex, infoB.pointerIndex);
    EXPECT_EQ(infoA.pointerX, infoB.pointerX);
    EXPECT_EQ(infoA.pointerY, infoB.pointerY);
    EXPECT_EQ(infoA.pointerRaw, infoB.pointerRaw);
    // The surface covers the plot interior.
    if (gdi.Valid()) {
      EXPECT_EQ(bitmap.Surface().width, y.plotWidth - 3);
      EXPECT_EQ(bitmap.Surface().height, y.plotHeight - 3);
    }
    gdi.FinishPane();
    bitmap.Finish();
  }
}

TEST_F(LupexE1ViewTest, FadeLevelsAndSurfaceReuse) {
  // A white pixel on a black plot, then three more drawings at each level.
  const struct {
    int level;
    std::vector<std::uint32_t> after;
  } cases[] = {
      {100, {0x9B9B9B, 0x373737, 0x000000}},  // gone after three drawings
      {40, {0xD7D7D7, 0xAFAFAF, 0x878787}},
      {-1, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},  // never fades
      {0, {0, 0, 0}},                        // a clean plot each time
  };
  Canvas canvas(300, 200);
  for (const auto& c : cases) {
    Request request(canvas.dc, RECT{0, 0, 299, 199}, 0, false);
    request.appearance.plotColour = 0x000000;
    request.appearance.xDivisions = request.appearance.yDivisions = 1;
    LupexE1Pane pane;
    ASSERT_TRUE(pane.Prepare(request.r, c.level));
    PutPixel(pane.Surface(), 40, 40, 0xFFFFFF);
    pane.Finish();
    const std::uint32_t* pixels = pane.Surface().pixels.data();
    for (std::uint32_t expected : c.after) {
      ASSERT_TRUE(pane.Prepare(request.r, c.level));
      EXPECT_EQ(pane.Surface().At(40, 40), expected) << "level " << c.level;
      pane.Finish();
    }
    EXPECT_EQ(pane.Surface().pixels.data(), pixels) << "same size: the surface is kept";
    // A new size makes the surface again, cleared to the plot colour.
    request.r.pane = RECT{0, 0, 249, 199};
    ASSERT_TRUE(pane.Prepare(request.r, -1));
    EXPECT_EQ(pane.Surface().At(40, 40), 0u);
    pane.Finish();
  }
}

TEST_F(LupexE1ViewTest, PalettePathOnAnEightBitDisplay) {
  QorSetScreenBitsPerPixel(8);
  ReleaseSharedPalette();
  {
    LupexAppearance a = kLupexDefaultAppearance;
    a.plotColour = 0x808080;
    View view(&a);
    Canvas canvas(300, 200);
    int code = 0;
    EXPECT_EQ(view->SetParameter(LUPEX_PARAM_REALIZE_PALETTE, &canvas.dc), 1u) << "before any palette";
    EXPECT_EQ(SharedPalette(), nullptr);
    const RECT area{0, 0, 299, 199};
    const float ranges[6] = {0, 1, -1, 1, -1, 1};
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 100, nullptr, 0));
    EXPECT_EQ(view->DrawData16(nullptr, 0, 1, -1, nullptr, nullptr, nullptr, 0), 0);
    view->EndDraw();
    (void)code;

    HPALETTE palette = SharedPalette();
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(canvas.dc, 0, 256, system);
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = entries[i];
      if (i >= kCubeFirst && i < kCubeFirst + kCubeEntries) {
        const std::uint32_t c = CubeColour(i);
        EXPECT_EQ(e.peRed, c >> 16 & 0xFF) << i;
        EXPECT_EQ(e.peGreen, c >> 8 & 0xFF) << i;
        EXPECT_EQ(e.peBlue, c & 0xFF) << i;
        EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE) << i;
      } else {
        EXPECT_EQ(e.peRed, system[i].peRed) << i;
        EXPECT_EQ(e.peBlue, system[i].peBlue) << i;
        EXPECT_EQ(e.peFlags, 0) << i;
      }
    }
    // Every interior pixel shows the cube entry of its dithered index.
    const LupexE1Pane& pane = view->Pane(0);
    const PixelSurface& s = pane.Surface();
    ASSERT_EQ(s.bits, 8);
    const PaneLayout& l = pane.Layout();
    std::set<COLORREF> seen;
    int wrong = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const COLORREF shown = canvas.At(l.leftMargin + 1 + x, l.headerHeight + 1 + y);
        wrong += shown != ToColorRef(CubeColour(PaletteIndex(s.At(x, y), x, s.height - 1 - y)));
        seen.insert(shown);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(seen.size(), 2u) << "a plain gray area shows the dither pattern";

    // Palette codes keep working on an 8-bit surface.
    EXPECT_EQ(view->SetParameter(LUPEX_PARAM_REALIZE_PALETTE, &canvas.dc), 1u);
  }
  ReleaseSharedPalette();
  QorSetScreenBitsPerPixel(32);
}

TEST_F(LupexE1ViewTest, ZoomPaneOffAndSecondEndDraw) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.plotColour = 0x000000;
  a.gridColour = 0x404040;  // the background colour shows only outside the plots
  View view(&a);
  const RECT area{0, 0, 399, 299};
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  // Background in the middle column above the bottom label row: the upper
  // pane's label row when there are two panes, none with the plot alone.
  const auto backgroundAbove = [&](const Canvas& c) { return c.Count(200, 0, 201, 280, a.backgroundColour); };
  view->OnMouseButton(&area, 0, 0, 2);
  {
    Canvas canvas(400, 300);
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 1000, nullptr, 0));
    view->EndDraw();
    EXPECT_GT(backgroundAbove(canvas), 0) << "two panes";
    EXPECT_EQ(canvas.Count(0, 90, 400, 300, kSentinel), 0) << "the lower pane is drawn";
  }
  view->OnMouseButton(&area, 0, 0, 1);
  Canvas canvas(400, 300);
  ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, 1000, nullptr, 0));
  view->EndDraw();
  EXPECT_EQ(backgroundAbove(canvas), 0) << "the upper pane takes the whole area";
  EXPECT_EQ(view->Pane(0).Layout().plotHeight + view->Pane(0).Layout().labelHeight, 300);
  Canvas again(400, 300);
  EXPECT_EQ(view->EndDraw(), 0);
  EXPECT_TRUE(again.Untouched());
  // A 0-sample drawing still shows the upper pane.
  EXPECT_FALSE(view->BeginDraw(again.dc, &area, ranges, 0, nullptr, 0));
  view->EndDraw();
  EXPECT_FALSE(again.Untouched());
}

// Sample k of n lies at column k * (plotWidth - 2) / (n - 1), rounded as one
// quotient: with 15 columns between the frame lines and 23 samples, sample 11
// lies at 7.5, which goes to the even column 8.
TEST_F(LupexE1ViewTest, TraceColumnsRoundTheWholeQuotient) {
  Canvas canvas(200, 100);
  Request request(canvas.dc, RECT{0, 0, 199, 99}, 0, false);
  LupexE1Pane pane;
  ASSERT_TRUE(pane.Prepare(request.r, 0));
  const int margin = pane.Layout().leftMargin;
  pane.Finish();
  request.r.pane = RECT{0, 0, margin + 17, 99};  // width margin + 18: plotWidth 17
  ASSERT_TRUE(pane.Prepare(request.r, 0));
  ASSERT_EQ(pane.Layout().plotWidth, 17);
  const int n = 23;
  std::vector<float> data(n, -0.9f);
  data[11] = 0.9f;  // the only sample in the upper half
  const COLORREF colour = 0xFFFFFF;
  PaneSamples<float> samples;
  samples.ranges = request.ranges;
  samples.traceMode = LUPEX_TRACE_DOTS;
  samples.data = data.data();
  samples.n = n;
  samples.colours = &colour;
  DrawChannels(pane, samples);
  const PixelSurface& s = pane.Surface();
  std::vector<int> columns;
  for (int y = 0; y < s.height / 2; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y) == ToPixel(colour)) columns.push_back(x);
  EXPECT_EQ(columns, std::vector<int>{8});
  pane.Finish();
}

// Drawings of a display object into a fresh picture each time.
struct Drawing {
  LupexE1View* view;
  RECT area;
  float ranges[6];
  Canvas canvas;
  Drawing(LupexE1View* v, RECT a, const float r[6]) : view(v), area(a), canvas(a.right + 1, a.bottom + 1) {
    std::copy(r, r + 6, ranges);
  }
  template <typename T>
  int Draw(const std::vector<T>& data, int channels, const COLORREF* colours, const LupexMarker* markers = nullptr,
           int selected = -1) {
    const int n = static_cast<int>(data.size()) / channels;
    EXPECT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, n, nullptr, 0));
    int result = 0;
    if constexpr (std::is_same_v<T, float>)
      result = view->DrawDataFloat(data.data(), n, channels, selected, colours, nullptr, markers, 0);
    else
      result = view->DrawData16(data.data(), n, channels, selected, colours, nullptr, markers, 0);
    view->EndDraw();
    return result;
  }
};

// A flat trace at a value: the surface row it lands on.
int FlatRow(const PaneLayout& l, const float ranges[6], float v) {
  const double r = static_cast<double>(l.plotHeight - 2) / (static_cast<double>(ranges[5]) - ranges[4]);
  return (l.plotHeight - 2) - RoundToInt(r * (v - ranges[4]));
}

TEST_F(LupexE1ViewTest, FadingTraces) {
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  const RECT area{0, 0, 399, 299};
  const COLORREF white = 0xFFFFFF;
  const struct {
    int level;
    std::vector<COLORREF> trail;  // the first trace's row after each later drawing
  } cases[] = {
      {100, {0x9B9B9B, 0x373737, 0x000000}},  // a white trace on black is gone after three drawings
      {-1, {white, white, white}},
      {0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    LupexAppearance a = kLupexDefaultAppearance;
    a.plotColour = 0;
    View view(&a);
    view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, const_cast<int*>(&c.level));
    // 0.4 lies between grid rows (the grid is drawn anew each time).
    const std::vector<float> first(3000, 0.4f), later(3000, -0.6f);
    int x = 0, row = 0;
    {
      Drawing d(view.object, area, ranges);
      d.Draw(first, 1, &white);
      const PaneLayout& l = view->Pane(0).Layout();
      x = l.leftMargin + 1 + 100;
      row = l.headerHeight + 1 + FlatRow(l, ranges, 0.4f);
      ASSERT_EQ(d.canvas.At(x, row), white) << "the trace itself";
    }
    for (COLORREF expected : c.trail) {
      Drawing d(view.object, area, ranges);
      d.Draw(later, 1, &white);
      EXPECT_EQ(d.canvas.At(x, row), expected) << "level " << c.level;
    }
  }
}

TEST_F(LupexE1ViewTest, MarkersAndZoomFrameOverTheSurface) {
  LupexAppearance a = kLupexDefaultAppearance;
  a.plotColour = 0;
  a.gridColour = 0;
  View view(&a);
  const RECT area{0, 0, 399, 399};
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  view->OnMouseButton(&area, 0, 0, 2);
  const std::vector<float> data(100, 0.0f);
  const COLORREF colour = 0x00FF00;
  float y = 0.5f;
  LupexMarker markers[2] = {{LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_VLINE, 0x0000FF, LUPEX_NO_COLOUR, 30, 0}, {}};
  std::memcpy(&markers[0].channel, &y, sizeof y);
  Drawing d(view.object, area, ranges);
  d.Draw(data, 1, &colour, markers);
  const PaneLayout& l = view->Pane(0).Layout();
  const int x = l.leftMargin + 30 * l.plotWidth / 99;
  EXPECT_EQ(d.canvas.At(x, l.headerHeight + 5), 0x0000FFu) << "the marker lies over the shown surface";
  // The selection frame (the gray brush without the bitmap) is drawn after the surface too.
  const ZoomFrame f = ClampZoomFrame(l, 0, 0, 33, 33, false);
  EXPECT_EQ(d.canvas.At(f.left, f.top), 0x808080u);
  EXPECT_EQ(d.canvas.At(f.left + 1, f.top + 1), 0u);

  // A drawing without samples computes no zoom window and shows no frame.
  Canvas empty(400, 400);
  EXPECT_FALSE(view->BeginDraw(empty.dc, &area, ranges, 0, nullptr, 0));
  view->EndDraw();
  EXPECT_EQ(empty.At(f.left, f.top), 0u);
  EXPECT_EQ(empty.At(f.left + 10, f.top), 0u);
}

TEST_F(LupexE1ViewTest, Pictures) {
  const float ranges[6] = {0, 10, -2, 2, -2, 2};
  const RECT area{0, 0, 799, 599};
  {
    LupexAppearance a = kLupexDefaultAppearance;
    a.flags = LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1;
    a.plotColour = 0x202020;
    a.gridColour = 0x505050;
    View view(&a);
    LupexPointerCursor cursor{LUPEX_SHAPE_CROSSHAIR, 0x80C080, 0, 0, 0};
    view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
    view->OnMouseButton(&area, 0, 0, 2);
    const int n = 400;
    std::vector<float> data(n * 2);
    for (int k = 0; k < n; ++k) {
      data[k * 2] = 1.5f * std::sin(k * 0.05f);
      data[k * 2 + 1] = std::sin(k * 0.21f) * std::cos(k * 0.013f);
    }
    const COLORREF colours[2] = {0x40FF40, 0xFFC040};
    float markerY = 1.0f;
    LupexMarker markers[3] = {{LUPEX_SHAPE_SQUARE, 0x4040FF, 0x4040FF, 120, 0},
                              {LUPEX_MARKER_AT_SAMPLE | LUPEX_SHAPE_CIRCLE, 0xFFFFFF, LUPEX_NO_COLOUR, 200, 0},
                              {}};
    std::memcpy(&markers[1].channel, &markerY, sizeof markerY);
    Drawing(view.object, area, ranges).Draw(data, 2, colours, markers, 0);
    // A selection dragged with the right button, the pointer in the upper pane.
    view->OnMouseButton(&area, 2, (60 << 16) | 300, 0);
    view->OnMouseMove(&area, 2, (150 << 16) | 420);
    view->OnMouseMove(&area, 0, (100 << 16) | 380);
    Drawing d(view.object, area, ranges);
    d.Draw(data, 2, colours, markers, 0);
    d.canvas.Save("lupexe1_antialiased.png");
    const int split = 599 * 30 / 100;
    for (const auto& [top, bottom] : {std::pair{0, split}, std::pair{split, 600}}) {
      EXPECT_GT(d.canvas.Count(0, top, 800, bottom, colours[0]), 100) << "rows from " << top;
      EXPECT_GT(d.canvas.Count(0, top, 800, bottom, colours[1]), 100) << "rows from " << top;
    }
    EXPECT_GT(d.canvas.Count(0, 0, 800, split, 0x4040FF), 20) << "the square marker";
    EXPECT_GT(d.canvas.Count(0, 0, 800, split, 0x80C080), 100) << "the pointer cursor";
    EXPECT_GT(d.canvas.Count(0, 0, 800, split, 0x808080), 100) << "the zoom frame";
    // The lines are antialiased: the lower pane's plot holds many shades
    // between the traces' colours and the plot's.
    const PaneLayout& l = view->Pane(1).Layout();
    std::set<COLORREF> shades;
    for (int y = split + l.headerHeight + 1; y < split + l.headerHeight + l.plotHeight - 2; ++y)
      for (int x = l.leftMargin + 1; x < l.leftMargin + l.plotWidth - 2; ++x) shades.insert(d.canvas.At(x, y));
    EXPECT_GT(shades.size(), 40u);
  }
  {
    LupexAppearance a = kLupexDefaultAppearance;
    a.flags = LUPEX_FLAG_MAIN_HEADER1;
    a.plotColour = 0;
    a.gridColour = 0x404040;
    View view(&a);
    int level = 12;
    view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, &level);
    const int n = 300;
    std::vector<float> data(n);
    for (int frame = 0; frame < 12; ++frame) {
      for (int k = 0; k < n; ++k) data[k] = 1.6f * std::sin(k * 0.06f + frame * 0.35f);
      const COLORREF colour = 0xFFFFFF;
      Drawing d(view.object, area, ranges);
      d.Draw(data, 1, &colour);
      if (frame < 11) continue;
      d.canvas.Save("lupexe1_fading.png");
      // The newest trace in white, each of the eleven older ones 12 steps
      // darker than the one after it.
      EXPECT_GT(d.canvas.Count(0, 0, 800, 600, 0xFFFFFF), 300);
      for (int older = 1; older <= 11; ++older) {
        const BYTE v = static_cast<BYTE>(255 - 12 * older);
        EXPECT_GT(d.canvas.Count(0, 0, 800, 600, RGB(v, v, v)), 20) << older << " drawings ago";
      }
    }
  }
}

}  // namespace

namespace {

// Draws four channels of int16 samples once with a new object into a new
// canvas, with the markers given.
QImage E1Picture(const std::vector<std::int16_t>& data, const LupexMarker* markers, const LupexAppearance& a) {
  View view(&a);
  Canvas canvas(640, 420);
  const RECT area{0, 0, 639, 419};
  const float ranges[6] = {0, 1, -10, 10, -32768, 32767};
  const int n = static_cast<int>(data.size() / 4);
  EXPECT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, n, nullptr, 0));
  view->DrawData16(data.data(), n, 4, -1, nullptr, nullptr, markers, 0);
  view->EndDraw();
  return canvas.image.copy();
}

}  // namespace

// With nothing to draw over the surface the pane goes to the host without the
// pane bitmap in between: the same picture, pixel for pixel, as the one whose
// marker falls outside the plot and so takes the way through the bitmap.
TEST_F(LupexE1ViewTest, PictureWithoutOverlaysIsTheOneThroughThePaneBitmap) {
  std::vector<std::int16_t> data(20000 * 4);
  for (std::size_t k = 0; k < data.size() / 4; ++k)
    for (std::size_t c = 0; c < 4; ++c)
      data[k * 4 + c] = static_cast<std::int16_t>(12000 * std::sin(k * (0.0007 + 0.0004 * c)) + (k * 31 + c) % 700);
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2;
  a.plotColour = 0x201810;
  a.gridColour = 0x606060;
  // A free vertical line at x = 5 of a range 0..1: right of the plot, clipped away.
  const float x = 5.0f, y = 0.0f;
  LupexMarker outside[2] = {{LUPEX_MARKER_FREE | LUPEX_SHAPE_VLINE, 0xFFFFFF, LUPEX_NO_COLOUR, 0, 0}, {}};
  std::memcpy(&outside[0].position, &x, sizeof x);
  std::memcpy(&outside[0].channel, &y, sizeof y);
  const QImage direct = E1Picture(data, nullptr, a);
  const QImage throughBitmap = E1Picture(data, outside, a);
  EXPECT_TRUE(direct == throughBitmap);
  // Both are the picture: each channel's trace in the plot.
  for (int c = 0; c < 4; ++c) {
    const COLORREF colour = ChannelColour(nullptr, c);
    const QRgb pixel = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int count = 0;
    for (int row = 0; row < direct.height(); ++row)
      for (int col = 0; col < direct.width(); ++col) count += direct.pixel(col, row) == pixel;
    EXPECT_GT(count, 500) << "channel " << c;
  }
}

// An object that draws clean plots again and again starts from the surface it
// kept and puts back only what the last drawing changed, and keeps the picture
// around the plot while nothing else went there (the readout, a host drawing
// into the memory DC): each picture is, pixel for pixel, the one a new object
// draws (fading pictures are not compared, only what follows them).
TEST_F(LupexE1ViewTest, RepeatedDrawingsAreThePicturesOfANewObject) {
  struct Step {
    const char* what;
    COLORREF plot;
    int samples;
    int fade;
    bool compare;
    int selected = -1;
    bool hostDraws = false;
  };
  const Step steps[] = {
      {"first", 0x201810, 20000, 0, true},          {"same settings", 0x201810, 20000, 0, true},
      {"kept surface", 0x201810, 20000, 0, true},   {"kept again", 0x201810, 16000, 0, true},
      {"few samples", 0x201810, 300, 0, true},      {"after few samples", 0x201810, 20000, 0, true},
      {"decimated again", 0x201810, 20000, 0, true}, {"fading", 0x201810, 20000, 12, false},
      {"clean after fading", 0x201810, 20000, 0, true}, {"clean again", 0x201810, 20000, 0, true},
      {"readout", 0x201810, 20000, 0, true, 2},     {"after the readout", 0x201810, 20000, 0, true},
      {"host draws", 0x201810, 20000, 0, true, -1, true}, {"after the host", 0x201810, 20000, 0, true},
      {"other plot colour", 0x000040, 20000, 0, true}, {"other colour kept", 0x000040, 20000, 0, true},
      {"other colour restored", 0x000040, 20000, 0, true},
  };
  const RECT area{0, 0, 639, 419};
  const float ranges[6] = {0, 1, -10, 10, -32768, 32767};
  const auto draw = [&](View& view, Canvas& canvas, const Step& s, int phase) {
    std::vector<std::int16_t> data(static_cast<std::size_t>(s.samples) * 4);
    for (int k = 0; k < s.samples; ++k)
      for (int c = 0; c < 4; ++c)
        data[static_cast<std::size_t>(k) * 4 + c] = static_cast<std::int16_t>(
            4000 * std::sin((k + 300 * phase) * (0.0007 + 0.0004 * c)) + (k * 31 + c + phase) % 40 + 6000 * c - 9000);
    view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, const_cast<int*>(&s.fade));
    LupexDrawInfo info{};
    ASSERT_TRUE(view->BeginDraw(canvas.dc, &area, ranges, s.samples, s.hostDraws ? &info : nullptr, 0));
    view->DrawData16(data.data(), s.samples, 4, s.selected, nullptr, nullptr, nullptr, 0);
    if (s.hostDraws) {
      // Over the header and the left margin of the pane bitmap.
      ASSERT_NE(info.memoryDC, nullptr);
      const RECT box{2, 2, 60, 300};
      HBRUSH brush = CreateSolidBrush(0x3060F0);
      FillRect(info.memoryDC, &box, brush);
      DeleteObject(brush);
    }
    view->EndDraw();
  };
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2;
  a.gridColour = 0x606060;
  a.plotColour = steps[0].plot;
  View kept(&a);
  Canvas canvas(640, 420);
  int phase = 0;
  for (const Step& s : steps) {
    if (s.plot != a.plotColour) {
      a.plotColour = s.plot;
      kept->SetAppearance(&a);
    }
    draw(kept, canvas, s, phase);
    if (s.compare) {
      View fresh(&a);
      Canvas reference(640, 420);
      draw(fresh, reference, s, phase);
      int differ = 0;
      for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 640; ++x) differ += canvas.image.pixel(x, y) != reference.image.pixel(x, y);
      EXPECT_EQ(differ, 0) << s.what;
    }
    ++phase;
  }
}

// The traces of a surface that is shown without overlays stay out of it and
// go onto the host over its copy; a host that is a memory context gets them
// through the surface and the pane bitmap. Every picture of a sequence is the
// same either way, fading and kept pictures (which start from the last traces)
// and those with markers or a readout included.
TEST_F(LupexE1ViewTest, TracesOverTheCopyAreThoseOfTheSurface) {
  struct Step {
    const char* what;
    int samples;
    int fade;
    int selected;
    bool markers;
  };
  const Step steps[] = {
      {"first", 20000, 0, -1, false},        {"again", 20000, 0, -1, false},    {"fading", 20000, 12, -1, false},
      {"fading again", 20000, 30, -1, false}, {"kept", 20000, -1, -1, false},    {"clean", 20000, 0, -1, false},
      {"readout", 20000, 0, 2, false},        {"markers", 20000, 0, -1, true},   {"after markers", 20000, 0, -1, false},
      {"few samples", 300, 0, -1, false},     {"fading after few", 20000, 20, -1, false},
      {"clean at the end", 20000, 0, -1, false},
  };
  const RECT area{0, 0, 639, 419};
  const float ranges[6] = {0, 1, -10, 10, -32768, 32767};
  const LupexMarker markers[] = {{LUPEX_SHAPE_CIRCLE, 0xFFFFFF, 0x0000FF, 5000, 0}, {}};
  const auto draw = [&](View& view, HDC host, const Step& s, int phase) {
    std::vector<std::int16_t> data(static_cast<std::size_t>(s.samples) * 4);
    for (int k = 0; k < s.samples; ++k)
      for (int c = 0; c < 4; ++c)
        data[static_cast<std::size_t>(k) * 4 + c] = static_cast<std::int16_t>(
            4000 * std::sin((k + 300 * phase) * (0.0007 + 0.0004 * c)) + (k * 31 + c + phase) % 40 + 6000 * c - 9000);
    view->SetParameter(LUPEX_PARAM_SET_FADE_LEVEL, const_cast<int*>(&s.fade));
    ASSERT_TRUE(view->BeginDraw(host, &area, ranges, s.samples, nullptr, 0));
    view->DrawData16(data.data(), s.samples, 4, s.selected, nullptr, nullptr, s.markers ? markers : nullptr, 0);
    view->EndDraw();
  };
  LupexAppearance a = kLupexDefaultAppearance;
  a.flags = LUPEX_FLAG_MAIN_HEADER2;
  a.gridColour = 0x606060;
  a.plotColour = 0x201810;
  View onImage(&a), onMemory(&a);
  Canvas canvas(640, 420);
  HDC memory = CreateCompatibleDC(canvas.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 640, 420);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  ASSERT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
  int phase = 0;
  for (const Step& s : steps) {
    draw(onImage, canvas.dc, s, phase);
    draw(onMemory, memory, s, phase);
    ++phase;
    const QImage throughBitmap = QorDCImage(memory);
    int differ = 0;
    for (int y = 0; y < 420; ++y)
      for (int x = 0; x < 640; ++x)
        differ += (canvas.image.pixel(x, y) & 0xFFFFFF) != (throughBitmap.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << s.what;
    if (differ != 0) canvas.Save("lupexe1_traces_over_the_copy.png");
  }
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
