// Objects behind the device-context layer's handles. Not for use outside platform/gdi.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace qor::gdi {

enum class Kind : std::uint8_t { Pen = 1, Brush = 2, Dc = 3, Palette = 5, Font = 6, Bitmap = 7, Region = 8 };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const Kind kind;
  bool stock = false;
  int selections = 0;  // device contexts that have it selected
};

// 0x00BBGGRR -> 0xFFRRGGBB (the surfaces' pixel format).
inline std::uint32_t toPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF toColorRef(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;  // PS_NULL, or the dash pattern of a one-pixel pen
  int width = 1;
  COLORREF colour = 0;
  bool cosmetic() const { return width <= 1; }
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  QImage image;     // Format_RGB32; a monochrome bitmap holds only black and white
  int bitsPixel = 32;  // 1 or 32
  struct Dc* selectedIn = nullptr;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  // Pattern: pixels of a colour bitmap, or for a monochrome one the 1-bits (white).
  QImage pattern;
  bool monoPattern = false;
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA log{};
  // Resolved on first use (needs a QGuiApplication).
  std::optional<QFont> qfont;
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  QRegion region;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Dc : Object {
  enum class Type { Screen, Memory, Image, Window };
  explicit Dc(Type t) : Object(Kind::Dc), type(t) {}
  ~Dc() override;

  Type type;
  int bitsPixel = 32;  // of the device
  HWND window = nullptr;

  // The surface drawn on: the selected bitmap's image, a caller's image, or none.
  QImage* surface = nullptr;
  std::uint32_t* pixels = nullptr;
  qsizetype stride = 0;  // in pixels
  int width = 0;
  int height = 0;

  Bitmap* bitmap = nullptr;
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Palette* palette = nullptr;

  int rop2 = R2_COPYPEN;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  COLORREF textColour = 0;
  UINT textAlign = 0;
  int fillMode = ALTERNATE;
  POINT position{0, 0};
  POINT brushOrigin{0, 0};
  int styleStep = 0;  // position in the dash pattern of one-pixel pens

  bool hasClip = false;
  QRegion clip;                      // device coordinates, as selected
  std::vector<QRect> clipRects;      // clip within the surface
  QRect clipBounds;                  // their bounding rectangle

  // One painter stays open on the surface while it stays selected.
  QPainter painter;
  bool painterClipDirty = true;

  void setSurface(QImage* image);
  void updateClip();
  QPainter& openPainter();
  void closePainter();
  bool inClip(int x, int y) const;
};

// A rectangle from GDI edges (right and bottom excluded). Coordinates are kept to
// a range in which sizes and offsets cannot overflow; surfaces are far smaller.
inline QRect edgeRect(long long left, long long top, long long right, long long bottom) {
  constexpr long long limit = 1LL << 24;
  auto keep = [](long long v) { return v < -limit ? -limit : (v > limit ? limit : v); };
  left = keep(left);
  top = keep(top);
  right = keep(right);
  bottom = keep(bottom);
  if (right <= left || bottom <= top) return QRect();
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

// Object table.
template <class T>
T* lookup(const void* handle);
Dc* lookupDc(HDC dc);
void registerObject(Object* object);
void unregisterObject(Object* object);
std::size_t liveObjectCount();

// Selection bookkeeping (under the table lock).
void selectInto(Object* object);
void deselect(Object* object);

Pen* stockPen(int index);
Brush* stockBrush(int index);
Font* stockFont(int index);
Palette* stockPalette();
Bitmap* defaultBitmap();

// Drawing helpers shared by the parts.
std::uint32_t rop2Apply(int rop2, std::uint32_t pen, std::uint32_t dest);
std::uint32_t rop3Apply(DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);
// Fills a rectangle (device coordinates, right and bottom excluded) with a brush and
// a ternary raster operation that may use the pattern and the destination only.
void fillRect(Dc& dc, QRect rect, const Brush* brush, DWORD rop);
std::uint32_t brushPixel(const Dc& dc, const Brush& brush, int x, int y);
QBrush qtBrush(const Dc& dc, const Brush& brush);
bool hasApplication();
const QFont& qtFont(Font& font);
std::uint32_t paletteColour(const Palette* palette, unsigned index);
std::array<PALETTEENTRY, 20> staticColours();
// A bitmap of a packed DIB (header, colour table, rows) as bitmap resources hold
// it: monochrome for 1 bit per pixel, colour otherwise. Null for malformed data.
HBITMAP bitmapFromPackedDib(const void* data, std::size_t size);

}  // namespace qor::gdi
