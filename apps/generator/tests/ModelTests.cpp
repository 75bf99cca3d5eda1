// The digit model and the load-resistance list.
#include <gtest/gtest.h>

#include <vector>

#include "apps/generator/logic/CNum.h"
#include "apps/generator/logic/C_Rezist.h"
#include "apps/generator/logic/GeneratorConstants.h"

namespace generator {
namespace {

CNum Model() {
  CNum n(5, 0, false, 2);
  n.SetExponentLimits(MinExponent, MaxExponent);
  return n;
}

std::vector<int> Digits(const CNum& n) {
  std::vector<int> d;
  for (std::uint32_t i = 0; i < n.Count(); ++i) d.push_back(n.Digit(i));
  return d;
}

TEST(CNum, SetValueChoosesTheMostSignificantDigits) {
  struct Case {
    double x;
    std::vector<int> digits;
    int exponent;
    bool negative;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 0}, 0, false},
      {-2.5, {0, 2, 5, 0, 0}, -1, true},
      {100.05, {1, 0, 0, 0, 5}, 0, false},
      {1234.5, {1, 2, 3, 4, 5}, 1, false},
      {1e-13, {0, 0, 0, 0, 0}, 0, false},
      {0.5, {0, 0, 5, 0, 0}, -1, false},
      {0.51, {0, 5, 1, 0, 0}, -2, false},
      {0.5123, {5, 1, 2, 3, 0}, -3, false},
      {0.3, {0, 0, 3, 0, 0}, -1, false},  // the snap keeps 0.3 from turning into 0.2999...
      {999.999, {9, 9, 9, 9, 9}, 0, false},
      {1e8, {0, 0, 1, 0, 0}, 8, false},
      {5000000.0125, {0, 0, 5, 0, 0}, 6, false},
  };
  for (const Case& c : cases) {
    CNum n = Model();
    n.SetValue(c.x);
    EXPECT_EQ(Digits(n), c.digits) << c.x;
    EXPECT_EQ(n.Exponent(), c.exponent) << c.x;
    EXPECT_EQ(n.IsNegative(), c.negative) << c.x;
    EXPECT_EQ(n.Value(), c.x);
    std::uint8_t out[5];
    std::int8_t e = 0;
    bool neg = false;
    EXPECT_EQ(n.GetDigits(out, &e, &neg), c.x);
    EXPECT_EQ(e, c.exponent);
  }
}

TEST(CNum, ValueOfAndFormat) {
  CNum n = Model();
  const std::uint8_t digits[5] = {1, 2, 3, 4, 5};
  EXPECT_DOUBLE_EQ(n.ValueOf(digits, -3, false), 0.12345);
  EXPECT_DOUBLE_EQ(n.ValueOf(digits, -3, true), -0.12345);
  EXPECT_DOUBLE_EQ(n.Value(), 0.12345);
  n.SetFormat(5, 0);  // the block parameters: whole numbers
  EXPECT_DOUBLE_EQ(n.ValueOf(digits, 0, false), 12345.0);
  n.SetFormat(9, 4);  // never more digits than were built
  EXPECT_EQ(n.Count(), 5u);
  EXPECT_DOUBLE_EQ(n.ValueOf(digits, 0, false), 1.2345);
}

TEST(CNum, SnapToDigit) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {5 - 5e-9, 5.0}, {5 - 2e-8, 5 - 2e-8}, {10 - 1e-9, 10 - 1e-9}, {5e-9, 0.0}, {-5e-9, 0.0},
      {9 + 9e-9, 9.0}, {0.5, 0.5},          {1 + 1e-8, 1 + 1e-8},
  };
  for (const Case& c : cases) EXPECT_EQ(CNum::SnapToDigit(c.x), c.expected) << c.x;
}

std::vector<float> Values(C_Rezist& list) {
  std::vector<float> out;
  float v = 0;
  for (int r = list.First(&v); r == 0; r = list.Next(&v)) out.push_back(v);
  return out;
}

TEST(C_Rezist, OrderRemovalAndEmptyList) {
  C_Rezist list;
  float v = 0;
  EXPECT_EQ(list.First(&v), -1);
  EXPECT_EQ(list.Next(&v), -1);
  EXPECT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.Remove(1), -1);

  EXPECT_EQ(list.PushFront(50), 0);
  EXPECT_EQ(list.PushFront(75), 0);
  EXPECT_EQ(list.PushBack(100), 0);
  EXPECT_EQ(Values(list), (std::vector<float>{75, 50, 100}));
  EXPECT_EQ(list.Count(), 3u);

  EXPECT_EQ(list.Remove(5), -2);
  EXPECT_EQ(list.Remove(0), -2);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Remove(2), 0);
  EXPECT_EQ(Values(list), (std::vector<float>{75, 100}));
  EXPECT_EQ(list.Count(), 2u);
  // Next after the end keeps the cursor on the last entry.
  EXPECT_EQ(list.Next(&v), -1);
  // Removing the entry under the cursor moves it to the head.
  EXPECT_EQ(list.Remove(2), 0);
  EXPECT_EQ(list.Next(&v), -1);
  EXPECT_EQ(list.First(&v), 0);
  EXPECT_EQ(v, 75.0f);
  EXPECT_EQ(list.Remove(1), 0);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.First(&v), -1);
  // Appending to an empty list puts the cursor on the new entry.
  EXPECT_EQ(list.PushBack(33), 0);
  EXPECT_EQ(Values(list), (std::vector<float>{33}));
  EXPECT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(C_Rezist, AppendingAfterEveryKindOfRemovalKeepsTheOrder) {
  // Each removal that can take the last entry, then an append.
  C_Rezist list;
  for (float x : {1.0f, 2.0f, 3.0f}) list.PushBack(x);
  EXPECT_EQ(list.Remove(3), 0);  // the last one
  list.PushBack(4);
  EXPECT_EQ(Values(list), (std::vector<float>{1, 2, 4}));
  EXPECT_EQ(list.Remove(1), 0);
  EXPECT_EQ(list.Remove(1), 0);
  EXPECT_EQ(list.Remove(1), 0);  // the only one
  list.PushBack(5);
  list.PushFront(6);
  list.PushBack(7);
  EXPECT_EQ(Values(list), (std::vector<float>{6, 5, 7}));
  list.Clear();
  list.PushFront(8);  // into an empty list: first and last
  list.PushBack(9);
  EXPECT_EQ(Values(list), (std::vector<float>{8, 9}));
  EXPECT_EQ(list.Count(), 2u);
}

}  // namespace
}  // namespace generator
