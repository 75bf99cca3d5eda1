// Capability codes of the devices and their drivers, with the table of their
// names and Russian and English descriptions.
#pragma once

#include <cstddef>
#include <cstdint>

// Codes 0x00-0x05 name the board's interface, 0x0F-0x37 hardware features,
// 0x200-0x20D what the driver library supports; QOR_CAPS_MAX closes the list
// and is no capability.
enum QOR_CAPS : std::uint32_t {
#include "sdk/QorCapsCodes.inc"
};

// One entry of the capability table.
struct QorCapsDescription {
  std::uint32_t code;
  const char16_t* name;
  const char16_t* ru;
  const char16_t* en;
};

// Every code in ascending order; the last entry is QOR_CAPS_MAX. Read-only,
// usable from any thread at any time (it is constant data).
extern const QorCapsDescription QorCapsTable[];
extern const std::size_t QorCapsTableSize;
