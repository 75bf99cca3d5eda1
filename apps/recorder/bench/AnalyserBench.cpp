// Speed of the analyser against the floor of any pass over a block: one read
// of every sample and one copy of the block (memcpy). 8 channels, blocks of
// 65536 frames, 16-bit and 32-bit samples.
//   Mode 1: a start condition met in the first block, a write condition that
//           keeps about half of the frames, a stop condition never met.
//   Mode 2: records of 1000 + 3000 frames on a rising edge every 8192 frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "apps/recorder/logic/Analyser.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/bench/RawWrite.h"
#include "tests/support/BenchReporter.h"

namespace {

using namespace strommel;

constexpr std::uint32_t kChannels = 8;
constexpr std::uint32_t kFrames = 65536;
// Must divide kFrames for the saw tooth to run on smoothly from block to block: 65536 / 8192 gives
// 8 whole periods in each.
constexpr std::uint32_t kTriggerPeriod = 8192;

// A saw tooth on channel 1 (one rise per trigger period), sines elsewhere;
// block b continues block b - 1.
template <class T>
std::vector<std::vector<T>> Blocks(int count) {
  // Leaves headroom below the sample type's limit, so the casts to T cannot overflow. The sines
  // reach 0.8 of it: 24000 or 1.6e9.
  const double full = sizeof(T) == 2 ? 30000.0 : 2.0e9;
  std::vector<std::vector<T>> blocks(count, std::vector<T>(std::size_t{kFrames} * kChannels));
  for (int b = 0; b < count; ++b) {
    for (std::uint32_t k = 0; k < kFrames; ++k) {
      // Counted across blocks, so block 1 starts at frame 65536 and the sines keep their phase.
      const std::uint64_t frame = std::uint64_t(b) * kFrames + k;
      for (std::uint32_t c = 0; c < kChannels; ++c) {
        double v;
        if (c == 1) {
          // Climbs from -0.5 to just under +0.5 of full and crosses zero at frame 4096 of each
          // period. The drop back at the period's end is a falling edge, which leaves one rising
          // edge per period.
          v = (static_cast<double>(frame % kTriggerPeriod) / kTriggerPeriod - 0.5) * full;
        } else {
          v = full * 0.8 * std::sin(static_cast<double>(frame) * 0.001 * (c + 1));
        }
        // Samples are interleaved: all 8 channels of one frame lie side by side.
        blocks[b][std::size_t{k} * kChannels + c] = static_cast<T>(v);
      }
    }
  }
  return blocks;
}

template <class T>
const std::vector<std::vector<T>>& SharedBlocks() {
  // Built once per sample type on first use and then shared, so the costly sines stay outside the
  // timed loops and both benchmarks read the same data. Each 16-bit block is 1 MiB, each 32-bit
  // block 2 MiB.
  static const auto blocks = Blocks<T>(4);
  return blocks;
}

template <class T>
void BM_Floor(benchmark::State& state) {
  const auto& blocks = SharedBlocks<T>();
  std::vector<T> out(blocks[0].size());
  std::size_t i = 0;
  for (auto _ : state) {
    // Cycles through the four blocks, as the analyser's benchmark does, so both meet the same
    // memory pattern.
    const auto& b = blocks[i++ % blocks.size()];
    std::memcpy(out.data(), b.data(), b.size() * sizeof(T));
    // Together with the clobber below, this keeps the compiler from dropping a copy whose result
    // is not used.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blocks[0].size() * sizeof(T)));
}

S_AnalogCondition Condition(std::uint32_t mode, std::int32_t channel, std::int32_t code) {
  S_AnalogCondition c;
  c.used = true;
  c.mode = mode;
  c.channel = channel;
  c.code = code;
  return c;
}

template <class T>
void BM_Analyser(benchmark::State& state) {
  const auto& blocks = SharedBlocks<T>();
  const std::uint32_t mode = static_cast<std::uint32_t>(state.range(0));
  T_Data data;
  data.recordedCount = kChannels;
  // Channel numbers equal their positions in the frame here, so the conditions below can name the
  // generated channels directly.
  for (std::uint32_t c = 0; c < kChannels; ++c) data.recordedChannels[c] = static_cast<std::int32_t>(c);
  data.analysis.mode = mode;
  data.analysis.analogSelected = true;
  // Channel 0 starts at sin(0) = 0, already above -1000, so the very first frame meets it.
  data.analysis.start = Condition(kConditionAbove, 0, -1000);
  // Channel 2 is a sine around zero, above it for about half of the frames.
  data.analysis.write = Condition(kConditionAbove, 2, 0);
  // Lies above the sine's peak, 24000 or 1.6e9, yet still fits the sample type. A threshold within
  // reach would end the recording and leave later iterations with less work.
  data.analysis.stop = Condition(kConditionAbove, 3, sizeof(T) == 2 ? 32000 : 2100000000);
  // Channel 1 is the saw tooth, which supplies the edges for mode 2. A record of 4000 frames fits
  // into the 8192 between two edges, so records do not overlap.
  data.analysis.synchroAnalog = Condition(kConditionRising, 1, 0);
  T_Convert analyser;
  analyser.SetSynchroSizes(1000, 3000);
  analyser.Setup(&data, nullptr, false, nullptr);
  std::size_t i = 0;
  std::uint64_t written = 0;
  for (auto _ : state) {
    const auto& b = blocks[i++ % blocks.size()];
    const T* out = nullptr;
    std::uint32_t count = 0, channels = 0;
    int result;
    // Decided at compile time, because each call accepts only its own sample type.
    if constexpr (sizeof(T) == 2) {
      result = analyser.AnalyzeBlock16(b.data(), static_cast<std::uint32_t>(b.size()), &out, &count, kChannels,
                                       &channels, false);
    } else {
      result = analyser.AnalyzeBlock32(b.data(), static_cast<std::uint32_t>(b.size()), &out, &count, kChannels,
                                       &channels, false);
    }
    if (result < 0) state.SkipWithError("analyser failed");
    written += count;
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blocks[0].size() * sizeof(T)));
  // Shows whether the conditions worked as intended: a share near 0 or 1 would mean that the
  // timing covers a different load from the one described.
  state.counters["kept"] = static_cast<double>(written) / static_cast<double>(state.iterations() * blocks[0].size());
}

// Summary builds the strings "floor/16", "mode1/16" and so on itself, so a renamed benchmark must
// be renamed there too or its ratio disappears from the output.
BENCHMARK_TEMPLATE(BM_Floor, std::int16_t)->Name("floor/16")->Repetitions(3);
BENCHMARK_TEMPLATE(BM_Floor, std::int32_t)->Name("floor/32")->Repetitions(3);
BENCHMARK_TEMPLATE(BM_Analyser, std::int16_t)->Name("mode1/16")->Repetitions(3)->Arg(1);
BENCHMARK_TEMPLATE(BM_Analyser, std::int32_t)->Name("mode1/32")->Repetitions(3)->Arg(1);
BENCHMARK_TEMPLATE(BM_Analyser, std::int16_t)->Name("mode2/16")->Repetitions(3)->Arg(2);
BENCHMARK_TEMPLATE(BM_Analyser, std::int32_t)->Name("mode2/32")->Repetitions(3)->Arg(2);

class RatioReporter : public qorbench::SecondsReporter {
 public:
  void Summary() const {
    std::printf("\nAnalyser time per block / floor (aim: at most 2), medians of 3; load %s:\n",
                strommel::bench::LoadAverage().c_str());
    for (const char* width : {"16", "32"}) {
      for (const char* mode : {"mode1", "mode2"}) {
        const auto floor = seconds_.find(std::string("floor/") + width);
        // Each run is compared with the floor of its own width, since a 32-bit block holds twice
        // the bytes.
        const auto run = seconds_.find(std::string(mode) + "/" + width);
        // A benchmark filter on the command line can leave out either one; that ratio is then
        // skipped.
        if (floor == seconds_.end() || run == seconds_.end()) continue;
        std::printf("  %s, %s-bit samples: %.2f\n", mode, width, run->second / floor->second);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, which is what gives the reporter its times.
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
