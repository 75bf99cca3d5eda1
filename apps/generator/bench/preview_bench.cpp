// A repaint of the preview window over a 1 MiB playback file (524288 words),
// against the display library drawing the same words, already converted,
// into the same paint box (BeginDraw, DrawData16, EndDraw).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "apps/generator/forms/PreviewWindow.h"
#include "apps/generator/logic/GeneratorConfig.h"
#include "libs/display/LupexEView.h"
#include "platform/vcl/Forms.h"
#include "tests/support/BenchReporter.h"

namespace {

using namespace generator;

constexpr int kWords = 524288;

// Holds what both benchmarks share. The callbacks given to the form capture this object's address,
// so it must stay in place while the form lives.
struct Scene {
  GeneratorSettings settings;
  SignalFile file;
  FileConversion conversion;
  ILUPEXE* display = nullptr;
  // The horizontal range ends at the last index, 524287, which a float holds exactly.
  float range[6] = {0, static_cast<float>(kWords - 1), -9192, 9191, -9192, 9191};
  // The cursor line and a block from 1000 to 200999.
  LupexMarker markers[4] = {{0x40000002, 0xFF0000, 0xFF0000, std::bit_cast<DWORD>(0.0f), 0},
                            {0x40000002, 0x00FF00, 0x00FF00, std::bit_cast<DWORD>(1000.0f), 0},
                            {0x40000002, 0x00FF00, 0x00FF00, std::bit_cast<DWORD>(200999.0f), 0},
                            {}};
  std::unique_ptr<TForm6> form;
  std::vector<std::int16_t> converted;

  Scene() {
    file.samples.resize(kWords);
    for (int i = 0; i < kWords; ++i) {
      // A sine of amplitude 30000 fits a 16-bit word; one period is about 6283 words, so the file
      // holds some 83 periods.
      file.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(30000 * std::sin(i * 0.001));
    }
    file.lastIndex = kWords - 1;
    file.generation = 1;
    conversion.nullBits = true;
    display = new lupex::LupexEView(nullptr, nullptr);
    // The destructor's Release gives this reference back.
    display->AddRef();
    PreviewHost host;
    host.settings = &settings;
    host.display = [this] { return display; };
    host.file = [this] { return &file; };
    host.conversion = [this] { return conversion; };
    host.previewRange = range;
    host.previewMarkers = markers;
    form = std::make_unique<TForm6>(nullptr, std::move(host));
    form->SetBounds(0, 0, 800, 400);
    form->Show();
    // Handles the events queued by showing the form now, before any timing starts.
    Application->ProcessMessages();
    converted.resize(kWords);
    // Converted once during set-up, so the baseline loop times drawing alone.
    ConvertFileBlock(file.samples.data(), converted.data(), kWords, true, conversion);
  }
  ~Scene() {
    // The form goes first, because its callback hands out the display pointer; the display must
    // outlive it.
    form.reset();
    display->Release();
  }
};

// Benchmark functions receive only their state, so they reach the scene through this pointer; main
// sets it before the run.
Scene* gScene = nullptr;

void PreviewRepaint(benchmark::State& state) {
  // Calls the drawing directly, without waiting for a paint event.
  for (auto _ : state) gScene->form->DrawPreview();
  state.SetItemsProcessed(state.iterations() * kWords);
}

// Baseline for the ratio: it draws on the form's own canvas at the paint box's size, with the
// words prepared by the scene.
void LupexDraw(benchmark::State& state) {
  TForm6& form = *gScene->form;
  const RECT area{0, 0, form.PaintBox1->Width(), form.PaintBox1->Height()};
  const COLORREF colour = 0;
  LupexDrawInfo info{};
  for (auto _ : state) {
    gScene->display->BeginDraw(form.PaintBox1->Canvas()->Handle(), &area, gScene->range, kWords, &info, 0);
    gScene->display->DrawData16(gScene->converted.data(), kWords, 1, 0, &colour, nullptr, gScene->markers, 0);
    gScene->display->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment. This must come before
  // Initialize, which starts the application.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  // Built after Initialize because its constructor creates and shows a form.
  Scene scene;
  gScene = &scene;
  benchmark::RegisterBenchmark("lupexe_draw", LupexDraw)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("preview_repaint", PreviewRepaint)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  qorbench::SecondsReporter recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  const double base = recorder.Seconds("lupexe_draw");
  const double repaint = recorder.Seconds("preview_repaint");
  // Both times must be above zero, which also protects the division: 300 against a base of 200
  // prints 1.50.
  if (base > 0 && repaint > 0) {
    std::printf("\nPreview of 524288 words, as a ratio to LupexE drawing the converted words\n");
    std::printf("  preview repaint   %6.2f\n", repaint / base);
  }
  benchmark::Shutdown();
  gScene = nullptr;
  return 0;
}
