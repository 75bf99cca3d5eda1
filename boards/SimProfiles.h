// The simulated board models. One driver source serves them all: each model
// is one entry of this table, and each is built into a driver module of its
// own (boards/CMakeLists.txt, qor_add_simboard), since the loader finds a
// driver by its module and a factory cannot tell which registry name it was
// loaded under. A new model is a new entry and one line in the CMake file.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace simboard {

struct PortProfile {
  std::uint32_t address = 0;
  std::uint8_t bits = 8;
  const char* name = "";
  // With a loopback wire a read returns what was last written, except the
  // stuck lines (stuckMask), which read as stuckValue. Without one a read
  // returns idleInput (the lines' pull-ups).
  bool loopback = false;
  std::uint32_t stuckMask = 0;
  std::uint32_t stuckValue = 0;
  std::uint32_t idleInput = 0xFFFFFFFFu;
};

enum class InitKind { None, Dma, Memory };

struct BoardProfile {
  const char* registryName = "";  // the driver's name in the registry
  const char* fullName = "";      // QOR_GET_DEVICE_NAME
  bool usb = false;                  // USB 2.0 (presence query, hot-plug); else PCI
  std::uint32_t bus = 0;             // the interface's capability in place of USB 2.0 or PCI (0: by `usb`)
  InitKind init = InitKind::None;
  std::vector<std::uint32_t> baseList = {};  // board numbers or base addresses
  std::uint32_t serialBase = 0;             // serial of board i = serialBase + i

  // Analog input (channels 0: none).
  unsigned channels = 0;
  unsigned syncChannels = 0;  // channels from 0 that may trigger (0: no level trigger)
  unsigned bits = 16;
  double inputRange = 0.0;      // volts at gain 1
  double extSyncRange = 0.0;
  std::vector<double> rateList = {};  // fixed rates, highest first; empty: a divided clock
  double minRate = 0.0, maxRate = 0.0;
  double clock = 0.0;  // rates are clock / n; 0: any rate in [minRate, maxRate]
  std::vector<std::uint32_t> sizeList = {};  // fixed block sizes; empty: any size in [minBuffer, maxBuffer]
  std::uint32_t minBuffer = 0, maxBuffer = 0;
  std::vector<std::uint32_t> gains = {};
  std::vector<std::uint32_t> gains50Ohm = {};
  std::vector<std::uint32_t> gains1MOhm = {};
  std::vector<std::uint32_t> extSyncGains = {};
  bool differential = false;  // differential inputs halve the channels (QorInitDMA control bit 0)
  bool hardwareAverage = false;  // answers QOR_GET_DEVICE_HARDWARE_AVERAGE
  // An external start begins its block at once instead of waiting for the
  // control file's trigger.
  bool startAtOnce = false;

  // Digital ports and DACs.
  std::vector<PortProfile> ports = {};
  bool ppi = false;  // port operations reach the two-group register model of SimPpi.h
  unsigned dacCount = 0;
  double dacRange = 0.0;

  // Digital input lines carried in the low bits of every sample word (16-bit
  // samples only; 0: none).
  unsigned digitalLines = 0;

  // Capabilities beyond those that follow from the fields above.
  std::vector<std::uint32_t> extraCaps = {};
};

const std::vector<BoardProfile>& Profiles();
// The fast models of SimProfilesFast.cpp, part of Profiles().
std::vector<BoardProfile> FastProfiles();
// The model registered under `name` (exact), or null.
const BoardProfile* FindProfile(std::string_view name);
// Every capability code the model answers.
std::set<std::uint32_t> Capabilities(const BoardProfile& profile);

}  // namespace simboard
