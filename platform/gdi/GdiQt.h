// The Qt side of the device-context layer, for the forms layer and for tests:
// device contexts over a caller's QImage (a window's back buffer) and the pictures
// behind device contexts and bitmaps.
#pragma once

#include <QImage>

#include "platform/gdi/WinGdi.h"

// A device context drawing into `image`, which the caller owns and keeps alive (and
// unshared: no implicit copy of it may be kept while the context draws) until the
// context is deleted with DeleteDC or ReleaseDC. The image must be Format_RGB32,
// Format_ARGB32 or Format_ARGB32_Premultiplied; null on any other format. `window`
// is what WindowFromDC answers.
QOR_PLATFORM_API HDC QorCreateImageDC(QImage* image, HWND window = nullptr);

// Where GetDC and ReleaseDC go for a window (not null). The provider usually makes
// a QorCreateImageDC over the window's back buffer and shows it on release.
struct QorWindowDCProvider {
  HDC (*getDC)(HWND window);
  int (*releaseDC)(HWND window, HDC dc);
};
// Installs the provider (copied); null removes it.
QOR_PLATFORM_API void QorSetWindowDCProvider(const QorWindowDCProvider* provider);

// Drawing objects and device contexts alive now, stock objects not counted:
// what a test compares before and after to find objects nobody deleted.
QOR_PLATFORM_API std::size_t QorGdiObjectCount();

// A copy of the picture a device context draws on (null image for the screen).
QOR_PLATFORM_API QImage QorDCImage(HDC dc);
// A copy of a bitmap's picture (monochrome bitmaps as black and white).
QOR_PLATFORM_API QImage QorBitmapImage(HBITMAP bitmap);
// The image the context draws on, for reading in place (valid while the selection
// stays), or null.
QOR_PLATFORM_API const QImage* QorDCSurface(HDC dc);
