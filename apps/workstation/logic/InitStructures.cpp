/*
 * Translates the settings of the acquisition controls into the records that start the board, in
 * one form for onboard memory and one for DMA, and supplies the sizes, rates, timeouts and texts
 * around them. Both fill functions write the channels first and then the trigger, which adds its
 * bit to a channel already filled; the external frequency bit comes last, on top of the chosen
 * start type. What the program itself must know, such as the effective block size and frame
 * frequency, returns in a FillOutcome. The remaining functions depend on their arguments alone,
 * apart from ModeChannelLists, which remembers the channel selection per frequency mode.
 */
#include "apps/workstation/logic/InitStructures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "apps/workstation/logic/SiNumbers.h"
#include "platform/win32/WinString.h"
#include "sdk/QorErrors.h"

namespace vandrel {

namespace {

// A gain used as a divisor: 0 counts as 1.
double Divisor(std::uint32_t gain) { return gain == 0 ? 1.0 : static_cast<double>(gain); }

constexpr double kLevelUnit = 0.0078125;  // 1/128 of a range

std::uint32_t SynchroFlags(const AcquisitionControls& c, const DeviceInformation& d) {
  if (!c.synchronisation) return 0;
  // Bit 2 stands for the falling edge. The two switch bits are sent only to a board with that
  // capability, and an fsw other than 1 or 2 adds none.
  std::uint32_t flags = c.risingEdge ? 0u : 2u;
  if (d.hasFrequencySwitchPrehistory) {
    if (c.fsw == 1) flags |= 8u;
    if (c.fsw == 2) flags |= 4u;
  }
  return flags;
}

// The first channel of the loop whose source button is down, or -1.
int SourceChannel(const AcquisitionControls& c, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (c.syncSource[i]) return static_cast<int>(i);
  }
  return -1;
}

// The channel rule of both records; `gainOf` gives the coefficient sent.
template <class GainOf>
void FillChannels(const AcquisitionControls& c, const DeviceInformation& d, std::uint32_t count,
                  QorBufferTypeChannel& channels, GainOf gainOf) {
  // The whole capacity is reset first, so a channel deselected since the last fill keeps no old
  // bits. Deselected channels keep their place, since the index is the channel number.
  for (std::uint32_t i = 0; i < channels.Capacity(); ++i) channels[i] = QorChannel();
  for (std::uint32_t i = 0; i < count && i < channels.Capacity(); ++i) {
    if (!c.selected[i]) continue;
    QorChannel& ch = channels[i];
    ch.control |= 1u;
    ch.gain = gainOf(i);
    // The gain must be set before this line, which divides by it. An offset of 64 with a range of
    // 10 and a gain of 2 gives 64 * 10 / 2 / 128 = 2.5.
    ch.adjustment = c.offsets[i] * d.inputRange / Divisor(ch.gain) * kLevelUnit;
    if (c.input50Ohm[i]) ch.control |= 8u;
    if (c.acCoupling[i]) ch.control |= 4u;
  }
  channels.SetLength(count);
}


}  // namespace

// The limit applies before the halving: 32 channels become 16 differential ones, and a board
// reporting 64 gets 16 as well.
std::uint32_t InitChannelCount(const AcquisitionControls& c, const DeviceInformation& d) {
  std::uint32_t count = std::min(d.channelCount, kMaxChannels);
  if (c.differential && d.hasDifferentialInput) count /= 2;
  return count;
}

std::uint32_t NumberOr(std::string_view text, std::uint32_t fallback) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t value = 0;
  // The number must use up the whole text and fit 32 bits, so "12k", "-5" and "4294967296" all
  // give the fallback, while " +12 " gives 12.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

PacketChoice ReadPackets(std::string_view sizeText, std::string_view countText, const DeviceInformation& d) {
  PacketChoice p;
  const std::uint32_t first = d.sizeList.Length() > 0 ? d.sizeList[0] : 0;
  p.packetSize = NumberOr(sizeText, first);
  p.packetCount = NumberOr(countText, 1);
  // A count of 0 stays in its box but takes one packet: a block of no samples cannot be taken.
  if (p.packetCount == 0) p.packetCount = 1;
  return p;
}

FillOutcome FillInitMemory(const AcquisitionControls& c, const DeviceInformation& d, QorInitMemory& init) {
  FillOutcome out;
  out.bufferSize = c.bufferSize;
  out.frameFrequency = c.frameFrequency;
  const std::uint32_t count = std::min(d.channelCount, kMaxChannels);

  init.startType = 1;
  init.bufferSize = c.bufferSize;
  init.blockCount = 1;
  if (c.multiRecord) {
    const PacketChoice p = ReadPackets(c.packetSizeText, c.packetCountText, d);
    // The record takes the size of one packet and their number separately, while the outcome
    // carries the total, held at the 32-bit maximum instead of wrapping.
    init.bufferSize = p.packetSize;
    init.blockCount = p.packetCount;
    out.bufferSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(p.total(), 0xFFFFFFFFu));
  }
  init.frequency = c.frequency;
  init.synchroFlags = SynchroFlags(c, d);

  init.synchroChannel = QorSynchroChannel();
  if (c.synchronisation && d.extSyncGainList.Length() > 0) {
    // An index outside the list, such as -1 for no choice, sends a gain of 1.
    const bool inList = c.extSyncGainIndex >= 0 && static_cast<std::uint32_t>(c.extSyncGainIndex) < d.extSyncGainList.Length();
    init.synchroChannel.gain = inList ? d.extSyncGainList[static_cast<std::uint32_t>(c.extSyncGainIndex)] : 1u;
  }
  // This assignment must come before the two bits below, which are added to it. The filter code
  // fills the low two bits: code 2 with 50 Ohm and AC gives 2 + 8 + 4 = 14.
  init.synchroChannel.control = static_cast<std::uint32_t>(std::clamp(c.extSyncFilterCode, 0, 2));
  if (c.synchronisation) {
    if (c.extSync50Ohm) init.synchroChannel.control |= 8u;
    if (c.extSyncAc) init.synchroChannel.control |= 4u;
  }

  init.memoryFlags = c.frequencyMode == kModeDouble ? 1u : c.frequencyMode == kModeQuadro ? 2u : 0u;
  init.prehistory = c.prehistory;
  init.delay = 0;
  init.hysteresis = 0;
  // One text box serves both values, and hysteresis wins when both are shown. The other value
  // stays 0, and so does an unreadable entry.
  if (c.hysteresisShown) {
    init.hysteresis = NumberOr(c.delayText, 0);
  } else if (c.delayShown) {
    init.delay = NumberOr(c.delayText, 0);
  }

  FillChannels(c, d, count, init.channels, [&](std::uint32_t i) { return c.gains[i]; });

  init.threshold = 0.0;
  if (c.synchronisation) {
    // Stays 0 for the master source or when no source is chosen, which makes the threshold 0. A
    // channel button goes before the external input, and that before the master. For a channel
    // with range 10 and gain 5, a threshold of 64 gives 64 * 2 / 128 = 1.
    double rangePerGain = 0.0;
    const int source = SourceChannel(c, count);
    if (source >= 0) {
      init.startType = 8;
      rangePerGain = d.inputRange / Divisor(c.gains[source]);
      init.channels[static_cast<std::uint32_t>(source)].control |= 2u;
    } else if (c.externalSource) {
      init.startType = 4;
      rangePerGain = d.extSyncRange / Divisor(init.synchroChannel.gain);
    } else if (c.masterSource) {
      init.startType = 32;
    }
    init.threshold = c.threshold * rangePerGain * kLevelUnit;
  }
  // Added as a bit, so the start type survives: 8 becomes 0x18.
  if (c.externalFrequency) init.startType |= 0x10u;
  return out;
}

FillOutcome FillInitDMA(const AcquisitionControls& c, const DeviceInformation& d, QorInitDMA& init) {
  FillOutcome out;
  out.bufferSize = c.bufferSize;
  out.frameFrequency = c.frameFrequency;
  const std::uint32_t count = InitChannelCount(c, d);

  init.bufferSize = c.bufferSize;
  if (c.softwareSync && c.synchronisation) {
    // Software synchronisation takes a block twice as long from the board, while the outcome keeps
    // the single size. The 64-bit product is capped so that it can't wrap.
    init.bufferSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{c.bufferSize} * 2, 0xFFFFFFFFu));
  }
  init.frequency = c.frequency;
  init.synchroFlags = SynchroFlags(c, d);
  init.dmaMode = 0;
  init.control = (c.burst ? 2u : 0u) | (c.differential ? 1u : 0u);
  init.frameFrequency = 0.0;
  if (c.burst) {
    float frame = c.frameFrequency;
    // The frame frequency is raised to the sampling frequency first and then lowered to the
    // board's maximum, so the maximum wins if the two conflict. The outcome reports the value
    // really sent.
    if (frame < c.frequency) frame = c.frequency;
    if (frame > d.maxFrequency) frame = static_cast<float>(d.maxFrequency);
    out.frameFrequency = frame;
    init.frameFrequency = frame;
  }

  // Without separate gains per channel, every selected channel gets the gain of channel 0. The
  // threshold below therefore divides by the gain in the record, not by the one in the controls.
  FillChannels(c, d, count, init.channels,
               [&](std::uint32_t i) { return d.hasGainsPerChannel ? c.gains[i] : c.gains[0]; });

  init.startType = 1;
  init.threshold = 0.0;
  if (c.synchronisation) {
    const int source = d.hasSynchroInternal ? SourceChannel(c, count) : -1;
    if (source >= 0) {
      init.startType = 8;
      QorChannel& ch = init.channels[static_cast<std::uint32_t>(source)];
      ch.control |= 2u;
      init.threshold = c.threshold * (d.inputRange / Divisor(ch.gain)) * kLevelUnit;
    }
  }
  // An external start replaces the start type chosen above, so it must follow the channel trigger;
  // the external frequency bit is then added to either.
  if (c.externalStart) init.startType = 4;
  if (c.externalFrequency) init.startType |= 0x10u;
  return out;
}

// The code travels with each item because list positions shift: without the low filter, code 2
// stands at position 1.
std::vector<FilterItem> ExtSyncFilterItems(bool hasLow, bool hasHigh, int language) {
  std::vector<FilterItem> items;
  items.push_back({language == 1 ? "Выкл." : language == 2 ? "Filter OFF" : "OFF", 0});
  if (hasLow) items.push_back({language == 1 ? "ФНЧ" : "High Pass", 1});
  if (hasHigh) items.push_back({language == 1 ? "ФВЧ" : "Low Pass", 2});
  return items;
}

// Compares with the texts of all three languages, so a text is still recognised after a language
// change.
int ExtSyncFilterCode(std::string_view text) {
  for (int language = 0; language < 3; ++language) {
    for (const FilterItem& item : ExtSyncFilterItems(true, true, language)) {
      if (item.text == text) return item.code;
    }
  }
  return -1;
}

RateChoice RateFromTrackBar(int position, const QorBufferTypeDouble& frequencies, int currentMode) {
  RateChoice choice;
  const int n = static_cast<int>(frequencies.Length());
  if (n == 0) {
    choice.rate = position * 1000.0;
    choice.mode = currentMode;
    return choice;
  }
  if (position == n) {
    choice.mode = kModeDouble;
    choice.rate = frequencies[0];
  } else if (position == n + 1) {
    choice.mode = kModeQuadro;
    choice.rate = frequencies[0];
  } else {
    choice.mode = kModeNormal;
    // The bar runs against the list: with 5 entries, position 0 takes entry 4 and position 4 takes
    // entry 0. Positions 5 and 6 above also take entry 0, and the mode tells that the rate is
    // multiplied, as ShownRate does.
    const int entry = std::clamp(n - 1 - position, 0, n - 1);
    choice.rate = frequencies[static_cast<std::uint32_t>(entry)];
  }
  return choice;
}

int MoveSizePosition(int position, int maximum, int oldMode, int newMode) {
  // Each list of a higher mode starts one (double) or two (quadro) steps
  // further down, so a move keeps the block where it was.
  const int shift = newMode - oldMode;  // positive: down the lists
  // Going from normal to quadro moves position 5 to 3, and the way back restores 5. A move that
  // would leave the range 0 to maximum is dropped. The difference works only while the mode
  // constants are consecutive.
  if (shift > 0 && position >= shift) return position - shift;
  if (shift < 0 && position <= maximum + shift) return position - shift;
  return position;
}

std::uint32_t SizeFromList(const DeviceInformation& d, int mode, int position) {
  const QorBufferTypeU32& list = mode == kModeDouble ? d.sizeListDouble : mode == kModeQuadro ? d.sizeListQuadro : d.sizeList;
  if (list.Length() == 0) return 0;
  const int last = static_cast<int>(list.Length()) - 1;
  return list[static_cast<std::uint32_t>(std::clamp(position, 0, last))];
}

// Rounds down to a power of two, but never below 512: 5000 gives 4096, 4096 stays, and 100 gives
// 512. The 64-bit variable lets the doubling pass 2^31 without wrapping to 0.
std::uint32_t ShownSpectrumSize(std::uint32_t size) {
  std::uint64_t p = 1024;
  while (p < size) p *= 2;
  if (size < p) p /= 2;
  return static_cast<std::uint32_t>(p);
}

double ShownRate(double rate, int mode) {
  return mode == kModeDouble ? rate * 2 : mode == kModeQuadro ? rate * 4 : rate;
}

std::string SizeCaption(std::uint64_t size, int language) {
  const bool ru = language == 1;
  std::string text = ru ? "Размер:  " : "Size:  ";
  // The division truncates: 9999 is shown in full, 65536 as "65k" and 10000000 as "10M".
  if (size < 10000) return text + std::to_string(size);
  if (size <= 9999999) return text + std::to_string(size / 1000) + (ru ? "к" : "k");
  return text + std::to_string(size / 1000000) + (ru ? "М" : "M");
}

std::string RateCaption(double rate, int mode, int language) {
  const bool ru = language == 1;
  std::string text = (ru ? "Частота: " : "Freq: ") + FormatWithSiPrefix(ValueKindFrequency, language, "###0.##", rate);
  if (mode == kModeDouble) text += ru ? " (Режим удвоения)" : " (double freq mode)";
  if (mode == kModeQuadro) text += ru ? " (Режим учетверения)" : " (quadro freq mode)";
  return text;
}

std::uint32_t SampleBufferLength(std::uint32_t bufferSize, std::uint32_t selected, bool doubled) {
  const std::uint64_t n = std::uint64_t{bufferSize} * selected * (doubled ? 2u : 1u);
  // 0 stands both for no samples and for a product beyond 32 bits. AllocateSampleBuffer looks at
  // the factors to return a different error for each.
  return n > 0xFFFFFFFFu ? 0u : static_cast<std::uint32_t>(n);
}

std::uint32_t AllocateSampleBuffer(QorBufferTypeS16& buffer, std::uint32_t bufferSize, std::uint32_t selected,
                                   bool doubled) {
  const std::uint32_t n = SampleBufferLength(bufferSize, selected, doubled);
  if (n == 0) {
    return bufferSize == 0 || selected == 0 ? QOR_API_BUFFER_ZEROSIZEALLOCATION : QOR_API_MEMORY_CANTALLOCATE;
  }
  const std::uint32_t r = buffer.Allocate(n);
  // The length is set only after a successful allocation, so it never claims samples without
  // memory behind them.
  if (r == 0) buffer.SetLength(n);
  return r;
}

std::uint32_t BlockTimeoutMs(std::uint32_t bufferSize, double frequency) {
  // Written as a negation so that NaN also ends here. The limit is three times the nominal
  // duration: 500000 samples at 1000000 per second give 1500 ms. A result of 0 makes BlockStillDue
  // false at once.
  if (!(frequency > 0.0)) return 0;
  const double ms = std::trunc(bufferSize / frequency * 3 * 1000);
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

bool BlockStillDue(bool running, std::uint32_t nowTick, std::uint32_t startTick, std::uint32_t timeout) {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  return running && nowTick - startTick < timeout;
}

std::u16string ErrorText(std::uint32_t code, int language) {
  char16_t sdk[1024];
  if (GetErrorDescriptionUTF16(code, sdk, 1024, language == 1 ? 1 : 0) != 0) {
    return u"GetErrorDescriptionUTF16 failed!";
  }
  std::u16string text = sdk;
  // The low 16 bits carry a system error, and its text is added only when they aren't 0. If either
  // lookup fails, its failure message replaces the whole text.
  if ((code & 0xFFFFu) != 0) {
    char16_t system[1024];
    if (GetSystemErrorDescriptionUTF16(static_cast<std::uint16_t>(code & 0xFFFFu), system, 1024) != 0) {
      return u"GetSystemErrorDescriptionUTF16 failed!";
    }
    text += u"; [System]: ";
    text += system;
  }
  return text;
}

std::u16string ErrorBoxText(std::u16string_view title, std::uint32_t code, int language) {
  char16_t sdkBuffer[1024];
  std::u16string sdk = GetErrorDescriptionUTF16(code, sdkBuffer, 1024, language == 1 ? 1 : 0) == 0
                           ? std::u16string(sdkBuffer)
                           : std::u16string(u"GetErrorDescriptionUTF16 failed!");
  char hex[16];
  const std::uint32_t low = code & 0xFFFFu;
  // Unlike ErrorText, a failed lookup replaces only its own part. A code of 0x20005 is split into
  // Qor 0x20000 and Windows 5.
  if (low != 0) {
    char16_t systemBuffer[1024];
    const std::u16string system = GetSystemErrorDescriptionUTF16(static_cast<std::uint16_t>(low), systemBuffer, 1024) == 0
                                      ? std::u16string(systemBuffer)
                                      : std::u16string(u"GetSystemErrorDescriptionUTF16 failed!");
    std::snprintf(hex, sizeof hex, "%X", code & 0xFFFF0000u);
    return std::u16string(title) + u"\nQor [0x" + win32::Utf8ToUtf16(hex) + u"] - " + sdk + u"\nWindows [" +
           win32::Utf8ToUtf16(std::to_string(low)) + u"] - " + system;
  }
  std::snprintf(hex, sizeof hex, "%X", code);
  return std::u16string(title) + u":\n[0x" + win32::Utf8ToUtf16(hex) + u"] - " + sdk;
}

std::u16string DeviceTitle(std::u16string_view caption, std::u16string_view deviceName, std::uint32_t serialResult,
                           std::uint32_t serial) {
  std::u16string title = std::u16string(caption) + u" [" + std::u16string(deviceName);
  // A serial number is shown only when its query succeeded and it isn't 0; otherwise the brackets
  // hold just the device name.
  if (serialResult == 0 && serial != 0) title += u" № " + win32::Utf8ToUtf16(std::to_string(serial));
  return title + u"]";
}

ModeChannelLists::ModeChannelLists() {
  // Channel 0 starts switched on in every mode's list, so a mode that was never stored still has a
  // channel.
  for (auto& list : lists_) list[0] = 1;
}

int ModeChannelLists::Index(int mode) { return mode == kModeDouble ? 1 : mode == kModeQuadro ? 2 : 0; }

void ModeChannelLists::Store(int mode, const std::array<bool, kMaxChannels>& states) {
  auto& list = lists_[static_cast<std::size_t>(Index(mode))];
  for (std::size_t i = 0; i < kMaxChannels; ++i) list[i] = states[i] ? 1 : 0;
}

// The pointer leads into this object, so it must not outlive it, and a later Store for the same
// mode changes what it shows.
const std::int32_t* ModeChannelLists::List(int mode) const { return lists_[static_cast<std::size_t>(Index(mode))].data(); }

}  // namespace vandrel
