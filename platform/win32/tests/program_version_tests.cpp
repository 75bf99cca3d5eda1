// A program built with qor_add_program reads its own version information.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// POSIX leaves this declaration to the program; through it the child inherits the test's whole
// environment.
extern char** environ;

TEST(ProgramVersion, AProgramReadsItsOwnVersion) {
  // The process id keeps two runs at the same time from writing the same output file.
  const std::string out = ::testing::TempDir() + "qor_program_version_" + std::to_string(::getpid());
  const std::string program = QOR_FIXTURE_PROGRAM;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The child must have ended before the file is read, and a non-zero exit stops here.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  std::filesystem::remove(out);
  EXPECT_EQ(text, "3.1.4.15|3.1.4.15|1|Qor fixtures|Программа-образец|fixture_program");
}
