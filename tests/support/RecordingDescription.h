// The description a test writes beside a small recording of its own: two
// channels of signed 16-bit words at 1 kHz, gains 1 and 2, as the recorder
// describes such a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "libs/settings/QorSimpleConfig.h"
#include "sdk/QorInfoFile.h"

namespace qortest {

// Writes the description of the recording `dataPath` to `dataPath`.txt; the
// settings library's result (0 when written).
inline std::uint32_t WriteTwoChannelDescription(const std::string& dataPath) {
  QorInfoFile info;
  std::strcpy(info.application, "Strommel2");
  info.sampleSizeBytes = 2;
  info.isSigned = 1;
  info.analogDataBits = 16;
  info.analogDataLSB = 0;
  info.samplingRatePerChannel = 1000.0;
  info.maxInputRange = 10.0;
  info.channelNumberDevice = 2;
  info.channelNumberInFile = 2;
  info.used[0] = info.used[1] = 1;
  info.gain[0] = 1;
  info.gain[1] = 2;
  QorSimpleConfig config;
  return info.Save(&config, (dataPath + ".txt").c_str());
}

}  // namespace qortest
