#include "apps/recorder/logic/ParameterCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace strommel {
namespace {

TEST(ParameterCheck, AutomaticCutFindsTheNearestRate) {
  // A board pinned at 1000 Hz: k = 3 (1000 / 3 = 333.3) is nearest to 300.
  std::vector<double> asked;
  const CutChoice pinned = AutomaticCut(300, 100000, [&](double rate) {
    asked.push_back(rate);
    return 1000.0;
  });
  EXPECT_EQ(pinned.factor, 3);
  EXPECT_EQ(pinned.frequency, 1000.0);
  ASSERT_EQ(asked.size(), 1000u);
  EXPECT_EQ(asked[3], 1200.0);

  // A board that sets what it is asked: every k is exact, the smallest wins.
  const CutChoice exact = AutomaticCut(250, 100000, [](double rate) { return rate; });
  EXPECT_EQ(exact.factor, 1);
  EXPECT_EQ(exact.frequency, 250.0);

  // A board whose rates lie in steps of 1000 Hz up to 10 kHz: 2500 Hz is met
  // exactly at k = 2 (5000 / 2).
  const CutChoice stepped = AutomaticCut(2500, 10000, [](double rate) {
    return std::fmin(10000.0, std::fmax(1000.0, std::round(rate / 1000.0) * 1000.0));
  });
  EXPECT_EQ(stepped.factor, 2);
  EXPECT_EQ(stepped.frequency, 5000.0);

  // Nothing nearer than the maximum: K = 1 with the rate asked.
  const CutChoice none = AutomaticCut(10, 5, [](double) { return 1e9; });
  EXPECT_EQ(none.factor, 1);
  EXPECT_EQ(none.frequency, 10.0);
}

TEST(ParameterCheck, TypedCutFactor) {
  const struct {
    std::optional<int> typed;
    int shown;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {-5, 1}, {999, 999}, {1000, 1000}, {5000, 1000}, {std::nullopt, 2}};
  for (const auto& c : cases) EXPECT_EQ(CutFactor(c.typed), c.shown);
}

TEST(ParameterCheck, DataRate) {
  // 4 synchronous channels of 2 bytes at 131072 frames/s: 1 MiB/s.
  EXPECT_DOUBLE_EQ(DataRateMiB(131072, 4, true, 2), 1.0);
  // A multiplexed board counts samples: the rate is already per sample.
  EXPECT_DOUBLE_EQ(DataRateMiB(524288, 4, false, 2), 1.0);
}

}  // namespace
}  // namespace strommel
