/*
 * Converts between what the user enters and what the board can do: limits per signal, value texts,
 * DAC codes, attenuator indexes and DAC frequencies. LimitTables holds one table per signal kind
 * and the limits in use, which change when a signal is selected or the amplitude at the load is
 * applied. Voltage conversions share one step size, taken from that amplitude and the DAC's bits.
 * The remaining functions keep no state and depend only on their arguments, apart from the loaded
 * language for texts.
 */
#include "apps/generator/logic/GeneratorParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorTexts.h"

namespace generator {

ParameterLimits ParameterLimits::BuiltIn() {
  // The values are matched to the members by position, so their order must follow the struct: each
  // maximum before its minimum.
  return {MaxAmplitude, MinAmplitude, MaxFrequency, MinFrequency, MaxPeriod, MinPeriod, MaxDuration, MinDuration};
}

LimitTables::LimitTables() : current(ParameterLimits::BuiltIn()) { tables.fill(ParameterLimits::BuiltIn()); }

// Limits that the selected signal does not copy keep their values from the signal before: after
// the impulse, a sine still shows the impulse's duration limits in `current`.
void LimitTables::SelectSignalLimits(int signal) {
  // Both saw directions share table 5.
  static constexpr int kTableOf[] = {0, 1, 2, 3, 4, 5, 5};
  // Keeps the index inside kTableOf; the file signal, 7, ends here too and leaves `current` as it
  // was.
  if (signal < 0 || signal > kSignalSawFalling) return;
  const ParameterLimits& t = tables[kTableOf[signal]];
  current.AmpMax = t.AmpMax;
  current.AmpMin = t.AmpMin;
  if (signal == kSignalConstant) return;
  current.FreqMax = t.FreqMax;
  current.FreqMin = t.FreqMin;
  current.PeriodMax = t.PeriodMax;
  current.PeriodMin = t.PeriodMin;
  if (signal != kSignalPulse) return;
  current.DurMax = t.DurMax;
  current.DurMin = t.DurMin;
}

void LimitTables::ApplyAmplitude(double amplitudeAtLoad) {
  for (ParameterLimits& t : tables) {
    t.AmpMax = amplitudeAtLoad;
    t.AmpMin = -amplitudeAtLoad;
  }
  // `current` is a copy, so it has to be changed as well, or the new amplitude would show only
  // after the next SelectSignalLimits.
  current.AmpMax = amplitudeAtLoad;
  current.AmpMin = -amplitudeAtLoad;
}

// Expects a magnitude, as a negative value would fall into the 10^-12 case. The first matching
// test wins, so large limits are tested downwards and small ones upwards: 2500 gives {2.5, 3} and
// 0.0005 gives {500, -6}.
std::pair<double, int> ScaleToPrefix(double a) {
  // Zero needs its own case, or it would count as below 1e-9.
  if (a == 0) return {a, 0};
  if (a >= 1e9) return {a * 1e-9, 9};
  if (a >= 1e6) return {a * 1e-6, 6};
  if (a >= 1e3) return {a * 1e-3, 3};
  if (a < 1e-9) return {a * 1e12, -12};
  if (a < 1e-6) return {a * 1e9, -9};
  if (a < 1e-3) return {a * 1e6, -6};
  if (a < 1) return {a * 1e3, -3};
  return {a, 0};
}

std::string FormatValue(double x, const std::string& unit) {
  const auto [scaled, power] = ScaleToPrefix(std::fabs(x));
  // A double has at most 309 digits before the point, so the text with six decimals fits.
  char digits[400];
  const auto r = std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::fixed, 6);
  std::string number = (x < 0 ? "-" : "") + std::string(digits, r.ptr) + " ";
  // Cuts without rounding, and the minus sign counts: 1500 becomes "1.50000" and -1500 becomes
  // "-1.5000", each followed by the kilo prefix.
  number.resize(std::min<std::size_t>(number.size(), 7));
  std::string prefix;
  switch (power) {
    case 9: prefix = languages::GetLanguageString(kTextPrefixGiga); break;
    case 6: prefix = languages::GetLanguageString(kTextPrefixMega); break;
    case 3: prefix = languages::GetLanguageString(kTextPrefixKilo); break;
    case -3: prefix = languages::GetLanguageString(kTextPrefixMilli); break;
    case -6: prefix = languages::GetLanguageString(kTextPrefixMicro); break;
    case -9: prefix = languages::GetLanguageString(kTextPrefixNano); break;
    case -12: prefix = languages::CurrentLanguage() == languages::kLanguageEnglish ? "p" : "п"; break;
    default: break;
  }
  return number + " " + prefix + unit;
}

namespace {
// The voltage of one code step without attenuation. One bit is taken by the sign, so 14 bits
// divide the amplitude into 8192 steps.
double Lsb(const GeneratorDeviceInfo& info) {
  return info.amplitudeAtLoad / std::ldexp(1.0, static_cast<int>(info.dacBits) - 1);
}
}  // namespace

int VoltsToCode(double volts, double factor, const GeneratorDeviceInfo& info) {
  // Without an amplitude at the load there is no step to count in.
  if (!(info.amplitudeAtLoad > 0)) return 0;
  const double lsb = Lsb(info);
  // Attenuation makes each step smaller, so the same voltage needs a larger code: with an
  // amplitude of 1 and 14 bits, 0.25 at factor 0.5 gives 4096. A factor of 0 is left out of the
  // division.
  const double code = factor == 0 ? volts / lsb : volts / lsb / factor;
  if (!std::isfinite(code)) return 0;
  // Fractions are dropped towards zero. The clamp comes before the cast because converting a
  // double outside the int range is undefined.
  return static_cast<int>(std::clamp(std::trunc(code), -2147483648.0, 2147483647.0));
}

// Reverses VoltsToCode for a factor other than 0, giving the voltage after truncation rather than
// the one entered.
double CodeToVolts(int code, double factor, const GeneratorDeviceInfo& info) { return code * Lsb(info) * factor; }

int ChooseAttenuator(double peak, const GeneratorDeviceInfo& info) {
  if (!info.connected) return 0;
  int r = 0;
  for (std::uint32_t i = 0; i < info.attenuationList.Length(); ++i) {
    // With an amplitude of 1 and factors 1, 0.5, 0.25, a peak of 0.3 passes the first two and
    // stops at the third, so the result is 1. A peak above the full range stops at once and leaves
    // 0.
    if (peak > info.amplitudeAtLoad * info.attenuationList[i]) break;
    r = static_cast<int>(i);
  }
  return r;
}

int ChooseFileAttenuator(double peak, double ampMax, const GeneratorDeviceInfo& info) {
  int i = 0;
  while (static_cast<std::uint32_t>(i) < info.attenuationList.Length() && info.attenuationList[i] * ampMax >= peak) ++i;
  // `i` has counted the entries that cover the peak, so the last of them is one less; the maximum
  // keeps 0 when none does.
  return std::max(i - 1, 0);
}

// Tries every combination of multiplier k, divider 2^m and divider 2^j; k = 400 with m = 0 and j =
// 0 gives 100000000. The strict comparison keeps the first of equally near frequencies.
double NearestSynthesizerFrequency(double x, std::uint32_t tableLength) {
  if (tableLength < 2) return 0;
  double best = 0;
  double distance = 3.4028235e38;
  for (int k = 200; k <= 400; ++k) {
    for (int m = 3; m >= 0; --m) {
      for (std::uint32_t j = 0; j + 2 <= tableLength; ++j) {
        const double f = k * 2000000.0 / (8 * std::ldexp(1.0, m)) / std::ldexp(1.0, static_cast<int>(j));
        if (std::fabs(x - f) < distance) {
          distance = std::fabs(x - f);
          best = f;
        }
      }
    }
  }
  return best;
}

std::optional<double> NearestPlayableFrequency(double x, const std::vector<double>& table, bool hasSynthesizer) {
  const std::size_t n = table.size();
  if (n == 0) return std::nullopt;
  double chosen = table[0];
  // The unsigned n - 2 below would wrap for a single entry, which is therefore answered by
  // table[0] alone.
  if (n >= 2) {
    std::size_t i = 0;
    while (i < n - 2 && !(table[i] <= x)) ++i;
    // The table is expected in falling order. For x = 60 in {100, 50, 25, 12}, this is 50, the
    // first entry not above x, and `upper` is 100, the last not below it. Both searches stay
    // within index n - 2.
    const double lower = table[i];
    std::size_t j = n - 2;
    while (j > 0 && !(table[j] >= x)) --j;
    const double upper = table[j];
    // A tie goes to the upper entry.
    chosen = std::fabs(x - lower) < std::fabs(x - upper) ? lower : upper;
    if (hasSynthesizer) {
      const double s = NearestSynthesizerFrequency(x, static_cast<std::uint32_t>(n));
      if (std::fabs(x - s) < std::fabs(x - chosen)) chosen = s;
    }
  }
  return chosen;
}

RealAmplitude GeneratedRealAmplitude(int signal, double a, double o, int polarity, const ParameterLimits& limits,
                                     double minVolts, double maxVolts) {
  const std::string volt = languages::GetLanguageString(kTextVolt);
  // std::clamp needs AmpMin to be no greater than AmpMax.
  const auto hold = [&](double v) { return std::clamp(v, limits.AmpMin, limits.AmpMax); };
  if (signal == kSignalConstant) {
    const double level = hold(polarity == 1 ? o - a : o + a);
    return {FormatValue(level, volt), minVolts <= level && level <= maxVolts};
  }
  // With offset 1 and amplitude 2, polarity 0 spans 1 to 3, polarity 1 spans -1 to 1, and any
  // other value spans -1 to 3. The voltage check below uses the levels after they are held.
  double low = o - a, high = o + a;
  if (polarity == 0) low = o;
  if (polarity == 1) high = o;
  low = hold(low);
  high = hold(high);
  return {FormatValue(low, volt) + " / " + FormatValue(high, volt), low >= minVolts && high <= maxVolts};
}

RealAmplitude FileRealAmplitude(double o, double ampMax, double factor, double minVolts, double maxVolts) {
  const std::string volt = languages::GetLanguageString(kTextVolt);
  const double r = ampMax * factor;
  // The absolute value keeps the clamp's bounds in order even for a negative product. With r = 0.5
  // and an offset of 0.2 the levels are -0.3 and 0.5, the upper one held down from 0.7.
  const double low = std::clamp(o - r, -std::fabs(r), std::fabs(r));
  const double high = std::clamp(o + r, -std::fabs(r), std::fabs(r));
  return {FormatValue(low, volt) + " / " + FormatValue(high, volt), low >= minVolts && high <= maxVolts};
}

}  // namespace generator
