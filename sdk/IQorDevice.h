// The interface of a device driver and the receiver of a driver's debug
// messages. Both are called by their slot order across module boundaries;
// neither has a virtual destructor (it would take slots): a device object
// belongs to its driver and goes when the driver module is unloaded.
#pragma once

#include <cstdint>

#include "sdk/QorStructures.h"
#include "sdk/QorTypes.h"

// Every result is an SDK error code, 0 for success.
class IQorDevice {
 public:
  // Binds the object to one board: the key's value is an entry of the
  // QOR_GET_DEVICE_BASE_LIST answer; mode 0.
  virtual std::uint32_t Connect(QorDeviceKey* key, std::uint32_t mode) = 0;
  // Mode 0 tries the structure (the driver corrects it in place), mode 1
  // applies it; a QorInitPort read returns the port's value in `value`.
  virtual std::uint32_t Init(QorBaseType* structure, std::uint32_t mode) = 0;
  virtual std::uint32_t Start() = 0;
  // Stops, and ends a pending buffer wait; harmless when already stopped.
  virtual std::uint32_t Stop() = 0;
  // Fills a typed sample buffer with the last block; mode 0.
  virtual std::uint32_t GetData(QorBaseType* buffer, std::uint32_t mode) = 0;
  // A query or command of the Get-code table with its parameter record (or
  // null); 0x09040000 for a code the driver does not define.
  virtual std::uint32_t Get(std::uint32_t code, QorBaseType* parameter) = 0;

 protected:
  ~IQorDevice() = default;
};

// Kinds of debug messages: the flags of a QorIDebug registration and of each
// message.
inline constexpr std::uint32_t QOR_DEBUG_DEBUG = 0x1;
inline constexpr std::uint32_t QOR_DEBUG_ALERT = 0x2;
inline constexpr std::uint32_t QOR_DEBUG_INFO = 0x4;
inline constexpr std::uint32_t QOR_DEBUG_PLOT = 0x100;

// Implemented by a program; the driver calls it from its own threads.
class IQorDebug {
 public:
  virtual std::uint32_t OnMessage(std::uint8_t flags, const char* text) = 0;
  // A request to plot data; its two arguments carry nothing that the
  // programs read.
  virtual std::uint32_t OnPlotData(const void* data, std::uint32_t size) = 0;

 protected:
  ~IQorDebug() = default;
};
