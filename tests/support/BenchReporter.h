// A benchmark reporter that prints the usual table and keeps the real time
// per iteration of each run by its name, for the ratios a benchmark program
// prints at its end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qorbench {

class SecondsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }

 protected:
  std::map<std::string, double> seconds_;
};

}  // namespace qorbench
