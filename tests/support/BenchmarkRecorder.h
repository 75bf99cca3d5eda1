// The one reporter of the benchmark programs: prints Google Benchmark's usual
// table and keeps each benchmark's time per iteration in seconds, so that a
// program can print its ratios against a baseline measured in the same run.
//
//   qortest::BenchmarkRecorder recorder;
//   benchmark::RunSpecifiedBenchmarks(&recorder);
//   const double ratio = recorder.Seconds("qor_load") / recorder.Seconds("boost_load");
//
// A benchmark is found by its full run name ("lupexe_draw/1000000",
// "BM_Engine/iterations:3/real_time") or by its function name alone
// ("BM_Engine"; the last of its runs). With repetitions the median counts.
// Header only: benchmark programs include it without linking the test support.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qortest {

class BenchmarkRecorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Iteration) {
        if (r.iterations == 0) continue;
        times_[r.run_name.str()] = seconds;
        times_[r.run_name.function_name] = seconds;
      } else if (r.aggregate_name == "median") {
        medians_[r.run_name.str()] = seconds;
        medians_[r.run_name.function_name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration; 0 when the benchmark did not run or failed.
  double Seconds(const std::string& name) const {
    if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }
  bool Ran(const std::string& name) const { return Seconds(name) > 0; }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

}  // namespace qortest
