// The settings of a display object that need no drawing: appearance copy,
// flags, corner texts, second scale, borrowed fonts, pointer cursor, zoom
// share and the last zoom window. SetParameter's codes and clamps live here.
#pragma once

#include "libs/display/LupexTypes.h"

namespace lupex {

// Longest corner text in bytes (a zero follows).
constexpr int kCornerTextLength = 9;

class LupexState {
 public:
  LupexState();

  // Handles the codes common to both renderers. Returns 1 when the code is
  // known, 0 when it is not (nothing then changes).
  DWORD SetParameter(DWORD code, void* data);

  // Copies the appearance words and the flags; clamps digits to 2..15.
  void ApplyAppearance(const LupexAppearance& appearance);

  const LupexAppearance& Appearance() const { return appearance_; }
  DWORD Flags() const { return flags_; }
  void SetFlags(DWORD flags) { flags_ = flags; }
  int Digits() const { return digits_; }

  const char* Text(int index) const { return texts_[index]; }
  bool HasSecondScale() const { return hasSecondScale_; }
  const float* SecondScale() const { return hasSecondScale_ ? secondScale_ : nullptr; }

  HFONT LabelFont() const { return labelFont_; }
  HFONT TextFont() const { return textFont_; }
  void ForgetHostFonts() { labelFont_ = textFont_ = nullptr; }

  LupexPointerCursor& Cursor() { return cursor_; }
  const LupexPointerCursor& Cursor() const { return cursor_; }

  bool ZoomOn() const { return zoomOn_; }
  void SetZoomOn(bool on) { zoomOn_ = on; }
  int ZoomPercent() const { return zoomPercent_; }

  // The zoom window of the last BeginDraw.
  struct ZoomWindow {
    bool valid = false;
    float ranges[6] = {};
    int first = 0;
    int last = 0;
  };
  ZoomWindow& Zoom() { return zoom_; }
  const ZoomWindow& Zoom() const { return zoom_; }
  int LastResult() const { return lastResult_; }
  void SetLastResult(int result) { lastResult_ = result; }

 private:
  LupexAppearance appearance_;
  DWORD flags_ = 0;
  int digits_ = 7;
  char texts_[3][kCornerTextLength + 1] = {};
  bool hasSecondScale_ = false;
  float secondScale_[2] = {0, 0};
  HFONT labelFont_ = nullptr;
  HFONT textFont_ = nullptr;
  LupexPointerCursor cursor_ = {};
  bool zoomOn_ = false;
  int zoomPercent_ = 30;
  ZoomWindow zoom_;
  int lastResult_ = 0;
};

// Copies text into a corner-text slot: at most kCornerTextLength bytes, never
// splitting a UTF-8 character; null gives an empty text.
void CopyCornerText(char (&slot)[kCornerTextLength + 1], const char* text);

}  // namespace lupex
