// The pattern mode's words and verifier, the driver ring and the control
// keys of faults that start at a block.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "boards/SimBlockClock.h"
#include "boards/SimControl.h"
#include "boards/SimPattern.h"
#include "tests/support/ScratchFolder.h"

using namespace simboard;
using namespace std::chrono_literals;

namespace {

// Gives each test its own folder and a helper that replaces the pattern file with the raw words of
// a vector, in the byte order of the machine.
class PatternFile : public ::testing::Test {
 protected:
  template <class T>
  void Write(const std::vector<T>& words) {
    // The temporary stream is closed when the statement ends, so the verifier finds a complete
    // file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * sizeof(T)));
  }
  qortest::ScratchFolder scratch{"pattern"};
  // Built from the folder, so it must be declared after scratch: members are initialised in order
  // of declaration.
  std::string path = scratch / "pattern.dat";
  const std::vector<unsigned> channels{0, 2, 5};
};

TEST_F(PatternFile, VerifierAcceptsTheStreamAndNamesTheFirstGapRepeatOrWrongValue) {
  std::vector<std::int32_t> words(3 * 100);
  FillPattern(words.data(), 7, 0, 100, channels);
  Write(words);
  auto check = VerifyPatternFile(path, 7, channels, 4);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.frames, 100u);

  // Three channels make a frame of three words. Words 0 to 29 are frames 0 to 9, and word 45
  // begins frame 15.
  std::vector<std::int32_t> gap(words.begin(), words.begin() + 30);
  gap.insert(gap.end(), words.begin() + 45, words.end());  // frames 10 .. 14 lost
  Write(gap);
  check = VerifyPatternFile(path, 7, channels, 4);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.problem, "gap at frame 10: 5 frames missing");

  // Word 60 would begin frame 20, but the copy resumes at word 54, which is frame 18.
  std::vector<std::int32_t> repeat(words.begin(), words.begin() + 60);
  repeat.insert(repeat.end(), words.begin() + 54, words.end());  // frames 18, 19 again
  Write(repeat);
  check = VerifyPatternFile(path, 7, channels, 4);
  EXPECT_EQ(check.problem, "repeat at frame 20: 2 frames again");

  // The second word of frame 50 belongs to channel 2. Flipping this bit alters the frame number it
  // carries, so the verifier reports a gap and not a wrong value.
  words[3 * 50 + 1] ^= 0x100000;
  Write(words);
  EXPECT_EQ(VerifyPatternFile(path, 7, channels, 4).problem.rfind("gap at frame 50", 0), 0u);
  // The first mask undoes the earlier flip and the second changes the lowest bit, which leaves the
  // frame number intact.
  words[3 * 50 + 1] ^= 0x100000 ^ 0x1;  // back to the right frame, another channel
  Write(words);
  EXPECT_EQ(VerifyPatternFile(path, 7, channels, 4).problem.rfind("wrong value at frame 50, channel 2", 0), 0u);

  std::vector<std::int16_t> narrow(3 * 5000);
  FillPattern(narrow.data(), 2, 0, 5000, channels);
  Write(narrow);
  check = VerifyPatternFile(path, 2, channels, 2);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_FALSE(VerifyPatternFile(path, 3, channels, 2).ok) << "another run";
}

// Waits hand out blocks in order until the consumer falls behind by more than the ring holds; then
// they skip ahead and count what was skipped.
TEST(SimRing, AConsumerTooFarBehindLosesTheOldestBlocks) {
  BlockClock clock;
  clock.SetRing(4);
  clock.Start(2ms, true, false);
  std::uint64_t index = 0;
  ASSERT_EQ(clock.WaitNext(1000, &index), BlockClock::Wait::Ready);
  EXPECT_EQ(index, 0u);
  std::this_thread::sleep_for(60ms);  // some 30 blocks complete meanwhile
  ASSERT_EQ(clock.WaitNext(1000, &index), BlockClock::Wait::Ready);
  // About 30 blocks complete during the sleep and the ring keeps 4, so an index near 27 is
  // expected; 20 leaves room for timing. At index 27 the overruns are 26.
  EXPECT_GT(index, 20u);
  EXPECT_EQ(clock.Overruns(), index - 1) << "blocks 1 .. index - 1 were lost";

  BlockClock keepsAll;
  keepsAll.Start(2ms, true, false);
  ASSERT_EQ(keepsAll.WaitNext(1000, &index), BlockClock::Wait::Ready);
  std::this_thread::sleep_for(30ms);
  ASSERT_EQ(keepsAll.WaitNext(1000, &index), BlockClock::Wait::Ready);
  // Some 15 blocks have completed, yet the wait still delivers the one right after block 0.
  EXPECT_EQ(index, 1u) << "without a ring nothing is lost";
  EXPECT_EQ(keepsAll.Overruns(), 0u);
}

TEST(SimControlKeys, FaultsFromABlockAndStreamingKeys) {
  std::vector<std::string> warnings;
  // A name followed by @n fails from block n, while a bare name fails outright. "present = 0@10"
  // sets the unplug block and leaves the board present for now.
  const ControlSettings s = ParseControl(
      "fail = getdata@5, wait@3, init\npresent = 0@10\ntrigger = fire\ngetdata.error = 0x07040000\nshort = 4\n"
      "present = undefined\npattern = 1\nring = 8\nextclock = 125000\ninitrate = 1000\n",
      "QSB-0824P", &warnings);
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
  EXPECT_TRUE(s.Fails("init"));
  EXPECT_FALSE(s.FailsAt("getdata", 4));
  EXPECT_TRUE(s.FailsAt("getdata", 5));
  EXPECT_TRUE(s.FailsAt("wait", 3));
  EXPECT_EQ(s.unplugAt.value_or(0), 10u);
  EXPECT_TRUE(s.present);
  EXPECT_TRUE(s.triggerFired);
  EXPECT_EQ(s.getDataError.value_or(0), 0x07040000u);
  EXPECT_EQ(s.shortBlock.value_or(0), 4u);
  EXPECT_TRUE(s.presenceUndefined);
  EXPECT_TRUE(s.pattern);
  EXPECT_EQ(s.ring, 8u);
  EXPECT_EQ(s.externalClock, 125000.0);
  EXPECT_EQ(s.pinnedRate, 1000.0);
  const ControlSettings defaults = ParseControl("", "QSB-0824P");
  EXPECT_FALSE(defaults.pattern || defaults.presenceUndefined || defaults.triggerFired);
  EXPECT_EQ(defaults.ring, 0u);
  EXPECT_EQ(defaults.pinnedRate, 0.0);
  // A start has no block to count from, so the suffix is refused. The list was empty before, so
  // its size counts this call alone.
  ParseControl("fail = start@3\n", "QSB-0824P", &warnings);
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
