// Thread and process priority.
//
//   SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)
//   SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS)
//   win32::RequestThreadPriority(win32::ThreadPriority::Highest)
//
// A priority is asked for and never fails: time-critical asks for SCHED_FIFO,
// highest and above normal (and the high priority class) for a lower nice
// value. What the system does not allow falls back to the best it allows, down
// to leaving the priority as it was; the result says what the thread got, for
// the program's log. Only the calling thread's priority can be set.
#pragma once

#include <string>

#include "platform/win32/WinError.h"
#include "platform/win32/WinTypes.h"

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;

// Pseudo handles of the calling thread and process (CloseHandle accepts them
// and does nothing).
QOR_PLATFORM_API HANDLE GetCurrentThread();
QOR_PLATFORM_API HANDLE GetCurrentProcess();
// TRUE for the calling thread whatever it got; FALSE with 6 for another handle.
QOR_PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
// The priority last asked for by the calling thread (THREAD_PRIORITY_NORMAL
// when none was).
QOR_PLATFORM_API int GetThreadPriority(HANDLE thread);
// Lowers the nice value of every thread of the process (threads made later
// inherit it from their creator). TRUE whatever it got; FALSE with 6 for
// another handle.
QOR_PLATFORM_API BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
QOR_PLATFORM_API DWORD GetPriorityClass(HANDLE process);

namespace win32 {

enum class ThreadPriority { Normal, AboveNormal, Highest, TimeCritical };

// What a priority request got.
struct QOR_PLATFORM_API PriorityResult {
  bool realtime = false;     // SCHED_FIFO
  int realtimePriority = 0;  // its priority, 1-99
  int nice = 0;              // the nice value otherwise
  bool asGranted = false;    // exactly what was asked for
  // "SCHED_FIFO 10", "nice -10", "nice 0 (asked for nice -10)", ...
  std::string Describe() const;
};

// The calling thread.
QOR_PLATFORM_API PriorityResult RequestThreadPriority(ThreadPriority priority);
// Every thread of the process, at the nice value of the class.
QOR_PLATFORM_API PriorityResult RequestProcessPriority(DWORD priorityClass);
// The result of the calling thread's last request (Normal when none).
QOR_PLATFORM_API PriorityResult LastPriorityResult();

}  // namespace win32
