// Fuzz target of an opened recording: a description's fields and the layout
// from the first bytes, the rest as the raw samples. The proposal must be a
// usable format with a finite range, and the block goes through the shift,
// the processing of every channel and the software synchronisation without
// reading beyond it; every channel's minimum stays at or below its maximum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/workstation/logic/BlockProcessing.h"
#include "apps/workstation/logic/Recordings.h"
#include "sdk/QorInfoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrel;
  constexpr std::size_t kHead = 48;
  if (size < kHead) return 0;

  QorInfoFile info;
  info.sampleSizeBytes = data[0] % 5;
  info.analogDataBits = data[1] % 20;
  info.analogDataLSB = data[2] % 20;
  info.isSigned = data[3] & 1;
  info.channelNumberInFile = data[4];
  info.channelNumberDevice = data[5];
  double range = 0;
  std::memcpy(&range, data + 6, sizeof range);
  info.maxInputRange = std::isfinite(range) ? std::fabs(range) : 1.0;
  for (int i = 0; i < QorInfoFile::kMaxChannels; ++i) info.gain[i] = data[14 + i % 16] % 4;

  OpenDataProposal proposal;
  int bits = 16;
  int lsb = 0;
  if (ProposalFromDescription(info, proposal)) {
    if (proposal.bits < 1 || proposal.bits + proposal.shift > 16 || !std::isfinite(proposal.range) || proposal.range < 0) {
      std::abort();
    }
    bits = proposal.bits;
    lsb = proposal.shift;
  }

  const std::uint32_t channels = 1 + data[30] % 32;
  std::vector<std::int16_t> samples((size - kHead) / 2);
  if (samples.empty()) return 0;
  std::memcpy(samples.data(), data + kHead, samples.size() * 2);
  ConvertRecordingSamples(samples.data(), samples.size(), bits, lsb, info.isSigned != 0);
  const std::uint32_t words = static_cast<std::uint32_t>(samples.size());
  const std::uint32_t frames = RecordingFrames(words, channels);
  if (frames == 0) return 0;

  SyncSearch q;
  q.columns = channels;
  q.column = data[31] % (channels + 1);  // sometimes outside the frame
  q.prehistory = data[32];
  q.level = static_cast<std::int16_t>(data[33] << 8 | data[34]);
  q.rising = data[35] & 1;
  q.confirmCount = data[36] % 9;
  const std::int64_t asked = std::int64_t{frames} + data[37] - 128;
  q.bufferSize = asked > 0 ? static_cast<std::uint32_t>(asked) : 0;
  q.acquiredSize = frames - frames * (data[38] % 4) / 4;
  SoftwareSynchronise(samples.data(), words, q);

  BlockInput in;
  in.samples = samples.data();
  in.acquiredSize = frames;
  in.channelCount = channels;
  for (std::uint32_t i = 0; i < channels; ++i) {
    in.selected[i] = true;
    in.infoChannels[i] = (data[39] >> (i % 8)) & 1;
  }
  in.statistics = true;
  in.viewChannel = static_cast<int>(data[40] % 40) - 4;
  in.averaging = 1 + data[41] % 32;
  in.running = data[42] & 1;
  BlockProcessor processor;
  if (!processor.Process(in)) std::abort();
  if (!processor.Process(in)) std::abort();  // again, averaged with the first
  for (std::uint32_t i = 0; i < channels; ++i) {
    const ChannelStats& s = processor.stats[i];
    if (in.infoChannels[i] && s.minimum > s.maximum) std::abort();
    if (!std::isfinite(s.mean) || !std::isfinite(s.rms) || s.acRms < 0) std::abort();
  }
  return 0;
}
