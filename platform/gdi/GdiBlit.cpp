// Blits between device contexts and device-independent bitmaps.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiRowsVector.h"
#include "platform/win32/WinCpu.h"
#include "platform/win32/WinError.h"

using namespace qor::gdi;

namespace {

// Bit n of the operation code is the result for pattern, source and destination bits that form n =
// 4P + 2S + D. Shifting by 2 lines up the results for S = 1 with those for S = 0, and if they
// agree the source has no influence. For 0xCC this compares 0x33 with 0x00, so the source is used;
// for 0xF0 it compares 0x30 with 0x30, so it is not.
bool usesSource(DWORD rop) {
  const unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}

// The high four bits are the results for P = 1, the low four those for P = 0. 0xF0 gives 15
// against 0 and needs the brush; 0xCC gives 12 against 12 and does not.
bool usesPattern(DWORD rop) {
  const unsigned code = (rop >> 16) & 0xFF;
  return (code >> 4) != (code & 0x0F);
}

// Mono is a matter of meaning, not of storage: the blits below still address such a picture as
// 32-bit pixels, with white for 1 and black for 0.
bool isMono(const Dc& dc) { return dc.type == Dc::Type::Memory && dc.bitmap && dc.bitmap->bitsPixel == 1; }

// One channel of a bit-field mask: shift and width.
struct Channel {
  unsigned shift = 0;
  unsigned bits = 0;
  std::uint32_t mask = 0;
  // Brings a channel of any width to 0..255. Wide channels drop their low bits; narrow ones are
  // scaled so that full stays full: in 5 bits, 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
  // A missing channel reads as 0, which also avoids a division by zero.
  std::uint32_t take(std::uint32_t v) const {
    if (!bits) return 0;
    std::uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return c >> (bits - 8);
    return (c * 255u) / ((1u << bits) - 1u);
  }
};

// The mask is taken to be one unbroken run of bits, so its lowest set bit is the shift and the
// number of set bits the width: 0x00FF00 gives 8 and 8. An empty mask skips countr_zero, which
// would answer 32, too large a shift.
Channel channelOf(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask) {
    c.shift = static_cast<unsigned>(std::countr_zero(mask));
    c.bits = static_cast<unsigned>(std::popcount(mask));
  }
  return c;
}

// A view of a caller's bitmap, filled by parseDib. It owns nothing: bits must stay valid while
// index or pixel is used. Neither of these checks its arguments, so callers clip column and row
// first.
struct Dib {
  int width = 0;
  int height = 0;  // rows
  bool bottomUp = true;
  int bpp = 0;
  std::size_t rowBytes = 0;
  const BYTE* bits = nullptr;
  std::array<std::uint32_t, 256> lut{};
  bool plainRgb = true;  // 32 bits in 0x00RRGGBB order
  Channel r, g, b;

  unsigned index(int column, int memoryRow) const {
    const BYTE* row = bits + static_cast<std::size_t>(memoryRow) * rowBytes;
    switch (bpp) {
      // The leftmost pixel is in the highest bit: column 10 is in byte 1, at bit 7 - 2 = 5. With 4
      // bits per pixel the even column takes the high half of the byte.
      case 1: return (row[column >> 3] >> (7 - (column & 7))) & 1u;
      case 4: return (row[column >> 1] >> ((column & 1) ? 0 : 4)) & 0xFu;
      default: return row[column];
    }
  }

  // Each format ends as 0xAARRGGBB with the alpha forced to 255, whatever the fourth source byte
  // holds. The row is counted as stored in memory; turning bottom-up pictures over is the caller's
  // work.
  std::uint32_t pixel(int column, int memoryRow) const {
    if (bpp <= 8) return lut[index(column, memoryRow)];
    const BYTE* row = bits + static_cast<std::size_t>(memoryRow) * rowBytes;
    if (bpp == 24) {
      const BYTE* p = row + static_cast<std::size_t>(column) * 3;
      return 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    std::uint32_t v;
    // Copied and not cast, because the caller's bits need not be aligned for a 32-bit read.
    std::memcpy(&v, row + static_cast<std::size_t>(column) * 4, 4);
    if (plainRgb) return 0xFF000000u | v;
    return 0xFF000000u | (r.take(v) << 16) | (g.take(v) << 8) | b.take(v);
  }
};

// Reads the header and colour table; `palette` resolves DIB_PAL_COLORS.
bool parseDib(const Palette* palette, const void* bits, const BITMAPINFO* info, UINT usage, Dib& dib) {
  if (!bits || !info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
  dib.width = h.biWidth;
  dib.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  dib.bottomUp = h.biHeight > 0;
  dib.bpp = h.biBitCount;
  dib.bits = static_cast<const BYTE*>(bits);
  // The header's own size is used, since longer headers than BITMAPINFOHEADER are accepted and the
  // table follows whichever one is there.
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (dib.bpp == 1 || dib.bpp == 4 || dib.bpp == 8) {
    if (h.biCompression != BI_RGB) return false;
    const unsigned full = 1u << dib.bpp;
    // A count of 0 stands for a full table, and a larger count than the depth can index is cut to
    // it, which also keeps the writes inside lut.
    const unsigned count = h.biClrUsed ? std::min<unsigned>(h.biClrUsed, full) : full;
    for (unsigned i = 0; i < count; ++i) {
      // The two kinds of table differ in entry size: 2-byte palette indices here, 4-byte colours
      // in the other branch. Index i must be multiplied accordingly.
      if (usage == DIB_PAL_COLORS) {
        WORD index;
        std::memcpy(&index, table + i * 2, 2);
        dib.lut[i] = paletteColour(palette, index);
      } else {
        RGBQUAD q;
        std::memcpy(&q, table + i * 4, 4);
        dib.lut[i] = 0xFF000000u | (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
      }
    }
    // A pixel may hold an index beyond a short table. Those entries become opaque black, so index
    // needs no range check for any 8-bit value.
    for (unsigned i = count; i < 256; ++i) dib.lut[i] = 0xFF000000u;
  } else if (dib.bpp == 32) {
    if (h.biCompression == BI_BITFIELDS) {
      std::uint32_t masks[3];
      std::memcpy(masks, table, sizeof masks);
      // Masks in the usual order take the quick route in pixel and in SetDIBitsToDevice; other
      // masks need the three channels to be taken apart.
      dib.plainRgb = masks[0] == 0xFF0000u && masks[1] == 0x00FF00u && masks[2] == 0x0000FFu;
      dib.r = channelOf(masks[0]);
      dib.g = channelOf(masks[1]);
      dib.b = channelOf(masks[2]);
    } else if (h.biCompression != BI_RGB) {
      return false;
    }
  } else if (dib.bpp != 24 || h.biCompression != BI_RGB) {
    return false;
  }
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) /
  // 32 = 8 words give 32 bytes, of which 30 carry pixels.
  dib.rowBytes = ((static_cast<std::size_t>(dib.width) * dib.bpp + 31) / 32) * 4;
  return true;
}

// Writes a source pixel to the destination through the raster operation.
inline void put(Dc& dc, int x, int y, std::uint32_t s, DWORD rop) {
  std::uint32_t& d = dc.pixels[static_cast<qsizetype>(y) * dc.stride + x];
  // Plain copying is settled first, so the brush is not consulted for it. For other operations the
  // brush is read only if the code depends on it, and a null brush counts as pattern 0.
  if (((rop >> 16) & 0xFF) == 0xCC) {  // source copy
    d = s;
    return;
  }
  const std::uint32_t p = usesPattern(rop) && dc.brush->style != BS_NULL ? brushPixel(dc, *dc.brush, x, y) : 0;
  d = rop3Apply(rop, p, s, d);
}

}  // namespace

namespace qor::gdi {

// Takes header, colour table and pixels as one block and returns a new bitmap that the caller
// owns, or null. The table's length has to be worked out before parseDib runs, because the pixels
// begin right behind it, and the rows are measured against what is left of size before one is
// read.
HBITMAP bitmapFromPackedDib(const void* data, std::size_t size) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  // The limits keep negating the height and multiplying it by the row length within range for the
  // size comparison further down.
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      h.biHeight > 65535 || h.biHeight < -65535)
    return nullptr;
  std::size_t table = 0;
  if (h.biBitCount <= 8) {
    const std::size_t full = std::size_t(1) << h.biBitCount;
    table = (h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, full) : full) * 4;
  } else if (h.biCompression == BI_BITFIELDS) {
    table = 12;
  }
  Dib dib;
  const std::size_t offset = h.biSize + table;
  if (offset > size) return nullptr;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (!parseDib(nullptr, bytes + offset, static_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS, dib)) return nullptr;
  if (dib.rowBytes * static_cast<std::size_t>(dib.height) > size - offset) return nullptr;
  // A two-colour picture becomes a monochrome bitmap (1 where the colour is light).
  const bool mono = dib.bpp == 1;
  HBITMAP handle = CreateBitmap(dib.width, dib.height, 1, mono ? 1 : 32, nullptr);
  Bitmap* bitmap = lookup<Bitmap>(handle);
  if (!bitmap) return nullptr;
  for (int y = 0; y < dib.height; ++y) {
    // A bottom-up picture stores its lowest row first, so y = 0 reads memory row height - 1.
    const int memoryRow = dib.bottomUp ? dib.height - 1 - y : y;
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap->image.scanLine(y));
    for (int x = 0; x < dib.width; ++x) {
      std::uint32_t v = dib.pixel(x, memoryRow);
      if (mono) {
        // The weights 3, 6 and 1 add up to 10, so the threshold is 128 * 10 and no division is
        // needed. Pure green gives 1530 and turns white; pure red gives 765 and turns black.
        const unsigned luma = ((v >> 16) & 0xFF) * 3 + ((v >> 8) & 0xFF) * 6 + (v & 0xFF);
        v = luma >= 128 * 10 ? 0xFFFFFFFFu : 0xFF000000u;
      }
      row[x] = v;
    }
  }
  return handle;
}

}  // namespace qor::gdi

// Works in this order: fills without a source, clips to the source picture, saves a shared source,
// then writes each clip rectangle with any mono conversion. Negative sizes are refused and not
// mirrored. A blit with nothing to show still counts as success.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  Dc* dst = lookupDc(dest);
  if (!dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Decided before the source is looked up, so a pattern or constant fill works with a null source
  // handle.
  if (!usesSource(rop)) {
    fillRect(*dst, edgeRect(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height),
             dst->brush, rop);
    return TRUE;
  }
  Dc* src = lookupDc(source);
  if (!src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!dst->surface || !src->surface || dst->clipRects.empty()) return TRUE;

  // Keep to the source picture.
  QRect from = edgeRect(sourceX, sourceY, static_cast<long long>(sourceX) + width,
                        static_cast<long long>(sourceY) + height);
  // Destination pixels without a source pixel stay untouched. With x = 100, sourceX = -5 and width
  // 20, the source shrinks to columns 0..14, the shift is 105, and columns 105..119 are written.
  from = from.intersected(QRect(0, 0, src->width, src->height));
  if (from.isEmpty()) return TRUE;
  const long long shiftXL = static_cast<long long>(x) - sourceX, shiftYL = static_cast<long long>(y) - sourceY;
  const QRect to = edgeRect(from.left() + shiftXL, from.top() + shiftYL, from.left() + shiftXL + from.width(),
                            from.top() + shiftYL + from.height());
  // If the shifted rectangle came back with another size, its pixels would no longer line up with
  // the source ones, so nothing is drawn.
  if (to.isEmpty() || to.width() != from.width() || to.height() != from.height()) return TRUE;
  const int shiftX = static_cast<int>(shiftXL), shiftY = static_cast<int>(shiftYL);

  // Copy the source first when it overlaps the destination's picture.
  std::vector<std::uint32_t> copy;
  const std::uint32_t* srcPixels = src->pixels;
  qsizetype srcStride = src->stride;
  int originX = 0, originY = 0;
  // On a shared surface the loop could overwrite rows it has yet to read, for instance when
  // scrolling down by one row. The copy is made even without overlap. Its first pixel is the
  // corner of from, hence the origins that are subtracted later.
  if (src->surface == dst->surface) {
    copy.resize(static_cast<std::size_t>(from.width()) * from.height());
    for (int row = 0; row < from.height(); ++row)
      std::memcpy(copy.data() + static_cast<std::size_t>(row) * from.width(),
                  src->pixels + static_cast<qsizetype>(from.top() + row) * src->stride + from.left(),
                  static_cast<std::size_t>(from.width()) * 4);
    srcPixels = copy.data();
    srcStride = from.width();
    originX = from.left();
    originY = from.top();
  }

  const bool monoToColour = isMono(*src) && !isMono(*dst);
  const bool colourToMono = !isMono(*src) && isMono(*dst);
  // From mono to colour, set pixels take the destination's background colour and clear ones its
  // text colour. In the other direction, source pixels equal to the source's background colour
  // become white and all others black.
  const std::uint32_t one = toPixel(dst->bkColour) & 0xFFFFFFu, zero = toPixel(dst->textColour) & 0xFFFFFFu;
  const std::uint32_t srcBk = toPixel(src->bkColour) & 0xFFFFFFu;
  const bool plain = ((rop >> 16) & 0xFF) == 0xCC && !monoToColour && !colourToMono;

  for (const QRect& clipRect : dst->clipRects) {
    const QRect r = to.intersected(clipRect);
    if (r.isEmpty()) continue;
    for (int dy = r.top(); dy <= r.bottom(); ++dy) {
      // Undoes the shift to get back to source coordinates, then the origin, which is 0 unless the
      // pixels come from the copy.
      const std::uint32_t* s =
          srcPixels + static_cast<qsizetype>(dy - shiftY - originY) * srcStride + (r.left() - shiftX - originX);
      std::uint32_t* d = dst->pixels + static_cast<qsizetype>(dy) * dst->stride + r.left();
      if (plain) {
        std::memcpy(d, s, static_cast<std::size_t>(r.width()) * 4);
        continue;
      }
      for (int i = 0; i < r.width(); ++i) {
        // The alpha byte is cut off so that the tests against 0 and the background colour see the
        // colour alone. It is set again on the way into put.
        std::uint32_t v = s[i] & 0xFFFFFFu;
        if (monoToColour) v = v ? one : zero;
        if (colourToMono) v = v == srcBk ? 0xFFFFFFu : 0;
        put(*dst, r.left() + i, dy, 0xFF000000u | v, rop);
      }
    }
  }
  return TRUE;
}

// Copies count vertical strips without moving them: column x + i, from top[i] to bottom[i]
// inclusive, has the same coordinates in source and destination. A strip with top below bottom is
// empty.
BOOL QorCopyColumnSpans(HDC dest, HDC source, int x, const int* top, const int* bottom, int count) {
  Dc* dst = lookupDc(dest);
  Dc* src = lookupDc(source);
  if (!dst || !src || count < 0 || (count > 0 && (!top || !bottom))) return FALSE;
  if (count == 0 || !dst->surface || !src->surface || dst->clipRects.empty()) return TRUE;
  // Colour conversion is left to BitBlt, one column at a time. The height needs the + 1 because
  // both ends belong to the strip.
  if (isMono(*src) != isMono(*dst)) {
    for (int i = 0; i < count; ++i)
      if (top[i] <= bottom[i]) BitBlt(dest, x + i, top[i], 1, bottom[i] - top[i] + 1, source, x + i, top[i], SRCCOPY);
    return TRUE;
  }
  // Within both pictures and the destination's clip bounds; other clip shapes
  // are tested pixel by pixel.
  const QRect common = QRect(0, 0, src->width, src->height).intersected(dst->clipBounds);
  if (common.isEmpty()) return TRUE;
  const bool oneRect = dst->clipRects.size() == 1;
  // Limits i so that x + i stays inside the common area: with x = -3 and a left edge of 0, the
  // first strip looked at is number 3. The sums are 64 bits wide so that an extreme x cannot
  // overflow.
  const long long first = std::max<long long>(0, static_cast<long long>(common.left()) - x);
  const long long last = std::min<long long>(count - 1, static_cast<long long>(common.right()) - x);
  for (long long i = first; i <= last; ++i) {
    const long long lo = std::max<long long>(top[i], common.top());
    const long long hi = std::min<long long>(bottom[i], common.bottom());
    if (lo > hi) continue;
    const long long column = x + i;
    const std::uint32_t* s = src->pixels + lo * src->stride + column;
    std::uint32_t* d = dst->pixels + lo * dst->stride + column;
    if (oneRect) {
      for (long long y = lo; y <= hi; ++y, s += src->stride, d += dst->stride) *d = *s;
    } else {
      for (long long y = lo; y <= hi; ++y, s += src->stride, d += dst->stride)
        if (dst->inClip(static_cast<int>(column), static_cast<int>(y))) *d = *s;
    }
  }
  return TRUE;
}

// Draws unscaled. The memory at bits holds only a band of the picture, lines rows beginning at row
// startScan, so a large picture can be drawn in several calls. The result is the clamped number of
// rows, even if clipping hides them all.
int SetDIBitsToDevice(HDC handle, int destX, int destY, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT colourUse) {
  Dc* dc = lookupDc(handle);
  Dib dib;
  if (!dc || !parseDib(dc ? dc->palette : nullptr, bits, info, colourUse, dib) || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  lines = std::min<UINT>(lines, static_cast<UINT>(dib.height));
  if (!dc->surface || dc->clipRects.empty()) return static_cast<int>(lines);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const QRect target = edgeRect(destX, destY, static_cast<long long>(destX) + w, static_cast<long long>(destY) + h);
  // The processor is asked once, on the first call that gets here. A null pointer leaves the work
  // to the loop for single pixels.
  static const OpaqueRow wide = win32::CpuHasAVX2() ? Avx2OpaqueRow() : nullptr;
  for (const QRect& clipRect : dc->clipRects) {
    const QRect r = target.intersected(clipRect);
    // The picture is read in the order of its rows in memory: a bottom-up
    // picture from the destination's last row up.
    for (int k = 0; k < r.height(); ++k) {
      const int y = dib.bottomUp ? r.bottom() - k : r.top() + k;
      const long long j = static_cast<long long>(y) - destY;
      // Bottom-up: sourceY counts rows from the bottom; top-down: from the top.
      const long long row = dib.bottomUp ? static_cast<long long>(sourceY) + h - 1 - j : sourceY + j;
      // Turns a row of the whole picture into a row of the band: with startScan = 4 and lines = 2,
      // rows 4 and 5 are at 0 and 1, and all others are skipped.
      const long long memoryRow = row - startScan;
      if (row < 0 || row >= dib.height || memoryRow < 0 || memoryRow >= lines) continue;
      // Destination columns whose source column lies inside the picture.
      const long long shift = static_cast<long long>(sourceX) - destX;
      // The source column is x + shift and must lie in 0..width - 1. For destX = 10, sourceX = 0
      // and a width of 20, the shift is -10 and x runs from 10 to 29 at most.
      const int left = static_cast<int>(std::max<long long>(r.left(), -shift));
      const int right = static_cast<int>(std::min<long long>(r.right(), dib.width - 1 - shift));
      if (left > right) continue;
      std::uint32_t* d = dc->pixels + static_cast<qsizetype>(y) * dc->stride;
      const BYTE* sourceRow = dib.bits + static_cast<std::size_t>(memoryRow) * dib.rowBytes;
      if (dib.bpp == 32 && dib.plainRgb) {
        const BYTE* from = sourceRow + static_cast<std::size_t>(left + shift) * 4;
        const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * 4;
        const auto* to = reinterpret_cast<const BYTE*>(d + left);
        // The bits may lie in the very memory being drawn on. The wide routine is used only where
        // the two byte ranges are apart; overlapping rows go through the loop, which copies from
        // left to right.
        if (wide && (from + bytes <= to || to + bytes <= from)) {
          wide(d + left, from, right - left + 1);
          continue;
        }
        for (int x = left; x <= right; ++x) {
          std::uint32_t v;
          std::memcpy(&v, sourceRow + static_cast<std::size_t>(x + shift) * 4, 4);
          d[x] = 0xFF000000u | v;
        }
      } else if (dib.bpp == 8) {
        for (int x = left; x <= right; ++x) d[x] = dib.lut[sourceRow[x + shift]];
      } else {
        for (int x = left; x <= right; ++x)
          d[x] = dib.pixel(static_cast<int>(x + shift), static_cast<int>(memoryRow));
      }
    }
  }
  return static_cast<int>(lines);
}

// Scales by picking the nearest source pixel, without blending, and sends each one through the
// raster operation. Source pixels outside the picture leave the destination as it was. Negative
// sizes are refused, not mirrored.
int StretchDIBits(HDC handle, int destX, int destY, int destWidth, int destHeight, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info, UINT colourUse,
                  DWORD rop) {
  Dc* dc = lookupDc(handle);
  Dib dib;
  if (!dc || !parseDib(dc ? dc->palette : nullptr, bits, info, colourUse, dib) || destWidth < 0 || destHeight < 0 || sourceWidth < 0 ||
      sourceHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Must come before the column and row formulas, which divide by the destination's width and
  // height.
  if (destWidth == 0 || destHeight == 0 || sourceWidth == 0 || sourceHeight == 0) return 0;
  if (!dc->surface || dc->clipRects.empty()) return sourceHeight;
  const QRect target =
      edgeRect(destX, destY, static_cast<long long>(destX) + destWidth, static_cast<long long>(destY) + destHeight);
  // Source column of each destination column that can show (nearest pixel centre).
  const long long firstColumn = std::max(0LL, -static_cast<long long>(destX));
  const long long lastColumn = std::min<long long>(destWidth, static_cast<long long>(dc->width) - destX);
  if (lastColumn <= firstColumn) return sourceHeight;
  std::vector<long long> columns(static_cast<std::size_t>(lastColumn - firstColumn));
  // Takes the source pixel under the centre of destination pixel i, at (i + 1/2) * sourceWidth /
  // destWidth, in whole numbers. Stretching 2 columns to 4 gives 0, 0, 1, 1; without the half
  // step, shrinking would lean towards the left edge.
  for (long long i = firstColumn; i < lastColumn; ++i)
    columns[static_cast<std::size_t>(i - firstColumn)] =
        static_cast<long long>(sourceX) + (2 * i + 1) * sourceWidth / (2LL * destWidth);
  for (const QRect& clipRect : dc->clipRects) {
    const QRect r = target.intersected(clipRect);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const long long j = static_cast<long long>(y) - destY;
      // The same rule for rows: shrinking 4 rows to 2 gives offsets 4 / 4 = 1 and 12 / 4 = 3. In a
      // bottom-up picture with sourceY = 0 these are memory rows 2 and 0.
      const long long offset = (2 * j + 1) * sourceHeight / (2LL * destHeight);
      const long long row =
          dib.bottomUp ? static_cast<long long>(sourceY) + sourceHeight - 1 - offset : sourceY + offset;
      if (row < 0 || row >= dib.height) continue;
      for (int x = r.left(); x <= r.right(); ++x) {
        // The index holds only while clip rectangles stay within the context's width, since the
        // table was cut to that width.
        const long long column = columns[static_cast<std::size_t>(static_cast<long long>(x) - destX - firstColumn)];
        if (column < 0 || column >= dib.width) continue;
        put(*dc, x, y, dib.pixel(static_cast<int>(column), static_cast<int>(row)), rop);
      }
    }
  }
  return sourceHeight;
}
