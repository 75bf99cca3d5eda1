// The simulated board with digital input lines in its sample words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boards/SimProfiles.h"

namespace simboard {

BoardProfile DigitalLineBoardProfile();

// Writes the line states of each frame into the low `lines` bits of its
// words: line j is 1 in frames whose index has bit j + 4 set.
void StampDigitalLines(std::int16_t* words, std::uint64_t firstFrame, std::uint32_t frames, std::size_t n,
                       unsigned lines);

}  // namespace simboard
