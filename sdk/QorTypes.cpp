/*
 * Defines the printable list of SDK type names and its length, for code that walks or shows the
 * types at run time. The identifiers themselves come from the group tables in the header, so the
 * two lists have to be kept in the same order by hand. Including the header also matters for
 * linking: its extern declarations give these const objects external linkage, which they would
 * otherwise lack.
 */
#include "sdk/QorTypes.h"

#include <iterator>

// An index here is not an identifier's position, because the groups follow one another without
// gaps and there is no group 6. QorS8P stands at index 14 (one opening name, 11 of group 1, then
// third in group 2), while its identifier is 0xADC02003. A dropped comma would join two names into
// one and shift every later index.
const char* const QorDataTypeNames[] = {
    "UnknownType",
    // Group 1: typed values.
    "QorU8", "QorS8", "QorU16", "QorS16", "QorU32", "QorS32", "QorU64", "QorS64", "QorFloat", "QorDouble", "QorBool",
    // Group 2: typed pointers.
    "QorVoidP", "QorU8P", "QorS8P", "QorU16P", "QorS16P", "QorU32P", "QorS32P", "QorU64P", "QorS64P", "QorFloatP",
    "QorDoubleP", "QorBoolP", "QorU8PP", "QorS8PP", "QorU16PP", "QorS16PP", "QorU32PP", "QorS32PP", "QorU64PP",
    "QorS64PP", "QorFloatPP", "QorDoublePP", "QorBoolPP",
    // Group 3: buffers.
    "QorBufferTypeU8", "QorBufferTypeS8", "QorBufferTypeU16", "QorBufferTypeS16", "QorBufferTypeU32",
    "QorBufferTypeS32", "QorBufferTypeU64", "QorBufferTypeS64", "QorBufferTypeFloat", "QorBufferTypeDouble",
    "QorBufferTypeBool", "QorBufferTypeChannel", "QorBufferTypePortInfo", "QorBufferTypeSetting",
    "QorBufferTypeSettingChannel", "QorDBufferTypeU8", "QorDBufferTypeS8", "QorDBufferTypeU16", "QorDBufferTypeS16",
    "QorDBufferTypeU32", "QorDBufferTypeS32", "QorDBufferTypeU64", "QorDBufferTypeS64", "QorDBufferTypeFloat",
    "QorDBufferTypeDouble", "QorDBufferTypeBool", "QorBufferTypeU8P", "QorBufferTypeDeviceBaseInfo",
    "QorBufferTypeDeviceFullInfo", "QorBufferTypeChannelVoltage", "QorBufferTypeCalibrationItem",
    "QorBufferTypeCalibrationGroup", "QorBufferTypeBaseP",
    // Group 4: init records.
    "QorInitADC", "QorInitKVON", "QorInitDMA", "QorInitMemory", "QorInitVoltmeter", "QorInitPort", "QorInitPacket",
    "QorInitDAC", "QorInitTimer",
    // Group 5: device and SDK records.
    "QorRegister", "QorPort", "QorGatheringParameters", "QorDeviceActiveList", "QorOnboardBaseInfo",
    "QorDeviceBaseInfo", "QorDeviceFullInfo", "QorDeviceBuffer", "QorPortInfo", "QorBoardPortInfo", "QorIFactory",
    "QorIQORDevice", "QorChannel", "QorSynchroChannel", "QorCalibrationParameters", "QorCalibrationControl",
    "QorIDebug", "QorChannelVoltage", "QorDeviceKey", "QorCalibrationChannelParameter", "QorCalibrationItemBase",
    "QorCalibrationItemEntity", "QorCalibrationItemRegister", "QorCalibrationItemButton",
    "QorCalibrationItemFilePath", "QorCalibrationItemRegOffset", "QorBoardInfoDMA", "QorBoardInfoMemory",
    "QorBoardInfoDAC", "QorBoardInfoDP", "QorFRDACTune", "QorTunerDataWrapper", "QorTunerDataWrapperP",
    // Group 7: algorithm-module data.
    "QorKPXDataFFTComplex", "QorKPXDataWindowFunction", "QorKPXDataFindGap", "QorKPXDataFindFront",
    "QorKPXDataWavesmithBase", "QorKPXDataFFTPowerSpectrum", "QorKPXStatisticsBase", "QorKPXDataStroboscope",
    "QorKPXDataSaveHDF5", "QorKPXDataThermoCouple",
    // Without identifiers.
    "QorNibDataBuffer", "QorNibDataStatistics", "QorNibDataFeatures", "QorNibXYData", "QorNibDataSave",
    "UnknownDataType"};
// The count has to be taken here, where the array's bound is known; the header declares the array
// without one. It comes to 126.
const std::size_t QorDataTypeNameCount = std::size(QorDataTypeNames);
