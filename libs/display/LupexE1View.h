// The display object of the bitmap renderer: the ILUPEXE object of the GDI
// renderer with its plot interiors drawn into pixel surfaces (antialiased
// lines, fading, the 256-colour palette on 8-bit displays).
#pragma once

#include "libs/display/LupexE1Pane.h"
#include "libs/display/LupexViewBase.h"

namespace lupex {

class LupexE1View final : public LupexViewBase {
 public:
  LupexE1View(const LupexAppearance* appearance, HBITMAP dotBitmap);

  // For tests: the panes and the fade level.
  const LupexE1Pane& Pane(int index) const { return panes_[index]; }
  int FadeLevel() const { return fade_; }

 private:
  ~LupexE1View() override;
  bool PaneOpen(int index) const override { return prepared_[index]; }
  bool PaneValid(int index) const override { return panes_[index].Valid(); }
  bool OpenPane(int index, PaneRequest& request, bool keepFading) override;
  void FinishPane(int index) override;
  HDC PaneMemoryDC(int index) const override { return panes_[index].MemoryDC(); }
  const PaneLayout& UpperLayout() const override { return panes_[0].Layout(); }
  void ShowZoomFrame(const ZoomFrame& frame) override;
  void DropZoomFrame() override { panes_[0].DropZoomFrame(); }
  bool OwnParameter(DWORD code, void* data) override;
  int DrawPane(int index, const PaneSamples<std::int16_t>& pane) override;
  int DrawPane(int index, const PaneSamples<std::int32_t>& pane) override;
  int DrawPane(int index, const PaneSamples<float>& pane) override;

  int fade_ = 0;
  LupexE1Pane panes_[2];
  bool prepared_[2] = {false, false};
};

}  // namespace lupex
