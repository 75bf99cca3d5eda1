// What the two ILUPEXE display objects have in common: reference counting,
// the lock, appearance and parameters, the pane split and requests of
// BeginDraw, the zoom window, DrawData's two panes and the mouse. A renderer
// supplies its panes through the hooks below.
#pragma once

#include <cstdint>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexPointer.h"
#include "libs/display/LupexState.h"
#include "libs/display/LupexTraces.h"
#include "platform/win32/WinSync.h"

namespace lupex {

// Makes the appearance font: height in pixels (negative: character height),
// face or null. Replaceable so that tests can make font creation fail.
using AppearanceFontMaker = HFONT (*)(int height, const char* face);
HFONT MakeAppearanceFont(int height, const char* face);
void SetAppearanceFontMaker(AppearanceFontMaker maker);  // null: the normal one

class LupexViewBase : public ILUPEXE {
 public:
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

 protected:
  // dotBitmap: the library's checkerboard bitmap or null (the gray stock
  // brush frames the zoom window then); fullHeightZoom: whether the
  // full-height flag of the zoom frame is honoured.
  LupexViewBase(const LupexAppearance* appearance, HBITMAP dotBitmap, bool fullHeightZoom);
  virtual ~LupexViewBase();

  // The renderer's panes (0 upper, 1 lower).
  virtual bool PaneOpen(int index) const = 0;   // opened by BeginDraw, not yet finished
  virtual bool PaneValid(int index) const = 0;  // an open pane that can be drawn into
  // Opens a pane for the request; keepFading: the lower pane's selection is
  // unchanged since the last drawing.
  virtual bool OpenPane(int index, PaneRequest& request, bool keepFading) = 0;
  virtual void FinishPane(int index) = 0;
  virtual HDC PaneMemoryDC(int index) const = 0;
  virtual const PaneLayout& UpperLayout() const = 0;
  // Shows the zoom frame in the upper pane (there is a memory DC and a brush).
  virtual void ShowZoomFrame(const ZoomFrame& frame) = 0;
  virtual void DropZoomFrame() {}
  // Parameters of the renderer's own; false: not one of them.
  virtual bool OwnParameter(DWORD code, void* data) { return (void)code, (void)data, false; }
  virtual int DrawPane(int index, const PaneSamples<std::int16_t>& pane) = 0;
  virtual int DrawPane(int index, const PaneSamples<std::int32_t>& pane) = 0;
  virtual int DrawPane(int index, const PaneSamples<float>& pane) = 0;

  HBRUSH FrameBrush() const { return frameBrush_; }

 private:
  void ApplyAppearance(const LupexAppearance& appearance);
  void MeasureDigitSize(HFONT font);
  bool ComputeZoom(int samples, bool secondScale, float zoomSecond[2]);
  template <typename T>
  int DrawData(const T* data, int samples, int channels, int selected, const COLORREF* colours,
               const float* offsets, const LupexMarker* markers);

  volatile LONG refs_ = 0;
  const bool fullHeightZoom_;
  CRITICAL_SECTION lock_;
  LupexState state_;
  HBRUSH frameBrush_ = nullptr;
  bool ownBrush_ = false;
  HFONT font_ = nullptr;
  Size digitSize_;
  float ranges_[6] = {-1, 1, -1, 1, -1, 1};
  float zoomRanges_[6] = {-1, 1, -1, 1, -1, 1};
  int traceMode_[2] = {LUPEX_TRACE_LINES, LUPEX_TRACE_LINES};
  bool upperDrawn_ = false;
  LupexPointer pointer_;
};

}  // namespace lupex
