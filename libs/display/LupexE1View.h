// The display object of the bitmap renderer: the ILUPEXE object of the GDI
// renderer with its plot interiors drawn into pixel surfaces (antialiased
// lines, fading, the 256-colour palette on 8-bit displays).
#pragma once

#include "libs/display/LupexE1Pane.h"
#include "libs/display/LupexPointer.h"
#include "libs/display/LupexState.h"
#include "platform/win32/WinSync.h"

namespace lupex {

class LupexE1View final : public ILUPEXE {
 public:
  LupexE1View(const LupexAppearance* appearance, HBITMAP dotBitmap);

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

  // For tests: the panes and the fade level.
  const LupexE1Pane& Pane(int index) const { return panes_[index]; }
  int FadeLevel() const { return fade_; }

 private:
  ~LupexE1View();
  void ApplyAppearance(const LupexAppearance& appearance);
  void MeasureDigitSize(HFONT font);
  bool ComputeZoom(int samples, const float ranges[6], bool secondScale, float zoomRanges[6], float zoomSecond[2]);
  template <typename T>
  int DrawData(const T* data, int samples, int channels, int selected, const COLORREF* colours,
               const float* offsets, const LupexMarker* markers);

  volatile LONG refs_ = 0;
  CRITICAL_SECTION lock_;
  LupexState state_;
  HBRUSH frameBrush_ = nullptr;
  bool ownBrush_ = false;
  HFONT font_ = nullptr;
  Size digitSize_;
  int fade_ = 0;
  float ranges_[6] = {-1, 1, -1, 1, -1, 1};
  float zoomRanges_[6] = {-1, 1, -1, 1, -1, 1};
  int traceMode_[2] = {LUPEX_TRACE_LINES, LUPEX_TRACE_LINES};
  LupexE1Pane panes_[2];
  bool prepared_[2] = {false, false};
  bool upperDrawn_ = false;
  LupexPointer pointer_;
};

}  // namespace lupex
