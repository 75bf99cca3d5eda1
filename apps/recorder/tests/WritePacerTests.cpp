// The pacing of the chain benchmark's writes (apps/recorder/bench): which
// pieces of the followed file are handed to the disk and when they are waited
// for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/recorder/bench/DiskPace.h"

namespace strommel::bench {
namespace {

struct PaceCase {
  const char* name;
  std::vector<std::uint64_t> ends;  // where each write ended
  const char* calls;                // "s<offset>" handed over, "w<offset>+<length>" waited for
};

// Pieces of 8 bytes; a wait at each multiple of 32.
const PaceCase kCases[] = {
    {"a partial piece is not handed over", {7}, ""},
    {"a piece is handed over once it is whole", {3, 6, 8, 9}, "s0"},
    {"small writes hand over each piece as it fills", {3, 6, 9, 12, 15, 18, 21, 24}, "s0 s8 s16"},
    {"a write that reaches the window waits for all written", {32}, "s0 s8 s16 s24 w0+32"},
    {"a write that passes it waits for the partial piece too", {30, 35}, "s0 s8 s16 s24 w0+35"},
    {"a large write hands over every whole piece, then waits once", {100},
     "s0 s8 s16 s24 s32 s40 s48 s56 s64 s72 s80 s88 w0+100"},
    {"the next wait comes at the next multiple", {35, 40, 63, 64}, "s0 s8 s16 s24 w0+35 s32 s40 s48 s56 w35+29"},
    {"a write that ends where the last one did changes nothing", {40, 40, 43}, "s0 s8 s16 s24 s32 w0+40"},
    {"writes of 16 wait where writes of 4 do", {16, 32, 48, 64}, "s0 s8 s16 s24 w0+32 s32 s40 s48 s56 w32+32"},
    {"writes of 4", {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64},
     "s0 s8 s16 s24 w0+32 s32 s40 s48 s56 w32+32"},
};

TEST(WritePacer, HandsPiecesToTheDiskAndWaitsAtEachMultipleOfTheWindow) {
  for (const PaceCase& c : kCases) {
    WritePacer pacer(8, 32);
    std::string calls;
    const auto note = [&calls](const std::string& call) { calls += (calls.empty() ? "" : " ") + call; };
    for (const std::uint64_t end : c.ends) {
      pacer.After(
          end,
          [&](std::uint64_t offset, std::uint64_t length) {
            EXPECT_EQ(length, 8u) << c.name;
            note("s" + std::to_string(offset));
          },
          [&](std::uint64_t offset, std::uint64_t length) {
            note("w" + std::to_string(offset) + "+" + std::to_string(length));
          });
      EXPECT_LE(pacer.Started(), end) << c.name;
      EXPECT_LT(end - pacer.Settled(), 32u) << c.name;  // less than the window is left unwritten
    }
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace strommel::bench
