// Every option the converter keeps, changed in its window, survives a restart of the real
// program: the window shows it again and converter.cfg holds it under its key.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RoundTrip.h"

namespace {

class ConverterRoundTrip : public qortest::RoundTripSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("converternx-roundtrip");
    if (root_.empty()) return;
    RegisterModules(QOR_MODULE_QOR_REGISTER, {QOR_MODULE_QORSETTINGS});
  }
};

// Section "General" of converter.cfg, in the order the rules of the window allow: the word size
// before the bits it bounds, the first-column kind before its box is cleared.
const std::vector<qortest::KeptSetting> kConverterKeys = {
    {"General/SplitFiles", "click Form1.cb_SplitFiles", "expect Form1.cb_SplitFiles.Checked true", "true"},
    {"General/LinesInFile", "text Form1.editFileLines 2500", "expect Form1.editFileLines 2500", "2500"},
    {"General/DataBits", "select Form1.DataSize \"32 бита\"", "expect Form1.DataSize \"32 бита\"", "32"},
    {"General/LSB", "text Form1.editFirstBit 4", "expect Form1.editFirstBit 4", "4"},
    {"General/BitNumber", "text Form1.editDataBits 20", "expect Form1.editDataBits 20", "20"},
    {"General/IsSigned", "click Form1.radioUnsgn",
     "expect Form1.radioUnsgn.Checked true\nexpect Form1.radioSigned.Checked false", "false"},
    {"General/Channels", "text Form1.editChCnt 3", "expect Form1.editChCnt 3", "3"},
    {"General/Frequency", "text Form1.editFreq 2500.5", "expect Form1.editFreq 2500.5", "2500.5"},
    {"General/TableHeader", "click Form1.TableHeaderCheckBox", "expect Form1.TableHeaderCheckBox.Checked false",
     "false"},
    {"General/TimeIndex", "select Form1.cmbFirstColumn \"Время, мс\"", "expect Form1.cmbFirstColumn.ItemIndex 2",
     "2"},
    {"General/FirstColumn", "click Form1.chkEnableFirstColumn",
     "expect Form1.chkEnableFirstColumn.Checked false\nexpect Form1.cmbFirstColumn.Enabled false", "false"},
    {"General/ColumnDiv", "text Form1.editDiv :", "expect Form1.editDiv :", ":"},
    {"General/Precision", "select Form1.cbPrecision \"5 -  [3.14159]\"", "expect Form1.cbPrecision.ItemIndex 5",
     "5"},
    {"General/DecimalSeparator", "select Form1.cbPoint \"точка - [.]\"", "expect Form1.cbPoint.ItemIndex 1", "1"},
};

TEST_F(ConverterRoundTrip, EveryKeptOptionSurvivesARestart) {
  // The channel ranges of the table are not kept: the file has no key for them.
  qortest::RoundTrip trip(kConverterKeys, {}, {});
  RunRoundTrip(trip, ConfigFile("converter.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_CONVERTERNX}, script);
  });
}

}  // namespace
