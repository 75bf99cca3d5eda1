/*
 * Builds critical sections and waitable events on the C++ library's mutexes and condition
 * variables. A HANDLE made here is a KernelObject pointer: the free functions reject null and
 * INVALID_HANDLE_VALUE, cast back and call the object, and CloseHandle deletes it. An Event keeps
 * its state in one flag under its mutex, and waiters sleep on the condition variable until that
 * flag is set.
 */
#include "platform/win32/WinSync.h"

#include <thread>

#include "platform/win32/WinError.h"

// Must run before the section is entered, because the lock pointer is null until then. The section
// owns the mutex until DeleteCriticalSection.
void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new std::recursive_mutex(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete section->lock;
  section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { section->lock->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->lock->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->lock->unlock(); }

void Event::Set() {
  {
    // Changing the flag under the mutex keeps a waiter from missing the signal between its test
    // and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  if (manual_) {
    changed_.notify_all();
  } else {
    // One wake-up is enough, since the first waiter to return clears the flag.
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

bool Event::Wait(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Guards against spurious wake-ups and lets an event that is already set return at once, so a
  // wait of 0 milliseconds is a plain poll.
  const auto ready = [this] { return signalled_; };
  if (milliseconds == INFINITE) {
    changed_.wait(lock, ready);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    return false;
  }
  // The mutex is still held here, so no second waiter can see the same signal.
  if (!manual_) signalled_ = false;
  return true;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr && name[0] != 0) {
    // Named (shared between processes) events are not used by the suite.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The cast to the base comes first because the handle is later cast back to KernelObject*, and a
  // void pointer must return to the type it came from.
  return static_cast<KernelObject*>(new Event(manualReset != FALSE, initialState != FALSE));
}

HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name != nullptr && name[0] != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return CreateEventW(attributes, manualReset, initialState, nullptr);
}

namespace {
// The handle must name a live object; one of another kind gives null and ERROR_INVALID_HANDLE.
Event* AsEvent(HANDLE handle) {
  auto* event = dynamic_cast<Event*>(static_cast<KernelObject*>(handle));
  if (event == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return event;
}
}  // namespace

BOOL SetEvent(HANDLE handle) {
  // Tested before AsEvent, whose dynamic_cast would read memory through the invalid value.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Event* event = AsEvent(handle);
  if (event == nullptr) return FALSE;
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Event* event = AsEvent(handle);
  if (event == nullptr) return FALSE;
  event->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  auto* object = static_cast<KernelObject*>(handle);
  if (!object->Waitable()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  // The calling thread's pseudo handle needs no closing.
  if (handle == reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2))) return TRUE;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The virtual destructor frees the real type. No count is kept, so no thread may still be using
  // the object.
  delete static_cast<KernelObject*>(handle);
  return TRUE;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
