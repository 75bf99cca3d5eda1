/*
 * Checks the marker arithmetic of the plots on small hand-made arrays, from placing a marker to
 * the text of its readout. Samples and spectrum bins lie interleaved by channel, so a value is
 * found at index * channels + channel. The list tests share a fixture whose view points into its
 * own arrays; building a list also writes back into the marker records, the trigger marker and the
 * free points, so a later call in the same test starts from what the earlier one left. A list
 * begins with two entries for marker 1 and two for marker 2, then come the optional lines and the
 * trigger, and an entry with zero flags ends it. The readout tests turn such entries into points
 * and the points into nine text rows.
 */
#include "apps/workstation/logic/Markers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/win32/WinLocale.h"

namespace vandrel {
namespace {

TEST(MarkerSnap, FindsTheExtremeNearThePosition) {
  // Two interleaved channels; channel 1 holds the values below, channel 0 -1.
  const std::vector<std::int16_t> values = {0, 3, 9, 2, 9, 1, -7, 4, -7, 0};
  // Value i of channel 1 lands at element 2 * i + 1: the first 9, sample 2, is element 5. The -1
  // of channel 0 would show up in the results if the stride or the channel were ignored.
  std::vector<std::int16_t> data;
  for (std::int16_t v : values) {
    data.push_back(-1);
    data.push_back(v);
  }
  // The count is in samples of one channel, 10 here, not in the 20 elements of the array.
  const int n = static_cast<int>(values.size());
  struct Case {
    bool max;
    int width, position, channel, stride, expected;
  };
  // The window runs from position - width / 2 up to, but not including, position + width / 2, cut
  // to the data: width 8 at 4 covers samples 0 to 7. In the last row it reaches past both ends,
  // and since channel 0 is -1 throughout, the tie goes to sample 0, which has no sample before it
  // to lose to.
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
  // Without data the position comes back as it was given.
  EXPECT_EQ(SnapToMax16(nullptr, n, 1, 8, 4, 0, 1), 4);
}

TEST(MarkerSnap, FloatVariantsOnASpectrum) {
  const std::vector<float> bins = {-120.f, -80.f, -20.5f, -90.f, -20.5f, -130.f, -60.f};
  const int n = static_cast<int>(bins.size());
  // Width 16 covers all seven bins. The maximum -20.5 stands at 2 and 4 and the earlier one wins;
  // the minimum -130 stands once, at 5.
  EXPECT_EQ(SnapToMaxFloat(bins.data(), n, 1, 16, 3, 0, 1), 2);
  EXPECT_EQ(SnapToMinFloat(bins.data(), n, 1, 16, 3, 0, 1), 5);
  EXPECT_EQ(SnapToMaxFloat(bins.data(), n, 1, 2, 6, 0, 1), 6);  // -130 before -60 does not exceed it
  EXPECT_EQ(SnapToMinFloat(bins.data(), n, 1, 0, 3, 0, 1), 3);
  struct Width {
    int position, width;
  };
  // The argument is a position in a list of widths, not a width. From 1 on the values fit 1024
  // halved at each step, so position 7 gives 1024 / 64 = 16; position 0 and those outside the list
  // give 0, which turns snapping off.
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
  // The pointer's height is turned into a sample value first: 0.6 is about 19660, nearest to
  // channel 2 at 20000. A vertical shift of -20000 raises the traces by 20000, which brings
  // channel 1 from 0 to 20000, and the same pointer then picks channel 1.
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
  // No data gives -1, the same answer as an index outside the samples.
  EXPECT_EQ(NearestChannelTime(nullptr, 2, 3, 0, 0.0f, r, none, 0), -1);

  PlotRanges db;
  db.y0 = 0.0f;
  db.y1 = 1.0f;
  db.s0 = -120.0f;
  db.s1 = 0.0f;
  // The view's 0 to 1 covers -120 to 0 dB, so a height of 0.2 is 0.2 * 120 - 120 = -96, close to
  // the -100 of channel 0 in bin 0.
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
  // Height 0.5 is level 16384, and the channel's offset is taken off it: 16384 - 1000 = 15384.
  // Software synchronisation goes before the memory board when both are set. A memory board alone
  // gets the prehistory in sixteenths of the buffer, 256 * 16 / 1024 = 4, and the level divided by
  // 256, 16384 / 256 = 64; -1.5 would give -192 and is clamped to -128. With neither, the
  // prehistory is set and the level is left alone.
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
  // A memory board's prehistory is a share of the buffer, so an empty buffer gives no result at
  // all.
  EXPECT_FALSE(TriggerFromPointer(256, 0.5f, false, true, 0, r, 0.0f, 0).has_value());

  // The second argument picks the unit. 0 gives the board's own code, 16384 / 2^(16 - 12) = 1024;
  // 1 and 2 scale by the range and divide by the gain: 16384 * 5 / 32768 = 2.5, where a gain of 0
  // counts as 1, and 16384 * 5000 / 32768 / 2 = 1250.
  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 0, 12, 5.0, 1), 1024.0);
  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 1, 12, 5.0, 0), 2.5);
  EXPECT_DOUBLE_EQ(MarkerSampleY(16384, 2, 12, 5000.0, 2), 1250.0);
}

TEST(MarkerRowsText, DifferencesNeedBothMarkers) {
  using Rows = std::array<std::string, 9>;
  // The rows are X and Y of marker 1, X and Y of marker 2, then dX, 1/dX, dY, dY/dX and dX/dY,
  // each difference being the second marker minus the first. Here dX = 2 and dY = -4, so the slope
  // is -2 and its inverse -0.5.
  EXPECT_EQ(MarkerRows(MarkerPoint{1.0, 2.0}, MarkerPoint{3.0, -2.0}),
            (Rows{"1.0000", "2.0000", "3.0000", "-2.0000", "2.0000", "0.5000", "-4.0000", "-2.0000", "-0.5000"}));
  // Equal X: no inverse and no slope; the inverse slope is 0.
  EXPECT_EQ(MarkerRows(MarkerPoint{5.0, 1.0}, MarkerPoint{5.0, 3.0}),
            (Rows{"5.0000", "1.0000", "5.0000", "3.0000", "0.0000", "N/A", "2.0000", "N/A", "0.0000"}));
  // A missing marker blanks its own two rows and all five rows that need both.
  EXPECT_EQ(MarkerRows(std::nullopt, MarkerPoint{0.25, 0.0}),
            (Rows{"N/A", "N/A", "0.2500", "0.0000", "N/A", "N/A", "N/A", "N/A", "N/A"}));
  EXPECT_EQ(MarkerNumber(12345.678949), "12345.6789");
  // The user's decimal separator, as every real shown to the user.
  win32::SetLocaleOverride(',', std::nullopt, std::nullopt);
  EXPECT_EQ(MarkerRows(MarkerPoint{1.0, 2.5}, std::nullopt)[1], "2,5000");
  EXPECT_EQ(GeneralNumber(-0.125), "-0,125");
  // The override is shared state that the formatting reads by itself, so it has to be taken back
  // here; left in place, it would put commas into the numbers that later tests compare.
  win32::SetLocaleOverride(std::nullopt, std::nullopt, std::nullopt);
}


// A time view of three drawn channels of a four-channel board over 100 samples.
class MarkerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each drawn channel is a ramp equal to the sample's index, except for one peak of 9000 on
    // channel 1 at sample 42, which a snap to the maximum has to find.
    for (int i = 0; i < 100; ++i)
      for (int c = 0; c < 3; ++c) data_.push_back(static_cast<std::int16_t>(c == 1 && i == 42 ? 9000 : i));
    // The view holds pointers into the fixture's arrays, so a test can change an offset or a level
    // between two lists without setting the view again.
    view_.data = data_.data();
    view_.drawPoints = view_.drawnPoints = 100;
    view_.drawChannels = view_.selectedChannels = 3;
    view_.ranges = PlotRanges{0.0f, 100.0f, -1.0f, 1.0f, -32767.0f, 32768.0f};
    view_.channelOffsets = offsets_.data();
    view_.drawnColours = drawn_.data();
    view_.channelColours = table_.data();
    view_.channelLevels = levels_.data();
    view_.deviceChannels = 4;
    // These colours start at 0x100, apart from the drawn colours 0xA to 0xC, so a colour in the
    // list tells which of the two tables it was taken from.
    for (std::size_t i = 0; i < 32; ++i) table_[i] = 0x100 + static_cast<COLORREF>(i);
  }
  // The records, the trigger and the free points are updated by the call, and the tests read them
  // afterwards as well as the list.
  std::vector<LupexMarker> List() { return TimeMarkerList(view_, records_, trigger_, free1_, free2_); }
  static int Count(const std::vector<LupexMarker>& list, DWORD flags) {
    int n = 0;
    // The flags are compared whole, not by mask, so an entry with an extra bit is not counted.
    for (const LupexMarker& m : list) n += m.flags == flags;
    return n;
  }

  std::vector<std::int16_t> data_;
  std::array<double, 32> offsets_{}, levels_{};
  std::array<COLORREF, 3> drawn_{0xA, 0xB, 0xC};
  std::array<COLORREF, 32> table_{};
  TimeMarkerView view_;
  std::array<LupexMarker, 4> records_ = InitialMarkerRecords();
  LupexMarker trigger_ = InitialTriggerMarker();
  FreeMarkerPoint free1_, free2_;
};

TEST_F(MarkerListTest, MarkersSnapIntoTheirRecordsAndTheTerminatorEndsTheList) {
  records_[0].channel = records_[1].channel = 1;
  view_.marker1Sample = 40;
  view_.marker2Sample = 7;
  // Marker 1 looks for the maximum in 16 samples around 40, samples 32 to 47, and finds the peak
  // at 42; marker 2 has width 0 and stays at 7.
  view_.snap = {MarkerSnapping{16, true}, MarkerSnapping{0, true}};
  view_.marker1Type = 2;  // "HLINE" on both records
  const auto list = List();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(records_[0].position, 42u);
  EXPECT_EQ(records_[1].position, 42u);
  EXPECT_EQ(records_[2].position, 7u);  // width 0 keeps the position
  EXPECT_EQ(records_[0].flags, static_cast<DWORD>(LUPEX_SHAPE_PLUS));  // the records keep their own flags
  EXPECT_EQ(list[0].flags, static_cast<DWORD>(LUPEX_SHAPE_HLINE));
  EXPECT_EQ(list[1].flags, static_cast<DWORD>(LUPEX_SHAPE_HLINE));
  EXPECT_EQ(list[2].flags, static_cast<DWORD>(LUPEX_SHAPE_PLUS));
  EXPECT_EQ(list[3].flags, static_cast<DWORD>(LUPEX_SHAPE_CIRCLE));
  EXPECT_EQ(list.back().flags, 0u);
  // A marker on a channel that is not drawn is not snapped.
  records_[2].channel = 3;
  // Channel 3 belongs to the board, but only channels 0 to 2 are drawn. Even a width of 1024,
  // which covers the whole view, must leave the position at 7.
  view_.snap[1] = MarkerSnapping{1024, true};
  List();
  EXPECT_EQ(records_[2].position, 7u);
}

TEST_F(MarkerListTest, ZeroLinesLevelMarksAndTheTrigger) {
  struct Case {
    const char* what;
    int shift;
    bool softSync, hardwareSync, memory;
    int mode, syncChannel;
    int zeroLines, levelMarks, triggers;
  };
  const Case cases[] = {
      {"one channel offset", 0, false, false, false, 0, 0, 1, 0, 0},
      {"the view shifted", 500, false, false, false, 0, 0, 3, 0, 0},
      {"soft sync, one channel", 0, true, true, false, 0, 1, 1, 0, 1},
      {"soft sync together", 0, true, true, false, 1, 1, 1, 3, 1},
      {"soft sync separately", 0, true, true, false, 2, 1, 1, 3, 1},
      {"soft sync without an edge", 0, true, false, false, 2, 1, 1, 0, 0},
      {"memory board", 0, false, true, true, 1, 0, 1, 0, 1},
      {"other board", 0, false, true, false, 1, 0, 1, 0, 1},
      {"sync channel of no device", 0, true, true, false, 1, 40, 1, 4, 1},
  };
  // With only channel 1 off zero, a row without a shift has one zero line; a shift moves the zero
  // of all three drawn channels and gives three.
  offsets_[1] = 1000.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_.verticalShift = c.shift;
    view_.softSync = c.softSync;
    view_.hardwareSync = c.hardwareSync;
    view_.hasInitMemory = c.memory;
    view_.softSyncMode = c.mode;
    view_.syncChannel = c.syncChannel;
    // The trigger marker outlives the call, so its flags are set afresh and no row depends on what
    // the one before left.
    trigger_.flags = kTriggerMarkerFlags;
    const auto list = List();
    EXPECT_EQ(Count(list, kZeroLineFlags), c.zeroLines);
    EXPECT_EQ(Count(list, kLevelMarkFlags), c.levelMarks);
    EXPECT_EQ(Count(list, kTriggerMarkerFlags), c.triggers);
    // The 5 stands for the four marker entries and the terminator. Level marks come for the
    // board's four channels without the synchronising one, 3 in all; channel 40 is not among them,
    // so nothing is left out and there are 4.
    EXPECT_EQ(list.size(), 5u + c.zeroLines + c.levelMarks + c.triggers);
    EXPECT_EQ(list.back().flags, 0u);
    for (const LupexMarker& m : list) {
      if (m.flags == kLevelMarkFlags) {
        EXPECT_NE(m.colour, 0x100u + static_cast<COLORREF>(c.syncChannel));  // its own channel's colour
        EXPECT_GE(m.colour, 0x100u);
      }
    }
  }
  // The zero line of the offset channel sits at its zero, in its drawn colour.
  view_.verticalShift = 0;
  view_.hardwareSync = false;
  const auto list = List();
  // Entry 4 is the first after the marker entries. 0xB is channel 1's colour in the drawn table;
  // the board's table would have given 0x101.
  EXPECT_EQ(list[4].colour, 0xBu);
  // The entry's channel field holds the bits of a float here, the height in the view, not a
  // channel number.
  EXPECT_FLOAT_EQ(WordFloat(list[4].channel), SampleToViewY(0, 65536, 1000.0f, 0, view_.ranges));
}

TEST_F(MarkerListTest, TriggerMarkerUnits) {
  view_.hardwareSync = true;
  view_.prehistory = 25;
  view_.triggerSample = 50;
  view_.threshold = 64;
  view_.syncChannel = 2;
  // Channel 2 is the synchronising channel, so its level offset of 256 has to enter the height in
  // both units below.
  levels_[2] = 256.0;
  trigger_.flags = kTriggerMarkerFlags;
  // Software synchronisation: the prehistory's sample and the level in 16-bit units.
  view_.softSync = true;
  List();
  EXPECT_FLOAT_EQ(WordFloat(trigger_.position), 25.0f);
  EXPECT_FLOAT_EQ(WordFloat(trigger_.channel), SampleToViewY(64, 65536, 256.0f, 0, view_.ranges));
  // A memory board: the trigger's sample and the level in 8-bit units.
  view_.softSync = false;
  view_.hasInitMemory = true;
  List();
  EXPECT_FLOAT_EQ(WordFloat(trigger_.position), 50.0f);
  EXPECT_FLOAT_EQ(WordFloat(trigger_.channel), SampleToViewY(64 * 256, 65536, 256.0f, 0, view_.ranges));
  // Nothing drawn yet: the marker keeps its place.
  view_.drawnPoints = 0;
  // The sample changes to 10 while nothing is drawn, so a marker that still followed it would
  // move; it must stay at 50 and remain in the list.
  view_.triggerSample = 10;
  const auto list = List();
  EXPECT_FLOAT_EQ(WordFloat(trigger_.position), 50.0f);
  EXPECT_EQ(list[4].flags, kTriggerMarkerFlags);
}

TEST_F(MarkerListTest, FreeMarkersWhenNotSnappedToAChannel) {
  view_.snapToChannel = false;
  free1_ = {12.5f, 0.25f, 1};
  free2_ = {30.0f, -0.5f, 1};
  // A negative sample means that the marker has no place. Both its entries go to X = 200, beyond
  // the view's end at 100, and its placed flag is cleared although the test had set it.
  view_.marker1Sample = -1;  // marker 1 never put: it goes outside the plot
  view_.marker2Sample = 3;
  const auto list = List();
  EXPECT_EQ(list[0].flags & LUPEX_MARKER_FREE, LUPEX_MARKER_FREE);
  EXPECT_FLOAT_EQ(WordFloat(list[0].position), 200.0f);
  EXPECT_FLOAT_EQ(WordFloat(list[1].position), 200.0f);
  EXPECT_EQ(free1_.placed, 0);
  EXPECT_EQ(list[3].flags, LUPEX_MARKER_FREE | LUPEX_SHAPE_CIRCLE);
  EXPECT_FLOAT_EQ(WordFloat(list[2].position), 30.0f);
  EXPECT_FLOAT_EQ(WordFloat(list[3].channel), -0.5f);
  EXPECT_EQ(free2_.placed, 1);
  // The two flags say which markers are to be read. Marker 1 is left out, so its X of 200 never
  // reaches the text, and the differences are blank too.
  EXPECT_EQ(FreeMarkerRows(list, false, true),
            (std::array<std::string, 9>{"N/A", "N/A", "30.0000", "-0.5000", "N/A", "N/A", "N/A", "N/A", "N/A"}));
  // Snapped to channels, free places are ignored.
  view_.snapToChannel = true;
  EXPECT_EQ(List()[2].flags, static_cast<DWORD>(LUPEX_SHAPE_PLUS));
}

TEST(MarkerReadout, PointsOfTheTimeViewAndTheSpectrum) {
  const std::vector<std::int16_t> data = {100, 200, 300, 400, 500, 600};  // 3 points of 2 channels
  const PlotRanges r{0.0f, 30.0f, -1.0f, 1.0f, 0.0f, 1.0f};
  const std::array<std::int32_t, 32> gains{0, 4};
  const MarkerScale volts{1, 12, 5.0, gains.data()};
  struct Case {
    DWORD position, channel;
    bool valid;
    double x, y;
  };
  const Case cases[] = {
      {2, 0, true, 20.0, 500 * 5.0 / 32768},      // a gain of 0 divides as 1
      {1, 1, true, 10.0, 400 * 5.0 / 32768 / 4},  // channel 1's gain
      {3, 0, false, 0, 0},                        // the drawn points end at 2
      {0xFFFFFFFF, 0, false, 0, 0},               // never put
      {1, 2, false, 0, 0},                        // a channel that is no longer drawn
  };
  for (const Case& c : cases) {
    // X spans the range over the number of points, 30 / 3 = 10 a point, so point 2 reads 20. Its
    // value on channel 0 is element 2 * 2 + 0, which is 500.
    const auto p = TimeMarkerPoint(data.data(), LupexMarker{4, 0, 0, c.position, c.channel}, 2, 3, 0, r, volts);
    ASSERT_EQ(p.has_value(), c.valid) << c.position << " " << c.channel;
    if (!p) continue;
    EXPECT_DOUBLE_EQ(p->x, c.x);
    EXPECT_NEAR(p->y, c.y, 1e-12);
  }
  EXPECT_FALSE(TimeMarkerPoint(nullptr, LupexMarker{4, 0, 0, 1, 0}, 2, 3, 0, r, volts));

  const std::vector<float> spectrum = {-100.f, -90.f, -20.f, -80.f};  // 2 bins of 2 channels
  const PlotRanges db{0.0f, 50.0f, -120.0f, 0.0f, -120.0f, 0.0f};
  EXPECT_FALSE(SpectrumMarkerPoint(spectrum.data(), LupexMarker{4, 0, 0, 0, 0}, 2, 2, db));  // bin 0
  EXPECT_FALSE(SpectrumMarkerPoint(spectrum.data(), LupexMarker{4, 0, 0, 2, 0}, 2, 2, db));
  const auto bin1 = SpectrumMarkerPoint(spectrum.data(), LupexMarker{4, 0, 0, 1, 1}, 2, 2, db);
  ASSERT_TRUE(bin1);
  // In the spectrum the last bin sits at the end of the range: with two bins, bin 1 reads the full
  // 50. The time view divides by the number of points instead.
  EXPECT_DOUBLE_EQ(bin1->x, 50.0);
  EXPECT_DOUBLE_EQ(bin1->y, -80.0);
  // Both markers on bin 0: everything reads "N/A".
  auto list = SpectrumMarkerList(spectrum.data(), 2, 2, InitialMarkerRecords(), {0, 0}, {}, 0, 0);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[4].flags, 0u);
  const auto rows = MarkerRows(SpectrumMarkerPoint(spectrum.data(), list[0], 2, 2, db),
                               SpectrumMarkerPoint(spectrum.data(), list[2], 2, 2, db));
  for (const std::string& row : rows) EXPECT_EQ(row, "N/A");
  // Snapping on the spectrum moves the copies only.
  const auto records = InitialMarkerRecords();
  // Marker 1 asks for bin 1 and snaps to the minimum. On either channel that is bin 0, -100
  // against -20 and -90 against -80, so the list holds 0 while the records passed in keep their
  // unset position.
  list = SpectrumMarkerList(spectrum.data(), 2, 2, records, {1, 0}, {MarkerSnapping{16, false}, {}}, 0, 0);
  EXPECT_EQ(list[0].position, 0u);
  EXPECT_EQ(records[0].position, 0xFFFFFFFFu);
}

TEST(MarkerReadout, AveragingMovesByAFraction) {
  // The averages start from zero and are carried from call to call, so the order of the calls
  // below matters.
  MarkerAverageValues q{};
  using Rows = std::array<std::string, 9>;
  // Without averaging: the plain rows.
  EXPECT_EQ(AveragedMarkerRows(MarkerPoint{1.0, 2.0}, MarkerPoint{3.0, -2.0}, 1, q)[6], "-4.0000");
  // A count of 1 must leave the stored averages untouched.
  EXPECT_EQ(q, MarkerAverageValues{});
  // Over four blocks each value moves a quarter of the way.
  Rows rows = AveragedMarkerRows(MarkerPoint{1.0, 4.0}, MarkerPoint{3.0, 8.0}, 4, q);
  // Only the values built on Y are averaged; X, dX and 1/dX are shown as they are. Y of marker 1
  // goes from 0 to 4 / 4 = 1, dY to 4 / 4 = 1, the slope to 2 / 4 = 0.5 and its inverse to 0.5 / 4
  // = 0.125.
  EXPECT_EQ(rows, (Rows{"1.0000", "1.0000", "3.0000", "2.0000", "2.0000", "0.5000", "1", "0.5000", "0.1250"}));
  rows = AveragedMarkerRows(MarkerPoint{1.0, 4.0}, MarkerPoint{3.0, 8.0}, 4, q);
  // The second block moves on from the stored value: 1 + (4 - 1) / 4 = 1.75.
  EXPECT_EQ(rows[1], "1.7500");
  EXPECT_EQ(rows[6], "1.75");
  // Equal X: no inverse and no slope; equal Y: no inverse slope.
  rows = AveragedMarkerRows(MarkerPoint{2.0, 1.0}, MarkerPoint{2.0, 1.0}, 4, q);
  EXPECT_EQ(rows[5], "N/A");
  EXPECT_EQ(rows[7], "N/A");
  EXPECT_EQ(rows[8], "N/A");
}

TEST(MarkerReadout, FreeMarkersKeepTheSignOfTheInverse) {
  std::vector<LupexMarker> list(5, LupexMarker{});
  // A free marker keeps its coordinates as float bits in the position and channel fields, and only
  // the first entry of each pair, 0 and 2, is filled in here.
  list[0] = {LUPEX_MARKER_FREE | 4, 0, 0, FloatWord(4.0f), FloatWord(1.0f)};
  list[2] = {LUPEX_MARKER_FREE | 4, 0, 0, FloatWord(2.0f), FloatWord(1.0f)};
  // dX is 2 - 4 = -2 and its inverse -0.5, sign kept. dY is 0, so the slope reads 0.0000, without
  // the minus sign that 0 / -2 has in floating point, and the inverse slope would divide by zero
  // and is blank.
  EXPECT_EQ(FreeMarkerRows(list, true, true),
            (std::array<std::string, 9>{"4.0000", "1.0000", "2.0000", "1.0000", "-2.0000", "-0.5000", "0.0000",
                                        "0.0000", "N/A"}));
  // With both markers left out everything is blank, although the list still holds their places.
  for (const std::string& row : FreeMarkerRows(list, false, false)) EXPECT_EQ(row, "N/A");
}

}  // namespace
}  // namespace vandrel
