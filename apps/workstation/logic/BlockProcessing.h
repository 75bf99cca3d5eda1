// What happens to a block on the main thread before it is drawn: the
// alignment on a level crossing for boards that the program synchronises,
// the per-channel statistics (minimum, maximum, mean, AC RMS, RMS, averaged
// over blocks), the channel shown alone, the trace colours and the view
// output that the painting reads. The spectrum view of the same processing
// is in DynamicMetrics.h. No widgets: the main window hands in a BlockInput
// built from its controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/workstation/logic/DeviceInformation.h"
#include "apps/workstation/logic/ViewMath.h"
#include "platform/win32/WinTypes.h"

class ISIGMORK;

namespace vandrel {

// One channel's measurements, in sample codes; frequency in Hz and the
// dynamic metrics of its spectrum (dB, bits).
struct ChannelStats {
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;
  float mean = 0.0f;
  float acRms = 0.0f;
  float rms = 0.0f;
  float frequency = 0.0f;
  float sinad = 0.0f;
  float enob = 0.0f;
  float sfdr = 0.0f;
  float snr = 0.0f;
  float thd = 0.0f;
};
using ChannelStatsTable = std::array<ChannelStats, kMaxChannels>;

// The fixed colour of each channel (0x00BBGGRR).
extern const std::array<COLORREF, kMaxChannels> TraceColours;

// destination[i] = source[i * step], i < count.
void ExtractChannel(const std::int16_t* source, int count, int step, std::int16_t* destination);
// Statistics of count samples source[0], source[step], ... into the record,
// averaged with the record's previous values (weight 1 / averaging for the
// new block) when `averaged`. ExtractChannelStats also copies the samples.
void ComputeChannelStats(const std::int16_t* source, int count, int step, ChannelStats* record, int averaging,
                         bool averaged);
void ExtractChannelStats(const std::int16_t* source, int count, int step, std::int16_t* destination,
                         ChannelStats* record, int averaging, bool averaged);

// Statistics of several columns of an interleaved block in one pass over it:
// `frames` frames of `columns` samples, column k's result into records[k]
// where wanted[k] (records and wanted hold `columns` entries). Sums are exact
// 64-bit integers.
void ComputeBlockStats(const std::int16_t* block, std::uint32_t frames, std::uint32_t columns, const bool* wanted,
                       ChannelStats* const* records, int averaging, bool averaged);

// The software synchronisation search on one channel's column of an
// interleaved block. The block is moved towards its start so that the first
// confirmed crossing of `level` lies at frame `prehistory`.
struct SyncSearch {
  std::uint32_t column = 0;        // the channel's column in a frame
  std::uint32_t columns = 1;       // selected channels (samples per frame)
  std::uint32_t prehistory = 0;    // frames before the crossing
  int level = 0;                   // sample code
  bool rising = true;
  std::uint32_t confirmCount = 2;  // samples whose rounded mean confirms a crossing
  std::uint32_t bufferSize = 0;    // frames asked for one block (the search gives up at bufferSize - 32)
  std::uint32_t acquiredSize = 0;  // frames of the block that is kept
};
// Searches `samples` (of which `returned` were delivered by the board) and
// moves the block; the frames it moved, -1 when nothing was found. Nothing
// is read beyond `returned` samples: a block that cannot be moved whole by j
// frames is not searched at j.
long SoftwareSynchronise(std::int16_t* samples, std::uint32_t returned, const SyncSearch& search);

// The colour of each shown trace: the selected channels' colours in
// ascending order; in the double and quadro modes of a board without free
// channel choice, those of channels 0, 2, 4, ... or 0, 4, 8, ... below
// channelCount. The channels' colours come from `table` (32, by device
// channel).
std::vector<COLORREF> TraceColourList(const std::array<bool, kMaxChannels>& selected, std::uint32_t channelCount,
                                      int frequencyMode, bool freeChannelSelect,
                                      const std::array<COLORREF, kMaxChannels>& table = TraceColours);

// The number of selected channels below `channel` (its column in a frame).
std::uint32_t ColumnOf(const std::array<bool, kMaxChannels>& selected, int channel);
std::uint32_t CountSelected(const std::array<bool, kMaxChannels>& selected, std::uint32_t channelCount);

// What the processing is given.
struct BlockInput {
  const std::int16_t* samples = nullptr;  // interleaved, acquiredSize frames of the selected channels
  std::uint32_t acquiredSize = 0;
  std::uint32_t channelCount = 1;
  std::array<bool, kMaxChannels> selected{};     // the channel-selection window
  std::array<bool, kMaxChannels> infoChannels{};  // the info view's channel boxes
  bool statistics = false;   // "Calculate"
  int viewChannel = -1;      // the channel shown alone (ComboBoxView), -1 all
  int averaging = 1;         // FftAveraging, 1 to 32
  bool singleShot = false;   // the "1" button
  bool running = false;
  int frequencyMode = 0;
  bool freeChannelSelect = false;

  // The spectrum view (DynamicMetrics.h).
  bool spectrum = false;          // the library is loaded and the FFT button is down
  ISIGMORK* spectrumObject = nullptr;
  int windowIndex = 1;            // ComboBoxWindow
  bool metrics = false;           // F7
  int harmonics = 3;
  double frequency = 1000.0;      // the base mode's rate, Hz
  bool recordingShown = false;    // hasInitMemory == 2
  int floorDb = -120;
  int language = 0;
};

// What the painting draws.
struct BlockView {
  int drawKind = 0;                       // 0 samples, 1 spectrum
  const void* drawData = nullptr;         // int16 (time) or float (spectrum) values, interleaved
  int drawChannels = 1;                   // traces
  int drawPoints = 0;                     // values per trace
  std::uint32_t totalSamples = 0;         // time view
  int singleChannel = -1;                 // the channel shown alone, -1 all
  std::uint32_t singleColumn = 0;         // its entry in `colours`
  PlotRanges ranges;
  std::vector<COLORREF> colours;          // one per trace of the "all" view
  float largestLine = 0.0f;               // spectrum: M, the largest log amplitude
  std::string xUnit;                      // spectrum corner texts ("kHz", "dB")
  std::string yUnit;
};

// The block processing of the main window with the state it keeps between
// blocks: the statistics records (running averages), the one-channel buffer
// and the spectrum buffers.
class BlockProcessor {
 public:
  // False when there is no block (acquiredSize 0); the view is then left as
  // it was.
  bool Process(const BlockInput& in);

  // Whether the records take the new block's values averaged with theirs.
  static bool Averaged(const BlockInput& in);
  // The channel shown alone, or -1 for all: the view channel when at least
  // two channels are selected and it is one of them.
  static int ShownAlone(const BlockInput& in);

  ChannelStatsTable stats{};
  BlockView view;
  // The colour of each device channel (a colour scheme replaces them).
  std::array<COLORREF, kMaxChannels> channelColours = TraceColours;

  // Work buffers, also read by the spectrum road.
  std::vector<std::int16_t> channelBuffer;
  std::vector<float> spectrumBuffer;
  std::vector<float> outputBuffer;
  std::vector<float> averagedBuffer;

 private:
  void TimeView(const BlockInput& in, int alone);
};

}  // namespace vandrel
