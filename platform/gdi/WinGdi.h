// Device contexts, drawing objects and pixel transfers in the shape the suite's
// drawing code is written against, built on QImage/QPainter.
//
// Conventions kept by every call:
// - colours are COLORREF values 0x00BBGGRR; the top byte is ignored;
// - coordinates are device pixels (MM_TEXT); a line excludes its end point;
//   rectangles, ellipses, frames and fills exclude their right and bottom edges;
// - all output is clipped to the selected clip region and to the surface;
// - a monochrome pattern brush paints 0-bits in the text colour and 1-bits in the
//   background colour, aligned to the device context's origin.
//
// Objects are shared by every program and module of a process (one object table,
// one set of stock objects). Handles of deleted objects are refused, not used.
//
// Fonts and text (CreateFont's measuring, GetTextExtentPoint32, GetTextMetrics,
// TextOut) need a QGuiApplication (or QApplication) in the process; programs have
// one, tests create one. Without it the text calls fail and draw nothing. All
// other calls work without any application object.
//
// A device context and the objects selected into it are used by one thread at a
// time; creating and deleting objects is safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// ---- Records ----

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries follow
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: bottom-up rows, < 0: top-down rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header followed by the colour table: RGBQUADs (DIB_RGB_COLORS), 16-bit
// palette indices (DIB_PAL_COLORS) or, with BI_BITFIELDS, three 32-bit masks.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  CHAR tmFirstChar;
  CHAR tmLastChar;
  CHAR tmDefaultChar;
  CHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// ---- Constants ----

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// Object types (GetObjectType).
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;        // 18 pixels on, 6 off
constexpr int PS_DOT = 2;         // 3 on, 3 off
constexpr int PS_DASHDOT = 3;     // 9 on, 6 off, 3 on, 6 off
constexpr int PS_DASHDOTDOT = 4;  // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_STYLE_MASK = 0x0F;

// Brush styles (GetObject of a brush is not offered; kept for CreateBrushIndirect users).
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_PATTERN = 3;

// Binary raster operations (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations (BitBlt, PatBlt, StretchDIBits).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Mapping modes: only MM_TEXT is supported.
constexpr int MM_TEXT = 1;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Device capabilities.
constexpr int TECHNOLOGY = 2;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHDIB = 0x2000;

// Regions.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// DIBs.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// Palette entry flags.
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// Font weights, character sets, precision, quality, pitch and family.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// In TEXTMETRIC::tmPitchAndFamily this bit is set for a variable-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// ---- Device contexts ----

// GetDC(nullptr): a device context of the screen (96 dpi; 32 bits per pixel, or what
// QorSetScreenBitsPerPixel chose). Output to it is discarded; it serves for measuring
// and as the reference of compatible contexts and bitmaps. Release it with ReleaseDC.
// A window's device context comes from the forms layer (QorSetWindowDCProvider).
QOR_PLATFORM_API HDC GetDC(HWND window);
QOR_PLATFORM_API int ReleaseDC(HWND window, HDC dc);
QOR_PLATFORM_API HWND WindowFromDC(HDC dc);
// A memory device context with a 1 x 1 monochrome bitmap selected, compatible with
// `dc` (the screen when null).
QOR_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
QOR_PLATFORM_API BOOL DeleteDC(HDC dc);
QOR_PLATFORM_API int GetDeviceCaps(HDC dc, int index);
QOR_PLATFORM_API int SetMapMode(HDC dc, int mode);  // only MM_TEXT; 0 for other modes
QOR_PLATFORM_API int GetMapMode(HDC dc);
QOR_PLATFORM_API int SetROP2(HDC dc, int rop);
QOR_PLATFORM_API int GetROP2(HDC dc);
QOR_PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF colour);
QOR_PLATFORM_API COLORREF GetBkColor(HDC dc);
QOR_PLATFORM_API int SetBkMode(HDC dc, int mode);
QOR_PLATFORM_API int GetBkMode(HDC dc);
QOR_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
QOR_PLATFORM_API COLORREF GetTextColor(HDC dc);
QOR_PLATFORM_API UINT SetTextAlign(HDC dc, UINT align);
QOR_PLATFORM_API UINT GetTextAlign(HDC dc);
QOR_PLATFORM_API int SetPolyFillMode(HDC dc, int mode);
QOR_PLATFORM_API int GetPolyFillMode(HDC dc);
QOR_PLATFORM_API BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);

// ---- Objects ----

QOR_PLATFORM_API HGDIOBJ GetStockObject(int index);
// Selecting a bitmap works only in a memory device context and only when the bitmap
// is not selected elsewhere. Selecting a region sets the clip region (a copy) and
// returns its complexity. Palettes are selected with SelectPalette.
QOR_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
QOR_PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Fails for stock objects and for objects selected into a device context.
QOR_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
QOR_PLATFORM_API DWORD GetObjectType(HGDIOBJ object);
// Bitmaps (BITMAP, bmBits null) and fonts (LOGFONTA). Without a buffer: the size needed.
QOR_PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

// A width of 0 or 1 gives a one-pixel pen with its dash pattern; a wider pen is
// solid whatever the style, with round ends and joins.
QOR_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour);
QOR_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
// A pattern brush of a monochrome or colour bitmap (the bitmap is copied).
QOR_PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);

// A bitmap like the one selected in `dc`: a memory context's default monochrome
// bitmap gives a monochrome bitmap, every other context a colour one. A width or
// height of 0 gives a 1 x 1 monochrome bitmap.
QOR_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1 bit per pixel (rows padded to 16 bits, most significant bit first, 1 = white)
// or 32 bits per pixel (0x00RRGGBB). `bits` may be null (black).
QOR_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap of a module's bitmap resource: one registered for the module with
// QorAddBitmapResource, else one built into the module file (FindResource with
// RT_BITMAP; a two-colour picture gives a monochrome bitmap, 1 where the colour is
// light), else one registered for every module. Null when there is none (the
// error of FindResource) or its data is malformed. Each call makes a new bitmap.
QOR_PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
// Registers a monochrome bitmap resource of a module (null: of every module), in
// the layout of CreateBitmap with 1 bit per pixel. The name compares without case.
QOR_PLATFORM_API BOOL QorAddBitmapResource(HINSTANCE module, LPCSTR name, int width, int height, const void* bits);

// ---- Fonts and text ----

QOR_PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                                   DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                                   DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                                   DWORD pitchAndFamily, LPCSTR face);
QOR_PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* font);
// Narrow text is UTF-8; `length` counts bytes.
QOR_PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
QOR_PLATFORM_API BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
QOR_PLATFORM_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// Text formatted in a rectangle. Horizontal: DT_LEFT, DT_CENTER, DT_RIGHT; vertical (one line
// only): DT_TOP, DT_VCENTER, DT_BOTTOM. Lines break at line feeds unless DT_SINGLELINE. "&"
// marks the next character ("&&" is one "&") unless DT_NOPREFIX. Drawing is clipped to the
// rectangle unless DT_NOCLIP; DT_CALCRECT draws nothing and sets the rectangle's right and
// bottom edges to the text's extent. A length of -1 means a terminated text. Returns the
// height of the text, 0 on failure.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
QOR_PLATFORM_API int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);

// ---- Drawing ----

QOR_PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
QOR_PLATFORM_API BOOL GetCurrentPositionEx(HDC dc, POINT* position);
QOR_PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
QOR_PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
QOR_PLATFORM_API BOOL Polygon(HDC dc, const POINT* points, int count);
QOR_PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
QOR_PLATFORM_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight);
QOR_PLATFORM_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The part of the ellipse in the rectangle that runs counter-clockwise from the ray through
// (xStart, yStart) to the ray through (xEnd, yEnd), drawn with the pen; equal rays give the
// whole ellipse.
QOR_PLATFORM_API BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                          int yEnd);
QOR_PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
QOR_PLATFORM_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
QOR_PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
QOR_PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
QOR_PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// ---- Regions and clipping ----

QOR_PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Sets the clip region to a copy of `region`; null removes clipping.
QOR_PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);
QOR_PLATFORM_API int GetClipBox(HDC dc, RECT* rect);

// ---- Blits and DIBs ----

QOR_PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                             int sourceY, DWORD rop);
// DIBs of 8 bits per pixel (colour table of RGBQUADs, or palette indices into the
// palette selected in `dc` with DIB_PAL_COLORS) and 32 bits per pixel (BI_RGB, or
// BI_BITFIELDS with three masks after the header). For a bottom-up DIB, sourceY
// counts rows from the bottom. Negative sizes (mirroring) are refused. Results:
// the number of scan lines, 0 on failure.
QOR_PLATFORM_API int SetDIBitsToDevice(HDC dc, int destX, int destY, DWORD width, DWORD height, int sourceX,
                                       int sourceY, UINT startScan, UINT lines, const void* bits,
                                       const BITMAPINFO* info, UINT colourUse);
QOR_PLATFORM_API int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight, int sourceX,
                                   int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                                   const BITMAPINFO* info, UINT colourUse, DWORD rop);

// ---- Palettes ----

QOR_PLATFORM_API HPALETTE CreatePalette(const LOGPALETTE* palette);
QOR_PLATFORM_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of entries mapped on a palette device (8 bits per pixel), else 0.
QOR_PLATFORM_API UINT RealizePalette(HDC dc);
QOR_PLATFORM_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// The 256 entries of the system palette: the 20 static colours at 0..9 and
// 246..255, black between them. Without `entries`: the palette size.
QOR_PLATFORM_API UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- Suite extensions ----

// Bits per pixel of the screen stand-in: 32 (default) or 8 (palette device for tests).
QOR_PLATFORM_API void QorSetScreenBitsPerPixel(int bits);
// Writes what the device context draws on (or the bitmap) to a PNG file; the file
// is replaced only when the whole picture was written.
QOR_PLATFORM_API BOOL QorSaveDCAsPng(HDC dc, LPCSTR path);
QOR_PLATFORM_API BOOL QorSaveBitmapAsPng(HBITMAP bitmap, LPCSTR path);
// Many vertical lines in one call, for traces of one span per column: line i goes
// from (x + i, from[i]) up to, not including, (x + i, to[i]) with the selected pen,
// exactly as Polyline of those two points would draw it (clip region, raster
// operation, dash pattern restarted per line); from[i] == to[i] draws nothing.
// FALSE for a bad context or arguments.
QOR_PLATFORM_API BOOL QorDrawColumnLines(HDC dc, int x, const int* from, const int* to, int count);
// For restoring what a drawing changed from a kept copy: copies, for every i,
// the pixels of column x + i from row top[i] to row bottom[i] (both included;
// none when top[i] > bottom[i]) from the picture of `source` to the same place
// in the picture of `dest`, as BitBlt with SRCCOPY of that column would
// (dest's clip region honoured). FALSE for a bad context or arguments.
QOR_PLATFORM_API BOOL QorCopyColumnSpans(HDC dest, HDC source, int x, const int* top, const int* bottom, int count);
