// The 16 x 16 pictures of the view-option tool bar (ToolBar3), drawn pixel by
// pixel with the drawing layer. The background is kToolPictureBackground, the
// colour a button's glyph and the image list take as transparent.
#pragma once

#include "platform/vcl/Graphics.h"

namespace vandrel {

enum class ToolPicture {
  About,
  CopyPicture,
  SavePicture,
  EdgeRising,
  EdgeFalling,
  Level,
  SoftSyncSingle,     // the software synchronisation's modes: image 0, 1 and 2 of ImageList1
  SoftSyncTogether,
  SoftSyncSeparate,
  SoftSyncCount,
  Spectrum,
  Drag,
  DragAll,
  Split,
  Centre,
  Points,
  Antialiasing,
  Fading,
  Cursor,
  RoleSync,           // the channel badge's roles: image 4, 5 and 6 of ImageList1
  RoleDrag,
  RoleDisplay,
};
inline constexpr int kToolPictureCount = static_cast<int>(ToolPicture::RoleDisplay) + 1;

inline constexpr TColor kToolPictureBackground = clFuchsia;

// The picture as a new 16 x 16 bitmap, transparent where the background shows.
void DrawToolPicture(ToolPicture picture, TBitmap& bitmap);

}  // namespace vandrel
