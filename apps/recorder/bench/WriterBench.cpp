// The writer's path to the disk: a recording of QOR_BENCH_BYTES (1 GiB by
// default) handed to T_MySwapClass::Write in blocks of 1 MiB and of 4 MiB,
// against raw sequential 3 MiB writes of the same size into the same folder,
// all timed to the end of an fdatasync. The folder is QOR_BENCH_DIR, else one
// on disk in the build tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/recorder/logic/WriteBehindWriter.h"
#include "apps/recorder/bench/RawWrite.h"
#include "tests/support/BenchReporter.h"

namespace {

namespace fs = std::filesystem;
using namespace strommel;
using strommel::bench::Clock;

const std::uint64_t kBytes = strommel::bench::BenchBytes(1ull << 30);

const std::string& Folder() {
  static const std::string folder = [] {
    const char* chosen = std::getenv("QOR_BENCH_DIR");
    const std::string base = chosen != nullptr ? chosen : QOR_WRITER_BENCH_DIR;
    const std::string f = base + "/strommel-writer-bench-" + std::to_string(::getpid());
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

void BM_RawWrites(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = strommel::bench::RawSeconds(Folder() + "/raw.dat", kBytes);
    if (seconds < 0) state.SkipWithError("raw writes failed");
    state.SetIterationTime(seconds > 0 ? seconds : 1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// 8 channels of 2-byte samples, no cut mode; the size limit ends the
// recording after kBytes.
void BM_Writer(benchmark::State& state) {
  const std::uint32_t blockBytes = static_cast<std::uint32_t>(state.range(0)) << 20;
  std::vector<char> block(blockBytes, 0x3C);
  const std::string file = Folder() + "/writer.dat";
  for (auto _ : state) {
    T_MySwapClass writer;
    writer.Setup(100000.0f, 1, 8, 2, false, nullptr, nullptr, nullptr, nullptr);
    if (writer.CreateFiles(file.c_str(), 1ull << 62, kBytes) != 0) {
      state.SkipWithError("the recording file was not created");
      break;
    }
    const auto begin = Clock::now();
    int result = 0;
    while (result == 0) result = writer.Write(block.data(), blockBytes);
    const bool closed = writer.CloseFiles().Ok();
    const bool synced = strommel::bench::SyncFile(file);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    std::error_code ec;
    const bool whole = fs::file_size(file, ec) == kBytes;
    fs::remove(file, ec);
    if (result != 1 || !closed || !synced || !whole) {
      state.SkipWithError("the recording was not written whole");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_RawWrites)->Name("raw/3MiB")->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer)->Name("writer/1MiB")->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Writer)->Name("writer/4MiB")->Arg(4)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("Writer: %.2f GiB per run into %s\n", static_cast<double>(kBytes) / (1u << 30), Folder().c_str());
  qorbench::SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.Seconds("raw/3MiB");
  std::printf("\nWriter speed / raw 3 MiB writes (aim: at least 0.9), medians of 3; load %s:\n",
              strommel::bench::LoadAverage().c_str());
  for (const char* run : {"writer/1MiB", "writer/4MiB"}) {
    const double seconds = reporter.Seconds(run);
    if (raw > 0 && seconds > 0) std::printf("  %s blocks: %.2f\n", run + 7, raw / seconds);
  }
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  benchmark::Shutdown();
  return 0;
}
