#include "apps/recorder/logic/FrequencyControls.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace strommel {
namespace {

TEST(FrequencyControls, BarAndBoxMirrorEachOther) {
  // A board from 1000 to 101000 Hz: one step is 1 Hz.
  EXPECT_DOUBLE_EQ(FrequencyStep(1000, 101000), 1.0);
  EXPECT_DOUBLE_EQ(BarFrequency(50000, 1000, 101000, 0), 51000.0);
  EXPECT_EQ(BarPosition(51000, 1000, 101000), 50000);
  EXPECT_DOUBLE_EQ(BarFrequency(0, 1000, 101000, -50000), 1000.0);
  EXPECT_DOUBLE_EQ(BarFrequency(100000, 1000, 101000, 0), 101000.0);
  // Automatic cut: the bar's first position stands for a thousandth of the minimum.
  EXPECT_DOUBLE_EQ(BarFrequency(-50000, 1000, 101000, -50000), 1.0);
  EXPECT_DOUBLE_EQ(BarFrequency(-25000, 1000, 101000, -50000), 500.5);
  // Truncated toward zero; far out of range stays an int for the bar to clamp.
  EXPECT_EQ(BarPosition(1500.9, 1000, 101000), 500);
  EXPECT_EQ(BarPosition(999.5, 1000, 101000), 0);
  EXPECT_EQ(BarPosition(1e300, 1000, 101000), std::numeric_limits<int>::max());
  EXPECT_EQ(BarPosition(5000, 1000, 1000), 0);  // no range
}

TEST(FrequencyControls, UserListKeepsSevenNewestFirstWithoutRepeats) {
  std::vector<double> list;
  for (double f : {1.0, 2.0, 3.0}) EXPECT_TRUE(AddUserFrequency(list, f));
  EXPECT_FALSE(AddUserFrequency(list, 2.0));
  EXPECT_EQ(list, (std::vector<double>{3, 2, 1}));
  for (double f : {4.0, 5.0, 6.0, 7.0, 8.0}) AddUserFrequency(list, f);
  EXPECT_EQ(list, (std::vector<double>{8, 7, 6, 5, 4, 3, 2}));
}

}  // namespace
}  // namespace strommel
