// Window metrics that drawing code asks of a window: its style, parent, client
// rectangle and the system's frame and caption sizes. The forms layer answers them
// through QorSetWindowMetricsProvider; without a provider a window has style 0, no
// parent and no client rectangle.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

constexpr LONG WS_OVERLAPPED = 0x00000000;
constexpr LONG WS_TABSTOP = 0x00010000;
constexpr LONG WS_GROUP = 0x00020000;
constexpr LONG WS_THICKFRAME = 0x00040000;
constexpr LONG WS_SYSMENU = 0x00080000;
constexpr LONG WS_HSCROLL = 0x00100000;
constexpr LONG WS_VSCROLL = 0x00200000;
constexpr LONG WS_DLGFRAME = 0x00400000;
constexpr LONG WS_BORDER = 0x00800000;
constexpr LONG WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr LONG WS_MAXIMIZE = 0x01000000;
constexpr LONG WS_CLIPCHILDREN = 0x02000000;
constexpr LONG WS_CLIPSIBLINGS = 0x04000000;
constexpr LONG WS_DISABLED = 0x08000000;
constexpr LONG WS_VISIBLE = 0x10000000;
constexpr LONG WS_MINIMIZE = 0x20000000;
constexpr LONG WS_CHILD = 0x40000000;
constexpr LONG WS_POPUP = static_cast<LONG>(0x80000000u);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

QOR_PLATFORM_API LONG GetWindowLongA(HWND window, int index);
QOR_PLATFORM_API HWND GetParent(HWND window);
QOR_PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
// Screen 1920 x 1080, caption 19, border 1, frame 4, dialog frame 3, unless the
// forms layer set other values with QorSetSystemMetric.
QOR_PLATFORM_API int GetSystemMetrics(int index);

struct QorWindowMetricsProvider {
  LONG (*style)(HWND window);                    // GWL_STYLE
  HWND (*parent)(HWND window);                   // null for a top-level window
  BOOL (*clientRect)(HWND window, RECT* rect);  // (0, 0, width, height)
};
// Installs the answers of the forms layer (copied); null removes them.
QOR_PLATFORM_API void QorSetWindowMetricsProvider(const QorWindowMetricsProvider* provider);
QOR_PLATFORM_API void QorSetSystemMetric(int index, int value);
