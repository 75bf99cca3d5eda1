// The converter window's option rules, without widgets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apps/converter/OptionRules.h"

using namespace converter;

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
    OptionFields fields;
    OptionRules rules(fields, ',');
    c.act(rules);
    EXPECT_EQ(c.field(fields), c.shown);
  }
}

TEST(OptionRules, SpinnerLimitsLastValuesAndSwitches) {
  OptionFields fields;
  OptionRules rules(fields, '.');
  EXPECT_EQ(rules.ChannelsChanged("40"), 32);
  rules.WordSizeChanged(2);
  EXPECT_EQ(rules.WordBits(), 32);
  EXPECT_EQ(fields.firstBitMax, 31);
  EXPECT_EQ(fields.dataBitsMax, 32);
  rules.FirstBitChanged("4");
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

TEST(OptionRules, TheFieldsAsAConversionTakesThem) {
  OptionFields fields;
  OptionRules rules(fields, ',');
  rules.WordSizeChanged(2);
  rules.FirstBitChanged("4");
  rules.DataBitsChanged("20");
  rules.ChannelsChanged("3");
  rules.FrequencyChanged("2000,5");
  rules.RowsChanged("77");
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
  EXPECT_EQ(job.alignShift, 12);
  EXPECT_EQ(job.samplePeriod, 1.0 / 2000.5);
  EXPECT_TRUE(job.pointSeparator);
  EXPECT_EQ(rules.FloatText(0.25), "0,25");
  EXPECT_EQ(rules.FloatText(1000), "1000");
}
