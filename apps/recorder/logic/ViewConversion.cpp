/*
 * Prepares raw board samples for the live view by separating the measured code from the digital
 * lines packed into the same words. Without digital lines the caller's samples are passed straight
 * through. Otherwise frames are rebuilt in a reusable buffer, with the analog codes first and one
 * trace per digital line after them, and the colour list follows the same order. Both sample
 * widths share one template. The result therefore points either into the input or into the buffer,
 * and stays valid only while that memory is kept and not overwritten.
 */
#include "apps/recorder/logic/ViewConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

namespace strommel {

DigitalTraceLooks::DigitalTraceLooks() {
  for (int i = 0; i < kDigitalLines; ++i) {
    // The amplitude must not be 0, or a line's high and low levels would coincide. As a COLORREF,
    // 255 is pure red.
    ampLevel[i] = 1;
    lineColour[i] = 255;
  }
}

namespace {

// Extracts the analog code from a word, either from its low bits or by shifting away the bits
// below it. The low-bit form needs its sign restored: a signed 14-bit 0x3FFE has bit 13 set, so
// the upper bits are filled and the result is 0xFFFE, which is -2.
template <class T>
T CodeOf(T word, const SampleLayout& layout, bool isSigned) {
  using U = std::make_unsigned_t<T>;
  constexpr int width = static_cast<int>(sizeof(T) * 8);
  if (layout.codeInLowBits) {
    const int bits = std::clamp(layout.digitalShift, 0, width);
    // With no bits or the full width there is nothing to mask, and the shifts below would be out
    // of range.
    if (bits == 0 || bits == width) return word;
    const U mask = static_cast<U>((U{1} << bits) - 1);
    const U low = static_cast<U>(static_cast<U>(word) & mask);
    if (isSigned && (low & (U{1} << (bits - 1))) != 0) return static_cast<T>(low | static_cast<U>(~mask));
    return static_cast<T>(low);
  }
  const int shift = std::clamp(layout.adcShift, 0, width - 1);
  if (isSigned) return static_cast<T>(word >> shift);
  // Going through the unsigned type brings in zeros: 0xFFF0 shifted by 4 becomes 4095, where the
  // signed branch gives -1.
  return static_cast<T>(static_cast<U>(word) >> shift);
}

// Levels are thousandths of yMaximum. For signed data with zero 500, amp 100 and yMaximum 8192,
// bit 1 gives 4096 + 819 = 4915, and bit 0 gives 4096. Unsigned data maps zero levels from -1000
// to 1000 onto 0 to yMaximum, so level 0 lies at 4096.
template <class T>
T TraceValue(std::int32_t zero, std::int32_t amp, std::int32_t yMaximum, unsigned bit, bool isSigned) {
  const double d = std::trunc(amp * 0.001 * yMaximum * bit);
  const double v = isSigned ? std::trunc(zero * 0.001 * yMaximum + d) : std::trunc((zero + 1000) * 0.001 * yMaximum * 0.5 + d);
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  // Clamped first, because casting a double the type cannot hold is undefined.
  return static_cast<T>(std::clamp(v, low, high));
}

// Returns 1 on success, -1 for a missing output pointer, -2 for no input and -3 when the buffer
// cannot be had. A success can still carry zero channels, so callers must check the count as well.
// After -1 or -3 the outputs are not written.
template <class T>
int Convert(const T* samples, std::uint32_t count, const T** out, std::uint32_t* outCount, std::uint32_t n,
            std::uint32_t* outChannels, int signalMode, DigitalTraceLooks& looks, const COLORREF* analogColours,
            std::vector<COLORREF>& colours, const SampleLayout& layout, std::unique_ptr<std::byte[]>& buffer,
            std::uint32_t& capacity, bool isSigned) {
  if (out == nullptr || outCount == nullptr || outChannels == nullptr) return -1;
  colours.clear();
  if (samples == nullptr || count == 0 || n == 0) {
    *out = nullptr;
    *outCount = 0;
    *outChannels = 0;
    return -2;
  }
  for (std::uint32_t k = 0; k < n; ++k) colours.push_back(analogColours != nullptr ? analogColours[k] : 0);
  if (!layout.useDigitalLines) {
    *out = samples;
    *outCount = count;
    *outChannels = n;
    looks.traceCount = 0;
    return 1;
  }
  constexpr int width = static_cast<int>(sizeof(T) * 8);
  // The lines are the bits the code leaves free: 16-bit words with the code in the low 14 bits
  // have 2, and a code shifted up by 4 has 4. The clamp keeps the line indexes within the tables.
  const std::uint32_t lines = static_cast<std::uint32_t>(
      std::clamp(layout.codeInLowBits ? width - layout.digitalShift : layout.adcShift, 0, kDigitalLines));
  // An incomplete last frame is dropped: 1003 samples of 4 channels give 250 frames.
  const std::uint32_t frames = count / n;
  std::uint32_t perFrame = 0;
  if (signalMode == kSignalAnalog) perFrame = n;
  if (signalMode == kSignalAnalogAndDigital) perFrame = n + lines;
  if (signalMode == kSignalDigital) perFrame = lines;
  if (signalMode == kSignalDigital) colours.clear();
  if (signalMode == kSignalAnalogAndDigital || signalMode == kSignalDigital) {
    for (std::uint32_t j = 0; j < lines; ++j) colours.push_back(looks.lineColour[j]);
  }
  // Reached in digital mode without lines or with an unknown mode, and counts as success with
  // nothing to draw.
  if (perFrame == 0) {
    *out = nullptr;
    *outCount = 0;
    *outChannels = 0;
    looks.traceCount = 0;
    return 1;
  }
  // Computed in 64 bits, since added traces can make the output larger than the 32-bit input count
  // suggests.
  const std::uint64_t needed = std::uint64_t{frames} * perFrame;
  const std::uint64_t bytes = needed * sizeof(T);
  // The buffer only grows, so repeated calls of similar size do not allocate. Capacity is in bytes
  // and is set to 0 on failure, to match the released buffer.
  if (bytes > capacity || !buffer) {
    buffer.reset(bytes > std::numeric_limits<std::uint32_t>::max() ? nullptr : new (std::nothrow) std::byte[bytes]);
    if (!buffer) {
      capacity = 0;
      return -3;
    }
    capacity = static_cast<std::uint32_t>(bytes);
  }
  T* to = reinterpret_cast<T*>(buffer.get());
  const bool withCodes = signalMode != kSignalDigital;
  const bool withTraces = signalMode != kSignalAnalog;
  // Each line's two levels, worked out once.
  T levels[kDigitalLines][2] = {};
  for (std::uint32_t j = 0; j < lines; ++j) {
    for (unsigned bit = 0; bit < 2; ++bit) {
      levels[j][bit] = TraceValue<T>(looks.zeroLevel[j], looks.ampLevel[j], looks.yMaximum, bit, isSigned);
    }
  }
  for (std::uint32_t f = 0; f < frames; ++f) {
    const T* frame = samples + std::size_t{f} * n;
    T* o = to + std::size_t{f} * perFrame;
    if (withCodes) {
      for (std::uint32_t k = 0; k < n; ++k) o[k] = CodeOf(frame[k], layout, isSigned);
      // Moves past the codes so that the traces follow them. In digital mode they start the frame.
      o += n;
    }
    if (withTraces) {
      using U = std::make_unsigned_t<T>;
      const U bits = static_cast<U>(static_cast<U>(frame[0]) >> std::clamp(layout.digitalShift, 0, width - 1));
      for (std::uint32_t j = 0; j < lines; ++j) o[j] = levels[j][(bits >> j) & 1u];
    }
  }
  // Tells the view how many channels at the end of each frame are traces.
  looks.traceCount = withTraces ? static_cast<std::int32_t>(lines) : 0;
  *out = to;
  *outCount = static_cast<std::uint32_t>(needed);
  *outChannels = perFrame;
  return 1;
}

}  // namespace

int ConvertForView(const std::int16_t* samples, std::uint32_t count, const std::int16_t** out,
                   std::uint32_t* outCount, std::uint32_t n, std::uint32_t* outChannels, int signalMode,
                   DigitalTraceLooks& looks, const COLORREF* analogColours, std::vector<COLORREF>& colours,
                   const SampleLayout& layout, std::unique_ptr<std::byte[]>& buffer, std::uint32_t& capacity) {
  // For 16-bit words the layout decides whether codes are signed.
  return Convert(samples, count, out, outCount, n, outChannels, signalMode, looks, analogColours, colours, layout,
                 buffer, capacity, layout.dataSigned);
}

int ConvertForView(const std::int32_t* samples, std::uint32_t count, const std::int32_t** out,
                   std::uint32_t* outCount, std::uint32_t n, std::uint32_t* outChannels, int signalMode,
                   DigitalTraceLooks& looks, const COLORREF* analogColours, std::vector<COLORREF>& colours,
                   const SampleLayout& layout, std::unique_ptr<std::byte[]>& buffer, std::uint32_t& capacity) {
  // 32-bit words are always treated as signed, whatever the layout says.
  return Convert(samples, count, out, outCount, n, outChannels, signalMode, looks, analogColours, colours, layout,
                 buffer, capacity, true);
}

}  // namespace strommel
