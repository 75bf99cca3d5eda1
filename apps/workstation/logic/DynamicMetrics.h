// The spectrum view of the block processing and the dynamic metrics of a
// power spectrum: SINAD, ENOB, SFDR, SNR and THD around its largest line,
// with the harmonics folded back into the spectrum. Also the small rules of
// the window box and the dB floor.
#pragma once

#include <string>

#include "apps/workstation/logic/BlockProcessing.h"

namespace vandrel {

// Indices of the five metric results.
inline constexpr int kSinad = 0;
inline constexpr int kEnob = 1;
inline constexpr int kSfdr = 2;
inline constexpr int kSnr = 3;
inline constexpr int kThd = 4;
inline constexpr int kMetricCount = 5;

// The window box: index 0 no window, 1 the 4-term, 2 (and any index outside
// 0..2) the 7-term Blackman-Harris window; the spectrum library's window code
// and the half-width of a spectral line in bins.
int WindowIndex(int boxIndex);
int SpectrumWindowCode(int boxIndex);
int LineHalfWidth(int boxIndex);

// The sum of the bins max(0, centre - h) .. min(n, centre + h + 1) - 1; with
// `position`, also the interpolated position centre + (R - L) / (L + R) of
// the line, L and R being the sums left and right of the centre (the centre
// itself when both are 0).
double SumAroundBin(const float* power, int n, int centre, int halfWidth, double* position);

// The metrics of a power spectrum of n bins into results[kSinad..kThd]: 1
// when computed, 0 when the spectrum has no usable line (results 0). The
// peak bin, its interpolated position and the bins of the harmonics 2 ..
// harmonics + 1 (kept within 0 .. n - 1) go to the outputs that are given.
int ComputeDynamicMetrics(const float* power, int n, int harmonics, int* harmonicBins, double results[5],
                          int halfWidth, int* peakBin, double* peakPosition);

// ComputeDynamicMetrics with the window's half-width; the first `count`
// results (at most the five there are) into values, which start at 0.
// Nothing without values, with bins < 1 or count < 1.
void SpectrumMetrics(int windowIndex, const float* power, int bins, int harmonics, float values[], int count,
                     int* peakBin);

// The spectrum road of the processing (BlockProcessor::Process with the
// spectrum view on): transforms each shown channel, computes the metrics of
// the channels whose info-view box is ticked, averages over blocks while
// running and fills the processor's view.
void SpectrumRoad(const BlockInput& in, int alone, BlockProcessor& processor);

// The dB floor after a click of its up-down: 10 up or down, kept within
// -400 .. -40.
int StepFloorDb(int floorDb, bool up);
// The label beside it: "-110db".
std::string FloorDbLabel(int floorDb);

}  // namespace vandrel
