// A list of equally sized pictures (for buttons, menus and list views).
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

class QIcon;
class QImage;

class QOR_PLATFORM_API TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetWidth(int w);
  void SetHeight(int h);
  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a bitmap (a strip wider than Width gives several images); returns the first index.
  // The mask may be null.
  int Add(TBitmap* image, TBitmap* mask);
  // Adds a bitmap whose pixels of the mask colour become transparent.
  int AddMasked(TBitmap* image, TColor maskColor);
  // Replaces an image by the bitmap's first image (the mask as for Add, or the pixels of the
  // mask colour made transparent). Tool buttons, tab sheets and menu items showing it show the
  // new picture. False for an index outside the list or an empty bitmap.
  bool Replace(int index, TBitmap* image, TBitmap* mask);
  bool ReplaceMasked(int index, TBitmap* image, TColor maskColor);
  void Delete(int index);
  void Clear();
  // Copies an image into a bitmap (sized to the list's images); false for a bad index.
  bool GetBitmap(int index, TBitmap* bitmap) const;
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;
  QIcon Icon(int index) const;
  const QImage* Image(int index) const;

 private:
  // One image of a bitmap, made transparent by the mask or the mask colour.
  QImage Cut(TBitmap* image, int part, TBitmap* mask, const TColor* maskColor) const;
  // Shows the images again wherever a control or menu of the same owners uses the list.
  void ImagesChanged();
  int width_ = 16;
  int height_ = 16;
  std::vector<std::unique_ptr<QImage>> images_;
};
