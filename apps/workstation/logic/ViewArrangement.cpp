/*
 * Computes window positions, marker shapes, the zoom label and the vertical full scale from plain
 * values. The functions are independent and keep no state, so the caller has to apply the results
 * itself.
 */
#include "apps/workstation/logic/ViewArrangement.h"

#include <cmath>

#include "libs/display/LupexTypes.h"

namespace vandrel {

std::array<int, 4> GetMarkerShapes(int marker1Type, int marker2Type) {
  // Each row holds the two records of one marker. Type 0 overlays two different shapes, the others
  // repeat one shape.
  static constexpr std::array<std::array<int, 2>, 7> kShapes = {{
      {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_CIRCLE},
      {LUPEX_SHAPE_VLINE, LUPEX_SHAPE_VLINE},
      {LUPEX_SHAPE_HLINE, LUPEX_SHAPE_HLINE},
      {LUPEX_SHAPE_PLUS, LUPEX_SHAPE_PLUS},
      {LUPEX_SHAPE_SQUARE, LUPEX_SHAPE_SQUARE},
      {LUPEX_SHAPE_CIRCLE, LUPEX_SHAPE_CIRCLE},
      {LUPEX_SHAPE_CROSSHAIR, LUPEX_SHAPE_CROSSHAIR},
  }};
  const auto pick = [](int type) { return kShapes[type >= 0 && type < 7 ? type : 0]; };
  const auto m1 = pick(marker1Type);
  const auto m2 = pick(marker2Type);
  return {m1[0], m1[1], m2[0], m2[1]};
}

ArrangeResult ArrangeWindows(const ArrangeInput& in) {
  ArrangeResult out;
  out.main = in.main;
  out.settings = in.settings;
  out.param = in.param;
  out.debug = in.debug;
  int height = in.maximizedHeight;
  // The bounds are already copied from the input, so this early return hands them back unchanged.
  if (in.screenWidth < in.mainMinWidth || height < in.mainMinHeight) return out;
  out.done = true;
  out.main.Left = 0;
  out.main.Top = 0;
  if (in.settingsVisible) {
    out.settings.Top = height - in.settings.Height;
    out.settings.Left = 0;
    // The settings window must take its share before the main window gets the remaining height,
    // which the parameter window then copies.
    height -= in.settings.Height;
  }
  out.main.Height = height;
  if (in.paramVisible) {
    out.param.Top = 0;
    out.param.Height = out.main.Height;
    // When both widths do not fit, the parameter window takes what the main window leaves, but at
    // least 120. With a screen of 1000 and widths 900 and 300, the main window shrinks to 880 and
    // the other gets 120. If they fit, the main window grows to fill the gap.
    if (in.screenWidth < in.main.Width + in.param.Width) {
      if (in.screenWidth - out.main.Width < 120) out.main.Width = in.screenWidth - 120;
      out.param.Width = in.screenWidth - out.main.Width;
    } else {
      out.main.Width = in.screenWidth - in.param.Width;
    }
    out.param.Left = out.main.Width;
  } else {
    out.main.Width = in.screenWidth;
  }
  if (in.debugVisible) {
    out.debug = DebugWindowBounds(out.settings.Top, out.settings.Width, out.settings.Height, in.screenWidth);
  }
  return out;
}

std::string ZoomLabel(int zoomPercent) { return std::to_string(100 - zoomPercent) + "%"; }

bool YFullScale(int yScaleItem, int dataBits, double rangeVolts, double& fullScale) {
  switch (yScaleItem) {
    case 0:
      // A width of 14 bits gives 2^13 = 8192.
      fullScale = std::ldexp(1.0, dataBits - 1);
      return true;
    case 1:
      fullScale = rangeVolts;
      return true;
    case 2:
      fullScale = rangeVolts * 1000.0;
      return true;
    default:
      return false;
  }
}

}  // namespace vandrel
