// The live view's conversion of samples with digital lines in their words.
#include "apps/recorder/logic/ViewConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace strommel {
namespace {

// A 12-bit signed board with its code in the top bits of 16-bit words and
// four lines below it.
const SampleLayout kTopCode{true, false, 0, 4, true};

// Holds the arguments and results of one conversion. The looks, buffer and capacity outlive a
// single Run, so a test that converts twice also covers reuse of the buffer and must reset any
// look it no longer wants.
class ViewConversion : public ::testing::Test {
 protected:
  // Converts the samples with n channels per frame and copies the result into out16 or out32,
  // chosen by the sample size. Only the vector of the matching width is updated.
  template <class T>
  int Run(const std::vector<T>& samples, std::uint32_t n, int mode, const SampleLayout& layout) {
    const T* data = nullptr;
    const int result = ConvertForView(samples.data(), static_cast<std::uint32_t>(samples.size()), &data, &count, n,
                                      &channels, mode, looks, analog, colours, layout, buffer, capacity);
    if constexpr (sizeof(T) == 2) {
      // The copy lets a test compare results without depending on where data points. A null data
      // gives an empty vector, which is what the unknown signal mode expects.
      out16.assign(data, data + (data != nullptr ? count : 0));
    } else {
      out32.assign(data, data + (data != nullptr ? count : 0));
    }
    return result;
  }

  DigitalTraceLooks looks;
  COLORREF analog[2] = {0x0000FF, 0x00FF00};
  std::vector<COLORREF> colours;
  std::unique_ptr<std::byte[]> buffer;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0, channels = 0;
  std::vector<std::int16_t> out16;
  std::vector<std::int32_t> out32;
};

TEST_F(ViewConversion, TheTwelveBitExampleDrawsALineAtItsLevels) {
  looks.yMaximum = 32767;
  looks.zeroLevel[0] = 500;
  looks.ampLevel[0] = 200;
  // Code 100 and line 0 at 1, then code -3 and line 0 at 0.
  const std::vector<std::int16_t> words{static_cast<std::int16_t>(100 * 16 + 1),
                                        static_cast<std::int16_t>(-3 * 16 + 0)};
  // With signed data a line's low level is zeroLevel / 1000 of yMaximum, and a set line adds
  // ampLevel / 1000 of it. Here that is 16383.5 for low and 16383.5 + 6553.4 for high, cut to
  // 16383 and 22936.
  ASSERT_EQ(Run(words, 1, kSignalAnalogAndDigital, kTopCode), 1);
  EXPECT_EQ(channels, 5u);
  EXPECT_EQ(looks.traceCount, 4);
  ASSERT_EQ(out16.size(), 10u);
  EXPECT_EQ(out16[0], 100);
  EXPECT_EQ(out16[1], 22936);
  EXPECT_EQ(out16[5], -3);
  EXPECT_EQ(out16[6], 16383);
  // Lines 1-3 keep zero level 0 and amplitude 1.
  EXPECT_EQ(out16[2], 0);
  EXPECT_EQ((std::vector<COLORREF>{0x0000FF, 255, 255, 255, 255}), colours);
}

TEST_F(ViewConversion, EachSignalModeGivesItsTracesAndColours) {
  looks.yMaximum = 2047;
  for (int j = 0; j < 4; ++j) {
    looks.lineColour[j] = static_cast<COLORREF>(0x100 * (j + 1));
    // Amplitude 1000 over zero level 0 makes a set line exactly yMaximum, 2047, and a clear one 0.
    looks.ampLevel[j] = 1000;
  }
  // Two channels per frame; the lines are taken from the frame's first word.
  const std::vector<std::int16_t> words{static_cast<std::int16_t>(5 * 16 + 0b1010), static_cast<std::int16_t>(7 * 16 + 0b0101)};
  struct Case {
    int mode;
    std::uint32_t channels;
    std::vector<std::int16_t> data;
    std::vector<COLORREF> colours;
    int traces;
  } cases[] = {
      {kSignalAnalog, 2, {5, 7}, {0x0000FF, 0x00FF00}, 0},
      {kSignalAnalogAndDigital, 6, {5, 7, 0, 2047, 0, 2047},
       {0x0000FF, 0x00FF00, 0x100, 0x200, 0x300, 0x400}, 4},
      {kSignalDigital, 4, {0, 2047, 0, 2047}, {0x100, 0x200, 0x300, 0x400}, 4},
      {7, 0, {}, {0x0000FF, 0x00FF00}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(words, 2, c.mode, kTopCode), 1) << c.mode;
    EXPECT_EQ(channels, c.channels) << c.mode;
    EXPECT_EQ(out16, c.data) << c.mode;
    EXPECT_EQ(colours, c.colours) << c.mode;
    EXPECT_EQ(looks.traceCount, c.traces) << c.mode;
  }
}

TEST_F(ViewConversion, WithoutLinesTheSamplesPassAndFaultsAreReported) {
  const std::vector<std::int16_t> words{1, 2, 3, 4};
  SampleLayout none;
  // A layout without digital lines overrides the mode: even kSignalDigital gives back the samples
  // with their own two channels and colours.
  ASSERT_EQ(Run(words, 2, kSignalDigital, none), 1);
  EXPECT_EQ(out16, words);
  EXPECT_EQ(channels, 2u);
  EXPECT_EQ(colours.size(), 2u);

  const std::int16_t* data = nullptr;
  // A null output pointer gives -1, while a sample count or channel count of zero gives -2.
  EXPECT_EQ(ConvertForView(words.data(), 4, nullptr, &count, 2, &channels, 0, looks, analog, colours, kTopCode,
                           buffer, capacity),
            -1);
  EXPECT_EQ(ConvertForView(words.data(), 0, &data, &count, 2, &channels, 0, looks, analog, colours, kTopCode, buffer,
                           capacity),
            -2);
  EXPECT_EQ(ConvertForView(words.data(), 4, &data, &count, 0, &channels, 0, looks, analog, colours, kTopCode, buffer,
                           capacity),
            -2);
}

TEST_F(ViewConversion, CodesInTheLowBitsAndUnsignedData) {
  // Code in the low 12 bits, lines above it; unsigned words are masked,
  // signed ones sign-extended.
  SampleLayout low{true, true, 12, 0, false};
  looks.yMaximum = 4000;
  looks.zeroLevel[0] = 0;
  looks.ampLevel[0] = 500;
  const std::vector<std::int16_t> words{static_cast<std::int16_t>(0x1FFF)};
  ASSERT_EQ(Run(words, 1, kSignalAnalogAndDigital, low), 1);
  EXPECT_EQ(channels, 5u);
  EXPECT_EQ(out16[0], 0xFFF);
  EXPECT_EQ(out16[1], 4000);  // (0 + 1000) x 0.001 x 4000 x 0.5 + 2000
  low.dataSigned = true;
  ASSERT_EQ(Run(words, 1, kSignalAnalogAndDigital, low), 1);
  EXPECT_EQ(out16[0], -1);
  // The same line now gives 2000: signed data has its zero level at 0, whereas unsigned data has
  // it at half of yMaximum.
  EXPECT_EQ(out16[1], 2000);

  // 32-bit words: a 24-bit code above 8 lines, always signed.
  SampleLayout wide{true, false, 0, 8, false};
  looks.yMaximum = 1 << 23;
  const std::vector<std::int32_t> words32{static_cast<std::int32_t>(0xFFFFFE01u)};
  ASSERT_EQ(Run(words32, 1, kSignalAnalogAndDigital, wide), 1);
  EXPECT_EQ(channels, 9u);
  EXPECT_EQ(out32[0], -2);
  EXPECT_EQ(out32[1], 4194304);
}

TEST_F(ViewConversion, TracesBeyondTheSampleRangeAreHeldAtItsLimit) {
  looks.yMaximum = 32767;
  looks.zeroLevel[0] = 1000;
  looks.ampLevel[0] = 1000;
  looks.zeroLevel[1] = -1000;
  const std::vector<std::int16_t> words{0b0001};
  ASSERT_EQ(Run(words, 1, kSignalDigital, kTopCode), 1);
  EXPECT_EQ(out16[0], 32767);
  EXPECT_EQ(out16[1], -32767);
}

}  // namespace
}  // namespace strommel
