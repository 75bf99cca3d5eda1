// Traces, readout and markers of one pane of the GDI renderer.
#pragma once

#include <cstdint>

#include "libs/display/LupexDrawContext.h"
#include "libs/display/LupexTrace.h"

namespace lupex {

// What one DrawData call gives a pane.
template <typename T>
struct PaneSamples {
  const float* ranges = nullptr;  // the pane's six ranges
  int pointerX = -1;              // the pane's pointer column
  int traceMode = LUPEX_TRACE_LINES;
  const T* data = nullptr;  // all channels interleaved, from sample 0
  int n = 0;                // samples of the pane
  int first = 0;            // absolute index of the pane's first sample
  int channels = 1;
  const float* offsets = nullptr;
  int selected = -1;
  const COLORREF* colours = nullptr;
  const LupexMarker* markers = nullptr;
};

// Draws a planned readout row in the header (the clip region is removed).
void DrawReadout(HDC dc, const Readout& readout, COLORREF colour);

// Draws every visible channel, the selected channel's readout and the
// markers; returns the readout index (relative to the pane) or 0.
template <typename T>
int DrawChannels(LupexDrawContext& context, const PaneSamples<T>& pane);

extern template int DrawChannels<std::int16_t>(LupexDrawContext&, const PaneSamples<std::int16_t>&);
extern template int DrawChannels<std::int32_t>(LupexDrawContext&, const PaneSamples<std::int32_t>&);
extern template int DrawChannels<float>(LupexDrawContext&, const PaneSamples<float>&);

}  // namespace lupex
