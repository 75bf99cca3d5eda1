/*
 * Describes, for the parameter being edited, its range, bar texts, keypad units and slider scale.
 * Main parameters take their range from the signal limits, the board or the loaded file; the
 * additional one first gets an AdditionalParameter, from which its choice is then built. Results
 * are returned as plain values, and no state is kept between calls. A separate function finds
 * which enabled choice comes next.
 */
#include "apps/generator/logic/ParameterChoice.h"

#include <cmath>

#include "apps/common/languages/LanguageStrings.h"
#include "apps/generator/logic/GeneratorConstants.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "apps/generator/logic/GeneratorTexts.h"

namespace generator {

namespace {

std::string Text(int id) { return languages::GetLanguageString(id); }

// Unit text ids of parameters 0..3 and the prefixes of their second and
// third keypad units.
struct MainUnit {
  int unit;
  int prefix2;
  int prefix3;
  // Powers of ten in the order of the captions: plain unit, second prefix, third prefix.
  std::array<int, 3> exponents;
};
MainUnit MainUnitOf(int parameter) {
  switch (parameter) {
    case kParamAmplitude: return {kTextVolt, kTextPrefixMilli, kTextPrefixMicro, {0, -3, -6}};
    case kParamFrequency: return {kTextHertz, kTextPrefixKilo, kTextPrefixMega, {0, 3, 6}};
    // Period and duration share seconds; any other number would land here too, so callers check
    // the range first.
    default: return {kTextSecond, kTextPrefixMilli, kTextPrefixMicro, {0, -3, -6}};
  }
}

SliderScale LinearSliderScale(double min, double max, bool noFile) {
  SliderScale s;
  s.logScale = false;
  s.origin = 0;
  s.step = noFile ? 1.0L : static_cast<long double>(max) / kLinearSliderPositions;
  // The slider counts in steps, so with a step of 0.5 a minimum of 2 is position 4. The step is 0
  // when the maximum is 0, as for the block start with a last index of 1, and the test avoids that
  // division.
  s.min = s.step == 0 ? 0 : static_cast<int>(std::trunc(min / s.step));
  s.max = kLinearSliderPositions;
  return s;
}

}  // namespace

std::optional<std::array<std::string, 3>> MainUnitCaptions(int parameter) {
  // Keeps block and additional parameters away from MainUnitOf, which would give them seconds.
  if (parameter < kParamAmplitude || parameter > kParamDuration) return std::nullopt;
  const MainUnit u = MainUnitOf(parameter);
  const std::string unit = Text(u.unit);
  return std::array<std::string, 3>{unit, Text(u.prefix2) + unit, Text(u.prefix3) + unit};
}

ParameterChoice MainParameterChoice(int parameter, const ParameterLimits& limits, bool fileSignal,
                                    const GeneratorDeviceInfo& info, int fileLastIndex) {
  ParameterChoice c;
  c.parameter = parameter;
  if (parameter == kParamBlockStart || parameter == kParamBlockSize) {
    const bool noFile = fileLastIndex == 0;
    c.wholeNumbers = true;
    if (parameter == kParamBlockStart) {
      c.min = 0;
      // With a last index of 9 the start goes up to 8 and the size up to 10, so the latest start
      // still leaves the smallest block of 2. The 1.0 makes this double arithmetic, which cannot
      // overflow an int.
      c.max = noFile ? 0 : fileLastIndex - 1.0;
    } else {
      c.min = 2;
      c.max = noFile ? 2 : fileLastIndex + 1.0;
    }
    c.minBar = std::to_string(static_cast<long long>(c.min));
    c.maxBar = std::to_string(static_cast<long long>(c.max));
    c.slider = LinearSliderScale(c.min, c.max, noFile);
    return c;
  }
  const MainUnit u = MainUnitOf(parameter);
  const std::string unit = Text(u.unit);
  c.unitName = unit;
  c.keypadExponents = u.exponents;
  // The optional is dereferenced unchecked, so apart from the two block parameters handled above,
  // only amplitude to duration may be passed in.
  c.keypadCaptions = *MainUnitCaptions(parameter);
  double barMin = 0;
  switch (parameter) {
    case kParamAmplitude:
      c.min = 0;
      c.max = limits.AmpMax;
      c.slider = LogSliderScale(c.max, 0);
      barMin = 0;
      break;
    case kParamFrequency:
      if (fileSignal) {
        // A file is played at the DAC frequency itself, so the board's own range applies instead
        // of the signal's limits.
        c.min = info.minFrequency;
        c.max = info.maxFrequency;
        c.slider = LogSliderScale(c.max, c.min);
      } else {
        c.min = limits.FreqMin;
        c.max = limits.FreqMax;
        c.slider = LogSliderScale(c.max, 0);
      }
      barMin = c.min;
      break;
    case kParamPeriod:
      c.min = limits.PeriodMin;
      c.max = limits.PeriodMax;
      c.slider = LogSliderScale(c.max, c.min);
      c.applyRowFirst = true;
      barMin = c.min;
      break;
    default:
      c.parameter = kParamDuration;
      c.min = limits.DurMin;
      c.max = limits.DurMax;
      c.slider = LogSliderScale(c.max, c.min);
      c.applyRowFirst = true;
      c.sliderVisibility = SliderVisibility::kKeep;
      // The bar text starts at 0 although the accepted minimum is DurMin.
      barMin = 0;
      break;
  }
  c.minBar = FormatValue(barMin, unit);
  c.maxBar = FormatValue(c.max, unit);
  return c;
}

AdditionalParameter AdditionalParameterOf(int index, double amplitudeAtLoad) {
  AdditionalParameter p;
  // Any other index gets the default-built parameter.
  if (index != kParamAdditional) return p;
  p.hasLimits = true;
  // Twice the amplitude on both sides: an amplitude of 5 allows -10 to 10.
  p.max = 2 * amplitudeAtLoad;
  p.min = -p.max;
  p.unitCode = kTextVolt - 150;
  p.exponents = {0, -3, -6};
  p.captions = std::array<std::string, 3>{kFixedOffsetUnits[0], kFixedOffsetUnits[1], kFixedOffsetUnits[2]};
  return p;
}

ParameterChoice AdditionalParameterChoice(int index, const AdditionalParameter& p) {
  ParameterChoice c;
  c.parameter = index;
  c.min = p.min;
  c.max = p.max;
  c.negativeAllowed = p.hasLimits;
  const std::string unit = Text(150 + p.unitCode);
  c.unitName = unit;
  c.minBar = FormatValue(p.min, unit);
  c.maxBar = FormatValue(p.max, unit);
  c.keypadExponents = p.exponents;
  // Without captions the choice keeps its default ones.
  if (p.captions) c.keypadCaptions = *p.captions;
  c.sliderVisibility = SliderVisibility::kShow;
  double min = p.min;
  double max = p.max;
  SliderScale& s = c.slider;
  s.logScale = false;
  s.origin = 0;
  // Moves a range that starts below zero so the slider counts from 0, with `origin` holding the
  // shift: -10 to 10 becomes 0 to 20 with origin -10.
  if (min < 0) {
    s.origin = min;
    max -= min;
    min = 0;
  }
  s.step = static_cast<long double>(max - min) / kLinearSliderPositions;
  s.min = static_cast<int>(std::trunc(min));
  // An empty range has a step of 0 and collapses to one position. The cap stops a rounded quotient
  // from passing the last position.
  s.max = s.step == 0 ? s.min : static_cast<int>(std::min<long double>(std::trunc(max / s.step), kLinearSliderPositions));
  return c;
}

int NextChoice(int selectedParameter, const std::array<bool, 5>& enabled) {
  if (selectedParameter >= kParamAmplitude && selectedParameter <= kParamDuration) {
    for (int i = 1; i <= 5; ++i) {
      // Starts after the selected choice and wraps round, reaching the selected one last: from 3
      // the order is 4, 0, 1, 2, 3. It is therefore returned again when it is the only one
      // enabled.
      const int c = (selectedParameter + i) % 5;
      if (enabled[c]) return c;
    }
    return -1;
  }
  // A selection outside amplitude to duration has no place in the cycle, so the search starts from
  // the first choice; -1 means none was enabled.
  for (int c = kChoiceAmplitude; c <= kChoiceDuration; ++c) {
    if (enabled[c]) return c;
  }
  return -1;
}

}  // namespace generator
