/*
 * Keeps the settings that the host changes through numbered codes with an untyped data pointer.
 * Each code fixes what data points to, and SetParameter copies the value in or out at once, so the
 * host's memory is not needed after the call, though font handles remain the host's. Values are
 * clamped or replaced on entry, which lets readers use them unchecked.
 */
#include "libs/display/LupexState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lupex {

LupexState::LupexState() : appearance_(kLupexDefaultAppearance) {}

void CopyCornerText(char (&slot)[kCornerTextLength + 1], const char* text) {
  std::size_t length = 0;
  if (text) {
    while (length < kCornerTextLength && text[length] != '\0') ++length;
    // Step back over a character that the cut would split.
    if (length == kCornerTextLength && text[length] != '\0') {
      // The byte at the cut is tested, not the one before it. With eight ASCII bytes and then a
      // two-byte character, byte 9 is a continuation byte, start moves back to its lead byte at 8,
      // and eight bytes are kept.
      std::size_t start = length;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      if (start < length) length = start;
    }
    std::memcpy(slot, text, length);
  }
  slot[length] = '\0';
}

void LupexState::ApplyAppearance(const LupexAppearance& appearance) {
  appearance_ = appearance;
  flags_ = appearance.flags;
  digits_ = std::clamp(appearance.digits, 2, 15);
}

DWORD LupexState::SetParameter(DWORD code, void* data) {
  switch (code) {
    case LUPEX_PARAM_GET_FLAGS:
      if (data) *static_cast<DWORD*>(data) = flags_;
      return 1;
    case LUPEX_PARAM_SET_FLAGS:
      if (data) flags_ = *static_cast<const DWORD*>(data);
      return 1;
    case LUPEX_PARAM_TEXT1:
    case LUPEX_PARAM_TEXT2:
    case LUPEX_PARAM_TEXT3:
      // The code's distance from the first selects the slot, so the three codes must stay
      // consecutive.
      CopyCornerText(texts_[code - LUPEX_PARAM_TEXT1], static_cast<const char*>(data));
      return 1;
    case LUPEX_PARAM_SECOND_SCALE:
      // Null switches the second scale off; the stored numbers stay but SecondScale then returns
      // null.
      hasSecondScale_ = data != nullptr;
      if (data) {
        std::memcpy(secondScale_, data, sizeof secondScale_);
        // A scale that is not a number cannot label anything: show -1..1.
        if (!std::isfinite(secondScale_[0]) || !std::isfinite(secondScale_[1])) {
          secondScale_[0] = -1.0f;
          secondScale_[1] = 1.0f;
        }
      }
      return 1;
    case LUPEX_PARAM_LABEL_FONT:
      labelFont_ = data ? *static_cast<const HFONT*>(data) : nullptr;
      return 1;
    case LUPEX_PARAM_TEXT_FONT:
      textFont_ = data ? *static_cast<const HFONT*>(data) : nullptr;
      return 1;
    case LUPEX_PARAM_GET_ZOOM_INFO: {
      // Unlike the other known codes, this one reports 0 when there is nowhere to write.
      if (!data) return 0;
      auto* info = static_cast<LupexZoomInfo*>(data);
      info->valid = 4;
      info->lastResult = lastResult_;
      info->zoomFirst = zoom_.valid ? zoom_.first : 0;
      info->zoomLast = zoom_.valid ? zoom_.last : 0;
      for (int i = 0; i < 6; ++i) info->zoomRanges[i] = zoom_.valid ? zoom_.ranges[i] : 0.0f;
      return 1;
    }
    case LUPEX_PARAM_GET_ZOOM_PERCENT:
      if (data) *static_cast<int*>(data) = zoomPercent_;
      return 1;
    case LUPEX_PARAM_SET_ZOOM_PERCENT:
      if (data) zoomPercent_ = std::clamp(*static_cast<const int*>(data), 0, 100);
      return 1;
    case LUPEX_PARAM_POINTER_CURSOR:
      if (data) std::memcpy(&cursor_, data, sizeof cursor_);
      return 1;
    default:
      return 0;
  }
}

}  // namespace lupex
