// Traces, readout and markers of one pane of the bitmap renderer: traces go
// into the pane's pixel surface, the readout is drawn with the drawing layer,
// markers are queued for the finish of the pane.
#pragma once

#include <cstdint>

#include "libs/display/LupexE1Pane.h"
#include "libs/display/LupexTraces.h"

namespace lupex {

// Returns the readout index (relative to the pane) or 0.
template <typename T>
int DrawChannels(LupexE1Pane& pane, const PaneSamples<T>& samples);

extern template int DrawChannels<std::int16_t>(LupexE1Pane&, const PaneSamples<std::int16_t>&);
extern template int DrawChannels<std::int32_t>(LupexE1Pane&, const PaneSamples<std::int32_t>&);
extern template int DrawChannels<float>(LupexE1Pane&, const PaneSamples<float>&);

}  // namespace lupex
