// Load and save of a settings file of 10,000 keys (100 sections of 100) by the
// settings object, against Boost's own read_ini and write_ini on the same file
// (the floor: they read and write the same tree without the checks, the
// value forms and the replacing write), as ratios within one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <boost/property_tree/ini_parser.hpp>

#include "libs/settings/QorSimpleConfig.h"
#include "tests/support/BenchReporter.h"

namespace {

// One input file, written once by the settings object itself, feeds three pairs of benchmarks;
// within a pair one works through Boost's functions and the other through QorSimpleConfig.
// MakeInput has to run before them, because they read g_input and write their results beside it in
// g_folder. main registers the pairs, runs them through a reporter that keeps the times, prints
// the quotient of each pair and removes the folder at the end.
std::string g_folder;
std::string g_input;

void MakeInput() {
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/qor-settings-bench-XXXXXX";
  g_folder = ::mkdtemp(pattern);
  g_input = g_folder + "/input.ini";
  QorSimpleConfig config;
  for (int s = 0; s < 100; ++s) {
    const std::string section = "Section_" + std::to_string(s);
    for (int k = 0; k < 100; ++k) {
      const std::string key = "Key_" + std::to_string(k);
      switch (k % 4) {
        // The remainder gives each section 25 keys of each value form. Section_2 with Key_4, for
        // example, takes the integer branch and holds 2 * 1000 - 4 * 37 = 1852.
        case 0: config.SetInt(section.c_str(), key.c_str(), s * 1000 - k * 37); break;
        case 1: config.SetDouble(section.c_str(), key.c_str(), (s + 1) * 0.1 / (k + 3)); break;
        case 2: config.SetBool(section.c_str(), key.c_str(), (s + k) % 3 == 0); break;
        default: config.SetString(section.c_str(), key.c_str(), "C:/Data/recording with blanks.dat"); break;
      }
    }
  }
  if (config.Save(g_input.c_str()) != 0) std::abort();
}

void BoostLoad(benchmark::State& state) {
  for (auto _ : state) {
    boost::property_tree::ptree tree;
    // The tree is new in each pass, so building and freeing it is part of the measured time.
    boost::property_tree::read_ini(g_input, tree);
    benchmark::DoNotOptimize(tree);
  }
}

void QorLoad(benchmark::State& state) {
  // One object serves all passes: from the second pass on, Load also has to get rid of the tree of
  // the pass before.
  QorSimpleConfig config;
  for (auto _ : state) {
    if (config.Load(g_input.c_str()) != 0) state.SkipWithError("load failed");
  }
}

void BoostSave(benchmark::State& state) {
  boost::property_tree::ptree tree;
  // Reading happens before the loop, so only the writing is timed.
  boost::property_tree::read_ini(g_input, tree);
  const std::string out = g_folder + "/boost.ini";
  for (auto _ : state) boost::property_tree::write_ini(out, tree);
}

void QorSave(benchmark::State& state) {
  QorSimpleConfig config;
  config.Load(g_input.c_str());
  const std::string out = g_folder + "/qor.ini";
  for (auto _ : state) {
    if (config.Save(out.c_str()) != 0) state.SkipWithError("save failed");
  }
}

void BoostLoadSave(benchmark::State& state) {
  const std::string out = g_folder + "/boost.ini";
  for (auto _ : state) {
    boost::property_tree::ptree tree;
    boost::property_tree::read_ini(g_input, tree);
    boost::property_tree::write_ini(out, tree);
  }
}

void QorLoadSave(benchmark::State& state) {
  QorSimpleConfig config;
  const std::string out = g_folder + "/qor.ini";
  for (auto _ : state) {
    if (config.Load(g_input.c_str()) != 0 || config.Save(out.c_str()) != 0) state.SkipWithError("failed");
  }
}


}  // namespace

int main(int argc, char** argv) {
  MakeInput();
  // The first text is the printed label. The second, put after "boost_" or "qor_", must give a
  // name registered below, or the pair's times are not found.
  const std::pair<const char*, const char*> pairs[] = {
      {"load", "load"}, {"save", "save"}, {"load+save", "load_save"}};
  benchmark::RegisterBenchmark("boost_load", BoostLoad)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("qor_load", QorLoad)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("boost_save", BoostSave)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("qor_save", QorSave)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("boost_load_save", BoostLoadSave)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("qor_load_save", QorLoadSave)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  qorbench::SecondsReporter recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);

  std::printf("\n10,000-key settings file: time as a ratio to Boost read_ini/write_ini (lower is faster)\n");
  for (const auto& [label, name] : pairs) {
    const double boost = recorder.Seconds(std::string("boost_") + name);
    const double qor = recorder.Seconds(std::string("qor_") + name);
    // Both times must be above zero, which also keeps the division defined. 3 ms against 2 ms
    // prints 1.50.
    if (boost > 0 && qor > 0) std::printf("  %-10s %6.2f\n", label, qor / boost);
  }
  benchmark::Shutdown();
  // With an error code the removal does not throw, so a leftover folder cannot spoil a finished
  // run.
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
  return 0;
}
