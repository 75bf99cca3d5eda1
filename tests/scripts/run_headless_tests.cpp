// scripts/run on a machine without a display: the program runs on a virtual
// screen, shows itself as a picture and closes on Ctrl-C with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;
using qortest::ReadFile;

namespace {

struct Program {
  std::string name;
  int width;  // the main window's client area
  int height;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class RunWithoutDisplay : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qor-run-headless-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ + "/registry");
    fs::permissions(root_ + "/registry", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(root_ + "/control.txt") << "";
  }
  void TearDown() override {
    run_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void Start(const std::string& program) {
    const char* source = std::getenv("QOR_SOURCE_DIR");
    const char* build = std::getenv("QOR_BUILD_DIR");
    ASSERT_TRUE(source && build);
    run_ = std::make_unique<qortest::ProgramRun>();
    // A process group of its own, as a terminal gives a command: whatever it starts is found by it.
    ASSERT_TRUE(run_->Start({"/bin/bash", std::string(source) + "/scripts/run", program},
                            {{"QOR_REGISTRY_DIR", root_ + "/registry"},
                             {"QOR_SIMBOARD_CONTROL", root_ + "/control.txt"},
                             {"QOR_RUN_BUILD_DIR", build},
                             {"QOR_RUN_PICTURE_DIR", root_},
                             {"XDG_CONFIG_HOME", root_ + "/config"}},
                            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, root_ + "/stdout.txt",
                            root_ + "/stderr.txt", true));
  }

  std::string root_;
  std::unique_ptr<qortest::ProgramRun> run_;
};

TEST_P(RunWithoutDisplay, TheMainWindowIsSavedAsAPictureAndCtrlCClosesTheProgram) {
  const Program& program = GetParam();
  Start(program.name);
  const std::string picture = root_ + "/" + program.name + ".png";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!fs::exists(picture) && std::chrono::steady_clock::now() < end && run_->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(picture)) << ReadFile(root_ + "/stdout.txt") << ReadFile(root_ + "/stderr.txt");

  const std::string said = ReadFile(root_ + "/stdout.txt");
  EXPECT_EQ(said.rfind("No display: " + program.name + " runs on a virtual screen", 0), 0u) << said;
  EXPECT_NE(said.find(picture), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  QImage image(QString::fromStdString(picture));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), program.width);
  EXPECT_EQ(image.height(), program.height);
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 10u) << "the window's controls are drawn";

  const pid_t group = run_->Pid();
  kill(-group, SIGINT);  // Ctrl-C reaches the whole foreground group
  EXPECT_EQ(run_->Wait(std::chrono::seconds(30)), 0) << ReadFile(root_ + "/stderr.txt");
  errno = 0;
  EXPECT_EQ(kill(-group, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "a process of the run is left behind";
}

INSTANTIATE_TEST_SUITE_P(Programs, RunWithoutDisplay,
                         ::testing::Values(Program{"ViveRuraVizNX", 600, 318}, Program{"ConverterNX", 760, 574},
                                           Program{"Krundle", 460, 346}, Program{"Strommel2", 621, 521}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
