// Shared pieces of the display object tests: a host picture, an object held
// for a scope and the layout the object computes.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/display/LupexEView.h"
#include "libs/display/LupexGdi.h"
#include "libs/display/LupexMath.h"
#include "platform/gdi/GdiQt.h"
#include "platform/win32/WinModule.h"

namespace lupex_test {

using namespace lupex;

inline constexpr COLORREF kSentinel = 0x563412;

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "lupex_view_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// A host picture with its device context.
struct Canvas {
  QImage image;
  HDC dc = nullptr;
  Canvas(int width, int height) : image(width, height, QImage::Format_RGB32) {
    image.fill(QColor(GetRValue(kSentinel), GetGValue(kSentinel), GetBValue(kSentinel)));
    dc = QorCreateImageDC(&image);
  }
  ~Canvas() {
    if (dc) DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
  }
  bool Untouched(int top = 0) const {
    for (int y = top; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (At(x, y) != kSentinel) return false;
    return true;
  }
  // Pixels of a colour inside a box (right and bottom excluded).
  int Count(int left, int top, int right, int bottom, COLORREF colour) const {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
      for (int x = std::max(0, left); x < std::min(right, image.width()); ++x) n += At(x, y) == colour;
    return n;
  }
  // Pixels of any other colour: the ink of (smoothed) text on a plain ground.
  int Ink(int left, int top, int right, int bottom, COLORREF ground) const {
    const int all = (std::min(bottom, image.height()) - std::max(0, top)) *
                    (std::min(right, image.width()) - std::max(0, left));
    return all - Count(left, top, right, bottom, ground);
  }
  // Rows of a column holding a colour.
  std::vector<int> RowsOf(int x, COLORREF colour) const {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (At(x, y) == colour) rows.push_back(y);
    return rows;
  }
  // Saves the picture into the build folder for a look.
  void Save(const char* name) const {
    const char* dir = std::getenv("QOR_BUILD_DIR");
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(dir ? dir : ".") + "/" + name)));
  }
};

// The 2 x 2 checkerboard of the zoom frame as the display modules carry it:
// the "DOTBITMAP" resource of the LupexE module file. Deleted at the end of
// the scope (declare it before the view that uses it).
struct CheckerBitmap {
  HBITMAP bitmap = nullptr;
  CheckerBitmap() {
    HMODULE module = LoadLibraryA(QOR_MODULE_LUPEXE);
    EXPECT_NE(module, nullptr) << win32::LastModuleLoadError();
    if (!module) return;
    bitmap = LoadBitmapA(module, "DOTBITMAP");  // a bitmap of its own: it outlives the module
    FreeLibrary(module);
  }
  ~CheckerBitmap() {
    if (bitmap) DeleteObject(bitmap);
  }
  CheckerBitmap(const CheckerBitmap&) = delete;
  CheckerBitmap& operator=(const CheckerBitmap&) = delete;
};

// A display object released at the end of the scope.
struct View {
  LupexEView* object;
  explicit View(const LupexAppearance* appearance = nullptr, HBITMAP dots = nullptr)
      : object(new LupexEView(appearance, dots)) {
    object->AddRef();
  }
  ~View() { object->Release(); }
  LupexEView* operator->() const { return object; }
};

class LupexEViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  // The layout the object computes for a pane, from the same font it makes.
  static PaneLayout ExpectedLayout(int width, int height, const float ranges[6], int rows, bool second,
                                   int fontSize = 6) {
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontA(-(fontSize * GetDeviceCaps(screen, LOGPIXELSY) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             FIXED_PITCH | FF_MODERN, nullptr);
    const int digits = NumberDigits(ranges[2], ranges[3], 7);
    const Size label = LabelSize(MeasureDigits(screen, font, digits));
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return ComputeLayout(width, height, digits, label, rows, second);
  }

  static Size TextSize(const std::string& text, int fontSize = 6) {
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontA(-(fontSize * GetDeviceCaps(screen, LOGPIXELSY) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             FIXED_PITCH | FF_MODERN, nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    const Size size = TextExtent(screen, text);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return size;
  }
};

}  // namespace lupex_test
