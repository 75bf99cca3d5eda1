/*
 * Implements the font description and the in-memory bitmap over QFont and QImage. Font setters
 * report real changes through OnChange, so an owner can apply the font again. A bitmap binds its
 * canvas to the image on request, and the methods that replace the pixels or hand them out for
 * writing unbind it first, because a device context must not outlive the pixels it draws into.
 * Code that draws should therefore ask for the canvas again after such a call.
 */
#include "platform/vcl/Graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/vcl/VclPrivate.h"

using vcl::detail::Q;
using vcl::detail::S;
using vcl::detail::ToQColor;

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) {
  if (points == size_) return;
  size_ = points;
  Changed();
}

// At 96 pixels per inch a point is 96/72 pixels: size 8 gives 10.67, rounded and negated to -11.
// SetHeight(-11) gives 8.25 and so returns to 8.
int TFont::Height() const { return -static_cast<int>(std::lround(size_ * 96.0 / 72.0)); }

void TFont::SetHeight(int pixels) {
  int h = pixels < 0 ? -pixels : pixels;
  SetSize(static_cast<int>(std::lround(h * 72.0 / 96.0)));
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

// Copies the description but not OnChange, which stays with this font's owner, and reports once
// for all fields, even when nothing differs.
void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  size_ = other.size_;
  color_ = other.color_;
  style_ = other.style_;
  charset_ = other.charset_;
  pitch_ = other.pitch_;
  Changed();
}

QFont TFont::ToQFont() const {
  QFont f(Q(name_));
  // Qt accepts only point sizes above zero, so others fall back to 8.
  f.setPointSize(size_ > 0 ? size_ : 8);
  f.setBold(style_.Contains(fsBold));
  f.setItalic(style_.Contains(fsItalic));
  f.setUnderline(style_.Contains(fsUnderline));
  f.setStrikeOut(style_.Contains(fsStrikeOut));
  if (pitch_ == fpFixed) {
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
  }
  return f;
}

void TFont::FromQFont(const QFont& font) {
  name_ = S(font.family());
  // Qt reports -1 for a font sized in pixels; the present size is then kept.
  if (font.pointSize() > 0) size_ = font.pointSize();
  TFontStyles st;
  if (font.bold()) st << fsBold;
  if (font.italic()) st << fsItalic;
  if (font.underline()) st << fsUnderline;
  if (font.strikeOut()) st << fsStrikeOut;
  style_ = st;
  Changed();
}

// ---------------------------------------------------------------------------------------------

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
TBitmap::~TBitmap() { canvas_.Bind(nullptr); }

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }
bool TBitmap::Empty() const { return image_->isNull(); }

void TBitmap::SetSize(int w, int h) {
  if (w == Width() && h == Height()) return;
  canvas_.Bind(nullptr);
  // A side of zero or less leaves a null image, for which Empty is true.
  if (w <= 0 || h <= 0) {
    *image_ = QImage();
    return;
  }
  QImage next(w, h, QImage::Format_RGB32);
  // The old picture stays at the top left and new room is white: going from 10 by 10 to 20 by 5
  // keeps the upper five rows and adds a white right half.
  next.fill(Qt::white);
  if (!image_->isNull()) {
    // The painter ends with this block, before the image it paints on is moved.
    QPainter p(&next);
    p.drawImage(0, 0, *image_);
  }
  *image_ = std::move(next);
}

TCanvas* TBitmap::Canvas() {
  canvas_.Bind(image_.get());
  return &canvas_;
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  canvas_.Bind(nullptr);
  *image_ = other.image_->copy();
  transparentColor_ = other.transparentColor_;
  transparent_ = other.transparent_;
}

void TBitmap::LoadFromFile(const std::string& path) {
  QImage img;
  // Loading goes into a local image, so a failure leaves the bitmap and its canvas as they were.
  if (!img.load(Q(path))) throw Exception("Cannot open the picture " + path);
  canvas_.Bind(nullptr);
  *image_ = img.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::SaveToFile(const std::string& path) const {
  // The length test keeps the subtraction from wrapping on short names. Mixed case such as .Png is
  // not matched and is saved as BMP.
  bool png = path.size() >= 4 && (path.substr(path.size() - 4) == ".png" || path.substr(path.size() - 4) == ".PNG");
  if (!image_->save(Q(path), png ? "PNG" : "BMP")) throw Exception("Cannot write the picture " + path);
}

QImage& TBitmap::ImageRef() {
  canvas_.Bind(nullptr);  // direct access to the pixels ends the canvas's device context
  return *image_;
}
const QImage& TBitmap::ImageRef() const { return *image_; }
