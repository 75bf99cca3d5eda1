// The main window's arrangement of its satellite windows and the small view
// computations its handlers share: the marker shapes handed to the display,
// the zoom label and the vertical full scale. No widgets: the main window
// reads its windows' states into these and applies what they answer.
#pragma once

#include <array>
#include <string>

#include "apps/workstation/logic/Configuration.h"

namespace vandrel {

// The shape codes of the four marker records painting hands to the display:
// records 0 and 1 draw marker 1, records 2 and 3 marker 2, by the marker
// types of the settings window (0 "CROSS in CIRCLE" .. 6 "BIGCROSS"; any
// other type draws as type 0).
std::array<int, 4> GetMarkerShapes(int marker1Type, int marker2Type);

// What arranging reads of the screen and the windows.
struct ArrangeInput {
  int screenWidth = 0;
  int maximizedHeight = 0;  // the height of a maximized window
  int mainMinWidth = 0;
  int mainMinHeight = 0;
  WindowBounds main;
  bool settingsVisible = false;
  WindowBounds settings;
  bool paramVisible = false;  // false also when the window does not exist
  WindowBounds param;
  bool debugVisible = false;
  WindowBounds debug;
};

// The windows' bounds after arranging: the main window at the top left, the
// settings window below it across the bottom, the parameter window beside
// it and the debug window right of the settings window. `done` is false (and
// nothing moves) when the screen is smaller than the main window's minimum.
struct ArrangeResult {
  bool done = false;
  WindowBounds main, settings, param, debug;
};
ArrangeResult ArrangeWindows(const ArrangeInput& input);

// The zoom pane's label: 100 - zoom followed by "%".
std::string ZoomLabel(int zoomPercent);

// The plot's vertical full scale for the Y scale choice: 0 LSB (2^(bits-1)),
// 1 volts, 2 millivolts; false for any other choice (the scale stays).
bool YFullScale(int yScaleItem, int dataBits, double rangeVolts, double& fullScale);

}  // namespace vandrel
