// The display object of the GDI renderer.
#pragma once

#include <memory>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexViewBase.h"

namespace lupex {

class LupexEView final : public LupexViewBase {
 public:
  // appearance: the initial appearance or null for the defaults; dotBitmap:
  // the library's checkerboard bitmap or null.
  LupexEView(const LupexAppearance* appearance, HBITMAP dotBitmap);

 private:
  ~LupexEView() override;
  bool PaneOpen(int index) const override { return panes_[index] != nullptr; }
  bool PaneValid(int index) const override { return panes_[index]->Valid(); }
  bool OpenPane(int index, PaneRequest& request, bool keepFading) override;
  void FinishPane(int index) override;
  HDC PaneMemoryDC(int index) const override { return panes_[index] ? panes_[index]->MemoryDC() : nullptr; }
  const PaneLayout& UpperLayout() const override { return panes_[0]->Layout(); }
  void ShowZoomFrame(const ZoomFrame& frame) override;
  int DrawPane(int index, const PaneSamples<std::int16_t>& pane) override;
  int DrawPane(int index, const PaneSamples<std::int32_t>& pane) override;
  int DrawPane(int index, const PaneSamples<float>& pane) override;

  std::unique_ptr<LupexDrawContext> panes_[2];
  HBITMAP keptBitmaps_[2] = {nullptr, nullptr};  // the panes' bitmaps, drawn into again
  PlainPicture plain_[2];  // the panes' pictures without traces
};

}  // namespace lupex
