#include "libs/display/LupexE1View.h"

#include <algorithm>

#include "libs/display/LupexE1Traces.h"

namespace lupex {

// The zoom frame of this renderer keeps to the selection's height.
LupexE1View::LupexE1View(const LupexAppearance* appearance, HBITMAP dotBitmap)
    : LupexViewBase(appearance, dotBitmap, false) {}

LupexE1View::~LupexE1View() {
  panes_[0].Destroy();
  panes_[1].Destroy();
}

bool LupexE1View::OwnParameter(DWORD code, void* data) {
  switch (code) {
    case LUPEX_PARAM_GET_FADE_LEVEL:
      if (data) *static_cast<int*>(data) = fade_;
      return true;
    case LUPEX_PARAM_SET_FADE_LEVEL:
      if (data) fade_ = std::clamp(*static_cast<const int*>(data), -1, 100);
      return true;
    case LUPEX_PARAM_REALIZE_PALETTE:
    case LUPEX_PARAM_REALIZE_PALETTE2:
      // Only palette displays: not once the upper surface was set up for more
      // than 8 bits per pixel.
      if (data && panes_[0].Surface().bits <= 8) RealizeSharedPalette(*static_cast<HDC*>(data));
      return true;
    default: return false;
  }
}

bool LupexE1View::OpenPane(int index, PaneRequest& request, bool keepFading) {
  // A new selection starts the lower pane from a clean plot.
  if (!panes_[index].Prepare(request, index == 0 || keepFading ? fade_ : 0)) return false;
  prepared_[index] = true;
  return true;
}

void LupexE1View::FinishPane(int index) {
  panes_[index].Finish();
  prepared_[index] = false;
}

// The frame is stored in the upper pane and drawn when it is finished.
void LupexE1View::ShowZoomFrame(const ZoomFrame& frame) { panes_[0].SetZoomFrame(frame, FrameBrush()); }

int LupexE1View::DrawPane(int index, const PaneSamples<std::int16_t>& pane) {
  return DrawChannels(panes_[index], pane);
}
int LupexE1View::DrawPane(int index, const PaneSamples<std::int32_t>& pane) {
  return DrawChannels(panes_[index], pane);
}
int LupexE1View::DrawPane(int index, const PaneSamples<float>& pane) { return DrawChannels(panes_[index], pane); }

}  // namespace lupex
