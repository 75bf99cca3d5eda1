// The clipboard: text and pictures.
#pragma once

#include <string>

#include "platform/vcl/Graphics.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;

class QOR_PLATFORM_API TClipboard {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& text);
  // Puts a copy of the bitmap's picture on the clipboard.
  void Assign(const TBitmap& bitmap);
  // Copies the clipboard's picture into the bitmap; false when it holds none.
  bool GetBitmap(TBitmap& bitmap) const;
  bool HasFormat(UINT format) const;
  void Clear();
};

// The clipboard of the process.
QOR_PLATFORM_API TClipboard* Clipboard();
