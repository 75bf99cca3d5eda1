// One paint of the live view over N = 100000 frames of 8 and of 32 channels
// of a 12-bit board with four digital lines: read back from the recording
// file through the writer, converted with the line traces, drawn by the
// display library. The baseline is the display library drawing the same
// traces (the codes and the four lines) from memory into a pane of the same
// size: the ratio is what reading back and converting add to the drawing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/recorder/logic/Board.h"
#include "apps/recorder/logic/GatheringThread.h"
#include "apps/recorder/forms/ShowForm.h"
#include "apps/recorder/logic/WriteBehindWriter.h"
#include "libs/display/LupexEView.h"
#include "libs/settings/QorSimpleConfig.h"
#include "platform/gdi/GdiQt.h"
#include "sdk/IQorDevice.h"
#include "sdk/QorGetCodes.h"
#include "sdk/QorInfoFile.h"
#include "tests/support/BenchReporter.h"
#include "tests/support/FakeDrivers.h"

namespace {

namespace fs = std::filesystem;
using namespace strommel;

constexpr std::uint32_t kFrames = 100000;
constexpr int kWidth = 1200, kHeight = 700;
// The graph's pane as the view laid it out; the baseline draws into one of
// the same size.
RECT gPane{0, 0, kWidth, kHeight};

// Answers the sample format: 12-bit signed codes.
class TwelveBitDevice : public qortest::FakeDevice {
 public:
  std::uint32_t Get(std::uint32_t code, QorBaseType* p) override {
    if (code == QOR_GET_DEVICE_DATA_BITS && p != nullptr) {
      static_cast<QorU32*>(p)->data = 12;
      return 0;
    }
    if (code == QOR_GET_DEVICE_DATA_SIGNED && p != nullptr) {
      static_cast<QorU32*>(p)->data = 1;
      return 0;
    }
    return qortest::FakeDevice::Get(code, p);
  }
};

std::vector<std::int16_t> Samples(std::uint32_t channels) {
  std::vector<std::int16_t> v(std::size_t{kFrames} * channels);
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    std::uint16_t lines = 0;
    for (unsigned j = 0; j < 4; ++j) lines |= static_cast<std::uint16_t>(((f >> (j + 4)) & 1u) << j);
    for (std::uint32_t k = 0; k < channels; ++k) {
      const int code = static_cast<int>(1800 * std::sin(f * 0.001 * (k + 1)));
      v[std::size_t{f} * channels + k] = static_cast<std::int16_t>((code * 16) | lines);
    }
  }
  return v;
}

// A recording of kFrames frames on disk, its writer ready to read it back.
struct Recording {
  explicit Recording(std::uint32_t channels) {
    folder = fs::temp_directory_path() / ("strommel-view-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    board.digitalInAnalog = true;
    board.digitalLineMask = 0xF;
    data.board = &board;
    writer.Setup(100000.0f, 1, channels, 2, false, &data, &device, &info, &settings);
    std::uint32_t span = kFrames;
    writer.SetViewFrames(span);
    writer.AllocViewBuffer();
    writer.CreateFiles((folder / "rec.dat").c_str(), 1ull << 40, 0);
    writer.analyser.useDigitalLines = true;
    samples = Samples(channels);
    // Twice the view: the half read back lies in the file, not the buffer.
    for (int pass = 0; pass < 2; ++pass) {
      writer.Write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    }
  }
  ~Recording() {
    writer.CloseFiles();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  TwelveBitDevice device;
  T_Board board;
  T_Data data;
  QorInfoFile info;
  QorSimpleConfig settings;
  T_MySwapClass writer;
  std::vector<std::int16_t> samples;
};

void BM_ViewPaint(benchmark::State& state) {
  const auto channels = static_cast<std::uint32_t>(state.range(0));
  Recording recording(channels);
  auto* display = new lupex::LupexEView(nullptr, nullptr);
  display->AddRef();
  float ranges[6] = {0, 0, -10, 10, -2048, 2047};
  int now = 0;
  ShowSession s;
  s.display = display;
  s.writer = &recording.writer;
  s.viewFrames = [] { return kFrames; };
  s.maxCode = [] { return 2047; };
  s.minCode = [] { return -2048; };
  s.useDigitalLines = [] { return true; };
  s.channelColours = [channels] { return std::vector<COLORREF>(channels, 0x0000FF); };
  s.ranges = ranges;
  s.clock = [&now] { return now; };
  T_ShowForm view(nullptr, std::move(s));
  view.SetPosition(poDesigned);
  view.sampleSize = 2;
  view.SetDigitalLinesUsed(true);
  view.SetSignalMode(kSignalAnalogAndDigital);
  view.SetClientWidth(kWidth);
  view.SetClientHeight(kHeight + view.ToolBar1->Height() + view.ScrollBar1->Height());
  view.Show();
  Application->ProcessMessages();
  gPane = RECT{0, 0, view.PaintBox1->Width(), view.PaintBox1->Height()};
  view.viewStart = kFrames / 2;
  for (auto _ : state) {
    now += 100;
    benchmark::DoNotOptimize(view.FormPaint());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFrames) * channels);
  display->Release();
}

void BM_DisplayFromMemory(benchmark::State& state) {
  // The very traces the view draws: the codes and the four lines, made once.
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::int16_t> words = Samples(n);
  DigitalTraceLooks looks;
  looks.yMaximum = 2047;
  const std::vector<COLORREF> analog(n, 0x0000FF);
  std::vector<COLORREF> colours;
  std::unique_ptr<std::byte[]> buffer;
  std::uint32_t capacity = 0, count = 0, channels = 0;
  const std::int16_t* converted = nullptr;
  const SampleLayout layout{true, false, 0, 4, true};
  ConvertForView(words.data(), static_cast<std::uint32_t>(words.size()), &converted, &count, n, &channels,
                 kSignalAnalogAndDigital, looks, analog.data(), colours, layout, buffer, capacity);
  const std::vector<std::int16_t> samples(converted, converted + count);
  QImage image(gPane.right, gPane.bottom, QImage::Format_RGB32);
  HDC dc = QorCreateImageDC(&image);
  auto* display = new lupex::LupexEView(nullptr, nullptr);
  display->AddRef();
  const RECT area = gPane;
  const float ranges[6] = {0, kFrames - 1, -10, 10, -2048, 2047};
  for (auto _ : state) {
    display->BeginDraw(dc, &area, ranges, static_cast<int>(kFrames), nullptr, 0);
    benchmark::DoNotOptimize(display->DrawData16(samples.data(), static_cast<int>(kFrames),
                                                 static_cast<int>(channels), 0, colours.data(), nullptr, nullptr, 0));
    display->EndDraw();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFrames) * n);
  display->Release();
  DeleteDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  for (int channels : {8, 32}) {
    benchmark::RegisterBenchmark("view_paint", BM_ViewPaint)->Arg(channels)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("display_from_memory", BM_DisplayFromMemory)
        ->Arg(channels)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  qorbench::SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne live-view paint of %u frames (read back, converted with 4 digital lines, drawn),\n", kFrames);
  std::printf("as a ratio to the display library drawing the same traces from memory (%ld x %ld pane):\n",
              static_cast<long>(gPane.right), static_cast<long>(gPane.bottom));
  for (int channels : {8, 32}) {
    const double paint = reporter.Seconds("view_paint/" + std::to_string(channels));
    const double memory = reporter.Seconds("display_from_memory/" + std::to_string(channels));
    if (paint > 0 && memory > 0) std::printf("  %2d channels  %5.2f\n", channels, paint / memory);
  }
  benchmark::Shutdown();
  return 0;
}
