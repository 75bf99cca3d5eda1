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

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() { ReleaseDc(); }

void TCanvas::Bind(QImage* image) {
  if (image == image_) return;
  ReleaseDc();
  image_ = image;
}

bool TCanvas::HandleAllocated() const { return dc_ != nullptr; }

int TCanvas::Width() const { return image_ ? image_->width() : 0; }
int TCanvas::Height() const { return image_ ? image_->height() : 0; }

namespace {
QPen MakePen(const TPen& p) {
  if (p.Style == psClear) return QPen(Qt::NoPen);
  QPen pen(ToQColor(p.Color));
  pen.setWidth(p.Width <= 1 ? 0 : p.Width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  switch (p.Style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return pen;
}

QBrush MakeBrush(const TBrush& b) {
  QColor c = ToQColor(b.Color);
  switch (b.Style) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c);
  }
}
}  // namespace

#define QOR_CANVAS_PAINTER(p)         \
  if (!image_ || image_->isNull()) return; \
  ReleaseDc();                        \
  QPainter p(image_)

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  if (image_ && !image_->isNull()) {
    ReleaseDc();
    QPainter p(image_);
    p.setPen(MakePen(pen_));
    p.drawLine(penPos_.x, penPos_.y, x, y);
  }
  penPos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QOR_CANVAS_PAINTER(p);
  if (x2 <= x1 || y2 <= y1) return;
  if (brush_.Style != bsClear) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), MakeBrush(brush_));
  if (pen_.Style != psClear) {
    p.setPen(MakePen(pen_));
    p.setBrush(Qt::NoBrush);
    p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  }
}

void TCanvas::FillRect(const RECT& r) {
  QOR_CANVAS_PAINTER(p);
  if (r.right > r.left && r.bottom > r.top)
    p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), MakeBrush(brush_));
}

void TCanvas::FrameRect(const RECT& r) {
  QOR_CANVAS_PAINTER(p);
  if (r.right <= r.left || r.bottom <= r.top) return;
  p.setPen(QPen(ToQColor(brush_.Color), 0));
  p.drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  QOR_CANVAS_PAINTER(p);
  p.setPen(MakePen(pen_));
  p.setBrush(MakeBrush(brush_));
  p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::Polyline(const POINT* points, int count) {
  QOR_CANVAS_PAINTER(p);
  if (!points || count < 2) return;
  p.setPen(MakePen(pen_));
  for (int i = 1; i < count; ++i) p.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void TCanvas::Polygon(const POINT* points, int count) {
  QOR_CANVAS_PAINTER(p);
  if (!points || count < 2) return;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  p.setPen(MakePen(pen_));
  p.setBrush(MakeBrush(brush_));
  p.drawPolygon(poly, Qt::WindingFill);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  QOR_CANVAS_PAINTER(p);
  QFont f = font_.ToQFont();
  QFontMetrics fm(f);
  QString t = Q(text);
  QRect box(x, y, fm.horizontalAdvance(t), fm.height());
  if (brush_.Style != bsClear) p.fillRect(box, ToQColor(brush_.Color));
  p.setFont(f);
  p.setPen(ToQColor(font_.Color()));
  p.drawText(x, y + fm.ascent(), t);
  penPos_ = {x + box.width(), y};
}

void TCanvas::TextRect(const RECT& r, int x, int y, const std::string& text) {
  QOR_CANVAS_PAINTER(p);
  QRect clip(r.left, r.top, r.right - r.left, r.bottom - r.top);
  p.setClipRect(clip);
  if (brush_.Style != bsClear) p.fillRect(clip, ToQColor(brush_.Color));
  QFont f = font_.ToQFont();
  QFontMetrics fm(f);
  p.setFont(f);
  p.setPen(ToQColor(font_.Color()));
  p.drawText(x, y + fm.ascent(), Q(text));
}

int TCanvas::TextWidth(const std::string& text) {
  return QFontMetrics(font_.ToQFont()).horizontalAdvance(Q(text));
}

int TCanvas::TextHeight(const std::string& text) { return QFontMetrics(font_.ToQFont()).height(); }

TColor TCanvas::Pixel(int x, int y) const {
  if (!image_ || !image_->valid(x, y)) return -1;
  return vcl::detail::FromQColor(image_->pixelColor(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (!image_ || !image_->valid(x, y)) return;
  ReleaseDc();
  image_->setPixelColor(x, y, ToQColor(color));
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  QOR_CANVAS_PAINTER(p);
  p.drawImage(x, y, bitmap.ImageRef());
}

void TCanvas::StretchDraw(const RECT& r, const TBitmap& bitmap) {
  QOR_CANVAS_PAINTER(p);
  p.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), bitmap.ImageRef());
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
  if (w <= 0 || h <= 0) {
    *image_ = QImage();
    return;
  }
  QImage next(w, h, QImage::Format_RGB32);
  next.fill(Qt::white);
  if (!image_->isNull()) {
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
  if (!img.load(Q(path))) throw Exception("Cannot open the picture " + path);
  canvas_.Bind(nullptr);
  *image_ = img.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::SaveToFile(const std::string& path) const {
  bool png = path.size() >= 4 && (path.substr(path.size() - 4) == ".png" || path.substr(path.size() - 4) == ".PNG");
  if (!image_->save(Q(path), png ? "PNG" : "BMP")) throw Exception("Cannot write the picture " + path);
}

QImage& TBitmap::ImageRef() { return *image_; }
const QImage& TBitmap::ImageRef() const { return *image_; }
