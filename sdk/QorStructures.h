// Parameter records that the programs fill and hand to a device driver: the
// acquisition init records with their channel entries, the generator boards'
// record, port and DAC operations, port descriptions, the board key and the
// debug receiver's registration. Every record starts with the QorBaseType
// header; drivers check its size and identifier.
//
// Records without pointers keep their sizes and offsets in every build;
// records with pointers have this build's natural size (the size field holds
// sizeof). The 32-bit layouts are checked where pointers are 4 bytes wide.
// Where a 32-bit record has padding before an 8-byte boundary that a derived
// record relies on, it is an explicit member (g++ would otherwise place the
// derived record's fields into the base's tail padding).
#pragma once

#include <cstdint>

#include "sdk/QorBuffers.h"
#include "sdk/QorTypes.h"

class IQorDebug;

// One channel of an acquisition. control bits: 1 acquired, 2 synchronisation
// source, 4 AC coupling, 8 50-ohm input. Assignment copies gain, control and
// adjustment, never the header.
struct QorChannel : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC0500Du;
  std::uint32_t gain = 1;
  std::uint32_t control = 0;
  alignas(8) double adjustment = 0.0;  // offset adjustment, volts

  QorChannel() : QorBaseType(sizeof(QorChannel), kType) {}
  QorChannel(const QorChannel&) = default;
  QorChannel& operator=(const QorChannel&) = default;
};

// The external synchronisation input. control bits: 1 low-pass filter,
// 2 high-pass filter, 4 AC coupling, 8 50-ohm input.
struct QorSynchroChannel : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC0500Eu;
  std::uint32_t gain = 1;
  std::uint32_t control = 0;

  QorSynchroChannel() : QorBaseType(sizeof(QorSynchroChannel), kType) {}
  QorSynchroChannel(const QorSynchroChannel&) = default;
  QorSynchroChannel& operator=(const QorSynchroChannel&) = default;
};

// One digital port of a board. `name` points at a text owned by the device
// (an empty text until the device sets it).
struct QorPortInfo : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC05009u;
  std::uint32_t address = 0;
  std::uint8_t bitSize = 0;
  const char* name = "";

  QorPortInfo() : QorBaseType(sizeof(QorPortInfo), kType) {}
  QorPortInfo(const QorPortInfo&) = default;
  QorPortInfo& operator=(const QorPortInfo&) = default;
};

using QorBufferTypeChannel = QorBufferType<QorChannel, QorDataTypeId("QorBufferTypeChannel")>;
using QorBufferTypePortInfo = QorBufferType<QorPortInfo, QorDataTypeId("QorBufferTypePortInfo")>;
using QOR_BUFFER_CHANNEL = QorBufferTypeChannel;
using QOR_BUFFER_PORTINFO = QorBufferTypePortInfo;

// The base acquisition record. startType: 1 program start, 4 external start,
// 8 start by an analog channel's level, 32 start from the master board; 0x10
// added means an external clock. synchroFlags: 2 the falling edge.
// Assignment copies every field but the header; the channel list by buffer
// assignment, so the destination's channel length becomes its capacity.
struct QorInitADC : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC04001u;
  std::uint32_t startType = 1;
  std::uint32_t bufferSize = 0;            // samples per channel in one buffer
  alignas(8) double frequency = 0.0;       // sampling frequency, Hz
  QorBufferTypeChannel channels{32};       // length = channel count
  alignas(8) double threshold = 0.0;       // synchronisation level, volts
  std::uint32_t synchroFlags = 0;
  std::uint32_t reserved60 = 0;            // keeps derived fields at offset 64

  QorInitADC() : QorBaseType(sizeof(QorInitADC), kType) {}
  QorInitADC& operator=(const QorInitADC&) = default;

 protected:
  QorInitADC(std::uint32_t recordSize, std::uint32_t recordType) : QorBaseType(recordSize, recordType) {}
};

// Acquisition with continuous transfer. control: bit 0 differential inputs,
// bit 1 frame frequency mode.
struct QorInitDMA : QorInitADC {
  static constexpr std::uint32_t kType = 0xADC04003u;
  std::uint32_t dmaMode = 0;
  std::uint32_t control = 0;
  alignas(8) double frameFrequency = 0.0;  // Hz, with control bit 1

  QorInitDMA() : QorInitADC(sizeof(QorInitDMA), kType) {}
  QorInitDMA& operator=(const QorInitDMA&) = default;
};

// Acquisition into the board's memory.
struct QorInitMemory : QorInitADC {
  static constexpr std::uint32_t kType = 0xADC04004u;
  QorSynchroChannel synchroChannel;
  std::uint32_t memoryFlags = 0;
  std::uint32_t prehistory = 0;   // samples kept before the synchronisation event
  std::uint32_t delay = 0;        // synchronisation delay
  std::uint32_t hysteresis = 0;   // synchronisation hysteresis
  std::uint32_t blockCount = 1;
  std::uint32_t reserved100 = 0;

  QorInitMemory() : QorInitADC(sizeof(QorInitMemory), kType) {}
  QorInitMemory& operator=(const QorInitMemory&) = default;
};

// The generator boards' record.
struct QorInitKVON : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC04002u;
  std::uint32_t startType = 1;
  std::uint32_t reserved12 = 0;
  alignas(8) double frequency = 0.0;
  std::uint32_t attenuator = 0;
  std::uint32_t control = 0;

  QorInitKVON() : QorBaseType(sizeof(QorInitKVON), kType) {}
  QorInitKVON(const QorInitKVON&) = default;
  QorInitKVON& operator=(const QorInitKVON&) = default;
};

// One digital port operation: operation 0 reads the port, 1 writes it.
struct QorInitPort : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC04006u;
  std::uint32_t operation = 0;
  std::uint32_t address = 0;  // the port's QorPortInfo address
  std::uint32_t value = 0;    // written, or read back by the device

  QorInitPort() : QorBaseType(sizeof(QorInitPort), kType) {}
  QorInitPort(const QorInitPort&) = default;
  QorInitPort& operator=(const QorInitPort&) = default;
};

// One DAC output: the DAC number and the value in volts.
struct QorInitDAC : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC04008u;
  std::uint32_t id = 0;
  std::uint32_t reserved12 = 0;
  alignas(8) double value = 0.0;

  QorInitDAC() : QorBaseType(sizeof(QorInitDAC), kType) {}
  QorInitDAC(const QorInitDAC&) = default;
  QorInitDAC& operator=(const QorInitDAC&) = default;
};

// The ports of a board, filled by the device for QOR_GET_DEVICE_PORT_INFO.
// `ports` holds the ports offered to the user; the first list is kept for
// the device's own use.
struct QorBoardPortInfo : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC0500Au;
  QorBufferTypePortInfo auxPorts{32};
  QorBufferTypePortInfo ports{32};

  QorBoardPortInfo() : QorBaseType(sizeof(QorBoardPortInfo), kType) {}
  QorBoardPortInfo& operator=(const QorBoardPortInfo&) = default;
};

// Selects one board of a driver by its number or base address (an entry of
// the device's QOR_GET_DEVICE_BASE_LIST answer).
struct QorDeviceKey : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC05013u;
  std::uint32_t valueType = QorU32::kType;
  std::uint32_t value = 0;
  std::uint32_t reserved[2] = {0, 0};

  explicit QorDeviceKey(std::uint32_t boardValue) : QorBaseType(sizeof(QorDeviceKey), kType), value(boardValue) {}
  QorDeviceKey(const QorDeviceKey&) = default;
  QorDeviceKey& operator=(const QorDeviceKey&) = default;
};

// Registers a program's debug receiver with a driver, with the flags of the
// messages it wants.
struct QorIDebug : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC05011u;
  IQorDebug* receiver = nullptr;
  std::uint32_t flags = 0;

  QorIDebug() : QorBaseType(sizeof(QorIDebug), kType) {}
  QorIDebug(const QorIDebug&) = default;
  QorIDebug& operator=(const QorIDebug&) = default;
};

static_assert(QorChannel::kType == QorDataTypeId("QorChannel"));
static_assert(QorSynchroChannel::kType == QorDataTypeId("QorSynchroChannel"));
static_assert(QorPortInfo::kType == QorDataTypeId("QorPortInfo"));
static_assert(QorBoardPortInfo::kType == QorDataTypeId("QorBoardPortInfo"));
static_assert(QorDeviceKey::kType == QorDataTypeId("QorDeviceKey"));
static_assert(QorIDebug::kType == QorDataTypeId("QorIDebug"));
static_assert(QorInitADC::kType == QorDataTypeId("QorInitADC"));
static_assert(QorInitKVON::kType == QorDataTypeId("QorInitKVON"));
static_assert(QorInitDMA::kType == QorDataTypeId("QorInitDMA"));
static_assert(QorInitMemory::kType == QorDataTypeId("QorInitMemory"));
static_assert(QorInitPort::kType == QorDataTypeId("QorInitPort"));
static_assert(QorInitDAC::kType == QorDataTypeId("QorInitDAC"));
static_assert(QorBufferTypeChannel::kType == 0xADC0300Cu && QorBufferTypePortInfo::kType == 0xADC0300Du);

QOR_LAYOUT_CHECKS_BEGIN
// Records without pointers: the same layout in every build.
static_assert(sizeof(QorChannel) == 24 && offsetof(QorChannel, gain) == 8 && offsetof(QorChannel, control) == 12 &&
              offsetof(QorChannel, adjustment) == 16);
static_assert(sizeof(QorSynchroChannel) == 16 && offsetof(QorSynchroChannel, gain) == 8 &&
              offsetof(QorSynchroChannel, control) == 12);
static_assert(sizeof(QorInitKVON) == 32 && offsetof(QorInitKVON, startType) == 8 &&
              offsetof(QorInitKVON, frequency) == 16 && offsetof(QorInitKVON, attenuator) == 24 &&
              offsetof(QorInitKVON, control) == 28);
static_assert(sizeof(QorInitPort) == 20 && offsetof(QorInitPort, operation) == 8 &&
              offsetof(QorInitPort, address) == 12 && offsetof(QorInitPort, value) == 16);
static_assert(sizeof(QorInitDAC) == 24 && offsetof(QorInitDAC, id) == 8 && offsetof(QorInitDAC, value) == 16);
static_assert(sizeof(QorDeviceKey) == 24 && offsetof(QorDeviceKey, valueType) == 8 &&
              offsetof(QorDeviceKey, value) == 12 && offsetof(QorDeviceKey, reserved) == 16);

// The init records hold a buffer (a pointer), yet their field offsets and
// sizes come out the same in both builds.
static_assert(sizeof(QorInitADC) == 64 && offsetof(QorInitADC, startType) == 8 &&
              offsetof(QorInitADC, bufferSize) == 12 && offsetof(QorInitADC, frequency) == 16 &&
              offsetof(QorInitADC, channels) == 24 && offsetof(QorInitADC, threshold) == 48 &&
              offsetof(QorInitADC, synchroFlags) == 56 && offsetof(QorInitADC, reserved60) == 60);
static_assert(sizeof(QorInitDMA) == 80 && offsetof(QorInitDMA, dmaMode) == 64 && offsetof(QorInitDMA, control) == 68 &&
              offsetof(QorInitDMA, frameFrequency) == 72);
static_assert(sizeof(QorInitMemory) == 104 && offsetof(QorInitMemory, synchroChannel) == 64 &&
              offsetof(QorInitMemory, memoryFlags) == 80 && offsetof(QorInitMemory, prehistory) == 84 &&
              offsetof(QorInitMemory, delay) == 88 && offsetof(QorInitMemory, hysteresis) == 92 &&
              offsetof(QorInitMemory, blockCount) == 96);

static_assert(offsetof(QorPortInfo, address) == 8 && offsetof(QorPortInfo, bitSize) == 12 &&
              offsetof(QorPortInfo, name) == 16);
static_assert(offsetof(QorBoardPortInfo, auxPorts) == 8 && offsetof(QorIDebug, receiver) == 8);
#if QOR_POINTER_32
static_assert(sizeof(QorPortInfo) == 20);
static_assert(sizeof(QorBufferTypeChannel) == 20 && sizeof(QorBufferTypePortInfo) == 20);
static_assert(sizeof(QorBoardPortInfo) == 48 && offsetof(QorBoardPortInfo, ports) == 28);
static_assert(sizeof(QorIDebug) == 16 && offsetof(QorIDebug, flags) == 12);
#else
static_assert(sizeof(QorPortInfo) == 24);
static_assert(sizeof(QorBufferTypeChannel) == 24 && sizeof(QorBufferTypePortInfo) == 24);
static_assert(sizeof(QorBoardPortInfo) == 56 && offsetof(QorBoardPortInfo, ports) == 32);
static_assert(sizeof(QorIDebug) == 24 && offsetof(QorIDebug, flags) == 16);
#endif
QOR_LAYOUT_CHECKS_END
