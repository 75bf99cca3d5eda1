// The signal synthesis of the simulated algorithm module "KPX_Wavesmith":
// one block of 16-bit DAC codes for a waveform, computed in place in a
// QorKPXDataWavesmithBase request. Deterministic: the same request gives the
// same block.
//
// Sampling frequencies (candidates): the non-zero entries of frequencyList
// (unused entries are zeros) and each of them divided by powers of two, within
// [minFrequency, maxFrequency]; in generation mode 3 (synthesizer) instead the
// grid k x 250000 / 2^(m + j) Hz (k = 200..400, m = 0..3, j = 0..clocks - 2).
// For each candidate Fs the period has n = Fs / frequency samples, rounded,
// at least 2 and at most the memory (the output buffer's length, or its
// capacity when the length is 0); the block holds P whole periods (as many as
// fit, one when `single`), L = n x P samples. Mode 100 (whole memory) instead
// fills the whole memory with the whole number of periods P nearest to
// L x frequency / Fs. The achieved frequency is P x Fs / L.
//   mode 0, 3 and any other: the candidate with the least frequency error;
//   mode 1: of the candidates within 0.1 % the one with most samples per
//           period, else as mode 0;
//   mode 100: the least error.
// Ties go to the higher sampling frequency.
//
// Levels: amplitudeCode A (already shifted left by 2) and offsetCode O span
// [O, O + A] for positive polarity (0), [O - A, O] for negative (1) and
// [O - A, O + A] for bipolar (2); the constant signal is the one level O - A
// (negative) or O + A. Levels are held within 16 bits and their two low bits
// cleared; so is every sample.
// Kinds: 0 sine (from the low level up), 1 triangle, 2 saw (rising; sawFalling
// 1 mirrors it between the levels), 3 meander, 4 constant, 5 pulse (high for
// `duration` seconds of each period, at least one sample and at most all but
// one; half the period when duration is 0). The shape of one period, sampled
// at the block's own phases, is stretched so that its lowest sample sits on
// the low level and its highest on the high one: every block spans exactly
// the levels, whatever the samples per period.
// Written back: the samples and output's length, samplingFrequency, the
// achieved frequency and, for the pulse, the achieved duration.
// Refused with QOR_API_PARAMETER_INVALID, the request untouched: a wrong
// size or type, kind 6 (file) or any unknown kind, no output buffer, a
// frequency that is not a positive number, no sampling frequency.
#pragma once

#include <cstdint>

#include "sdk/QorKPXData.h"

namespace simboard {

std::uint32_t Synthesize(QorBaseType* request);

}  // namespace simboard
