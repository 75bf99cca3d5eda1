// What choosing a parameter for the digit row sets: limits and their labels,
// unit, keypad units, slider scale, and the order in which the numeric pad's
// "/" walks the choices.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "apps/generator/logic/SliderScale.h"

namespace generator {

struct ParameterLimits;
struct GeneratorDeviceInfo;

enum class SliderVisibility { kHide, kKeep, kShow };

struct ParameterChoice {
  int parameter = 0;
  double min = 0;
  double max = 0;
  std::string minBar, maxBar, unitName;
  std::array<int, 3> keypadExponents{0, 0, 0};
  std::array<std::string, 3> keypadCaptions;
  SliderScale slider;
  SliderVisibility sliderVisibility = SliderVisibility::kHide;
  bool wholeNumbers = false;   // the block parameters: no decimal point
  bool applyRowFirst = false;  // period and duration hand the row to the parameter being left
  bool negativeAllowed = false;
};

// Amplitude, frequency, period, duration, block start or block size
// (parameters 0..5). The file signal's frequency is the board's DAC range;
// the block limits follow the file's last sample index (0: no file).
ParameterChoice MainParameterChoice(int parameter, const ParameterLimits& limits, bool fileSignal,
                                    const GeneratorDeviceInfo& info, int fileLastIndex);

// An additional parameter as its window reports it.
struct AdditionalParameter {
  bool hasLimits = false;  // it has limits and accepts negative values
  double max = 0;
  double min = 0;
  int unitCode = 0;  // the unit is text 150 + unitCode
  std::array<int, 3> exponents{0, 0, 0};
  std::optional<std::array<std::string, 3>> captions;
};
// The additional window's parameter `index`: 6, the offset, ranges over
// +-2 x the amplitude at the load in volts (unit code 18, units V, mV, uV);
// any other index has no limits (0, 0, unit 0) and no captions.
AdditionalParameter AdditionalParameterOf(int index, double amplitudeAtLoad);
ParameterChoice AdditionalParameterChoice(int index, const AdditionalParameter& p);

// The keypad's unit captions for parameters 0..3 (volts, hertz or seconds
// with their prefixes); none for the others.
std::optional<std::array<std::string, 3>> MainUnitCaptions(int parameter);

// The choices the numeric pad's "/" walks: amplitude, frequency, period,
// duration, additional.
enum Choice : int {
  kChoiceAmplitude = 0,
  kChoiceFrequency = 1,
  kChoicePeriod = 2,
  kChoiceDuration = 3,
  kChoiceAdditional = 4,
};
// The first enabled choice after the one of `selectedParameter`, cyclically;
// from a block or additional parameter the walk covers amplitude to duration
// only. -1 when none is enabled.
int NextChoice(int selectedParameter, const std::array<bool, 5>& enabled);

}  // namespace generator
