/*
 * Checks the workstation's view logic as plain functions: numbers and structs go in, and the
 * results are compared with tables of expected values, with no window opened. The marker table is
 * run twice, once for either marker. The arrangement rows start from copies of one base input and
 * change only the screen width and the visibility flags, so a hidden window can be expected to
 * keep its base rectangle. The last test covers the zoom text and the vertical full scale.
 */
#include "apps/workstation/logic/ViewArrangement.h"

#include <gtest/gtest.h>

#include "libs/display/LupexTypes.h"

namespace vandrel {
namespace {

TEST(MarkerShapes, EachTypeGivesItsPairForBothMarkers) {
  struct Case {
    int type;
    std::array<int, 2> codes;
  };
  const Case cases[] = {
      {0, {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_CIRCLE}},         {1, {LUPEX_SHAPE_VLINE, LUPEX_SHAPE_VLINE}},
      {2, {LUPEX_SHAPE_HLINE, LUPEX_SHAPE_HLINE}},         {3, {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_PLUS}},
      {4, {LUPEX_SHAPE_SQUARE, LUPEX_SHAPE_SQUARE}},       {5, {LUPEX_SHAPE_CIRCLE, LUPEX_SHAPE_CIRCLE}},
      {6, {LUPEX_SHAPE_CROSSHAIR, LUPEX_SHAPE_CROSSHAIR}}, {7, {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_CIRCLE}},
      {-1, {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_CIRCLE}},
  };
  for (const Case& c : cases) {
    // The second marker is held at type 6, whose crosshair pair must fill the last two slots
    // whatever the first type is. Types 7 and -1 lie outside 0 to 6 and expect the pair of type 0.
    const auto first = GetMarkerShapes(c.type, 6);
    EXPECT_EQ(first, (std::array<int, 4>{c.codes[0], c.codes[1], LUPEX_SHAPE_CROSSHAIR, LUPEX_SHAPE_CROSSHAIR}))
        << c.type;
    const auto second = GetMarkerShapes(1, c.type);
    EXPECT_EQ(second, (std::array<int, 4>{LUPEX_SHAPE_VLINE, LUPEX_SHAPE_VLINE, c.codes[0], c.codes[1]})) << c.type;
  }
}

TEST(Arrange, WindowsShareTheScreen) {
  ArrangeInput in;
  in.screenWidth = 1280;
  in.maximizedHeight = 1000;
  in.mainMinWidth = 600;
  in.mainMinHeight = 400;
  in.main = {50, 60, 900, 700};
  in.settings = {300, 300, 620, 200};
  in.param = {10, 10, 250, 300};
  in.debug = {0, 0, 100, 100};

  struct Case {
    bool settings, param, debug;
    WindowBounds main, settingsAfter, paramAfter, debugAfter;
    int screenWidth = 1280;
  };
  // Bounds read left, top, width, height. In the third row 1280 - 250 leaves 1030, more than the
  // main window's present 900, and the debug window gets the 660 left beside the 620 of the
  // settings window. At 1100 only 850 would remain, so the main window stays at 900 and the
  // parameter window narrows to 200. At 1000 that would leave just 100, so the main window shrinks
  // to 880.
  const Case cases[] = {
      // The settings window across the bottom, the main window above it.
      {true, false, false, {0, 0, 1280, 800}, {0, 800, 620, 200}, in.param, in.debug},
      {false, false, false, {0, 0, 1280, 1000}, in.settings, in.param, in.debug},
      // The parameter window fits beside the main window.
      {true, true, true, {0, 0, 1030, 800}, {0, 800, 620, 200}, {1030, 0, 250, 800}, {620, 800, 660, 200}},
      // It does not fit: the main window keeps 120 pixels free for it.
      {false, true, false, {0, 0, 880, 1000}, in.settings, {880, 0, 120, 1000}, in.debug, 1000},
      {false, true, false, {0, 0, 900, 1000}, in.settings, {900, 0, 200, 1000}, in.debug, 1100},
  };
  for (const Case& c : cases) {
    ArrangeInput input = in;
    input.screenWidth = c.screenWidth;
    input.settingsVisible = c.settings;
    input.paramVisible = c.param;
    input.debugVisible = c.debug;
    const ArrangeResult out = ArrangeWindows(input);
    SCOPED_TRACE(::testing::Message() << c.settings << c.param << c.debug << " " << c.screenWidth);
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.main, c.main);
    EXPECT_EQ(out.settings, c.settingsAfter);
    EXPECT_EQ(out.param, c.paramAfter);
    EXPECT_EQ(out.debug, c.debugAfter);
  }
  // A screen below the main window's minimum moves nothing.
  ArrangeInput small = in;
  small.maximizedHeight = 300;
  small.settingsVisible = true;
  const ArrangeResult out = ArrangeWindows(small);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.main, in.main);
  EXPECT_EQ(out.settings, in.settings);
}

TEST(ViewNumbers, ZoomLabelAndVerticalScale) {
  EXPECT_EQ(ZoomLabel(50), "50%");
  EXPECT_EQ(ZoomLabel(60), "40%");
  EXPECT_EQ(ZoomLabel(20), "80%");
  struct Case {
    int item, bits;
    double range;
    bool set;
    double scale;
  };
  // Item 0 expects half the code range, 2^15 = 32768 for 16 bits; item 1 expects the range itself
  // and item 2 the range times 1000. Item 3 returns false and must leave the caller's -1 in place.
  for (const Case& c : {Case{0, 16, 5.0, true, 32768.0}, Case{0, 8, 5.0, true, 128.0}, Case{1, 12, 2.5, true, 2.5},
                        Case{2, 12, 2.5, true, 2500.0}, Case{3, 12, 2.5, false, -1.0}}) {
    double scale = -1.0;
    EXPECT_EQ(YFullScale(c.item, c.bits, c.range, scale), c.set) << c.item;
    EXPECT_EQ(scale, c.scale) << c.item;
  }
}

}  // namespace
}  // namespace vandrel
