/*
 * Checks, with tables of cases, how the stop condition typed by the user becomes the limits of a
 * recording and the texts shown for it. A condition (manual, time or size, with a value text and a
 * unit) goes together with the board's rate settings into ComputeStopLimits at the start, or into
 * PreviewStopTime while the settings are still changing. Durations and recorded sizes have their
 * own text functions, which are checked alone. The last test closes the circle: values produced
 * from the slider must be accepted by ComputeStopLimits. The tests share no state and can run in
 * any order.
 */
#include "apps/recorder/logic/StopLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// GCC 12, optimising, takes the strings of these tables of cases for
// uninitialised where it unwinds their construction; later releases do not.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace strommel {
namespace {

// The settings of a board of `sampleSize` bytes per sample, outside the cut mode.
RateSettings Rate(int sampleSize, bool synchroChannels = false, bool externalClock = false, bool packetMode = false) {
  // The cut flag and the cut factor are not set here; cases that need them list all six fields
  // instead.
  RateSettings r;
  r.sampleSize = sampleSize;
  r.synchroChannels = synchroChannels;
  r.externalClock = externalClock;
  r.packetMode = packetMode;
  return r;
}

// Limits are in bytes and seconds, and 0 means no limit. A refused condition (ok is false) is
// expected to leave both limits at 0, the timer off and the dash as label.
struct LimitCase {
  const char* name;
  StopCondition stop;
  RateSettings rate;
  int channels;
  double frequency;
  bool ok;
  std::uint64_t sizeLimit;
  bool stopByTimer;
  double timeLimit;
  const char* label;  // nullptr: the dash text
};

// Units count from 0: seconds, minutes, hours, or bytes, Kbytes, Mbytes. With synchronous channels
// the frequency holds for each channel: 10 s * 1000 Hz * 2 bytes * 3 channels = 60000. Otherwise
// the channels share it: 10 * 1000 * 2 = 20000 bytes, raised to 20004 because a frame of 3 samples
// takes 6 bytes.
TEST(StopLimits, ComputedFromTheStopCondition) {
  const RateSettings two = Rate(2);
  const RateSettings twoSynchro = Rate(2, true);
  // With an external clock the number of bytes per second is not known, so a time has to be kept
  // by a timer instead of a size. The packet mode cases expect the same.
  const RateSettings external = Rate(2, false, true);
  // The factor 4 divides the frequency: 4000 Hz become 1000, and an hour of 2-byte samples is 3600
  // * 1000 * 2 = 7200000 bytes.
  const RateSettings cut{2, true, false, false, true, "4"};
  // Timer limits are rounded up to whole seconds (0.2 becomes 1) and capped at 9999 hours,
  // 35996400 s. 1 Kbyte with 12-byte frames becomes 1032 bytes, 86 frames, hence 0:1:26 at 1 Hz.
  // The largest 64-bit size is refused with 6-byte frames because raising it to a whole frame
  // would overflow.
  const LimitCase cases[] = {
      {"manual", {StopMode::Manual, "abc", 0}, two, 3, 1000, true, 0, false, 0, nullptr},
      {"10 s synchronous", {StopMode::Time, "10", 0}, twoSynchro, 3, 1000, true, 60000, false, 0, "0:0:10"},
      {"10 s raised to whole frames", {StopMode::Time, "10", 0}, two, 3, 1000, true, 20004, false, 0, "0:0:10"},
      {"1.5 minutes", {StopMode::Time, "1,5", 1}, twoSynchro, 1, 500, true, 90000, false, 0, "0:1:30"},
      {"an hour in cut mode", {StopMode::Time, "1", 2}, cut, 1, 4000, true, 7200000, false, 0, "1:0:0"},
      {"0 s: no limit", {StopMode::Time, "0", 0}, two, 1, 1000, true, 0, false, 0, nullptr},
      {"external clock, a fifth of a second", {StopMode::Time, "0.2", 0}, external, 1, 1000, true, 0, true, 1, "0:0:1"},
      {"external clock, 0: no limit", {StopMode::Time, "0", 0}, external, 1, 1000, true, 0, false, 0, nullptr},
      {"packet mode, 2.7 minutes", {StopMode::Time, "2.7", 1}, Rate(2, false, false, true), 2, 1000, true, 0, true, 162,
       "0:2:42"},
      {"external clock beyond 9999 h", {StopMode::Time, "10000", 2}, external, 1, 1000, true, 0, true, 35996400,
       "9999:0:0"},
      {"1 Kbyte of 3 channels of 4 bytes", {StopMode::Size, "1", 1}, Rate(4, true), 3, 1, true, 1032, false, 0, "0:1:26"},
      {"size with external clock", {StopMode::Size, "2", 2}, external, 1, 1000, true, 2097152, false, 0, nullptr},
      {"4294967296 bytes", {StopMode::Size, "4294967296", 0}, twoSynchro, 1, 1048576, true, 4294967296ull, false, 0,
       "0:34:8"},
      {"abc in time mode", {StopMode::Time, "abc", 0}, two, 1, 1000, false, 0, false, 0, nullptr},
      {"abc in size mode", {StopMode::Size, "abc", 0}, two, 1, 1000, false, 0, false, 0, nullptr},
      {"a fraction in size mode", {StopMode::Size, "1.5", 1}, two, 1, 1000, false, 0, false, 0, nullptr},
      {"a negative size", {StopMode::Size, "-5", 0}, two, 1, 1000, false, 0, false, 0, nullptr},
      {"a size beyond 64 bits", {StopMode::Size, "18446744073709551615", 1}, two, 1, 1000, false, 0, false, 0,
       nullptr},
      {"whole frames beyond 64 bits", {StopMode::Size, "18446744073709551615", 0}, two, 3, 1000, false, 0, false, 0,
       nullptr},
      {"a negative time", {StopMode::Time, "-3", 0}, two, 1, 1000, false, 0, false, 0, nullptr},
      {"a time beyond 64-bit bytes", {StopMode::Time, "1e300", 0}, two, 1, 1000, false, 0, false, 0, nullptr},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StopLimitsResult r = ComputeStopLimits(c.stop, c.rate, c.channels, c.frequency);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.limits.sizeLimit, c.sizeLimit);
    EXPECT_EQ(r.limits.stopByTimer, c.stopByTimer);
    EXPECT_EQ(r.limits.timeLimit, c.timeLimit);
    EXPECT_EQ(r.timeLabel, c.label != nullptr ? std::string(c.label) : std::string(kDashText));
  }
}

// Fractions of a second are dropped and the parts are not padded with zeros: 3725 s is 1:2:5.
// Negative and too large durations both give the upper bound, 9999:0:0.
TEST(StopLimits, DurationAndSizeTexts) {
  const std::pair<double, const char*> durations[] = {
      {12.5, "0:0:12"},       {3725, "1:2:5"},         {0, "0:0:0"},           {35996400, "9999:0:0"},
      {35996401, "9999:0:0"}, {-1, "9999:0:0"},        {1e300, "9999:0:0"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(DurationText(seconds), text) << seconds;

  // The next unit is taken only above 1024 of the present one: 1024 stays "1024 b", 1025 becomes
  // "1.001 Kb". Gb is the largest unit, so 5 * 2^40 bytes show as "5120 Gb".
  const std::pair<std::int64_t, const char*> sizes[] = {
      {0, "0 b"},          {1023, "1023 b"},           {1024, "1024 b"},         {1536, "1.5 Kb"},
      {1025, "1.001 Kb"},  {1074790400, "1.001 Gb"},   {1073741824, "1024 Mb"},  {5LL << 40, "5120 Gb"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(RecordedSizeText(bytes), text) << bytes;
}

// The preview takes the frequencies as the texts on display, which may be empty or half typed.
TEST(StopLimits, PreviewWhileTheSettingsChange) {
  struct Case {
    const char* name;
    StopCondition stop;
    RateSettings rate;
    const char* realFrequency;
    const char* realCutFrequency;
    int usedChannels;
    // No value means that the label is to be left as it is, which differs from showing the dash.
    std::optional<std::string> expected;
  };
  const std::string dash(kDashText);
  const RateSettings two = Rate(2);
  // The preview accepts "1.5" Kbytes, which the start refuses: 1536 bytes at 2000 bytes a second
  // are under a second, so 0:0:0. In cut mode the cut frequency counts: 61440 / (1024 * 2) = 30 s.
  // With no channels in use there is no rate to divide by, hence the dash.
  const Case cases[] = {
      {"no frequency yet", {StopMode::Time, "10", 0}, two, "", "", 1, dash},
      {"frequency not a number", {StopMode::Time, "10", 0}, two, "-", "", 1, dash},
      {"manual", {StopMode::Manual, "10", 0}, two, "1000", "", 1, dash},
      {"empty stop value", {StopMode::Time, "", 0}, two, "1000", "", 1, dash},
      {"stop value not a number: unchanged", {StopMode::Time, "x", 0}, two, "1000", "", 1, std::nullopt},
      {"2.5 hours", {StopMode::Time, "2.5", 2}, two, "1000", "", 1, "2:30:0"},
      {"1.5 Kbyte previews", {StopMode::Size, "1.5", 1}, two, "1000", "", 1, "0:0:0"},
      {"size raised to frames", {StopMode::Size, "1", 2}, Rate(2, true), "1000", "", 3, "0:2:54"},
      // A multiplexing board shows the rate it set for each channel too.
      {"each channel's rate on a multiplexing board", {StopMode::Size, "6000", 0}, two, "1000", "", 3, "0:0:1"},
      {"cut frequency", {StopMode::Size, "60", 1}, {2, false, false, false, true, "4"}, "4000", "1024", 1, "0:0:30"},
      {"no channels in use", {StopMode::Size, "1", 0}, two, "1000", "", 0, dash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreviewStopTime(c.stop, c.rate, c.realFrequency, c.realCutFrequency, c.usedChannels), c.expected);
  }
}

TEST(StopLimits, SliderValuesAreReadBackByTheStart) {
  // 3 GiB free, half way along the bar, one channel of 2 bytes at 1000 Hz.
  const std::uint64_t free = 3ull << 30;
  // Half of 3 GiB is 1610612736 bytes, which at 2000 bytes a second last 805306.368 s. Seconds are
  // cut to a whole number, hours keep their fraction.
  const int half = kStopBarMaximum / 2;
  EXPECT_EQ(StopValueFromBar({StopMode::Time, "", 0}, half, free, 1000, 1, 2), "805306");
  EXPECT_EQ(StopValueFromBar({StopMode::Time, "", 2}, half, free, 1000, 1, 2), "223.696213333333");
  EXPECT_EQ(StopValueFromBar({StopMode::Manual, "", 0}, half, free, 1000, 1, 2), std::nullopt);
  EXPECT_EQ(StopValueFromBar({StopMode::Time, "", 0}, half, free, 1000, 0, 2), std::nullopt);
  // The start refuses fractions in size mode, so the slider must give whole numbers in each unit,
  // also from an uneven position such as 10007.
  for (int unit : {0, 1, 2}) {
    const std::optional<std::string> value = StopValueFromBar({StopMode::Size, "", unit}, 10007, free, 1000, 1, 2);
    ASSERT_TRUE(value);
    EXPECT_TRUE(ComputeStopLimits({StopMode::Size, *value, unit}, Rate(2, true), 1, 1000).ok) << *value;
  }
  // A disk larger than 64 bits times the bar's range does not overflow.
  EXPECT_EQ(StopValueFromBar({StopMode::Size, "", 0}, kStopBarMaximum, UINT64_MAX, 1, 1, 2),
            std::to_string(UINT64_MAX));
}

}  // namespace
}  // namespace strommel
