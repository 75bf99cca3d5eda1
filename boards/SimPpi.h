// The register model of the 48-line digital I/O board: two groups of a
// programmable peripheral interface, each with the 8-bit ports A, B and C and
// a control register, at the addresses 0-3 (group 1) and 4-7 (group 2).
//
// A control word with bit 7 set chooses the direction of each port of its
// group: bit 4 port A, bit 1 port B, bit 3 the upper and bit 0 the lower half
// of port C are inputs when set (after reset every port is an input). A port
// that is an output reads its latch back; an input reads the lines outside the
// board: those set in the control file, or, with the loopback wire, the
// output latch of the same port of the other group.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace simboard {

inline constexpr std::uint32_t kPpiRegisters = 8;

struct PpiBoard {
  // Latches of A, B, C and the control register, group 1 then group 2.
  std::array<std::uint8_t, kPpiRegisters> registers{0, 0, 0, 0x9B, 0, 0, 0, 0x9B};
  // The directions in force: the last control word with bit 7 set.
  std::array<std::uint8_t, 2> mode{0x9B, 0x9B};
};

struct PpiLines {
  std::map<std::uint32_t, std::uint32_t> inputs;  // by register; lines not set read 1
  bool loopback = false;                          // the two groups joined port for port
};

// False for an address beyond the eight registers.
bool PpiWrite(PpiBoard& board, std::uint32_t address, std::uint32_t value);
std::optional<std::uint8_t> PpiRead(const PpiBoard& board, std::uint32_t address, const PpiLines& lines);

}  // namespace simboard
