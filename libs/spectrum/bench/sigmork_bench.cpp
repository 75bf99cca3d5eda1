// Forward real transform of the spectrum library's variants against FFTW's
// single-precision real-to-complex transform, as ratios within one run.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "libs/spectrum/SigmorkKernels.h"
#include "libs/spectrum/SigmorkProcessor.h"
#include "platform/win32/WinCpu.h"
#include "tests/support/BenchReporter.h"

namespace {

// Only 1024 is within kPairTableMaxSize; the larger sizes reverse the order on the fly. The last
// one equals kMaxSize.
constexpr int kSizes[] = {1024, 4096, 65536, 262144};
constexpr int kRuns = 3;

// The fixed seed gives FFTW and each library variant the same input at a given size.
std::vector<float> Samples(int n) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (float& v : x) v = dist(gen);
  return x;
}

// Each iteration copies the block into the working buffer and transforms it,
// for the library (in place) and for FFTW (out of place) alike.
void Fftw(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Samples(n);
  float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  // Planning stays outside the timed loop. With FFTW_MEASURE it overwrites both arrays, so the
  // input has to be copied in after this call.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, flags);
  for (auto _ : state) {
    std::memcpy(in, x.data(), x.size() * sizeof(float));
    fftwf_execute(plan);
    // These two calls keep the compiler from dropping a transform whose output nobody reads.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
}

void Library(benchmark::State& state, const sigmork::Kernels* kernels) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Samples(n);
  auto* p = new sigmork::SigmorkProcessor(*kernels);
  // The object starts with a count of 0, so this reference is what the Release at the end drops to
  // delete it. Its destructor is private, which rules out a plain delete.
  p->AddRef();
  // After SkipWithError the loop body does not run, so the null buffer of a failed Init is never
  // written.
  if (!p->Init(n, 0, false)) state.SkipWithError("Init failed");
  float* buffer = p->GetBuffer();
  for (auto _ : state) {
    // The transform works in place; without a fresh copy each iteration would transform the
    // previous output and the values would keep growing.
    std::memcpy(buffer, x.data(), x.size() * sizeof(float));
    p->Transform(false);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  p->Release();
}


// Rebuilds the name the benchmark library gives a run with one argument and repetitions, such as
// fftw_measure/1024/repeats:3. The results are looked up by it, so it must follow the registration
// in main.
std::string Name(const char* base, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s/%d/repeats:%d", base, n, kRuns);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, const sigmork::Kernels*>> variants = {
      {"standard", &sigmork::StandardKernels()}};
  // Both tests are needed: the build may lack the variant, and the processor may be unable to run
  // it.
  if (sigmork::Sse2Kernels() != nullptr && win32::CpuHasSSE2()) variants.emplace_back("sse2", sigmork::Sse2Kernels());
  if (sigmork::Avx2Kernels() != nullptr && win32::CpuHasAVX2()) variants.emplace_back("avx2", sigmork::Avx2Kernels());

  for (int n : kSizes) {
    benchmark::RegisterBenchmark("fftw_estimate", Fftw, FFTW_ESTIMATE)->Arg(n)->Repetitions(kRuns);
    benchmark::RegisterBenchmark("fftw_measure", Fftw, FFTW_MEASURE)->Arg(n)->Repetitions(kRuns);
    for (const auto& [name, k] : variants)
      benchmark::RegisterBenchmark(("sigmork_" + name).c_str(), Library, k)->Arg(n)->Repetitions(kRuns);
  }
  benchmark::Initialize(&argc, argv);
  qorbench::SecondsReporter recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);

  std::printf("\nForward transform time as a ratio to FFTW (lower is faster), medians of %d; load %s\n", kRuns,
              qorbench::LoadAverage().c_str());
  std::printf("%8s  %-10s  %12s  %12s\n", "N", "variant", "/ ESTIMATE", "/ MEASURE");
  for (int n : kSizes) {
    const double estimate = recorder.Seconds(Name("fftw_estimate", n));
    const double measure = recorder.Seconds(Name("fftw_measure", n));
    for (const auto& [name, k] : variants) {
      const double t = recorder.Seconds(Name(("sigmork_" + name).c_str(), n));
      // A row needs all three times to be positive, which also keeps the divisions away from zero.
      // A variant taking 3 us against 2 us for FFTW prints 1.50.
      if (t <= 0 || estimate <= 0 || measure <= 0) continue;
      std::printf("%8d  %-10s  %12.2f  %12.2f\n", n, name.c_str(), t / estimate, t / measure);
    }
  }
  benchmark::Shutdown();
  return 0;
}
