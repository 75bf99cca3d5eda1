// The drawing layer's internal parts, compiled into the test itself (the
// library exports only its API).
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiQt.h"
#include "platform/gdi/WinGdi.h"

TEST(GdiObjects, MalformedBitmapDataIsRefused) {
  // A 2 x 2 picture of 24 bits per pixel: header and two rows of 8 bytes.
  std::vector<BYTE> good(40 + 16, 0);
  const BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(good.data(), &h, sizeof h);
  good[40] = 0xFF;  // bottom-left pixel blue
  HBITMAP ok = qor::gdi::bitmapFromPackedDib(good.data(), good.size());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(QorBitmapImage(ok).pixel(0, 1), 0xFF0000FFu);
  DeleteObject(ok);
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> spoil;
  } cases[] = {
      {"rows cut short", [](std::vector<BYTE>& d) { d.resize(d.size() - 1); }},
      {"header cut short", [](std::vector<BYTE>& d) { d.resize(30); }},
      {"header size beyond the data", [](std::vector<BYTE>& d) { d[0] = 200; }},
      {"no width", [](std::vector<BYTE>& d) { d[4] = 0; }},
      {"huge height", [](std::vector<BYTE>& d) { d[8] = 0; d[9] = 0; d[10] = 0; d[11] = 0x40; }},
      {"unknown depth", [](std::vector<BYTE>& d) { d[14] = 7; }},
      {"compressed", [](std::vector<BYTE>& d) { d[16] = 1; }},
  };
  for (const Case& k : cases) {
    std::vector<BYTE> data = good;
    k.spoil(data);
    EXPECT_EQ(qor::gdi::bitmapFromPackedDib(data.data(), data.size()), nullptr) << k.name;
  }
}
