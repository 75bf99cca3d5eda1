// Starting a real program (or a script) from a test: its environment, its
// output in files, and its end awaited with a time limit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qortest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A started process: stdout and stderr go to the files named at the start.
class ProgramRun {
 public:
  // Starts argv[0] with the test's environment, less `remove`, plus `set`. With `ownGroup` the
  // process leads a process group of its own (Ctrl-C reaches it as a group) and starts with
  // SIGINT and SIGTERM at their defaults. False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
             const std::vector<std::string>& remove, const std::string& stdoutFile, const std::string& stderrFile,
             bool ownGroup = false) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const auto eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const std::string& name : remove) env.erase(name);
    for (const auto& [k, v] : set) env[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      // As a terminal starts a command: Ctrl-C and SIGTERM at their defaults, whatever the test
      // was started with (a background job of a shell ignores SIGINT).
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGINT);
      sigaddset(&defaults, SIGTERM);
      posix_spawnattr_setsigdefault(&attributes, &defaults);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    const int r = posix_spawn(&pid_, argp[0], &files, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    running_ = r == 0;
    ownGroup_ = ownGroup;
    return running_;
  }

  // Kills what is still running of it (its whole group when it has one).
  ~ProgramRun() {
    if (pid_ > 0 && ownGroup_) kill(-pid_, SIGKILL);
    if (running_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (running_ && waitpid(pid_, &status_, WNOHANG) == pid_) running_ = false;
    return running_;
  }
  // The exit status (128 + signal when a signal ended it); -1 when it did not end in time.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool running_ = false;
  bool ownGroup_ = false;
};

}  // namespace qortest
