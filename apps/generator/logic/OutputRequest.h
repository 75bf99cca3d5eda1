// What an output start sends: the synthesis module's request and the board's
// initialisation, filled from the settings and the board.
#pragma once

#include <cstdint>

#include "sdk/QorBuffers.h"

struct QorInitKVON;
struct QorKPXDataWavesmithBase;

namespace generator {

struct GeneratorSettings;
struct GeneratorDeviceInfo;

// The module's signal kind of a signal index (the file signal and any other
// index: 6).
std::uint32_t SynthesisTypeOf(int signal);
// The larger output magnitude of `amplitude` around `offset`.
double PeakOutput(double offset, double amplitude);
// The amplitude's DAC code (not shifted): an amplitude of 0 is code 1 for
// every signal but the constant one.
int AmplitudeCodeOf(int signal, double amplitude, double factor, const GeneratorDeviceInfo& info);
// The generation mode a start uses: 3 (the synthesizer) on a board that has
// one, so that the module and the board's control bit agree.
std::uint32_t EffectiveGenerationMode(std::uint32_t mode, const GeneratorDeviceInfo& info);

// Start types of the board's initialisation.
inline constexpr std::uint32_t kProgramStartType = 1;
inline constexpr std::uint32_t kExternalStartType = 4;

// The board's initialisation: start type (external when "DACUseExt" is 4,
// else the program start), DAC frequency, attenuator and the
// control bits (start edge, continuous output, filter, synthesizer).
void FillKvonInit(QorInitKVON& init, const GeneratorSettings& settings, std::uint32_t generationMode, double frequency,
                  int attenuator);

// What filling the request computed for the labels.
struct SynthesisCodes {
  int offsetCode = 0;
  double realOffset = 0;  // the offset the board produces
  int amplitudeCode = 0;  // not shifted
  double realAmplitude = 0;
};
// Fills the request for a synthesised signal from the settings, the period
// (for a duration of 0), the entered offset and the attenuator; the board's
// frequency range and clock list are taken from the board at every start.
// The output buffer is left to the caller.
SynthesisCodes FillSynthesisRequest(QorKPXDataWavesmithBase& request, const GeneratorSettings& settings, double period,
                                    double offset, int attenuatorIndex, std::uint32_t generationMode,
                                    const GeneratorDeviceInfo& info);

// Whether the module's answer can be sent: at least 2 samples, and no more
// than its buffer holds.
bool ModuleAnswerSendable(const QorBufferTypeS16& output);

}  // namespace generator
