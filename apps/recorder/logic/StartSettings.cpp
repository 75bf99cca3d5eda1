/*
 * Gathers and checks what a recording needs before the board is touched. The channel list comes
 * first, because its length is the count that the figure check takes. That check stops at the
 * first problem and returns its text number, so figures after that point keep their default of 0.
 * The cut setting is worked out separately and refuses nothing.
 */
#include "apps/recorder/logic/StartSettings.h"

#include <optional>

#include "apps/common/languages/NumberTexts.h"
#include "apps/recorder/logic/ParameterCheck.h"
#include "apps/recorder/logic/StopLimits.h"
#include "platform/win32/WinLocale.h"

namespace strommel {

RecordedChannelList ListRecordedChannels(int channelCount, std::span<const std::int32_t> channelActive,
                                         std::span<const std::int32_t> channelGains) {
  RecordedChannelList list;
  for (int i = 0; i < channelCount && static_cast<std::size_t>(i) < channelActive.size(); ++i) {
    // Only the value 1 counts as in use. Entries {1, 0, 1} give channels 0 and 2, and a missing
    // gain entry becomes 0, so both lists stay equally long.
    if (channelActive[static_cast<std::size_t>(i)] != 1) continue;
    list.channels.push_back(i);
    list.gains.push_back(static_cast<std::size_t>(i) < channelGains.size() ? channelGains[static_cast<std::size_t>(i)]
                                                                          : 0);
  }
  return list;
}

// Each flag has its own bit: differential with packet mode gives 1 + 4 = 5.
int BoardModeValue(bool differential, bool externalStart, bool packetMode, bool externalFrequency) {
  return (differential ? 1 : 0) + (externalStart ? 2 : 0) + (packetMode ? 4 : 0) + (externalFrequency ? 8 : 0);
}

StartFigures CheckStartFigures(int recordedCount, bool packetMode, std::string_view packetFrequency,
                               std::string_view frequency) {
  StartFigures figures;
  if (packetMode && recordedCount == 1) {
    figures.refusal = kTextPacketModeOneChannel;
    return figures;
  }
  if (packetMode) {
    const std::optional<double> packet = languages::TryTextToFloat(packetFrequency);
    if (!packet) {
      figures.refusal = kTextUndefinedFormat;
      return figures;
    }
    figures.packetFrequency = *packet;
  }
  // Comes after the packet checks, so an unreadable packet frequency is reported even when no
  // channel is chosen.
  if (recordedCount <= 0) {
    figures.refusal = kTextNoChannels;
    return figures;
  }
  if (!frequency.empty()) {
    const std::optional<double> f = languages::TryTextToFloat(frequency);
    if (!f) {
      figures.refusal = kTextFrequencyIncorrect;
      return figures;
    }
    figures.frequency = *f;
  }
  return figures;
}

CutSetting CutSettingForStart(bool cutModeTicked, std::string_view cutFactor) {
  // The same factor the parameter check shows: 1 to 1000, 2 for a text that
  // is not a number, so that the writer never divides by 0 or a negative.
  int typed = 0;
  CutSetting cut;
  cut.factor = CutFactor(win32::TryStrToInt(cutFactor, typed) ? std::optional<int>(typed) : std::nullopt);
  // The factor is settled first, since a factor of 1 turns cutting off even with the box ticked.
  cut.on = cutModeTicked && cut.factor != 1;
  return cut;
}

}  // namespace strommel
