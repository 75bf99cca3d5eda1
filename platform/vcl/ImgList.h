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
  void Delete(int index);
  void Clear();
  // Copies an image into a bitmap (sized to the list's images); false for a bad index.
  bool GetBitmap(int index, TBitmap* bitmap) const;
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;
  QIcon Icon(int index) const;
  const QImage* Image(int index) const;

 private:
  int width_ = 16;
  int height_ = 16;
  std::vector<std::unique_ptr<QImage>> images_;
};
