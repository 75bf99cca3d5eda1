/*
 * Turns a waveform request into one block of DAC codes, overwriting the request's buffer and its
 * frequency fields. Synthesize checks the request, gathers the sampling frequencies and has Choose
 * compare the Plan that PlanFor makes for each. The winning plan fixes the block's length and
 * periods; one period's shape is then computed, stretched between the two levels and repeated over
 * the block. The refusals come before the first write to the request.
 */
#include "boards/SimWavesmith.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "boards/SimClocks.h"
#include "sdk/QorErrors.h"

namespace simboard {
namespace {

struct Plan {
  double samplingFrequency = 0.0;
  std::uint32_t length = 0;
  std::uint32_t periods = 0;
  double achieved = 0.0;
  // Infinite so that the first computed plan replaces it in Choose.
  double error = INFINITY;
  std::uint32_t PerPeriod() const { return length / periods; }
};

Plan PlanFor(double fs, double f, std::uint32_t memory, bool single, bool wholeMemory) {
  Plan p;
  p.samplingFrequency = fs;
  if (wholeMemory && !single) {
    // The upper bound leaves an average of at least two samples per period.
    const double periods = std::round(memory * f / fs);
    p.periods = static_cast<std::uint32_t>(std::clamp(periods, 1.0, static_cast<double>(memory / 2)));
    p.length = memory;
  } else {
    // For fs 100000, f 3000 and a memory of 1000, n is 33, 30 periods fit, the length is 990 and
    // the achieved frequency 3030.3. The bounds need a memory of at least 2, which Synthesize
    // checks.
    const double n = std::clamp(std::round(fs / f), 2.0, static_cast<double>(memory));
    const auto perPeriod = static_cast<std::uint32_t>(n);
    p.periods = single ? 1 : memory / perPeriod;
    p.length = perPeriod * p.periods;
  }
  p.achieved = p.periods * fs / p.length;
  p.error = std::fabs(p.achieved - f);
  return p;
}

Plan Choose(const std::vector<double>& candidates, double f, std::uint32_t memory, bool single, std::uint32_t mode) {
  const bool wholeMemory = mode == QorKPXDataWavesmithBase::kWholeMemory;
  Plan nearest, mostPoints;
  for (double fs : candidates) {
    const Plan p = PlanFor(fs, f, memory, single, wholeMemory);
    // The strict comparison keeps the earlier candidate on a tie, so the candidates' order
    // decides.
    if (p.error < nearest.error) nearest = p;
    if (p.error <= 1e-3 * f &&
        (mostPoints.length == 0 || p.PerPeriod() > mostPoints.PerPeriod() ||
         (p.PerPeriod() == mostPoints.PerPeriod() && p.error < mostPoints.error))) {
      mostPoints = p;
    }
  }
  return mode == QorKPXDataWavesmithBase::kMostPoints && mostPoints.length != 0 ? mostPoints : nearest;
}

std::int32_t Level(std::int64_t v) {
  // Clearing the bits rounds down, also below zero: 32767 becomes 32764 and -5 becomes -8.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767)) & ~3;
}

}  // namespace

std::uint32_t Synthesize(QorBaseType* base) {
  // The type must match before the cast below, which is not checked at run time.
  if (base == nullptr || base->size != sizeof(QorKPXDataWavesmithBase) || base->type != QorKPXDataWavesmithBase::kType) {
    return QOR_API_PARAMETER_INVALID;
  }
  auto& r = *static_cast<QorKPXDataWavesmithBase*>(base);
  using W = QorKPXDataWavesmithBase;
  const std::uint32_t kind = r.signalKind;
  const double f = r.frequency;
  const std::uint32_t memory = r.output.Length() != 0 ? r.output.Length() : r.output.Capacity();
  if (kind > W::kPulse || r.output.data == nullptr || memory < 2 || memory > r.output.Capacity() ||
      !std::isfinite(f) || !(f > 0.0)) {
    return QOR_API_PARAMETER_INVALID;
  }

  std::vector<double> clocks;
  for (std::uint32_t i = 0; r.frequencyList.data != nullptr && i < r.frequencyList.Capacity(); ++i) {
    if (r.frequencyList[i] > 0.0 && std::isfinite(r.frequencyList[i])) clocks.push_back(r.frequencyList[i]);
  }
  const bool bounded = r.minFrequency > 0.0 && r.maxFrequency >= r.minFrequency;
  const double lo = bounded ? r.minFrequency : 0.0;
  const double hi = bounded ? r.maxFrequency : 0.0;
  std::vector<double> candidates;
  if (r.generationMode == W::kSynthesizer) {
    for (double c : SynthesizerGrid(clocks.size())) {
      if (!bounded || (c >= lo && c <= hi)) candidates.push_back(c);
    }
    // Limits that exclude every frequency are dropped rather than refused.
    if (candidates.empty()) candidates = SynthesizerGrid(clocks.size());
  } else {
    candidates = DividedClocks(clocks.data(), clocks.size(), lo, hi);
    if (candidates.empty()) candidates = DividedClocks(clocks.data(), clocks.size(), 0.0, 0.0);
  }
  if (candidates.empty()) return QOR_API_PARAMETER_INVALID;

  const bool single = r.single != 0;
  const Plan plan = Choose(candidates, f, memory, single, r.generationMode);

  const std::int64_t a = r.amplitudeCode;
  const std::int64_t o = r.offsetCode;
  std::int32_t low = 0, high = 0;
  if (kind == W::kConstant) {
    low = high = Level(r.polarity == 1 ? o - a : o + a);
  } else if (r.polarity == 0) {
    low = Level(o), high = Level(o + a);
  } else if (r.polarity == 1) {
    low = Level(o - a), high = Level(o);
  } else {
    low = Level(o - a), high = Level(o + a);
  }
  // A negative amplitude code puts the levels in reverse order.
  if (low > high) std::swap(low, high);
  // Samples are built as low plus a multiple of 4, which keeps the two low bits clear: levels
  // -8000 and 8000 give 4000 steps.
  const double steps = (high - low) / 4.0;  // the span in units of the cleared low bits

  const std::uint32_t L = plan.length;
  const std::uint32_t P = plan.periods;
  const std::uint32_t perPeriod = L / P;
  double width = r.duration;
  if (!std::isfinite(width) || !(width > 0.0)) width = 0.5 / plan.achieved;
  // Leaves at least one high and one low sample in the period, so that the stretch below has a
  // span.
  const double pulseSamples =
      std::clamp(std::round(width * plan.samplingFrequency), 1.0, static_cast<double>(perPeriod - 1));

  // One period's shape at the phases k / perPeriod, stretched so that its
  // lowest sample is 0 and its highest 1: every kind reaches both levels.
  std::vector<double> shape(perPeriod);
  for (std::uint32_t k = 0; k < perPeriod; ++k) {
    const double x = static_cast<double>(k) / perPeriod;
    switch (kind) {
      case W::kSine: shape[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x); break;
      case W::kTriangle: shape[k] = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x; break;
      case W::kSaw: shape[k] = x; break;
      case W::kMeander: shape[k] = x < 0.5 ? 1.0 : 0.0; break;
      case W::kPulse: shape[k] = k < pulseSamples ? 1.0 : 0.0; break;
      default: shape[k] = 0.0; break;
    }
  }
  const auto [lowest, highest] = std::minmax_element(shape.begin(), shape.end());
  // A saw of four samples runs 0, 0.25, 0.5, 0.75 and is stretched to 0, 1/3, 2/3, 1. A constant
  // has no range and stays on low, which equals high.
  const double bottom = *lowest, range = *highest - *lowest;
  std::int16_t* out = r.output.data;
  for (std::uint32_t i = 0; i < L; ++i) {
    const double s = range > 0.0 ? (shape[i % perPeriod] - bottom) / range : 0.0;
    std::int32_t v = low + 4 * static_cast<std::int32_t>(std::round(steps * s));
    if (kind == W::kSaw && r.sawFalling != 0) v = low + high - v;
    out[i] = static_cast<std::int16_t>(v);
  }
  r.output.SetLength(L);
  r.samplingFrequency = plan.samplingFrequency;
  r.frequency = plan.achieved;
  if (kind == W::kPulse) r.duration = pulseSamples / plan.samplingFrequency;
  return 0;
}

}  // namespace simboard
