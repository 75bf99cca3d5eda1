// The desktop opener: an argument vector, never a shell; recorded in tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/WinShell.h"
#include "platform/win32/WinString.h"

namespace fs = std::filesystem;

namespace {

// SetUp swaps the launcher for a lambda that keeps each argument vector in calls_ and answers with
// result_, so a test can see what would have started and also play a launcher that fails.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("qor_open_" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "Справка");
    std::ofstream(folder_ / "Справка" / "Strommel2.chm") << "help";
    // The lambda captures this, so it must not outlive the fixture. TearDown therefore hands
    // previous_ back before the object is destroyed.
    previous_ = win32::SetDesktopLauncher([this](const std::vector<std::string>& arguments) {
      calls_.push_back(arguments);
      return result_;
    });
  }
  void TearDown() override {
    win32::SetDesktopLauncher(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  std::vector<std::vector<std::string>> calls_;
  bool result_ = true;
  win32::DesktopLauncher previous_;
};

}  // namespace

// A bare name is looked up in the given folder, so "Strommel2.chm" with the help folder yields the
// full path. A file missing from an existing folder gives SE_ERR_FNF, while a missing folder gives
// SE_ERR_PNF.
TEST_F(DesktopOpener, TargetsBecomeOneArgumentEach) {
  const std::string help = (folder_ / "Справка" / "Strommel2.chm").string();
  struct Case {
    std::string target;
    std::string folder;
    int result;
    std::string argument;  // empty: nothing started
  } cases[] = {
      {help, "", 0, help},
      {"Strommel2.chm", (folder_ / "Справка").string(), 0, help},
      {"https://example.org/soft?a=1&b=$(reboot)", "", 0, "https://example.org/soft?a=1&b=$(reboot)"},
      {"mailto:support@example.org; rm -rf ~", "", 0, "mailto:support@example.org; rm -rf ~"},
      {(folder_ / "Справка" / "missing.chm").string(), "", SE_ERR_FNF, ""},
      {(folder_ / "nowhere" / "a.chm").string(), "", SE_ERR_PNF, ""},
      {"", "", SE_ERR_FNF, ""},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the count of one below belongs to this target alone.
    calls_.clear();
    EXPECT_EQ(win32::OpenWithDesktop(c.target, c.folder), c.result) << c.target;
    if (c.argument.empty()) {
      EXPECT_TRUE(calls_.empty()) << c.target;
    } else {
      ASSERT_EQ(calls_.size(), 1u) << c.target;
      // Spaces, semicolons and $( ) must arrive unchanged inside the second element; splitting or
      // quoting would change the vector.
      EXPECT_EQ(calls_[0], (std::vector<std::string>{"xdg-open", c.argument}));
    }
  }
}

TEST_F(DesktopOpener, ShellExecuteShapes) {
  const std::u16string help = win32::Utf8ToUtf16((folder_ / "Справка" / "Strommel2.chm").string());
  // ShellExecute reports success as a value above 32 and errors as small numbers, so the returned
  // handle is compared as an integer.
  EXPECT_GT(reinterpret_cast<std::intptr_t>(
                ShellExecuteW(nullptr, u"open", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            32);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                ShellExecuteA(nullptr, "open", (folder_ / "missing.chm").c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_FNF);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(SE_ERR_FNF));
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                ShellExecuteW(nullptr, u"print", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  // The target is accepted and the launcher is called, but its false answer must come back as
  // SE_ERR_NOASSOC.
  result_ = false;  // no handler could be started
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(
                ShellExecuteA(nullptr, nullptr, "https://example.org", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  // The two are the help file and the web address. The missing file and the "print" verb were
  // turned down before the launcher was reached.
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(DesktopOpener, TheLogFileRecordsInsteadOfStarting) {
  win32::SetDesktopLauncher({});  // the real launcher, which the log file stops
  const std::string log = (folder_ / "opened.log").string();
  setenv("QOR_DESKTOP_OPEN_LOG", log.c_str(), 1);
  EXPECT_EQ(win32::OpenWithDesktop("https://example.org/a b"), 0);
  EXPECT_EQ(win32::OpenWithDesktop("mailto:x@example.org"), 0);
  // Unset straight after the calls, because the environment is shared by the whole process and
  // later tests would go on logging.
  unsetenv("QOR_DESKTOP_OPEN_LOG");
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // One line per call with a tab between arguments, so the space inside the address stays readable
  // as part of it.
  EXPECT_EQ(first, "xdg-open\thttps://example.org/a b");
  EXPECT_EQ(second, "xdg-open\tmailto:x@example.org");
}
