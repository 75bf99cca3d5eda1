// The pattern mode of the simulated acquisition boards and its verifier.
//
// In pattern mode every sample is a known function of the run (one per
// start of the board), the absolute frame index and the channel: the frame
// index in the high bits and the channel in the low four bits, mixed with the
// run's key. A recording of such a board is checked frame by frame by
// VerifyPatternFile, which names the first gap, repeat or wrong value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simboard {

// The key of run `run` (1 for the first start of a device object).
constexpr std::uint32_t PatternKey(std::uint32_t run) { return run * 0x9E3779B1u; }

// The 32-bit pattern word of channel `channel` in frame `frame`; a 16-bit
// board delivers its low 16 bits.
constexpr std::uint32_t PatternWord(std::uint32_t run, std::uint64_t frame, unsigned channel) {
  return ((static_cast<std::uint32_t>(frame) << 4) | (channel & 0xFu)) ^ PatternKey(run);
}

// Fills `frames` frames from `first` on, one word per channel of `channels`.
template <class T>
void FillPattern(T* out, std::uint32_t run, std::uint64_t first, std::uint32_t frames,
                 const std::vector<unsigned>& channels) {
  const std::size_t n = channels.size();
  const std::uint32_t key = PatternKey(run);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::uint32_t high = static_cast<std::uint32_t>(first + f) << 4;
    for (std::size_t k = 0; k < n; ++k) out[f * n + k] = static_cast<T>((high | (channels[k] & 0xFu)) ^ key);
  }
}

struct PatternCheck {
  bool ok = false;
  std::uint64_t frames = 0;  // whole frames in the file
  std::string problem;       // the first gap, repeat or wrong value; empty when ok
};

// Checks that the file holds the frames `first`, first + 1, ... of run `run`
// for the channels `channels`, each sample `sampleBytes` (2 or 4) bytes.
PatternCheck VerifyPatternFile(const std::string& path, std::uint32_t run, const std::vector<unsigned>& channels,
                               unsigned sampleBytes, std::uint64_t first = 0);

}  // namespace simboard
