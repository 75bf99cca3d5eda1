/*
 * Maps Windows thread priorities and priority classes to Linux scheduling: SCHED_FIFO for
 * time-critical threads, nice values for the rest. The Windows-style setters accept only the
 * pseudo handles for the caller itself and pass on to the win32 request functions, which try for
 * the best value the system allows and describe what was reached. The last thread request and its
 * result are kept per thread, the priority class once for the process.
 */
#include "platform/win32/WinThread.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Pseudo handles are compared by value and do not point to an object.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// The SCHED_FIFO priority of a time-critical thread: above every normal
// thread, below the kernel's own interrupt threads (50).
constexpr int kRealtimePriority = 10;

// Holds the number as it was passed in, so GetThreadPriority returns it even when the system
// granted less.
thread_local int t_requested = THREAD_PRIORITY_NORMAL;
thread_local win32::PriorityResult t_result;
DWORD g_class = NORMAL_PRIORITY_CLASS;

// Linux keeps nice values per thread, so the kernel's thread id is needed; the process id would
// name the main thread.
pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int NiceOf(pid_t task) {
  // -1 is a valid nice value as well as the error return, so only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(task));
  return errno == 0 ? nice : 0;
}

// Sets the lowest nice value from `target` up to the current one that the
// system allows; returns the nice value the task has then.
int LowerNice(pid_t task, int target) {
  const int current = NiceOf(task);
  // With target -10, current 0 and a limit of -5, the calls for -10 to -6 fail and -5 is returned.
  // A target at or above the current value skips the loop and changes nothing.
  for (int nice = target; nice < current; ++nice) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(task), nice) == 0) return nice;
  }
  return current;
}

win32::PriorityResult Finish(win32::PriorityResult result, bool realtimeAsked, int niceAsked) {
  // A lower nice value is a higher priority: asked for -10 and given -5, the test -5 <= -10 fails
  // and the request counts as not fully granted.
  result.asGranted = realtimeAsked ? result.realtime : (!result.realtime && result.nice <= niceAsked);
  return result;
}

win32::PriorityResult AskNice(pid_t task, int target) {
  win32::PriorityResult result;
  result.nice = LowerNice(task, target);
  return Finish(result, false, target);
}

int NiceOfClass(DWORD priorityClass) {
  switch (priorityClass) {
    case REALTIME_PRIORITY_CLASS: return -15;
    case HIGH_PRIORITY_CLASS: return -10;
    case ABOVE_NORMAL_PRIORITY_CLASS: return -5;
    default: return 0;
  }
}

int NiceOfPriority(win32::ThreadPriority priority) {
  switch (priority) {
    // Used only as the fallback when SCHED_FIFO is refused.
    case win32::ThreadPriority::TimeCritical: return -20;
    case win32::ThreadPriority::Highest: return -10;
    case win32::ThreadPriority::AboveNormal: return -5;
    default: return 0;
  }
}

}  // namespace

namespace win32 {

std::string PriorityResult::Describe() const {
  std::string text = realtime ? "SCHED_FIFO " + std::to_string(realtimePriority) : "nice " + std::to_string(nice);
  if (!asGranted) text += " (not all that was asked for is allowed)";
  return text;
}

PriorityResult RequestThreadPriority(ThreadPriority priority) {
  const pid_t task = ThreadId();
  PriorityResult result;
  if (priority == ThreadPriority::TimeCritical) {
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    // The 0 stands for the calling thread.
    if (::sched_setscheduler(0, SCHED_FIFO, &param) == 0) {
      result.realtime = true;
      result.realtimePriority = kRealtimePriority;
      result.nice = NiceOf(task);
      result = Finish(result, true, 0);
    } else {
      result = AskNice(task, NiceOfPriority(priority));
      // Even a nice value of -20 is less than the real-time policy asked for, so this overrides
      // what AskNice found.
      result.asGranted = false;
    }
  } else {
    // Leave a real-time policy of an earlier request.
    sched_param param{};
    // SCHED_OTHER requires priority 0, hence the zeroed param. Under SCHED_FIFO the nice value has
    // no effect, so the policy must change first.
    if (::sched_getscheduler(0) == SCHED_FIFO) ::sched_setscheduler(0, SCHED_OTHER, &param);
    result = AskNice(task, NiceOfPriority(priority));
  }
  // SetThreadPriority drops the returned result; LastPriorityResult gives it to the same thread
  // afterwards.
  t_result = result;
  return result;
}

PriorityResult RequestProcessPriority(DWORD priorityClass) {
  const int target = NiceOfClass(priorityClass);
  // Lists one entry for each thread of the process, as a nice value set on one thread leaves the
  // others alone.
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      const int task = std::atoi(entry->d_name);
      // "." and ".." convert to 0 and are skipped. Threads that refuse the change are passed over.
      if (task > 0) LowerNice(task, target);
    }
    ::closedir(tasks);
  }
  g_class = priorityClass;
  // Asks again for the calling thread to obtain a result to return; this also covers it when the
  // directory cannot be opened.
  return AskNice(ThreadId(), target);
}

PriorityResult LastPriorityResult() { return t_result; }

}  // namespace win32

HANDLE GetCurrentThread() { return kCurrentThread; }
HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread != kCurrentThread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  using win32::ThreadPriority;
  // Tested from the top down, so a number between two levels takes the lower one, and anything
  // under THREAD_PRIORITY_ABOVE_NORMAL is treated as Normal.
  const ThreadPriority asked = priority >= THREAD_PRIORITY_TIME_CRITICAL ? ThreadPriority::TimeCritical
                               : priority >= THREAD_PRIORITY_HIGHEST     ? ThreadPriority::Highest
                               : priority >= THREAD_PRIORITY_ABOVE_NORMAL ? ThreadPriority::AboveNormal
                                                                          : ThreadPriority::Normal;
  win32::RequestThreadPriority(asked);
  t_requested = priority;
  // TRUE means the request was accepted, not that it was granted in full; LastPriorityResult tells
  // the difference.
  return TRUE;
}

int GetThreadPriority(HANDLE thread) { return thread == kCurrentThread ? t_requested : THREAD_PRIORITY_NORMAL; }

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  if (process != kCurrentProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  win32::RequestProcessPriority(priorityClass);
  return TRUE;
}

DWORD GetPriorityClass(HANDLE process) { return process == kCurrentProcess ? g_class : 0; }
