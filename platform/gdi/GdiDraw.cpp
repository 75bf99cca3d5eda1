// Lines, shapes, fills and pixels.
//
// One-pixel pens are drawn straight into the surface's pixels (exact end-point and
// dash rules, raster operations, clipping); wide pens, ellipses, rounded rectangles
// and polygon interiors go through the context's painter, which stays open.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/GdiColumnLines.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/win32/WinError.h"

namespace qor::gdi {

// Draws lines, shapes, fills and single pixels for a device context that each public call first
// looks up from its handle. Lines pass through lineSegments, which steps one-pixel pens pixel by
// pixel in cosmeticSegment and hands wide pens to the painter that shapePainter sets up. Brush
// fills of rectangles run through fillRect, which combines pattern and destination per pixel by a
// ternary code. Both routes share the context's clip rectangles, raster operation and brush
// origin. The dash position in styleStep is shared too: it runs on from segment to segment until a
// call resets it.
std::uint32_t rop2Apply(int rop2, std::uint32_t p, std::uint32_t d) {
  // The operation number less one is a four-bit truth table: bit 3 for pen and destination both
  // set, bit 2 for pen only, bit 1 for destination only, bit 0 for neither. R2_COPYPEN is 13, so v
  // is 12 (binary 1100) and the result is the pen alone.
  const unsigned v = static_cast<unsigned>(rop2 - 1);
  std::uint32_t r = 0;
  if (v & 8) r |= p & d;
  if (v & 4) r |= p & ~d;
  if (v & 2) r |= ~p & d;
  if (v & 1) r |= ~p & ~d;
  // The operation works on the alpha byte too, so it is cut off and set to opaque again.
  return 0xFF000000u | (r & 0xFFFFFFu);
}

// The third byte of the code is a truth table indexed by pattern * 4 + source * 2 + destination.
// For each set bit the loop adds the pixels' bits that match that combination: 0xF0 has bits 4 to
// 7, which are the ones with the pattern set, so the result is the pattern.
std::uint32_t rop3Apply(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const unsigned code = (rop >> 16) & 0xFF;
  std::uint32_t r = 0;
  for (unsigned b = 0; b < 8; ++b) {
    if (!(code & (1u << b))) continue;
    r |= ((b & 4) ? p : ~p) & ((b & 2) ? s : ~s) & ((b & 1) ? d : ~d);
  }
  return 0xFF000000u | (r & 0xFFFFFFu);
}

namespace {

// Ternary code of a binary raster operation (pattern and destination only).
DWORD rop2ToRop3(int rop2) {
  // The source bit of the index is left out, so entries that differ only in the source come out
  // equal and fillRect can pass a zero source. R2_COPYPEN gives v = 12, which sets bits 4 to 7:
  // code 0xF0, the pattern copy.
  const unsigned v = static_cast<unsigned>(rop2 - 1);
  unsigned code = 0;
  for (unsigned b = 0; b < 8; ++b) {
    const unsigned p = (b >> 2) & 1, d = b & 1;
    if ((v >> ((p << 1) | d)) & 1) code |= 1u << b;
  }
  return static_cast<DWORD>(code) << 16;
}

// Remainder in 0 to m - 1 for negative a as well, where % alone would give a negative index:
// floorMod(-1, 8) is 7. m must be positive.
int floorMod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

// Dash patterns of one-pixel pens: runs of on and off pixels.
struct DashPattern {
  // Number of entries of `on` in use. The longest patterns add up to 24, the size of the array, so
  // a longer one needs a larger array.
  int period = 0;
  bool on[24] = {};
};

// Returns null for solid and other undashed styles, which callers take as "draw every pixel". The
// table is built once, on first use, by spelling out each list of run lengths as pixels, with
// even-numbered runs on and odd-numbered ones off.
const DashPattern* dashPattern(int style) {
  struct Table {
    DashPattern p[4];
    Table() {
      const std::vector<int> runs[4] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
      for (int i = 0; i < 4; ++i) {
        int pos = 0;
        for (std::size_t r = 0; r < runs[i].size(); ++r)
          for (int k = 0; k < runs[i][r]; ++k) p[i].on[pos++] = (r % 2) == 0;
        p[i].period = pos;
      }
    }
  };
  static const Table table;
  const auto& patterns = table.p;
  if (style >= PS_DASH && style <= PS_DASHDOTDOT) return &patterns[style - PS_DASH];
  return nullptr;
}

// Does no bounds check: the caller must have tested the point with inClip, which also rules out a
// context without pixels.
inline void plot(Dc& dc, int x, int y, std::uint32_t colour) {
  std::uint32_t& px = dc.pixels[static_cast<qsizetype>(y) * dc.stride + x];
  px = dc.rop2 == R2_COPYPEN ? colour : rop2Apply(dc.rop2, colour, px);
}

// One segment of a one-pixel pen from (x0, y0) up to, not including, (x1, y1).
void cosmeticSegment(Dc& dc, int x0, int y0, int x1, int y1, std::uint32_t colour, const DashPattern* dash) {
  // Differences are taken in 64 bits because two int coordinates can lie further apart than an int
  // holds.
  const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  const long long n = std::max(adx, ady);
  const int startStep = dc.styleStep;
  // The dash position moves on by the whole segment length before any early return, so clipped or
  // hidden segments still count. With a period of 24, a 30-pixel segment started at 0 leaves 6,
  // and the next segment begins there.
  if (dash) dc.styleStep = static_cast<int>((dc.styleStep + n) % dash->period);
  if (n == 0 || dc.clipRects.empty() || dc.rop2 == R2_NOP) return;

  // The major axis is the one with the longer extent. It moves one pixel per step while the minor
  // one moves at most one, so the code below serves all directions with a sign for each axis.
  const bool xMajor = adx >= ady;
  const long long dM = xMajor ? adx : ady, dm = xMajor ? ady : adx;
  const int sM = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const long long M0 = xMajor ? x0 : y0, m0 = xMajor ? y0 : x0;
  const QRect& cb = dc.clipBounds;
  const long long lo = xMajor ? cb.left() : cb.top(), hi = xMajor ? cb.right() : cb.bottom();
  const long long mlo = xMajor ? cb.top() : cb.left(), mhi = xMajor ? cb.bottom() : cb.right();

  // Steps whose major coordinate lies within the clip bounds.
  long long iStart, iEnd;
  // Skips the steps before the clip bounds instead of walking them. For x from -10 to 20 with
  // bounds 0 to 15, n is 30, iStart is 10 and iEnd is min(29, 25) = 25. The n - 1 is what leaves
  // out the end point.
  if (sM > 0) {
    iStart = std::max(0LL, lo - M0);
    iEnd = std::min(n - 1, hi - M0);
  } else {
    iStart = std::max(0LL, M0 - hi);
    iEnd = std::min(n - 1, M0 - lo);
  }
  if (iStart > iEnd) return;

  // The minor offset of step i is i*dm/dM rounded, halves towards the start.
  const long long twoM = 2 * dM;
  // Products of coordinates far apart overflow 64 bits: wide arithmetic here only.
  using Wide = __int128;
  long long off = 0, err = dM - 1;  // a straight line: no minor offset
  // Puts offset and remainder where stepping from 0 would have brought them, so clipping does not
  // shift the line. With dM = 4 and dm = 1, step 2 gives 7 / 8 = 0 and step 3 gives 9 / 8 = 1:
  // exactly half stays on the start's side.
  if (dm != 0) {
    const Wide num = Wide(2) * iStart * dm + dM - 1;
    off = static_cast<long long>(num / twoM);
    err = static_cast<long long>(num % twoM);
  }

  // With a single clip rectangle the clip bounds are the clip itself, so a range check replaces
  // inClip for each pixel.
  const bool simple = !dash && dc.rop2 == R2_COPYPEN && dc.clipRects.size() == 1;
  if (simple && dm == 0) {  // horizontal or vertical, unclipped within the bounds
    const long long m = m0;
    if (m < mlo || m > mhi) return;
    // Both ends are inclusive here, and sorting them lets leftward and upward lines use the same
    // ascending loops.
    const long long a = M0 + sM * iStart, b = M0 + sM * iEnd;
    const long long from = std::min(a, b), to = std::max(a, b);
    if (xMajor) {
      std::uint32_t* row = dc.pixels + m * dc.stride;
      std::fill(row + from, row + to + 1, colour);
    } else {
      std::uint32_t* p = dc.pixels + from * dc.stride + m;
      for (long long y = from; y <= to; ++y, p += dc.stride) *p = colour;
    }
    return;
  }
  if (simple) {
    // Narrow the steps further to those whose minor coordinate lies within the
    // bounds (the offset grows with i), then step a pointer without checks.
    const long long kLo = sm > 0 ? mlo - m0 : m0 - mhi, kHi = sm > 0 ? mhi - m0 : m0 - mlo;
    // A negative kHi means the line starts beyond the bounds and moves away. The offset grows by
    // at most one per step, so a kLo above the second sum cannot be reached by iEnd.
    if (kHi < 0 || kLo > off + (iEnd - iStart)) return;
    // Smallest i with offset >= kLo, largest with offset <= kHi.
    const Wide firstW = kLo <= 0 ? 0 : (Wide(2) * kLo * dM - dM + 1 + 2 * dm - 1) / (2 * dm);
    const Wide lastW = (Wide(2) * kHi * dM + dM) / (2 * dm);
    // Limiting to n before the cast keeps the wide results within 64 bits, and b is limited by
    // iEnd anyway.
    const long long first = static_cast<long long>(std::min<Wide>(firstW, n));
    const long long last = static_cast<long long>(std::min<Wide>(lastW, n));
    const long long a = std::max(iStart, first), b = std::min(iEnd, last);
    if (a > b) return;
    // The start may have moved from iStart to a, so offset and remainder are worked out again for
    // a.
    const Wide num = Wide(2) * a * dm + dM - 1;
    off = static_cast<long long>(num / twoM);
    err = static_cast<long long>(num % twoM);
    const long long M = M0 + sM * a, m = m0 + sm * off;
    const long long x = xMajor ? M : m, y = xMajor ? m : M;
    std::uint32_t* p = dc.pixels + y * dc.stride + x;
    // Pointer distance of one step on each axis: one pixel horizontally, one stride vertically.
    const qsizetype majorStep = xMajor ? sM : sM * dc.stride;
    const qsizetype minorStep = xMajor ? sm * dc.stride : sm;
    const long long stepErr = 2 * dm;
    for (long long i = a; i <= b; ++i) {
      *p = colour;
      p += majorStep;
      err += stepErr;
      // The remainder passes a whole 2 * dM when the rounded offset goes up by one. Since dm is at
      // most dM, one subtraction is enough.
      if (err >= twoM) {
        err -= twoM;
        p += minorStep;
      }
    }
    return;
  }

  // The general path: dashes, other raster operations or several clip rectangles, each of which
  // needs a decision per pixel.
  const std::uint32_t bk = toPixel(dc.bkColour);
  const bool opaqueGaps = dc.bkMode == OPAQUE;
  for (long long i = iStart; i <= iEnd; ++i) {
    const long long M = M0 + sM * i, m = m0 + sm * off;
    // The steps already keep M within the bounds. Testing m as well before the casts makes sure
    // that both values fit an int.
    if (m >= mlo && m <= mhi) {
      const int x = static_cast<int>(xMajor ? M : m), y = static_cast<int>(xMajor ? m : M);
      if (dc.inClip(x, y)) {
        // The dash index counts from the segment's real start, not from iStart, so the pattern
        // stays in place when the clip changes. Gaps are skipped or, in opaque mode, drawn in the
        // background colour with the same raster operation.
        if (!dash || dash->on[(startStep + i) % dash->period])
          plot(dc, x, y, colour);
        else if (opaqueGaps)
          plot(dc, x, y, bk);
      }
    }
    err += 2 * dm;
    if (err >= twoM) {
      err -= twoM;
      ++off;
    }
  }
}

// The painter's version of the context's pen. Width 0 is Qt's one-pixel cosmetic pen. The dash
// runs repeat those in dashPattern, so a change to one has to be made in the other for lines and
// ellipses to match.
QPen qtPen(const Dc& dc) {
  const Pen& pen = *dc.pen;
  if (pen.style == PS_NULL) return QPen(Qt::NoPen);
  const QColor colour = QColor::fromRgb(toPixel(pen.colour));
  if (!pen.cosmetic()) return QPen(colour, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen p(colour, 0);
  switch (pen.style) {
    case PS_DASH: p.setDashPattern({18, 6}); break;
    case PS_DOT: p.setDashPattern({3, 3}); break;
    case PS_DASHDOT: p.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: p.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
  }
  return p;
}

// R2_COPYPEN uses the default. So do R2_BLACK and R2_WHITE, for which shapePainter replaces the
// colours, so that a plain source copy gives the result.
QPainter::CompositionMode compositionFor(int rop2) {
  switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_Source;
  }
}

// The painter prepared for a shape with the context's pen and brush.
QPainter* shapePainter(Dc& dc, bool withPen, bool withBrush) {
  // Null means there is nothing to draw, and callers still report success. The surface test also
  // has to come before openPainter, which begins a painter on it.
  if (!dc.surface || dc.clipRects.empty() || dc.rop2 == R2_NOP) return nullptr;
  QPainter& p = dc.openPainter();
  // The painter stays open between calls and keeps its state, so mode, pen, brush and origin are
  // all set anew for each shape.
  p.setCompositionMode(compositionFor(dc.rop2));
  QPen pen = withPen ? qtPen(dc) : QPen(Qt::NoPen);
  QBrush brush = withBrush ? qtBrush(dc, *dc.brush) : QBrush(Qt::NoBrush);
  // These two ignore the pen's and brush's own colours. A missing pen or brush stays missing, so
  // an outline-only shape is not filled.
  if (dc.rop2 == R2_BLACK || dc.rop2 == R2_WHITE) {
    const QColor c = dc.rop2 == R2_BLACK ? Qt::black : Qt::white;
    if (pen.style() != Qt::NoPen) pen.setColor(c);
    if (brush.style() != Qt::NoBrush) brush = QBrush(c);
  }
  p.setPen(pen);
  p.setBrush(brush);
  p.setBrushOrigin(dc.brushOrigin.x, dc.brushOrigin.y);
  return &p;
}

// Draws the chain of points, and with `close` also the side from the last point back to the first.
// It does not reset the dash position, so callers that want a fresh pattern set styleStep to 0
// first. The result is true even when nothing is drawn.
bool lineSegments(Dc& dc, const POINT* points, int count, bool close) {
  const Pen& pen = *dc.pen;
  if (pen.style == PS_NULL || !dc.surface) return true;
  if (pen.cosmetic()) {
    const std::uint32_t colour = toPixel(pen.colour);
    const DashPattern* dash = dashPattern(pen.style);
    for (int i = 0; i + 1 < count; ++i)
      cosmeticSegment(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour, dash);
    if (close && count > 1)
      cosmeticSegment(dc, points[count - 1].x, points[count - 1].y, points[0].x, points[0].y, colour, dash);
    return true;
  }
  // The wide-pen painter gets no brush, so the closed polygon drawn below is only an outline and
  // leaves the interior as it is.
  QPainter* p = shapePainter(dc, true, false);
  if (!p) return true;
  std::vector<QPoint> pts;
  pts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
  if (close)
    p->drawPolygon(pts.data(), count);
  else
    p->drawPolyline(pts.data(), count);
  return true;
}

}  // namespace

// The pattern repeats in both directions from the brush origin: with origin 2 and width 8, x = 1
// reads column 7. A monochrome pattern takes its colours from the context at drawing time, white
// giving the background colour and black the text colour.
std::uint32_t brushPixel(const Dc& dc, const Brush& brush, int x, int y) {
  if (brush.style != BS_PATTERN) return toPixel(brush.colour);
  const int px = floorMod(x - dc.brushOrigin.x, brush.pattern.width());
  const int py = floorMod(y - dc.brushOrigin.y, brush.pattern.height());
  const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(brush.pattern.constScanLine(py))[px];
  if (!brush.monoPattern) return v | 0xFF000000u;
  return (v & 0xFFFFFFu) ? toPixel(dc.bkColour) : toPixel(dc.textColour);
}

QBrush qtBrush(const Dc& dc, const Brush& brush) {
  if (brush.style == BS_NULL) return QBrush(Qt::NoBrush);
  if (brush.style == BS_SOLID) return QBrush(QColor::fromRgb(toPixel(brush.colour)));
  // The recolouring works on a copy, so the brush keeps its black and white pixels and follows
  // later colour changes of the context.
  QImage texture = brush.pattern.copy();
  if (brush.monoPattern) {
    const std::uint32_t one = toPixel(dc.bkColour), zero = toPixel(dc.textColour);
    for (int y = 0; y < texture.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(texture.scanLine(y));
      for (int x = 0; x < texture.width(); ++x) row[x] = (row[x] & 0xFFFFFFu) ? one : zero;
    }
  }
  return QBrush(texture);
}

void fillRect(Dc& dc, QRect rect, const Brush* brush, DWORD rop) {
  if (!dc.surface || rect.isEmpty()) return;
  // The high four bits of the code are the results with the pattern set, the low four those
  // without it. Equal halves mean that the pattern has no effect: 0x55 does not need a brush, 0xF0
  // does.
  const bool usesPattern = (((rop >> 16) & 0xFF) >> 4) != (((rop >> 16) & 0xFF) & 0x0F);
  if (usesPattern && (!brush || brush->style == BS_NULL)) return;
  // Code 0xF0 depends on the pattern, so the return above has already ruled out a null brush
  // before its style is read.
  const bool solidCopy = ((rop >> 16) & 0xFF) == 0xF0 && brush->style == BS_SOLID;  // pattern copy
  const std::uint32_t solid = brush && brush->style == BS_SOLID ? toPixel(brush->colour) : 0;
  // The clip rectangles do not overlap, so an operation that reads the destination is applied once
  // to each pixel.
  for (const QRect& clipRect : dc.clipRects) {
    const QRect r = rect.intersected(clipRect);
    if (r.isEmpty()) continue;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::uint32_t* row = dc.pixels + static_cast<qsizetype>(y) * dc.stride;
      if (solidCopy) {
        std::fill(row + r.left(), row + r.right() + 1, solid);
        continue;
      }
      for (int x = r.left(); x <= r.right(); ++x) {
        const std::uint32_t p = usesPattern ? brushPixel(dc, *brush, x, y) : 0;
        row[x] = rop3Apply(rop, p, 0, row[x]);
      }
    }
  }
}

}  // namespace qor::gdi

using namespace qor::gdi;

namespace {

// Line i from (x + i, y + from[i]) towards (x + i, y + to[i]), the end excluded,
// in `pixel`, cut to `bounds` (within the surface).
void solidColumnLines(Dc& dc, const QRect& bounds, std::uint32_t pixel, int x, int y, const int* from, const int* to,
                      int count) {
  // Works in 64 bits throughout, so that adding x or y to an offset cannot overflow.
  const long long top = bounds.top(), bottom = bounds.bottom();
  // Only columns within the bounds are visited: with x = -5 and a left bound of 0, the first index
  // is 5.
  const long long first = std::max<long long>(0, static_cast<long long>(bounds.left()) - x);
  const long long last = std::min<long long>(count - 1, static_cast<long long>(bounds.right()) - x);
  for (long long i = first; i <= last; ++i) {
    const long long y0 = static_cast<long long>(y) + from[i], y1 = static_cast<long long>(y) + to[i];
    if (y0 == y1) continue;
    // Sorts the rows and leaves out the end in either direction: 2 to 5 covers rows 2 to 4, while
    // 5 to 2 covers rows 3 to 5.
    long long lo = y0 < y1 ? y0 : y1 + 1, hi = y0 < y1 ? y1 - 1 : y0;
    lo = std::max(lo, top);
    hi = std::min(hi, bottom);
    if (lo > hi) continue;
    std::uint32_t* p = dc.pixels + lo * dc.stride + (x + i);
    for (long long row = lo; row <= hi; ++row, p += dc.stride) *p = pixel;
  }
}

// Accepts the corners in either order. The result can still be empty when two edges coincide.
QRect gdiRect(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return edgeRect(left, top, right, bottom);
}
}  // namespace

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  // The next LineTo starts its dash pattern from the beginning.
  dc->styleStep = 0;
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position) {
  Dc* dc = lookupDc(handle);
  if (!dc || !position) return FALSE;
  *position = dc->position;
  return TRUE;
}

// Leaves the dash position alone, so a chain of LineTo calls shows one continuous pattern. The
// current position moves even when nothing is visible.
BOOL LineTo(HDC handle, int x, int y) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const POINT points[2] = {dc->position, {x, y}};
  lineSegments(*dc, points, 2, false);
  dc->position = {x, y};
  return TRUE;
}

// Starts a fresh dash pattern and carries it through the corners. The current position is neither
// used nor moved.
BOOL Polyline(HDC handle, const POINT* points, int count) {
  Dc* dc = lookupDc(handle);
  if (!dc || !points || count < 2) return FALSE;
  dc->styleStep = 0;
  lineSegments(*dc, points, count, false);
  return TRUE;
}

BOOL QorDrawColumnLines(HDC handle, int x, const int* from, const int* to, int count) {
  Dc* dc = lookupDc(handle);
  if (!dc || count < 0 || (count > 0 && (!from || !to))) return FALSE;
  dc->styleStep = 0;
  const Pen& pen = *dc->pen;
  if (count == 0 || pen.style == PS_NULL || !dc->surface) return TRUE;
  // The fast path needs one clip rectangle, since it tests only against clipBounds. Other pens,
  // operations and clips give the same lines through lineSegments, with the dash restarted for
  // each column.
  const bool direct = pen.cosmetic() && pen.style == PS_SOLID && dc->rop2 == R2_COPYPEN &&
                      dc->clipRects.size() == 1;
  if (!direct) {
    for (int i = 0; i < count; ++i) {
      const POINT line[2] = {{x + i, from[i]}, {x + i, to[i]}};
      dc->styleStep = 0;
      lineSegments(*dc, line, 2, false);
    }
    return TRUE;
  }
  // One solid copy pen and one clip rectangle.
  solidColumnLines(*dc, dc->clipBounds, toPixel(pen.colour), x, 0, from, to, count);
  return TRUE;
}

BOOL QorDrawColumnLinesIn(HDC handle, const RECT* clip, COLORREF colour, int x, int y, const int* from, const int* to,
                          int count) {
  Dc* dc = lookupDc(handle);
  if (!dc || !clip || count < 0 || (count > 0 && (!from || !to))) return FALSE;
  if (count == 0 || !dc->surface) return TRUE;
  const QRect limit = edgeRect(clip->left, clip->top, clip->right, clip->bottom);
  // Each clip rectangle is cut to the limit and drawn separately. Nothing in the context is
  // written except pixels, so the pen's dash position survives too.
  for (const QRect& r : dc->clipRects) {
    const QRect within = r.intersected(limit);
    if (!within.isEmpty()) solidColumnLines(*dc, within, toPixel(colour), x, y, from, to, count);
  }
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  Dc* dc = lookupDc(handle);
  if (!dc || !points || count < 2) return FALSE;
  // The interior is filled first, without a pen, and the outline then goes over its edge.
  if (dc->brush->style != BS_NULL) {
    if (QPainter* p = shapePainter(*dc, false, true)) {
      std::vector<QPoint> pts;
      pts.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
      p->drawPolygon(pts.data(), count, dc->fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
  }
  dc->styleStep = 0;
  lineSegments(*dc, points, count, true);
  return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const QRect r = gdiRect(left, top, right, bottom);
  if (r.isEmpty()) return TRUE;
  const Pen& pen = *dc->pen;
  if (pen.style == PS_NULL) {
    // Without a pen the interior is one pixel smaller on the right and at the bottom.
    fillRect(*dc, r.adjusted(0, 0, -1, -1), dc->brush, rop2ToRop3(dc->rop2));
    return TRUE;
  }
  if (!pen.cosmetic()) {
    // The painter puts the right and bottom outline one pixel beyond the rectangle's size. Taking
    // one off brings it back to the last included pixel: edges 0 and 10 give outlines at 0 and 9.
    if (QPainter* p = shapePainter(*dc, true, true)) p->drawRect(r.adjusted(0, 0, -1, -1));
    return TRUE;
  }
  // Only the inside of the frame is filled, so the pen's operation does not meet the brush's
  // pixels. Rectangles up to two pixels wide or high have no inside, and fillRect ignores the
  // empty result.
  fillRect(*dc, r.adjusted(1, 1, -1, -1), dc->brush, rop2ToRop3(dc->rop2));
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  // All four sides of a single pixel have length zero and would draw nothing, so it is plotted
  // directly.
  if (r.width() == 1 && r.height() == 1) {
    if (dc->inClip(l, t)) plot(*dc, l, t, toPixel(pen.colour));
    return TRUE;
  }
  // Corners are inclusive here: edges 0, 0, 4, 3 give (0,0), (3,0), (3,2), (0,2). Each side leaves
  // out its end, which the next side draws, so with two or more pixels each way no frame pixel is
  // hit twice under an XOR pen.
  const POINT frame[4] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
  dc->styleStep = 0;
  lineSegments(*dc, frame, 4, true);
  return TRUE;
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const QRect r = gdiRect(left, top, right, bottom);
  if (r.width() < 2 || r.height() < 2) return TRUE;
  // The corner ellipse is given by its full width and height, the painter takes radii: 10 becomes
  // 5.0. Negative sizes count as positive.
  if (QPainter* p = shapePainter(*dc, true, true))
    p->drawRoundedRect(r.adjusted(0, 0, -1, -1), std::abs(ellipseWidth) / 2.0, std::abs(ellipseHeight) / 2.0);
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const QRect r = gdiRect(left, top, right, bottom);
  if (r.width() < 2 || r.height() < 2) return TRUE;
  if (QPainter* p = shapePainter(*dc, true, true)) p->drawEllipse(r.adjusted(0, 0, -1, -1));
  return TRUE;
}

BOOL Arc(HDC handle, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const QRect r = gdiRect(left, top, right, bottom);
  if (r.width() < 2 || r.height() < 2) return TRUE;
  // Angles as seen on the screen (y grows downwards), counter-clockwise from 3 o'clock.
  const double cx = (r.left() + r.left() + r.width()) / 2.0, cy = (r.top() + r.top() + r.height()) / 2.0;
  const auto angle = [&](int x, int y) { return std::atan2(cy - y, x - cx) * 180.0 / M_PI; };
  const double start = angle(xStart, yStart);
  // The span is brought into the range above 0 up to 360, so the arc runs counter-clockwise: from
  // 90 to 0 degrees gives -90 and then 270. Equal start and end directions give the full ellipse.
  double span = angle(xEnd, yEnd) - start;
  while (span <= 0.0) span += 360.0;
  if (QPainter* p = shapePainter(*dc, true, false)) {
    // The painter takes angles in sixteenths of a degree: 90 degrees is passed as 1440.
    p->drawArc(r.adjusted(0, 0, -1, -1), static_cast<int>(std::lround(start * 16.0)),
               static_cast<int>(std::lround(span * 16.0)));
  }
  return TRUE;
}

// Unlike Rectangle, reversed edges are not swapped: they give an empty rectangle and still return
// 1. The context's raster operation is not used.
int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Dc* dc = lookupDc(handle);
  Brush* b = lookup<Brush>(brush);
  if (!dc || !rect || !b) return 0;
  fillRect(*dc, edgeRect(rect->left, rect->top, rect->right, rect->bottom), b, PATCOPY);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Dc* dc = lookupDc(handle);
  Brush* b = lookup<Brush>(brush);
  if (!dc || !rect || !b) return 0;
  const QRect f = edgeRect(rect->left, rect->top, rect->right, rect->bottom);
  if (f.isEmpty()) return 1;
  // r and bt are exclusive edges. The four strips below do not overlap, and the conditions drop
  // those that a thin frame lacks: one row high draws only the top strip, two rows only top and
  // bottom.
  const int l = f.left(), t = f.top(), r = f.left() + f.width(), bt = f.top() + f.height();
  fillRect(*dc, QRect(l, t, r - l, 1), b, PATCOPY);
  if (bt - t > 1) fillRect(*dc, QRect(l, bt - 1, r - l, 1), b, PATCOPY);
  if (bt - t > 2) {
    fillRect(*dc, QRect(l, t + 1, 1, bt - t - 2), b, PATCOPY);
    if (r - l > 1) fillRect(*dc, QRect(r - 1, t + 1, 1, bt - t - 2), b, PATCOPY);
  }
  return 1;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
  Dc* dc = lookupDc(handle);
  // Without a surface the clip is empty, so this test also guards the pixel access. The raster
  // operation plays no part in the write below.
  if (!dc || !dc->inClip(x, y)) return CLR_INVALID;
  dc->pixels[static_cast<qsizetype>(y) * dc->stride + x] = toPixel(colour);
  return colour & 0xFFFFFFu;
}

// Reading obeys the clip region as well: a pixel that exists but is clipped away gives
// CLR_INVALID.
COLORREF GetPixel(HDC handle, int x, int y) {
  Dc* dc = lookupDc(handle);
  if (!dc || !dc->inClip(x, y)) return CLR_INVALID;
  return toColorRef(dc->pixels[static_cast<qsizetype>(y) * dc->stride + x]);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  const unsigned code = (rop >> 16) & 0xFF;
  // Compares the table entries with the source set against those without it. 0xCC gives 0x33
  // against 0 and is refused, 0xF0 gives 0x30 on both sides and passes.
  if (((code >> 2) & 0x33) != (code & 0x33)) {  // the operation needs a source
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Edges are summed in 64 bits, and negative sizes extend to the left or upwards: x = 10 with
  // width -4 covers columns 6 to 9.
  long long left = x, top = y, right = static_cast<long long>(x) + width,
            bottom = static_cast<long long>(y) + height;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  fillRect(*dc, edgeRect(left, top, right, bottom), dc->brush, rop);
  return TRUE;
}
