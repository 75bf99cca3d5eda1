// The acquisition settings turned into what the board is told: the init
// record (QorInitMemory for boards with on-board memory, QorInitDMA for boards
// that transfer continuously) built from a snapshot of the controls and the
// device description, the rate and size read from the track bars, the sample
// buffer of one block, the size and rate captions, the hot-plug timing and the
// texts of the error boxes and the window title. No widgets: the main window
// fills AcquisitionControls from its controls and calls these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/workstation/logic/DeviceInformation.h"
#include "sdk/QorBuffers.h"
#include "sdk/QorStructures.h"

namespace vandrel {

// The frequency modes: normal, double frequency (channels in pairs) and
// quadro frequency (channels in groups of four).
inline constexpr int kModeNormal = 0;
inline constexpr int kModeDouble = 1;
inline constexpr int kModeQuadro = 2;

// What the fill reads from the main window and the settings window at the
// moment the record is built.
struct AcquisitionControls {
  float frequency = 1000.0f;       // Hz, the base mode's sampling rate
  float frameFrequency = 0.0f;     // Hz, the "Birst" frame rate before clamping
  int frequencyMode = kModeNormal;
  std::uint32_t bufferSize = 1024;  // samples per channel of one block

  // Synchronisation.
  bool synchronisation = false;
  bool risingEdge = true;
  int threshold = 0;             // 1/128 of the source's range
  std::uint32_t prehistory = 0;
  bool softwareSync = false;     // the program aligns the block (doubled transfer)
  std::array<bool, kMaxChannels> syncSource{};  // channel source buttons that are down
  bool externalSource = false;   // "External"
  bool masterSource = false;     // "Master"
  bool externalStart = false;    // "Ext. Start" (continuous transfer)
  bool externalFrequency = false;  // "Ext. Freq"
  int fsw = 0;                   // "FSW": 0 off, 1 "50 MHz", 2 "6.25 MHz"

  // The external synchronisation input (on-board memory).
  int extSyncGainIndex = 0;      // index into extSyncGainList
  int extSyncFilterCode = 0;     // 0 off, 1 and 2 the filters (ExtSyncFilterItems)
  bool extSync50Ohm = false;     // input box on "50 Om"
  bool extSyncAc = false;        // "State" on "AC"

  // "Delay:" or, where the board has a hysteresis, "Гистерезис" with the same box.
  bool delayShown = true;
  bool hysteresisShown = false;
  std::string delayText = "0";

  // Multi record ("Использовать" on its tab).
  bool multiRecord = false;
  std::string packetSizeText;
  std::string packetCountText = "1";

  // Continuous transfer modes.
  bool burst = false;            // "Birst": frame frequency mode
  bool differential = false;     // "Differential"

  // Per channel: the channel-selection window's boxes and the channel settings.
  std::array<bool, kMaxChannels> selected{};
  std::array<std::uint32_t, kMaxChannels> gains{};   // gain coefficients; 0 divides as 1
  std::array<int, kMaxChannels> offsets{};          // 1/128 of the range
  std::array<bool, kMaxChannels> acCoupling{};
  std::array<bool, kMaxChannels> input50Ohm{};

  AcquisitionControls() { gains.fill(1); }
};

// What a fill leaves besides the record: the block size the window now
// holds (multi record: packet size times packet count) and the frame
// frequency after clamping (it is kept as the new setting).
struct FillOutcome {
  std::uint32_t bufferSize = 0;
  float frameFrequency = 0.0f;
};

// The loop count of the channel list: channelCount, halved for differential
// inputs, at most kMaxChannels.
std::uint32_t InitChannelCount(const AcquisitionControls& c, const DeviceInformation& d);

// Builds the record for a board with on-board memory. The record's channel
// list is reset to the defaults before it is filled.
FillOutcome FillInitMemory(const AcquisitionControls& c, const DeviceInformation& d, QorInitMemory& init);
// Builds the record for a board with continuous transfer.
FillOutcome FillInitDMA(const AcquisitionControls& c, const DeviceInformation& d, QorInitDMA& init);

// The external-synchronisation filter box: its items in the interface
// language (1 Russian, 2 German, else English) with the code each sends.
struct FilterItem {
  std::string text;
  int code = 0;
};
std::vector<FilterItem> ExtSyncFilterItems(bool hasLow, bool hasHigh, int language);
// The code of an item text of any language; -1 for a text that is none.
int ExtSyncFilterCode(std::string_view text);

// Rate and mode from the rate track bar. With a frequency list of n entries
// (from the highest rate down): position n is double mode with entry 0, n + 1
// quadro mode with entry 0, else normal mode with entry n - 1 - position
// (kept within the list). Without a list the rate is position x 1000 Hz and
// the mode stays.
struct RateChoice {
  double rate = 0.0;
  int mode = kModeNormal;
};
RateChoice RateFromTrackBar(int position, const QorBufferTypeDouble& frequencies, int currentMode);

// The size track bar's position after a mode change, so that the block keeps
// its place in the lists; `maximum` is the track bar's largest position.
int MoveSizePosition(int position, int maximum, int oldMode, int newMode);
// The size at a position of the mode's list; 0 for an empty list. A position
// outside the list reads its nearest end.
std::uint32_t SizeFromList(const DeviceInformation& d, int mode, int position);

// Multi record: the packet size (its text as a number, else entry 0 of
// sizeList) and the packet count (its text as a number, else 1; 0 counts as 1).
struct PacketChoice {
  std::uint32_t packetSize = 0;
  std::uint32_t packetCount = 1;
  std::uint64_t total() const { return std::uint64_t{packetSize} * packetCount; }
};
PacketChoice ReadPackets(std::string_view sizeText, std::string_view countText, const DeviceInformation& d);

// A whole non-negative number typed into a box ("  12 "), or `fallback`.
std::uint32_t NumberOr(std::string_view text, std::uint32_t fallback);

// The size shown while the spectrum is on: counted from 1024 upwards by
// doubling to the first power of two not below the size, halved once when the
// size is below it (sizes below 1024 show 512).
std::uint32_t ShownSpectrumSize(std::uint32_t size);

// The driver's rate times 1, 2 or 4 by the frequency mode.
double ShownRate(double rate, int mode);

// "Size:  9999", "Size:  10k", "Size:  10M" ("Размер:  " with "к" and "М" in
// Russian, language 1).
std::string SizeCaption(std::uint64_t size, int language);
// "Freq: 250 kHz", with " (double freq mode)" or " (quadro freq mode)"
// ("Частота: ", " (Режим удвоения)", " (Режим учетверения)" in Russian).
std::string RateCaption(double rate, int mode, int language);

// Samples of one block's buffer: size x selected channels, twice that while
// the program synchronises (both switches on). 0 when the count does not fit
// a buffer (the block is refused).
std::uint32_t SampleBufferLength(std::uint32_t bufferSize, std::uint32_t selected, bool doubled);
// Makes room for a block; 0, or the SDK's code when it cannot (a count that
// does not fit gives QOR_API_MEMORY_CANTALLOCATE as well).
std::uint32_t AllocateSampleBuffer(QorBufferTypeS16& buffer, std::uint32_t bufferSize, std::uint32_t selected,
                                   bool doubled);

// Three durations of a block in ms, truncated; 0 (no wait before a hot-plug
// check) for a rate that is not above 0, and at most 0xFFFFFFFF.
std::uint32_t BlockTimeoutMs(std::uint32_t bufferSize, double frequency);
// Whether a hot-plug check waits: running and fewer than `timeout` ms since
// the start (tick counts wrap).
bool BlockStillDue(bool running, std::uint32_t nowTick, std::uint32_t startTick, std::uint32_t timeout);

// The error box text of a failed device or SDK operation: "title:\n[0xC] -
// text", or with a Windows error in the low 16 bits "title\nQor [0xC0000] -
// text\nWindows [n] - system text". Language 1 Russian, else English.
std::u16string ErrorBoxText(std::u16string_view title, std::uint32_t code, int language);
// The code's text alone, with "; [System]: " and the system text when the
// code carries a Windows error.
std::u16string ErrorText(std::uint32_t code, int language);

// The window title after a connection: caption + " [" + name + "]", with
// " № " and the serial number when its query answered 0 and a non-zero value.
std::u16string DeviceTitle(std::u16string_view caption, std::u16string_view deviceName, std::uint32_t serialResult,
                           std::uint32_t serial);

// The channel choice of each frequency mode (one list of 32 per mode); the
// choice of a mode being left is stored and that of the mode being entered
// put back (TFormChannelSelection::SetSelection takes the list).
class ModeChannelLists {
 public:
  ModeChannelLists();
  void Store(int mode, const std::array<bool, kMaxChannels>& states);
  const std::int32_t* List(int mode) const;

 private:
  static int Index(int mode);
  std::array<std::array<std::int32_t, kMaxChannels>, 3> lists_{};
};

}  // namespace vandrel
