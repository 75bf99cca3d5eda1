/*
 * Checks the conversions between entered text and port bytes in both directions, and DAC positions
 * against the millivolts shown for them. The tables pin down how faulty entries are read: a
 * character that is no digit counts as 0 but keeps its place, and excess characters are cut off at
 * the end. The byte loop then ties formatting and parsing together.
 */
#include <gtest/gtest.h>

#include "apps/porttools/ViveRuraVizNX/logic/PortValues.h"

using namespace viveruraviznx;

TEST(PortValues, HexEntry) {
  struct Case {
    const char* text;
    int value;
  };
  // At most the first two characters count, and a lone one is the low digit: "5Z" gives 0x50, "5"
  // gives 0x05 and "123" gives 0x12.
  const Case cases[] = {
      {"", 0x00},    {"0A", 0x0A},   {"0a", 0x0A},  {"A", 0x0A},    {"5", 0x05},  {"FF", 0xFF},
      {"ff", 0xFF},  {"80", 0x80},   {"Z5", 0x05},  {"5Z", 0x50},   {"ZZ", 0x00}, {"123", 0x12},
      {"a5ff", 0xA5}, {" 7", 0x07},  {"G1", 0x01},  {"Ж5", 0x05},   {"5Ж", 0x50}, {"ЖЖ1", 0x00},
      // A character outside the first plane is one character, not two units.
      {"\xF0\x9F\x98\x80" "5", 0x05}, {"5\xF0\x9F\x98\x80", 0x50}, {"\xF0\x9F\x98\x80", 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHexEntry(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(PortValues, BitEntry) {
  struct Case {
    const char* text;
    int value;
  };
  // Only the first eight characters count, so "100000001" loses its last 1 and gives 0x80. Shorter
  // entries are right-aligned: "101" gives 5.
  const Case cases[] = {
      {"", 0x00},          {"101", 0x05},       {"1", 0x01},         {"00001010", 0x0A},
      {"11111111", 0xFF},  {"10000000", 0x80},  {"111111110", 0xFF}, {"100000001", 0x80},
      {"1x1", 0x05},       {"2", 0x00},         {"ж1", 0x01},        {"1ж0000001", 0x80},
      {"\xF0\x9F\x98\x80" "1", 0x01}, {"1\xF0\x9F\x98\x80" "000001", 0x81},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBitEntry(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(PortValues, TextsOfAByteRoundTrip) {
  EXPECT_EQ(HexText(0x0A), "0A");
  EXPECT_EQ(HexText(0xFF), "FF");
  EXPECT_EQ(HexText(0), "00");
  EXPECT_EQ(BitText(0x0A), "00001010");
  EXPECT_EQ(BitText(0x80), "10000000");
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    ASSERT_EQ(ParseHexEntry(HexText(b)), b);
    ASSERT_EQ(ParseBitEntry(BitText(b)), b);
  }
}

TEST(PortValues, DacMillivoltsAndTheirText) {
  struct Case {
    int position;
    const char* text;
  };
  // Position 2048 is the zero point and one step is 5000 / 2048, about 2.44 mV, so 4095 ends one
  // step short of +5000.
  const Case cases[] = {{0, "-5000.0"}, {2048, "0.0"}, {4095, "4997.6"}, {1, "-4997.6"}, {1024, "-2500.0"}, {3000, "2324.2"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MillivoltText(DacMillivolts(c.position)), c.text) << c.position;
  }
  EXPECT_DOUBLE_EQ(DacMillivolts(4095), 4095 * 5000.0 / 2048.0 - 5000.0);
}
