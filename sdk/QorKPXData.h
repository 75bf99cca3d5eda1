// Request records of the algorithm modules (IKPX::Execute).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/QorBuffers.h"
#include "sdk/QorTypes.h"

// The signal-synthesis request: one block of DAC codes for one waveform.
// Field order and widths are those the module expects; the gap members keep
// the 32-bit offsets (the size field holds this build's sizeof).
struct QorKPXDataWavesmithBase : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC07005u;

  // Signal kinds of `signalKind`.
  static constexpr std::uint32_t kSine = 0;
  static constexpr std::uint32_t kTriangle = 1;
  static constexpr std::uint32_t kSaw = 2;
  static constexpr std::uint32_t kMeander = 3;
  static constexpr std::uint32_t kConstant = 4;
  static constexpr std::uint32_t kPulse = 5;
  static constexpr std::uint32_t kFile = 6;

  // Generation modes of `generationMode`.
  static constexpr std::uint32_t kNearestFrequency = 0;
  static constexpr std::uint32_t kMostPoints = 1;
  static constexpr std::uint32_t kSynthesizer = 3;
  static constexpr std::uint32_t kWholeMemory = 100;

  QorBufferTypeS16 output{32};          // the samples to send; the module sets the length
  std::uint32_t gap28 = 0;
  alignas(8) double minFrequency = 1000.0;   // board's lowest DAC frequency, Hz
  alignas(8) double maxFrequency = 2000.0;   // board's highest DAC frequency, Hz
  QorBufferTypeDouble frequencyList{32};     // the board's DAC clocks
  std::uint32_t impulseOptimize = 0;
  std::uint32_t generationMode = 0;
  std::uint32_t sampleBits = 14;
  std::int32_t amplitudeCode = 4095;         // amplitude code shifted left by 2
  std::int32_t offsetCode = 0;
  std::uint32_t signalKind = 0;
  std::uint32_t unused92 = 0;
  alignas(8) double frequency = 1000.0;      // requested; achieved on return
  alignas(8) double unused104 = 1000.0;
  std::uint8_t single = 0;                   // 1: one period
  std::uint8_t gap113[7] = {};
  std::uint64_t zero120 = 0;
  std::uint32_t polarity = 0;                // 0 positive, 1 negative, 2 bipolar
  std::uint32_t gap132 = 0;
  std::uint64_t zero136 = 0;
  std::uint32_t sawFalling = 0;
  std::uint32_t gap148 = 0;
  alignas(8) double samplingFrequency = 1000.0;  // written by the module
  std::uint32_t unused160 = 0;
  std::uint32_t gap164 = 0;
  alignas(8) double duration = 0.0;          // pulse length, s; achieved on return

  QorKPXDataWavesmithBase() : QorBaseType(sizeof(QorKPXDataWavesmithBase), kType) {}
  QorKPXDataWavesmithBase(const QorKPXDataWavesmithBase&) = delete;
  QorKPXDataWavesmithBase& operator=(const QorKPXDataWavesmithBase&) = delete;
};

static_assert(QorKPXDataWavesmithBase::kType == QorDataTypeId("QorKPXDataWavesmithBase"));

QOR_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(QorKPXDataWavesmithBase, output) == 8);
#if QOR_POINTER_32
static_assert(sizeof(QorKPXDataWavesmithBase) == 176);
static_assert(offsetof(QorKPXDataWavesmithBase, minFrequency) == 32 &&
              offsetof(QorKPXDataWavesmithBase, maxFrequency) == 40 &&
              offsetof(QorKPXDataWavesmithBase, frequencyList) == 48 &&
              offsetof(QorKPXDataWavesmithBase, impulseOptimize) == 68 &&
              offsetof(QorKPXDataWavesmithBase, generationMode) == 72 &&
              offsetof(QorKPXDataWavesmithBase, sampleBits) == 76 &&
              offsetof(QorKPXDataWavesmithBase, amplitudeCode) == 80 &&
              offsetof(QorKPXDataWavesmithBase, offsetCode) == 84 &&
              offsetof(QorKPXDataWavesmithBase, signalKind) == 88 &&
              offsetof(QorKPXDataWavesmithBase, frequency) == 96 && offsetof(QorKPXDataWavesmithBase, single) == 112 &&
              offsetof(QorKPXDataWavesmithBase, zero120) == 120 &&
              offsetof(QorKPXDataWavesmithBase, polarity) == 128 &&
              offsetof(QorKPXDataWavesmithBase, zero136) == 136 &&
              offsetof(QorKPXDataWavesmithBase, sawFalling) == 144 &&
              offsetof(QorKPXDataWavesmithBase, samplingFrequency) == 152 &&
              offsetof(QorKPXDataWavesmithBase, unused160) == 160 &&
              offsetof(QorKPXDataWavesmithBase, duration) == 168);
#endif
QOR_LAYOUT_CHECKS_END
