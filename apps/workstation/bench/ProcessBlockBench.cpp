// The block processing of the time view with statistics on every channel (4
// interleaved channels x 10^6 frames, 8 MB) against a bare sum over the same
// samples, and the ratio of the two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "apps/workstation/logic/BlockProcessing.h"
#include "tests/support/BenchReporter.h"

namespace {

using namespace vandrel;

constexpr std::uint32_t kFrames = 1000000;
constexpr std::uint32_t kChannels = 4;

// Built on the first call and kept for the whole run. Both benchmarks call it before their timed
// loop, so making the samples is not measured.
const std::vector<std::int16_t>& Block() {
  static const std::vector<std::int16_t> block = [] {
    std::vector<std::int16_t> s(std::size_t{kFrames} * kChannels);
    // The fixed seed gives both benchmarks and repeated runs the same samples.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 30);
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Channel n runs at n + 1 times the base frequency: frame 500 of channel 2 has phase 500 x
      // 0.002 x 3 = 3. The amplitude of 15000 leaves the noise ample room within 16 bits.
      const double phase = static_cast<double>(i / kChannels) * 0.002 * (1 + i % kChannels);
      s[i] = static_cast<std::int16_t>(std::lround(15000 * std::sin(phase) + noise(random)));
    }
    return s;
  }();
  return block;
}

void BM_ProcessBlock(benchmark::State& state) {
  BlockInput in;
  in.samples = Block().data();
  in.acquiredSize = kFrames;
  in.channelCount = kChannels;
  in.statistics = true;
  in.running = true;
  in.averaging = 4;
  for (std::uint32_t i = 0; i < kChannels; ++i) in.selected[i] = in.infoChannels[i] = true;
  // One processor serves all iterations, so its state carries over from block to block.
  BlockProcessor processor;
  for (auto _ : state) {
    // Using the result and a statistic of the last channel keeps the compiler from dropping the
    // work.
    benchmark::DoNotOptimize(processor.Process(in));
    benchmark::DoNotOptimize(processor.stats[3].rms);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Block().size() * 2));
}
BENCHMARK(BM_ProcessBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareSum(benchmark::State& state) {
  const std::vector<std::int16_t>& s = Block();
  for (auto _ : state) {
    // Four million 16-bit samples can exceed a 32-bit sum.
    std::int64_t sum = 0;
    for (std::int16_t x : s) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 2));
}
BENCHMARK(BM_BareSum)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qorbench::SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark filter can leave one of them out; the ratio needs both times.
  if (reporter.Ran("BM_ProcessBlock") && reporter.Ran("BM_BareSum")) {
    std::printf("ProcessBlock / bare sum: %.2f (aim: at most 1.5)\n",
                reporter.Seconds("BM_ProcessBlock") / reporter.Seconds("BM_BareSum"));
  }
  benchmark::Shutdown();
  return 0;
}
