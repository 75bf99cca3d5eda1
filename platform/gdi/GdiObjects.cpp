// The object table, stock objects, device contexts and object creation.
#include <QGuiApplication>
#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiQt.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinReplace.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinString.h"

namespace qor::gdi {

namespace {

// Keeps the set of live graphics objects and builds device contexts, pens, brushes, fonts,
// bitmaps, regions and palettes on top of it. A handle is an object's address, accepted only while
// that address is in the set, and then checked for its kind. Selecting an object into a context
// raises its use count, and DeleteObject refuses objects that are in use or stock. A context draws
// on the image of its selected bitmap or on a caller's image; a change of surface or clip
// recomputes the clip rectangles, and the painter picks them up when it is next opened. One mutex
// guards the set and the counts and is not recursive, so code holding it must not call the helpers
// that take it.
struct Table {
  std::mutex mutex;
  std::unordered_set<const Object*> live;
};

// Never destroyed: objects may be released by other static destructors at exit.
Table& table() {
  static Table* t = new Table;
  return *t;
}

// Colour depth given to new screen contexts, image contexts and memory contexts made without a
// reference. Existing contexts keep the depth they were created with.
std::atomic<int> g_screenBits{32};
// Guards g_windowDc. Users copy the provider under this lock and call it after letting go, so a
// callback does not run with the lock held.
std::mutex g_providerMutex;
QorWindowDCProvider g_windowDc{nullptr, nullptr};

// One object per stock index, reached by subtracting the first index of its group. The font slot
// that falls on DEFAULT_PALETTE stays null.
struct Stock {
  std::array<Brush*, 6> brushes{};
  std::array<Pen*, 3> pens{};
  std::array<Font*, 8> fonts{};  // indices 10..17
  Palette* palette = nullptr;
  Bitmap* bitmap = nullptr;  // the default 1 x 1 monochrome bitmap of memory contexts
};

// The stock mark is set before registering, so that the object is never counted as a live one of
// the program. It also makes DeleteObject refuse it.
template <class T>
T* makeStock(Stock&) {
  T* o = new T;
  o->stock = true;
  registerObject(o);
  return o;
}

Font* makeStockFont(Stock& s, LONG height, BYTE pitch, const char* face) {
  Font* f = makeStock<Font>(s);
  f->log.lfHeight = height;
  f->log.lfWeight = FW_NORMAL;
  f->log.lfPitchAndFamily = pitch;
  // The log structure starts zeroed and the last byte is not written, so the name stays terminated
  // even when it is cut.
  std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

Stock& stock() {
  // Built once, on first use, and not freed. Code run in here must not call stock() again, because
  // the static is still being initialised.
  static Stock* s = [] {
    auto* st = new Stock;
    const COLORREF brushColours[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = 0; i < 6; ++i) {
      st->brushes[i] = makeStock<Brush>(*st);
      // The colour table has only five entries. The null brush is the sixth and takes this branch,
      // so the table is not read beyond its end.
      if (i == NULL_BRUSH)
        st->brushes[i]->style = BS_NULL;
      else
        st->brushes[i]->colour = brushColours[i];
    }
    const COLORREF penColours[3] = {0xFFFFFF, 0x000000, 0x000000};
    for (int i = 0; i < 3; ++i) {
      st->pens[i] = makeStock<Pen>(*st);
      st->pens[i]->colour = penColours[i];
      if (i == 2) st->pens[i]->style = PS_NULL;
    }
    for (int i = 0; i < 8; ++i) {
      const int index = 10 + i;
      // This index lies in the middle of the font range but belongs to the palette.
      if (index == DEFAULT_PALETTE) continue;
      const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
      st->fonts[i] = makeStockFont(*st, fixed ? 16 : 16, fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS),
                                   fixed ? "DejaVu Sans Mono" : "DejaVu Sans");
      // A negative height is the height of the characters, a positive one that of the whole line
      // cell.
      if (index == DEFAULT_GUI_FONT) st->fonts[i]->log.lfHeight = -11;
    }
    st->palette = makeStock<Palette>(*st);
    auto sc = staticColours();
    st->palette->entries.assign(sc.begin(), sc.end());
    st->bitmap = makeStock<Bitmap>(*st);
    st->bitmap->bitsPixel = 1;
    st->bitmap->image = QImage(1, 1, QImage::Format_RGB32);
    st->bitmap->image.fill(0xFF000000u);
    return st;
  }();
  return *s;
}

// The Kind values equal the OBJ_ constants, so they can be returned as they are. Only contexts
// need a choice, since memory contexts have a type code of their own.
DWORD typeOf(const Object* o) {
  if (o->kind == Kind::Dc) return static_cast<const Dc*>(o)->type == Dc::Type::Memory ? OBJ_MEMDC : OBJ_DC;
  return static_cast<DWORD>(o->kind);
}

// The address is only compared with the set before it is found there, so a stale or foreign handle
// gives null without being read. The lock ends with the search: the caller has to make sure that
// the object is not deleted while it is used.
Object* lookupAny(const void* handle) {
  if (!handle) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto* o = static_cast<const Object*>(handle);
  return t.live.count(o) ? const_cast<Object*>(o) : nullptr;
}

Dc* newDc(Dc::Type type, int bits) {
  auto* dc = new Dc(type);
  dc->bitsPixel = bits;
  // Fetched before the lock below, since the first call creates and registers the stock objects,
  // which takes the same mutex.
  Stock& s = stock();
  dc->pen = s.pens[BLACK_PEN - WHITE_PEN];
  dc->brush = s.brushes[WHITE_BRUSH];
  dc->font = s.fonts[SYSTEM_FONT - 10];
  dc->palette = s.palette;
  {
    // The four defaults are counted like selected objects, because the destructor and later
    // selections count them down again.
    std::lock_guard lock(table().mutex);
    for (Object* o : {static_cast<Object*>(dc->pen), static_cast<Object*>(dc->brush),
                      static_cast<Object*>(dc->font), static_cast<Object*>(dc->palette)})
      ++o->selections;
  }
  if (type == Dc::Type::Memory) {
    // The default bitmap is shared by every memory context; output to it is dropped.
    dc->bitmap = s.bitmap;
    // Outside the block above, as selectInto takes the table lock itself.
    selectInto(s.bitmap);
    dc->setSurface(nullptr);
  } else {
    dc->setSurface(nullptr);
  }
  // Registered last, so the handle becomes valid only when the context is complete.
  registerObject(dc);
  return dc;
}

// `released` tells ReleaseDC from DeleteDC: a screen context goes only by release. A failed lookup
// sets the last error, a refusal does not.
bool deleteDc(HDC handle, bool released) {
  Dc* dc = lookupDc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!released && dc->type == Dc::Type::Screen) return false;  // the screen's contexts are released
  // Leaves the table first, so that the handle no longer resolves while the destructor runs. The
  // destructor takes the table lock, so it must not be held here.
  unregisterObject(dc);
  delete dc;
  return true;
}

Bitmap* newBitmap(int width, int height, int bits) {
  QImage image(width, height, QImage::Format_RGB32);
  // The image is null when its memory cannot be had. That is tested before an object is created,
  // so nothing needs undoing.
  if (image.isNull()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // New bitmaps start opaque black.
  image.fill(0xFF000000u);
  auto* b = new Bitmap;
  b->image = std::move(image);
  b->bitsPixel = bits;
  registerObject(b);
  return b;
}

// A one-bit picture registered by the program, found by module and name. It owns a copy of the
// bits.
struct BitmapResource {
  HINSTANCE module;
  std::string name;
  int width;
  int height;
  std::vector<BYTE> bits;
};
std::mutex g_resourceMutex;
std::vector<BitmapResource>& resources() {
  // Like the object table, the list is not destroyed at exit.
  static auto* r = new std::vector<BitmapResource>;
  return *r;
}

void fillMonoBits(QImage& image, const BYTE* bits) {
  // Rows are padded to whole 16-bit words: 17 pixels need (32 / 16) * 2 = 4 bytes.
  const int rowBytes = ((image.width() + 15) / 16) * 2;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    const BYTE* src = bits + static_cast<std::size_t>(y) * rowBytes;
    // The highest bit is the leftmost pixel: x = 9 reads byte 1 with mask 0x40. Set bits become
    // white, clear ones black.
    for (int x = 0; x < image.width(); ++x)
      row[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
  }
}

// Each way to fail leaves a last error for the caller, starting with an empty image or a missing
// path.
bool savePng(const QImage& image, LPCSTR path) {
  if (image.isNull() || !path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Encoded whole first, so that a failed write leaves no half picture.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  // The last error tells why a write failed.
  return win32::WriteFileReplacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

void registerObject(Object* object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.live.insert(object);
}

// Counts contexts as well as pens, brushes and the rest. Stock objects are left out, so a program
// that has freed everything gets 0.
std::size_t liveObjectCount() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::size_t count = 0;
  for (const Object* o : t.live) count += o->stock ? 0 : 1;
  return count;
}

// Only ends the handle's validity. Freeing the object is left to the caller.
void unregisterObject(Object* object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.live.erase(object);
}

// Null for a dead handle as well as for a live one of another kind, with no last error set. A new
// object type needs its own branch here and an instantiation below.
template <class T>
T* lookup(const void* handle) {
  Object* o = lookupAny(handle);
  if (!o) return nullptr;
  if constexpr (std::is_same_v<T, Pen>) return o->kind == Kind::Pen ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Brush>) return o->kind == Kind::Brush ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Font>) return o->kind == Kind::Font ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Bitmap>) return o->kind == Kind::Bitmap ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Region>) return o->kind == Kind::Region ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Palette>) return o->kind == Kind::Palette ? static_cast<T*>(o) : nullptr;
  if constexpr (std::is_same_v<T, Dc>) return o->kind == Kind::Dc ? static_cast<T*>(o) : nullptr;
  return nullptr;
}
// The template's body is only in this source file, so other sources link against these
// instantiations.
template Pen* lookup<Pen>(const void*);
template Brush* lookup<Brush>(const void*);
template Font* lookup<Font>(const void*);
template Bitmap* lookup<Bitmap>(const void*);
template Region* lookup<Region>(const void*);
template Palette* lookup<Palette>(const void*);
template Dc* lookup<Dc>(const void*);

Dc* lookupDc(HDC dc) { return lookup<Dc>(dc); }

// Takes the table lock, so it must not be called while that lock is held.
void selectInto(Object* object) {
  std::lock_guard lock(table().mutex);
  ++object->selections;
}

void deselect(Object* object) {
  std::lock_guard lock(table().mutex);
  --object->selections;
}

// Takes the GetStockObject index and does no range check. stockFont gives null for the palette's
// index.
Pen* stockPen(int index) { return stock().pens[index - WHITE_PEN]; }
Brush* stockBrush(int index) { return stock().brushes[index]; }
Font* stockFont(int index) { return stock().fonts[index - 10]; }
Palette* stockPalette() { return stock().palette; }
Bitmap* defaultBitmap() { return stock().bitmap; }

// The first ten and the last ten colours of a 256-colour system palette, in that order.
// GetSystemPaletteEntries relies on the split in the middle.
std::array<PALETTEENTRY, 20> staticColours() {
  return {{{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
           {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
           {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
           {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}}};
}

std::uint32_t paletteColour(const Palette* palette, unsigned index) {
  // A missing palette or an index past its end gives opaque black.
  if (!palette || index >= palette->entries.size()) return 0xFF000000u;
  const PALETTEENTRY& e = palette->entries[index];
  return 0xFF000000u | (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
}

// ---- Dc ----

Dc::~Dc() {
  // The painter is ended while the surface still exists. The image itself belongs to the bitmap or
  // to the caller and is not freed here.
  closePainter();
  std::lock_guard lock(table().mutex);
  for (Object* o : {static_cast<Object*>(pen), static_cast<Object*>(brush), static_cast<Object*>(font),
                    static_cast<Object*>(palette), static_cast<Object*>(bitmap)})
    if (o) --o->selections;
  // Frees the bitmap for selection into another context.
  if (bitmap && bitmap->selectedIn == this) bitmap->selectedIn = nullptr;
}

void Dc::setSurface(QImage* image) {
  // An open painter still refers to the old image, so it has to end before the surface is
  // replaced.
  closePainter();
  surface = image && !image->isNull() ? image : nullptr;
  if (surface) {
    // The context keeps this raw pointer and writes through it. It holds as long as the image
    // keeps its buffer, so whoever replaces that buffer must call setSurface again.
    pixels = reinterpret_cast<std::uint32_t*>(surface->bits());
    // The stride counts pixels, at four bytes each, and may exceed the width.
    stride = surface->bytesPerLine() / 4;
    width = surface->width();
    height = surface->height();
  } else {
    pixels = nullptr;
    stride = 0;
    width = height = 0;
  }
  updateClip();
}

// Has to run after each change of the surface, `clip` or `hasClip`, since drawing reads only the
// results. No clip means the whole surface, whereas an empty clip region leaves no rectangles and
// hides all output.
void Dc::updateClip() {
  clipRects.clear();
  const QRect bounds(0, 0, width, height);
  if (!hasClip) {
    if (!bounds.isEmpty()) clipRects.push_back(bounds);
  } else {
    const QRegion r = clip.intersected(bounds);
    for (const QRect& rect : r) clipRects.push_back(rect);
  }
  // The bounds start as a null rectangle, and uniting that with the first one gives the first one.
  // With a single rectangle the bounds are therefore exactly the clip.
  clipBounds = QRect();
  for (const QRect& rect : clipRects) clipBounds = clipBounds.united(rect);
  painterClipDirty = true;
}

// Needs a surface, which callers check first. The clip is handed over only when it has changed or
// the painter is new, so repeated shapes skip that step.
QPainter& Dc::openPainter() {
  if (!painter.isActive()) {
    painter.begin(surface);
    painterClipDirty = true;
  }
  if (painterClipDirty) {
    if (hasClip)
      painter.setClipRegion(clip);
    else
      painter.setClipping(false);
    painterClipDirty = false;
  }
  return painter;
}

void Dc::closePainter() {
  if (painter.isActive()) painter.end();
}

// The bounds reject most outside points cheaply and are the whole answer for a single rectangle.
// Without a surface they are null, so the result is false and callers do not touch the pixels.
bool Dc::inClip(int x, int y) const {
  if (!clipBounds.contains(x, y)) return false;
  if (clipRects.size() == 1) return true;
  for (const QRect& r : clipRects)
    if (r.contains(x, y)) return true;
  return false;
}

// An application object without a user interface does not count, hence the cast to the GUI class.
bool hasApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace qor::gdi

using namespace qor::gdi;

// ---- Device contexts ----

void QorSetScreenBitsPerPixel(int bits) { g_screenBits = bits <= 8 ? 8 : 32; }

HDC GetDC(HWND window) {
  // Each call makes a new screen context, which the caller gives back with ReleaseDC. Contexts of
  // windows come from the registered provider instead.
  if (!window) return reinterpret_cast<HDC>(static_cast<Object*>(newDc(Dc::Type::Screen, g_screenBits)));
  QorWindowDCProvider provider;
  {
    std::lock_guard lock(g_providerMutex);
    provider = g_windowDc;
  }
  if (!provider.getDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return provider.getDC(window);
}

int ReleaseDC(HWND window, HDC handle) {
  Dc* dc = lookupDc(handle);
  if (!dc) return 0;
  // A context that carries this window goes back to the provider, whose answer is returned.
  // Without a release callback it is deleted below like a screen context.
  if (window && dc->window == window) {
    QorWindowDCProvider provider;
    {
      std::lock_guard lock(g_providerMutex);
      provider = g_windowDc;
    }
    if (provider.releaseDC) return provider.releaseDC(window, handle);
  }
  if (dc->type == Dc::Type::Memory) return 0;  // memory contexts are deleted, not released
  return deleteDc(handle, true) ? 1 : 0;
}

HWND WindowFromDC(HDC handle) {
  Dc* dc = lookupDc(handle);
  return dc ? dc->window : nullptr;
}

// Only the colour depth is taken from the reference. The new context holds the default bitmap, so
// its output is dropped until a bitmap is selected.
HDC CreateCompatibleDC(HDC reference) {
  int bits = g_screenBits;
  if (reference) {
    Dc* ref = lookupDc(reference);
    if (!ref) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    bits = ref->bitsPixel;
  }
  return reinterpret_cast<HDC>(static_cast<Object*>(newDc(Dc::Type::Memory, bits)));
}

BOOL DeleteDC(HDC dc) { return deleteDc(dc, false) ? TRUE : FALSE; }

HDC QorCreateImageDC(QImage* image, HWND window) {
  // Drawing writes 32-bit pixels straight into the image, so only formats with that layout are
  // accepted.
  if (!image || image->isNull() ||
      (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
       image->format() != QImage::Format_ARGB32_Premultiplied)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Dc* dc = newDc(window ? Dc::Type::Window : Dc::Type::Image, 32);
  // The depth that the context reports follows the screen setting, although its pixels are 32 bits
  // wide.
  dc->bitsPixel = g_screenBits;
  dc->window = window;
  // The image is borrowed, not copied: the caller keeps it alive and in place until the context is
  // gone.
  dc->setSurface(image);
  return reinterpret_cast<HDC>(static_cast<Object*>(dc));
}

void QorSetWindowDCProvider(const QorWindowDCProvider* provider) {
  std::lock_guard lock(g_providerMutex);
  // Null removes the provider, after which GetDC for a window fails.
  g_windowDc = provider ? *provider : QorWindowDCProvider{nullptr, nullptr};
}

int GetDeviceCaps(HDC handle, int index) {
  Dc* dc = lookupDc(handle);
  if (!dc) return 0;
  const bool palette = dc->bitsPixel <= 8;
  // Image and window contexts report the size of their surface, screen and memory contexts a fixed
  // screen size.
  const bool own = dc->type == Dc::Type::Image || dc->type == Dc::Type::Window;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return own ? dc->width : 1920;
    case VERTRES: return own ? dc->height : 1080;
    case BITSPIXEL: return dc->bitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_DIBTODEV | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
  }
}

// One unit is one pixel throughout, so MM_TEXT is the only mode accepted and also the previous one
// returned.
int SetMapMode(HDC handle, int mode) {
  Dc* dc = lookupDc(handle);
  if (!dc || mode != MM_TEXT) return 0;
  return MM_TEXT;
}

int GetMapMode(HDC handle) { return lookupDc(handle) ? MM_TEXT : 0; }

namespace {

// Sets one attribute of a context and returns the one it replaces; `failed`
// for a handle that is not a context or a value that is not `valid`.
template <class T>
T SwapAttribute(HDC handle, T qor::gdi::Dc::*attribute, std::type_identity_t<T> value, std::type_identity_t<T> failed,
                bool valid = true) {
  qor::gdi::Dc* dc = qor::gdi::lookupDc(handle);
  // A refused value leaves the attribute as it was.
  if (!dc || !valid) return failed;
  return std::exchange(dc->*attribute, value);
}

// One attribute of a context; `failed` for a handle that is not a context.
template <class T>
T ReadAttribute(HDC handle, T qor::gdi::Dc::*attribute, std::type_identity_t<T> failed) {
  qor::gdi::Dc* dc = qor::gdi::lookupDc(handle);
  return dc ? dc->*attribute : failed;
}

}  // namespace

int SetROP2(HDC handle, int rop) {
  // The range check matters to rop2Apply, which uses the number less one as a four-bit table.
  return SwapAttribute(handle, &Dc::rop2, rop, 0, rop >= R2_BLACK && rop <= R2_WHITE);
}

int GetROP2(HDC handle) { return ReadAttribute(handle, &Dc::rop2, 0); }

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  // Cutting to 24 bits keeps each stored colour different from CLR_INVALID, so a returned colour
  // cannot be mistaken for a failure.
  return SwapAttribute(handle, &Dc::bkColour, colour & 0xFFFFFFu, CLR_INVALID);
}

COLORREF GetBkColor(HDC handle) { return ReadAttribute(handle, &Dc::bkColour, CLR_INVALID); }

int SetBkMode(HDC handle, int mode) {
  return SwapAttribute(handle, &Dc::bkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC handle) { return ReadAttribute(handle, &Dc::bkMode, 0); }

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  return SwapAttribute(handle, &Dc::textColour, colour & 0xFFFFFFu, CLR_INVALID);
}

COLORREF GetTextColor(HDC handle) { return ReadAttribute(handle, &Dc::textColour, CLR_INVALID); }

UINT SetTextAlign(HDC handle, UINT align) {
  // Keeps only the alignment bits. The masks for centre and baseline also contain the bits for
  // right and bottom, so those pass as well.
  return SwapAttribute(handle, &Dc::textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE), GDI_ERROR);
}

UINT GetTextAlign(HDC handle) { return ReadAttribute(handle, &Dc::textAlign, GDI_ERROR); }

int SetPolyFillMode(HDC handle, int mode) {
  return SwapAttribute(handle, &Dc::fillMode, mode, 0, mode == ALTERNATE || mode == WINDING);
}

int GetPolyFillMode(HDC handle) { return ReadAttribute(handle, &Dc::fillMode, 0); }

// Takes effect at the next drawing: pixel fills and painter shapes both read the origin then,
// which keeps their patterns aligned.
BOOL SetBrushOrgEx(HDC handle, int x, int y, POINT* previous) {
  Dc* dc = lookupDc(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->brushOrigin;
  dc->brushOrigin = {x, y};
  dc->painterClipDirty = true;
  return TRUE;
}

// ---- Objects ----

HGDIOBJ GetStockObject(int index) {
  Stock& s = stock();
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return s.brushes[index];
  if (index >= WHITE_PEN && index <= NULL_PEN) return s.pens[index - WHITE_PEN];
  // Has to be tested before the fonts, whose index range includes it.
  if (index == DEFAULT_PALETTE) return s.palette;
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT) return s.fonts[index - 10];
  return nullptr;
}

namespace {
// Exchanges a selected object and its counts under one lock. Both pointers must be non-null, which
// holds for the slots because newDc fills them. Reselecting the same object leaves its count
// unchanged. The previous object is returned so that the caller can put it back later.
template <class T>
HGDIOBJ swapSelected(T*& slot, T* next) {
  T* previous = slot;
  std::lock_guard lock(table().mutex);
  ++next->selections;
  --previous->selections;
  slot = next;
  return previous;
}

int regionType(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  Dc* dc = lookupDc(handle);
  Object* o = lookupAny(object);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (o->kind) {
    case Kind::Pen: return swapSelected(dc->pen, static_cast<Pen*>(o));
    case Kind::Brush: return swapSelected(dc->brush, static_cast<Brush*>(o));
    case Kind::Font: return swapSelected(dc->font, static_cast<Font*>(o));
    // A region is copied into the clip and not counted as selected, so it may be deleted
    // afterwards. The result is a region type code in the shape of a handle, not a previous
    // object.
    case Kind::Region: {
      const int type = SelectClipRgn(handle, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(type));
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // Only memory contexts take bitmaps: the others have a fixed surface.
      if (dc->type != Dc::Type::Memory) return nullptr;
      if (b == dc->bitmap) return b;
      // A bitmap belongs to one context at a time, as two would hold separate painters and pixel
      // pointers on one image. The shared default bitmap is exempt because nothing is drawn into
      // it.
      if (!b->stock && b->selectedIn) return nullptr;  // selected in another context
      Bitmap* previous = dc->bitmap;
      {
        std::lock_guard lock(table().mutex);
        ++b->selections;
        --previous->selections;
        if (previous->selectedIn == dc) previous->selectedIn = nullptr;
        if (!b->stock) b->selectedIn = dc;
      }
      dc->bitmap = b;
      // Selecting the default bitmap back removes the surface, which ends the painter on the old
      // image. That is why a program does this before it deletes its own bitmap.
      dc->setSurface(b->stock ? nullptr : &b->image);
      return previous;
    }
    // Palettes are not handled here but go through SelectPalette.
    default: return nullptr;
  }
}

// Hands out the selected object without changing its count: it still belongs to whoever created
// it.
HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  Dc* dc = lookupDc(handle);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_PAL: return dc->palette;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = lookupAny(object);
  // Contexts need DeleteDC or ReleaseDC, which also undo their selections.
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The check and the removal share one lock, so a selection cannot be counted in between. An
    // object in use is refused without a last error and stays valid.
    if (o->stock || o->selections > 0) return FALSE;
    t.live.erase(o);
  }
  delete o;
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  Object* o = lookupAny(object);
  return o ? typeOf(o) : 0;
}

// With a null buffer it returns the size needed. A bitmap's description is copied whole or not at
// all, while a font's may be cut to the caller's size.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Object* o = lookupAny(object);
  if (!o) return 0;
  if (o->kind == Kind::Bitmap) {
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    auto* b = static_cast<Bitmap*>(o);
    BITMAP info{};
    info.bmWidth = b->image.width();
    info.bmHeight = b->image.height();
    info.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
    info.bmPlanes = 1;
    // Describes the rows as the caller's format would pack them, not the 32-bit image behind them:
    // a one-bit bitmap 17 pixels wide reports 4 bytes.
    info.bmWidthBytes = b->bitsPixel == 1 ? ((info.bmWidth + 15) / 16) * 2 : info.bmWidth * 4;
    std::memcpy(buffer, &info, sizeof info);
    return sizeof info;
  }
  if (o->kind == Kind::Font) {
    if (!buffer) return sizeof(LOGFONTA);
    const int n = std::min<int>(size, sizeof(LOGFONTA));
    if (n <= 0) return 0;
    std::memcpy(buffer, &static_cast<Font*>(o)->log, static_cast<std::size_t>(n));
    return n;
  }
  return 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  // Drops the flag bits outside the style, so that the comparison below sees the style number
  // alone.
  style &= PS_STYLE_MASK;
  if (style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pen;
  // Zero and negative widths become 1, so they count as one-pixel pens and can have dashes.
  p->width = std::max(width, 1);
  p->style = style == PS_INSIDEFRAME ? PS_SOLID : style;
  // PS_NULL is kept at any width, since such a pen must draw nothing.
  if (p->width > 1 && p->style != PS_NULL) p->style = PS_SOLID;  // wide pens are solid
  p->colour = colour & 0xFFFFFFu;
  registerObject(p);
  return reinterpret_cast<HPEN>(static_cast<Object*>(p));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* b = new Brush;
  b->colour = colour & 0xFFFFFFu;
  registerObject(b);
  return reinterpret_cast<HBRUSH>(static_cast<Object*>(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* source = lookup<Bitmap>(bitmap);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* b = new Brush;
  b->style = BS_PATTERN;
  // A deep copy, because contexts write to bitmaps through raw pointers. The brush keeps its
  // pattern when the bitmap is drawn on or deleted.
  b->pattern = source->image.copy();
  // Colours for a one-bit pattern are not fixed here but taken from the context when the brush is
  // used.
  b->monoPattern = source->bitsPixel == 1;
  registerObject(b);
  return reinterpret_cast<HBRUSH>(static_cast<Object*>(b));
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  Dc* dc = lookupDc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A size of zero still gives a valid handle, to a 1 x 1 monochrome bitmap.
  if (width == 0 || height == 0) return reinterpret_cast<HBITMAP>(static_cast<Object*>(newBitmap(1, 1, 1)));
  // Follows the selected bitmap, not the context's depth. A fresh memory context holds the one-bit
  // default, so a bitmap made from it is monochrome; a screen context gives a colour one.
  const bool mono = dc->type == Dc::Type::Memory && dc->bitmap && dc->bitmap->bitsPixel == 1;
  return reinterpret_cast<HBITMAP>(static_cast<Object*>(newBitmap(width, height, mono ? 1 : 32)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = newBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (!b) return nullptr;
  // Without bits the bitmap stays black, as newBitmap filled it.
  if (bits) {
    if (bitsPerPixel == 1) {
      fillMonoBits(b->image, static_cast<const BYTE*>(bits));
    } else {
      const auto* src = static_cast<const std::uint32_t*>(bits);
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
        // Colour rows are read without padding, width pixels each, and made opaque whatever their
        // top byte holds.
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | src[static_cast<std::size_t>(y) * width + x];
      }
    }
  }
  return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}

BOOL QorAddBitmapResource(HINSTANCE module, LPCSTR name, int width, int height, const void* bits) {
  if (!name || !*name || width <= 0 || height <= 0 || width > 65535 || height > 65535 || !bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The number of bytes read from the caller: 17 x 3 pixels take 4 * 3 = 12. The limits above keep
  // the product within range.
  const std::size_t size = static_cast<std::size_t>((width + 15) / 16) * 2 * static_cast<std::size_t>(height);
  BitmapResource r{module, name, width, height,
                   std::vector<BYTE>(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + size)};
  std::lock_guard lock(g_resourceMutex);
  auto& list = resources();
  for (auto& existing : list) {
    // Names compare without regard to case. Registering one again for the same module replaces its
    // picture, while bitmaps already loaded keep theirs.
    if (existing.module == module && _stricmp(existing.name.c_str(), name) == 0) {
      existing = std::move(r);
      return TRUE;
    }
  }
  list.push_back(std::move(r));
  return TRUE;
}

namespace {
HBITMAP registeredBitmap(HINSTANCE module, LPCSTR name) {
  // Such a name is a number in the form of a pointer and must not be read as text.
  if (IS_INTRESOURCE(name)) return nullptr;
  BitmapResource found{};
  {
    std::lock_guard lock(g_resourceMutex);
    auto it = std::find_if(resources().begin(), resources().end(), [&](const BitmapResource& r) {
      return r.module == module && _stricmp(r.name.c_str(), name) == 0;
    });
    if (it == resources().end()) return nullptr;
    // Copied under the lock, so the bitmap can be created afterwards without holding it while
    // another thread changes the list.
    found = *it;
  }
  return CreateBitmap(found.width, found.height, 1, 1, found.bits.data());
}
}  // namespace

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Registered for the module, built into the module file, registered for every module.
  if (HBITMAP b = registeredBitmap(module, name)) return b;
  if (HRSRC resource = FindResourceA(module, name, RT_BITMAP)) {
    const void* data = LockResource(LoadResource(module, resource));
    const HBITMAP bitmap = bitmapFromPackedDib(data, SizeofResource(module, resource));
    // A resource that is found but malformed ends the search here: the pictures registered for
    // every module are not tried.
    if (!bitmap) SetLastError(ERROR_INVALID_DATA);
    return bitmap;
  }
  // Kept across the last attempt, so that a failure reports why the module's own resource was not
  // found.
  const DWORD error = GetLastError();
  if (HBITMAP b = registeredBitmap(nullptr, name)) return b;
  SetLastError(error);
  return nullptr;
}

// ---- Regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  auto* r = new Region;
  const QRect rect = edgeRect(left, top, right, bottom);
  // Coinciding edges give a valid region that is empty. Used as a clip it hides everything.
  if (!rect.isEmpty()) r->region = QRegion(rect);
  registerObject(r);
  return reinterpret_cast<HRGN>(static_cast<Object*>(r));
}

int SelectClipRgn(HDC handle, HRGN region) {
  Dc* dc = lookupDc(handle);
  if (!dc) return ERROR_REGION;
  // A null region removes the clip, which is the opposite of an empty one.
  if (!region) {
    dc->hasClip = false;
    dc->clip = QRegion();
    dc->updateClip();
    return SIMPLEREGION;
  }
  Region* r = lookup<Region>(region);
  if (!r) return ERROR_REGION;
  dc->hasClip = true;
  // The context has its own copy, so later changes to the region object do not reach the clip.
  dc->clip = r->region;
  dc->updateClip();
  return regionType(dc->clip);
}

int GetClipBox(HDC handle, RECT* rect) {
  Dc* dc = lookupDc(handle);
  if (!dc || !rect) return ERROR_REGION;
  // The box of a selected region is not cut to the surface, so it can reach beyond it.
  QRect b = dc->hasClip ? dc->clip.boundingRect() : QRect(0, 0, dc->width, dc->height);
  // Without a surface nothing is visible, whatever the region covers.
  if (dc->hasClip && !dc->surface) b = QRect();
  *rect = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  if (b.isEmpty()) return NULLREGION;
  return dc->hasClip ? regionType(dc->clip) : SIMPLEREGION;
}

// ---- Palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Palette;
  // The entries are copied. The caller must supply as many behind the header as palNumEntries
  // says.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  registerObject(p);
  return reinterpret_cast<HPALETTE>(static_cast<Object*>(p));
}

// The third argument has no effect here. The palette counts as selected and cannot be deleted
// until another one replaces it.
HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
  Dc* dc = lookupDc(handle);
  Palette* p = lookup<Palette>(palette);
  if (!dc || !p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HPALETTE>(swapSelected(dc->palette, p));
}

UINT RealizePalette(HDC handle) {
  Dc* dc = lookupDc(handle);
  if (!dc) return GDI_ERROR;
  // No colours are mapped: a palette device is told that all entries were realized, a true-colour
  // one that none were.
  return dc->bitsPixel <= 8 ? static_cast<UINT>(dc->palette->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  Palette* p = lookup<Palette>(palette);
  if (!p) return 0;
  const UINT size = static_cast<UINT>(p->entries.size());
  // A null buffer asks for the number of entries.
  if (!entries) return size;
  if (start >= size) return 0;
  // start is below size here, so the subtraction cannot wrap: of 20 entries, start 15 and count 10
  // give 5.
  const UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT GetSystemPaletteEntries(HDC handle, UINT start, UINT count, PALETTEENTRY* entries) {
  if (!lookupDc(handle)) return 0;
  if (!entries) return 256;
  if (start >= 256) return 0;
  const auto sc = staticColours();
  const UINT n = std::min(count, 256u - start);
  for (UINT i = 0; i < n; ++i) {
    const UINT index = start + i;
    // Only both ends of the 256 entries hold fixed colours: 0 to 9 take the first ten, 246 to 255
    // map to 10 to 19, and those between are returned as zero.
    if (index < 10)
      entries[i] = sc[index];
    else if (index >= 246)
      entries[i] = sc[index - 236];
    else
      entries[i] = {0, 0, 0, 0};
  }
  return n;
}

// ---- Pictures ----

const QImage* QorDCSurface(HDC handle) {
  Dc* dc = lookupDc(handle);
  // The image is lent, not copied. It is null for a memory context that still holds the default
  // bitmap.
  return dc ? dc->surface : nullptr;
}

QImage QorDCImage(HDC handle) {
  const QImage* surface = QorDCSurface(handle);
  // A deep copy is needed: the context writes through a raw pointer, and an image that merely
  // shared the buffer would change with it.
  return surface ? surface->copy() : QImage();
}

QImage QorBitmapImage(HBITMAP bitmap) {
  Bitmap* b = lookup<Bitmap>(bitmap);
  return b ? b->image.copy() : QImage();
}

BOOL QorSaveDCAsPng(HDC dc, LPCSTR path) {
  const QImage* surface = QorDCSurface(dc);
  // A context without a surface is reported as an invalid handle too.
  if (!surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return savePng(*surface, path) ? TRUE : FALSE;
}

BOOL QorSaveBitmapAsPng(HBITMAP bitmap, LPCSTR path) {
  Bitmap* b = lookup<Bitmap>(bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return savePng(b->image, path) ? TRUE : FALSE;
}

std::size_t QorGdiObjectCount() { return qor::gdi::liveObjectCount(); }
