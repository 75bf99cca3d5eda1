/*
 * Keeps pictures of one size, cut from bitmaps, and hands them out as bitmaps, icons or drawings.
 * Adding and replacing go through Cut, which turns a mask or a mask colour into transparent
 * pixels, so no mask is kept. Replacing also climbs to the topmost owner and goes through the tool
 * bars, page controls and menus below it that use the list; adding and deleting do not.
 */
#include "platform/vcl/ImgList.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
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

// With a width of 16, part 2 takes the columns 32 to 47 of the bitmap and of the mask. The copy
// has the full size even where the bitmap ends earlier.
QImage TImageList::Cut(TBitmap* image, int part, TBitmap* mask, const TColor* maskColor) const {
  const QImage& src = image->ImageRef();
  QImage cut = src.copy(part * width_, 0, width_, height_).convertToFormat(QImage::Format_ARGB32);
  // A light mask pixel (grey above 127) clears the picture's pixel; a dark one, or a place outside
  // the mask, keeps it.
  if (mask && !mask->Empty()) {
    const QImage& m = mask->ImageRef();
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (m.valid(part * width_ + x, y) && qGray(m.pixel(part * width_ + x, y)) > 127) cut.setPixel(x, y, 0);
  }
  if (maskColor) {
    // The top byte is the alpha and has no part in comparing the colours.
    const QRgb clear = ToQColor(*maskColor).rgb();
    for (int y = 0; y < cut.height(); ++y)
      for (int x = 0; x < cut.width(); ++x)
        if ((cut.pixel(x, y) & 0xFFFFFF) == (clear & 0xFFFFFF)) cut.setPixel(x, y, 0);
  }
  return cut;
}

int TImageList::Add(TBitmap* image, TBitmap* mask) {
  if (!image || image->Empty() || width_ <= 0 || height_ <= 0) return -1;
  int first = Count();
  // A strip 50 wide holds 3 images of 16, and its last 2 columns are dropped; a bitmap 10 wide
  // still gives 1.
  int n = std::max(1, image->Width() / width_);
  for (int i = 0; i < n; ++i) images_.push_back(std::make_unique<QImage>(Cut(image, i, mask, nullptr)));
  return first;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (!image || image->Empty() || width_ <= 0 || height_ <= 0) return -1;
  int first = Count();
  int n = std::max(1, image->Width() / width_);
  for (int i = 0; i < n; ++i) images_.push_back(std::make_unique<QImage>(Cut(image, i, nullptr, &maskColor)));
  return first;
}

// The picture is overwritten in place, so a pointer from Image stays good. The size needs no
// check: pictures are added at a size above zero, and a new size empties the list.
bool TImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index >= Count() || !image || image->Empty()) return false;
  *images_[static_cast<std::size_t>(index)] = Cut(image, 0, mask, nullptr);
  ImagesChanged();
  return true;
}

bool TImageList::ReplaceMasked(int index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index >= Count() || !image || image->Empty()) return false;
  *images_[static_cast<std::size_t>(index)] = Cut(image, 0, nullptr, &maskColor);
  ImagesChanged();
  return true;
}

namespace {
// Setting the same index again makes the item fetch its icon anew from the list.
void ShowMenuImages(TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    if (sub->ImageIndex() >= 0) sub->SetImageIndex(sub->ImageIndex());
    ShowMenuImages(sub);
  }
}

void ShowImagesOf(TComponent* c, TImageList* list) {
  if (auto* bar = dynamic_cast<TToolBar*>(c); bar && bar->Images() == list) bar->SetImages(list);
  if (auto* pages = dynamic_cast<TPageControl*>(c); pages && pages->Images() == list) pages->SetImages(list);
  // A menu's SetImages just stores the list, so its items are gone through instead.
  if (auto* menu = dynamic_cast<TMenu*>(c); menu && menu->Images() == list) ShowMenuImages(menu->Items());
  for (int i = 0; i < c->ComponentCount(); ++i) ShowImagesOf(c->Components(i), list);
}
}  // namespace

void TImageList::ImagesChanged() {
  TComponent* root = this;
  while (root->Owner()) root = root->Owner();
  ShowImagesOf(root, this);
}

// The images behind the deleted one move down by one index.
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
  // White shows through where the image is transparent.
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

// The icon is a copy and does not follow a later Replace, which is why ImagesChanged has to set
// icons again.
QIcon TImageList::Icon(int index) const {
  const QImage* img = Image(index);
  return img ? QIcon(QPixmap::fromImage(*img)) : QIcon();
}
