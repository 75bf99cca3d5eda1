// What both port tools ask of a board's driver in the same way: its base
// addresses, a connection to one board and one operation on a register or
// port. Every result is the driver's error code, 0 for success.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/IQorDevice.h"

namespace porttools {

// The elements a driver filled into a list, never more than the array holds,
// whatever length the driver left in it.
template <class Buffer>
std::uint32_t Filled(const Buffer& buffer) {
  if (buffer.data == nullptr) return 0;
  return buffer.length < buffer.capacity ? buffer.length : buffer.capacity;
}

// Asks for the base list into an empty list of 32 entries; on success *bases
// holds what the driver filled (possibly nothing), else it is emptied.
std::uint32_t ReadBaseList(IQorDevice& device, std::vector<std::uint32_t>* bases);

// Connects the device to the board at a base address (mode 0).
std::uint32_t ConnectBoard(IQorDevice& device, std::uint32_t base);

// One QorInitPort operation through Init with mode 1: operation 0 reads (the
// device's answer lands in *value), 1 writes *value.
std::uint32_t PortOperation(IQorDevice& device, std::uint32_t operation, std::uint32_t address, std::uint32_t* value);

}  // namespace porttools
