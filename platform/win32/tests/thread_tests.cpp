// Priority requests fall back to what the system allows and say what they got.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/win32/WinSync.h"
#include "platform/win32/WinThread.h"

namespace {

int OwnNice() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// The result must match what the thread really has.
void ExpectTruthful(const win32::PriorityResult& result) {
  EXPECT_EQ(result.realtime, ::sched_getscheduler(0) == SCHED_FIFO) << result.Describe();
  if (!result.realtime) {
    EXPECT_EQ(result.nice, OwnNice()) << result.Describe();
  }
  EXPECT_FALSE(result.Describe().empty());
}

// Runs `body` in a child that has dropped its rights over the system's
// scheduling (a user namespace of its own); 77 when that cannot be had.
template <typename Body>
int Unprivileged(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWUSER) != 0) ::_exit(77);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

}  // namespace

TEST(Priority, EveryRequestSucceedsAndSaysWhatItGot) {
  // On threads of their own, whatever this machine allows.
  for (auto priority : {win32::ThreadPriority::AboveNormal, win32::ThreadPriority::Highest,
                        win32::ThreadPriority::TimeCritical}) {
    std::thread([priority] {
      const win32::PriorityResult result = win32::RequestThreadPriority(priority);
      ExpectTruthful(result);
      EXPECT_EQ(win32::LastPriorityResult().Describe(), result.Describe());
    }).join();
  }
  std::thread([] {
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    ExpectTruthful(win32::LastPriorityResult());
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  }).join();
  EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(0x1234), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Priority, WithoutRightsTimeCriticalFallsBackToNormalAndSaysSo) {
  const int result = Unprivileged([] {
    const int before = OwnNice();
    if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) return 10;
    const win32::PriorityResult got = win32::LastPriorityResult();
    if (got.realtime || ::sched_getscheduler(0) == SCHED_FIFO) return 11;
    if (got.asGranted) return 12;
    if (got.nice != before || OwnNice() != before) return 13;
    if (got.Describe().find("not all") == std::string::npos) return 14;
    if (!SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS)) return 15;
    if (GetPriorityClass(GetCurrentProcess()) != HIGH_PRIORITY_CLASS) return 16;
    return OwnNice() == before ? 0 : 17;
  });
  if (result == 77) GTEST_SKIP() << "no user namespace here";
  EXPECT_EQ(result, 0);
}

TEST(Priority, ANiceLimitGivesTheBestItAllows) {
  // The limit is set before the rights are dropped: RLIMIT_NICE 25 allows nice -5.
  const pid_t pid = ::fork();
  if (pid == 0) {
    rlimit limit{25, 25};
    if (::setrlimit(RLIMIT_NICE, &limit) != 0 || ::unshare(CLONE_NEWUSER) != 0) ::_exit(77);
    const win32::PriorityResult got = win32::RequestThreadPriority(win32::ThreadPriority::Highest);
    if (got.nice != -5 || OwnNice() != -5) ::_exit(10);
    if (got.asGranted) ::_exit(11);
    const win32::PriorityResult above = win32::RequestThreadPriority(win32::ThreadPriority::AboveNormal);
    ::_exit(above.nice == -5 && above.asGranted ? 0 : 12);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the nice limit cannot be raised here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
