// Local time and tick counts.
#pragma once

#include "platform/win32/WinTypes.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

QOR_PLATFORM_API void GetLocalTime(SYSTEMTIME* time);
// Milliseconds since an arbitrary start, wrapping at 2^32 as the kernel's.
QOR_PLATFORM_API DWORD GetTickCount();
QOR_PLATFORM_API ULONGLONG GetTickCount64();
