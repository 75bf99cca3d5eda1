// Speed of the conversion engine against two baselines on the same recording
// (64 MiB of 16-bit words, 4 channels): a plain snprintf("%.3f") loop with
// fwrite, and numpy.savetxt (skipped when numpy is not installed); the engine
// also with the time in its first column. Also the number formatter alone against snprintf, for the 32-bit words that have no
// cached texts. Every benchmark runs three times unless
// --benchmark_repetitions says otherwise; the ratios are of the medians and
// printed with the machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "apps/converter/logic/ConversionEngine.h"
#include "apps/converter/logic/NumberText.h"
#include "apps/converter/logic/SampleDecoding.h"
#include "tests/support/BenchReporter.h"

namespace {

namespace fs = std::filesystem;
using namespace converter;

constexpr std::size_t kInputBytes = 64u << 20;
constexpr std::uint32_t kChannels = 4;

// The files go to memory (/dev/shm) when it is there, so that the disk's
// write-back does not decide the figures; QOR_BENCH_DIR names another folder.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    fs::path base = fs::temp_directory_path();
    if (const char* chosen = std::getenv("QOR_BENCH_DIR")) {
      base = chosen;
    } else if (fs::is_directory("/dev/shm")) {
      base = "/dev/shm";
    }
    fs::path d = base / ("qor-converter-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A deterministic recording: a sine per channel with a little noise.
const std::string& Input() {
  static const std::string path = [] {
    const std::string p = (WorkDir() / "input.dat").string();
    std::vector<std::int16_t> words(kInputBytes / 2);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 40);
    for (std::size_t i = 0; i < words.size(); ++i) {
      const double phase = static_cast<double>(i / kChannels) * 0.001 * (1 + i % kChannels);
      words[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(phase) + noise(random)));
    }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                             static_cast<std::streamsize>(kInputBytes));
    return p;
  }();
  return path;
}

ConversionSettings BenchSettings() {
  ConversionSettings s;
  s.inputFileName = Input();
  s.outputFileName = (WorkDir() / "engine.txt").string();
  s.channelCount = kChannels;
  s.firstColumnTitle = "Frame";
  s.pointSeparator = true;
  s.precision = 3;
  return s;
}

void BM_Engine(benchmark::State& state) {
  const ConversionSettings s = BenchSettings();
  StopEvent stop;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(s.outputFileName);  // every run writes a new file, as the baselines do
    state.ResumeTiming();
    const ConversionOutcome outcome = Convert(s, stop);
    if (outcome.status != ConversionStatus::Finished) state.SkipWithError(outcome.message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same with the time in seconds in the first column, at 48 kHz.
void BM_EngineTimeColumn(benchmark::State& state) {
  ConversionSettings s = BenchSettings();
  s.firstColumnKind = 1;
  s.samplePeriod = 1.0 / 48000;
  StopEvent stop;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(s.outputFileName);
    state.ResumeTiming();
    const ConversionOutcome outcome = Convert(s, stop);
    if (outcome.status != ConversionStatus::Finished) state.SkipWithError(outcome.message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}
BENCHMARK(BM_EngineTimeColumn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SnprintfLoop(benchmark::State& state) {
  const std::string output = (WorkDir() / "snprintf.txt").string();
  std::vector<char> block(10485760);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(output);
    state.ResumeTiming();
    FILE* in = std::fopen(Input().c_str(), "rb");
    FILE* out = std::fopen(output.c_str(), "wb");
    std::fputs("Frame;Channel 0;Channel 1;Channel 2;Channel 3;\r\n", out);
    char text[64];
    unsigned long long row = 0;
    std::uint32_t channel = 0;
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
      for (std::size_t i = 0; i + 1 < got; i += 2) {
        if (channel == 0) std::fwrite(text, 1, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%llu;", row)), out);
        const std::int16_t code = static_cast<std::int16_t>(static_cast<unsigned char>(block[i]) |
                                                            (static_cast<unsigned char>(block[i + 1]) << 8));
        const double volts = code * 10.0 / 32767;
        std::fwrite(text, 1, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.3f;", volts)), out);
        if (++channel == kChannels) {
          std::fwrite("\r\n", 1, 2, out);
          channel = 0;
          ++row;
        }
      }
    }
    std::fclose(in);
    std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}
BENCHMARK(BM_SnprintfLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

std::string NumpyPython() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import numpy' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

void BM_NumpySavetxt(benchmark::State& state) {
  const std::string python = NumpyPython();
  if (python.empty()) {
    state.SkipWithError("numpy is not installed: baseline skipped");
    for (auto _ : state) {
    }
    return;
  }
  const std::string command = python + " " QOR_CONVERTER_BENCH_DIR "/numpy_savetxt.py '" + Input() + "' '" +
                              (WorkDir() / "numpy.txt").string() + "' " + std::to_string(kChannels);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (pipe) ::pclose(pipe);
    if (seconds <= 0) {
      state.SkipWithError("numpy baseline failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}
BENCHMARK(BM_NumpySavetxt)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Voltages of random 32-bit words with range 10, as the engine formats them
// when it has no cached texts.
const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::vector<double> v(1 << 20);
    std::mt19937 random(9);
    for (auto& x : v) x = CodeToVoltage(static_cast<std::int32_t>(random()), 10.0, 32);
    return v;
  }();
  return values;
}

void BM_FormatFixed(benchmark::State& state) {
  char out[64];
  std::size_t total = 0;
  for (auto _ : state) {
    for (double v : Values()) total += FormatFixed(v, 3, '.', out);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values().size()));
}
BENCHMARK(BM_FormatFixed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnprintfFixed(benchmark::State& state) {
  char out[64];
  std::size_t total = 0;
  for (auto _ : state) {
    for (double v : Values()) total += static_cast<std::size_t>(std::snprintf(out, sizeof out, "%.3f", v));
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values().size()));
}
BENCHMARK(BM_SnprintfFixed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time of each run in MiB/s of input and the ratios to the baselines.
void Summary(const qorbench::SecondsReporter& recorder) {
  const double mib = static_cast<double>(kInputBytes) / (1 << 20);
  std::printf("\nInput: %.0f MiB of 16-bit words, %u channels, \"%%.3f\", files in %s (medians)\n", mib, kChannels,
              WorkDir().parent_path().c_str());
  std::printf("  load (/proc/loadavg) %s\n", qorbench::LoadAverage().c_str());
  for (const char* name : {"BM_Engine", "BM_EngineTimeColumn", "BM_SnprintfLoop", "BM_NumpySavetxt"}) {
    if (!recorder.Ran(name)) {
      std::printf("  %-19s skipped\n", name);
    } else {
      std::printf("  %-19s %9.1f MiB/s of input (%.3f s)\n", name, mib / recorder.Seconds(name), recorder.Seconds(name));
    }
  }
  const auto ratio = [&](const char* label, const char* slow, const char* fast) {
    if (!recorder.Ran(slow) || !recorder.Ran(fast)) {
      std::printf("  %-34s n/a\n", label);
    } else {
      std::printf("  %-34s %.1fx\n", label, recorder.Seconds(slow) / recorder.Seconds(fast));
    }
  };
  ratio("engine / snprintf loop", "BM_SnprintfLoop", "BM_Engine");
  ratio("engine / numpy.savetxt", "BM_NumpySavetxt", "BM_Engine");
  ratio("FormatFixed / snprintf per value", "BM_SnprintfFixed", "BM_FormatFixed");
}

}  // namespace

int main(int argc, char** argv) {
  qorbench::InitializeWithRepetitions(argc, argv);
  qorbench::SecondsReporter recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  Summary(recorder);
  std::error_code ignored;
  fs::remove_all(WorkDir(), ignored);
  benchmark::Shutdown();
  return 0;
}
