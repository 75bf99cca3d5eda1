/*
 * Loads the fixture module, takes a 16 by 16 monochrome bitmap from it by name and compares each
 * pixel with the expected pattern, then checks that an absent name gives null and error 1814.
 */
#include <gtest/gtest.h>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/WinModule.h"

namespace {

TEST(ModuleBitmap, LoadBitmapGivesTheModulesNamedBitmap) {
  HMODULE module = LoadLibraryA(QOR_MODULE_FIXTURE_MODULE);
  ASSERT_NE(module, nullptr);
  HBITMAP bitmap = LoadBitmapA(module, "testbitmap");
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 16);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // Rows from the top repeat 0x3333, 0x3333, 0xCCCC, 0xCCCC (1 = white).
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF white = RGB(255, 255, 255);
  for (int y = 0; y < 16; ++y) {
    // The pattern repeats every four rows; bit 15 is the leftmost pixel.
    const unsigned row = (y % 4) < 2 ? 0x3333u : 0xCCCCu;
    for (int x = 0; x < 16; ++x) {
      const bool set = (row >> (15 - x)) & 1u;
      EXPECT_EQ(GetPixel(dc, x, y), set ? white : RGB(0, 0, 0)) << x << "," << y;
    }
  }
  // The bitmap must leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(module, "DOTBITMAP"), nullptr);
  EXPECT_EQ(GetLastError(), 1814u);
  FreeLibrary(module);
}

}  // namespace
