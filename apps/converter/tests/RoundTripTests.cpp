// Every option the converter keeps, changed in its window, survives a restart of the real
// program: the window shows it again and converter.cfg holds it under its key (every key the file
// holds has its row). A conversion after the restart is made with the options kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/converter/logic/ConversionEngine.h"
#include "tests/support/RoundTrip.h"

namespace fs = std::filesystem;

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

// A recording of 6000 frames of three channels in 32-bit words, without a description, so that
// the options of the window stand; it converts into three files of at most 2500 rows.
std::string WriteRecording(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::uint32_t word = 12345;
  for (int i = 0; i < 6000 * 3; ++i) {
    word = word * 1103515245u + 12345u;
    out.write(reinterpret_cast<const char*>(&word), 4);
  }
  return path;
}

TEST_F(ConverterRoundTrip, EveryKeptOptionSurvivesARestart) {
  // The channel ranges of the table are not kept: the file has no key for them.
  const std::string input = WriteRecording(dir_ + "/rec.dat");
  qortest::RoundTrip trip(kConverterKeys, {}, {});
  trip.CoverEveryKey();
  // After the restart the recording is converted; the window warns that it has no description.
  trip.SetClosingSteps("", "answer OK " + input + "\n"
                           "answer OK\n"
                           "click Form1.SpeedButton1\n"
                           "click Form1.btnConvert\n"
                           "waitmatch Form1.sbMain \"Конвертация завершена.*\" 60000\n"
                           "expect Form1.btnConvert Конвертировать\n");
  RunRoundTrip(trip, ConfigFile("converter.cfg"), [this](const std::string& script, const std::string&) {
    StartProgram({QOR_MODULE_CONVERTERNX}, script);
  });

  // The conversion was made with the options kept: 32-bit unsigned words, 20 bits from bit 4,
  // three channels at 2500.5 Hz, no header and no first column, ":" between the columns, five
  // digits after a point, 2500 rows a file.
  converter::ConversionSettings kept;
  kept.inputFileName = input;
  kept.outputFileName = dir_ + "/expected.txt";
  kept.wordBits = 32;
  kept.wordBytes = 4;
  kept.channelCount = 3;
  kept.alignShift = 32 - 20;
  kept.firstBit = 4;
  kept.samplePeriod = 1.0 / 2500.5;
  kept.isSigned = false;
  kept.writeHeader = false;
  kept.writeFirstColumn = false;
  kept.firstColumnTitle = "Время, мс";
  kept.firstColumnKind = 2;
  kept.columnDivider = ":";
  kept.pointSeparator = true;
  kept.splitFiles = true;
  kept.linesInFile = 2500;
  kept.precision = 5;
  converter::StopEvent stop;
  ASSERT_EQ(converter::Convert(kept, stop).status, converter::ConversionStatus::Finished);
  int files = 0;
  for (std::uint64_t i = 0; i < 8; ++i) {
    const std::string expected = converter::SplitFileName(kept.outputFileName, i);
    const std::string written = converter::SplitFileName(input + "_converted.txt", i);
    ASSERT_EQ(fs::exists(written), fs::exists(expected)) << written;
    if (!fs::exists(expected)) continue;
    ++files;
    EXPECT_EQ(qortest::ReadFile(written), qortest::ReadFile(expected)) << written;
  }
  EXPECT_EQ(files, 3);
}

}  // namespace
