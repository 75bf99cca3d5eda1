#include "apps/workstation/Markers.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrel {
namespace {

TEST(MarkerSnap, FindsTheExtremeNearThePosition) {
  // Two interleaved channels; channel 1 holds the values below, channel 0 -1.
  const std::vector<std::int16_t> values = {0, 3, 9, 2, 9, 1, -7, 4, -7, 0};
  std::vector<std::int16_t> data;
  for (std::int16_t v : values) {
    data.push_back(-1);
    data.push_back(v);
  }
  const int n = static_cast<int>(values.size());
  struct Case {
    bool max;
    int width, position, channel, stride, expected;
  };
  const Case cases[] = {
      {true, 8, 4, 1, 2, 2},    // the maximum found twice: the earlier sample
      {false, 8, 5, 1, 2, 6},   // the minimum found twice: the earlier sample
      {true, 0, 4, 1, 2, 4},    // width 0 keeps the position
      {true, 2, 3, 1, 2, 2},    // window 2..3: 9 at 2, the 3 before it is smaller
      {true, 2, 4, 1, 2, 4},    // window 3..4: 2 at 3 loses to 9 before it; 9 at 4 is accepted
      {true, 2, 6, 1, 2, 6},    // window 5..6: both lose to the sample before them: unchanged
      {true, 8, -1, 1, 2, -1},  // no position
      {true, 8, 11, 1, 2, 11},  // beyond the data
      {true, 8, 4, 2, 2, 4},    // a channel that is not drawn
      {true, 1024, 4, 0, 2, 0},
  };
  for (const Case& c : cases) {
    const int got = c.max ? SnapToMax16(data.data(), n, 1, c.width, c.position, c.channel, c.stride)
                          : SnapToMin16(data.data(), n, 1, c.width, c.position, c.channel, c.stride);
    EXPECT_EQ(got, c.expected) << c.max << " w" << c.width << " p" << c.position << " c" << c.channel;
  }
  EXPECT_EQ(SnapToMax16(nullptr, n, 1, 8, 4, 0, 1), 4);
}

TEST(MarkerSnap, FloatVariantsOnASpectrum) {
  const std::vector<float> bins = {-120.f, -80.f, -20.5f, -90.f, -20.5f, -130.f, -60.f};
  const int n = static_cast<int>(bins.size());
  EXPECT_EQ(SnapToMaxFloat(bins.data(), n, 1, 16, 3, 0, 1), 2);
  EXPECT_EQ(SnapToMinFloat(bins.data(), n, 1, 16, 3, 0, 1), 5);
  EXPECT_EQ(SnapToMaxFloat(bins.data(), n, 1, 2, 6, 0, 1), 6);  // -130 before -60 does not exceed it
  EXPECT_EQ(SnapToMinFloat(bins.data(), n, 1, 0, 3, 0, 1), 3);
  struct Width {
    int position, width;
  };
  for (const Width& w : {Width{0, 0}, Width{1, 1024}, Width{2, 512}, Width{7, 16}, Width{8, 0}, Width{-1, 0}})
    EXPECT_EQ(SnapWindowWidth(w.position), w.width) << w.position;
}

TEST(MarkerNearest, PicksTheTraceUnderThePointer) {
  PlotRanges r;
  r.y0 = -1.0f;
  r.y1 = 1.0f;
  r.s0 = -32768.0f;
  r.s1 = 32767.0f;
  // Three channels, two samples each: channel 0 low, 1 middle, 2 high.
  const std::vector<std::int16_t> data = {-20000, 0, 20000, -20000, 0, 20000};
  const float none[3] = {0, 0, 0};
  const float shifted[3] = {40000.0f, 0, 0};  // channel 0 lifted above channel 2
  struct Case {
    int index;
    float y;
    const float* offsets;
    int shift;
    int expected;
  };
  const Case cases[] = {
      {0, -0.6f, none, 0, 0},    {1, 0.05f, none, 0, 1},  {0, 0.6f, none, 0, 2},
      {0, 0.9f, shifted, 0, 0},  {0, 0.6f, none, -20000, 1},
      {2, 0.0f, none, 0, -1},  // at the drawn points: no sample there
      {-1, 0.0f, none, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestChannelTime(data.data(), 2, 3, c.index, c.y, r, c.offsets, c.shift), c.expected)
        << c.index << " " << c.y;
  }
  EXPECT_EQ(NearestChannelTime(nullptr, 2, 3, 0, 0.0f, r, none, 0), -1);

  PlotRanges db;
  db.y0 = 0.0f;
  db.y1 = 1.0f;
  db.s0 = -120.0f;
  db.s1 = 0.0f;
  const std::vector<float> spectrum = {-100.f, -50.f, -50.f, -10.f};  // two bins of two channels
  EXPECT_EQ(NearestChannelSpectrum(spectrum.data(), 2, 2, 0, 0.2f, db), 0);   // -96 dB
  EXPECT_EQ(NearestChannelSpectrum(spectrum.data(), 2, 2, 1, 0.5f, db), 0);   // -60: -50 before -10
  EXPECT_EQ(NearestChannelSpectrum(spectrum.data(), 2, 2, 1, 0.95f, db), 1);  // -6
  EXPECT_EQ(NearestChannelSpectrum(spectrum.data(), 2, 2, 2, 0.5f, db), -1);
}

TEST(MarkerLevel, PointerSetsPrehistoryAndLevelByBoardKind) {
  PlotRanges r;
  r.y0 = -1.0f;
  r.y1 = 1.0f;
  r.s0 = -32768.0f;
  r.s1 = 32768.0f;
  struct Case {
    bool softSync, memory;
    std::uint32_t buffer;
    float y, offset;
    std::uint32_t prehistory;
    int threshold;
    bool set;
  };
  const Case cases[] = {
      {true, false, 1024, 0.5f, 0.0f, 256, 16384, true},
      {true, false, 1024, 0.5f, 1000.0f, 256, 15384, true},
      {true, true, 1024, 1.5f, 0.0f, 256, 32767, true},  // clamped to 16 bits
      {false, true, 1024, 0.5f, 0.0f, 4, 64, true},      // sixteenths, 8-bit level
      {false, true, 1024, -1.5f, 0.0f, 4, -128, true},
      {false, false, 1024, 0.5f, 0.0f, 256, 0, false},
  };
  for (const Case& c : cases) {
    const auto t = TriggerFromPointer(256, c.y, c.softSync, c.memory, c.buffer, r, c.offset, 0);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->prehistory, c.prehistory) << c.softSync << c.memory << " " << c.y;
    EXPECT_EQ(t->threshold, c.threshold) << c.softSync << c.memory << " " << c.y;
    EXPECT_EQ(t->thresholdSet, c.set) << c.softSync << c.memory << " " << c.y;
  }
  EXPECT_FALSE(TriggerFromPointer(256, 0.5f, false, true, 0, r, 0.0f, 0).has_value());

  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 0, 12, 5.0, 1), 1024.0);
  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 1, 12, 5.0, 0), 2.5);
  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 2, 12, 5000.0, 2), 1250.0);
}

TEST(MarkerRowsText, DifferencesNeedBothMarkers) {
  using Rows = std::array<std::string, 9>;
  EXPECT_EQ(MarkerRows(MarkerPoint{1.0, 2.0}, MarkerPoint{3.0, -2.0}),
            (Rows{"1.0000", "2.0000", "3.0000", "-2.0000", "2.0000", "0.5000", "-4.0000", "-2.0000", "-0.5000"}));
  // Equal X: no inverse and no slope; the inverse slope is 0.
  EXPECT_EQ(MarkerRows(MarkerPoint{5.0, 1.0}, MarkerPoint{5.0, 3.0}),
            (Rows{"5.0000", "1.0000", "5.0000", "3.0000", "0.0000", "N/A", "2.0000", "N/A", "0.0000"}));
  EXPECT_EQ(MarkerRows(std::nullopt, MarkerPoint{0.25, 0.0}),
            (Rows{"N/A", "N/A", "0.2500", "0.0000", "N/A", "N/A", "N/A", "N/A", "N/A"}));
  EXPECT_EQ(MarkerNumber(12345.678949), "12345.6789");
}

}  // namespace
}  // namespace vandrel
