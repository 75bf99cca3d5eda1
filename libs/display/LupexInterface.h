// The style record and the ILUPEX interface of the older display library.
#pragma once

#include <cstdint>

#include "libs/display/LupexTypes.h"
#include "platform/gdi/WinWindow.h"

// Eight words a host hands a LupexView (SetAppearance, creation parameter).
struct LupexStyle {
  INT xDivisions;
  INT yDivisions;
  COLORREF backgroundColour;
  COLORREF plotColour;
  COLORREF cursorColour;
  COLORREF gridColour;
  COLORREF textColour;
  COLORREF fillColour;  // top 8 bits not 0: fill below the traces with the low 24 bits
};
static_assert(sizeof(LupexStyle) == 32);

constexpr LupexStyle kLupexDefaultStyle = {8, 8, 0xC0C0C0, 0x808080, 0x80C080, 0xC0C0C0, 0x000000, 0};

// SetParameter codes of ILUPEX.
constexpr DWORD LUPEX1_PARAM_TEXT1 = 1;
constexpr DWORD LUPEX1_PARAM_TEXT2 = 2;
constexpr DWORD LUPEX1_PARAM_TEXT3 = 3;
constexpr DWORD LUPEX1_PARAM_SECOND_SCALE = 4;
constexpr DWORD LUPEX1_PARAM_LABEL_FONT = 5;
constexpr DWORD LUPEX1_PARAM_TEXT_FONT = 6;
constexpr DWORD LUPEX1_PARAM_DIGITS = 7;
constexpr DWORD LUPEX1_PARAM_OFFSETS16 = 8;
constexpr DWORD LUPEX1_PARAM_OFFSETS32 = 9;
constexpr DWORD LUPEX1_PARAM_OFFSETS_FLOAT = 10;

// Answer of GetZoomInfo: nine 32-bit words.
struct LupexZoomRecord {
  INT readoutIndex;
  INT first;
  INT last;
  float ranges[6];
};
static_assert(sizeof(LupexZoomRecord) == 36);

// The interface of the older display object, called by slot order. No virtual
// destructor: the object frees itself in Release.
class ILUPEX {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual void SetAppearance(int share, const LupexStyle* style) = 0;
  virtual int GetZoomInfo(LupexZoomRecord* record) = 0;
  virtual void SetData16(const std::int16_t* data, int samples, int channels, int selected, const float ranges[6],
                         const COLORREF* colours) = 0;
  virtual void SetData32(const std::int32_t* data, int samples, int channels, int selected, const float ranges[6],
                         const COLORREF* colours) = 0;
  virtual void SetDataFloat(const float* data, int samples, int channels, int selected, const float ranges[6],
                            const COLORREF* colours) = 0;
  virtual int Draw(HDC dc, const RECT* area, DWORD flags) = 0;
  virtual bool OnMouseMove(const RECT* area, DWORD keys, DWORD position) = 0;
  virtual bool OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) = 0;
  virtual void SetFont(HWND window, int sizeAndDigits, const char* face) = 0;
  virtual void GetMinMaxInfo(HWND window, MINMAXINFO* info) = 0;
  virtual void SetParameter(DWORD code, void* data) = 0;

 protected:
  ~ILUPEX() = default;
};
