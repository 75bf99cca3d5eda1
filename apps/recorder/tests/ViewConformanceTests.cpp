// The recorder's records drawn by the registered display library, as the
// live view hands them over.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/common/components/ComponentLibrary.h"
#include "apps/recorder/logic/ViewRecords.h"
#include "apps/recorder/tests/RecorderTestSupport.h"
#include "platform/gdi/GdiQt.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinRegistry.h"
#include "tests/support/ScratchRegistry.h"

namespace strommel {
namespace {

constexpr COLORREF kTrace = 0x0000FF;
constexpr COLORREF kZeroLine = 0xFF00FF;

class RecorderView : public qortest::ScratchRegistryTest {
 protected:
  RecorderView() : ScratchRegistryTest("strommel-view") {}
  void SetUp() override {
    ScratchRegistryTest::SetUp();
    if (HasFatalFailure()) return;
    Application->Initialize();
    ASSERT_TRUE(test::RegisterDisplayLibrary());
  }
  void TearDown() override {
    UnloadComponentLibrary(&library_);
    ScratchRegistryTest::TearDown();
  }

  COLORREF At(const QImage& image, int x, int y) const {
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
  }

  ComponentLibraryHandle library_;
};

TEST_F(RecorderView, TraceSpansThePaneAndTheZeroLevelIsAHorizontalLine) {
  auto* view = static_cast<ILUPEXE*>(LoadComponentInterface(&library_, u"LUPEXE", "ILUPEXE"));
  ASSERT_NE(view, nullptr);

  const ViewColours colours{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
                            GetSysColor(COLOR_BTNTEXT)};
  const LupexAppearance appearance = RecorderAppearance(colours, "DejaVu Sans", 8, nullptr);
  view->SetAppearance(&appearance);
  LupexPointerCursor cursor = RecorderPointerCursor();
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_POINTER_CURSOR, &cursor), 1u);
  DWORD flags = 0;
  EXPECT_EQ(view->SetParameter(LUPEX_PARAM_GET_FLAGS, &flags), 1u);

  constexpr int kWidth = 640, kHeight = 400, kSamples = 1000;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  HDC dc = QorCreateImageDC(&image);
  const RECT area{0, 0, kWidth, kHeight};
  // A 14-bit board: codes -8192..8191 stand for -5..5 V; the sine has half
  // the full scale.
  float ranges[6];
  FillRanges(ranges, 0, kSamples - 1, -5.0, 5.0, -8192, 8191);
  std::vector<std::int16_t> data(kSamples);
  for (int i = 0; i < kSamples; ++i) data[i] = static_cast<std::int16_t>(std::lround(4096 * std::sin(i * 0.05)));
  const COLORREF traceColours[] = {kTrace};
  const LupexMarker markers[] = {ZeroLevelMarker(kZeroLine, 0.0f), LupexMarker{}};
  view->BeginDraw(dc, &area, ranges, kSamples, nullptr, 0);
  view->DrawData16(data.data(), kSamples, 1, 0, traceColours, nullptr, markers, 0);
  view->EndDraw();
  DeleteDC(dc);
  image.save("Strommel2-view.png");

  // The trace reaches both ends of the pane and half its height (2.5 V of
  // 5 V). The header's readout box, also in the trace colour, lies left of
  // x = 100 at the top.
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(image, x, y) != kTrace || (x < 100 && y < 20)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0) << "no trace drawn";
  EXPECT_LT(left, kWidth / 6);
  EXPECT_GT(right, kWidth * 5 / 6);
  const int traceHeight = bottom - top;
  EXPECT_GT(traceHeight, kHeight / 4);
  EXPECT_LT(traceHeight, kHeight * 3 / 4);

  // The zero level: one row of dash-dot marks across the pane, in the middle
  // of the trace.
  int bestRow = -1, bestCount = 0;
  for (int y = 0; y < kHeight; ++y) {
    int count = 0;
    for (int x = 0; x < kWidth; ++x) count += At(image, x, y) == kZeroLine;
    if (count > bestCount) bestCount = count, bestRow = y;
  }
  EXPECT_GT(bestCount, (right - left) / 3);
  EXPECT_LT(bestCount, right - left);  // dashes, not a solid line
  EXPECT_NEAR(bestRow, (top + bottom) / 2, 3);
  for (int y = 0; y < kHeight; ++y) {
    if (std::abs(y - bestRow) > 1) {
      int count = 0;
      for (int x = 0; x < kWidth; ++x) count += At(image, x, y) == kZeroLine;
      EXPECT_LT(count, 10) << y;
    }
  }
  EXPECT_EQ(view->Release(), 0);
}

TEST(RecorderViewRecords, RecordsAsTheLibraryReadsThem) {
  const LupexAppearance appearance = RecorderAppearance({1, 2, 3, 4}, "Arial", 9, nullptr);
  EXPECT_EQ(appearance.flags, 0xC0002101u);
  EXPECT_EQ(appearance.gridOptions, 10u);
  EXPECT_EQ(appearance.fillColour >> 24, 0u);
  EXPECT_EQ(static_cast<DWORD>(appearance.gridStyle), 0xC0000000u);
  EXPECT_EQ(appearance.digits, 6);
  float ranges[6];
  FillRanges(ranges, 0, 10, 0, 0, -2048, 2047);  // an axis of 0..0 would reset every range
  EXPECT_EQ(ranges[2], -2048.0f);
  EXPECT_EQ(ranges[3], 2047.0f);
  const LupexMarker marker = ZeroLevelMarker(0x123456, 1.5f);
  EXPECT_EQ(marker.flags, 0x40000301u);
  float level;
  std::memcpy(&level, &marker.channel, sizeof level);
  EXPECT_EQ(level, 1.5f);
}

}  // namespace
}  // namespace strommel
