// One-pixel lines into a full-HD memory bitmap: the layer's LineTo and Polyline
// against the same segments drawn with a plain QPainter on a QImage (the baseline).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Also the item count of one iteration, so items per second in the report are lines per second.
constexpr int kLines = 100000;
constexpr int kPolylines = 4;
constexpr int kPolylinePoints = 2000;

// The points are built once, on the first call, which each line benchmark makes before its timed
// loop. The fixed seed gives both of them the same segments.
const std::vector<POINT>& randomPoints() {
  static const std::vector<POINT> points = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    // Line i runs from point i - 1 to point i, so 100000 lines need 100001 points.
    std::vector<POINT> p(kLines + 1);
    for (auto& pt : p) pt = {x(rng), y(rng)};
    return p;
  }();
  return points;
}

// Four traces across the width, as a display draws its channels (partly outside
// the picture, so that clipping is exercised).
const std::vector<std::vector<POINT>>& traces() {
  static const std::vector<std::vector<POINT>> t = [] {
    std::vector<std::vector<POINT>> out(kPolylines);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 20.0);
    for (int c = 0; c < kPolylines; ++c) {
      for (int i = 0; i < kPolylinePoints; ++i) {
        // The last point, i = 1999, gives x = 1920, one column past the right edge.
        const int x = i * kWidth / (kPolylinePoints - 1);
        // The swing grows with the channel: c = 0 reaches about 300 rows from the middle, c = 3
        // about 750, which is more than the 540 rows available.
        const double v = 300.0 * std::sin(i * 0.01 * (c + 1)) + noise(rng);
        out[c].push_back({x, static_cast<int>(kHeight / 2 + v * (1.0 + 0.5 * c))});
      }
    }
    return out;
  }();
  return t;
}

struct MemoryDc {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  HPEN pen;
  HGDIOBJ oldPen;
  MemoryDc() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen context, because a fresh memory context holds a monochrome bitmap and
    // would yield another one.
    bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    oldPen = SelectObject(dc, pen);
  }
  // A selected object cannot be deleted, so the old pen and bitmap go back in before the handles
  // are destroyed, and the context goes last.
  ~MemoryDc() {
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void GdiLineTo(benchmark::State& state) {
  MemoryDc m;
  const auto& p = randomPoints();
  for (auto _ : state) {
    // LineTo continues from the current position, so each iteration has to return to the first
    // point.
    MoveToEx(m.dc, p[0].x, p[0].y, nullptr);
    for (int i = 1; i <= kLines; ++i) LineTo(m.dc, p[i].x, p[i].y);
    benchmark::DoNotOptimize(GetPixel(m.dc, 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void QPainterLines(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  // Width 0 is Qt's cosmetic pen, one device pixel wide.
  painter.setPen(QPen(QColor(0, 255, 0), 0));
  const auto& p = randomPoints();
  for (auto _ : state) {
    for (int i = 1; i <= kLines; ++i) painter.drawLine(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void GdiPolyline(benchmark::State& state) {
  MemoryDc m;
  // The same rectangle as in QPainterPolyline: 40 + 1840 = 1880 and 20 + 1000 = 1020. The context
  // keeps its own copy, so the region can go at once.
  HRGN clip = CreateRectRgn(40, 20, kWidth - 40, kHeight - 60);
  SelectClipRgn(m.dc, clip);
  DeleteObject(clip);
  const auto& t = traces();
  for (auto _ : state) {
    for (const auto& trace : t) Polyline(m.dc, trace.data(), static_cast<int>(trace.size()));
    benchmark::DoNotOptimize(GetPixel(m.dc, 100, 100));
  }
  state.SetItemsProcessed(state.iterations() * kPolylines * kPolylinePoints);
}

void QPainterPolyline(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(QPen(QColor(0, 255, 0), 0));
  painter.setClipRect(QRect(40, 20, kWidth - 80, kHeight - 80));
  // Converted ahead of the timed loop, so that only drawing is measured.
  std::vector<std::vector<QPoint>> t;
  for (const auto& trace : traces()) {
    t.emplace_back();
    for (const POINT& p : trace) t.back().emplace_back(p.x, p.y);
  }
  for (auto _ : state) {
    for (const auto& trace : t) painter.drawPolyline(trace.data(), static_cast<int>(trace.size()));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kPolylines * kPolylinePoints);
}

}  // namespace

BENCHMARK(QPainterLines)->Unit(benchmark::kMillisecond);
BENCHMARK(GdiLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterPolyline)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiPolyline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
