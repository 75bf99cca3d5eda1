/*
 * Turns what is typed into the option fields into values within range. The fields are held as text
 * in f_: each change method parses the new text, corrects it and writes it back along with the
 * fields that depend on it, and Options parses them into typed settings. linesValue_ and
 * lastFrequency_ remember the last accepted numbers, which stand in for unreadable text.
 */
#include "apps/converter/OptionRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "apps/common/languages/NumberTexts.h"

namespace converter {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole trimmed text must be one number in T's range: " +12 " gives 12, while "12a", an empty
// text or an overflow gives the fallback. The plus is removed because std::from_chars doesn't
// accept one.
template <class T>
T ParseInteger(std::string_view text, T fallback) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

}  // namespace

int FieldInteger(std::string_view text, int fallback) { return ParseInteger<int>(text, fallback); }

std::int64_t FieldCount(std::string_view text, std::int64_t fallback) {
  return ParseInteger<std::int64_t>(text, fallback);
}

// An index other than 1 or 2 counts as 8 bits.
int OptionRules::WordBits() const {
  return f_.wordSizeIndex == 1 ? 16 : f_.wordSizeIndex == 2 ? 32 : 8;
}

// A new word size discards the earlier bit range and selects the whole word: index 1 gives 16 data
// bits from bit 0, with 15 as the highest first bit.
void OptionRules::WordSizeChanged(int index) {
  f_.wordSizeIndex = index;
  const int w = WordBits();
  f_.dataBits = std::to_string(w);
  f_.firstBit = "0";
  f_.firstBitMax = w - 1;
  f_.dataBitsMax = w;
}

void OptionRules::FirstBitChanged(const std::string& text) {
  const int w = WordBits();
  int value = FieldInteger(text, 0);
  if (value >= w) value = w - 1;
  // Below the spinner's minimum the first bit is 0: what the field shows is
  // what converts.
  if (value < 0) value = 0;
  // Data bits are reset to all that remain above the first bit, so the range can't pass the end of
  // the word. With 16-bit words, "4" leaves 12 and "20" is cut to 15, leaving 1.
  f_.firstBit = std::to_string(value);
  f_.dataBitsMax = w - value;
  f_.dataBits = std::to_string(w - value);
}

void OptionRules::DataBitsChanged(const std::string& text) {
  const int w = WordBits();
  const int first = std::clamp(FieldInteger(f_.firstBit, 0), 0, w - 1);
  // With 16-bit words and first bit 4, "14" is cut to 12. Unreadable text counts as 16 before the
  // same cut.
  int value = std::min(FieldInteger(text, 16), w - first);
  if (value < 1) value = 1;  // the spinner's minimum
  f_.dataBits = std::to_string(value);
}

int OptionRules::ChannelsChanged(const std::string& text) {
  int value = FieldInteger(text, 1);
  if (value > static_cast<int>(kMaxChannels)) value = static_cast<int>(kMaxChannels);
  if (value <= 0) value = 1;
  f_.channels = std::to_string(value);
  return value;
}

void OptionRules::RowsChanged(const std::string& text) {
  // Unreadable text brings back the last accepted count, whereas zero or a negative number becomes
  // 1.
  std::int64_t value = FieldCount(text, static_cast<std::int64_t>(linesValue_));
  if (value <= 0) value = 1;
  f_.rows = std::to_string(value);
  linesValue_ = static_cast<std::uint64_t>(value);
}

void OptionRules::FrequencyChanged(const std::string& text) {
  const std::optional<double> value = languages::TryTextToFloat(text);
  // Zero, negative or unreadable input puts the last accepted frequency back in the field;
  // accepted text stays as typed.
  if (!value || std::fabs(*value) < std::numeric_limits<double>::epsilon() || *value < 0) {
    f_.frequency = FloatText(lastFrequency_);
    return;
  }
  f_.frequency = text;
  lastFrequency_ = *value;
}

void OptionRules::SplitFilesChanged(bool on) {
  f_.splitFiles = on;
  f_.rowsFieldEnabled = on;
}

void OptionRules::ColumnsChanged(bool firstColumn, bool tableHeader) {
  f_.firstColumn = firstColumn;
  f_.tableHeader = tableHeader;
  f_.firstColumnListEnabled = firstColumn;
}

std::string OptionRules::FloatText(double value) const {
  std::string text = languages::GeneralNumberText(value, 15);
  std::replace(text.begin(), text.end(), '.', separator_);
  return text;
}

ConverterOptions OptionRules::Options() const {
  ConverterOptions o;
  o.wordSizeIndex = f_.wordSizeIndex;
  o.dataBits = FieldInteger(f_.dataBits, 16);
  o.firstBit = FieldInteger(f_.firstBit, 0);
  o.isSigned = f_.isSigned;
  o.channels = FieldInteger(f_.channels, 1);
  o.frequency = languages::TryTextToFloat(f_.frequency).value_or(lastFrequency_);
  o.tableHeader = f_.tableHeader;
  o.firstColumn = f_.firstColumn;
  o.firstColumnIndex = f_.firstColumnIndex;
  o.divider = f_.divider;
  o.precisionIndex = f_.precisionIndex;
  o.separatorIndex = f_.separatorIndex;
  o.splitFiles = f_.splitFiles;
  // Taken from the stored count, which RowsChanged keeps equal to the field, so the text isn't
  // parsed again.
  o.linesValue = linesValue_;
  return o;
}

}  // namespace converter
