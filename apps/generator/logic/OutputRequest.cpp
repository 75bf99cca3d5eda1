/*
 * Translates the settings into the two structures an output start needs: the synthesis request and
 * the board's initialisation. Voltages become DAC codes at the chosen attenuator's factor, and are
 * turned back into volts so that labels can show what the codes stand for. The same generation
 * mode should go to both fill functions, as each passes it on in its own form.
 */
#include "apps/generator/logic/OutputRequest.h"

#include <cmath>

#include "apps/generator/logic/GeneratorConfig.h"
#include "apps/generator/logic/GeneratorDevice.h"
#include "apps/generator/logic/GeneratorParameters.h"
#include "sdk/QorKPXData.h"
#include "sdk/QorStructures.h"

namespace generator {

// Both saw directions become one kind here; FillSynthesisRequest restores the direction through
// sawFalling.
std::uint32_t SynthesisTypeOf(int signal) {
  using R = QorKPXDataWavesmithBase;
  switch (signal) {
    case kSignalConstant: return R::kConstant;
    case kSignalSine: return R::kSine;
    case kSignalPulse: return R::kPulse;
    case kSignalMeander: return R::kMeander;
    case kSignalTriangle: return R::kTriangle;
    case kSignalSawRising:
    case kSignalSawFalling: return R::kSaw;
    default: return R::kFile;
  }
}

// The sign of the offset decides which side is larger: offset -1 with amplitude 2 reaches 1
// upwards and 3 downwards, so the result is 3.
double PeakOutput(double offset, double amplitude) {
  const double up = std::fabs(offset + amplitude);
  const double down = std::fabs(offset - amplitude);
  return up >= down ? up : down;
}

int AmplitudeCodeOf(int signal, double amplitude, double factor, const GeneratorDeviceInfo& info) {
  if (amplitude == 0 && signal != kSignalConstant) return 1;
  return VoltsToCode(amplitude, factor, info);
}

std::uint32_t EffectiveGenerationMode(std::uint32_t mode, const GeneratorDeviceInfo& info) {
  return info.hasSynthesizer ? QorKPXDataWavesmithBase::kSynthesizer : mode;
}

void FillKvonInit(QorInitKVON& init, const GeneratorSettings& s, std::uint32_t generationMode, double frequency,
                  int attenuator) {
  // The board knows the program start (1) and the external start (4); any
  // other stored value (the built-in 0) is the program start.
  init.startType = s.DACUseExt == static_cast<int>(kExternalStartType) ? kExternalStartType : kProgramStartType;
  init.frequency = frequency;
  init.attenuator = static_cast<std::uint32_t>(attenuator);
  // Adds 4 when PlayLoop is off, 2 for the filter and 1 for the synthesizer: all three with a
  // start mode of 0 give 7. As this is a sum and not an OR, a start mode that used one of these
  // bits would carry into the next.
  init.control = static_cast<std::uint32_t>(s.DACStartMode) + (s.PlayLoop ? 0 : 4) + (s.FilterActive ? 2 : 0) +
                 (generationMode == QorKPXDataWavesmithBase::kSynthesizer ? 1 : 0);
}

SynthesisCodes FillSynthesisRequest(QorKPXDataWavesmithBase& r, const GeneratorSettings& s, double period,
                                    double offset, int attenuatorIndex, std::uint32_t generationMode,
                                    const GeneratorDeviceInfo& info) {
  SynthesisCodes codes;
  r.signalKind = SynthesisTypeOf(s.SignalType);
  // Written for saws only; for other kinds the request keeps the value it came with.
  if (r.signalKind == QorKPXDataWavesmithBase::kSaw) r.sawFalling = s.SignalType == kSignalSawRising ? 0 : 1;
  r.frequency = s.Frequency;
  const double factor = info.Factor(attenuatorIndex);
  codes.offsetCode = VoltsToCode(offset, factor, info);
  // Computed from the truncated code, so it can be nearer to zero than the entered offset.
  codes.realOffset = CodeToVolts(codes.offsetCode, factor, info);
  r.offsetCode = codes.offsetCode;
  // Set when PlayLoop is on, whereas the control value in FillKvonInit gains its 4 when PlayLoop
  // is off.
  r.single = s.PlayLoop ? 1 : 0;
  r.polarity = static_cast<std::uint32_t>(s.Polarity);
  r.zero120 = 0;
  r.zero136 = 0;
  codes.amplitudeCode = AmplitudeCodeOf(s.SignalType, s.Amplitude, factor, info);
  codes.realAmplitude = CodeToVolts(codes.amplitudeCode, factor, info);
  // The request takes the amplitude code times 4, while `codes` keeps it unshifted. Shifting as
  // unsigned avoids a left shift of a negative int, which was undefined before C++20; -3 becomes
  // -12.
  r.amplitudeCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(codes.amplitudeCode) << 2);
  // A duration of 0 means half the period: 0.001 gives 0.0005.
  r.duration = s.Duration != 0 ? s.Duration : period * 0.5;
  r.impulseOptimize = static_cast<std::uint32_t>(s.ImpulseOptimize);
  r.generationMode = generationMode;
  // The clocks of the board in use now: a board chosen since the last start
  // has its own.
  r.frequencyList = info.frequencyList;
  r.minFrequency = info.minFrequency;
  r.maxFrequency = info.maxFrequency;
  r.sampleBits = 16;
  return codes;
}

bool ModuleAnswerSendable(const QorBufferTypeS16& output) {
  // The length is compared with the capacity because the module reports it; a larger one would
  // make a reader run past the buffer.
  return output.data != nullptr && output.Length() >= 2 && output.Length() <= output.Capacity();
}

}  // namespace generator
