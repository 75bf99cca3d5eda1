// The display object of the GDI renderer.
#pragma once

#include <memory>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexPointer.h"
#include "libs/display/LupexState.h"
#include "platform/win32/WinSync.h"

namespace lupex {

// Makes the appearance font: height in pixels (negative: character height),
// face or null. Replaceable so that tests can make font creation fail.
using AppearanceFontMaker = HFONT (*)(int height, const char* face);
HFONT MakeAppearanceFont(int height, const char* face);
void SetAppearanceFontMaker(AppearanceFontMaker maker);  // null: the normal one

class LupexEView final : public ILUPEXE {
 public:
  // appearance: the initial appearance or null for the defaults; dotBitmap:
  // the library's checkerboard bitmap or null.
  LupexEView(const LupexAppearance* appearance, HBITMAP dotBitmap);

  LONG AddRef() override;
  LONG Release() override;
  void SetAppearance(const LupexAppearance* appearance) override;
  DWORD SetParameter(DWORD code, void* data) override;
  bool BeginDraw(HDC dc, const RECT* area, const float ranges[6], int samples, LupexDrawInfo* info,
                 int reserved) override;
  int DrawData16(const std::int16_t* data, int samples, int channels, int selected, const COLORREF* colours,
                 const float* offsets, const LupexMarker* markers, int reserved) override;
  int DrawData32(const std::int32_t* data, int samples, int channels, int selected, const COLORREF* colours,
                 const float* offsets, const LupexMarker* markers, int reserved) override;
  int DrawDataFloat(const float* data, int samples, int channels, int selected, const COLORREF* colours,
                    const float* offsets, const LupexMarker* markers, int reserved) override;
  int EndDraw() override;
  bool OnMouseMove(const RECT* area, DWORD keys, DWORD position) override;
  bool OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) override;

 private:
  ~LupexEView();
  void ApplyAppearance(const LupexAppearance& appearance);
  void MeasureDigitSize(HFONT font);
  bool ComputeZoom(int samples, const float ranges[6], bool secondScale, float zoomRanges[6], float zoomSecond[2]);
  template <typename T>
  int DrawData(const T* data, int samples, int channels, int selected, const COLORREF* colours,
               const float* offsets, const LupexMarker* markers);
  bool DrawZoomFrame(const ZoomFrame& frame);

  volatile LONG refs_ = 0;
  CRITICAL_SECTION lock_;
  LupexState state_;
  HBITMAP dotBitmap_ = nullptr;
  HBRUSH frameBrush_ = nullptr;
  bool ownBrush_ = false;
  HFONT font_ = nullptr;
  Size digitSize_;
  float ranges_[6] = {-1, 1, -1, 1, -1, 1};
  int traceMode_[2] = {LUPEX_TRACE_LINES, LUPEX_TRACE_LINES};
  std::unique_ptr<LupexDrawContext> panes_[2];
  HBITMAP keptBitmaps_[2] = {nullptr, nullptr};  // the panes' bitmaps, drawn into again
  RECT inner_[2] = {};
  bool innerValid_[2] = {false, false};
  bool upperDrawn_ = false;
  LupexPointer pointer_;
};

}  // namespace lupex
