// The converter window's option rules, without widgets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "apps/converter/logic/OptionRules.h"
#include "libs/settings/QorSimpleConfig.h"
#include "tests/support/ScratchFolder.h"

using namespace converter;

// Every row is one edit, or a short run of edits, on new fields, followed by a look at the text of
// one field. An edit that moves two fields takes two rows, as first bit 20 does: one row reads the
// first bit, the other the data bits.
TEST(OptionRules, FieldsKeepTheirLimits) {
  struct Case {
    const char* what;
    std::function<void(OptionRules&)> act;
    std::function<std::string(const OptionFields&)> field;
    const char* shown;
  };
  const auto channels = [](const OptionFields& f) { return f.channels; };
  const auto first = [](const OptionFields& f) { return f.firstBit; };
  const auto bits = [](const OptionFields& f) { return f.dataBits; };
  const auto rows = [](const OptionFields& f) { return f.rows; };
  const auto frequency = [](const OptionFields& f) { return f.frequency; };
  // The fields start with 16-bit words, so first bit 20 is held at 15 and leaves 16 - 15 = 1 data
  // bit, while first bit 4 leaves 12. Text that is no number gives 1 channel or 16 data bits here,
  // but rows and frequency return to the last accepted entry. Choosing a word size puts the first
  // bit back to 0 and the data bits to the full word.
  const Case cases[] = {
      {"40 channels", [](OptionRules& r) { r.ChannelsChanged("40"); }, channels, "32"},
      {"0 channels", [](OptionRules& r) { r.ChannelsChanged("0"); }, channels, "1"},
      {"-3 channels", [](OptionRules& r) { r.ChannelsChanged("-3"); }, channels, "1"},
      {"no number of channels", [](OptionRules& r) { r.ChannelsChanged("abc"); }, channels, "1"},
      {"7 channels", [](OptionRules& r) { r.ChannelsChanged(" 7 "); }, channels, "7"},
      {"first bit 20 of 16", [](OptionRules& r) { r.FirstBitChanged("20"); }, first, "15"},
      {"data bits after first bit 20", [](OptionRules& r) { r.FirstBitChanged("20"); }, bits, "1"},
      {"first bit 4", [](OptionRules& r) { r.FirstBitChanged("4"); }, bits, "12"},
      {"first bit below 0", [](OptionRules& r) { r.FirstBitChanged("-2"); }, first, "0"},
      {"data bits after first bit below 0", [](OptionRules& r) { r.FirstBitChanged("-2"); }, bits, "16"},
      {"data bits 20 of 16", [](OptionRules& r) { r.DataBitsChanged("20"); }, bits, "16"},
      {"data bits 0", [](OptionRules& r) { r.DataBitsChanged("0"); }, bits, "1"},
      {"data bits no number", [](OptionRules& r) { r.DataBitsChanged("x"); }, bits, "16"},
      {"data bits after first bit 4", [](OptionRules& r) { r.FirstBitChanged("4"); r.DataBitsChanged("14"); }, bits,
       "12"},
      {"rows 0", [](OptionRules& r) { r.RowsChanged("0"); }, rows, "1"},
      {"rows no number", [](OptionRules& r) { r.RowsChanged("12"); r.RowsChanged("x"); }, rows, "12"},
      {"frequency empty", [](OptionRules& r) { r.FrequencyChanged("2500,5"); r.FrequencyChanged(""); }, frequency,
       "2500,5"},
      {"frequency 0", [](OptionRules& r) { r.FrequencyChanged("0"); }, frequency, "1000"},
      {"frequency negative", [](OptionRules& r) { r.FrequencyChanged("-5"); }, frequency, "1000"},
      {"frequency below epsilon", [](OptionRules& r) { r.FrequencyChanged("1e-17"); }, frequency, "1000"},
      {"frequency accepted", [](OptionRules& r) { r.FrequencyChanged("44100"); }, frequency, "44100"},
      {"32-bit words", [](OptionRules& r) { r.FirstBitChanged("3"); r.WordSizeChanged(2); }, bits, "32"},
      {"first bit after a word size", [](OptionRules& r) { r.FirstBitChanged("3"); r.WordSizeChanged(0); }, first,
       "0"},
      {"first bit 9 of 8", [](OptionRules& r) { r.WordSizeChanged(0); r.FirstBitChanged("9"); }, first, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rules write their results into this object, so it is declared first and outlives them.
    // Making both anew for each case keeps one row's edits out of the next.
    OptionFields fields;
    OptionRules rules(fields, ',');
    c.act(rules);
    EXPECT_EQ(c.field(fields), c.shown);
  }
}

// One rules object goes through all the steps, so their order matters: later expectations rest on
// the word size and the frequency left by earlier calls.
TEST(OptionRules, SpinnerLimitsLastValuesAndSwitches) {
  OptionFields fields;
  OptionRules rules(fields, '.');
  EXPECT_EQ(rules.ChannelsChanged("40"), 32);
  rules.WordSizeChanged(2);
  EXPECT_EQ(rules.WordBits(), 32);
  // Bits count from 0, so a 32-bit word has 31 as its highest first bit but 32 as its largest
  // number of data bits.
  EXPECT_EQ(fields.firstBitMax, 31);
  EXPECT_EQ(fields.dataBitsMax, 32);
  rules.FirstBitChanged("4");
  // Moving the first bit to 4 lowers the limit to 32 - 4 = 28 and pulls the shown data bits down
  // from 32 with it.
  EXPECT_EQ(fields.dataBitsMax, 28);
  EXPECT_EQ(fields.dataBits, "28");
  rules.WordSizeChanged(-1);  // nothing chosen counts as 8 bits
  EXPECT_EQ(rules.WordBits(), 8);

  rules.RowsChanged("250");
  EXPECT_EQ(rules.LinesValue(), 250u);
  rules.FrequencyChanged("12.5");
  EXPECT_EQ(rules.LastFrequency(), 12.5);
  rules.FrequencyChanged("-1");
  EXPECT_EQ(fields.frequency, "12.5");
  // The remembered frequency can also be set directly. The empty entry that follows is refused,
  // and the field then shows this value instead of the 12.5 typed before.
  rules.SetLastFrequency(0.1);
  rules.FrequencyChanged("");
  EXPECT_EQ(fields.frequency, "0.1");

  rules.SplitFilesChanged(true);
  EXPECT_TRUE(fields.rowsFieldEnabled);
  rules.SplitFilesChanged(false);
  EXPECT_FALSE(fields.rowsFieldEnabled);
  rules.ColumnsChanged(false, true);
  EXPECT_FALSE(fields.firstColumnListEnabled);
  rules.ColumnsChanged(true, false);
  EXPECT_TRUE(fields.firstColumnListEnabled);
  EXPECT_FALSE(fields.tableHeader);
}

// The word size has to come first because it resets the first bit and the data bits; the first bit
// comes next because it sets the limit, 28 here, that the 20 data bits must fit.
TEST(OptionRules, TheFieldsAsAConversionTakesThem) {
  OptionFields fields;
  OptionRules rules(fields, ',');
  rules.WordSizeChanged(2);
  rules.FirstBitChanged("4");
  rules.DataBitsChanged("20");
  rules.ChannelsChanged("3");
  rules.FrequencyChanged("2000,5");
  rules.RowsChanged("77");
  // This index decides the separator of the converted text. It is independent of the comma given
  // to the rules, which governs typed numbers and FloatText, so the job gets a point while 0.25
  // still shows as 0,25.
  fields.separatorIndex = 1;
  const ConverterOptions o = rules.Options();
  EXPECT_EQ(o.wordSizeIndex, 2);
  EXPECT_EQ(o.firstBit, 4);
  EXPECT_EQ(o.dataBits, 20);
  EXPECT_EQ(o.channels, 3);
  EXPECT_EQ(o.frequency, 2000.5);
  EXPECT_EQ(o.linesValue, 77u);
  ConversionSettings job;
  CopyOptionsToJob(o, job);
  EXPECT_EQ(job.wordBits, 32);
  // 12 is the 32 word bits less the 20 data bits; the first bit, 4, is not subtracted.
  EXPECT_EQ(job.alignShift, 12);
  EXPECT_EQ(job.samplePeriod, 1.0 / 2000.5);
  EXPECT_TRUE(job.pointSeparator);
  EXPECT_EQ(rules.FloatText(0.25), "0,25");
  EXPECT_EQ(rules.FloatText(1000), "1000");
}

class ConverterConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = qortest::MakeScratchFolder("converter-config");
    // A fatal failure here keeps the test body from running, so an empty folder name never turns
    // into a path at the file system root.
    ASSERT_FALSE(folder_.empty());
    path_ = folder_ + "/converter.cfg";
  }
  void TearDown() override { qortest::RemoveScratch(folder_); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // test loads it. Earlier contents are replaced.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  std::string Read() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string folder_, path_;
  QorSimpleConfig config_;
};

TEST_F(ConverterConfiguration, SavedInTheFileOrderAndRestored) {
  OptionFields fields;
  OptionRules rules(fields, '.');
  rules.WordSizeChanged(2);
  rules.ChannelsChanged("4");
  rules.FrequencyChanged("250.5");
  fields.divider = "→|";
  rules.SaveConfiguration(&config_, path_);
  const std::string text = Read();
  const char* order[] = {"SplitFiles", "LinesInFile", "DataBits=32", "IsSigned", "LSB", "BitNumber", "Channels=4",
                         "Frequency=250.5", "TableHeader", "FirstColumn", "TimeIndex", "Precision=3",
                         "DecimalSeparator", "ColumnDiv=→|"};
  // Each search starts where the last key was found, so a key that is present but out of order
  // fails too. Other text may stand between the keys.
  std::size_t at = 0;
  for (const char* key : order) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << "\n" << text;
    at = found;
  }
  // Loading into new fields proves that the values come from the file and not from the object that
  // saved them.
  OptionFields loaded;
  OptionRules again(loaded, '.');
  again.LoadConfiguration(&config_, path_);
  EXPECT_EQ(loaded.wordSizeIndex, 2);
  EXPECT_EQ(loaded.dataBits, "32");
  EXPECT_EQ(loaded.channels, "4");
  EXPECT_EQ(loaded.frequency, "250.5");
  // Loading also renews the remembered frequency, the one a refused entry falls back to.
  EXPECT_EQ(again.LastFrequency(), 250.5);
  EXPECT_EQ(loaded.divider, "→|");
}

// Every divider comes back as it was saved, blanks at its ends included; a
// file's text that needed no quotes reads as it always did.
TEST_F(ConverterConfiguration, EveryDividerReadsBackAsItWasSaved) {
  // Quotes are put around a divider with a blank at either end, and around one that already starts
  // and ends with a quote: "x" is stored as ""x"". Without that second rule, a divider made of a
  // quoted blank would be read back as the bare blank. A lone quote, inner blanks and empty text
  // are stored as they are.
  const struct {
    std::string divider;
    std::string stored;
  } cases[] = {{";", ";"},         {" ", "\" \""},       {"\t", "\"\t\""},     {" ; ", "\" ; \""},
               {"a b", "a b"},     {"\"x\"", "\"\"x\"\""}, {"\"", "\""},         {"", ""},
               {"\" \"", "\"\" \"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.divider + "]");
    OptionFields fields;
    OptionRules rules(fields, '.');
    fields.divider = c.divider;
    rules.SaveConfiguration(&config_, path_);
    // Including the line end compares the whole stored value, so an extra closing quote or a lost
    // blank cannot pass as a partial match.
    EXPECT_NE(Read().find("ColumnDiv=" + c.stored + "\r\n"), std::string::npos) << Read();
    // The second round reads what the first one saved, which shows that quotes neither pile up nor
    // wear off over repeated restarts.
    for (int restart = 0; restart < 2; ++restart) {
      OptionFields loaded;
      OptionRules again(loaded, '.');
      again.LoadConfiguration(&config_, path_);
      EXPECT_EQ(loaded.divider, c.divider);
      again.SaveConfiguration(&config_, path_);
    }
  }
  // Written before: a value in quotes that needed none keeps its quotes.
  for (const char* before : {"\"x\"", "\"\"", "\"a b\""}) {
    Write(std::string("[General]\nColumnDiv=") + before + "\n");
    OptionFields loaded;
    OptionRules rules(loaded, '.');
    rules.LoadConfiguration(&config_, path_);
    EXPECT_EQ(loaded.divider, before);
  }
}

TEST_F(ConverterConfiguration, ValuesGoThroughTheFieldRules) {
  struct Case {
    const char* file;
    std::function<void(const OptionFields&)> check;
  };
  // An index out of range becomes 0, even for the precision, whose value without a key is 3.
  // DataBits=12 is no word size and ends at index 1, the 16-bit choice. With LSB=4 a 16-bit word
  // has 12 data bits left.
  const Case cases[] = {
      {"", [](const OptionFields& f) {
         EXPECT_EQ(f.wordSizeIndex, 1);
         EXPECT_EQ(f.dataBits, "16");
         EXPECT_EQ(f.precisionIndex, 3);
         EXPECT_EQ(f.divider, ";");
       }},
      {"[General]\nTimeIndex=7\nPrecision=12\n", [](const OptionFields& f) {
         EXPECT_EQ(f.firstColumnIndex, 0);
         EXPECT_EQ(f.precisionIndex, 0);
       }},
      {"[General]\nTimeIndex=-2\nDecimalSeparator=5\n", [](const OptionFields& f) {
         EXPECT_EQ(f.firstColumnIndex, 0);
         EXPECT_EQ(f.separatorIndex, 0);
       }},
      {"[General]\nDataBits=16\nLSB=4\nBitNumber=12\n", [](const OptionFields& f) {
         EXPECT_EQ(f.firstBit, "4");
         EXPECT_EQ(f.dataBits, "12");
       }},
      {"[General]\nDataBits=12\nChannels=40\nLinesInFile=0\nSplitFiles=1\n", [](const OptionFields& f) {
         EXPECT_EQ(f.wordSizeIndex, 1);
         EXPECT_EQ(f.channels, "32");
         EXPECT_EQ(f.rows, "1");
         EXPECT_TRUE(f.rowsFieldEnabled);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file of the previous case must go, because the empty case writes none and checks the
    // values taken when there is no file.
    std::filesystem::remove(path_);
    if (c.file[0] != 0) Write(c.file);
    OptionFields fields;
    OptionRules rules(fields, '.');
    rules.LoadConfiguration(&config_, path_);
    c.check(fields);
  }
  // Without a configuration object both calls must return normally, and saving must not create a
  // file.
  OptionFields untouched;
  OptionRules none(untouched, '.');
  none.LoadConfiguration(nullptr, path_);
  none.SaveConfiguration(nullptr, folder_ + "/other.cfg");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/other.cfg"));
}
