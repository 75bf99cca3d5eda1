// A USB board that carries its digital input lines in its sample words: 16
// channels of 12-bit codes in the top bits of 16-bit words, the state of 4
// input lines in the low bits of every word of a frame. Line j changes every
// 2^(j + 4) frames.
#include "boards/SimDigitalLineBoard.h"

#include "sdk/QorCaps.h"

namespace simboard {

BoardProfile DigitalLineBoardProfile() {
  return {.registryName = "QSB-1612D",
          .fullName = "QSB-1612D USB 2.0 ADC board, 16 channels, 12 bit, 4 digital lines",
          .usb = true,
          .init = InitKind::Dma,
          .baseList = {0},
          .serialBase = 16120001,
          .channels = 16,
          .bits = 12,
          .inputRange = 10.0,
          .rateList = {200000.0, 100000.0, 50000.0, 20000.0, 10000.0, 5000.0, 2000.0, 1000.0},
          .minRate = 1000.0,
          .maxRate = 200000.0,
          .minBuffer = 64,
          .maxBuffer = 1u << 20,
          .gains = {1, 2, 4, 8},
          .digitalLines = 4,
          .extraCaps = {QOR_CAPS_DEVICE_GAINS_PER_CHANNEL, QOR_CAPS_DEVICE_DIGITAL_PORT_DATA_WITH_ANALOG_DATA}};
}

void StampDigitalLines(std::int16_t* words, std::uint64_t firstFrame, std::uint32_t frames, std::size_t n,
                       unsigned lines) {
  if (lines == 0 || n == 0) return;
  const unsigned count = lines > 16 ? 16 : lines;
  const auto mask = static_cast<std::uint16_t>((1u << count) - 1u);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::uint64_t frame = firstFrame + f;
    std::uint16_t state = 0;
    for (unsigned j = 0; j < count; ++j) state |= static_cast<std::uint16_t>(((frame >> (j + 4)) & 1u) << j);
    for (std::size_t k = 0; k < n; ++k) {
      std::int16_t& w = words[std::size_t{f} * n + k];
      w = static_cast<std::int16_t>((static_cast<std::uint16_t>(w) & static_cast<std::uint16_t>(~mask)) | state);
    }
  }
}

}  // namespace simboard
