#include "platform/vcl/ImgList.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "platform/vcl/VclPrivate.h"

using namespace vcl::detail;

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

void TImageList::SetWidth(int w) {
  if (w == width_) return;
  width_ = w;
  images_.clear();
}

void TImageList::SetHeight(int h) {
  if (h == height_) return;
  height_ = h;
  images_.clear();
}

int TImageList::Add(TBitmap* image, TBitmap* mask) {
  if (!image || image->Empty() || width_ <= 0 || height_ <= 0) return -1;
  int first = Count();
  const QImage& src = image->ImageRef();
  int n = std::max(1, src.width() / width_);
  for (int i = 0; i < n; ++i) {
    QImage part = src.copy(i * width_, 0, width_, height_).convertToFormat(QImage::Format_ARGB32);
    if (mask && !mask->Empty()) {
      const QImage& m = mask->ImageRef();
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          if (m.valid(i * width_ + x, y) && qGray(m.pixel(i * width_ + x, y)) > 127) part.setPixel(x, y, 0);
    }
    images_.push_back(std::make_unique<QImage>(std::move(part)));
  }
  return first;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
  int first = Add(image, nullptr);
  if (first < 0) return first;
  QRgb clear = ToQColor(maskColor).rgb();
  for (int i = first; i < Count(); ++i) {
    QImage& img = *images_[static_cast<std::size_t>(i)];
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (clear & 0xFFFFFF)) img.setPixel(x, y, 0);
  }
  return first;
}

void TImageList::Delete(int index) {
  if (index >= 0 && index < Count()) images_.erase(images_.begin() + index);
}

void TImageList::Clear() { images_.clear(); }

const QImage* TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return images_[static_cast<std::size_t>(index)].get();
}

bool TImageList::GetBitmap(int index, TBitmap* bitmap) const {
  const QImage* img = Image(index);
  if (!img || !bitmap) return false;
  bitmap->SetSize(width_, height_);
  QImage& dst = bitmap->ImageRef();
  dst.fill(Qt::white);
  QPainter p(&dst);
  p.drawImage(0, 0, *img);
  return true;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const {
  const QImage* img = Image(index);
  if (!img || !canvas || !canvas->Image()) return;
  TBitmap bm;
  bm.ImageRef() = enabled ? *img : img->convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
  canvas->Draw(x, y, bm);
}

QIcon TImageList::Icon(int index) const {
  const QImage* img = Image(index);
  return img ? QIcon(QPixmap::fromImage(*img)) : QIcon();
}
