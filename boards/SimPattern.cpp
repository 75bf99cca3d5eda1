/*
 * Checks a recording made in pattern mode against the words PatternWord predicts and stops at the
 * first that differs. The file is read in chunks of whole frames, and a differing word is unmixed
 * with the run's key to tell a gap or a repeat from a wrong value.
 */
#include "boards/SimPattern.h"

#include <cstdio>
#include <fstream>

namespace simboard {

PatternCheck VerifyPatternFile(const std::string& path, std::uint32_t run, const std::vector<unsigned>& channels,
                               unsigned sampleBytes, std::uint64_t first) {
  PatternCheck check;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    check.problem = "cannot open " + path;
    return check;
  }
  const std::size_t n = channels.size();
  const std::size_t frameBytes = n * sampleBytes;
  // Has to come before the reading loop, which divides by frameBytes.
  if (n == 0 || (sampleBytes != 2 && sampleBytes != 4)) {
    check.problem = "no channels or a sample size other than 2 or 4";
    return check;
  }
  const std::uint32_t mask = sampleBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  // The low four bits hold the channel, which leaves 16 - 4 = 12 or 32 - 4 = 28 bits for the
  // frame.
  const std::uint32_t frameBits = sampleBytes == 2 ? 12 : 28;  // frame bits a word carries
  const std::uint32_t frameMask = (1u << frameBits) - 1;
  // A whole number of frames, so no frame is split between two reads.
  std::vector<unsigned char> chunk(frameBytes * 65536);
  std::uint64_t frame = first;
  char text[200];
  for (;;) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    const std::size_t frames = got / frameBytes;
    for (std::size_t f = 0; f < frames; ++f, ++frame) {
      for (std::size_t k = 0; k < n; ++k) {
        const unsigned char* at = chunk.data() + f * frameBytes + k * sampleBytes;
        std::uint32_t word = at[0] | (std::uint32_t{at[1]} << 8);
        if (sampleBytes == 4) word |= (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
        const std::uint32_t expected = PatternWord(run, frame, channels[k]) & mask;
        if (word == expected) continue;
        // Which frame the word belongs to, as far as its bits tell.
        const std::uint32_t plain = (word ^ PatternKey(run)) & mask;
        const std::uint32_t seenFrame = (plain >> 4) & frameMask;
        // The distance wraps with the frame bits. With 2-byte samples, frame 4098 seen where 4094
        // is expected reads as 2, and (2 - 4094) & 0xFFF = 4 frames missing.
        const std::uint32_t delta = (seenFrame - static_cast<std::uint32_t>(frame)) & frameMask;
        if ((plain & 0xFu) != (channels[k] & 0xFu)) {
          std::snprintf(text, sizeof text, "wrong value at frame %llu, channel %u: 0x%X, expected 0x%X",
                        static_cast<unsigned long long>(frame), channels[k], word, expected);
        } else if (delta != 0 && delta < frameMask / 2) {
          std::snprintf(text, sizeof text, "gap at frame %llu: %u frames missing", static_cast<unsigned long long>(frame),
                        delta);
        } else if (delta != 0) {
          // Distances in the upper half count backwards: frame 97 seen at 100 gives 4093, and 4096
          // - 4093 = 3 frames again.
          std::snprintf(text, sizeof text, "repeat at frame %llu: %u frames again", static_cast<unsigned long long>(frame),
                        frameMask + 1 - delta);
        } else {
          std::snprintf(text, sizeof text, "wrong value at frame %llu, channel %u: 0x%X, expected 0x%X",
                        static_cast<unsigned long long>(frame), channels[k], word, expected);
        }
        check.problem = text;
        // Counts the frames before the failing one.
        check.frames = frame - first;
        return check;
      }
    }
    // A short read means the end of the file. An empty file passes with 0 frames.
    if (got < chunk.size()) {
      if (got % frameBytes != 0) {
        std::snprintf(text, sizeof text, "the file ends inside frame %llu", static_cast<unsigned long long>(frame));
        check.problem = text;
        check.frames = frame - first;
        return check;
      }
      break;
    }
  }
  check.frames = frame - first;
  check.ok = true;
  return check;
}

}  // namespace simboard
