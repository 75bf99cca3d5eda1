// Copies one picture between image lists.
#pragma once

#include "platform/vcl/ImgList.h"

namespace vandrel {

// Replaces the target image by the source image, the colour of the source's
// top-left pixel made transparent. Throws Exception when either index is
// outside its list.
void CopyGlyph(TImageList* source, int sourceIndex, TImageList* target, int targetIndex);

}  // namespace vandrel
