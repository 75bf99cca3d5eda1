// The converter window's option fields without widgets: what each field shows
// and the rules that keep them consistent while the user edits them, as the
// window applies them (one rule per changed field; a rule that rewrites its
// own field does not run itself again).
//
//   OptionFields fields;                      // the design values
//   OptionRules rules(fields, ',');           // the user's decimal separator
//   rules.ChannelsChanged("40");              // fields.channels == "32"
//   ConverterOptions o = rules.Options(...);  // what a conversion takes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "apps/common/settings/KeptSettings.h"
#include "apps/converter/logic/ConverterJob.h"

class IQorSimpleConfig;

namespace converter {

// The word sizes of the "Разрядность" choice, by index.
inline constexpr int kWordSizeBits[3] = {8, 16, 32};

// What the option fields show (texts where the user types).
struct OptionFields {
  int wordSizeIndex = 1;       // "16 бит"
  std::string firstBit = "0";  // "Наименее значимый бит"
  int firstBitMax = 15;        // its spinner's maximum
  std::string dataBits = "16";  // "Число битов данных в слове"
  int dataBitsMax = 16;         // its spinner's maximum
  bool isSigned = true;
  std::string channels = "1";
  std::string frequency = "1000";
  bool tableHeader = true;
  bool firstColumn = true;
  bool firstColumnListEnabled = true;
  int firstColumnIndex = 0;
  std::string divider = ";";
  int precisionIndex = 3;
  int separatorIndex = 0;
  bool splitFiles = false;
  bool rowsFieldEnabled = false;  // the rows-per-file field and its label
  std::string rows = "10000";
};

// Reads a field's integer: blanks at both ends, a sign and decimal digits;
// `fallback` when the text is no number or out of range.
int FieldInteger(std::string_view text, int fallback);
// Reads a field's 64-bit count, as FieldInteger.
std::int64_t FieldCount(std::string_view text, std::int64_t fallback);
// A frequency the frequency field takes: at least the double epsilon in
// magnitude and not negative.
bool AcceptedFrequency(double value);

class OptionRules {
 public:
  OptionRules(OptionFields& fields, char decimalSeparator) : f_(fields), separator_(decimalSeparator) {}

  // The word size in bits of the current choice (8 unless 16 or 32).
  int WordBits() const;

  // 1: the word-size choice changed.
  void WordSizeChanged(int index);
  // 2: the first-bit field's text changed.
  void FirstBitChanged(const std::string& text);
  // 3: the data-bits field's text changed.
  void DataBitsChanged(const std::string& text);
  // 4: the channel field's text changed; returns the channel count the
  // range table shows.
  int ChannelsChanged(const std::string& text);
  // 5: the rows-per-file field's text changed.
  void RowsChanged(const std::string& text);
  // 6: the frequency field's text changed.
  void FrequencyChanged(const std::string& text);
  // 7: "Несколько файлов" changed.
  void SplitFilesChanged(bool on);
  // 8: "Первый столбец" or "Заголовок таблицы" changed.
  void ColumnsChanged(bool firstColumn, bool tableHeader);

  std::uint64_t LinesValue() const { return linesValue_; }
  void SetLinesValue(std::uint64_t lines) { linesValue_ = lines; }
  double LastFrequency() const { return lastFrequency_; }
  void SetLastFrequency(double frequency) { lastFrequency_ = frequency; }
  char DecimalSeparatorChar() const { return separator_; }

  // Loads the configuration file into the fields, key by key through their
  // rules (section "General"); a missing file gives the defaults. List indexes
  // out of their lists become 0. Nothing without a settings object. A file
  // that exists but that the settings library refused is set aside and
  // returned (the fields take the defaults).
  std::optional<kept::RefusedFile> LoadConfiguration(IQorSimpleConfig* settings, const std::string& path);
  // Writes the fields in the file's key order and saves the file; the save's
  // result (0 without a settings object).
  std::uint32_t SaveConfiguration(IQorSimpleConfig* settings, const std::string& path) const;

  // The column divider as "ColumnDiv" holds it: the settings file drops blanks
  // at both ends of a value, so a divider with a blank at either end, or one
  // that is itself in double quotes, is kept in double quotes; any other
  // divider as it is.
  static std::string StoredDivider(const std::string& divider);
  static std::string ReadDivider(const std::string& stored);

  // A number as the window's fields show it: the general form with 15
  // significant digits and the user's decimal separator.
  std::string FloatText(double value) const;

  // The options a conversion takes from the fields (the files, the ranges and
  // the first column's title come from elsewhere in the window).
  ConverterOptions Options() const;

 private:
  OptionFields& f_;
  char separator_;
  std::uint64_t linesValue_ = 10000;
  double lastFrequency_ = 1000.0;
};

}  // namespace converter
