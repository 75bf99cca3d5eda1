/*
 * Exercises the settings object of the display through its single entry point, SetParameter, where
 * a code says what the untyped data pointer means and whether it is read or written. Values go in
 * through that call and come back through a reading code or an accessor such as Text or Cursor.
 * The return value is 1 for a handled code and 0 otherwise. Each test starts from a fresh
 * LupexState, so defaults and earlier calls within the same test are the only state that counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "libs/display/LupexState.h"

namespace {

using lupex::LupexState;

TEST(LupexState, ParameterTableWithClamps) {
  // code, value written, value read back through the reading code.
  struct Case {
    DWORD setCode, getCode;
    int in, out;
  } cases[] = {
      {LUPEX_PARAM_SET_ZOOM_PERCENT, LUPEX_PARAM_GET_ZOOM_PERCENT, 150, 100},
      {LUPEX_PARAM_SET_ZOOM_PERCENT, LUPEX_PARAM_GET_ZOOM_PERCENT, -5, 0},
      {LUPEX_PARAM_SET_ZOOM_PERCENT, LUPEX_PARAM_GET_ZOOM_PERCENT, 45, 45},
      {LUPEX_PARAM_SET_FLAGS, LUPEX_PARAM_GET_FLAGS, 0x2401, 0x2401},
  };
  // The out value starts at -1234, which no case expects, so a reading code that wrote nothing
  // would show up. The percentage is held to 0..100, while flags are stored as given.
  for (const Case& c : cases) {
    LupexState state;
    int in = c.in, out = -1234;
    EXPECT_EQ(state.SetParameter(c.setCode, &in), 1u);
    EXPECT_EQ(state.SetParameter(c.getCode, &out), 1u);
    EXPECT_EQ(out, c.out) << c.setCode << " " << c.in;
  }
}

TEST(LupexState, DefaultsAndNullData) {
  LupexState state;
  int percent = 0;
  state.SetParameter(LUPEX_PARAM_GET_ZOOM_PERCENT, &percent);
  EXPECT_EQ(percent, 30);
  EXPECT_FALSE(state.ZoomOn());
  EXPECT_EQ(state.Digits(), 7);
  EXPECT_EQ(state.Appearance().xDivisions, 8);

  // Every known code but 9 answers 1 with null data; 9 answers 0.
  for (DWORD code = 1; code <= 12; ++code) EXPECT_EQ(state.SetParameter(code, nullptr), code == 9 ? 0u : 1u) << code;
  // Unknown codes: 0 and the caller's buffer untouched (13-16 belong to the bitmap renderer).
  for (DWORD code : {0u, 13u, 14u, 15u, 16u, 17u, 0xFFFFFFFFu}) {
    // The fill pattern reveals a write even when it would store zeros.
    DWORD buffer[8];
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(state.SetParameter(code, buffer), 0u) << code;
    for (DWORD word : buffer) EXPECT_EQ(word, 0xABABABABu);
  }
}

// A text holds at most 9 bytes, so twelve letters are cut to nine and exactly nine fit. The limit
// counts bytes, not characters: two letters and four 2-byte characters make 10 bytes, and dropping
// the whole last character leaves 8. Null data clears the text.
TEST(LupexState, CornerTextsCutAndCleared) {
  LupexState state;
  char twelve[] = "ABCDEFGHIJKL";
  state.SetParameter(LUPEX_PARAM_TEXT1, twelve);
  EXPECT_STREQ(state.Text(0), "ABCDEFGHI");
  char nine[] = "123456789";
  state.SetParameter(LUPEX_PARAM_TEXT2, nine);
  EXPECT_STREQ(state.Text(1), "123456789");
  // A two-byte character is not split by the cut.
  char cyrillic[] = "mV \xd0\x92\xd0\x92\xd0\x92";  // 3 + 6 bytes, then one more
  state.SetParameter(LUPEX_PARAM_TEXT3, cyrillic);
  EXPECT_STREQ(state.Text(2), "mV \xd0\x92\xd0\x92\xd0\x92");
  char longer[] = "mV\xd0\x92\xd0\x92\xd0\x92\xd0\x92";  // the cut falls inside the fourth character
  state.SetParameter(LUPEX_PARAM_TEXT3, longer);
  EXPECT_STREQ(state.Text(2), "mV\xd0\x92\xd0\x92\xd0\x92");
  state.SetParameter(LUPEX_PARAM_TEXT1, nullptr);
  EXPECT_STREQ(state.Text(0), "");
}

TEST(LupexState, SecondScaleFontsCursorAndZoomInfo) {
  LupexState state;
  float scale[2] = {0, 5};
  state.SetParameter(LUPEX_PARAM_SECOND_SCALE, scale);
  ASSERT_NE(state.SecondScale(), nullptr);
  EXPECT_EQ(state.SecondScale()[1], 5.0f);
  // A non-finite end replaces the pair with -1..1 instead of leaving the earlier 0..5 in force.
  // Null data is the way to remove the second scale.
  float bad[2] = {0, std::numeric_limits<float>::infinity()};
  state.SetParameter(LUPEX_PARAM_SECOND_SCALE, bad);
  EXPECT_EQ(state.SecondScale()[0], -1.0f);
  EXPECT_EQ(state.SecondScale()[1], 1.0f);
  state.SetParameter(LUPEX_PARAM_SECOND_SCALE, nullptr);
  EXPECT_EQ(state.SecondScale(), nullptr);

  // The value is no real font; the state is expected to hand back the same handle. The parameter
  // takes the address of the handle, and null resets that one font without touching the other.
  HFONT font = reinterpret_cast<HFONT>(0x1234);
  state.SetParameter(LUPEX_PARAM_TEXT_FONT, &font);
  state.SetParameter(LUPEX_PARAM_LABEL_FONT, &font);
  EXPECT_EQ(state.TextFont(), font);
  state.SetParameter(LUPEX_PARAM_LABEL_FONT, nullptr);
  EXPECT_EQ(state.LabelFont(), nullptr);
  EXPECT_EQ(state.TextFont(), font);

  LupexPointerCursor cursor{3, 0x80C080, 77, 10, 20};
  state.SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor);
  EXPECT_EQ(std::memcmp(&state.Cursor(), &cursor, sizeof cursor), 0);

  LupexZoomInfo info;
  // Filled with a pattern so that fields the call leaves alone can be told from fields it sets to
  // zero.
  std::memset(&info, 0xCD, sizeof info);
  state.SetLastResult(42);
  EXPECT_EQ(state.SetParameter(LUPEX_PARAM_GET_ZOOM_INFO, &info), 1u);
  EXPECT_EQ(info.valid, 4u);
  EXPECT_EQ(info.lastResult, 42);
  EXPECT_EQ(info.zoomFirst, 0);
  EXPECT_EQ(info.zoomRanges[5], 0.0f);
  DWORD untouched;
  // Copied as raw bytes, so the pattern is compared without reading the field through its own
  // type.
  std::memcpy(&untouched, &info.pointerX, 4);
  EXPECT_EQ(untouched, 0xCDCDCDCDu);  // words 2-4 are not written

  // Before the zoom is marked valid its fields read as zero; afterwards the same code returns the
  // stored samples and ranges.
  state.Zoom().valid = true;
  state.Zoom().first = 5;
  state.Zoom().last = 9;
  state.Zoom().ranges[0] = 1.5f;
  state.SetParameter(LUPEX_PARAM_GET_ZOOM_INFO, &info);
  EXPECT_EQ(info.zoomFirst, 5);
  EXPECT_EQ(info.zoomLast, 9);
  EXPECT_EQ(info.zoomRanges[0], 1.5f);
}

// Digits are held to 2..15, so 1 and -100 give 2 and 16 gives 15. The flags pass through
// ApplyAppearance unchanged.
TEST(LupexState, AppearanceClampsDigits) {
  struct Case {
    int in, out;
  } cases[] = {{1, 2}, {2, 2}, {7, 7}, {15, 15}, {16, 15}, {-100, 2}};
  for (const Case& c : cases) {
    LupexState state;
    LupexAppearance a = kLupexDefaultAppearance;
    a.digits = c.in;
    a.flags = 0x103;
    state.ApplyAppearance(a);
    EXPECT_EQ(state.Digits(), c.out);
    EXPECT_EQ(state.Flags(), 0x103u);
  }
}

}  // namespace
