// Base types of the board SDK: the record header that every parameter record
// starts with, the type identifiers, and the typed one-value parameters that
// travel through Get operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Layout checks use offsetof on records that derive from QorBaseType; g++
// lays them out as plain records (no virtual members), so the offsets hold.
#define QOR_LAYOUT_CHECKS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define QOR_LAYOUT_CHECKS_END _Pragma("GCC diagnostic pop")

#if UINTPTR_MAX == 0xFFFFFFFFu
#define QOR_POINTER_32 1
#else
#define QOR_POINTER_32 0
#endif

// Header of every SDK record that crosses to a driver or a library: the size of
// the whole record and its type identifier. A derived record's constructor
// sets both; they never change afterwards, and assignment between records
// copies the records' own fields only, never the header.
struct QorBaseType {
  std::uint32_t size = 0;
  std::uint32_t type = 0;

  QorBaseType() = default;
  QorBaseType(const QorBaseType&) = default;
  QorBaseType& operator=(const QorBaseType&) { return *this; }

 protected:
  constexpr QorBaseType(std::uint32_t recordSize, std::uint32_t recordType) : size(recordSize), type(recordType) {}
};

// Type identifiers: 0xADC00000 + group * 0x1000 + the 1-based position of the
// type's name within its group.
constexpr std::uint32_t QorMakeTypeId(std::uint32_t group, std::uint32_t position) {
  return 0xADC00000u + group * 0x1000u + position;
}

namespace qor_detail {
inline constexpr std::string_view kGroup1[] = {"QorU8",  "QorS8",  "QorU16",   "QorS16",    "QorU32", "QorS32",
                                               "QorU64", "QorS64", "QorFloat", "QorDouble", "QorBool"};
inline constexpr std::string_view kGroup2[] = {
    "QorVoidP",  "QorU8P",    "QorS8P",    "QorU16P",    "QorS16P",     "QorU32P",   "QorS32P",   "QorU64P",
    "QorS64P",   "QorFloatP", "QorDoubleP", "QorBoolP",  "QorU8PP",     "QorS8PP",   "QorU16PP",  "QorS16PP",
    "QorU32PP",  "QorS32PP",  "QorU64PP",  "QorS64PP",   "QorFloatPP",  "QorDoublePP", "QorBoolPP"};
inline constexpr std::string_view kGroup3[] = {
    "QorBufferTypeU8",          "QorBufferTypeS8",           "QorBufferTypeU16",
    "QorBufferTypeS16",         "QorBufferTypeU32",          "QorBufferTypeS32",
    "QorBufferTypeU64",         "QorBufferTypeS64",          "QorBufferTypeFloat",
    "QorBufferTypeDouble",      "QorBufferTypeBool",         "QorBufferTypeChannel",
    "QorBufferTypePortInfo",    "QorBufferTypeSetting",      "QorBufferTypeSettingChannel",
    "QorDBufferTypeU8",         "QorDBufferTypeS8",          "QorDBufferTypeU16",
    "QorDBufferTypeS16",        "QorDBufferTypeU32",         "QorDBufferTypeS32",
    "QorDBufferTypeU64",        "QorDBufferTypeS64",         "QorDBufferTypeFloat",
    "QorDBufferTypeDouble",     "QorDBufferTypeBool",        "QorBufferTypeU8P",
    "QorBufferTypeDeviceBaseInfo", "QorBufferTypeDeviceFullInfo", "QorBufferTypeChannelVoltage",
    "QorBufferTypeCalibrationItem", "QorBufferTypeCalibrationGroup", "QorBufferTypeBaseP"};
inline constexpr std::string_view kGroup4[] = {"QorInitADC",       "QorInitKVON", "QorInitDMA",
                                               "QorInitMemory",    "QorInitVoltmeter", "QorInitPort",
                                               "QorInitPacket",    "QorInitDAC",  "QorInitTimer"};
inline constexpr std::string_view kGroup5[] = {
    "QorRegister",          "QorPort",
    "QorGatheringParameters", "QorDeviceActiveList",
    "QorOnboardBaseInfo",   "QorDeviceBaseInfo",
    "QorDeviceFullInfo",    "QorDeviceBuffer",
    "QorPortInfo",          "QorBoardPortInfo",
    "QorIFactory",          "QorIQORDevice",
    "QorChannel",           "QorSynchroChannel",
    "QorCalibrationParameters", "QorCalibrationControl",
    "QorIDebug",            "QorChannelVoltage",
    "QorDeviceKey",         "QorCalibrationChannelParameter",
    "QorCalibrationItemBase", "QorCalibrationItemEntity",
    "QorCalibrationItemRegister", "QorCalibrationItemButton",
    "QorCalibrationItemFilePath", "QorCalibrationItemRegOffset",
    "QorBoardInfoDMA",      "QorBoardInfoMemory",
    "QorBoardInfoDAC",      "QorBoardInfoDP",
    "QorFRDACTune",         "QorTunerDataWrapper",
    "QorTunerDataWrapperP"};
inline constexpr std::string_view kGroup7[] = {
    "QorKPXDataFFTComplex",     "QorKPXDataWindowFunction", "QorKPXDataFindGap",
    "QorKPXDataFindFront",      "QorKPXDataWavesmithBase",  "QorKPXDataFFTPowerSpectrum",
    "QorKPXStatisticsBase",     "QorKPXDataStroboscope",    "QorKPXDataSaveHDF5",
    "QorKPXDataThermoCouple"};

struct TypeGroup {
  std::uint32_t number;
  const std::string_view* names;
  std::size_t count;
};
inline constexpr TypeGroup kTypeGroups[] = {
    {1, kGroup1, std::size(kGroup1)}, {2, kGroup2, std::size(kGroup2)}, {3, kGroup3, std::size(kGroup3)},
    {4, kGroup4, std::size(kGroup4)}, {5, kGroup5, std::size(kGroup5)}, {7, kGroup7, std::size(kGroup7)}};

// Not constexpr: reaching it while evaluating a constant expression makes a
// misspelt type name a compile-time error.
inline std::uint32_t UnknownTypeName() { return 0; }
}  // namespace qor_detail

// The identifier of a type by its name ("QorU32" -> 0xADC01005). In a constant
// expression an unknown name does not compile; at run time it gives 0.
constexpr std::uint32_t QorDataTypeId(std::string_view name) {
  for (const auto& group : qor_detail::kTypeGroups)
    for (std::size_t i = 0; i < group.count; ++i)
      if (group.names[i] == name) return QorMakeTypeId(group.number, static_cast<std::uint32_t>(i + 1));
  return qor_detail::UnknownTypeName();
}

// Every type name in identifier order, opened by "UnknownType" and closed by
// "UnknownDataType"; the five names before the last one have no identifier.
extern const char* const QorDataTypeNames[];
extern const std::size_t QorDataTypeNameCount;

// Typed one-value parameters: the header, then `data`.
struct QorU32 : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC01005u;
  std::uint32_t data = 0;

  QorU32() : QorBaseType(sizeof(QorU32), kType) {}
  explicit QorU32(std::uint32_t value) : QorBaseType(sizeof(QorU32), kType), data(value) {}
  QorU32(const QorU32&) = default;
  QorU32& operator=(const QorU32&) = default;
  QorU32& operator=(std::uint32_t value) {
    data = value;
    return *this;
  }
};

struct QorDouble : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC0100Au;
  alignas(8) double data = 0.0;

  QorDouble() : QorBaseType(sizeof(QorDouble), kType) {}
  explicit QorDouble(double value) : QorBaseType(sizeof(QorDouble), kType), data(value) {}
  QorDouble(const QorDouble&) = default;
  QorDouble& operator=(const QorDouble&) = default;
  QorDouble& operator=(double value) {
    data = value;
    return *this;
  }
};

// A narrow (UTF-8) text owned by the answering module; copy it at once.
struct QorS8P : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC02003u;
  const char* data = nullptr;

  QorS8P() : QorBaseType(sizeof(QorS8P), kType) {}
  QorS8P(const QorS8P&) = default;
  QorS8P& operator=(const QorS8P&) = default;
};

// A wide (UTF-16) text owned by the answering module; copy it at once.
struct QorU16P : QorBaseType {
  static constexpr std::uint32_t kType = 0xADC02004u;
  const char16_t* data = nullptr;

  QorU16P() : QorBaseType(sizeof(QorU16P), kType) {}
  QorU16P(const QorU16P&) = default;
  QorU16P& operator=(const QorU16P&) = default;
};

// The receiving side's check of a record: not null, of the expected type and
// of the expected size. 0 when it passes, else 0x07040000 (the parameter is
// invalid); the record is not touched either way.
constexpr std::uint32_t QorCheckRecord(const QorBaseType* record, std::uint32_t type, std::uint32_t size) {
  return (record != nullptr && record->type == type && record->size == size) ? 0u : 0x07040000u;
}
template <class T>
constexpr std::uint32_t QorCheckRecord(const QorBaseType* record) {
  return QorCheckRecord(record, T::kType, static_cast<std::uint32_t>(sizeof(T)));
}

static_assert(QorDataTypeId("QorU32") == QorU32::kType);
static_assert(QorDataTypeId("QorDouble") == QorDouble::kType);
static_assert(QorDataTypeId("QorS8P") == QorS8P::kType);
static_assert(QorDataTypeId("QorU16P") == QorU16P::kType);

QOR_LAYOUT_CHECKS_BEGIN
static_assert(sizeof(QorBaseType) == 8);
static_assert(sizeof(QorU32) == 12 && offsetof(QorU32, data) == 8);
static_assert(sizeof(QorDouble) == 16 && offsetof(QorDouble, data) == 8);
static_assert(offsetof(QorS8P, data) == 8 && offsetof(QorU16P, data) == 8);
#if QOR_POINTER_32
static_assert(sizeof(QorS8P) == 12 && sizeof(QorU16P) == 12);
#else
static_assert(sizeof(QorS8P) == 16 && sizeof(QorU16P) == 16);
#endif
QOR_LAYOUT_CHECKS_END
