/*
 * Keeps the converter's option fields consistent while they are edited, loaded and saved, and
 * turns them into the options of a conversion. Each change handler parses the typed text, brings
 * it into range and writes the accepted text back to f_. LoadConfiguration sends most stored
 * values through these same handlers, so a settings file meets the rules that typing meets. The
 * handlers depend on order: the word size resets the first bit and the data bits, and the first
 * bit resets the data bits. linesValue_ and lastFrequency_ hold the last accepted numbers and
 * serve as fallbacks when a text cannot be read.
 */
#include "apps/converter/logic/OptionRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "apps/common/languages/NumberTexts.h"
#include "sdk/IQorSimpleConfig.h"

namespace converter {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole trimmed text must be one number that fits T. "12x", an empty field and an overflowing
// value all give the fallback, never a partial or clipped result.
template <class T>
T ParseInteger(std::string_view text, T fallback) {
  text = Trimmed(text);
  // std::from_chars takes no leading plus sign, so "+5" would otherwise be refused.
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

// Index 1 means 16 bits and 2 means 32; any other index counts as 8.
int OptionRules::WordBits() const {
  return f_.wordSizeIndex == 1 ? 16 : f_.wordSizeIndex == 2 ? 32 : 8;
}

// Selects the whole word again, since the old bit range may not fit the new size. Index 2 gives
// first bit 0 (at most 31) and 32 data bits.
void OptionRules::WordSizeChanged(int index) {
  f_.wordSizeIndex = index;
  const int w = WordBits();
  f_.dataBits = std::to_string(w);
  f_.firstBit = "0";
  f_.firstBitMax = w - 1;
  f_.dataBitsMax = w;
}

// Moving the first bit selects all bits from there to the top of the word: with 16 bits, "4"
// leaves 12 data bits. An unreadable text counts as 0.
void OptionRules::FirstBitChanged(const std::string& text) {
  const int w = WordBits();
  int value = FieldInteger(text, 0);
  if (value >= w) value = w - 1;
  // Below the spinner's minimum the first bit is 0: what the field shows is
  // what converts.
  if (value < 0) value = 0;
  f_.firstBit = std::to_string(value);
  f_.dataBitsMax = w - value;
  f_.dataBits = std::to_string(w - value);
}

// Keeps first bit plus data bits within the word. In an 8-bit word with first bit 3, an unreadable
// text falls back to 16 and is then cut to 5.
void OptionRules::DataBitsChanged(const std::string& text) {
  const int w = WordBits();
  const int first = std::clamp(FieldInteger(f_.firstBit, 0), 0, w - 1);
  int value = std::min(FieldInteger(text, 16), w - first);
  if (value < 1) value = 1;  // the spinner's minimum
  f_.dataBits = std::to_string(value);
}

// Returns the count actually applied, which may differ from the typed one: unreadable, zero or
// negative input becomes 1, and larger input stops at kMaxChannels.
int OptionRules::ChannelsChanged(const std::string& text) {
  int value = FieldInteger(text, 1);
  if (value > static_cast<int>(kMaxChannels)) value = static_cast<int>(kMaxChannels);
  if (value <= 0) value = 1;
  f_.channels = std::to_string(value);
  return value;
}

// An unreadable text restores the last accepted count, while a readable zero or negative number
// becomes 1.
void OptionRules::RowsChanged(const std::string& text) {
  std::int64_t value = FieldCount(text, static_cast<std::int64_t>(linesValue_));
  if (value <= 0) value = 1;
  f_.rows = std::to_string(value);
  linesValue_ = static_cast<std::uint64_t>(value);
}

// NaN fails the comparisons and is refused, as are zero, negative values and positive ones below
// about 2.2e-16.
bool AcceptedFrequency(double value) {
  return std::fabs(value) >= std::numeric_limits<double>::epsilon() && value >= 0;
}

void OptionRules::FrequencyChanged(const std::string& text) {
  const std::optional<double> value = languages::TryTextToFloat(text);
  if (!value || !AcceptedFrequency(*value)) {
    f_.frequency = FloatText(lastFrequency_);
    return;
  }
  // An accepted text stays as typed; only a refused one is replaced, by the last accepted value
  // formatted anew.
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

namespace {

constexpr const char* kGeneral = "General";
constexpr int kTimeKinds = 5;
constexpr int kPrecisions = 9;
constexpr int kSeparators = 2;

// An index outside 0 to count - 1 selects the first entry, so a stored precision of 9 becomes 0.
int ListIndex(int value, int count) { return value < 0 || value >= count ? 0 : value; }

}  // namespace

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool Quoted(const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }
// A text already in quotes gets a second pair, so that reading can tell its own quotes from added
// ones: "x" with its quotes is stored as ""x"", and ReadDivider takes off just the outer pair.
bool NeedsQuotes(const std::string& text) {
  return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || Quoted(text));
}

}  // namespace

std::string OptionRules::StoredDivider(const std::string& divider) {
  return NeedsQuotes(divider) ? "\"" + divider + "\"" : divider;
}

std::string OptionRules::ReadDivider(const std::string& stored) {
  // Only a quoted text that needed its quotes loses them: a divider in
  // quotes of a file written before ("x") reads as it did.
  if (Quoted(stored)) {
    std::string inner = stored.substr(1, stored.size() - 2);
    if (NeedsQuotes(inner)) return inner;
  }
  return stored;
}

// Without a settings object the fields stay as they are. After a refused file the cleared settings
// supply the defaults given below.
std::optional<kept::RefusedFile> OptionRules::LoadConfiguration(IQorSimpleConfig* settings, const std::string& path) {
  if (settings == nullptr) return std::nullopt;
  settings->Clear();
  std::optional<kept::RefusedFile> refused =
      kept::SetAsideIfRefused(path, settings->Load(path.c_str()) != 0, {std::string(kGeneral)});
  // What a file without any of the program's keys held is not written back.
  if (refused) settings->Clear();
  SplitFilesChanged(settings->GetBool(kGeneral, "SplitFiles", false));
  const std::int32_t lines = settings->GetInt(kGeneral, "LinesInFile", 10000);
  linesValue_ = lines > 0 ? static_cast<std::uint64_t>(lines) : 1;
  RowsChanged(std::to_string(lines));
  const std::int32_t dataBits = settings->GetInt(kGeneral, "DataBits", 16);
  // The key "DataBits" holds the word size; the number of data bits is under "BitNumber". Sizes
  // other than 8 and 32 are taken as 16.
  WordSizeChanged(dataBits == 8 ? 0 : dataBits == 32 ? 2 : 1);
  f_.isSigned = settings->GetBool(kGeneral, "IsSigned", true);
  FirstBitChanged(std::to_string(settings->GetInt(kGeneral, "LSB", 0)));
  // Must follow the two calls above, which both overwrite the data bits. With stored values 32, 4
  // and 10 the field goes from 32 to 28 and ends at 10.
  DataBitsChanged(std::to_string(settings->GetInt(kGeneral, "BitNumber", 16)));
  ChannelsChanged(std::to_string(settings->GetInt(kGeneral, "Channels", 1)));
  // A frequency that the field's rule refuses when typed is refused from the
  // file too: it would give times of "NAN", "INF" or below zero.
  const double frequency = settings->GetDouble(kGeneral, "Frequency", 1000.0);
  lastFrequency_ = AcceptedFrequency(frequency) ? frequency : 1000.0;
  f_.frequency = FloatText(lastFrequency_);
  ColumnsChanged(settings->GetBool(kGeneral, "FirstColumn", true), settings->GetBool(kGeneral, "TableHeader", true));
  f_.firstColumnIndex = ListIndex(settings->GetInt(kGeneral, "TimeIndex", 0), kTimeKinds);
  const char* divider = settings->GetString(kGeneral, "ColumnDiv", ";");
  f_.divider = divider != nullptr ? ReadDivider(divider) : ";";
  f_.precisionIndex = ListIndex(settings->GetInt(kGeneral, "Precision", 3), kPrecisions);
  f_.separatorIndex = ListIndex(settings->GetInt(kGeneral, "DecimalSeparator", 0), kSeparators);
  return refused;
}

std::uint32_t OptionRules::SaveConfiguration(IQorSimpleConfig* settings, const std::string& path) const {
  if (settings == nullptr) return 0;
  settings->Clear();
  settings->SetBool(kGeneral, "SplitFiles", f_.splitFiles);
  settings->SetInt(kGeneral, "LinesInFile", FieldInteger(f_.rows, 10000));
  // Stores the size in bits rather than the list index, which is what loading maps back.
  settings->SetInt(kGeneral, "DataBits", WordBits());
  settings->SetBool(kGeneral, "IsSigned", f_.isSigned);
  settings->SetInt(kGeneral, "LSB", FieldInteger(f_.firstBit, 0));
  settings->SetInt(kGeneral, "BitNumber", FieldInteger(f_.dataBits, 16));
  settings->SetInt(kGeneral, "Channels", FieldInteger(f_.channels, 1));
  settings->SetDouble(kGeneral, "Frequency", languages::TryTextToFloat(f_.frequency).value_or(lastFrequency_));
  settings->SetBool(kGeneral, "TableHeader", f_.tableHeader);
  settings->SetBool(kGeneral, "FirstColumn", f_.firstColumn);
  settings->SetInt(kGeneral, "TimeIndex", f_.firstColumnIndex);
  settings->SetInt(kGeneral, "Precision", f_.precisionIndex);
  settings->SetInt(kGeneral, "DecimalSeparator", f_.separatorIndex);
  settings->SetString(kGeneral, "ColumnDiv", StoredDivider(f_.divider).c_str());
  return settings->Save(path.c_str());
}

// Reads the numbers back from the field texts, with the row count taken from linesValue_ instead,
// where RowsChanged keeps it at 1 or more.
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
  o.linesValue = linesValue_;
  return o;
}

}  // namespace converter
