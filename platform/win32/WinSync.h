// Critical sections, interlocked counters, events and waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win32/WinTypes.h"

// A recursive lock, entered and left on one thread.
struct CRITICAL_SECTION {
  std::recursive_mutex* lock = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

QOR_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
QOR_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);
QOR_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
QOR_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
QOR_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);

// Scoped holder of a critical section.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~CriticalSectionLock() { LeaveCriticalSection(&section_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

inline LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// WAIT_TIMEOUT (258) is in WinError.h.

// A kernel object that a HANDLE names; CloseHandle destroys it.
class QOR_PLATFORM_API KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits until signalled; false on time-out.
  virtual bool Wait(DWORD milliseconds) = 0;
  // False for objects that cannot be waited for here (WAIT_FAILED with 50).
  virtual bool Waitable() const { return true; }
};

// An event with manual or automatic reset, as the kernel's.
class QOR_PLATFORM_API Event final : public KernelObject {
 public:
  Event(bool manualReset, bool initialState) : manual_(manualReset), signalled_(initialState) {}
  void Set();
  void Reset();
  // Manual events stay signalled and wake every waiter; automatic events
  // wake exactly one waiter and reset as it wakes.
  bool Wait(DWORD milliseconds) override;
  bool IsSet() const;

 private:
  const bool manual_;
  bool signalled_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
};

// Handle-shaped forms of the event calls.
QOR_PLATFORM_API HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
QOR_PLATFORM_API HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
QOR_PLATFORM_API BOOL SetEvent(HANDLE event);
QOR_PLATFORM_API BOOL ResetEvent(HANDLE event);
QOR_PLATFORM_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
QOR_PLATFORM_API BOOL CloseHandle(HANDLE object);
QOR_PLATFORM_API void Sleep(DWORD milliseconds);
