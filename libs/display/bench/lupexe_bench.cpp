// Drawing a long block: four channels of a million 16-bit samples into a
// 1920 x 1080 pane (BeginDraw, DrawData16, EndDraw), against a bare min/max
// scan of the same samples, the floor that no renderer can beat. Every
// benchmark runs three times unless --benchmark_repetitions says otherwise;
// the ratios are of the medians and printed with the machine's load.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "libs/display/LupexE1View.h"
#include "libs/display/LupexEView.h"
#include "platform/gdi/GdiQt.h"
#include "tests/support/BenchReporter.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSamples = 1000000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

const std::vector<std::int16_t>& Samples() {
  static const std::vector<std::int16_t> data = [] {
    std::vector<std::int16_t> v(static_cast<std::size_t>(kSamples) * kChannels);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 300);
    for (int k = 0; k < kSamples; ++k)
      for (int c = 0; c < kChannels; ++c) {
        const double s = 12000 * std::sin(k * (0.0001 + 0.00007 * c)) + noise(random);
        v[static_cast<std::size_t>(k) * kChannels + c] = static_cast<std::int16_t>(std::clamp(s, -32768.0, 32767.0));
      }
    return v;
  }();
  return data;
}

// The floor: the smallest and largest value of every sample, one pass.
void MinMaxScan(benchmark::State& state) {
  const std::vector<std::int16_t>& data = Samples();
  for (auto _ : state) {
    std::int16_t lo = INT16_MAX, hi = INT16_MIN;
    for (std::int16_t v : data) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(data.size()));
}

// What every repaint does besides the scan: one copy of a finished 1920 x 1080
// picture to the host (BitBlt from a memory bitmap into the host's image).
void FrameCopy(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  HDC host = QorCreateImageDC(&image);
  HDC memory = CreateCompatibleDC(host);
  HBITMAP bitmap = CreateCompatibleBitmap(host, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  for (auto _ : state) {
    BitBlt(host, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteDC(host);
}

// samples 0: the picture without traces, the fixed part of every drawing.
template <class View>
void Draw(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  const std::vector<std::int16_t>& data = Samples();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  HDC dc = QorCreateImageDC(&image);
  auto* view = new View(nullptr, nullptr);
  view->AddRef();
  const RECT area{0, 0, kWidth - 1, kHeight - 1};
  const float ranges[6] = {0, 1, -10, 10, -32768, 32767};
  for (auto _ : state) {
    view->BeginDraw(dc, &area, ranges, kSamples, nullptr, 0);
    benchmark::DoNotOptimize(
        view->DrawData16(data.data(), samples, kChannels, 0, nullptr, nullptr, nullptr, 0));
    view->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(samples) * kChannels);
  view->Release();
  DeleteDC(dc);
}



}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  char name[] = "lupexe_bench";
  char* qtArgv[] = {name, nullptr};
  QGuiApplication application(qtArgc, qtArgv);
  Samples();
  benchmark::RegisterBenchmark("minmax_scan", MinMaxScan)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("frame_copy", FrameCopy)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lupexe_draw", Draw<lupex::LupexEView>)->Arg(kSamples)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lupexe_draw", Draw<lupex::LupexEView>)->Arg(0)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lupexe1_draw", Draw<lupex::LupexE1View>)->Arg(kSamples)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lupexe1_draw", Draw<lupex::LupexE1View>)->Arg(0)->Unit(benchmark::kMicrosecond);
  qorbench::InitializeWithRepetitions(argc, argv);
  qorbench::SecondsReporter recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  const double floor = recorder.Seconds("minmax_scan");
  const double draw = recorder.Seconds("lupexe_draw/" + std::to_string(kSamples));
  const double empty = recorder.Seconds("lupexe_draw/0");
  const double draw1 = recorder.Seconds("lupexe1_draw/" + std::to_string(kSamples));
  const double empty1 = recorder.Seconds("lupexe1_draw/0");
  const double copy = recorder.Seconds("frame_copy");
  if (floor > 0 && draw > 0 && empty > 0) {
    std::printf("\n4 x 1,000,000 int16 into 1920 x 1080, as a ratio to the bare min/max scan of the samples (medians)\n");
    std::printf("  load (/proc/loadavg) %s\n", qorbench::LoadAverage().c_str());
    std::printf("  BeginDraw + DrawData16 + EndDraw   %6.2f\n", draw / floor);
    std::printf("  of which the picture without traces %5.2f\n", empty / floor);
  }
  if (floor > 0 && draw1 > 0 && empty1 > 0) {
    std::printf("  LupexE1 (bitmap renderer)          %6.2f\n", draw1 / floor);
    std::printf("  of which the picture without traces %5.2f\n", empty1 / floor);
  }
  if (floor > 0 && copy > 0)
    std::printf("  for comparison: one copy of the finished frame to the host %5.2f\n", copy / floor);
  benchmark::Shutdown();
  return 0;
}
