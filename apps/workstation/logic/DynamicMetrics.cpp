/*
 * Turns a block of interleaved 16-bit samples into the dB curves of the spectrum view and, for
 * ticked channels, into signal quality figures. SpectrumRoad extracts one channel at a time, has
 * the spectrum object transform it, and reads the power for SpectrumMetrics before the dB values
 * for drawing. SpectrumMetrics chooses the line width from the window and leaves the sums to
 * ComputeDynamicMetrics. The processor owns the buffers that the view points into, so one block's
 * results stay in place until the next call reuses them.
 */
#include "apps/workstation/logic/DynamicMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "apps/workstation/logic/InitStructures.h"
#include "libs/spectrum/ISigmork.h"
#include "libs/spectrum/SigmorkKernels.h"

namespace vandrel {

namespace {

constexpr int kLargestTransform = 262144;

double Lg(double x) { return std::log10(x); }

}  // namespace

int WindowIndex(int boxIndex) { return boxIndex >= 0 && boxIndex <= 2 ? boxIndex : 2; }

int SpectrumWindowCode(int boxIndex) {
  switch (WindowIndex(boxIndex)) {
    case 0:
      return sigmork::SIGMORK_WINDOW_RECTANGULAR;
    case 1:
      return sigmork::SIGMORK_WINDOW_BLACKMAN_HARRIS_4;
    default:
      return sigmork::SIGMORK_WINDOW_BLACKMAN_HARRIS_7;
  }
}

// The table's 0 for no window is raised to 1, so a line spans 2 * h + 1 = 3, 9 or 13 bins.
// WindowIndex keeps the subscript within the table.
int LineHalfWidth(int boxIndex) {
  static constexpr int kHalfWidths[3] = {0, 4, 6};
  const int h = kHalfWidths[WindowIndex(boxIndex)];
  return h <= 0 ? 1 : h;
}

double SumAroundBin(const float* power, int n, int centre, int halfWidth, double* position) {
  const int first = std::max(0, centre - halfWidth);
  const int end = std::min(n, centre + halfWidth + 1);
  double sum = 0.0;
  for (int i = first; i < end; ++i) sum += power[i];
  // The centre's own power is left out of the weighting: centre 10 with 1 on the left and 3 on the
  // right gives 10 + 2 / 4 = 10.5.
  if (position != nullptr) {
    double left = 0.0;
    double right = 0.0;
    for (int i = first; i < centre && i < n; ++i) left += power[i];
    for (int i = std::max(centre + 1, 0); i < end; ++i) right += power[i];
    *position = left + right != 0.0 ? centre + (right - left) / (left + right) : static_cast<double>(centre);
  }
  return sum;
}

int ComputeDynamicMetrics(const float* power, int n, int harmonics, int* harmonicBins, double results[5],
                          int halfWidth, int* peakBin, double* peakPosition) {
  for (int i = 0; i < kMetricCount; ++i) results[i] = 0.0;
  const int h = halfWidth <= 0 ? 1 : halfWidth;
  if (peakBin != nullptr) *peakBin = 0;
  if (power == nullptr || n < 1) return 0;

  int p = 0;
  int q = 0;
  double total = 0.0;
  for (int i = 1; i < n; ++i) {
    if (power[i] > power[p]) p = i;
    if (power[i] < power[q]) q = i;
    total += power[i];
  }
  // Bin 0 was never added and bins 1 to 2 * h are taken out again, so the constant part and its
  // leakage don't count as noise. A peak inside that zone, or one whose line would pass the end,
  // is refused next.
  for (int i = 1; i <= 2 * h && i < n; ++i) total -= power[i];
  if (p < 2 * h || p + h >= n) return 0;
  if (peakBin != nullptr) *peakBin = p;

  // The search starts from the weakest bin, so it has a valid index even when both ranges are
  // empty. With h = 4 and the peak at 100 it covers 8 to 91 and 108 to n - 1, clear of the main
  // line's skirts.
  int s = q;
  float spur = power[q];
  auto scan = [&](int from, int to) {
    for (int i = std::max(from, 0); i < to && i < n; ++i) {
      if (power[i] > spur) {
        spur = power[i];
        s = i;
      }
    }
  };
  scan(2 * h, p - 2 * h);
  scan(p + 2 * h, n);

  double pos = p;
  const double S = SumAroundBin(power, n, p, h, &pos);
  const double spurSum = SumAroundBin(power, n, s, h, nullptr);
  if (peakPosition != nullptr) *peakPosition = pos;

  const double noise = total - S;
  // Both logarithms need positive arguments. A return here still leaves the peak bin and position
  // written, while the results stay 0.
  if (noise <= 0 || S <= 0) return 0;
  results[kSinad] = 10 * (Lg(S) - Lg(noise));
  // The factor is 1 / 6.02, the dB per bit of an ideal converter: a SINAD of 74 dB gives 72.24 /
  // 6.02 = 12 bits.
  results[kEnob] = (results[kSinad] - 1.76) * 0.166112956810631241;
  results[kSfdr] = spurSum > 0 ? 10 * (Lg(S) - Lg(spurSum)) : 0.0;

  if (harmonics > 0) {
    double H = 0.0;
    for (int j = 0; j < harmonics; ++j) {
      const int k = j + 2;
      double at = std::trunc(k * pos + 0.5);
      if (!std::isfinite(at)) at = static_cast<double>(k) * p;
      // Bin i stands for i + 1 frequency steps, so harmonic k of position pos lies at k * (pos +
      // 1) - 1, hence the added k - 1. The clamp keeps the conversion to an integer defined for
      // extreme positions.
      std::int64_t b = static_cast<std::int64_t>(std::clamp(at, 0.0, 9.0e15)) + k - 1;
      const std::int64_t folds = b / n;
      b -= folds * n;
      // Odd folds run backwards. With n = 512, pos = 300 and k = 2 the bin is 601, one fold leaves
      // 89, and the mirror gives 422.
      if (folds % 2 != 0) b = n - b - 1;
      b = std::clamp<std::int64_t>(b, 0, n - 1);
      H += SumAroundBin(power, n, static_cast<int>(b), h, nullptr);
      if (harmonicBins != nullptr) harmonicBins[j] = static_cast<int>(b);
    }
    // Harmonics that fold onto each other are summed more than once, so H can reach the whole
    // noise; SNR is then reported as 0.
    results[kSnr] = noise - H > 0 ? 10 * (Lg(S) - Lg(noise - H)) : 0.0;
    results[kThd] = H > 0 ? 10 * (Lg(H) - Lg(S)) : 0.0;
  }
  return 1;
}

void SpectrumMetrics(int windowIndex, const float* power, int bins, int harmonics, float values[], int count,
                     int* peakBin) {
  if (values == nullptr || power == nullptr || bins < 1 || count < 1) return;
  count = std::min(count, kMetricCount);
  for (int i = 0; i < count; ++i) values[i] = 0.0f;
  double results[kMetricCount];
  // The return value can be ignored because the five results are zeroed before the first possible
  // return.
  ComputeDynamicMetrics(power, bins, harmonics, nullptr, results, LineHalfWidth(windowIndex), peakBin, nullptr);
  for (int i = 0; i < count; ++i) values[i] = static_cast<float>(results[i]);
}

void SpectrumRoad(const BlockInput& in, int alone, BlockProcessor& processor) {
  BlockView& view = processor.view;
  ISIGMORK* spectrum = in.spectrumObject;
  const double rate = ShownRate(in.frequency, in.frequencyMode);
  const int w = WindowIndex(in.windowIndex);
  std::uint32_t len = std::min<std::uint32_t>(in.acquiredSize, kLargestTransform);
  // A shown recording is cut to the largest power of two that fits: 100000 samples become 65536.
  if (in.recordingShown) {
    std::uint32_t p = 1;
    while (p * 2 <= len) p *= 2;
    len = p;
  }
  const std::uint32_t d = CountSelected(in.selected, in.channelCount);
  view.drawKind = 1;
  view.drawChannels = alone >= 0 ? 1 : static_cast<int>(d);
  view.totalSamples = 0;
  view.xUnit = in.language == 1 ? "кГц" : "kHz";
  view.yUnit = in.language == 1 ? "дБ" : "dB";

  spectrum->Init(static_cast<std::int32_t>(len), SpectrumWindowCode(w), false);
  const int bins = spectrum->GetSize() / 2;
  view.drawPoints = std::max(bins, 0);
  float M = 0.0f;
  if (bins > 0 && d > 0) {
    const std::size_t n = static_cast<std::size_t>(bins);
    processor.channelBuffer.resize(len);
    processor.spectrumBuffer.resize(n);
    if (processor.outputBuffer.size() < n * d) processor.outputBuffer.resize(n * d);
    const bool averagedStats = BlockProcessor::Averaged(in);
    for (std::uint32_t i = 0, k = 0; i < std::min(in.channelCount, kMaxChannels); ++i) {
      if (!in.selected[i]) continue;
      // The column advances before the test for a lone channel, because it is the channel's place
      // in the interleaved samples. With 0, 2 and 5 selected, channel 5 alone still reads column
      // 2.
      const std::uint32_t column = k++;
      if (alone >= 0 && static_cast<std::uint32_t>(alone) != i) continue;
      ChannelStats& record = processor.stats[i];
      const bool ticked = in.statistics && in.infoChannels[i];
      if (ticked) {
        ExtractChannelStats(in.samples + column, static_cast<int>(len), static_cast<int>(d),
                            processor.channelBuffer.data(), &record, in.averaging, averagedStats);
      } else {
        ExtractChannel(in.samples + column, static_cast<int>(len), static_cast<int>(d), processor.channelBuffer.data());
      }
      spectrum->SetData16(processor.channelBuffer.data(), static_cast<std::int32_t>(len));
      spectrum->Transform(false);
      if (ticked && in.metrics) {
        // The metrics must be finished before GetLogAmplitude below, which reuses the same buffer
        // for the dB values.
        spectrum->GetPower(processor.spectrumBuffer.data());
        int peak = 0;
        float values[kMetricCount];
        SpectrumMetrics(w, processor.spectrumBuffer.data(), bins, in.harmonics, values, kMetricCount, &peak);
        record.sinad = values[kSinad];
        record.enob = values[kEnob];
        record.sfdr = values[kSfdr];
        record.snr = values[kSnr];
        record.thd = values[kThd];
        // The same i + 1 rule as for the harmonics: at a rate of 1024000 with 512 bins, peak bin
        // 99 gives 100000.
        record.frequency = static_cast<float>(rate * 0.5 * (peak + 1) / bins);
      }
      M = std::max(M, spectrum->GetLogAmplitude(processor.spectrumBuffer.data()));
      if (alone >= 0) {
        std::copy(processor.spectrumBuffer.begin(), processor.spectrumBuffer.end(), processor.outputBuffer.begin());
      } else {
        for (std::size_t b = 0; b < n; ++b) processor.outputBuffer[b * d + column] = processor.spectrumBuffer[b];
      }
    }
    view.drawData = processor.outputBuffer.data();
    if (!in.recordingShown && in.averaging >= 2) {
      const std::size_t total = n * d;
      if (processor.averagedBuffer.size() < total) processor.averagedBuffer.resize(total, 0.0f);
      if (in.running) {
        // Exponential averaging: a setting of 4 keeps 3/4 of the old value and adds 1/4 of the new
        // one. Newly grown entries start at 0, so they approach their level over several blocks.
        const float a = static_cast<float>(1.0 / in.averaging);
        const std::size_t used = n * static_cast<std::size_t>(view.drawChannels);
        for (std::size_t e = 0; e < used; ++e) {
          processor.averagedBuffer[e] = (1.0f - a) * processor.averagedBuffer[e] + a * processor.outputBuffer[e];
        }
        view.drawData = processor.averagedBuffer.data();
      }
    }
  } else {
    view.drawData = processor.outputBuffer.data();
  }
  view.largestLine = M;
  const float floor = static_cast<float>(in.floorDb);
  view.ranges = PlotRanges{0.0f, static_cast<float>(rate * 0.0005), floor, 0.0f, floor * 0.05f + M, M};
}

// The limits apply after the step, so a floor of -35 becomes -45 going down and -40 going up.
int StepFloorDb(int floorDb, bool up) { return std::clamp(floorDb + (up ? 10 : -10), -400, -40); }

std::string FloorDbLabel(int floorDb) { return std::to_string(floorDb) + "db"; }

}  // namespace vandrel
