// The generator's parameter limits, value texts, DAC codes, attenuator choice
// and the DAC frequency a board is expected to play.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace generator {

struct GeneratorDeviceInfo;

// Indexes of the parameter under edit.
enum Parameter : int {
  kParamAmplitude = 0,
  kParamFrequency = 1,
  kParamPeriod = 2,
  kParamDuration = 3,
  kParamBlockStart = 4,
  kParamBlockSize = 5,
  kParamAdditional = 6,
};

// Signal indexes of the signal list.
enum Signal : int {
  kSignalConstant = 0,
  kSignalSine = 1,
  kSignalPulse = 2,
  kSignalMeander = 3,
  kSignalTriangle = 4,
  kSignalSawRising = 5,
  kSignalSawFalling = 6,
  kSignalFile = 7,
};

struct ParameterLimits {
  double AmpMax, AmpMin, FreqMax, FreqMin, PeriodMax, PeriodMin, DurMax, DurMin;
  static ParameterLimits BuiltIn();
};

// The limit tables of the signal kinds (constant, sine, impulse, meander,
// triangle, saw) and the limits in use.
struct LimitTables {
  std::array<ParameterLimits, 6> tables;
  ParameterLimits current;
  LimitTables();
  // Copies the leading members of the signal's table into `current`: 2 for
  // the constant signal, all 8 for the impulse, 6 for the others, none for
  // the file signal.
  void SelectSignalLimits(int signal);
  // The amplitude limits of every table and of `current` become +-amplitude.
  void ApplyAmplitude(double amplitudeAtLoad);
};

// The magnitude scaled to its prefix and the prefix's power of ten.
std::pair<double, int> ScaleToPrefix(double a);
// "<number> <prefix><unit>": the scaled magnitude with six decimals cut to
// seven characters, a minus sign in front for negative values. The prefixes
// are texts 161-166 of the loaded language (10^-12: "п" or "p").
std::string FormatValue(double x, const std::string& unit);

// DAC codes of a voltage for the board and an attenuation factor; code 0
// while the amplitude at the load is 0 or less.
int VoltsToCode(double volts, double factor, const GeneratorDeviceInfo& info);
double CodeToVolts(int code, double factor, const GeneratorDeviceInfo& info);

// The finest attenuator whose range (amplitude at the load x factor) still
// covers `peak`; 0 when the board is not connected.
int ChooseAttenuator(double peak, const GeneratorDeviceInfo& info);
// The same for file playback, with the amplitude limit as the reference.
int ChooseFileAttenuator(double peak, double ampMax, const GeneratorDeviceInfo& info);
// The synthesizer frequency nearest to x for a frequency table of
// `tableLength` entries; 0 for fewer than two entries.
double NearestSynthesizerFrequency(double x, std::uint32_t tableLength);
// The DAC frequency a board with this table is expected to use for x; one
// entry is the answer for a one-entry table, none for an empty one.
std::optional<double> NearestPlayableFrequency(double x, const std::vector<double>& table, bool hasSynthesizer);

// The real-amplitude label and whether the output stays within the voltage
// limits.
struct RealAmplitude {
  std::string text;
  bool inRange = true;
};
// A generated signal: the levels of `polarity` around offset o for the real
// amplitude, each held within [AmpMin, AmpMax].
RealAmplitude GeneratedRealAmplitude(int signal, double realAmplitude, double offset, int polarity,
                                     const ParameterLimits& limits, double minVolts, double maxVolts);
// File playback with the attenuator `fileAttenuator`.
RealAmplitude FileRealAmplitude(double offset, double ampMax, double factor, double minVolts, double maxVolts);

}  // namespace generator
