// Fonts, pens, brushes, canvases and bitmaps of the forms layer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/vcl/VclTypes.h"

class QFont;
class QImage;
class QWidget;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;

// A font description; a control that owns it is told of every change.
class QOR_PLATFORM_API TFont {
 public:
  TFont();
  std::string Name() const { return name_; }
  void SetName(const std::string& name);
  // Size in points; Height in pixels (negative: character height, as Windows keeps it).
  int Size() const { return size_; }
  void SetSize(int points);
  int Height() const;
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset) { charset_ = charset; }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  void Assign(const TFont& other);
  QFont ToQFont() const;
  void FromQFont(const QFont& font);
  // Set by the owner of the font; called after each change.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::string name_ = "DejaVu Sans";
  int size_ = 8;
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class QOR_PLATFORM_API TPen {
 public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

class QOR_PLATFORM_API TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas;
class TBitmap;

// The drawing surface a canvas paints on: an image that a control shows, or a bitmap's pixels.
namespace vcl::detail {
struct CanvasTarget;
}

// A canvas over an image. Handle gives a device context of the GDI layer drawing into the same
// pixels; the canvas's own methods follow the GDI rules (a line leaves out its end point, a
// rectangle its right and bottom edges).
class QOR_PLATFORM_API TCanvas {
 public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }
  // A device context drawing into the canvas's pixels (null when the canvas has no surface).
  HDC Handle();
  bool HandleAllocated() const;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  POINT PenPos() const { return penPos_; }
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const RECT& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void FillRect(const RECT& r);
  void FrameRect(const RECT& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  // The part of the ellipse in (x1, y1, x2, y2) counter-clockwise from the ray through (x3, y3)
  // to the ray through (x4, y4), in the pen.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Polyline(const POINT* points, int count);
  void Polygon(const POINT* points, int count);
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const RECT& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const RECT& r, const TBitmap& bitmap);
  int Width() const;
  int Height() const;

  // Called after drawing through the canvas (and when its context is handed out), so that the
  // control showing the picture can show it again.
  std::function<void()> OnDrawn;

  // Binds the canvas to an image (null: no surface), drawn for a window. The image must
  // outlive the binding; binding anew ends the device context given out before.
  void Bind(QImage* image, HWND window = nullptr);
  // Draws through a device context that someone else made and frees (null detaches it). The
  // canvas never deletes it; Bind ends the attachment.
  void SetHandle(HDC dc);
  QImage* Image() const { return image_; }

 private:
  void ReleaseDc();
  HFONT MakeFont() const;
  QImage* image_ = nullptr;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  bool foreignDc_ = false;
  POINT penPos_{0, 0};
  TPen pen_;
  TBrush brush_;
  TFont font_;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// A bitmap in memory (32 bits per pixel) with its own canvas.
class QOR_PLATFORM_API TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  int Width() const;
  int Height() const;
  void SetWidth(int w) { SetSize(w, Height()); }
  void SetHeight(int h) { SetSize(Width(), h); }
  void SetSize(int w, int h);
  bool Empty() const;
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat f) { pixelFormat_ = f; }
  // The colour shown as transparent when the bitmap is drawn as a glyph.
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor c) { transparentColor_ = c; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t) { transparent_ = t; }
  TCanvas* Canvas();
  void Assign(const TBitmap& other);
  // Loads BMP, PNG or any format Qt reads; throws Exception on failure.
  void LoadFromFile(const std::string& path);
  // Saves as BMP (or PNG when the name ends in .png); throws Exception on failure.
  void SaveToFile(const std::string& path) const;
  void Dormant() {}
  QImage& ImageRef();
  const QImage& ImageRef() const;

 private:
  std::unique_ptr<QImage> image_;
  TCanvas canvas_;
  TPixelFormat pixelFormat_ = pf32bit;
  TColor transparentColor_ = clNone;
  bool transparent_ = false;
};

// The picture of an image control: a bitmap.
class QOR_PLATFORM_API TPicture {
 public:
  TBitmap* Bitmap() { return &bitmap_; }
  void LoadFromFile(const std::string& path) {
    bitmap_.LoadFromFile(path);
    if (OnChange) OnChange();
  }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  std::function<void()> OnChange;

 private:
  TBitmap bitmap_;
};
