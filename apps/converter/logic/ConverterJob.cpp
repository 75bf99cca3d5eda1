/*
 * Translates sample formats in two steps: from a recording's description into option values, and
 * from option values into job settings. DescriptionOf yields the plain struct that
 * ApplyDescription reads, and CopyOptionsToJob derives word sizes, shift and period from the
 * result. The functions keep no state, so a description reaches the job only if it is applied
 * before the options are copied.
 */
#include "apps/converter/logic/ConverterJob.h"

#include <algorithm>

#include "sdk/QorInfoFile.h"

namespace converter {

void CopyOptionsToJob(const ConverterOptions& options, ConversionSettings& job) {
  job.channelCount = static_cast<std::uint32_t>(std::max(options.channels, 0));
  // Only the copy is bounded: a count of 40 stays 40 in the job while 32 ranges are copied.
  const std::uint32_t copied = std::min(job.channelCount, kMaxChannels);
  for (std::uint32_t c = 0; c < copied; ++c) job.channelRange[c] = options.ranges[c];
  job.inputFileName = options.inputFile;
  job.outputFileName = options.outputFile;
  job.wordBits = (options.wordSizeIndex >= 0 && options.wordSizeIndex <= 2)
                     ? static_cast<std::uint16_t>(8u << options.wordSizeIndex)
                     : 0;
  job.wordBytes = static_cast<std::uint16_t>(job.wordBits / 8);
  // Unused bits of the word: 14 data bits in a 16-bit word give 2.
  job.alignShift = static_cast<std::int32_t>(job.wordBits) - options.dataBits;
  job.firstBit = options.firstBit;
  job.samplePeriod = 1.0 / options.frequency;
  job.isSigned = options.isSigned;
  job.columnDivider = options.divider;
  job.writeHeader = options.tableHeader;
  job.writeFirstColumn = options.firstColumn;
  job.firstColumnTitle = options.firstColumnTitle;
  job.firstColumnKind = static_cast<std::uint32_t>(options.firstColumnIndex);
  job.splitFiles = options.splitFiles;
  job.linesInFile = options.linesValue;
  job.precision = options.precisionIndex;
  job.pointSeparator = options.separatorIndex > 0;
}

void ApplyDescription(const RecordingDescription& d, ConverterOptions& options) {
  options.frequency = d.samplingRatePerChannel;
  if (d.sampleSizeBytes == 1) {
    options.wordSizeIndex = 0;
  } else if (d.sampleSizeBytes == 2) {
    options.wordSizeIndex = 1;
  } else if (d.sampleSizeBytes >= 3) {
    options.wordSizeIndex = 2;
  }
  options.dataBits = static_cast<int>(d.analogDataBits);
  options.firstBit = static_cast<int>(d.analogDataLsb);
  options.isSigned = d.isSigned;
  options.channels = static_cast<int>(d.channelNumberInFile);
  const unsigned deviceChannels = std::min(d.channelNumberDevice, kMaxChannels);
  unsigned next = 0;
  // Ranges are packed in file order, skipping unused device channels. With a maximum of 10,
  // channels 1 and 3 used and gains 1 and 2, ranges[0] becomes 10 and ranges[1] becomes 5; later
  // entries keep their values.
  for (unsigned j = 0; j < deviceChannels; ++j) {
    if (!d.used[j]) continue;
    const unsigned gain = d.gain[j] == 0 ? 1 : d.gain[j];
    options.ranges[next++] = d.maxInputRange / gain;
  }
}

RecordingDescription DescriptionOf(const QorInfoFile& info) {
  RecordingDescription d;
  d.sampleSizeBytes = info.sampleSizeBytes;
  d.isSigned = info.isSigned != 0;
  d.analogDataBits = info.analogDataBits;
  d.analogDataLsb = info.analogDataLSB;
  d.samplingRatePerChannel = info.samplingRatePerChannel;
  d.maxInputRange = info.maxInputRange;
  d.channelNumberInFile = info.channelNumberInFile;
  d.channelNumberDevice = info.channelNumberDevice;
  for (unsigned c = 0; c < kMaxChannels; ++c) {
    d.used[c] = info.used[c] != 0;
    d.gain[c] = info.gain[c];
  }
  return d;
}

}  // namespace converter
