// Two fast acquisition boards: a PCI Express board with on-board memory whose
// channels pair up for twice or four times the rate, and a USB 1.1 board that
// streams eight channels with delays, frames and a timer.
#include "boards/SimProfiles.h"

#include "sdk/QorCaps.h"

namespace simboard {

std::vector<BoardProfile> FastProfiles() {
  return {
      // 4 channels of 8 bits with 50 Ohm inputs, a rate list from 50 MHz
      // down, double and quadro modes (the chosen channel of each pair or
      // four is sampled at twice or four times the rate), a level trigger on
      // every channel with a rate switch for the prehistory, an external
      // synchronisation input with its own filters, resistance, coupling and
      // gains, hysteresis, a master/slave switch, offsets and an external clock.
      {.registryName = "QSB-0408Q",
       .fullName = "QSB-0408Q PCI Express ADC board with memory, 4 channels, 8 bit",
       .bus = QOR_CAPS_DEVICE_PCI_EXPRESS,
       .init = InitKind::Memory,
       .baseList = {0},
       .serialBase = 4080001,
       .channels = 4,
       .syncChannels = 4,
       .bits = 8,
       .inputRange = 1.0,
       .extSyncRange = 1.0,
       .rateList = {50000000.0, 25000000.0, 12500000.0, 6250000.0, 3125000.0},
       .minRate = 3125000.0,
       .maxRate = 50000000.0,
       .sizeList = {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072},
       .minBuffer = 1024,
       .maxBuffer = 131072,
       .gains = {1, 2, 5, 10},
       .gains50Ohm = {1, 2, 5, 10},
       .extSyncGains = {1, 2, 5},
       .startAtOnce = true,
       .extraCaps = {QOR_CAPS_DEVICE_SYNCHRO_INTERNAL, QOR_CAPS_DEVICE_SYNCHRO_EXTERNAL,
                     QOR_CAPS_DEVICE_FREQUENCY_SWITCH_PREHISTORY, QOR_CAPS_DEVICE_EXT_SYNC_FILTER_LOW,
                     QOR_CAPS_DEVICE_EXT_SYNC_FILTER_HIGH, QOR_CAPS_DEVICE_EXT_SYNC_INPUT_RESIST_50_OHM,
                     QOR_CAPS_DEVICE_EXT_SYNC_INPUT_RESIST_1_MOHM, QOR_CAPS_DEVICE_EXT_SYNC_COUPLING_AC_DC,
                     QOR_CAPS_DEVICE_HYSTERESIS, QOR_CAPS_DEVICE_SLAVE_MASTER_SWITCH,
                     QOR_CAPS_DEVICE_INPUT_LEVEL_ADJUSTMENT, QOR_CAPS_DEVICE_INPUT_RESIST_50_OHM,
                     QOR_CAPS_DEVICE_INPUT_COUPLING_AC_DC, QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY,
                     QOR_CAPS_DEVICE_PREHISTORY, QOR_CAPS_DEVICE_DOUBLE_FREQUENCY_MODE,
                     QOR_CAPS_DEVICE_QUADRO_FREQUENCY_MODE, QOR_CAPS_DEVICE_FREE_CHANNEL_SELECT_IN_EXT_MODE}},
      // 8 multiplexed channels of 16 bits streamed over USB 1.1 at 1 kHz to
      // 500 kHz (any rate, no list), a level trigger on channels 0 and 1, an
      // external start with a start delay, the frame mode, an external clock,
      // 50 Ohm and 1 MOhm inputs with a gain list each, a timer and an
      // information flash.
      {.registryName = "QSB-0816H",
       .fullName = "QSB-0816H USB 1.1 ADC board, 8 channels, 16 bit",
       .usb = true,
       .bus = QOR_CAPS_DEVICE_USB1_1,
       .init = InitKind::Dma,
       .baseList = {0},
       .serialBase = 8160001,
       .channels = 8,
       .syncChannels = 2,
       .bits = 16,
       .inputRange = 10.0,
       .minRate = 1000.0,
       .maxRate = 500000.0,
       .minBuffer = 256,
       .maxBuffer = 1u << 20,
       .gains = {1, 2, 4, 8, 16},
       .gains50Ohm = {1, 2, 4},
       .gains1MOhm = {1, 2, 4, 8, 16},
       .startAtOnce = true,
       .extraCaps = {QOR_CAPS_DEVICE_SYNCHRO_INTERNAL, QOR_CAPS_DEVICE_EXTERNAL_START, QOR_CAPS_DEVICE_START_DELAY,
                     QOR_CAPS_DEVICE_FRAME_FREQUENCY_MODE, QOR_CAPS_DEVICE_EXTERNAL_FREQUENCY,
                     QOR_CAPS_DEVICE_INPUT_RESIST_50_OHM, QOR_CAPS_DEVICE_INPUT_RESIST_1_MOHM,
                     QOR_CAPS_DEVICE_TIMER_8254, QOR_CAPS_SOFT_INIT_TIMER, QOR_CAPS_DEVICE_FLASH_INFO_ONBOARD}},
  };
}

}  // namespace simboard
