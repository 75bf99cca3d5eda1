/*
 * Puts a picture from one image list in place of a picture in another, and turns a null list or a
 * refused index into one exception.
 */
#include "apps/workstation/forms/GlyphCopy.h"

#include <string>

namespace vandrel {

void CopyGlyph(TImageList* source, int sourceIndex, TImageList* target, int targetIndex) {
  TBitmap bitmap;
  if (source == nullptr || target == nullptr || !source->GetBitmap(sourceIndex, &bitmap) ||
      !target->ReplaceMasked(targetIndex, &bitmap, bitmap.Canvas()->Pixel(0, 0))) {
    throw Exception("Failed to copy image " + std::to_string(sourceIndex) + " to " + std::to_string(targetIndex));
  }
}

}  // namespace vandrel
