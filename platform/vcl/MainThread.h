// Work for the main thread, handed over from any thread. Only the main thread touches widgets:
// a worker thread posts a call that carries its data (typed, no LPARAM) and the main thread runs
// it from its message loop, in order with the window messages posted before and after it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/vcl/WinUser.h"

// Queues the work to the main thread and returns at once; the main thread runs it from its
// message loop (also while a modal window or a message box is open). False, and the work is
// dropped, when there is no application yet. An exception escaping the work goes to the
// application's exception handler. Work still queued when the program ends is dropped.
QOR_PLATFORM_API bool PostMainThreadCall(std::function<void()> work);
// The same for a window: the work runs only if the window still exists then (a form closed and
// freed in the meantime drops it). False, and the work is dropped, for a window that does not
// exist now (last error 1400).
QOR_PLATFORM_API bool PostWindowCall(HWND window, std::function<void()> work);

// Queues the work to the main thread and gives its result through a future. A thread that waits
// for it waits with a time limit (wait_for): the main thread may itself be waiting for that
// thread. The future holds std::future_error (broken promise) when the work was dropped.
template <class F>
auto PostMainThreadTask(F work) -> std::future<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
  std::future<R> result = task->get_future();
  PostMainThreadCall([task] { (*task)(); });
  return result;
}
