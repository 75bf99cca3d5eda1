// The canvas: every drawing call goes through a device context of the GDI layer over the
// canvas's image, so the canvas and code drawing on its Handle follow the same rules.
#include <QImage>

#include <cmath>

#include "platform/gdi/GdiQt.h"
#include "platform/vcl/Graphics.h"

namespace {
int PenStyle(TPenStyle s) {
  switch (s) {
    case psDash: return PS_DASH;
    case psDot: return PS_DOT;
    case psDashDot: return PS_DASHDOT;
    case psDashDotDot: return PS_DASHDOTDOT;
    case psClear: return PS_NULL;
    default: return PS_SOLID;
  }
}

// Selects the canvas's pen, brush or font into its context for one call and puts the
// previous objects back afterwards.
class Selection {
 public:
  // A null argument leaves that kind of object in the context alone. The pen and brush are created
  // here, while the font is handed over by the caller; the destructor deletes all three.
  Selection(HDC dc, const TPen* pen, const TBrush* brush, HFONT font) : dc_(dc) {
    if (pen) {
      pen_ = ::CreatePen(PenStyle(pen->Style), pen->Width, ColorToRGB(pen->Color));
      oldPen_ = ::SelectObject(dc, pen_);
    }
    if (brush) {
      // A clear brush selects the stock null brush, so shapes are outlined but not filled. brush_
      // stays null then, and the stock object is not deleted.
      brush_ = brush->Style == bsClear ? nullptr : ::CreateSolidBrush(ColorToRGB(brush->Color));
      oldBrush_ = ::SelectObject(dc, brush_ ? static_cast<HGDIOBJ>(brush_) : ::GetStockObject(NULL_BRUSH));
    }
    if (font) {
      font_ = font;
      oldFont_ = ::SelectObject(dc, font);
    }
  }
  ~Selection() {
    // The old objects go back first, because GDI does not delete a pen, brush or font properly
    // while it is selected into a context.
    if (oldPen_) ::SelectObject(dc_, oldPen_);
    if (oldBrush_) ::SelectObject(dc_, oldBrush_);
    if (oldFont_) ::SelectObject(dc_, oldFont_);
    if (pen_) ::DeleteObject(pen_);
    if (brush_) ::DeleteObject(brush_);
    if (font_) ::DeleteObject(font_);
  }
  // A copy would restore and delete the same objects twice.
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
};
}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() { ReleaseDc(); }

void TCanvas::Bind(QImage* image, HWND window) {
  // Binding the same image and window again keeps the open context with its state; a context set
  // through SetHandle is always replaced.
  if (image == image_ && window == window_ && !foreignDc_) return;
  ReleaseDc();
  image_ = image;
  window_ = window;
}

// Creates the context on first use and hands it the remembered pen position. OnDrawn runs on each
// call that has a context, not just the first, since the caller may be about to draw. Returns null
// when there is no image or it is a null one.
HDC TCanvas::Handle() {
  if (!dc_ && image_ && !image_->isNull()) {
    dc_ = QorCreateImageDC(image_, window_);
    if (dc_) ::MoveToEx(dc_, penPos_.x, penPos_.y, nullptr);
  }
  if (dc_ && OnDrawn) OnDrawn();
  return dc_;
}

bool TCanvas::HandleAllocated() const { return dc_ != nullptr; }

// The given context is borrowed: ReleaseDc forgets it without deleting it. The image is dropped as
// well, so Width and Height give 0 while it is in use.
void TCanvas::SetHandle(HDC dc) {
  ReleaseDc();
  image_ = nullptr;
  window_ = nullptr;
  dc_ = dc;
  foreignDc_ = dc != nullptr;
  if (dc_) ::MoveToEx(dc_, penPos_.x, penPos_.y, nullptr);
}

void TCanvas::ReleaseDc() {
  if (foreignDc_) {
    dc_ = nullptr;
    foreignDc_ = false;
    return;
  }
  if (dc_) {
    POINT p{};
    // The position is saved before the context goes, so the next one made by Handle carries on
    // from where drawing stopped.
    if (::GetCurrentPositionEx(dc_, &p)) penPos_ = p;
    ::DeleteDC(dc_);
    dc_ = nullptr;
  }
}

int TCanvas::Width() const { return image_ ? image_->width() : 0; }
int TCanvas::Height() const { return image_ ? image_->height() : 0; }

// Makes a new font on each call, which the caller owns; the methods here pass it to a Selection,
// which deletes it.
HFONT TCanvas::MakeFont() const {
  TFontStyles st = font_.Style();
  return ::CreateFontA(font_.Height(), 0, 0, 0, st.Contains(fsBold) ? FW_BOLD : FW_NORMAL, st.Contains(fsItalic),
                       st.Contains(fsUnderline), st.Contains(fsStrikeOut), font_.Charset(), 0, 0, 0,
                       font_.Pitch() == fpFixed ? FIXED_PITCH : DEFAULT_PITCH, font_.Name().c_str());
}

void TCanvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
  // Uses dc_ rather than Handle, so a mere move neither creates a context nor runs OnDrawn.
  if (dc_) ::MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  if (HDC dc = Handle()) {
    // The line starts from penPos_, even if code drawing on the Handle has moved the context's own
    // position. The end point is recorded below even when there is no context to draw on.
    Selection s(dc, &pen_, nullptr, nullptr);
    ::MoveToEx(dc, penPos_.x, penPos_.y, nullptr);
    ::LineTo(dc, x, y);
  }
  penPos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (HDC dc = Handle()) {
    Selection s(dc, &pen_, &brush_, nullptr);
    ::Rectangle(dc, x1, y1, x2, y2);
  }
}

void TCanvas::FillRect(const RECT& r) {
  HDC dc = Handle();
  if (!dc || brush_.Style == bsClear) return;
  HBRUSH b = ::CreateSolidBrush(ColorToRGB(brush_.Color));
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}

void TCanvas::FrameRect(const RECT& r) {
  HDC dc = Handle();
  if (!dc) return;
  // The frame is drawn with the brush's colour, not the pen, and the brush's style is not looked
  // at.
  HBRUSH b = ::CreateSolidBrush(ColorToRGB(brush_.Color));
  ::FrameRect(dc, &r, b);
  ::DeleteObject(b);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (HDC dc = Handle()) {
    Selection s(dc, &pen_, &brush_, nullptr);
    ::Ellipse(dc, x1, y1, x2, y2);
  }
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (HDC dc = Handle()) {
    Selection s(dc, &pen_, nullptr, nullptr);
    ::Arc(dc, x1, y1, x2, y2, x3, y3, x4, y4);
  }
}

void TCanvas::Polyline(const POINT* points, int count) {
  // Fewer than two points make no line, so nothing is drawn and no context is created.
  if (!points || count < 2) return;
  if (HDC dc = Handle()) {
    Selection s(dc, &pen_, nullptr, nullptr);
    ::Polyline(dc, points, count);
  }
}

void TCanvas::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return;
  if (HDC dc = Handle()) {
    Selection s(dc, &pen_, &brush_, nullptr);
    ::Polygon(dc, points, count);
  }
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  HDC dc = Handle();
  if (!dc) return;
  // Lives to the end of the method, so the text is measured below with the same font it was drawn
  // in.
  Selection s(dc, nullptr, nullptr, MakeFont());
  ::SetTextColor(dc, ColorToRGB(font_.Color()));
  ::SetBkMode(dc, brush_.Style == bsClear ? TRANSPARENT : OPAQUE);
  ::SetBkColor(dc, ColorToRGB(brush_.Color));
  ::TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  // The pen moves to the right end of the text: 42 pixels of text drawn at x = 10 leave it at 52.
  MoveTo(x + size.cx, y);
}

void TCanvas::TextRect(const RECT& r, int x, int y, const std::string& text) {
  HDC dc = Handle();
  if (!dc) return;
  // The background is filled here over the whole rectangle, which is why the text itself is drawn
  // transparent below. Unlike TextOut, this method does not move the pen.
  if (brush_.Style != bsClear) FillRect(r);
  HRGN clip = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  ::SelectClipRgn(dc, clip);
  {
    Selection s(dc, nullptr, nullptr, MakeFont());
    ::SetTextColor(dc, ColorToRGB(font_.Color()));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
  }
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(clip);
}

int TCanvas::TextWidth(const std::string& text) {
  HDC dc = Handle();
  bool screen = !dc;
  // Without a context of its own the canvas measures on the screen's, which must be given back
  // below.
  if (screen) dc = ::GetDC(nullptr);
  SIZE size{};
  {
    // The inner block ends the selection before the context is released, so the font is out of it
    // by then.
    Selection s(dc, nullptr, nullptr, MakeFont());
    ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  }
  if (screen) ::ReleaseDC(nullptr, dc);
  return size.cx;
}

// Measures like TextWidth, but an empty text is measured as "W" and so still gives the height of a
// line instead of 0.
int TCanvas::TextHeight(const std::string& text) {
  HDC dc = Handle();
  bool screen = !dc;
  if (screen) dc = ::GetDC(nullptr);
  SIZE size{};
  {
    Selection s(dc, nullptr, nullptr, MakeFont());
    ::GetTextExtentPoint32A(dc, text.empty() ? "W" : text.data(), text.empty() ? 1 : static_cast<int>(text.size()),
                            &size);
  }
  if (screen) ::ReleaseDC(nullptr, dc);
  return size.cy;
}

// Reads without going through Handle, so no context is created and OnDrawn does not run. A point
// outside the image gives -1.
TColor TCanvas::Pixel(int x, int y) const {
  if (foreignDc_) {
    const COLORREF c = ::GetPixel(dc_, x, y);
    return c == CLR_INVALID ? -1 : static_cast<TColor>(c);
  }
  if (!image_ || !image_->valid(x, y)) return -1;
  if (dc_) return static_cast<TColor>(::GetPixel(dc_, x, y));
  // QRgb keeps red in the high byte and COLORREF in the low one, so the channels are put together
  // anew: pure red comes out as 255.
  QRgb p = image_->pixel(x, y);
  return static_cast<TColor>(RGB(qRed(p), qGreen(p), qBlue(p)));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (HDC dc = Handle()) ::SetPixel(dc, x, y, ColorToRGB(color));
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  HDC dc = Handle();
  if (!dc || bitmap.Empty()) return;
  // The deep copy gives the context an image of its own, so the const bitmap is not touched and
  // may even be the one being drawn on. It must outlive the context made over it.
  QImage source = bitmap.ImageRef().convertToFormat(QImage::Format_RGB32).copy();
  HDC from = QorCreateImageDC(&source);
  if (!from) return;
  ::BitBlt(dc, x, y, source.width(), source.height(), from, 0, 0, SRCCOPY);
  ::DeleteDC(from);
}

void TCanvas::StretchDraw(const RECT& r, const TBitmap& bitmap) {
  // An empty or reversed rectangle draws nothing. Otherwise the bitmap is scaled to fit without
  // keeping its proportions: {10, 10, 50, 30} gives 40 by 20 pixels drawn at (10, 10).
  if (bitmap.Empty() || r.right <= r.left || r.bottom <= r.top) return;
  TBitmap scaled;
  scaled.ImageRef() = bitmap.ImageRef()
                          .scaled(r.right - r.left, r.bottom - r.top, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
  Draw(r.left, r.top, scaled);
}
