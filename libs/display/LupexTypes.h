// Records, flags, parameter codes and the ILUPEXE interface shared by the
// display libraries and their hosts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/WinTypes.h"

// Display flags (LupexAppearance::flags, codes 1 and 2).
constexpr DWORD LUPEX_FLAG_MAIN_HEADER1 = 0x1;
constexpr DWORD LUPEX_FLAG_MAIN_HEADER2 = 0x2;
constexpr DWORD LUPEX_FLAG_ZOOM_HEADER1 = 0x4;
constexpr DWORD LUPEX_FLAG_ZOOM_HEADER2 = 0x8;
constexpr DWORD LUPEX_FLAG_MAIN_DOTS = 0x10;
constexpr DWORD LUPEX_FLAG_MAIN_PLUS = 0x20;
constexpr DWORD LUPEX_FLAG_ZOOM_DOTS = 0x40;
constexpr DWORD LUPEX_FLAG_ZOOM_PLUS = 0x80;
constexpr DWORD LUPEX_FLAG_MAIN_ROUND_GRID = 0x100;
constexpr DWORD LUPEX_FLAG_ZOOM_ROUND_GRID = 0x200;
constexpr DWORD LUPEX_FLAG_SECOND_SCALE = 0x400;
constexpr DWORD LUPEX_FLAG_FULL_HEIGHT_ZOOM = 0x2000;

// Trace modes.
constexpr int LUPEX_TRACE_LINES = 0;
constexpr int LUPEX_TRACE_DOTS = 1;
constexpr int LUPEX_TRACE_PLUS = 2;

// Marker and cursor shapes (low 8 bits of a marker's flags, a cursor's kind).
constexpr int LUPEX_SHAPE_HLINE = 1;
constexpr int LUPEX_SHAPE_VLINE = 2;
constexpr int LUPEX_SHAPE_CROSSHAIR = 3;
constexpr int LUPEX_SHAPE_PLUS = 4;
constexpr int LUPEX_SHAPE_SQUARE = 5;
constexpr int LUPEX_SHAPE_ROUND_SQUARE = 6;
constexpr int LUPEX_SHAPE_CIRCLE = 7;

// Marker placement bits.
constexpr DWORD LUPEX_MARKER_FREE = 0x40000000;
constexpr DWORD LUPEX_MARKER_AT_SAMPLE = 0x20000000;

// gridOptions: bit 31 keeps the division counts as given.
constexpr DWORD LUPEX_GRID_FIXED_DIVISIONS = 0x80000000u;

// Colours at or above this value mean "none".
constexpr COLORREF LUPEX_NO_COLOUR = 0x1000000;

// SetParameter codes.
constexpr DWORD LUPEX_PARAM_GET_FLAGS = 1;
constexpr DWORD LUPEX_PARAM_SET_FLAGS = 2;
constexpr DWORD LUPEX_PARAM_TEXT1 = 3;
constexpr DWORD LUPEX_PARAM_TEXT2 = 4;
constexpr DWORD LUPEX_PARAM_TEXT3 = 5;
constexpr DWORD LUPEX_PARAM_SECOND_SCALE = 6;
constexpr DWORD LUPEX_PARAM_LABEL_FONT = 7;
constexpr DWORD LUPEX_PARAM_TEXT_FONT = 8;
constexpr DWORD LUPEX_PARAM_GET_ZOOM_INFO = 9;
constexpr DWORD LUPEX_PARAM_GET_ZOOM_PERCENT = 10;
constexpr DWORD LUPEX_PARAM_SET_ZOOM_PERCENT = 11;
constexpr DWORD LUPEX_PARAM_POINTER_CURSOR = 12;
constexpr DWORD LUPEX_PARAM_GET_FADE_LEVEL = 13;
constexpr DWORD LUPEX_PARAM_SET_FADE_LEVEL = 14;
constexpr DWORD LUPEX_PARAM_REALIZE_PALETTE = 15;
constexpr DWORD LUPEX_PARAM_REALIZE_PALETTE2 = 16;
constexpr DWORD LUPEX_PARAM_GET_CURSOR_VALUE = 17;

// LupexDrawInfo::valid bits.
constexpr DWORD LUPEX_INFO_POINTER = 0x1;
constexpr DWORD LUPEX_INFO_ZOOM = 0x6;
constexpr DWORD LUPEX_INFO_MEMORY_DC = 0x8;

// Appearance handed to a display object. Words 10 (face name) and 13 (window)
// carry addresses and are pointer-sized.
struct LupexAppearance {
  DWORD flags;
  INT xDivisions;
  INT yDivisions;
  DWORD gridOptions;
  COLORREF backgroundColour;
  COLORREF plotColour;
  COLORREF gridColour;
  COLORREF textColour;
  COLORREF fillColour;
  INT gridStyle;
  const char* faceName;
  INT fontSize;
  INT digits;
  HWND window;
};

// The appearance a new object starts with.
constexpr LupexAppearance kLupexDefaultAppearance = {
    0, 8, 8, 0, 0xC0C0C0, 0x808080, 0xC0C0C0, 0x000000, 0, 0, nullptr, 6, 7, nullptr};

// The pointer cursor (code 12): five 32-bit words.
struct LupexPointerCursor {
  INT kind;  // shape in bits 0-7, pen style in bits 8-15; 0 or negative: none
  COLORREF colour;
  DWORD reserved;
  INT x;
  INT y;
};

// Filled by BeginDraw. Word 13 carries a device context and is pointer-sized.
struct LupexDrawInfo {
  DWORD valid;
  INT pointerIndex;
  float pointerX;
  float pointerY;
  float pointerRaw;
  INT zoomFirst;
  INT zoomLast;
  float zoomRanges[6];
  HDC memoryDC;
};

// Answer of code 9: words 0-12 of LupexDrawInfo.
struct LupexZoomInfo {
  DWORD valid;  // always 4
  INT lastResult;
  float pointerX;
  float pointerY;
  float pointerRaw;
  INT zoomFirst;
  INT zoomLast;
  float zoomRanges[6];
};

// One host marker; a list ends at the first record whose flags are 0.
struct LupexMarker {
  DWORD flags;
  COLORREF colour;
  COLORREF fill;
  DWORD position;  // sample index, or the X value (float bits) of a free marker
  DWORD channel;   // channel index, or the Y value (float bits)
};

static_assert(sizeof(LupexPointerCursor) == 20);
static_assert(sizeof(LupexMarker) == 20);
static_assert(sizeof(LupexZoomInfo) == 52);
static_assert(offsetof(LupexAppearance, faceName) == 40);
#if defined(__i386__)
static_assert(sizeof(LupexAppearance) == 56 && offsetof(LupexAppearance, window) == 52);
static_assert(sizeof(LupexDrawInfo) == 56 && offsetof(LupexDrawInfo, memoryDC) == 52);
#else
static_assert(sizeof(LupexAppearance) == 64 && offsetof(LupexAppearance, window) == 56);
static_assert(sizeof(LupexDrawInfo) == 64 && offsetof(LupexDrawInfo, memoryDC) == 56);
#endif

// The display interface, called by slot order. No virtual destructor: the
// object frees itself in Release.
class ILUPEXE {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual void SetAppearance(const LupexAppearance* appearance) = 0;
  virtual DWORD SetParameter(DWORD code, void* data) = 0;
  virtual bool BeginDraw(HDC dc, const RECT* area, const float ranges[6], int samples, LupexDrawInfo* info,
                         int reserved) = 0;
  virtual int DrawData16(const std::int16_t* data, int samples, int channels, int selected, const COLORREF* colours,
                         const float* offsets, const LupexMarker* markers, int reserved) = 0;
  virtual int DrawData32(const std::int32_t* data, int samples, int channels, int selected, const COLORREF* colours,
                         const float* offsets, const LupexMarker* markers, int reserved) = 0;
  virtual int DrawDataFloat(const float* data, int samples, int channels, int selected, const COLORREF* colours,
                            const float* offsets, const LupexMarker* markers, int reserved) = 0;
  virtual int EndDraw() = 0;
  virtual bool OnMouseMove(const RECT* area, DWORD keys, DWORD position) = 0;
  virtual bool OnMouseButton(const RECT* area, DWORD keys, DWORD position, int command) = 0;

 protected:
  ~ILUPEXE() = default;
};
