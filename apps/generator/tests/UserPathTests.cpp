// The real generator program on the simulated boards, used as a person uses
// it: the digit row with a negative exponent, settings read from a
// generator.cfg written by hand and a board without a clock table chosen in
// the settings window.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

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

}  // namespace
