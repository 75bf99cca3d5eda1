// scripts/run on a machine without a display: the program runs on a virtual
// screen, shows itself as a picture and closes on Ctrl-C with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void Start(const std::string& program) {
    const char* source = std::getenv("QOR_SOURCE_DIR");
    const char* build = std::getenv("QOR_BUILD_DIR");
    ASSERT_TRUE(source && build);
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      const auto eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.erase(name);
    env["QOR_REGISTRY_DIR"] = root_ + "/registry";
    env["QOR_SIMBOARD_CONTROL"] = root_ + "/control.txt";
    env["QOR_RUN_BUILD_DIR"] = build;
    env["QOR_RUN_PICTURE_DIR"] = root_;
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bash = "/bin/bash";
    std::string script = std::string(source) + "/scripts/run";
    std::string name = program;
    char* argv[] = {bash.data(), script.data(), name.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (root_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (root_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A process group of its own: whatever it starts is found and cleaned up with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    ASSERT_EQ(posix_spawn(&pid_, bash.c_str(), &files, &attributes, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
  }

  // The exit status; -1 when it did not end in time.
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -pid_;  // reaped; the group id stays known
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string root_;
  pid_t pid_ = 0;
};

TEST_P(RunWithoutDisplay, TheMainWindowIsSavedAsAPictureAndCtrlCClosesTheProgram) {
  const Program& program = GetParam();
  Start(program.name);
  const std::string picture = root_ + "/" + program.name + ".png";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!fs::exists(picture) && std::chrono::steady_clock::now() < end && waitpid(pid_, nullptr, WNOHANG) == 0)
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

  kill(-pid_, SIGINT);  // Ctrl-C reaches the whole foreground group
  EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << ReadFile(root_ + "/stderr.txt");
  errno = 0;
  EXPECT_EQ(kill(pid_, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "a process of the run is left behind";
}

INSTANTIATE_TEST_SUITE_P(Programs, RunWithoutDisplay, ::testing::Values(Program{"ViveRuraVizNX", 600, 318}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
