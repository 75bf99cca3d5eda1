// Codes of the Get operations of devices, algorithm modules and libraries.
//
// The high 16 bits select the group: 0x2 data gathering, 0x3 the device, 0x4
// the library interface's version and legal notice, 0x5 the answering module,
// 0x6 the device's core library, 0x1007 and 0x1008 commands to the driver
// layer. In the groups 0x3, 0x5 and 0x6 a text query has an odd code for a
// narrow text (QorS8P) and the next even code for a wide one (QorU16P).
// The answering side refuses a parameter of the wrong type or size with
// QOR_API_PARAMETER_INVALID and a code it does not define with
// QOR_API_FUNCTION_GETCODENOTDEFINED.
#pragma once

#include <cstdint>

// Data gathering. QorU32: time-out in ms, 0xFFFFFFFF without limit.
inline constexpr std::uint32_t QOR_GET_WAIT_BUFFER_READY = 0x20001u;

// The device.
inline constexpr std::uint32_t QOR_GET_DEVICE_NAME = 0x30003u;                      // QorS8P
inline constexpr std::uint32_t QOR_GET_DEVICE_NAME_UTF16 = 0x30004u;                // QorU16P
inline constexpr std::uint32_t QOR_GET_DEVICE_IS_CAPABLE = 0x30005u;                // QorU32: a QOR_CAPS code
inline constexpr std::uint32_t QOR_GET_DEVICE_BASE_LIST = 0x30006u;                 // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_MIN_FREQUENCY = 0x30008u;             // QorDouble, Hz
inline constexpr std::uint32_t QOR_GET_DEVICE_MAX_FREQUENCY = 0x30009u;             // QorDouble, Hz
inline constexpr std::uint32_t QOR_GET_DEVICE_DATA_SIGNED = 0x3000Au;               // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_FREQUENCY_LIST = 0x3000Cu;            // QorBufferTypeDouble
inline constexpr std::uint32_t QOR_GET_DEVICE_DATA_BITS = 0x3000Eu;                 // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_CHANNEL_COUNT = 0x3000Fu;             // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_SYNC_CHANNEL_COUNT = 0x30010u;        // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_GAIN_LIST = 0x30011u;                 // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_GAIN_LIST_50_OHM = 0x30012u;          // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_GAIN_LIST_1_MOHM = 0x30013u;          // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_MEMORY_SIZE = 0x30014u;               // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_SIZE_LIST = 0x30015u;                 // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_SIZE_LIST_DOUBLE = 0x30017u;          // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_SIZE_LIST_QUADRO = 0x30018u;          // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_INPUT_RANGE = 0x3001Au;               // QorDouble, volts
inline constexpr std::uint32_t QOR_GET_DEVICE_OUTPUT_RANGE = 0x3001Bu;              // QorDouble, volts
inline constexpr std::uint32_t QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST = 0x3001Cu;        // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_50_OHM = 0x3001Du; // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_EXT_SYNC_GAIN_LIST_1_MOHM = 0x3001Eu; // QorBufferTypeU32
inline constexpr std::uint32_t QOR_GET_DEVICE_EXT_SYNC_RANGE = 0x3001Fu;            // QorDouble
inline constexpr std::uint32_t QOR_GET_DEVICE_PORT_INFO = 0x30020u;                 // QorBoardPortInfo
inline constexpr std::uint32_t QOR_GET_DEVICE_SERIAL_NUMBER = 0x30021u;             // QorU32
inline constexpr std::uint32_t QOR_GET_GATHERING_DATA_SIZE = 0x30022u;              // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_IS_PRESENT = 0x30024u;                // none
inline constexpr std::uint32_t QOR_GET_DEVICE_HARDWARE_AVERAGE = 0x30028u;          // QorU32 0 or 1
inline constexpr std::uint32_t QOR_GET_DEVICE_MIN_BUFFER_SIZE = 0x3002Fu;           // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_MAX_BUFFER_SIZE = 0x30030u;           // QorU32
inline constexpr std::uint32_t QOR_GET_DEVICE_RESET = 0x30031u;                     // none
inline constexpr std::uint32_t QOR_GET_DEVICE_POWER_STATE = 0x30032u;               // none

// The library interface's generation and legal notice.
inline constexpr std::uint32_t QOR_GET_API_VERSION_MAJOR = 0x40001u;  // QorU32
inline constexpr std::uint32_t QOR_GET_API_VERSION_MINOR = 0x40002u;  // QorU32
inline constexpr std::uint32_t QOR_GET_API_VERSION = 0x40003u;        // QorS8P
inline constexpr std::uint32_t QOR_GET_API_COPYRIGHT = 0x40004u;      // QorS8P

// The answering module itself.
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_MAJOR = 0x50001u;         // QorU32
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_MINOR = 0x50002u;         // QorU32
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_REVISION = 0x50003u;      // QorU32
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_BUILD = 0x50004u;         // QorU32
inline constexpr std::uint32_t QOR_GET_LIBRARY_INTERFACE_NAME = 0x50005u;        // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_INTERFACE_NAME_UTF16 = 0x50006u;  // QorU16P
inline constexpr std::uint32_t QOR_GET_LIBRARY_NAME = 0x50007u;                  // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_NAME_UTF16 = 0x50008u;            // QorU16P
inline constexpr std::uint32_t QOR_GET_LIBRARY_PATH = 0x50009u;                  // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_PATH_UTF16 = 0x5000Au;            // QorU16P
inline constexpr std::uint32_t QOR_GET_LIBRARY_FILE_NAME = 0x5000Bu;             // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_FILE_NAME_UTF16 = 0x5000Cu;       // QorU16P
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_TEXT = 0x5000Du;          // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_VERSION_TEXT_UTF16 = 0x5000Eu;    // QorU16P
inline constexpr std::uint32_t QOR_GET_LIBRARY_TITLE = 0x5000Fu;                 // QorS8P
inline constexpr std::uint32_t QOR_GET_LIBRARY_DESCRIPTION = 0x50011u;           // QorS8P

// The device's core library.
inline constexpr std::uint32_t QOR_GET_CORE_LIBRARY_PATH_UTF16 = 0x6000Au;          // QorU16P
inline constexpr std::uint32_t QOR_GET_CORE_LIBRARY_FILE_NAME = 0x6000Bu;           // QorS8P
inline constexpr std::uint32_t QOR_GET_CORE_LIBRARY_FILE_NAME_UTF16 = 0x6000Cu;     // QorU16P
inline constexpr std::uint32_t QOR_GET_CORE_LIBRARY_VERSION_TEXT = 0x6000Du;        // QorS8P
inline constexpr std::uint32_t QOR_GET_CORE_LIBRARY_VERSION_TEXT_UTF16 = 0x6000Eu;  // QorU16P

// Commands to the driver layer.
inline constexpr std::uint32_t QOR_GET_GATHERING_CANCEL_WAIT = 0x10070003u;  // none: ends a buffer wait
inline constexpr std::uint32_t QOR_GET_SET_DEBUG_RECEIVER = 0x10080001u;     // QorIDebug
