// The older display object: its settings, mouse handling, window metrics and
// the pixels of its panes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "libs/display/LupexView.h"
#include "libs/display/tests/LupexViewFixture.h"
#include "platform/gdi/GdiQt.h"

namespace {

using namespace lupex;
using lupex_test::Canvas;
using lupex_test::EnsureApplication;

// Holds one reference for the scope. Use it as a local and do not copy it: a copy would take no
// reference of its own but still release one.
struct View {
  LupexView* object;
  explicit View(const LupexStyle* style = nullptr, HBITMAP dots = nullptr) : object(new LupexView(style, dots)) {
    object->AddRef();
  }
  ~View() { object->Release(); }
  LupexView* operator->() const { return object; }
};

// Packs a position as mouse messages do, x in the low word and y in the high one: Pack(200, 100)
// is 0x006400C8. Nothing masks x, so it must lie within 0 to 65535 or it changes y.
DWORD Pack(int x, int y) { return static_cast<DWORD>(x) | (static_cast<DWORD>(y) << 16); }

class LupexViewTest : public ::testing::Test {
 protected:
  // Qt needs its application object before fonts can be measured, so it is made before the first
  // test.
  static void SetUpTestSuite() { EnsureApplication(); }
  // The layout of a pane drawn with the object's own 6-point font and 7 digits.
  static PaneLayout Layout(int width, int height, int rows, bool second = false) {
    HDC screen = GetDC(nullptr);
    // At 96 dots per inch this is 576 / -72 = -8; a negative height asks for a character height
    // rather than a cell height.
    HFONT font = MakeAppearanceFont(GetDeviceCaps(screen, LOGPIXELSY) * 6 / -72, nullptr);
    const Size label = LabelSize(MeasureDigits(screen, font, 7));
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    PaneLayout l = ComputeLayout(width, height, 7, label, rows, second);
    // Without header rows the plot begins in row 1 and takes all but the label row below it. A
    // pane 201 high with labels 10 high leaves a plot of 190.
    if (rows == 0) {
      l.headerHeight = 1;
      l.plotHeight = height - 1 - label.cy;
    }
    return l;
  }
};

TEST(LupexOldNumbers, LabelsAreCutBeforeTheirZerosGo) {
  // A label is first cut to the given number of characters, with sign and point counted, and only
  // then loses trailing zeros behind a point. 100.5 in 4 is cut after the point and ends as 100,
  // while the zeros of 1000000.5 in 7 stay, as no point is left. Cutting a whole number drops real
  // digits: 123456789 becomes 1234567.
  const struct {
    double v;
    bool decimals;
    int digits;
    const char* text;
  } cases[] = {
      {10.5, true, 7, "10.5"},      {1000000.5, true, 7, "1000000"}, {100.5, true, 4, "100"},
      {0.25, true, 7, "0.25"},      {-0.75, true, 7, "-0.75"},       {0, true, 7, "0"},
      {12.125, true, 4, "12.1"},    {1000, false, 7, "1000"},        {123456789, false, 7, "1234567"},
      {-1.5, true, 2, "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCutNumber(c.v, c.decimals, c.digits), c.text) << c.v;
}

TEST(LupexOldNumbers, SampleHeightsRoundHalfAboveToEven) {
  // The height is the scaled value plus 0.5, rounded with halves going to the even number. So 1
  // becomes 1.5 and then 2, 2 becomes 2.5 and also 2, and -1 becomes -0.5 and then 0.
  const struct {
    double scaled;
    int height;
  } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {0.49, 1}, {-0.5, 0}, {-1, 0}, {-2, -2}, {9.7, 10}};
  for (const auto& c : cases) EXPECT_EQ(OldSampleHeight(c.scaled), c.height) << c.scaled;
}

TEST_F(LupexViewTest, SetDataClampsChannelsAndSelection) {
  // Channels are held to 1 to 1000 first, then the selection to -1 up to the last stored channel:
  // -3 channels become 1, so selection 2 becomes 0.
  const struct {
    int channels, selected, storedChannels, storedSelected;
  } cases[] = {{0, 0, 1, 0}, {4, -5, 4, -1}, {4, 7, 4, 3}, {2000, 5, 1000, 5}, {-3, 2, 1, 0}};
  View view;
  std::int16_t sample = 0;
  for (const auto& c : cases) {
    // The buffer has a single value while the counts go up to 1000, so nothing may be drawn in
    // this loop.
    view->SetData16(&sample, 1, c.channels, c.selected, nullptr, nullptr);
    EXPECT_EQ(view->Channels(), c.storedChannels);
    EXPECT_EQ(view->Selected(), c.storedSelected);
  }
}

TEST_F(LupexViewTest, SetFontPacksSizeAndDigits) {
  // The low byte is the size and the next one the digits. Digits below 2 mean the default of 7
  // here, so 0x01FF gives 7, whereas the parameter call below raises 1 to 2.
  const struct {
    int packed, points, digits;
  } cases[] = {{0x0A08, 8, 10}, {0x01FF, 255, 7}, {0x0006, 6, 7}, {0x0206, 6, 2}};
  View view;
  for (const auto& c : cases) {
    view->SetFont(nullptr, c.packed, nullptr);
    EXPECT_EQ(view->FontPoints(), c.points) << std::hex << c.packed;
    EXPECT_EQ(view->Digits(), c.digits) << std::hex << c.packed;
  }
  // Code 7 clamps to 2..15 and ignores null.
  const struct {
    int value, digits;
  } codes[] = {{1, 2}, {20, 15}, {9, 9}};
  for (const auto& c : codes) {
    int value = c.value;
    view->SetParameter(LUPEX1_PARAM_DIGITS, &value);
    EXPECT_EQ(view->Digits(), c.digits);
  }
  view->SetParameter(LUPEX1_PARAM_DIGITS, nullptr);
  EXPECT_EQ(view->Digits(), 9);
}

TEST_F(LupexViewTest, ZoomInfoNeedsData) {
  View view;
  LupexZoomRecord record{};
  EXPECT_EQ(view->GetZoomInfo(&record), 0);
  std::vector<std::int16_t> data(100);
  view->SetData16(data.data(), 100, 1, 0, nullptr, nullptr);
  EXPECT_EQ(view->GetZoomInfo(nullptr), 0);
  // A value to be overwritten: success before the first Draw still fills the record, with first at
  // 0.
  record.first = 99;
  EXPECT_EQ(view->GetZoomInfo(&record), 1);
  EXPECT_EQ(record.first, 0) << "no zoom window computed yet";
  view->SetData16(data.data(), 0, 1, 0, nullptr, nullptr);
  EXPECT_EQ(view->GetZoomInfo(&record), 0);
}

TEST_F(LupexViewTest, MouseCommandsAndStretch) {
  View view;
  view->SetAppearance(50, nullptr);
  const RECT area{0, 0, 400, 300};
  const int x = 200;
  // Commands below 255 switch the pane without a hit test.
  const struct {
    int command;
    bool on;
  } switches[] = {{3, true}, {2, false}, {-1, true}, {-1, false}, {5, true}, {254, false}};
  // Odd turns the lower pane on, even turns it off and -1 flips it. The position lies outside the
  // area and makes no difference.
  for (const auto& c : switches) {
    EXPECT_TRUE(view->OnMouseButton(&area, 0, Pack(1000, 1000), c.command));
    EXPECT_EQ(view->ZoomOn(), c.on) << c.command;
  }
  // Command 0 is a click: a miss outside the plot, a hit without change with the pane off.
  EXPECT_FALSE(view->OnMouseButton(&area, 1, Pack(1, 100), 0));
  EXPECT_TRUE(view->OnMouseButton(&area, 1, Pack(x, 100), 0));
  EXPECT_FALSE(view->ZoomOn());

  // An odd command again: the lower pane has to be on for the presses that follow.
  view->OnMouseButton(&area, 0, 0, 1);
  // The rows run in order on one view, each starting from the stretch the last one left. Two left
  // presses multiply, 1.0016 * 1.0016 = 1.00320256, and a reset makes the next press start from 1
  // again.
  const struct {
    DWORD keys;
    int y;
    int command;
    double stretch;
  } presses[] = {
      {1, 200, 0x1000, 1.0016},  // left button in the lower pane: stretched by 1 + 16 * 0.0001
      {1, 200, 0x1000, 1.0016 * 1.0016},
      {2, 200, 0x1000, 1.0},  // right button: back to 1
      {1, 200, 0x1000, 1.0016},
      {0, 200, 0x1000, 1.0016},  // no button: unchanged
      {1, 100, 0x1000, 1.0},     // the upper pane resets it
      {1, 200, 0x1000, 1.0016},
      {1, 200, 0, 1.0},  // a plain click in the lower pane resets it
  };
  for (const auto& p : presses) {
    EXPECT_TRUE(view->OnMouseButton(&area, p.keys, Pack(x, p.y), p.command));
    EXPECT_NEAR(view->Stretch(), p.stretch, 1e-9) << p.y << " " << p.keys;
  }
  // A move over the label column is no hit.
  EXPECT_FALSE(view->OnMouseMove(&area, 0, Pack(2, 100)));
  EXPECT_TRUE(view->OnMouseMove(&area, 0, Pack(x, 100)));
}

// Answers window queries with fixed values. The handles are made-up numbers that are only
// compared. Child and Plain both have Host as parent, but Child alone has WS_CHILD, so the test
// can tell whether the style or the parent decides the maximum size.
struct WindowMetrics {
  static LONG Style(HWND window) {
    return window == Child() ? (WS_CHILD | WS_THICKFRAME | WS_CAPTION) : window == Plain() ? WS_BORDER : 0;
  }
  static HWND Parent(HWND window) { return window == Child() || window == Plain() ? Host() : nullptr; }
  static BOOL Client(HWND window, RECT* rect) {
    if (window != Host()) return FALSE;
    *rect = RECT{0, 0, 640, 480};
    return TRUE;
  }
  static HWND Child() { return reinterpret_cast<HWND>(0x1001); }
  static HWND Plain() { return reinterpret_cast<HWND>(0x1002); }
  static HWND Host() { return reinterpret_cast<HWND>(0x1003); }
};

TEST_F(LupexViewTest, MinMaxInfoFromWindowMetrics) {
  const QorWindowMetricsProvider provider{WindowMetrics::Style, WindowMetrics::Parent, WindowMetrics::Client};
  QorSetWindowMetricsProvider(&provider);
  View view;
  const Size digits = view->DigitSize();
  ASSERT_GT(digits.cx, 0);
  const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  MINMAXINFO info{};
  view->GetMinMaxInfo(WindowMetrics::Child(), &info);
  EXPECT_EQ(info.ptMinTrackSize.x, 2 * frame + 2 * digits.cx);
  EXPECT_EQ(info.ptMinTrackSize.y, 2 * frame + caption + 4 * digits.cy);
  EXPECT_EQ(info.ptMaxTrackSize.x, 2 * frame + 640);
  EXPECT_EQ(info.ptMaxTrackSize.y, 2 * frame + caption + 480);

  // Not a child: the maximum stays; a thin border.
  info = MINMAXINFO{};
  // Set beforehand so that a write to the maximum would show.
  info.ptMaxTrackSize = POINT{7, 7};
  view->GetMinMaxInfo(WindowMetrics::Plain(), &info);
  EXPECT_EQ(info.ptMinTrackSize.x, 2 * GetSystemMetrics(SM_CXBORDER) + 2 * digits.cx);
  EXPECT_EQ(info.ptMaxTrackSize.x, 7);
  // The provider is a local of this test and its address was handed out, so take it back before
  // the scope ends; later tests must not see these handles either.
  QorSetWindowMetricsProvider(nullptr);
}

TEST_F(LupexViewTest, SmallPanes) {
  // A pane needs at least 10 pixels each way. Sizes are turned into inclusive edges, so 10 becomes
  // an area from 0 to 9.
  const struct {
    int width, height;
    bool painted;
  } cases[] = {{9, 100, false}, {100, 9, false}, {10, 100, true}, {100, 10, true}, {10, 10, true}, {40, 40, true}};
  std::vector<std::int16_t> data(64 * 2);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::int16_t>(i * 300);
  for (const auto& c : cases) {
    View view;
    view->SetAppearance(50, nullptr);
    // Needs no area, since a command below 255 makes no hit test.
    view->OnMouseButton(nullptr, 0, 0, 3);
    view->SetData16(data.data(), 64, 2, 1, nullptr, nullptr);
    Canvas canvas(120, 120);
    const RECT area{0, 0, c.width - 1, c.height - 1};
    view->Draw(canvas.dc, &area, LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER2);
    EXPECT_EQ(!canvas.Untouched(), c.painted) << c.width << "x" << c.height;
    if (c.painted) {
      EXPECT_EQ(canvas.At(0, 0), 0xC0C0C0u) << "background";
    }
  }
}

// A selection at the right edge makes the zoom window end at the last sample:
// the data ends exactly there (the sanitizer build sees any read beyond).
TEST_F(LupexViewTest, RightEdgeSelectionStaysInsideTheData) {
  for (int n : {2, 3, 50, 1000}) {
    for (int width : {1, 10, 300}) {
      View view;
      view->SetAppearance(50, nullptr);
      view->OnMouseButton(nullptr, 0, 0, 3);
      std::vector<float> data(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) data[i] = static_cast<float>(i % 7) / 7;
      view->SetDataFloat(data.data(), n, 1, 0, nullptr, nullptr);
      const RECT area{0, 0, 400, 300};
      // A right-button drag from near the right edge, then a left move to it.
      view->OnMouseButton(&area, 2, Pack(399 - width, 40), 0);
      view->OnMouseMove(&area, 2, Pack(399, 60));
      view->OnMouseMove(&area, 1, Pack(399, 50));
      Canvas canvas(401, 301);
      // Draw works out the zoom window, so GetZoomInfo has to come after it.
      EXPECT_EQ(view->Draw(canvas.dc, &area, LUPEX_FLAG_MAIN_HEADER1 | LUPEX_FLAG_ZOOM_HEADER1), 1);
      LupexZoomRecord record{};
      ASSERT_EQ(view->GetZoomInfo(&record), 1);
      EXPECT_LE(record.last, n - 1) << n << " samples, width " << width;
      // At least two samples, even when the selection is one pixel wide or the data has only two.
      EXPECT_LT(record.first, record.last);
      EXPECT_GE(record.first, 0);
    }
  }
}

TEST_F(LupexViewTest, RowsRoundHalfAboveAndOffsetsKeepTheirType) {
  const int width = 300, height = 200;
  const PaneLayout l = Layout(width + 1, height + 1, 0);  // the area's edges are inclusive
  const int bottom = l.headerHeight + l.plotHeight;
  const int column = l.leftMargin + 50;
  // r = 1: a sample's scaled height is its value.
  const float ranges[6] = {0, 1, -1, 1, 0, static_cast<float>(l.plotHeight - 2)};
  // More samples than the pane has columns, so these take the column route, and a flat trace must
  // fill just one row.
  const std::vector<std::int16_t> samples(400, 11);
  const std::int16_t offsets16[1] = {20};
  const std::int32_t offsets32[1] = {40};
  const float offsetsFloat[1] = {60};
  // Each offset would move the trace to a row of its own: 20 gives 31.5 and so 32, while 40 or 60
  // applied by mistake would give 52 or 72 instead of 12.
  const struct {
    const char* what;
    DWORD code;
    const void* offsets;
    int height;
  } cases[] = {
      {"no offsets: 11 + 0.5 rounds to 12", 0, nullptr, 12},
      {"int16 offsets apply to int16 data", LUPEX1_PARAM_OFFSETS16, offsets16, 32},
      {"int32 offsets do not", LUPEX1_PARAM_OFFSETS32, offsets32, 12},
      {"float offsets do not", LUPEX1_PARAM_OFFSETS_FLOAT, offsetsFloat, 12},
  };
  for (const auto& c : cases) {
    View view;
    if (c.code) view->SetParameter(c.code, const_cast<void*>(c.offsets));
    const COLORREF colour = 0x0000FF;
    view->SetData16(samples.data(), 400, 1, -1, ranges, &colour);
    Canvas canvas(width + 1, height + 1);
    const RECT area{0, 0, width, height};
    EXPECT_EQ(view->Draw(canvas.dc, &area, 0), 1);
    EXPECT_EQ(canvas.RowsOf(column, colour), std::vector<int>{bottom - c.height}) << c.what;
  }
  // A few samples drawn as a line use the same rows.
  View view;
  const float few[3] = {5, 5, 5};
  const COLORREF colour = 0x00FF00;
  view->SetDataFloat(few, 3, 1, -1, ranges, &colour);
  Canvas canvas(width + 1, height + 1);
  const RECT area{0, 0, width, height};
  view->Draw(canvas.dc, &area, 0);
  EXPECT_EQ(canvas.RowsOf(column, colour), std::vector<int>{bottom - 6}) << "5 + 0.5 rounds to 6";
}

TEST_F(LupexViewTest, CursorLineBelowOrAboveTheTraces) {
  const int width = 300, height = 200;
  const PaneLayout l = Layout(width + 1, height + 1, 0);  // the area's edges are inclusive
  const float ranges[6] = {0, 1, -1, 1, -1, 1};
  const std::vector<float> samples(1000, 0.0f);  // a flat trace across the middle
  const int x = l.leftMargin + 60;
  // The flat trace lies at half the range. With plotHeight 180 that is 178 / 2 = 89, and 89.5
  // rounds to the even 90.
  const int traceRow = l.headerHeight + l.plotHeight - OldSampleHeight((l.plotHeight - 2) / 2.0);
  // With fillColour 0 the trace covers the cursor line; with a fill colour the cursor line is
  // drawn over the trace.
  for (bool fill : {false, true}) {
    LupexStyle style = kLupexDefaultStyle;
    style.fillColour = fill ? 0x01202020 : 0;
    View view(&style);
    const RECT area{0, 0, width, height};
    view->OnMouseMove(&area, 0, Pack(x, 100));
    const COLORREF colour = 0x0000FF;
    view->SetDataFloat(samples.data(), 1000, 1, -1, ranges, &colour);
    Canvas canvas(width + 1, height + 1);
    view->Draw(canvas.dc, &area, 0);
    EXPECT_EQ(canvas.At(x, traceRow), fill ? style.cursorColour : colour) << "fill " << fill;
    EXPECT_EQ(canvas.At(x, l.headerHeight + 5), style.cursorColour);
    EXPECT_EQ(canvas.At(x + 1, l.headerHeight + 5), style.plotColour);
  }
}

// Without header rows the texts above the scales start at the plot's top row
// (headerHeight 1), left of the Y labels and right of the second scale's.
TEST_F(LupexViewTest, CornerTextsWithoutHeaderRows) {
  const int width = 300, height = 200;
  const PaneLayout l = Layout(width + 1, height + 1, 0, true);  // the area's edges are inclusive
  ASSERT_EQ(l.headerHeight, 1);
  const auto draw = [&](const char* text2, const char* text3) {
    View view;
    view->SetParameter(LUPEX1_PARAM_TEXT2, const_cast<char*>(text2));
    view->SetParameter(LUPEX1_PARAM_TEXT3, const_cast<char*>(text3));
    float second[2] = {0, 100};
    view->SetParameter(LUPEX1_PARAM_SECOND_SCALE, second);
    const std::vector<std::int16_t> data(100, 0);
    view->SetData16(data.data(), 100, 1, -1, nullptr, nullptr);
    // Kept on the heap because its device context draws into its own image: a copy would share
    // that context and delete it twice.
    auto canvas = std::make_unique<Canvas>(width + 1, height + 1);
    const RECT area{0, 0, width, height};
    EXPECT_EQ(view->Draw(canvas->dc, &area, LUPEX_FLAG_SECOND_SCALE), 1);
    return canvas;
  };
  const auto bare = draw("", ""), texts = draw("V", "%");
  texts->Save("lupex_corner_texts.png");
  // Pixels the texts change, in the rows of a label from the top row down.
  const auto changed = [&](int left, int right) {
    int n = 0;
    for (int y = 1; y < 1 + l.labelHeight; ++y)
      for (int x = left; x < right; ++x) n += bare->At(x, y) != texts->At(x, y);
    return n;
  };
  EXPECT_GT(changed(l.leftMargin + l.plotWidth + 2, width + 1), 0) << "text 3";
  EXPECT_GT(changed(0, l.leftMargin - 1), 0) << "text 2";
  // The three ranges meet and together cover the full width, so a changed pixel anywhere in these
  // rows is counted once.
  EXPECT_EQ(changed(l.leftMargin - 1, l.leftMargin + l.plotWidth + 2), 0) << "nothing else";
}

TEST_F(LupexViewTest, TwoPanePicture) {
  lupex_test::CheckerBitmap checker;  // outlives the view
  ASSERT_NE(checker.bitmap, nullptr);
  View view(nullptr, checker.bitmap);
  view->SetAppearance(40, nullptr);
  view->OnMouseButton(nullptr, 0, 0, 3);
  const int n = 2000, channels = 3;
  std::vector<std::int16_t> data(static_cast<std::size_t>(n) * channels);
  for (int k = 0; k < n; ++k) {
    data[k * channels + 0] = static_cast<std::int16_t>(12000 * std::sin(k * 0.02));
    // The sawtooth adds 0 to 1960, so the sum stays within -8000 to 9960.
    data[k * channels + 1] = static_cast<std::int16_t>(8000 * std::sin(k * 0.11) + (k % 50) * 40);
    data[k * channels + 2] = static_cast<std::int16_t>((k / 250 % 2) ? 15000 : -15000);
  }
  const float ranges[6] = {0, 0.2f, -10, 10, -32768, 32767};
  view->SetParameter(LUPEX1_PARAM_TEXT1, const_cast<char*>("ms"));
  view->SetParameter(LUPEX1_PARAM_TEXT2, const_cast<char*>("V"));
  view->SetParameter(LUPEX1_PARAM_TEXT3, const_cast<char*>("%"));
  float second[2] = {0, 100};
  view->SetParameter(LUPEX1_PARAM_SECOND_SCALE, second);
  view->SetData16(data.data(), n, channels, 0, ranges, nullptr);
  const RECT area{0, 0, 799, 599};
  view->OnMouseButton(&area, 2, Pack(300, 60), 0);
  view->OnMouseMove(&area, 2, Pack(420, 180));
  // Moves without a button leave the selection where the drag put it, which the counts at the end
  // rely on.
  view->OnMouseMove(&area, 0, Pack(350, 100));
  view->OnMouseMove(&area, 0, Pack(500, 400));
  Canvas canvas(800, 600);
  EXPECT_EQ(view->Draw(canvas.dc, &area,
                       LUPEX_FLAG_MAIN_HEADER2 | LUPEX_FLAG_ZOOM_HEADER1 | LUPEX_FLAG_SECOND_SCALE |
                           LUPEX_FLAG_ZOOM_ROUND_GRID),
            1);
  LupexZoomRecord record{};
  ASSERT_EQ(view->GetZoomInfo(&record), 1);
  EXPECT_GT(record.last, record.first);
  // The selection begins right of the plot's left edge, so the zoomed X range must begin above 0.
  EXPECT_GT(record.ranges[0], 0.0f);
  canvas.Save("lupex_two_panes.png");
  // The selection is framed over the traces in 2-pixel runs of black and
  // white: along its top edge and its left edge.
  EXPECT_GT(canvas.Count(300, 60, 422, 61, 0xFFFFFF), 50);
  // Each edge checked has 122 pixels, 300 to 421 or 60 to 181, so equal runs give about 61 of each
  // colour and 50 leaves some room.
  EXPECT_GT(canvas.Count(300, 60, 422, 61, 0x000000), 50);
  EXPECT_GT(canvas.Count(300, 60, 301, 182, 0xFFFFFF), 50);
  EXPECT_GT(canvas.Count(300, 60, 301, 182, 0x000000), 50);
}

}  // namespace
