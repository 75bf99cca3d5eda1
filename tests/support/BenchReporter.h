// The one reporter of the benchmark programs: prints Google Benchmark's usual
// table and keeps each benchmark's real time per iteration in seconds, so that
// a program can print its ratios against a baseline measured in the same run.
//
//   qorbench::SecondsReporter reporter;
//   benchmark::RunSpecifiedBenchmarks(&reporter);
//   const double ratio = reporter.Seconds("qor_load") / reporter.Seconds("boost_load");
//
// A benchmark is found by its full run name ("lupexe_draw/1000000",
// "BM_Engine/iterations:3/real_time") or by its function name alone
// ("BM_Engine"; the last of its runs). With repetitions the median counts.
// Header only: benchmark programs include it without linking the test support.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qorbench {

class SecondsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration ? run.iterations == 0 : run.aggregate_name != "median") continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      seconds_[run.run_name.str()] = seconds;
      seconds_[run.run_name.function_name] = seconds;
    }
  }

  // Seconds per iteration; 0 when the benchmark did not run or failed.
  double Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }
  bool Ran(const std::string& name) const { return Seconds(name) > 0; }

 protected:
  std::map<std::string, double> seconds_;
};

// The machine's load as /proc/loadavg gives it, printed with the ratios.
inline std::string LoadAverage() {
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  while (!load.empty() && (load.back() == '\n' || load.back() == ' ')) load.pop_back();
  return load.empty() ? "unknown" : load;
}

// Initialises Google Benchmark with the program's arguments, taking `repetitions` runs of each
// benchmark (so that the medians count) unless the command line asks for another number.
inline void InitializeWithRepetitions(int argc, char** argv, int repetitions = 3) {
  std::vector<char*> args(argv, argv + argc);
  std::string option = "--benchmark_repetitions=" + std::to_string(repetitions);
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
    args.insert(args.begin() + 1, option.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}

}  // namespace qorbench
