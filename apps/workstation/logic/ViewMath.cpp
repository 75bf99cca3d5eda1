/*
 * Maps sample values and indices to view coordinates and back, and offers a hit test and a text
 * colour choice. The Y conversions scale around the middle of the plot, so s0 and s1 count only by
 * their difference.
 */
#include "apps/workstation/logic/ViewMath.h"

namespace vandrel {

float SampleToViewY(int value, int divisor, float offset, int shift, const PlotRanges& r) {
  const float w = r.y1 - r.y0;
  const float s = r.s1 - r.s0;
  // 32-bit product and quotient, as the plot's callers rely on (d = 65536
  // gives v back for any 16-bit sample).
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 65536u);
  std::int32_t q = 0;
  // Dividing the smallest 32-bit value by -1 would overflow, so the negation is done unsigned and
  // wraps.
  if (divisor == -1) {
    q = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(product));
  } else if (divisor != 0) {
    q = product / divisor;
  }
  // With s0 = -100, s1 = 100, y0 = -1, y1 = 1 and no offset or shift, q = 50 gives 0.5. The two
  // sample ranges must differ.
  return (static_cast<float>(q - shift) + offset) * w / s + w / 2.0f + r.y0;
}

int ViewYToSample(int scale, const PlotRanges& r, float offset, int shift, float y) {
  const float w = r.y1 - r.y0;
  const float s = r.s1 - r.s0;
  // Undoes the steps of SampleToViewY in reverse; y0 and y1 must differ, and the result must fit
  // an int.
  const double t = (static_cast<double>((y - w / 2.0f - r.y0) * s / w) + shift - offset) * scale * (1.0 / 65536.0);
  return static_cast<int>(t);
}

float IndexToViewX(int index, int count, int first, const PlotRanges& r) {
  // The index first + count lands on x1; count must not be 0.
  return r.x0 + static_cast<float>(index - first) * (r.x1 - r.x0) / static_cast<float>(count);
}

ViewPoint SampleToViewPoint(int index, int first, int count, int value, int divisor, float offset, int shift,
                            const PlotRanges& r) {
  return {IndexToViewX(index, count, first, r), SampleToViewY(value, divisor == 0 ? 1 : divisor, offset, shift, r)};
}

bool PointStrictlyInside(const RECT& rect, int x, int y) {
  return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

COLORREF ContrastTextColor(COLORREF background) {
  // COLORREF keeps red in the lowest byte. The weights are in 1/32768, hence the shift by 15: pure
  // red gives 76 and white text, pure green 149 and black.
  const std::uint32_t red = background & 0xFF;
  const std::uint32_t green = (background >> 8) & 0xFF;
  const std::uint32_t blue = (background >> 16) & 0xFF;
  const std::uint32_t luma = (red * 9798 + green * 19253 + blue * 3736) >> 15;
  return luma > 127 ? 0x000000 : 0xFFFFFF;
}

}  // namespace vandrel
