// The real generator program on the simulated boards, used as a person uses
// it: the digit row with a negative exponent, settings read from a
// generator.cfg written by hand, a board without a clock table chosen in the
// settings window, and a file played after the voltage limits were typed.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boards/SimCallLog.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramSuite.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

class GeneratorUserPath : public qortest::ProgramSuite {
 protected:
  static void SetUpTestSuite() {
    MakeRoot("generator-path");
    if (root_.empty()) return;
    InstallBuild(root_ + "/registry");
  }

  void Start(const std::string& script) { StartProgram({QOR_MODULE_GENERATOR}, script); }
  // A generator.cfg of the lines given, in the "Application" section.
  void Config(const std::string& lines) const {
    fs::create_directories(dir_ + "/config/JSC Kelmar-Osten");
    std::ofstream(ConfigFile("generator.cfg"), std::ios::binary) << "[Application]\r\n" << lines;
  }
  std::string Settings() const { return ReadFile(ConfigFile("generator.cfg")); }

  // A file of 1000 words, each a multiple of 4: with its two low bits clear
  // the codes sent to the board are the words themselves.
  std::vector<std::int16_t> WriteSignal() const {
    std::vector<std::int16_t> words(1000);
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = static_cast<std::int16_t>(12 * static_cast<int>(i) - 4000);
    std::ofstream file(Signal(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 2));
    return words;
  }
  std::string Signal() const { return dir_ + "/signal.dat"; }
  // The file loaded through the menu; its settings accepted or cancelled.
  std::string LoadSignal(const char* button) const {
    return "answer OK " + Signal() + "\n"
           "click Form1.N6\n"
           "waitfor Form7.Form7.Visible true\n"
           "click Form7." + button + "\n"
           "waitfor Form1.Form1.Visible true\n";
  }
  // Start, the block handed over, Stop.
  static std::string PlayAndStop() {
    return "click Form1.StartButton\n"
           "waitfor Form1.StartButton \"Стоп\"\n"
           "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
           "click Form1.StartButton\n"
           "waitfor Form1.StartButton \"Старт\"\n";
  }
  std::vector<simboard::CallRecord> CallsNamed(const std::string& name) const {
    std::vector<simboard::CallRecord> calls;
    for (const simboard::CallRecord& r : simboard::ReadCallLog(dir_ + "/calls.log"))
      if (r.call == name) calls.push_back(r);
    return calls;
  }
};

// The columns of `picture` between `left` and `right`, rows `top` to
// `bottom`, that hold red ink (the digits are red): the first and the last.
std::optional<std::pair<int, int>> RedInk(const QImage& picture, int left, int right, int top, int bottom) {
  std::optional<std::pair<int, int>> ink;
  for (int x = std::max(left, 0); x < std::min(right, picture.width()); ++x) {
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 160 && c.green() < 110 && c.blue() < 110) {
        if (!ink) ink = std::make_pair(x, x);
        ink->second = x;
        break;
      }
    }
  }
  return ink;
}

TEST_F(GeneratorUserPath, ANegativeExponentShowsWholeWithItsMinusSign) {
  // 1 mV: 001.00 X 10 -3 V.
  Config("Amplitude=0.001\r\n");
  Start("expect Form1.NumPower -3\n"
        "expect Form1.Num1 0\n"
        "expect Form1.AmpMain \"1.00000 мВ\"\n"
        "png " + dir_ + "/millivolt.png\n"
        "close\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  const QImage picture(QString::fromStdString(dir_ + "/millivolt.png"));
  ASSERT_FALSE(picture.isNull());
  // The first digit's field and the exponent's field (below the menu bar), both at the digits' height.
  const auto digit = RedInk(picture, 16, 36, 30, 110);
  const auto exponent = RedInk(picture, 164, 198, 30, 110);
  ASSERT_TRUE(digit && exponent);
  const int digitWidth = digit->second - digit->first + 1;
  const int exponentWidth = exponent->second - exponent->first + 1;
  // "-3": the minus sign beside a digit as wide as the "0".
  EXPECT_GE(exponentWidth, digitWidth + 5) << "digit " << digitWidth << ", exponent " << exponentWidth;
}

TEST_F(GeneratorUserPath, ALoadOfZeroOrLessInTheFileIsRefusedAsWhenTyped) {
  // The limits of the default load, as a fresh start shows them.
  Start("expect Form1.IsAmpChoose.Checked true\npng " + dir_ + "/default.png\nclose\n");
  ASSERT_EQ(Wait(), 0) << Stderr();
  EXPECT_NE(Settings().find("\r\nRLoad=50\r\n"), std::string::npos) << Settings();
  for (const char* load : {"0", "-50", "-0.001"}) {
    SCOPED_TRACE(load);
    fs::remove(dir_ + "/dialogs.log");
    Config(std::string("RLoad=") + load + "\r\nSignalType=1\r\n");
    Start("expect Form1.MinBar \"0.00000 В\"\n"
          "waitmatch Form1.MaxBar \"[0-9.]+ В\"\n"
          "click Form1.StartButton\n"
          "waitfor Form1.StartButton Стоп\n"
          "waitfor Form1.ImgLoadingIndicator.Visible false 20000\n"
          "click Form1.StartButton\n"
          "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog(), "");
    EXPECT_NE(Settings().find("\r\nRLoad=50\r\n"), std::string::npos) << Settings();
  }
}

TEST_F(GeneratorUserPath, ABlockAtTheLimitsOfItsNumbersInTheFileStartsAndEnds) {
  for (const char* block : {"BlockStart=2147483647\r\n", "BlockStart=1\r\nBlockSize=2147483647\r\n",
                            "BlockSize=-2147483648\r\n", "BlockStart=-2147483648\r\nBlockSize=-2147483648\r\n"}) {
    SCOPED_TRACE(block);
    Config(block);
    Start("png " + dir_ + "/block.png\n"
          "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(Stderr().find("runtime error"), std::string::npos) << Stderr();
  }
}

TEST_F(GeneratorUserPath, ABoardWithoutAClockTableChosenInTheSettingsShowsOnlyItsText) {
  // The PCI board has no clock table; the USB board the program starts on has one.
  Control("kvon7pci.frequencies = empty\n");
  Start("expect Form1.StartButton.Enabled true\n"
        "click Form1.ImagePlug\n"
        "select Form3.CBDeviceSelect #0\n"
        "wait 600000\n");
  EXPECT_EQ(Wait(), 0) << Stderr();
  const std::string log = DialogLog();
  EXPECT_NE(log.find("MessageBox\tОшибка\tНе могу загрузить таблицу частот"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// A sine played, then a file of another amplitude, then a voltage limit typed
// in the settings window: the file plays through the attenuator of its own
// amplitude (the board's range is 10 V at the 50 ohm load: 5 V takes
// attenuator 1 of 5 V, 1 mV attenuator 7 of 78 mV), and a limit that the
// file's output keeps to lets it play.
TEST_F(GeneratorUserPath, AVoltageLimitTypedInTheSettingsKeepsTheFilesOwnLevel) {
  // The file's amplitude on the keypad, after its "C": the digits from the
  // hundreds, then the unit.
  const std::string millivolt = "Key0\nclick Form2.Key0\nclick Form2.Key1\nclick Form2.KeyK";
  const std::string fiveVolts = "Key0\nclick Form2.Key0\nclick Form2.Key5\nclick Form2.KeyO";
  struct Case {
    const char* what;
    const char* sineAmplitude;  // in the configuration
    unsigned sineAttenuator;
    std::string fileKeys;
    const char* fileAmplitude;
    unsigned fileAttenuator;
    const char* box;
    const char* limit;
  } cases[] = {
      {"1 mV after 5 V, maximum", "5", 1, millivolt, "1.00000 мВ", 7, "Edit2", "10"},
      {"1 mV after 5 V, minimum", "5", 1, millivolt, "1.00000 мВ", 7, "Edit1", "-10"},
      {"1 mV after 5 V, a maximum of 1 V", "5", 1, millivolt, "1.00000 мВ", 7, "Edit2", "1"},
      {"5 V after 1 mV, maximum", "0.001", 7, fiveVolts, "5.00000 В", 1, "Edit2", "10"},
      {"5 V after 1 mV, minimum", "0.001", 7, fiveVolts, "5.00000 В", 1, "Edit1", "-10"},
  };
  const std::vector<std::int16_t> words = WriteSignal();
  const std::string block = simboard::HashText(simboard::HashSamples(words.data(), words.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ + "/calls.log");
    fs::remove(dir_ + "/dialogs.log");
    Config(std::string("SignalType=1\r\nAmplitude=") + c.sineAmplitude + "\r\nAutoView=0\r\n");
    Start(PlayAndStop() + LoadSignal("Agree") +
          "click Form1.N1\n"
          "click Form2.KeyC\n"
          "click Form2." + c.fileKeys + "\n"
          "expect Form1.AmpMain \"" + c.fileAmplitude + "\"\n"
          "click Form1.N9\n"
          "text Form3." + c.box + " " + c.limit + "\n"
          "key Form3." + c.box + " Enter\n"
          "close Form3\n" +
          PlayAndStop() + "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
    // The sine's two records, then the file's.
    const std::vector<simboard::CallRecord> inits = CallsNamed("Init");
    ASSERT_EQ(inits.size(), 3u) << CallLog();
    EXPECT_EQ(inits[0].Number("attenuator"), c.sineAttenuator) << inits[0].line;
    EXPECT_EQ(inits[2].Number("attenuator"), c.fileAttenuator) << inits[2].line;
    const std::vector<simboard::CallRecord> blocks = CallsNamed("GetData");
    ASSERT_EQ(blocks.size(), 2u) << CallLog();
    EXPECT_EQ(blocks[1].Field("length"), "1000") << blocks[1].line;
    EXPECT_EQ(blocks[1].Field("hash"), block) << blocks[1].line;
  }
}

// A block in generator.cfg that starts before the file or is odd or shorter
// than two samples plays as the setters would have left it; a block the
// program wrote plays as it was kept. The file's settings are cancelled, so
// the block stays as read.
TEST_F(GeneratorUserPath, AKeptBlockIsReadAsItsSettersKeepIt) {
  struct Case {
    const char* block;
    std::size_t start, size;
  } cases[] = {
      {"BlockStart=-5\r\nBlockSize=100\r\n", 0, 100},
      {"BlockStart=-2147483648\r\nBlockSize=100\r\n", 0, 100},
      {"BlockStart=10\r\nBlockSize=7\r\n", 10, 6},
      {"BlockStart=10\r\nBlockSize=1\r\n", 10, 2},
      {"BlockStart=10\r\nBlockSize=-4\r\n", 10, 2},
      {"BlockStart=10\r\nBlockSize=100\r\n", 10, 100},
      {"BlockStart=0\r\nBlockSize=2\r\n", 0, 2},
  };
  const std::vector<std::int16_t> words = WriteSignal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    fs::remove(dir_ + "/calls.log");
    fs::remove(dir_ + "/dialogs.log");
    Config(std::string("SignalType=7\r\nAutoView=0\r\nNullBits=1\r\n") + c.block);
    Start(LoadSignal("Cancel") + PlayAndStop() + "close\n");
    ASSERT_EQ(Wait(), 0) << Stderr();
    EXPECT_EQ(DialogLog().find("MessageBox"), std::string::npos) << DialogLog();
    const std::vector<simboard::CallRecord> blocks = CallsNamed("GetData");
    ASSERT_EQ(blocks.size(), 1u) << CallLog();
    EXPECT_EQ(blocks[0].Field("length"), std::to_string(c.size)) << blocks[0].line;
    EXPECT_EQ(blocks[0].Field("hash"), simboard::HashText(simboard::HashSamples(words.data() + c.start, c.size)))
        << blocks[0].line;
    EXPECT_NE(Settings().find("\r\nBlockStart=" + std::to_string(c.start) + "\r\nBlockSize=" + std::to_string(c.size) +
                              "\r\n"),
              std::string::npos)
        << Settings();
  }
}

}  // namespace
