#include "libs/display/LupexEView.h"

#include <new>

#include "libs/display/LupexTraces.h"

namespace lupex {

LupexEView::LupexEView(const LupexAppearance* appearance, HBITMAP dotBitmap)
    : LupexViewBase(appearance, dotBitmap, true) {}

LupexEView::~LupexEView() {
  // A drawing the host left open is dropped, not shown: its device context
  // may be gone already.
  panes_[0].reset();
  panes_[1].reset();
  for (HBITMAP bitmap : keptBitmaps_)
    if (bitmap) DeleteObject(bitmap);
}

bool LupexEView::OpenPane(int index, PaneRequest& request, bool /*keepFading*/) {
  request.keptBitmap = &keptBitmaps_[index];
  request.plain = &plain_[index];
  panes_[index].reset(new (std::nothrow) LupexDrawContext(request));
  if (panes_[index] && panes_[index]->Valid()) {
    // The host may draw into the upper pane through the memory DC it is given.
    if (index == 0 && request.info) panes_[index]->NoteAnything();
    return true;
  }
  panes_[index].reset();
  return false;
}

void LupexEView::FinishPane(int index) {
  panes_[index]->FinishPane();
  panes_[index].reset();
}

void LupexEView::ShowZoomFrame(const ZoomFrame& f) {
  HDC dc = panes_[0]->MemoryDC();
  panes_[0]->NoteAnything();
  // The checkerboard paints its 0-bits in the text colour and its 1-bits in
  // the background colour.
  SetBkColor(dc, 0xFFFFFF);
  SetTextColor(dc, 0x000000);
  const RECT rect{f.left, f.top, f.right + 1, f.bottom + 1};
  FrameRect(dc, &rect, FrameBrush());
}

int LupexEView::DrawPane(int index, const PaneSamples<std::int16_t>& pane) {
  return DrawChannels(*panes_[index], pane);
}
int LupexEView::DrawPane(int index, const PaneSamples<std::int32_t>& pane) {
  return DrawChannels(*panes_[index], pane);
}
int LupexEView::DrawPane(int index, const PaneSamples<float>& pane) { return DrawChannels(*panes_[index], pane); }

}  // namespace lupex
