// Window metrics answered for the forms layer.
#include <map>
#include <mutex>

#include "platform/gdi/WinWindow.h"
#include "platform/win32/WinError.h"

namespace {
// Answers screen and window queries from a table of metrics and a set of callbacks, both
// replaceable at run time and guarded by one mutex. Window queries copy the callbacks under the
// lock and call them after releasing it, so a callback may use these functions without deadlock.
std::mutex g_mutex;
QorWindowMetricsProvider g_provider{nullptr, nullptr, nullptr};

// Callers must hold g_mutex. The map is never freed, so it stays usable while static objects are
// destroyed at exit.
std::map<int, int>& metrics() {
  static auto* m = new std::map<int, int>{{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CYCAPTION, 19},
                                          {SM_CXBORDER, 1},    {SM_CYBORDER, 1},    {SM_CXDLGFRAME, 3},
                                          {SM_CYDLGFRAME, 3},  {SM_CXFRAME, 4},     {SM_CYFRAME, 4},
                                          // A maximised window: the screen less a 40-pixel task
                                          // bar, with its frame outside.
                                          {61, 1928},          {62, 1048}};
  return *m;
}

QorWindowMetricsProvider provider() {
  std::lock_guard lock(g_mutex);
  return g_provider;
}
}  // namespace

// A query that has already copied the old callbacks may still call them after this returns.
void QorSetWindowMetricsProvider(const QorWindowMetricsProvider* p) {
  std::lock_guard lock(g_mutex);
  g_provider = p ? *p : QorWindowMetricsProvider{nullptr, nullptr, nullptr};
}

void QorSetSystemMetric(int index, int value) {
  std::lock_guard lock(g_mutex);
  metrics()[index] = value;
}

int GetSystemMetrics(int index) {
  std::lock_guard lock(g_mutex);
  auto it = metrics().find(index);
  // An unknown index gives 0 without setting the last error.
  return it == metrics().end() ? 0 : it->second;
}

LONG GetWindowLongA(HWND window, int index) {
  const auto p = provider();
  if (!window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index == GWL_STYLE && p.style) return p.style(window);
  return 0;
}

HWND GetParent(HWND window) {
  const auto p = provider();
  return window && p.parent ? p.parent(window) : nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const auto p = provider();
  if (!window || !rect || !p.clientRect) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return p.clientRect(window, rect);
}
