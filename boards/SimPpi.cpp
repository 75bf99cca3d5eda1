#include "boards/SimPpi.h"

namespace simboard {
namespace {

// The lines of a port (0 A, 1 B, 2 C) that are inputs under a mode word.
std::uint8_t InputMask(std::uint8_t mode, unsigned port) {
  switch (port) {
    case 0: return (mode & 0x10) ? 0xFF : 0x00;
    case 1: return (mode & 0x02) ? 0xFF : 0x00;
    default: return static_cast<std::uint8_t>(((mode & 0x08) ? 0xF0 : 0x00) | ((mode & 0x01) ? 0x0F : 0x00));
  }
}

// What the lines outside the board carry into a port.
std::uint8_t OutsideLines(const PpiBoard& board, unsigned group, unsigned port, const PpiLines& lines) {
  const std::uint32_t address = group * 4 + port;
  std::uint8_t value = 0xFF;
  if (const auto it = lines.inputs.find(address); it != lines.inputs.end()) {
    value = static_cast<std::uint8_t>(it->second);
  }
  if (lines.loopback) {
    // Lines the other group drives carry its latch.
    const unsigned other = 1 - group;
    const std::uint8_t driven = static_cast<std::uint8_t>(~InputMask(board.mode[other], port));
    value = static_cast<std::uint8_t>((value & ~driven) | (board.registers[other * 4 + port] & driven));
  }
  return value;
}

}  // namespace

bool PpiWrite(PpiBoard& board, std::uint32_t address, std::uint32_t value) {
  if (address >= kPpiRegisters) return false;
  const auto byte = static_cast<std::uint8_t>(value);
  board.registers[address] = byte;
  if (address % 4 == 3 && (byte & 0x80) != 0) board.mode[address / 4] = byte;
  return true;
}

std::optional<std::uint8_t> PpiRead(const PpiBoard& board, std::uint32_t address, const PpiLines& lines) {
  if (address >= kPpiRegisters) return std::nullopt;
  const unsigned group = address / 4, port = address % 4;
  if (port == 3) return board.registers[address];
  const std::uint8_t inputs = InputMask(board.mode[group], port);
  return static_cast<std::uint8_t>((board.registers[address] & ~inputs) |
                                   (OutsideLines(board, group, port, lines) & inputs));
}

}  // namespace simboard
