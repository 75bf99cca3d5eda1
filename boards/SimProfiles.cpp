#include "boards/SimProfiles.h"

#include "boards/SimDigitalLineBoard.h"
#include "sdk/QorCaps.h"

namespace simboard {

namespace {

std::vector<BoardProfile> AllProfiles() {
  std::vector<BoardProfile> profiles = {
      // A USB board that transfers continuously: 16 channels of 14 bits, a
      // rate list, gains per channel, differential inputs, a digital port
      // (no loopback wire) and two DACs; no hardware synchronisation.
      {.registryName = "QSB-1614U",
       .fullName = "QSB-1614U USB 2.0 ADC board, 16 channels, 14 bit",
       .usb = true,
       .init = InitKind::Dma,
       .baseList = {0, 1},
       .serialBase = 16140001,
       .channels = 16,
       .bits = 14,
       .inputRange = 10.0,
       .rateList = {500000.0, 250000.0, 200000.0, 100000.0, 50000.0, 25000.0, 20000.0, 10000.0, 5000.0, 2000.0,
                    1000.0},
       .minRate = 1000.0,
       .maxRate = 500000.0,
       .minBuffer = 64,
       .maxBuffer = 1u << 20,
       .gains = {1, 2, 4, 8, 16, 32},
       .differential = true,
       .ports = {{.address = 0, .bits = 8, .name = "Digital I/O"}},
       .dacCount = 2,
       .dacRange = 5.0,
       .extraCaps = {QOR_CAPS_DEVICE_GAINS_PER_CHANNEL}},
      // A PCI board with on-board memory: 4 channels of 12 bits, a divided
      // clock, fixed block sizes, level trigger on channels 0 and 1 with
      // prehistory, external start, multi-record.
      {.registryName = "QSB-0412M",
       .fullName = "QSB-0412M PCI ADC board with memory, 4 channels, 12 bit",
       .init = InitKind::Memory,
       .baseList = {1},
       .serialBase = 4120001,
       .channels = 4,
       .syncChannels = 2,
       .bits = 12,
       .inputRange = 5.0,
       .extSyncRange = 2.5,
       .minRate = 100.0,
       .maxRate = 1000000.0,
       .clock = 10000000.0,
       .sizeList = {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144},
       .minBuffer = 1024,
       .maxBuffer = 262144,
       .gains = {1, 2, 5, 10, 20, 50},
       .gains50Ohm = {1, 2, 5, 10},
       .gains1MOhm = {1, 2, 5, 10, 20, 50},
       .extSyncGains = {1, 10},
       .extraCaps = {QOR_CAPS_DEVICE_SYNCHRO_INTERNAL, QOR_CAPS_DEVICE_SYNCHRO_EXTERNAL,
                     QOR_CAPS_DEVICE_EXTERNAL_START, QOR_CAPS_DEVICE_PREHISTORY, QOR_CAPS_DEVICE_PACKET_MODE,
                     QOR_CAPS_DEVICE_SYNCHRO_CHANNELS, QOR_CAPS_DEVICE_INPUT_RESIST_50_OHM,
                     QOR_CAPS_DEVICE_INPUT_RESIST_1_MOHM, QOR_CAPS_DEVICE_INPUT_COUPLING_AC_DC,
                     QOR_CAPS_DEVICE_GAINS_PER_CHANNEL}},
      // A PCI board that streams 8 synchronous channels of 24 bits (4-byte
      // samples): each channel has its own converter, so a block size counts
      // frames; a divided clock, external start, an external clock and the
      // frame-frequency mode; it averages in hardware on request.
      {.registryName = "QSB-0824P",
       .fullName = "QSB-0824P PCI ADC board, 8 synchronous channels, 24 bit",
       .init = InitKind::Dma,
       .baseList = {1},
       .serialBase = 8240001,
       .channels = 8,
       .bits = 24,
       .inputRange = 10.0,
       .minRate = 10.0,
       .maxRate = 2500000.0,
       .clock = 40000000.0,
       .minBuffer = 32,
       .maxBuffer = 1u << 20,
       .gains = {1, 2, 4, 8},
       .hardwareAverage = true,
       .extraCaps = {QOR_CAPS_DEVICE_SYNCHRO_CHANNELS, QOR_CAPS_DEVICE_EXTERNAL_START,
                     QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY, QOR_CAPS_DEVICE_FRAME_FREQUENCY_MODE}},
      // A digital I/O and DAC board for the port tester: two 8-bit ports, each
      // with a loopback wire, and two DACs.
      {.registryName = "QSB-DIO8A",
       .fullName = "QSB-DIO8A PCI digital I/O board, 2 ports, 2 DAC",
       .baseList = {0x2A0},
       .serialBase = 8080001,
       .ports = {{.address = 0, .bits = 8, .name = "Port A", .loopback = true},
                 {.address = 1, .bits = 8, .name = "Port B", .loopback = true}},
       .dacCount = 2,
       .dacRange = 5.0},
      // A DAC board: two outputs, no digital port.
      {.registryName = "QSB-DAC2",
       .fullName = "QSB-DAC2 PCI DAC board, 2 outputs",
       .baseList = {0x300},
       .serialBase = 20020001,
       .dacCount = 2,
       .dacRange = 5.0},
      // The digital I/O board with a damaged loopback wire: line 3 of port A
      // always reads 1.
      {.registryName = "QSB-DIO8F",
       .fullName = "QSB-DIO8F PCI digital I/O board, 2 ports, 2 DAC",
       .baseList = {0x2A0},
       .serialBase = 8080101,
       .ports = {{.address = 0, .bits = 8, .name = "Port A", .loopback = true, .stuckMask = 0x08, .stuckValue = 0x08},
                 {.address = 1, .bits = 8, .name = "Port B", .loopback = true}},
       .dacCount = 2,
       .dacRange = 5.0},
      // A counter/timer board: its driver loads, but it offers no acquisition,
      // so the acquisition programs pass it over.
      {.registryName = "QSB-8254T",
       .fullName = "QSB-8254T PCI counter/timer board",
       .baseList = {1},
       .serialBase = 82540001,
       .extraCaps = {QOR_CAPS_DEVICE_TIMER_8254, QOR_CAPS_SOFT_INIT_TIMER}},
      // The 48-line digital I/O board: two groups of three 8-bit ports and a
      // control register, reached by register number 0-7 (boards/SimPpi.h).
      // Its own utility knows the registers; it lists no ports and offers the
      // port tester no port.
      {.registryName = "TRB16X",
       .fullName = "TRB-16X sim",
       .baseList = {768, 784},
       .serialBase = 160001,
       .ppi = true},
      DigitalLineBoardProfile(),
  };
  for (BoardProfile& p : FastProfiles()) profiles.push_back(std::move(p));
  return profiles;
}

}  // namespace

const std::vector<BoardProfile>& Profiles() {
  static const std::vector<BoardProfile> profiles = AllProfiles();
  return profiles;
}

const BoardProfile* FindProfile(std::string_view name) {
  for (const BoardProfile& p : Profiles()) {
    if (name == p.registryName) {
      return &p;
    }
  }
  return nullptr;
}

std::set<std::uint32_t> Capabilities(const BoardProfile& p) {
  std::set<std::uint32_t> caps(p.extraCaps.begin(), p.extraCaps.end());
  caps.insert(p.bus != 0 ? p.bus : p.usb ? QOR_CAPS_DEVICE_USB2_0 : QOR_CAPS_DEVICE_PCI);
  if (p.init != InitKind::None) {
    caps.insert(QOR_CAPS_SOFT_GATHERING_IS_AVAILABLE);
    caps.insert(p.init == InitKind::Dma ? QOR_CAPS_SOFT_INIT_DMA : QOR_CAPS_SOFT_INIT_MEMORY);
    if (p.init == InitKind::Dma) {
      caps.insert(QOR_CAPS_SOFT_PGATHERING_IS_AVAILABLE);
    }
  }
  if (!p.rateList.empty()) caps.insert(QOR_CAPS_DEVICE_FREQUENCY_LIST);
  if (!p.sizeList.empty()) caps.insert(QOR_CAPS_DEVICE_SIZE_LIST);
  if (!p.gains.empty()) caps.insert(QOR_CAPS_DEVICE_GAIN_LIST);
  if (!p.extSyncGains.empty()) caps.insert(QOR_CAPS_DEVICE_EXT_SYNC_GAIN_LIST);
  if (p.differential) caps.insert(QOR_CAPS_DEVICE_DIFFERENTIAL_INPUT_MODE);
  if (!p.ports.empty()) {
    caps.insert(QOR_CAPS_DEVICE_HAS_DIGITAL_PORT);
    caps.insert(QOR_CAPS_SOFT_DIGITAL_PORT_IS_AVAILABLE);
    caps.insert(QOR_CAPS_SOFT_INIT_PORT);
  }
  if (p.dacCount > 0) {
    caps.insert(QOR_CAPS_DEVICE_HAS_DAC_INSTALLED);
    caps.insert(QOR_CAPS_SOFT_INIT_DAC);
  }
  return caps;
}

}  // namespace simboard
