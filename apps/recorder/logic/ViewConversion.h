// The live view's conversion of read-back samples: with digital lines in the
// sample words, each word reduced to its converter code and the lines drawn
// as two-level traces beside (or instead of) the analog channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace strommel {

inline constexpr int kDigitalLines = 32;

// The look of the digital traces, held by the live view: per line its zero
// level (-1000 to 1000) and amplitude (0 to 1000), both thousandths of the Y
// maximum, and its colour; the Y maximum of the previous paint; the traces
// the last conversion produced.
struct DigitalTraceLooks {
  std::int32_t zeroLevel[kDigitalLines] = {};
  std::int32_t ampLevel[kDigitalLines] = {};
  COLORREF lineColour[kDigitalLines] = {};
  std::int32_t yMaximum = 0;
  std::int32_t traceCount = 0;

  DigitalTraceLooks();
};

// Where the code and the lines sit in a sample word.
struct SampleLayout {
  bool useDigitalLines = false;
  bool codeInLowBits = false;  // the converter's code occupies bit 0 up
  std::int32_t digitalShift = 0;
  std::int32_t adcShift = 0;
  bool dataSigned = true;
};

// Signal modes: only analog, analog and digital, only digital.
inline constexpr int kSignalAnalog = 0;
inline constexpr int kSignalAnalogAndDigital = 1;
inline constexpr int kSignalDigital = 2;

// The conversion. `samples` holds count words (frames x n). The colour list
// is refilled: the n analog colours, then (mode 1) the line colours, or
// (mode 2) the line colours alone. 1 done (no channels for an unknown mode),
// -1 a null out pointer, -2 no samples or no channels, -3 no memory for the
// work buffer (`capacity` counts its bytes). The returned data stay valid until the next call. Traces
// beyond the sample type's range are held at its limits. 32-bit samples are
// always taken as signed.
int ConvertForView(const std::int16_t* samples, std::uint32_t count, const std::int16_t** out,
                   std::uint32_t* outCount, std::uint32_t n, std::uint32_t* outChannels, int signalMode,
                   DigitalTraceLooks& looks, const COLORREF* analogColours, std::vector<COLORREF>& colours,
                   const SampleLayout& layout, std::unique_ptr<std::byte[]>& buffer, std::uint32_t& capacity);
int ConvertForView(const std::int32_t* samples, std::uint32_t count, const std::int32_t** out,
                   std::uint32_t* outCount, std::uint32_t n, std::uint32_t* outChannels, int signalMode,
                   DigitalTraceLooks& looks, const COLORREF* analogColours, std::vector<COLORREF>& colours,
                   const SampleLayout& layout, std::unique_ptr<std::byte[]>& buffer, std::uint32_t& capacity);

}  // namespace strommel
