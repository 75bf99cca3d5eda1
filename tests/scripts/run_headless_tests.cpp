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
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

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
    root_ = qortest::MakeScratchFolder("qor-run-headless");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ + "/registry");
    fs::permissions(root_ + "/registry", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(root_ + "/control.txt") << "";
  }
  void TearDown() override {
    run_.reset();
    qortest::RemoveScratch(root_);
  }

  // `more`: further variables of the run's environment.
  void Start(const std::string& program, const std::map<std::string, std::string>& more = {}) {
    const char* source = std::getenv("QOR_SOURCE_DIR");
    const char* build = std::getenv("QOR_BUILD_DIR");
    ASSERT_TRUE(source && build);
    run_ = std::make_unique<qortest::ProgramRun>();
    std::map<std::string, std::string> environment = {{"QOR_REGISTRY_DIR", root_ + "/registry"},
                                                      {"QOR_SIMBOARD_CONTROL", root_ + "/control.txt"},
                                                      {"QOR_RUN_BUILD_DIR", build},
                                                      {"QOR_RUN_PICTURE_DIR", root_},
                                                      {"XDG_CONFIG_HOME", root_ + "/config"}};
    for (const auto& [name, value] : more) environment[name] = value;
    // A process group of its own, as a terminal gives a command: whatever it starts is found by it.
    // Without a runtime folder, as on a machine where nobody has logged in.
    ASSERT_TRUE(run_->Start({"/bin/bash", std::string(source) + "/scripts/run", program}, environment,
                            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"},
                            root_ + "/stdout.txt", root_ + "/stderr.txt", true));
  }
  // What the run wrote to stderr that is the virtual screen's or the
  // toolkit's noise.
  std::string Noise() const {
    std::string noise;
    std::istringstream in(ReadFile(root_ + "/stderr.txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.find("This plugin does not support") != std::string::npos ||
          line.find("XDG_RUNTIME_DIR") != std::string::npos)
        noise += line + "\n";
    }
    return noise;
  }

  std::string root_;
  std::unique_ptr<qortest::ProgramRun> run_;
};

TEST_P(RunWithoutDisplay, TheMainWindowIsSavedAsAPictureAndCtrlCClosesTheProgram) {
  const Program& program = GetParam();
  const std::string picture = root_ + "/" + program.name + ".png";
  fs::remove(picture);
  Start(program.name);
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
  EXPECT_EQ(Noise(), "");
}

// SIGTERM to the script alone reaches the program, which closes as a user
// would; the program's own messages and its exit status come through.
TEST_P(RunWithoutDisplay, SigtermToTheRunClosesTheProgramAndItsOwnMessagesComeThrough) {
  const Program& program = GetParam();
  std::ofstream(root_ + "/script.txt") << "click Main.NoSuchControl\n";
  Start(program.name, {{"QOR_RUN_SCRIPT", root_ + "/script.txt"}});
  EXPECT_EQ(run_->Wait(std::chrono::seconds(90)), 3) << ReadFile(root_ + "/stderr.txt");
  const std::string errors = ReadFile(root_ + "/stderr.txt");
  EXPECT_NE(errors.find(program.name + ": run script " + root_ + "/script.txt:1: click Main.NoSuchControl"),
            std::string::npos)
      << errors;
  EXPECT_EQ(Noise(), "");

  const std::string picture = root_ + "/" + program.name + ".png";
  fs::remove(picture);
  Start(program.name);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!fs::exists(picture) && std::chrono::steady_clock::now() < end && run_->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(picture)) << ReadFile(root_ + "/stderr.txt");
  kill(run_->Pid(), SIGTERM);
  EXPECT_EQ(run_->Wait(std::chrono::seconds(30)), 0) << ReadFile(root_ + "/stderr.txt");
  errno = 0;
  EXPECT_EQ(kill(-run_->Pid(), 0), -1);
  EXPECT_EQ(errno, ESRCH) << "a process of the run is left behind";
  EXPECT_EQ(Noise(), "");
}

// Ctrl-C while the run still sets up, at points from its first line to the last keys written:
// the run ends by SIGINT and the program never starts. The set-up's steps here finish their work
// rather than die of the Ctrl-C (as a registration that keeps the store whole does), so nothing
// but the script itself can end the run.
TEST(RunSettingUp, CtrlCBeforeTheProgramStartsEndsTheRunBySigint) {
  const char* source = std::getenv("QOR_SOURCE_DIR");
  const char* build = std::getenv("QOR_BUILD_DIR");
  ASSERT_TRUE(source && build);
  const std::string root = qortest::MakeScratchFolder("qor-run-setup");
  ASSERT_FALSE(root.empty());
  // A build folder of the program, three modules and the registry tools, each tool noting its
  // step and then finishing it whatever comes.
  const std::string folder = root + "/build";
  fs::create_directories(folder + "/bin");
  fs::create_directories(folder + "/modules");
  fs::create_symlink(std::string(build) + "/bin/Krundle", folder + "/bin/Krundle");
  for (const char* module : {"QorSettings.so", "LupexE.so", "simboard_trb16x.so"})
    fs::create_symlink(std::string(build) + "/modules/" + module, folder + "/modules/" + module);
  const std::string steps = root + "/steps.log";
  for (const char* tool : {"qor-register", "qor-registry"}) {
    const std::string path = folder + "/bin/" + tool;
    std::ofstream(path) << "#!/bin/bash\ntrap '' INT\necho \"" << tool << " $1\" >> '" << steps << "'\nsleep 0.3\nexec '"
                        << build << "/bin/" << tool << "' \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  struct Point {
    const char* name;
    std::string step;  // the step noted last before the Ctrl-C; empty: at once
  } points[] = {
      {"at the start", ""},
      {"at the first module", "qor-register " + folder + "/modules/LupexE.so"},
      {"at the last module", "qor-register " + folder + "/modules/simboard_trb16x.so"},
      {"at the keys", "qor-registry batch"},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    fs::remove_all(root + "/registry");
    fs::create_directory(root + "/registry");
    fs::permissions(root + "/registry", fs::perms::owner_all, fs::perm_options::replace);
    fs::remove(steps);
    qortest::ProgramRun run;
    ASSERT_TRUE(run.Start({"/bin/bash", std::string(source) + "/scripts/run", "Krundle"},
                          {{"QOR_REGISTRY_DIR", root + "/registry"},
                           {"QOR_RUN_BUILD_DIR", folder},
                           {"QOR_RUN_PICTURE_DIR", root},
                           {"XDG_CONFIG_HOME", root + "/config"}},
                          {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}, root + "/stdout.txt",
                          root + "/stderr.txt", true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!point.step.empty() && ReadFile(steps).find(point.step) == std::string::npos &&
           std::chrono::steady_clock::now() < end && run.Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(ReadFile(steps).find(point.step), std::string::npos) << ReadFile(steps) << ReadFile(root + "/stderr.txt");
    kill(-run.Pid(), SIGINT);
    EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 128 + SIGINT) << ReadFile(root + "/stderr.txt");
    EXPECT_FALSE(fs::exists(root + "/Krundle.png")) << "the program started";
    EXPECT_EQ(ReadFile(root + "/stdout.txt"), "");
    errno = 0;
    EXPECT_EQ(kill(-run.Pid(), 0), -1);
    EXPECT_EQ(errno, ESRCH) << "a process of the run is left behind";
  }
  qortest::RemoveScratch(root);
}

INSTANTIATE_TEST_SUITE_P(Programs, RunWithoutDisplay,
                         ::testing::Values(Program{"ViveRuraVizNX", 600, 318}, Program{"ConverterNX", 760, 574},
                                           Program{"Krundle", 460, 346}, Program{"Strommel2", 621, 521}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
